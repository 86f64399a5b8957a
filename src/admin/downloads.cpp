/*
 * Builds the start commands and numbered data blocks of font and firmware downloads.
 */
#include "downloads.h"

namespace qv::cmd {

namespace {

// Writes the low `bytes` bytes of `value`, most significant first: 0x012345 in 4 bytes gives 00 01
// 23 45.
void appendBigEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

Command block(char letter, const QByteArray& file, int blockSize, int number)
{
    Command c{letter, {}};
    // Block 1 starts at byte 0, and mid() gives the last block only what is left of the file.
    const qsizetype start = qsizetype(number - 1) * blockSize;
    const QByteArray data = file.mid(start, blockSize);
    c.payload.reserve(data.size() + 9);
    c.payload.append(char(0));
    appendBigEndian(c.payload, quint32(file.size()), 4);
    appendBigEndian(c.payload, quint32(BlockCount(file.size(), blockSize)), 2);
    appendBigEndian(c.payload, quint32(number), 2);
    c.payload.append(data);
    return c;
}

} // namespace

Command StartFontDownload()
{
    return Make('r', {0xFF});
}
Command StartFirmwareUpgrade()
{
    return Make('S', {0xFF});
}

int BlockCount(qsizetype fileSize, int blockSize)
{
    if (blockSize <= 0)
        return 0;
    // Rounded up: 10000 bytes in 3072-byte blocks is 3 full blocks plus 784 bytes, so 4. A size of
    // zero or less gives 0.
    return int(fileSize / blockSize + (fileSize % blockSize ? 1 : 0));
}

Command FontBlock(const QByteArray& file, int blockSize, int number)
{
    return block('R', file, blockSize, number);
}
Command FirmwareBlock(const QByteArray& file, int blockSize, int number)
{
    return block('s', file, blockSize, number);
}

} // namespace qv::cmd
