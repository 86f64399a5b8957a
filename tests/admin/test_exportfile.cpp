/*
 * Exercises the export that turns a card, its opening sections and a ticked list of programs into
 * one file. The file is a 1024-byte header followed by fixed-size records, one per program block.
 * Helpers build a card row, text and page programs and the default sections, and build() runs
 * BuildExportFile at the fixed moment kNow. The tests check the record size and count written into
 * the header, the bytes each section fills, refusals that leave the output empty, and programs
 * skipped by name while the rest are written. They also check that WriteExportFile only replaces a
 * file when the export is accepted.
 */
#include "admin/brightness.h"
#include "admin/exportfile.h"
#include "admin/powerschedule.h"
#include "editors/documentformat.h"
#include "encode/blocklayout.h"
#include "encode/programstream.h"
#include "store/storetypes.h"
#include "support/documents.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

// Lets QTest carry the refusal enum as a data column in refusals_data and fetch it in refusals().
Q_DECLARE_METATYPE(qv::ExportResult::Refusal)

namespace {

using qvtest::documentOf;

// Builds card 1 with the five speed levels fixed at 3 to 7, which fixedHeader reads back in order.
// Width and height are in dots; the header carries them divided by 8, so 64 × 16 goes out as 8 and
// 2. The colour is written as given.
qv::CardRow card(int width = 64, int height = 16, int colour = 0)
{
    qv::CardRow c;
    c.id = 1;
    c.name = QStringLiteral("A");
    c.width = width;
    c.height = height;
    c.color = colour;
    c.oe = 1;
    c.scanmode = 5; // '5'
    c.turnover = true;
    c.mirror = false;
    c.use138 = false;
    c.displaySpeedLevel = 3;
    c.stayTimeLevel = 4;
    c.exitSpeedLevel = 5;
    c.rotatingBorderSpeed = 6;
    c.lineBorderSpeed = 7;
    return c;
}

// Gives the program id slot + 100 and ties it to card 1, the card card() builds, so ids stay
// distinct as long as slots do.
qv::ProgramRow textProgram(const QString& name, int slot, const QString& text)
{
    qv::ProgramRow p = qvtest::textProgramRow(name, slot, text);
    p.id = slot + 100;
    p.cardId = 1;
    return p;
}

// Makes a page program of `pages` identical pages and records the page count in frame.
// recordsAreBlockPrefixesInListOrder expects one record per page, on consecutive slots counted up
// from `slot`.
qv::ProgramRow pageProgram(const QString& name, int slot, int pages)
{
    qv::ProgramRow p = qvtest::pageProgramRow(name, slot, documentOf(QStringList(pages, QStringLiteral("欢迎光临"))));
    p.id = slot + 100;
    p.cardId = 1;
    p.frame = pages;
    return p;
}

// The clock display as its panel opens with the catalogue's lists: first entry '0', second exit
// '1', first border '0'.
qv::cmd::ClockDisplayPayload deliveredClock()
{
    qv::cmd::ClockDisplayPayload p;
    p.entry = '0';
    p.exit = '1';
    p.border = '0';
    return p;
}

// The sections every test starts from: the card's defaults with the clock as delivered, and every
// update flag cleared, as fixedHeader checks.
qv::ExportSections opening(const qv::CardRow& c)
{
    return qv::DefaultExportSections(c, deliveredClock());
}

// One fixed moment, so the eight time-stamp bytes of the header are the same on every run and can
// be compared exactly.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 20, 30, 456));

// Returns the file's bytes, which the refusal tests expect to be empty. The result is copied out
// only when a pointer is given, so callers that check just the bytes can omit it.
QByteArray build(const qv::CardRow& c, const qv::ExportSections& s, const QList<qv::ProgramRow>& programs,
                 qv::ExportResult* result = nullptr)
{
    QByteArray bytes;
    const qv::ExportResult r = qv::BuildExportFile(c, s, programs, kNow, &bytes, 3);
    if (result)
        *result = r;
    return bytes;
}

// Upper-case hex with a space between bytes, the form the expected strings use: bytes 0x08 0x02
// give "08 02".
QByteArray hex(const QByteArray& bytes, int at, int count)
{
    return bytes.mid(at, count).toHex(' ').toUpper();
}

} // namespace

class TestExportFile : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void recordsAreBlockPrefixesInListOrder();
    void fixedHeader();
    void sections_data();
    void sections();
    void clockAsDelivered();
    void refusals_data();
    void refusals();
    void refusedPowerNamesTheDialogsText();
    void skippedProgramDoesNotStopTheRest();
    void writesTheFileOnlyWhenAccepted();
};

