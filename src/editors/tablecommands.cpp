#include "tablecommands.h"

#include "nesting.h"
#include "store/uitext.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace qv {

namespace {

constexpr int kMaxLines = 100; // rows or columns of a new table, and pieces of one split
constexpr int kMaxBorder = kMaxTableBorder;
constexpr int kMaxCellWidth = 1000;

struct Rect
{
    int row = 0;
    int column = 0;
    int rows = 1;
    int columns = 1;
};

struct Origin
{
    int row;
    int column;
};

// How many tables hold the position of `cursor`.
int tablesAround(const QTextCursor& cursor)
{
    int depth = 0;
    for (QTextFrame* f = cursor.currentFrame(); f; f = f->parentFrame())
        if (qobject_cast<QTextTable*>(f))
            ++depth;
    return depth;
}

bool holds(const QTextTable* t, int position)
{
    return position >= t->firstPosition() && position <= t->lastPosition();
}

// The table a command acts on: the innermost table at the caret, or, when the selection reaches
// out of it into cells of a table around it, that outer table.
QTextTable* commandTable(const QTextCursor& cursor)
{
    QTextTable* t = cursor.currentTable();
    while (t && !holds(t, cursor.anchor())) {
        QTextFrame* up = t->parentFrame();
        while (up && !qobject_cast<QTextTable*>(up))
            up = up->parentFrame();
        t = qobject_cast<QTextTable*>(up);
    }
    return t ? t : cursor.currentTable();
}

// The rectangle spanned by the selected cells and the caret's cell, grown until no merged cell
// reaches out of it.
Rect selectedRect(QTextTable* t, const QTextCursor& cursor)
{
    const QTextTableCell caret = t->cellAt(cursor.position());
    QTextTableCell other = holds(t, cursor.anchor()) ? t->cellAt(cursor.anchor()) : caret;
    if (!other.isValid())
        other = caret;
    int top = std::min(caret.row(), other.row());
    int left = std::min(caret.column(), other.column());
    int bottom = std::max(caret.row() + caret.rowSpan(), other.row() + other.rowSpan());
    int right = std::max(caret.column() + caret.columnSpan(), other.column() + other.columnSpan());
    for (bool grown = true; grown;) {
        grown = false;
        for (int r = top; r < bottom; ++r) {
            for (int c = left; c < right; ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                const int t0 = std::min(top, cell.row()), l0 = std::min(left, cell.column());
                const int b0 = std::max(bottom, cell.row() + cell.rowSpan());
                const int r0 = std::max(right, cell.column() + cell.columnSpan());
                if (t0 != top || l0 != left || b0 != bottom || r0 != right) {
                    top = t0, left = l0, bottom = b0, right = r0;
                    grown = true;
                }
            }
        }
    }
    return {top, left, bottom - top, right - left};
}

// The cells whose top left corner lies in `rect`; positions covered by a merged cell are passed
// over.
QList<Origin> origins(QTextTable* t, const Rect& rect)
{
    QList<Origin> out;
    for (int r = rect.row; r < rect.row + rect.rows; ++r)
        for (int c = rect.column; c < rect.column + rect.columns; ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                out.append({r, c});
        }
    return out;
}

// Column widths follow the columns: an inserted column takes its neighbour's width, a removed
// one takes its width along.
void insertWidths(QTextTable* t, QList<QTextLength> widths, int at, int count)
{
    if (widths.isEmpty())
        return;
    const QTextLength like = widths.value(std::clamp(at - 1, 0, int(widths.size()) - 1));
    for (int i = 0; i < count; ++i)
        widths.insert(std::clamp(at, 0, int(widths.size())), like);
    QTextTableFormat f = t->format();
    f.setColumnWidthConstraints(widths);
    t->setFormat(f);
}

void removeWidths(QTextTable* t, QList<QTextLength> widths, int at, int count)
{
    if (widths.isEmpty())
        return;
    // An imported table may name fewer widths than it has columns.
    const int from = std::clamp(at, 0, int(widths.size()));
    widths.remove(from, std::clamp(count, 0, int(widths.size()) - from));
    QTextTableFormat f = t->format();
    f.setColumnWidthConstraints(widths);
    t->setFormat(f);
}

void removeColumns(QTextTable* t, int at, int count)
{
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    t->removeColumns(at, count);
    removeWidths(t, widths, at, count);
}

void insertColumns(QTextTable* t, int at, int count)
{
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    t->insertColumns(at, count);
    insertWidths(t, widths, at, count);
}

// A row in which no cell starts (every place of it belongs to a cell merged from above), or such
// a column, holds nothing of its own: it goes, and the merged cells over it shrink.
// QTextTable only shrinks its grid when a removed line takes cells with it (it keeps a row that
// only merged cells cover, stale), so the merged cells ending in the line first give it cells of
// its own. Going from the far end, the last line of a run of such lines always has one.
void removeEmptyLines(QTextTable* t)
{
    for (int r = t->rows() - 1; r > 0; --r) {
        bool starts = false;
        for (int c = 0; c < t->columns() && !starts; ++c)
            starts = t->cellAt(r, c).row() == r;
        if (starts)
            continue;
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() + cell.rowSpan() - 1 == r && cell.rowSpan() > 1)
                t->splitCell(cell.row(), cell.column(), cell.rowSpan() - 1, cell.columnSpan());
        }
        t->removeRows(r, 1);
    }
    for (int c = t->columns() - 1; c > 0; --c) {
        bool starts = false;
        for (int r = 0; r < t->rows() && !starts; ++r)
            starts = t->cellAt(r, c).column() == c;
        if (starts)
            continue;
        for (int r = 0; r < t->rows(); ++r) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.column() + cell.columnSpan() - 1 == c && cell.columnSpan() > 1)
                t->splitCell(cell.row(), cell.column(), cell.rowSpan(), cell.columnSpan() - 1);
        }
        removeColumns(t, c, 1);
    }
}

