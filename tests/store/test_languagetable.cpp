#include "store/languagetable.h"
#include "support/storefixture.h"

#include <QTest>

using namespace qv;

class TestLanguageTable : public QObject
{
    Q_OBJECT
private slots:
    void everyRowHasTargetsExceptThePassedOver();
    void rowTargets_data();
    void rowTargets();
    void fullPlanRunsListsInOrder();
    void shortTableStopsAtItsEnd();
    void seededTextsFillEveryRow();
    void captions();
    void captionQuotesTheStartOfTheText_data();
    void captionQuotesTheStartOfTheText();
    void toolTipQuotesTheWholeText();
};

void TestLanguageTable::everyRowHasTargetsExceptThePassedOver()
{
    for (int row = 1; row <= kMainTextRows; ++row) {
        const bool passedOver = row == 48 || row == 49 || row == 89;
        QVERIFY2(LanguageTargets(row).isEmpty() == passedOver, qPrintable(QString::number(row)));
        for (const LanguageTarget& t : LanguageTargets(row)) {
            QVERIFY(!t.form.isEmpty());
            QCOMPARE(t.control.isEmpty(), t.kind == LanguageTarget::Caption);
            QCOMPARE(t.value.isEmpty(), t.kind != LanguageTarget::Item);
        }
    }
    QVERIFY(LanguageTargets(0).isEmpty());
    QVERIFY(LanguageTargets(kMainTextRows + 1).isEmpty());
}

// Rows as "Form.control" (text), "Form#" (caption), "Form$name" (kept), "Form.control=value" (item).
static QStringList describe(int row)
{
    QStringList out;
    for (const LanguageTarget& t : LanguageTargets(row)) {
        switch (t.kind) {
        case LanguageTarget::Text:
            out << t.form + u'.' + t.control;
            break;
        case LanguageTarget::Caption:
            out << t.form + u'#';
            break;
        case LanguageTarget::Kept:
            out << t.form + u'$' + t.control;
            break;
        case LanguageTarget::Item:
            out << t.form + u'.' + t.control + u'=' + t.value;
            break;
        }
    }
    return out;
}

void TestLanguageTable::rowTargets_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("targets");
    QTest::addRow("1 first toolbar") << 1 << QStringList{"TMainForm.BtnFinish"};
    QTest::addRow("14 unicode name") << 14 << QStringList{"TMainForm.串口通讯设置"};
    QTest::addRow("28 English item") << 28 << QStringList{"TMainForm.English1"};
    QTest::addRow("30 about") << 30 << QStringList{"TMainForm.HelpAboutItem", "TAboutBox#"};
    QTest::addRow("36 send everywhere") << 36 << QStringList{"Tcommuf.RzBitBtn3",     "Thardsetf.RzBitBtn7",
                                                             "Thardsetf.RzBitBtn20",  "TTimeF.RzBitBtn6",
                                                             "Tlightsetf.RzBitBtn22", "TAlarmf.RzBitBtn1",
                                                             "Tautodownf.RzBitBtn13", "TMainForm.N26"};
    QTest::addRow("40 port error") << 40 << QStringList{"Tcommuf$PortErrorText"};
    QTest::addRow("55 restart") << 55 << QStringList{"Thardsetf.重启"};
    QTest::addRow("73 last of block") << 73 << QStringList{"Thardsetf.RzLabel61"};
    QTest::addRow("74 close") << 74
                              << QStringList{"Thardsetf.RzBitBtn19", "TTimeF.RzBitBtn8", "Tlightsetf.RzBitBtn23",
                                             "Thardsetf.RzBitBtn9"};
    QTest::addRow("84 wrong code") << 84 << QStringList{"Tpasswdf$WrongCodeText"};
    QTest::addRow("98 clock") << 98 << QStringList{"TTimeF.RzLabel4"};
    QTest::addRow("113 power") << 113 << QStringList{"Tautodownf.RzLabel40"};
    QTest::addRow("114 kept") << 114 << QStringList{"TMainForm$TextProgramWord"};
    QTest::addRow("119 kept") << 119 << QStringList{"TMainForm$PageOrdinalWord"};
    QTest::addRow("121 rename") << 121 << QStringList{"TMainForm.N17", "Thintform#", "TMainForm.N27"};
    QTest::addRow("124 clear card") << 124 << QStringList{"TMainForm.删除消息"};
    QTest::addRow("135 caption") << 135 << QStringList{"Tdelmsgf#"};
    QTest::addRow("143 rename label") << 143 << QStringList{"Thintform.RzLabel1"};
    QTest::addRow("145 oe") << 145 << QStringList{"TNcardform.poe=1", "Thardsetf.RzComboBox4=1"};
    QTest::addRow("172 scan o") << 172 << QStringList{"TNcardform.RzComboBox7=o", "Thardsetf.RzComboBox7=o"};
    QTest::addRow("173 scan q") << 173 << QStringList{"TNcardform.RzComboBox7=q", "Thardsetf.RzComboBox7=q"};
    QTest::addRow("174 scan r") << 174 << QStringList{"TNcardform.RzComboBox7=r", "Thardsetf.RzComboBox7=r"};
    QTest::addRow("177 weekday") << 177 << QStringList{"TMainForm$WeekdayLabel"};
    QTest::addRow("181 clock list") << 181 << QStringList{"TTimeF.RzComboBox2=2"};
    QTest::addRow("188 alarm text") << 188 << QStringList{"TAlarmf.RzEdit1"};
}

