// The administration's reading of the card's replies, through the link's dispatcher: the values
// read, their place among the dispatcher's own signals, and the short replies the dispatcher
// refuses before anything is read.
#include "admin/replies.h"
#include "link/framecodec.h"
#include "link/replydispatcher.h"

#include <QTest>

using qv::AdminReplies;
using qv::ReplyDispatcher;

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

// Writes every signal a dialog hears, from the dispatcher and from its reader, as one line each.
QStringList record(ReplyDispatcher& d, const QByteArray& frame)
{
    QStringList log;
    QObject ctx;
    auto on = [&](auto sender, auto signal, auto text) { QObject::connect(sender, signal, &ctx, text); };
    AdminReplies* a = AdminReplies::of(&d);
    on(&d, &ReplyDispatcher::confirmed, [&](char l, char detail) {
        log << (detail ? QStringLiteral("white %1%2").arg(ch(l), ch(detail)) : QStringLiteral("white %1").arg(ch(l)));
    });
    on(&d, &ReplyDispatcher::replyTextRequested, [&] { log << QStringLiteral("ReplyText"); });
    on(&d, &ReplyDispatcher::cardAnswered, [&] { log << QStringLiteral("answered"); });
    on(&d, &ReplyDispatcher::ignored,
       [&](char l, const QString& reason) { log << QStringLiteral("ignored %1: %2").arg(ch(l), reason); });
    on(a, &AdminReplies::screenParamsRead, [&](const qv::ScreenParamsReply& r) {
        log << QStringLiteral("params %1x%2 %3%4%5%6%7%8 %9")
                   .arg(r.widthDiv8 * 8)
                   .arg(r.heightDiv8 * 8)
                   .arg(ch(r.colour), ch(r.inversion), ch(r.oe), ch(r.scanCode), ch(r.mirror), ch(r.decoder),
                        qv::FirmwareVersionText(r));
    });
    on(a, &AdminReplies::speedsRead, [&](const std::array<int, 5>& l) {
        log << QStringLiteral("speeds %1 %2 %3 %4 %5").arg(l[0]).arg(l[1]).arg(l[2]).arg(l[3]).arg(l[4]);
    });
    on(a, &AdminReplies::outputTestReplied, [&](char c) { log << QStringLiteral("output %1").arg(ch(c)); });
    on(a, &AdminReplies::clockRead,
       [&](const qv::ClockReading& r) { log << qv::ClockText(r, 3, QStringLiteral("Clock"), QStringLiteral("Day")); });
    on(a, &AdminReplies::clockDisplayRead, [&](const qv::ClockDisplayReply& r) {
        log << QStringLiteral("display %1 %2 %3 %4 %5 %6 %7 %8")
                   .arg(ch(r.format), ch(r.entry), ch(r.exit), ch(r.colour))
                   .arg(r.speed)
                   .arg(r.stay)
                   .arg(ch(r.repeat), ch(r.border));
    });
    on(a, &AdminReplies::brightnessRead, [&](const qv::BrightnessReply& r) {
        QString line = QStringLiteral("brightness %1 %2").arg(ch(r.mode)).arg(r.level);
        for (int k = 0; k < r.applicable && r.mode == '3'; ++k) {
            const auto& s = r.segments[size_t(k)];
            line += s.on ? QStringLiteral(" %1:%2=%3").arg(s.hour).arg(s.minute).arg(s.level) : QStringLiteral(" off");
        }
        if (!r.valid())
            line += QStringLiteral(" error@%1").arg(r.applicable + 1);
        log << line;
    });
    d.DispatchReply(frame);
    return log;
}

} // namespace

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
    void oneReaderPerDispatcher();
};

