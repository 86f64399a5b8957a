/*
 * Checks how the main window applies an interface language read from the project store: English
 * captions when starting in language 3, a switch from language 1 to 2 through a menu command,
 * texts pushed into other adopted windows by form and control name, combo lists and tab and group
 * titles in those windows, an unknown language number, and a language table with rows removed.
 * Each test builds a MainFixture with a start language, adds cards and programs to its store,
 * shows the window and reads captions back by object name. Language commands are triggered as
 * actions, and the chosen number is saved so a new window opens in it.
 */
#include "app/namingdialogs.h"
#include "store/projectstore.h"
#include "app/settingsdialogs.h"
#include "mainformfixture.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>

using namespace qv;
using qvtest::MainFixture;

namespace {

// A stand-in for a window another part builds: only the named controls the language reaches.
QDialog* standIn(MainWindow& main, const char* form, std::initializer_list<const char*> buttons)
{
    // Each button starts with the caption "-", so a test can tell an untouched control from a
    // translated one; adoptForm then hands the dialog to the main window, which applies the
    // current language to it.
    auto* dialog = new QDialog;
    dialog->setObjectName(QString::fromUtf8(form));
    for (const char* name : buttons) {
        auto* b = new QPushButton(QStringLiteral("-"), dialog);
        b->setObjectName(QString::fromUtf8(name));
    }
    main.adoptForm(dialog);
    return dialog;
}

QString captionOf(QObject* root, const char* name)
{
    // findChild searches recursively under root only, so a control with the same name in another
    // window is not found unless root is that window. An absent or unhandled object yields a "<no
    // name>" marker, so a failed compare prints a readable value.
    QObject* o = root->findChild<QObject*>(QString::fromUtf8(name));
    if (auto* a = qobject_cast<QAction*>(o))
        return a->text();
    if (auto* m = qobject_cast<QMenu*>(o))
        return m->title();
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text();
    return QStringLiteral("<no %1>").arg(QString::fromUtf8(name));
}

QStringList items(QComboBox* box)
{
    // Joins each entry's text and data as "text=data", e.g. the item "OE低有效" with data 0 becomes
    // "OE低有效=0", so one compare checks labels, stored values and their order.
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i) + u'=' + box->itemData(i).toString();
    return out;
}

} // namespace

class TestMainFormLanguage : public QObject
{
    Q_OBJECT
private slots:
    void englishAtStart();
    void changeFromOneToTwo();
    void rowThirtySixReachesEveryWindow();
    void listsAndPagesOfOtherWindows();
    void unknownLanguageAppliesNothing();
    void shortTableKeepsLaterTexts();
};

void TestMainFormLanguage::englishAtStart()
{
    // Starting in language 3 checks English1 and leaves N29 unchecked; tree nodes already carry
    // the frame word, so a text program with 1 frame shows "欢迎[1]1 Frame(s)".
    MainFixture m(3);
    const int card = qvtest::addCard(m.store(), QStringLiteral("站台"));
    const int text = qvtest::addProgram(m.store(), card, 1, 1, TextProgram, QStringLiteral("欢迎"));
    const int rich = qvtest::addProgram(m.store(), card, 4, 2, RichTextProgram, QStringLiteral("新闻"));
    MainWindow& w = m.show();
    QCOMPARE(w.language(), 3);
    QVERIFY(w.command(QStringLiteral("English1"))->isChecked());
    QVERIFY(!w.command(QStringLiteral("N29"))->isChecked());
    QCOMPARE(captionOf(&w, "BtnFinish"), QStringLiteral("Add Screen"));
    QCOMPARE(captionOf(&w, "File1"), QStringLiteral("&File"));
    QCOMPARE(captionOf(&w, "N26"), QStringLiteral("Send"));
    QCOMPARE(w.FramesWord(), QStringLiteral(" Frame(s)"));
    QCOMPARE(w.TextProgramWord(), QStringLiteral("Text Program"));
    QCOMPARE(w.ClockLabel(), QStringLiteral("Card Time:"));
    QCOMPARE(w.ReplyText(), QStringLiteral("Card replied"));
    QCOMPARE(w.WeekdayLabel(), QStringLiteral("Weekday:"));
    QCOMPARE(w.TransferOkText(), QStringLiteral("Sent successfully"));
    QCOMPARE(w.TransferFailText(), QStringLiteral("Send failed"));
    QCOMPARE(w.FindProgramNode(text)->text(0), QStringLiteral("欢迎[1]1 Frame(s)"));
    // The rich program's child rows are read only after its node is expanded.
    w.FindProgramNode(rich)->setExpanded(true);
    QCOMPARE(w.FindProgramNode(rich)->child(1)->text(0), QStringLiteral("Page 2 (5)"));
    QCOMPARE(w.newCardDialog->windowTitle(), QStringLiteral("New Screen (Program Group)"));
    QCOMPARE(w.newCardDialog->nameEdit->text(), QStringLiteral("New Card 1"));
    QCOMPARE(w.aboutDialog->windowTitle(), QStringLiteral("About..."));
}

