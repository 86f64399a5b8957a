// The card's flash from a shell: a font library or a firmware image, block by block, as the
// screen-parameter dialog's command page writes them.
#include "cardlink.h"
#include "cli.h"

#include "admin/flashdownload.h"
#include "editors/userfiles.h"
#include "store/uitext.h"

namespace qv::cli {

namespace {

// Reads one file of at most kMaxFlashFileBytes and refuses an empty file before any link is
// opened. It then runs the font or firmware job and maps each failure to an exit status and
// message.
int download(Context& ctx, FlashKind kind)
{
    const QString name = kind == FlashKind::Font ? QStringLiteral("font") : QStringLiteral("firmware");
    if (ctx.args.positional().size() != 1)
        return ctx.fail(ExitUsage, QStringLiteral("say: %1 FILE").arg(name));
    QByteArray file;
    FileProblem problem;
    if (!ReadUserFile(ctx.args.positional().first(), kMaxFlashFileBytes, &file, &problem))
        return ctx.fail(problem);
    const int language = ctx.language();
    if (file.isEmpty())
        return ctx.fail(ExitRefused, DescribeFlashRefusal(FlashRefusal::EmptyFile, kind, 0, 0, language));

    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    // Only firmware is checked against the card's block size here. A font library is not checked
    // here, and a job's own refusal is described in the Refused case below.
    if (kind == FlashKind::Firmware) {
        // The block size is known now: a file that cannot go out in it is refused before 'S'.
        const int blockSize = FlashBlockSize(link.get());
        const FlashRefusal refusal = CheckFlashDownload(kind, file.size(), blockSize);
        if (refusal != FlashRefusal::None)
            return ctx.fail(ExitRefused, DescribeFlashRefusal(refusal, kind, file.size(), blockSize, language));
    }

    std::unique_ptr<FlashDownload> job;
    if (kind == FlashKind::Font)
        job = std::make_unique<FontLibraryDownloadJob>(link.get(), std::move(file));
    else
        job = std::make_unique<FirmwareDownloadJob>(link.get(), std::move(file));
    // The lambda captures ctx and name by reference. It is connected to the job, which lives in
    // this function, and each report prints a line on stderr; the byte-count argument is ignored.
    QObject::connect(job.get(), &CardJob::progress, job.get(), [&](int done, int total, qint64, int percent) {
        ctx.err << QStringLiteral("%1: block %2/%3  %4%").arg(name).arg(done).arg(total).arg(percent) << Qt::endl;
    });
    // On success, prints the number of blocks written.
    if (RunCardJob(*link, *job)) {
        ctx.row({QStringLiteral("blocks"), QString::number(job->blockCount())});
        return ExitOk;
    }
    // Refused reuses the refusal description with the job's own file and block sizes. The other
    // failures append the job's text to a fixed message, all with ExitCardFailed.
    switch (job->failure()) {
    case FlashDownload::Failure::Refused:
        return ctx.fail(ExitRefused,
                        DescribeFlashRefusal(job->refusal(), kind, job->fileSize(), job->blockSize(), language));
    case FlashDownload::Failure::NoBlockSize:
        return ctx.fail(ExitCardFailed, UiText("flash.noBlockSize", language) + QStringLiteral(": ") + job->text());
    case FlashDownload::Failure::LastBlockNotWritten:
        return ctx.fail(ExitCardFailed, UiText("flash.writeFailed", language) + QStringLiteral(": ") + job->text());
    default:
        return ctx.fail(ExitCardFailed, UiText("flash.failed", language) + QStringLiteral(": ") + job->text());
    }
}

int fontCommand(Context& ctx)
{
    return download(ctx, FlashKind::Font);
}

int firmwareCommand(Context& ctx)
{
    return download(ctx, FlashKind::Firmware);
}

void addFlashCommands(QList<Command>& c)
{
    c.append({QStringLiteral("font"),
              QStringLiteral("FILE"),
              QStringLiteral("writes a font library into the card in the blocks the card asks for, each acknowledged "
                             "before the next; progress on stderr"),
              {},
              {},
              fontCommand});
    c.append({QStringLiteral("firmware"),
              QStringLiteral("FILE"),
              QStringLiteral("upgrades the card's firmware with the image in FILE, in blocks of %1 bytes, each "
                             "acknowledged before the next; progress on stderr. The card is rewritten: keep it "
                             "powered and connected until the end")
                  .arg(kDefaultFlashBlockSize),
              {},
              {},
              firmwareCommand});
}

const bool registered = RegisterCommands(34, addFlashCommands);

} // namespace

} // namespace qv::cli
