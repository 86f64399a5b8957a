#pragma once

#include "link/commands.h"

#include <QByteArray>

namespace qv::cmd {

// Font libraries and firmware images go to the card in blocks, each acknowledged ('R' / 's')
// before the next; the card names the block size in its reply to the start command.
Command StartFontDownload();    // 'r' FF
Command StartFirmwareUpgrade(); // 'S' FF
// Block `number` (from 1) of `file` cut in blocks of `blockSize` bytes: 00, file size (4),
// block count (2), block number (2), then the block's data. 'R' for fonts, 's' for firmware.
int BlockCount(qsizetype fileSize, int blockSize);
Command FontBlock(const QByteArray& file, int blockSize, int number);
Command FirmwareBlock(const QByteArray& file, int blockSize, int number);

} // namespace qv::cmd
