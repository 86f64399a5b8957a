#include "editors/documentformat.h"
#include "editors/pagelayout.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace {

// Paragraphs of "宋体" 12 pt (16 LEDs) text, the editors' default style.
void setParagraphs(QTextDocument* doc, const QStringList& paragraphs)
{
    qv::ApplyEditorDefaults(doc);
    QTextCursor c(doc);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i)
            c.insertBlock();
        c.insertText(paragraphs[i]);
    }
}

qv::PageSettings card(int w, int h)
{
    qv::PageSettings s;
    s.width = w;
    s.height = h;
    return s;
}

int litPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) != qRgb(0, 0, 0);
    return n;
}

// Bounding box of the lit pixels.
QRect inkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                box |= QRect(x, y, 1, 1);
    return box;
}

const QRgb kGreen = qRgb(0, 255, 0);

// A line of text of `textPixels` LEDs (none at 0) over a table as the table dialog makes it:
// `bw` wide green cell borders overlapping by cell spacing -bw, no padding, 20-LED columns, and
// an "8" of `cellPixels` LEDs in every cell.
void tableDocument(QTextDocument* doc, int textPixels, int bw, int cellPixels, int rows = 2, int columns = 2)
{
    qv::ApplyEditorDefaults(doc);
    QTextCursor c(doc);
    if (textPixels > 0) {
        QTextCharFormat text;
        text.setFontPointSize(textPixels * 0.75);
        c.insertText(QStringLiteral("国国"), text);
    }
    QTextTableFormat format;
    format.setBorder(bw);
    format.setCellSpacing(-bw);
    format.setCellPadding(0);
    format.setBorderBrush(QColor(0, 255, 0));
    format.setColumnWidthConstraints(QList<QTextLength>(columns, QTextLength(QTextLength::FixedLength, 20)));
    QTextTable* table = c.insertTable(rows, columns, format);
    QTextCharFormat cell;
    cell.setFontPointSize(cellPixels * 0.75);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < columns; ++k)
            table->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("8"), cell);
}

// Rows (or columns) of `image` that are green from `from` to `to` inclusive along the other axis.
QList<int> greenLines(const QImage& image, Qt::Orientation along, int from, int to)
{
    QList<int> lines;
    const int count = along == Qt::Horizontal ? image.height() : image.width();
    for (int i = 0; i < count; ++i) {
        bool all = true;
        for (int j = from; j <= to && all; ++j)
            all = (along == Qt::Horizontal ? image.pixel(j, i) : image.pixel(i, j)) == kGreen;
        if (all)
            lines.append(i);
    }
    return lines;
}

} // namespace

class TestPageLayout : public QObject
{
    Q_OBJECT
private slots:
    void verticalOffset_data();
    void verticalOffset();
    void normalModeCountsPages_data();
    void normalModeCountsPages();
    void trailingEmptyLinesMakeNoPage_data();
    void trailingEmptyLinesMakeNoPage();
    void pagesCutNoRowAndBleedNothing();
    void drawnWithoutAntialiasing();
    void singleLineWidensByCardWidths();
    void singleLineRefusesLineBreaksUnlessTheCardIsTall();
    void alignmentPlacesContent();
    void marginsMoveContentAndMayBeNegative();
    void bigPicturesAreScaledToThePage();
    void tenThousandParagraphs();
    void tableBordersAreSolidLines_data();
    void tableBordersAreSolidLines();
    void tableRowsShareAPageByTheirHeights();
    void rowBordersStayWithTheirRowAcrossAPageBreak();
    void onePainterDrawsWhatEachPageDraws();
};

void TestPageLayout::verticalOffset_data()
{
    QTest::addColumn<int>("valign");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("y");
    QTest::addRow("top") << 0 << 16 << 13 << 0;
    QTest::addRow("centre 16/13") << 1 << 16 << 13 << 1;
    QTest::addRow("bottom 16/13") << 2 << 16 << 13 << 3;
    QTest::addRow("centre 16/10") << 1 << 16 << 10 << 3;
    QTest::addRow("centre, content taller: truncates toward zero") << 1 << 16 << 19 << -1;
    QTest::addRow("unknown value is top") << 7 << 16 << 10 << 0;
}

