// What a desktop application is expected to do: mnemonics and shortcuts in its menus, Escape to put
// a window away, the layout remembered between runs, and commands that say why they are unavailable.
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mnemonics.h"
#include "app/settingsdialogs.h"
#include "ui/windowsettings.h"
#include "editors/ui/texteditor.h"
#include "encode/ui/previewform.h"
#include "link/ui/terminalwindow.h"
#include "mainformfixture.h"
#include "support/languagerows.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolBar>

using namespace qv;

namespace {

struct Session : qvtest::MainFixture
{
    int card = -1;
    int program = -1;
    Session()
    {
        card = qvtest::addCard(store(), QStringLiteral("站台"), 128, 32);
        program = qvtest::addProgram(store(), card, 0, 1);
    }
    MainWindow& start(int language = 1) { return showWithServices(language); }
    void clearSelection()
    {
        tree()->clearSelection();
        tree()->setCurrentItem(nullptr);
    }
};

QMenu* menu(MainWindow& w, const char* name)
{
    return qvtest::child<QMenu>(&w, name);
}

// The mnemonic letter of a menu text, upper case; a null character when it has none.
QChar mnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == u'&' && text.at(i + 1) == u'&')
            ++i;
        else if (text.at(i) == u'&')
            return text.at(i + 1).toUpper();
    }
    return {};
}

// True when the action has a tooltip of its own rather than Qt's stand-in made from its text (which
// a menu does not show).
bool hasOwnToolTip(const QAction* a)
{
    const QAction standIn(a->text());
    return a->toolTip() != standIn.toolTip();
}

// A settings file of its own for one test; nothing is remembered once the test ends.
struct LayoutFile
{
    QTemporaryDir dir;
    LayoutFile() { WindowSettings::SetFile(dir.filePath(QStringLiteral("quorvex.ini"))); }
    ~LayoutFile() { WindowSettings::SetFile(QString()); }
};

} // namespace

class TestDesktopHabits : public QObject
{
    Q_OBJECT
private slots:
    void mnemonicTexts_data();
    void mnemonicTexts();
    void menusOpenWithAltInEveryLanguage_data();
    void menusOpenWithAltInEveryLanguage();
    void shortcutsAreShownAndWork();
    void escapeClosesThePreviewAndDialogs();
    void disabledCommandsSayWhy_data();
    void disabledCommandsSayWhy();
    void cardCommandsWaitForACard();
    void layoutComesBackNextRun();
    void layoutStaysOutOfTheStoreAndNeedsAFile();
    void rememberedSizeLargerThanTheScreenIsFitted();
};

void TestDesktopHabits::mnemonicTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("plain");
    QTest::addRow("first letter") << QStringLiteral("File") << QChar(u'F') << QStringLiteral("&File")
                                  << QStringLiteral("File");
    QTest::addRow("inside a word") << QStringLiteral("Exit") << QChar(u'X') << QStringLiteral("E&xit")
                                   << QStringLiteral("Exit");
    QTest::addRow("start of a later word first")
        << QStringLiteral("Tile Horizontally") << QChar(u'H') << QStringLiteral("Tile &Horizontally")
        << QStringLiteral("Tile Horizontally");
    QTest::addRow("no word starts with it")
        << QStringLiteral("Screen Off") << QChar(u'F') << QStringLiteral("Screen O&ff") << QStringLiteral("Screen Off");
    QTest::addRow("Latin text without the letter")
        << QStringLiteral("Help") << QChar(u'Z') << QStringLiteral("Help(&Z)") << QStringLiteral("Help");
    QTest::addRow("Chinese") << QStringLiteral("文件") << QChar(u'F') << QStringLiteral("文件(&F)")
                             << QStringLiteral("文件");
    QTest::addRow("before the ellipsis") << QStringLiteral("关于...") << QChar(u'A') << QStringLiteral("关于(&A)...")
                                         << QStringLiteral("关于...");
    QTest::addRow("Chinese with a Latin letter")
        << QStringLiteral("保存到U盘") << QChar(u'U') << QStringLiteral("保存到U盘(&U)") << QStringLiteral("保存到U盘");
    QTest::addRow("a mnemonic stays") << QStringLiteral("E&xit") << QChar(u'E') << QStringLiteral("E&xit")
                                      << QStringLiteral("Exit");
    QTest::addRow("an ampersand is no mnemonic")
        << QStringLiteral("R&&D") << QChar(u'D') << QStringLiteral("R&&&D") << QStringLiteral("R&D");
    QTest::addRow("empty") << QString() << QChar(u'F') << QString() << QString();
}

