// quorvex-card as a separate process, over a real pseudo-terminal (and once over TCP), the way the
// application reaches a USB-serial adapter.
#include "cardframes.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace cardtest;

namespace {

QString cardBinary()
{
    return qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card");
}

// One running card and the client end of its line.
class CardUnderTest
{
public:
    // The tool's first output line says where it listens: a /dev/pts path for --pty, or a port
    // number for --tcp. If it does not start or print within 5 s, `where` stays empty and the
    // later checks fail.
    explicit CardUnderTest(const QStringList& args)
    {
        process.start(cardBinary(), args);
        if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000))
            return;
        where = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    // The port is closed first, and the tool is terminated only while it still runs, since some
    // tests end it themselves.
    ~CardUnderTest()
    {
        port.close();
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(5000);
        }
    }
    bool openPort()
    {
        port.setPortName(where);
        port.setBaudRate(57600);
        return port.open(QIODevice::ReadWrite);
    }
    // Writes bytes and collects whole replies until `count` arrived or `ms` passed.
    QList<QByteArray> exchange(const QByteArray& bytes, int count, int ms = 3000)
    {
        port.write(bytes);
        port.waitForBytesWritten(1000);
        return collect(count, ms);
    }
    // Reads until at least `count` frames have arrived or `ms` has passed, and returns every frame
    // received, which may be more than `count`. `rx` keeps a partial frame for the next call;
    // `raw` keeps every byte received across calls and is never cleared.
    QList<QByteArray> collect(int count, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (received.size() < count && t.elapsed() < ms) {
            if (port.bytesAvailable() == 0)
                port.waitForReadyRead(int(qMax<qint64>(1, ms - t.elapsed())));
            const QByteArray chunk = port.readAll();
            raw += chunk;
            received += rx.feed(chunk);
        }
        QList<QByteArray> out = received;
        received.clear();
        return out;
    }

    QProcess process;
    QString where;
    QSerialPort port;
    qv::FrameReceiver rx;
    QList<QByteArray> received;
    QByteArray raw;
};

// Byte 8 of each reply holds its letter, so the string shows which commands were answered and in
// what order.
QString letters(const QList<QByteArray>& frames)
{
    QString out;
    for (const QByteArray& f : frames)
        out += QChar(f.at(8));
    return out;
}

// A single-colour 64 x 16 page takes 128 bytes, 8 per row, with a set bit for a dark LED. Clearing
// one bit lights one LED: for x 10 and y 4 the byte is 8 * 4 + 1 = 33 and its value is ~0x20,
// 0xDF.
QByteArray page64x16WithPixel(int x, int y)
{
    QByteArray planes(128, char(0xFF));
    planes[8 * y + x / 8] = char(~(0x80 >> (x % 8)));
    return planes;
}

} // namespace

class TestCardTool : public QObject
{
    Q_OBJECT
private slots:
    // Stops the whole run early if the tool is missing, and names the path that was tried.
    void initTestCase() { QVERIFY2(QFile::exists(cardBinary()), qPrintable(cardBinary())); }
    void answersOverAPseudoTerminal();
    void dumpsPagesAndStateOnSigterm();
    void dropsTheChosenAcknowledgement();
    void corruptsEveryNthReply();
    void hangsUpAfterNFrames();
    void delaysReplies();
    void pacesBytesAtTheWireRateAndFollowsARateChange();
    void announcesTheFontBlockSize();
    void servesTcp();
    void helpAndBadOptions();
};

