// quorvex-cli frame, decode, probe and screen: the real tool, against pseudo-terminal peers.
#include "link/ptypeer.h"
#include "support/clirunner.h"
#include "support/framestreams.h"
#include "support/storefixture.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

using qvtest::PtyPeer;
using qvtest::Reply;

// Runs the real quorvex-cli and checks its exit status, standard output and, in some cases,
// standard error. frame and decode need no store or port: frame turns a command letter and hex
// payload into one hex line, and decode turns hex back into letter-tab-payload lines, read from
// arguments or from input. screen and probe talk to a PtyPeer whose respond callback builds each
// reply from the received frame and baud rate, while the peer records the frames and rates it saw.
// Across the cases, status 0 is success, 1 is a card that could not be reached or did not answer
// as required, and 2 is input the tool refuses.
class TestCliLink : public QObject
{
    Q_OBJECT
private slots:
    void frame_data();
    void frame();
    void decode();
    void decodeRecovers_data();
    void decodeRecovers();
    void screen_data();
    void screen();
    void screenWithoutAnswer();
    void probeOnePort();
    void portThatCannotOpen();
};

void TestCliLink::frame_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    // The expected output is the whole frame as one line of upper-case hex pairs, ending in a
    // newline.
    QTest::addRow("screen on") << QStringList{"frame", "K", "31"} << 0 << "51 56 00 0D 0B 00 00 00 4B 31 01 3B AA\n";
    QTest::addRow("empty payload") << QStringList{"frame", "h"} << 0 << "51 56 00 0C 0B 00 00 00 68 01 26 AA\n";
    QTest::addRow("pairs in one word") << QStringList{"frame", "D", "00FF"} << 0
                                       << "51 56 00 0E 0B 00 00 00 44 00 FF 02 03 AA\n";
    // Each refused row expects status 2 and empty standard output, so nothing partial is printed
    // before the tool refuses.
    QTest::addRow("odd digits") << QStringList{"frame", "K", "3"} << 2 << "";
    QTest::addRow("not hex") << QStringList{"frame", "K", "zz"} << 2 << "";
    QTest::addRow("no letter") << QStringList{"frame"} << 2 << "";
    QTest::addRow("two-letter command") << QStringList{"frame", "KK", "31"} << 2 << "";
}

void TestCliLink::frame()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    const qvtest::CliResult r = qvtest::runCli(args);
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, out);
}

void TestCliLink::decode()
{
    // bad differs from k only in its second-to-last byte; only k and a show up in the output, so
    // that frame is dropped, and so is the leading 00 FF.
    const QString k = QStringLiteral("51 56 00 0E 0B 00 00 00 4B 00 32 01 3D AA");
    const QString bad = QStringLiteral("51 56 00 0E 0B 00 00 00 4B 00 32 01 3E AA");
    // Hex grouped unevenly, with several bytes per word, still decodes as one frame.
    const QString a = QStringLiteral("51560010 0B000000 41 00 07 0203 010FAA");
    qvtest::CliResult r = qvtest::runCli({QStringLiteral("decode"), QStringLiteral("00 FF"), k, bad, a});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("K\t00 32\nA\t00 07 02 03\n"));

    // The same frame twice, fed as input rather than as arguments, gives two lines.
    r = qvtest::runCliLive({QStringLiteral("decode")}, (k + u' ' + k).toLatin1());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("K\t00 32\nK\t00 32\n"));

    // One character that is not hex is enough to refuse the whole input with status 2.
    r = qvtest::runCli({QStringLiteral("decode"), QStringLiteral("5G")});
    QCOMPARE(r.status, 2);
}

// The tool reads bytes without their timing, so it recovers the way a receiver without a clock
// does: from the byte that broke a frame, and once a bogus length has run out.
void TestCliLink::decodeRecovers_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("out");
    // Each case's chunks are joined, so the timing between them is lost, and the expected lines
    // come from framesUntimed rather than from the timed frames.
    for (const qvtest::RecoveryCase& c : qvtest::RecoveryCases(qv::kRxBufferSize)) {
        QByteArray bytes;
        for (const qvtest::TimedChunk& chunk : c.chunks)
            bytes += chunk.bytes;
        QString out;
        // The letter is byte 8 and the payload runs from byte 9 up to the last three bytes; for a
        // 13-byte frame, mid(9, 1) gives a one-byte payload.
        for (const QByteArray& f : c.framesUntimed)
            out += QChar(QLatin1Char(f.at(8))) + u'\t' +
                   QString::fromLatin1(f.mid(9, f.size() - 12).toHex(' ').toUpper()) + u'\n';
        QTest::addRow("%s", c.name) << QString::fromLatin1(bytes.toHex(' ')) << out;
    }
}

