#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace qv {

// A page as the card lights it: every pixel either black (LED dark) or the colour of its LED.
// The stand-in used until the real dot conversion is plugged in: a pixel lights when its
// luminance is strictly above the threshold, in its own colour.
QImage LuminanceLitPage(const QImage& page, int threshold);

// The LEDs that the card's bit planes light (rows top to bottom, 8 LEDs a byte, leftmost in bit 7,
// 0 = lit; red plane, then green for a two-colour card): red, green, or yellow where both light.
// Null when the planes do not match the size or the width is not a multiple of 8.
QImage LitPageFromPlanes(const QByteArray& planes, int width, int height, bool twoColour);

// How many screen pixels one LED takes in the LED view of a card of the given size: large enough
// to show each LED as a dot, small enough to keep wide cards on the screen.
int LedPitchFor(QSize card);

// Paints a lit page as LEDs: each pixel becomes a round dot of `pitch` × `pitch` screen pixels,
// lit dots in their colour, dark ones dim grey, black between dots. Pitch below 2 is taken as 2.
QImage RenderLedDots(const QImage& litPage, int pitch);

// Colour of a dark LED in the LED view.
inline constexpr QRgb kDarkLed = 0xff2a2a2a;

} // namespace qv