void TestPageLayout::verticalOffset()
{
    QFETCH(int, valign);
    QFETCH(int, height);
    QFETCH(int, content);
    QFETCH(int, y);
    QCOMPARE(qv::VerticalOffset(valign, height, content), y);
}

void TestPageLayout::normalModeCountsPages_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("paragraphs");
    QTest::addColumn<int>("pages");
    // Four 16-LED characters fill a 64-LED line exactly.
    QTest::addRow("one line per 16-row page") << 16 << 5 << 5;
    QTest::addRow("two lines per 32-row page") << 32 << 5 << 3;
    QTest::addRow("empty document is one blank page") << 16 << 0 << 1;
}

void TestPageLayout::normalModeCountsPages()
{
    QFETCH(int, height);
    QFETCH(int, paragraphs);
    QFETCH(int, pages);
    QTextDocument doc;
    setParagraphs(&doc, QStringList(paragraphs, QStringLiteral("欢迎光临")));
    QString error;
    QCOMPARE(qv::PageLayout::CountPages(doc, card(64, height), &error), pages);
    QVERIFY(error.isEmpty());
}

void TestPageLayout::trailingEmptyLinesMakeNoPage_data()
{
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pages");
    const QString line = QStringLiteral("欢迎光临");
    QTest::addRow("a line and an empty paragraph") << QStringList{line, {}} << 16 << 1;
    QTest::addRow("a line and three empty paragraphs") << QStringList{line, {}, {}, {}} << 32 << 1;
    QTest::addRow("two pages and a line of blanks") << QStringList{line, line, QStringLiteral("   ")} << 16 << 2;
    QTest::addRow("a full page and an empty paragraph") << QStringList{line, line, {}} << 32 << 1;
    // What the operator put between lines stays, and a program with nothing to show is as it was.
    QTest::addRow("an empty paragraph between two lines") << QStringList{line, {}, line} << 16 << 3;
    QTest::addRow("only empty paragraphs") << QStringList{{}, {}, {}} << 16 << 3;
}

void TestPageLayout::trailingEmptyLinesMakeNoPage()
{
    QFETCH(QStringList, paragraphs);
    QFETCH(int, height);
    QFETCH(int, pages);
    QTextDocument doc;
    setParagraphs(&doc, paragraphs);
    QCOMPARE(qv::PageLayout::CountPages(doc, card(64, height), nullptr), pages);
    // The pages show what they would without the trailing blanks, placed the same way: the blanks
    // take no rows from the content height that centres or bottom-aligns a page.
    QStringList shown = paragraphs;
    while (shown.size() > 1 && shown.last().trimmed().isEmpty())
        shown.removeLast();
    QTextDocument trimmed;
    setParagraphs(&trimmed, shown);
    for (const int valign : {0, 1, 2}) {
        qv::PageSettings settings = card(64, height);
        settings.valign = valign;
        for (const auto rule : {qv::OffsetRule::LastPage, qv::OffsetRule::EachPage}) {
            const QList<QImage> drawn = qv::RenderPages(doc, settings, rule);
            QCOMPARE(drawn.size(), pages);
            if (paragraphs.join(QString()).trimmed().isEmpty())
                continue; // nothing shown: the blank program keeps its blank pages
            QCOMPARE(drawn, qv::RenderPages(trimmed, settings, rule));
        }
    }
}