void TestMainFormLanguage::changeFromOneToTwo()
{
    MainFixture m(1);
    const int card = qvtest::addCard(m.store(), QStringLiteral("站台"));
    const int text = qvtest::addProgram(m.store(), card, 1, 1, TextProgram, QStringLiteral("欢迎"));
    MainWindow& w = m.show();
    QVERIFY(w.command(QStringLiteral("N29"))->isChecked());
    QCOMPARE(captionOf(&w, "BtnFinish"), QStringLiteral("添加屏"));
    // Moving the OE combo off its first entry lets the later check prove that the switch rebuilds
    // the list and resets the selection to 0.
    w.newCardDialog->oeCombo->setCurrentIndex(1);

    // Triggering N31 moves the check marks, shows exactly one message and writes the same text to
    // receivedPane.
    w.command(QStringLiteral("N31"))->trigger();
    QCOMPARE(w.language(), 2);
    QVERIFY(w.command(QStringLiteral("N31"))->isChecked());
    QVERIFY(!w.command(QStringLiteral("N29"))->isChecked());
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("介面語言已切換")});
    QCOMPARE(w.receivedPane->text(), QStringLiteral("介面語言已切換"));
    // Toolbar, menus and dialogs switch at once.
    QCOMPARE(captionOf(&w, "BtnFinish"), QStringLiteral("新增屏"));
    QCOMPARE(captionOf(&w, "File1"), QStringLiteral("檔案(&F)"));
    QCOMPARE(captionOf(&w, "N17"), QStringLiteral("重新命名"));
    QCOMPARE(w.renameDialog->windowTitle(), QStringLiteral("重新命名"));
    QCOMPARE(w.newCardDialog->windowTitle(), QStringLiteral("新增屏(節目組)"));
    QCOMPARE(w.accessCodeDialog->codeLabel->text(), QStringLiteral("密碼"));
    QCOMPARE(w.accessCodeDialog->WrongCodeText, QStringLiteral("密碼錯誤!"));
    // The OE list holds the two values again and selects the first.
    QCOMPARE(items(w.newCardDialog->oeCombo), (QStringList{"OE低有效=0", "OE高有效=1"}));
    QCOMPARE(w.newCardDialog->oeCombo->currentIndex(), 0);
    QCOMPARE(w.newCardDialog->scanCombo->count(), 27);
    QCOMPARE(w.newCardDialog->scanCombo->currentIndex(), 0);
    // The tree keeps its old words until it is built again.
    QCOMPARE(w.FramesWord(), QStringLiteral("幀"));
    QCOMPARE(w.FindProgramNode(text)->text(0), QStringLiteral("欢迎[1]1帧"));
    // The store keeps language 2, and the restart below reads it.
    QCOMPARE(m.store().language(), 2);

    // The next start opens in language 2.
    m.main.reset();
    m.show();
    QVERIFY(m.main->command(QStringLiteral("N31"))->isChecked());
    QCOMPARE(m.main->FindProgramNode(text)->text(0), QStringLiteral("欢迎[1]1幀"));
}

void TestMainFormLanguage::rowThirtySixReachesEveryWindow()
{
    MainFixture m(1);
    qvtest::addCard(m.store(), QStringLiteral("A"));
    MainWindow& w = m.show();
    // A window the language does not know about keeps its own control named like a main-window one.
    QDialog* comm = standIn(w, "Tcommuf", {"RzBitBtn3", "BtnFinish"});
    QDialog* hard = standIn(w, "Thardsetf", {"RzBitBtn7", "RzBitBtn20"});
    QDialog* time = standIn(w, "TTimeF", {"RzBitBtn6"});
    QDialog* light = standIn(w, "Tlightsetf", {"RzBitBtn22"});
    QDialog* alarm = standIn(w, "TAlarmf", {"RzBitBtn1"});
    QDialog* power = standIn(w, "Tautodownf", {"RzBitBtn13"});

    // Switching to English gives every listed send button in the adopted windows, and the N26 menu
    // entry, the same "Send" text.
    w.command(QStringLiteral("English1"))->trigger();
    const QString send = QStringLiteral("Send");
    QCOMPARE(captionOf(comm, "RzBitBtn3"), send);
    QCOMPARE(captionOf(hard, "RzBitBtn7"), send);
    QCOMPARE(captionOf(hard, "RzBitBtn20"), send);
    QCOMPARE(captionOf(time, "RzBitBtn6"), send);
    QCOMPARE(captionOf(light, "RzBitBtn22"), send);
    QCOMPARE(captionOf(alarm, "RzBitBtn1"), send);
    QCOMPARE(captionOf(power, "RzBitBtn13"), send);
    QCOMPARE(captionOf(&w, "N26"), send);
    QCOMPARE(captionOf(comm, "BtnFinish"), QStringLiteral("-"));
    QCOMPARE(captionOf(&w, "BtnFinish"), QStringLiteral("Add Screen"));
    // Same control name, other window, other row.
    QCOMPARE(w.accessCodeDialog->okButton->text(), QStringLiteral("OK"));
    // Texts that are not captions reach a form as dynamic properties, here PortErrorText, and the
    // window title is set as well.
    QCOMPARE(comm->property("PortErrorText").toString(), QStringLiteral("Cannot open the port!"));
    QCOMPARE(comm->windowTitle(), QStringLiteral("Communication Settings"));
    // form() finds an adopted window by its object name.
    QCOMPARE(w.form(QStringLiteral("Tcommuf")), comm);

    // A window adopted later takes the current language at once.
    QDialog* del = standIn(w, "Tdelmsgf", {"RzBitBtn4"});
    QCOMPARE(del->windowTitle(), QStringLiteral("Delete Program"));
    // RzBitBtn4 reads "Close" here and not "Send", so the text a button gets depends on its form
    // as well as its name.
    QCOMPARE(captionOf(del, "RzBitBtn4"), QStringLiteral("Close"));
}

