// The three-language tables and the code that reads them: every text chosen in code has its three
// forms, each written in its language's script, and the sources use the table for every Chinese
// text they show.
#include "store/uitext.h"
#include "support/scriptcheck.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>

using namespace qv;
using qvtest::ScriptCheck;

namespace {

// One string literal found in a source file, with where it starts.
struct Literal
{
    QString file;
    // Counted from 1, as the scanner steps over every newline, including newlines inside comments
    // and raw strings.
    int line = 0;
    QString text;
};

// The string literals of a C++ source, comments and character literals left out. Adjacent
// literals stay apart; escapes other than \" and \\ are kept as written.
QList<Literal> literalsOf(const QString& file)
{
    // An unreadable source aborts the whole test run rather than failing a single check.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file));
    const QString src = QString::fromUtf8(f.readAll());
    QList<Literal> out;
    int line = 1;
    // A single left-to-right pass. Each branch leaves i on the last character it consumed, so the
    // loop's ++i moves on from there.
    for (qsizetype i = 0; i < src.size(); ++i) {
        const QChar c = src[i];
        if (c == u'\n') {
            ++line;
        } else if (c == u'/' && src.mid(i, 2) == u"//") {
            // Skips to the end of a line comment. The --i below leaves the newline for the next
            // pass, so the line count still grows.
            while (i < src.size() && src[i] != u'\n')
                ++i;
            --i;
        } else if (c == u'/' && src.mid(i, 2) == u"/*") {
            const qsizetype end = src.indexOf(QStringLiteral("*/"), i + 2);
            line += int(src.mid(i, end - i).count(u'\n'));
            i = end + 1;
        } else if (c == u'R' && src.mid(i, 2) == u"R\"" && (i == 0 || !src[i - 1].isLetterOrNumber())) {
            // The delimiter between R" and '(' builds the closing sequence. For R"x(a)x", close is
            // )x" and the literal is "a", including any newlines it spans.
            const qsizetype open = src.indexOf(u'(', i);
            const QString close = u')' + src.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = src.indexOf(close, open);
            out.append({file, line, src.mid(open + 1, end - open - 1)});
            line += int(src.mid(i, end - i).count(u'\n'));
            // Leaves i on the closing quote of the raw string.
            i = end + close.size() - 1;
        } else if (c == u'\'' && !(i > 0 && src[i - 1].isDigit())) {
            // Reached only for a quote that does not follow a digit, since 1'000 uses the quote as
            // a digit separator. It skips to the closing quote, stepping over escapes such as
            // '\''.
            for (++i; i < src.size() && src[i] != u'\''; ++i)
                if (src[i] == u'\\')
                    ++i;
        } else if (c == u'"') {
            QString text;
            for (++i; i < src.size() && src[i] != u'"'; ++i) {
                if (src[i] == u'\\' && (src[i + 1] == u'"' || src[i + 1] == u'\\'))
                    ++i;
                text += src[i];
            }
            // "a" "b" written side by side give two separate literals.
            out.append({file, line, text});
        }
    }
    return out;
}

QList<Literal> literalsOfSources()
{
    QList<Literal> all;
    // Walks every .cpp and .h file under src, in every subfolder, relative to the test's source
    // folder.
    QDirIterator it(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        all += literalsOf(it.next());
    return all;
}

QSet<QString> placeholders(const QString& text)
{
    // Matches a percent sign followed by one digit, so "%1 of %2 (%1)" gives the set {"%1", "%2"}.
    // Using a set means repeats and their order do not matter.
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    QSet<QString> found;
    for (auto m = marker.globalMatch(text); m.hasNext();)
        found.insert(m.next().captured());
    return found;
}

// Maximal runs of Chinese characters.
QStringList hanRuns(const QString& text)
{
    // A run ends at the first character that is not Han. "发送 节目" gives two runs, and "OE低有效" gives
    // one run, "低有效".
    QStringList runs;
    QString run;
    for (QChar ch : text) {
        if (ch.script() == QChar::Script_Han) {
            run += ch;
        } else if (!run.isEmpty()) {
            runs << run;
            run.clear();
        }
    }
    // Keeps a run that reaches the end of the text.
    if (!run.isEmpty())
        runs << run;
    return runs;
}

} // namespace

// Checks the UiText table and its lookups, the script check, and whether the literals in the
// sources under src agree with the table.
class TestTexts : public QObject
{
    Q_OBJECT
private slots:
    void everyCodeTextHasThreeForms();
    void lookUp();
    void systemReasonsInTheOperatorsLanguage();
    void theScriptCheckFindsWhatIsOutOfPlace_data();
    void theScriptCheckFindsWhatIsOutOfPlace();
    void everyFormIsWrittenInItsLanguage();
    void keysInTheSourcesAndTheTableAgree();
    void chineseInTheSourcesComesFromTheTables();
};

// Keys look like "main.terminal": a lowercase prefix, a dot, then letters and digits. The table
// must hold more than 100 rows and no key twice.
void TestTexts::everyCodeTextHasThreeForms()
{
    const QList<UiTextRow>& rows = UiTextRows();
    QVERIFY(rows.size() > 100);
    static const QRegularExpression key(QStringLiteral("^[a-z]+\\.[A-Za-z0-9]+$"));
    QSet<QString> keys;
    for (const UiTextRow& r : rows) {
        QVERIFY2(key.match(r.key).hasMatch(), qPrintable(r.key));
        QVERIFY2(!keys.contains(r.key), qPrintable(r.key + QStringLiteral(" twice")));
        keys.insert(r.key);
        for (const QString& form : r.forms) {
            QVERIFY2(!form.trimmed().isEmpty(), qPrintable(r.key));
            // Every language fills the same places: a message says the same things in each.
            QVERIFY2(placeholders(form) == placeholders(r.forms[0]), qPrintable(r.key + u' ' + form));
            // Catches the two characters backslash and n copied into a form. A line break in a
            // form is a real newline, as preview.note shows.
            QVERIFY2(!form.contains(QStringLiteral("\\n")), qPrintable(r.key));
        }
    }
}

void TestTexts::lookUp()
{
    // Language 1 gives the Simplified form, 2 the Traditional and 3 the English.
    QCOMPARE(UiText("main.terminal", 1), QStringLiteral("终端"));
    QCOMPARE(UiText("main.terminal", 2), QStringLiteral("終端"));
    QCOMPARE(UiText("main.terminal", 3), QStringLiteral("Terminal"));
    // A store without a valid choice shows the Simplified texts.
    QCOMPARE(UiText("main.terminal", 0), QStringLiteral("终端"));
    QCOMPARE(UiText("main.terminal", 4), QStringLiteral("终端"));
    QCOMPARE(UiText("preview.note", 3).count(u'\n'), 1);
    QCOMPARE(UiText("card.exists", 3).arg(QStringLiteral("A")),
             QStringLiteral("The card \"A\" already exists; choose another name"));
    // A row missing from the table shows its key rather than nothing, and says so.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no text for main.noSuchText")));
    // A missing key returns the key itself. Each ignoreMessage expects exactly one warning, and
    // the test fails if that warning is not emitted.
    QCOMPARE(UiText("main.noSuchText", 3), QStringLiteral("main.noSuchText"));
    // The text must match one of the key's three forms exactly, so a difference in case fails.
    QVERIFY(IsUiTextForm("port.virtualCard", QStringLiteral("虚拟控制卡")));
    QVERIFY(IsUiTextForm("port.virtualCard", QStringLiteral("虛擬控制卡")));
    QVERIFY(IsUiTextForm("port.virtualCard", QStringLiteral("Virtual Card")));
    QVERIFY(!IsUiTextForm("port.virtualCard", QStringLiteral("virtual card")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no text for main.noSuchText")));
    // A missing key is not a form of itself, even though UiText returns that key.
    QVERIFY(!IsUiTextForm("main.noSuchText", QStringLiteral("main.noSuchText")));
}

// What the system or Qt says inside a message: its common words in the operator's language, other
// words marked as the system's, words already in Chinese as they are.
void TestTexts::systemReasonsInTheOperatorsLanguage()
{
    struct Case
    {
        const char* reason;
        int language;
        const char* shown;
    };
    // A known reason is translated for Chinese. An unknown reason keeps its words behind a system
    // prefix in Chinese, and stays unchanged in English. Chinese text and the empty reason pass
    // through unchanged.
    const Case cases[] = {
        {"Permission denied", 1, "没有权限"},
        {"No space left on device", 2, "磁碟空間不足"},
        {"Permission denied", 3, "Permission denied"},
        {"Protocol error", 1, "系统信息：Protocol error"},
        {"Protocol error", 2, "系統訊息：Protocol error"},
        {"Protocol error", 3, "Protocol error"},
        {"拒绝访问", 1, "拒绝访问"},
        {"", 1, ""},
    };
    for (const Case& c : cases)
        QCOMPARE(SystemReason(QString::fromUtf8(c.reason), c.language), QString::fromUtf8(c.shown));
}

// The fault column holds the first piece the check rejects, or is empty when the text is accepted.
void TestTexts::theScriptCheckFindsWhatIsOutOfPlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("fault");
    QTest::addRow("simplified in traditional") << "傳送节目" << 2 << "节";
    QTest::addRow("traditional in simplified") << "发送節目" << 1 << "節";
    QTest::addRow("fixed list beyond the tables") << "这是" << 2 << "这";
    QTest::addRow("chinese in english") << "Send 发送" << 3 << "发";
    QTest::addRow("full-width colon in english") << "Result：" << 3 << "：";
    QTest::addRow("english word in traditional") << "密碼 Password" << 2 << "Password";
    QTest::addRow("english word in simplified") << "Version 1.6" << 1 << "Version";
    // "OK" is allowed in Simplified but not in Traditional.
    QTest::addRow("simplified's own latin") << "OK" << 1 << "";
    QTest::addRow("traditional has no OK") << "OK" << 2 << "OK";
    QTest::addRow("technical latin") << "OE低有效" << 2 << "";
    QTest::addRow("language names anywhere") << "简体中文" << 3 << "";
    QTest::addRow("ports are the system's") << "/dev/ttyUSB0 — FT232R USB UART" << 2 << "";
    QTest::addRow("mnemonic") << "&File" << 3 << "";
    // Passes in English only because the two words are allowed explicitly in the test below.
    QTest::addRow("typed by the operator") << "站台-> 欢迎" << 3 << "";
}

void TestTexts::theScriptCheckFindsWhatIsOutOfPlace()
{
    QFETCH(QString, text);
    QFETCH(int, language);
    QFETCH(QString, fault);
    // allow exempts the given words from the check for every language.
    ScriptCheck check = ScriptCheck::FromTables();
    check.allow(QStringLiteral("站台"));
    check.allow(QStringLiteral("欢迎"));
    QCOMPARE(check.fault(text, language), fault);
}

void TestTexts::everyFormIsWrittenInItsLanguage()
{
    const ScriptCheck check = ScriptCheck::FromTables();
    // Both sets hold what the tables' own pairs show ("左镭射", "左雷射"), beyond the fixed list.
    QVERIFY(check.simplifiedOnly().contains(u'镭'));
    QVERIFY(check.traditionalOnly().contains(u'雷'));
    QVERIFY(!ScriptCheck::fixedPairs().contains(u'镭'));
    // All faults are collected before failing, so one run reports every bad form. Forms are
    // indexed 0 to 2, while languages are numbered 1 to 3.
    QStringList faults;
    for (const qvtest::ThreeForms& r : qvtest::AllThreeLanguageRows())
        for (int l = 0; l < 3; ++l)
            if (const QString bad = check.fault(r.forms[l], l + 1); !bad.isEmpty())
                faults << QStringLiteral("%1 row %2 language %3: %4 (%5)")
                              .arg(r.table)
                              .arg(r.row)
                              .arg(l + 1)
                              .arg(r.forms[l], bad);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// Checks both directions: each key-like literal with a known prefix must be a row, and each row
// must be used by some literal. "shot.png" is skipped unless "shot" is a table prefix.
void TestTexts::keysInTheSourcesAndTheTableAgree()
{
    QSet<QString> prefixes, keys;
    for (const UiTextRow& r : UiTextRows()) {
        keys.insert(r.key);
        prefixes.insert(r.key.section(u'.', 0, 0));
    }
    static const QRegularExpression keyLike(QStringLiteral("^([a-z]+)\\.[A-Za-z0-9]+$"));
    QSet<QString> used;
    QStringList unknown;
    for (const Literal& l : literalsOfSources()) {
        const auto m = keyLike.match(l.text);
        if (!m.hasMatch() || !prefixes.contains(m.captured(1)))
            continue;
        if (keys.contains(l.text))
            used.insert(l.text);
        else
            unknown << QStringLiteral("%1:%2 %3").arg(l.file.section(u'/', -2)).arg(l.line).arg(l.text);
    }
    QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("keys missing from the table:\n") + unknown.join(u'\n')));
    QStringList unused = QStringList((keys - used).values());
    unused.sort();
    QVERIFY2(unused.isEmpty(), qPrintable(QStringLiteral("rows nothing uses: ") + unused.join(u' ')));
}

// Each Han run in any source literal must be one of the allowed names or appear inside some
// Simplified form. Because this is a substring match, part of a longer form also passes.
void TestTexts::chineseInTheSourcesComesFromTheTables()
{
    // Chinese the sources may hold besides the tables' Simplified texts: the names of the store's
    // tables and columns, its window keys and setting names, controls named in Chinese, font
    // families, and the misspelt effect names older stores are corrected from.
    QSet<QString> names;
    {
        // The Han runs in the schema are the store's table and column names.
        QFile schema(QStringLiteral(":/data/schema.sql"));
        QVERIFY(schema.open(QIODevice::ReadOnly));
        for (const QString& run : hanRuns(QString::fromUtf8(schema.readAll())))
            names.insert(run);
    }
    for (const char* n :
         {"主窗口",   "文本",     "语言",     "访问码",   "显示方式", "退出方式",     "边框",        "串口通讯设置",
          "删除消息", "重启",     "宋体",     "新宋体",   "宋體",     "黑体",         "楷体",        "仿宋",
          "微软雅黑", "水平百页", "垂直百页", "失量下拉", "失量上拉", "水平百页清屏", "垂直百页清屏"})
        names.insert(QString::fromUtf8(n));
    // A default a row of the language table replaces whenever a language is applied (row 51).
    names.insert(QStringLiteral("数据镜像"));
    // forms[0] is the form checked as language 1, the Simplified one.
    QStringList simplified;
    for (const qvtest::ThreeForms& r : qvtest::AllThreeLanguageRows())
        simplified << r.forms[0];
    // Han runs never contain a newline, so joining with newlines stops a run from matching across
    // the end of one form and the start of the next.
    const QString all = simplified.join(u'\n');

    QStringList strays;
    for (const Literal& l : literalsOfSources())
        for (const QString& run : hanRuns(l.text))
            if (!names.contains(run) && !all.contains(run))
                strays << QStringLiteral("%1:%2 %3").arg(l.file.section(u'/', -2)).arg(l.line).arg(l.text);
    QVERIFY2(strays.isEmpty(),
             qPrintable(QStringLiteral("Chinese shown without its other forms:\n") + strays.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestTexts)
#include "test_texts.moc"
