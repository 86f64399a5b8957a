/*
 * Checks the bytes that BuildTextStream, BuildPageStream and BuildProgramStream append for a
 * stored program, one kBlockSize block per frame. Each test puts a card and a program into a
 * StoreFixture store, reads them back through ReadStoredProgram as a caller would, and builds. It
 * then reads frame fields by offset: a 30-byte header, the payload, a two-byte sum and a 0xAA
 * tail, so a frame is always its payload plus 33 bytes. The text cases pin the GBK encoding and
 * the cut at 16351 payload bytes, and the page cases the rendered dot pages, slots, errors and
 * messages. The last test drives TransferService's streamFor and sendProgram over the same
 * failures.
 */
#include "editors/documentformat.h"
#include "editors/pagelayout.h"
#include "encode/dotmatrix.h"
#include "encode/programstream.h"
#include "link/framecodec.h"
#include "link/transferservice.h"
#include "support/documents.h"
#include "support/storefixture.h"

#include <QBuffer>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using qvtest::StoreFixture;

namespace {

using qvtest::documentOf;

// Stores a plain-text program for the card at the given slot and returns the new row id; only
// card, slot and text vary between calls.
int addText(qv::ProjectStore& s, int card, int slot, const QString& text)
{
    qv::ProgramRow p = qvtest::textProgramRow(QStringLiteral("文本"), slot, text);
    p.cardId = card;
    return s.insertProgram(p, qv::ProgramColumns::Text);
}

// Stores a rich-text page program; singleLine and valign are set on the row before the insert,
// with defaults of multi-line and valign 1.
int addPages(qv::ProjectStore& s, int card, int slot, const QByteArray& content, bool singleLine = false,
             int valign = 1)
{
    qv::ProgramRow p = qvtest::pageProgramRow(QStringLiteral("RTF"), slot, content);
    p.cardId = card;
    p.valign = valign;
    p.singleLine = singleLine;
    return s.insertProgram(p, qv::ProgramColumns::RichText);
}

// Frame length is bytes 2 and 3 of the block, high byte first: textBlockVector's header 00 23
// gives 35. Reading through uchar keeps the high byte from being sign-extended.
int frameLength(const QByteArray& stream, int block)
{
    const auto* b = reinterpret_cast<const uchar*>(stream.constData()) + block * qv::kBlockSize;
    return b[2] << 8 | b[3];
}

// The frame at the start of a block passes the link's own receiver: magic, length, sum, tail.
bool receiverAccepts(const QByteArray& stream, int block)
{
    qv::FrameReceiver rx;
    // The frame is cut at its own length, so the block's zero padding is not fed to the receiver.
    const QByteArray frame = stream.mid(qsizetype(block) * qv::kBlockSize, frameLength(stream, block));
    const QList<QByteArray> frames = rx.feed(frame);
    // Exactly one frame must come back, identical to what was fed, and byte 8 must be 'A' (0x41,
    // as in the text vector).
    return frames == QList<QByteArray>{frame} && frame.at(8) == 'A';
}

// The program as a caller reads it before building.
qv::StoredProgram stored(qv::ProjectStore& s, int id)
{
    qv::StoredProgram p;
    // qFatal stops the whole run rather than failing one test, since nothing can be built without
    // the row.
    if (!qv::ReadStoredProgram(s, id, &p).ok())
        qFatal("program %d is not in the store", id);
    return p;
}

qv::StreamResult buildText(qv::ProjectStore& s, int id, QByteArray* stream)
{
    // Text streams need only the row; the page and program builders also take the card read with
    // it.
    return qv::BuildTextStream(stored(s, id).row, stream);
}

qv::StreamResult buildPages(qv::ProjectStore& s, int id, QByteArray* stream)
{
    const qv::StoredProgram p = stored(s, id);
    return qv::BuildPageStream(p.row, p.card, stream);
}

qv::StreamResult buildProgram(qv::ProjectStore& s, int id, QByteArray* stream)
{
    const qv::StoredProgram p = stored(s, id);
    return qv::BuildProgramStream(p.row, p.card, stream);
}

// The sum follows the payload: for payload length n it is bytes 30+n and 31+n, high byte first. In
// textBlockVector n = 2, so bytes 32 and 33 hold 02 A2.
quint16 storedSum(const QByteArray& block, int length)
{
    return quint16(uchar(block[30 + length]) << 8 | uchar(block[31 + length]));
}

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows for the slot of the same
// name.
class TestProgramStream : public QObject
{
    Q_OBJECT
private slots:
    void textBlockVector();
    void emptyText();
    void longTextIsCutToOneBlock();
    void whereATextIsCut_data();
    void whereATextIsCut();
    void textOutsideGbkBecomesQuestionMarks();
    void textRefusals();
    void pageProgramBlocks_data();
    void pageProgramBlocks();
    void pagesStopAboveSlot200();
    void pagesAppendAfterEarlierBlocks();
    void pageDataIsTheRenderedPage();
    void singleLineProgram();
    void tooLargeForABlock();
    void damagedDocumentIsReportedAndKept();
    void cardGeometry();
    void sendersReportWhatTheyCannotRead_data();
    void sendersReportWhatTheyCannotRead();
};

void TestProgramStream::textBlockVector()
{
    StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("A"), 64, 16);
    const int id = addText(*f.store, card, 5, QStringLiteral("AB"));
    // Six bytes already in the stream show that the builder appends and leaves earlier content
    // alone.
    QByteArray stream("prefix");
    const auto r = buildText(*f.store, id, &stream);
    QVERIFY(r.ok());
    QCOMPARE(stream.size(), 6 + qv::kBlockSize); // appended to what the caller had
    const QByteArray block = stream.mid(6);
    // Bytes 2-3 hold the length 35, byte 11 the slot 5, bytes 30-31 the payload "AB", then the sum
    // 02 A2 and the tail AA.
    QCOMPARE(block.left(35).toHex(' ').toUpper(),
             QByteArray("51 56 00 23 0B 00 00 00 41 01 01 05 01 01 01 31 31 30 31 05 05 01 31 00 00 00 00 00 00 00 "
                        "41 42 02 A2 AA"));
    QCOMPARE(block.mid(35), QByteArray(qv::kBlockSize - 35, '\0'));
    QCOMPARE(r.blocks.size(), 1);
    QCOMPARE(r.blocks[0].slot, 5);
    QCOMPARE(r.blocks[0].frameLength, 35);
}

