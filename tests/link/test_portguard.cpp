// What stands between a port and its first frame: the lock that keeps a second process off a
// serial port by any of its names, the line drained of what it already held, and the wait for an
// answer another process gave up on, with the words about it that the store keeps.
#include "link/lateanswers.h"
#include "link/link.h"
#include "link/portlock.h"
#include "link/screencontrol.h"
#include "link/transferservice.h"
#include "link/ui/communicationdialog.h"
#include "ptypeer.h"
#include "store/uitext.h"
#include "support/cardprocess.h"
#include "support/storefixture.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using qv::LateAnswer;
using qv::Link;
using qvtest::PtyPeer;
using qvtest::Reply;

namespace {

// The process /proc/locks names as the holder of `path`'s lock; 0 when nobody holds it.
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

qv::CommandJob* screenOn(Link& link)
{
    return new qv::ScreenControlJob(&link, qv::cmd::Screen::On, 3000, &link);
}

// A card that confirms every screen command.
void confirmScreen(PtyPeer& peer)
{
    peer.respond = [](const QByteArray& frame, int) -> QByteArray {
        return frame.at(8) == 'K' ? Reply('K', frame.mid(9, 1)) : QByteArray();
    };
}

} // namespace

class TestPortGuard : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        qv::Messages::setSilent(true);
        qv::Messages::takeShown();
    }
    void wordsNotOfOurMakingAreRefused_data();
    void wordsNotOfOurMakingAreRefused();
    void waitNeverOutlastsTheWordsOwnLimit();
    void bookKeepsWordsPerPortUntilTheyAreOver();
    void holderIsReadFromProcLocks_data();
    void holderIsReadFromProcLocks();
    void secondOpenerIsRefusedByAnyName_data();
    void secondOpenerIsRefusedByAnyName();
    void dialogNamesTheHoldingProcessAndItsDeathFreesThePort();
    void lineIsDrainedBeforeTheFirstFrame_data();
    void lineIsDrainedBeforeTheFirstFrame();
    void lateAnswerIsWaitedOut_data();
    void lateAnswerIsWaitedOut();
    void transferLeavesWordUntilItsLateAnswerCame();
};

void TestPortGuard::wordsNotOfOurMakingAreRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("slot"); // -1: refused
    QTest::addColumn<QString>("identity");

    const QString ours = qv::LateAnswerKey(QStringLiteral("serial:64768:12"), 7);
    QTest::addRow("ours") << ours << qv::LateAnswerValue(1700000000000, 5200) << 7 << "serial:64768:12";
    QTest::addRow("tcp port") << qv::LateAnswerKey(QStringLiteral("tcp:10.0.0.2:4001"), 0) << "5 1" << 0
                              << "tcp:10.0.0.2:4001";
    QTest::addRow("slot above any card") << QStringLiteral("late_answer/serial:1:2/201") << "5 1" << -1 << "";
    QTest::addRow("negative slot") << QStringLiteral("late_answer/serial:1:2/-1") << "5 1" << -1 << "";
    QTest::addRow("slot with a sign") << QStringLiteral("late_answer/serial:1:2/+3") << "5 1" << -1 << "";
    QTest::addRow("no port") << QStringLiteral("late_answer//3") << "5 1" << -1 << "";
    QTest::addRow("other prefix") << QStringLiteral("late/serial:1:2/3") << "5 1" << -1 << "";
    QTest::addRow("one number") << ours << "1700000000000" << -1 << "";
    QTest::addRow("three numbers") << ours << "1 2 3" << -1 << "";
    QTest::addRow("zero limit") << ours << "1700000000000 0" << -1 << "";
    QTest::addRow("negative until") << ours << "-5 100" << -1 << "";
    QTest::addRow("limit past int") << ours << "1700000000000 99999999999" << -1 << "";
    QTest::addRow("text") << ours << "soon often" << -1 << "";
    QTest::addRow("huge key") << QStringLiteral("late_answer/") + QString(4000, u'x') + QStringLiteral("/1") << "5 1"
                              << -1 << "";
}

