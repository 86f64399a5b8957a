// The font-library and firmware downloads as a shell runs them: quorvex-cli in a process of its own
// against the standalone virtual card, checked by what the card then holds and reports.
#include "store/uitext.h"
#include "support/clirunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using qv::UiText;
using qvtest::runCli;

// Each test starts its own quorvex-card on a pseudo-terminal, dumping into the case folder.
// stopCard ends the card and reads the state it wrote, and cleanup kills a card that a test left
// running.
class TestCliFlash : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fontThenFirmware();
    void refusals_data();
    void refusals();
    void hangUpInTheMiddle();

private:
    // Returns the port path that the card prints as its first line, or an empty string when the
    // card does not start or print within 5 s.
    QString startCard(const QStringList& extra);
    QJsonObject stopCard();
    QString file(const QString& name, qsizetype size) const;
    QStringList common(const QString& port) const
    {
        return {QStringLiteral("--store"), m_dir->filePath(QStringLiteral("set.qvd")),
                QStringLiteral("--port"),  port,
                QStringLiteral("--lang"),  QStringLiteral("3")};
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_card;
};

void TestCliFlash::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestCliFlash::cleanup()
{
    // Tests that called stopCard have already ended the card; only one that is still running is
    // killed here before the pointer is cleared.
    if (m_card && m_card->state() != QProcess::NotRunning) {
        m_card->kill();
        m_card->waitForFinished(5000);
    }
    m_card.reset();
}

QString TestCliFlash::startCard(const QStringList& extra)
{
    m_card = std::make_unique<QProcess>();
    m_card->start(
        qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card"),
        QStringList{QStringLiteral("--pty"), QStringLiteral("--dump"), m_dir->filePath(QStringLiteral("dump"))} +
            extra);
    if (!m_card->waitForStarted(5000) || !m_card->waitForReadyRead(5000))
        return {};
    return QString::fromLocal8Bit(m_card->readLine()).trimmed();
}