void TestProgramStream::emptyText()
{
    StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("A"));
    QByteArray stream;
    QVERIFY(buildText(*f.store, addText(*f.store, card, 0, QString()), &stream).ok());
    // An empty text still makes a frame: no payload, the sum at 30-31 over the header alone, and
    // the tail at 32.
    QCOMPARE(frameLength(stream, 0), 33);
    QCOMPARE(storedSum(stream, 0), qv::FrameSum(stream.constData(), 30));
    QCOMPARE(uchar(stream[32]), uchar(0xAA));
    QVERIFY(receiverAccepts(stream, 0));
}

void TestProgramStream::longTextIsCutToOneBlock()
{
    StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("A"));
    QByteArray stream;
    // 20000 ASCII characters are 20000 GBK bytes; only 16351 fit, because 16351 + 33 fills the
    // block exactly.
    const auto r = buildText(*f.store, addText(*f.store, card, 0, QString(20000, u'x')), &stream);
    QVERIFY(r.ok());
    QCOMPARE(stream.size(), qv::kBlockSize);
    // The frame fills the whole block, so kBlockSize is 16384 here.
    QCOMPARE(frameLength(stream, 0), qv::kBlockSize);
    QCOMPARE(stream.mid(30, 16351), QByteArray(16351, 'x'));
    QCOMPARE(uchar(stream[qv::kBlockSize - 1]), uchar(0xAA));
    QCOMPARE(storedSum(stream, 16351), qv::FrameSum(stream.constData(), 30 + 16351));
    QVERIFY(r.textCut.cut);
    QCOMPARE(r.textCut.keptBytes, 16351);
    QCOMPARE(r.textCut.totalBytes, 20000);

    // Two bytes a character: an odd limit never splits one (the card would show half a glyph).
    stream.clear();
    // 9000 two-byte characters: 16351 bytes would end mid-character, so 16350 are kept and the
    // frame is 16383 long.
    QVERIFY(buildText(*f.store, addText(*f.store, card, 1, QString(9000, QChar(0x4E2D))), &stream).ok());
    QCOMPARE(frameLength(stream, 0), 16350 + 33);
    // The last two kept payload bytes, at 30 + 16348 = 16378, are one whole character.
    QCOMPARE(stream.mid(16378, 2), QByteArray("\xD6\xD0"));
}

