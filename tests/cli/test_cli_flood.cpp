// quorvex-cli on a talkative line: a card that floods garbage or frames nobody asked for, over TCP
// and a pseudo-terminal, while it holds its answer back. The tool's memory stays bounded and it
// answers as on a quiet line.
#include "support/cardprocess.h"
#include "support/processmemory.h"
#include "support/storefixture.h"

#include <QTest>

namespace {

// Far above what the tool needs on a quiet line (about 30 MB), far below what a trace kept
// without end reaches within the seconds the card holds its answer.
constexpr qint64 kLimitKb = 100 * 1024;

} // namespace

class TestCliFlood : public QObject
{
    Q_OBJECT
private slots:
    void floodedLine_data();
    void floodedLine();
};

void TestCliFlood::floodedLine_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QString>("flood");
    QTest::addRow("tcp, garbage") << true << "garbage";
    QTest::addRow("tcp, frames") << true << "frames";
    QTest::addRow("pty, garbage") << false << "garbage";
    QTest::addRow("pty, frames") << false << "frames";
}

void TestCliFlood::floodedLine()
{
    QFETCH(bool, tcp);
    QFETCH(QString, flood);
    qvtest::StoreFixture f;
    qvtest::CardProcess card(tcp,
                             {QStringLiteral("--flood"), flood, QStringLiteral("--ack-delay"), QStringLiteral("2000")});
    QVERIFY(!card.port.isEmpty());
    const qvtest::WatchedResult r = qvtest::runWatched(qEnvironmentVariable("QUORVEX_CLI"),
                                                       {QStringLiteral("--store"), f.path(), QStringLiteral("--port"),
                                                        card.port, QStringLiteral("--rate"), QStringLiteral("115200"),
                                                        QStringLiteral("screen"), QStringLiteral("on")},
                                                       kLimitKb, 30000);
    QVERIFY2(!r.stoppedForMemory, qPrintable(r.err));
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("00\n"));
}

QTEST_GUILESS_MAIN(TestCliFlood)
#include "test_cli_flood.moc"