// A record is width × height × bits per dot / 8 + 100 bytes. For example, 64 × 16 / 8 + 100 = 228;
// two colours double the dots, 64 × 16 × 2 / 8 + 100 = 356; and 128 × 32 / 8 + 100 = 612.
void TestExportFile::sizes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("record");
    QTest::addRow("64 x 16 single colour") << 64 << 16 << 0 << 228;
    QTest::addRow("64 x 16 two colours") << 64 << 16 << 1 << 356;
    QTest::addRow("128 x 32 single colour") << 128 << 32 << 0 << 612;
}

// One short text program fills one record, so the file is the 1024-byte header plus exactly one
// record. Header byte 27 holds the record count, and bytes 28 to 30 hold width / 8, height / 8 and
// the colour.
void TestExportFile::sizes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colour);
    QFETCH(int, record);
    const qv::CardRow c = card(width, height, colour);
    qv::ExportResult r;
    const QByteArray file = build(c, opening(c), {textProgram(QStringLiteral("T"), 0, QStringLiteral("你好"))}, &r);
    QVERIFY(r.ok());
    QCOMPARE(r.recordSize, record);
    QCOMPARE(file.size(), 1024 + record);
    QCOMPARE(int(uchar(file[27])), 1);
    QCOMPARE(int(uchar(file[28])), width / 8);
    QCOMPARE(int(uchar(file[29])), height / 8);
    QCOMPARE(int(uchar(file[30])), colour);
}

void TestExportFile::recordsAreBlockPrefixesInListOrder()
{
    const qv::CardRow c = card();
    const qv::ProgramRow pages = pageProgram(QStringLiteral("P"), 5, 3);
    const qv::ProgramRow text = textProgram(QStringLiteral("T"), 0, QStringLiteral("你好"));
    qv::ExportResult r;
    // The list order, not the slot order: the page program is ticked first.
    const QByteArray file = build(c, opening(c), {pages, text}, &r);
    QVERIFY(r.ok());
    // Three pages at slot 5 give slots 5, 6 and 7, and the text program adds slot 0: four records
    // in all, which byte 27 counts.
    QCOMPARE(r.records, 4);
    QCOMPARE(int(uchar(file[27])), 4);
    QCOMPARE(file.size(), 1024 + 4 * 228);

    // Builds the same programs, in the same order, into one continuous block stream, so each
    // record can be compared with the first 228 bytes of its block.
    QByteArray stream;
    const qv::CardGeometryCode g = qv::CardGeometryOf(c);
    QVERIFY(qv::BuildProgramStream(pages, g, &stream).ok());
    QVERIFY(qv::BuildProgramStream(text, g, &stream).ok());
    const QList<int> expectedSlots{5, 6, 7, 0};
    // Record k sits at 1024 + k × 228 and must equal the start of block k, with that block's slot
    // byte at kBlockSlotAt.
    for (int k = 0; k < 4; ++k) {
        const QByteArray record = file.mid(1024 + k * 228, 228);
        QCOMPARE(record, stream.mid(qsizetype(k) * qv::kBlockSize, 228));
        QCOMPARE(int(uchar(record[qv::kBlockSlotAt])), expectedSlots[k]);
    }
    // The unticked program's text is nowhere in the file.
    QVERIFY(!file.contains(qv::EncodeCardText(QStringLiteral("不要"), nullptr)));
    QVERIFY(file.contains(qv::EncodeCardText(QStringLiteral("你好"), nullptr)));
}

void TestExportFile::fixedHeader()
{
    qv::CardRow c = card();
    const QByteArray file = build(c, opening(c), {textProgram(QStringLiteral("T"), 0, QStringLiteral("x"))});
    QCOMPARE(file.left(7), QByteArray("*qelvo*"));
    // 2024-03-05 10:20:30.456 is day 45356 after 1899-12-30.
    const qint64 stamp = 45356LL * 86400000 + (10 * 3600 + 20 * 60 + 30) * 1000LL + 456;
    QCOMPARE(qv::ExportTimeStamp(kNow), stamp);
    // The stamp goes out most significant byte first in bytes 7 to 14.
    QByteArray be(8, 0);
    for (int i = 0; i < 8; ++i)
        be[i] = char(quint64(stamp) >> (8 * (7 - i)));
    QCOMPARE(file.mid(7, 8), be);
    QCOMPARE(file.mid(15, 12), QByteArray(12, 'a'));
    // Screen: 8, 2, colour 0, not updated, inversion '1', OE high '1', scan '5', no mirror '0',
    // no row decoder '1'; speeds not updated, 3 4 5 6 7.
    QCOMPARE(hex(file, 28, 15), QByteArray("08 02 00 00 31 31 35 30 31 00 03 04 05 06 07"));
    // The header is zero-filled between sections and from 100 up to the first record at 1024.
    QCOMPARE(file.mid(43, 7), QByteArray(7, '\0'));
    QCOMPARE(file.mid(100, 924), QByteArray(924, '\0'));
    // Every update flag is cleared as the export opens.
    for (int at : {31, 37, 50, 70, 90})
        QCOMPARE(int(file[at]), 0);
}

