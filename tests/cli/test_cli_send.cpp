#include "support/clirunner.h"
#include "support/storefixture.h"

#include "editors/textprogram.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using qvtest::runCli;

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
    void usage();

private:
    QString startCard(const QStringList& extra = {});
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

QString TestCliSend::startCard(const QStringList& extra)
{
    m_card = std::make_unique<QProcess>();
    m_card->start(qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card"),
                  QStringList{QStringLiteral("--pty")} + extra);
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
    // The card hangs up after the blanking and the two blocks: the screen-on has nowhere to go.
    const QString port = startCard({QStringLiteral("--hangup-after"), QStringLiteral("3")});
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

    const QString port = startCard({QStringLiteral("--baud"), QStringLiteral("9600")});
    QVERIFY(!port.isEmpty());
    const auto r = runCli(
        store + QStringList{"--port", port, "--rate", "9600", "send", "--program", program.out.split(u'\t').first()},
        40000);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("ok\t1\tlose\t0\n"));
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
