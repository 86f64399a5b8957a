#pragma once

// Byte streams that every frame receiver must come through: the application's FrameReceiver,
// the virtual card's CardFrameReceiver and `quorvex-cli decode`. Each stream arrives in chunks at
// given times; `frames` is what a receiver told those times recognises, `framesUntimed` what one
// that never hears of time recognises (decode reading a file: a file has no silence).

#include "link/framecodec.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>

namespace qvtest {

struct TimedChunk
{
    qint64 atMs = 0;
    QByteArray bytes;
};

struct RecoveryCase
{
    const char* name;
    QList<TimedChunk> chunks;
    QList<QByteArray> frames;
    QList<QByteArray> framesUntimed;
};

inline QByteArray recoveryHex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// `longestFrame`: the longest frame the receiver takes (512 for replies, a block and more for the
// card); the bogus header claims exactly that, so it is accepted and the receiver waits for it.
inline QList<RecoveryCase> RecoveryCases(int longestFrame)
{
    const QByteArray k = qv::BuildFrame(recoveryHex("0032"), 'K');
    const QByteArray a = qv::BuildFrame(recoveryHex("00070203"), 'A');
    const QByteArray h = qv::BuildFrame(QByteArray(), 'h');
    const QByteArray bogus =
        recoveryHex("5156") + char(longestFrame >> 8) + char(longestFrame & 0xFF) + recoveryHex("0B0000004B00");
    // Enough filler to run the bogus frame out when nobody tells the receiver about the silence:
    // the bytes it still expects, less the frame swallowed into it.
    const QByteArray filler(longestFrame - int(bogus.size()) - int(k.size()), '\x00');
    const int split = 5;

    QList<RecoveryCase> cases;
    cases.append({"one stray Q right before a frame", {{0, recoveryHex("51") + k}}, {k}, {k}});
    cases.append({"a run of three Q before a frame", {{0, recoveryHex("515151") + k}}, {k}, {k}});
    cases.append({"Q then noise then a frame", {{0, recoveryHex("5100AA51") + k}}, {k}, {k}});
    cases.append(
        {"frame cut short, the next starts where its checksum was", {{0, k.left(k.size() - 3) + a}}, {a}, {a}});
    cases.append({"frame cut before its end mark, the next starts there", {{0, k.left(k.size() - 1) + a}}, {a}, {a}});
    cases.append({"frames back to back", {{0, k + a + h + k}}, {k, a, h, k}, {k, a, h, k}});
    cases.append({"frame without payload", {{0, h}}, {h}, {h}});
    cases.append({"frame without payload, then one with", {{0, h + a}}, {h, a}, {h, a}});
    cases.append(
        {"bogus header with the longest length, silence, then a frame", {{0, bogus}, {600, k}, {610, a}}, {k, a}, {}});
    cases.append({"bogus header run out by bytes, then a frame", {{0, bogus + k + filler}, {10, a}}, {a}, {a}});
    cases.append({"frame interrupted by the silence limit is dropped",
                  {{0, k.left(split)}, {500, k.mid(split)}, {520, a}},
                  {a},
                  {k, a}});
    cases.append({"frame paused just under the limit is kept",
                  {{0, k.left(split)}, {499, k.mid(split)}, {520, a}},
                  {k, a},
                  {k, a}});
    return cases;
}

} // namespace qvtest

Q_DECLARE_METATYPE(qvtest::TimedChunk)