// Each row names a change to the card or to the default sections, the header offset where that
// change shows, and the bytes expected there. Codes 0 and 11 change the card; the others change
// the sections.
void TestExportFile::sections_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("138 decoder ticked") << 0 << 36 << QByteArray("30");
    QTest::addRow("screen update flag") << 1 << 31 << QByteArray("01");
    QTest::addRow("speeds update flag") << 2 << 37 << QByteArray("01 03 04 05 06 07");
    // A card whose speeds were never set carries the levels the dialog shows: 1, 1, 1, 5, 3.
    QTest::addRow("speeds never set") << 11 << 37 << QByteArray("00 01 01 01 05 03");
    QTest::addRow("fixed 232 (default)") << 3 << 50 << QByteArray("01 31 E8 00 00 00 00 00 00 00 00 00 00 00");
    QTest::addRow("automatic") << 4 << 50 << QByteArray("00 32 00 00 00 00 00 00 00 00 00 00 00 00");
    QTest::addRow("segments rows 2 and 4") << 5 << 51 << QByteArray("33 06 1E F8 16 00 14 FF FF FF FF FF FF 00");
    QTest::addRow("power 08:00-12:00 only") << 6 << 70 << QByteArray("01 31 08 00 0C 00 00 00 00 00 00");
    QTest::addRow("power equal on and off") << 7 << 71 << QByteArray("31 09 1E 09 1E 00 00 00 00");
    QTest::addRow("no automatic power-off") << 8 << 70 << QByteArray("00 30 00 00 00 00 00 00 00 00");
    QTest::addRow("clock single line, updated") << 9 << 90 << QByteArray("01 31 30 31 31 31 35 33 31 30 00");
    QTest::addRow("clock not shown") << 10 << 91 << QByteArray("30 30 31 31 31 35 33 31 30");
}

void TestExportFile::sections()
{
    QFETCH(int, change);
    QFETCH(int, at);
    QFETCH(QByteArray, bytes);
    qv::CardRow c = card();
    if (change == 0)
        c.use138 = true;
    if (change == 11)
        c.displaySpeedLevel = c.stayTimeLevel = c.exitSpeedLevel = c.rotatingBorderSpeed = c.lineBorderSpeed = 0;
    // Card changes are made before ::opening, so sections built from the card already see them;
    // the remaining codes edit the sections afterwards.
    qv::ExportSections s = ::opening(c);
    switch (change) {
    case 1:
        s.updateScreen = true;
        break;
    case 2:
        s.updateSpeeds = true;
        break;
    case 3:
        s.updateBrightness = true;
        break;
    case 4:
        s.brightness.mode = 2;
        break;
    case 5:
        s.brightness.mode = 3;
        // segments is indexed from 0, so entries 1 and 3 are rows 2 and 4 of the row name.
        s.brightness.segments[1].on = true;
        s.brightness.segments[3].on = true;
        break;
    case 6:
        s.updatePower = true;
        s.power.automatic = true;
        // A window is {used, on, off}; only the first window is in use here.
        s.power.first = {true, QTime(8, 0), QTime(12, 0)};
        s.power.second.used = false;
        break;
    case 7:
        s.power.automatic = true;
        // Equal on and off times are accepted here, while an off time before the on time is
        // refused in refusedPowerNamesTheDialogsText.
        s.power.first = {true, QTime(9, 30), QTime(9, 30)};
        s.power.second.used = false;
        break;
    case 8:
        s.power.automatic = false;
        break;
    case 9:
        s.updateClock = true;
        s.clock.format = '1';
        break;
    case 10:
        s.clock.shown = false;
        break;
    }
    qv::ExportResult r;
    const QByteArray file = build(c, s, {textProgram(QStringLiteral("T"), 0, QStringLiteral("x"))}, &r);
    QVERIFY(r.ok());
    // The compared length is one more than the spaces in the expected string, its byte count: "01
    // 03 04 05 06 07" has 5 spaces, so 6 bytes.
    QCOMPARE(hex(file, at, int(bytes.count(' ')) + 1), bytes);
}