void TestProgramStream::whereATextIsCut_data()
{
    QTest::addColumn<QString>("text"); // as PlainTextForCard gives it
    QTest::addColumn<int>("keptCharacters");
    QTest::addColumn<int>("totalCharacters");
    QTest::addColumn<int>("keptBytes");
    QTest::addColumn<int>("totalBytes");
    QTest::addColumn<QString>("lastKept");
    // At exactly the limit nothing is cut, and all counts stay zero.
    QTest::addRow("fits exactly") << QString(16351, u'x') << 0 << 0 << 0 << 0 << QString();
    QTest::addRow("one byte over") << QString(16352, u'x') << 16351 << 16352 << 16351 << 16352 << "x";
    QTest::addRow("two-byte characters, odd limit")
        << QString(9000, QChar(0x4E2D)) << 8175 << 9000 << 16350 << 18000 << QStringLiteral("中");
    // 8175 two-byte characters fill 16350 bytes, so the CR is byte 16351 and is kept, while LF and
    // "ABC" are dropped (16355 bytes in all). The character counts take CR LF as one: 8175 + 1 + 3
    // = 8179, with 8176 kept.
    QTest::addRow("line break cut between CR and LF")
        << QString(8175, QChar(0x4E2D)) + QStringLiteral("\r\nABC") << 8176 << 8179 << 16351 << 16355 << "\r";
    // Each emoji becomes one '?' byte and counts as one character though it is two QChars, so
    // 16352 of them cut just like 16352 'x'.
    QTest::addRow("characters outside GBK count once") << QStringLiteral("\U0001F600").repeated(16352) << 16351 << 16352
                                                       << 16351 << 16352 << QStringLiteral("\U0001F600");
}

void TestProgramStream::whereATextIsCut()
{
    QFETCH(QString, text);
    QFETCH(int, keptCharacters);
    QFETCH(int, totalCharacters);
    QFETCH(int, keptBytes);
    QFETCH(int, totalBytes);
    QFETCH(QString, lastKept);
    // TextProgramBytes must agree with EncodeCardText on both the bytes and the list of characters
    // GBK cannot hold.
    const qv::CardText t = qv::TextProgramBytes(text);
    QString missing;
    const QByteArray all = qv::EncodeCardText(text, &missing);
    QCOMPARE(t.unencodable, missing);
    QCOMPARE(t.cut.cut, keptBytes > 0);
    // When uncut, the bytes are the whole encoding and DescribeTextCut gives no message.
    if (!t.cut.cut) {
        QCOMPARE(t.bytes, all);
        QCOMPARE(qv::DescribeTextCut(t.cut, 3), QString());
        return;
    }
    QCOMPARE(t.bytes, all.left(keptBytes));
    QCOMPARE(t.cut.keptCharacters, keptCharacters);
    QCOMPARE(t.cut.totalCharacters, totalCharacters);
    QCOMPARE(t.cut.keptBytes, keptBytes);
    QCOMPARE(t.cut.totalBytes, totalBytes);
    QCOMPARE(t.cut.lastKept, lastKept);
    const QString message = qv::DescribeTextCut(t.cut, 3);
    // A kept CR is shown as ↵ in the message.
    const QString shown = lastKept == u"\r" ? QStringLiteral("↵") : lastKept;
    // "one byte over" must read: cut after character 16351 “x” (GBK byte 16351); the 1 characters
    // (1 bytes).
    QVERIFY2(message.contains(QStringLiteral("cut after character %1 “%2” (GBK byte %3); the %4 characters (%5 bytes)")
                                  .arg(keptCharacters)
                                  .arg(shown)
                                  .arg(keptBytes)
                                  .arg(totalCharacters - keptCharacters)
                                  .arg(totalBytes - keptBytes)),
             qPrintable(message));
}

