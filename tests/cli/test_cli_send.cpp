#include "support/clirunner.h"
#include "support/storefixture.h"

#include "editors/textprogram.h"
#include "store/uitext.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using qvtest::runCli;

// The cards are set up for the store's 64 x 16 cards, so a send is about what each test checks,
// never about a card set up for another panel.
static const QStringList kPanel{QStringLiteral("--width"), QStringLiteral("64"), QStringLiteral("--height"),
                                QStringLiteral("16")};

class TestCliSend : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void sendsProgramsAndCards();
    void missingAcknowledgementExits1();
    void cardSendLeavesTheScreenOn();
    void screenOnThatCannotBeWrittenFails();
    void lateAcknowledgementIsNotCountedForTheNextSend();
    void pageBlockAt9600Baud();
    void cardSetUpForAnotherPanelIsRefusedUnlessForced_data();
    void cardSetUpForAnotherPanelIsRefusedUnlessForced();
    void newStoreNamesNoPort();
    void usage();

private:
    // quorvex-card set up for `panel` (by default the store's 64 x 16 card's).
    QString startCard(const QStringList& extra = {}, const QStringList& panel = kPanel);
    // Stops the card and reads the state it dumps on the way out.
    QJsonObject stopCard(const QTemporaryDir& dump);
    std::unique_ptr<qvtest::StoreFixture> m_store;
    std::unique_ptr<QProcess> m_card;
    int m_cardId = -1;
    QList<int> m_programs;
};

void TestCliSend::init()
{
    m_store = std::make_unique<qvtest::StoreFixture>();
    m_cardId = qvtest::addCard(*m_store->store, QStringLiteral("A"), 64, 16);
    m_programs.clear();
    for (const char* text : {"一", "二"}) {
        qv::TextProgramValues v;
        v.name = QString::fromUtf8(text);
        m_programs.append(qv::SaveTextProgram(*m_store->store, -1, m_cardId, 0, v).programId);
    }
    m_store->store.reset(); // the CLI opens the store itself
}

QString TestCliSend::startCard(const QStringList& extra, const QStringList& panel)
{
    m_card = std::make_unique<QProcess>();
    m_card->start(qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card"),
                  QStringList{QStringLiteral("--pty")} + panel + extra);
    if (!m_card->waitForStarted(5000) || !m_card->waitForReadyRead(5000))
        return {};
    return QString::fromLocal8Bit(m_card->readLine()).trimmed();
}

QJsonObject TestCliSend::stopCard(const QTemporaryDir& dump)
{
    m_card->terminate();
    if (!m_card->waitForFinished(5000))
        return {};
    QFile json(dump.filePath(QStringLiteral("state.json")));
    if (!json.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(json.readAll()).object();
}

void TestCliSend::sendsProgramsAndCards()
{
    const QString port = startCard();
    QVERIFY(!port.isEmpty());
    const QStringList common{"--store", m_store->path(), "--port", port, "--rate", "57600"};
    auto one = runCli(common +
                      QStringList{"send", "--program", QString::number(m_programs[0]), QString::number(m_programs[1])});
    QCOMPARE(one.status, 0);
    QCOMPARE(one.out, QStringLiteral("ok\t2\tlose\t0\n"));
    QVERIFY2(one.err.contains(QStringLiteral("block 1/1  100%")), qPrintable(one.err));

    auto all = runCli(common + QStringList{"send", "--card", QString::number(m_cardId)});
    QCOMPARE(all.status, 0);
    QCOMPARE(all.out, QStringLiteral("ok\t2\tlose\t0\n"));
    QVERIFY(all.err.contains(QStringLiteral("block 2/2  100%")));
}

void TestCliSend::missingAcknowledgementExits1()
{
    const QString port = startCard({QStringLiteral("--drop-ack"), QStringLiteral("1")});
    const auto r =
        runCli({"--store", m_store->path(), "--port", port, "send", "--card", QString::number(m_cardId)}, 30000);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QStringLiteral("ok\t0\tlose\t1\n"));
}

void TestCliSend::cardSendLeavesTheScreenOn()
{
    // The last frame of a card send switches the screen on again; the process exits right after
    // writing it, and it must still reach the card.
    QTemporaryDir dump;
    const QString port = startCard({QStringLiteral("--dump"), dump.path()});
    QVERIFY(!port.isEmpty());
    const auto r = runCli(
        {"--store", m_store->path(), "--port", port, "--rate", "115200", "send", "--card", QString::number(m_cardId)});
    QCOMPARE(r.status, 0);
    const QJsonObject state = stopCard(dump);
    QVERIFY(!state.isEmpty());
    QCOMPARE(state.value(QStringLiteral("screenOn")).toBool(), true);
}

void TestCliSend::screenOnThatCannotBeWrittenFails()
{
    // The card hangs up after the screen-parameter read, the blanking and the two blocks: the
    // screen-on has nowhere to go.
    const QString port = startCard({QStringLiteral("--hangup-after"), QStringLiteral("4")});
    QVERIFY(!port.isEmpty());
    const auto r =
        runCli({"--store", m_store->path(), "--port", port, "send", "--card", QString::number(m_cardId)}, 30000);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("screen")), qPrintable(r.err));
}

void TestCliSend::lateAcknowledgementIsNotCountedForTheNextSend()
{
    // Every answer comes 5.5 s late: the first send times out, and its late answer arrives while
    // the second send of the same slot waits. Neither send succeeded.
    const QString port = startCard({QStringLiteral("--ack-delay"), QStringLiteral("5500")});
    QVERIFY(!port.isEmpty());
    const QString id = QString::number(m_programs[0]);
    const auto r = runCli(
        {"--store", m_store->path(), "--port", port, "--rate", "115200", "send", "--program", id, "--program", id},
        40000);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QStringLiteral("ok\t0\tlose\t2\n"));
}

