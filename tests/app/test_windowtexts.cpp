// The language table's rows as the windows declare them: every row read is shown somewhere, no row
// shows in two places unless meant to, every name of a table is a control of the built window, and
// the lists are cleared, filled and chosen in their order.
#include "app/apptexts.h"
#include "editors/ui/editortexts.h"
#include "editors/ui/richeditor.h"
#include "editors/ui/texteditor.h"
#include "mainformfixture.h"
#include "store/languagetable.h"

#include <QMdiArea>
#include <QSet>

#include <QMdiSubWindow>
#include <numeric>

using namespace qv;
using qvtest::MainFixture;

namespace {

// Rows meant to be shown in more than one place, with how many.
struct SharedRow
{
    // first and last bound an inclusive range of rows, and places is how many places each row of
    // that range must show in, so one entry can cover a single row (first equal to last) or a
    // whole block.
    int first;
    int last;
    int places;
    const char* why;
};
// expectedPlaces scans these ranges in order and takes the first that holds the row, so every row
// from 144 to 174 must show in exactly two places; a row in no range and not unused falls back to
// one place.
const SharedRow kSharedRows[] = {
    {30, 30, 2, "the about command and the title of the box it opens"},
    {35, 35, 2, "the rate's label and its group in the communication dialog"},
    {36, 36, 8, "发送 on each card window's send button and the tree's send command"},
    {44, 47, 2, "the panel's geometry, asked alike by the new-card and screen-parameter windows"},
    {51, 51, 2, "the data mirror, in the new-card and screen-parameter windows"},
    {74, 74, 4, "读取 on the buttons that read from the card"},
    {75, 75, 2, "关闭 in the screen-parameter and deletion windows"},
    {81, 82, 2, "确定 and 取消 of the new-card and access-code dialogs"},
    {111, 112, 2, "开机 and 关机 beside both times of the power schedule"},
    {121, 121, 3, "重命名 on both rename commands and the rename dialog's title"},
    {144, 174, 2, "the OE, colour and scan lists of the new-card and screen-parameter windows"},
};

// Gives the count placesOf must match: for example, row 45 lies in 44..47 and gives 2, row 36
// gives 8, and a row in neither list gives 1.
int expectedPlaces(int row)
{
    // Unused rows are checked before the shared ranges, so a row listed in both counts as 0.
    for (int unused : kUnusedMainRows)
        if (row == unused)
            return 0;
    for (const SharedRow& s : kSharedRows)
        if (row >= s.first && row <= s.last)
            return s.places;
    return 1;
}

// Where a row goes, as "Window.control" (text), "Window#" (title), "Window$name" (kept) or
// "Window.list=value" (list entry).
QStringList placesOf(int row)
{
    QStringList out;
    // Walks every window's table and every entry in it; entries for other rows or that ShowsText
    // rejects are skipped, so they never count as places.
    for (const WindowTexts* table : LanguageWindows()) {
        const QString window = QString::fromUtf8(table->window);
        for (const TextEntry& e : table->entries) {
            if (e.row != row || !ShowsText(e))
                continue;
            const QString name = QString::fromUtf8(e.name);
            // The marker after the window name tells the four kinds apart, so the same control
            // name used as text and as a list entry gives two different strings.
            switch (e.use) {
            case TextUse::Title:
                out << window + u'#';
                break;
            case TextUse::Kept:
                out << window + u'$' + name;
                break;
            case TextUse::Item:
                out << window + u'.' + name + u'=' + QString::fromUtf8(e.value);
                break;
            // Every other use, plain captions included, is written as the window and control name
            // alone.
            default:
                out << window + u'.' + name;
            }
        }
    }
    // Sorted so the result does not depend on table or entry order; rowPlaces sorts its expected
    // list the same way before comparing.
    out.sort();
    return out;
}

// Index i-1 holds "ti" for row i, so a planned text shows which row it came from: row 144 reads
// "t144".
QStringList numberedRows(int count)
{
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << QStringLiteral("t%1").arg(i);
    return rows;
}

// Matches the window name byte for byte and returns the first such table; qFatal ends the whole
// test run when no table has that name.
const WindowTexts& tableOf(const char* window)
{
    for (const WindowTexts* table : LanguageWindows())
        if (qstrcmp(table->window, window) == 0)
            return *table;
    qFatal("no table for %s", window);
}

// A list's steps as "clear", "text=value" and "selectN".
QStringList listSteps(const QList<TextStep>& plan, const char* list)
{
    QStringList out;
    for (const TextStep& s : plan) {
        // Steps are matched by control name only and keep the plan's order; steps of any other use
        // for that name are dropped.
        if (qstrcmp(s.entry.name, list) != 0)
            continue;
        if (s.entry.use == TextUse::ClearList)
            out << QStringLiteral("clear");
        else if (s.entry.use == TextUse::Item)
            out << s.text + u'=' + QString::fromUtf8(s.entry.value);
        else if (s.entry.use == TextUse::Select)
            out << QStringLiteral("select%1").arg(s.entry.index);
    }
    return out;
}

// The names of `table` that `window` lacks; kept texts are properties, not controls.
QStringList missingNames(QWidget* window, const WindowTexts& table)
{
    // Titles carry no name and kept texts are properties, so only the remaining entries must
    // resolve through FindWindowControl; each miss reads like "Window.name (row n)".
    QStringList missing;
    for (const TextEntry& e : table.entries)
        if (e.use != TextUse::Title && e.use != TextUse::Kept && !FindWindowControl(window, QString::fromUtf8(e.name)))
            missing << QStringLiteral("%1.%2 (row %3)")
                           .arg(QString::fromUtf8(table.window), QString::fromUtf8(e.name))
                           .arg(e.row);
    return missing;
}

} // namespace