void TestProgramStream::textOutsideGbkBecomesQuestionMarks()
{
    StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("A"));
    QByteArray stream;
    // Each character GBK cannot encode becomes one '?', and LF becomes CR LF.
    const QString text = QStringLiteral("中A\U0001F600B\u0905\U0001F600\nC");
    const auto r = buildText(*f.store, addText(*f.store, card, 0, text), &stream);
    QVERIFY(r.ok());
    // Each unencodable character is listed once, in order of first appearance, though the emoji
    // occurs twice.
    QCOMPARE(r.unencodable, QStringLiteral("\U0001F600\u0905"));
    const int length = frameLength(stream, 0) - 33;
    QCOMPARE(stream.mid(30, length), QByteArray("\xD6\xD0"
                                                "A?B??\r\nC"));
}

void TestProgramStream::textRefusals()
{
    StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("A"));
    QByteArray stream;
    qv::StoredProgram missing;
    // Id 999 is never stored, so ReadStoredProgram itself reports NoProgram before any build.
    auto r = qv::ReadStoredProgram(*f.store, 999, &missing);
    QCOMPARE(r.error, qv::StreamResult::NoProgram);
    // Language 1 gives the Chinese message; language 3, used further down, gives English.
    QCOMPARE(qv::DescribeStreamError(r, 1), QStringLiteral("没有此消息"));
    // Slot 201 is refused and nothing is appended; slot 200 is the last one allowed.
    r = buildText(*f.store, addText(*f.store, card, 201, QStringLiteral("A")), &stream);
    QCOMPARE(r.error, qv::StreamResult::SlotOverLimit);
    QCOMPARE(qv::DescribeStreamError(r, 1), QStringLiteral("编号超限"));
    QVERIFY(stream.isEmpty());
    QVERIFY(buildText(*f.store, addText(*f.store, card, 200, QStringLiteral("A")), &stream).ok());
}

void TestProgramStream::pageProgramBlocks_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("frame");
    // A 64 × 16 card has 1024 dots, 128 bytes a plane: 128 + 33 = 161 for one colour, and two
    // planes give 256 + 33 = 289.
    QTest::addRow("single colour, 3 pages") << 0 << 3 << 161;
    QTest::addRow("two colours, 3 pages") << 1 << 3 << 289;
    QTest::addRow("one page") << 0 << 1 << 161;
}

void TestProgramStream::pageProgramBlocks()
{
    QFETCH(int, colour);
    QFETCH(int, lines);
    QFETCH(int, frame);
    StoreFixture f;
    qv::NewCard c;
    c.name = QStringLiteral("A");
    c.width = 64;
    c.height = 16;
    c.color = colour;
    const int card = f.store->addCard(c);
    const int id = addPages(*f.store, card, 10, documentOf(QStringList(lines, QStringLiteral("欢迎光临"))));
    QByteArray stream;
    const auto r = buildPages(*f.store, id, &stream);
    QVERIFY(r.ok());
    // Each line of the document becomes one page and one block on this 16-dot card.
    QCOMPARE(stream.size(), lines * qv::kBlockSize);
    for (int k = 0; k < lines; ++k) {
        const QByteArray b = stream.mid(k * qv::kBlockSize, qv::kBlockSize);
        QCOMPARE(frameLength(stream, k), frame);
        // Byte 11 counts up from the stored slot, one per page; byte 12 is 2 for several pages and
        // 1 for one; byte 13 is the page count; byte 14 the page number from 1.
        QCOMPARE(int(b[11]), 10 + k);
        QCOMPARE(int(b[12]), lines >= 2 ? 2 : 1);
        QCOMPARE(int(b[13]), lines);
        QCOMPARE(int(b[14]), k + 1);
        // entry, exit, no font, colour digit, speed, stay, repeat, border, dot-matrix page
        QCOMPARE(b.mid(15, 15).toHex(' ').toUpper(), QByteArray("32 31 00 32 09 03 02 30 01 00 00 00 00 00 00"));
        QCOMPARE(b.mid(frame), QByteArray(qv::kBlockSize - frame, '\0'));
        QVERIFY(receiverAccepts(stream, k));
        QCOMPARE(r.blocks[k].slot, 10 + k);
        QCOMPARE(r.blocks[k].pages, lines);
    }
}

