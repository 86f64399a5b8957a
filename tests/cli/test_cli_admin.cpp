#include "support/clirunner.h"
#include "support/storefixture.h"

#include <QDate>
#include <QProcess>

using qvtest::runCli;

class TestCliAdmin : public QObject
{
    Q_OBJECT
private slots:
    void paramsAndClockAgainstTheCard();
};

void TestCliAdmin::paramsAndClockAgainstTheCard()
{
    qvtest::StoreFixture f;
    f.store.reset();
    QProcess card;
    card.start(qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card"),
               {QStringLiteral("--pty"), QStringLiteral("--firmware"), QStringLiteral("2.1.7")});
    QVERIFY(card.waitForStarted(5000) && card.waitForReadyRead(5000));
    const QString port = QString::fromLocal8Bit(card.readLine()).trimmed();
    const QStringList common{"--store", f.path(), "--port", port, "--lang", "3"};

    const auto params = runCli(common + QStringList{"params", "read"});
    QCOMPARE(params.status, 0);
    QVERIFY2(params.out.endsWith(QStringLiteral("\t2.1.7\n")), qPrintable(params.out));
    QCOMPARE(params.out.split(u'\t').size(), 9);

    QCOMPARE(runCli(common + QStringList{"clock", "set"}).status, 0);
    const auto clock = runCli(common + QStringList{"clock", "read"});
    QCOMPARE(clock.status, 0);
    // The card runs from the time it was given; its weekday is named as in the English interface.
    const char* const names[] = {"Sun", "Mon", "Tues", "Wed", "Thu", "Fri", "Sat"};
    const QDate today = QDate::currentDate();
    QVERIFY2(clock.out.contains(QStringLiteral("%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day())),
             qPrintable(clock.out));
    QVERIFY2(clock.out.trimmed().endsWith(QString::fromLatin1(names[today.dayOfWeek() % 7])), qPrintable(clock.out));

    QCOMPARE(runCli(common + QStringList{"clock", "stop"}).status, 2);
    card.terminate();
    card.waitForFinished(5000);
    QCOMPARE(runCli(common + QStringList{"params", "read"}).status, 1); // nobody answers any more
}

QTEST_GUILESS_MAIN(TestCliAdmin)
#include "test_cli_admin.moc"
