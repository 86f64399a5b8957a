#pragma once

#include "card/cardstate.h"
#include "encode/cardtext.h"

#include <QDateTime>
#include <QImage>
#include <QList>

namespace qv {

// Draws what the card's LEDs show, one image pixel per LED, lit LEDs in pure red, green or yellow
// on black.
namespace led {

inline constexpr QRgb kDark = kLedDark;
inline constexpr QRgb kRed = kLedRed;
inline constexpr QRgb kGreen = kLedGreen;
inline constexpr QRgb kYellow = kLedYellow;

// Colour of a colour code ('1' red, '2' green, '3' yellow). A single-colour panel has only red LEDs.
QRgb ColourForCode(quint8 code, bool twoColour);

// Bit planes exactly as the card received them: rows top to bottom, width / 8 bytes a row, the
// leftmost LED in bit 7, 0 = lit; the red plane, then for two-colour panels the green plane. Bytes
// missing at the end (a page sent for another geometry) leave their LEDs dark.
QImage RenderPlanes(const QByteArray& planes, int width, int height, bool twoColour);

// A text program as received (GBK bytes) drawn by the card with its own 16- or 32-dot font
// ('0' / '1'), in the character cells the preview uses too (encode/cardtext.h).
QList<QImage> RenderText(const QByteArray& gbk, int width, int height, quint8 fontCode, QRgb colour);

// The clock between programs: one line "HH:mm:ss", or date and time on two lines, in the same
// character cells as text programs (first screen only).
QImage RenderClock(const QDateTime& time, const ClockDisplay& display, int width, int height, bool twoColour);

// Every screen a stored page shows, in order.
QList<QImage> RenderPage(const CardPage& page, const CardScreenParams& screen);

} // namespace led
} // namespace qv
