/*
 * Builds and runs the application window: the constructor creates actions, menus, toolbar, card
 * tree with its splitter, status bar panes, hint bubble and forms in a fixed order, then restores
 * the remembered layout. The first showing emits firstShowing, applies the language column and
 * builds the tree, and closing saves the layout only when every editor window has agreed to close.
 * Editors come from factories registered per EditorKind and open as MDI subwindows whose "Tag"
 * property holds the program id that FindEditorWindow matches on. One event filter serves the
 * tree's tooltips, the hint bubble and the double-click actions of the status panes.
 */
#include "mainform.h"
#include "actionnames.h"

#include "appforms.h"
#include "namingdialogs.h"
#include "settingsdialogs.h"
#include "store/projectstore.h"
#include "ui/messages.h"
#include "ui/qttranslation.h"
#include "ui/windowsettings.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// The side panel's splitter; a double-click on its handle folds the panel.
class PanelHandle : public QSplitterHandle
{
public:
    PanelHandle(Qt::Orientation o, QSplitter* parent, std::function<void()> onDoubleClick)
        : QSplitterHandle(o, parent), m_onDoubleClick(std::move(onDoubleClick))
    {}

protected:
    // Only a left-button double-click folds or unfolds; other buttons keep the handle's default
    // behaviour.
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_onDoubleClick();
    }

private:
    std::function<void()> m_onDoubleClick;
};

class PanelSplitter : public QSplitter
{
public:
    PanelSplitter(QWidget* parent, std::function<void()> onDoubleClick)
        : QSplitter(Qt::Horizontal, parent), m_onDoubleClick(std::move(onDoubleClick))
    {}

protected:
    // Every handle this splitter makes carries the same callback, so double-clicking the handle
    // between panel and MDI area toggles the panel.
    QSplitterHandle* createHandle() override { return new PanelHandle(orientation(), this, m_onDoubleClick); }

private:
    std::function<void()> m_onDoubleClick;
};

// Also the side panel's minimum width: a folded panel stays a 10-pixel strip, and any width at or
// below it counts as folded.
constexpr int kFoldedPanelWidth = 10;
constexpr int kMaxPanelWidth = 300;
// Wide enough for a program caption to show the start of its text beside its slot and count.
constexpr int kInitialPanelWidth = 260;

} // namespace

MainWindow::MainWindow(ProjectStore* store, QWidget* parent) : QMainWindow(parent), m_store(store)
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("quorvex"));
    // A read that meets a damaged page (building the tree, opening a program, a save) is told once;
    // the store takes no more writes from then on. Shown from the event loop, never from inside
    // the read that found it.
    m_store->setDamageListener([this](const StoreError& damage) {
        QTimer::singleShot(0, this,
                           [this, damage] { Messages::warning(this, DescribeStoreError(damage, m_language)); });
    });
    // The whole-file check runs while the window comes up; what it finds is told the same way.
    if (!m_store->backgroundCheckDone()) {
        // Asks the store every 100 ms and deletes itself once the check reports done; as the
        // window's child it stops with the window.
        auto* poll = new QTimer(this);
        poll->setInterval(100);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            if (m_store->backgroundCheckDone())
                poll->deleteLater();
        });
        poll->start();
    }
    // Read before the controls are built, because applyCodeTexts and the guide word their texts in
    // this language.
    m_language = m_store->language();

    // The order matters: createHintBubble parents onto the central widget that createTree sets,
    // createCardDetails adds to the side panel's layout, and updateEditorCommands and
    // guideCommands look up actions that createActions made.
    createActions();
    createMenus();
    createToolbar();
    createTree();
    createStatusBar();
    createHintBubble();
    createCardDetails();
    CreateForms(*this);
    applyCodeTexts();
    updateEditorCommands();
    guideCommands();

    resize(927, 612);
    // The operator's last layout, when the application keeps one.
    m_restoredGeometry = WindowSettings::RestoreMainWindow(this, m_split);
    // Only dialogs already owned at this point; forms adopted later get the same treatment in
    // adoptForm.
    for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        WindowSettings::KeepDialogSize(dialog);
}

MainWindow::~MainWindow()
{
    // The listener captures this window, and in main the store is created before the window and
    // outlives it, so it is cleared here to keep the store from calling into a destroyed window.
    m_store->setDamageListener({});
}

