#include "appservices.h"

#include "admin/cardpanel.h"
#include "admin/payloads.h"
#include "admin/ui/hardset.h"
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
#include "link/transferservice.h"
#include "link/ui/sendallform.h"
#include "link/ui/tcommuf.h"
#include "link/ui/tterm.h"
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

AppServices::AppServices(TMainForm& main) : QObject(&main), m_main(main)
{
    // The virtual card is offered as a port like any other.
    InstallVirtualCard();
    m_link = new Link(this);
    // What the card on the line says of its panel is kept from the first read-back on (the probe's
    // included), for the check before each send.
    CardPanelWatch::of(m_link);
    // The application waits out late answers another process left word of, and leaves its own.
    m_link->keepLateAnswersIn(main.store());
    m_term = new Tterm(m_link, &main);
    main.adoptForm(m_term);
    m_commu = new Tcommuf(main.store(), m_link, &main);
    main.adoptForm(m_commu);
    WireProgramSlots(*this);
    WireClock(*this);
    m_transfers = new TransferService(main.store(), this);
    m_preview = new Tpreviewf(&main);
    main.adoptForm(m_preview);
    m_hardset = new Thardsetf(main.store(), m_link, main.language(), &main);
    main.adoptForm(m_hardset);
    m_sendall = new Tsendallf(main.store(), m_transfers, main.language(), &main);
    m_sendall->setSendCheck([this](int cardId) { return confirmCardPanel(cardId); });
    main.adoptForm(m_sendall);
    WireBrightness(*this);
    wireEditors();
    wireTransfer();
    wireLink();
    wireScreenParams();
    WirePowerAndAlarm(*this);
    WireUsbExport(*this);
    applyLanguage(main.language());
    connect(&main, &TMainForm::languageChanged, this, &AppServices::applyLanguage);
}

void AppServices::applyLanguage(int language)
{
    // Every window the services own follows the operator's choice at once; the main window has
    // applied its table and its own texts before it tells.
    m_link->setLanguage(language);
    m_transfers->language = language;
    m_commu->setLanguage(language);
    m_hardset->setLanguage(language);
    m_term->setLanguage(language);
    m_preview->setLanguage(language);
    m_sendall->setLanguage(language);
    m_screen->setLanguage(language);
    // The transfer pane says its last result again in the new language, unless something else
    // has been shown there since.
    if (!m_pane2Kept.isEmpty() && m_main.RzStatusPane2->text() == m_pane2Shown)
        showKeptText(m_pane2Kept);
}

void AppServices::showKeptText(const QString& name)
{
    m_pane2Kept = name;
    m_pane2Shown = m_main.keptText(name);
    m_main.RzStatusPane2->setText(m_pane2Shown);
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
template <typename Editor> QWidget* OpenEditor(EditorHost* host, TMainForm& main, const EditorOpenArgs& args)
{
    auto* editor = new Editor(host, main.language());
    editor->ncard->setText(args.cardName);
    editor->ncard->setProperty("Tag", args.cardId);
    editor->itno->setProperty("Tag", args.programId);
    if (args.mode == 1)
        editor->LoadProgram(args.programId);
    else
        editor->OpenNew(args.cardId, args.cardName);
    QObject::connect(editor, &Editor::captionChanged, editor,
                     [editor](const QString&) { editor->setProperty("Tag", editor->Tag()); });
    QObject::connect(&main, &TMainForm::languageChanged, editor, &Editor::setLanguage);
    return editor;
}

} // namespace

