// The main window's commands: every toolbar button and menu item as a named action.
#include "commandguide.h"
#include "mainform.h"
#include "settingsdialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace qv {

QAction* MainWindow::newAction(const QString& name, const QString& text, bool working)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    // Commands of windows that are not here yet stay visibly unavailable until they are wired.
    a->setEnabled(working);
    return a;
}

QAction* MainWindow::command(const QString& objectName) const
{
    return findChild<QAction*>(objectName, Qt::FindDirectChildrenOnly);
}

void MainWindow::createActions()
{
    // Our own drawings, never the platform's theme: the commands look the same on every desktop.
    const auto icon = [](const char* name) {
        return QIcon(QStringLiteral(":/icons/actions/") + QString::fromUtf8(name) + QStringLiteral(".svg"));
    };
    struct CommandDef
    {
        const char* name;
        const char* text;
        const char* icon;
        bool working;
    };
    // Toolbar commands; their order here is their order on the toolbar.
    const CommandDef tools[] = {
        {"BtnFinish", "添加屏", "add-card", true},
        {"BtnClose", "节目组", "program-group", true},
        {"BtnNew", "文本", "text-program", false},
        {"BtnViewIcons", "超文本", "richtext-program", false},
        {"DateView", "较时", "clock", false},
        {"BtnInsertImage", "图片", "picture-program", false},
        {"BtnGif1", "Gif动画", "gif-program", false},
        {"BtnMessage", "即时消息", "instant-message", false},
        {"BtnUtilities", "屏参设置", "screen-parameters", false},
        {"BtnSearch", "查找控制卡", "find-card", false},
        {"Warning", "报警信息", "alarm-text", false},
        {"BtnInternet", "终端", "terminal", false},
        {"Reminder", "亮度", "brightness", false},
        {"Error", "自动关机", "power-schedule", false},
        {"BtnExit", "退出", "exit", true},
    };
    for (const CommandDef& s : tools)
        newAction(QString::fromUtf8(s.name), QString::fromUtf8(s.text), s.working)->setIcon(icon(s.icon));
    command(QStringLiteral("BtnNew"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));

    // Menu and context-menu commands.
    const CommandDef items[] = {
        {"U1", "保存到U盘", "usb-export", false},
        {"FileExitItem", "退出", "exit", true},
        {"N3", "软件设置", "software-settings", true},
        {"串口通讯设置", "通讯设置", "serial-port", false},
        {"N1", "屏参设置", "screen-parameters", false},
        {"N11", "亮屏", "screen-on", false},
        {"N12", "黑屏", "screen-off", false},
        {"N13", "重启控制卡", "restart-card", false},
        {"WindowCascadeItem", "折叠", "window-cascade", true},
        {"WindowTileItem", "水平排列", "window-tile-horizontal", true},
        {"WindowTileItem2", "垂直排列", "window-tile-vertical", true},
        {"WindowMinimizeItem", "全部最小化", "window-minimize-all", true},
        {"WindowVirtualScreenItem", "虚拟显示屏", "virtual-display", false},
        {"N29", "简体中文", "language-simplified", true},
        {"N31", "繁體中文", "language-traditional", true},
        {"English1", "English", "language-english", true},
        {"HelpAboutItem", "关于...", "about", true},
        // card menu
        {"N15", "发送所有节目", "send-all", false},
        {"N17", "重命名", "rename", true},
        {"N14", "设置...", "screen-parameters", false},
        {"N18", "移除本卡", "remove-card", true},
        {"删除消息", "清空卡上所有信息", "clear-card", false},
        {"U2", "发送到U盘", "usb-export", false},
        // group menu
        {"N22", "重命名", "rename", true},
        // program menu
        {"N26", "发送", "send", false},
        {"N27", "重命名", "rename", true},
        {"N28", "设置编号", "set-number", false},
        {"N6", "上移", "move-up", true},
        {"N7", "下移", "move-down", true},
        {"N8", "删除节目...", "delete-program", false},
    };
    for (const CommandDef& s : items)
        newAction(QString::fromUtf8(s.name), QString::fromUtf8(s.text), s.working)->setIcon(icon(s.icon));
    // The platform's own key for quitting where it has one, Ctrl+Q elsewhere.
    const QList<QKeySequence> quit = QKeySequence::keyBindings(QKeySequence::Quit);
    command(QStringLiteral("FileExitItem"))
        ->setShortcut(quit.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : quit.first());

    const auto on = [this](const char* name, auto&& slot) {
        connect(command(QString::fromUtf8(name)), &QAction::triggered, this, slot);
    };
    on("BtnFinish", [this] { addCard(); });
    on("BtnClose", [this] { addGroup(); });
    on("BtnNew", [this] { newProgram(EditorKind::Text, QStringLiteral("->") + TextProgramWord()); });
    on("BtnViewIcons", [this] { newProgram(EditorKind::RichText, QStringLiteral("->RTF")); });
    on("BtnInsertImage", [this] { newProgram(EditorKind::Image, QStringLiteral("->BMP")); });
    on("BtnGif1", [this] { newProgram(EditorKind::Gif, QStringLiteral("->GIF")); });
    on("BtnExit", [this] { close(); });
    on("FileExitItem", [this] { close(); });
    on("N3", [this] {
        settingsDialog->show();
        settingsDialog->raise();
    });
    on("WindowCascadeItem", [this] { m_mdi->cascadeSubWindows(); });
    on("WindowTileItem", [this] { tileMdi(Qt::Horizontal); });
    on("WindowTileItem2", [this] { tileMdi(Qt::Vertical); });
    on("WindowMinimizeItem", [this] {
        for (QMdiSubWindow* w : m_mdi->subWindowList())
            w->showMinimized();
    });
    on("HelpAboutItem", [this] { showAbout(); });
    on("N17", [this] { renameCard(); });
    on("N27", [this] { renameProgram(); });
    on("N22", [this] { renameGroup(); });
    on("N18", [this] { deleteCard(); });
    on("N6", [this] { moveProgram(-1); });
    on("N7", [this] { moveProgram(+1); });

    m_languageGroup = new QActionGroup(this);
    m_languageGroup->setExclusive(true);
    int number = 1;
    for (const char* name : {"N29", "N31", "English1"}) {
        QAction* a = command(QString::fromUtf8(name));
        a->setCheckable(true);
        a->setData(number++);
        m_languageGroup->addAction(a);
    }
    connect(m_languageGroup, &QActionGroup::triggered, this, [this](QAction* a) { ChangeLanguage(a->data().toInt()); });
}

