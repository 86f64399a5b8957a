// The command page's downloads: a font library or a firmware image chosen here, written into the
// card's flash by a job on the link's runner, with its progress, elapsed time and outcome shown.
#include "screenparametersdialog.h"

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

void ScreenParametersDialog::buildDownloadControls()
{
    downloadProgress = named<QProgressBar>(commandsPage, "RzProgressStatus1");
    downloadProgress->setRange(0, 100);
    downloadProgress->setValue(0);
    elapsedLabel = named<QLabel>(commandsPage, "RzLabel8");
    elapsedLabel->setTextFormat(Qt::PlainText);
    downloadOutcomeLabel = named<QLabel>(commandsPage, "updatelabel");
    downloadOutcomeLabel->setTextFormat(Qt::PlainText);
    downloadOutcomeLabel->setStyleSheet(QStringLiteral("color: red;"));
    elapsedTicker = named<QTimer>(this, "Timer1");
    elapsedTicker->setInterval(1000);
    connect(elapsedTicker, &QTimer::timeout, this, &ScreenParametersDialog::elapsedSecondPassed);
}

void ScreenParametersDialog::showDownloadTexts()
{
    if (m_downloadFileSize >= 0)
        fileSizeLabel->setText(UiText("flash.fileSize", m_language).arg(kilobytes(m_downloadFileSize)));
    // Nothing before the first download; then the time it took, or takes so far.
    elapsedLabel->setText(m_download || m_outcome != Outcome::None
                          ? UiText("flash.elapsed", m_language).arg(m_elapsedSeconds / 60).arg(m_elapsedSeconds % 60)
                          : QString());
    switch (m_outcome) {
    case Outcome::None:
        downloadOutcomeLabel->clear();
        break;
    case Outcome::Succeeded:
        downloadOutcomeLabel->setStyleSheet(QStringLiteral("color: green;"));
        downloadOutcomeLabel->setText(UiText("flash.succeeded", m_language));
        break;
    case Outcome::Failed:
        downloadOutcomeLabel->setStyleSheet(QStringLiteral("color: red;"));
        downloadOutcomeLabel->setText(UiText("flash.failed", m_language));
        break;
    }
}

void ScreenParametersDialog::elapsedSecondPassed()
{
    // The second that has just passed counts at once.
    ++m_elapsedSeconds;
    showDownloadTexts();
}

bool ScreenParametersDialog::readFlashFile(const QString& path, QByteArray* bytes)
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

void ScreenParametersDialog::writeFontLibraryClicked()
{
    if (m_download)
        return;
    const QString path = Messages::openFileName(this, writeFontLibraryButton->text(), UiText("flash.filter", m_language));
    if (path.isEmpty())
        return;
    QByteArray file;
    if (!readFlashFile(path, &file))
        return;
    m_downloadFileSize = file.size();
    // The block size comes from the card: the file is checked against it when the card names it.
    startDownload(new FontLibraryDownloadJob(m_link, std::move(file), this));
}

void ScreenParametersDialog::upgradeFirmwareClicked()
{
    if (m_download)
        return;
    const QString path = Messages::openFileName(this, upgradeFirmwareButton->text(), UiText("flash.filter", m_language));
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
    startDownload(new FirmwareDownloadJob(m_link, std::move(file), this));
}

void ScreenParametersDialog::startDownload(FlashDownload* job)
{
    job->blockLimitMs = m_blockLimitMs;
    if (m_startLimitMs > 0)
        job->startLimitMs = m_startLimitMs;
    m_download = job;
    // One download at a time: both buttons wait for its end, whichever way it ends.
    writeFontLibraryButton->setEnabled(false);
    upgradeFirmwareButton->setEnabled(false);
    downloadProgress->setValue(0);
    m_outcome = Outcome::None;
    m_elapsedSeconds = 0;
    showDownloadTexts();
    elapsedTicker->start();
    connect(job, &CardJob::progress, this,
            [this](int, int, qint64, int percent) { downloadProgress->setValue(percent); });
    connect(job, &CardJob::finished, this, [this, job](bool ok) { downloadEnded(job, ok); });
    if (!m_link->jobs()->run(job))
        downloadEnded(job, false);
}

void ScreenParametersDialog::downloadEnded(FlashDownload* job, bool ok)
{
    elapsedTicker->stop();
    m_download = nullptr;
    writeFontLibraryButton->setEnabled(true);
    upgradeFirmwareButton->setEnabled(true);
    m_outcome = ok ? Outcome::Succeeded : Outcome::Failed;
    if (ok)
        downloadProgress->setValue(100);
    else if (job->kind() == FlashKind::Firmware)
        downloadProgress->setValue(0);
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