void TestLanguageTable::rowTargets()
{
    QFETCH(int, row);
    QFETCH(QStringList, targets);
    QCOMPARE(describe(row), targets);
}

void TestLanguageTable::fullPlanRunsListsInOrder()
{
    QStringList texts;
    for (int i = 1; i <= kMainTextRows; ++i)
        texts << QStringLiteral("t%1").arg(i);
    const QList<LanguageStep> plan = PlanLanguage(texts);

    // Each step carries its own row's text.
    for (const LanguageStep& s : plan)
        if (s.kind != LanguageStep::ClearList && s.kind != LanguageStep::SelectItem)
            QCOMPARE(s.text, QStringLiteral("t%1").arg(s.row));

    // The OE list of the new-card dialog: cleared, two items, first selected — in that order.
    QStringList poe;
    for (const LanguageStep& s : plan)
        if (s.form == QLatin1String("TNcardform") && s.control == QLatin1String("poe"))
            poe << (s.kind == LanguageStep::ClearList ? QStringLiteral("clear")
                    : s.kind == LanguageStep::AddItem ? s.text + u'=' + s.value
                                                      : QStringLiteral("select%1").arg(s.index));
    QCOMPARE(poe, (QStringList{"clear", "t144=0", "t145=1", "select0"}));

    QStringList clock;
    for (const LanguageStep& s : plan)
        if (s.form == QLatin1String("TTimeF") && s.control == QLatin1String("RzComboBox1"))
            clock << (s.kind == LanguageStep::ClearList ? QStringLiteral("clear")
                      : s.kind == LanguageStep::AddItem ? s.text + u'=' + s.value
                                                        : QStringLiteral("select%1").arg(s.index));
    QCOMPARE(clock, (QStringList{"clear", "t178=1", "t179=2", "select1"}));

    int scanItems = 0;
    for (const LanguageStep& s : plan)
        if (s.form == QLatin1String("Thardsetf") && s.control == QLatin1String("RzComboBox7"))
            scanItems += s.kind == LanguageStep::AddItem;
    QCOMPARE(scanItems, 27);

    // No step is made for the rows passed over.
    for (const LanguageStep& s : plan)
        QVERIFY(s.row != 48 && s.row != 49 && s.row != 89);
}

void TestLanguageTable::shortTableStopsAtItsEnd()
{
    QStringList texts;
    for (int i = 1; i <= 144; ++i)
        texts << QStringLiteral("t%1").arg(i);
    const QList<LanguageStep> plan = PlanLanguage(texts);
    QVERIFY(!plan.isEmpty());
    int lastRow = 0;
    for (const LanguageStep& s : plan)
        lastRow = std::max(lastRow, s.row);
    QCOMPARE(lastRow, 144);
    // Row 144 is there, so the lists are cleared and get their first item; nothing selects yet,
    // and the colour lists (row 146) are left alone.
    int clears = 0;
    for (const LanguageStep& s : plan) {
        clears += s.kind == LanguageStep::ClearList;
        QVERIFY(s.kind != LanguageStep::SelectItem);
        QVERIFY(s.control != QLatin1String("pcolor"));
    }
    QCOMPARE(clears, 2);
    QVERIFY(PlanLanguage({}).isEmpty());
}

void TestLanguageTable::seededTextsFillEveryRow()
{
    qvtest::StoreFixture f;
    for (int language = 1; language <= 3; ++language) {
        const QStringList texts = f.store->texts(MainTextWindow(), language);
        QCOMPARE(texts.size(), kMainTextRows);
        for (int row = 1; row <= kMainTextRows; ++row)
            if (!LanguageTargets(row).isEmpty() && LanguageTargets(row).first().kind != LanguageTarget::Kept)
                QVERIFY2(!texts[row - 1].trimmed().isEmpty(), qPrintable(QStringLiteral("row %1").arg(row)));
    }
    // The kept words are the ones the tree captions use.
    QCOMPARE(f.store->texts(MainTextWindow(), 1).value(116), QStringLiteral("帧"));
}

void TestLanguageTable::captions()
{
    QCOMPARE(ProgramNodeCaption(QStringLiteral("X"), 5, 3, QStringLiteral("帧")), QStringLiteral("X[5]3帧"));
    QCOMPARE(PageNodeCaption(1, 5, QStringLiteral("第"), QStringLiteral("页")), QStringLiteral("第2页(6)"));
    QCOMPARE(PageNodeCaption(0, 4, QStringLiteral("Page "), QStringLiteral(" ")), QStringLiteral("Page 1 (4)"));
}

