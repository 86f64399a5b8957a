// The card's firmware version from a shell: what the screen-parameter dialog shows after "固件版本".
#include "cardlink.h"
#include "cli.h"

#include "admin/firmwareversion.h"
#include "store/uitext.h"

namespace qv::cli {

namespace {

// Opens the link, then runs a FirmwareVersionRead that waits kReplyWaitMs for the reply. Its text
// is printed as one row. A failed job and a job with no result give the same no-answer error with
// ExitCardFailed.
int firmwareVersion(Context& ctx)
{
    if (!ctx.args.positional().isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("firmware version takes no arguments"));
    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    FirmwareVersionRead read(link.get(), kReplyWaitMs);
    if (!RunCardJob(*link, read) || !read.result())
        return ctx.fail(ExitCardFailed, UiText("admin.noAnswer", ctx.language()));
    ctx.row({read.result()->text()});
    return ExitOk;
}

void addFirmwareVersionCommand(QList<Command>& c)
{
    c.append({QStringLiteral("firmware version"),
              QString(),
              QStringLiteral("reads the card's firmware version: MAJOR.MINOR.BUILD, at least two digits each"),
              {},
              {},
              firmwareVersion});
}

const bool registered = RegisterCommands(34, addFirmwareVersionCommand);

} // namespace

} // namespace qv::cli
