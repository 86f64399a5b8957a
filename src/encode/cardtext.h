#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>

namespace qv {

// A text program as the card draws it with its built-in font. The card receives GBK bytes and
// lays them out in character cells: the 16-dot font ('0') has cells of 8 × 16 LEDs for a
// single-byte character and 16 × 16 for a double-byte one, the 32-dot font ('1') 16 × 32 and
// 32 × 32. The glyphs are GNU Unifont's, a font drawn on those very grids (the 32-dot cells
// double its 16-dot glyphs), so every character fits its cell as on a card. Lines break only
// between characters, at CR, LF or CR LF and where the next character would pass the card's
// width. A screen holds height / dots lines (at least one); screens follow each other in order.
// The preview and the virtual card both draw through here, so what the operator watches is what
// the sign shows.
//
// Alignment: every line is centred horizontally on the card, and the lines of each screen are
// centred vertically as a block (a short last screen is centred too). Offsets that do not halve
// evenly round toward the left and the top.

// What one LED shows, one image pixel per LED.
inline constexpr QRgb kLedDark = 0xFF000000;
inline constexpr QRgb kLedRed = 0xFFFF0000;
inline constexpr QRgb kLedGreen = 0xFF00FF00;
inline constexpr QRgb kLedYellow = 0xFFFFFF00;

// Colour of a program's colour code ('1' red, '2' green, '3' yellow). A single-colour panel has
// only red LEDs.
QRgb CardTextColour(int colourCode, bool twoColour);

// Height of a character cell for a font code: 32 for '1', 16 for anything else.
int CardFontDots(int fontCode);

// Where the first character of `character` (GBK bytes) inks, relative to the top-left corner of its
// cell on the card (8 or 16 dots wide for the 16-dot font, 16 or 32 for the 32-dot font): drawn
// without the cell's clipping, so a glyph that would stand out of its cell shows it. Null for a
// character that lights nothing.
QRect CardGlyphInk(const QByteArray& character, int fontCode);

// One line of a laid-out text: bytes [begin, end) of the text, `width` LEDs wide.
struct CardTextLine
{
    int begin = 0;
    int end = 0;
    int width = 0;
};

// The lines of `gbk` on a card `width` LEDs wide. An empty text is one empty line; a break at the
// very end of the text opens no further line. A character wider than the card stands alone on
// its line.
QList<CardTextLine> BreakCardText(const QByteArray& gbk, int width, int fontCode);

// How many screens the card shows for the text: pure arithmetic over the byte widths, nothing is
// drawn. At least 1.
int CountCardTextScreens(const QByteArray& gbk, int width, int height, int fontCode);

// Every screen of the text, `width` × `height`, lit LEDs in `colour` on black. Characters GBK
// lacks arrive as '?' and are drawn as such; a byte that is no character of GBK shows '?' too.
QList<QImage> RenderCardText(const QByteArray& gbk, int width, int height, int fontCode, QRgb colour);

} // namespace qv