void TestDesktopHabits::mnemonicTexts()
{
    QFETCH(QString, text);
    QFETCH(QChar, key);
    QFETCH(QString, marked);
    QFETCH(QString, plain);
    QCOMPARE(WithMnemonic(text, key), marked);
    QCOMPARE(WithoutMnemonic(marked), plain);
}

void TestDesktopHabits::menusOpenWithAltInEveryLanguage_data()
{
    qvtest::addLanguageRows();
}

void TestDesktopHabits::menusOpenWithAltInEveryLanguage()
{
    QFETCH(int, language);
    Session s;
    MainWindow& w = s.start(language);
    // Each menu of the bar has a letter of its own, and so has each item within a menu.
    QString letters;
    for (QAction* top : w.menuBar()->actions()) {
        const QChar key = mnemonicOf(top->text());
        QVERIFY2(!key.isNull(), qPrintable(top->text()));
        QVERIFY2(!letters.contains(key), qPrintable(top->text()));
        letters += key;
        QString items;
        for (QAction* item : top->menu()->actions()) {
            if (item->isSeparator() || !item->isVisible())
                continue;
            const QChar itemKey = mnemonicOf(item->text());
            QVERIFY2(!itemKey.isNull() && !items.contains(itemKey), qPrintable(item->text()));
            items += itemKey;
        }
    }
    QCOMPARE(letters, QStringLiteral("FSWLH"));

    // Alt+F opens the file menu, whatever the language calls it.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(menu(w, "File1")->isVisible());
    QTest::keyClick(menu(w, "File1"), Qt::Key_Escape);
    QTRY_VERIFY(!menu(w, "File1")->isVisible());
}

void TestDesktopHabits::shortcutsAreShownAndWork()
{
    Session s;
    MainWindow& w = s.start();
    // The menu shows the key beside the item; the toolbar names it in the tooltip.
    QAction* exit = w.command(QStringLiteral("FileExitItem"));
    const QList<QKeySequence> platformQuit = QKeySequence::keyBindings(QKeySequence::Quit);
    QCOMPARE(exit->shortcut(), platformQuit.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : platformQuit.first());
    QVERIFY(menu(w, "File1")->actions().contains(exit));
    QCOMPARE(w.command(QStringLiteral("BtnNew"))->toolTip(),
             QStringLiteral("文本 (") + QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText) + u')');

    s.select(w.FindCardNode(s.card));
    s.trigger("BtnNew");
    auto* editor = qobject_cast<TextProgramWindow*>(w.mdiArea()->activeSubWindow()->widget());
    QVERIFY(
        editor->saveButton->toolTip().contains(QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText)));
    w.mdiArea()->closeAllSubWindows();

    // The quit key closes the main window.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keySequence(&w, exit->shortcut());
    QTRY_VERIFY(!w.isVisible());
}

void TestDesktopHabits::escapeClosesThePreviewAndDialogs()
{
    Session s;
    MainWindow& w = s.start();
    int checked = 0;
    for (QWidget* window : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!window->isWindow() || !(qobject_cast<QDialog*>(window) || qobject_cast<PreviewWindow*>(window)))
            continue;
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY2(!window->isVisible(), qPrintable(window->objectName()));
        ++checked;
    }
    QVERIFY(checked >= 10);
    // From a control inside the preview too.
    auto* preview = w.findChild<PreviewWindow*>();
    preview->show();
    QTest::keyClick(preview->pageSpin, Qt::Key_Escape);
    QTRY_VERIFY(!preview->isVisible());
}

void TestDesktopHabits::disabledCommandsSayWhy_data()
{
    menusOpenWithAltInEveryLanguage_data();
}

