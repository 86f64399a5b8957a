#pragma once

#include <QByteArray>

class QImage;

namespace qv {

// Bit planes as the card wants them: rows top to bottom, 8 LEDs a byte, the leftmost LED in
// bit 7, 0 = lit. One plane (red) for a single-colour card; red then green for two colours.
// A channel lights its LED when it is strictly greater than `threshold`.

// Writes the planes of `page` into `out` (resized to width × height / 8, twice that for two
// colours). Refuses (false, `out` untouched) a page that is not width × height or a width that is
// not a multiple of 8.
bool BitmapToDots(const QImage& page, int width, int height, int threshold, bool twoColour, QByteArray* out);

// The same into `out`, which holds DotsSize(width, height, twoColour) bytes.
bool BitmapToDots(const QImage& page, int width, int height, int threshold, bool twoColour, uchar* out);
qsizetype DotsSize(int width, int height, bool twoColour);

// The planes of a page of its own size; empty when the page is refused.
QByteArray BitmapToDots(const QImage& page, int threshold, bool twoColour);

// The byte with its 8 bits mirrored (bit 0 <-> bit 7, ...).
constexpr quint8 ReverseBits(quint8 b)
{
    b = quint8((b >> 4) | (b << 4));
    b = quint8(((b & 0xCC) >> 2) | ((b & 0x33) << 2));
    b = quint8(((b & 0xAA) >> 1) | ((b & 0x55) << 1));
    return b;
}

} // namespace qv