void TestPageLayout::pagesCutNoRowAndBleedNothing()
{
    // Each paragraph drawn alone is the reference: the pages together must show every lit LED
    // of every line, no more and no less.
    const QStringList lines = {QStringLiteral("欢迎光临"), QStringLiteral("本店今日"), QStringLiteral("鬱龍靈疆"),
                               QStringLiteral("特价商品"), QStringLiteral("Hygiene")};
    QList<int> single;
    for (const QString& l : lines) {
        QTextDocument one;
        setParagraphs(&one, {l});
        qv::PageLayout layout(one, card(64, 16));
        QVERIFY(layout.layout());
        QCOMPARE(layout.pageCount(), 1);
        single.append(litPixels(layout.renderPage(0, qv::OffsetRule::EachPage)));
    }
    QTextDocument doc;
    setParagraphs(&doc, lines);
    qv::PageLayout layout(doc, card(64, 16));
    QVERIFY(layout.layout());
    QCOMPARE(layout.pageCount(), lines.size());
    for (int p = 0; p < layout.pageCount(); ++p)
        QCOMPARE(litPixels(layout.renderPage(p, qv::OffsetRule::EachPage)), single[p]);

    // Latin descenders reach one row into the next line's tallest CJK glyphs at a 16-row pitch:
    // the next page must still show its line whole, with nothing of the line above.
    QTextDocument mixed;
    setParagraphs(&mixed, {QStringLiteral("Hygiene"), QStringLiteral("鬱龍靈疆")});
    qv::PageLayout two(mixed, card(64, 16));
    QVERIFY(two.layout());
    QCOMPARE(two.pageCount(), 2);
    QCOMPARE(litPixels(two.renderPage(1, qv::OffsetRule::EachPage)), single[2]);
    QCOMPARE(litPixels(two.renderPage(0, qv::OffsetRule::EachPage)), single[4]);

    // A line of big text under a small one: each keeps its own page, whole.
    QTextDocument big;
    setParagraphs(&big, {QStringLiteral("day"), QStringLiteral("大字")});
    QTextCursor c(&big);
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setFontPointSize(21); // 28 LEDs
    c.mergeCharFormat(f);
    QTextDocument bigAlone;
    bigAlone.setHtml(QStringLiteral("<span style=\"font-size:21pt\">大字</span>"));
    qv::ApplyEditorDefaults(&bigAlone);
    QTextCursor a(&bigAlone);
    a.select(QTextCursor::Document);
    a.mergeCharFormat(f);
    qv::PageLayout alone(bigAlone, card(64, 32));
    QVERIFY(alone.layout());
    QCOMPARE(alone.pageCount(), 1);
    qv::PageLayout mixed2(big, card(64, 32));
    QVERIFY(mixed2.layout());
    QCOMPARE(mixed2.pageCount(), 2);
    QCOMPARE(litPixels(mixed2.renderPage(1, qv::OffsetRule::EachPage)),
             litPixels(alone.renderPage(0, qv::OffsetRule::EachPage)));
}

void TestPageLayout::drawnWithoutAntialiasing()
{
    QTextDocument doc;
    setParagraphs(&doc, {QStringLiteral("欢迎 Welcome 光临 8:00"), QStringLiteral("绿色")});
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat green;
    green.setForeground(QColor(0, 255, 0));
    green.setFontPointSize(20);
    c.mergeCharFormat(green);
    qv::PageLayout layout(doc, card(128, 32));
    QVERIFY(layout.layout());
    QSet<QRgb> colours;
    for (const QImage& page : layout.renderPages(qv::OffsetRule::EachPage)) {
        QCOMPARE(page.size(), QSize(128, 32));
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                colours.insert(page.pixel(x, y));
    }
    QCOMPARE(colours, (QSet<QRgb>{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0)}));
}

void TestPageLayout::singleLineWidensByCardWidths()
{
    QTextDocument doc;
    setParagraphs(&doc, {QStringLiteral("一二三四五六七八九十")}); // 160 LEDs = 2.5 × 64
    qv::PageSettings s = card(64, 16);
    s.singleLine = true;
    qv::PageLayout layout(doc, s);
    QVERIFY(layout.layout());
    QCOMPARE(layout.pageCount(), 3);
    QCOMPARE(layout.layoutWidth(), 192);
    const QList<QImage> slices = qv::RenderPages(doc, s, qv::OffsetRule::LastPage);
    QCOMPARE(slices.size(), 3);
    QVERIFY(litPixels(slices[0]) > 0 && litPixels(slices[1]) > 0);
    // The third slice holds the last two characters; its right half stays black.
    const QRect last = inkBox(slices[2]);
    QVERIFY2(last.right() < 32, qPrintable(QStringLiteral("ink up to x=%1").arg(last.right())));

    QTextDocument shortDoc;
    setParagraphs(&shortDoc, {QStringLiteral("短")});
    qv::PageLayout one(shortDoc, s);
    QVERIFY(one.layout());
    QCOMPARE(one.pageCount(), 1);
}