QJsonObject TestCliFlash::stopCard()
{
    // terminate rather than kill, and state.json is read only after the card has exited. A timeout
    // or a missing file gives an empty object, so every value checked from it reads as 0 or false
    // and the comparisons fail.
    m_card->terminate();
    if (!m_card->waitForFinished(5000))
        return {};
    QFile json(m_dir->filePath(QStringLiteral("dump/state.json")));
    if (!json.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(json.readAll()).object();
}

QString TestCliFlash::file(const QString& name, qsizetype size) const
{
    // Byte i is (i*13 + i/256) & 0xFF, for example i = 300 gives 3901 & 0xFF = 61. A failed write
    // returns an empty path, and that becomes the CLI's file argument.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + i / 256) & 0xFF);
    QFile f(m_dir->filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != size)
        return {};
    return f.fileName();
}

void TestCliFlash::fontThenFirmware()
{
    const QString port = startCard({QStringLiteral("--font-block"), QStringLiteral("1024"),
                                    QStringLiteral("--firmware"), QStringLiteral("2.1.7")});
    QVERIFY(!port.isEmpty());
    const auto font = runCli(common(port) + QStringList{QStringLiteral("font"), file(QStringLiteral("f.bin"), 5000)});
    QCOMPARE(font.status, 0);
    // 5000 bytes in 1024-byte blocks are 4 full blocks and one of 904 bytes, 5 blocks in all.
    QCOMPARE(font.out, QStringLiteral("blocks\t5\n"));
    QVERIFY2(font.err.contains(QStringLiteral("block 5/5  100%")), qPrintable(font.err));
    // A process of its own has not heard the card's font block size: the firmware's own 3072.
    const auto firmware =
        runCli(common(port) + QStringList{QStringLiteral("firmware"), file(QStringLiteral("fw.bin"), 7000)});
    QCOMPARE(firmware.status, 0);
    // 7000 bytes in 3072-byte blocks are 3072 + 3072 + 856, 3 blocks.
    QCOMPARE(firmware.out, QStringLiteral("blocks\t3\n"));
    // The card goes on answering; the image carries no version the card could take over.
    const auto params = runCli(common(port) + QStringList{QStringLiteral("params"), QStringLiteral("read")});
    QCOMPARE(params.status, 0);
    // The version given by --firmware is still reported after the firmware download.
    QVERIFY2(params.out.endsWith(QStringLiteral("\t2.1.7\n")), qPrintable(params.out));

    const QJsonObject state = stopCard();
    const QJsonObject f = state.value(QStringLiteral("font")).toObject();
    QCOMPARE(f.value(QStringLiteral("blocks")).toInt(), 5);
    QCOMPARE(f.value(QStringLiteral("blockSize")).toInt(), 1024);
    QCOMPARE(f.value(QStringLiteral("received")).toInt(), 5000);
    QVERIFY(f.value(QStringLiteral("complete")).toBool());
    const QJsonObject fw = state.value(QStringLiteral("firmware")).toObject();
    QCOMPARE(fw.value(QStringLiteral("blocks")).toInt(), 3);
    QCOMPARE(fw.value(QStringLiteral("blockSize")).toInt(), 3072);
    QCOMPARE(fw.value(QStringLiteral("received")).toInt(), 7000);
    QVERIFY(fw.value(QStringLiteral("complete")).toBool());
    QCOMPARE(state.value(QStringLiteral("firmwareVersion")).toString(), QStringLiteral("2.1.7"));
}

void TestCliFlash::refusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("size"); // of the file named; -1 names none, -2 one that is not there
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Size -1 leaves out the file argument (status 2 with a usage hint), -2 names a path never
    // created (status 4), and 0 names an empty file (status 3).
    QTest::addRow("no file named") << "font" << -1 << 2 << "say: font FILE";
    QTest::addRow("file not there") << "firmware" << -2 << 4 << "missing.bin";
    QTest::addRow("empty file") << "firmware" << 0 << 3 << UiText("flash.emptyFile", 3);
    // The card names blocks of 16 bytes: 65535 of them hold 1048560 bytes.
    QTest::addRow("font beyond 65535 blocks") << "font" << 1048561 << 3 << "The file is too large";
}

void TestCliFlash::refusals()
{
    QFETCH(QString, command);
    QFETCH(int, size);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Every row uses 16-byte font blocks, so the oversize row fails on the block count.
    const QString port = startCard({QStringLiteral("--font-block"), QStringLiteral("16")});
    QVERIFY(!port.isEmpty());
    QStringList args = common(port) + QStringList{command};
    if (size == -2)
        args << m_dir->filePath(QStringLiteral("missing.bin"));
    else if (size >= 0)
        args << file(QStringLiteral("x.bin"), size);
    const auto r = runCli(args);
    QCOMPARE(r.status, status);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // No block reached the card.
    const QJsonObject state = stopCard();
    // Neither image got a single byte, whichever refusal happened.
    for (const char* image : {"font", "firmware"})
        QCOMPARE(state.value(QLatin1String(image)).toObject().value(QStringLiteral("received")).toInt(), 0);
}

void TestCliFlash::hangUpInTheMiddle()
{
    // The card takes 'r' and two blocks, then drops the line.
    const QString port = startCard({QStringLiteral("--font-block"), QStringLiteral("1024"),
                                    QStringLiteral("--hangup-after"), QStringLiteral("3")});
    QVERIFY(!port.isEmpty());
    QElapsedTimer clock;
    clock.start();
    const auto r = runCli(common(port) + QStringList{QStringLiteral("font"), file(QStringLiteral("f.bin"), 5000)});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(UiText("flash.failed", 3)), qPrintable(r.err));
    // Ended by the lost line, not by the 30 s a block may take.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestCliFlash)
#include "test_cli_flash.moc"