void MainWindow::createMenus()
{
    const auto menu = [](QWidget* parent, const char* name, const QString& title) {
        auto* m = new QMenu(title, parent);
        m->setObjectName(QString::fromUtf8(name));
        return m;
    };
    const auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (!*n)
                m->addSeparator();
            else
                m->addAction(command(QString::fromUtf8(n)));
        }
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = menu(this, "File1", QStringLiteral("文件"));
    add(file, {"U1", "", "FileExitItem"});
    QMenu* settings = menu(this, "N2", QStringLiteral("设置"));
    add(settings, {"N3", "串口通讯设置", "N1"});
    QMenu* screen = menu(this, "N10", QStringLiteral("屏幕控制"));
    add(screen, {"N11", "N12", "N13"});
    settings->addMenu(screen);
    command(QStringLiteral("N3"))->setVisible(false);
    QMenu* window = menu(this, "Window1", QStringLiteral("窗口"));
    add(window, {"WindowCascadeItem", "WindowTileItem", "WindowTileItem2", "WindowMinimizeItem", "",
                 "WindowVirtualScreenItem"});
    QMenu* language = menu(this, "N16", QStringLiteral("语言"));
    add(language, {"N29", "N31", "English1"});
    QMenu* help = menu(this, "Help1", QStringLiteral("帮助"));
    add(help, {"HelpAboutItem"});
    for (QMenu* m : {file, settings, window, language, help})
        bar->addMenu(m);

    cardMenu = menu(this, "PopupMenu1", {});
    add(cardMenu, {"N15", "N17", "N14", "", "N18", "删除消息", "", "U2"});
    groupMenu = menu(this, "PopupMenu2", {});
    add(groupMenu, {"N22"});
    programMenu = menu(this, "PopupMenu3", {});
    add(programMenu, {"N26", "N27", "N28", "", "N6", "N7", "", "N8"});
}