void MainWindow::createTree()
{
    m_split = new PanelSplitter(this, [this] { toggleSidePanel(); });
    m_split->setObjectName(QStringLiteral("MainSplitter"));
    // Without this a drag could collapse the panel to zero and bypass the 10-pixel folded width.
    m_split->setChildrenCollapsible(false);

    sidePanel = new QWidget(m_split);
    sidePanel->setObjectName(QStringLiteral("RzSizePanel1"));
    sidePanel->setMinimumWidth(kFoldedPanelWidth);
    sidePanel->setMaximumWidth(kMaxPanelWidth);
    auto* panelLayout = new QVBoxLayout(sidePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    cardTree = new QTreeWidget(sidePanel);
    cardTree->setObjectName(QStringLiteral("mtree"));
    cardTree->header()->hide();
    cardTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    cardTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cardTree->setContextMenuPolicy(Qt::CustomContextMenu);
    cardTree->setMinimumWidth(0);
    // Tooltip events of the viewport reach eventFilter, which passes them to showCutCaption.
    cardTree->viewport()->installEventFilter(this);
    panelLayout->addWidget(cardTree);

    m_mdi = new QMdiArea(m_split);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    m_split->addWidget(sidePanel);
    m_split->addWidget(m_mdi);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({kInitialPanelWidth, 927 - kInitialPanelWidth});
    setCentralWidget(m_split);

    connect(cardTree, &QTreeWidget::customContextMenuRequested, this, &MainWindow::treeContextMenu);
    connect(cardTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) { treeDoubleClicked(n); });
    connect(cardTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { treeClicked(n); });
    // Page nodes are made lazily, only when a program node is first expanded.
    connect(cardTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { fillPageNodes(n); });
}

void MainWindow::toggleSidePanel()
{
    // With sizes {260, 667}, total 927: folding remembers 260 and sets {10, 917}, and unfolding
    // restores {260, 667}; if nothing wider than the folded width was remembered, the initial 260
    // is used.
    QList<int> sizes = m_split->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (sizes.value(0) > kFoldedPanelWidth) {
        m_panelWidth = sizes.value(0);
        sizes = {kFoldedPanelWidth, total - kFoldedPanelWidth};
    } else {
        const int width = m_panelWidth > kFoldedPanelWidth ? m_panelWidth : kInitialPanelWidth;
        sizes = {width, total - width};
    }
    m_split->setSizes(sizes);
}

void MainWindow::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("RzStatusBar1"));
    // Each pane starts with a "Tag" of 0 and has this window as event filter, so double-clicks
    // reach eventFilter; only the received pane stretches.
    const auto pane = [this, bar](const char* name, int width, bool red, int stretch) {
        auto* l = new QLabel(bar);
        l->setObjectName(QString::fromUtf8(name));
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(width);
        l->setProperty("Tag", 0);
        if (red)
            l->setStyleSheet(QStringLiteral("color: red;"));
        l->installEventFilter(this);
        bar->addWidget(l, stretch);
        return l;
    };
    receivedPane = pane("RzStatusPane1", 200, false, 1);
    // Its text is the received bytes, as long as the line makes it: the pane takes the room the bar
    // gives it and never widens the window.
    receivedPane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    portPane = pane("comcap", 140, true, 0);
    replyPane = pane("RzStatusPane2", 120, true, 0);
    sendProgressPane = pane("sendprogress", 90, false, 0);
    sendProgressPane->hide();
    okCountPane = pane("sucstates", 70, false, 0);
    lostCountPane = pane("loosstates", 70, false, 0);
    clockPane = pane("RzClockStatus1", 140, false, 0);

    auto* clock = new QTimer(this);
    clock->setObjectName(QStringLiteral("ClockTimer"));
    const auto tick = [this] {
        clockPane->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    };
    connect(clock, &QTimer::timeout, this, tick);
    // Called once at once, so the clock pane is not empty for the first second.
    tick();
    clock->start(1000);
}

void MainWindow::createHintBubble()
{
    // A child of the central splitter, so the position ShowHintBubble is given is relative to it.
    hintBubble = new QFrame(centralWidget());
    hintBubble->setObjectName(QStringLiteral("RzPanel1"));
    hintBubble->setFrameShape(QFrame::Box);
    hintBubble->setStyleSheet(QStringLiteral("QFrame#RzPanel1 { background: #ffffe1; border: 1px solid #808080; }"));
    auto* layout = new QVBoxLayout(hintBubble);
    layout->setContentsMargins(8, 6, 8, 6);
    hintBubbleText = new QLabel(hintBubble);
    hintBubbleText->setObjectName(QStringLiteral("RzPanel1Text"));
    layout->addWidget(hintBubbleText);
    hintBubble->hide();
    hintBubble->installEventFilter(this);
    hintBubbleText->installEventFilter(this);

    hintBubbleTimer = new QTimer(this);
    hintBubbleTimer->setObjectName(QStringLiteral("Timer1"));
    hintBubbleTimer->setInterval(3000);
    hintBubbleTimer->setSingleShot(true);
    connect(hintBubbleTimer, &QTimer::timeout, hintBubble, &QWidget::hide);
}

