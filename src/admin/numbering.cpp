/*
 * Decides whether a program may move to a new first slot on its card, stores the move through
 * Renumber, and turns a refusal into operator text. CheckRenumber reads only the store. It looks
 * at the program's own row, then at whatever starts at the new slot, then at the neighbours before
 * and after with the program's old range left out. Renumber always runs the same check before it
 * writes.
 */
#include "numbering.h"

#include "store/projectstore.h"
#include "store/uitext.h"

namespace qv {

RenumberVerdict CheckRenumber(ProjectStore& store, int programId, int newItem)
{
    const auto program = store.program(programId);
    if (!program)
        return RenumberVerdict::Missing;
    const int oldItem = program->item;
    // A frame count of zero or less still takes one slot, so the new range runs from newItem to
    // newItem + frames - 1.
    const int frames = std::max(1, program->frame);
    // This is compared before the range test, so keeping the current number is never reported as a
    // refusal.
    if (newItem == oldItem)
        return RenumberVerdict::Unchanged;
    // With 3 frames, 198 ends at 200 and passes; 199 would end at 201 and is out of range.
    if (newItem < 0 || newItem + frames - 1 > kHighestProgramNumber)
        return RenumberVerdict::OutOfRange;
    if (!store.programsAtSlot(program->cardId, newItem).isEmpty())
        return RenumberVerdict::Taken;
    // The neighbours on either side, the program's own old range left out.
    const QList<SlotEntry> before = store.slotsBefore(program->cardId, newItem, oldItem);
    // The last entry of the list is taken as the nearest earlier program: one at 10 with 4 frames
    // covers 10 to 13, so a new number of 12 overlaps it.
    if (!before.isEmpty() && newItem < before.last().item + before.last().frame)
        return RenumberVerdict::OverlapsPrevious;
    const QList<SlotEntry> after = store.slotsAfterExcept(program->cardId, newItem, oldItem);
    // With newItem 20 and 3 frames the range is 20 to 22, so a program starting at 22 makes the
    // move fail.
    if (!after.isEmpty() && after.first().item < newItem + frames)
        return RenumberVerdict::DoesNotFit;
    return RenumberVerdict::Accepted;
}

RenumberVerdict Renumber(ProjectStore& store, int programId, int newItem)
{
    // The check is repeated at write time, so a verdict from an earlier CheckRenumber call is not
    // relied on.
    const RenumberVerdict verdict = CheckRenumber(store, programId, newItem);
    if (verdict != RenumberVerdict::Accepted)
        return verdict;
    // The card keeps the program under its old number until it is deleted there; under the new one
    // it was never sent, whatever those slots held before.
    if (!store.moveProgram(programId, newItem))
        return RenumberVerdict::StoreFailed;
    return RenumberVerdict::Accepted;
}

QString RenumberRefusalText(RenumberVerdict verdict, int language)
{
    switch (verdict) {
    case RenumberVerdict::Taken:
        return UiText("number.taken", language);
    case RenumberVerdict::OverlapsPrevious:
        return UiText("number.overlapsPrevious", language);
    case RenumberVerdict::DoesNotFit:
        return UiText("number.doesNotFit", language);
    case RenumberVerdict::OutOfRange:
        return UiText("number.outOfRange", language);
    case RenumberVerdict::Missing:
        return UiText("number.missing", language);
    case RenumberVerdict::StoreFailed:
        return UiText("number.storeFailed", language);
    case RenumberVerdict::Unchanged:
    case RenumberVerdict::Accepted:
        break;
    }
    return QString();
}

} // namespace qv