void MainWindow::guideCommands()
{
    m_guide = new CommandGuide(*this);
    // What the commands of later windows will need: a card to act on, the access code first.
    using G = CommandGuide;
    const QHash<QString, G::Needs> needs = {
        {QStringLiteral("U1"), G::SelectedCard},
        {QStringLiteral("U2"), G::SelectedCard},
        {QStringLiteral("N1"), G::SelectedCard | G::AccessCode},
        {QStringLiteral("BtnUtilities"), G::SelectedCard | G::AccessCode},
        {QStringLiteral("Error"), G::SelectedCard},
        {QStringLiteral("N14"), G::AccessCode},
        {QStringLiteral("Warning"), G::AccessCode},
    };
    for (QAction* a : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        if (a->objectName().isEmpty())
            continue;
        const G::Absence absence =
            a->objectName() == u"WindowVirtualScreenItem" ? G::Absence::VirtualPortOnly : G::Absence::NotYet;
        m_guide->guide(a, needs.value(a->objectName()), absence);
    }

    // Alt and a letter opens a menu, the letter alone picks an item, in every language.
    const std::pair<const char*, char> keys[] = {
        {"File1", 'F'},
        {"U1", 'U'},
        {"FileExitItem", 'X'},
        {"N2", 'S'},
        {"串口通讯设置", 'C'},
        {"N1", 'P'},
        {"N10", 'S'},
        {"N11", 'O'},
        {"N12", 'F'},
        {"N13", 'R'},
        {"Window1", 'W'},
        {"WindowCascadeItem", 'C'},
        {"WindowTileItem", 'H'},
        {"WindowTileItem2", 'V'},
        {"WindowMinimizeItem", 'M'},
        {"WindowVirtualScreenItem", 'D'},
        {"N16", 'L'},
        {"N29", 'S'},
        {"N31", 'T'},
        {"English1", 'E'},
        {"Help1", 'H'},
        {"HelpAboutItem", 'A'},
    };
    for (const auto& [name, key] : keys) {
        const QString objectName = QString::fromUtf8(name);
        QAction* a = command(objectName);
        if (!a)
            if (auto* menu = findChild<QMenu*>(objectName))
                a = menu->menuAction();
        if (a)
            m_guide->keepMnemonic(a, QLatin1Char(key));
    }
    // Menus show the tooltips that say why an item is unavailable.
    for (QMenu* menu : findChildren<QMenu*>())
        menu->setToolTipsVisible(true);
}

void MainWindow::createToolbar()
{
    mainToolBar = addToolBar(QString());
    mainToolBar->setObjectName(QStringLiteral("RzToolbar1"));
    mainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mainToolBar->setMovable(false);
    mainToolBar->setIconSize(QSize(24, 24));
    const char* order[] = {
        "BtnFinish", "BtnClose", "",           "BtnNew",       "BtnViewIcons", "DateView", "BtnInsertImage",
        "BtnGif1",   "",         "BtnMessage", "BtnUtilities", "BtnSearch",    "Warning",  "BtnInternet",
        "Reminder",  "Error",    "",           "BtnExit"};
    for (const char* n : order) {
        if (!*n)
            mainToolBar->addSeparator();
        else
            mainToolBar->addAction(command(QString::fromUtf8(n)));
    }
    for (const char* hidden : {"BtnClose", "BtnInsertImage", "BtnGif1", "BtnMessage", "BtnSearch"})
        command(QString::fromUtf8(hidden))->setVisible(false);
}

} // namespace qv
