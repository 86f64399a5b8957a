// Sending only what changed, and many signs at once, through the real quorvex-cli and virtual
// cards on pseudo-terminals.
#include "store/uitext.h"
#include "support/clirunner.h"
#include "support/documents.h"
#include "support/storefixture.h"

#include "editors/textprogram.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using qvtest::runCli;

// The cards are set up for the store's 64 x 16 cards, so a send is about what each test checks,
// never about a card set up for another panel.
static const QStringList kPanel{QStringLiteral("--width"), QStringLiteral("64"), QStringLiteral("--height"),
                                QStringLiteral("16")};

class TestCliFleet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void changedSendsOnlyWhatChanged();
    void killedSenderNeverSkips_data();
    void killedSenderNeverSkips();
    void fleetSendsEveryCardAtOnce();
    void fleetFileMistakes_data();
    void fleetFileMistakes();
    void signSetUpForAnotherPanelIsLeftOut();

private:
    // A virtual card on a pseudo-terminal; its path.
    QString startCard(const QStringList& extra = {});
    // Stops card `i` and reads the state it dumps on the way out.
    QJsonObject stopCard(int i, const QTemporaryDir& dump);
    // A card with `count` text programs; their ids.
    QList<int> cardWithPrograms(const QString& name, int count, int* cardId);
    void editProgram(int programId, const QString& text);
    QString writeFleetFile(const QString& text);

    std::unique_ptr<qvtest::StoreFixture> m_store;
    std::vector<std::unique_ptr<QProcess>> m_cards;
    QTemporaryDir m_work;
};

void TestCliFleet::init()
{
    m_store = std::make_unique<qvtest::StoreFixture>();
}

void TestCliFleet::cleanup()
{
    for (auto& card : m_cards) {
        card->terminate();
        card->waitForFinished(5000);
    }
    m_cards.clear();
}

QString TestCliFleet::startCard(const QStringList& extra)
{
    auto card = std::make_unique<QProcess>();
    card->start(qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card"),
                QStringList{QStringLiteral("--pty")} + kPanel + extra);
    if (!card->waitForStarted(5000) || !card->waitForReadyRead(5000))
        return {};
    const QString port = QString::fromLocal8Bit(card->readLine()).trimmed();
    m_cards.push_back(std::move(card));
    return port;
}

