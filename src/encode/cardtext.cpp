#include "encode/cardtext.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QStringDecoder>

#include <algorithm>

namespace qv {

namespace {

constexpr uchar kCr = 0x0D;
constexpr uchar kLf = 0x0A;

bool isLeadByte(uchar b)
{
    return b >= 0x81 && b <= 0xFE;
}

bool isTrailByte(uchar b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// Bytes of the character at `i`: 2 for a lead byte with a trail byte after it, else 1. A lead byte
// without its trail (the text ends, or a line break follows) is one narrow cell, so a damaged
// pair can never swallow a line break.
int cellBytes(const uchar* bytes, int i, int size)
{
    return i + 1 < size && isLeadByte(bytes[i]) && isTrailByte(bytes[i + 1]) ? 2 : 1;
}

// Halves rounding toward minus infinity, so a line wider than the card leans left, not right.
int half(int v)
{
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}

// What the card draws in one cell.
QString cellText(const uchar* bytes, int count)
{
    if (count == 2) {
        QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
        const QString s = gbk.decode(QByteArrayView(reinterpret_cast<const char*>(bytes), 2));
        // A pair GBK leaves unassigned has no glyph in the card's library.
        if (gbk.hasError() || s.size() != 1 || s.at(0) == QChar::ReplacementCharacter ||
            s.at(0).category() == QChar::Other_PrivateUse)
            return QStringLiteral("?");
        return s;
    }
    const uchar b = bytes[0];
    if (b < 0x20)
        return {}; // control bytes other than line breaks light nothing
    if (b > 0x7E)
        return QStringLiteral("?");
    return QString(QChar(b));
}

// The card's font library is a grid of dots: every character fills a cell of 8 × 16 or 16 × 16
// and never leaves it. GNU Unifont is drawn on the same grids, so its glyphs are the card's
// 16-dot cells as they are; the 32-dot cells take the same glyphs doubled, each dot a square of
// four LEDs. No other font stands in for a character Unifont lacks: its own placeholder fits
// the cell, a fallback face might not.
constexpr int kGridDots = 16;

QFont gridFont()
{
    QFont font(QStringLiteral("Unifont"));
    font.setPixelSize(kGridDots);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// `text` drawn on the 16-dot grid in the middle of a canvas three cells wide and high, as the card
// places it in a cell `gridWidth` dots wide: centred across the cell, its baseline where the font
// puts it. Whatever the glyph inks outside the middle cell shows on the canvas too.
QImage drawOnGrid(const QString& text, int gridWidth)
{
    QImage canvas(3 * gridWidth, 3 * kGridDots, QImage::Format_RGB32);
    canvas.fill(kLedDark);
    if (text.isEmpty())
        return canvas;
    const QFont font = gridFont();
    const QFontMetrics metrics(font);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font);
    painter.setPen(QColor(Qt::white));
    const int x = gridWidth + half(gridWidth - metrics.horizontalAdvance(text));
    painter.drawText(QPoint(x, kGridDots + metrics.ascent()), text);
    return canvas;
}

bool inked(const QImage& canvas, int x, int y)
{
    return qGray(reinterpret_cast<const QRgb*>(canvas.constScanLine(y))[x]) > 0x7F;
}

// The lit LEDs of one character in its cell: 0 or 1 per LED, row by row. Drawn on the 16-dot grid
// and doubled for 32-dot cells.
QByteArray drawGlyph(const QString& text, int cellWidth, int dots)
{
    const int scale = dots / kGridDots;
    const int gridWidth = cellWidth / scale;
    const QImage canvas = drawOnGrid(text, gridWidth);
    QByteArray mask(cellWidth * dots, '\0');
    for (int y = 0; y < dots; ++y)
        for (int x = 0; x < cellWidth; ++x)
            mask[y * cellWidth + x] = inked(canvas, gridWidth + x / scale, kGridDots + y / scale) ? 1 : 0;
    return mask;
}

// Glyphs are drawn once per character and size: a 16 KB text has few distinct characters.
QByteArray glyphMask(const QString& text, int cellWidth, int dots)
{
    static QMutex lock;
    static QHash<QString, QByteArray> cache;
    const QString key = QString::number(cellWidth) + u'x' + QString::number(dots) + u':' + text;
    {
        QMutexLocker hold(&lock);
        const auto it = cache.constFind(key);
        if (it != cache.constEnd())
            return *it;
    }
    const QByteArray mask = drawGlyph(text, cellWidth, dots);
    QMutexLocker hold(&lock);
    cache.insert(key, mask);
    return mask;
}

void paintCell(QImage& screen, int x0, int y0, const QByteArray& mask, int cellWidth, int dots, QRgb colour)
{
    for (int y = 0; y < dots; ++y) {
        const int sy = y0 + y;
        if (sy < 0 || sy >= screen.height())
            continue;
        auto* line = reinterpret_cast<QRgb*>(screen.scanLine(sy));
        for (int x = 0; x < cellWidth; ++x) {
            const int sx = x0 + x;
            if (sx >= 0 && sx < screen.width() && mask.at(y * cellWidth + x))
                line[sx] = colour;
        }
    }
}

} // namespace

QRgb CardTextColour(int colourCode, bool twoColour)
{
    if (!twoColour)
        return kLedRed;
    switch (colourCode) {
    case '2':
        return kLedGreen;
    case '3':
        return kLedYellow;
    default:
        return kLedRed;
    }
}

int CardFontDots(int fontCode)
{
    return fontCode == '1' ? 32 : 16;
}

QRect CardGlyphInk(const QByteArray& character, int fontCode)
{
    const int dots = CardFontDots(fontCode);
    const auto* bytes = reinterpret_cast<const uchar*>(character.constData());
    const int count = character.isEmpty() ? 0 : cellBytes(bytes, 0, int(character.size()));
    if (count == 0)
        return {};
    const int gridWidth = count * kGridDots / 2;
    const QImage canvas = drawOnGrid(cellText(bytes, count), gridWidth);
    QRect box;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (inked(canvas, x, y))
                box |= QRect(x - gridWidth, y - kGridDots, 1, 1);
    const int scale = dots / kGridDots;
    return box.isNull() ? box : QRect(box.x() * scale, box.y() * scale, box.width() * scale, box.height() * scale);
}

QList<CardTextLine> BreakCardText(const QByteArray& gbk, int width, int fontCode)
{
    const int narrow = CardFontDots(fontCode) / 2;
    const auto* bytes = reinterpret_cast<const uchar*>(gbk.constData());
    const int size = int(gbk.size());
    QList<CardTextLine> lines;
    CardTextLine line;
    for (int i = 0; i < size;) {
        const uchar b = bytes[i];
        if (b == kCr || b == kLf) {
            line.end = i;
            lines.append(line);
            i += b == kCr && i + 1 < size && bytes[i + 1] == kLf ? 2 : 1;
            line = CardTextLine{i, i, 0};
            continue;
        }
        const int count = cellBytes(bytes, i, size);
        const int cellWidth = count * narrow;
        if (line.width > 0 && line.width + cellWidth > width) {
            line.end = i;
            lines.append(line);
            line = CardTextLine{i, i, 0};
        }
        line.width += cellWidth;
        i += count;
        line.end = i;
    }
    // Text after the last break makes a line; nothing after it does not. An empty text is one
    // empty line, shown as a dark screen.
    if (line.end > line.begin || lines.isEmpty())
        lines.append(line);
    return lines;
}

int CountCardTextScreens(const QByteArray& gbk, int width, int height, int fontCode)
{
    const int perScreen = std::max(1, height / CardFontDots(fontCode));
    const int lines = int(BreakCardText(gbk, width, fontCode).size());
    return std::max(1, (lines + perScreen - 1) / perScreen);
}

QList<QImage> RenderCardText(const QByteArray& gbk, int width, int height, int fontCode, QRgb colour)
{
    if (width <= 0 || height <= 0)
        return {};
    const int dots = CardFontDots(fontCode);
    const int narrow = dots / 2;
    const int perScreen = std::max(1, height / dots);
    const QList<CardTextLine> lines = BreakCardText(gbk, width, fontCode);
    const auto* bytes = reinterpret_cast<const uchar*>(gbk.constData());
    const int size = int(gbk.size());

    QList<QImage> screens;
    for (int first = 0; first < lines.size(); first += perScreen) {
        QImage screen(width, height, QImage::Format_RGB32);
        screen.fill(kLedDark);
        const int shown = std::min(perScreen, int(lines.size()) - first);
        const int top = half(height - shown * dots);
        for (int k = 0; k < shown; ++k) {
            const CardTextLine& line = lines.at(first + k);
            int x = half(width - line.width);
            for (int i = line.begin; i < line.end;) {
                const int count = cellBytes(bytes, i, size);
                const int cellWidth = count * narrow;
                paintCell(screen, x, top + k * dots, glyphMask(cellText(bytes + i, count), cellWidth, dots), cellWidth,
                          dots, colour);
                x += cellWidth;
                i += count;
            }
        }
        screens.append(screen);
    }
    return screens;
}

} // namespace qv
