/*
 * Checks table insertion and every table command on a QTextDocument with no editor around it. A
 * Fixture builds a paragraph, a 3 × 4 table whose cells hold their names, and a closing paragraph,
 * then runs a command on a cursor from an anchor cell to a caret cell. Results are turned into
 * strings: grid shows which cell covers each place, texts lists cell contents, and snapshot
 * records the whole document. Comparing a snapshot taken before a command with one taken after a
 * single undo shows the command was one undo step and undoing it restores the table exactly. The
 * same snapshots show tables and nested tables surviving SaveDocument and LoadDocument.
 */
#include "editors/documentformat.h"
#include "editors/nesting.h"
#include "editors/tablecommands.h"
#include "store/uitext.h"

#include <QBrush>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using namespace qv;

namespace {

// The column gives a letter and the row a 1-based number: row 1, column 2 gives "C2".
QString cellName(int row, int column)
{
    return QChar(u'A' + column) + QString::number(row + 1);
}

// Turns a property value into text two values can be compared by. A brush gives its style number
// and ARGB colour, a list of column widths gives type:value pairs, and a double goes through
// QString::number, so 1.0 prints as "1".
QString describe(const QVariant& v)
{
    if (v.typeId() == QMetaType::QBrush) {
        const QBrush b = v.value<QBrush>();
        return QStringLiteral("brush(%1 %2)").arg(int(b.style())).arg(b.color().name(QColor::HexArgb));
    }
    if (v.typeId() == QMetaType::QColor)
        return v.value<QColor>().name(QColor::HexArgb);
    if (v.typeId() == QMetaType::QVariantList) { // column widths
        QStringList out;
        for (const QVariant& x : v.toList())
            out << QStringLiteral("%1:%2")
                       .arg(int(x.value<QTextLength>().type()))
                       .arg(x.value<QTextLength>().rawValue());
        return out.join(u',');
    }
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble());
    return v.toString();
}

// Every property of a format but the document's object number, which a new object may change.
QString describe(const QTextFormat& f)
{
    QStringList out;
    const auto props = f.properties();
    // properties() returns a map ordered by key, so equal formats always give the same text. Keys
    // are printed in hex.
    for (auto it = props.cbegin(); it != props.cend(); ++it)
        if (it.key() != QTextFormat::ObjectIndex)
            out << QStringLiteral("%1=%2").arg(it.key(), 0, 16).arg(describe(it.value()));
    return out.join(u' ');
}

// Only frames directly under the root are searched, so a table inside a cell is not found. The
// result is null once the table has been deleted.
QTextTable* firstTable(QTextDocument& doc)
{
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            return t;
    return nullptr;
}

QString cellText(const QTextTableCell& cell)
{
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar::ParagraphSeparator, u'/');
}

// Which cell covers each place, named by the place its cell starts at: "A1 A1 C1|..." says that
// the first cell spans two columns.
QString grid(QTextTable* t)
{
    QStringList rows;
    for (int r = 0; r < t->rows(); ++r) {
        QStringList row;
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            row << cellName(cell.row(), cell.column());
        }
        rows << row.join(u' ');
    }
    return rows.join(u'|');
}

// The texts of the cells in reading order, "-" for an empty cell.
QString texts(QTextTable* t)
{
    QStringList out;
    // A cell is listed only at the place where it starts, so a cell that spans several places
    // appears once.
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                out << (cellText(cell).isEmpty() ? QStringLiteral("-") : cellText(cell));
        }
    return out.join(u' ');
}

// The whole document as a comparison sees it: text, table shape, every cell's place, spans, text
// and format, and the table's format.
QString snapshot(QTextDocument& doc)
{
    QStringList out{doc.toPlainText()};
    for (QTextFrame* f : doc.rootFrame()->childFrames()) {
        auto* t = qobject_cast<QTextTable*>(f);
        if (!t)
            continue;
        out << QStringLiteral("table %1x%2 %3").arg(t->rows()).arg(t->columns()).arg(describe(t->format()));
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() == r && cell.column() == c)
                    out << QStringLiteral("%1 %2x%3 [%4] %5")
                               .arg(cellName(r, c))
                               .arg(cell.rowSpan())
                               .arg(cell.columnSpan())
                               .arg(cellText(cell), describe(cell.format()));
            }
    }
    return out.join(u'\n');
}