void TestProgramStream::pagesStopAboveSlot200()
{
    StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("A"), 64, 16);
    const int id = addPages(*f.store, card, 199, documentOf(QStringList(3, QStringLiteral("欢迎光临"))));
    QByteArray stream;
    const auto r = buildPages(*f.store, id, &stream);
    QCOMPARE(r.error, qv::StreamResult::SlotOverLimit);
    // Blocks for 199 and 200 are built; the third page would need 201, so the build stops with
    // SlotOverLimit. Unlike the text case, the two blocks already built stay in the stream and in
    // r.blocks.
    QCOMPARE(r.blocks.size(), 2);
    QCOMPARE(stream.size(), 2 * qv::kBlockSize);
    QCOMPARE(uchar(stream[11]), uchar(199));
    QCOMPARE(uchar(stream[qv::kBlockSize + 11]), uchar(200));
}

void TestProgramStream::pagesAppendAfterEarlierBlocks()
{
    // A stream that already holds blocks, over memory that held other bytes: the new blocks are
    // the ones built alone, and nothing of the old bytes shows through their zero tails.
    StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("A"), 64, 16);
    const int id = addPages(*f.store, card, 3, documentOf(QStringList(3, QStringLiteral("欢迎光临"))));
    QByteArray alone;
    QVERIFY(buildPages(*f.store, id, &alone).ok());
    QCOMPARE(alone.size(), 3 * qv::kBlockSize);

    QByteArray stream(5 * qv::kBlockSize, char(0x77));
    // The bytes beyond the new size still hold 0x77, so a builder that grew the array without
    // zeroing its tails would show them.
    stream.resize(qv::kBlockSize); // keeps its memory, and the 0x77 bytes in it
    const QByteArray earlier = stream;
    QVERIFY(buildPages(*f.store, id, &stream).ok());
    // Three new blocks follow the one that was there; comparing hex gives a readable diff on
    // failure.
    QCOMPARE(stream.size(), 4 * qv::kBlockSize);
    QCOMPARE(stream.first(qv::kBlockSize), earlier);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(stream.mid((k + 1) * qv::kBlockSize, qv::kBlockSize).toHex(),
                 alone.mid(k * qv::kBlockSize, qv::kBlockSize).toHex());
}

void TestProgramStream::pageDataIsTheRenderedPage()
{
    StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("A"), 64, 32);
    const QByteArray content =
        documentOf({QStringLiteral("一二三四"), QStringLiteral("五六七八"), QStringLiteral("九")});
    const int id = addPages(*f.store, card, 0, content, false, 1);
    QByteArray stream;
    QVERIFY(buildPages(*f.store, id, &stream).ok());
    // Two lines fill a 32-dot page, so the third line starts a second page.
    QCOMPARE(stream.size(), 2 * qv::kBlockSize);

    // The expected pages come from an independent layout with the same width, height and valign as
    // the card and program.
    QTextDocument doc;
    QVERIFY(qv::LoadDocument(content, &doc, nullptr));
    qv::PageSettings s;
    s.width = 64;
    s.height = 32;
    s.valign = 1;
    qv::PageLayout layout(doc, s);
    QVERIFY(layout.layout());
    // One offset for every page, from the last page (one line: centred) -- but the full first
    // page is never pushed off the card.
    QCOMPARE(layout.offset(1, qv::OffsetRule::LastPage), (32 - layout.contentHeight(1)) / 2);
    QCOMPARE(layout.offset(0, qv::OffsetRule::LastPage), 32 - layout.contentHeight(0));
    for (int k = 0; k < 2; ++k) {
        // The payload starts at byte 30; a 64 × 32 single-colour page is 256 bytes.
        const QByteArray dots = qv::BitmapToDots(layout.renderPage(k, qv::OffsetRule::LastPage), 30, false);
        QCOMPARE(stream.mid(k * qv::kBlockSize + 30, 256), dots);
        // A 0xFF byte is eight dark dots, so fewer than 256 of them means at least one dot is lit.
        QVERIFY(dots.count(char(0xFF)) < 256); // something is lit
    }
}

