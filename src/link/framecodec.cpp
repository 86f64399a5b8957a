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
    frame.append(char(0x51));
    frame.append(char(0x56));
    frame.append(char((n >> 8) & 0xFF));
    frame.append(char(n & 0xFF));
    frame.append(char(0x0B));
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

    switch (RxState) {
    case 0:
        if (b == 0x51) {
            RxBuffer[0] = b;
            RxSum = 0x51;
            RxState = 1;
        }
        break;
    case 1:
        if (b == 0x56) {
            RxBuffer[1] = b;
            RxState = 2;
        } else {
            RxState = 0;
        }
        break;
    case 2:
        // A frame not yet dispatched is never overwritten by the next one.
        if (!RxComplete) {
            RxBuffer[2] = b;
            RxLength = b;
            RxState = 3;
        } else {
            RxState = 0;
        }
        break;
    case 3: {
        const int length = RxLength * 256 + b;
        // Below 12 there is no room for header and trailer: the payload index would run past
        // the buffer while waiting for a length it has already passed.
        if (length <= kRxBufferSize && length >= kFrameOverhead) {
            RxLength = quint16(length);
            RxBuffer[3] = b;
            RxState = 4;
        } else {
            RxState = 0;
        }
        break;
    }
    case 4:
    case 5:
    case 6:
    case 7:
        RxBuffer[RxState] = b;
        ++RxState;
        break;
    case 8:
        RxBuffer[8] = b;
        RxIndex = 9;
        RxState = 9;
        break;
    case 9:
        RxBuffer[RxIndex++] = b;
        if (RxIndex >= RxLength - 3)
            RxState = 10;
        break;
    case 10:
        if (b == (RxSum >> 8)) {
            RxBuffer[RxIndex++] = b;
            RxState = 11;
        } else {
            RxState = 0;
        }
        break;
    case 11:
        if (b == (RxSum & 0xFF)) {
            RxBuffer[RxIndex++] = b;
            RxState = 12;
        } else {
            RxState = 0;
        }
        break;
    case 12:
        if (b == kFrameEnd) {
            RxBuffer[RxIndex++] = b;
            RxComplete = true;
        }
        RxState = 0;
        break;
    default:
        RxState = 0;
        break;
    }
}

QByteArray FrameReceiver::frame() const
{
    return QByteArray(reinterpret_cast<const char*>(RxBuffer.data()), RxLength);
}

} // namespace qv
