#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace qv {

// What a talkative line sends besides the card's replies.
enum class Chatter {
    None,
    Garbage, // bytes that never form a frame, with now and then a frame whose checksum fails
    Frames,  // valid frames of a letter no command asks for
};

// The chatter, in whole pieces: the line writes a reply only between two pieces, so the noise
// never cuts a reply in half and never swallows one into a bogus frame.
class ChatterSource
{
public:
    explicit ChatterSource(Chatter kind) : m_kind(kind) {}
    Chatter kind() const { return m_kind; }
    // The next piece, about `bytes` long (never empty).
    QByteArray next(int bytes);

    // The letter of the frames of Chatter::Frames.
    static constexpr char kLetter = 'Z';

private:
    Chatter m_kind;
    // A fixed seed: a run that fails can be run again byte for byte.
    QRandomGenerator m_random{0x51560BAAu};
    quint32 m_frames = 0;
};

} // namespace qv
