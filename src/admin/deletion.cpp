/*
 * Maps a program to its card slots and builds the job that deletes them.
 */
#include "deletion.h"

#include "admin/payloads.h"
#include "store/storetypes.h"

#include <algorithm>

namespace qv {

SlotRange SlotRangeOf(const ProgramRow& program)
{
    // A frame count of zero or less still takes one slot; item 7 with 3 frames gives slots 7 to 9.
    return {program.item, program.item + std::max(1, program.frame) - 1};
}

CommandJob* NewDeletionJob(Link* link, SlotRange range, int limitMs, QObject* parent)
{
    return new CommandJob(link, cmd::DeleteSlots(range.first, range.last), 'D', limitMs, parent);
}

} // namespace qv
