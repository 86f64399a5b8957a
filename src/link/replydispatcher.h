#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>

namespace qv {

// What the card's replies leave behind for the operations that wait on them. Written only by the
// dispatcher; an operation resets the value it waits for before it sends.
struct ReplyState
{
    quint16 AckNumber = 0;      // 'A' slot, 'R' / 's' block number
    quint32 BlockSizeReply = 0; // 'r'
    bool FlashReady = false;    // 'S'
    bool CardAnswered = false;  // 'g'
    bool DeletionDone = false;  // 'D', shared by the deletion and numbering dialogs
};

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
    int weekday = 0; // as the card sent it; 0 is Sunday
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

// The one place where the card's replies take effect, by command letter.
class ReplyDispatcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Acts on one received frame (magic to end mark). A letter outside the table, or a reply too
    // short for the bytes its letter reads, is ignored (and reported through `ignored`).
    void DispatchReply(const QByteArray& frame);

    ReplyState& state() { return m_state; }
    const ReplyState& state() const { return m_state; }

    // Offset of the last byte a reply with `letter` reads, or -1 for a letter outside the table.
    static int LastOffsetRead(char letter);

signals:
    // The button that sent `letter` (with `detail`, the digit of 'K' and 'P', otherwise 0) turns
    // white again. 'K' confirms only with status 0 and a digit '1' to '3'; 'P' only '1' or '2'.
    void confirmed(char letter, char detail);
    // Show ReplyText in the main window's reply pane.
    void replyTextRequested();

    void acknowledged(quint16 number);                         // 'A', 'R', 's'
    void blockSizeReceived(quint32 size);                      // 'r'
    void flashReady();                                         // 'S'
    void deletionDone();                                       // 'D'
    void screenControlReplied(int status, char digit);         // 'K', any status
    void screenParamsRead(const qv::ScreenParamsReply& reply); // 'g'
    void cardAnswered();                                       // 'g'
    void speedsRead(const std::array<int, 5>& levels);         // 'm'
    void outputTestReplied(char digit);                        // 'P'
    void clockRead(const qv::ClockReading& reading);           // 'h'
    void clockDisplayRead(const qv::ClockDisplayReply& reply); // 'i'
    void brightnessRead(const qv::BrightnessReply& reply);     // 'u'
    void rateChanged();                                        // 'Q'
    void ignored(char letter, const QString& reason);

private:
    ReplyState m_state;
};

// The clock text of an 'h' reply as the clock dialog shows it. In English (language 3) the weekday
// is a name from Sunday at 0; a weekday beyond the name table is shown as its number.
QString ClockText(const ClockReading& r, int language, const QString& clockLabel, const QString& weekdayLabel);

// "固件版本： 01.02.03": the firmware version of a 'g' reply.
QString FirmwareVersionText(const ScreenParamsReply& r);

} // namespace qv