// A document of one paragraph, a 3 × 4 table whose cells hold their names, and a paragraph after.
struct Fixture
{
    QTextDocument doc;
    QTextTable* table = nullptr;

    // The default settings give 3 rows, 4 columns, border 1, cell width 60 and colour index 0.
    explicit Fixture(const TableSettings& settings = {3, 4, 1, 60, 0})
    {
        // The editor's defaults are applied before anything is inserted, so text and table formats
        // match what the editor makes.
        ApplyEditorDefaults(&doc);
        QTextCursor c(&doc);
        c.insertText(QStringLiteral("before"));
        // InsertTable leaves the caret in the first cell, so the text after the table is only
        // placed once the cursor has been moved to the document's end.
        table = InsertTable(c, settings, 1).table;
        for (int r = 0; r < table->rows(); ++r)
            for (int col = 0; col < table->columns(); ++col)
                table->cellAt(r, col).firstCursorPosition().insertText(cellName(r, col));
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("after"));
        // Building the fixture must not be undoable: the tests expect no undo step left once a
        // command's one step has been undone.
        doc.clearUndoRedoStacks();
    }

    // A cursor with its anchor in one cell and its position in another.
    QTextCursor select(int anchorRow, int anchorColumn, int row, int column)
    {
        // With the anchor and position in different cells of one table, Qt treats the selection as
        // the rectangle of cells between them.
        QTextCursor c = table->cellAt(anchorRow, anchorColumn).firstCursorPosition();
        c.setPosition(table->cellAt(row, column).firstCursorPosition().position(), QTextCursor::KeepAnchor);
        return c;
    }

    // Rows are given before columns here, while the data tables give QPoint as (column, row).
    TableResult run(TableCommand command, int anchorRow, int anchorColumn, int row, int column, int count = 0)
    {
        QTextCursor c = select(anchorRow, anchorColumn, row, column);
        return RunTableCommand(c, command, count);
    }
};

} // namespace

class TestTableCommands : public QObject
{
    Q_OBJECT
private slots:
    void newTableHasTheDialogsProperties_data();
    void newTableHasTheDialogsProperties();
    void insertionThatCannotBeMadeIsRefused();
    void commandReshapesTheTable_data();
    void commandReshapesTheTable();
    void unmergeUndoesAMerge_data();
    void unmergeUndoesAMerge();
    void insertedLinesLookLikeTheirNeighbours();
    void cellPropertiesSkipCoveredPlaces();
    void borderSizeSetsTheWholeTable();
    void countsOutOfRangeAndCaretsOutsideTablesChangeNothing();
    void tablesFromElsewhereAndNestedTables();
    void tablesSurviveTheStoredFormat();
};

// Colour indexes 0 to 3 give red, green, yellow and black borders. Width 0 still carries a red
// brush.
void TestTableCommands::newTableHasTheDialogsProperties_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("colour");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("no border") << 0 << 0 << QColor(255, 0, 0);
    QTest::newRow("one red") << 1 << 0 << QColor(255, 0, 0);
    QTest::newRow("two green") << 2 << 1 << QColor(0, 255, 0);
    QTest::newRow("five yellow") << 5 << 2 << QColor(255, 255, 0);
    QTest::newRow("black") << 20 << 3 << QColor(0, 0, 0);
}

