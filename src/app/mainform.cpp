#include "mainform.h"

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
    QSplitterHandle* createHandle() override { return new PanelHandle(orientation(), this, m_onDoubleClick); }

private:
    std::function<void()> m_onDoubleClick;
};

constexpr int kFoldedPanelWidth = 10;
constexpr int kMaxPanelWidth = 300;
// Wide enough for a program caption to show the start of its text beside its slot and count.
constexpr int kInitialPanelWidth = 260;

} // namespace

TMainForm::TMainForm(ProjectStore* store, QWidget* parent) : QMainWindow(parent), m_store(store)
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
        auto* poll = new QTimer(this);
        poll->setInterval(100);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            if (m_store->backgroundCheckDone())
                poll->deleteLater();
        });
        poll->start();
    }
    m_language = m_store->language();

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
    for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        WindowSettings::KeepDialogSize(dialog);
}

TMainForm::~TMainForm()
{
    m_store->setDamageListener({});
}

void TMainForm::createTree()
{
    m_split = new PanelSplitter(this, [this] { toggleSidePanel(); });
    m_split->setObjectName(QStringLiteral("MainSplitter"));
    m_split->setChildrenCollapsible(false);

    RzSizePanel1 = new QWidget(m_split);
    RzSizePanel1->setObjectName(QStringLiteral("RzSizePanel1"));
    RzSizePanel1->setMinimumWidth(kFoldedPanelWidth);
    RzSizePanel1->setMaximumWidth(kMaxPanelWidth);
    auto* panelLayout = new QVBoxLayout(RzSizePanel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    mtree = new QTreeWidget(RzSizePanel1);
    mtree->setObjectName(QStringLiteral("mtree"));
    mtree->header()->hide();
    mtree->setSelectionBehavior(QAbstractItemView::SelectRows);
    mtree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mtree->setContextMenuPolicy(Qt::CustomContextMenu);
    mtree->setMinimumWidth(0);
    mtree->viewport()->installEventFilter(this);
    panelLayout->addWidget(mtree);

    m_mdi = new QMdiArea(m_split);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    m_split->addWidget(RzSizePanel1);
    m_split->addWidget(m_mdi);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({kInitialPanelWidth, 927 - kInitialPanelWidth});
    setCentralWidget(m_split);

    connect(mtree, &QTreeWidget::customContextMenuRequested, this, &TMainForm::treeContextMenu);
    connect(mtree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) { treeDoubleClicked(n); });
    connect(mtree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { treeClicked(n); });
    connect(mtree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { fillPageNodes(n); });
}

void TMainForm::toggleSidePanel()
{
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

void TMainForm::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("RzStatusBar1"));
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
    RzStatusPane1 = pane("RzStatusPane1", 200, false, 1);
    // Its text is the received bytes, as long as the line makes it: the pane takes the room the bar
    // gives it and never widens the window.
    RzStatusPane1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    comcap = pane("comcap", 140, true, 0);
    RzStatusPane2 = pane("RzStatusPane2", 120, true, 0);
    sendprogress = pane("sendprogress", 90, false, 0);
    sendprogress->hide();
    sucstates = pane("sucstates", 70, false, 0);
    loosstates = pane("loosstates", 70, false, 0);
    RzClockStatus1 = pane("RzClockStatus1", 140, false, 0);

    auto* clock = new QTimer(this);
    clock->setObjectName(QStringLiteral("ClockTimer"));
    const auto tick = [this] {
        RzClockStatus1->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    };
    connect(clock, &QTimer::timeout, this, tick);
    tick();
    clock->start(1000);

    sendstatt = new QTimer(this);
    sendstatt->setObjectName(QStringLiteral("sendstatt"));
    sendstatt->setInterval(100);
}

void TMainForm::createHintBubble()
{
    RzPanel1 = new QFrame(centralWidget());
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setFrameShape(QFrame::Box);
    RzPanel1->setStyleSheet(QStringLiteral("QFrame#RzPanel1 { background: #ffffe1; border: 1px solid #808080; }"));
    auto* layout = new QVBoxLayout(RzPanel1);
    layout->setContentsMargins(8, 6, 8, 6);
    RzPanel1Text = new QLabel(RzPanel1);
    RzPanel1Text->setObjectName(QStringLiteral("RzPanel1Text"));
    layout->addWidget(RzPanel1Text);
    RzPanel1->hide();
    RzPanel1->installEventFilter(this);
    RzPanel1Text->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, RzPanel1, &QWidget::hide);
}

void TMainForm::ShowHintBubble(const QString& text, int left, int top)
{
    RzPanel1Text->setText(text);
    RzPanel1->adjustSize();
    RzPanel1->move(left, top);
    RzPanel1->show();
    RzPanel1->raise();
    Timer1->start();
}

