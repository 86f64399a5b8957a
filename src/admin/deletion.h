#pragma once

#include "link/commandjob.h"

namespace qv {

class Link;
struct ProgramRow;

// How long a deletion waits for the card's 'D' reply: the numbering dialog counts 1000 ticks of
// 5 ms, the deletion dialog 1000 ticks of 4 ms.
inline constexpr int kNumberingDeletionWaitMs = 1000 * 5;
inline constexpr int kDeletionWaitMs = 1000 * 4;

// The slots a program occupies on its card: from its number, one per page.
struct SlotRange
{
    int first = 0;
    int last = 0;
};
SlotRange SlotRangeOf(const ProgramRow& program);

// Deletes slots `range` from the card and waits for the 'D' reply. The job hears only a reply that
// comes while it waits: one that came earlier (for another deletion, or after an earlier wait gave
// up) does not end it.
CommandJob* NewDeletionJob(Link* link, SlotRange range, int limitMs, QObject* parent = nullptr);

} // namespace qv
