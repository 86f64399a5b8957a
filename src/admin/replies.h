#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>

namespace qv {

class ReplyDispatcher;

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

// 'u': brightness. `applicable` counts the leading segments that hold a valid time or the
// switched-off mark; the segment after them is an error and nothing later is applied.
struct BrightnessReply
{
    struct Segment
    {
        bool on = false;
        int hour = 255;
        int minute = 0;
        int level = 0;
    };
    char mode = '1';
    int level = 0;
    std::array<Segment, 4> segments{};
    int applicable = 4;
    bool valid() const { return applicable == 4; }
};

// Reads the replies of the administration commands that the link's dispatcher hands on, and
// reports each as what the dialogs show. The dispatcher has already refused (and reported) a
// reply that is too short, so every reply read here holds all its bytes; each signal comes where
// the dispatcher hands the reply on, in the order the letter's other signals keep.
class AdminReplies : public QObject
{
    Q_OBJECT
public:
    // The reader of `dispatcher`'s replies: made on first use and owned by the dispatcher, so
    // every dialog and command listening to one link hears each reply once.
    static AdminReplies* of(ReplyDispatcher* dispatcher);

signals:
    void screenParamsRead(const qv::ScreenParamsReply& reply); // 'g'
    void speedsRead(const std::array<int, 5>& levels);         // 'm'
    void outputTestReplied(char digit);                        // 'P'
    void clockRead(const qv::ClockReading& reading);           // 'h'
    void clockDisplayRead(const qv::ClockDisplayReply& reply); // 'i'
    void brightnessRead(const qv::BrightnessReply& reply);     // 'u'

private:
    explicit AdminReplies(ReplyDispatcher* dispatcher);
    void read(char letter, const QByteArray& frame);
};

// The clock text of an 'h' reply as the clock dialog shows it: "控制卡时间： 2024-3-5  14:7:9 星期二",
// "Card Time: 2024-3-5  14:7:9 Weekday: Tues". The weekday is named from 1 Sunday to 7 Saturday
// (0 is taken for Sunday too); a weekday beyond the week is shown as its number.
QString ClockText(const ClockReading& r, int language, const QString& clockLabel, const QString& weekdayLabel);

// "固件版本： 01.02.03": the firmware version of a 'g' reply.
QString FirmwareVersionText(const ScreenParamsReply& r);

} // namespace qv