void AppServices::wireEditors()
{
    m_main.setEditorFactory(EditorKind::Text, [this](TMainForm& main, const EditorOpenArgs& args) {
        return OpenEditor<TMDIChild>(this, main, args);
    });
    m_main.setEditorFactory(EditorKind::RichText, [this](TMainForm& main, const EditorOpenArgs& args) {
        return OpenEditor<Trtfform>(this, main, args);
    });
    m_main.setEditorFactory(EditorKind::Image, [this](TMainForm& main, const EditorOpenArgs& args) {
        QWidget* editor = OpenEditor<Teimagef>(this, main, args);
        // A new picture is named after its card at once; a loaded one carries its program's name.
        if (args.mode == 0)
            editor->setWindowTitle(args.caption);
        return editor;
    });
    // The GIF window always starts a new program, named after its card.
    m_main.setEditorFactory(EditorKind::Gif, [this](TMainForm& main, const EditorOpenArgs& args) {
        auto* editor = new Tegifform(this, main.language());
        editor->ncard->setProperty("Tag", args.cardId);
        editor->itno->setProperty("Tag", -1);
        editor->OpenNew(args.cardId, args.cardName);
        editor->setWindowTitle(args.caption);
        QObject::connect(&main, &TMainForm::languageChanged, editor, &Tegifform::setLanguage);
        return static_cast<QWidget*>(editor);
    });
    // A deleted card takes its windows along, without each asking to save into a card that is gone.
    QObject::connect(&m_main, &TMainForm::cardDeleted, &m_main, [this](int cardId) {
        for (QMdiSubWindow* sub : m_main.mdiArea()->subWindowList()) {
            QWidget* w = sub->widget();
            if (auto* text = qobject_cast<TMDIChild*>(w); text && text->cardId() == cardId)
                text->programDeleted();
            else if (auto* rich = qobject_cast<Trtfform*>(w); rich && rich->cardId() == cardId)
                rich->programDeleted();
            else if (auto* image = qobject_cast<Teimagef*>(w); image && image->cardId() == cardId)
                image->programDeleted();
            else if (auto* gif = qobject_cast<Tegifform*>(w); gif && gif->cardId() == cardId)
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
    if (program && !confirmCardPanel(program->card))
        return;
    QString error;
    m_main.RzStatusPane2->clear();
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
    connect(m_hardset, &QDialog::finished, &m_main, [this] { m_main.refreshSentMarks(); });

    connect(m_sendall, &Tsendallf::statusReset, this, [this] {
        for (QLabel* pane : {m_main.RzStatusPane2, m_main.sucstates, m_main.loosstates})
            pane->clear();
    });
    // A double-click on one of the three panes zeroes the counts (the window clears the panes).
    for (QLabel* pane : {m_main.RzStatusPane2, m_main.sucstates, m_main.loosstates})
        pane->installEventFilter(this);

    if (QAction* a = m_main.command(QStringLiteral("N26"))) {
        connect(a, &QAction::triggered, this, &AppServices::N26Click);
        a->setEnabled(true);
    }
    if (QAction* a = m_main.command(QStringLiteral("N15"))) {
        connect(a, &QAction::triggered, this, &AppServices::N15Click);
        a->setEnabled(true);
    }
    connect(m_main.sendstatt, &QTimer::timeout, this, &AppServices::sendstattTimer);
    m_main.sendstatt->start();
}

bool AppServices::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_main.RzStatusPane1)
        m_link->clearReceivedTrace();
    // A double-click on a transfer pane zeroes the counts behind all three.
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == m_main.RzStatusPane2 || watched == m_main.sucstates || watched == m_main.loosstates))
        m_transfers->status().reset();
    return QObject::eventFilter(watched, event);
}

