#pragma once

#include "admin/payloads.h"
#include "admin/replies.h"

#include <QString>

#include <optional>

namespace qv {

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
