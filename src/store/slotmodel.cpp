#include "slotmodel.h"

namespace qv {

int AllocateSlot(const QList<SlotEntry>& table, int count, int pages)
{
    count = qBound(0, count, int(table.size()));
    if (count == 0)
        return pages <= kAutoSlotLimit ? 0 : kTooManyPages;

    // The free run at the start of the card is taken only as a whole from slot 0.
    if (table[0].item != 0 && pages <= table[0].item)
        return 0;

    for (int i = 0; i < count; ++i) {
        const int end = table[i].item + table[i].frame;
        if (i == count - 1)
            return end + pages <= kAutoSlotLimit ? end : kSlotsExhausted;
        if (end + pages <= table[i + 1].item)
            return end;
    }
    return kSlotsExhausted;
}

} // namespace qv
