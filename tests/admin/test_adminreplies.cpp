// The administration's read commands against a card on a pseudo-terminal: the values each job
// reads, its end after the dispatcher's own signals, and the short replies the dispatcher refuses,
// which end the job with nothing read.
#include "admin/brightness.h"
#include "admin/replies.h"
#include "link/framecodec.h"
#include "link/link.h"
#include "link/ptypeer.h"
#include "link/replydispatcher.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using qv::ReplyDispatcher;
using qvtest::PtyPeer;

namespace {

// Decodes hex digits; fromHex skips characters that are not hex digits, so the spaced clock rows
// decode the same.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}
QString ch(char c)
{
    return QString(QLatin1Char(c));
}
// statusAndData fills the frame from offset 9, after the letter at offset 8, so its byte k lands
// at offset 9 + k.
QByteArray reply(char letter, const QByteArray& statusAndData)
{
    return qv::BuildFrame(statusAndData, letter);
}

// Widths and heights arrive divided by 8 and are multiplied back, as the g row's 2032x512 shows.
QString describe(const qv::ScreenParamsReply& r)
{
    return QStringLiteral("params %1x%2 %3%4%5%6%7%8 %9")
        .arg(r.widthDiv8 * 8)
        .arg(r.heightDiv8 * 8)
        .arg(ch(r.colour), ch(r.inversion), ch(r.oe), ch(r.scanCode), ch(r.mirror), ch(r.decoder),
             qv::FirmwareVersionText(r));
}
QString describe(const std::array<int, 5>& l)
{
    return QStringLiteral("speeds %1 %2 %3 %4 %5").arg(l[0]).arg(l[1]).arg(l[2]).arg(l[3]).arg(l[4]);
}
QString describe(char c)
{
    return QStringLiteral("output %1").arg(ch(c));
}
QString describe(const qv::ClockReading& r)
{
    return qv::ClockText(r, 3, QStringLiteral("Clock"), QStringLiteral("Day"));
}
QString describe(const qv::ClockDisplayReply& r)
{
    return QStringLiteral("display %1 %2 %3 %4 %5 %6 %7 %8")
        .arg(ch(r.format), ch(r.entry), ch(r.exit), ch(r.colour))
        .arg(r.speed)
        .arg(r.stay)
        .arg(ch(r.repeat), ch(r.border));
}
// Segments are listed only in mode '3', one per applicable segment, with off for one switched off.
// An invalid reply adds error@ with applicable + 1, as in the impossible-time row, which lists one
// segment and then error@2.
QString describe(const qv::BrightnessReply& r)
{
    QString line = QStringLiteral("brightness %1 %2").arg(ch(r.mode)).arg(r.level);
    for (int k = 0; k < r.applicable && r.mode == '3'; ++k) {
        const auto& s = r.segments[size_t(k)];
        line += s.on ? QStringLiteral(" %1:%2=%3").arg(s.hour).arg(s.minute).arg(s.level) : QStringLiteral(" off");
    }
    if (!r.valid())
        line += QStringLiteral(" error@%1").arg(r.applicable + 1);
    return line;
}

// The read command of `letter` on `link`, and how its result is written at its end ("unread" when
// the reply had nothing to read).
struct ReadJob
{
    std::unique_ptr<qv::CommandJob> job;
    std::function<QString()> result;
};
// Job is built from the link, the extra arguments and a 3000 ms limit. The result lambda picks the
// describe overload for the job's result type and holds the raw job pointer, so it runs only while
// the ReadJob still owns the job.
template <typename Job, typename... Args> ReadJob make(qv::Link& link, Args... args)
{
    auto* job = new Job(&link, args..., 3000);
    return {std::unique_ptr<qv::CommandJob>(job),
            [job] { return job->result() ? describe(*job->result()) : QStringLiteral("unread"); }};
}
// Any letter other than g, m, P, h and i, including u, gets a brightness read.
ReadJob readJob(char letter, qv::Link& link)
{
    switch (letter) {
    case 'g':
        return make<qv::ScreenParamsRead>(link);
    case 'm':
        return make<qv::SpeedsRead>(link);
    case 'P':
        return make<qv::OutputTestRun>(link, true);
    case 'h':
        return make<qv::ClockRead>(link);
    case 'i':
        return make<qv::ClockDisplayRead>(link);
    default:
        return make<qv::BrightnessRead>(link);
    }
}

// Sends the read of `letter` to a card on a pseudo-terminal that answers with `frame`, and writes
// every signal a dialog hears as one line each: the dispatcher's, then the job's end with its
// result.
QStringList record(char letter, const QByteArray& frame)
{
    // The peer answers every write with the same frame.
    PtyPeer peer;
    peer.respond = [frame](const QByteArray&, int) { return frame; };
    qv::Link link;
    // A port that cannot be opened yields this single line, which matches no expected list.
    if (!peer.ok() || !link.openPort(peer.path(), 57600))
        return {QStringLiteral("no port")};
    QStringList log;
    ReplyDispatcher& d = *link.dispatcher();
    // Every connection uses ctx as its context, so all of them are dropped when ctx is destroyed
    // at return, before log and link go.
    QObject ctx;
    auto on = [&](auto sender, auto signal, auto text) { QObject::connect(sender, signal, &ctx, text); };
    on(&d, &ReplyDispatcher::confirmed, [&](char l, char detail) {
        // A detail byte of 0 writes only the letter; the P '1' row shows the detail form, white
        // P1.
        log << (detail ? QStringLiteral("white %1%2").arg(ch(l), ch(detail)) : QStringLiteral("white %1").arg(ch(l)));
    });
    on(&d, &ReplyDispatcher::replyTextRequested, [&] { log << QStringLiteral("ReplyText"); });
    on(&d, &ReplyDispatcher::cardAnswered, [&] { log << QStringLiteral("answered"); });
    on(&d, &ReplyDispatcher::ignored,
       [&](char l, const QString& reason) { log << QStringLiteral("ignored %1: %2").arg(ch(l), reason); });
    ReadJob read = readJob(letter, link);
    on(read.job.get(), &qv::CardJob::finished,
       [&](bool ok) { log << (ok ? read.result() : QStringLiteral("failed: ") + read.job->text()); });
    QSignalSpy end(read.job.get(), &qv::CardJob::finished);
    link.jobs()->run(read.job.get());
    // The 8000 ms wait outlasts the jobs' 3000 ms limit, so a read that gets no answer still ends
    // within the wait; no end marks a job that never finished.
    if (!end.wait(8000))
        log << QStringLiteral("no end");
    return log;
}

} // namespace

