#pragma once

#include "link/commands.h"

#include <QByteArray>
#include <QString>

namespace qv {

// The alarm text a vehicle's card shows when its alarm button is pressed, as the card receives
// it: in the card's code page, where a character the code page lacks arrives as '?'.
inline constexpr int kDefaultAlarmSpeed = 5;
inline constexpr int kDefaultAlarmStay = 5;
inline constexpr int kMinAlarmSpeed = 1;
inline constexpr int kMaxAlarmSpeed = 255;
inline constexpr int kMinAlarmStay = 0;
inline constexpr int kMaxAlarmStay = 255;

// The bytes the card gets for `text`; `missing` (may be null) lists each character the code page
// lacks once, in the order they come.
QByteArray AlarmTextBytesOf(const QString& text, QString* missing = nullptr);
// Whether the card takes all of `text` (kAlarmTextMaxBytes at most, counted in its code page).
bool AlarmTextFits(const QString& text);
// The operator's message for a text of `bytes` bytes, beyond what the card takes.
QString AlarmTooLongText(int bytes, int language);

} // namespace qv
