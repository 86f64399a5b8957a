#pragma once

#include <QByteArray>

#include <cstdint>

namespace qv {

// The card's side of the frame recogniser. It follows the same byte-by-byte states as the
// application's FrameReceiver, but a card must take frames far longer than any reply: a program
// block is up to 16384 bytes and a font block carries several kilobytes of data.
class CardFrameReceiver
{
public:
    static constexpr int kMaxFrame = 0x4000 + 0x1000; // one program block, or a font block of 20 KiB

    // Advances by one byte; returns true when a whole, valid frame has just ended. The frame is
    // then available from frame() until the next Feed.
    bool Feed(quint8 b);
    const QByteArray& frame() const { return m_frame; }

private:
    int m_state = 0;
    quint16 m_sum = 0;
    int m_length = 0;
    QByteArray m_buffer;
    QByteArray m_frame;
};

} // namespace qv
