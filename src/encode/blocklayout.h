#pragma once

#include "store/slotmodel.h"

#include <QtGlobal>

namespace qv {

// One program block: the stream builder writes it, the transfer reads its length and slot, and the
// card stores the page it carries. A block is kBlockSize bytes: one frame of command 'A' at its
// start, zeros after it, so its first `frame length` bytes go onto the line unchanged.

// The frame every block starts with, and every command and reply on the line.
inline constexpr quint8 kFrameStart = 0x51;  // 'Q'
inline constexpr quint8 kFrameMagic2 = 0x56; // 'V'
inline constexpr quint8 kFrameEnd = 0xAA;
inline constexpr quint8 kFrameType = 0x0B; // followed by three zero bytes
inline constexpr int kFrameLengthAt = 2;   // 16 bits, big-endian: every byte of the frame
inline constexpr int kFrameTypeAt = 4;
inline constexpr int kFrameLetterAt = 8;

inline constexpr int kBlockSize = 16384;
inline constexpr char kProgramLetter = 'A';

// Offsets of the block's header fields.
inline constexpr int kBlockReserved1At = 9;  // 1
inline constexpr int kBlockReserved2At = 10; // 1
inline constexpr int kBlockSlotAt = 11;
inline constexpr int kBlockPageModeAt = 12; // 1 single page, 2 one of several
inline constexpr int kBlockPageCountAt = 13;
inline constexpr int kBlockPageNumberAt = 14; // 1-based
inline constexpr int kBlockEntryEffectAt = 15;
inline constexpr int kBlockExitEffectAt = 16;
inline constexpr int kBlockFontAt = 17;
inline constexpr int kBlockColourAt = 18;
inline constexpr int kBlockSpeedAt = 19;
inline constexpr int kBlockStayAt = 20;
inline constexpr int kBlockRepeatAt = 21;
inline constexpr int kBlockBorderAt = 22;
inline constexpr int kBlockKindAt = 23; // 0 text, 1 bit planes; 24-29 stay zero
inline constexpr int kBlockDataAt = 30; // the header's length: data follows it

inline constexpr int kBlockTrailer = 3; // checksum (16 bits) and end mark after the data
inline constexpr int kBlockFrameOverhead = kBlockDataAt + kBlockTrailer;
inline constexpr int kMaxTextBytes = kBlockSize - kBlockFrameOverhead; // 16351

// Slots run from 0 to this; a block for a higher slot is never built, and the card refuses one.
inline constexpr int kHighestProgramSlot = kHighestSlot;

} // namespace qv