void deleteTable(QTextTable* t)
{
    QTextDocument* doc = t->document();
    const int start = t->firstPosition() - 1;
    const int end = t->lastPosition() + 1;
    const QTextBlock after = doc->findBlock(end);
    const QTextBlockFormat afterFormat = after.blockFormat();
    const QTextCharFormat afterCharFormat = after.charFormat();
    QTextCursor all(doc);
    all.setPosition(start);
    all.setPosition(end, QTextCursor::KeepAnchor);
    all.removeSelectedText();
    // The table's marks were what parted the paragraphs before and after it; they stay two.
    const QTextBlock joined = all.block();
    if (all.position() > joined.position() && all.position() < joined.position() + joined.length() - 1)
        all.insertBlock(afterFormat, afterCharFormat);
}

// New cells of an inserted row (or column) look like their neighbours in the old table.
void copyFormats(QTextTable* t, const Rect& fresh, int fromRowOffset, int fromColumnOffset)
{
    for (int r = fresh.row; r < fresh.row + fresh.rows; ++r)
        for (int c = fresh.column; c < fresh.column + fresh.columns; ++c) {
            QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue; // a merged cell that grew over the new line
            const QTextTableCell from = t->cellAt(r + fromRowOffset, c + fromColumnOffset);
            if (from.isValid())
                cell.setFormat(from.format());
        }
}

TableResult insertLine(QTextTable* t, const Rect& rect, TableCommand command)
{
    const bool row = command == TableCommand::InsertRowAbove || command == TableCommand::InsertRowBelow;
    if (qint64(t->rows() + (row ? 1 : 0)) * (t->columns() + (row ? 0 : 1)) > kMaxTableCells)
        return TableResult::Refused;
    switch (command) {
    case TableCommand::InsertRowAbove:
        t->insertRows(rect.row, 1);
        copyFormats(t, {rect.row, 0, 1, t->columns()}, 1, 0);
        break;
    case TableCommand::InsertRowBelow:
        t->insertRows(rect.row + rect.rows, 1);
        copyFormats(t, {rect.row + rect.rows, 0, 1, t->columns()}, -1, 0);
        break;
    case TableCommand::InsertColumnLeft:
        insertColumns(t, rect.column, 1);
        copyFormats(t, {0, rect.column, t->rows(), 1}, 0, 1);
        break;
    default:
        insertColumns(t, rect.column + rect.columns, 1);
        copyFormats(t, {0, rect.column + rect.columns, t->rows(), 1}, 0, -1);
        break;
    }
    return TableResult::Done;
}