void TestDesktopHabits::disabledCommandsSayWhy()
{
    QFETCH(int, language);
    Session s;
    MainWindow& w = s.start(language);
    const auto pick = [language](const char* zhCN, const char* zhTW, const char* en) {
        return QString::fromUtf8(language == 1 ? zhCN : language == 2 ? zhTW : en);
    };
    const QString notYet = pick("此版本尚未提供此功能", "此版本尚未提供此功能", "Not available in this version yet");
    const QString accessCode = pick("需要输入控制卡的访问码", "需要輸入控制卡的存取碼", "Needs the card's access code");
    // Every unavailable command in view says why.
    for (QAction* a : w.findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        if (a->objectName().isEmpty() || a->isEnabled() || !a->isVisible())
            continue;
        QVERIFY2(hasOwnToolTip(a), qPrintable(a->objectName()));
    }
    // A toolbar button: what it is, then why; one that works needs no card and no code (the clock)
    // only says what it is.
    QAction* clock = w.command(QStringLiteral("DateView"));
    QVERIFY(clock->isEnabled());
    QCOMPARE(clock->toolTip(), clock->text());
    // A command with nothing behind it says so (hidden from the toolbar, still in the guide).
    QAction* later = w.command(QStringLiteral("BtnMessage"));
    QVERIFY(!later->isEnabled());
    QVERIFY2(later->toolTip().split(u'\n').contains(notYet), qPrintable(later->toolTip()));
    // One that works and needs no card still names the code it asks for.
    QCOMPARE(w.command(QStringLiteral("Warning"))->toolTip().split(u'\n').mid(1), QStringList{accessCode});
    // One that works waits for a card, and still names the code it asks for.
    const QString needsCard = pick("选中一张控制卡后可用", "選取一張控制卡後可用", "Available once a card is selected");
    QCOMPARE(w.command(QStringLiteral("BtnUtilities"))->toolTip().split(u'\n').mid(1),
             (QStringList{needsCard, accessCode}));
    // A menu item shows its text itself: only the reason.
    QCOMPARE(w.command(QStringLiteral("U2"))->toolTip(), needsCard);
    QCOMPARE(w.command(QStringLiteral("WindowVirtualScreenItem"))->toolTip(),
             pick("虚拟控制卡为当前端口时可用", "虛擬控制卡為目前連接埠時可用",
                  "Available while the virtual card is the open port"));
    // An available menu item has nothing to add.
    QVERIFY(w.command(QStringLiteral("WindowCascadeItem"))->isEnabled());
    QVERIFY(!hasOwnToolTip(w.command(QStringLiteral("WindowCascadeItem"))));
}

void TestDesktopHabits::cardCommandsWaitForACard()
{
    Session s;
    MainWindow& w = s.start(3);
    QAction* usb = w.command(QStringLiteral("U1"));
    QAction* params = w.command(QStringLiteral("BtnUtilities"));
    const QString needsCard = QStringLiteral("Available once a card is selected");
    s.clearSelection();
    // The window behind them arrives and its owner switches them on: without a card they still wait.
    usb->setEnabled(true);
    params->setEnabled(true);
    QVERIFY(!usb->isEnabled());
    QCOMPARE(usb->toolTip(), needsCard);
    QCOMPARE(params->toolTip().split(u'\n').mid(1),
             (QStringList{needsCard, QStringLiteral("Needs the card's access code")}));
    // A program node belongs to a card.
    s.select(w.FindProgramNode(s.program));
    QVERIFY(usb->isEnabled());
    QVERIFY(params->isEnabled());
    QVERIFY(!hasOwnToolTip(usb));
    QCOMPARE(params->toolTip().split(u'\n').mid(1), QStringList{QStringLiteral("Needs the card's access code")});
    s.clearSelection();
    QVERIFY(!usb->isEnabled());
    // Its owner's word counts: switched off, it stays off with a card selected too.
    s.select(w.FindCardNode(s.card));
    QVERIFY(usb->isEnabled());
    usb->setEnabled(false);
    QVERIFY(!usb->isEnabled());
    s.clearSelection();
    s.select(w.FindCardNode(s.card));
    QVERIFY(!usb->isEnabled());
    QCOMPARE(usb->toolTip(), QStringLiteral("Not available in this version yet"));
}