QJsonObject TestCliFleet::stopCard(int i, const QTemporaryDir& dump)
{
    m_cards.at(size_t(i))->terminate();
    if (!m_cards.at(size_t(i))->waitForFinished(5000))
        return {};
    QFile json(dump.filePath(QStringLiteral("state.json")));
    if (!json.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(json.readAll()).object();
}

QList<int> TestCliFleet::cardWithPrograms(const QString& name, int count, int* cardId)
{
    if (!m_store->store) {
        qv::StoreError error;
        m_store->store = qv::ProjectStore::Open(m_store->path(), &error);
    }
    *cardId = qvtest::addCard(*m_store->store, name, 64, 16);
    QList<int> ids;
    for (int i = 0; i < count; ++i) {
        qv::TextProgramValues v;
        v.name = QStringLiteral("%1-%2").arg(name).arg(i);
        v.content = qvtest::documentOf({QStringLiteral("%1 text %2").arg(name).arg(i)});
        const int slot = m_store->store->newProgramSlot(*cardId, 1);
        ids << qv::SaveTextProgram(*m_store->store, -1, *cardId, slot, v).programId;
    }
    m_store->store.reset(); // the CLI opens the store itself
    return ids;
}

void TestCliFleet::editProgram(int programId, const QString& text)
{
    qv::StoreError error;
    auto store = qv::ProjectStore::Open(m_store->path(), &error);
    QVERIFY(store);
    qv::ProgramRow row = *store->program(programId);
    row.content = qvtest::documentOf({text});
    QVERIFY(store->updateProgram(row, qv::ProgramColumns::Text));
}

QString TestCliFleet::writeFleetFile(const QString& text)
{
    static int n = 0;
    QFile f(m_work.filePath(QStringLiteral("fleet%1.txt").arg(++n)));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(text.toUtf8());
    return f.fileName();
}

void TestCliFleet::changedSendsOnlyWhatChanged()
{
    int card = -1;
    const QList<int> programs = cardWithPrograms(QStringLiteral("A"), 5, &card);
    QTemporaryDir dump;
    const QString port = startCard({QStringLiteral("--dump"), dump.path()});
    QVERIFY(!port.isEmpty());
    const QStringList send{"--store", m_store->path(), "--port", port, "--rate", "115200",
                           "send",    "--card",        QString::number(card), "--changed"};

    // Never sent: every program goes.
    auto first = runCli(send);
    QCOMPARE(first.status, 0);
    QCOMPARE(first.out, QStringLiteral("ok\t5\tlose\t0\n"));

    // One of five edited: exactly its block goes, and the other four are named as skipped.
    editProgram(programs[2], QStringLiteral("edited"));
    auto second = runCli(send);
    QCOMPARE(second.status, 0);
    QCOMPARE(second.out, QStringLiteral("ok\t1\tlose\t0\n"));
    QCOMPARE(second.err.count(QStringLiteral("unchanged, not sent")), 4);
    QVERIFY2(!second.err.contains(QStringLiteral("program %1 ").arg(programs[2])), qPrintable(second.err));
    for (int i : {0, 1, 3, 4})
        QVERIFY(second.err.contains(QStringLiteral("program %1 ").arg(programs[i])));

    // Nothing changed: nothing is sent and the card is not even opened, so its screen never goes
    // dark (a port that does not exist shows it).
    QStringList nowhere = send;
    nowhere[3] = QStringLiteral("/dev/does-not-exist");
    auto third = runCli(nowhere);
    QCOMPARE(third.status, 0);
    QCOMPARE(third.out, QStringLiteral("ok\t0\tlose\t0\n"));
    QVERIFY(third.err.contains(QStringLiteral("nothing changed")));

    // A slot erased for this card is sent again; the others are still what the card holds.
    const QString slot = QString::number(1);
    auto erase = runCli({"--store", m_store->path(), "--port", port, "erase", slot, slot, "--card",
                         QString::number(card)});
    QCOMPARE(erase.status, 0);
    auto fourth = runCli(send);
    QCOMPARE(fourth.status, 0);
    QCOMPARE(fourth.out, QStringLiteral("ok\t1\tlose\t0\n"));

    // Screen parameters written to the card: nothing it held is vouched for any more.
    auto params = runCli({"--store", m_store->path(), "--port", port, "params", "write", "--card",
                          QString::number(card)});
    QCOMPARE(params.status, 0);
    auto fifth = runCli(send);
    QCOMPARE(fifth.status, 0);
    QCOMPARE(fifth.out, QStringLiteral("ok\t5\tlose\t0\n"));

    // The card holds the edited text where the program lives, and every program again.
    const QJsonObject state = stopCard(0, dump);
    QVERIFY(!state.isEmpty());
    QStringList texts;
    for (const QJsonValue& page : state.value(QStringLiteral("slots")).toArray())
        texts << page.toObject().value(QStringLiteral("text")).toString();
    QCOMPARE(texts.size(), 5);
    QVERIFY2(texts.contains(QStringLiteral("edited")), qPrintable(texts.join(u'|')));
    QVERIFY(state.value(QStringLiteral("screenOn")).toBool());
}

void TestCliFleet::killedSenderNeverSkips_data()
{
    QTest::addColumn<int>("killAfterMs"); // after the first block's acknowledgement
    QTest::addColumn<QString>("next");    // what the next send --changed prints
    QTest::addColumn<int>("unchanged");
    // Before its record reached the store: the block the card took is sent again.
    QTest::newRow("between the acknowledgement and its record") << 0 << "ok\t3\tlose\t0\n" << 0;
    // Records of a long send reach the store while it runs, not only at its end.
    QTest::newRow("after the record") << 2500 << "ok\t2\tlose\t0\n" << 1;
}

void TestCliFleet::killedSenderNeverSkips()
{
    QFETCH(int, killAfterMs);
    QFETCH(QString, next);
    QFETCH(int, unchanged);
    int card = -1;
    cardWithPrograms(QStringLiteral("K"), 3, &card);
    QTemporaryDir dump;
    // The second block is never answered: the sender waits for it while it is killed.
    const QString port = startCard({QStringLiteral("--dump"), dump.path(), QStringLiteral("--drop-ack"), "2"});
    QVERIFY(!port.isEmpty());
    const QStringList send{"--store", m_store->path(), "--port", port, "--rate", "115200",
                           "send",    "--card",        QString::number(card), "--changed"};

    QProcess sender;
    sender.start(qEnvironmentVariable("QUORVEX_CLI"), send);
    QVERIFY(sender.waitForStarted(5000));
    QByteArray err;
    QDeadlineTimer deadline(20000);
    while (!err.contains("block 1/3") && !deadline.hasExpired() && sender.state() == QProcess::Running) {
        sender.waitForReadyRead(20);
        err += sender.readAllStandardError();
    }
    QVERIFY2(err.contains("block 1/3"), err.constData());
    if (killAfterMs > 0)
        QTest::qWait(killAfterMs);
    sender.kill();
    QVERIFY(sender.waitForFinished(5000));

    auto second = runCli(send, 30000);
    QCOMPARE(second.status, 0);
    QCOMPARE(second.out, next);
    QCOMPARE(int(second.err.count(QStringLiteral("unchanged, not sent"))), unchanged);
    const QJsonObject state = stopCard(0, dump);
    QCOMPARE(state.value(QStringLiteral("slots")).toArray().size(), 3);
}

void TestCliFleet::fleetSendsEveryCardAtOnce()
{
    int a = -1, b = -1, c = -1;
    const QList<int> aPrograms = cardWithPrograms(QStringLiteral("A"), 2, &a);
    const QList<int> bPrograms = cardWithPrograms(QStringLiteral("B"), 2, &b);
    cardWithPrograms(QStringLiteral("C"), 1, &c);
    // Card A answers every frame 1.5 s late: sent one after the other, B could not finish before A
    // had its first answer; at the same time it does.
    const QString portA = startCard({QStringLiteral("--ack-delay"), QStringLiteral("1500")});
    const QString portB = startCard();
    QVERIFY(!portA.isEmpty() && !portB.isEmpty());
    const QString file = writeFleetFile(QStringLiteral("# the depot\n%1 %2\n\n%3\t%4   # platform 2\n%5 /dev/does-not-exist\n")
                                            .arg(a)
                                            .arg(portA)
                                            .arg(b)
                                            .arg(portB)
                                            .arg(c));
    const QStringList fleet{"--store", m_store->path(), "--rate", "115200", "fleet", "send", file};
    auto r = runCli(fleet, 60000);
    QCOMPARE(r.status, 1);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("%1\t%2\tok\t2\tlose\t0").arg(a).arg(portA));
    QCOMPARE(lines[1], QStringLiteral("%1\t%2\tok\t2\tlose\t0").arg(b).arg(portB));
    QVERIFY2(lines[2].startsWith(QStringLiteral("%1\t/dev/does-not-exist\tcannot open").arg(c)), qPrintable(lines[2]));
    const QString labelA = QStringLiteral("card %1 %2: ").arg(a).arg(portA);
    const QString labelB = QStringLiteral("card %1 %2: ").arg(b).arg(portB);
    QVERIFY2(r.err.indexOf(labelB + QStringLiteral("block 2/2  100%")) >= 0, qPrintable(r.err));
    QVERIFY2(r.err.indexOf(labelB + QStringLiteral("block 2/2  100%")) <
                 r.err.indexOf(labelA + QStringLiteral("block 1/2")),
             qPrintable(r.err));

    // With --changed, only B's edited program goes; the card that failed is still tried in full.
    editProgram(bPrograms[1], QStringLiteral("edited"));
    auto changed = runCli(fleet + QStringList{"--changed"}, 60000);
    QCOMPARE(changed.status, 1);
    const QStringList again = changed.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(again.size(), 3);
    QCOMPARE(again[0], QStringLiteral("%1\t%2\tok\t0\tlose\t0").arg(a).arg(portA));
    QCOMPARE(again[1], QStringLiteral("%1\t%2\tok\t1\tlose\t0").arg(b).arg(portB));
    QVERIFY(again[2].contains(QStringLiteral("cannot open")));
    QCOMPARE(changed.err.count(QStringLiteral("unchanged, not sent")), 3);
    Q_UNUSED(aPrograms);
}

