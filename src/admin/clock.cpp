/*
 * Reads the clock's effect lists from the project store, builds the clock-display payload from
 * defaults or from the card's read-back, and measures and words the drift of the card's clock.
 * ReadClockEffects supplies the lists that DefaultClockDisplay and ClockDisplayOfReply consult, so
 * a read-back is accepted only when each effect code it names appears in them.
 */
#include "admin/clock.h"

#include "store/projectstore.h"
#include "store/uitext.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include <cstdlib>
#include <iterator>

namespace qv {

bool IsClockEntryEffect(const QString& code)
{
    // Four display-method codes are left out of the clock's entry effects.
    return code != u"r" && code != u"s" && code != u"z" && code != u"\\";
}

ClockEffectLists ReadClockEffects(ProjectStore& store, int language)
{
    // Languages 1 to 3 pick their own column of effect names; any other language falls back to
    // column 1.
    const int column = language >= 1 && language <= 3 ? language : 1;
    ClockEffectLists lists;
    for (const EffectRow& e : store.effects(QStringLiteral("显示方式"), column))
        if (IsClockEntryEffect(e.code))
            lists.entries.append(e);
    lists.exits = store.effects(QStringLiteral("退出方式"), column);
    lists.borders = store.effects(QStringLiteral("边框"), column);
    return lists;
}

namespace {

char firstOf(const QString& code)
{
    return code.isEmpty() ? char(0) : char(code.at(0).unicode());
}

bool digitIn(char c, char low, char high)
{
    return c >= low && c <= high;
}

} // namespace

cmd::ClockDisplayPayload DefaultClockDisplay(const ClockEffectLists& lists)
{
    cmd::ClockDisplayPayload p;
    if (!lists.entries.isEmpty())
        p.entry = firstOf(lists.entries.first().code);
    // The exit defaults to the second listed exit effect, and keeps the payload's default when
    // fewer than two exist.
    if (lists.exits.size() > 1)
        p.exit = firstOf(lists.exits.at(1).code);
    if (!lists.borders.isEmpty())
        p.border = firstOf(lists.borders.first().code);
    return p;
}

bool HasEffect(const QList<EffectRow>& list, char code)
{
    for (const EffectRow& e : list)
        if (firstOf(e.code) == code && code != 0)
            return true;
    return false;
}

std::optional<cmd::ClockDisplayPayload> ClockDisplayOfReply(const ClockDisplayReply& r, const ClockEffectLists& lists,
                                                            char shownFormat)
{
    // Any field out of range, or naming an effect missing from the lists, rejects the whole reply
    // rather than showing part of it.
    if (!digitIn(r.format, '0', '2') || !HasEffect(lists.entries, r.entry) || !HasEffect(lists.exits, r.exit) ||
        !HasEffect(lists.borders, r.border) || !digitIn(r.colour, '1', '3') || r.speed < 1 || r.speed > 9 ||
        r.stay < 0 || r.stay > 9 || !digitIn(r.repeat, '1', '9'))
        return std::nullopt;
    cmd::ClockDisplayPayload p;
    p.shown = r.format != '0';
    // Format '0' means the clock is hidden; the format the dialog already shows is then kept.
    p.format = p.shown ? r.format : shownFormat;
    p.entry = r.entry;
    p.exit = r.exit;
    p.colour = r.colour;
    p.speed = r.speed;
    p.stay = r.stay;
    p.repeat = r.repeat - '0';
    p.border = r.border;
    return p;
}

std::optional<qint64> ClockDriftSeconds(const ClockReading& card, const QDateTime& computer)
{
    const QDate date(card.year, card.month, card.day);
    const QTime time(card.hour, card.minute, card.second);
    // An impossible card date or time, e.g. month 13, gives no drift.
    if (!date.isValid() || !time.isValid() || !computer.isValid())
        return std::nullopt;
    constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
    const qint64 ms = computer.date().daysTo(date) * kDayMs + computer.time().msecsTo(time) + 500;
    // Rounded half away from zero, so that a drift reads the same ahead and behind.
    return ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
}

QString ClockDriftText(qint64 seconds, int language)
{
    const qint64 magnitude = std::llabs(seconds);
    struct Unit
    {
        qint64 seconds;
        const char* key;
    };
    static const Unit units[] = {
        {86400, "clock.days"}, {3600, "clock.hours"}, {60, "clock.minutes"}, {1, "clock.seconds"}};
    // The largest unit that fits, and the next one when it is not zero.
    QStringList parts;
    for (size_t i = 0; i < std::size(units); ++i) {
        // Units larger than the drift are skipped, but seconds never are, so a zero drift reads as
        // 0 seconds.
        if (magnitude < units[i].seconds && units[i].seconds > 1)
            continue;
        parts << UiText(units[i].key, language).arg(magnitude / units[i].seconds);
        if (i + 1 < std::size(units)) {
            // Example: 3725 s gives 1 hour, and the 125 s left over make 2 minutes; the remaining
            // 5 seconds are dropped.
            const qint64 rest = magnitude % units[i].seconds / units[i + 1].seconds;
            if (rest > 0)
                parts << UiText(units[i + 1].key, language).arg(rest);
        }
        break;
    }
    const QString amount = parts.join(u' ');
    QString told;
    if (seconds > 0)
        told = UiText("clock.ahead", language).arg(QStringLiteral("+") + amount);
    else if (seconds < 0)
        told = UiText("clock.behind", language).arg(QString(QChar(0x2212)) + amount);
    else
        told = amount;
    return UiText("clock.drift", language).arg(told);
}

QString ClockDriftField(qint64 seconds)
{
    // A positive drift carries an explicit plus, so 5 reads +5 while -5 stays -5.
    return seconds > 0 ? QStringLiteral("+") + QString::number(seconds) : QString::number(seconds);
}

} // namespace qv
