// The clock rules without a card: how far a card's reading is from the computer's clock and how
// that is said, which effects the clock display offers, and which 'i' read-backs the panel can show.
#include "admin/clock.h"
#include "support/storefixture.h"

#include <QTest>

using namespace qv;

namespace {

// Builds a card reading field by field. The weekday defaults to 3 and no drift row changes it, so
// the drift rows depend only on date and time.
ClockReading reading(int year, int month, int day, int hour, int minute, int second, int weekday = 3)
{
    ClockReading r;
    r.year = year;
    r.month = month;
    r.day = day;
    r.hour = hour;
    r.minute = minute;
    r.second = second;
    r.weekday = weekday;
    return r;
}

// Milliseconds are given because the card reports whole seconds. Where the computer's clock sits
// within its second decides how the drift rounds.
QDateTime at(int year, int month, int day, int hour, int minute, int second, int ms)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

// Keeps the codes in catalogue order, so comparing two lists checks both which effects are present
// and their order.
QStringList codesOf(const QList<EffectRow>& list)
{
    QStringList codes;
    for (const EffectRow& e : list)
        codes << e.code;
    return codes;
}

} // namespace

class TestClock : public QObject
{
    Q_OBJECT
private slots:
    void drift_data();
    void drift();
    void driftText_data();
    void driftText();
    void effectListsLeaveOutWhatTheClockCannotShow();
    void readBack_data();
    void readBack();
};

void TestClock::drift_data()
{
    QTest::addColumn<ClockReading>("card");
    QTest::addColumn<QDateTime>("computer");
    // -9999 is a marker meaning ClockDriftSeconds must return an empty optional. No valid row
    // expects that value.
    QTest::addColumn<qint64>("seconds"); // -9999: no drift
    const QDateTime noon = at(2024, 3, 5, 12, 0, 0, 500);
    // The card reads out whole seconds: a reading of 12:00:00 stands for 12:00:00.5 on average.
    QTest::addRow("same second") << reading(2024, 3, 5, 12, 0, 0) << noon << qint64(0);
    // Card 12:00:00 counts as 12:00:00.5 and the computer reads 12:00:00.1, so the card is 0.4 s
    // ahead, which rounds to 0.
    QTest::addRow("just set, computer early in its second")
        << reading(2024, 3, 5, 12, 0, 0) << at(2024, 3, 5, 12, 0, 0, 100) << qint64(0);
    // Card at .5 against computer at .9 is 0.4 s behind, which still rounds to 0.
    QTest::addRow("just set, computer late in its second")
        << reading(2024, 3, 5, 12, 0, 0) << at(2024, 3, 5, 12, 0, 0, 900) << qint64(0);
    QTest::addRow("three seconds ahead") << reading(2024, 3, 5, 12, 0, 3) << noon << qint64(3);
    QTest::addRow("two minutes behind") << reading(2024, 3, 5, 11, 58, 0) << noon << qint64(-120);
    // Card 00:00:05.5 on the 6th minus computer 23:59:59.5 on the 5th gives +6 s across the date
    // change.
    QTest::addRow("ahead across midnight")
        << reading(2024, 3, 6, 0, 0, 5) << at(2024, 3, 5, 23, 59, 59, 500) << qint64(6);
    // Card 23:59:00.5 on 31 Dec minus computer 00:01:00.5 on 1 Jan gives -120 s across the year
    // boundary.
    QTest::addRow("behind across a year")
        << reading(2023, 12, 31, 23, 59, 0) << at(2024, 1, 1, 0, 1, 0, 500) << qint64(-120);
    // 2009-01-01 to 2024-01-01 is 15 × 365 days plus the leap days of 2012, 2016 and 2020, which
    // is 5478 days. Both halves of a second cancel out.
    QTest::addRow("a card never set, years behind")
        << reading(2009, 1, 1, 0, 0, 0) << at(2024, 1, 1, 0, 0, 0, 500) << qint64(-5478LL * 86400);
    // 30 February does not exist, so no drift is given rather than a date rolled into March.
    QTest::addRow("no such day") << reading(2024, 2, 30, 12, 0, 0) << noon << qint64(-9999);
    QTest::addRow("no such time") << reading(2024, 3, 5, 35, 89, 89) << noon << qint64(-9999);
    QTest::addRow("month 0") << reading(2024, 0, 5, 12, 0, 0) << noon << qint64(-9999);
}

void TestClock::drift()
{
    QFETCH(ClockReading, card);
    QFETCH(QDateTime, computer);
    QFETCH(qint64, seconds);
    const std::optional<qint64> drift = ClockDriftSeconds(card, computer);
    // An invalid reading returns here, before the optional is dereferenced.
    if (seconds == -9999) {
        QVERIFY(!drift);
        return;
    }
    QVERIFY(drift);
    QCOMPARE(*drift, seconds);
}

