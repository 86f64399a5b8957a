#include "linechatter.h"

#include "link/framecodec.h"

namespace qv {

QByteArray ChatterSource::next(int bytes)
{
    QByteArray piece;
    piece.reserve(bytes + kRxBufferSize);
    if (m_kind == Chatter::Frames) {
        while (piece.size() < bytes) {
            const quint32 n = m_frames++;
            const char payload[5] = {0, char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
            piece += BuildFrame(payload, int(sizeof payload), kLetter);
        }
        return piece;
    }
    // A frame that fails only at its checksum takes the receiver furthest before it must let go.
    QByteArray broken = BuildFrame(QByteArray(1, '\x01'), 'K');
    broken[broken.size() - 2] = char(broken.at(broken.size() - 2) ^ 0x5A);
    piece += broken;
    while (piece.size() < bytes) {
        quint8 b = quint8(m_random.bounded(256));
        // Without the second magic byte no frame can begin: the receiver drops every byte.
        if (b == kFrameMagic2)
            b = quint8(b + 1);
        piece += char(b);
    }
    return piece;
}

} // namespace qv