void TestPageLayout::singleLineRefusesLineBreaksUnlessTheCardIsTall()
{
    QTextDocument doc;
    setParagraphs(&doc, {QStringLiteral("第一段文字很长很长"), QStringLiteral("第二段")});
    qv::PageSettings s = card(64, 16);
    s.singleLine = true;
    QString error;
    QCOMPARE(qv::PageLayout::CountPages(doc, s, &error), -1);
    QCOMPARE(error, QStringLiteral("请选择连续左移时先去除回车符"));

    // One line needing exactly 255 card widths is the longest that succeeds.
    qv::PageSettings narrow = card(32, 16);
    narrow.singleLine = true;
    QTextDocument longest;
    setParagraphs(&longest, {QString(510, QChar(0x56FD))}); // 510 × 16 = 255 × 32
    QCOMPARE(qv::PageLayout::CountPages(longest, narrow, &error), 255);
    QTextDocument tooLong;
    setParagraphs(&tooLong, {QString(511, QChar(0x56FD))});
    QCOMPARE(qv::PageLayout::CountPages(tooLong, narrow, &error), -1);
    QCOMPARE(error, qv::SingleLineRefusedText());

    // Tall enough for both lines: fits once the longer paragraph fits the width (9 × 16 = 144).
    s.height = 32;
    error.clear();
    QCOMPARE(qv::PageLayout::CountPages(doc, s, &error), 3);
    QVERIFY(error.isEmpty());
}

void TestPageLayout::alignmentPlacesContent()
{
    QTextDocument doc;
    setParagraphs(&doc, {QStringLiteral("国国")});
    int heights[3] = {};
    int tops[3] = {};
    for (int valign = 0; valign < 3; ++valign) {
        qv::PageSettings s = card(64, 32);
        s.valign = valign;
        qv::PageLayout layout(doc, s);
        QVERIFY(layout.layout());
        const QRect box = inkBox(layout.renderPage(0, qv::OffsetRule::EachPage));
        heights[valign] = layout.contentHeight(0);
        tops[valign] = box.top();
        QCOMPARE(layout.offset(0, qv::OffsetRule::EachPage), qv::VerticalOffset(valign, 32, heights[valign]));
    }
    QCOMPARE(heights[0], heights[2]);
    const int h = heights[0];
    QVERIFY(h > 0 && h <= 16);
    QCOMPARE(tops[1] - tops[0], (32 - h) / 2);
    QCOMPARE(tops[2] - tops[0], 32 - h);
}

void TestPageLayout::marginsMoveContentAndMayBeNegative()
{
    QTextDocument doc;
    setParagraphs(&doc, {QStringLiteral("国")});
    auto box = [&](int l, int t) {
        qv::PageSettings s = card(64, 32);
        s.marginLeft = l;
        s.marginTop = t;
        qv::PageLayout layout(doc, s);
        layout.layout();
        return inkBox(layout.renderPage(0, qv::OffsetRule::EachPage));
    };
    const QRect plain = box(0, 0);
    QCOMPARE(box(8, 0).left(), plain.left() + 8);
    QCOMPARE(box(0, 5).top(), plain.top() + 5);
    QCOMPARE(box(-4, 0).left(), std::max(0, plain.left() - 4));
    QVERIFY(box(-100, -100).isEmpty()); // drawn entirely outside the page, and no crash

    // A negative right margin widens the line: more characters fit on a 64-LED page.
    QTextDocument wide;
    setParagraphs(&wide, {QStringLiteral("一二三四五六")});
    qv::PageSettings s = card(64, 16);
    QCOMPARE(qv::PageLayout::CountPages(wide, s, nullptr), 2);
    s.marginRight = -32;
    QCOMPARE(qv::PageLayout::CountPages(wide, s, nullptr), 1);
}

