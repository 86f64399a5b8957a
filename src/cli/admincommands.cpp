// Reading the card's screen parameters and setting or reading its clock from a shell.
#include "cardlink.h"
#include "cli.h"

#include "admin/payloads.h"
#include "admin/replies.h"
#include "link/commandjob.h"
#include "link/commands.h"
#include "store/projectstore.h"

#include <QDateTime>

namespace qv::cli {

namespace {

int paramsCommand(Context& ctx)
{
    if (ctx.args.positional() != QStringList{QStringLiteral("read")})
        return ctx.fail(ExitUsage, QStringLiteral("say: params read"));
    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    AdminReplies* replies = AdminReplies::of(link->dispatcher());
    ScreenParamsReply reply;
    QObject::connect(replies, &AdminReplies::screenParamsRead, link.get(),
                     [&](const ScreenParamsReply& r) { reply = r; });
    CommandJob read(link.get(), cmd::ReadScreenParams(), replies, &AdminReplies::screenParamsRead, kReplyWaitMs);
    if (!RunCardJob(*link, read))
        return ctx.fail(ExitCardFailed, QStringLiteral("the card did not answer"));
    ctx.row({QString::number(reply.widthDiv8 * 8), QString::number(reply.heightDiv8 * 8),
             QString(QLatin1Char(reply.colour)), QString(QLatin1Char(reply.inversion)), QString(QLatin1Char(reply.oe)),
             QString(QLatin1Char(reply.scanCode)), QString(QLatin1Char(reply.mirror)),
             QString(QLatin1Char(reply.decoder)),
             QStringLiteral("%1.%2.%3").arg(reply.major).arg(reply.minor).arg(reply.build)});
    return ExitOk;
}

int clockCommand(Context& ctx)
{
    const QStringList& words = ctx.args.positional();
    if (words.size() != 1 || (words.first() != u"set" && words.first() != u"read"))
        return ctx.fail(ExitUsage, QStringLiteral("say: clock set, or clock read"));
    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    if (words.first() == u"set") {
        CommandJob set(link.get(), cmd::SetClock(QDateTime::currentDateTime()), &ReplyDispatcher::confirmed,
                       kReplyWaitMs);
        if (!RunCardJob(*link, set))
            return ctx.fail(ExitCardFailed, QStringLiteral("the card did not answer"));
        return ExitOk;
    }
    AdminReplies* replies = AdminReplies::of(link->dispatcher());
    ClockReading reading;
    QObject::connect(replies, &AdminReplies::clockRead, link.get(), [&](const ClockReading& r) { reading = r; });
    CommandJob read(link.get(), cmd::ReadClock(), replies, &AdminReplies::clockRead, kReplyWaitMs);
    if (!RunCardJob(*link, read))
        return ctx.fail(ExitCardFailed, QStringLiteral("the card did not answer"));
    // The labels are the interface's own, as the clock dialog shows them.
    const int language = ctx.language();
    QStringList labels;
    if (ProjectStore* store = ctx.store())
        labels = store->texts(QStringLiteral("主窗口"), language);
    const QString clockLabel = labels.size() >= 177 ? labels.at(174) : QString();
    const QString weekdayLabel = labels.size() >= 177 ? labels.at(176) : QString();
    ctx.row({ClockText(reading, language, clockLabel, weekdayLabel)});
    return ExitOk;
}

void addAdminCommands(QList<Command>& c)
{
    c.append({QStringLiteral("params"),
              QStringLiteral("read"),
              QStringLiteral("reads the card's screen parameters: width height colour inversion oe scan mirror "
                             "decoder version"),
              {},
              {},
              paramsCommand});
    c.append({QStringLiteral("clock"),
              QStringLiteral("set|read"),
              QStringLiteral("sets the card's clock to this computer's time, or reads it as the clock dialog shows it"),
              {},
              {},
              clockCommand});
}

const bool registered = RegisterCommands(32, addAdminCommands);

} // namespace

} // namespace qv::cli
