#include "replies.h"

#include "admin/payloads.h"
#include "store/uitext.h"

namespace qv {

namespace {

int bcd(quint8 b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}

// Byte `offset` of a reply frame (the letter at 8, the status at 9, the data from 10).
quint8 at(const QByteArray& frame, int offset)
{
    return quint8(frame.at(offset));
}

} // namespace

ScreenParamsReply ParseScreenParamsReply(const QByteArray& f)
{
    ScreenParamsReply r;
    r.widthDiv8 = at(f, 10);
    r.heightDiv8 = at(f, 11);
    r.colour = char(at(f, 12));
    r.inversion = char(at(f, 13));
    r.oe = char(at(f, 14));
    r.scanCode = char(at(f, 15));
    r.mirror = char(at(f, 16));
    r.decoder = char(at(f, 19));
    r.major = at(f, 20);
    r.minor = at(f, 21);
    r.build = at(f, 22);
    return r;
}

std::array<int, 5> ParseSpeedsReply(const QByteArray& f)
{
    std::array<int, 5> levels{};
    for (int i = 0; i < 5; ++i)
        levels[size_t(i)] = at(f, 10 + i);
    return levels;
}

ClockReading ParseClockReply(const QByteArray& f)
{
    ClockReading r;
    r.year = 2000 + bcd(at(f, 10));
    r.month = at(f, 11);
    r.day = at(f, 12);
    r.hour = at(f, 13);
    r.minute = at(f, 14);
    r.second = at(f, 15);
    r.weekday = at(f, 16);
    return r;
}

ClockDisplayReply ParseClockDisplayReply(const QByteArray& f)
{
    ClockDisplayReply r;
    r.format = char(at(f, 10));
    r.entry = char(at(f, 11));
    r.exit = char(at(f, 12));
    r.colour = char(at(f, 14));
    r.speed = at(f, 15);
    r.stay = at(f, 16);
    r.repeat = char(at(f, 17));
    r.border = char(at(f, 18));
    return r;
}

ScreenParamsRead::ScreenParamsRead(Link* link, int limitMs, QObject* parent)
    : CardRequest(link, cmd::ReadScreenParams(), 'g', limitMs, parent)
{}

SpeedsRead::SpeedsRead(Link* link, int limitMs, QObject* parent)
    : CardRequest(link, cmd::ReadSpeeds(), 'm', limitMs, parent)
{}

ClockRead::ClockRead(Link* link, int limitMs, QObject* parent)
    : CardRequest(link, cmd::ReadClock(), 'h', limitMs, parent)
{}

ClockDisplayRead::ClockDisplayRead(Link* link, int limitMs, QObject* parent)
    : CardRequest(link, cmd::ReadClockDisplay(), 'i', limitMs, parent)
{}

OutputTestRun::OutputTestRun(Link* link, bool high, int limitMs, QObject* parent)
    : CardRequest(link, cmd::OutputTest(high), 'P', limitMs, parent), m_high(high)
{}

QString ClockText(const ClockReading& r, int language, const QString& clockLabel, const QString& weekdayLabel)
{
    static const char* const kNames[7] = {"clock.weekday0", "clock.weekday1", "clock.weekday2", "clock.weekday3",
                                          "clock.weekday4", "clock.weekday5", "clock.weekday6"};
    // The card keeps the weekday the clock command gave it: 1 Sunday to 7 Saturday; a card that
    // counts from 0 still gets Sunday for 0. Shown as a number, a Chinese reader would take "星期 1"
    // for Monday: the day is named in every language, in Chinese as one word with the label
    // ("星期日"), in English after it ("Weekday: Sun"). A day beyond the week shows its number.
    QString weekday = weekdayLabel + u' ' + QString::number(r.weekday);
    if (r.weekday >= 0 && r.weekday <= 7) {
        const QString name = UiText(kNames[r.weekday == 0 ? 0 : r.weekday - 1], language);
        weekday = language == 3 ? QString(weekdayLabel + u' ' + name) : QString(weekdayLabel + name);
    }
    return clockLabel + u' ' + QString::number(r.year) + u'-' + QString::number(r.month) + u'-' +
           QString::number(r.day) + QStringLiteral("  ") + QString::number(r.hour) + u':' + QString::number(r.minute) +
           u':' + QString::number(r.second) + u' ' + weekday;
}

QString FirmwareVersionText(const ScreenParamsReply& r)
{
    return QStringLiteral("固件版本： ") + QStringLiteral("%1").arg(r.major, 2, 10, QLatin1Char('0')) + u'.' +
           QStringLiteral("%1").arg(r.minor, 2, 10, QLatin1Char('0')) + u'.' +
           QStringLiteral("%1").arg(r.build, 2, 10, QLatin1Char('0'));
}

} // namespace qv
