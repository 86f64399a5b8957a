#include "dotmatrix.h"

#include <QImage>

namespace qv {

namespace {

// One row of one plane: `shift` picks the channel out of 0xAARRGGBB (16 red, 8 green).
inline void packRow(const QRgb* pixels, int width, int threshold, int shift, uchar* out)
{
    const int bytes = width / 8;
    for (int i = 0; i < bytes; ++i) {
        const QRgb* p = pixels + i * 8;
        unsigned lit = 0;
        for (int bit = 0; bit < 8; ++bit)
            lit |= unsigned(int((p[bit] >> shift) & 0xFF) > threshold) << (7 - bit);
        out[i] = uchar(~lit);
    }
}

} // namespace

bool BitmapToDots(const QImage& page, int width, int height, int threshold, bool twoColour, QByteArray* out)
{
    if (page.width() != width || page.height() != height || width <= 0 || height <= 0 || width % 8 != 0)
        return false;
    // Scan lines of 32-bit pixels; other formats are converted once, never read pixel by pixel.
    const QImage rgb = page.format() == QImage::Format_RGB32 || page.format() == QImage::Format_ARGB32
                           ? page
                           : page.convertToFormat(QImage::Format_RGB32);
    const qsizetype plane = qsizetype(width) * height / 8;
    out->resize(twoColour ? plane * 2 : plane);
    uchar* red = reinterpret_cast<uchar*>(out->data());
    uchar* green = red + plane;
    const int rowBytes = width / 8;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        packRow(line, width, threshold, 16, red + qsizetype(y) * rowBytes);
        if (twoColour)
            packRow(line, width, threshold, 8, green + qsizetype(y) * rowBytes);
    }
    return true;
}

QByteArray BitmapToDots(const QImage& page, int threshold, bool twoColour)
{
    QByteArray out;
    if (!BitmapToDots(page, page.width(), page.height(), threshold, twoColour, &out))
        return {};
    return out;
}

} // namespace qv