// QTest runs these slots in the order they are declared, each with its own fixtures.
class TestWindowTexts : public QObject
{
    Q_OBJECT
private slots:
    void everyRowReadIsShownOnceUnlessShared();
    void rowPlaces_data();
    void rowPlaces();
    void listsAreClearedFilledAndChosenInOrder();
    void shortTableStopsAtItsEnd();
    void everyNameIsAControlOfItsWindow();
    void everyEditorRowCaptionsAControl();
    void seededTextsFillEveryShownRow();
};

// Checks the tables' shape first, then how many places each row shows in.
void TestWindowTexts::everyRowReadIsShownOnceUnlessShared()
{
    QSet<QString> windows;
    for (const WindowTexts* table : LanguageWindows()) {
        // A window with two tables would have its rows split across them, so a repeated window
        // name fails here.
        QVERIFY2(!windows.contains(QString::fromUtf8(table->window)), table->window); // one table per window
        windows.insert(QString::fromUtf8(table->window));
        for (const TextEntry& e : table->entries) {
            // Rows are 1-based and bounded by kMainTextRows, the same bound the place count loop
            // below uses.
            QVERIFY2(e.row >= 1 && e.row <= kMainTextRows, qPrintable(QString::number(e.row)));
            // A name is empty exactly for a title, and a value is present exactly for a list item.
            QCOMPARE(QByteArray(e.name).isEmpty(), e.use == TextUse::Title);
            QCOMPARE(QByteArray(e.value).isEmpty(), e.use != TextUse::Item);
        }
    }
    QCOMPARE(QString::fromUtf8(LanguageWindows().front()->window), QStringLiteral("TMainForm"));
    // Every row in the range is compared, so a row that shows nowhere or once too often fails with
    // the places actually found.
    for (int row = 1; row <= kMainTextRows; ++row)
        QVERIFY2(placesOf(row).size() == expectedPlaces(row),
                 qPrintable(QStringLiteral("row %1 shows in %2").arg(row).arg(placesOf(row).join(u' '))));
}

