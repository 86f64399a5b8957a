// Tables as the operator makes them (the table dialog, text typed into the cells, cells merged
// from the table menu, or a web page's border="1") on the pages the card receives: every line the
// editor shows is lit on the page, whole and at its width, whatever the cells hold.
#include "editors/documentformat.h"
#include "editors/htmlimport.h"
#include "editors/pagelayout.h"
#include "editors/tablecommands.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kYellow = qRgb(255, 255, 0);

// One line of a grid: `along` Horizontal is a row band y .. y + bw - 1 from x0 to x1, Vertical a
// column band x .. x + bw - 1 from y0 to y1 (ends inclusive).
struct Segment
{
    Qt::Orientation along;
    int at;
    int from;
    int to;
};

// What a cell holds: text of a pixel size, or a yellow picture that fills the cell to its edges.
struct CellContent
{
    QString text;
    int pixels = 16;
    bool fill = false;
};

// A table case: the dialog's settings, the text of each cell (row by row), cells to merge as
// (row, column, rows, columns), and the card it is drawn on.
struct TableCase
{
    int rows;
    int columns;
    int bw;
    int cellWidth;
    QList<CellContent> cells; // cycled over the cells
    QList<QRect> merges;      // x = column, y = row, width = columns, height = rows
    QSize card;
};

} // namespace

Q_DECLARE_METATYPE(TableCase)

namespace {

QString ascii(const QImage& page)
{
    QString s;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            s += p == kBlack ? u'.' : p == kGreen ? u'#' : p == kRed ? u'r' : p == kYellow ? u'y' : u'?';
        }
        s += u'\n';
    }
    return s;
}

// The content height a cell's content takes, from what it holds.
int contentHeight(const CellContent& c)
{
    return c.pixels;
}

// Builds the table as the operator does: the dialog's table with green lines, then text typed
// into each cell, then the merges from the table menu. Returns the table.
QTextTable* buildTable(QTextDocument* doc, const TableCase& t, int contentWidth)
{
    qv::ApplyEditorDefaults(doc);
    QTextCursor cursor(doc);
    const qv::TableSettings settings{t.rows, t.columns, t.bw, t.cellWidth, 1};
    QTextTable* table = qv::InsertTable(cursor, settings, 1).table;
    if (!table)
        return nullptr;
    QImage picture(contentWidth, t.cells.first().pixels, QImage::Format_RGB32);
    picture.fill(kYellow);
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("qv://fill.png")), picture);
    int k = 0;
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.columns; ++c, ++k) {
            const CellContent& content = t.cells.at(k % t.cells.size());
            QTextCursor at = table->cellAt(r, c).firstCursorPosition();
            if (content.fill) {
                QTextImageFormat image;
                image.setName(QStringLiteral("qv://fill.png"));
                image.setWidth(contentWidth);
                image.setHeight(content.pixels);
                at.insertImage(image);
                continue;
            }
            QTextCharFormat f = at.charFormat();
            f.setFontPointSize(content.pixels * 0.75);
            f.setForeground(QColor(kRed));
            at.insertText(content.text, f);
        }
    }
    for (const QRect& m : t.merges) {
        QTextCursor select = table->cellAt(m.y(), m.x()).firstCursorPosition();
        select.setPosition(table->cellAt(m.bottom(), m.right()).firstCursorPosition().position(),
                           QTextCursor::KeepAnchor);
        if (qv::RunTableCommand(select, qv::TableCommand::MergeCells) != qv::TableResult::Done)
            return nullptr;
    }
    return table;
}

} // namespace

class TestPageTables : public QObject
{
    Q_OBJECT
private slots:
    void dialogTablesKeepEveryLine_data();
    void dialogTablesKeepEveryLine();
    void webTableKeepsItsLinesInTheTextColour();
};

