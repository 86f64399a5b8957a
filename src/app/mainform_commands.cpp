// The main window's commands: every toolbar button and menu item as a named action.
#include "actionnames.h"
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

// Creates a command owned by the window, so that command() can find it later by object name among
// the window's direct children. The caller sets the icon and any shortcut on the returned pointer.
// A command made with working false starts disabled.
QAction* MainWindow::newAction(const QString& name, const QString& text, bool working)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    // Commands of windows that are not here yet stay visibly unavailable until they are wired.
    a->setEnabled(working);
    return a;
}

// Looks only at the window's direct children, and returns null when no command has that name.
// Callers in this file dereference the result at once, so each name they pass must already have
// been made by newAction in createActions.
QAction* MainWindow::command(const QString& objectName) const
{
    return findChild<QAction*>(objectName, Qt::FindDirectChildrenOnly);
}

// Builds every command. createMenus, guideCommands and createToolbar look commands up by name, so
// this must run before them.
void MainWindow::createActions()
{
    // Our own drawings, never the platform's theme: the commands look the same on every desktop.
    const auto icon = [](const char* name) {
        // Builds the path to a bundled drawing. For example, "add-card" becomes
        // ":/icons/actions/add-card.svg".
        return QIcon(QStringLiteral(":/icons/actions/") + QString::fromUtf8(name) + QStringLiteral(".svg"));
    };
    // One row per command. The name becomes the object name that command() searches for, the text
    // is UTF-8 that is converted when the command is made, and working sets whether it starts
    // enabled.
    struct CommandDef
    {
        QString name;
        const char* text;
        const char* icon;
        bool working;
    };
    // Toolbar commands; their order here is their order on the toolbar.
    const CommandDef tools[] = {
        {action::AddCard, "添加屏", "add-card", true},
        {action::AddGroup, "节目组", "program-group", true},
        {action::NewTextProgram, "文本", "text-program", false},
        {action::NewRichTextProgram, "超文本", "richtext-program", false},
        {action::Clock, "较时", "clock", false},
        {action::NewPictureProgram, "图片", "picture-program", false},
        {action::NewGifProgram, "Gif动画", "gif-program", false},
        {action::InstantMessage, "即时消息", "instant-message", false},
        {action::ScreenParametersTool, "屏参设置", "screen-parameters", false},
        {action::FindCard, "查找控制卡", "find-card", false},
        {action::AlarmTexts, "报警信息", "alarm-text", false},
        {action::Terminal, "终端", "terminal", false},
        {action::Brightness, "亮度", "brightness", false},
        {action::PowerSchedule, "自动关机", "power-schedule", false},
        {action::ExitTool, "退出", "exit", true},
    };
    // Makes one command per row, in table order, each with its drawing.
    for (const CommandDef& s : tools)
        newAction(s.name, QString::fromUtf8(s.text), s.working)->setIcon(icon(s.icon));
    // The shortcut belongs to the text-program command, which starts disabled; a disabled action
    // does not trigger from its shortcut.
    command(action::NewTextProgram)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));

    // Menu and context-menu commands.
    const CommandDef items[] = {
        {action::SaveToUsb, "保存到U盘", "usb-export", false},
        {action::Exit, "退出", "exit", true},
        {action::SoftwareSettings, "软件设置", "software-settings", true},
        {action::CommunicationSettings, "通讯设置", "serial-port", false},
        {action::ScreenParameters, "屏参设置", "screen-parameters", false},
        {action::ScreenOn, "亮屏", "screen-on", false},
        {action::ScreenOff, "黑屏", "screen-off", false},
        {action::RestartCard, "重启控制卡", "restart-card", false},
        {action::CascadeWindows, "折叠", "window-cascade", true},
        {action::TileHorizontally, "水平排列", "window-tile-horizontal", true},
        {action::TileVertically, "垂直排列", "window-tile-vertical", true},
        {action::MinimizeAll, "全部最小化", "window-minimize-all", true},
        {action::VirtualDisplay, "虚拟显示屏", "virtual-display", false},
        {action::SimplifiedChinese, "简体中文", "language-simplified", true},
        {action::TraditionalChinese, "繁體中文", "language-traditional", true},
        {action::English, "English", "language-english", true},
        {action::About, "关于...", "about", true},
        // card menu
        {action::SendAllPrograms, "发送所有节目", "send-all", false},
        {action::RenameCard, "重命名", "rename", true},
        {action::CardScreenParameters, "设置...", "screen-parameters", false},
        {action::RemoveCard, "移除本卡", "remove-card", true},
        {action::ClearCard, "清空卡上所有信息", "clear-card", false},
        {action::SendToUsb, "发送到U盘", "usb-export", false},
        // group menu
        {action::RenameGroup, "重命名", "rename", true},
        // program menu
        {action::SendProgram, "发送", "send", false},
        {action::RenameProgram, "重命名", "rename", true},
        {action::SetNumber, "设置编号", "set-number", false},
        {action::MoveProgramUp, "上移", "move-up", true},
        {action::MoveProgramDown, "下移", "move-down", true},
        {action::DeleteProgram, "删除节目...", "delete-program", false},
    };
    // Repeated captions and drawings are fine here, because each row has its own object name. For
    // example, ExitTool and Exit are two separate commands, and only Exit gets the quit key below.
    for (const CommandDef& s : items)
        newAction(s.name, QString::fromUtf8(s.text), s.working)->setIcon(icon(s.icon));
    // The platform's own key for quitting where it has one, Ctrl+Q elsewhere.
    const QList<QKeySequence> quit = QKeySequence::keyBindings(QKeySequence::Quit);
    // keyBindings gives the platform's bindings with the primary one first. An empty list means
    // the platform has no standard quit key, so Ctrl+Q is used.
    command(action::Exit)
        ->setShortcut(quit.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : quit.first());

    // Connects a command's triggered signal to a slot, with the window as context, so the
    // connection ends when the window does. The name must belong to a command that already exists.
    const auto on = [this](const QString& name, auto&& slot) {
        connect(command(name), &QAction::triggered, this, slot);
    };
    on(action::AddCard, [this] { addCard(); });
    on(action::AddGroup, [this] { addGroup(); });
    // TextProgramWord is read when the command fires, not when it is connected, so the caption
    // uses the language in force at that moment.
    on(action::NewTextProgram, [this] { newProgram(EditorKind::Text, QStringLiteral("->") + TextProgramWord()); });
    on(action::NewRichTextProgram, [this] { newProgram(EditorKind::RichText, QStringLiteral("->RTF")); });
    on(action::NewPictureProgram, [this] { newProgram(EditorKind::Image, QStringLiteral("->BMP")); });
    on(action::NewGifProgram, [this] { newProgram(EditorKind::Gif, QStringLiteral("->GIF")); });
    on(action::ExitTool, [this] { close(); });
    on(action::Exit, [this] { close(); });
    // Shows the settings dialog without blocking. raise brings it to the front if it is already
    // open behind other windows.
    on(action::SoftwareSettings, [this] {
        settingsDialog->show();
        settingsDialog->raise();
    });
    on(action::CascadeWindows, [this] { m_mdi->cascadeSubWindows(); });
    on(action::TileHorizontally, [this] { tileMdi(Qt::Horizontal); });
    on(action::TileVertically, [this] { tileMdi(Qt::Vertical); });
    on(action::MinimizeAll, [this] {
        for (QMdiSubWindow* w : m_mdi->subWindowList())
            w->showMinimized();
    });
    on(action::About, [this] { showAbout(); });
    on(action::RenameCard, [this] { renameCard(); });
    on(action::RenameProgram, [this] { renameProgram(); });
    on(action::RenameGroup, [this] { renameGroup(); });
    on(action::RemoveCard, [this] { deleteCard(); });
    // The delta is an offset among the node's siblings: -1 moves the program up one place and +1
    // moves it down one.
    on(action::MoveProgramUp, [this] { moveProgram(-1); });
    on(action::MoveProgramDown, [this] { moveProgram(+1); });

    // Exclusive, so checking one language command unchecks the other two.
    m_languageGroup = new QActionGroup(this);
    m_languageGroup->setExclusive(true);
    // The loop order fixes the numbers: SimplifiedChinese gets 1, TraditionalChinese 2 and English
    // 3. The number is stored as the command's data, and ChangeLanguage and setLanguageTicks read
    // it back.
    int number = 1;
    for (const QString& name : {action::SimplifiedChinese, action::TraditionalChinese, action::English}) {
        QAction* a = command(name);
        a->setCheckable(true);
        a->setData(number++);
        m_languageGroup->addAction(a);
    }
    // One connection serves all three language commands; the number stored in the triggered
    // command's data picks the language.
    connect(m_languageGroup, &QActionGroup::triggered, this, [this](QAction* a) { ChangeLanguage(a->data().toInt()); });
}