void TestDesktopHabits::layoutComesBackNextRun()
{
    LayoutFile file;
    Session s;
    {
        MainWindow& w = s.start();
        w.resize(760, 540);
        auto* split = w.findChild<QSplitter*>(QStringLiteral("MainSplitter"));
        split->setSizes({180, split->width() - 180});
        TerminalWindow* trace = w.findChild<TerminalWindow*>();
        trace->show();
        trace->resize(610, 455);
        trace->close();
        w.aboutDialog->show();
        w.aboutDialog->resize(420, 230); // still open when the application ends
        QVERIFY(w.close());
    }
    s.main.reset();

    MainWindow& again = s.start();
    QCOMPARE(again.size(), QSize(760, 540));
    QCOMPARE(again.findChild<QSplitter*>(QStringLiteral("MainSplitter"))->sizes().value(0), 180);
    TerminalWindow* trace = again.findChild<TerminalWindow*>();
    trace->show();
    QCOMPARE(trace->size(), QSize(610, 455));
    again.aboutDialog->show();
    QCOMPARE(again.aboutDialog->size(), QSize(420, 230));
    trace->close();
    again.aboutDialog->close();

    // Maximised, it comes back maximised.
    again.showMaximized();
    QTRY_VERIFY(again.isMaximized());
    QVERIFY(again.close());
    s.main.reset();
    QVERIFY(s.start().isMaximized());
}

// Remembered on a larger screen, the window and a dialog open inside this one.
void TestDesktopHabits::rememberedSizeLargerThanTheScreenIsFitted()
{
    LayoutFile file;
    Session s;
    QRect room;
    {
        MainWindow& w = s.start();
        room = w.screen()->availableGeometry();
        w.setGeometry(room.left() + 300, room.top() + 200, room.width() + 400, room.height() + 300);
        TerminalWindow* trace = w.findChild<TerminalWindow*>();
        trace->show();
        trace->resize(room.width() + 200, room.height() + 200);
        trace->close();
        QVERIFY(w.close());
    }
    QVERIFY(QSettings(WindowSettings::File(), QSettings::IniFormat).contains(QStringLiteral("MainWindow/geometry")));
    s.main.reset();

    MainWindow& again = s.start();
    QTRY_VERIFY2(room.contains(again.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                  .arg(again.frameGeometry().x())
                                                                  .arg(again.frameGeometry().y())
                                                                  .arg(again.frameGeometry().width())
                                                                  .arg(again.frameGeometry().height())));
    TerminalWindow* trace = again.findChild<TerminalWindow*>();
    trace->show();
    QVERIFY(trace->width() <= room.width() && trace->height() <= room.height());
    trace->close();
}

void TestDesktopHabits::layoutStaysOutOfTheStoreAndNeedsAFile()
{
    // Without a file nothing is remembered: every run opens at the first size.
    {
        Session s;
        MainWindow& w = s.start();
        w.resize(700, 500);
        QVERIFY(w.close());
        s.main.reset();
        QCOMPARE(s.start().size(), QSize(927, 612));
    }
    // With one, the layout goes there and nowhere into the store.
    LayoutFile file;
    Session s;
    MainWindow& w = s.start();
    const QByteArray before = qvtest::fileDigest(s.f.path());
    w.resize(700, 500);
    QVERIFY(w.close());
    QCOMPARE(qvtest::fileDigest(s.f.path()), before);
    QSettings written(WindowSettings::File(), QSettings::IniFormat);
    QVERIFY(written.contains(QStringLiteral("MainWindow/geometry")));
    QVERIFY(written.contains(QStringLiteral("MainWindow/panelWidth")));

    // A store opened under the settings file's own name is never written as one.
    Session onSettings;
    WindowSettings::SetFile(onSettings.f.path());
    MainWindow& v = onSettings.start();
    const QByteArray store = qvtest::fileDigest(onSettings.f.path());
    v.resize(700, 500);
    QVERIFY(v.close());
    QCOMPARE(qvtest::fileDigest(onSettings.f.path()), store);
    QVERIFY(onSettings.store().cardById(onSettings.card).has_value());
}

QTEST_MAIN(TestDesktopHabits)
#include "test_desktophabits.moc"