// Spot checks that cover each kind of place: plain captions, names written in Chinese, titles,
// kept texts and list entries.
void TestWindowTexts::rowPlaces_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("places");
    QTest::addRow("1 first toolbar") << 1 << QStringList{"TMainForm.BtnFinish"};
    QTest::addRow("14 unicode name") << 14 << QStringList{"TMainForm.串口通讯设置"};
    QTest::addRow("28 English item") << 28 << QStringList{"TMainForm.English1"};
    QTest::addRow("30 about") << 30 << QStringList{"TAboutBox#", "TMainForm.HelpAboutItem"};
    // Eight places, matching the count given for row 36 in kSharedRows.
    QTest::addRow("36 send everywhere") << 36 << QStringList{"TAlarmf.RzBitBtn1",   "TMainForm.N26",
                                                             "TTimeF.RzBitBtn6",    "Tautodownf.RzBitBtn13",
                                                             "Tcommuf.RzBitBtn3",   "Thardsetf.RzBitBtn20",
                                                             "Thardsetf.RzBitBtn7", "Tlightsetf.RzBitBtn22"};
    QTest::addRow("40 port error") << 40 << QStringList{"Tcommuf$PortErrorText"};
    QTest::addRow("55 restart") << 55 << QStringList{"Thardsetf.重启"};
    QTest::addRow("73 last of block") << 73 << QStringList{"Thardsetf.RzLabel61"};
    QTest::addRow("74 read") << 74
                             << QStringList{"TTimeF.RzBitBtn8", "Thardsetf.RzBitBtn19", "Thardsetf.RzBitBtn9",
                                            "Tlightsetf.RzBitBtn23"};
    QTest::addRow("84 wrong code") << 84 << QStringList{"Tpasswdf$WrongCodeText"};
    QTest::addRow("98 clock") << 98 << QStringList{"TTimeF.RzLabel4"};
    QTest::addRow("113 power") << 113 << QStringList{"Tautodownf.RzLabel40"};
    QTest::addRow("114 kept") << 114 << QStringList{"TMainForm$TextProgramWord"};
    QTest::addRow("119 kept") << 119 << QStringList{"TMainForm$PageOrdinalWord"};
    QTest::addRow("121 rename") << 121 << QStringList{"TMainForm.N17", "TMainForm.N27", "Thintform#"};
    QTest::addRow("124 clear card") << 124 << QStringList{"TMainForm.删除消息"};
    QTest::addRow("135 title") << 135 << QStringList{"Tdelmsgf#"};
    QTest::addRow("143 rename label") << 143 << QStringList{"Thintform.RzLabel1"};
    QTest::addRow("145 oe") << 145 << QStringList{"TNcardform.poe=1", "Thardsetf.RzComboBox4=1"};
    QTest::addRow("172 scan o") << 172 << QStringList{"TNcardform.RzComboBox7=o", "Thardsetf.RzComboBox7=o"};
    QTest::addRow("173 scan q") << 173 << QStringList{"TNcardform.RzComboBox7=q", "Thardsetf.RzComboBox7=q"};
    QTest::addRow("174 scan r") << 174 << QStringList{"TNcardform.RzComboBox7=r", "Thardsetf.RzComboBox7=r"};
    QTest::addRow("177 weekday") << 177 << QStringList{"TMainForm$WeekdayLabel"};
    QTest::addRow("181 clock list") << 181 << QStringList{"TTimeF.RzComboBox2=2"};
    QTest::addRow("188 alarm text") << 188 << QStringList{"TAlarmf.RzEdit1"};
}

void TestWindowTexts::rowPlaces()
{
    QFETCH(int, row);
    QFETCH(QStringList, places);
    // placesOf returns a sorted list, so the expected list is sorted before the comparison.
    places.sort();
    QCOMPARE(placesOf(row), places);
}

void TestWindowTexts::listsAreClearedFilledAndChosenInOrder()
{
    const QStringList rows = numberedRows(kMainTextRows);
    // With numbered texts, each shown step must carry "t" plus its own entry's row, which proves
    // the plan reads row r-1 of the list for row r.
    for (const WindowTexts* table : LanguageWindows())
        for (const TextStep& s : PlanWindowTexts(*table, rows))
            if (ShowsText(s.entry))
                QCOMPARE(s.text, QStringLiteral("t%1").arg(s.entry.row)); // each step has its own row's text

    const QList<TextStep> card = PlanWindowTexts(tableOf("TNcardform"), rows);
    // The OE list is cleared, filled from rows 144 and 145 with values 0 and 1, then set to index
    // 0; the colour list below is filled but never chosen.
    QCOMPARE(listSteps(card, "poe"), (QStringList{"clear", "t144=0", "t145=1", "select0"}));
    QCOMPARE(listSteps(card, "pcolor"), (QStringList{"clear", "t146=0", "t147=1"}));
    // One clear, 27 entries and one select make 29 steps.
    QCOMPARE(listSteps(card, "RzComboBox7").size(), 1 + 27 + 1);
    QCOMPARE(listSteps(card, "RzComboBox7").last(), QStringLiteral("select0"));
    const QList<TextStep> clock = PlanWindowTexts(tableOf("TTimeF"), rows);
    QCOMPARE(listSteps(clock, "RzComboBox1"), (QStringList{"clear", "t178=1", "t179=2", "select1"}));
    QCOMPARE(listSteps(clock, "RzComboBox2"), (QStringList{"clear", "t180=1", "t181=2", "select0"}));
    // The screen-parameter window's scan list has no select step, so its plan ends after the 27
    // entries.
    const QStringList scan = listSteps(PlanWindowTexts(tableOf("Thardsetf"), rows), "RzComboBox7");
    QCOMPARE(scan.size(), 1 + 27); // cleared and filled, never chosen
    QCOMPARE(scan.first(), QStringLiteral("clear"));

    // Each window's steps run in row order.
    for (const WindowTexts* table : LanguageWindows()) {
        // Starts at 0 and allows equal rows, since one row can drive several steps of the same
        // list.
        int last = 0;
        for (const TextStep& s : PlanWindowTexts(*table, rows)) {
            QVERIFY2(s.entry.row >= last, table->window);
            last = s.entry.row;
        }
    }
}