void TestPageTables::dialogTablesKeepEveryLine_data()
{
    QTest::addColumn<TableCase>("table");
    const CellContent small{QStringLiteral("8"), 12};
    const CellContent big{QStringLiteral("国W"), 16};
    // A picture takes a line as high as the cell's text would (16 LEDs): it fills the cell.
    const CellContent fill{{}, 16, true};
    // The editor's columns: a column of the dialog's width w holds w - 2 bw of content.
    for (const int bw : {1, 2}) {
        QTest::addRow("1x1, bw %d, 64x16", bw) << TableCase{1, 1, bw, 40, {small}, {}, QSize(64, 16)};
        QTest::addRow("1x1 filled to its edges, bw %d, 64x32", bw)
            << TableCase{1, 1, bw, 40, {fill}, {}, QSize(64, 32)};
        QTest::addRow("2x2, bw %d, 128x32", bw) << TableCase{2, 2, bw, 40, {small}, {}, QSize(128, 32)};
        QTest::addRow("2x2 text touching its edges, bw %d, 256x64", bw)
            << TableCase{2, 2, bw, 32 + 2 * bw, {CellContent{QStringLiteral("国国"), 16}}, {}, QSize(256, 64)};
        QTest::addRow("2x2 filled, bw %d, 256x64", bw) << TableCase{2, 2, bw, 30, {fill}, {}, QSize(256, 64)};
        QTest::addRow("2x2 top row merged, bw %d, 128x32", bw)
            << TableCase{2, 2, bw, 40, {small}, {QRect(0, 0, 2, 1)}, QSize(128, 32)};
        QTest::addRow("2x3 column merged, text and fill, bw %d, 256x64", bw)
            << TableCase{2, 3, bw, 60, {big, fill}, {QRect(1, 0, 1, 2)}, QSize(256, 64)};
        QTest::addRow("3x3 corner merged, bw %d, 256x64", bw)
            << TableCase{3, 3, bw, 50, {big}, {QRect(1, 1, 2, 2)}, QSize(256, 64)};
    }
}

void TestPageTables::dialogTablesKeepEveryLine()
{
    QFETCH(TableCase, table);
    const int bw = table.bw;
    const int content = table.cellWidth - 2 * bw; // what a column holds between its lines
    const int pitchX = content + bw;
    QTextDocument doc;
    QTextTable* made = buildTable(&doc, table, content);
    QVERIFY(made);

    // Row heights from what the cells hold: a row is as high as its tallest line.
    QList<int> lineY{0};
    for (int r = 0; r < table.rows; ++r) {
        int h = 0;
        for (int c = 0; c < table.columns; ++c)
            h = std::max(h, contentHeight(table.cells.at((r * table.columns + c) % table.cells.size())));
        lineY.append(lineY.last() + bw + h);
    }
    const int right = table.columns * pitchX; // left edge of the right-hand line
    const int bottom = lineY.last();
    QVERIFY2(bottom + bw <= table.card.height() && right + bw <= table.card.width(), "case does not fit its card");

    // The lines the editor shows: all outer lines, and the inner lines no merged cell covers.
    auto covered = [&](int row, int column) { // the cell at (row, column) is part of a merge
        for (const QRect& m : table.merges)
            if (m.contains(column, row))
                return m;
        return QRect(column, row, 1, 1);
    };
    QList<Segment> lines;
    for (int r = 0; r <= table.rows; ++r)
        for (int c = 0; c < table.columns; ++c) {
            const bool inner = r > 0 && r < table.rows && covered(r, c) == covered(r - 1, c);
            if (!inner)
                lines.append({Qt::Horizontal, lineY[r], c * pitchX, (c + 1) * pitchX + bw - 1});
        }
    for (int c = 0; c <= table.columns; ++c)
        for (int r = 0; r < table.rows; ++r) {
            const bool inner = c > 0 && c < table.columns && covered(r, c) == covered(r, c - 1);
            if (!inner)
                lines.append({Qt::Vertical, c * pitchX, lineY[r], lineY[r + 1] + bw - 1});
        }

    qv::PageSettings settings;
    settings.width = table.card.width();
    settings.height = table.card.height();
    qv::PageLayout layout(doc, settings);
    QVERIFY(layout.layout());
    QCOMPARE(layout.pageCount(), 1);
    const QImage page = layout.renderPage(0, qv::OffsetRule::LastPage);
    const QString picture = ascii(page);

    QImage expected(page.size(), QImage::Format_RGB32);
    expected.fill(kBlack);
    for (const Segment& s : lines)
        for (int i = s.from; i <= s.to; ++i)
            for (int w = 0; w < bw; ++w) {
                const int x = s.along == Qt::Horizontal ? i : s.at + w;
                const int y = s.along == Qt::Horizontal ? s.at + w : i;
                QVERIFY2(page.pixel(x, y) == kGreen,
                         qPrintable(QStringLiteral("line gap at %1,%2\n%3").arg(x).arg(y).arg(picture)));
                expected.setPixel(x, y, kGreen);
            }
    // Nothing else is green (no line drawn twice, off its place or wider), and the cells' contents
    // keep to the cells: text red, pictures yellow, no shade of anything.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            QVERIFY2(p == kBlack || p == kRed || p == kGreen || p == kYellow,
                     qPrintable(QStringLiteral("shade %1 at %2,%3").arg(p, 0, 16).arg(x).arg(y)));
            QVERIFY2((p == kGreen) == (expected.pixel(x, y) == kGreen),
                     qPrintable(QStringLiteral("stray line at %1,%2\n%3").arg(x).arg(y).arg(picture)));
            if (p == kRed || p == kYellow)
                QVERIFY2(x > 0 && x < right && y > 0 && y < bottom,
                         qPrintable(QStringLiteral("content outside the table at %1,%2").arg(x).arg(y)));
        }
    // The stream and the preview draw the same page.
    QCOMPARE(qv::RenderPages(doc, settings, qv::OffsetRule::LastPage).value(0), page);
}