void TestTableCommands::newTableHasTheDialogsProperties()
{
    QFETCH(int, width);
    QFETCH(int, colour);
    QFETCH(QColor, expected);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("x"));
    // A TableInsertion holds the new table or, on refusal, a failure message.
    const TableInsertion done = InsertTable(c, {3, 4, width, 80, colour}, 1);
    QVERIFY(done.failure.isEmpty());
    QTextTable* t = done.table;
    QVERIFY(t);
    QCOMPARE(t->rows(), 3);
    QCOMPARE(t->columns(), 4);
    QCOMPARE(c.currentTable(), t); // the caret waits in the first cell
    // The whole insertion goes in one undo. After redo the table is looked up again rather than
    // through the pointer held before the undo.
    doc.undo();                    // the table goes as one step
    QCOMPARE(doc.toPlainText(), QStringLiteral("x"));
    doc.redo();
    t = firstTable(doc);
    QVERIFY(t);

    // The table itself draws no border and no padding. Its spacing is the negative border width,
    // and its columns have the fixed cell width.
    const QTextTableFormat f = t->format();
    QCOMPARE(f.border(), 0.0);
    QCOMPARE(f.cellPadding(), 0.0);
    QCOMPARE(f.cellSpacing(), -qreal(width));
    QCOMPARE(f.background().color(), QColor(0, 0, 0));
    QCOMPARE(f.borderStyle(), QTextFrameFormat::BorderStyle_Solid);
    QCOMPARE(f.columnWidthConstraints(), QList<QTextLength>(4, QTextLength(QTextLength::FixedLength, 80)));
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 4; ++col) {
            const QTextTableCell cell = t->cellAt(r, col);
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            QCOMPARE(cellText(cell), QString());
            QCOMPARE(cf.background().color(), QColor(0, 0, 0));
            QCOMPARE(cf.topBorder(), qreal(width));
            QCOMPARE(cf.leftBorder(), qreal(width));
            QCOMPARE(cf.topBorderBrush().color(), expected);
            QCOMPARE(cf.rightBorderBrush().color(), expected);
            QCOMPARE(cf.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
            QCOMPARE(cf.leftPadding(), 0.0);
            // Two neighbours' borders with the spacing between them make one line of the width.
            QCOMPARE(cf.rightBorder() + f.cellSpacing() + cf.leftBorder(), qreal(width));
            QCOMPARE(cf.bottomBorder() + f.cellSpacing() + cf.topBorder(), qreal(width));
        }
}

void TestTableCommands::insertionThatCannotBeMadeIsRefused()
{
    struct Case
    {
        const char* what;
        TableSettings settings;
    };
    // Each case breaks one setting: 0 rows, 101 columns, border 21 or -1, cell width 0 or 1001,
    // colour index 4.
    const Case cases[] = {
        {"no rows", {0, 4, 1, 60, 0}},     {"101 columns", {2, 101, 1, 60, 0}},
        {"border 21", {2, 4, 21, 60, 0}},  {"negative border", {2, 4, -1, 60, 0}},
        {"cell width 0", {2, 4, 1, 0, 0}}, {"cell width 1001", {2, 4, 1, 1001, 0}},
        {"colour 4", {2, 4, 1, 60, 4}},
    };
    for (const Case& k : cases) {
        Fixture f;
        const QString before = snapshot(f.doc);
        // The refused insertion is tried from inside a cell of the fixture's table.
        QTextCursor c = f.table->cellAt(1, 1).firstCursorPosition();
        const TableInsertion done = InsertTable(c, k.settings, 1);
        QVERIFY2(!done.table, k.what);
        QCOMPARE(done.failure, QStringLiteral("插入表格失败!"));
        // A refusal leaves the document as it was and adds no undo step.
        QCOMPARE(snapshot(f.doc), before);
        QVERIFY(!f.doc.isUndoAvailable());
    }

    // A cursor with no document is refused with the message in the language given: 3 matches
    // UiText for that language, and 2 gives another spelling.
    QTextCursor none;
    QCOMPARE(InsertTable(none, {}, 3).failure, UiText("table.insertFailed", 3));
    QCOMPARE(InsertTable(none, {}, 2).failure, QStringLiteral("插入表格失敗!"));

    // Tables go as deep as a stored document may nest them, and not one deeper.
    QTextDocument doc;
    QTextCursor c(&doc);
    // Each new table goes into the first cell of the one before, one level deeper each time.
    for (int level = 1; level <= kMaxTableNesting; ++level) {
        const TableInsertion done = InsertTable(c, {1, 1, 1, 60, 0}, 1);
        QVERIFY(done.table);
        c = done.table->cellAt(0, 0).firstCursorPosition();
    }
    QCOMPARE(TableNesting(doc), kMaxTableNesting);
    // One level past kMaxTableNesting is refused, and the depth stays at the limit.
    const TableInsertion deeper = InsertTable(c, {1, 1, 1, 60, 0}, 1);
    QVERIFY(!deeper.table);
    QCOMPARE(deeper.failure, QStringLiteral("插入表格失败!"));
    QCOMPARE(TableNesting(doc), kMaxTableNesting);
}

