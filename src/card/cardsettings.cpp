// The settings commands of the virtual card: screen parameters, speed levels, clock, clock display,
// brightness and power schedule. Each write is checked the way the card's firmware would check it:
// values it cannot use leave the frame unanswered and the settings untouched.
#include "virtualcard.h"

namespace qv {

namespace {

bool isFlag(quint8 b)
{
    // The flags are ASCII digits, so the bytes '0' and '1' pass but 0x00 and 0x01 do not.
    return b == '0' || b == '1';
}
bool isDigitIn(quint8 b, char low, char high)
{
    return b >= quint8(low) && b <= quint8(high);
}
quint8 u8(const QByteArray& p, int i)
{
    return quint8(p.at(i));
}

bool isScanCode(quint8 b)
{
    // The accepted scan codes are the digits and the listed lowercase letters ('p' is not among
    // them); a zero byte is refused as well.
    static const QByteArray codes("0123456789abcdefghijklmnoqr");
    return b != 0 && codes.contains(char(b));
}

quint8 toBcd(int value)
{
    // Puts each decimal digit in a nibble: 25 becomes 0x25. This only holds for values 0–99.
    return quint8((value / 10) << 4 | (value % 10));
}

QByteArray bytes(std::initializer_list<int> values)
{
    // Each value keeps only its low byte, so 256 would be sent as 0.
    QByteArray out;
    for (int v : values)
        out.append(char(v & 0xFF));
    return out;
}

} // namespace

QByteArray VirtualCard::onScreenParams(const QByteArray& p)
{
    // A short payload returns an empty array, meaning no reply, and m_screen stays as it was.
    if (p.size() < 10)
        return {};
    CardScreenParams s;
    s.widthBytes = u8(p, 0);
    s.heightRows8 = u8(p, 1);
    s.colour = u8(p, 2);
    s.inversion = u8(p, 3);
    s.oe = u8(p, 4);
    s.scan = u8(p, 5);
    s.mirror = u8(p, 6);
    s.reserved7 = u8(p, 7);
    s.reserved8 = u8(p, 8);
    s.decoder = u8(p, 9);
    // Width and height only need to be at least 1. The two reserved bytes are stored unchecked.
    if (s.widthBytes < 1 || s.heightRows8 < 1 || !isFlag(s.colour) || !isFlag(s.inversion) || !isFlag(s.oe) ||
        !isScanCode(s.scan) || !isFlag(s.mirror) || !isFlag(s.decoder))
        return {};
    m_screen = s;
    emit settingsChanged();
    return reply('G', {});
}

QByteArray VirtualCard::readScreenParams()
{
    const CardScreenParams& s = m_screen;
    // Frame offsets 10-19 repeat the 'G' payload as stored; 20-22 are the firmware version.
    return reply('g',
                 bytes({s.widthBytes, s.heightRows8, s.colour, s.inversion, s.oe, s.scan, s.mirror, s.reserved7,
                        s.reserved8, s.decoder, m_options.firmware[0], m_options.firmware[1], m_options.firmware[2]}));
}

QByteArray VirtualCard::onSpeeds(const QByteArray& p)
{
    if (p.size() < 5)
        return {};
    // The levels are gathered into a local array first, so one level outside 1–30 refuses the
    // whole set and leaves m_speeds unchanged.
    std::array<int, 5> levels{};
    for (int i = 0; i < 5; ++i) {
        levels[i] = u8(p, i);
        if (levels[i] < 1 || levels[i] > 30)
            return {};
    }
    m_speeds = levels;
    emit settingsChanged();
    return reply('M', {});
}

QByteArray VirtualCard::readSpeeds()
{
    // The five levels are followed by five zero bytes.
    return reply('m', bytes({m_speeds[0], m_speeds[1], m_speeds[2], m_speeds[3], m_speeds[4], 0, 0, 0, 0, 0}));
}

void VirtualCard::setTimeSource(TimeSource source)
{
    m_source = std::move(source);
}

QDateTime VirtualCard::now() const
{
    // The card's clock is the time source shifted by a stored offset, so it keeps running with the
    // source.
    return m_source().addMSecs(m_clockOffsetMs);
}

void VirtualCard::setClock(const QDateTime& time, int weekday)
{
    // Only the offset is stored: if the source reads 10:00 and the time set is 10:05, the offset
    // is 300000 ms, and now() stays five minutes ahead.
    m_clockOffsetMs = m_source().msecsTo(time);
    m_weekdayBase = time.date();
    m_weekdayAtBase = weekday;
    emit clockSet();
}

int VirtualCard::weekday() const
{
    const QDate today = now().date();
    if (m_weekdayAtBase == 0)
        return today.dayOfWeek() % 7 + 1; // Qt counts Monday 1 … Sunday 7
    const qint64 days = m_weekdayBase.daysTo(today);
    // Counts on from the weekday set at the base date. Weekday 3 two days later gives (2+2)%7+1 =
    // 5. Weekday 1 one day earlier gives ((0-1)%7+7)%7+1 = 7, because the extra +7 keeps negative
    // remainders in range.
    return int(((m_weekdayAtBase - 1 + days) % 7 + 7) % 7) + 1;
}

QByteArray VirtualCard::onClock(const QByteArray& p)
{
    if (p.size() < 7)
        return {};
    // The year arrives as a plain offset from 2000, while readClock sends it back as BCD. An
    // impossible date or time, such as month 13, makes QDate or QTime invalid, and the frame goes
    // unanswered.
    const QDate date(2000 + u8(p, 0), u8(p, 1), u8(p, 2));
    const QTime time(u8(p, 3), u8(p, 4), u8(p, 5));
    const int wd = u8(p, 6);
    if (!date.isValid() || !time.isValid() || wd < 1 || wd > 7)
        return {};
    setClock(QDateTime(date, time), wd);
    return reply('H', {});
}

QByteArray VirtualCard::readClock()
{
    const QDateTime t = now();
    const QDate d = t.date();
    const QTime c = t.time();
    // Adding 100 before taking % 100 keeps the year within 0–99: 2025 is sent as 0x25 and 1999 as
    // 0x99. The other fields are sent as plain binary.
    return reply('h', bytes({toBcd((d.year() - 2000 + 100) % 100), d.month(), d.day(), c.hour(), c.minute(), c.second(),
                             weekday()}));
}

QByteArray VirtualCard::onClockDisplay(const QByteArray& p)
{
    if (p.size() < 9)
        return {};
    ClockDisplay c;
    c.format = u8(p, 0);
    c.entryEffect = u8(p, 1);
    c.exitEffect = u8(p, 2);
    c.constant = u8(p, 3);
    c.colour = u8(p, 4);
    const quint8 speed = u8(p, 5);
    const quint8 stay = u8(p, 6);
    c.repeat = u8(p, 7);
    c.border = u8(p, 8);
    // The entry effect, exit effect, constant and border bytes are stored without any check.
    if (!isDigitIn(c.format, '0', '2') || !isDigitIn(c.colour, '1', '3') || !isDigitIn(speed, '1', '9') ||
        !isDigitIn(stay, '0', '9') || !isDigitIn(c.repeat, '1', '9'))
        return {};
    // The ASCII digits are stored as values: '5' becomes 5.
    c.speed = speed - '0';
    c.stay = stay - '0';
    m_clockDisplay = c;
    emit settingsChanged();
    return reply('I', {});
}

QByteArray VirtualCard::readClockDisplay()
{
    const ClockDisplay& c = m_clockDisplay;
    // Speed and stay come back as plain numbers; the other fields as the codes received.
    return reply('i', bytes({c.format, c.entryEffect, c.exitEffect, c.constant, c.colour, c.speed, c.stay, c.repeat,
                             c.border, 0, 0, 0, 0}));
}

QByteArray VirtualCard::onBrightness(const QByteArray& p)
{
    if (p.size() < 2)
        return {};
    // Starts from the current settings, so whatever this mode does not send keeps its old value:
    // the segments in mode '1', the fixed level in mode '3'. Mode '2' changes only the mode.
    Brightness b = m_brightness;
    b.mode = u8(p, 0);
    if (b.mode == '1') {
        const int level = u8(p, 1);
        if (level < 1 || level > 250)
            return {};
        b.fixedLevel = level;
    } else if (b.mode == '3') {
        if (p.size() < 13)
            return {};
        for (int k = 0; k < 4; ++k) {
            BrightnessSegment s{u8(p, 1 + 3 * k), u8(p, 2 + 3 * k), u8(p, 3 + 3 * k)};
            // Three 255 bytes mark a segment as switched off and skip the range checks. A 255 in
            // only some fields fails, since hour 255 is above 23.
            const bool off = s.hour == 255 && s.minute == 255 && s.level == 255;
            if (!off && (s.hour > 23 || s.minute > 59 || s.level < 1 || s.level > 250))
                return {};
            // The segments go into the local copy, so a bad later segment returns before any
            // earlier one takes effect.
            b.segments[k] = s;
        }
    } else if (b.mode != '2') {
        return {};
    }
    m_brightness = b;
    emit settingsChanged();
    return reply('U', {});
}

QByteArray VirtualCard::readBrightness()
{
    const Brightness& b = m_brightness;
    if (b.mode == '3') {
        // In mode '3' the reply is the mode byte plus twelve segment bytes, 13 in all, the same
        // length as the other modes' reply.
        QByteArray data(1, char(b.mode));
        for (const BrightnessSegment& s : b.segments)
            data += bytes({s.hour, s.minute, s.level});
        return reply('u', data);
    }
    // Fixed and automatic modes report the fixed level the card keeps for when the sensor is gone.
    return reply('u', bytes({b.mode, b.fixedLevel, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

QByteArray VirtualCard::onPower(const QByteArray& p)
{
    // The first byte is '1' for an automatic schedule or '0' for manual; any other byte is
    // refused.
    if (p.size() < 9 || !isFlag(u8(p, 0)))
        return {};
    CardPowerSchedule s;
    s.automatic = u8(p, 0) == '1';
    for (int i = 0; i < 8; ++i) {
        s.times[i] = u8(p, 1 + i);
        // Even indices are hours (at most 23) and odd indices are minutes (at most 59): times[2] =
        // 24 refuses the whole schedule.
        if (s.times[i] > (i % 2 == 0 ? 23 : 59))
            return {};
    }
    m_power = s;
    emit settingsChanged();
    return reply('O', {});
}

} // namespace qv