void TMainForm::createCardDetails()
{
    RzPanel10 = new QFrame(RzSizePanel1);
    RzPanel10->setObjectName(QStringLiteral("RzPanel10"));
    auto* layout = new QVBoxLayout(RzPanel10);
    for (const char* name : {"cname", "cwidth", "cheight", "coe", "ccolor"}) {
        auto* l = new QLabel(RzPanel10);
        l->setObjectName(QString::fromUtf8(name));
        layout->addWidget(l);
    }
    RzSizePanel1->layout()->addWidget(RzPanel10);
    RzPanel10->hide();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == RzPanel1 || watched == RzPanel1Text)) {
        Timer1->stop();
        RzPanel1->hide();
        return true;
    }
    if (event->type() == QEvent::ToolTip && watched == mtree->viewport())
        return showCutCaption(static_cast<QHelpEvent*>(event));
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == RzStatusPane1) {
            RzStatusPane1->clear();
            return true;
        }
        if (watched == RzStatusPane2 || watched == sucstates || watched == loosstates) {
            for (QLabel* l : {RzStatusPane2, sucstates, loosstates}) {
                l->clear();
                l->setProperty("Tag", 0);
            }
            return true;
        }
        if (watched == comcap) {
            if (QAction* a = command(QStringLiteral("串口通讯设置")); a && a->isEnabled())
                a->trigger();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::showCutCaption(QHelpEvent* event)
{
    QTreeWidgetItem* node = mtree->itemAt(event->pos());
    // Program nodes carry a tooltip of their own, with their whole text.
    if (!node || !node->toolTip(0).isEmpty())
        return false;
    // Any other caption cut off by the panel's edge shows whole in the tooltip.
    const QRect cell = mtree->visualItemRect(node);
    const int margin = 2 * (mtree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, mtree) + 1);
    if (mtree->fontMetrics().horizontalAdvance(node->text(0)) + margin > cell.width())
        QToolTip::showText(event->globalPos(), node->text(0), mtree->viewport(), cell);
    else
        QToolTip::hideText();
    return true;
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    emit firstShowing();
    const QString column = LanguageColumn(m_language);
    if (!column.isEmpty()) {
        setLanguageTicks();
        ApplyLanguage(column);
    }
    BuildTree();
    mtree->setFocus();
    // Now that the window has its frame, a remembered size larger than this screen is fitted.
    if (m_restoredGeometry)
        QTimer::singleShot(0, this, [this] { WindowSettings::FitIntoScreen(this); });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Each editor may ask to save; one that stays open keeps the application open.
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    WindowSettings::SaveMainWindow(this, m_split);
    event->accept();
}

void TMainForm::adoptForm(QWidget* form)
{
    Q_ASSERT(!form->objectName().isEmpty());
    const Qt::WindowFlags flags = form->windowFlags() | (form->isWindow() ? Qt::WindowFlags() : Qt::Window);
    form->setParent(this, flags);
    if (auto* dialog = qobject_cast<QDialog*>(form))
        WindowSettings::KeepDialogSize(dialog);
    if (m_shown)
        applyLanguage(LanguageColumn(m_language), form->objectName());
}

QWidget* TMainForm::form(const QString& name) const
{
    return findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

bool TMainForm::AskAccessCode()
{
    passwdf->Tag = -1;
    passwdf->RzEdit1->clear();
    passwdf->exec();
    return passwdf->Tag == 1;
}

void TMainForm::showAbout()
{
    AboutBox->exec();
}

void TMainForm::setEditorFactory(EditorKind kind, EditorFactory factory)
{
    if (factory)
        m_editors.insert(int(kind), std::move(factory));
    else
        m_editors.remove(int(kind));
    updateEditorCommands();
}

void TMainForm::updateEditorCommands()
{
    command(QStringLiteral("BtnNew"))->setEnabled(hasEditor(EditorKind::Text));
    command(QStringLiteral("BtnViewIcons"))->setEnabled(hasEditor(EditorKind::RichText));
    // The picture commands stay off the toolbar until their windows exist.
    for (const auto& [name, kind] :
         {std::pair{"BtnInsertImage", EditorKind::Image}, std::pair{"BtnGif1", EditorKind::Gif}}) {
        QAction* a = command(QString::fromLatin1(name));
        a->setEnabled(hasEditor(kind));
        a->setVisible(hasEditor(kind));
    }
}

QWidget* TMainForm::OpenEditor(EditorKind kind, const EditorOpenArgs& args)
{
    const auto factory = m_editors.constFind(int(kind));
    if (factory == m_editors.constEnd())
        return nullptr;
    QWidget* editor = (*factory)(*this, args);
    if (!editor)
        return nullptr;
    editor->setProperty("Tag", args.mode == 0 ? -1 : args.programId);
    editor->setProperty("card", args.cardId);
    // An editor that loaded its program already carries the program's own caption.
    if (editor->windowTitle().isEmpty())
        editor->setWindowTitle(args.caption);
    QMdiSubWindow* sub = m_mdi->addSubWindow(editor);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The drawing of the command that opens this kind of window, not the style's stand-in logo.
    static const QHash<int, QString> openers = {{int(EditorKind::Text), QStringLiteral("BtnNew")},
                                                {int(EditorKind::RichText), QStringLiteral("BtnViewIcons")},
                                                {int(EditorKind::Image), QStringLiteral("BtnInsertImage")},
                                                {int(EditorKind::Gif), QStringLiteral("BtnGif1")}};
    if (QAction* opener = command(openers.value(int(kind))))
        sub->setWindowIcon(opener->icon());
    // An editor opens at the size it asks for, but never larger than the area it opens in.
    sub->resize(sub->sizeHint().boundedTo(m_mdi->viewport()->size()));
    TranslateWindowMenu(sub);
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    return editor;
}

QWidget* TMainForm::FindEditorWindow(int programId) const
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        QWidget* editor = sub->widget();
        bool ok = false;
        if (editor && editor->property("Tag").toInt(&ok) == programId && ok)
            return editor;
    }
    return nullptr;
}

void TMainForm::tileMdi(Qt::Orientation orientation)
{
    QList<QMdiSubWindow*> windows;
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
            windows[i]->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int w = area.width() / n;
            windows[i]->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
    }
}

} // namespace qv