void TestCardTool::answersOverAPseudoTerminal()
{
    CardUnderTest card({"--pty", "--firmware", "2.5.17"});
    QVERIFY2(card.where.startsWith(QStringLiteral("/dev/pts/")), qPrintable(card.where));
    QVERIFY2(card.openPort(), qPrintable(card.port.errorString()));

    QList<QByteArray> r = card.exchange(frame('g', hex("ff")), 1);
    QCOMPARE(r.size(), 1);
    // The reply's 14 bytes after the letter must match these bytes exactly.
    QCOMPARE(r.at(0).mid(9, 14).toHex(' '), hex("00080430303130300a0030020511").toHex(' '));

    // A burst of commands, as the administration dialogs send them, answered in order.
    const QByteArray burst = frame('H', hex("1803050e07090301")) + frame('h', hex("ff")) + frame('K', "2") +
                             hex("515600230B00000041010105010101313130310505013100000000000000414202A2AA") +
                             frame('D', hex("0505"));
    r = card.exchange(burst, 5);
    QCOMPARE(letters(r), QStringLiteral("HhKAD"));
    QCOMPARE(r.at(1).mid(9, 5).toHex(), QByteArray("002403050e")); // status, BCD year, month, day, hour
    // The reply to the 'A' block, fourth in the burst.
    QCOMPARE(r.at(3).mid(9, 2).toHex(), QByteArray("0005"));

    // Text the card cannot take (slot 201) gets no answer; the next frame still does.
    r = card.exchange(programFrame(201, 0, "x") + frame('i', hex("ff")), 1);
    // If slot 201 were answered, its 'A' would come first and the string would not be "i".
    QCOMPARE(letters(r), QStringLiteral("i"));
}

void TestCardTool::dumpsPagesAndStateOnSigterm()
{
    QTemporaryDir dir;
    CardUnderTest card({"--pty", "--dump", dir.path()});
    QVERIFY(card.openPort());
    // A 'G' frame, then a picture block in slot 3 with one LED lit and a text block "AB" in slot
    // 4.
    const QByteArray frames = frame('G', hex("080230303130300a0030")) + programFrame(3, 1, page64x16WithPixel(10, 4)) +
                              programFrame(4, 0, QByteArray("AB"));
    QCOMPARE(letters(card.exchange(frames, 3)), QStringLiteral("GAA"));
    card.process.terminate();
    QVERIFY(card.process.waitForFinished(5000));
    QCOMPARE(card.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(card.process.exitCode(), 0);

    QImage page(dir.filePath(QStringLiteral("slot-003.png")));
    QCOMPARE(page.size(), QSize(64, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            QCOMPARE(page.pixel(x, y) == 0xFFFF0000, x == 10 && y == 4);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("slot-004.png"))));

    QFile json(dir.filePath(QStringLiteral("state.json")));
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonObject state = QJsonDocument::fromJson(json.readAll()).object();
    QCOMPARE(state.value("screen").toObject().value("width").toInt(), 64);
    const QJsonArray slotList = state.value("slots").toArray();
    // The slots appear in ascending order: slot 3 with its 128 data bytes, then slot 4 with its
    // text.
    QCOMPARE(slotList.size(), 2);
    QCOMPARE(slotList.at(1).toObject().value("text").toString(), QStringLiteral("AB"));
    QCOMPARE(slotList.at(0).toObject().value("dataLength").toInt(), 128);
}

void TestCardTool::dropsTheChosenAcknowledgement()
{
    CardUnderTest card({"--pty", "--drop-ack", "2"});
    QVERIFY(card.openPort());
    // With --drop-ack 2 only the second acknowledgement is dropped; waiting 500 ms for it is
    // enough to see that nothing comes.
    QCOMPARE(card.exchange(programFrame(1, 0, "a"), 1).size(), 1);
    QCOMPARE(card.exchange(programFrame(2, 0, "b"), 1, 500).size(), 0);
    const QList<QByteArray> r = card.exchange(programFrame(3, 0, "c"), 1);
    QCOMPARE(r.size(), 1);
    // Byte 10 of the third reply is 3, the third block's slot, so this is not a late reply for
    // slot 2.
    QCOMPARE(quint8(r.at(0).at(10)), quint8(3));
}

void TestCardTool::corruptsEveryNthReply()
{
    CardUnderTest card({"--pty", "--corrupt-every", "2"});
    QVERIFY(card.openPort());
    QByteArray four;
    for (int i = 0; i < 4; ++i)
        four += frame('K', "1");
    QCOMPARE(card.exchange(four, 4, 800).size(), 2); // the damaged two never pass the receiver
    // 4 * 14 bytes received shows that every reply is 14 bytes and that none was held back.
    QCOMPARE(card.raw.size(), 4 * 14);               // but all four were sent
}

void TestCardTool::hangsUpAfterNFrames()
{
    CardUnderTest card({"--pty", "--hangup-after", "2"});
    QVERIFY(card.openPort());
    QCOMPARE(card.exchange(frame('g', hex("ff")) + frame('h', hex("ff")), 2).size(), 2);
    // The tool ends by itself after two frames; waitForFinished would fail if it kept running.
    QVERIFY(card.process.waitForFinished(5000));
    QCOMPARE(card.process.exitCode(), 0);
}

