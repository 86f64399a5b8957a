#pragma once

#include "link/commandjob.h"
#include "link/commands.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace qv {

// The brightness commands: 'U' writes a setting, which the card confirms with 'U'; 'u' FF reads
// the card's setting back, which 'u' brings.

namespace cmd {
struct BrightnessSegment
{
    bool on = false;
    int hour = 0;
    int minute = 0;
    int level = 1;
};
struct BrightnessPayload
{
    int mode = 1; // 1 fixed, 2 automatic, 3 time segments
    int level = 232;
    std::array<BrightnessSegment, 4> segments{};
};
Command WriteBrightness(const BrightnessPayload& p); // 'U', 13 bytes
Command ReadBrightness();                            // 'u' FF
} // namespace cmd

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
// Reads a whole 'u' reply (every byte up to offset 22).
BrightnessReply ParseBrightnessReply(const QByteArray& frame);

// Sends a brightness setting and waits for the card's 'U'.
class BrightnessWrite : public CommandJob
{
public:
    BrightnessWrite(Link* link, const cmd::BrightnessPayload& setting, int limitMs, QObject* parent = nullptr);
};

// Reads the card's brightness; its result is the reply as the card sent it.
class BrightnessRead : public CardRequest<BrightnessReply>
{
public:
    BrightnessRead(Link* link, int limitMs, QObject* parent = nullptr);

protected:
    BrightnessReply parse(const QByteArray& frame) const override { return ParseBrightnessReply(frame); }
};

// The card drives its LEDs at one of 250 levels.
inline constexpr int kMinBrightness = 1;
inline constexpr int kMaxBrightness = 250;
inline constexpr int kBrightnessSegments = 4;

// The brightness dialog as it first opens: a fixed level of 232; four time segments, all off, at
// 00:00, 06:30, 19:00 and 22:00 with the levels 39, 248, 70 and 20.
cmd::BrightnessPayload DefaultBrightness();

// What a 'u' read-back leaves of `shown`. Modes 1 and 2 bring the fixed level; mode 3 brings the
// segments the card holds, in its order (a segment it reports off keeps the time and level shown),
// and leaves the fixed level alone: in that mode the byte in its place is the first segment's hour.
// The segments from the first one with an impossible time onwards (reply.applicable) stay as shown.
// A mode digit the card should not send changes only the fixed level.
cmd::BrightnessPayload ApplyBrightnessReadBack(cmd::BrightnessPayload shown, const BrightnessReply& reply);

// A brightness setting as the command line writes it: "fixed:N" (N 1 to 250), "auto", or
// "segments:HH:MM=L[,HH:MM=L...]" with one to four segments (a 24-hour time, a level 1 to 250).
// Nothing, with the reason in `error`, when the text is not one of these.
std::optional<cmd::BrightnessPayload> ParseBrightness(const QString& text, QString* error = nullptr);

} // namespace qv
