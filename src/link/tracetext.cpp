/*
 * Turns bytes and frames into single-line trace text. TraceHex and TraceRaw render bytes as hex or
 * escaped ASCII, and DescribeReply and DescribeBlock build on them, splitting a frame at the
 * offsets that framecodec.h defines.
 */
#include "tracetext.h"

#include "framecodec.h"

namespace qv {

QString TraceHex(const QByteArray& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    // Three characters per byte, e.g. 0x0D gives "0D ".
    text.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const quint8 b = quint8(c);
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text;
}

QString TraceRaw(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const quint8 b = quint8(c);
        // The backslash is doubled so it cannot be read as the start of an escape; non-printable
        // bytes become \x with two hex digits, e.g. byte 0x0B gives \x0B.
        if (b == '\\')
            text += QStringLiteral("\\\\");
        else if (b >= 0x20 && b < 0x7F)
            text += QLatin1Char(char(b));
        else
            text += QStringLiteral("\\x") + TraceHex(QByteArray(1, char(b))).trimmed();
    }
    return text;
}

QString DescribeReply(const QByteArray& frame, bool hex)
{
    // A frame shorter than kFrameOverhead has no payload to split, so it is shown as hex.
    if (frame.size() < kFrameOverhead)
        return TraceHex(frame).trimmed();
    // The payload starts after kFrameHeader bytes and is kFrameOverhead bytes shorter than the
    // frame; its first byte is the status, the rest the data, e.g. payload 00 31 gives "status=00
    // data=31".
    const QByteArray payload = frame.mid(kFrameHeader, frame.size() - kFrameOverhead);
    QString line = TraceRaw(frame.mid(8, 1));
    if (!payload.isEmpty())
        line += QStringLiteral(" status=") + TraceHex(payload.left(1)).trimmed();
    const QByteArray data = payload.mid(1);
    line += QStringLiteral(" data=") + (hex ? TraceHex(data).trimmed() : TraceRaw(data));
    return line;
}

} // namespace qv

namespace qv {

QString DescribeBlock(const QByteArray& frame)
{
    // Up to the page number, the header says which page of which slot this is.
    if (frame.size() <= kBlockPageNumberAt)
        return QStringLiteral("%1 length=%2")
            .arg(TraceRaw(frame.left(kFrameHeader).mid(kFrameLetterAt)))
            .arg(frame.size());
    // Header bytes are read as unsigned, so values from 0x80 print as 128 to 255 rather than
    // negative.
    return QStringLiteral("%1 slot=%2 page=%3/%4 length=%5")
        .arg(TraceRaw(frame.mid(kFrameLetterAt, 1)))
        .arg(quint8(frame[kBlockSlotAt]))
        .arg(quint8(frame[kBlockPageNumberAt]))
        .arg(quint8(frame[kBlockPageCountAt]))
        .arg(frame.size());
}

} // namespace qv