void TestClock::driftText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    // Zero has no sign and no note saying whether the card is ahead or behind.
    QTest::addRow("none") << qint64(0) << 1 << QStringLiteral("与电脑相差：0 秒");
    QTest::addRow("ahead, Simplified") << qint64(3) << 1 << QStringLiteral("与电脑相差：+3 秒（控制卡快）");
    // Negative values use the minus sign U+2212, not an ASCII hyphen. -120 is shown as whole
    // minutes.
    QTest::addRow("behind, Simplified") << qint64(-120) << 1 << QStringLiteral("与电脑相差：−2 分钟（控制卡慢）");
    QTest::addRow("behind, Traditional") << qint64(-120) << 2 << QStringLiteral("與電腦相差：−2 分鐘（控制卡慢）");
    QTest::addRow("behind, English") << qint64(-120) << 3
                                     << QStringLiteral("Difference from this computer: −2 min (card behind)");
    QTest::addRow("ahead, English") << qint64(3) << 3 << QStringLiteral("Difference from this computer: +3 s (card ahead)");
    // 125 s is shown as 2 min 5 s.
    QTest::addRow("minutes and seconds") << qint64(125) << 3
                                         << QStringLiteral("Difference from this computer: +2 min 5 s (card ahead)");
    // -3909 s is shown as 1 hour 5 minutes. The 9 leftover seconds are dropped once hours appear.
    QTest::addRow("hours and minutes") << qint64(-(3600 + 5 * 60 + 9)) << 1
                                       << QStringLiteral("与电脑相差：−1 小时 5 分钟（控制卡慢）");
    // 7259 s is shown as +2 h. The zero minutes and the 59 seconds are both dropped.
    QTest::addRow("whole hours") << qint64(7200 + 59) << 3
                                 << QStringLiteral("Difference from this computer: +2 h (card ahead)");
    QTest::addRow("days and hours") << qint64(-(5478LL * 86400 + 3 * 3600)) << 2
                                    << QStringLiteral("與電腦相差：−5478 天 3 小時（控制卡慢）");
    // -59 s is still below a minute, so it stays in seconds.
    QTest::addRow("one second under a minute")
        << qint64(-59) << 3 << QStringLiteral("Difference from this computer: −59 s (card behind)");
}

void TestClock::driftText()
{
    QFETCH(qint64, seconds);
    QFETCH(int, language);
    QFETCH(QString, text);
    // The text is checked for each language. The script field below does not depend on language.
    QCOMPARE(ClockDriftText(seconds, language), text);
    // Scripts get a plain signed number.
    QCOMPARE(ClockDriftField(seconds).toLongLong(), seconds);
    // The field parses back to the same number, and it starts with '+' only when the card is
    // ahead. Zero has no sign.
    QCOMPARE(ClockDriftField(seconds).startsWith(u'+'), seconds > 0);
}

void TestClock::effectListsLeaveOutWhatTheClockCannotShow()
{
    qvtest::StoreFixture f;
    // Language 3 is the English one; its first entry is "Random".
    const ClockEffectLists lists = ReadClockEffects(*f.store, 3);
    QVERIFY(lists.usable());
    const QStringList entries = codesOf(lists.entries);
    const QStringList catalogue = codesOf(f.store->effects(QStringLiteral("显示方式"), 3));
    // The clock's entry list is the catalogue's display effects minus exactly the four codes
    // checked below.
    QCOMPARE(entries.size(), catalogue.size() - 4);
    for (const char* gone : {"r", "s", "z", "\\"}) {
        QVERIFY(catalogue.contains(QString::fromLatin1(gone)));
        QVERIFY(!entries.contains(QString::fromLatin1(gone)));
    }
    // Every exit effect (the text editor leaves one out; the clock does not) and every border.
    QCOMPARE(codesOf(lists.exits), codesOf(f.store->effects(QStringLiteral("退出方式"), 3)));
    QVERIFY(codesOf(lists.exits).contains(QStringLiteral("\\")));
    QCOMPARE(codesOf(lists.borders), codesOf(f.store->effects(QStringLiteral("边框"), 3)));
    QCOMPARE(lists.entries.first().name, QStringLiteral("Random"));
    // A language outside the three names them in Simplified Chinese.
    QCOMPARE(ReadClockEffects(*f.store, 0).entries.first().name, QStringLiteral("随机"));

    // The defaults are taken from the effect lists, so the lists must pass usable() first.
    const cmd::ClockDisplayPayload p = DefaultClockDisplay(lists);
    QCOMPARE(p.entry, '0');
    QCOMPARE(p.exit, '1');
    QCOMPARE(p.border, '0');
    QVERIFY(p.shown);
    QCOMPARE(p.format, '2');
    QCOMPARE(p.colour, '1');
    QCOMPARE(p.speed, 5);
    QCOMPARE(p.stay, 3);
    QCOMPARE(p.repeat, 1);

    // A catalogue without exits cannot give the panel its default exit.
    ClockEffectLists broken = lists;
    // With only one exit row left, the lists no longer count as usable.
    broken.exits.resize(1);
    QVERIFY(!broken.usable());
}

