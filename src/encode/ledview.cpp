/*
 * Turns pages into what a card's LEDs light, and paints that as dots for the screen.
 * LuminanceLitPage and LitPageFromPlanes each give a lit page: black for a dark LED, the LED's
 * colour otherwise. RenderLedDots blows such a page up by a pitch, usually LedPitchFor of the card
 * size.
 */
#include "encode/ledview.h"

#include <QList>

#include <algorithm>

namespace qv {

QImage LuminanceLitPage(const QImage& page, int threshold)
{
    if (page.isNull())
        return {};
    QImage lit = page.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < lit.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(lit.scanLine(y));
        for (int x = 0; x < lit.width(); ++x) {
            // A pixel whose grey equals the threshold goes dark: with threshold 128, grey 128 is
            // dark and 129 keeps its colour.
            if (qGray(row[x]) <= threshold)
                row[x] = qRgb(0, 0, 0);
        }
    }
    return lit;
}

QImage LitPageFromPlanes(const QByteArray& planes, int width, int height, bool twoColour)
{
    if (width <= 0 || height <= 0 || width % 8 != 0)
        return {};
    const qsizetype plane = qsizetype(width) / 8 * height;
    if (planes.size() != (twoColour ? 2 * plane : plane))
        return {};
    const auto* red = reinterpret_cast<const uchar*>(planes.constData());
    const uchar* green = twoColour ? red + plane : nullptr;
    QImage lit(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(lit.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // For x = 10 the LED is byte 1 of its row, bit 5; a clear bit lights it, and red and
            // green both lit give yellow.
            const qsizetype i = qsizetype(width) / 8 * y + x / 8;
            const int bit = 7 - x % 8;
            const bool r = !((red[i] >> bit) & 1);
            const bool g = green && !((green[i] >> bit) & 1);
            row[x] = qRgb(r ? 255 : 0, g ? 255 : 0, 0);
        }
    }
    return lit;
}

int LedPitchFor(QSize card)
{
    if (card.width() <= 0 || card.height() <= 0)
        return 2;
    // A 160 × 32 card gets min(8, 15) = 8, a 256 × 64 card min(5, 7) = 5.
    return std::clamp(std::min(1280 / card.width(), 480 / card.height()), 2, 8);
}

QImage RenderLedDots(const QImage& litPage, int pitch)
{
    if (litPage.isNull())
        return {};
    pitch = std::max(pitch, 2);
    const QImage lit = litPage.convertToFormat(QImage::Format_RGB32);

    // Which pixels of one LED cell belong to the dot: a disc one pixel smaller than the cell,
    // so neighbouring dots never touch.
    QList<bool> inDot(qsizetype(pitch) * pitch);
    // Pixel i has its centre at i + 0.5; the disc spans pixels 0 … pitch − 2.
    const double centre = (pitch - 1) / 2.0;
    const double radius = (pitch - 1) / 2.0;
    for (int j = 0; j < pitch; ++j) {
        for (int i = 0; i < pitch; ++i) {
            const double dx = i + 0.5 - centre;
            const double dy = j + 0.5 - centre;
            // The cell's last row and column always fall outside: for pitch 4, pixel 3 lies 2 from
            // the centre against a radius of 1.5. Pitch 2 leaves one pixel.
            inDot[j * pitch + i] = dx * dx + dy * dy <= radius * radius;
        }
    }

    QImage out(lit.width() * pitch, lit.height() * pitch, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(lit.constScanLine(y / pitch));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        const bool* dotRow = inDot.constData() + (y % pitch) * pitch;
        for (int x = 0; x < out.width(); ++x) {
            if (!dotRow[x % pitch]) {
                dst[x] = qRgb(0, 0, 0);
                continue;
            }
            const QRgb c = src[x / pitch] & 0xffffff;
            // Pure black inside the disc is a dark LED and is drawn grey.
            dst[x] = c == 0 ? kDarkLed : (0xff000000 | c);
        }
    }
    return out;
}

} // namespace qv
