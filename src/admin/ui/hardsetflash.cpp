// The command page's downloads: a font library or a firmware image chosen here, written into the
// card's flash by a job on the link's runner, with its progress, elapsed time and outcome shown.
#include "hardset.h"

#include "admin/flashdownload.h"
#include "editors/userfiles.h"
#include "link/cardjob.h"
#include "link/link.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/named.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace qv {

namespace {

// The size label counts whole kilobytes, a part of one as one.
qint64 kilobytes(qint64 bytes)
{
    return (bytes + 1023) / 1024;
}

} // namespace

void Thardsetf::buildDownloadControls()
{
    RzProgressStatus1 = named<QProgressBar>(TabSheet3, "RzProgressStatus1");
    RzProgressStatus1->setRange(0, 100);
    RzProgressStatus1->setValue(0);
    RzLabel8 = named<QLabel>(TabSheet3, "RzLabel8");
    RzLabel8->setTextFormat(Qt::PlainText);
    updatelabel = named<QLabel>(TabSheet3, "updatelabel");
    updatelabel->setTextFormat(Qt::PlainText);
    updatelabel->setStyleSheet(QStringLiteral("color: red;"));
    Timer1 = named<QTimer>(this, "Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Thardsetf::Timer1Timer);
}

void Thardsetf::showDownloadTexts()
{
    if (m_downloadFileSize >= 0)
        RzLabel51->setText(UiText("flash.fileSize", m_language).arg(kilobytes(m_downloadFileSize)));
    // Nothing before the first download; then the time it took, or takes so far.
    RzLabel8->setText(m_download || m_outcome != Outcome::None
                          ? UiText("flash.elapsed", m_language).arg(m_elapsedSeconds / 60).arg(m_elapsedSeconds % 60)
                          : QString());
    switch (m_outcome) {
    case Outcome::None:
        updatelabel->clear();
        break;
    case Outcome::Succeeded:
        updatelabel->setStyleSheet(QStringLiteral("color: green;"));
        updatelabel->setText(UiText("flash.succeeded", m_language));
        break;
    case Outcome::Failed:
        updatelabel->setStyleSheet(QStringLiteral("color: red;"));
        updatelabel->setText(UiText("flash.failed", m_language));
        break;
    }
}

void Thardsetf::Timer1Timer()
{
    // The second that has just passed counts at once.
    ++m_elapsedSeconds;
    showDownloadTexts();
}

bool Thardsetf::readFlashFile(const QString& path, QByteArray* bytes)
{
    FileProblem problem;
    if (!ReadUserFile(path, kMaxFlashFileBytes, bytes, &problem)) {
        Messages::warning(this, DescribeFileProblem(problem, m_language));
        return false;
    }
    if (bytes->isEmpty()) {
        Messages::warning(this, DescribeFlashRefusal(FlashRefusal::EmptyFile, FlashKind::Font, 0, 0, m_language));
        return false;
    }
    return true;
}

void Thardsetf::RzBitBtn1Click()
{
    if (m_download)
        return;
    const QString path = Messages::openFileName(this, RzBitBtn1->text(), UiText("flash.filter", m_language));
    if (path.isEmpty())
        return;
    QByteArray file;
    if (!readFlashFile(path, &file))
        return;
    m_downloadFileSize = file.size();
    // The block size comes from the card: the file is checked against it when the card names it.
    startDownload(new DotMtxthread(m_link, std::move(file), this));
}

void Thardsetf::RzBitBtn15Click()
{
    if (m_download)
        return;
    const QString path = Messages::openFileName(this, RzBitBtn15->text(), UiText("flash.filter", m_language));
    if (path.isEmpty())
        return;
    QByteArray file;
    if (!readFlashFile(path, &file))
        return;
    const int blockSize = FlashBlockSize(m_link);
    const FlashRefusal refusal = CheckFlashDownload(FlashKind::Firmware, file.size(), blockSize);
    if (refusal != FlashRefusal::None) {
        Messages::warning(this, DescribeFlashRefusal(refusal, FlashKind::Firmware, file.size(), blockSize, m_language));
        return;
    }
    // The card's own program is rewritten: the operator sees which file and how large first.
    const QString question =
        UiText("flash.confirmFirmware", m_language).arg(QFileInfo(path).fileName()).arg(file.size());
    if (Messages::question(this, question) != QMessageBox::Ok)
        return;
    // The size shown is the file going to the card, never the one before it.
    m_downloadFileSize = file.size();
    startDownload(new Flashthread(m_link, std::move(file), this));
}

void Thardsetf::startDownload(FlashDownload* job)
{
    job->blockLimitMs = m_blockLimitMs;
    if (m_startLimitMs > 0)
        job->startLimitMs = m_startLimitMs;
    m_download = job;
    // One download at a time: both buttons wait for its end, whichever way it ends.
    RzBitBtn1->setEnabled(false);
    RzBitBtn15->setEnabled(false);
    RzProgressStatus1->setValue(0);
    m_outcome = Outcome::None;
    m_elapsedSeconds = 0;
    showDownloadTexts();
    Timer1->start();
    connect(job, &CardJob::progress, this,
            [this](int, int, qint64, int percent) { RzProgressStatus1->setValue(percent); });
    connect(job, &CardJob::finished, this, [this, job](bool ok) { downloadEnded(job, ok); });
    if (!m_link->jobs()->run(job))
        downloadEnded(job, false);
}

void Thardsetf::downloadEnded(FlashDownload* job, bool ok)
{
    Timer1->stop();
    m_download = nullptr;
    RzBitBtn1->setEnabled(true);
    RzBitBtn15->setEnabled(true);
    m_outcome = ok ? Outcome::Succeeded : Outcome::Failed;
    if (ok)
        RzProgressStatus1->setValue(100);
    else if (job->kind() == FlashKind::Firmware)
        RzProgressStatus1->setValue(0);
    showDownloadTexts();
    job->deleteLater();
    if (ok)
        return;
    switch (job->failure()) {
    case FlashDownload::Failure::NoBlockSize:
        Messages::information(this, UiText("flash.noBlockSize", m_language));
        break;
    case FlashDownload::Failure::LastBlockNotWritten:
        Messages::information(this, UiText("flash.writeFailed", m_language));
        break;
    case FlashDownload::Failure::Refused:
        Messages::warning(
            this, DescribeFlashRefusal(job->refusal(), job->kind(), job->fileSize(), job->blockSize(), m_language));
        break;
    default:
        break;
    }
}

} // namespace qv
