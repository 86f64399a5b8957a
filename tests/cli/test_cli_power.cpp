// The power schedule and the alarm text from a shell: quorvex-cli in a process of its own against
// the virtual card (quorvex-card), checked by what the card then holds, by the store, and by the
// exit status and message of each refusal.
#include "support/clirunner.h"
#include "support/storefixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using qv::CardRow;
using qvtest::runCli;

class TestCliPower : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void scheduleAndAlarmReachTheCard();
    void refusedBeforeAnythingIsStoredOrSent_data();
    void refusedBeforeAnythingIsStoredOrSent();
    void goneCardFailsAfterStoring();

private:
    QString startCard();
    QJsonObject stopCard();
    QString gonePort() const { return m_dump->filePath(QStringLiteral("gone-tty")); }
    CardRow storedCard();
    QStringList store() const { return {QStringLiteral("--store"), m_store->path()}; }

    std::unique_ptr<qvtest::StoreFixture> m_store;
    std::unique_ptr<QTemporaryDir> m_dump;
    std::unique_ptr<QProcess> m_card;
    int m_cardId = -1;
};

void TestCliPower::init()
{
    m_store = std::make_unique<qvtest::StoreFixture>();
    m_cardId = qvtest::addCard(*m_store->store, QStringLiteral("A"), 64, 16);
    m_store->store.reset(); // the tool opens the store itself
    m_dump = std::make_unique<QTemporaryDir>();
}

void TestCliPower::cleanup()
{
    if (m_card && m_card->state() != QProcess::NotRunning) {
        m_card->kill();
        m_card->waitForFinished(5000);
    }
    m_card.reset();
}

QString TestCliPower::startCard()
{
    m_card = std::make_unique<QProcess>();
    m_card->start(qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card"),
                  QStringList{QStringLiteral("--pty"), QStringLiteral("--dump"), m_dump->path()});
    if (!m_card->waitForStarted(5000) || !m_card->waitForReadyRead(5000))
        return {};
    return QString::fromLocal8Bit(m_card->readLine()).trimmed();
}

QJsonObject TestCliPower::stopCard()
{
    m_card->terminate();
    if (!m_card->waitForFinished(5000))
        return {};
    QFile json(m_dump->filePath(QStringLiteral("state.json")));
    if (!json.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(json.readAll()).object();
}

CardRow TestCliPower::storedCard()
{
    qv::StoreError error;
    auto s = qv::ProjectStore::Open(m_store->path(), &error);
    return s ? s->cardById(m_cardId).value_or(CardRow()) : CardRow();
}

void TestCliPower::scheduleAndAlarmReachTheCard()
{
    const QString port = startCard();
    QVERIFY(!port.isEmpty());
    const QStringList common = store() + QStringList{"--port", port, "--lang", "3"};
    const QString id = QString::number(m_cardId);

    // One window for the card: stored with group 2 out of use, sent with group 2 as zeros.
    auto r = runCli(common + QStringList{"power", "08:00-12:00", "--card", id});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QString());
    CardRow row = storedCard();
    QCOMPARE(row.powerMode, int('1'));
    QVERIFY(row.firstEnabled);
    QVERIFY(!row.secondEnabled);
    QCOMPARE(row.firstOn, QStringLiteral("08:00:00"));
    QCOMPARE(row.firstOff, QStringLiteral("12:00:00"));

    // Off, without a card: nothing stored.
    QCOMPARE(runCli(common + QStringList{"power", "none"}).status, 0);
    QCOMPARE(storedCard().powerMode, int('1'));

    // Two windows, equal times allowed; the last schedule is the one the card keeps.
    r = runCli(common + QStringList{"power", "8:30-8:30,14:00-22:59", "--card", id});
    QCOMPARE(r.status, 0);
    row = storedCard();
    QVERIFY(row.firstEnabled && row.secondEnabled);
    QCOMPARE(row.secondOff, QStringLiteral("22:59:00"));

    // The alarm: the card keeps the text, its speed and stay; a character its code page lacks is
    // named on stderr and arrives as '?'.
    r = runCli(common + QStringList{"alarm", "我被打劫请报警！", "--speed", "1", "--stay", "0"});
    QCOMPARE(r.status, 0);
    QVERIFY2(!r.err.contains(QStringLiteral("GBK")), qPrintable(r.err));
    QJsonObject state = stopCard();
    const QJsonObject power = state.value(QStringLiteral("power")).toObject();
    QCOMPARE(power.value(QStringLiteral("automatic")).toBool(), true);
    QCOMPARE(power.value(QStringLiteral("times")).toArray(), (QJsonArray{8, 30, 8, 30, 14, 0, 22, 59}));
    QJsonObject alarm = state.value(QStringLiteral("alarm")).toObject();
    QCOMPARE(alarm.value(QStringLiteral("set")).toBool(), true);
    QCOMPARE(alarm.value(QStringLiteral("text")).toString(), QStringLiteral("我被打劫请报警！"));
    QCOMPARE(alarm.value(QStringLiteral("speed")).toInt(), 1);
    QCOMPARE(alarm.value(QStringLiteral("stay")).toInt(), 0);

    const QString port2 = startCard();
    QVERIFY(!port2.isEmpty());
    r = runCli(store() + QStringList{"--port", port2, "--lang", "3", "alarm", "Bus 7 😀"});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.contains(QStringLiteral("😀")), qPrintable(r.err));
    QCOMPARE(runCli(store() + QStringList{"--port", port2, "power", "none"}).status, 0);
    state = stopCard();
    alarm = state.value(QStringLiteral("alarm")).toObject();
    QCOMPARE(alarm.value(QStringLiteral("text")).toString(), QStringLiteral("Bus 7 ?"));
    QCOMPARE(alarm.value(QStringLiteral("speed")).toInt(), 5);
    QCOMPARE(alarm.value(QStringLiteral("stay")).toInt(), 5);
    QCOMPARE(state.value(QStringLiteral("power")).toObject().value(QStringLiteral("automatic")).toBool(), false);
}

