#pragma once

#include "store/storetypes.h"

#include <QString>
#include <QTextCharFormat>

class QTextDocument;

namespace qv {

class ProjectStore;

// What the text editor's controls hold, ready for the `items` row.
struct TextProgramValues
{
    QString name;
    int color = 0;    // 0 red, 1 green, 2 yellow
    int entryEffect = '0';  // entry effect code
    int exitEffect = '1';  // exit effect code
    int border = '0'; // border code
    int sides = '0';  // side decoration code
    int font = '0';   // '0' 16-dot, '1' 32-dot
    int speed = 5;
    int lastPageStay = 5;
    int repeat = 1;
    int pageStay = 1;
    QByteArray content; // the document
};

struct TextSaveResult
{
    enum Status { Saved, Full, Failed };
    Status status = Failed;
    int programId = -1;
    int slot = 0;
    bool inserted = false;
    QString error;
};

// True when the card would show `cardText` (the text as the card gets it) as a blank page: it is
// empty or holds nothing but blanks, tabs, full-width spaces and line ends. The editor refuses to
// store such a program. Blanks after real text stay: they push the last page off the screen.
bool IsBlankCardText(const QString& cardText);

// Writes a text program as the editor's save does: a new program (programId -1) takes slot 0 on an
// empty card or the allocator's first fit for one page, and is refused when the card is full;
// an existing one keeps `slot`.
TextSaveResult SaveTextProgram(ProjectStore& store, int programId, int cardId, int slot,
                               const TextProgramValues& values);

// The row those values make.
ProgramRow TextProgramRow(int cardId, int slot, const TextProgramValues& values);

// The text editor's one text style: Arial in the program's colour (0 red, 1 green, 2 yellow),
// 10 points for the 16-dot font ('0'), 20 for the 32-dot one ('1').
QTextCharFormat TextProgramStyle(int colour, int font);

// Gives all of `document` the style, as the editor does whenever the colour or the font changes.
void ApplyTextProgramStyle(QTextDocument* document, int colour, int font);

// The `content` a text program stores for the text of `typed` (its paragraphs, forced line breaks
// and no-break spaces as they are): that text in the style and nothing else, so the same text and
// choices store the same bytes on every machine, whoever stores them (the editor's save,
// `program add-text`).
QByteArray TextProgramContent(const QTextDocument& typed, int colour, int font);

} // namespace qv
