/*
 * Builds the payloads of the administration commands, each a Command of a letter and its data,
 * either through Make or by filling the payload by hand. Most builders only pack their arguments.
 * PowerSchedule and the alarm-text builders also refuse input the card cannot take: they return no
 * command and, when asked, the reason. AlarmText encodes the text to GBK and hands the bytes to
 * AlarmTextBytes, which repeats the length check so bytes from other sources meet the same limit.
 */
#include "payloads.h"

#include <QStringEncoder>

#include <algorithm>

namespace qv::cmd {

namespace {

char digit(bool on)
{
    return on ? '1' : '0';
}

} // namespace

Command OutputTest(bool high)
{
    return Make('P', {high ? '1' : '2'});
}

Command DeleteSlots(int first, int last)
{
    return Make('D', {first, last});
}
Command ClearAllSlots()
{
    return Make('D', {0x00, 0xFF});
}

Command WriteScreenParams(const ScreenParamsPayload& p)
{
    // Sizes go in units of 8 pixels, rounded down, so a width of 70 is sent as 8; the decoder flag
    // is sent inverted, '0' when present.
    return Make('G', {p.width / 8, p.height / 8, p.colour ? '1' : '0', digit(p.inversion), p.oe ? '1' : '0', p.scanCode,
                      digit(p.mirror), 0x0A, 0x00, p.decoder ? '0' : '1'});
}
Command WriteSpeeds(const std::array<int, 5>& l)
{
    return Make('M', {l[0], l[1], l[2], l[3], l[4], 0, 0, 0, 0, 0});
}
Command ReadSpeeds()
{
    return Make('m', {'2'});
}

Command SetClock(const QDateTime& local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    // Qt counts Monday as 1; the card counts Sunday as 1.
    const int weekday = d.dayOfWeek() % 7 + 1;
    // The year is wrapped into one byte: 2024 gives 2072 % 256 = 24.
    return Make('H', {(d.year() + 48) % 256, d.month(), d.day(), t.hour(), t.minute(), t.second(), weekday, 1});
}
Command ReadClock()
{
    return Make('h', {0xFF});
}

Command ClockDisplay(const ClockDisplayPayload& p)
{
    // A hidden clock sends '0' in place of the format; speed, stay and repeat go as digit
    // characters, which only holds for values 0 to 9.
    return Make('I', {p.shown ? p.format : '0', p.entry, p.exit, '1', p.colour, '0' + p.speed, '0' + p.stay,
                      '0' + p.repeat, p.border, 0, 0, 0, 0});
}
Command ReadClockDisplay()
{
    return Make('i', {0xFF});
}

std::optional<Command> PowerSchedule(const PowerPayload& p, PowerRefusal* refusal)
{
    auto refuse = [&](PowerRefusal r) {
        if (refusal)
            *refusal = r;
        return std::nullopt;
    };
    if (refusal)
        *refusal = PowerRefusal::None;
    // Nine bytes: the mode, then four bytes for each group, so a group out of use keeps its zeros.
    Command c{'O', QByteArray(9, char(0))};
    if (!p.automatic) {
        c.payload[0] = '0';
        return c;
    }
    c.payload[0] = '1';
    bool any = false;
    const PowerWindow* windows[2] = {&p.first, &p.second};
    for (int g = 0; g < 2; ++g) {
        const PowerWindow& w = *windows[g];
        if (!w.used)
            continue;
        const int on = w.on.hour() * 60 + w.on.minute();
        const int off = w.off.hour() * 60 + w.off.minute();
        // Times compare as minutes of the day, so equal on and off times pass.
        if (on > off)
            return refuse(PowerRefusal::OffBeforeOn);
        const int at = 1 + 4 * g;
        c.payload[at] = char(w.on.hour());
        c.payload[at + 1] = char(w.on.minute());
        c.payload[at + 2] = char(w.off.hour());
        c.payload[at + 3] = char(w.off.minute());
        // A group in use counts only when one of its times is past 00:00, so two groups of
        // 00:00-00:00 are refused with NoWindow.
        any = any || on != 0 || off != 0;
    }
    if (!any)
        return refuse(PowerRefusal::NoWindow);
    return c;
}

std::optional<Command> AlarmText(int speed, int stay, const QString& text, QString* error)
{
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(text);
    if (gbk.hasError()) {
        if (error)
            *error = QStringLiteral("the text holds characters the card's code page cannot carry");
        return std::nullopt;
    }
    if (bytes.size() > kAlarmTextMaxBytes) {
        if (error)
            *error = QStringLiteral("the text takes %1 bytes; the card takes at most %2")
                         .arg(bytes.size())
                         .arg(kAlarmTextMaxBytes);
        return std::nullopt;
    }
    return AlarmTextBytes(speed, stay, bytes);
}

std::optional<Command> AlarmTextBytes(int speed, int stay, const QByteArray& codePageText)
{
    if (codePageText.size() > kAlarmTextMaxBytes)
        return std::nullopt;
    Command c{'B', {}};
    c.payload.append(char(speed & 0xFF));
    c.payload.append(char(stay & 0xFF));
    c.payload.append(10, char(0x01));
    c.payload.append(codePageText);
    return c;
}

} // namespace qv::cmd
