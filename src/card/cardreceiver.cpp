#include "cardreceiver.h"

#include "link/framecodec.h"

namespace qv {

bool CardFrameReceiver::Feed(quint8 b)
{
    if (m_state < 10)
        m_sum = quint16(m_sum + b);
    const Outcome outcome = Step(b);
    if (outcome == Outcome::Failed)
        Start(b);
    return outcome == Outcome::Complete;
}

void CardFrameReceiver::Start(quint8 b)
{
    // The byte that did not fit the old frame may begin the next one.
    m_state = 0;
    if (b == kFrameStart) {
        m_buffer.clear();
        m_buffer.append(char(b));
        m_sum = kFrameStart;
        m_state = 1;
    }
}

CardFrameReceiver::Outcome CardFrameReceiver::Step(quint8 b)
{
    switch (m_state) {
    case 0:
        return Outcome::Failed; // Start() takes a 0x51 and ignores everything else
    case 1:
        if (b != kFrameMagic2)
            return Outcome::Failed;
        m_buffer.append(char(b));
        m_state = 2;
        return Outcome::Taken;
    case 2:
        m_buffer.append(char(b));
        m_length = b;
        m_state = 3;
        return Outcome::Taken;
    case 3:
        m_length = m_length * 256 + b;
        // Shorter than header and trailer leaves nothing to read, and longer than a block could
        // never be one of ours.
        if (m_length < kFrameOverhead || m_length > kMaxFrame)
            return Outcome::Failed;
        m_buffer.append(char(b));
        m_buffer.reserve(m_length);
        m_state = 4;
        return Outcome::Taken;
    case 4:
    case 5:
    case 6:
    case 7:
        m_buffer.append(char(b));
        ++m_state;
        return Outcome::Taken;
    case 8:
        m_buffer.append(char(b));
        // A frame without payload goes straight on to its checksum.
        m_state = m_length == kFrameOverhead ? 10 : 9;
        return Outcome::Taken;
    case 9:
        m_buffer.append(char(b));
        if (m_buffer.size() >= m_length - 3)
            m_state = 10;
        return Outcome::Taken;
    case 10:
        if (b != (m_sum >> 8))
            return Outcome::Failed;
        m_buffer.append(char(b));
        m_state = 11;
        return Outcome::Taken;
    case 11:
        if (b != (m_sum & 0xFF))
            return Outcome::Failed;
        m_buffer.append(char(b));
        m_state = 12;
        return Outcome::Taken;
    case 12:
        if (b != kFrameEnd)
            return Outcome::Failed;
        m_buffer.append(char(b));
        m_frame = m_buffer;
        m_state = 0;
        return Outcome::Complete;
    default:
        return Outcome::Failed;
    }
}

void CardFrameReceiver::Arrived(qint64 monotonicMs)
{
    if (m_arrived && monotonicMs - m_lastArrivalMs >= kFrameSilenceMs)
        DropPartial();
    m_arrived = true;
    m_lastArrivalMs = monotonicMs;
}

} // namespace qv
