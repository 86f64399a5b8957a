/*
 * Exercises the stored document format end to end. fillRich builds one document with every
 * formatting feature, SaveDocument turns it into a blob, and LoadDocument reads that blob into a
 * fresh QTextDocument. The tests check that properties, rendered pixels and the exact bytes
 * survive the round trip. They check that damaged or foreign blobs are refused with a reason while
 * the target keeps its old text, and that PlainTextForCard flattens a document to CR LF text. The
 * last tests assemble payloads with WriteFont and WriteFormat so that table cells carry formats
 * that disagree with their cell records.
 */
#include "editors/documentformat.h"
#include "editors/formatstream.h"
#include "editors/pagelayout.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

// A document with every property the editors produce: styled runs, paragraph options, a table
// with a span and cell formats, a picture and a forced line break.
static void fillRich(QTextDocument* doc)
{
    qv::ApplyEditorDefaults(doc);
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    // The picture is held as a document resource named pic1, and the image format inserted below
    // refers to it only by that name, so the round trip must carry the resource itself.
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic1")), picture);

    QTextCursor c(doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    c.setBlockFormat(centred);
    QTextCharFormat bold;
    bold.setFontFamilies({QStringLiteral("宋体")});
    bold.setFontPointSize(12);
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(255, 255, 0));
    bold.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    bold.setFontLetterSpacing(2);
    c.insertText(QStringLiteral("欢迎"), bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setFontUnderline(true);
    italic.setForeground(QColor(0, 255, 0));
    // The pixel size is set as a raw property rather than a point size, so the stored format must
    // keep both kinds of font size.
    italic.setProperty(QTextFormat::FontPixelSize, 13);
    // The line separator is a forced break inside the first block, not a new paragraph;
    // PlainTextForCard still turns it into CR LF.
    c.insertText(QStringLiteral("光临") + QChar(QChar::LineSeparator) + QStringLiteral("AB"), italic);

    QTextBlockFormat noWrap;
    noWrap.setAlignment(Qt::AlignRight);
    noWrap.setNonBreakableLines(true);
    c.insertBlock(noWrap);
    c.insertText(QStringLiteral("不换行的段落"));
    QTextImageFormat image;
    image.setName(QStringLiteral("pic1"));
    c.insertImage(image);

    QTextTableFormat tf;
    tf.setCellSpacing(1);
    tf.setCellPadding(0);
    tf.setBorder(1);
    QTextTable* t = c.insertTable(2, 3, tf);
    // Row 0, columns 0 and 1 become one cell, which leaves five cells in the 2 × 3 table.
    t->mergeCells(0, 0, 1, 2);
    QTextTableCellFormat cf;
    cf.setBorder(2);
    cf.setBorderBrush(QColor(255, 0, 0));
    cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    t->cellAt(0, 0).setFormat(cf);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("合并"));
    t->cellAt(1, 2).firstCursorPosition().insertText(QStringLiteral("右下"));
    // Moving to the end leaves the table, so the last text lands in a block after it.
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("表后"));
}

// Each slot is one test; a slot ending in _data supplies the rows for the slot of the same name.
class TestDocumentFormat : public QObject
{
    Q_OBJECT
private slots:
    void roundTripKeepsProperties();
    void roundTripRendersSamePixels();
    void badBlobsAreRefused_data();
    void badBlobsAreRefused();
    void plainTextForCard();
    void alteredPayloadsAreReadOrRefused();
    void tableCellsAsStoredReadBack_data();
    void tableCellsAsStoredReadBack();
};

