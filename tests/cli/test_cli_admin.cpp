// The administration commands run as a shell runs them: quorvex-cli in a process of its own
// against the virtual card, checked by what the card then holds and reports, and by the store.
#include "admin/payloads.h"
#include "admin/replies.h"
#include "admin/screenparams.h"
#include "link/commandjob.h"
#include "link/link.h"
#include "link/ptypeer.h"
#include "support/clirunner.h"
#include "support/storefixture.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

using qv::CardRow;
using qvtest::runCli;

// The cards are set up for the store's 64 x 16 cards, so a send is about what each test checks,
// never about a card set up for another panel.
static const QStringList kPanel{QStringLiteral("--width"), QStringLiteral("64"), QStringLiteral("--height"),
                                QStringLiteral("16")};

namespace {


QStringList lines(const QString& text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestCliAdmin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void paramsAndClockAgainstTheCard();
    void paramsWriteStoresThenSends();
    void paramsWriteRefusals_data();
    void paramsWriteRefusals();
    void speedLevels();
    void deletionsOutputAndErase();
    void clearAndOutputLow();
    void deletionWithoutAnswerKeepsTheProgram();
    void renumber();
    void clockDrift();
    void clockDisplay();
    void clockDisplayRefusals_data();
    void clockDisplayRefusals();

private:
    // Starts the virtual card with its dump going to m_dump; its port, or empty.
    // quorvex-card set up for `panel` (by default the store's 64 x 16 card's; empty: as delivered).
    QString startCard(const QStringList& extra = {}, const QStringList& panel = kPanel);
    // Stops the card and reads the state it dumps on the way out.
    QJsonObject stopCard();
    // A port that is not there (a card that is gone).
    QString gonePort() const { return m_dump->filePath(QStringLiteral("gone-tty")); }
    // The slots the dumped card holds.
    static QList<int> slotsOf(const QJsonObject& state);
    // The card's row and program rows as the store now holds them (the store is closed again).
    CardRow storedCard();
    QList<qv::ProgramRow> storedPrograms();
    // Adds a program through the tool; its id.
    QString addProgram(const QStringList& args);
    QStringList store() const { return {QStringLiteral("--store"), m_store->path()}; }

    std::unique_ptr<qvtest::StoreFixture> m_store;
    std::unique_ptr<QTemporaryDir> m_dump;
    std::unique_ptr<QProcess> m_card;
    int m_cardId = -1;
};

void TestCliAdmin::init()
{
    m_store = std::make_unique<qvtest::StoreFixture>();
    m_cardId = qvtest::addCard(*m_store->store, QStringLiteral("A"), 64, 16);
    m_store->store.reset(); // the tool opens the store itself
    m_dump = std::make_unique<QTemporaryDir>();
}

void TestCliAdmin::cleanup()
{
    if (m_card && m_card->state() != QProcess::NotRunning) {
        m_card->kill();
        m_card->waitForFinished(5000);
    }
    m_card.reset();
}

QString TestCliAdmin::startCard(const QStringList& extra, const QStringList& panel)
{
    m_card = std::make_unique<QProcess>();
    m_card->start(qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card"),
                  QStringList{QStringLiteral("--pty"), QStringLiteral("--dump"), m_dump->path()} + panel + extra);
    if (!m_card->waitForStarted(5000) || !m_card->waitForReadyRead(5000))
        return {};
    return QString::fromLocal8Bit(m_card->readLine()).trimmed();
}

QJsonObject TestCliAdmin::stopCard()
{
    m_card->terminate();
    if (!m_card->waitForFinished(5000))
        return {};
    QFile json(m_dump->filePath(QStringLiteral("state.json")));
    if (!json.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(json.readAll()).object();
}

QList<int> TestCliAdmin::slotsOf(const QJsonObject& state)
{
    QList<int> held;
    for (const QJsonValue& s : state.value(QStringLiteral("slots")).toArray())
        held.append(s.toObject().value(QStringLiteral("slot")).toInt());
    return held;
}

CardRow TestCliAdmin::storedCard()
{
    qv::StoreError error;
    auto s = qv::ProjectStore::Open(m_store->path(), &error);
    if (!s)
        return {};
    return s->cardById(m_cardId).value_or(CardRow());
}

QList<qv::ProgramRow> TestCliAdmin::storedPrograms()
{
    qv::StoreError error;
    auto s = qv::ProjectStore::Open(m_store->path(), &error);
    return s ? s->programsOfCard(m_cardId) : QList<qv::ProgramRow>();
}

QString TestCliAdmin::addProgram(const QStringList& args)
{
    const auto r = runCli(store() + QStringList{"program"} + args);
    return r.status == 0 ? r.out.split(u'\t').first() : QString();
}

void TestCliAdmin::paramsAndClockAgainstTheCard()
{
    const QString port = startCard({QStringLiteral("--firmware"), QStringLiteral("2.1.7")}, {});
    QVERIFY(!port.isEmpty());
    const QStringList common = store() + QStringList{"--port", port, "--lang", "3"};

    // A card that was never set: 64 x 32, single red, OE high, scan '0', with the row decoder.
    const auto params = runCli(common + QStringList{"params", "read"});
    QCOMPARE(params.status, 0);
    QCOMPARE(params.out, QStringLiteral("64\t32\t1\t0\t1\t0\t0\t1\t2.1.7\n"));

    QCOMPARE(runCli(common + QStringList{"clock", "set"}).status, 0);
    const auto clock = runCli(common + QStringList{"clock", "read"});
    QCOMPARE(clock.status, 0);
    // The card runs from the time it was given; its weekday is named as in the English interface.
    const char* const names[] = {"Sun", "Mon", "Tues", "Wed", "Thu", "Fri", "Sat"};
    const QDate today = QDate::currentDate();
    const QStringList fields = clock.out.trimmed().split(u'\t');
    QCOMPARE(fields.size(), 2);
    QVERIFY2(fields.at(0).contains(QStringLiteral("%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day())),
             qPrintable(clock.out));
    QVERIFY2(fields.at(0).endsWith(QString::fromLatin1(names[today.dayOfWeek() % 7])), qPrintable(clock.out));

    QCOMPARE(runCli(common + QStringList{"clock", "stop"}).status, 2);
    stopCard();
    // Nobody answers any more. Not the stopped card's own pseudo-terminal: the system may hand its
    // number to another test's card at once.
    QCOMPARE(runCli(store() + QStringList{"--port", gonePort(), "params", "read"}).status, 1);
}

void TestCliAdmin::paramsWriteStoresThenSends()
{
    const QString port = startCard();
    QVERIFY(!port.isEmpty());
    const QStringList common = store() + QStringList{"--port", port, "--lang", "3"};
    const QString id = QString::number(m_cardId);

    // The largest panel: the card is told 254 and 64 eighths, and reports them back.
    auto write = runCli(common + QStringList{"params", "write", "--card", id, "--width", "2032", "--height", "512"});
    QCOMPARE(write.status, 0);
    QCOMPARE(write.out, QString());
    CardRow row = storedCard();
    QCOMPARE(row.width, 2032);
    QCOMPARE(row.height, 512);
    QVERIFY(runCli(common + QStringList{"params", "read"}).out.startsWith(QStringLiteral("2032\t512\t")));

    // A width off the step is cut down as the dialog cuts it, stored, and sent as stored.
    write = runCli(common + QStringList{"params", "write", "--card", id, "--width", "100"});
    QCOMPARE(write.status, 0);
    QVERIFY2(write.err.contains(QStringLiteral("--width 100 is stored as 96")), qPrintable(write.err));
    row = storedCard();
    QCOMPARE(row.width, 96);
    QCOMPARE(row.height, 512);

    // List choices: the row keeps entry indexes, the card gets their codes, and a reading comes
    // back in the terms the command takes.
    write = runCli(common + QStringList{"params", "write", "--card", id, "--scan", "q", "--colour", "2", "--oe", "0",
                                        "--inversion", "1", "--decoder", "0"});
    QCOMPARE(write.status, 0);
    row = storedCard();
    QCOMPARE(row.scanmode, 25);
    QCOMPARE(row.color, 1);
    QCOMPARE(row.oe, 0);
    QCOMPARE(row.turnover, true);
    QCOMPARE(row.use138, false);
    QCOMPARE(row.mirror, false);
    const auto read = runCli(common + QStringList{"params", "read"});
    QCOMPARE(read.status, 0);
    QCOMPARE(read.out, QStringLiteral("96\t512\t2\t1\t0\tq\t0\t0\t1.6.0\n"));

    const QJsonObject screen = stopCard().value(QStringLiteral("screen")).toObject();
    QCOMPARE(screen.value(QStringLiteral("width")).toInt(), 96);
    QCOMPARE(screen.value(QStringLiteral("height")).toInt(), 512);
    QCOMPARE(screen.value(QStringLiteral("scan")).toString(), QStringLiteral("q"));
    QCOMPARE(screen.value(QStringLiteral("colour")).toString(), QStringLiteral("1"));
    QCOMPARE(screen.value(QStringLiteral("decoder")).toString(), QStringLiteral("1")); // '1': no decoder

    // The values are stored before the card is asked: a card that is gone leaves them stored.
    write = runCli(store() + QStringList{"--port", gonePort(), "params", "write", "--card", id, "--height", "24"});
    QCOMPARE(write.status, 1);
    QCOMPARE(storedCard().height, 24);
}

void TestCliAdmin::paramsWriteRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addRow("no scan code p") << QStringList{"--scan", "p"} << "there is no p";
    QTest::addRow("two characters") << QStringList{"--scan", "10"} << "--scan";
    QTest::addRow("width above 2032") << QStringList{"--width", "2048"} << "--width takes a whole number from 16 to 2032";
    QTest::addRow("height below 16") << QStringList{"--height", "8"} << "--height takes a whole number from 16 to 512";
    QTest::addRow("colour 0") << QStringList{"--colour", "0"} << "--colour";
    QTest::addRow("decoder 2") << QStringList{"--decoder", "2"} << "--decoder";
    QTest::addRow("card missing") << QStringList{"--card", "99"} << "no card with id 99";
}

void TestCliAdmin::paramsWriteRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const CardRow before = storedCard();
    QStringList words{"--port", "/dev/quorvex-missing", "params", "write"};
    if (!args.contains(QStringLiteral("--card")))
        words << "--card" << QString::number(m_cardId);
    // Refused before the store or the port is touched.
    const auto r = runCli(store() + words + args);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    const CardRow after = storedCard();
    QCOMPARE(after.width, before.width);
    QCOMPARE(after.height, before.height);
    QCOMPARE(after.scanmode, before.scanmode);
    QCOMPARE(after.color, before.color);
    QCOMPARE(after.use138, before.use138);
}

void TestCliAdmin::speedLevels()
{
    {
        qv::StoreError error;
        auto s = qv::ProjectStore::Open(m_store->path(), &error);
        QVERIFY(s);
        const auto row = s->cardById(m_cardId);
        QVERIFY(row);
        qv::ScreenParams p = qv::ScreenParamsOf(*row);
        p.displaySpeedLevel = 2;
        p.stayTimeLevel = 30;
        p.exitSpeedLevel = 7;
        p.rotatingBorderSpeed = 5;
        p.lineBorderSpeed = 3;
        QVERIFY(s->updateScreenParams(m_cardId, p));
    }
    const QString port = startCard();
    QVERIFY(!port.isEmpty());
    const QStringList common = store() + QStringList{"--port", port};
    const auto before = runCli(common + QStringList{"speeds", "read"});
    QCOMPARE(before.status, 0);
    QVERIFY(before.out != QStringLiteral("2\t30\t7\t5\t3\n"));
    const auto write = runCli(common + QStringList{"speeds", "write", "--card", QString::number(m_cardId)});
    QCOMPARE(write.status, 0);
    QCOMPARE(write.out, QString());
    const auto read = runCli(common + QStringList{"speeds", "read"});
    QCOMPARE(read.status, 0);
    QCOMPARE(read.out, QStringLiteral("2\t30\t7\t5\t3\n"));
    QCOMPARE(stopCard().value(QStringLiteral("speedLevels")).toArray(), (QJsonArray{2, 30, 7, 5, 3}));
    QCOMPARE(runCli(common + QStringList{"speeds", "write"}).status, 2);
}

void TestCliAdmin::deletionsOutputAndErase()
{
    // Slots 0-4 one text each, 5-7 the three pages of a rich-text program, 8 one more text.
    QStringList texts;
    for (int i = 0; i < 5; ++i)
        texts << addProgram({"add-text", "--card", QString::number(m_cardId), "--text", QString::number(i)});
    QTemporaryDir work;
    QFile html(work.filePath(QStringLiteral("three.html")));
    QVERIFY(html.open(QIODevice::WriteOnly));
    html.write("<p>AAAA</p><p>BBBB</p><p>CCCC</p>");
    html.close();
    const auto rich = runCli(store() + QStringList{"program", "add-rich", "--card", QString::number(m_cardId),
                                                   "--html", html.fileName()});
    QCOMPARE(rich.out.trimmed().split(u'\t').mid(1), (QStringList{"5", "3"}));
    const QString richId = rich.out.split(u'\t').first();
    texts << addProgram({"add-text", "--card", QString::number(m_cardId), "--text", "8"});
    QVERIFY(!texts.contains(QString()));

    const QString port = startCard();
    QVERIFY(!port.isEmpty());
    const QStringList common = store() + QStringList{"--port", port, "--rate", "115200"};
    QCOMPARE(runCli(common + QStringList{"send", "--card", QString::number(m_cardId)}).status, 0);

    // From the card only: 'D' 05 07; the project keeps the program.
    auto r = runCli(common + QStringList{"program", "delete", richId, "--from", "card"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QString());
    QCOMPARE(storedPrograms().size(), 7);
    // From both: the card's slot 0 and the row go.
    r = runCli(common + QStringList{"program", "delete", texts.first(), "--from", "both"});
    QCOMPARE(r.status, 0);
    QList<int> items;
    for (const qv::ProgramRow& p : storedPrograms())
        items << p.item;
    QCOMPARE(items, (QList<int>{1, 2, 3, 4, 5, 8}));
    QCOMPARE(runCli(common + QStringList{"erase", "2", "3"}).status, 0);
    QCOMPARE(runCli(common + QStringList{"output", "high"}).status, 0);

    const QJsonObject state = stopCard();
    QCOMPARE(slotsOf(state), (QList<int>{1, 4, 8}));
    QCOMPARE(state.value(QStringLiteral("outputTest")).toString(), QStringLiteral("1"));

    // Wrong slot ranges are refused before any port is opened.
    for (const QStringList& bad : {QStringList{"3", "2"}, QStringList{"0", "256"}, QStringList{"-1", "3"},
                                   QStringList{"7"}, QStringList{"a", "b"}})
        QCOMPARE(runCli(store() + QStringList{"--port", "/dev/quorvex-missing", "erase"} + bad).status, 2);
    QCOMPARE(runCli(store() + QStringList{"program", "delete", richId, "--from", "screen"}).status, 2);
    QCOMPARE(runCli(store() + QStringList{"program", "delete", "999"}).status, 2);
    // From the project, the default, needs no card.
    r = runCli(store() + QStringList{"--port", "/dev/quorvex-missing", "program", "delete", richId});
    QCOMPARE(r.status, 0);
    QCOMPARE(storedPrograms().size(), 5);
}

void TestCliAdmin::clearAndOutputLow()
{
    addProgram({"add-text", "--card", QString::number(m_cardId), "--text", "一"});
    addProgram({"add-text", "--card", QString::number(m_cardId), "--text", "二"});
    const QString port = startCard();
    QVERIFY(!port.isEmpty());
    const QStringList common = store() + QStringList{"--port", port};
    QCOMPARE(runCli(common + QStringList{"send", "--card", QString::number(m_cardId)}).status, 0);
    const auto clear = runCli(common + QStringList{"clear"});
    QCOMPARE(clear.status, 0);
    QCOMPARE(clear.out, QString());
    QCOMPARE(runCli(common + QStringList{"output", "low"}).status, 0);
    QCOMPARE(runCli(common + QStringList{"output", "half"}).status, 2);
    const QJsonObject state = stopCard();
    QVERIFY(!state.isEmpty());
    QCOMPARE(slotsOf(state), QList<int>());
    QCOMPARE(state.value(QStringLiteral("outputTest")).toString(), QStringLiteral("2"));
    QCOMPARE(storedPrograms().size(), 2); // clearing the card leaves the project alone
}

void TestCliAdmin::deletionWithoutAnswerKeepsTheProgram()
{
    {
        qv::StoreError error;
        auto s = qv::ProjectStore::Open(m_store->path(), &error);
        QVERIFY(s);
        qvtest::addProgram(*s, m_cardId, 5, 3, qv::RichTextProgram);
    }
    const QString id = QString::number(storedPrograms().value(0).id);
    qvtest::PtyPeer silent;
    QVERIFY(silent.ok());
    QElapsedTimer waited;
    waited.start();
    const auto r = qvtest::runCliLive(store() + QStringList{"--port", silent.path(), "--lang", "1", "program", "delete", id,
                                                 "--from", "both"});
    QCOMPARE(r.status, 1);
    QVERIFY2(lines(r.err).contains(QStringLiteral("发送超时,删除不成功")), qPrintable(r.err));
    QVERIFY(waited.elapsed() >= 4000); // the deletion dialog's whole wait
    QCOMPARE(silent.frames, QList<QByteArray>{qv::BuildFrame(QByteArray::fromHex("0507"), 'D')});
    const auto programs = storedPrograms();
    QCOMPARE(programs.size(), 1);
    QCOMPARE(programs.first().item, 5);
    QCOMPARE(programs.first().frame, 3);
}

void TestCliAdmin::renumber()
{
    {
        qv::StoreError error;
        auto s = qv::ProjectStore::Open(m_store->path(), &error);
        QVERIFY(s);
        qvtest::addProgram(*s, m_cardId, 0, 3, qv::RichTextProgram);
        qvtest::addProgram(*s, m_cardId, 10, 1);
    }
    const QString second = QString::number(storedPrograms().value(1).id);
    auto r = runCli(store() + QStringList{"--lang", "1", "program", "renumber", second, "2"});
    QCOMPARE(r.status, 3);
    QVERIFY2(lines(r.err).contains(QStringLiteral("此编号被前面的节目占用,请重新选择")), qPrintable(r.err));
    QCOMPARE(storedPrograms().value(1).item, 10);

    r = runCli(store() + QStringList{"--lang", "3", "program", "renumber", second, "199"});
    QCOMPARE(r.status, 0);
    r = runCli(store() + QStringList{"--lang", "3", "program", "renumber", second, "201"});
    QCOMPARE(r.status, 3);
    QVERIFY2(r.err.contains(QStringLiteral("out of range")), qPrintable(r.err));
    QCOMPARE(runCli(store() + QStringList{"program", "renumber", second, "3"}).status, 0);
    QCOMPARE(storedPrograms().value(1).item, 3);

    QCOMPARE(runCli(store() + QStringList{"program", "renumber", "999", "3"}).status, 2);
    QCOMPARE(runCli(store() + QStringList{"program", "renumber", second}).status, 2);
    QCOMPARE(runCli(store() + QStringList{"program", "renumber", second, "x"}).status, 2);
}

void TestCliAdmin::clockDrift()
{
    const QString port = startCard();
    QVERIFY(!port.isEmpty());
    const QStringList common = store() + QStringList{"--port", port, "--lang", "1"};
    const auto drift = [&] {
        const auto r = runCli(common + QStringList{"clock", "read"});
        const QStringList fields = r.out.trimmed().split(u'\t');
        bool ok = false;
        const int seconds = fields.value(1).toInt(&ok);
        if (r.status != 0 || fields.size() != 2 || !ok)
            qWarning("clock read: %d %s %s", r.status, qPrintable(r.out), qPrintable(r.err));
        return std::pair{fields.value(0), ok ? seconds : 99999};
    };

    // Set from this computer a moment ago: off by no more than the second a reading can miss.
    QCOMPARE(runCli(common + QStringList{"clock", "set"}).status, 0);
    const QDate today = QDate::currentDate();
    const auto [text, seconds] = drift();
    QVERIFY2(qAbs(seconds) <= 1, qPrintable(QString::number(seconds)));
    // The day as a Chinese reader names it, in one word with its label.
    const QString days = QStringLiteral("日一二三四五六");
    QVERIFY2(text.startsWith(QStringLiteral("控制卡时间： ")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral(" 星期") + days.at(today.dayOfWeek() % 7)), qPrintable(text));

    // Another program sets the card two minutes behind.
    {
        qv::Link link;
        QVERIFY(link.openPort(port, 115200));
        qv::CommandJob set(&link, qv::cmd::SetClock(QDateTime::currentDateTime().addSecs(-120)), 'H', 3000);
        QSignalSpy done(&set, &qv::CardJob::finished);
        QVERIFY(link.jobs()->run(&set));
        QVERIFY(done.wait(5000));
        QVERIFY(done.first().at(0).toBool());
        link.close();
    }
    const int behind = drift().second;
    QVERIFY2(behind >= -121 && behind <= -119, qPrintable(QString::number(behind)));

    stopCard();
    const auto gone = runCli(store() + QStringList{"--port", gonePort(), "clock", "read"});
    QCOMPARE(gone.status, 1);
    QCOMPARE(gone.out, QString());
}

void TestCliAdmin::clockDisplay()
{
    const QString port = startCard();
    QVERIFY(!port.isEmpty());
    const QStringList common = store() + QStringList{"--port", port, "--lang", "3"};
    // What the card holds, read back as the clock dialog's hidden button reads it.
    const auto held = [&port] {
        qv::Link link;
        QString out;
        if (!link.openPort(port, 115200))
            return out;
        qv::ClockDisplayRead read(&link, 3000);
        QSignalSpy done(&read, &qv::CardJob::finished);
        if (link.jobs()->run(&read))
            done.wait(5000);
        link.close();
        if (!read.result())
            return out;
        const qv::ClockDisplayReply& r = *read.result();
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
            .arg(QLatin1Char(r.format))
            .arg(QLatin1Char(r.entry))
            .arg(QLatin1Char(r.exit))
            .arg(QLatin1Char(r.colour))
            .arg(r.speed)
            .arg(r.stay)
            .arg(QLatin1Char(r.repeat))
            .arg(QLatin1Char(r.border));
    };

    // Everything given: one line, effects by their codes, yellow, 9, 0, 4.
    auto r = runCli(common + QStringList{"clock-display", "single", "--entry", "f", "--exit", "\\", "--border", "b",
                                         "--colour", "3", "--speed", "9", "--stay", "0", "--repeat", "4"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QString());
    QCOMPARE(held(), QStringLiteral("1 f \\ 3 9 0 4 b"));
    // Nothing given: the clock dialog's panel as it opens.
    QCOMPARE(runCli(common + QStringList{"clock-display"}).status, 0);
    QCOMPARE(held(), QStringLiteral("2 0 1 1 5 3 1 0"));
    // Switched off: '0' whatever else is given.
    QCOMPARE(runCli(common + QStringList{"clock-display", "none", "--entry", "3"}).status, 0);
    QCOMPARE(held(), QStringLiteral("0 3 1 1 5 3 1 0"));

    stopCard();
    QCOMPARE(runCli(store() + QStringList{"--port", gonePort(), "clock-display", "single"}).status, 1);
}

void TestCliAdmin::clockDisplayRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addRow("typing effect") << QStringList{"--entry", "r"};
    QTest::addRow("snow on entry") << QStringList{"--entry", "\\"};
    QTest::addRow("no such exit") << QStringList{"--exit", "x"};
    QTest::addRow("two characters") << QStringList{"--border", "10"};
    QTest::addRow("colour 0") << QStringList{"--colour", "0"};
    QTest::addRow("speed 10") << QStringList{"--speed", "10"};
    QTest::addRow("stay -1") << QStringList{"--stay", "-1"};
    QTest::addRow("repeat 0") << QStringList{"--repeat", "0"};
    QTest::addRow("unknown kind") << QStringList{"triple"};
    QTest::addRow("two kinds") << QStringList{"single", "double"};
}

void TestCliAdmin::clockDisplayRefusals()
{
    QFETCH(QStringList, args);
    // Refused before any port is opened: the port given does not exist.
    const auto r = runCli(store() + QStringList{"--port", gonePort(), "clock-display"} + args);
    QCOMPARE(r.status, 2);
    QVERIFY(!r.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestCliAdmin)
#include "test_cli_admin.moc"