void AppServices::wireLink()
{
    connect(&m_main, &TMainForm::firstShowing, this, &AppServices::openPortAtStart);
    QLabel* portPane = m_main.comcap;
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
        const QString text = m_link->comcap();
        portPane->setText(state == u"open" ? UiText("port.noAnswerYet", m_link->language()).arg(text) : text);
    };
    paint(QStringLiteral("closed"));
    connect(m_link, &Link::comcapChanged, portPane,
            [portPane, paint] { paint(portPane->property("portState").toString()); });
    connect(m_link, &Link::portOpened, portPane, [paint] { paint(QStringLiteral("open")); });
    connect(m_link, &Link::firstAnswer, portPane, [paint] { paint(QStringLiteral("answered")); });
    connect(m_link, &Link::portClosed, portPane, [paint] { paint(QStringLiteral("closed")); });
    connect(m_link, &Link::portFailed, portPane, [this, paint](const QString& port, const QString& reason) {
        paint(QStringLiteral("lost"));
        m_link->setComcap([port, reason](int language) { return PortLostText(language, port, reason); });
        // A reply shown there came from a card the application can no longer reach.
        if (m_pane2Kept == u"ReplyText" && m_main.RzStatusPane2->text() == m_pane2Shown)
            m_main.RzStatusPane2->clear();
    });
    // The pane follows the received bytes a few times a second and shows the newest that fit: the
    // trace is kilobytes long, and neither its length nor a flooding line may hold up the window.
    QLabel* received = m_main.RzStatusPane1;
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
    m_main.RzStatusPane1->installEventFilter(this);

    auto enable = [this](const char* name, auto&& slot) {
        QAction* a = m_main.command(QString::fromUtf8(name));
        if (!a)
            return;
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    enable("串口通讯设置", [this] { m_commu->showSettings(); });
    enable("BtnInternet", [this] {
        m_term->show();
        m_term->raise();
    });
    // The probe is offered from the toolbar too.
    enable("BtnSearch", [this] { m_commu->findCard(); });
    if (QAction* search = m_main.command(QStringLiteral("BtnSearch")))
        search->setVisible(true);
    enable("N11", [this] {
        m_main.RzStatusPane2->clear();
        m_link->send(cmd::ScreenControl(cmd::Screen::On));
    });
    enable("N12", [this] {
        m_main.RzStatusPane2->clear();
        m_link->send(cmd::ScreenControl(cmd::Screen::Off));
    });
    // Both interrupt what the sign shows (a restart) or wipe it (every program gone): ask first.
    enable("N13", [this] {
        if (Messages::question(&m_main, UiText("main.restartQuestion", m_main.language())) != QMessageBox::Ok)
            return;
        m_link->send(cmd::ScreenControl(cmd::Screen::Restart));
    });
    enable("删除消息", [this] {
        if (Messages::question(&m_main, UiText("main.clearQuestion", m_main.language())) != QMessageBox::Ok)
            return;
        // The port may lead to any card of the project: none of them is known to hold anything.
        store()->clearSentBlocks(-1);
        m_main.refreshSentMarks();
        m_link->send(cmd::ClearAllSlots());
    });

    // The virtual card's screen: shown whenever the link opens the virtual card, and from the
    // "窗口" menu while the virtual card is the open port (with a real card it would show a picture
    // that is not on any panel).
    m_screen = new TVirtualScreen(SharedVirtualCard(), &m_main);
    m_screen->setWindowFlag(Qt::Window);
    QAction* item = m_main.command(QStringLiteral("WindowVirtualScreenItem"));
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
    connect(m_hardset, &Thardsetf::replyPaneCleared, m_main.RzStatusPane2, &QLabel::clear);
    for (const char* name : {"BtnUtilities", "N1", "N14"})
        if (QAction* a = m_main.command(QString::fromUtf8(name))) {
            connect(a, &QAction::triggered, this, &AppServices::N14Click);
            a->setEnabled(true);
        }
}

void AppServices::N14Click()
{
    // With nothing selected there is no card to open, and the code is not asked.
    const auto card = [this]() -> QTreeWidgetItem* {
        QTreeWidgetItem* node = m_main.selectedCardNode();
        return node && TMainForm::nodeKind(node) == TMainForm::CardNode ? node : nullptr;
    };
    if (!card() || !m_main.AskAccessCode())
        return;
    // The tree may have changed while the code was asked.
    if (QTreeWidgetItem* node = card())
        m_hardset->openFor(TMainForm::nodeId(node), node->text(0));
}

void AppServices::showVirtualScreen()
{
    m_screen->showBeside(&m_main);
}

void AppServices::openPortAtStart()
{
    OpenPortAtStartup(&m_main, m_link, store(), m_commu);
}

void AppServices::trackProgress(SendRVFThread* job)
{
    // Every send shows its progress in a pane of its own: the received-bytes pane changes with
    // every acknowledgement and would overwrite it at once.
    if (job->blockCount() == 0)
        return;
    QLabel* pane = m_main.sendprogress;
    pane->setText(QStringLiteral("0/%1  0%").arg(job->blockCount()));
    pane->show();
    connect(job, &SendRVFThread::progress, pane, [pane](int done, int count, qint64, int percent) {
        pane->setText(QStringLiteral("%1/%2  %3%").arg(done).arg(count).arg(percent));
    });
    connect(job, &SendRVFThread::finished, pane, [pane] {
        pane->clear();
        pane->hide();
    });
}

void AppServices::N26Click()
{
    const int programId = m_main.selectedProgramId();
    if (programId < 0)
        return;
    sendProgram(programId);
}

void AppServices::N15Click()
{
    const QTreeWidgetItem* card = m_main.selectedCardNode();
    if (!card || TMainForm::nodeKind(card) != TMainForm::CardNode)
        return;
    if (!m_sendall->Fill(TMainForm::nodeId(card), m_main.FramesWord()))
        return;
    m_sendall->exec();
}

void AppServices::sendstattTimer()
{
    TransferStatus& status = m_transfers->status();
    if (status.result == TransferStatus::Success)
        showKeptText(QStringLiteral("TransferOkText"));
    else if (status.result == TransferStatus::Failure)
        showKeptText(QStringLiteral("TransferFailText"));
    status.result = TransferStatus::None;
    m_main.loosstates->setText(QStringLiteral("lose: ") + QString::number(status.loseCount));
    m_main.sucstates->setText(QStringLiteral("ok: ") + QString::number(status.okCount));
}

} // namespace qv