void TestTableCommands::commandReshapesTheTable_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QPoint>("anchor"); // (column, row)
    QTest::addColumn<QPoint>("caret");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("texts");

    const auto row = [](const char* name, TableCommand command, QPoint anchor, QPoint caret, int count,
                        TableResult result, const char* grid, const char* texts) {
        QTest::newRow(name) << int(command) << anchor << caret << count << int(result) << QString::fromUtf8(grid)
                            << QString::fromUtf8(texts);
    };
    const auto done = TableResult::Done;
    using C = TableCommand;
    // A new row at index 1 takes the names of its places in grid, so its change shows only in
    // texts as four "-" between the first and old second rows.
    row("row above", C::InsertRowAbove, {1, 1}, {1, 1}, 0, done, "A1 B1 C1 D1|A2 B2 C2 D2|A3 B3 C3 D3|A4 B4 C4 D4",
        "A1 B1 C1 D1 - - - - A2 B2 C2 D2 A3 B3 C3 D3");
    row("row below a selection", C::InsertRowBelow, {0, 0}, {1, 1}, 0, done,
        "A1 B1 C1 D1|A2 B2 C2 D2|A3 B3 C3 D3|A4 B4 C4 D4", "A1 B1 C1 D1 A2 B2 C2 D2 - - - - A3 B3 C3 D3");
    row("column left", C::InsertColumnLeft, {0, 2}, {0, 2}, 0, done, "A1 B1 C1 D1 E1|A2 B2 C2 D2 E2|A3 B3 C3 D3 E3",
        "- A1 B1 C1 D1 - A2 B2 C2 D2 - A3 B3 C3 D3");
    row("column right", C::InsertColumnRight, {3, 0}, {3, 0}, 0, done, "A1 B1 C1 D1 E1|A2 B2 C2 D2 E2|A3 B3 C3 D3 E3",
        "A1 B1 C1 D1 - A2 B2 C2 D2 - A3 B3 C3 D3 -");
    // Anchor (2,0) and caret (1,1) cover rows 0 and 1, leaving only the old third row.
    row("delete two rows", C::DeleteRows, {2, 0}, {1, 1}, 0, done, "A1 B1 C1 D1", "A3 B3 C3 D3");
    row("delete two columns", C::DeleteColumns, {1, 0}, {2, 2}, 0, done, "A1 B1|A2 B2|A3 B3", "A1 D1 A2 D2 A3 D3");
    // Selecting every row removes the whole table, and the paragraphs on either side remain.
    row("delete all rows", C::DeleteRows, {0, 0}, {3, 2}, 0, TableResult::TableDeleted, "", "");
    row("delete all columns", C::DeleteColumns, {0, 1}, {3, 1}, 0, TableResult::TableDeleted, "", "");
    // Merging the block A1:B2 leaves one cell spanning two rows and two columns. Its text is the
    // four texts, row by row, with the rows as separate paragraphs.
    row("merge a block", C::MergeCells, {0, 0}, {1, 1}, 0, done, "A1 A1 C1 D1|A1 A1 C2 D2|A3 B3 C3 D3",
        "A1 B1/A2 B2 C1 D1 C2 D2 A3 B3 C3 D3");
    row("merge whole rows", C::MergeCells, {0, 1}, {3, 2}, 0, done, "A1 B1 C1 D1|A2 A2 A2 A2",
        "A1 B1 C1 D1 A2 B2 C2 D2/A3 B3 C3 D3");
    row("merge whole columns", C::MergeCells, {1, 0}, {2, 2}, 0, done, "A1 B1 C1|A2 B1 C2|A3 B1 C3",
        "A1 B1 C1/B2 C2/B3 C3 D1 A2 D2 A3 D3");
    row("merge one cell", C::MergeCells, {2, 2}, {2, 2}, 0, TableResult::NothingToDo,
        "A1 B1 C1 D1|A2 B2 C2 D2|A3 B3 C3 D3", "A1 B1 C1 D1 A2 B2 C2 D2 A3 B3 C3 D3");
    // Splitting B1 into 2 columns adds a column to the whole table, and B2 and B3 are widened to
    // span it.
    row("split into 2 columns", C::SplitIntoColumns, {1, 0}, {1, 0}, 2, done,
        "A1 B1 C1 D1 E1|A2 B2 B2 D2 E2|A3 B3 B3 D3 E3", "A1 B1 - C1 D1 A2 B2 C2 D2 A3 B3 C3 D3");
    // Splitting B1:B2 into 3 gives each of those rows two new cells, and B3 spans the three
    // columns.
    row("split a column of cells into 3", C::SplitIntoColumns, {1, 0}, {1, 1}, 3, done,
        "A1 B1 C1 D1 E1 F1|A2 B2 C2 D2 E2 F2|A3 B3 B3 B3 E3 F3", "A1 B1 - - C1 D1 A2 B2 - - C2 D2 A3 B3 C3 D3");
    // Splitting D2 into 2 rows adds a row, and the other cells of row 2 are made to span it.
    row("split into 2 rows", C::SplitIntoRows, {3, 1}, {3, 1}, 2, done,
        "A1 B1 C1 D1|A2 B2 C2 D2|A2 B2 C2 D3|A4 B4 C4 D4", "A1 B1 C1 D1 A2 B2 C2 D2 - A3 B3 C3 D3");
    // A split into 1 row changes nothing and is reported as NothingToDo.
    row("split one row into 1", C::SplitIntoRows, {3, 1}, {3, 1}, 1, TableResult::NothingToDo,
        "A1 B1 C1 D1|A2 B2 C2 D2|A3 B3 C3 D3", "A1 B1 C1 D1 A2 B2 C2 D2 A3 B3 C3 D3");
}

