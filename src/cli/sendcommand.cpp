// `send`: the program transfer from a shell, with the same blocks, waits and screen frames as the
// application.
#include "cardlink.h"
#include "cli.h"

#include "link/commandjob.h"
#include "link/replydispatcher.h"
#include "link/transferservice.h"
#include "store/projectstore.h"

namespace qv::cli {

namespace {

// What one transfer ended with.
struct TransferOutcome
{
    bool ok = false;
    bool screenRestored = false;
};

// Runs one transfer to its end, reporting progress on stderr.
TransferOutcome runTransfer(Context& ctx, TransferService& transfers, SendRVFThread* job, const QString& what)
{
    TransferOutcome outcome;
    if (!job)
        return outcome;
    QObject::connect(job, &SendRVFThread::progress, job, [&](int done, int count, qint64 bytes, int percent) {
        QString line = QStringLiteral("%1: block %2/%3  %4%").arg(what).arg(done).arg(count).arg(percent);
        const double left = transfers.wireSeconds(job->wireBytes() - bytes);
        if (left > 0.5)
            line += QStringLiteral("  about %1 s left").arg(qRound(left));
        ctx.err << line << Qt::endl;
    });
    QObject::connect(job, &SendRVFThread::finished, job, [&](bool result, const QString& text) {
        outcome.screenRestored = job->screenRestored();
        if (!result)
            ctx.err << QStringLiteral("%1: %2").arg(what, text) << Qt::endl;
    });
    outcome.ok = AwaitCardJob(*job);
    return outcome;
}

int sendCommand(Context& ctx)
{
    QList<int> programs;
    int card = -1;
    QStringList ids = ctx.args.values(QStringLiteral("program"));
    if (ctx.args.has(QStringLiteral("program")))
        ids += ctx.args.positional();
    else if (!ctx.args.positional().isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("unexpected “%1”").arg(ctx.args.positional().first()));
    for (const QString& id : ids) {
        int n = 0;
        if (!ParseInt(id, &n))
            return ctx.fail(ExitUsage, QStringLiteral("a program id is a whole number, not “%1”").arg(id));
        programs.append(n);
    }
    QString error;
    if (ctx.args.has(QStringLiteral("card")) && !ctx.args.intValue(QStringLiteral("card"), &card, &error))
        return ctx.fail(ExitUsage, error);
    if (programs.isEmpty() == (card < 0))
        return ctx.fail(ExitUsage, QStringLiteral("give --program ID ... or --card ID"));

    ProjectStore* store = ctx.store();
    if (!store)
        return ExitStore;
    for (int id : programs)
        if (!store->program(id))
            return ctx.fail(ExitUsage, QStringLiteral("no program with id %1").arg(id));
    if (card >= 0 && !store->cardById(card))
        return ctx.fail(ExitUsage, QStringLiteral("no card with id %1").arg(card));

    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    TransferService transfers(store);
    transfers.language = ctx.language();
    transfers.attach(*link);

    bool refusedAny = false;
    bool screenLeftDark = false;
    if (card >= 0 && store->programsOfCard(card).isEmpty()) {
        // The send dialog does nothing for a card without programs; neither does this.
        ctx.err << QStringLiteral("card %1 has no programs").arg(card) << Qt::endl;
    } else if (card >= 0) {
        // As the send dialog: screen off, a second's pause, every program in slot order, screen on.
        QByteArray stream;
        for (const ProgramRow& p : store->programsOfCard(card)) {
            QString refused;
            stream += transfers.streamFor(p.id, &refused);
            refusedAny = refusedAny || !refused.isEmpty();
            if (!refused.isEmpty())
                ctx.err << QStringLiteral("program %1: %2").arg(p.id).arg(refused) << Qt::endl;
        }
        // The card confirms the screen-on with a 'K' reply; listen from now on, it may come at once.
        bool screenOnConfirmed = false;
        QObject::connect(link->dispatcher(), &ReplyDispatcher::screenControlReplied, link.get(),
                         [&](int replyStatus, char digit) {
                             if (digit == '1' && replyStatus == 0)
                                 screenOnConfirmed = true;
                         });
        SendRVFThread* job = transfers.sendStream(stream, SendRVFThread::Dialog, 0);
        if (!job)
            return ctx.fail(ExitCardFailed,
                            QStringLiteral("cannot write to %1: the port is closed").arg(link->portName()));
        const TransferOutcome outcome = runTransfer(ctx, transfers, job, QStringLiteral("card %1").arg(card));
        // A sign left dark is the worst outcome of all: make sure the screen-on has left this
        // process and reached the card before saying anything went well.
        screenLeftDark = !outcome.screenRestored || !FlushCardLink(ctx, *link, QStringLiteral("the screen-on frame"));
        if (!screenLeftDark && !screenOnConfirmed) {
            CommandJob confirmation(link.get(), qv::Command(), &ReplyDispatcher::screenControlReplied, kReplyWaitMs);
            RunCardJob(*link, confirmation);
        }
        if (!screenLeftDark && !screenOnConfirmed) {
            ctx.err << QStringLiteral("the card did not confirm that its screen is on again") << Qt::endl;
            screenLeftDark = true;
        } else if (!outcome.screenRestored) {
            ctx.err << QStringLiteral("the screen-on frame could not be written: the screen of card %1 stays dark")
                           .arg(card)
                    << Qt::endl;
        }
    } else {
        for (int id : programs) {
            QString refused;
            SendRVFThread* job = transfers.sendProgram(id, &refused);
            if (!job) {
                refusedAny = true;
                ctx.err << QStringLiteral("program %1: %2")
                               .arg(id)
                               .arg(refused.isEmpty() ? QStringLiteral("nothing to send") : refused)
                        << Qt::endl;
                continue;
            }
            runTransfer(ctx, transfers, job, QStringLiteral("program %1").arg(id));
        }
        FlushCardLink(ctx, *link, QStringLiteral("the last block"));
    }
    const TransferStatus& result = transfers.status();
    ctx.row({QStringLiteral("ok"), QString::number(result.okCount), QStringLiteral("lose"),
             QString::number(result.loseCount)});
    if (result.loseCount > 0 || screenLeftDark)
        return ExitCardFailed;
    return refusedAny ? ExitRefused : ExitOk;
}

void addSendCommand(QList<Command>& c)
{
    c.append(
        {QStringLiteral("send"),
         QStringLiteral("(--program ID ... | --card ID)"),
         QStringLiteral("sends programs one by one, or every program of a card with the screen blanked; "
                        "prints ok N lose M (exit 1 when a block was not acknowledged, 3 when a program was refused)"),
         {QStringLiteral("program"), QStringLiteral("card")},
         {},
         sendCommand});
}

const bool registered = RegisterCommands(31, addSendCommand);

} // namespace

} // namespace qv::cli