void TestCliPower::refusedBeforeAnythingIsStoredOrSent_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addRow("off before on") << QStringList{"power", "13:00-12:00", "--card", "CARD"} << 3
                                   << "关机时间必须大于开机时间";
    QTest::addRow("00:00 to 00:00 alone") << QStringList{"power", "00:00-00:00", "--card", "CARD"} << 3
                                          << "至少选择一组关机时间";
    QTest::addRow("hours only") << QStringList{"power", "8-12", "--card", "CARD"} << 2 << "HH:MM-HH:MM";
    QTest::addRow("three windows") << QStringList{"power", "1:00-2:00,3:00-4:00,5:00-6:00", "--card", "CARD"} << 2
                                   << "two switch-on windows";
    QTest::addRow("no card 99") << QStringList{"power", "08:00-12:00", "--card", "99"} << 2 << "no card with id 99";
    QTest::addRow("no schedule") << QStringList{"power"} << 2 << "power none";
    QTest::addRow("95 Chinese characters") << QStringList{"alarm", QString(95, QChar(0x8B66))} << 3 << "190";
    QTest::addRow("speed 0") << QStringList{"alarm", "x", "--speed", "0"} << 2 << "--speed takes";
    QTest::addRow("stay 256") << QStringList{"alarm", "x", "--stay", "256"} << 2 << "--stay takes";
    QTest::addRow("two texts") << QStringList{"alarm", "a", "b"} << 2 << "quote it";
}

void TestCliPower::refusedBeforeAnythingIsStoredOrSent()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    args.replaceInStrings(QStringLiteral("CARD"), QString::number(m_cardId));
    // A port that does not exist: a command that got as far as the card would fail with 1.
    const auto r = runCli(store() + QStringList{"--port", gonePort(), "--lang", "1"} + args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(storedCard().powerMode, 0);
}

void TestCliPower::goneCardFailsAfterStoring()
{
    // The schedule is stored before the card is asked, as the dialog stores what it shows.
    auto r = runCli(store() + QStringList{"--port", gonePort(), "power", "06:00-07:00", "--card",
                                          QString::number(m_cardId)});
    QCOMPARE(r.status, 1);
    QCOMPARE(storedCard().powerMode, int('1'));
    QCOMPARE(storedCard().firstOn, QStringLiteral("06:00:00"));
    r = runCli(store() + QStringList{"--port", gonePort(), "alarm", "x"});
    QCOMPARE(r.status, 1);
}

QTEST_GUILESS_MAIN(TestCliPower)
#include "test_cli_power.moc"
