// The firmware version read from a shell: quorvex-cli in a process of its own against the virtual
// card and against scripted cards, checked by what it prints and the one frame it sends.
#include "link/framecodec.h"
#include "link/ptypeer.h"
#include "store/uitext.h"
#include "support/clirunner.h"
#include "support/storefixture.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

class TestCliFirmwareVersion : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_store = std::make_unique<qvtest::StoreFixture>();
        m_store->store.reset(); // the tool opens the store itself
    }
    void sameVersionAsTheScreenParameters();
    void scriptedCards_data();
    void scriptedCards();

private:
    QStringList store() const { return {QStringLiteral("--store"), m_store->path()}; }
    std::unique_ptr<qvtest::StoreFixture> m_store;
};

void TestCliFirmwareVersion::sameVersionAsTheScreenParameters()
{
    QProcess card;
    card.start(qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card"), QStringList{"--pty"});
    QVERIFY(card.waitForStarted(5000) && card.waitForReadyRead(5000));
    const QString port = QString::fromLocal8Bit(card.readLine()).trimmed();
    const QStringList common = store() + QStringList{"--port", port};

    const qvtest::CliResult version = qvtest::runCli(common + QStringList{"firmware", "version"});
    const qvtest::CliResult params = qvtest::runCli(common + QStringList{"params", "read"});
    card.terminate();
    card.waitForFinished(5000);
    QCOMPARE(version.status, 0);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d\\n$")).match(version.out).hasMatch(),
             qPrintable(version.out));
    // `params read` prints the same version, without the leading zeros, as its last field.
    const QStringList fields = params.out.trimmed().split(u'\t');
    const QStringList parts = version.out.trimmed().split(u'.');
    QCOMPARE(fields.last(),
             QStringLiteral("%1.%2.%3").arg(parts[0].toInt()).arg(parts[1].toInt()).arg(parts[2].toInt()));
}

void TestCliFirmwareVersion::scriptedCards_data()
{
    QTest::addColumn<QByteArray>("reply"); // status and data of the 'g' reply; empty: silent
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    const QByteArray params = QByteArray::fromHex("00 08 04 30 30 31 30 30 0A 00 30");
    QTest::addRow("version 1.2.3") << params + QByteArray::fromHex("010203") << 0 << "01.02.03\n";
    QTest::addRow("version 10.0.255") << params + QByteArray::fromHex("0A00FF") << 0 << "10.00.255\n";
    // Cut before the version: the card answered, but with nothing to read.
    QTest::addRow("reply cut short") << params + QByteArray::fromHex("0102") << 1 << "";
    QTest::addRow("silent card") << QByteArray() << 1 << "";
}

void TestCliFirmwareVersion::scriptedCards()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QString, out);
    qvtest::PtyPeer card;
    QVERIFY(card.ok());
    card.respond = [reply](const QByteArray& frame, int) {
        return frame.at(8) == 'g' && !reply.isEmpty() ? qv::BuildFrame(reply, 'g') : QByteArray();
    };
    const qvtest::CliResult r =
        qvtest::runCliLive(store() + QStringList{"--port", card.path(), "--lang", "3", "firmware", "version"});
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, out);
    if (status != 0)
        QVERIFY2(r.err.contains(qv::UiText("admin.noAnswer", 3)), qPrintable(r.err));
    // One read on the wire, whatever came back.
    QCOMPARE(card.frames, QList<QByteArray>{qv::BuildFrame(QByteArray::fromHex("FF"), 'g')});
}

QTEST_GUILESS_MAIN(TestCliFirmwareVersion)
#include "test_cli_firmwareversion.moc"