void TestWindowTexts::shortTableStopsAtItsEnd()
{
    // Only rows 1 to 144 are given, so every plan must stop where those texts end.
    const QStringList rows = numberedRows(144);
    int lastRow = 0;
    int clears = 0;
    for (const WindowTexts* table : LanguageWindows()) {
        const QList<TextStep> plan = PlanWindowTexts(*table, rows);
        for (const TextStep& s : plan) {
            lastRow = std::max(lastRow, s.entry.row);
            // The comparison adds 1 for each clear step across all tables.
            clears += s.entry.use == TextUse::ClearList;
            // Row 144 is there, so the OE lists are cleared and get their first entry; nothing is
            // chosen yet, and the colour lists (row 146) are left alone.
            QVERIFY(s.entry.use != TextUse::Select);
            QVERIFY(qstrcmp(s.entry.name, "pcolor") != 0);
        }
        // With no texts at all, no table plans any step.
        QVERIFY(PlanWindowTexts(*table, {}).isEmpty());
    }
    // Reaching 144 and no further shows that rows with no text produce no steps, and the two
    // clears confirm that only the lists starting at or before row 144 are touched.
    QCOMPARE(lastRow, 144);
    QCOMPARE(clears, 2);
}

void TestWindowTexts::everyNameIsAControlOfItsWindow()
{
    MainFixture m(1);
    const int card = qvtest::addCard(m.store(), QStringLiteral("站台"));
    MainWindow& w = m.showWithServices();
    for (const WindowTexts* table : LanguageWindows()) {
        const QString name = QString::fromUtf8(table->window);
        // The main window matches its own table by object name; every other table names a window
        // fetched with form(name), which is null when the window was not built.
        QWidget* window = name == w.objectName() ? &w : w.form(name);
        QVERIFY2(window, qPrintable(name + QStringLiteral(" is not built")));
        const QStringList missing = missingNames(window, *table);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    }

    // The editors' own rows.
    TextProgramWindow* text = m.newTextEditor(card, QStringLiteral("欢迎"));
    QVERIFY(text);
    QVERIFY2(missingNames(text, kTextEditorTexts).isEmpty(),
             qPrintable(missingNames(text, kTextEditorTexts).join(u' ')));
    // The rich editor opens from the card's node with BtnViewIcons and is taken from the active
    // sub-window.
    m.select(w.FindCardNode(card));
    m.trigger("BtnViewIcons");
    auto* rich = qobject_cast<RichProgramWindow*>(w.mdiArea()->activeSubWindow()->widget());
    QVERIFY(rich);
    QVERIFY2(missingNames(rich, kRichEditorTexts).isEmpty(),
             qPrintable(missingNames(rich, kRichEditorTexts).join(u' ')));
}

void TestWindowTexts::everyEditorRowCaptionsAControl()
{
    // The text editor's rows are all its captions; the rich editor's first 32 caption its fixed
    // controls, the rest its table menu.
    qvtest::StoreFixture f;
    // Each case pairs an editor's table with the store window holding its texts and how many rows
    // it must cover.
    const struct
    {
        const WindowTexts& table;
        const char* window;
        int rows;
    } editors[] = {{kTextEditorTexts, "文本", 14}, {kRichEditorTexts, "RTF", 32}};
    for (const auto& e : editors) {
        // The store must hold at least as many language-1 texts for that window as the table uses.
        QVERIFY(f.store->texts(QString::fromUtf8(e.window), 1, false).size() >= e.rows);
        QList<int> rows;
        // Every entry must be a plain caption; its rows, once sorted, must equal 1..rows exactly,
        // so the text editor needs rows 1 to 14 with no gap and no repeat.
        for (const TextEntry& entry : e.table.entries) {
            QCOMPARE(entry.use, TextUse::Text);
            rows << entry.row;
        }
        std::sort(rows.begin(), rows.end());
        // Built with e.rows zero values, then iota overwrites them with 1, 2, 3 and so on.
        QList<int> expected(e.rows);
        std::iota(expected.begin(), expected.end(), 1);
        QCOMPARE(rows, expected);
    }
}

void TestWindowTexts::seededTextsFillEveryShownRow()
{
    qvtest::StoreFixture f;
    // Each of the three languages must seed exactly kMainTextRows main texts.
    for (int language = 1; language <= 3; ++language) {
        const QStringList texts = f.store->texts(MainTextWindow(), language);
        QCOMPARE(texts.size(), kMainTextRows);
        // Rows are 1-based, hence row - 1 as the index; kept texts are skipped, and text made only
        // of spaces counts as empty.
        for (const WindowTexts* table : LanguageWindows())
            for (const TextEntry& e : table->entries)
                if (ShowsText(e) && e.use != TextUse::Kept)
                    QVERIFY2(!texts[e.row - 1].trimmed().isEmpty(), qPrintable(QStringLiteral("row %1").arg(e.row)));
    }
}

// QTEST_MAIN provides main() for this test class.
QTEST_MAIN(TestWindowTexts)
#include "test_windowtexts.moc"
