#include "support/clirunner.h"
#include "support/storefixture.h"

#include "editors/textprogram.h"

#include <QProcess>

using qvtest::runCli;

class TestCliSend : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void sendsProgramsAndCards();
    void missingAcknowledgementExits1();
    void usage();

private:
    QString startCard(const QStringList& extra = {});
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

void TestCliSend::sendsProgramsAndCards()
{
    const QString port = startCard();
    QVERIFY(!port.isEmpty());
    const QStringList common{"--store", m_store->path(), "--port", port, "--rate", "57600"};
    auto one = runCli(common + QStringList{"send", "--program", QString::number(m_programs[0]), QString::number(m_programs[1])});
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
    const auto r = runCli({"--store", m_store->path(), "--port", port, "send", "--card", QString::number(m_cardId)},
                          30000);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QStringLiteral("ok\t0\tlose\t1\n"));
}

void TestCliSend::usage()
{
    const QStringList store{"--store", m_store->path()};
    QCOMPARE(runCli(store + QStringList{"send"}).status, 2);
    QCOMPARE(runCli(store + QStringList{"send", "--program", "1", "--card", "1"}).status, 2);
    QCOMPARE(runCli(store + QStringList{"send", "--program", "99"}).status, 2);
    QCOMPARE(runCli(store + QStringList{"--port", "/dev/does-not-exist", "send", "--program", "1"}).status, 1);
}

QTEST_GUILESS_MAIN(TestCliSend)
#include "test_cli_send.moc"
