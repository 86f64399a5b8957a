#pragma once

#include <QString>

namespace qv {

class ProjectStore;

// Giving a program a new number (its first slot): the new range of slots must be free among the
// card's other programs and within the card's slots. Checked on the store alone; the card is not
// asked.
enum class RenumberVerdict {
    Unchanged,        // the new number is the old one: nothing to do
    Accepted,         // stored (Renumber) or free (CheckRenumber)
    Taken,            // another program starts at the new number
    OverlapsPrevious, // the program before the new number reaches into it
    DoesNotFit,       // the program after the new number starts inside the new range
    OutOfRange,       // below 0, or the range would end beyond the highest slot
    Missing,          // no such program
    StoreFailed,      // the store could not be read or written
};

inline constexpr int kHighestProgramNumber = 200;

// Whether program `programId` may start at `newItem`; its own old range does not count.
RenumberVerdict CheckRenumber(ProjectStore& store, int programId, int newItem);
// Checks, then stores the new number.
RenumberVerdict Renumber(ProjectStore& store, int programId, int newItem);

// The message a refusal shows, in `language`; empty for Unchanged and Accepted.
QString RenumberRefusalText(RenumberVerdict verdict, int language);

} // namespace qv
