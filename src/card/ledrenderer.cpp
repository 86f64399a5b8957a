/*
 * Converts a card page or the clock into panel images: bit-plane pages by reading each LED's bit,
 * and text pages and the clock through the shared card text renderer.
 */
#include "ledrenderer.h"

namespace qv::led {

QRgb ColourForCode(quint8 code, bool twoColour)
{
    return CardTextColour(code, twoColour);
}

QImage RenderPlanes(const QByteArray& planes, int width, int height, bool twoColour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kDark);
    // rowBytes truncates, so when the width is not a multiple of 8 the rightmost columns stay
    // dark. Example: 64 x 32 gives 8 bytes a row and a 256-byte plane; LED (10, 2) is byte 17 with
    // mask 0x20, and its green bit is in byte 273.
    const int rowBytes = width / 8;
    const qsizetype plane = qsizetype(rowBytes) * height;
    const auto* bytes = reinterpret_cast<const quint8*>(planes.constData());
    // Indexes past the end of the data read as unlit instead of reading out of bounds.
    auto lit = [&](qsizetype index, int bit) { return index < planes.size() && !(bytes[index] & (0x80 >> bit)); };
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < rowBytes * 8; ++x) {
            const qsizetype i = qsizetype(rowBytes) * y + x / 8;
            const bool red = lit(i, x % 8);
            const bool green = twoColour && lit(plane + i, x % 8);
            line[x] = red && green ? kYellow : red ? kRed : green ? kGreen : kDark;
        }
    }
    return image;
}

QList<QImage> RenderText(const QByteArray& gbk, int width, int height, quint8 fontCode, QRgb colour)
{
    return RenderCardText(gbk, width, height, fontCode, colour);
}

QImage RenderClock(const QDateTime& time, const ClockDisplay& display, int width, int height, bool twoColour)
{
    const QRgb colour = ColourForCode(display.colour, twoColour);
    QString text = time.toString(QStringLiteral("HH:mm:ss"));
    // The date line is added only when the panel has at least 32 rows.
    if (display.format == '2' && height >= 32)
        text = time.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("\r\n") + text;
    const QList<QImage> screens = RenderCardText(text.toLatin1(), width, height, '0', colour);
    if (!screens.isEmpty())
        return screens.first();
    QImage dark(qMax(width, 0), qMax(height, 0), QImage::Format_RGB32);
    dark.fill(kDark);
    return dark;
}

QList<QImage> RenderPage(const CardPage& page, const CardScreenParams& screen)
{
    const bool two = screen.twoColour();
    if (page.isText())
        return RenderText(page.data, screen.width(), screen.height(), page.font, ColourForCode(page.colour, two));
    return {RenderPlanes(page.data, screen.width(), screen.height(), two)};
}

} // namespace qv::led
