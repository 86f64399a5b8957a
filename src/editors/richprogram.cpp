/*
 * Builds and saves the rich-text editor's programs: fixed red/green/yellow colours, the default
 * text and paragraph styles tagged with their style names, and the store row made from the
 * editor's values. SaveRichProgram asks RichProgramSlot for a slot, refuses the save when that
 * slot is unusable, and only then turns the values into a row and writes it.
 */
#include "richprogram.h"

#include "store/projectstore.h"
#include "store/slotmodel.h"

#include <QFont>

namespace qv {

namespace {

// Indexed by colour-list position: 0 red, 1 green, 2 yellow.
const QColor kColours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 255, 0)};
// A custom format property carrying the style name, read back by StyleNameOf.
constexpr int kStyleNameProperty = QTextFormat::UserProperty + 1;

} // namespace

QColor RichTextColour(int index)
{
    // Out-of-range indexes are clamped rather than refused: -1 gives red, 5 gives yellow.
    return kColours[qBound(0, index, 2)];
}

int RichTextColourIndex(const QColor& colour)
{
    // Matches by exact RGB value, so a near-red such as (254, 0, 0) falls through to index 0.
    for (int i = 0; i < 3; ++i)
        if (colour.rgb() == kColours[i].rgb())
            return i;
    return 0;
}

QTextCharFormat NormalTextStyle()
{
    QTextCharFormat style;
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(12);
    style.setFont(font);
    style.setForeground(kColours[0]);
    style.setProperty(kStyleNameProperty, QStringLiteral("Normal text"));
    return style;
}

QTextBlockFormat LeftParagraphStyle()
{
    QTextBlockFormat style;
    style.setAlignment(Qt::AlignLeft);
    style.setNonBreakableLines(false);
    style.setProperty(kStyleNameProperty, QStringLiteral("Left"));
    return style;
}

QString StyleNameOf(const QTextFormat& format)
{
    return format.stringProperty(kStyleNameProperty);
}

ProgramRow RichProgramRow(int cardId, int slot, int pages, const RichProgramValues& v)
{
    ProgramRow row;
    row.name = v.name;
    row.cardId = cardId;
    row.item = slot;
    // frame holds the page count; RichProgramSlot later reads it back as the stored program's
    // size.
    row.type = RichTextProgram;
    row.filetype = PagesFile;
    row.frame = pages;
    row.color = v.color;
    row.entryEffect = v.entryEffect;
    row.exitEffect = v.exitEffect;
    row.border = v.border;
    row.sides = 0;
    row.stayMode = v.stayMode;
    row.pageStay = v.pageStay;
    row.speed = v.speed;
    row.lastPageStay = v.lastPageStay;
    row.repeat = v.repeat;
    row.content = v.content;
    row.marginLeft = v.marginLeft;
    row.marginRight = v.marginRight;
    row.marginTop = v.marginTop;
    row.marginBottom = v.marginBottom;
    row.valign = v.valign;
    row.threshold = v.threshold;
    row.singleLine = v.singleLine;
    return row;
}

int RichProgramSlot(ProjectStore& store, int programId, int cardId, int slot, int pages)
{
    if (programId < 0)
        return store.newProgramSlot(cardId, pages);
    const auto stored = store.program(programId);
    // A program that did not grow keeps its slot without looking at its neighbours.
    if (stored && pages <= stored->frame)
        return slot;
    const QList<SlotEntry> after = store.slotsAfter(cardId, slot);
    // Slot 10 with 5 pages fits when the next program starts at 15 or later, but not at 14.
    const bool fits = after.isEmpty() ? slot + pages <= kAutoSlotLimit : after.first().item >= slot + pages;
    if (fits)
        return slot;
    const QList<SlotEntry> others = store.slotTable(cardId, programId);
    // Alone on its card, a program has nobody to make room for: it stays where it is, and the
    // limit below refuses it when it reaches past the last slot.
    if (others.isEmpty())
        return slot;
    return AllocateSlot(others, int(others.size()), pages);
}

RichSaveResult SaveRichProgram(ProjectStore& store, int programId, int cardId, int slot, int pages,
                               const RichProgramValues& v)
{
    RichSaveResult result;
    const int chosen = RichProgramSlot(store, programId, cardId, slot, pages);
    // Checked before the range test below, so an exhausted card reports Full, not BeyondLastSlot.
    if (chosen == kSlotsExhausted) {
        result.status = RichSaveResult::Full;
        return result;
    }
    // Pages past the last slot would be numbered beyond what the card holds: the stream builder
    // refuses them, so they are never stored either.
    if (chosen < 0 || chosen + pages > kAutoSlotLimit) {
        result.status = RichSaveResult::BeyondLastSlot;
        return result;
    }
    ProgramRow row = RichProgramRow(cardId, chosen, pages, v);
    // -1 for a new program, which also sets inserted below.
    row.id = programId;
    result.programId = store.writeProgram(row, ProgramColumns::RichText);
    // The status stays Failed, with the store's error text.
    if (result.programId < 0) {
        result.error = store.lastError();
        return result;
    }
    result.inserted = programId < 0;
    result.slot = chosen;
    result.status = RichSaveResult::Saved;
    return result;
}

} // namespace qv
