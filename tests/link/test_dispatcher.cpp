// The reply dispatcher: every letter of its table, the reply state, the hand-over of each reply to
// the command job waiting for its letter, and replies too short to read.
#include "link/commandjob.h"
#include "link/framecodec.h"
#include "link/link.h"
#include "link/replydispatcher.h"

#include <QTest>

using qv::ReplyDispatcher;

Q_DECLARE_METATYPE(qv::ReplyState)

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}
// A one-character string for use in QString::arg.
QString ch(char c)
{
    return QString(QLatin1Char(c));
}
// The first byte of statusAndData is the card's status; BuildFrame wraps it so that the letter
// sits at offset 8 and the status at offset 9.
QByteArray reply(char letter, const QByteArray& statusAndData)
{
    return qv::BuildFrame(statusAndData, letter);
}

// Writes every signal of the dispatcher as one line, so a table row can state all effects; a job
// waiting for the frame's letter (sending nothing) writes what it was handed.
QStringList record(ReplyDispatcher& d, const QByteArray& frame)
{
    QStringList log;
    QObject ctx;
    qv::Link link; // the waiting job's; it sends nothing
    // The job waits on the frame's own letter with an empty command and a 60 s limit, so it cannot
    // time out while the frame is dispatched.
    qv::CommandJob waiting(&link, qv::Command(), frame.at(8), 60000);
    waiting.start();
    // expect registers the job, so DispatchReply can hand it a frame that carries its letter.
    d.expect(&waiting);
    QObject::connect(&waiting, &qv::CardJob::finished, &ctx, [&](bool handed) {
        // finished(false) comes from the cancel below when nothing was handed over, and it is not
        // logged.
        if (!handed)
            return;
        // "cut" means the job got bytes other than the whole frame; "unread" means it got the
        // frame but the dispatcher did not read it, as with a reply that is too short.
        log << (waiting.reply() != frame ? QStringLiteral("job %1 cut").arg(ch(frame.at(8)))
                : waiting.replyRead()    ? QStringLiteral("job %1").arg(ch(frame.at(8)))
                                         : QStringLiteral("job %1 unread").arg(ch(frame.at(8))));
    });
    // ctx is the context of every connection, so all of them drop when record returns while d
    // lives on.
    auto on = [&](auto signal, auto text) { QObject::connect(&d, signal, &ctx, text); };
    on(&ReplyDispatcher::confirmed, [&](char l, char detail) {
        // A zero detail means the confirmation carries only the letter.
        log << (detail ? QStringLiteral("white %1%2").arg(ch(l), ch(detail)) : QStringLiteral("white %1").arg(ch(l)));
    });
    on(&ReplyDispatcher::replyTextRequested, [&] { log << QStringLiteral("ReplyText"); });
    on(&ReplyDispatcher::acknowledged, [&](quint16 n) { log << QStringLiteral("ack %1").arg(n); });
    on(&ReplyDispatcher::blockSizeReceived, [&](quint32 n) { log << QStringLiteral("block %1").arg(n); });
    on(&ReplyDispatcher::flashReady, [&] { log << QStringLiteral("flash"); });
    on(&ReplyDispatcher::deletionDone, [&] { log << QStringLiteral("deleted"); });
    on(&ReplyDispatcher::screenControlReplied,
       [&](int s, char c) { log << QStringLiteral("screen %1 %2").arg(s).arg(ch(c)); });
    on(&ReplyDispatcher::cardAnswered, [&] { log << QStringLiteral("answered"); });
    on(&ReplyDispatcher::rateChanged, [&] { log << QStringLiteral("rate"); });
    on(&ReplyDispatcher::ignored,
       [&](char l, const QString& reason) { log << QStringLiteral("ignored %1: %2").arg(ch(l), reason); });
    // The signals fire while this call runs, so the log holds every effect in emission order, with
    // the job's line last; the rows compare these whole ordered lists.
    d.DispatchReply(frame);
    waiting.cancel(); // nothing handed over: it stops waiting unheard
    return log;
}

} // namespace

