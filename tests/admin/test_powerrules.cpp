// The rules behind the power-schedule and alarm-text dialogs and their commands: how a card's row
// reads as a schedule and is written back, how a schedule is written on a command line, and how
// much alarm text the card takes.
#include "admin/alarmtext.h"
#include "admin/payloads.h"
#include "admin/powerschedule.h"

#include <QTest>

using namespace qv;

namespace {

// Builds a card row whose power fields hold `mode` as a character code ('1' or '0') and each time
// as Latin-1 text, the way the card's row keeps them.
CardRow powerRow(int mode, bool first, const char* on1, const char* off1, bool second, const char* on2,
                 const char* off2)
{
    CardRow r;
    r.powerMode = mode;
    r.firstEnabled = first;
    r.firstOn = QString::fromLatin1(on1);
    r.firstOff = QString::fromLatin1(off1);
    r.secondEnabled = second;
    r.secondOn = QString::fromLatin1(on2);
    r.secondOff = QString::fromLatin1(off2);
    return r;
}

// "1 08:00-12:00 -14:00-22:00": the mode, then each group, '-' before a group out of use.
QString describe(const cmd::PowerPayload& p)
{
    // Prints minutes only, so seconds are dropped: "23:59:59" shows as 23:59. A group out of use
    // keeps its times and only gains the leading '-'.
    const auto group = [](const cmd::PowerWindow& w) -> QString {
        return (w.used ? QString() : QStringLiteral("-")) + w.on.toString(QStringLiteral("HH:mm")) + u'-' +
               w.off.toString(QStringLiteral("HH:mm"));
    };
    return QStringLiteral("%1 %2 %3").arg(p.automatic ? 1 : 0).arg(group(p.first), group(p.second));
}

} // namespace

// Needed so QTest data columns and QFETCH can carry a CardRow by value.
Q_DECLARE_METATYPE(qv::CardRow)

class TestPowerRules : public QObject
{
    Q_OBJECT
private slots:
    void rowReadsAsSchedule_data();
    void rowReadsAsSchedule();
    void storedAsTheRowKeepsIt();
    void timeTexts_data();
    void timeTexts();
    void commandLineWindows_data();
    void commandLineWindows();
    void alarmTextCountsBytesOfTheCodePage_data();
    void alarmTextCountsBytesOfTheCodePage();
};

void TestPowerRules::rowReadsAsSchedule_data()
{
    QTest::addColumn<CardRow>("row");
    QTest::addColumn<QString>("shown");
    // A default CardRow reads as mode 0 with both groups in use at 08:00-12:00 and 14:00-22:00.
    QTest::addRow("never set: the dialog's defaults") << CardRow() << "0 08:00-12:00 14:00-22:00";
    QTest::addRow("automatic, group 2 out of use")
        << powerRow('1', true, "07:30:00", "18:00:00", false, "14:00:00", "22:00:00") << "1 07:30-18:00 -14:00-22:00";
    QTest::addRow("off, times kept") << powerRow('0', false, "6:05:00", "7:00", true, "20:00", "23:59:59")
                                     << "0 -06:05-07:00 20:00-23:59";
    // AM/PM suffixes are honoured: "8:15:00 PM" reads as 20:15 and "12:00:00 AM" as 00:00.
    QTest::addRow("12-hour texts") << powerRow('1', true, "8:00:00 AM", "8:15:00 PM", true, "12:00:00 AM", "12:10 PM")
                                   << "1 08:00-20:15 00:00-12:10";
    // Text that is no time shows the time of the opening, to the minute.
    QTest::addRow("unreadable times") << powerRow('1', true, "", "25:00", true, "abc", "08:00")
                                      << "1 09:41-09:41 09:41-08:00";
}

void TestPowerRules::rowReadsAsSchedule()
{
    QFETCH(CardRow, row);
    QFETCH(QString, shown);
    // Passing 09:41:27 fixes the time that unreadable texts fall back to, so the expected strings
    // do not depend on the clock.
    QCOMPARE(describe(PowerScheduleOf(row, QTime(9, 41, 27))), shown);
}

void TestPowerRules::storedAsTheRowKeepsIt()
{
    cmd::PowerPayload p;
    p.automatic = true;
    p.first = {true, QTime(8, 5), QTime(12, 0)};
    p.second = {false, QTime(14, 0), QTime(22, 30)};
    // The stored form writes the mode as a character code and every time as HH:mm:ss text, so 8:05
    // becomes "08:05:00".
    const PowerSchedule s = StoredPowerSchedule(p);
    QCOMPARE(s.mode, int('1'));
    QVERIFY(s.firstEnabled);
    QVERIFY(!s.secondEnabled);
    QCOMPARE(QStringList({s.firstOn, s.firstOff, s.secondOn, s.secondOff}),
             QStringList({"08:05:00", "12:00:00", "14:00:00", "22:30:00"}));
    // Read back, it is the same schedule.
    CardRow row;
    row.powerMode = s.mode;
    row.firstEnabled = s.firstEnabled;
    row.firstOn = s.firstOn;
    row.firstOff = s.firstOff;
    row.secondEnabled = s.secondEnabled;
    row.secondOn = s.secondOn;
    row.secondOff = s.secondOff;
    // Every time here is readable, so the one-argument call never needs its fallback time.
    QCOMPARE(describe(PowerScheduleOf(row)), describe(p));
    p.automatic = false;
    // A schedule that is not automatic is stored with mode '0'.
    QCOMPARE(StoredPowerSchedule(p).mode, int('0'));
}