void TestTableCommands::commandReshapesTheTable()
{
    QFETCH(int, command);
    QFETCH(QPoint, anchor);
    QFETCH(QPoint, caret);
    QFETCH(int, count);
    QFETCH(int, result);
    QFETCH(QString, grid);
    QFETCH(QString, texts);
    Fixture f;
    const QString before = snapshot(f.doc);
    // The data's points are (column, row), so y is passed as the row.
    QCOMPARE(int(f.run(TableCommand(command), anchor.y(), anchor.x(), caret.y(), caret.x(), count)), result);
    QTextTable* t = firstTable(f.doc);
    if (result == int(TableResult::TableDeleted)) {
        QVERIFY(!t);
        QCOMPARE(f.doc.toPlainText(), QStringLiteral("before\nafter"));
    } else {
        QVERIFY(t);
        // The leading :: reaches the free function that the fetched variable of the same name
        // hides.
        QCOMPARE(::grid(t), grid);
        if (!texts.isEmpty())
            QCOMPARE(::texts(t), texts);
        // The list of column widths has as many entries as the table has columns.
        QCOMPARE(t->format().columnWidthConstraints().size(), t->columns());
    }
    // One undo step, and undoing it gives back the table exactly.
    const bool changed = result == int(TableResult::Done) || result == int(TableResult::TableDeleted);
    // Only a command that changed something leaves an undo step.
    QCOMPARE(f.doc.isUndoAvailable(), changed);
    f.doc.undo();
    QCOMPARE(snapshot(f.doc), before);
    QVERIFY(!f.doc.isUndoAvailable());
}

void TestTableCommands::unmergeUndoesAMerge_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("grid");
    QTest::newRow("by rows") << int(TableCommand::UnmergeRows) << "A1 A1 A1 D1|A2 A2 A2 D2|A3 B3 C3 D3";
    QTest::newRow("by columns") << int(TableCommand::UnmergeColumns) << "A1 B1 C1 D1|A1 B1 C1 D2|A3 B3 C3 D3";
    QTest::newRow("by rows and columns") << int(TableCommand::UnmergeRowsAndColumns)
                                         << "A1 B1 C1 D1|A2 B2 C2 D2|A3 B3 C3 D3";
}

void TestTableCommands::unmergeUndoesAMerge()
{
    QFETCH(int, command);
    QFETCH(QString, grid);
    Fixture f;
    // The block is given green borders first, so the pieces can be checked for keeping the merged
    // cell's border.
    f.run(TableCommand::BorderGreen, 0, 0, 1, 2);
    QCOMPARE(f.run(TableCommand::MergeCells, 0, 0, 1, 2), TableResult::Done);
    QCOMPARE(::grid(f.table), QStringLiteral("A1 A1 A1 D1|A1 A1 A1 D2|A3 B3 C3 D3"));
    // Only the unmerge is left undoable, so one undo must bring back the merged snapshot.
    f.doc.clearUndoRedoStacks();
    const QString merged = snapshot(f.doc);
    // The caret alone in the merged cell selects it.
    QTextCursor c = f.table->cellAt(1, 1).firstCursorPosition();
    QCOMPARE(RunTableCommand(c, TableCommand(command)), TableResult::Done);
    QCOMPARE(::grid(f.table), grid);
    // The text stays in the first cell; the pieces keep the merged cell's border.
    QCOMPARE(cellText(f.table->cellAt(0, 0)), QStringLiteral("A1 B1 C1/A2 B2 C2"));
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 3; ++col)
            QCOMPARE(f.table->cellAt(r, col).format().toTableCellFormat().leftBorderBrush().color(), QColor(0, 255, 0));
    f.doc.undo();
    QCOMPARE(snapshot(f.doc), merged);
    QVERIFY(!f.doc.isUndoAvailable());
    // Nothing merged, nothing to unmerge.
    c = f.table->cellAt(2, 2).firstCursorPosition();
    // C3 was never merged, so every unmerge command reports NothingToDo.
    QCOMPARE(RunTableCommand(c, TableCommand(command)), TableResult::NothingToDo);
}

