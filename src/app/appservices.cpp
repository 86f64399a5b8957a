#include "appservices.h"
#include "actionnames.h"

#include "admin/cardpanel.h"
#include "admin/payloads.h"
#include "admin/ui/screenparametersdialog.h"
#include "app/brightnesscommands.h"
#include "app/clockcommands.h"
#include "app/mainform.h"
#include "app/panelcheck.h"
#include "app/powercommands.h"
#include "app/usbcommands.h"
#include "app/programslotcommands.h"
#include "card/ui/virtualscreen.h"
#include "card/virtualcardtransport.h"
#include "editors/ui/gifeditor.h"
#include "editors/ui/imageeditor.h"
#include "editors/ui/richeditor.h"
#include "editors/ui/texteditor.h"
#include "encode/dotmatrix.h"
#include "encode/ledview.h"
#include "encode/programstream.h"
#include "encode/ui/previewform.h"
#include "link/link.h"
#include "link/ports.h"
#include "link/replydispatcher.h"
#include "link/screencontrol.h"
#include "link/transferservice.h"
#include "link/ui/sendallform.h"
#include "link/ui/communicationdialog.h"
#include "link/ui/terminalwindow.h"
#include "link/updatethrottle.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QTreeWidgetItem>

namespace qv {

namespace {
// How long the main window's own commands wait for the card's reply.
constexpr int kMainCommandReplyMs = 3000;
} // namespace

AppServices::AppServices(MainWindow& main) : QObject(&main), m_main(main)
{
    // The virtual card is offered as a port like any other.
    InstallVirtualCard();
    m_link = new Link(this);
    // What the card on the line says of its panel is kept from the first read-back on (the probe's
    // included), for the check before each send.
    CardPanelWatch::of(m_link);
    // The application waits out late answers another process left word of, and leaves its own.
    m_link->keepLateAnswersIn(main.store());
    m_terminal = new TerminalWindow(m_link, &main);
    main.adoptForm(m_terminal);
    m_communicationDialog = new CommunicationDialog(main.store(), m_link, &main);
    main.adoptForm(m_communicationDialog);
    WireProgramSlots(*this);
    WireClock(*this);
    m_transfers = new TransferService(main.store(), this);
    m_preview = new PreviewWindow(&main);
    main.adoptForm(m_preview);
    m_screenParametersDialog = new ScreenParametersDialog(main.store(), m_link, main.language(), &main);
    main.adoptForm(m_screenParametersDialog);
    m_sendDialog = new SendProgramsDialog(main.store(), m_transfers, main.language(), &main);
    m_sendDialog->setSendCheck([this](int cardId) { return confirmCardPanel(cardId); });
    main.adoptForm(m_sendDialog);
    WireBrightness(*this);
    wireEditors();
    wireTransfer();
    wireLink();
    wireScreenParams();
    WirePowerAndAlarm(*this);
    WireUsbExport(*this);
    applyLanguage(main.language());
    connect(&main, &MainWindow::languageChanged, this, &AppServices::applyLanguage);
}

void AppServices::applyLanguage(int language)
{
    // Every window the services own follows the operator's choice at once; the main window has
    // applied its table and its own texts before it tells.
    m_link->setLanguage(language);
    m_transfers->language = language;
    m_communicationDialog->setLanguage(language);
    m_screenParametersDialog->setLanguage(language);
    m_terminal->setLanguage(language);
    m_preview->setLanguage(language);
    m_sendDialog->setLanguage(language);
    m_screen->setLanguage(language);
    // The transfer pane says its last result again in the new language, unless something else
    // has been shown there since.
    if (!m_replyPaneKept.isEmpty() && m_main.replyPane->text() == m_replyPaneShown)
        showKeptText(m_replyPaneKept);
}

void AppServices::showKeptText(const QString& name)
{
    m_replyPaneKept = name;
    m_replyPaneShown = m_main.keptText(name);
    m_main.replyPane->setText(m_replyPaneShown);
}

AppServices::~AppServices() = default;

ProjectStore* AppServices::store() const
{
    return m_main.store();
}
QString AppServices::textProgramWord() const
{
    return m_main.TextProgramWord();
}

namespace {

// Both editors open the same way: for a stored program or a new one on the selected card, their
// window's tag following the program after its first save, their texts following the language.
template <typename Editor> QWidget* OpenEditor(EditorHost* host, MainWindow& main, const EditorOpenArgs& args)
{
    auto* editor = new Editor(host, main.language());
    editor->cardNameLabel->setText(args.cardName);
    editor->cardNameLabel->setProperty("Tag", args.cardId);
    editor->numberLabel->setProperty("Tag", args.programId);
    if (args.mode == 1)
        editor->LoadProgram(args.programId);
    else
        editor->OpenNew(args.cardId, args.cardName);
    QObject::connect(editor, &Editor::captionChanged, editor,
                     [editor](const QString&) { editor->setProperty("Tag", editor->programId()); });
    QObject::connect(&main, &MainWindow::languageChanged, editor, &Editor::setLanguage);
    return editor;
}

} // namespace

void AppServices::wireEditors()
{
    m_main.setEditorFactory(EditorKind::Text, [this](MainWindow& main, const EditorOpenArgs& args) {
        return OpenEditor<TextProgramWindow>(this, main, args);
    });
    m_main.setEditorFactory(EditorKind::RichText, [this](MainWindow& main, const EditorOpenArgs& args) {
        return OpenEditor<RichProgramWindow>(this, main, args);
    });
    m_main.setEditorFactory(EditorKind::Image, [this](MainWindow& main, const EditorOpenArgs& args) {
        QWidget* editor = OpenEditor<ImageProgramWindow>(this, main, args);
        // A new picture is named after its card at once; a loaded one carries its program's name.
        if (args.mode == 0)
            editor->setWindowTitle(args.caption);
        return editor;
    });
    // The GIF window always starts a new program, named after its card.
    m_main.setEditorFactory(EditorKind::Gif, [this](MainWindow& main, const EditorOpenArgs& args) {
        auto* editor = new GifFramesWindow(this, main.language());
        editor->cardNameLabel->setProperty("Tag", args.cardId);
        editor->numberLabel->setProperty("Tag", -1);
        editor->OpenNew(args.cardId, args.cardName);
        editor->setWindowTitle(args.caption);
        QObject::connect(&main, &MainWindow::languageChanged, editor, &GifFramesWindow::setLanguage);
        return static_cast<QWidget*>(editor);
    });
    // A deleted card takes its windows along, without each asking to save into a card that is gone.
    QObject::connect(&m_main, &MainWindow::cardDeleted, &m_main, [this](int cardId) {
        for (QMdiSubWindow* sub : m_main.mdiArea()->subWindowList()) {
            QWidget* w = sub->widget();
            if (auto* text = qobject_cast<TextProgramWindow*>(w); text && text->cardId() == cardId)
                text->programDeleted();
            else if (auto* rich = qobject_cast<RichProgramWindow*>(w); rich && rich->cardId() == cardId)
                rich->programDeleted();
            else if (auto* image = qobject_cast<ImageProgramWindow*>(w); image && image->cardId() == cardId)
                image->programDeleted();
            else if (auto* gif = qobject_cast<GifFramesWindow*>(w); gif && gif->cardId() == cardId)
                gif->cardDeleted();
        }
    });
}

void AppServices::programSaved(int cardId, int programId)
{
    const auto row = store()->program(programId);
    if (!row)
        return;
    m_main.showProgramNode(cardId, programId, row->name, row->item, row->frame, row->filetype);
}

void AppServices::runCommand(CommandJob* job)
{
    // The card's reply shows in the reply pane, through the dispatcher; the job only keeps the
    // command in line with every other conversation on the port.
    connect(job, &CardJob::finished, job, &QObject::deleteLater);
    if (!m_link->jobs()->run(job))
        job->deleteLater();
}

bool AppServices::confirmCardPanel(int cardId)
{
    if (!ConfirmCardPanel(&m_main, m_link, store(), cardId, m_main.language()))
        return false;
    // Writing the parameters makes the store forget what the card held.
    m_main.refreshSentMarks(cardId);
    return true;
}

void AppServices::sendProgram(int programId)
{
    const auto program = store()->program(programId);
    if (program && !confirmCardPanel(program->cardId))
        return;
    QString error;
    m_main.replyPane->clear();
    if (!m_transfers->sendProgram(programId, &error) && !error.isEmpty())
        Messages::information(&m_main, error);
}

void AppServices::showPreview(const QList<QImage>& pages, QChar effect, int speed, int stay, int cardId, int threshold)
{
    const auto geometry = ReadCardGeometry(*store(), cardId);
    const bool twoColour = geometry && geometry->twoColour();
    m_preview->setLedConverter([threshold, twoColour](const QImage& page) {
        const QByteArray planes = BitmapToDots(page, threshold, twoColour);
        return planes.isEmpty() ? QImage() : LitPageFromPlanes(planes, page.width(), page.height(), twoColour);
    });
    m_preview->play(pages, effect, speed, stay);
}

void AppServices::wireTransfer()
{
    m_transfers->attach(*m_link);
    connect(m_transfers, &TransferService::transferStarted, this, &AppServices::trackProgress);
    // The tree's marks follow what the cards acknowledge, and what the screen-parameter dialog
    // (geometry written, card cleared) makes the store forget.
    connect(m_transfers, &TransferService::blocksRecorded, &m_main, [this](int cardId) {
        m_main.refreshSentMarks(cardId);
    });
    connect(m_screenParametersDialog, &QDialog::finished, &m_main, [this] { m_main.refreshSentMarks(); });

    connect(m_sendDialog, &SendProgramsDialog::statusReset, this, [this] {
        for (QLabel* pane : {m_main.replyPane, m_main.okCountPane, m_main.lostCountPane})
            pane->clear();
    });
    // A double-click on one of the three panes zeroes the counts (the window clears the panes).
    for (QLabel* pane : {m_main.replyPane, m_main.okCountPane, m_main.lostCountPane})
        pane->installEventFilter(this);

    if (QAction* a = m_main.command(action::SendProgram)) {
        connect(a, &QAction::triggered, this, &AppServices::sendSelectedProgram);
        a->setEnabled(true);
    }
    if (QAction* a = m_main.command(action::SendAllPrograms)) {
        connect(a, &QAction::triggered, this, &AppServices::sendAllPrograms);
        a->setEnabled(true);
    }
    // The panes follow the transfers' ends and resets as they happen.
    connect(m_transfers, &TransferService::statusChanged, this, &AppServices::showTransferStatus);
    showTransferStatus();
}

bool AppServices::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_main.receivedPane)
        m_link->clearReceivedTrace();
    // A double-click on a transfer pane zeroes the counts behind all three.
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == m_main.replyPane || watched == m_main.okCountPane || watched == m_main.lostCountPane))
        m_transfers->resetStatus();
    return QObject::eventFilter(watched, event);
}