void TestPortGuard::wordsNotOfOurMakingAreRefused()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, slot);
    QFETCH(QString, identity);
    QString port;
    LateAnswer answer;
    QCOMPARE(qv::ParseLateAnswer(key, value, &port, &answer), slot >= 0);
    if (slot >= 0) {
        QCOMPARE(answer.slot, slot);
        QCOMPARE(port, identity);
    }
}

void TestPortGuard::waitNeverOutlastsTheWordsOwnLimit()
{
    LateAnswer a;
    a.limitMs = 5200;
    a.untilMs = 1'000'000;
    QCOMPARE(qv::LateAnswerRemainingMs(a, 1'000'000 - 2000), 2000);
    QCOMPARE(qv::LateAnswerRemainingMs(a, 1'000'000), 0);
    QCOMPARE(qv::LateAnswerRemainingMs(a, 2'000'000), 0);
    // The clock was set back an hour since the word was written: still no more than its limit.
    QCOMPARE(qv::LateAnswerRemainingMs(a, 1'000'000 - 3'600'000), 5200);
    // A word that claims a wait of days is held to the longest any block can need.
    a.limitMs = 2'000'000'000;
    a.untilMs = 4'000'000'000LL;
    QCOMPARE(qv::LateAnswerRemainingMs(a, 1'000'000), qv::kLateAnswerLimitMs);
}

void TestPortGuard::bookKeepsWordsPerPortUntilTheyAreOver()
{
    qvtest::StoreFixture f;
    qint64 now = 1'700'000'000'000;
    qv::LateAnswerBook book(f.store.get(), [&now] { return now; });
    const QString a = QStringLiteral("serial:1:2");
    const QString b = QStringLiteral("tcp:host:4001");
    QVERIFY(book.expect(a, 5, 3000));
    QVERIFY(book.expect(a, 9, 1000));
    QVERIFY(book.expect(b, 5, 3000));
    // A word nobody could have written, and the store's own rows beside the link's.
    QVERIFY(f.store->setLinkWord(QStringLiteral("late_answer/serial:1:2/900"), QStringLiteral("x")));
    const int schema = f.store->schemaVersion();

    auto slotsOf = [](const QList<LateAnswer>& answers) {
        QList<int> s;
        for (const LateAnswer& x : answers)
            s << x.slot;
        return s;
    };
    QCOMPARE(slotsOf(book.pending(a)), (QList<int>{5, 9}));
    QCOMPARE(slotsOf(book.pending(b)), QList<int>{5});
    QCOMPARE(f.store->linkWords(QStringLiteral("late_answer/"), 100).size(), 3); // the foreign one is gone
    QCOMPARE(f.store->schemaVersion(), schema);

    // The one that came is forgotten; the others run out in time.
    book.answered(b, 5);
    QVERIFY(book.pending(b).isEmpty());
    now += 1500;
    QCOMPARE(slotsOf(book.pending(a)), QList<int>{5});
    QCOMPARE(f.store->linkWords(QStringLiteral("late_answer/"), 100).size(), 1);

    // Waited out: gone, unless a newer word of the same slot was written meanwhile.
    const QList<LateAnswer> read = book.pending(a);
    now += 10;
    QVERIFY(book.expect(a, 5, 3000));
    book.waitedOut(read);
    QCOMPARE(slotsOf(book.pending(a)), QList<int>{5});
    book.waitedOut(book.pending(a));
    QVERIFY(f.store->linkWords(QString(), 100).isEmpty());
}

