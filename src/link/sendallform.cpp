/*
 * A dialog that lists one card's programs as checkable rows and sends the checked ones as a single
 * block stream. Fill must run first: it loads the rows and returns false when the card has none.
 * Sending takes three steps: RzBitBtn4Click sends screen command '2', a single-shot timer calls
 * startTransfer after blankPauseMs, and startTransfer joins the programs' streams while recording
 * where each starts. Progress lands in m_progress, which Timer1 copies to the bar; when the
 * transfer finishes the controls come back and reportEnd explains the outcome per program.
 */
#include "sendallform.h"

#include "app/languagetable.h"
#include "app/messages.h"
#include "app/projectstore.h"
#include "app/texts.h"
#include "encode/programstream.h"
#include "encode/textscreens.h"
#include "link/transferservice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

Tsendallf::Tsendallf(ProjectStore* store, TransferService* transfers, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_transfers(transfers), m_language(language)
{
    setObjectName(QStringLiteral("Tsendallf"));
    setWindowTitle(QStringLiteral("发送节目"));
    auto* layout = new QVBoxLayout(this);
    RzCheckTree1 = new QTreeWidget(this);
    RzCheckTree1->setObjectName(QStringLiteral("RzCheckTree1"));
    RzCheckTree1->setHeaderHidden(true);
    RzCheckTree1->setRootIsDecorated(false);
    layout->addWidget(RzCheckTree1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Off, so Enter in the dialog does not press whichever button last had focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    RzBitBtn2 = button("RzBitBtn2", "全选");
    RzBitBtn3 = button("RzBitBtn3", "全不选");
    RzBitBtn4 = button("RzBitBtn4", "发   送");
    layout->addLayout(buttons);

    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setValue(0);
    layout->addWidget(progress);
    estimate = new QLabel(this);
    estimate->setObjectName(QStringLiteral("estimate"));
    layout->addWidget(estimate);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    // Runs for the dialog's whole life, copying m_progress to the bar every 100 ms; the progress
    // handler only sets the number.
    connect(Timer1, &QTimer::timeout, this, [this] { progress->setValue(m_progress); });
    Timer1->start();

    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { setChecked(true); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { setChecked(false); });
    connect(RzBitBtn4, &QPushButton::clicked, this, &Tsendallf::RzBitBtn4Click);
    resize(360, 400);
}

bool Tsendallf::Fill(int cardId, const QString& framesWord)
{
    const QList<ProgramRow> programs = m_store->programsOfCard(cardId);
    if (programs.isEmpty())
        return false;
    m_cardId = cardId;
    RzCheckTree1->clear();
    const auto card = m_store->cardGeometry(cardId);
    for (const ProgramRow& p : programs) {
        // The caption the card tree shows: screens for a text program, and the start of its text.
        const int pages = card ? ShownPageCount(p, card->width, card->height) : p.frame;
        const QString text = TextProgramText(p);
        auto* node =
            new QTreeWidgetItem(RzCheckTree1, QStringList(ProgramNodeCaption(p.name, p.item, pages, framesWord, text)));
        node->setToolTip(0, ProgramNodeToolTip(p.name, p.item, pages, framesWord, text));
        // The program id kept here is what startTransfer reads back for each checked row.
        node->setData(0, Qt::UserRole, p.id);
        node->setCheckState(0, Qt::Checked);
    }
    m_progress = 0;
    progress->setValue(0);
    estimate->clear();
    return true;
}

void Tsendallf::setChecked(bool checked)
{
    for (int i = 0; i < RzCheckTree1->topLevelItemCount(); ++i)
        RzCheckTree1->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void Tsendallf::RzBitBtn4Click()
{
    m_transfers->status().reset();
    emit statusReset();
    // The list and Send stay disabled until the transfer finishes or the screen command cannot be
    // sent.
    RzCheckTree1->setEnabled(false);
    RzBitBtn4->setEnabled(false);
    // sendScreen may be unset; an empty one is treated like a failed send.
    if (!m_transfers->sendScreen || !m_transfers->sendScreen('2')) {
        // Nothing can reach the card: say so now instead of blanking nothing and timing out.
        enableControls();
        Messages::warning(this, Tr3(m_language, "端口未打开，无法发送。请在“通讯设置”中选择端口。",
                                    "連接埠未開啟，無法傳送。請在「通訊設定」中選擇連接埠。",
                                    "The port is not open, so nothing can be sent. Choose a port in the "
                                    "communication settings."));
        return;
    }
    QTimer::singleShot(blankPauseMs, this, &Tsendallf::startTransfer);
}

void Tsendallf::enableControls()
{
    RzBitBtn4->setEnabled(true);
    RzCheckTree1->setEnabled(true);
}

void Tsendallf::startTransfer()
{
    m_progress = 0;
    progress->setValue(0);
    // Cleared on each send so the failure report maps blocks of this stream only.
    m_parts.clear();
    m_refused.clear();
    QByteArray stream;
    for (int i = 0; i < RzCheckTree1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = RzCheckTree1->topLevelItem(i);
        if (node->checkState(0) != Qt::Checked)
            continue;
        const int id = node->data(0, Qt::UserRole).toInt();
        QString error;
        const QByteArray blocks = m_transfers->streamFor(id, &error);
        const auto row = m_store->program(id);
        const QString name = row ? row->name : node->text(0);
        if (!error.isEmpty())
            m_refused << QStringLiteral("%1: %2").arg(name, error);
        // Each part records its first block in the combined stream and its block count: a 3-block
        // program then a 5-block one give starts 0 and 3. A refused program is still recorded,
        // with whatever blocks streamFor returned.
        m_parts.append({name, int(stream.size() / kBlockSize), int(blocks.size() / kBlockSize)});
        stream += blocks;
    }
    SendRVFThread* job = m_transfers->sendStream(std::move(stream), SendRVFThread::Dialog, 0);
    // wireBytes covers the whole stream; the progress handler subtracts the bytes done to get what
    // is left.
    m_bytesLeft = job->wireBytes();
    showEstimate();
    connect(job, &SendRVFThread::progress, this, [this, job](int, int, qint64 done, int percent) {
        m_progress = percent;
        m_bytesLeft = job->wireBytes() - done;
        showEstimate();
    });
    connect(job, &SendRVFThread::finished, this, [this, job](bool ok) {
        enableControls();
        // -1 makes any later estimate clear the label until the next send sets a count again.
        m_bytesLeft = -1;
        estimate->clear();
        reportEnd(*job, ok);
    });
}

QString Tsendallf::describeFailure(const SendRVFThread& job) const
{
    // Which program, and which of its blocks, the transfer stopped at.
    QString program;
    // Used when no part contains the failed block: its position in the whole stream and an empty
    // program name.
    int block = job.failedBlock() + 1, blocks = job.blockCount();
    for (const Part& part : m_parts) {
        // With the parts above, failed block 4 lies in the second program (blocks 3 to 7) and
        // reads as block 2/5.
        if (job.failedBlock() >= part.firstBlock && job.failedBlock() < part.firstBlock + part.blocks) {
            program = part.name;
            block = job.failedBlock() - part.firstBlock + 1;
            blocks = part.blocks;
            break;
        }
    }
    const QString where = Tr3(m_language, "节目“%1”第 %2/%3 块（槽位 %4）", "節目「%1」第 %2/%3 塊（槽位 %4）",
                              "block %2/%3 of program “%1” (slot %4)")
                              .arg(program)
                              .arg(block)
                              .arg(blocks)
                              .arg(job.failedSlot());
    switch (job.failure()) {
    case SendRVFThread::Failure::NoAck:
        return Tr3(m_language, "发送失败：%1没有收到控制卡的应答。", "傳送失敗：%1沒有收到控制卡的回應。",
                   "Sending failed: the card did not acknowledge %1.")
            .arg(where);
    case SendRVFThread::Failure::WriteFailed:
        return Tr3(m_language, "发送失败：%1无法写入端口。", "傳送失敗：%1無法寫入連接埠。",
                   "Sending failed: %1 could not be written to the port.")
            .arg(where);
    case SendRVFThread::Failure::PortLost:
    // Port loss and no recorded failure both fall through to the port-lost text below.
    case SendRVFThread::Failure::None:
        break;
    }
    return Tr3(m_language, "发送失败：等待%1的应答时端口断开。", "傳送失敗：等待%1的回應時連接埠中斷。",
               "Sending failed: the port was lost while waiting for the card to acknowledge %1.")
        .arg(where);
}

void Tsendallf::reportEnd(const SendRVFThread& job, bool ok)
{
    QStringList lines;
    if (ok)
        lines << Tr3(m_language, "发送完成：%1 个节目，%2 块，全部收到应答。",
                     "傳送完成：%1 個節目，%2 塊，全部收到回應。",
                     "Sent %1 program(s) in %2 block(s); the card acknowledged every block.")
                     .arg(std::count_if(m_parts.cbegin(), m_parts.cend(), [](const Part& p) { return p.blocks > 0; }))
                     .arg(job.blockCount());
    else
        lines << describeFailure(job);
    if (!job.screenRestored())
        lines << Tr3(m_language, "无法发送亮屏命令：显示屏仍为黑屏。", "無法傳送亮屏命令：顯示屏仍為黑屏。",
                     "The screen-on command could not be sent: the screen stays dark.");
    if (!m_refused.isEmpty())
        lines << Tr3(m_language, "以下节目未发送：", "以下節目未傳送：", "These programs were not sent:") << m_refused;
    const QString text = lines.join(u'\n');
    // Information only when every block was acknowledged, screenRestored() is true and no program
    // was refused; anything else is a warning.
    if (ok && job.screenRestored() && m_refused.isEmpty())
        Messages::information(this, text);
    else
        Messages::warning(this, text);
}

void Tsendallf::showEstimate()
{
    const double seconds = m_transfers->wireSeconds(m_bytesLeft);
    // A negative time from wireSeconds, or nothing left to send, clears the label.
    if (m_bytesLeft <= 0 || seconds < 0) {
        estimate->clear();
        return;
    }
    // Rounded half up with a floor of one: 0.3 s shows 1, 12.6 s shows 13.
    const int s = qMax(1, int(seconds + 0.5));
    estimate->setText(Tr3(m_language, "剩余时间约 %1 秒", "剩餘時間約 %1 秒", "About %1 s left").arg(s));
}

} // namespace qv