class TestDispatcher : public QObject
{
    Q_OBJECT
private slots:
    void dispatches_data();
    void dispatches();
    void tooShortRepliesAreIgnored_data();
    void tooShortRepliesAreIgnored();
    void replyStateSurvivesOtherLetters();
};

void TestDispatcher::dispatches_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("effects");
    QTest::addColumn<int>("ack"); // -1: unchanged

    // The status byte is 00, then 'A' reads one byte as the acknowledged number: 07 gives 7.
    QTest::addRow("A slot 7") << reply('A', hex("0007")) << QStringList{"ack 7", "job A"} << 7;
    // The status is 00, then 01 02 is read high byte first: 0x0102 = 258.
    QTest::addRow("R block 258") << reply('R', hex("000102")) << QStringList{"ack 258", "job R"} << 258;
    QTest::addRow("s block 3") << reply('s', hex("000003")) << QStringList{"ack 3", "job s"} << 3;
    // The four bytes after the status, 00 00 04 00, read high byte first, give 0x400 = 1024; the
    // acknowledgement stays unchanged.
    QTest::addRow("r block size") << reply('r', hex("0000000400")) << QStringList{"block 1024", "job r"} << -1;
    QTest::addRow("S") << reply('S', hex("00")) << QStringList{"flash", "job S"} << -1;
    QTest::addRow("D") << reply('D', hex("00")) << QStringList{"deleted", "job D"} << -1;
    // A 'K' reply with status 00 and detail '2' adds the white confirmation, while status 01 or
    // detail '4' leaves it out; screenControlReplied reports the status and the detail in every
    // case.
    QTest::addRow("K 00 '2' turns 黑屏 white")
        << reply('K', hex("0032")) << QStringList{"white K2", "screen 0 2", "ReplyText", "job K"} << -1;
    QTest::addRow("K 01 '2' leaves it blue")
        << reply('K', hex("0132")) << QStringList{"screen 1 2", "ReplyText", "job K"} << -1;
    QTest::addRow("K 00 '4' no button") << reply('K', hex("0034")) << QStringList{"screen 0 4", "ReplyText", "job K"}
                                        << -1;
    // Each of these letters, with status 00, is confirmed, asks for the reply text and is handed
    // to its job.
    for (char l : {'G', 'M', 'H', 'I', 'U', 'O'})
        QTest::addRow("%c", l) << reply(l, hex("00"))
                               << QStringList{QStringLiteral("white %1").arg(l), "ReplyText",
                                              QStringLiteral("job %1").arg(l)}
                               << -1;
    // The replies the administration reads, handed on where their reading belongs.
    QTest::addRow("g") << reply('g', QByteArray::fromHex("00FE40") + "010" + "q1" + hex("0A00") + "0" + hex("010203"))
                       << QStringList{"white g", "answered", "job g"} << -1;
    QTest::addRow("m") << reply('m', hex("000102030405")) << QStringList{"white m", "ReplyText", "job m"} << -1;
    QTest::addRow("P '1'") << reply('P', hex("0031")) << QStringList{"white P1", "ReplyText", "job P"} << -1;
    QTest::addRow("P '3' no button") << reply('P', hex("0033")) << QStringList{"ReplyText", "job P"} << -1;
    QTest::addRow("h") << reply('h', hex("00240305140709 03")) << QStringList{"white h", "job h"} << -1;
    QTest::addRow("i") << reply('i', QByteArray::fromHex("00") + "2" + "31" + hex("01") + "2" + hex("0503") + "1" + "5")
                       << QStringList{"white i", "ReplyText", "job i"} << -1;
    QTest::addRow("u") << reply('u', hex("0031E8") + QByteArray(11, 0)) << QStringList{"white u", "job u"} << -1;
    QTest::addRow("Q") << reply('Q', hex("00")) << QStringList{"white Q", "rate", "job Q"} << -1;
    // There is no job line: the dispatcher does not hand over a letter it does not know, so
    // record's cancel ends the waiting job unheard.
    QTest::addRow("unknown letter") << reply('Z', hex("00"))
                                    << QStringList{"ignored Z: no reply is handled for this letter"} << -1;
}

