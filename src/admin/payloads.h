#pragma once

#include "link/commands.h"

#include <QDateTime>
#include <QString>
#include <QTime>

#include <array>
#include <optional>

namespace qv::cmd {

// ---- output test
Command OutputTest(bool high); // 'P' '1' all high, '2' all low

// ---- program slots (the deletion and numbering dialogs)
Command DeleteSlots(int first, int last); // 'D' first, last (one byte each)
Command ClearAllSlots();                  // 'D' 00 FF

// ---- screen parameters and speed levels (ReadScreenParams, 'g', is the link's: the probe sends it)
struct ScreenParamsPayload
{
    int width = 64;  // pixels; sent as width / 8
    int height = 32; // pixels; sent as height / 8
    int colour = 0;  // 0 single red, 1 two colours
    bool inversion = false;
    int oe = 1;          // 0 active low, 1 active high
    char scanCode = '0'; // scan-type code character
    bool mirror = false;
    bool decoder = true; // row decoder present
};
Command WriteScreenParams(const ScreenParamsPayload& p); // 'G', 10 bytes
// The five levels: display speed, stay time, exit speed, rotating border, single/double line.
Command WriteSpeeds(const std::array<int, 5>& levels); // 'M', 10 bytes
Command ReadSpeeds();                                  // 'm' '2'

// ---- clock and clock display
Command SetClock(const QDateTime& local); // 'H', 8 bytes
Command ReadClock();                      // 'h' FF
struct ClockDisplayPayload
{
    bool shown = true;
    char format = '2'; // '1' single line, '2' double line
    char entry = '0';  // effect codes (first character of the catalogue's 序号)
    char exit = '1';
    char colour = '1'; // '1' red, '2' green, '3' yellow
    int speed = 5;     // 1 … 9
    int stay = 3;      // 0 … 9
    int repeat = 1;    // 1 … 9
    char border = '0';
};
Command ClockDisplay(const ClockDisplayPayload& p); // 'I', 13 bytes
Command ReadClockDisplay();                         // 'i' FF

// ---- power schedule
struct PowerWindow
{
    bool used = false;
    QTime on;
    QTime off;
};
struct PowerPayload
{
    bool automatic = false;
    PowerWindow first;
    PowerWindow second;
};
enum class PowerRefusal { None, OffBeforeOn, NoWindow };
// 'O', 9 bytes; nothing when the schedule is refused (the dialog shows the matching text).
std::optional<Command> PowerSchedule(const PowerPayload& p, PowerRefusal* refusal = nullptr);

// ---- alarm text
// 'B': speed, stay, ten 0x01, then the text in GBK. Refused (nothing) when the text does not fit
// the 188 bytes the card takes or holds characters GBK cannot carry; `error` says which.
inline constexpr int kAlarmTextMaxBytes = 188;
std::optional<Command> AlarmText(int speed, int stay, const QString& text, QString* error = nullptr);
// The same from text already in the card's code page (a character it lacks already sent as '?');
// nothing when the bytes are more than the card takes.
std::optional<Command> AlarmTextBytes(int speed, int stay, const QByteArray& codePageText);

} // namespace qv::cmd
