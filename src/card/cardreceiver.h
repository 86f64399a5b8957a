#pragma once

#include <QByteArray>

#include <cstdint>

namespace qv {

// The card's side of the frame recogniser. It follows the same byte-by-byte states as the
// application's FrameReceiver, and recovers the same way (a failing byte is looked at again as a
// new frame's start; a partial frame is dropped after the line's silence limit), but a card must
// take frames far longer than any reply: a program block is up to 16384 bytes and a font block
// carries several kilobytes of data.
// Written apart from FrameReceiver on purpose, sharing only the wire's constant bytes: the card
// is an independent check of what the application puts on the line, and a fault in the
// application's codec must not be copied into the side that judges it.
class CardFrameReceiver
{
public:
    static constexpr int kMaxFrame = 0x4000 + 0x1000; // one program block, or a font block of 20 KiB

    // Advances by one byte; returns true when a whole, valid frame has just ended. The frame is
    // then available from frame() until the next Feed.
    bool Feed(quint8 b);
    const QByteArray& frame() const { return m_frame; }

    // The owner says when the bytes it is about to feed arrived (monotonic milliseconds, once per
    // chunk). After the line's silence limit a partial frame is dropped, so a bogus header with a
    // large length cannot keep the card deaf until that many bytes have passed.
    void Arrived(qint64 monotonicMs);
    void DropPartial() { m_state = 0; }

private:
    enum class Outcome { Failed, Taken, Complete };
    Outcome Step(quint8 b);
    void Start(quint8 b);

    int m_state = 0;
    quint16 m_sum = 0;
    int m_length = 0;
    QByteArray m_buffer;
    QByteArray m_frame;
    qint64 m_lastArrivalMs = 0;
    bool m_arrived = false;
};

} // namespace qv