void TestDocumentFormat::roundTripKeepsProperties()
{
    QTextDocument doc;
    fillRich(&doc);
    const QByteArray blob = qv::SaveDocument(doc);
    QTextDocument back;
    QString error;
    QVERIFY2(qv::LoadDocument(blob, &back, &error), qPrintable(error));
    // The container is canonical: what was read writes the same bytes again.
    QCOMPARE(qv::SaveDocument(back), blob);
    QCOMPARE(back.toPlainText(), doc.toPlainText());

    const QTextBlock first = back.begin();
    QCOMPARE(first.blockFormat().alignment(), Qt::AlignHCenter);
    QCOMPARE(first.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    QCOMPARE(first.blockFormat().lineHeight(), 150.0);
    const QTextCharFormat run = first.begin().fragment().charFormat();
    QCOMPARE(run.fontWeight(), int(QFont::Bold));
    QCOMPARE(run.foreground().color(), QColor(255, 255, 0));
    QCOMPARE(run.fontLetterSpacing(), 2.0);
    QCOMPARE(run.fontLetterSpacingType(), QFont::AbsoluteSpacing);
    // The italic run is the block's second fragment: both characters, the line separator and AB
    // were inserted with one format, so they form a single fragment.
    const QTextCharFormat second = (++first.begin()).fragment().charFormat();
    QVERIFY(second.fontItalic() && second.fontUnderline());
    QCOMPARE(second.property(QTextFormat::FontPixelSize).toInt(), 13);
    QVERIFY(first.next().blockFormat().nonBreakableLines());

    QTextTable* table = nullptr;
    for (QTextFrame* f : back.rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable*>(f);
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(table->cellAt(0, 0).columnSpan(), 2);
    QCOMPARE(table->format().cellSpacing(), 1.0);
    const QTextTableCellFormat cell = table->cellAt(0, 0).format().toTableCellFormat();
    QCOMPARE(cell.topBorder(), 2.0);
    QCOMPARE(cell.topBorderBrush().color(), QColor(255, 0, 0));
    QCOMPARE(cell.verticalAlignment(), QTextCharFormat::AlignMiddle);
    QCOMPARE(table->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("右下"));

    const QImage picture = back.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic1"))).value<QImage>();
    QCOMPARE(picture.size(), QSize(20, 10));
    QCOMPARE(picture.pixelColor(5, 5), QColor(0, 255, 0));
}

void TestDocumentFormat::roundTripRendersSamePixels()
{
    QTextDocument doc;
    fillRich(&doc);
    QTextDocument back;
    QVERIFY(qv::LoadDocument(qv::SaveDocument(doc), &back, nullptr));
    qv::PageSettings s;
    s.width = 128;
    s.height = 32;
    s.valign = 1;
    qv::PageLayout a(doc, s), b(back, s);
    QVERIFY(a.layout());
    QVERIFY(b.layout());
    QCOMPARE(b.pageCount(), a.pageCount());
    // At least two pages, so the pixel comparison covers more than one rendered page.
    QVERIFY(a.pageCount() >= 2);
    int lit = 0;
    for (int p = 0; p < a.pageCount(); ++p) {
        const QImage pa = a.renderPage(p, qv::OffsetRule::EachPage);
        QCOMPARE(b.renderPage(p, qv::OffsetRule::EachPage), pa);
        for (int y = 0; y < pa.height(); ++y)
            for (int x = 0; x < pa.width(); ++x)
                lit += pa.pixel(x, y) != qRgb(0, 0, 0);
    }
    QVERIFY(lit > 100); // the comparison is between drawn pages, not two black pictures
}

void TestDocumentFormat::badBlobsAreRefused_data()
{
    QTextDocument doc;
    fillRich(&doc);
    const QByteArray good = qv::SaveDocument(doc);
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<QString>("reason");
    QTest::addRow("empty") << QByteArray() << "no document";
    QTest::addRow("foreign rich text") << QByteArray("{\\rtf1\\ansi hello}") << "not a quorvex document";
    QTest::addRow("foreign zip") << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) << "not a quorvex document";
    // Eight bytes stop inside the ten-byte header (a four-byte tag, a two-byte version and a
    // four-byte length, as tableBlob writes it).
    QTest::addRow("header only") << good.left(8) << "truncated";
    QTest::addRow("cut in the middle") << good.left(good.size() / 2) << "truncated";
    QTest::addRow("one byte short") << good.left(good.size() - 1) << "truncated";
    QByteArray future = good;
    // The version is a big-endian 16-bit number in bytes 4 and 5, so adding one to byte 5 turns
    // version 1 into 2 while the checksum still matches the unchanged payload.
    future[5] = char(future[5] + 1); // version 2
    QTest::addRow("future version") << future << "version 2";
    QByteArray flipped = good;
    // Twenty bytes from the end lies inside the payload, so header and length still fit and only
    // the checksum can catch the flipped bit.
    flipped[flipped.size() - 20] = char(flipped[flipped.size() - 20] ^ 0x40);
    QTest::addRow("altered byte") << flipped << "damaged";
    // Two extra bytes make the blob longer than its stated length, and the expected reason is the
    // same as for a flipped byte.
    QTest::addRow("trailing garbage") << good + QByteArray("xx") << "damaged";
}

void TestDocumentFormat::badBlobsAreRefused()
{
    QFETCH(QByteArray, blob);
    QFETCH(QString, reason);
    QTextDocument target;
    // The preset text shows whether a refused load touched the target.
    target.setPlainText(QStringLiteral("keep me"));
    QString error;
    QVERIFY(!qv::LoadDocument(blob, &target, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(target.toPlainText(), QStringLiteral("keep me"));
}

void TestDocumentFormat::plainTextForCard()
{
    // The table gives its five cells in order, merged cell first: 合并, three empty cells, then 右下,
    // which puts four CR LF between the two texts.
    QTextDocument doc;
    fillRich(&doc);
    // Picture dropped; paragraphs, the forced break and table cells joined by CR LF.
    QCOMPARE(qv::PlainTextForCard(doc),
             QStringLiteral("欢迎光临\r\nAB\r\n不换行的段落\r\n合并\r\n\r\n\r\n\r\n右下\r\n表后"));
    QTextDocument plain;
    plain.setPlainText(QStringLiteral("A\nB"));
    QCOMPARE(qv::PlainTextForCard(plain), QStringLiteral("A\r\nB"));
    QTextDocument empty;
    // An empty document yields an empty string, not a lone line break.
    QCOMPARE(qv::PlainTextForCard(empty), QString());
}

void TestDocumentFormat::alteredPayloadsAreReadOrRefused()
{
    // Damage behind a valid checksum (a blob written by something else that also knows the
    // header): every outcome must be a document or a reason, never a crash or a half-filled target.
    QTextDocument doc;
    fillRich(&doc);
    const QByteArray good = qv::SaveDocument(doc);
    // A fixed seed makes the 2000 rounds the same on every run.
    QRandomGenerator rng(20261213);
    int refused = 0;
    for (int round = 0; round < 2000; ++round) {
        // Offset 26 skips the ten-byte header and the sixteen-byte MD5 checksum.
        QByteArray payload = good.mid(26);
        // Each round makes one to four overwrites, since bounded(4) returns 0 to 3. A byte may get
        // its old value back, so some rounds load unchanged.
        const int flips = 1 + rng.bounded(4);
        for (int k = 0; k < flips; ++k)
            payload[rng.bounded(int(payload.size()))] = char(rng.bounded(256));
        // The first ten bytes keep the original tag, version and length, and the length stays
        // right because overwriting never changes the size. The fresh MD5 lets the checksum pass,
        // so the payload reader alone must decide.
        const QByteArray blob = good.left(10) + QCryptographicHash::hash(payload, QCryptographicHash::Md5) + payload;
        QTextDocument target;
        target.setPlainText(QStringLiteral("keep me"));
        QString error;
        if (!qv::LoadDocument(blob, &target, &error)) {
            ++refused;
            QVERIFY(!error.isEmpty());
            QCOMPARE(target.toPlainText(), QStringLiteral("keep me"));
        }
    }
    // At least one refusal, so the checks in the refused branch have actually run.
    QVERIFY(refused > 0);
}

namespace {

// One cell record for tableBlob: where the cell sits, the spans its record and cell format carry,
// and what its first block's character format says.
struct StoredCell
{
    int row, column, rowSpan, columnSpan;
    int blockColumnSpan; // -1: the cell holds no block; else the span its first block's format carries (0: none)
};

// A stored document holding one 2 × 2 table with `cells`, written field by field as the writer
// lays it out, and sealed with its length and checksum.
QByteArray tableBlob(const QList<StoredCell>& cells)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // Pins the stream version so that the encoding of qreal and of the formats does not follow the
    // Qt build's default.
    out.setVersion(QDataStream::Qt_6_4);
    qv::WriteFont(out, QFont());
    out << qreal(0);
    qv::WriteFormat(out, QTextFrameFormat());
    out << quint8(2); // table
    QTextTableFormat table;
    table.setColumns(2);
    qv::WriteFormat(out, table);
    // Two rows and two columns. The cells follow, each as a record, its cell format and its
    // elements.
    out << qint32(2) << qint32(2);
    for (const StoredCell& cell : cells) {
        // The spans are written twice, here and in the cell format below, with the same values;
        // only the block's character format can disagree with them.
        out << qint32(cell.row) << qint32(cell.column) << qint32(cell.rowSpan) << qint32(cell.columnSpan);
        QTextTableCellFormat format;
        format.setTableCellRowSpan(cell.rowSpan);
        format.setTableCellColumnSpan(cell.columnSpan);
        qv::WriteFormat(out, format);
        // With -1 no block is written, so the cell's elements end at once.
        if (cell.blockColumnSpan >= 0) {
            QTextCharFormat blockChars;
            blockChars.setForeground(QColor(255, 0, 0));
            if (cell.blockColumnSpan > 0)
                blockChars.setTableCellColumnSpan(cell.blockColumnSpan);
            out << quint8(1); // a block without fragments
            qv::WriteFormat(out, QTextBlockFormat());
            qv::WriteFormat(out, blockChars);
            out << quint32(0);
        }
        out << quint8(0); // the cell's elements end
    }
    out << qint32(-1) << quint8(0) << quint32(0); // table end, document end, no pictures
    QByteArray blob;
    QDataStream head(&blob, QIODevice::WriteOnly);
    // Big-endian, as QDataStream writes by default: a four-byte tag, version 1 and the payload
    // length, ten bytes in all, followed by the sixteen-byte MD5 of the payload.
    head << quint32(0x51564443) << quint16(1) << quint32(payload.size());
    return blob + QCryptographicHash::hash(payload, QCryptographicHash::Md5) + payload;
}

} // namespace

void TestDocumentFormat::tableCellsAsStoredReadBack_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<int>("firstColumnSpan");
    // Row 0 holds one cell spanning both columns and row 1 two plain cells; only the second record
    // carries a block, with no span in its character format.
    QTest::addRow("as written") << tableBlob({{0, 0, 1, 2, -1}, {1, 0, 1, 1, 0}, {1, 1, 1, 1, -1}}) << 2;
    // Found by fuzz_document: the character format of a cell's first block carried a span past
    // the table (or none in a merged cell); it loaded, and the copy an editor saved was
    // refused as "a table cell outside its table" (or lost the cell the merge covered).
    QTest::addRow("block format with a span past the table") << tableBlob({{0, 0, 1, 1, 130}}) << 1;
    // The expected span follows the cell record (2), not the block's character format (none), just
    // as the row above expects 1 against a block span of 130.
    QTest::addRow("block format without the merged span") << tableBlob({{0, 0, 1, 2, 0}}) << 2;
}

void TestDocumentFormat::tableCellsAsStoredReadBack()
{
    QFETCH(QByteArray, blob);
    QFETCH(int, firstColumnSpan);
    QTextDocument doc;
    QString error;
    QVERIFY2(qv::LoadDocument(blob, &doc, &error), qPrintable(error));
    // Returns the document's first child frame as a table, or null when there is no frame or it is
    // not a table.
    auto firstTable = [](const QTextDocument& d) {
        const QList<QTextFrame*> frames = d.rootFrame()->childFrames();
        return frames.isEmpty() ? nullptr : qobject_cast<QTextTable*>(frames.first());
    };
    QVERIFY(firstTable(doc));
    QCOMPARE(firstTable(doc)->cellAt(0, 0).columnSpan(), firstColumnSpan);
    // With a span of 2, column 1 is covered by the merged cell, so cellAt(0, 1) reports column 0;
    // with a span of 1 this checks cellAt(0, 0) itself.
    QCOMPARE(firstTable(doc)->cellAt(0, firstColumnSpan - 1).column(), 0);
    // What an editor saves from it reads back the same.
    QTextDocument again;
    // The copy an editor would save must load again and keep the same span.
    QVERIFY2(qv::LoadDocument(qv::SaveDocument(doc), &again, &error), qPrintable(error));
    QVERIFY(firstTable(again));
    QCOMPARE(firstTable(again)->cellAt(0, 0).columnSpan(), firstColumnSpan);
}

QTEST_MAIN(TestDocumentFormat)
#include "test_documentformat.moc"
