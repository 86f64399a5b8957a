/*
 * Moves a card's two daily switch-on windows between three forms: the card row's text fields, the
 * PowerPayload that the dialog edits and 'O' is built from, and the window text of the command
 * line. Times are kept as "HH:mm:ss" text and read back through ReadPowerTime, which also accepts
 * shorter and 12-hour forms. ParsePowerWindows checks only the form of the text; whether on comes
 * before off is left to the command builder.
 */
#include "powerschedule.h"

#include "store/uitext.h"

#include <QRegularExpression>

namespace qv {

namespace {

QTime toMinute(const QTime& t)
{
    // Drops the seconds, so stored times with seconds lose them too.
    return QTime(t.hour(), t.minute());
}

} // namespace

cmd::PowerPayload DefaultPowerSchedule()
{
    cmd::PowerPayload p;
    p.automatic = false;
    p.first = {true, QTime(8, 0), QTime(12, 0)};
    p.second = {true, QTime(14, 0), QTime(22, 0)};
    return p;
}

cmd::PowerPayload PowerScheduleOf(const CardRow& row, const QTime& now)
{
    if (row.powerMode != '0' && row.powerMode != '1')
        return DefaultPowerSchedule();
    const auto read = [&now](const QString& text) {
        const QTime t = ReadPowerTime(text);
        // A time that cannot be read falls back to now, to the minute: 14:07:33 shows as 14:07.
        return toMinute(t.isValid() ? t : now);
    };
    cmd::PowerPayload p;
    p.automatic = row.powerMode == '1';
    p.first = {row.firstEnabled, read(row.firstOn), read(row.firstOff)};
    p.second = {row.secondEnabled, read(row.secondOn), read(row.secondOff)};
    return p;
}

PowerSchedule StoredPowerSchedule(const cmd::PowerPayload& p)
{
    PowerSchedule s;
    s.mode = p.automatic ? '1' : '0';
    s.firstEnabled = p.first.used;
    s.firstOn = PowerTimeText(p.first.on);
    s.firstOff = PowerTimeText(p.first.off);
    s.secondEnabled = p.second.used;
    s.secondOn = PowerTimeText(p.second.on);
    s.secondOff = PowerTimeText(p.second.off);
    return s;
}

QString PowerTimeText(const QTime& time)
{
    // Seconds are always written, so 8:05 is kept as 08:05:00.
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QTime ReadPowerTime(const QString& text)
{
    // Hours and minutes, seconds if written, and a 12-hour suffix as some systems write it.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (const QString half = m.captured(4).toUpper(); !half.isEmpty()) {
        // With a suffix only 1 to 12 count as an hour, so "13 PM" and "0 AM" give an invalid time.
        if (hour < 1 || hour > 12)
            return {};
        // 12 AM becomes 0, 12 PM stays 12, and 3 PM becomes 15.
        hour = hour % 12 + (half == u"PM" ? 12 : 0);
    }
    return QTime(hour, minute, second); // invalid when out of range
}

QString PowerRefusalText(cmd::PowerRefusal refusal, int language)
{
    switch (refusal) {
    case cmd::PowerRefusal::OffBeforeOn:
        return UiText("power.offBeforeOn", language);
    case cmd::PowerRefusal::NoWindow:
        return UiText("power.noWindow", language);
    case cmd::PowerRefusal::None:
        break;
    }
    return {};
}

bool ParsePowerWindows(const QString& text, cmd::PowerPayload* schedule, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Only the exact lowercase word is taken; "None" is read as a window and refused.
    if (text == u"none") {
        schedule->automatic = false;
        return true;
    }
    static const QRegularExpression window(QStringLiteral("^(\\d{1,2}:\\d{2})-(\\d{1,2}:\\d{2})$"));
    const QStringList parts = text.split(u',');
    // An empty text gives one empty part, which is then refused as not being a window.
    if (parts.size() > 2)
        return fail(QStringLiteral("a card has two switch-on windows at most, not %1").arg(parts.size()));
    cmd::PowerWindow windows[2];
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QRegularExpressionMatch m = window.match(parts[i]);
        // The pattern allows any one- or two-digit hour, and ReadPowerTime then rejects hours
        // above 23, so 24:00-25:00 fails.
        const QTime on = m.hasMatch() ? ReadPowerTime(m.captured(1)) : QTime();
        const QTime off = m.hasMatch() ? ReadPowerTime(m.captured(2)) : QTime();
        if (!on.isValid() || !off.isValid())
            return fail(QStringLiteral("“%1” is not a switch-on window HH:MM-HH:MM (00:00 to 23:59)").arg(parts[i]));
        windows[i] = {true, on, off};
    }
    schedule->automatic = true;
    schedule->first = windows[0];
    // A group without a window is out of use; its times stay as they were.
    if (parts.size() == 2)
        schedule->second = windows[1];
    else
        schedule->second.used = false;
    return true;
}

} // namespace qv
