#include "ledrenderer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace qv::led {

QRgb ColourForCode(quint8 code, bool twoColour)
{
    if (!twoColour)
        return kRed;
    switch (code) {
    case '2':
        return kGreen;
    case '3':
        return kYellow;
    default:
        return kRed;
    }
}

QImage RenderPlanes(const QByteArray& planes, int width, int height, bool twoColour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kDark);
    const int rowBytes = width / 8;
    const qsizetype plane = qsizetype(rowBytes) * height;
    const auto* bytes = reinterpret_cast<const quint8*>(planes.constData());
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

namespace {

QFont CardFont(int dots)
{
    // The 16-dot library looks like a bitmap song face; at 32 dots the bitmap face has no size, so
    // a hinted outline face drawn without smoothing stands in.
    QFont font(dots == 16 ? QStringLiteral("WenQuanYi Bitmap Song") : QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(dots);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferBitmap));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Breaks text into lines no wider than the panel; CJK text has no spaces, so break at characters.
QStringList WrapLines(const QString& text, const QFontMetrics& fm, int width)
{
    QStringList lines;
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QChar(u'\r'), QChar(u'\n'));
    for (const QString& paragraph : normalised.split(QChar(u'\n'))) {
        QString line;
        for (int i = 0; i < paragraph.size(); ++i) {
            const int len = paragraph.at(i).isHighSurrogate() && i + 1 < paragraph.size() ? 2 : 1;
            const QString ch = paragraph.mid(i, len);
            i += len - 1;
            if (!line.isEmpty() && fm.horizontalAdvance(line + ch) > width) {
                lines.append(line);
                line.clear();
            }
            line += ch;
        }
        lines.append(line);
    }
    return lines;
}

// Drawing with smoothing off still leaves the exact glyph colour; snap to the LED colour anyway so
// a stray blended pixel never becomes a dim LED.
void Snap(QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = (qRed(line[x]) | qGreen(line[x]) | qBlue(line[x])) > 0x7F ? colour : kDark;
    }
}

QImage DrawLines(const QStringList& lines, const QFont& font, int lineHeight, int width, int height, QRgb colour,
                 int top)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kDark);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font);
    painter.setPen(QColor(colour));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(0, top + i * lineHeight, width, lineHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                         lines.at(i));
    painter.end();
    Snap(image, colour);
    return image;
}

} // namespace

QList<QImage> RenderText(const QString& text, int width, int height, quint8 fontCode, QRgb colour)
{
    const int dots = fontCode == '1' ? 32 : 16;
    const QFont font = CardFont(dots);
    const QFontMetrics fm(font);
    const QStringList lines = WrapLines(text, fm, width);
    const int perScreen = qMax(1, height / dots);
    // A panel taller than its lines centres them vertically, as the card does with a short text.
    QList<QImage> screens;
    for (int first = 0; first < lines.size(); first += perScreen) {
        const QStringList chunk = lines.mid(first, perScreen);
        const int top = qMax(0, (height - int(chunk.size()) * dots) / 2);
        screens.append(DrawLines(chunk, font, dots, width, height, colour, top));
    }
    return screens;
}

QImage RenderClock(const QDateTime& time, const ClockDisplay& display, int width, int height, bool twoColour)
{
    const QRgb colour = ColourForCode(display.colour, twoColour);
    QStringList lines;
    if (display.format == '2' && height >= 32)
        lines << time.toString(QStringLiteral("yyyy-MM-dd")) << time.toString(QStringLiteral("HH:mm:ss"));
    else
        lines << time.toString(QStringLiteral("HH:mm:ss"));
    const int dots = 16;
    const int top = qMax(0, (height - int(lines.size()) * dots) / 2);
    return DrawLines(lines, CardFont(dots), dots, width, height, colour, top);
}

QList<QImage> RenderPage(const CardPage& page, const CardScreenParams& screen)
{
    const bool two = screen.twoColour();
    if (page.isText())
        return RenderText(page.text(), screen.width(), screen.height(), page.font, ColourForCode(page.colour, two));
    return {RenderPlanes(page.data, screen.width(), screen.height(), two)};
}

} // namespace qv::led