// Unmerges the cell at `o` so that every row (`byRows`) and/or every column (`byColumns`) of it
// becomes a cell of its own, each keeping the merged cell's properties.
bool unmerge(QTextTable* t, const Origin& o, bool byRows, bool byColumns)
{
    const QTextTableCell cell = t->cellAt(o.row, o.column);
    const int rs = cell.rowSpan(), cs = cell.columnSpan();
    if ((!byRows || rs == 1) && (!byColumns || cs == 1))
        return false;
    const QTextCharFormat format = cell.format();
    const int pieceRows = byRows ? 1 : rs;
    const int pieceColumns = byColumns ? 1 : cs;
    t->splitCell(o.row, o.column, pieceRows, pieceColumns);
    for (int r = o.row; r < o.row + rs; r += pieceRows)
        for (int c = o.column; c < o.column + cs; c += pieceColumns) {
            if (pieceRows > 1 || pieceColumns > 1)
                t->mergeCells(r, c, pieceRows, pieceColumns);
            t->cellAt(r, c).setFormat(format);
        }
    return true;
}

// Splits the cell at `o` into `n` cells side by side (`across`) or stacked. When the cell spans
// fewer columns (rows) than that, columns (rows) are inserted after it, and the other cells that
// end where they are inserted grow over them, so the rest of the table keeps its shape.
bool split(QTextTable* t, const Origin& o, int n, bool across)
{
    if (n < 2)
        return false; // one piece is the cell as it is
    QTextTableCell cell = t->cellAt(o.row, o.column);
    const QTextCharFormat format = cell.format();
    const int start = across ? o.column : o.row;
    const int span = across ? cell.columnSpan() : cell.rowSpan();
    if (span < n) {
        const int added = n - span;
        const int at = start + span;
        QList<Origin> ending;
        const int others = across ? t->rows() : t->columns();
        for (int i = 0; i < others; ++i) {
            const QTextTableCell x = across ? t->cellAt(i, at - 1) : t->cellAt(at - 1, i);
            const bool endsHere = across ? x.column() + x.columnSpan() == at : x.row() + x.rowSpan() == at;
            const Origin xo{x.row(), x.column()};
            if (!endsHere)
                continue; // it reaches over the new lines by itself
            if (std::none_of(ending.cbegin(), ending.cend(),
                             [&](const Origin& e) { return e.row == xo.row && e.column == xo.column; }))
                ending.append(xo);
        }
        if (across)
            insertColumns(t, at, added);
        else
            t->insertRows(at, added);
        for (const Origin& e : ending) {
            const QTextTableCell x = t->cellAt(e.row, e.column);
            t->mergeCells(e.row, e.column, x.rowSpan() + (across ? 0 : added), x.columnSpan() + (across ? added : 0));
        }
        cell = t->cellAt(o.row, o.column);
    }
    const int rs = cell.rowSpan(), cs = cell.columnSpan();
    const int total = across ? cs : rs;
    // The pieces share the span evenly, the first ones taking what does not divide.
    t->splitCell(o.row, o.column, 1, 1);
    int from = start;
    for (int piece = 0; piece < n; ++piece) {
        const int size = total / n + (piece < total % n ? 1 : 0);
        const int r = across ? o.row : from;
        const int c = across ? from : o.column;
        const int pr = across ? rs : size;
        const int pc = across ? size : cs;
        if (pr > 1 || pc > 1)
            t->mergeCells(r, c, pr, pc);
        t->cellAt(r, c).setFormat(format);
        from += size;
    }
    return true;
}

