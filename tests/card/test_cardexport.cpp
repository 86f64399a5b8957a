// The virtual card taking an export file as a card does from a USB stick: the same slots as a
// serial transfer of the same programs, the settings the file asks it to take over, and a file it
// cannot read refused without touching the card.
#include "admin/exportfile.h"
#include "card/carddump.h"
#include "card/virtualcard.h"
#include "editors/documentformat.h"
#include "encode/blocklayout.h"
#include "encode/programstream.h"
#include "support/documents.h"
#include "support/processmemory.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <sys/stat.h>

namespace {

using qvtest::documentOf;

// Builds a 64 x 16 card row whose five speed levels are the distinct values 3 to 7, so the
// takeover test can tell each level apart; `colour` 0 gives a single-colour card and 1 a
// two-colour card.
qv::CardRow card(int colour)
{
    qv::CardRow c;
    c.id = 1;
    c.width = 64;
    c.height = 16;
    c.color = colour;
    c.oe = 1;
    c.scanmode = 5;
    c.displaySpeedLevel = 3;
    c.stayTimeLevel = 4;
    c.exitSpeedLevel = 5;
    c.rotatingBorderSpeed = 6;
    c.lineBorderSpeed = 7;
    return c;
}

// Two programs, a page program in slot 5 made of three paragraphs and a text program in slot 0;
// the tests below expect them to fill four slots, 0, 5, 6 and 7.
QList<qv::ProgramRow> programs()
{
    return {qvtest::pageProgramRow(QStringLiteral("P"), 5, documentOf(QStringList(3, QStringLiteral("欢迎光临")))),
            qvtest::textProgramRow(QStringLiteral("T"), 0, QStringLiteral("营业时间 9:00-21:00"))};
}

// The same programs as the transfer sends them: each block's frame on the line.
void sendSerially(qv::VirtualCard& c, const qv::CardRow& row, const QList<qv::ProgramRow>& list)
{
    // All blocks of all programs go into one stream, back to back, each taking kBlockSize bytes.
    QByteArray stream;
    for (const qv::ProgramRow& p : list)
        QVERIFY(qv::BuildProgramStream(p, qv::CardGeometryOf(row), &stream).ok());
    // Bytes 2 and 3 of each block hold the frame's length, high byte first, so only the frame is
    // fed and the rest of the block never reaches the card; a reply that is not empty counts as
    // the card's acknowledgement.
    for (qsizetype at = 0; at < stream.size(); at += qv::kBlockSize) {
        const auto* b = reinterpret_cast<const uchar*>(stream.constData()) + at;
        // A failing QVERIFY here returns from this helper only, so the calling test goes on and
        // its later checks fail in turn.
        QVERIFY(!c.feed(stream.mid(at, b[2] << 8 | b[3])).isEmpty());
    }
}

// A failed build gives an empty array, which callers check with isEmpty and which loadExport must
// refuse.
QByteArray exportOf(const qv::CardRow& row, const qv::ExportSections& s, const QList<qv::ProgramRow>& list)
{
    QByteArray file;
    const qv::ExportResult r = qv::BuildExportFile(row, s, list, QDateTime::currentDateTime(), &file, 3);
    return r.ok() ? file : QByteArray();
}

// The export's default sections plus a clock display; the takeover test relies on these defaults
// leaving every update flag unset.
qv::ExportSections opening(const qv::CardRow& row)
{
    qv::cmd::ClockDisplayPayload clock;
    clock.entry = '0';
    clock.exit = '1';
    clock.border = '0';
    return qv::DefaultExportSections(row, clock);
}

} // namespace

class TestCardExport : public QObject
{
    Q_OBJECT
private slots:
    void sameSlotsAsASerialTransfer_data();
    void sameSlotsAsASerialTransfer();
    void takesOverOnlyTheTickedSections();
    void refusesAFileItCannotRead();
    void toolLoadsAnExportAtStart();
    void toolRefusesWhatIsNoRegularFile_data();
    void toolRefusesWhatIsNoRegularFile();
};

void TestCardExport::sameSlotsAsASerialTransfer_data()
{
    QTest::addColumn<int>("colour");
    QTest::addRow("single colour") << 0;
    QTest::addRow("two colours") << 1;
}