void TestPageLayout::bigPicturesAreScaledToThePage()
{
    QTextDocument doc;
    qv::ApplyEditorDefaults(&doc);
    QImage huge(6000, 4000, QImage::Format_RGB32);
    huge.fill(QColor(255, 255, 0));
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("huge")), huge);
    QTextCursor c(&doc);
    QTextImageFormat image;
    image.setName(QStringLiteral("huge"));
    c.insertImage(image);
    c.insertBlock();
    c.insertText(QStringLiteral("后"));
    qv::PageLayout layout(doc, card(64, 16));
    QVERIFY(layout.layout());
    QCOMPARE(layout.pageCount(), 2);
    const QRect box = inkBox(layout.renderPage(0, qv::OffsetRule::EachPage));
    QVERIFY(box.width() <= 64 && box.height() <= 16);
    QVERIFY(box.width() >= 16); // scaled, not dropped: 6000 × 4000 to at most 24 × 16
    // The caller's document still has the picture at its own size.
    QVERIFY(!doc.begin().begin().fragment().charFormat().hasProperty(QTextFormat::ImageWidth));
}

void TestPageLayout::tenThousandParagraphs()
{
    QTextDocument doc;
    setParagraphs(&doc, QStringList(10000, QStringLiteral("欢迎光临")));
    QElapsedTimer timer;
    timer.start();
    qv::PageLayout layout(doc, card(64, 16));
    QVERIFY(layout.layout());
    QCOMPARE(layout.pageCount(), 10000);
    QVERIFY(litPixels(layout.renderPage(9999, qv::OffsetRule::LastPage)) > 0);
    qInfo("10000 paragraphs laid out and last page drawn in %lld ms", timer.elapsed());
}

void TestPageLayout::tableBordersAreSolidLines_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bw");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("columns");
    // A 2 × 2 table at the top of the page, rows 8 LEDs high, columns 20 wide. Every line is bw
    // wide and adjacent cells share one: lines start at 0, bw + 8 and 2 bw + 16 down, at 0,
    // bw + 20 and 2 bw + 40 across.
    QTest::addRow("64x32 bw 1") << 64 << 1 << QList<int>{0, 9, 18} << QList<int>{0, 21, 42};
    QTest::addRow("64x32 bw 2") << 64 << 2 << QList<int>{0, 1, 10, 11, 20, 21} << QList<int>{0, 1, 22, 23, 44, 45};
    QTest::addRow("128x32 bw 1") << 128 << 1 << QList<int>{0, 9, 18} << QList<int>{0, 21, 42};
    QTest::addRow("128x32 bw 2") << 128 << 2 << QList<int>{0, 1, 10, 11, 20, 21} << QList<int>{0, 1, 22, 23, 44, 45};
}

void TestPageLayout::tableBordersAreSolidLines()
{
    QFETCH(int, width);
    QFETCH(int, bw);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, columns);
    QTextDocument doc;
    tableDocument(&doc, 0, bw, 8);
    qv::PageLayout layout(doc, card(width, 32));
    QVERIFY(layout.layout());
    QCOMPARE(layout.pageCount(), 1);
    const QImage page = layout.renderPage(0, qv::OffsetRule::EachPage);
    const int right = columns.last();
    const int bottom = rows.last();
    QCOMPARE(greenLines(page, Qt::Horizontal, 0, right), rows);
    QCOMPARE(greenLines(page, Qt::Vertical, 0, bottom), columns);
    // Nothing but the lines is green, and there is no shade of any colour: border, text, black.
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            const bool onLine = x <= right && y <= bottom && (rows.contains(y) || columns.contains(x));
            QVERIFY2(p == qRgb(0, 0, 0) || p == qRgb(255, 0, 0) || p == kGreen,
                     qPrintable(QStringLiteral("shade %1 at %2,%3").arg(p, 0, 16).arg(x).arg(y)));
            QVERIFY2((p == kGreen) == onLine, qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
    }
}