void AppServices::wireLink()
{
    connect(&m_main, &MainWindow::firstShowing, this, &AppServices::openPortAtStart);
    QLabel* portPane = m_main.portPane;
    // The pane's colour tells the port's state: green only once a card has answered on it, dark
    // yellow while it is open but no card has answered (a UART opens whether or not anything is
    // connected), grey closed (never opened, or closed by a failed open), red lost while in use.
    // A double-click leads to reconnecting.
    auto paint = [this, portPane](const QString& state) {
        portPane->setProperty("portState", state);
        portPane->setStyleSheet(state == u"answered" ? QStringLiteral("color: darkgreen;")
                                : state == u"open"   ? QStringLiteral("color: #8a6d00;")
                                : state == u"lost"   ? QStringLiteral("color: white; background: red;")
                                                     : QStringLiteral("color: gray;"));
        const QString text = m_link->portCaption();
        portPane->setText(state == u"open" ? UiText("port.noAnswerYet", m_link->language()).arg(text) : text);
    };
    paint(QStringLiteral("closed"));
    connect(m_link, &Link::portCaptionChanged, portPane,
            [portPane, paint] { paint(portPane->property("portState").toString()); });
    connect(m_link, &Link::portOpened, portPane, [paint] { paint(QStringLiteral("open")); });
    connect(m_link, &Link::firstAnswer, portPane, [paint] { paint(QStringLiteral("answered")); });
    connect(m_link, &Link::portClosed, portPane, [paint] { paint(QStringLiteral("closed")); });
    connect(m_link, &Link::portFailed, portPane, [this, paint](const QString& port, const QString& reason) {
        paint(QStringLiteral("lost"));
        m_link->setPortCaption([port, reason](int language) { return PortLostText(language, port, reason); });
        // A reply shown there came from a card the application can no longer reach.
        if (m_replyPaneKept == u"ReplyText" && m_main.replyPane->text() == m_replyPaneShown)
            m_main.replyPane->clear();
    });
    // The pane follows the received bytes a few times a second and shows the newest that fit: the
    // trace is kilobytes long, and neither its length nor a flooding line may hold up the window.
    QLabel* received = m_main.receivedPane;
    auto* paneUpdate = new UpdateThrottle(
        kLineViewUpdateMs,
        [this, received] {
            received->setText(received->fontMetrics().elidedText(m_link->receivedTrace(), Qt::ElideLeft,
                                                                 received->contentsRect().width()));
        },
        received);
    connect(m_link, &Link::receivedTraceChanged, paneUpdate, [paneUpdate] { paneUpdate->request(); });
    connect(m_link->dispatcher(), &ReplyDispatcher::replyTextRequested, this,
            [this] { showKeptText(QStringLiteral("ReplyText")); });
    m_main.receivedPane->installEventFilter(this);

    auto enable = [this](const QString& name, auto&& slot) {
        QAction* a = m_main.command(name);
        if (!a)
            return;
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    enable(action::CommunicationSettings, [this] { m_communicationDialog->showSettings(); });
    enable(action::Terminal, [this] {
        m_terminal->show();
        m_terminal->raise();
    });
    // The probe is offered from the toolbar too.
    enable(action::FindCard, [this] { m_communicationDialog->findCard(); });
    if (QAction* search = m_main.command(action::FindCard))
        search->setVisible(true);
    enable(action::ScreenOn, [this] {
        m_main.replyPane->clear();
        runCommand(new ScreenControlJob(m_link, cmd::Screen::On, kMainCommandReplyMs, this));
    });
    enable(action::ScreenOff, [this] {
        m_main.replyPane->clear();
        runCommand(new ScreenControlJob(m_link, cmd::Screen::Off, kMainCommandReplyMs, this));
    });
    // Both interrupt what the sign shows (a restart) or wipe it (every program gone): ask first.
    enable(action::RestartCard, [this] {
        if (Messages::question(&m_main, UiText("main.restartQuestion", m_main.language())) != QMessageBox::Ok)
            return;
        runCommand(new ScreenControlJob(m_link, cmd::Screen::Restart, kMainCommandReplyMs, this));
    });
    enable(action::ClearCard, [this] {
        if (Messages::question(&m_main, UiText("main.clearQuestion", m_main.language())) != QMessageBox::Ok)
            return;
        // The port may lead to any card of the project: none of them is known to hold anything.
        store()->clearSentBlocks(-1);
        m_main.refreshSentMarks();
        runCommand(new CommandJob(m_link, cmd::ClearAllSlots(), 'D', kMainCommandReplyMs, this));
    });

    // The virtual card's screen: shown whenever the link opens the virtual card, and from the
    // "窗口" menu while the virtual card is the open port (with a real card it would show a picture
    // that is not on any panel).
    m_screen = new VirtualScreenWindow(SharedVirtualCard(), &m_main);
    m_screen->setWindowFlag(Qt::Window);
    QAction* item = m_main.command(action::VirtualDisplay);
    connect(item, &QAction::triggered, this, &AppServices::showVirtualScreen);
    connect(m_link, &Link::portOpened, this, [this, item](const QString& port, int) {
        item->setEnabled(IsVirtualPort(port));
        // At start-up the port opens while the main window is still being shown: place the
        // display once the main window stands where it will stay, so it is not covered by it.
        if (IsVirtualPort(port))
            QMetaObject::invokeMethod(this, &AppServices::showVirtualScreen, Qt::QueuedConnection);
    });
    connect(m_link, &Link::portClosed, item, [item] { item->setEnabled(false); });
    connect(m_link, &Link::portFailed, item, [item] { item->setEnabled(false); });
}

void AppServices::wireScreenParams()
{
    // The dialog's sending buttons empty the reply pane that the card's confirmation fills again.
    connect(m_screenParametersDialog, &ScreenParametersDialog::replyPaneCleared, m_main.replyPane, &QLabel::clear);
    for (const QString& name : {action::ScreenParametersTool, action::ScreenParameters, action::CardScreenParameters})
        if (QAction* a = m_main.command(name)) {
            connect(a, &QAction::triggered, this, &AppServices::openScreenParameters);
            a->setEnabled(true);
        }
}

void AppServices::openScreenParameters()
{
    // With nothing selected there is no card to open, and the code is not asked.
    const auto card = [this]() -> QTreeWidgetItem* {
        QTreeWidgetItem* node = m_main.selectedCardNode();
        return node && MainWindow::nodeKind(node) == MainWindow::CardNode ? node : nullptr;
    };
    if (!card() || !m_main.AskAccessCode())
        return;
    // The tree may have changed while the code was asked.
    if (QTreeWidgetItem* node = card())
        m_screenParametersDialog->openFor(MainWindow::nodeId(node), node->text(0));
}

void AppServices::showVirtualScreen()
{
    m_screen->showBeside(&m_main);
}

void AppServices::openPortAtStart()
{
    OpenPortAtStartup(&m_main, m_link, store(), m_communicationDialog);
}

void AppServices::trackProgress(ProgramTransferJob* job)
{
    // Every send shows its progress in a pane of its own: the received-bytes pane changes with
    // every acknowledgement and would overwrite it at once.
    if (job->blockCount() == 0)
        return;
    QLabel* pane = m_main.sendProgressPane;
    pane->setText(QStringLiteral("0/%1  0%").arg(job->blockCount()));
    pane->show();
    connect(job, &ProgramTransferJob::progress, pane, [pane](int done, int count, qint64, int percent) {
        pane->setText(QStringLiteral("%1/%2  %3%").arg(done).arg(count).arg(percent));
    });
    connect(job, &ProgramTransferJob::finished, pane, [pane] {
        pane->clear();
        pane->hide();
    });
}

void AppServices::sendSelectedProgram()
{
    const int programId = m_main.selectedProgramId();
    if (programId < 0)
        return;
    sendProgram(programId);
}

void AppServices::sendAllPrograms()
{
    const QTreeWidgetItem* card = m_main.selectedCardNode();
    if (!card || MainWindow::nodeKind(card) != MainWindow::CardNode)
        return;
    if (!m_sendDialog->Fill(MainWindow::nodeId(card), m_main.FramesWord()))
        return;
    m_sendDialog->exec();
}

void AppServices::showTransferStatus()
{
    const TransferStatus& status = m_transfers->status();
    if (status.result == TransferStatus::Success)
        showKeptText(QStringLiteral("TransferOkText"));
    else if (status.result == TransferStatus::Failure)
        showKeptText(QStringLiteral("TransferFailText"));
    m_transfers->statusShown();
    m_main.lostCountPane->setText(QStringLiteral("lose: ") + QString::number(status.loseCount));
    m_main.okCountPane->setText(QStringLiteral("ok: ") + QString::number(status.okCount));
}

} // namespace qv
