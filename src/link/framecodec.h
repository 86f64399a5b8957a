#pragma once

#include "encode/blocklayout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <cstdint>

namespace qv {

// Wire layout of one frame: "QV", 16-bit total length, 0x0B 00 00 00, command letter,
// payload, 16-bit sum of every byte before it, 0xAA. Multi-byte fields big-endian. The magic,
// type and end bytes are the program block's (encode/blocklayout.h): a block's head is a frame.
inline constexpr int kFrameOverhead = 12;
inline constexpr int kFrameHeader = kFrameLetterAt + 1; // bytes before the payload
inline constexpr int kRxBufferSize = 512;               // longest frame the receiver accepts
// A frame whose bytes stop for this long is abandoned: the sender has given up on it, and a
// receiver that kept waiting for the rest of a bogus length would miss the frames that follow.
inline constexpr int kFrameSilenceMs = 500;

// Builds one complete frame for `letter` with `payload` (the first `length` bytes of it).
QByteArray BuildFrame(const char* payload, int length, char letter);
inline QByteArray BuildFrame(const QByteArray& payload, char letter)
{
    return BuildFrame(payload.constData(), int(payload.size()), letter);
}

// 16-bit sum of bytes, wrapping.
quint16 FrameSum(const char* data, int length);

// Recognises frames one byte at a time. Bad magic, an impossible length, a wrong checksum or a
// missing end mark drop the partial frame; the byte that failed is then looked at again as the
// possible start of a new frame, so one stray byte never costs the frame behind it.
class FrameReceiver
{
public:
    // Advances by one byte. Afterwards, when RxComplete is set, RxBuffer[0 .. RxLength) holds one
    // valid frame; the caller dispatches it and clears RxComplete.
    void Feed(quint8 b);

    // Feeds a chunk and returns the frames it completed, in order. Each frame is taken the moment
    // its last byte is in, so a frame never holds up the one behind it.
    QList<QByteArray> feed(QByteArrayView bytes);
    // The same, handing each frame to `onFrame(const QByteArray& frame, qsizetype end)` as it
    // completes; `end` is the position in `bytes` just past the frame's last byte, for owners that
    // keep a per-byte record of the chunk. The receiver is ready for the next frame before
    // `onFrame` runs, so a handler that returns early, throws or feeds more bytes itself can never
    // leave it refusing every later frame. A frame left complete by Feed comes first, at end 0.
    template <typename OnFrame> void feed(QByteArrayView bytes, OnFrame&& onFrame)
    {
        if (RxComplete)
            onFrame(take(), qsizetype(0));
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            Feed(quint8(bytes[i]));
            if (RxComplete)
                onFrame(take(), i + 1);
        }
    }

    // The owner says when the bytes it is about to feed arrived (a monotonic clock in
    // milliseconds, once per chunk read from the line). After kFrameSilenceMs or more without
    // bytes, a partial frame is dropped. Owners without a clock (bytes from a file) never call it.
    void Arrived(qint64 monotonicMs);
    // Drops a partial frame. A complete frame not yet dispatched stays.
    void DropPartial();

    // The frame held while RxComplete is set.
    QByteArray frame() const;
    char letter() const { return char(RxBuffer[kFrameLetterAt]); }
    void clear() { RxComplete = false; }

    int RxState = 0;
    quint16 RxSum = 0;
    quint16 RxLength = 0;
    quint16 RxIndex = 0;
    std::array<quint8, kRxBufferSize> RxBuffer{};
    bool RxComplete = false;

private:
    QByteArray take()
    {
        RxComplete = false;
        return frame();
    }
    bool Step(quint8 b); // false when b fails the state's test
    void Start(quint8 b);

    qint64 m_lastArrivalMs = 0;
    bool m_arrived = false;
};

} // namespace qv