void TestCliFleet::fleetFileMistakes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("says");
    QTest::newRow("one word") << QStringLiteral("%1\n") << QStringLiteral("CARD-ID PORT");
    QTest::newRow("three words") << QStringLiteral("%1 /dev/a extra\n") << QStringLiteral("CARD-ID PORT");
    QTest::newRow("not a number") << QStringLiteral("x%1 /dev/a\n") << QStringLiteral(":1:");
    QTest::newRow("a card twice") << QStringLiteral("%1 /dev/a\n# two signs, one card\n%1 /dev/b\n")
                                  << QStringLiteral(":3: card");
    QTest::newRow("a port twice") << QStringLiteral("%1 /dev/a\n999 /dev/a\n") << QStringLiteral("already listed");
    QTest::newRow("no such card") << QStringLiteral("%1 /dev/a\n999 /dev/b\n") << QStringLiteral("no card with id 999");
    QTest::newRow("nothing listed") << QStringLiteral("# %1\n\n") << QStringLiteral("lists no cards");
}

void TestCliFleet::fleetFileMistakes()
{
    QFETCH(QString, text);
    QFETCH(QString, says);
    int card = -1;
    cardWithPrograms(QStringLiteral("A"), 1, &card);
    const QString file = writeFleetFile(text.arg(card));
    auto r = runCli({"--store", m_store->path(), "fleet", "send", file});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    QCOMPARE(runCli({"--store", m_store->path(), "fleet", "send", m_work.filePath("missing.txt")}).status, 4);
}

