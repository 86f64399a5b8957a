#pragma once

#include "admin/payloads.h"
#include "store/storetypes.h"

#include <QString>
#include <QTime>

namespace qv {

// The two daily switch-on windows of a card, as the power-schedule dialog edits them, the card's
// row keeps them and 'O' carries them.

// What the dialog shows for a card that was never given a schedule: no automatic power-off, both
// groups in use, 08:00 to 12:00 and 14:00 to 22:00.
cmd::PowerPayload DefaultPowerSchedule();

// The card's stored schedule. A row without a mode ('0' or '1') was never given one and shows the
// defaults; a stored time that cannot be read shows `now`, to the minute.
cmd::PowerPayload PowerScheduleOf(const CardRow& row, const QTime& now = QTime::currentTime());
// The schedule as the card's row keeps it: the mode as its character code, times as time text.
PowerSchedule StoredPowerSchedule(const cmd::PowerPayload& schedule);

// The time text the row keeps ("08:00:00"), and any time text read back: "8:00", "08:00",
// "8:00:00"; an invalid time when the text is none of them.
QString PowerTimeText(const QTime& time);
QTime ReadPowerTime(const QString& text);

// The operator's message for a schedule 'O' refuses to carry; empty for PowerRefusal::None.
QString PowerRefusalText(cmd::PowerRefusal refusal, int language);

// "none", or one or two switch-on windows "HH:MM-HH:MM[,HH:MM-HH:MM]" (the command line's and the
// USB export's way of writing a schedule), applied on `schedule`: "none" switches the automatic
// mode off and leaves the groups as they are; windows switch it on, put the first window in group
// 1 and the second, when given, in group 2, and take a group without a window out of use (its
// times stay). False with `error` for text of any other form; whether the windows may go to the
// card is PowerSchedule's to say.
bool ParsePowerWindows(const QString& text, cmd::PowerPayload* schedule, QString* error);

} // namespace qv