void TestAdminReplies::reads_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("effects");

    QTest::addRow("g") << reply('g', QByteArray::fromHex("00FE40") + "010" + "q1" + hex("0A00") + "0" + hex("010203"))
                       << QStringList{"white g", "params 2032x512 010q10 固件版本： 01.02.03", "answered"};
    QTest::addRow("m") << reply('m', hex("000102030405")) << QStringList{"speeds 1 2 3 4 5", "white m", "ReplyText"};
    QTest::addRow("P '1'") << reply('P', hex("0031")) << QStringList{"white P1", "output 1", "ReplyText"};
    QTest::addRow("P '3' no button") << reply('P', hex("0033")) << QStringList{"output 3", "ReplyText"};
    QTest::addRow("h 2024") << reply('h', hex("00240305140709 03"))
                            << QStringList{"Clock 2024-3-5  20:7:9 Day Tues", "white h"};
    QTest::addRow("i") << reply('i', QByteArray::fromHex("00") + "2" + "31" + hex("01") + "2" + hex("0503") + "1" + "5")
                       << QStringList{"display 2 3 1 2 5 3 1 5", "white i", "ReplyText"};
    QTest::addRow("u fixed") << reply('u', hex("0031E8") + QByteArray(11, 0))
                             << QStringList{"brightness 1 232", "white u"};
    QTest::addRow("u segments") << reply('u', hex("0033061EF8130046FF0000FF0000"))
                                << QStringList{"brightness 3 6 6:30=248 19:0=70 off off", "white u"};
    QTest::addRow("u impossible time") << reply('u', hex("0033061EF8190046FF0000FF0000"))
                                       << QStringList{"brightness 3 6 6:30=248 error@2", "white u"};
    // A write's confirmation carries nothing to read.
    QTest::addRow("G") << reply('G', hex("00")) << QStringList{"white G", "ReplyText"};
    QTest::addRow("unknown letter") << reply('Z', hex("00"))
                                    << QStringList{"ignored Z: no reply is handled for this letter"};
}

void TestAdminReplies::reads()
{
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, effects);
    ReplyDispatcher d;
    QCOMPARE(record(d, frame), effects);
}

void TestAdminReplies::shortRepliesAreRefusedBeforeReading_data()
{
    QTest::addColumn<char>("letter");
    for (char l : QByteArray("gmPhiu"))
        QTest::addRow("%c", l) << l;
}

void TestAdminReplies::shortRepliesAreRefusedBeforeReading()
{
    QFETCH(char, letter);
    const int last = ReplyDispatcher::LastOffsetRead(letter);
    QVERIFY(last > 8);
    // One byte short of the last byte the reading takes: refused with the dispatcher's reason, and
    // nothing is read (nor confirmed).
    const QByteArray shortFrame = qv::BuildFrame(QByteArray(last - 9, '1'), letter);
    ReplyDispatcher d;
    QCOMPARE(
        record(d, shortFrame),
        QStringList{QStringLiteral("ignored %1: reply too short: %2 bytes").arg(ch(letter)).arg(shortFrame.size())});
    // Long enough: read, and nothing refused.
    const QStringList effects = record(d, qv::BuildFrame(QByteArray(last - 8, '1'), letter));
    QVERIFY(!effects.isEmpty());
    QVERIFY(!effects.join(u'|').contains(QStringLiteral("ignored")));
}

void TestAdminReplies::clockText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    // In Chinese the day is one word with its label: the card's 6 is a Friday, never "星期六".
    QTest::addRow("year 0x09, Chinese") << hex("09010203040506") << 1 << "时间 2009-1-2  3:4:5 星期五";
    QTest::addRow("Sunday in Chinese") << hex("24030314070901") << 1 << "时间 2024-3-3  20:7:9 星期日";
    QTest::addRow("Tuesday in Traditional") << hex("24030514070903") << 2 << "时间 2024-3-5  20:7:9 星期二";
    QTest::addRow("Saturday in Chinese") << hex("24030914070907") << 1 << "时间 2024-3-9  20:7:9 星期六";
    QTest::addRow("weekday 0 in Chinese") << hex("24030314070900") << 1 << "时间 2024-3-3  20:7:9 星期日";
    QTest::addRow("weekday 9 in Chinese") << hex("24030314070909") << 2 << "时间 2024-3-3  20:7:9 星期 9";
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
    ReplyDispatcher d;
    QString shown;
    connect(AdminReplies::of(&d), &AdminReplies::clockRead, this, [&](const qv::ClockReading& r) {
        shown = qv::ClockText(r, language, QStringLiteral("时间"), QStringLiteral("星期"));
    });
    d.DispatchReply(reply('h', QByteArray(1, 0) + data));
    QCOMPARE(shown, text);
}

void TestAdminReplies::oneReaderPerDispatcher()
{
    ReplyDispatcher d;
    ReplyDispatcher other;
    AdminReplies* a = AdminReplies::of(&d);
    QCOMPARE(AdminReplies::of(&d), a);
    QVERIFY(AdminReplies::of(&other) != a);
    // Asked for twice, it still reads each reply once.
    int heard = 0;
    connect(a, &AdminReplies::speedsRead, this, [&] { ++heard; });
    d.DispatchReply(reply('m', hex("000102030405")));
    QCOMPARE(heard, 1);
    // Another link's replies are not this one's.
    other.DispatchReply(reply('m', hex("000102030405")));
    QCOMPARE(heard, 1);
}

QTEST_GUILESS_MAIN(TestAdminReplies)
#include "test_adminreplies.moc"
