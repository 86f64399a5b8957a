#pragma once

#include "store/storetypes.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace qv {

class ProjectStore;

// What the rich-text editor's controls hold, ready for the `items` row.
struct RichProgramValues
{
    QString name;
    int color = 0;     // 0 red, 1 green, 2 yellow: the colour list at the time of saving
    int entryEffect = '0';   // entry effect code
    int exitEffect = '1';   // exit effect code
    int border = '0';  // border code
    int stayMode = 0;     // 0 fixed, 1 blinking, 2 inverse blinking
    int pageStay = 1;
    int speed = 5;
    int lastPageStay = 5;
    int repeat = 1;
    int marginLeft = 0;
    int marginRight = 0;
    int marginTop = 0;
    int marginBottom = 0;
    int valign = 1;    // 0 top, 1 centre, 2 bottom
    int threshold = 30;
    bool singleLine = false;
    QByteArray content; // the document
};

struct RichSaveResult
{
    enum Status { Saved, Full, BeyondLastSlot, Failed };
    Status status = Failed;
    int programId = -1;
    int slot = 0;
    bool inserted = false;
    QString error;
};

// The three text colours a program can show, by colour-list index.
QColor RichTextColour(int index);
// The colour-list index of `colour`: 0, 1 or 2 for red, green or yellow, 0 for anything else.
int RichTextColourIndex(const QColor& colour);

// The first entries of the editor's style sheet: text style "Normal text" ("宋体" 12, red) and
// paragraph style "Left" (left-aligned, lines wrap). Each format carries its style name so that a
// document read back still says which style a run started from.
QTextCharFormat NormalTextStyle();
QTextBlockFormat LeftParagraphStyle();
QString StyleNameOf(const QTextFormat& format);

// Where a program of `pages` pages goes. A new program (programId -1) takes slot 0 on an empty
// card, otherwise the allocator's first fit. An existing one keeps `slot` unless it grew past the
// program after it (or past slot 200 when it is the card's last); then it is allocated afresh
// among the card's other programs. Negative: kSlotsExhausted or kTooManyPages.
int RichProgramSlot(ProjectStore& store, int programId, int cardId, int slot, int pages);

// Writes a rich-text program as the editor's save does: slot chosen by RichProgramSlot, refused
// with Full when the card has no room and with BeyondLastSlot when its pages would pass slot 200
// (an empty card takes any count at slot 0 otherwise); nothing is written when refused.
RichSaveResult SaveRichProgram(ProjectStore& store, int programId, int cardId, int slot, int pages,
                               const RichProgramValues& values);

// The row those values make.
ProgramRow RichProgramRow(int cardId, int slot, int pages, const RichProgramValues& values);

} // namespace qv