void TestExportFile::clockAsDelivered()
{
    // Nothing chosen in the show/hide list and "双行居中": the format code goes out.
    const qv::CardRow c = card();
    const QByteArray file = build(c, opening(c), {textProgram(QStringLiteral("T"), 0, QStringLiteral("x"))});
    QCOMPARE(hex(file, 90, 10), QByteArray("00 32 30 31 31 31 35 33 31 30"));
    // Read as characters, the nine bytes after the flag at 90 are the same digits as the hex
    // above.
    QCOMPARE(file.mid(91, 9), QByteArray("201115310"));
    // The bytes are the clock-display command's own.
    QCOMPARE(file.mid(91, 9), qv::cmd::ClockDisplay(deliveredClock()).payload.left(9));
}

void TestExportFile::refusals_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("programs");
    QTest::addColumn<int>("textLength");
    QTest::addColumn<qv::ExportResult::Refusal>("refusal");
    QTest::addRow("nothing ticked") << 64 << 16 << 0 << 0 << 2 << qv::ExportResult::NothingToExport;
    // 256 × 256 × 2 / 8 + 100 = 16484: more than a block.
    QTest::addRow("record over a block") << 256 << 256 << 1 << 1 << 2 << qv::ExportResult::RecordTooLarge;
    // 504 × 256 / 8 + 100 = 16228 fits while 16484 does not, so a block holds at least 16228 bytes
    // and fewer than 16484.
    QTest::addRow("record just fits a block") << 504 << 256 << 0 << 1 << 2 << qv::ExportResult::None;
    // 228 bytes take 195 text bytes after the 33 of the frame.
    // The one program is left out (by name), and nothing else remains to write.
    QTest::addRow("text frame one byte over") << 64 << 16 << 0 << 1 << 196 << qv::ExportResult::NothingToExport;
    QTest::addRow("text frame exactly a record") << 64 << 16 << 0 << 1 << 195 << qv::ExportResult::None;
    // refusals() wraps slots at 200, so in this row slots 0 to 54 appear twice and the export is
    // still accepted. One more program gives TooManyRecords.
    QTest::addRow("255 records") << 64 << 16 << 0 << 255 << 2 << qv::ExportResult::None;
    QTest::addRow("256 records") << 64 << 16 << 0 << 256 << 2 << qv::ExportResult::TooManyRecords;
}

void TestExportFile::refusals()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colour);
    QFETCH(int, programs);
    QFETCH(int, textLength);
    QFETCH(qv::ExportResult::Refusal, refusal);
    const qv::CardRow c = card(width, height, colour);
    QList<qv::ProgramRow> list;
    for (int i = 0; i < programs; ++i)
        list << textProgram(QStringLiteral("节目%1").arg(i), i % 200, QString(textLength, u'x'));
    qv::ExportResult r;
    const QByteArray file = build(c, opening(c), list, &r);
    QCOMPARE(r.refusal, refusal);
    // An accepted export writes one record per program, at the size the result reports.
    if (refusal == qv::ExportResult::None) {
        QCOMPARE(file.size(), 1024 + programs * r.recordSize);
        return;
    }
    // A refusal writes nothing, and its message has every placeholder filled, so no '%' is left.
    QVERIFY(file.isEmpty());
    const QString message = qv::ExportRefusalText(r, 3);
    QVERIFY(!message.isEmpty());
    QVERIFY(!message.contains(u'%'));
    // Only in the over-long text rows is the single program skipped; it is named both in the entry
    // and in its message.
    if (textLength > 195) {
        QCOMPARE(r.skipped.size(), 1);
        QCOMPARE(r.skipped.first().program, QStringLiteral("节目0"));
        QVERIFY2(r.skipped.first().message.contains(QStringLiteral("节目0")), qPrintable(r.skipped.first().message));
    }
    for (int language : {1, 2})
        QVERIFY(!qv::ExportRefusalText(r, language).isEmpty());
}

