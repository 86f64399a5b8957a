/*
 * Builds the card's brightness write and read commands, decodes its read-back, and turns
 * command-line text into a setting. A setting travels as a BrightnessPayload: ParseBrightness or
 * DefaultBrightness makes one, WriteBrightness packs it into the 13-byte 'U' payload, and
 * BrightnessWrite sends it. BrightnessRead sends 'u' FF and decodes the answer with
 * ParseBrightnessReply. ApplyBrightnessReadBack then merges that reply into the payload the dialog
 * shows, keeping whatever the reply cannot vouch for.
 */
#include "brightness.h"

#include <QRegularExpression>

#include <algorithm>

namespace qv {

namespace {

int clampLevel(int level)
{
    return std::clamp(level, kMinBrightness, kMaxBrightness);
}

// Stores the reason only when the caller asked for one, and converts to an empty std::optional, so
// a parser can simply return refuse(...).
std::nullopt_t refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

// A brightness segment time is valid when it is a clock time; hour 255 marks a switched-off one.
bool segmentTimeValid(int hour, int minute)
{
    return hour == 255 || (hour < 24 && minute < 60);
}

} // namespace

namespace cmd {

Command WriteBrightness(const BrightnessPayload& p)
{
    // Payload byte 0 is the mode digit; bytes 1 to 12 stay zero unless the mode fills them, so for
    // mode 2 only the digit is set.
    Command c{'U', QByteArray(13, char(0))};
    c.payload[0] = char('0' + p.mode);
    if (p.mode == 1) {
        c.payload[1] = char(p.level);
    } else if (p.mode == 3) {
        // Switched-on segments go in time order (then by level); switched-off ones last.
        std::array<quint32, 4> keys{};
        for (int i = 0; i < 4; ++i) {
            const BrightnessSegment& s = p.segments[size_t(i)];
            // Packs hour, minute and level into one sortable key, e.g. 06:30 at level 248 is
            // 0x061EF8; an off segment's 0xFFFFFF sorts after any clock time and goes out as FF FF
            // FF, with hour 255 as the switched-off mark.
            keys[size_t(i)] = s.on ? quint32(s.hour) << 16 | quint32(s.minute) << 8 | quint32(s.level) : 0xFFFFFFu;
        }
        std::sort(keys.begin(), keys.end());
        for (int i = 0; i < 4; ++i) {
            // Segment i fills bytes 1+3i to 3+3i: hour, minute, level.
            c.payload[1 + 3 * i] = char(keys[size_t(i)] >> 16);
            c.payload[2 + 3 * i] = char(keys[size_t(i)] >> 8);
            c.payload[3 + 3 * i] = char(keys[size_t(i)]);
        }
    }
    return c;
}

Command ReadBrightness()
{
    return Make('u', {0xFF});
}

} // namespace cmd

BrightnessReply ParseBrightnessReply(const QByteArray& f)
{
    const auto at = [&f](int offset) { return quint8(f.at(offset)); };
    BrightnessReply r;
    // Byte 10 holds the mode digit; byte 11 is the fixed level in modes 1 and 2 and the first
    // segment's hour in mode 3.
    r.mode = char(at(10));
    r.level = at(11);
    if (r.mode == '3') {
        for (int k = 0; k < 4; ++k) {
            const int base = 11 + 3 * k;
            BrightnessReply::Segment& s = r.segments[size_t(k)];
            s.hour = at(base);
            s.minute = at(base + 1);
            s.level = at(base + 2);
            s.on = s.hour != 255;
            // The first segment with an impossible time ends the scan: applicable becomes its
            // index and the later segments keep their defaults.
            if (!segmentTimeValid(s.hour, s.minute)) {
                s.on = false;
                r.applicable = k;
                break;
            }
        }
    }
    return r;
}

BrightnessWrite::BrightnessWrite(Link* link, const cmd::BrightnessPayload& setting, int limitMs, QObject* parent)
    : CommandJob(link, cmd::WriteBrightness(setting), 'U', limitMs, parent)
{}

BrightnessRead::BrightnessRead(Link* link, int limitMs, QObject* parent)
    : CardRequest(link, cmd::ReadBrightness(), 'u', limitMs, parent)
{}

cmd::BrightnessPayload DefaultBrightness()
{
    cmd::BrightnessPayload p;
    p.mode = 1;
    p.level = 232;
    p.segments = {{{false, 0, 0, 39}, {false, 6, 30, 248}, {false, 19, 0, 70}, {false, 22, 0, 20}}};
    return p;
}

cmd::BrightnessPayload ApplyBrightnessReadBack(cmd::BrightnessPayload shown, const BrightnessReply& reply)
{
    switch (reply.mode) {
    case '1':
    case '2':
        // The digit '1' or '2' becomes mode 1 or 2; a level outside 1 to 250 is clamped, e.g. 0
        // reads as 1.
        shown.mode = reply.mode - '0';
        shown.level = clampLevel(reply.level);
        break;
    case '3':
        shown.mode = 3;
        // Only the segments before the first bad one are copied; an off segment keeps the time and
        // level already shown.
        for (int k = 0; k < reply.applicable && k < kBrightnessSegments; ++k) {
            const BrightnessReply::Segment& from = reply.segments[size_t(k)];
            cmd::BrightnessSegment& to = shown.segments[size_t(k)];
            to.on = from.on;
            if (from.on) {
                to.hour = from.hour;
                to.minute = from.minute;
                to.level = clampLevel(from.level);
            }
        }
        break;
    default:
        shown.level = clampLevel(reply.level);
        break;
    }
    return shown;
}

std::optional<cmd::BrightnessPayload> ParseBrightness(const QString& text, QString* error)
{
    cmd::BrightnessPayload p = DefaultBrightness();
    if (text == u"auto") {
        p.mode = 2;
        return p;
    }
    static const QRegularExpression fixed(QStringLiteral("^fixed:(\\d{1,3})$"));
    if (const QRegularExpressionMatch m = fixed.match(text); m.hasMatch()) {
        const int level = m.captured(1).toInt();
        if (level < kMinBrightness || level > kMaxBrightness)
            return refuse(error, QStringLiteral("a fixed level runs from %1 to %2, not %3")
                                     .arg(kMinBrightness)
                                     .arg(kMaxBrightness)
                                     .arg(level));
        p.mode = 1;
        p.level = level;
        return p;
    }
    if (!text.startsWith(QStringLiteral("segments:")))
        return refuse(error, QStringLiteral("say fixed:N, auto, or segments:HH:MM=L[,...], not “%1”").arg(text));

    // Drops the nine characters of "segments:"; an empty list still yields one empty part, which
    // the segment pattern then rejects.
    const QStringList parts = text.mid(9).split(u',');
    if (parts.size() > kBrightnessSegments)
        return refuse(error, QStringLiteral("the card keeps at most %1 time segments").arg(kBrightnessSegments));
    static const QRegularExpression segment(QStringLiteral("^(\\d{1,2}):(\\d{2})=(\\d{1,3})$"));
    p.mode = 3;
    // Segment k fills slot k in the order written; slots not given keep DefaultBrightness's
    // switched-off segments.
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QRegularExpressionMatch m = segment.match(parts.at(k));
        if (!m.hasMatch())
            return refuse(error, QStringLiteral("a time segment is HH:MM=LEVEL, not “%1”").arg(parts.at(k)));
        const int hour = m.captured(1).toInt();
        const int minute = m.captured(2).toInt();
        const int level = m.captured(3).toInt();
        if (hour > 23 || minute > 59)
            return refuse(error, QStringLiteral("%1 is not a time of day").arg(parts.at(k).section(u'=', 0, 0)));
        if (level < kMinBrightness || level > kMaxBrightness)
            return refuse(error, QStringLiteral("a segment's level runs from %1 to %2, not %3")
                                     .arg(kMinBrightness)
                                     .arg(kMaxBrightness)
                                     .arg(level));
        p.segments[size_t(k)] = {true, hour, minute, level};
    }
    return p;
}

} // namespace qv