void TestPortGuard::holderIsReadFromProcLocks_data()
{
    QTest::addColumn<QByteArray>("locks");
    QTest::addColumn<qint64>("holder");
    // dev 0x1a:0x03 as the kernel prints st_dev 0x1a03 (major 26, minor 3), inode 77.
    QTest::addRow("whole-file lock") << QByteArray("1: FLOCK  ADVISORY  WRITE 4242 1a:03:77 0 EOF\n") << qint64(4242);
    QTest::addRow("other inode") << QByteArray("1: FLOCK  ADVISORY  WRITE 4242 1a:03:78 0 EOF\n") << qint64(0);
    QTest::addRow("other device") << QByteArray("1: FLOCK  ADVISORY  WRITE 4242 1a:04:77 0 EOF\n") << qint64(0);
    QTest::addRow("among others") << QByteArray("1: POSIX  ADVISORY  WRITE 10 00:19:5 0 EOF\n"
                                                "2: FLOCK  ADVISORY  WRITE 11 1a:03:77 0 EOF\n"
                                                "3: OFDLCK ADVISORY  READ  -1 00:05:9 0 EOF\n")
                                  << qint64(11);
    QTest::addRow("waiter is no holder") << QByteArray("1: -> FLOCK  ADVISORY  WRITE 99 1a:03:77 0 EOF\n"
                                                       "1: FLOCK  ADVISORY  WRITE 12 1a:03:77 0 EOF\n")
                                         << qint64(12);
    QTest::addRow("holder in another namespace") << QByteArray("1: FLOCK  ADVISORY  WRITE 0 1a:03:77 0 EOF\n")
                                                 << qint64(0);
    QTest::addRow("cut short") << QByteArray("1: FLOCK  ADVISORY  WRITE 4242") << qint64(0);
    QTest::addRow("empty") << QByteArray() << qint64(0);
}

void TestPortGuard::holderIsReadFromProcLocks()
{
    QFETCH(QByteArray, locks);
    QFETCH(qint64, holder);
    QCOMPARE(qv::LockHolderInProcLocks(locks, quint64(makedev(26, 3)), 77), holder);
}

void TestPortGuard::secondOpenerIsRefusedByAnyName_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("name"); // 0 the path itself, 1 a symbolic link, 2 a link to the link
    for (int language : {1, 2, 3})
        for (int name : {0, 1, 2})
            QTest::addRow("language %d, name %d", language, name) << language << name;
}

void TestPortGuard::secondOpenerIsRefusedByAnyName()
{
    QFETCH(int, language);
    QFETCH(int, name);
    PtyPeer peer;
    QVERIFY(peer.ok());
    QTemporaryDir dir;
    const QString link1 = dir.filePath(QStringLiteral("card"));
    const QString link2 = dir.filePath(QStringLiteral("card-again"));
    QVERIFY(QFile::link(peer.path(), link1));
    QVERIFY(QFile::link(link1, link2));
    const QString second = QStringList{peer.path(), link1, link2}.at(name);
    QCOMPARE(qv::PortIdentity(second), qv::PortIdentity(peer.path()));

    Link first;
    QVERIFY(first.openPort(link2, 57600));
    Link other;
    other.setLanguage(language);
    QString error;
    QVERIFY(!other.openPort(second, 57600, &error));
    QVERIFY(other.portHeldElsewhere());
    QVERIFY(!other.isOpen());
    QCOMPARE(error, qv::UiText("port.inUseBy", language).arg(qint64(::getpid())));
    QVERIFY(error.contains(QString::number(::getpid())));

    // Let go, it is free for the next; and the next's frames reach the card.
    first.close();
    QVERIFY2(other.openPort(second, 57600, &error), qPrintable(error));
    QVERIFY(!other.portHeldElsewhere());
    QVERIFY(other.send(qv::cmd::ScreenControl(qv::cmd::Screen::On)));
    QTRY_COMPARE(peer.frames.size(), 1);
}