void TestCardExport::sameSlotsAsASerialTransfer()
{
    QFETCH(int, colour);
    const qv::CardRow row = card(colour);
    qv::VirtualCard serial;
    sendSerially(serial, row, programs());

    // The card meant for the stick first holds the text program in slot 0 and then a copy of it
    // moved to slot 50, a slot the export never writes.
    qv::VirtualCard usb;
    // A program the card held before is gone: the stick's programs replace all of them.
    sendSerially(usb, row, {programs().at(1)});
    qv::ProgramRow old = programs().at(1);
    old.item = 50;
    sendSerially(usb, row, {old});
    QVERIFY(usb.pages().count(50));

    const QByteArray file = exportOf(row, opening(row), programs());
    QVERIFY(!file.isEmpty());
    QString error;
    QVERIFY2(usb.loadExport(file, &error), qPrintable(error));

    // Four slots after loading show that slot 50 was dropped rather than kept beside the exported
    // ones.
    QCOMPARE(usb.pages().size(), size_t(4));
    QCOMPARE(usb.pages().size(), serial.pages().size());
    for (const auto& [slot, page] : serial.pages()) {
        QVERIFY(usb.pages().count(slot));
        const qv::CardPage& u = usb.pages().at(slot);
        QCOMPARE(u.data, page.data);
        QCOMPARE(u.contentKind, page.contentKind);
        // The header fields are compared as one list, so a mismatch prints every field of the slot
        // at once.
        QCOMPARE(QList<int>({u.pageMode, u.pageCount, u.pageNumber, u.entryEffect, u.exitEffect, u.font, u.colour,
                             u.speed, u.stay, u.repeat, u.border}),
                 QList<int>({page.pageMode, page.pageCount, page.pageNumber, page.entryEffect, page.exitEffect,
                             page.font, page.colour, page.speed, page.stay, page.repeat, page.border}));
    }
}

void TestCardExport::takesOverOnlyTheTickedSections()
{
    const qv::CardRow row = card(1);
    qv::ExportSections s = opening(row);
    // Each value set here differs from what the virtual card starts with, so each one can only
    // come from the file: brightness mode 2 against 1, automatic power against manual, clock
    // format 1 against 0.
    s.brightness.mode = 2;
    s.power.automatic = true;
    s.power.first = {true, QTime(8, 0), QTime(12, 0)};
    s.power.second.used = false;
    s.clock.format = '1';

    // Nothing ticked: the card keeps its own settings.
    qv::VirtualCard untouched;
    // Snapshots of the untouched card's own settings, to compare with after a load that ticks
    // nothing.
    const qv::CardScreenParams screenBefore = untouched.screen();
    const auto speedsBefore = untouched.speedLevels();
    QVERIFY(untouched.loadExport(exportOf(row, s, programs()), nullptr));
    QCOMPARE(untouched.screen().width(), screenBefore.width());
    QCOMPARE(untouched.screen().colour, screenBefore.colour);
    QCOMPARE(untouched.speedLevels(), speedsBefore);
    QCOMPARE(untouched.brightness().mode, quint8('1'));
    QCOMPARE(untouched.power().automatic, false);
    QCOMPARE(untouched.clockDisplay().format, quint8('0'));

    // Ticking all five flags makes the same file replace every one of these settings.
    s.updateScreen = s.updateSpeeds = s.updateBrightness = s.updatePower = s.updateClock = true;
    qv::VirtualCard taken;
    QVERIFY(taken.loadExport(exportOf(row, s, programs()), nullptr));
    QCOMPARE(taken.screen().width(), 64);
    QCOMPARE(taken.screen().height(), 16);
    QCOMPARE(taken.screen().colour, quint8('1'));
    QCOMPARE(taken.screen().oe, quint8('1'));
    QCOMPARE(taken.screen().scan, quint8('5'));
    QCOMPARE(taken.screen().decoder, quint8('1'));
    // The order follows the card row: display speed, stay time, exit speed, rotating border speed
    // and line border speed, 3 to 7.
    QCOMPARE(taken.speedLevels(), (std::array<int, 5>{3, 4, 5, 6, 7}));
    QCOMPARE(taken.brightness().mode, quint8('2'));
    QCOMPARE(taken.power().automatic, true);
    // The first window's hours and minutes, 8:00 and 12:00, followed by zeros for the unused
    // second window.
    QCOMPARE(taken.power().times, (std::array<quint8, 8>{8, 0, 12, 0, 0, 0, 0, 0}));
    QCOMPARE(taken.clockDisplay().format, quint8('1'));
}

