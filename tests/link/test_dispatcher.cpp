// The reply dispatcher: every letter of its table, the reply state, and replies too short to read.
#include "link/framecodec.h"
#include "link/replydispatcher.h"

#include <QTest>

using qv::ReplyDispatcher;

Q_DECLARE_METATYPE(qv::ReplyState)

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}
QString ch(char c)
{
    return QString(QLatin1Char(c));
}
QByteArray reply(char letter, const QByteArray& statusAndData)
{
    return qv::BuildFrame(statusAndData, letter);
}

// Writes every signal of the dispatcher as one line, so a table row can state all effects.
QStringList record(ReplyDispatcher& d, const QByteArray& frame)
{
    QStringList log;
    QObject ctx;
    auto on = [&](auto signal, auto text) { QObject::connect(&d, signal, &ctx, text); };
    on(&ReplyDispatcher::confirmed, [&](char l, char detail) {
        log << (detail ? QStringLiteral("white %1%2").arg(ch(l), ch(detail)) : QStringLiteral("white %1").arg(ch(l)));
    });
    on(&ReplyDispatcher::replyTextRequested, [&] { log << QStringLiteral("ReplyText"); });
    on(&ReplyDispatcher::acknowledged, [&](quint16 n) { log << QStringLiteral("ack %1").arg(n); });
    on(&ReplyDispatcher::blockSizeReceived, [&](quint32 n) { log << QStringLiteral("block %1").arg(n); });
    on(&ReplyDispatcher::flashReady, [&] { log << QStringLiteral("flash"); });
    on(&ReplyDispatcher::deletionDone, [&] { log << QStringLiteral("deleted"); });
    on(&ReplyDispatcher::screenControlReplied,
       [&](int s, char c) { log << QStringLiteral("screen %1 %2").arg(s).arg(ch(c)); });
    on(&ReplyDispatcher::screenParamsRead, [&](const qv::ScreenParamsReply& r) {
        log << QStringLiteral("params %1x%2 %3%4%5%6%7%8 %9")
                   .arg(r.widthDiv8 * 8)
                   .arg(r.heightDiv8 * 8)
                   .arg(ch(r.colour), ch(r.inversion), ch(r.oe), ch(r.scanCode), ch(r.mirror), ch(r.decoder),
                        qv::FirmwareVersionText(r));
    });
    on(&ReplyDispatcher::cardAnswered, [&] { log << QStringLiteral("answered"); });
    on(&ReplyDispatcher::speedsRead, [&](const std::array<int, 5>& l) {
        log << QStringLiteral("speeds %1 %2 %3 %4 %5").arg(l[0]).arg(l[1]).arg(l[2]).arg(l[3]).arg(l[4]);
    });
    on(&ReplyDispatcher::outputTestReplied, [&](char c) { log << QStringLiteral("output %1").arg(ch(c)); });
    on(&ReplyDispatcher::clockRead,
       [&](const qv::ClockReading& r) { log << qv::ClockText(r, 3, QStringLiteral("Clock"), QStringLiteral("Day")); });
    on(&ReplyDispatcher::clockDisplayRead, [&](const qv::ClockDisplayReply& r) {
        log << QStringLiteral("display %1 %2 %3 %4 %5 %6 %7 %8")
                   .arg(ch(r.format), ch(r.entry), ch(r.exit), ch(r.colour))
                   .arg(r.speed)
                   .arg(r.stay)
                   .arg(ch(r.repeat), ch(r.border));
    });
    on(&ReplyDispatcher::brightnessRead, [&](const qv::BrightnessReply& r) {
        QString line = QStringLiteral("brightness %1 %2").arg(ch(r.mode)).arg(r.level);
        for (int k = 0; k < r.applicable && r.mode == '3'; ++k) {
            const auto& s = r.segments[size_t(k)];
            line += s.on ? QStringLiteral(" %1:%2=%3").arg(s.hour).arg(s.minute).arg(s.level) : QStringLiteral(" off");
        }
        if (!r.valid())
            line += QStringLiteral(" error@%1").arg(r.applicable + 1);
        log << line;
    });
    on(&ReplyDispatcher::rateChanged, [&] { log << QStringLiteral("rate"); });
    on(&ReplyDispatcher::ignored, [&](char l, const QString&) { log << QStringLiteral("ignored %1").arg(ch(l)); });
    d.DispatchReply(frame);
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
    void clockText_data();
    void clockText();
    void replyStateSurvivesOtherLetters();
};

