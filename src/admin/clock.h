#pragma once

#include "admin/payloads.h"
#include "admin/replies.h"
#include "store/storetypes.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace qv {

class ProjectStore;

// The effects the clock display offers, from the effect catalogue, each list in the catalogue's
// display order with its names in one language.
struct ClockEffectLists
{
    QList<EffectRow> entries; // "显示方式" without the typing, flying and snow effects
    QList<EffectRow> exits;   // "退出方式"
    QList<EffectRow> borders; // "边框"

    // Whether the catalogue gave what the panel needs: its default entries (entry 0, exit 1,
    // border 0) must exist, or the 'I' payload would carry no code.
    bool usable() const { return !entries.isEmpty() && exits.size() >= 2 && !borders.isEmpty(); }
};

// Whether the clock display can use the entry effect `code`: every entry effect but the typing
// effects (r, s), the flying characters (z) and snowfall (\), which act on the characters of a
// text program.
bool IsClockEntryEffect(const QString& code);

// The three lists from the store's catalogue in `language` (Simplified names for a language other
// than 1 to 3).
ClockEffectLists ReadClockEffects(ProjectStore& store, int language);

// The clock display settings the panel opens with: shown, two lines, entry 0, exit entry 1,
// border entry 0 of the lists, red, speed 5, stay 3, repeat 1.
cmd::ClockDisplayPayload DefaultClockDisplay(const ClockEffectLists& lists);

// Whether `code` is the code of one of `list`'s entries.
bool HasEffect(const QList<EffectRow>& list, char code);

// The settings an 'i' read-back shows, or nothing when one of its values is none the panel
// offers (an effect outside its lists, a colour, speed, stay or repeat out of range). A card that
// shows no clock sends '0' for the format: the panel then keeps `shownFormat`, the format it
// shows, for the day the display is switched on again.
std::optional<cmd::ClockDisplayPayload> ClockDisplayOfReply(const ClockDisplayReply& reply,
                                                            const ClockEffectLists& lists, char shownFormat);

// How far the card's clock is from the computer's, in whole seconds: positive when the card is
// ahead. The card keeps wall-clock time without a zone, as the clock command gave it, so the two
// readings are compared as wall clocks. The card reads out whole seconds, so its clock stands
// half a second later on average than it says. Nothing when the reading is no date and time.
std::optional<qint64> ClockDriftSeconds(const ClockReading& card, const QDateTime& computer);

// The drift as the clock dialog shows it: "与电脑相差：+3 秒（控制卡快）", "Drift from this
// computer: −2 min (card behind)"; at most the two largest units (days, hours, minutes, seconds).
QString ClockDriftText(qint64 seconds, int language);

// The drift as a field for scripts: "+3", "-120", "0".
QString ClockDriftField(qint64 seconds);

} // namespace qv
