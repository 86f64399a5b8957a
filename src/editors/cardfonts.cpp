/*
 * Chooses and installs fonts for drawing text on the card's LED pages. InstallFontSubstitutions
 * makes each of a fixed set of family names fall back to the two WenQuanYi fonts for display,
 * CardFontFamily picks between those fonts by pixel size for page drawing, and FormatPixelSize
 * supplies that size from a character format. The mapped-family set is shared by the first two, so
 * a family added there is both substituted and re-chosen by size.
 */
#include "cardfonts.h"

#include <QFont>
#include <QSet>
#include <QTextCharFormat>

#include <cmath>

namespace qv {

namespace {

const QString kBitmapSong = QStringLiteral("WenQuanYi Bitmap Song");
const QString kZenHei = QStringLiteral("WenQuanYi Zen Hei");

const QSet<QString>& mappedFamilies()
{
    static const QSet<QString> families = {
        QStringLiteral("宋体"),    QStringLiteral("新宋体"),       QStringLiteral("SimSun"),
        QStringLiteral("NSimSun"), QStringLiteral("宋體"),         QStringLiteral("Arial"),
        QStringLiteral("黑体"),    QStringLiteral("SimHei"),       QStringLiteral("楷体"),
        QStringLiteral("仿宋"),    QStringLiteral("微软雅黑"),     QStringLiteral("Microsoft YaHei"),
        QStringLiteral("Tahoma"),  QStringLiteral("MS Sans Serif")};
    return families;
}

} // namespace

void InstallFontSubstitutions()
{
    // The static flag makes later calls return at once, so the substitution lists are not appended
    // twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const QString& family : mappedFamilies())
        QFont::insertSubstitutions(family, {kZenHei, kBitmapSong});
}

QString CardFontFamily(const QString& family, int pixelSize)
{
    // The card fonts themselves are chosen again by size: the bitmap font has no 32-pixel glyphs.
    const bool cardFont = family == kBitmapSong || family == kZenHei;
    // An empty family counts as mapped. Examples: ("SimSun", 16) gives Bitmap Song, ("SimSun", 32)
    // gives Zen Hei, (Zen Hei, 12) gives Bitmap Song, ("Courier", 32) gives "Courier".
    if (!family.isEmpty() && !cardFont && !mappedFamilies().contains(family))
        return family;
    return pixelSize >= 12 && pixelSize <= 16 ? kBitmapSong : kZenHei;
}

int FormatPixelSize(const QTextCharFormat& format, int fallbackPixels)
{
    // An explicit positive pixel size wins; otherwise points convert at 96/72 with rounding, e.g.
    // 12 pt gives 16 px and 9 pt gives 12 px; zero or negative values of either kind fall through
    // to fallbackPixels.
    const QVariant pixels = format.property(QTextFormat::FontPixelSize);
    if (pixels.isValid() && pixels.toInt() > 0)
        return pixels.toInt();
    const QVariant points = format.property(QTextFormat::FontPointSize);
    if (points.isValid() && points.toReal() > 0)
        return int(std::lround(points.toReal() * 96.0 / 72.0));
    return fallbackPixels;
}

} // namespace qv
