#include "dotmatrix.h"

#include "dotkernels.h"

#include <QImage>

#include <cstring>

namespace qv {

qsizetype DotsSize(int width, int height, bool twoColour)
{
    const qsizetype plane = qsizetype(width) * height / 8;
    return twoColour ? plane * 2 : plane;
}

bool BitmapToDots(const QImage& page, int width, int height, int threshold, bool twoColour, uchar* out)
{
    if (page.width() != width || page.height() != height || width <= 0 || height <= 0 || width % 8 != 0)
        return false;
    // Scan lines of 32-bit pixels; other formats are converted once, never read pixel by pixel.
    const QImage rgb = page.format() == QImage::Format_RGB32 || page.format() == QImage::Format_ARGB32
                           ? page
                           : page.convertToFormat(QImage::Format_RGB32);
    const qsizetype plane = qsizetype(width) * height / 8;
    uchar* red = out;
    uchar* green = twoColour ? red + plane : nullptr;
    if (threshold < 0 || threshold >= 255) {
        // Every channel is above a negative threshold and none above 255.
        std::memset(red, threshold < 0 ? 0x00 : 0xFF, size_t(DotsSize(width, height, twoColour)));
        return true;
    }
    const DotKernel kernel = FastestDotKernel();
    const qsizetype rowBytes = width / 8;
    if (rgb.bytesPerLine() == qsizetype(width) * 4) {
        // Rows follow each other in memory and in the planes alike: one run for the whole page.
        PackDots(kernel, reinterpret_cast<const quint32*>(rgb.constBits()), qsizetype(width) * height, threshold, red,
                 green);
        return true;
    }
    for (int y = 0; y < height; ++y) {
        const qsizetype at = y * rowBytes;
        PackDots(kernel, reinterpret_cast<const quint32*>(rgb.constScanLine(y)), width, threshold, red + at,
                 green ? green + at : nullptr);
    }
    return true;
}

bool BitmapToDots(const QImage& page, int width, int height, int threshold, bool twoColour, QByteArray* out)
{
    if (page.width() != width || page.height() != height || width <= 0 || height <= 0 || width % 8 != 0)
        return false;
    out->resize(DotsSize(width, height, twoColour));
    return BitmapToDots(page, width, height, threshold, twoColour, reinterpret_cast<uchar*>(out->data()));
}

QByteArray BitmapToDots(const QImage& page, int threshold, bool twoColour)
{
    QByteArray out;
    if (!BitmapToDots(page, page.width(), page.height(), threshold, twoColour, &out))
        return {};
    return out;
}

} // namespace qv
