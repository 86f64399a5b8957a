#pragma once

#include <QColor>
#include <QString>

class QTextCursor;
class QTextTable;

namespace qv {

// The shape of a new table as the insert-table dialog asks for it.
struct TableSettings
{
    int rows = 2;         // 1..100
    int columns = 4;      // 1..100
    int borderWidth = 1;  // 0..20 pixels; adjacent cells share one line of this width
    int cellWidth = 60;   // 1..1000 pixels, every column
    int borderColour = 0; // index into TableBorderColour
};

// Cell border colours of the dialog's list: 0 red, 1 green, 2 yellow, 3 black. Any other index
// gives red, the dialog's default.
QColor TableBorderColour(int index);

struct TableInsertion
{
    QTextTable* table = nullptr; // the new table, or null when nothing was inserted
    QString failure;             // the operator's message when nothing was inserted
};

// Inserts a table built from `settings` at the caret of `cursor` (a selection is left in place,
// never replaced) as one undo step. Settings out of the dialog's ranges, a cursor without a
// document, and a table that would sit deeper in other tables than a document may nest them are
// refused with "插入表格失败!" in `language`, and the document is then unchanged.
TableInsertion InsertTable(QTextCursor& cursor, const TableSettings& settings, int language);

// The commands of the editor's table menu; the value is the menu entry's tag.
enum class TableCommand {
    InsertRowAbove = 1,
    InsertRowBelow = 2,
    InsertColumnLeft = 3,
    InsertColumnRight = 4,
    DeleteRows = 5,
    DeleteColumns = 6,
    MergeCells = 7,
    UnmergeRows = 8,
    UnmergeColumns = 9,
    UnmergeRowsAndColumns = 10,
    SplitIntoColumns = 11, // asks for a count
    SplitIntoRows = 12,    // asks for a count
    AlignTop = 13,
    AlignMiddle = 14,
    AlignBottom = 15,
    BorderRed = 16,
    BorderGreen = 17,
    BorderYellow = 18,
    BorderNone = 19,
    BorderSize = 20, // asks for a width
};
inline constexpr int kTableCommandCount = 20;

// Whether the command needs a number from the operator before it can run.
bool TableCommandTakesCount(TableCommand command);

// The widest table line the table dialog and the border command accept.
inline constexpr int kMaxTableBorder = 20;

enum class TableResult {
    Done,         // the table changed
    TableDeleted, // every row or every column was deleted, and the table with them
    NothingToDo,  // the command had nothing to act on (merging one cell, unmerging unmerged cells)
    NotInTable,   // the caret is not in a table
    Refused,      // the count is out of range or the table would grow too large
};

// Runs `command` on the table at the caret of `cursor` and on the selected cells: the smallest
// rectangle of cells that holds the selected cells and the caret's cell and cuts through no
// merged cell. Each command is one undo step. `count` is the number the split and border-size
// commands take (the split count 1..100, the border width 0..20); the others ignore it.
TableResult RunTableCommand(QTextCursor& cursor, TableCommand command, int count = 0);

// The number the operator typed for a split or border-size command: text that is not a number
// counts as 0, as it always did.
int TableCountFromText(const QString& text);

} // namespace qv