void TestProgramStream::singleLineProgram()
{
    StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("A"), 64, 16);
    QByteArray stream;
    auto r = buildPages(
        *f.store, addPages(*f.store, card, 0, documentOf({QStringLiteral("一二三四五六七八九十")}), true), &stream);
    QVERIFY(r.ok());
    // Ten characters on one line in single-line mode make three pages.
    QCOMPARE(r.blocks.size(), 3);
    // Byte 13 of the third block holds the page count, 3.
    QCOMPARE(int(stream[2 * qv::kBlockSize + 13]), 3);

    stream.clear();
    // Two paragraphs are refused in single-line mode, and nothing is appended.
    r = buildPages(*f.store,
                   addPages(*f.store, card, 10, documentOf({QStringLiteral("一"), QStringLiteral("二")}), true),
                   &stream);
    QCOMPARE(r.error, qv::StreamResult::SingleLineRefused);
    QCOMPARE(qv::DescribeStreamError(r, 1), QStringLiteral("请选择连续左移时先去除回车符"));
    QVERIFY(stream.isEmpty());
}

void TestProgramStream::tooLargeForABlock()
{
    StoreFixture f;
    qv::NewCard c;
    c.name = QStringLiteral("wide");
    // 1024 × 64 in two colours is 1024 · 64 / 8 = 8192 bytes a plane, 16384 for two; with the 33
    // bytes of framing that exceeds a block, so PageTooLarge is reported and its message names
    // 16384.
    c.width = 1024;
    c.height = 64;
    c.color = 1;
    const int two = f.store->addCard(c);
    QByteArray stream;
    const auto r = buildPages(*f.store, addPages(*f.store, two, 0, documentOf({QStringLiteral("A")})), &stream);
    QCOMPARE(r.error, qv::StreamResult::PageTooLarge);
    QVERIFY(qv::DescribeStreamError(r, 3).contains(QStringLiteral("16384")));
    QVERIFY(stream.isEmpty());

    // The same size in one colour is 8192 bytes a page and fits.
    c.name = QStringLiteral("single");
    c.color = 0;
    const int one = f.store->addCard(c);
    QVERIFY(buildPages(*f.store, addPages(*f.store, one, 0, documentOf({QStringLiteral("A")})), &stream).ok());
    // 8192 + 33 = 8225 fits in one block.
    QCOMPARE(frameLength(stream, 0), 8192 + 33);
}

void TestProgramStream::damagedDocumentIsReportedAndKept()
{
    StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("A"), 64, 16);
    const QByteArray good = documentOf({QStringLiteral("好")});
    // Dropping the last three bytes damages the stored document; the language-3 message says it is
    // truncated.
    const QByteArray bad = good.left(good.size() - 3);
    const int broken = addPages(*f.store, card, 0, bad);
    const int fine = addPages(*f.store, card, 1, good);
    // An RTF body that is not in the editor's own format is refused by BuildProgramStream too, and
    // nothing is appended.
    const int brokenText = addPages(*f.store, card, 2, QByteArray("{\\rtf1 foreign}"));
    QByteArray stream;
    auto r = buildPages(*f.store, broken, &stream);
    QCOMPARE(r.error, qv::StreamResult::BadDocument);
    QVERIFY2(qv::DescribeStreamError(r, 3).contains(QStringLiteral("truncated")),
             qPrintable(qv::DescribeStreamError(r, 3)));
    r = buildProgram(*f.store, brokenText, &stream);
    QCOMPARE(r.error, qv::StreamResult::BadDocument);
    QVERIFY(stream.isEmpty());
    // BuildProgramStream builds the intact page program into one block.
    QVERIFY(buildProgram(*f.store, fine, &stream).ok());
    QCOMPARE(stream.size(), qv::kBlockSize);
    // A failed build leaves the stored content as it was.
    QCOMPARE(f.store->program(broken)->content, bad); // never rewritten
}