void TestDispatcher::dispatches_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("effects");
    QTest::addColumn<int>("ack"); // -1: unchanged

    QTest::addRow("A slot 7") << reply('A', hex("0007")) << QStringList{"ack 7"} << 7;
    QTest::addRow("R block 258") << reply('R', hex("000102")) << QStringList{"ack 258"} << 258;
    QTest::addRow("s block 3") << reply('s', hex("000003")) << QStringList{"ack 3"} << 3;
    QTest::addRow("r block size") << reply('r', hex("0000000400")) << QStringList{"block 1024"} << -1;
    QTest::addRow("S") << reply('S', hex("00")) << QStringList{"flash"} << -1;
    QTest::addRow("D") << reply('D', hex("00")) << QStringList{"deleted"} << -1;
    QTest::addRow("K 00 '2' turns 黑屏 white")
        << reply('K', hex("0032")) << QStringList{"white K2", "screen 0 2", "ReplyText"} << -1;
    QTest::addRow("K 01 '2' leaves it blue") << reply('K', hex("0132")) << QStringList{"screen 1 2", "ReplyText"} << -1;
    QTest::addRow("K 00 '4' no button") << reply('K', hex("0034")) << QStringList{"screen 0 4", "ReplyText"} << -1;
    for (char l : {'G', 'M', 'H', 'I', 'U', 'O'})
        QTest::addRow("%c", l) << reply(l, hex("00")) << QStringList{QStringLiteral("white %1").arg(l), "ReplyText"}
                               << -1;
    QTest::addRow("g") << reply('g', QByteArray::fromHex("00FE40") + "010" + "q1" + hex("0A00") + "0" + hex("010203"))
                       << QStringList{"white g", "params 2032x512 010q10 固件版本： 01.02.03", "answered"} << -1;
    QTest::addRow("m") << reply('m', hex("000102030405")) << QStringList{"speeds 1 2 3 4 5", "white m", "ReplyText"}
                       << -1;
    QTest::addRow("P '1'") << reply('P', hex("0031")) << QStringList{"white P1", "output 1", "ReplyText"} << -1;
    QTest::addRow("P '3' no button") << reply('P', hex("0033")) << QStringList{"output 3", "ReplyText"} << -1;
    QTest::addRow("h 2024") << reply('h', hex("00240305140709 03"))
                            << QStringList{"Clock 2024-3-5  20:7:9 Day Tues", "white h"} << -1;
    QTest::addRow("i") << reply('i', QByteArray::fromHex("00") + "2" + "31" + hex("01") + "2" + hex("0503") + "1" + "5")
                       << QStringList{"display 2 3 1 2 5 3 1 5", "white i", "ReplyText"} << -1;
    QTest::addRow("u fixed") << reply('u', hex("0031E8") + QByteArray(11, 0))
                             << QStringList{"brightness 1 232", "white u"} << -1;
    QTest::addRow("u segments") << reply('u', hex("0033061EF8130046FF0000FF0000"))
                                << QStringList{"brightness 3 6 6:30=248 19:0=70 off off", "white u"} << -1;
    QTest::addRow("u impossible time") << reply('u', hex("0033061EF8190046FF0000FF0000"))
                                       << QStringList{"brightness 3 6 6:30=248 error@2", "white u"} << -1;
    QTest::addRow("Q") << reply('Q', hex("00")) << QStringList{"white Q", "rate"} << -1;
    QTest::addRow("unknown letter") << reply('Z', hex("00")) << QStringList{"ignored Z"} << -1;
}

void TestDispatcher::dispatches()
{
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, effects);
    QFETCH(int, ack);
    ReplyDispatcher d;
    d.state().AckNumber = 0xFFFF;
    QCOMPARE(record(d, frame), effects);
    QCOMPARE(int(d.state().AckNumber), ack < 0 ? 0xFFFF : ack);
    const char letter = frame.at(8);
    QCOMPARE(d.state().FlashReady, letter == 'S');
    QCOMPARE(d.state().DeletionDone, letter == 'D');
    QCOMPARE(d.state().CardAnswered, letter == 'g');
    QCOMPARE(d.state().BlockSizeReply, letter == 'r' ? 1024u : 0u);
}

void TestDispatcher::tooShortRepliesAreIgnored_data()
{
    QTest::addColumn<char>("letter");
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
    QCOMPARE(record(d, shortFrame), QStringList{QStringLiteral("ignored %1").arg(ch(letter))});
    QCOMPARE(d.state().AckNumber, quint16(0));
    QCOMPARE(d.state().CardAnswered, false);
    // Long enough: acted on.
    const QByteArray whole = qv::BuildFrame(QByteArray(last - 8, '\x07'), letter);
    QVERIFY(!record(d, whole).contains(QStringLiteral("ignored %1").arg(ch(letter))));
}

void TestDispatcher::clockText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addRow("year 0x09, Chinese") << hex("09010203040506") << 1 << "时间 2009-1-2  3:4:5 星期 6";
    QTest::addRow("weekday 0 in English") << hex("24123123595900") << 3 << "时间 2024-18-49  35:89:89 星期 Sun";
    QTest::addRow("Sunday as the clock command numbers it") << hex("24010101010101") << 3 << "时间 2024-1-1  1:1:1 星期 Sun";
    QTest::addRow("Saturday as the clock command numbers it") << hex("24010101010107") << 3 << "时间 2024-1-1  1:1:1 星期 Sat";
    QTest::addRow("weekday 8 has no name") << hex("24010101010108") << 3 << "时间 2024-1-1  1:1:1 星期 8";
    QTest::addRow("weekday 200") << hex("240101010101C8") << 3 << "时间 2024-1-1  1:1:1 星期 200";
}

void TestDispatcher::clockText()
{
    QFETCH(QByteArray, data);
    QFETCH(int, language);
    QFETCH(QString, text);
    ReplyDispatcher d;
    QString shown;
    connect(&d, &ReplyDispatcher::clockRead, this, [&](const qv::ClockReading& r) {
        shown = qv::ClockText(r, language, QStringLiteral("时间"), QStringLiteral("星期"));
    });
    d.DispatchReply(reply('h', QByteArray(1, 0) + data));
    QCOMPARE(shown, text);
}

void TestDispatcher::replyStateSurvivesOtherLetters()
{
    ReplyDispatcher d;
    d.DispatchReply(reply('A', hex("0009")));
    d.DispatchReply(reply('S', hex("00")));
    d.DispatchReply(reply('K', hex("0031")));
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