// A row or column inserted next to others takes their border colour, vertical alignment and border
// width. The fixed column widths gain one entry of 60.
void TestTableCommands::insertedLinesLookLikeTheirNeighbours()
{
    Fixture f;
    f.run(TableCommand::BorderYellow, 0, 0, 2, 3);
    f.run(TableCommand::AlignBottom, 0, 0, 2, 3);
    f.run(TableCommand::InsertRowBelow, 2, 0, 2, 0);
    f.run(TableCommand::InsertColumnLeft, 0, 0, 0, 0);
    QCOMPARE(f.table->rows(), 4);
    QCOMPARE(f.table->columns(), 5);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            const QTextTableCellFormat cf = f.table->cellAt(r, c).format().toTableCellFormat();
            QCOMPARE(cf.bottomBorderBrush().color(), QColor(255, 255, 0));
            QCOMPARE(cf.verticalAlignment(), QTextCharFormat::AlignBottom);
            QCOMPARE(cf.topBorder(), 1.0);
        }
    QCOMPARE(f.table->format().columnWidthConstraints(),
             QList<QTextLength>(5, QTextLength(QTextLength::FixedLength, 60)));
}

void TestTableCommands::cellPropertiesSkipCoveredPlaces()
{
    struct Case
    {
        TableCommand command;
        // Tells whether a cell format carries the property the command sets.
        std::function<bool(const QTextTableCellFormat&)> set;
    };
    const Case cases[] = {
        {TableCommand::AlignTop, [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignTop; }},
        {TableCommand::AlignMiddle, [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignMiddle; }},
        {TableCommand::AlignBottom, [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignBottom; }},
        {TableCommand::BorderRed,
         [](auto& f) {
             // hasProperty makes sure the red brush was set on the cell, not just a colour read as
             // a default.
             return f.leftBorderBrush().color() == QColor(255, 0, 0) &&
                    f.hasProperty(QTextFormat::TableCellLeftBorderBrush);
         }},
        {TableCommand::BorderGreen, [](auto& f) { return f.topBorderBrush().color() == QColor(0, 255, 0); }},
        {TableCommand::BorderYellow, [](auto& f) { return f.bottomBorderBrush().color() == QColor(255, 255, 0); }},
        {TableCommand::BorderNone,
         [](auto& f) {
             // BorderNone removes all four border brushes from the cell format.
             return !f.hasProperty(QTextFormat::TableCellTopBorderBrush) &&
                    !f.hasProperty(QTextFormat::TableCellBottomBorderBrush) &&
                    !f.hasProperty(QTextFormat::TableCellLeftBorderBrush) &&
                    !f.hasProperty(QTextFormat::TableCellRightBorderBrush);
         }},
    };
    for (const Case& k : cases) {
        // Borders start black so that none of the colour checks already holds before the command.
        Fixture f(TableSettings{3, 4, 1, 60, 3});    // black borders to start with
        f.run(TableCommand::MergeCells, 1, 1, 1, 2); // B2 spans B2:C2
        f.doc.clearUndoRedoStacks();
        const QString before = snapshot(f.doc);
        // The caret in the merged cell's covered place, the anchor on B1: the rectangle is B1:C2.
        QCOMPARE(f.run(k.command, 0, 1, 1, 2), TableResult::Done);
        QCOMPARE(::grid(f.table), QStringLiteral("A1 B1 C1 D1|A2 B2 B2 D2|A3 B3 C3 D3"));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                const QTextTableCell cell = f.table->cellAt(r, c);
                const bool inside = r <= 1 && c >= 1 && c <= 2;
                QCOMPARE(k.set(cell.format().toTableCellFormat()), inside);
            }
        f.doc.undo();
        QCOMPARE(snapshot(f.doc), before);
        QVERIFY(!f.doc.isUndoAvailable());
    }
}