// Each slot is one QTest case, and each _data slot fills the table that its case fetches by column
// name.
class TestAdminReplies : public QObject
{
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void shortRepliesAreRefusedBeforeReading_data();
    void shortRepliesAreRefusedBeforeReading();
    void clockText_data();
    void clockText();
    void aReplyReachesOneWaitingJobOnce();
};

// Each row gives the frame the card answers with and the lines record writes, in order. Which
// dispatcher lines appear differs by letter: h writes no ReplyText, and P '3' is not confirmed.
void TestAdminReplies::reads_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("effects");

    QTest::addRow("g") << reply('g', QByteArray::fromHex("00FE40") + "010" + "q1" + hex("0A00") + "0" + hex("010203"))
                       << QStringList{"white g", "answered", "params 2032x512 010q10 固件版本： 01.02.03"};
    QTest::addRow("m") << reply('m', hex("000102030405")) << QStringList{"white m", "ReplyText", "speeds 1 2 3 4 5"};
    QTest::addRow("P '1'") << reply('P', hex("0031")) << QStringList{"white P1", "ReplyText", "output 1"};
    QTest::addRow("P '3' no button") << reply('P', hex("0033")) << QStringList{"ReplyText", "output 3"};
    QTest::addRow("h 2024") << reply('h', hex("00240305140709 03"))
                            << QStringList{"white h", "Clock 2024-3-5  20:7:9 Day Tues"};
    QTest::addRow("i") << reply('i', QByteArray::fromHex("00") + "2" + "31" + hex("01") + "2" + hex("0503") + "1" + "5")
                       << QStringList{"white i", "ReplyText", "display 2 3 1 2 5 3 1 5"};
    QTest::addRow("u fixed") << reply('u', hex("0031E8") + QByteArray(11, 0))
                             << QStringList{"white u", "brightness 1 232"};
    QTest::addRow("u segments") << reply('u', hex("0033061EF8130046FF0000FF0000"))
                                << QStringList{"white u", "brightness 3 6 6:30=248 19:0=70 off off"};
    QTest::addRow("u impossible time") << reply('u', hex("0033061EF8190046FF0000FF0000"))
                                       << QStringList{"white u", "brightness 3 6 6:30=248 error@2"};
    // Another letter's reply is not this read's: it is acted on, and the read waits out its limit.
    QTest::addRow("G for a read of u") << reply('G', hex("00"))
                                       << QStringList{"white G", "ReplyText", "failed: no reply within 3000 ms"};
}

void TestAdminReplies::reads()
{
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, effects);
    // The read's letter is taken from offset 8 of the frame, except in the one row whose reply
    // letter differs from the read it answers.
    const char letter = QTest::currentDataTag() == QByteArray("G for a read of u") ? 'u' : frame.at(8);
    QCOMPARE(record(letter, frame), effects);
}

void TestAdminReplies::shortRepliesAreRefusedBeforeReading_data()
{
    QTest::addColumn<char>("letter");
    // A QByteArray built from a literal holds the six letters without the terminating null, so six
    // rows are made.
    for (char l : QByteArray("gmPhiu"))
        QTest::addRow("%c", l) << l;
}