void TestPageLayout::tableRowsShareAPageByTheirHeights()
{
    // A 12-LED line over two rows of 8 with 1-LED lines: 12 + 3 + 16 = 31 rows fit a 32-row card.
    QTextDocument doc;
    tableDocument(&doc, 12, 1, 8);
    qv::PageLayout layout(doc, card(128, 32));
    QVERIFY(layout.layout());
    QCOMPARE(layout.pageCount(), 1);
    const QImage page = layout.renderPage(0, qv::OffsetRule::EachPage);
    const QList<int> lines = greenLines(page, Qt::Horizontal, 0, 42);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1] - lines[0], 9);
    QCOMPARE(lines[2] - lines[1], 9);
    QVERIFY(lines[0] >= 12 && lines[2] <= 31);
    // The same document through the free function the stream builder uses.
    QCOMPARE(qv::RenderPages(doc, card(128, 32), qv::OffsetRule::LastPage).size(), 1);
}

void TestPageLayout::rowBordersStayWithTheirRowAcrossAPageBreak()
{
    // A 16-LED line and two rows of 8 with 2-LED lines need 16 + 6 + 16 = 38 rows: the break
    // falls between the rows. Each row owns the line above it (the last row also the bottom
    // line), so every line is drawn whole, once, on the page of its row.
    QTextDocument doc;
    tableDocument(&doc, 16, 2, 8);
    qv::PageLayout layout(doc, card(64, 32));
    QVERIFY(layout.layout());
    QCOMPARE(layout.pageCount(), 2);
    const QImage first = layout.renderPage(0, qv::OffsetRule::EachPage);
    const QImage second = layout.renderPage(1, qv::OffsetRule::EachPage);
    const QList<int> top = greenLines(first, Qt::Horizontal, 0, 45);
    QCOMPARE(top.size(), 2);
    QCOMPARE(top[1], top[0] + 1);
    QVERIFY(top[0] >= 15 && top[1] + 1 + 8 <= 32); // the first row whole under the text
    QCOMPARE(greenLines(second, Qt::Horizontal, 0, 45), (QList<int>{0, 1, 10, 11}));
    // The second page shows no ink of the first row: its text starts under the shared line.
    for (int x = 0; x < 64; ++x)
        QCOMPARE(second.pixel(x, 0) == kGreen, x <= 45);
    // The vertical lines of each page span its own rows only.
    QCOMPARE(greenLines(second, Qt::Vertical, 0, 11), (QList<int>{0, 1, 22, 23, 44, 45}));
    QCOMPARE(greenLines(first, Qt::Vertical, top[0], top[0] + 9), (QList<int>{0, 1, 22, 23, 44, 45}));
}

void TestPageLayout::onePainterDrawsWhatEachPageDraws()
{
    // The stream draws its pages in turn with one painter into one picture: every page, in any
    // order, must be the picture renderPage draws alone, so nothing of a page (its clip, its offset,
    // its redrawn shared rows, a table's lines) stays behind for the next.
    QTextDocument text, single, table;
    setParagraphs(&text, {QStringLiteral("Hygiene"), QStringLiteral("鬱龍靈疆"), QStringLiteral("欢迎光临"),
                          QStringLiteral("gy")});
    setParagraphs(&single, {QStringLiteral("一二三四五六七八九十")});
    tableDocument(&table, 16, 1, 16, 4, 2);
    qv::PageSettings slices = card(64, 16);
    slices.singleLine = true;
    qv::PageSettings margins = card(64, 32);
    margins.marginLeft = 3;
    margins.marginTop = -2;
    margins.valign = 1;
    const QList<std::pair<const QTextDocument*, qv::PageSettings>> cases = {
        {&text, card(64, 16)}, {&single, slices}, {&table, card(64, 24)}, {&text, margins}};
    for (const auto& [doc, settings] : cases) {
        qv::PageLayout layout(*doc, settings);
        QVERIFY(layout.layout());
        QVERIFY(layout.pageCount() >= 2);
        for (const auto rule : {qv::OffsetRule::LastPage, qv::OffsetRule::EachPage}) {
            qv::PageLayout::PageRenderer renderer(layout, rule);
            QList<int> order;
            for (int p = layout.pageCount() - 1; p >= 0; --p)
                order << p << (layout.pageCount() - 1 - p);
            for (const int p : order)
                QCOMPARE(renderer.page(p), layout.renderPage(p, rule));
        }
    }
}

QTEST_MAIN(TestPageLayout)
#include "test_pagelayout.moc"