void TestTableCommands::borderSizeSetsTheWholeTable()
{
    Fixture f;
    // The border size applies to the whole table whatever the selection: spacing becomes -3 and
    // every cell's border width 3, while the colour stays red.
    QCOMPARE(f.run(TableCommand::BorderSize, 1, 1, 1, 1, 3), TableResult::Done);
    QCOMPARE(f.table->format().cellSpacing(), -3.0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            const QTextTableCellFormat cf = f.table->cellAt(r, c).format().toTableCellFormat();
            QCOMPARE(cf.topBorder(), 3.0);
            QCOMPARE(cf.rightBorder(), 3.0);
            QCOMPARE(cf.leftBorderBrush().color(), QColor(255, 0, 0));
        }
    f.doc.undo();
    // The size change was one undo step, and undoing it brings back spacing -1 and borders of 1.
    QVERIFY(!f.doc.isUndoAvailable());
    QCOMPARE(f.table->format().cellSpacing(), -1.0);
    QCOMPARE(f.table->cellAt(2, 3).format().toTableCellFormat().topBorder(), 1.0);
    // Size 0 is accepted and gives spacing 0.
    QCOMPARE(f.run(TableCommand::BorderSize, 0, 0, 0, 0, 0), TableResult::Done);
    QCOMPARE(f.table->format().cellSpacing(), 0.0);
}

void TestTableCommands::countsOutOfRangeAndCaretsOutsideTablesChangeNothing()
{
    // Surrounding spaces are ignored, and text that is not a number gives 0.
    QCOMPARE(TableCountFromText(QStringLiteral("3")), 3);
    QCOMPARE(TableCountFromText(QStringLiteral(" 4 ")), 4);
    QCOMPARE(TableCountFromText(QStringLiteral("two")), 0);
    QCOMPARE(TableCountFromText(QString()), 0);

    Fixture f;
    const QString before = snapshot(f.doc);
    const struct
    {
        TableCommand command;
        int count;
    } refused[] = {{TableCommand::SplitIntoColumns, 0},
                   {TableCommand::SplitIntoRows, -2},
                   {TableCommand::SplitIntoRows, 101},
                   {TableCommand::BorderSize, -1},
                   {TableCommand::BorderSize, 21}};
    for (const auto& k : refused)
        QCOMPARE(f.run(k.command, 0, 0, 0, 0, k.count), TableResult::Refused);
    // A refused command leaves the document unchanged.
    QCOMPARE(snapshot(f.doc), before);

    // A split that would make a table bigger than a stored document may hold.
    Fixture wide(TableSettings{100, 100, 1, 60, 0});
    // Splitting all 100 cells of the first row into 20 each would push the table past what a
    // stored document may hold, so the split is refused and the table keeps its 100 columns.
    QCOMPARE(wide.run(TableCommand::SplitIntoColumns, 0, 0, 0, 99, 20), TableResult::Refused);
    QCOMPARE(wide.table->columns(), 100);

    // This cursor sits at the start of "before", outside the table, and every command from tag 1
    // up to kTableCommandCount reports NotInTable.
    QTextCursor outside(&f.doc);
    for (int tag = 1; tag <= kTableCommandCount; ++tag)
        QCOMPARE(RunTableCommand(outside, TableCommand(tag), 2), TableResult::NotInTable);
    QTextCursor none;
    // A cursor with no document is treated the same way.
    QCOMPARE(RunTableCommand(none, TableCommand::MergeCells), TableResult::NotInTable);
    QCOMPARE(snapshot(f.doc), before);
    QVERIFY(!f.doc.isUndoAvailable());
}