void TestPageTables::webTableKeepsItsLinesInTheTextColour()
{
    // A web page's table with border="1": an outer line and a line round every cell, one LED
    // wide. On the page they are drawn in the text colour (a page has no grey LEDs), all of them.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("table.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Lower-case letters: no stroke of theirs is as long as the shortest line.
    file.write("<html><body><table border=\"1\"><tr><td>ac</td><td>ace</td></tr>"
               "<tr><td>oa</td><td>ss</td></tr></table></body></html>");
    file.close();
    QTextDocument doc;
    const qv::HtmlImport imported = qv::ImportHtmlFile(path, &doc);
    QCOMPARE(imported.status, qv::HtmlImport::Imported);

    qv::PageSettings settings;
    settings.width = 128;
    settings.height = 64;
    qv::PageLayout layout(doc, settings);
    QVERIFY(layout.layout());
    QCOMPARE(layout.pageCount(), 1);
    const QImage page = layout.renderPage(0, qv::OffsetRule::LastPage);
    QString picture;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            picture += page.pixel(x, y) == kBlack ? u'.' : page.pixel(x, y) == kRed ? u'r' : u'?';
        picture += u'\n';
    }
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            QVERIFY2(page.pixel(x, y) == kBlack || page.pixel(x, y) == kRed,
                     qPrintable(QStringLiteral("not an LED colour at %1,%2\n%3").arg(x).arg(y).arg(picture)));

    // Lines are the red rows and columns that run unbroken for at least 12 LEDs: the outer frame
    // gives two of each, and each of the four cells two more (the cells stand apart by the
    // page's cell spacing), six of each in all, each one LED wide.
    auto runs = [&](Qt::Orientation along) {
        QList<int> found;
        const int count = along == Qt::Horizontal ? page.height() : page.width();
        const int length = along == Qt::Horizontal ? page.width() : page.height();
        for (int i = 0; i < count; ++i) {
            int run = 0, best = 0;
            for (int j = 0; j < length; ++j) {
                const QRgb p = along == Qt::Horizontal ? page.pixel(j, i) : page.pixel(i, j);
                run = p == kRed ? run + 1 : 0;
                best = std::max(best, run);
            }
            if (best >= 12)
                found.append(i);
        }
        return found;
    };
    const QList<int> rows = runs(Qt::Horizontal);
    const QList<int> columns = runs(Qt::Vertical);
    QVERIFY2(rows.size() == 6, qPrintable(QStringLiteral("%1 rows\n%2").arg(rows.size()).arg(picture)));
    QVERIFY2(columns.size() == 6, qPrintable(QStringLiteral("%1 columns\n%2").arg(columns.size()).arg(picture)));
    // The outer frame starts on the page's first row and column and is closed on all four sides.
    QCOMPARE(rows.first(), 0);
    QCOMPARE(columns.first(), 0);
    for (int x = columns.first(); x <= columns.last(); ++x) {
        QCOMPARE(page.pixel(x, rows.first()), kRed);
        QCOMPARE(page.pixel(x, rows.last()), kRed);
    }
    for (int y = rows.first(); y <= rows.last(); ++y) {
        QCOMPARE(page.pixel(columns.first(), y), kRed);
        QCOMPARE(page.pixel(columns.last(), y), kRed);
    }
}

QTEST_MAIN(TestPageTables)
#include "test_pagetables.moc"