void TestAdminReplies::shortRepliesAreRefusedBeforeReading()
{
    QFETCH(char, letter);
    // This is the offset of the last byte the reading of letter takes.
    const int last = ReplyDispatcher::LastOffsetRead(letter);
    // A value above 8 keeps last - 9 non-negative. With the payload from offset 9, a payload of
    // last - 9 bytes ends at offset last - 1, one byte short, while one of last - 8 bytes reaches
    // offset last.
    QVERIFY(last > 8);
    // One byte short of the last byte the reading takes: refused with the dispatcher's reason, and
    // nothing is read (nor confirmed); the read still hears that the card answered.
    const QByteArray shortFrame = qv::BuildFrame(QByteArray(last - 9, '1'), letter);
    QCOMPARE(
        record(letter, shortFrame),
        (QStringList{QStringLiteral("ignored %1: reply too short: %2 bytes").arg(ch(letter)).arg(shortFrame.size()),
                     QStringLiteral("unread")}));
    // Long enough: read, and nothing refused.
    const QStringList effects = record(letter, qv::BuildFrame(QByteArray(last - 8, '1'), letter));
    // The long frame's lines are not compared exactly; they are only checked to be present and
    // free of refusals.
    QVERIFY(!effects.isEmpty());
    QVERIFY(!effects.join(u'|').contains(QStringLiteral("ignored")));
    QVERIFY(!effects.join(u'|').contains(QStringLiteral("unread")));
}

void TestAdminReplies::clockText_data()
{
    // data holds the seven bytes that follow the status, and the two labels are passed in by the
    // test.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    // In Chinese the day is one word with its label: the card's 6 is a Friday, never "星期六".
    QTest::addRow("year 0x09, Chinese") << hex("09010203040506") << 1 << "时间 2009-1-2  3:4:5 星期五";
    QTest::addRow("Sunday in Chinese") << hex("24030314070901") << 1 << "时间 2024-3-3  20:7:9 星期日";
    QTest::addRow("Tuesday in Traditional") << hex("24030514070903") << 2 << "时间 2024-3-5  20:7:9 星期二";
    QTest::addRow("Saturday in Chinese") << hex("24030914070907") << 1 << "时间 2024-3-9  20:7:9 星期六";
    QTest::addRow("weekday 0 in Chinese") << hex("24030314070900") << 1 << "时间 2024-3-3  20:7:9 星期日";
    // Weekday numbers with no name are printed as plain numbers after the label, as the 9, 8 and
    // 200 rows show.
    QTest::addRow("weekday 9 in Chinese") << hex("24030314070909") << 2 << "时间 2024-3-3  20:7:9 星期 9";
    // Fields are printed as they come, without range checks, as this row's out-of-range month, day
    // and time show.
    QTest::addRow("weekday 0 in English") << hex("24123123595900") << 3 << "时间 2024-18-49  35:89:89 星期 Sun";
    QTest::addRow("Sunday as the clock command numbers it")
        << hex("24010101010101") << 3 << "时间 2024-1-1  1:1:1 星期 Sun";
    QTest::addRow("Saturday as the clock command numbers it")
        << hex("24010101010107") << 3 << "时间 2024-1-1  1:1:1 星期 Sat";
    QTest::addRow("weekday 8 has no name") << hex("24010101010108") << 3 << "时间 2024-1-1  1:1:1 星期 8";
    QTest::addRow("weekday 200") << hex("240101010101C8") << 3 << "时间 2024-1-1  1:1:1 星期 200";
}

void TestAdminReplies::clockText()
{
    QFETCH(QByteArray, data);
    QFETCH(int, language);
    QFETCH(QString, text);
    // A zero status byte is put before the data to make a whole clock reply.
    const qv::ClockReading r = qv::ParseClockReply(reply('h', QByteArray(1, 0) + data));
    QCOMPARE(qv::ClockText(r, language, QStringLiteral("时间"), QStringLiteral("星期")), text);
}

void TestAdminReplies::aReplyReachesOneWaitingJobOnce()
{
    qv::Link link; // no port: these jobs send nothing and wait for a reply already on its way
    qv::CommandJob first(&link, qv::Command(), 'm', 60000);
    qv::CommandJob second(&link, qv::Command(), 'm', 60000);
    qv::CommandJob other(&link, qv::Command(), 'h', 60000);
    // All three jobs wait at once: first and second for m, and other for h.
    QVERIFY(first.start() && second.start() && other.start());
    link.dispatcher()->DispatchReply(reply('m', hex("000102030405")));
    // The one that waited first has it; the others still wait.
    QVERIFY(first.isFinished() && first.succeeded());
    QCOMPARE(first.reply(), reply('m', hex("000102030405")));
    QVERIFY(second.isRunning() && other.isRunning());
    link.dispatcher()->DispatchReply(reply('m', hex("000102030406")));
    QVERIFY(second.isFinished());
    // Offset 14 is the last data byte, 9 + 5, the one byte that tells the second reply from the
    // first.
    QCOMPARE(second.reply().at(14), '\x06');
    QVERIFY(other.isRunning());
    // other is still waiting at the end, since no h reply was dispatched, so it is cancelled here.
    other.cancel();
}

QTEST_GUILESS_MAIN(TestAdminReplies)
#include "test_adminreplies.moc"
