#pragma once

#include <QString>

class QTextCharFormat;

namespace qv {

// Maps the families the editors use ("宋体" and its aliases, the text editor's "Arial") to CJK fonts
// that are installed, for the editors' display. Safe to call more than once.
void InstallFontSubstitutions();

// The family a page is drawn with for text of `family` at `pixelSize` LEDs: WenQuanYi Bitmap Song
// where it has hand-made bitmaps (12-16 px, clean at one pixel per LED), WenQuanYi Zen Hei for the
// other sizes. Families the system does not map are returned unchanged.
QString CardFontFamily(const QString& family, int pixelSize);

// The pixel size a character format asks for on a 96-dpi page (points are converted).
int FormatPixelSize(const QTextCharFormat& format, int fallbackPixels);

} // namespace qv
