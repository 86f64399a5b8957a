/*
 * Shows one card's programs as a checked list, each marked with how it stands against what the
 * card last acknowledged, and sends the ticked ones as one stream through the transfer service.
 * Fill builds the list and stores each node's program id and plain tooltip in item data;
 * checkChanged, remark and checkedStream all read them back from there. During a send the tree and
 * send button are disabled, the job's progress signal feeds m_progress and m_bytesLeft, and a 100
 * ms timer copies the percent into the bar. The finished signal re-marks the nodes and reports,
 * and the controls come back only when that report is posted.
 */
#include "sendallform.h"

#include "encode/programstream.h"
#include "encode/textscreens.h"
#include "link/link.h"
#include "link/transferservice.h"
#include "store/languagetable.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/sentmark.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {
// A node's tooltip without its mark's line, to mark it again after a send.
constexpr int kPlainTipRole = Qt::UserRole + 1;
} // namespace

SendProgramsDialog::SendProgramsDialog(ProjectStore* store, TransferService* transfers, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_transfers(transfers), m_language(language)
{
    setObjectName(QStringLiteral("Tsendallf"));
    auto* layout = new QVBoxLayout(this);
    programTree = new QTreeWidget(this);
    programTree->setObjectName(QStringLiteral("RzCheckTree1"));
    programTree->setHeaderHidden(true);
    programTree->setRootIsDecorated(false);
    layout->addWidget(programTree);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, focusing a button does not make it the dialog's default, so Return
        // does not press it.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    selectAllButton = button("RzBitBtn2");
    selectNoneButton = button("RzBitBtn3");
    changedButton = button("changedButton");
    sendButton = button("RzBitBtn4");
    layout->addLayout(buttons);

    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setValue(0);
    layout->addWidget(progress);
    estimate = new QLabel(this);
    estimate->setObjectName(QStringLiteral("estimate"));
    layout->addWidget(estimate);

    // The bar is refreshed from m_progress on this timer rather than on each progress signal; the
    // timer runs for the dialog's whole life, so between sends it just rewrites the last value.
    progressTimer = new QTimer(this);
    progressTimer->setObjectName(QStringLiteral("Timer1"));
    progressTimer->setInterval(100);
    connect(progressTimer, &QTimer::timeout, this, [this] { progress->setValue(m_progress); });
    progressTimer->start();

    connect(selectAllButton, &QPushButton::clicked, this, [this] { setChecked(true); });
    connect(selectNoneButton, &QPushButton::clicked, this, [this] { setChecked(false); });
    connect(changedButton, &QPushButton::clicked, this, &SendProgramsDialog::checkChanged);
    connect(sendButton, &QPushButton::clicked, this, &SendProgramsDialog::sendClicked);
    resize(360, 400);
    setLanguage(language);
}

void SendProgramsDialog::setLanguage(int language)
{
    m_language = language;
    setWindowTitle(UiText("sendall.title", language));
    selectAllButton->setText(UiText("sendall.all", language));
    selectNoneButton->setText(UiText("sendall.none", language));
    sendButton->setText(UiText("sendall.send", language));
    changedButton->setText(UiText("sendall.changed", language));
    changedButton->setToolTip(UiText("sendall.changedTip", language));
}

bool SendProgramsDialog::Fill(int cardId, const QString& framesWord)
{
    const QList<ProgramRow> programs = m_store->programsOfCard(cardId);
    // A card with no programs leaves the dialog as it was, including m_cardId and the previous
    // list.
    if (programs.isEmpty())
        return false;
    // Set only after the card proved to have programs; checkChanged, remark and every send use it.
    m_cardId = cardId;
    programTree->clear();
    const auto card = m_store->cardGeometry(cardId);
    const QList<SentBlock> held = m_store->sentBlocks(cardId);
    for (const ProgramRow& p : programs) {
        // The caption the card tree shows: screens for a text program, and the start of its text.
        const ProgramCaptionParts shown = ShownProgram(p, card ? card->width : 0, card ? card->height : 0);
        auto* node = new QTreeWidgetItem(
            programTree, QStringList(ProgramNodeCaption(p.name, p.item, shown.pages, framesWord, shown.text)));
        // Marked as the card tree marks it.
        const QString tip = ProgramNodeToolTip(p.name, p.item, shown.pages, framesWord, shown.text);
        MarkSentState(node, tip,
                      ProgramSentState(*m_store, ProgramBrief{p.id, p.name, p.frame, p.item, p.filetype}, held),
                      m_language);
        // The program id in UserRole is how every later pass reaches the program in the store,
        // rather than by row position.
        node->setData(0, Qt::UserRole, p.id);
        node->setData(0, kPlainTipRole, tip);
        node->setCheckState(0, Qt::Checked);
    }
    m_progress = 0;
    progress->setValue(0);
    estimate->clear();
    return true;
}

void SendProgramsDialog::setChecked(bool checked)
{
    for (int i = 0; i < programTree->topLevelItemCount(); ++i)
        programTree->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void SendProgramsDialog::checkChanged()
{
    const QList<SentBlock> held = m_store->sentBlocks(m_cardId);
    for (int i = 0; i < programTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = programTree->topLevelItem(i);
        StoredProgram program;
        // The && chain short-circuits, so the sent state is worked out only for a program that
        // still reads and still belongs to this card; a read failure or a program now on another
        // card unticks the node.
        const bool differs = ReadStoredProgram(*m_store, node->data(0, Qt::UserRole).toInt(), &program).ok() &&
                             program.row.cardId == m_cardId && [&] {
                                 const SentState state = ProgramSentState(program, held);
                                 return state == SentState::Changed || state == SentState::NeverSent;
                             }();
        node->setCheckState(0, differs ? Qt::Checked : Qt::Unchecked);
    }
}

void SendProgramsDialog::remark()
{
    const QList<SentBlock> held = m_store->sentBlocks(m_cardId);
    for (int i = 0; i < programTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = programTree->topLevelItem(i);
        StoredProgram program;
        // Unlike checkChanged this does not compare the card id; a program that no longer reads is
        // marked NothingToSend.
        const SentState state = ReadStoredProgram(*m_store, node->data(0, Qt::UserRole).toInt(), &program).ok()
                                    ? ProgramSentState(program, held)
                                    : SentState::NothingToSend;
        MarkSentState(node, node->data(0, kPlainTipRole).toString(), state, m_language);
    }
}

void SendProgramsDialog::sendClicked()
{
    // A rejecting check returns before anything changes: status, list and controls stay as they
    // were.
    if (m_sendCheck && !m_sendCheck(m_cardId))
        return;
    // The status is reset and statusReset emitted before the job is built, so the panes are clear
    // even when the job cannot start.
    m_transfers->status().reset();
    emit statusReset();
    // Re-enabled either just below when no job is made, or in the message posted by reportEnd.
    programTree->setEnabled(false);
    sendButton->setEnabled(false);
    // The transfer's dialog mode blanks the screen, pauses, sends and switches the screen on.
    ProgramTransferJob* job = m_transfers->sendStream(checkedStream(), ProgramTransferJob::Dialog, 0, m_cardId);
    if (!job) {
        // The screen could not be blanked, so nothing can reach the card: say so now instead of
        // timing out.
        enableControls();
        Messages::warning(this, UiText("sendall.portClosed", m_language));
        return;
    }
    m_progress = 0;
    progress->setValue(0);
    // The estimate starts from the full wire size; each progress signal subtracts the bytes done,
    // so 5000 wire bytes with 1200 done leaves 3800.
    m_bytesLeft = job->wireBytes();
    showEstimate();
    connect(job, &ProgramTransferJob::progress, this, [this, job](int, int, qint64 done, int percent) {
        m_progress = percent;
        m_bytesLeft = job->wireBytes() - done;
        showEstimate();
    });
    connect(job, &ProgramTransferJob::finished, this, [this, job](bool ok) {
        // -1 marks that no send is running, which showEstimate treats as nothing left.
        m_bytesLeft = -1;
        estimate->clear();
        // The records of what the card acknowledged are in the store by now (the service writes
        // them before it says that the send ended).
        remark();
        reportEnd(*job, ok);
    });
}

void SendProgramsDialog::enableControls()
{
    sendButton->setEnabled(true);
    programTree->setEnabled(true);
}

OutgoingStream SendProgramsDialog::checkedStream()
{
    // Parts and refusals are rebuilt for each send, so describeFailure and reportEnd only ever see
    // the stream just sent.
    m_parts.clear();
    m_refused.clear();
    OutgoingStream stream;
    for (int i = 0; i < programTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = programTree->topLevelItem(i);
        if (node->checkState(0) != Qt::Checked)
            continue;
        const int id = node->data(0, Qt::UserRole).toInt();
        QString error;
        QByteArray source;
        // A program whose builder reports an error is still appended with whatever blocks came
        // back, and is also listed in m_refused.
        const QByteArray blocks = m_transfers->streamFor(id, &error, &source);
        const auto row = m_store->program(id);
        // The store's name when the program is still there, otherwise the node's caption.
        const QString name = row ? row->name : node->text(0);
        if (!error.isEmpty())
            m_refused << QStringLiteral("%1: %2").arg(name, error);
        // firstBlock is the stream's block count before this program's blocks go in, so the parts
        // tile the stream in tree order: A of 3 blocks then B of 5 gives (0,3) and (3,5). The
        // count is the integer quotient of the bytes by kBlockSize.
        m_parts.append({name, stream.blockCount(), int(blocks.size() / kBlockSize)});
        stream.append(blocks, source);
    }
    return stream;
}

QString SendProgramsDialog::describeFailure(const ProgramTransferJob& job) const
{
    // Which program, and which of its blocks, the transfer stopped at.
    QString program;
    int block = job.failedBlock() + 1, blocks = job.blockCount();
    // With parts (A,0,3) and (B,3,5) a failed block 4 gives B, block 2 of 5. When no part holds
    // it, the program name stays empty and the numbers fall back to the whole stream: block
    // failedBlock+1 of blockCount.
    for (const Part& part : m_parts) {
        if (job.failedBlock() >= part.firstBlock && job.failedBlock() < part.firstBlock + part.blocks) {
            program = part.name;
            block = job.failedBlock() - part.firstBlock + 1;
            blocks = part.blocks;
            break;
        }
    }
    const QString where = UiText("sendall.where", m_language).arg(program).arg(block).arg(blocks).arg(job.failedSlot());
    switch (job.failure()) {
    case ProgramTransferJob::Failure::NoAck:
        return UiText("sendall.noAck", m_language).arg(where);
    case ProgramTransferJob::Failure::WriteFailed:
        return UiText("sendall.writeFailed", m_language).arg(where);
    case ProgramTransferJob::Failure::NotStarted:
        // Its port was gone before its turn came.
        return UiText("sendall.portClosed", m_language);
    // These three all leave the switch and get the port-lost text with the location.
    case ProgramTransferJob::Failure::PortLost:
    case ProgramTransferJob::Failure::Cancelled:
    case ProgramTransferJob::Failure::None:
        break;
    }
    return UiText("sendall.portLost", m_language).arg(where);
}

void SendProgramsDialog::reportEnd(const ProgramTransferJob& job, bool ok)
{
    QStringList lines;
    if (ok)
        lines << UiText("sendall.done", m_language)
                     .arg(std::count_if(m_parts.cbegin(), m_parts.cend(), [](const Part& p) { return p.blocks > 0; }))
                     .arg(job.blockCount());
    else
        lines << describeFailure(job);
    // Added whether the send succeeded or failed, since a dark screen needs the operator's
    // attention either way.
    if (!job.screenRestored())
        lines << UiText("sendall.screenDark", m_language);
    if (!m_refused.isEmpty())
        lines << UiText("sendall.notSent", m_language) << m_refused;
    const QString text = lines.join(u'\n');
    // This message says that the port was lost; the communication dialog need not say it again.
    if (job.failure() == ProgramTransferJob::Failure::PortLost && m_transfers->link())
        m_transfers->link()->markLossTold();
    // Anything short of a full success with the screen back on and nothing refused is shown as a
    // warning.
    const bool good = ok && job.screenRestored() && m_refused.isEmpty();
    // Said once the transfer's end has reached everything that follows it (a lost port's pane is
    // red by then), not from inside the signal that ended it.
    QTimer::singleShot(0, this, [this, text, good] {
        // The controls come back only here, once the report is posted, so no second send can start
        // before it.
        enableControls();
        if (good)
            Messages::information(this, text);
        else
            Messages::warning(this, text);
    });
}

void SendProgramsDialog::showEstimate()
{
    const double seconds = m_transfers->wireSeconds(m_bytesLeft);
    // No bytes left, or a negative time from wireSeconds, clears the label.
    if (m_bytesLeft <= 0 || seconds < 0) {
        estimate->clear();
        return;
    }
    // Rounds to the nearest second with a floor of 1: 2.6 s shows 3, 0.3 s shows 1.
    const int s = qMax(1, int(seconds + 0.5));
    estimate->setText(UiText("sendall.timeLeft", m_language).arg(s));
}

} // namespace qv
