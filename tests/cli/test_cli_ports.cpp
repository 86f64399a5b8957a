// quorvex-cli processes sharing one card on a pseudo-terminal: an acknowledgement that comes after
// its sender gave up must never count for the next process's block, whatever the line still holds
// when a process starts is thrown away, and a second process on the same port, by any name, is
// refused while the first is sending.
#include "support/cardprocess.h"
#include "support/clirunner.h"
#include "support/storedigest.h"
#include "support/storefixture.h"

#include "editors/textprogram.h"
#include "link/portlock.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The cards of these tests are set up for the store's 64 x 16 card, so a send is about the line
// alone, never about a card set up for another panel.
struct CardProcess : qvtest::CardProcess
{
    CardProcess(bool tcp, const QStringList& faults)
        : qvtest::CardProcess(tcp, faults + QStringList{QStringLiteral("--width"), QStringLiteral("64"),
                                                        QStringLiteral("--height"), QStringLiteral("16")})
    {}
};
using qvtest::runCli;

namespace {

// A program block's acknowledgement limit at 115200 bit/s for one text block, as the transfer
// computes it, with room for a busy machine.
constexpr int kRunLimitMs = 5000 + 2000 + 5000;

qint64 lockHolder(const QString& path)
{
    struct stat st
    {
    };
    QFile locks(QStringLiteral("/proc/locks"));
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !locks.open(QIODevice::ReadOnly))
        return 0;
    return qv::LockHolderInProcLocks(locks.readAll(), quint64(st.st_dev), quint64(st.st_ino));
}

// Words of late answers the store still keeps.
int lateWords(const QString& store)
{
    return qvtest::rawScalar(store, QStringLiteral("SELECT count(*) FROM meta WHERE key LIKE 'link/late%'")).toInt();
}

} // namespace

class TestCliPorts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void lateAnswerOfAnEarlierRunNeverCounts();
    void answerLeftInTheLineIsThrownAway();
    void secondProcessOnThePortIsRefused_data();
    void secondProcessOnThePortIsRefused();

private:
    // A store with one card and four one-block text programs, at `path`.
    void makeStore(const QString& path);
    QStringList common(const QString& store, const QString& port) const
    {
        return {"--store", store, "--port", port, "--rate", "115200", "--lang", "3"};
    }
    QTemporaryDir m_dir;
    QString m_store;
    QList<int> m_programs;
    QList<int> m_slots;
};

void TestCliPorts::makeStore(const QString& path)
{
    qv::StoreError error;
    auto store = qv::ProjectStore::Open(path, &error);
    QVERIFY(store);
    store->setLanguage(3);
    const int card = qvtest::addCard(*store, QStringLiteral("A"), 64, 16);
    m_programs.clear();
    m_slots.clear();
    for (const char* text : {"一", "二", "三", "四"}) {
        qv::TextProgramValues v;
        v.name = QString::fromUtf8(text);
        m_programs << qv::SaveTextProgram(*store, -1, card, 0, v).programId;
        m_slots << store->program(m_programs.last())->item;
    }
}

void TestCliPorts::init()
{
    m_store = m_dir.filePath(QStringLiteral("%1.qvd").arg(QTest::currentTestFunction()));
    makeStore(m_store);
}

