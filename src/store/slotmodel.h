#pragma once

#include <QList>

namespace qv {

// One program's run of slots on a card: slots item .. item + frame - 1.
struct SlotEntry
{
    int item = 0;
    int frame = 0;
};

// Automatic allocation never lets a program reach beyond this slot count.
inline constexpr int kAutoSlotLimit = 200;
// Highest slot a page may occupy when numbered by hand.
inline constexpr int kHighestSlot = 200;

// Allocation results below zero.
inline constexpr int kSlotsExhausted = -1;   // the card has no free run long enough
inline constexpr int kTooManyPages = -2;     // empty card, and more pages than it can ever hold

// First fit in ascending slot order over `table` (sorted by item, `count` entries used).
// Returns the first slot for `pages` pages, or kSlotsExhausted / kTooManyPages.
int AllocateSlot(const QList<SlotEntry>& table, int count, int pages);

} // namespace qv