void TestDispatcher::dispatches()
{
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, effects);
    QFETCH(int, ack);
    ReplyDispatcher d;
    // 0xFFFF marks "untouched", so a row with ack -1 shows that the reply left AckNumber alone.
    d.state().AckNumber = 0xFFFF;
    QCOMPARE(record(d, frame), effects);
    QCOMPARE(int(d.state().AckNumber), ack < 0 ? 0xFFFF : ack);
    const char letter = frame.at(8);
    // In a fresh dispatcher each flag starts false and is set only by its own letter.
    QCOMPARE(d.state().FlashReady, letter == 'S');
    QCOMPARE(d.state().DeletionDone, letter == 'D');
    QCOMPARE(d.state().CardAnswered, letter == 'g');
    QCOMPARE(d.state().BlockSizeReply, letter == 'r' ? 1024u : 0u);
}

void TestDispatcher::tooShortRepliesAreIgnored_data()
{
    QTest::addColumn<char>("letter");
    // These are the letters checked for length; the next lines require each of them to read beyond
    // offset 8.
    for (char l : QByteArray("ARsrKPgumhi"))
        QTest::addRow("%c", l) << l;
}

void TestDispatcher::tooShortRepliesAreIgnored()
{
    QFETCH(char, letter);
    const int last = ReplyDispatcher::LastOffsetRead(letter);
    QVERIFY(last > 8);
    // One byte short of the last offset the letter reads: payload holds offsets 9 .. last-1.
    const QByteArray shortFrame = qv::BuildFrame(QByteArray(last - 9, '\x07'), letter);
    ReplyDispatcher d;
    // The job waiting for the letter hears that the reply came, with nothing to read.
    QCOMPARE(
        record(d, shortFrame),
        (QStringList{QStringLiteral("ignored %1: reply too short: %2 bytes").arg(ch(letter)).arg(shortFrame.size()),
                     QStringLiteral("job %1 unread").arg(ch(letter))}));
    // The too-short reply changed no state.
    QCOMPARE(d.state().AckNumber, quint16(0));
    QCOMPARE(d.state().CardAnswered, false);
    // Long enough: acted on.
    const QByteArray whole = qv::BuildFrame(QByteArray(last - 8, '\x07'), letter);
    const QStringList effects = record(d, whole);
    QVERIFY(!effects.isEmpty());
    QVERIFY(!effects.join(u'|').contains(QStringLiteral("ignored")));
}

void TestDispatcher::replyStateSurvivesOtherLetters()
{
    ReplyDispatcher d;
    // Each letter updates only its own field, so the 'A' acknowledgement of 9 survives the 'S',
    // 'K' and 'r' replies.
    d.DispatchReply(reply('A', hex("0009")));
    d.DispatchReply(reply('S', hex("00")));
    d.DispatchReply(reply('K', hex("0031")));
    // After the status byte, 00 00 0C 00 read high byte first is 0xC00 = 3072.
    d.DispatchReply(reply('r', hex("0000000C00")));
    QCOMPARE(d.state().AckNumber, quint16(9));
    QVERIFY(d.state().FlashReady);
    QCOMPARE(d.state().BlockSizeReply, 3072u);
    // A late acknowledgement of another slot overwrites; the waiting job compares with its own.
    d.DispatchReply(reply('A', hex("0003")));
    QCOMPARE(d.state().AckNumber, quint16(3));
}

QTEST_GUILESS_MAIN(TestDispatcher)
#include "test_dispatcher.moc"