TableResult splitCells(QTextTable* t, const Rect& rect, int n, bool across)
{
    if (n < 1 || n > kMaxLines)
        return TableResult::Refused;
    const qint64 lines = (across ? t->columns() : t->rows()) + qint64(n - 1) * (across ? rect.columns : rect.rows);
    if (lines * (across ? t->rows() : t->columns()) > kMaxTableCells)
        return TableResult::Refused;
    QList<Origin> cells = origins(t, rect);
    // From the far end back: inserting lines after one cell then never moves a cell still to do.
    std::stable_sort(cells.begin(), cells.end(), [across](const Origin& a, const Origin& b) {
        return across ? a.column > b.column : a.row > b.row;
    });
    bool changed = false;
    for (const Origin& o : cells)
        changed = split(t, o, n, across) || changed;
    return changed ? TableResult::Done : TableResult::NothingToDo;
}

TableResult setCellProperty(QTextTable* t, const Rect& rect, const std::function<void(QTextTableCellFormat&)>& change)
{
    for (const Origin& o : origins(t, rect)) {
        QTextTableCell cell = t->cellAt(o.row, o.column);
        QTextTableCellFormat f = cell.format().toTableCellFormat();
        change(f);
        cell.setFormat(f);
    }
    return TableResult::Done;
}

TableResult borderColour(QTextTable* t, const Rect& rect, const QColor& colour)
{
    return setCellProperty(t, rect, [&](QTextTableCellFormat& f) {
        if (colour.isValid()) {
            f.setBorderBrush(colour);
        } else {
            // No colour of its own: the cell falls back to the table's.
            for (auto p : {QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellBottomBorderBrush,
                           QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellRightBorderBrush})
                f.clearProperty(p);
        }
    });
}

TableResult borderSize(QTextTable* t, int width)
{
    if (width < 0 || width > kMaxBorder)
        return TableResult::Refused;
    const Rect all{0, 0, t->rows(), t->columns()};
    setCellProperty(t, all, [width](QTextTableCellFormat& f) { f.setBorder(width); });
    QTextTableFormat format = t->format();
    format.setCellSpacing(-width);
    t->setFormat(format);
    return TableResult::Done;
}

TableResult run(QTextTable* t, const Rect& rect, TableCommand command, int count)
{
    switch (command) {
    case TableCommand::InsertRowAbove:
    case TableCommand::InsertRowBelow:
    case TableCommand::InsertColumnLeft:
    case TableCommand::InsertColumnRight:
        return insertLine(t, rect, command);
    case TableCommand::DeleteRows:
        if (rect.rows >= t->rows()) {
            deleteTable(t);
            return TableResult::TableDeleted;
        }
        t->removeRows(rect.row, rect.rows);
        removeEmptyLines(t);
        return TableResult::Done;
    case TableCommand::DeleteColumns:
        if (rect.columns >= t->columns()) {
            deleteTable(t);
            return TableResult::TableDeleted;
        }
        removeColumns(t, rect.column, rect.columns);
        removeEmptyLines(t);
        return TableResult::Done;
    case TableCommand::MergeCells:
        if (rect.rows == 1 && rect.columns == 1)
            return TableResult::NothingToDo;
        t->mergeCells(rect.row, rect.column, rect.rows, rect.columns);
        removeEmptyLines(t);
        return TableResult::Done;
    case TableCommand::UnmergeRows:
    case TableCommand::UnmergeColumns:
    case TableCommand::UnmergeRowsAndColumns: {
        const bool byRows = command != TableCommand::UnmergeColumns;
        const bool byColumns = command != TableCommand::UnmergeRows;
        bool changed = false;
        for (const Origin& o : origins(t, rect))
            changed = unmerge(t, o, byRows, byColumns) || changed;
        return changed ? TableResult::Done : TableResult::NothingToDo;
    }
    case TableCommand::SplitIntoColumns:
        return splitCells(t, rect, count, true);
    case TableCommand::SplitIntoRows:
        return splitCells(t, rect, count, false);
    case TableCommand::AlignTop:
    case TableCommand::AlignMiddle:
    case TableCommand::AlignBottom: {
        const auto alignment = command == TableCommand::AlignTop      ? QTextCharFormat::AlignTop
                               : command == TableCommand::AlignMiddle ? QTextCharFormat::AlignMiddle
                                                                      : QTextCharFormat::AlignBottom;
        return setCellProperty(t, rect, [alignment](QTextTableCellFormat& f) { f.setVerticalAlignment(alignment); });
    }
    case TableCommand::BorderRed:
        return borderColour(t, rect, TableBorderColour(0));
    case TableCommand::BorderGreen:
        return borderColour(t, rect, TableBorderColour(1));
    case TableCommand::BorderYellow:
        return borderColour(t, rect, TableBorderColour(2));
    case TableCommand::BorderNone:
        return borderColour(t, rect, QColor());
    case TableCommand::BorderSize:
        return borderSize(t, count);
    }
    return TableResult::NothingToDo;
}

} // namespace