void MainWindow::ShowHintBubble(const QString& text, int left, int top)
{
    hintBubbleText->setText(text);
    // Sized to the new text before it is moved; restarting the timer gives each new hint its full
    // three seconds.
    hintBubble->adjustSize();
    hintBubble->move(left, top);
    hintBubble->show();
    hintBubble->raise();
    hintBubbleTimer->start();
}

void MainWindow::createCardDetails()
{
    cardDetailsPanel = new QFrame(sidePanel);
    cardDetailsPanel->setObjectName(QStringLiteral("RzPanel10"));
    auto* layout = new QVBoxLayout(cardDetailsPanel);
    for (const char* name : {"cname", "cwidth", "cheight", "coe", "ccolor"}) {
        auto* l = new QLabel(cardDetailsPanel);
        l->setObjectName(QString::fromUtf8(name));
        layout->addWidget(l);
    }
    sidePanel->layout()->addWidget(cardDetailsPanel);
    cardDetailsPanel->hide();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Clicking the bubble or its text hides it at once and swallows the click.
    if (event->type() == QEvent::MouseButtonPress && (watched == hintBubble || watched == hintBubbleText)) {
        hintBubbleTimer->stop();
        hintBubble->hide();
        return true;
    }
    if (event->type() == QEvent::ToolTip && watched == cardTree->viewport())
        return showCutCaption(static_cast<QHelpEvent*>(event));
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == receivedPane) {
            receivedPane->clear();
            return true;
        }
        // A double-click on any of the reply, success or loss panes clears all three and resets
        // their "Tag" counters to 0 together.
        if (watched == replyPane || watched == okCountPane || watched == lostCountPane) {
            for (QLabel* l : {replyPane, okCountPane, lostCountPane}) {
                l->clear();
                l->setProperty("Tag", 0);
            }
            return true;
        }
        // Opens communication settings only while that command is enabled; the double-click is
        // consumed either way.
        if (watched == portPane) {
            if (QAction* a = command(action::CommunicationSettings); a && a->isEnabled())
                a->trigger();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::showCutCaption(QHelpEvent* event)
{
    QTreeWidgetItem* node = cardTree->itemAt(event->pos());
    // Program nodes carry a tooltip of their own, with their whole text.
    if (!node || !node->toolTip(0).isEmpty())
        return false;
    // Any other caption cut off by the panel's edge shows whole in the tooltip.
    const QRect cell = cardTree->visualItemRect(node);
    // Leaves room for the focus frame's margin plus one pixel on each side; with a metric of 1 the
    // text needs 4 pixels more than its advance to fit.
    const int margin = 2 * (cardTree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cardTree) + 1);
    // Passing the cell as the rectangle hides the tooltip when the pointer leaves that node;
    // returning true in both branches keeps Qt's own tooltip from appearing.
    if (cardTree->fontMetrics().horizontalAdvance(node->text(0)) + margin > cell.width())
        QToolTip::showText(event->globalPos(), node->text(0), cardTree->viewport(), cell);
    else
        QToolTip::hideText();
    return true;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first showing does this work; later showings, such as after a minimize, return
    // here.
    if (m_shown)
        return;
    m_shown = true;
    emit firstShowing();
    const QString column = LanguageColumn(m_language);
    // An empty column means no language column exists for this number, and the language step is
    // skipped.
    if (!column.isEmpty()) {
        setLanguageTicks();
        ApplyLanguage(column);
    }
    BuildTree();
    cardTree->setFocus();
    // Now that the window has its frame, a remembered size larger than this screen is fitted.
    if (m_restoredGeometry)
        QTimer::singleShot(0, this, [this] { WindowSettings::FitIntoScreen(this); });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Each editor may ask to save; one that stays open keeps the application open.
    m_mdi->closeAllSubWindows();
    // An editor that refused to close keeps the window open, and the layout is not saved.
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    WindowSettings::SaveMainWindow(this, m_split);
    event->accept();
}