void TestProgramStream::cardGeometry()
{
    StoreFixture f;
    qv::NewCard c;
    c.name = QStringLiteral("A");
    c.width = 192;
    c.height = 48;
    c.color = 1;
    const auto g = qv::ReadCardGeometry(*f.store, f.store->addCard(c));
    QVERIFY(g);
    QCOMPARE(g->width, 192);
    QCOMPARE(g->height, 48);
    // Colour 1 gives the colour code '2' and a two-colour card.
    QCOMPARE(g->colourCode, '2');
    QVERIFY(g->twoColour());
    // An id with no card gives an empty result.
    QVERIFY(!qv::ReadCardGeometry(*f.store, 4242));
}

// The export / send-all (streamFor) and the tree's send (sendProgram) read the program and its
// card before building; what they cannot find they report as the builders always did.
void TestProgramStream::sendersReportWhatTheyCannotRead_data()
{
    // Rows pick what is stored before streamFor and sendProgram run; language 3 makes their
    // messages English.
    QTest::addColumn<int>("type");      // 0: no program at all
    QTest::addColumn<bool>("cardGone"); // the program's card is not in the store
    QTest::addColumn<int>("blocks");    // what streamFor builds
    QTest::addColumn<QString>("streamError");
    QTest::addColumn<QString>("sendError"); // sendProgram, when there is nothing to send
    // With no program, streamFor reports it, but sendProgram fails without a message.
    QTest::addRow("no program") << 0 << false << 0 << "No such program"
                                << "";
    QTest::addRow("page program, card gone")
        << int(qv::RichTextProgram) << true << 0 << "The program's card does not exist"
        << "The program's card does not exist";
    // A text program still builds its block when its card is gone; only the page program reports
    // the missing card.
    QTest::addRow("text program, card gone") << int(qv::TextProgram) << true << 1 << ""
                                             << "";
    QTest::addRow("picture program") << int(qv::ImageProgram) << false << 1 << ""
                                     << "";
    // Stored at 199 with three pages: the pages that fit are built, and nothing may go to the card.
    QTest::addRow("page program past slot 200")
        << int(qv::RichTextProgram) << false << 2 << "Program number above 200"
        << "Program number above 200";
}

void TestProgramStream::sendersReportWhatTheyCannotRead()
{
    QFETCH(int, type);
    QFETCH(bool, cardGone);
    QFETCH(int, blocks);
    QFETCH(QString, streamError);
    QFETCH(QString, sendError);
    StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("A"), 64, 16);
    // 999 is never inserted, so type-0 rows look up a missing program.
    int id = 999;
    if (type == qv::TextProgram)
        id = addText(*f.store, cardGone ? 4242 : card, 0, QStringLiteral("AB"));
    else if (type == qv::RichTextProgram)
        id = addPages(*f.store, cardGone ? 4242 : card, blocks == 2 ? 199 : 0,
                      documentOf(QStringList(blocks == 2 ? 3 : 1, QStringLiteral("欢迎光临"))));
    if (type == qv::ImageProgram) {
        // A 64 × 16 red page made into a picture row; its content must not be empty for the row to
        // be built.
        QImage page(64, 16, QImage::Format_RGB32);
        page.fill(Qt::red);
        qv::ProgramRow picture = qvtest::pictureProgramRow(QStringLiteral("BMP"), 0, page);
        QVERIFY(!picture.content.isEmpty());
        picture.cardId = card;
        id = f.store->insertProgram(picture, qv::ProgramColumns::Image);
    }
    QVERIFY(id > 0);

    qv::TransferService transfers(f.store.get());
    transfers.language = 3;
    QString error;
    // streamFor returns blocks · kBlockSize bytes and sets the error text, empty when all was
    // built.
    QCOMPARE(transfers.streamFor(id, &error).size(), blocks * qv::kBlockSize);
    QCOMPARE(error, streamError);
    // Rows that built without error stop here, as sendProgram would go on to send them.
    if (blocks > 0 && streamError.isEmpty())
        return; // sendProgram would send it
    error.clear();
    // Every other row: sendProgram refuses and reports sendError.
    QVERIFY(!transfers.sendProgram(id, &error));
    QCOMPARE(error, sendError);
}

QTEST_MAIN(TestProgramStream)
#include "test_programstream.moc"