QColor TableBorderColour(int index)
{
    switch (index) {
    case 1:
        return QColor(0, 255, 0);
    case 2:
        return QColor(255, 255, 0);
    case 3:
        return QColor(0, 0, 0);
    default:
        return QColor(255, 0, 0);
    }
}

TableInsertion InsertTable(QTextCursor& cursor, const TableSettings& s, int language)
{
    TableInsertion result;
    const bool valid = s.rows >= 1 && s.rows <= kMaxLines && s.columns >= 1 && s.columns <= kMaxLines &&
                       s.borderWidth >= 0 && s.borderWidth <= kMaxBorder && s.cellWidth >= 1 &&
                       s.cellWidth <= kMaxCellWidth && s.borderColour >= 0 && s.borderColour <= 3;
    if (cursor.isNull() || !valid || tablesAround(cursor) + 1 > kMaxTableNesting) {
        result.failure = UiText("table.insertFailed", language);
        return result;
    }
    QTextTableFormat format;
    format.setBackground(QColor(0, 0, 0));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QColor(0, 0, 0));
    format.setBorder(0);
    format.setMargin(0);
    format.setPadding(0);
    // Negative spacing lays each cell's border over its neighbour's: one line of the border width.
    format.setCellSpacing(-s.borderWidth);
    format.setCellPadding(0);
    format.setColumnWidthConstraints(QList<QTextLength>(s.columns, QTextLength(QTextLength::FixedLength, s.cellWidth)));

    QTextTableCellFormat cellFormat;
    cellFormat.setBackground(QColor(0, 0, 0));
    cellFormat.setBorder(s.borderWidth);
    cellFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    cellFormat.setBorderBrush(TableBorderColour(s.borderColour));
    cellFormat.setPadding(0);

    cursor.beginEditBlock();
    QTextTable* t = cursor.insertTable(s.rows, s.columns, format);
    if (t) {
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.columns; ++c)
                t->cellAt(r, c).setFormat(cellFormat);
    }
    cursor.endEditBlock();
    if (!t) {
        result.failure = UiText("table.insertFailed", language);
        return result;
    }
    result.table = t;
    return result;
}

bool TableCommandTakesCount(TableCommand command)
{
    return command == TableCommand::SplitIntoColumns || command == TableCommand::SplitIntoRows ||
           command == TableCommand::BorderSize;
}

TableResult RunTableCommand(QTextCursor& cursor, TableCommand command, int count)
{
    if (cursor.isNull())
        return TableResult::NotInTable;
    QTextTable* t = commandTable(cursor);
    if (!t)
        return TableResult::NotInTable;
    const Rect rect = selectedRect(t, cursor);
    QTextCursor edit(t->document());
    edit.beginEditBlock();
    const TableResult result = run(t, rect, command, count);
    edit.endEditBlock();
    return result;
}

int TableCountFromText(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace qv