void TestTableCommands::tablesFromElsewhereAndNestedTables()
{
    // An imported table may carry widths for only some of its columns, or none at all.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTableFormat format;
    // Widths are given for only the first two of four columns.
    format.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 10), QTextLength(QTextLength::FixedLength, 20)});
    QTextTable* some = c.insertTable(2, 4, format);
    QTextCursor in = some->cellAt(0, 3).firstCursorPosition();
    // Deleting the fourth column, which had no width, keeps the two widths given.
    QCOMPARE(RunTableCommand(in, TableCommand::DeleteColumns), TableResult::Done);
    QCOMPARE(some->columns(), 3);
    QCOMPARE(some->format().columnWidthConstraints().size(), 2);
    in = some->cellAt(0, 0).firstCursorPosition();
    QCOMPARE(RunTableCommand(in, TableCommand::InsertColumnLeft), TableResult::Done);
    // The column inserted at 0 takes the width 10 of the column next to it.
    QCOMPARE(some->format().columnWidthConstraints().value(0).rawValue(), 10.0);
    c.movePosition(QTextCursor::End);
    QTextTable* none = c.insertTable(2, 2);
    in = none->cellAt(1, 1).firstCursorPosition();
    QCOMPARE(RunTableCommand(in, TableCommand::SplitIntoColumns, 2), TableResult::Done);
    QCOMPARE(none->columns(), 3);
    // A table with no widths at all still has none after a split.
    QVERIFY(none->format().columnWidthConstraints().isEmpty());

    // With the caret in a table inside a cell, the commands act on that inner table; a selection
    // that reaches into another cell of the outer table acts on the outer one.
    Fixture f;
    QTextCursor at = f.table->cellAt(1, 1).lastCursorPosition();
    // The inner table goes at the end of cell B2 of the fixture's table.
    QTextTable* inner = InsertTable(at, {2, 2, 1, 30, 0}, 1).table;
    in = inner->cellAt(0, 0).firstCursorPosition();
    QCOMPARE(RunTableCommand(in, TableCommand::InsertRowBelow), TableResult::Done);
    QCOMPARE(inner->rows(), 3);
    QCOMPARE(f.table->rows(), 3);
    // The anchor in outer cell C2 and the position in the inner table reach two cells of the outer
    // table, so the merge joins B2 and C2 there. The inner table keeps its 3 rows.
    in.setPosition(f.table->cellAt(1, 2).firstCursorPosition().position());
    in.setPosition(inner->cellAt(0, 0).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    QCOMPARE(RunTableCommand(in, TableCommand::MergeCells), TableResult::Done);
    QCOMPARE(::grid(f.table), QStringLiteral("A1 B1 C1 D1|A2 B2 B2 D2|A3 B3 C3 D3"));
    QCOMPARE(inner->rows(), 3);
}

// A table reshaped by several commands, with a table nested in one of its cells, is saved and
// loaded, and the loaded snapshot equals the one taken before saving.
void TestTableCommands::tablesSurviveTheStoredFormat()
{
    // Border 2, cell width 70 and colour index 2, so the loaded values can be told from the
    // defaults.
    Fixture f(TableSettings{3, 4, 2, 70, 2});
    f.run(TableCommand::MergeCells, 0, 0, 1, 1);
    f.run(TableCommand::SplitIntoRows, 2, 3, 2, 3, 3);
    f.run(TableCommand::AlignMiddle, 2, 0, 2, 1);
    f.run(TableCommand::BorderNone, 2, 2, 2, 2);
    f.run(TableCommand::BorderRed, 0, 3, 0, 3);
    f.run(TableCommand::BorderSize, 0, 0, 0, 0, 4);
    // A table in a cell keeps its own properties too.
    QTextCursor inner = f.table->cellAt(2, 0).lastCursorPosition();
    // The inner table has no border and colour index 3.
    QVERIFY(InsertTable(inner, {1, 2, 0, 30, 3}, 1).table);
    const QString before = snapshot(f.doc);

    QTextDocument loaded;
    QString error;
    QVERIFY2(LoadDocument(SaveDocument(f.doc), &loaded, &error), qPrintable(error));
    QCOMPARE(snapshot(loaded), before);
    QTextTable* t = firstTable(loaded);
    QVERIFY(t);
    // The spacing of -4 set by BorderSize survives the round trip.
    QCOMPARE(t->format().cellSpacing(), -4.0);
    QCOMPARE(t->cellAt(0, 0).rowSpan(), 2);
    QCOMPARE(t->format().columnWidthConstraints(), QList<QTextLength>(4, QTextLength(QTextLength::FixedLength, 70)));
    QCOMPARE(t->cellAt(2, 2).format().hasProperty(QTextFormat::TableCellTopBorderBrush), false);
    QCOMPARE(t->cellAt(0, 3).format().toTableCellFormat().topBorderBrush().color(), QColor(255, 0, 0));
    QCOMPARE(t->cellAt(3, 0).format().toTableCellFormat().verticalAlignment(), QTextCharFormat::AlignMiddle);
    // Nesting 2 shows the inner table was loaded inside its cell.
    QCOMPARE(TableNesting(loaded), 2);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, not a widget application.
QTEST_GUILESS_MAIN(TestTableCommands)
#include "test_tablecommands.moc"