void MainWindow::createMenus()
{
    // Each menu gets an object name so that guideCommands can find it with findChild, for example
    // "File1" or "N10". Parenting it to the window is what lets that search reach it.
    const auto menu = [](QWidget* parent, const char* name, const QString& title) {
        auto* m = new QMenu(title, parent);
        m->setObjectName(QString::fromUtf8(name));
        return m;
    };
    // An empty name is a separator.
    const auto add = [this](QMenu* m, std::initializer_list<QString> names) {
        for (const QString& n : names) {
            if (n.isEmpty())
                m->addSeparator();
            else
                m->addAction(command(n));
        }
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    // Menus are built in the same order in which they are added to the menu bar further down.
    QMenu* file = menu(this, "File1", QStringLiteral("文件"));
    add(file, {action::SaveToUsb, QString(), action::Exit});
    QMenu* settings = menu(this, "N2", QStringLiteral("设置"));
    add(settings, {action::SoftwareSettings, action::CommunicationSettings, action::ScreenParameters});
    QMenu* screen = menu(this, "N10", QStringLiteral("屏幕控制"));
    add(screen, {action::ScreenOn, action::ScreenOff, action::RestartCard});
    // The screen-control menu sits inside the settings menu rather than on the bar, so it is left
    // out of the bar loop below.
    settings->addMenu(screen);
    // The software-settings command is hidden in every menu it appears in, but its connection to
    // the settings dialog stays in place.
    command(action::SoftwareSettings)->setVisible(false);
    QMenu* window = menu(this, "Window1", QStringLiteral("窗口"));
    add(window, {action::CascadeWindows, action::TileHorizontally, action::TileVertically, action::MinimizeAll, QString(),
                 action::VirtualDisplay});
    QMenu* language = menu(this, "N16", QStringLiteral("语言"));
    add(language, {action::SimplifiedChinese, action::TraditionalChinese, action::English});
    QMenu* help = menu(this, "Help1", QStringLiteral("帮助"));
    add(help, {action::About});
    for (QMenu* m : {file, settings, window, language, help})
        bar->addMenu(m);

    // These pop-up menus have no title. They are kept in members so that treeContextMenu can pop
    // them up for card and program nodes.
    cardMenu = menu(this, "PopupMenu1", {});
    add(cardMenu, {action::SendAllPrograms, action::RenameCard, action::CardScreenParameters, QString(), action::RemoveCard, action::ClearCard, QString(), action::SendToUsb});
    groupMenu = menu(this, "PopupMenu2", {});
    add(groupMenu, {action::RenameGroup});
    programMenu = menu(this, "PopupMenu3", {});
    add(programMenu, {action::SendProgram, action::RenameProgram, action::SetNumber, QString(), action::MoveProgramUp, action::MoveProgramDown, QString(), action::DeleteProgram});
}

// Walks the commands and menus made by createActions and createMenus, so it must run after both.
void MainWindow::guideCommands()
{
    m_guide = new CommandGuide(*this);
    // What the commands of later windows will need: a card to act on, the access code first.
    using G = CommandGuide;
    // A command missing from this table gets a default-constructed Needs from value().
    const QHash<QString, G::Needs> needs = {
        {action::SaveToUsb, G::SelectedCard},
        {action::SendToUsb, G::SelectedCard},
        {action::ScreenParameters, G::SelectedCard | G::AccessCode},
        {action::ScreenParametersTool, G::SelectedCard | G::AccessCode},
        {action::PowerSchedule, G::SelectedCard},
        {action::CardScreenParameters, G::AccessCode},
        {action::AlarmTexts, G::AccessCode},
    };
    // Only direct children are visited, which matches the commands made by newAction. Actions
    // without an object name are skipped.
    for (QAction* a : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        if (a->objectName().isEmpty())
            continue;
        // Every command except the virtual display is marked as not yet available; the virtual
        // display is marked as available only with a virtual port.
        const G::Absence absence =
            a->objectName() == action::VirtualDisplay ? G::Absence::VirtualPortOnly : G::Absence::NotYet;
        m_guide->guide(a, needs.value(a->objectName()), absence);
    }

    // Alt and a letter opens a menu, the letter alone picks an item, in every language.
    const std::pair<QString, char> keys[] = {
        {QStringLiteral("File1"), 'F'},
        {action::SaveToUsb, 'U'},
        {action::Exit, 'X'},
        {QStringLiteral("N2"), 'S'},
        {action::CommunicationSettings, 'C'},
        {action::ScreenParameters, 'P'},
        {QStringLiteral("N10"), 'S'},
        {action::ScreenOn, 'O'},
        {action::ScreenOff, 'F'},
        {action::RestartCard, 'R'},
        {QStringLiteral("Window1"), 'W'},
        {action::CascadeWindows, 'C'},
        {action::TileHorizontally, 'H'},
        {action::TileVertically, 'V'},
        {action::MinimizeAll, 'M'},
        {action::VirtualDisplay, 'D'},
        {QStringLiteral("N16"), 'L'},
        {action::SimplifiedChinese, 'S'},
        {action::TraditionalChinese, 'T'},
        {action::English, 'E'},
        {QStringLiteral("Help1"), 'H'},
        {action::About, 'A'},
    };
    // A name is tried as a command first, then as a menu. For a menu, its menuAction, the entry
    // its parent shows, takes the letter. A name matching neither is skipped.
    for (const auto& [name, key] : keys) {
        QAction* a = command(name);
        if (!a)
            if (auto* menu = findChild<QMenu*>(name))
                a = menu->menuAction();
        if (a)
            m_guide->keepMnemonic(a, QLatin1Char(key));
    }
    // Menus show the tooltips that say why an item is unavailable.
    for (QMenu* menu : findChildren<QMenu*>())
        menu->setToolTipsVisible(true);
}

// Lays out the toolbar from the commands that already exist.
void MainWindow::createToolbar()
{
    mainToolBar = addToolBar(QString());
    mainToolBar->setObjectName(QStringLiteral("RzToolbar1"));
    // Text sits under fixed 24-pixel drawings, and the bar cannot be dragged elsewhere.
    mainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mainToolBar->setMovable(false);
    mainToolBar->setIconSize(QSize(24, 24));
    // An empty name is a separator.
    const QString order[] = {action::AddCard,
                             action::AddGroup,
                             QString(),
                             action::NewTextProgram,
                             action::NewRichTextProgram,
                             action::Clock,
                             action::NewPictureProgram,
                             action::NewGifProgram,
                             QString(),
                             action::InstantMessage,
                             action::ScreenParametersTool,
                             action::FindCard,
                             action::AlarmTexts,
                             action::Terminal,
                             action::Brightness,
                             action::PowerSchedule,
                             QString(),
                             action::ExitTool};
    // An empty entry in the order list becomes a separator between groups of buttons.
    for (const QString& n : order) {
        if (n.isEmpty())
            mainToolBar->addSeparator();
        else
            mainToolBar->addAction(command(n));
    }
    // These commands appear only on the toolbar, so hiding them removes their buttons but keeps
    // the commands themselves.
    for (const QString& hidden :
         {action::AddGroup, action::NewPictureProgram, action::NewGifProgram, action::InstantMessage, action::FindCard})
        command(hidden)->setVisible(false);
}

} // namespace qv