void TestExportFile::refusedPowerNamesTheDialogsText()
{
    const qv::CardRow c = card();
    struct Case
    {
        qv::cmd::PowerWindow first, second;
        qv::cmd::PowerRefusal why;
    };
    // The cases are: a first window that turns off before it turns on; an unused first window with
    // a second that turns off a minute before it turns on; and automatic power with no window in
    // use at all.
    const QList<Case> cases{
        {{true, QTime(12, 0), QTime(8, 0)}, {false, {}, {}}, qv::cmd::PowerRefusal::OffBeforeOn},
        {{false, QTime(8, 0), QTime(12, 0)}, {true, QTime(23, 0), QTime(22, 59)}, qv::cmd::PowerRefusal::OffBeforeOn},
        {{false, QTime(8, 0), QTime(12, 0)}, {false, QTime(14, 0), QTime(22, 0)}, qv::cmd::PowerRefusal::NoWindow},
    };
    for (const Case& k : cases) {
        qv::ExportSections s = opening(c);
        s.power.automatic = true;
        s.power.first = k.first;
        s.power.second = k.second;
        qv::ExportResult r;
        // Every power refusal empties the output, and its text is the one PowerRefusalText gives
        // for the same reason.
        QVERIFY(build(c, s, {textProgram(QStringLiteral("T"), 0, QStringLiteral("x"))}, &r).isEmpty());
        QCOMPARE(r.refusal, qv::ExportResult::PowerRefused);
        QCOMPARE(r.power, k.why);
        QCOMPARE(qv::ExportRefusalText(r, 1), qv::PowerRefusalText(k.why, 1));
    }
}

void TestExportFile::skippedProgramDoesNotStopTheRest()
{
    const qv::CardRow c = card();
    qv::ProgramRow broken = textProgram(QStringLiteral("坏"), 3, QStringLiteral("x"));
    // Content that is not a document makes this program unreadable, so it is skipped.
    broken.content = QByteArray("not a document");
    qv::ProgramRow picture = textProgram(QStringLiteral("图"), 4, QStringLiteral("x"));
    picture.filetype = 7;
    qv::ExportResult r;
    const QByteArray file =
        build(c, opening(c), {broken, textProgram(QStringLiteral("好"), 1, QStringLiteral("x")), picture}, &r);
    QVERIFY(r.ok());
    // Only the program at slot 1 is written. The two skipped programs are listed in the order they
    // were ticked.
    QCOMPARE(r.records, 1);
    QCOMPARE(int(uchar(file[1024 + qv::kBlockSlotAt])), 1);
    QCOMPARE(r.skipped.size(), 2);
    QCOMPARE(r.skipped[0].program, QStringLiteral("坏"));
    QCOMPARE(r.skipped[1].program, QStringLiteral("图"));

    // A text longer than a record is left out by name; the programs around it are written.
    const QByteArray withLong = build(c, opening(c),
                                      {textProgram(QStringLiteral("前"), 1, QStringLiteral("x")),
                                       textProgram(QStringLiteral("长"), 2, QString(196, u'x')),
                                       textProgram(QStringLiteral("后"), 3, QStringLiteral("y"))},
                                      &r);
    QVERIFY(r.ok());
    QCOMPARE(r.records, 2);
    QCOMPARE(int(uchar(withLong[1024 + qv::kBlockSlotAt])), 1);
    // The second record starts recordSize after the first. The program at slot 3 follows the one
    // at slot 1 directly, and the 196-character text, one over 195, is left out.
    QCOMPARE(int(uchar(withLong[1024 + r.recordSize + qv::kBlockSlotAt])), 3);
    QCOMPARE(r.skipped.size(), 1);
    QCOMPARE(r.skipped[0].program, QStringLiteral("长"));
}

void TestExportFile::writesTheFileOnlyWhenAccepted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(qv::kExportFileName);
    const qv::CardRow c = card();
    const qv::ProgramRow text = textProgram(QStringLiteral("T"), 0, QStringLiteral("你好"));
    qv::ExportResult r = qv::WriteExportFile(path, c, opening(c), {text}, kNow, 1);
    QVERIFY(r.ok());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The written file matches build() byte for byte.
    QCOMPARE(f.readAll(), build(c, opening(c), {text}));
    f.close();

    // A refused export leaves the older file as it was.
    r = qv::WriteExportFile(path, c, opening(c), {}, kNow, 1);
    QCOMPARE(r.refusal, qv::ExportResult::NothingToExport);
    // 1252 is 1024 + 228: the refused export left the first write's file unchanged.
    QCOMPARE(QFileInfo(path).size(), 1252);

    // A folder that cannot be written says why.
    r = qv::WriteExportFile(dir.filePath(QStringLiteral("gone/") + qv::kExportFileName), c, opening(c), {text}, kNow,
                            3);
    QCOMPARE(r.refusal, qv::ExportResult::WriteFailed);
    QVERIFY(!qv::ExportRefusalText(r, 3).isEmpty());
}

QTEST_MAIN(TestExportFile)
#include "test_exportfile.moc"