void TestCliSend::pageBlockAt9600Baud()
{
    // One page of a 512 x 128 card is an 8225-byte frame: 8.6 s on the wire at 9600 baud, longer
    // than the card's own 5 s.
    QTemporaryDir work;
    QFile html(work.filePath(QStringLiteral("page.html")));
    QVERIFY(html.open(QIODevice::WriteOnly));
    html.write("<p>9600</p>");
    html.close();
    const QStringList store{"--store", m_store->path()};
    const auto card = runCli(store + QStringList{"card", "add", "--name", "big", "--width", "512", "--height", "128"});
    QCOMPARE(card.status, 0);
    const auto program =
        runCli(store + QStringList{"program", "add-rich", "--card", card.out.trimmed(), "--html", html.fileName()});
    QCOMPARE(program.status, 0);
    QCOMPARE(program.out.split(u'\t').value(2).trimmed(), QStringLiteral("1"));

    const QString port =
        startCard({QStringLiteral("--baud"), QStringLiteral("9600")}, {"--width", "512", "--height", "128"});
    QVERIFY(!port.isEmpty());
    const auto r = runCli(
        store + QStringList{"--port", port, "--rate", "9600", "send", "--program", program.out.split(u'\t').first()},
        40000);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("ok\t1\tlose\t0\n"));
}

void TestCliSend::cardSetUpForAnotherPanelIsRefusedUnlessForced_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("size");     // what the card says of its panel, as the message names it
    QTest::addColumn<QString>("expected"); // and the project's card
    QTest::addRow("zh_CN") << "1"
                           << "64 × 32 单色"
                           << "64 × 16 单色";
    QTest::addRow("zh_TW") << "2"
                           << "64 × 32 單色"
                           << "64 × 16 單色";
    QTest::addRow("en") << "3"
                        << "64 × 32 one colour"
                        << "64 × 16 one colour";
}

void TestCliSend::cardSetUpForAnotherPanelIsRefusedUnlessForced()
{
    // A replaced card: set up for a 64 x 32 panel, as delivered; the project's card is 64 x 16.
    QFETCH(QString, language);
    QFETCH(QString, size);
    QFETCH(QString, expected);
    QTemporaryDir dump;
    const QString port = startCard({QStringLiteral("--dump"), dump.path()}, {});
    QVERIFY(!port.isEmpty());
    const QStringList common{"--store", m_store->path(), "--port", port, "--lang", language};
    const QString card = QString::number(m_cardId);
    for (const QStringList& send :
         {QStringList{"send", "--card", card}, QStringList{"send", "--program", QString::number(m_programs[0])}}) {
        const auto r = runCli(common + send);
        QCOMPARE(r.status, 3);
        QCOMPARE(r.out, QString());
        // Both panels named, and the way out.
        QVERIFY2(r.err.contains(port) && r.err.contains(size) && r.err.contains(expected), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("--force")) &&
                     r.err.contains(QStringLiteral("params write --card ") + card),
                 qPrintable(r.err));
    }
    // --force sends all the same.
    const auto forced = runCli(common + QStringList{"send", "--force", "--card", card});
    QCOMPARE(forced.status, 0);
    QCOMPARE(forced.out, QStringLiteral("ok\t2\tlose\t0\n"));
    const QJsonObject state = stopCard(dump);
    QCOMPARE(state.value(QStringLiteral("programBlocks")).toInt(), 2); // none from the refused sends

    // Given the card's parameters, the card takes the send without a word about panels.
    const QString again = startCard();
    QCOMPARE(runCli(QStringList{"--store", m_store->path(), "--port", again, "send", "--card", card}).status, 0);
    QTemporaryDir dump2;
    const QString plain = startCard({QStringLiteral("--dump"), dump2.path()}, {});
    QCOMPARE(runCli(QStringList{"--store", m_store->path(), "--port", plain, "params", "write", "--card", card}).status,
             0);
    const auto after =
        runCli(QStringList{"--store", m_store->path(), "--port", plain, "--lang", language, "send", "--card", card});
    QCOMPARE(after.status, 0);
    QVERIFY2(!after.err.contains(size), qPrintable(after.err));
}

void TestCliSend::newStoreNamesNoPort()
{
    // A new store has no port chosen: a card command without --port is a usage error, said in the
    // store's language, and nothing is opened.
    qvtest::StoreFixture fresh;
    const QString path = fresh.path();
    fresh.store.reset();
    for (const QString& language : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
        const auto r = runCli({"--store", path, "--lang", language, "screen", "on"});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--port")), qPrintable(r.err));
        QVERIFY2(r.err.contains(qv::UiText("port.noneChosenCli", language.toInt())), qPrintable(r.err));
    }
}

void TestCliSend::usage()
{
    const QStringList store{"--store", m_store->path()};
    QCOMPARE(runCli(store + QStringList{"send"}).status, 2);
    QCOMPARE(runCli(store + QStringList{"send", "--program", "1", "--card", "1"}).status, 2);
    QCOMPARE(runCli(store + QStringList{"send", "--program", "99"}).status, 2);
    QCOMPARE(runCli(store + QStringList{"--port", "/dev/does-not-exist", "send", "--program", "1"}).status, 1);
    // An empty port is a mistake, never a reason to fall back on the stored one.
    const auto empty = runCli(store + QStringList{"--port", "", "send", "--program", "1"});
    QCOMPARE(empty.status, 2);
    QVERIFY(empty.err.contains(QStringLiteral("--port")));
    QCOMPARE(runCli(store + QStringList{"--port=", "screen", "on"}).status, 2);
}

QTEST_GUILESS_MAIN(TestCliSend)
#include "test_cli_send.moc"
