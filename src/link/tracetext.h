#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// "51 56 00 0D " — two upper-case hex digits and one space per byte.
QString TraceHex(const QByteArray& bytes);
// Printable ASCII as it is; control bytes, bytes from 0x80 and the backslash as escapes
// ("\x0B", "\xAA", "\\"), so a raw trace line stays one readable line.
QString TraceRaw(const QByteArray& bytes);
// A program data stream block's frame as one line: "A slot=3 page=1/2 length=2081".
QString DescribeBlock(const QByteArray& frame);
// A received frame decoded for the trace: "K status=00 data=31" (data raw when `hex` is off).
QString DescribeReply(const QByteArray& frame, bool hex);

} // namespace qv
