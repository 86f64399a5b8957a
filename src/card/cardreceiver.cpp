#include "cardreceiver.h"

namespace qv {

bool CardFrameReceiver::Feed(quint8 b)
{
    if (m_state < 10)
        m_sum = quint16(m_sum + b);

    switch (m_state) {
    case 0:
        if (b == 0x51) {
            m_buffer.clear();
            m_buffer.append(char(b));
            m_sum = 0x51;
            m_state = 1;
        }
        return false;
    case 1:
        if (b == 0x56) {
            m_buffer.append(char(b));
            m_state = 2;
        } else {
            m_state = 0;
        }
        return false;
    case 2:
        m_buffer.append(char(b));
        m_length = b;
        m_state = 3;
        return false;
    case 3:
        m_length = m_length * 256 + b;
        // A frame always carries its letter and at least one payload byte; shorter lengths would
        // leave nothing to read and longer ones could never be a block of ours.
        if (m_length < 13 || m_length > kMaxFrame) {
            m_state = 0;
            return false;
        }
        m_buffer.append(char(b));
        m_buffer.reserve(m_length);
        m_state = 4;
        return false;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        m_buffer.append(char(b));
        ++m_state;
        return false;
    case 9:
        m_buffer.append(char(b));
        if (m_buffer.size() >= m_length - 3)
            m_state = 10;
        return false;
    case 10:
        if (b == (m_sum >> 8)) {
            m_buffer.append(char(b));
            m_state = 11;
        } else {
            m_state = 0;
        }
        return false;
    case 11:
        if (b == (m_sum & 0xFF)) {
            m_buffer.append(char(b));
            m_state = 12;
        } else {
            m_state = 0;
        }
        return false;
    case 12:
        m_state = 0;
        if (b != 0xAA)
            return false;
        m_buffer.append(char(b));
        m_frame = m_buffer;
        return true;
    default:
        m_state = 0;
        return false;
    }
}

} // namespace qv