void TestCliPorts::lateAnswerOfAnEarlierRunNeverCounts()
{
    // The card answers the first block after its sender has given up, and ignores the second.
    CardProcess card(false, {"--late-ack", "1:5500", "--drop-ack", "2"});
    QVERIFY(!card.port.isEmpty());
    const QStringList send{"send", "--program", QString::number(m_programs.first())};
    const QByteArray before = qvtest::storeDataDigest(m_store);

    const auto first = runCli(common(m_store, card.port) + send, 30000);
    QCOMPARE(first.status, 1);
    QCOMPARE(first.out, QStringLiteral("ok\t0\tlose\t1\n"));

    // Right after: the first run's answer is still on its way. It must not count for this run's
    // block, which the card ignores.
    const auto second = runCli(common(m_store, card.port) + send, 30000);
    QCOMPARE(second.out, QStringLiteral("ok\t0\tlose\t1\n"));
    QCOMPARE(second.status, 1);
    QVERIFY2(second.err.contains(QStringLiteral("late answer to an earlier block (slot %1)").arg(m_slots.first())),
             qPrintable(second.err));
    QCOMPARE(qvtest::storeDataDigest(m_store), before); // nothing recorded as sent

    // The third waits out the second's answer, which never comes, then goes through.
    QElapsedTimer clock;
    clock.start();
    const auto third = runCli(common(m_store, card.port) + send, 30000);
    QVERIFY2(third.err.contains(QStringLiteral("waiting up to")), qPrintable(third.err));
    QVERIFY2(third.status == 0, qPrintable(third.err));
    QCOMPARE(third.out, QStringLiteral("ok\t1\tlose\t0\n"));
    QVERIFY(clock.elapsed() < 2 * kRunLimitMs);
    QVERIFY(qvtest::storeDataDigest(m_store) != before);
    QCOMPARE(lateWords(m_store), 0);
    QCOMPARE(card.storedSlots(), QList<int>{m_slots.first()});
}

void TestCliPorts::answerLeftInTheLineIsThrownAway()
{
    // Every reply comes 4 s late: the first command gives up after its 3 s, and its answer is in
    // the line, unread, when the next command starts. That answer is not the card's answer to
    // the next command, which comes too late as well.
    CardProcess card(false, {"--ack-delay", "4000"});
    QVERIFY(!card.port.isEmpty());
    QElapsedTimer clock;
    clock.start();
    const auto first = runCli(common(m_store, card.port) + QStringList{"screen", "off"}, 30000);
    QCOMPARE(first.status, 1);
    QTest::qWait(int(qMax<qint64>(0, 4600 - clock.elapsed())));

    const auto second = runCli(common(m_store, card.port) + QStringList{"screen", "on"}, 30000);
    QCOMPARE(second.status, 1);
    QVERIFY(second.out.isEmpty());
    QVERIFY2(second.err.contains(QStringLiteral("the card did not answer")), qPrintable(second.err));
    // The first command's screen reply, whole.
    QVERIFY2(second.err.contains(QStringLiteral("line ready: 14 bytes discarded")), qPrintable(second.err));
}

void TestCliPorts::secondProcessOnThePortIsRefused_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::addRow("the same path") << false;
    QTest::addRow("a symbolic link") << true;
}

void TestCliPorts::secondProcessOnThePortIsRefused()
{
    QFETCH(bool, throughLink);
    // Every answer a little late, so the first send keeps the port for a while.
    CardProcess card(false, {"--ack-delay", "600"});
    QVERIFY(!card.port.isEmpty());
    QString port = card.port;
    if (throughLink) {
        port = m_dir.filePath(QStringLiteral("sign"));
        QFile::remove(port);
        QVERIFY(QFile::link(card.port, port));
    }

    // The second would send the fourth program from a copy of the project (the store admits one
    // process at a time).
    const QString own = m_dir.filePath(QStringLiteral("second-%1.qvd").arg(throughLink));
    QFile::remove(own);
    QVERIFY(QFile::copy(m_store, own));

    QProcess first;
    first.start(qEnvironmentVariable("QUORVEX_CLI"),
                common(m_store, card.port) + QStringList{"send", "--program", QString::number(m_programs.at(0)),
                                                         QString::number(m_programs.at(1)),
                                                         QString::number(m_programs.at(2))});
    QVERIFY(first.waitForStarted(5000));
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(card.port), first.processId(), 5000);

    const auto second =
        runCli(common(own, port) + QStringList{"send", "--program", QString::number(m_programs.at(3))}, 30000);
    QCOMPARE(second.status, 1);
    QVERIFY2(second.err.contains(QStringLiteral("port in use by process %1").arg(first.processId())),
             qPrintable(second.err));
    QVERIFY(second.out.isEmpty());

    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(first.readAllStandardOutput()), QStringLiteral("ok\t3\tlose\t0\n"));
    QCOMPARE(card.storedSlots(), m_slots.mid(0, 3));
}

QTEST_GUILESS_MAIN(TestCliPorts)
#include "test_cli_ports.moc"