void TestCliLink::decodeRecovers()
{
    QFETCH(QString, input);
    QFETCH(QString, out);
    const qvtest::CliResult r = qvtest::runCliLive({QStringLiteral("decode")}, input.toLatin1());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, out);
}

void TestCliLink::screen_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QByteArray>("payload");
    QTest::addRow("on") << "on" << QByteArray("1");
    QTest::addRow("off") << "off" << QByteArray("2");
    QTest::addRow("restart") << "restart" << QByteArray("3");
}

void TestCliLink::screen()
{
    QFETCH(QString, word);
    QFETCH(QByteArray, payload);
    qvtest::StoreFixture f;
    PtyPeer card;
    // The reply's payload is byte 9 of the received frame, the first payload byte.
    card.respond = [](const QByteArray& frame, int) { return Reply('K', frame.mid(9, 1)); };
    const qvtest::CliResult r =
        qvtest::runCliLive({QStringLiteral("--store"), f.path(), QStringLiteral("--port"), card.path(), QStringLiteral("--rate"),
                 QStringLiteral("57600"), QStringLiteral("screen"), word});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("00\n"));
    // Exactly one frame reaches the card, and the port is opened at one rate only.
    QCOMPARE(card.frames, QList<QByteArray>{qv::BuildFrame(payload, 'K')});
    QCOMPARE(card.bauds, QList<int>{57600});
}

void TestCliLink::screenWithoutAnswer()
{
    qvtest::StoreFixture f;
    // The rate comes from the store when --rate is not given.
    f.store->setCommSettings({0, '4', {}});
    f.store.reset(); // the tool opens the store itself
    PtyPeer card;
    // Even with a reply, the tool exits 1 when the code it prints is 02 rather than 00.
    card.respond = [](const QByteArray&, int) { return Reply('K', "1", 2); };
    qvtest::CliResult r = qvtest::runCliLive({QStringLiteral("--store"), f.path(), QStringLiteral("--port"), card.path(),
                                   QStringLiteral("screen"), QStringLiteral("on")});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QStringLiteral("02\n"));
    QCOMPARE(card.bauds, QList<int>{19200});

    PtyPeer silent;
    r = qvtest::runCliLive({QStringLiteral("--store"), f.path(), QStringLiteral("--port"), silent.path(), QStringLiteral("screen"),
                 QStringLiteral("off")});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.contains(QStringLiteral("did not answer")));
    // A card that never answers still gets just one frame.
    QCOMPARE(silent.frames.size(), 1);

    r = qvtest::runCli({QStringLiteral("--store"), f.path(), QStringLiteral("screen"), QStringLiteral("dim")});
    QCOMPARE(r.status, 2);
}

void TestCliLink::probeOnePort()
{
    qvtest::StoreFixture f;
    PtyPeer card;
    // Only a query with letter g at 38400 is answered, so probe has to try other rates before it
    // finds the card.
    card.respond = [](const QByteArray& frame, int baud) -> QByteArray {
        if (frame.at(8) != 'g' || baud != 38400)
            return {};
        return Reply('g', QByteArray::fromHex("08043030313030 0A00 30 010203"));
    };
    qvtest::CliResult r =
        qvtest::runCliLive({QStringLiteral("--store"), f.path(), QStringLiteral("--port"), card.path(), QStringLiteral("probe")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, card.path() + QStringLiteral("\t38400\n"));
    QVERIFY(r.err.contains(QStringLiteral("trying ") + card.path() + QStringLiteral(" at 57600")));

    PtyPeer silent;
    r = qvtest::runCliLive(
        {QStringLiteral("--store"), f.path(), QStringLiteral("--port"), silent.path(), QStringLiteral("probe")});
    QCOMPARE(r.status, 1);
    // In the store's language (the fixture's store is English).
    QVERIFY2(r.err.contains(QStringLiteral("No card was found")), qPrintable(r.err));
    // Five frames reach a silent peer before probe gives up.
    QCOMPARE(silent.frames.size(), 5);
}

void TestCliLink::portThatCannotOpen()
{
    qvtest::StoreFixture f;
    f.store.reset();
    const qvtest::CliResult r =
        qvtest::runCli({QStringLiteral("--store"), f.path(), QStringLiteral("--port"),
                        QStringLiteral("/dev/quorvex-missing"), QStringLiteral("screen"), QStringLiteral("on")});
    // A port that cannot be opened ends with status 1, the same as a card that does not answer,
    // and the message names the path.
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.contains(QStringLiteral("cannot open /dev/quorvex-missing")));
}

QTEST_GUILESS_MAIN(TestCliLink)
#include "test_cli_link.moc"