void TestPortGuard::dialogNamesTheHoldingProcessAndItsDeathFreesThePort()
{
    // The holder is another quorvex process: the command line reading a clock from a card that
    // never answers, which keeps the port for its whole reply wait.
    qvtest::CardProcess card(false, {QStringLiteral("--silent")});
    QVERIFY(!card.port.isEmpty());
    QTemporaryDir dir;
    const QString alias = dir.filePath(QStringLiteral("sign"));
    QVERIFY(QFile::link(card.port, alias));
    qvtest::StoreFixture f;
    f.store->setLanguage(3);
    QProcess cli;
    cli.start(qEnvironmentVariable("QUORVEX_CLI"), {"--store", dir.filePath(QStringLiteral("cli.qvd")), "--port",
                                                    card.port, "--rate", "57600", "clock", "read"});
    QVERIFY(cli.waitForStarted(5000));
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(card.port), cli.processId(), 3000);

    Link link;
    link.setLanguage(3);
    qv::CommunicationDialog dialog(f.store.get(), &link);
    dialog.setLanguage(3);
    dialog.setPortErrorText(QStringLiteral("Cannot open the port!"));
    dialog.showSettings();
    auto* comsel = dialog.findChild<QComboBox*>(QStringLiteral("comsel"));
    QVERIFY(comsel);
    comsel->lineEdit()->setText(alias);
    QTest::keyClick(comsel->lineEdit(), Qt::Key_Return);
    QCOMPARE(qv::Messages::takeShown(), QStringList{QStringLiteral("Cannot open the port!\nport in use by process %1")
                                                        .arg(cli.processId())});
    QVERIFY(!link.isOpen());

    // A holder that dies leaves nothing behind that keeps the port.
    cli.kill();
    QVERIFY(cli.waitForFinished(5000));
    QString error;
    QVERIFY2(link.openPort(alias, 57600, &error), qPrintable(error));
    QCOMPARE(lockHolder(card.port), qint64(::getpid()));
    dialog.reject();
}

void TestPortGuard::lineIsDrainedBeforeTheFirstFrame_data()
{
    QTest::addColumn<bool>("flood");
    QTest::addRow("leftovers, then quiet") << false;
    QTest::addRow("noise that never stops") << true;
}

void TestPortGuard::lineIsDrainedBeforeTheFirstFrame()
{
    QFETCH(bool, flood);
    PtyPeer peer;
    QVERIFY(peer.ok());
    confirmScreen(peer);
    // An acknowledgement and a screen confirmation meant for somebody else, and a torn frame.
    const QByteArray leftovers = Reply('A', QByteArray(1, '\x03')) + Reply('K', "1") + QByteArray::fromHex("5156001A0B");
    peer.write(leftovers);
    QTimer noise;
    QObject::connect(&noise, &QTimer::timeout, &peer, [&peer] { peer.write(QByteArray(64, '\x55')); });
    if (flood)
        noise.start(10);

    Link link;
    QSignalSpy acknowledged(link.dispatcher(), &qv::ReplyDispatcher::acknowledged);
    QSignalSpy settled(&link, &Link::lineSettled);
    QVERIFY(link.openPort(peer.path(), 57600));
    QVERIFY(link.isSettling());
    // A job waits for the line; a frame sent by hand waits with it, and neither goes out yet.
    qv::CommandJob* job = screenOn(link);
    QSignalSpy finished(job, &qv::CardJob::finished);
    QVERIFY(link.jobs()->run(job));
    QVERIFY(!job->isRunning());
    QVERIFY(link.send(qv::cmd::ScreenControl(qv::cmd::Screen::Off)));
    QVERIFY(peer.frames.isEmpty());

    QVERIFY(settled.wait(3000));
    QVERIFY(settled.first().at(0).toLongLong() >= leftovers.size());
    // The frame sent by hand first, then the job's; the job is answered by its own reply, and
    // nothing that was in the line before reached the dispatcher.
    QTRY_COMPARE(peer.frames.size(), 2);
    QCOMPARE(peer.frames.at(0).at(9), '2');
    QCOMPARE(peer.frames.at(1).at(9), '1');
    QVERIFY(finished.wait(3000) || !finished.isEmpty());
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(acknowledged.size(), 0);
}

void TestPortGuard::lateAnswerIsWaitedOut_data()
{
    QTest::addColumn<int>("answerAfterMs"); // -1: it never comes
    QTest::addColumn<int>("lateAnswers");
    QTest::addRow("it comes") << 300 << 1;
    QTest::addRow("it never comes") << -1 << 0;
}

