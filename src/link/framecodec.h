#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace qv {

// Wire layout of one frame: "QV", 16-bit total length, 0x0B 00 00 00, command letter,
// payload, 16-bit sum of every byte before it, 0xAA. Multi-byte fields big-endian.
inline constexpr int kFrameOverhead = 12;
inline constexpr int kFrameHeader = 9;    // bytes before the payload
inline constexpr int kRxBufferSize = 512; // longest frame the receiver accepts
inline constexpr quint8 kFrameEnd = 0xAA;

// Builds one complete frame for `letter` with `payload` (the first `length` bytes of it).
QByteArray BuildFrame(const char* payload, int length, char letter);
inline QByteArray BuildFrame(const QByteArray& payload, char letter)
{
    return BuildFrame(payload.constData(), int(payload.size()), letter);
}

// 16-bit sum of bytes, wrapping.
quint16 FrameSum(const char* data, int length);

// Recognises frames one byte at a time. Bad magic, an impossible length, a wrong checksum or a
// missing end mark drop the partial frame and return to the start.
class FrameReceiver
{
public:
    // Advances by one byte. Afterwards, when RxComplete is set, RxBuffer[0 .. RxLength) holds one
    // valid frame; the caller dispatches it and clears RxComplete.
    void Feed(quint8 b);

    // The frame held while RxComplete is set.
    QByteArray frame() const;
    char letter() const { return char(RxBuffer[8]); }
    void clear() { RxComplete = false; }

    int RxState = 0;
    quint16 RxSum = 0;
    quint16 RxLength = 0;
    quint16 RxIndex = 0;
    std::array<quint8, kRxBufferSize> RxBuffer{};
    bool RxComplete = false;
};

} // namespace qv
