#pragma once

#include "link/commandjob.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace qv {

// Read-back of 'g' (screen parameters and firmware version), raw as the card sent it.
struct ScreenParamsReply
{
    int widthDiv8 = 0;
    int heightDiv8 = 0;
    char colour = '0';    // digit
    char inversion = '0'; // digit
    char oe = '0';        // digit
    char scanCode = '0';
    char mirror = '0';  // digit
    char decoder = '0'; // '0' present
    int major = 0;
    int minor = 0;
    int build = 0;
};

// 'h': the card's clock, decoded (year from BCD).
struct ClockReading
{
    int year = 2000;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0; // as the card sent it: 1 Sunday … 7 Saturday, as the clock command numbers it
};

// 'i': clock display settings as the card sent them.
struct ClockDisplayReply
{
    char format = '0'; // '0' no clock display, '1' single, '2' double line
    char entry = 0;
    char exit = 0;
    char colour = '1'; // digit
    int speed = 0;
    int stay = 0;
    char repeat = '1'; // digit
    char border = 0;
};

// Each reads a whole reply of its letter: every byte the dispatcher's table names for the letter
// is there (the dispatcher hands a shorter one to its job unread).
ScreenParamsReply ParseScreenParamsReply(const QByteArray& frame); // 'g'
std::array<int, 5> ParseSpeedsReply(const QByteArray& frame);      // 'm'
ClockReading ParseClockReply(const QByteArray& frame);             // 'h'
ClockDisplayReply ParseClockDisplayReply(const QByteArray& frame); // 'i'

// The administration's reads, each a command job whose result is the card's reply.
// 'g' FF: screen parameters and firmware version.
class ScreenParamsRead : public CardRequest<ScreenParamsReply>
{
public:
    ScreenParamsRead(Link* link, int limitMs, QObject* parent = nullptr);

protected:
    ScreenParamsReply parse(const QByteArray& frame) const override { return ParseScreenParamsReply(frame); }
};
// 'm' '2': the five speed levels.
class SpeedsRead : public CardRequest<std::array<int, 5>>
{
public:
    SpeedsRead(Link* link, int limitMs, QObject* parent = nullptr);

protected:
    std::array<int, 5> parse(const QByteArray& frame) const override { return ParseSpeedsReply(frame); }
};
// 'h' FF: the card's clock.
class ClockRead : public CardRequest<ClockReading>
{
public:
    ClockRead(Link* link, int limitMs, QObject* parent = nullptr);

protected:
    ClockReading parse(const QByteArray& frame) const override { return ParseClockReply(frame); }
};
// 'i' FF: the clock display settings.
class ClockDisplayRead : public CardRequest<ClockDisplayReply>
{
public:
    ClockDisplayRead(Link* link, int limitMs, QObject* parent = nullptr);

protected:
    ClockDisplayReply parse(const QByteArray& frame) const override { return ParseClockDisplayReply(frame); }
};
// 'P': all outputs high ('1') or low ('2'); the result is the digit the card answers with.
class OutputTestRun : public CardRequest<char>
{
public:
    OutputTestRun(Link* link, bool high, int limitMs, QObject* parent = nullptr);
    // Only the card's word on the very test sent turns its button white.
    bool confirmed() const override { return result() && *result() == (m_high ? '1' : '2'); }

protected:
    char parse(const QByteArray& frame) const override { return frame.at(10); }

private:
    bool m_high;
};

// The clock text of an 'h' reply as the clock dialog shows it: "控制卡时间： 2024-3-5  14:7:9 星期二",
// "Card Time: 2024-3-5  14:7:9 Weekday: Tues". The weekday is named from 1 Sunday to 7 Saturday
// (0 is taken for Sunday too); a weekday beyond the week is shown as its number.
QString ClockText(const ClockReading& r, int language, const QString& clockLabel, const QString& weekdayLabel);

// "固件版本： 01.02.03": the firmware version of a 'g' reply.
QString FirmwareVersionText(const ScreenParamsReply& r);

} // namespace qv