void TestCliFleet::signSetUpForAnotherPanelIsLeftOut()
{
    // Sign A's card was replaced by one set up for a 64 x 32 panel; sign B is as it should be.
    int a = -1, b = -1;
    cardWithPrograms(QStringLiteral("A"), 1, &a);
    cardWithPrograms(QStringLiteral("B"), 1, &b);
    const QString portA = startCard({QStringLiteral("--height"), QStringLiteral("32")});
    const QString portB = startCard();
    QVERIFY(!portA.isEmpty() && !portB.isEmpty());
    const QString file = writeFleetFile(QStringLiteral("%1 %2\n%3 %4\n").arg(a).arg(portA).arg(b).arg(portB));
    const QStringList fleet{"--store", m_store->path(), "--lang", "3", "fleet", "send", file};

    const auto r = runCli(fleet);
    QCOMPARE(r.status, 3);
    QCOMPARE(r.out, QStringLiteral("%1\t%2\t%3\n%4\t%5\tok\t1\tlose\t0\n")
                        .arg(a)
                        .arg(portA, qv::UiText("panel.fleetRefused", 3))
                        .arg(b)
                        .arg(portB));
    QVERIFY2(r.err.contains(QStringLiteral("64 × 32 one colour")) && r.err.contains(QStringLiteral("64 × 16 one colour")),
             qPrintable(r.err));

    // --force sends it all the same.
    const auto forced = runCli(fleet + QStringList{"--force"});
    QCOMPARE(forced.status, 0);
    QVERIFY2(forced.out.startsWith(QStringLiteral("%1\t%2\tok\t1\tlose\t0\n").arg(a).arg(portA)), qPrintable(forced.out));
}

QTEST_MAIN(TestCliFleet)
#include "test_cli_fleet.moc"