// Five files are refused: the first byte changed, the last byte cut off, one byte inverted inside
// the frame area, byte 27 set to 5, and no bytes at all. Each card already holds one slot, and
// that slot must survive the refusal together with an error text.
void TestCardExport::refusesAFileItCannotRead()
{
    const qv::CardRow row = card(0);
    const QByteArray good = exportOf(row, opening(row), programs());
    QVERIFY(!good.isEmpty());
    QByteArray badMagic = good;
    badMagic[0] = 'x';
    QByteArray badFrame = good;
    badFrame[1024 + 40] = char(badFrame[1024 + 40] ^ 0xFF); // the checksum no longer matches
    QByteArray badCount = good;
    badCount[27] = 5;
    for (const QByteArray& file : {badMagic, good.left(good.size() - 1), badFrame, badCount, QByteArray()}) {
        qv::VirtualCard c;
        sendSerially(c, row, {programs().at(1)});
        QString error;
        QVERIFY(!c.loadExport(file, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(c.pages().size(), size_t(1));
    }
}

void TestCardExport::toolLoadsAnExportAtStart()
{
    QTemporaryDir dir;
    const qv::CardRow row = card(0);
    const QString path = dir.filePath(qv::kExportFileName);
    QVERIFY(qv::WriteExportFile(path, row, opening(row), programs(), QDateTime::currentDateTime(), 3).ok());

    // QUORVEX_BIN names the folder that holds the built tool.
    const QString bin = qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card");
    QProcess p;
    p.start(bin, {"--pty", "--load-export", path, "--dump", dir.filePath(QStringLiteral("dump"))});
    QVERIFY(p.waitForStarted(5000));
    // The first output means the tool has started and loaded the file; on Unix terminate sends
    // SIGTERM, and the tool writes its dump then, so exit code 0 and the dump prove a normal
    // shutdown.
    QVERIFY(p.waitForReadyRead(5000));
    p.terminate();
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 0);
    QFile json(dir.filePath(QStringLiteral("dump/state.json")));
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonArray stored = QJsonDocument::fromJson(json.readAll()).object().value(QStringLiteral("slots")).toArray();
    QList<int> numbers;
    for (const QJsonValue& v : stored)
        numbers << v.toObject().value(QStringLiteral("slot")).toInt();
    // The dump lists the slots in ascending order, the same four that a serial transfer fills.
    QCOMPARE(numbers, (QList<int>{0, 5, 6, 7}));

    // A file that is no export: the card does not start.
    QFile junk(dir.filePath(QStringLiteral("junk.qvs")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("nothing");
    junk.close();
    QProcess bad;
    bad.start(bin, {"--pty", "--load-export", junk.fileName()});
    QVERIFY(bad.waitForFinished(5000));
    // Exit code 2 marks a file that could not be loaded, and the error names the file.
    QCOMPARE(bad.exitCode(), 2);
    QVERIFY(bad.readAllStandardError().contains("junk.qvs"));
}

// A device or a pipe named as the export file is refused before anything is read from it: a pipe
// would hold the card's start for ever, /dev/zero would fill its memory.
void TestCardExport::toolRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("endless device") << "/dev/zero";
    QTest::addRow("pipe without writer") << "fifo";
    QTest::addRow("folder") << "folder";
}

// The fifo is created with mode 0600 and no writer ever opens it, so reading from it would block;
// "folder" passes the temporary folder itself, and /dev/zero is used as it stands.
void TestCardExport::toolRefusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = kind;
    if (kind == u"fifo") {
        path = dir.filePath(QStringLiteral("tobedisp.qvs"));
        QVERIFY(::mkfifo(path.toLocal8Bit().constData(), 0600) == 0);
    } else if (kind == u"folder") {
        path = dir.path();
    }
    // runWatched stops the tool if it passes the 200 * 1024 memory limit or the 10000 time limit;
    // a stop for memory fails the test with its error output.
    const qvtest::WatchedResult r =
        qvtest::runWatched(qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card"),
                           {QStringLiteral("--pty"), QStringLiteral("--load-export"), path}, 200 * 1024, 10000);
    QVERIFY2(!r.stoppedForMemory, qPrintable(r.err));
    QCOMPARE(r.status, 2);
    // The message must name the path and say "not a regular file".
    QVERIFY2(r.err.contains(path) && r.err.contains(QStringLiteral("not a regular file")), qPrintable(r.err));
}

QTEST_MAIN(TestCardExport)
#include "test_cardexport.moc"