void MainWindow::adoptForm(QWidget* form)
{
    // The name is required because applyLanguage selects a form's rows by it and form() finds the
    // form by it.
    Q_ASSERT(!form->objectName().isEmpty());
    // A widget that is not yet a window gets Qt::Window so reparenting does not embed it inside
    // the main window.
    const Qt::WindowFlags flags = form->windowFlags() | (form->isWindow() ? Qt::WindowFlags() : Qt::Window);
    form->setParent(this, flags);
    if (auto* dialog = qobject_cast<QDialog*>(form))
        WindowSettings::KeepDialogSize(dialog);
    // Before the first showing, showEvent's ApplyLanguage gives the form its texts with everything
    // else.
    if (m_shown)
        applyLanguage(LanguageColumn(m_language), form->objectName());
}

QWidget* MainWindow::form(const QString& name) const
{
    // Only direct children, so only adopted forms and owned dialogs are found, not controls inside
    // them.
    return findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

bool MainWindow::AskAccessCode()
{
    // Reset before each asking so an earlier success cannot carry over; only a Tag left at 1 after
    // exec counts.
    accessCodeDialog->Tag = -1;
    accessCodeDialog->codeEdit->clear();
    accessCodeDialog->exec();
    return accessCodeDialog->Tag == 1;
}

void MainWindow::showAbout()
{
    aboutDialog->exec();
}

void MainWindow::setEditorFactory(EditorKind kind, EditorFactory factory)
{
    // Passing an empty factory removes the kind, and its commands switch off again.
    if (factory)
        m_editors.insert(int(kind), std::move(factory));
    else
        m_editors.remove(int(kind));
    updateEditorCommands();
}

void MainWindow::updateEditorCommands()
{
    command(action::NewTextProgram)->setEnabled(hasEditor(EditorKind::Text));
    command(action::NewRichTextProgram)->setEnabled(hasEditor(EditorKind::RichText));
    // The picture commands stay off the toolbar until their windows exist.
    for (const auto& [name, kind] :
         {std::pair{action::NewPictureProgram, EditorKind::Image}, std::pair{action::NewGifProgram, EditorKind::Gif}}) {
        QAction* a = command(name);
        a->setEnabled(hasEditor(kind));
        a->setVisible(hasEditor(kind));
    }
}

QWidget* MainWindow::OpenEditor(EditorKind kind, const EditorOpenArgs& args)
{
    const auto factory = m_editors.constFind(int(kind));
    if (factory == m_editors.constEnd())
        return nullptr;
    QWidget* editor = (*factory)(*this, args);
    if (!editor)
        return nullptr;
    // A new program's editor is tagged -1; FindEditorWindow searches by this value, so it finds an
    // unsaved editor only when asked for -1.
    editor->setProperty("Tag", args.mode == 0 ? -1 : args.programId);
    editor->setProperty("card", args.cardId);
    // An editor that loaded its program already carries the program's own caption.
    if (editor->windowTitle().isEmpty())
        editor->setWindowTitle(args.caption);
    QMdiSubWindow* sub = m_mdi->addSubWindow(editor);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The drawing of the command that opens this kind of window, not the style's stand-in logo.
    static const QHash<int, QString> openers = {{int(EditorKind::Text), action::NewTextProgram},
                                                {int(EditorKind::RichText), action::NewRichTextProgram},
                                                {int(EditorKind::Image), action::NewPictureProgram},
                                                {int(EditorKind::Gif), action::NewGifProgram}};
    if (QAction* opener = command(openers.value(int(kind))))
        sub->setWindowIcon(opener->icon());
    // An editor opens at the size it asks for, but never larger than the area it opens in.
    sub->resize(sub->sizeHint().boundedTo(m_mdi->viewport()->size()));
    TranslateWindowMenu(sub);
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    return editor;
}

QWidget* MainWindow::FindEditorWindow(int programId) const
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        QWidget* editor = sub->widget();
        bool ok = false;
        // Checking ok keeps an editor with no usable Tag, which toInt reads as 0, from matching
        // program id 0.
        if (editor && editor->property("Tag").toInt(&ok) == programId && ok)
            return editor;
    }
    return nullptr;
}

void MainWindow::tileMdi(Qt::Orientation orientation)
{
    QList<QMdiSubWindow*> windows;
    // Minimized and hidden subwindows keep their places; only the visible ones share the area.
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (!w->isMinimized() && w->isVisible())
            windows.append(w);
    if (windows.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        windows[i]->showNormal();
        // Horizontal tiling stacks the windows one above the other, each the full width.
        if (orientation == Qt::Horizontal) {
            const int h = area.height() / n;
            // With an area 500 high and three windows, h is 166: the tops are 0, 166 and 332, and
            // the last one takes the remainder, 168, so no pixels are lost to rounding.
            windows[i]->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int w = area.width() / n;
            windows[i]->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
    }
}

} // namespace qv
