#include "framecodec.h"

namespace qv {

quint16 FrameSum(const char* data, int length)
{
    quint16 sum = 0;
    for (int i = 0; i < length; ++i)
        sum = quint16(sum + quint8(data[i]));
    return sum;
}

QByteArray BuildFrame(const char* payload, int length, char letter)
{
    const int n = length + kFrameOverhead;
    QByteArray frame;
    frame.reserve(n);
    frame.append(char(kFrameStart));
    frame.append(char(kFrameMagic2));
    frame.append(char((n >> 8) & 0xFF));
    frame.append(char(n & 0xFF));
    frame.append(char(kFrameType));
    frame.append(3, char(0));
    frame.append(letter);
    if (length > 0)
        frame.append(payload, length);
    const quint16 sum = FrameSum(frame.constData(), int(frame.size()));
    frame.append(char(sum >> 8));
    frame.append(char(sum & 0xFF));
    frame.append(char(kFrameEnd));
    return frame;
}

void FrameReceiver::Feed(quint8 b)
{
    if (RxState < 10)
        RxSum = quint16(RxSum + b);
    if (!Step(b))
        Start(b);
}

void FrameReceiver::Start(quint8 b)
{
    // Every failed test lands here: the byte that did not fit the old frame may begin the next.
    RxState = 0;
    if (b == kFrameStart) {
        RxBuffer[0] = b;
        RxSum = kFrameStart;
        RxState = 1;
    }
}

bool FrameReceiver::Step(quint8 b)
{
    switch (RxState) {
    case 0:
        return false; // Start() takes a 0x51 and ignores everything else
    case 1:
        if (b != kFrameMagic2)
            return false;
        RxBuffer[1] = b;
        RxState = 2;
        return true;
    case 2:
        // A frame not yet dispatched is never overwritten by the next one.
        if (RxComplete)
            return false;
        RxBuffer[2] = b;
        RxLength = b;
        RxState = 3;
        return true;
    case 3: {
        const int length = RxLength * 256 + b;
        // Below 12 there is no room for header and trailer: the payload index would run past
        // the buffer while waiting for a length it has already passed.
        if (length > kRxBufferSize || length < kFrameOverhead)
            return false;
        RxLength = quint16(length);
        RxBuffer[3] = b;
        RxState = 4;
        return true;
    }
    case 4:
    case 5:
    case 6:
    case 7:
        RxBuffer[RxState] = b;
        ++RxState;
        return true;
    case 8:
        RxBuffer[8] = b;
        RxIndex = 9;
        // A frame without payload goes straight on to its checksum.
        RxState = RxLength == kFrameOverhead ? 10 : 9;
        return true;
    case 9:
        RxBuffer[RxIndex++] = b;
        if (RxIndex >= RxLength - 3)
            RxState = 10;
        return true;
    case 10:
        if (b != (RxSum >> 8))
            return false;
        RxBuffer[RxIndex++] = b;
        RxState = 11;
        return true;
    case 11:
        if (b != (RxSum & 0xFF))
            return false;
        RxBuffer[RxIndex++] = b;
        RxState = 12;
        return true;
    case 12:
        if (b != kFrameEnd)
            return false;
        RxBuffer[RxIndex++] = b;
        RxComplete = true;
        RxState = 0;
        return true;
    default:
        return false;
    }
}

QList<QByteArray> FrameReceiver::feed(QByteArrayView bytes)
{
    QList<QByteArray> frames;
    feed(bytes, [&frames](const QByteArray& frame, qsizetype) { frames.append(frame); });
    return frames;
}

void FrameReceiver::Arrived(qint64 monotonicMs)
{
    if (m_arrived && monotonicMs - m_lastArrivalMs >= kFrameSilenceMs)
        DropPartial();
    m_arrived = true;
    m_lastArrivalMs = monotonicMs;
}

void FrameReceiver::DropPartial()
{
    RxState = 0;
}

QByteArray FrameReceiver::frame() const
{
    return QByteArray(reinterpret_cast<const char*>(RxBuffer.data()), RxLength);
}

} // namespace qv