void TestLanguageTable::captionQuotesTheStartOfTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    const QString head = QStringLiteral("文本节目[0]1帧");
    QTest::addRow("no text, no quote") << QString() << head;
    QTest::addRow("only blanks") << QStringLiteral(" \r\n\u3000 ") << head;
    QTest::addRow("short text whole") << QStringLiteral("营业时间 9:00") << head + QStringLiteral(" — 营业时间 9:00");
    // Twenty columns: ten Chinese characters, twenty Latin ones.
    QTest::addRow("exactly ten ideographs")
        << QStringLiteral("一二三四五六七八九十") << head + QStringLiteral(" — 一二三四五六七八九十");
    QTest::addRow("eleven ideographs cut")
        << QStringLiteral("一二三四五六七八九十百") << head + QStringLiteral(" — 一二三四五六七八九十…");
    QTest::addRow("latin cut at twenty") << QStringLiteral("Opening-hours-9:00-to-21:00")
                                         << head + QStringLiteral(" — Opening-hours-9:00-t…");
    // Words are not cut in half when a space leaves most of the room used.
    QTest::addRow("latin cut between words")
        << QStringLiteral("Opening hours 9:00 to 21:00") << head + QStringLiteral(" — Opening hours 9:00…");
    QTest::addRow("one long word is cut")
        << QStringLiteral("Hi Supercalifragilisticexpialidocious") << head + QStringLiteral(" — Hi Supercalifragilis…");
    QTest::addRow("mixed, no half ideograph")
        << QStringLiteral("营业时间 9:00-21:00 欢迎光临") << head + QStringLiteral(" — 营业时间 9:00-21:00…");
    QTest::addRow("lines joined by one space")
        << QStringLiteral("  欢迎\r\n\r\n光临\tWelcome ") << head + QStringLiteral(" — 欢迎 光临 Welcome");
    QTest::addRow("full-width punctuation is wide") << QStringLiteral("欢迎！欢迎！欢迎！欢迎！") // 12 wide
                                                    << head + QStringLiteral(" — 欢迎！欢迎！欢迎！欢…");
    // A character outside the basic plane is never split into half a pair.
    QTest::addRow("surrogate pair kept whole") << QStringLiteral("一二三四五六七八九\U00020000尾")
                                               << head + QStringLiteral(" — 一二三四五六七八九\U00020000…");
    QTest::addRow("surrogate pair not halved at the edge")
        << QStringLiteral("一二三四五六七八九a\U00020000") << head + QStringLiteral(" — 一二三四五六七八九a…");
}

void TestLanguageTable::captionQuotesTheStartOfTheText()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QCOMPARE(ProgramNodeCaption(QStringLiteral("文本节目"), 0, 1, QStringLiteral("帧"), text), caption);
}

void TestLanguageTable::toolTipQuotesTheWholeText()
{
    // The caption, then the text in its own lines; markup in a name or the text stays text.
    const QString text = QStringLiteral("今日特价 苹果 5元/斤\r\n\r\n  香蕉 3元/斤 <b>");
    QCOMPARE(ProgramNodeToolTip(QStringLiteral("<i>特价</i>"), 2, 1, QStringLiteral("帧"), text),
             QStringLiteral("<p style=\"white-space:pre\">&lt;i&gt;特价&lt;/i&gt;[2]1帧<br>今日特价 苹果 5元/斤<br>"
                            "香蕉 3元/斤 &lt;b&gt;</p>"));
    QCOMPARE(ProgramNodeToolTip(QStringLiteral("图"), 4, 3, QStringLiteral("帧"), QString()),
             QStringLiteral("<p style=\"white-space:pre\">图[4]3帧</p>"));

    // A long line wraps at 40 columns, between words where it can; the whole stops at 400.
    const QString english = QStringLiteral("Welcome to the station. Trains to the airport leave every ten minutes.");
    QCOMPARE(ProgramNodeToolTip(QStringLiteral("A"), 0, 1, QStringLiteral("帧"), english),
             QStringLiteral("<p style=\"white-space:pre\">A[0]1帧<br>Welcome to the station. Trains to the<br>"
                            "airport leave every ten minutes.</p>"));
    const QString tip = ProgramNodeToolTip(QStringLiteral("长"), 0, 1, QStringLiteral("帧"), QString(500, u'长'));
    const QStringList lines = tip.chopped(4).split(QStringLiteral("<br>")).mid(1);
    QCOMPARE(lines.size(), 10);
    for (const QString& line : lines.first(9))
        QCOMPARE(line, QString(20, u'长'));
    QCOMPARE(lines.last(), QString(20, u'长') + QChar(0x2026));
}

QTEST_GUILESS_MAIN(TestLanguageTable)
#include "test_languagetable.moc"