void TestPortGuard::lateAnswerIsWaitedOut()
{
    QFETCH(int, answerAfterMs);
    QFETCH(int, lateAnswers);
    constexpr int kLimitMs = 1200;
    qvtest::StoreFixture f;
    PtyPeer peer;
    QVERIFY(peer.ok());
    confirmScreen(peer);
    // Word left by a process that gave up on slot 9 of this port.
    qv::LateAnswerBook(f.store.get()).expect(qv::PortIdentity(peer.path()), 9, kLimitMs);

    Link link;
    link.keepLateAnswersIn(f.store.get());
    QSignalSpy waiting(&link, &Link::lateAnswerWait);
    QSignalSpy settled(&link, &Link::lineSettled);
    QSignalSpy acknowledged(link.dispatcher(), &qv::ReplyDispatcher::acknowledged);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(link.openPort(peer.path(), 57600));
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting.first().at(0).value<QList<int>>(), QList<int>{9});
    QVERIFY(waiting.first().at(1).toInt() <= kLimitMs);
    if (answerAfterMs >= 0)
        QTimer::singleShot(answerAfterMs, &peer, [&peer] { peer.write(Reply('A', QByteArray(1, '\x09'))); });
    QVERIFY(link.jobs()->run(screenOn(link)));

    QVERIFY(settled.wait(kLimitMs + 2000));
    const qint64 took = clock.elapsed();
    QCOMPARE(settled.first().at(1).toInt(), lateAnswers);
    // Waited for the answer, or to the end of its time, and not past its time.
    QVERIFY2(took >= (answerAfterMs >= 0 ? answerAfterMs : kLimitMs - 100), qPrintable(QString::number(took)));
    if (answerAfterMs >= 0)
        QVERIFY2(took < kLimitMs, qPrintable(QString::number(took)));
    QTRY_COMPARE(peer.frames.size(), 1);
    QCOMPARE(acknowledged.size(), 0);
    // Waited out: the word is gone, and the next opening goes straight to its frames.
    QVERIFY(f.store->linkWords(QString(), 10).isEmpty());
    link.close();
    waiting.clear();
    QVERIFY(link.openPort(peer.path(), 57600));
    QVERIFY(waiting.isEmpty());
}

void TestPortGuard::transferLeavesWordUntilItsLateAnswerCame()
{
    qvtest::StoreFixture f;
    PtyPeer peer;
    QVERIFY(peer.ok());
    Link link;
    link.keepLateAnswersIn(f.store.get());
    QVERIFY(link.openPort(peer.path(), 115200));
    qv::TransferService transfers(f.store.get());
    transfers.ackTimeoutMs = 400;
    transfers.attach(link);
    QByteArray block = qv::BuildFrame(QByteArray::fromHex("000004") + QByteArray(37, '\x11'), 'A');
    block.append(qv::kBlockSize - block.size(), '\0');
    qv::ProgramTransferJob* job = transfers.sendStream(block, qv::ProgramTransferJob::Single, 0);
    QVERIFY(job);
    QSignalSpy finished(job, &qv::CardJob::finished);
    QVERIFY(finished.wait(3000));
    QCOMPARE(finished.first().at(0).toBool(), false);

    const QList<std::pair<QString, QString>> words = f.store->linkWords(QStringLiteral("late_answer/"), 10);
    QCOMPARE(words.size(), 1);
    QCOMPARE(words.first().first, qv::LateAnswerKey(qv::PortIdentity(peer.path()), 4));
    // The answer comes late; this process takes it, and nobody needs to wait for it any more.
    peer.write(Reply('A', QByteArray(1, '\x04')));
    QTRY_VERIFY(f.store->linkWords(QString(), 10).isEmpty());
    QCOMPARE(transfers.lateAcknowledgementsExpected(4), 0);
}

QTEST_MAIN(TestPortGuard)
#include "test_portguard.moc"
