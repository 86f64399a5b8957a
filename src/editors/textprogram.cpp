/*
 * Builds and stores text programs and gives their typed text one fixed style. SaveTextProgram
 * turns editor values into a row with TextProgramRow and writes it through the store. When the
 * program is new, it first asks the store for a one-slot place. TextProgramStyle is the single
 * format behind both ApplyTextProgramStyle, for the live editor, and TextProgramContent, for the
 * stored bytes, so what is shown and what is stored share font, size and colour.
 */
#include "textprogram.h"

#include "editors/documentformat.h"
#include "store/projectstore.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace qv {

// An empty string counts as blank, since all_of over an empty range is true.
bool IsBlankCardText(const QString& cardText)
{
    // QChar::isSpace covers the full-width space U+3000 and the no-break space as well.
    return std::all_of(cardText.cbegin(), cardText.cend(), [](QChar c) { return c.isSpace(); });
}

ProgramRow TextProgramRow(int cardId, int slot, const TextProgramValues& v)
{
    ProgramRow row;
    row.name = v.name;
    row.cardId = cardId;
    row.item = slot;
    row.type = TextProgram;
    row.filetype = TextFile;
    row.frame = 1; // the card draws a text program itself: one slot, whatever its length
    row.color = v.color;
    row.entryEffect = v.entryEffect;
    row.exitEffect = v.exitEffect;
    row.border = v.border;
    row.sides = v.sides;
    row.font = v.font;
    row.speed = v.speed;
    row.lastPageStay = v.lastPageStay;
    row.repeat = v.repeat;
    row.pageStay = v.pageStay;
    row.content = v.content;
    return row;
}

TextSaveResult SaveTextProgram(ProjectStore& store, int programId, int cardId, int slot, const TextProgramValues& v)
{
    TextSaveResult result;
    // A negative id means a new program: only then is a slot asked for, and the slot passed in is
    // replaced.
    if (programId < 0) {
        slot = store.newProgramSlot(cardId, 1);
        if (slot < 0) {
            result.status = TextSaveResult::Full;
            return result;
        }
    }
    ProgramRow row = TextProgramRow(cardId, slot, v);
    row.id = programId;
    result.programId = store.writeProgram(row, ProgramColumns::Text);
    // On a failed write the status stays at its default, Failed, and the store's error text is
    // handed back.
    if (result.programId < 0) {
        result.error = store.lastError();
        return result;
    }
    result.inserted = programId < 0;
    result.slot = slot;
    result.status = TextSaveResult::Saved;
    return result;
}

QTextCharFormat TextProgramStyle(int colour, int font)
{
    static const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 255, 0)};
    QTextCharFormat style;
    style.setFontFamilies({QStringLiteral("Arial")});
    // Any font code other than '1', including 0 or an unknown code, gives 10 points.
    style.setFontPointSize(font == '1' ? 20 : 10);
    // qBound keeps any colour inside the table: -1 gives red, 7 gives yellow.
    style.setForeground(colours[qBound(0, colour, 2)]);
    return style;
}

void ApplyTextProgramStyle(QTextDocument* document, int colour, int font)
{
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    all.mergeCharFormat(TextProgramStyle(colour, font));
}

QByteArray TextProgramContent(const QTextDocument& typed, int colour, int font)
{
    QStringList paragraphs;
    // Only the plain text of each block is kept; any formatting the operator typed is dropped
    // here.
    for (QTextBlock b = typed.begin(); b.isValid(); b = b.next())
        paragraphs.append(b.text());
    const QTextCharFormat style = TextProgramStyle(colour, font);
    QTextDocument doc;
    // The document's own font would otherwise be the desktop's, which differs between machines
    // and between the editor and the command-line tool.
    doc.setDefaultFont(style.font());
    QTextCursor cursor(&doc);
    // The block's character format is set as well, so the style holds for the block itself even
    // when the typed text is empty.
    cursor.setBlockCharFormat(style);
    cursor.insertText(paragraphs.join(u'\n'), style);
    return SaveDocument(doc);
}

} // namespace qv