void TestClock::readBack_data()
{
    // Codes are characters; speed and stay are raw byte values, not digits.
    QTest::addColumn<QByteArray>("fields"); // format entry exit colour speed stay repeat border
    QTest::addColumn<char>("shownFormat");
    QTest::addColumn<QString>("shown"); // as "shown format entry exit colour speed stay repeat border"; empty: refused
    // Inserts speed and stay at offsets 4 and 5. For example, "1f231a" with 9 and 0 becomes
    // '1','f','2','3',9,0,'1','a'.
    const auto f = [](const char* codes, int speed, int stay) {
        QByteArray b(codes);
        b.insert(4, char(speed));
        b.insert(5, char(stay));
        return b;
    };
    // Repeat arrives as the character '1' and comes out as the number 1. Format '1' means the
    // clock is shown.
    QTest::addRow("single line") << f("1f231a", 9, 0) << '2' << "1 1 f 2 3 9 0 1 a";
    // Card format '0' means the clock is off. The panel's shown format '1' is kept rather than
    // replaced.
    QTest::addRow("off keeps the shown format") << f("00113b", 1, 9) << '1' << "0 1 0 1 1 1 9 3 b";
    QTest::addRow("the card's own start") << f("011110", 5, 3) << '2' << "0 2 1 1 1 5 3 1 0";
    // 'r' is one of the four entry effects the clock cannot show, so the reply is refused.
    QTest::addRow("typing effect") << f("2r1110", 5, 3) << '2' << "";
    // '\\' is a valid exit but not a valid entry, so it is refused in the entry position.
    QTest::addRow("snow") << f("2\\1110", 5, 3) << '2' << "";
    QTest::addRow("unknown exit") << f("20x110", 5, 3) << '2' << "";
    QTest::addRow("unknown border") << f("20111z", 5, 3) << '2' << "";
    // Formats 0 to 2 are accepted; 3 is refused.
    QTest::addRow("format 3") << f("301110", 5, 3) << '2' << "";
    QTest::addRow("colour 4") << f("201410", 5, 3) << '2' << "";
    // Speed must be at least 1. The next rows test stay above 9 and a repeat of '0'.
    QTest::addRow("speed 0") << f("201110", 0, 3) << '2' << "";
    QTest::addRow("stay 10") << f("201110", 5, 10) << '2' << "";
    QTest::addRow("repeat 0") << f("201100", 5, 3) << '2' << "";
}

void TestClock::readBack()
{
    QFETCH(QByteArray, fields);
    QFETCH(char, shownFormat);
    QFETCH(QString, shown);
    qvtest::StoreFixture f;
    // The replies are checked against the language 1 lists.
    const ClockEffectLists lists = ReadClockEffects(*f.store, 1);
    ClockDisplayReply r;
    r.format = fields.at(0);
    r.entry = fields.at(1);
    r.exit = fields.at(2);
    r.colour = fields.at(3);
    r.speed = fields.at(4);
    r.stay = fields.at(5);
    r.repeat = fields.at(6);
    r.border = fields.at(7);
    // shownFormat is used only when the card reports the clock as off.
    const std::optional<cmd::ClockDisplayPayload> p = ClockDisplayOfReply(r, lists, shownFormat);
    if (shown.isEmpty()) {
        QVERIFY(!p);
        return;
    }
    QVERIFY(p);
    // Uses the same field order as the shown column, so the strings can be compared directly.
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                 .arg(p->shown ? 1 : 0)
                 .arg(QLatin1Char(p->format))
                 .arg(QLatin1Char(p->entry))
                 .arg(QLatin1Char(p->exit))
                 .arg(QLatin1Char(p->colour))
                 .arg(p->speed)
                 .arg(p->stay)
                 .arg(p->repeat)
                 .arg(QLatin1Char(p->border)),
             shown);
}

QTEST_GUILESS_MAIN(TestClock)
#include "test_clock.moc"
