#include "store/languagetable.h"
#include "support/storefixture.h"

#include <QTest>

using namespace qv;

class TestLanguageTable : public QObject
{
    Q_OBJECT
private slots:
    void seededTextsHaveEveryRow();
    void captions();
    void captionQuotesTheStartOfTheText_data();
    void captionQuotesTheStartOfTheText();
    void toolTipQuotesTheWholeText();
};

void TestLanguageTable::seededTextsHaveEveryRow()
{
    // Whether the rows a control shows are filled is for the windows' tables to check.
    qvtest::StoreFixture f;
    for (int language = 1; language <= 3; ++language)
        QCOMPARE(f.store->texts(MainTextWindow(), language).size(), kMainTextRows);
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