void TestMainFormLanguage::listsAndPagesOfOtherWindows()
{
    MainFixture m(1);
    qvtest::addCard(m.store(), QStringLiteral("A"));
    MainWindow& w = m.show();
    auto* time = new QDialog;
    time->setObjectName(QStringLiteral("TTimeF"));
    // Each combo starts with a single "stale" item, so the checks prove the language replaces the
    // list rather than appending to it.
    for (const char* name : {"RzComboBox1", "RzComboBox2"}) {
        auto* box = new QComboBox(time);
        box->setObjectName(QString::fromUtf8(name));
        box->addItem(QStringLiteral("stale"));
    }
    w.adoptForm(time);
    auto* hard = new QDialog;
    hard->setObjectName(QStringLiteral("Thardsetf"));
    auto* tabs = new QTabWidget(hard);
    // The page is matched by its object name TabSheet3, and the text that changes is its tab
    // label.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    tabs->addTab(page, QStringLiteral("-"));
    auto* group = new QGroupBox(hard);
    group->setObjectName(QStringLiteral("RzGroupBox2"));
    w.adoptForm(hard);

    w.command(QStringLiteral("N29"))->trigger();
    auto* box1 = time->findChild<QComboBox*>(QStringLiteral("RzComboBox1"));
    auto* box2 = time->findChild<QComboBox*>(QStringLiteral("RzComboBox2"));
    QCOMPARE(items(box1), (QStringList{"单行居中=1", "双行居中=2"}));
    // Applying the lists also sets the selection: RzComboBox1 ends on index 1 and RzComboBox2 on
    // index 0.
    QCOMPARE(box1->currentIndex(), 1);
    QCOMPARE(items(box2), (QStringList{"显示时间=1", "不显示时间=2"}));
    QCOMPARE(box2->currentIndex(), 0);
    QCOMPARE(tabs->tabText(0), QStringLiteral("操作指令"));
    QCOMPARE(group->title(), QStringLiteral("屏幕参数"));
}

void TestMainFormLanguage::unknownLanguageAppliesNothing()
{
    MainFixture m(1);
    // Storing 7 under the language setting before show gives a number that the assertions below
    // show has no texts.
    QVERIFY(m.store().setSetting(QStringLiteral("语言"), 7));
    const int card = qvtest::addCard(m.store(), QStringLiteral("A"));
    const int text = qvtest::addProgram(m.store(), card, 1, 1, TextProgram, QStringLiteral("欢迎"));
    MainWindow& w = m.show();
    // With language 7 no language command is checked, the tree words stay empty so the node reads
    // just "欢迎[1]1", and BtnFinish still reads "添加屏".
    for (const char* name : {"N29", "N31", "English1"})
        QVERIFY(!w.command(QString::fromUtf8(name))->isChecked());
    QVERIFY(w.FramesWord().isEmpty());
    QVERIFY(w.TextProgramWord().isEmpty());
    QCOMPARE(w.FindProgramNode(text)->text(0), QStringLiteral("欢迎[1]1"));
    QCOMPARE(captionOf(&w, "BtnFinish"), QStringLiteral("添加屏"));
}

void TestMainFormLanguage::shortTableKeepsLaterTexts()
{
    MainFixture m(3);
    qvtest::addCard(m.store(), QStringLiteral("A"));
    {
        // A separate named connection edits the fixture's database file directly, deleting
        // main-window rows with ID above 100 before the window is shown. The block destroys the
        // database and query objects before removeDatabase, which Qt needs so the connection is
        // not still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(m.f.path());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM \"语言\" WHERE \"窗口\" = '主窗口' AND \"ID\" > 100")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    MainWindow& w = m.show();
    // The remaining rows still apply, so BtnFinish is English while N15 stays in Chinese,
    // FramesWord stays empty and the OE combo still holds 2 entries.
    QCOMPARE(captionOf(&w, "BtnFinish"), QStringLiteral("Add Screen"));
    QCOMPARE(captionOf(&w, "N15"), QStringLiteral("发送所有节目"));
    QVERIFY(w.FramesWord().isEmpty());
    QCOMPARE(w.newCardDialog->oeCombo->count(), 2);
}

// QTEST_MAIN supplies main() and creates the application object the widgets need.
QTEST_MAIN(TestMainFormLanguage)
#include "test_mainform_language.moc"
