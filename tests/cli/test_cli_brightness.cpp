// The brightness commands run as a shell runs them: quorvex-cli in a process of its own against
// the virtual card (or a scripted one), checked by what it prints and what the card then holds.
#include "link/framecodec.h"
#include "link/ptypeer.h"
#include "store/uitext.h"
#include "support/clirunner.h"
#include "support/storefixture.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using qvtest::runCli;

class TestCliBrightness : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void settingsReachTheCardAndComeBack();
    void refusedBeforeThePortIsOpened_data();
    void refusedBeforeThePortIsOpened();
    void impossibleTimeIsReadUpToIt();
    void silentCardIsAFailure();

private:
    QString startCard();
    QJsonObject stopCard();
    QStringList store() const { return {QStringLiteral("--store"), m_store->path()}; }

    std::unique_ptr<qvtest::StoreFixture> m_store;
    std::unique_ptr<QTemporaryDir> m_dump;
    std::unique_ptr<QProcess> m_card;
};

void TestCliBrightness::init()
{
    m_store = std::make_unique<qvtest::StoreFixture>();
    m_store->store.reset(); // the tool opens the store itself
    m_dump = std::make_unique<QTemporaryDir>();
}

void TestCliBrightness::cleanup()
{
    if (m_card && m_card->state() != QProcess::NotRunning) {
        m_card->kill();
        m_card->waitForFinished(5000);
    }
    m_card.reset();
}

QString TestCliBrightness::startCard()
{
    m_card = std::make_unique<QProcess>();
    m_card->start(qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card"),
                  QStringList{QStringLiteral("--pty"), QStringLiteral("--dump"), m_dump->path()});
    if (!m_card->waitForStarted(5000) || !m_card->waitForReadyRead(5000))
        return {};
    return QString::fromLocal8Bit(m_card->readLine()).trimmed();
}

QJsonObject TestCliBrightness::stopCard()
{
    m_card->terminate();
    if (!m_card->waitForFinished(5000))
        return {};
    QFile json(m_dump->filePath(QStringLiteral("state.json")));
    if (!json.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(json.readAll()).object();
}

void TestCliBrightness::settingsReachTheCardAndComeBack()
{
    const QString port = startCard();
    QVERIFY(!port.isEmpty());
    const QStringList common = store() + QStringList{"--port", port, "--lang", "3"};
    const auto run = [&common](const QStringList& words) { return runCli(common + words); };

    // A card that was never set runs at the fixed level 232.
    auto r = run({"brightness", "read"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("fixed\t232\n"));

    // Segments go in time order; the card reports them so, and the unused ones as off.
    r = run({"brightness", "segments:19:00=70,06:30=248"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QString());
    QCOMPARE(run({"brightness", "read"}).out, QStringLiteral("segments\t06:30=248\t19:00=70\toff\toff\n"));

    QCOMPARE(run({"brightness", "fixed:100"}).status, 0);
    QCOMPARE(run({"brightness", "read"}).out, QStringLiteral("fixed\t100\n"));
    // Automatic: the card keeps its fixed level for a panel without a light sensor.
    QCOMPARE(run({"brightness", "auto"}).status, 0);
    QCOMPARE(run({"brightness", "read"}).out, QStringLiteral("auto\t100\n"));

    const QJsonObject held = stopCard().value(QStringLiteral("brightness")).toObject();
    QCOMPARE(held.value(QStringLiteral("mode")).toString(), QStringLiteral("2"));
    QCOMPARE(held.value(QStringLiteral("fixedLevel")).toInt(), 100);
    const QJsonArray segments = held.value(QStringLiteral("segments")).toArray();
    QCOMPARE(segments.size(), 4);
    QCOMPARE(segments.at(1).toObject(), (QJsonObject{{"hour", 19}, {"minute", 0}, {"level", 70}}));
    QCOMPARE(segments.at(3).toObject().value(QStringLiteral("hour")).toInt(), 255);

    // Nobody answers any more (a path that is not there: a stopped card's pseudo-terminal number
    // may go to another test's card at once).
    r = runCli(store() + QStringList{"--lang", "3", "--port", m_dump->filePath(QStringLiteral("gone-tty")),
                                     "brightness", "fixed:50"});
    QCOMPARE(r.status, 1);
    r = runCli(store() + QStringList{"--lang", "3", "--port", m_dump->filePath(QStringLiteral("gone-tty")),
                                     "brightness", "read"});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
}

void TestCliBrightness::refusedBeforeThePortIsOpened_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("message");
    QTest::addRow("nothing") << QStringList{} << "say: brightness fixed:N";
    QTest::addRow("two settings") << QStringList{"auto", "fixed:3"} << "say: brightness fixed:N";
    QTest::addRow("level 0") << QStringList{"fixed:0"} << "from 1 to 250";
    QTest::addRow("level 251") << QStringList{"fixed:251"} << "from 1 to 250";
    QTest::addRow("hour 24") << QStringList{"segments:24:00=10"} << "24:00 is not a time of day";
    QTest::addRow("five segments") << QStringList{"segments:1:00=1,2:00=2,3:00=3,4:00=4,5:00=5"} << "at most 4";
    QTest::addRow("segment level 300") << QStringList{"segments:06:30=300"} << "from 1 to 250";
    QTest::addRow("read with more") << QStringList{"read", "now"} << "takes no arguments";
}

void TestCliBrightness::refusedBeforeThePortIsOpened()
{
    QFETCH(QStringList, words);
    QFETCH(QString, message);
    // The port is not there: a refusal that came only after trying it would end with 1.
    const auto r = runCli(store() + QStringList{"--port", "/dev/quorvex-missing", "brightness"} + words);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

void TestCliBrightness::impossibleTimeIsReadUpToIt()
{
    qvtest::PtyPeer card;
    QVERIFY(card.ok());
    // Segment 1 at 06:30, segment 2 at 25:00, two more after it.
    card.respond = [](const QByteArray& frame, int) {
        return frame.at(8) == 'u' ? qvtest::Reply('u', QByteArray::fromHex("33061EF81900460900000A0000"))
                                  : QByteArray();
    };
    const auto r = qvtest::runCliLive(store() + QStringList{"--port", card.path(), "--lang", "1", "brightness", "read"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("segments\t06:30=248\t?\t?\t?\n"));
    QVERIFY2(r.err.contains(qv::UiText("light.impossibleTime", 1).arg(2)), qPrintable(r.err));
    QCOMPARE(card.frames, QList<QByteArray>{qv::BuildFrame(QByteArray::fromHex("FF"), 'u')});
}

void TestCliBrightness::silentCardIsAFailure()
{
    qvtest::PtyPeer silent;
    QVERIFY(silent.ok());
    const auto r =
        qvtest::runCliLive(store() + QStringList{"--port", silent.path(), "--lang", "2", "brightness", "segments:22:00=20"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(qv::UiText("admin.noAnswer", 2)), qPrintable(r.err));
    QCOMPARE(silent.frames, QList<QByteArray>{qv::BuildFrame(QByteArray::fromHex("33160014FFFFFFFFFFFFFFFFFF"), 'U')});
}

QTEST_GUILESS_MAIN(TestCliBrightness)
#include "test_cli_brightness.moc"