void TestPowerRules::timeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("time"); // invalid: not a time
    QTest::addRow("hh:mm") << "08:00" << QTime(8, 0);
    QTest::addRow("h:mm:ss") << "8:00:00" << QTime(8, 0);
    QTest::addRow("last second") << "23:59:59" << QTime(23, 59, 59);
    QTest::addRow("blanks around") << " 7:05 " << QTime(7, 5);
    QTest::addRow("midnight, 12-hour") << "12:00:00 AM" << QTime(0, 0);
    QTest::addRow("noon, 12-hour") << "12:30 pm" << QTime(12, 30);
    // 24:00 is refused rather than read as midnight.
    QTest::addRow("hour 24") << "24:00" << QTime();
    QTest::addRow("minute 60") << "10:60" << QTime();
    // With a 12-hour suffix the hour must be a 12-hour one, so 13 PM is refused.
    QTest::addRow("13 PM") << "13:00 PM" << QTime();
    QTest::addRow("dot") << "8.00" << QTime();
    QTest::addRow("hour only") << "8" << QTime();
    QTest::addRow("empty") << "" << QTime();
}

void TestPowerRules::timeTexts()
{
    QFETCH(QString, text);
    QFETCH(QTime, time);
    QCOMPARE(ReadPowerTime(text), time);
    // Round trip: a time read from text, written by PowerTimeText and read again must come back
    // unchanged.
    if (time.isValid())
        QCOMPARE(ReadPowerTime(PowerTimeText(time)), time);
}

void TestPowerRules::commandLineWindows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("schedule"); // empty: refused as text
    // Applied on a stored schedule that is off, with group 1 out of use.
    QTest::addRow("none keeps the groups") << "none" << "0 -07:00-09:00 17:00-19:00";
    QTest::addRow("one window") << "08:00-12:00" << "1 08:00-12:00 -17:00-19:00";
    QTest::addRow("two windows") << "8:00-12:00,14:00-22:30" << "1 08:00-12:00 14:00-22:30";
    QTest::addRow("off before on is the sender's to refuse") << "13:00-12:00" << "1 13:00-12:00 -17:00-19:00";
    QTest::addRow("three windows") << "01:00-02:00,03:00-04:00,05:00-06:00" << "";
    QTest::addRow("hours only") << "8-12" << "";
    QTest::addRow("hour 24") << "08:00-24:00" << "";
    QTest::addRow("trailing comma") << "08:00-12:00," << "";
    QTest::addRow("seconds") << "08:00:00-12:00:00" << "";
    QTest::addRow("empty") << "" << "";
    // The keyword is matched case-sensitively, so "None" is refused.
    QTest::addRow("None") << "None" << "";
}

void TestPowerRules::commandLineWindows()
{
    QFETCH(QString, text);
    QFETCH(QString, schedule);
    // The starting schedule is off, with group 1 out of use at 07:00-09:00 and group 2 in use at
    // 17:00-19:00. Accepted windows turn the mode on, and a group given no window keeps its times
    // but is marked out of use.
    cmd::PowerPayload p;
    p.automatic = false;
    p.first = {false, QTime(7, 0), QTime(9, 0)};
    p.second = {true, QTime(17, 0), QTime(19, 0)};
    QString error;
    // Changes p in place and fills `error` only when it refuses the text.
    const bool parsed = ParsePowerWindows(text, &p, &error);
    // An empty expected schedule in the data means the text must be refused.
    QCOMPARE(parsed, !schedule.isEmpty());
    if (parsed)
        QCOMPARE(describe(p), schedule);
    else
        QVERIFY(!error.isEmpty());
}

void TestPowerRules::alarmTextCountsBytesOfTheCodePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("missing");
    // Each of the eight full-width characters takes two bytes in the code page, giving 16.
    QTest::addRow("default text") << QStringLiteral("我被打劫请报警！") << 16 << QString();
    // The rows labelled full sit at 188 bytes (94 × 2, or 188 × 1). The rows after them go one or
    // two bytes past that, which the checks below compare against kAlarmTextMaxBytes.
    QTest::addRow("94 Chinese: full") << QString(94, QChar(0x8B66)) << 188 << QString();
    QTest::addRow("95 Chinese") << QString(95, QChar(0x8B66)) << 190 << QString();
    QTest::addRow("188 Latin: full") << QString(188, u'a') << 188 << QString();
    QTest::addRow("189 Latin") << QString(189, u'a') << 189 << QString();
    // 93 × 2 + 3 = 189 bytes: mixed text is counted per byte, not per character.
    QTest::addRow("93 Chinese and 3 Latin") << QString(93, QChar(0x8B66)) + QStringLiteral("abc") << 189 << QString();
    // A character the code page lacks goes as one '?', and is named once.
    QTest::addRow("lacking characters") << QStringLiteral("报警😀😀") << 6 << QStringLiteral("😀");
}

void TestPowerRules::alarmTextCountsBytesOfTheCodePage()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, missing);
    QString lacking;
    const QByteArray encoded = AlarmTextBytesOf(text, &lacking);
    QCOMPARE(encoded.size(), bytes);
    QCOMPARE(lacking, missing);
    QCOMPARE(AlarmTextFits(text), bytes <= cmd::kAlarmTextMaxBytes);
    // Building the command fails, as an empty optional, exactly when the bytes do not fit.
    const std::optional<Command> c = cmd::AlarmTextBytes(1, 0, encoded);
    QCOMPARE(bool(c), bytes <= cmd::kAlarmTextMaxBytes);
    if (c) {
        // The payload carries 12 bytes before the text, so the 16-byte default text gives a
        // 28-byte payload.
        QCOMPARE(c->payload.size(), 12 + bytes);
        QCOMPARE(c->payload.mid(12), encoded);
    }
    if (!missing.isEmpty())
        QVERIFY(encoded.endsWith("??"));
}

// The tests use no widgets, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestPowerRules)
#include "test_powerrules.moc"