void TestCardTool::delaysReplies()
{
    CardUnderTest card({"--pty", "--ack-delay", "400"});
    QVERIFY(card.openPort());
    QElapsedTimer t;
    t.start();
    QCOMPARE(card.exchange(frame('g', hex("ff")), 1).size(), 1);
    // The 400 ms is measured from the write, so it includes the delay of the reply.
    QVERIFY2(t.elapsed() >= 400, qPrintable(QString::number(t.elapsed())));
}

void TestCardTool::pacesBytesAtTheWireRateAndFollowsARateChange()
{
    CardUnderTest card({"--pty", "--baud", "2400"});
    QVERIFY(card.openPort());
    // 161 + 14 bytes at 2400 bit/s take about 730 ms on the wire.
    const QByteArray block = programFrame(0, 1, QByteArray(128, char(0xFF)));
    QElapsedTimer t;
    t.start();
    QCOMPARE(card.exchange(block, 1).size(), 1);
    // 700 ms stays just below the estimated 730 ms to leave room for timing jitter.
    QVERIFY2(t.elapsed() >= 700, qPrintable(QString::number(t.elapsed())));

    // 'Q' with "7" changes the tool's pacing rate once it has answered; the timing of the next
    // block shows the new rate.
    QCOMPARE(letters(card.exchange(frame('Q', "7"), 1)), QStringLiteral("Q"));
    t.restart();
    QCOMPARE(card.exchange(block, 1).size(), 1);
    QVERIFY2(t.elapsed() < 400, qPrintable(QString::number(t.elapsed()))); // 115200 now: about 15 ms
}

void TestCardTool::announcesTheFontBlockSize()
{
    CardUnderTest card({"--pty", "--font-block", "1024"});
    QVERIFY(card.openPort());
    const QList<QByteArray> r = card.exchange(frame('r', hex("00")), 1);
    QCOMPARE(r.size(), 1);
    // The last two bytes, 04 00, are 1024 read high byte first, the size given with --font-block.
    QCOMPARE(r.at(0).mid(9, 5).toHex(), QByteArray("0000000400"));
}

void TestCardTool::servesTcp()
{
    // Port 0 lets the system choose a free port, and the tool prints the port it got as its first
    // line.
    CardUnderTest card({"--tcp", "0"});
    bool ok = false;
    const int port = card.where.toInt(&ok);
    QVERIFY2(ok && port > 0, qPrintable(card.where));
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    QVERIFY(socket.waitForConnected(3000));
    socket.write(frame('m', "2"));
    QByteArray bytes;
    // A new receiver reads all collected bytes again on each pass, until one whole frame parses or
    // 3 s pass with nothing new.
    while (appFrames(bytes).isEmpty() && socket.waitForReadyRead(3000))
        bytes += socket.readAll();
    QCOMPARE(appFrames(bytes).size(), 1);
    QCOMPARE(appFrames(bytes).at(0).at(8), 'm');
}

void TestCardTool::helpAndBadOptions()
{
    QProcess help;
    help.start(cardBinary(), {"--help"});
    QVERIFY(help.waitForFinished(5000));
    QCOMPARE(help.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    // Each option must appear in the help text.
    for (const char* option : {"--pty", "--tcp", "--dump", "--baud", "--drop-ack", "--ack-delay", "--corrupt-every",
                               "--hangup-after", "--font-block", "--firmware", "--wrong-slot-ack", "--silent"})
        QVERIFY2(text.contains(QLatin1String(option)), option);

    // Each bad command line must exit with code 2 and an error prefixed "quorvex-card: ": a rate
    // that is not a number, both --pty and --tcp, no options at all, and firmware 1.300.0.
    for (const QStringList& bad : {QStringList{"--pty", "--baud", "fast"}, QStringList{"--pty", "--tcp", "0"},
                                   QStringList{}, QStringList{"--pty", "--firmware", "1.300.0"}}) {
        QProcess p;
        p.start(cardBinary(), bad);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("quorvex-card: "));
    }
}

QTEST_GUILESS_MAIN(TestCardTool)
#include "test_cardtool.moc"
