// `send`: the program transfer from a shell, with the same blocks, waits and screen frames as the
// application.
#include "cardlink.h"
#include "cardsend.h"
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
    // screenRestored is set only when finished fires, so it stays false if the job ends without
    // that signal.
    bool ok = false;
    bool screenRestored = false;
};

// Runs one transfer to its end, reporting progress on stderr.
TransferOutcome runTransfer(Context& ctx, TransferService& transfers, ProgramTransferJob* job, const QString& what)
{
    // A null job gives ok false without waiting for anything.
    TransferOutcome outcome;
    if (!job)
        return outcome;
    // The lambdas capture locals by reference and run while AwaitCardJob waits below. A line
    // reads, for example, "program 5: block 3/10  30%".
    QObject::connect(job, &ProgramTransferJob::progress, job, [&](int done, int count, qint64 bytes, int percent) {
        QString line = QStringLiteral("%1: block %2/%3  %4%").arg(what).arg(done).arg(count).arg(percent);
        // Seconds left come from wire time for the bytes not yet sent. An estimate of 2.4 adds
        // "about 2 s left"; 0.4 adds nothing.
        const double left = transfers.wireSeconds(job->wireBytes() - bytes);
        if (left > 0.5)
            line += QStringLiteral("  about %1 s left").arg(qRound(left));
        ctx.err << line << Qt::endl;
    });
    QObject::connect(job, &ProgramTransferJob::finished, job, [&](bool result, const QString& text) {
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
    // Positional words count as more ids only when --program is present. Without it, any
    // positional word is refused.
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
    // True when both are missing (true == true) or both are given (false == false), so exactly one
    // of program ids or --card must be given.
    if (programs.isEmpty() == (card < 0))
        return ctx.fail(ExitUsage, QStringLiteral("give --program ID ... or --card ID"));

    ProjectStore* store = ctx.writableStore();
    if (!store)
        return ExitStore;
    // Every id and the card are checked before any link is opened, so one bad id means nothing is
    // sent.
    for (int id : programs)
        if (!store->program(id))
            return ctx.fail(ExitUsage, QStringLiteral("no program with id %1").arg(id));
    if (card >= 0 && !store->cardById(card))
        return ctx.fail(ExitUsage, QStringLiteral("no card with id %1").arg(card));

    const bool changedOnly = ctx.args.has(QStringLiteral("changed"));
    const bool force = ctx.args.has(QStringLiteral("force"));

    bool refusedAny = false;
    // No link is opened. The zero row prints, and the exit is ExitOk, since refusedAny is still
    // false.
    if (card >= 0 && store->programsOfCard(card).isEmpty()) {
        // The send dialog does nothing for a card without programs; neither does this.
        ctx.err << QStringLiteral("card %1 has no programs").arg(card) << Qt::endl;
        ctx.row({QStringLiteral("ok"), QStringLiteral("0"), QStringLiteral("lose"), QStringLiteral("0")});
    } else if (card >= 0) {
        // As the send dialog: screen off, a second's pause, every program in slot order, screen on.
        const CardSendPlan plan = PlanCardSend(*store, card, changedOnly, ctx.language());
        for (const QString& skipped : plan.skipped)
            ctx.err << QStringLiteral("%1: unchanged, not sent").arg(skipped) << Qt::endl;
        for (const QString& refused : plan.refused)
            ctx.err << refused << Qt::endl;
        refusedAny = !plan.refused.isEmpty();
        // Only with --changed; without it, an empty stream still opens the link and goes ahead.
        if (changedOnly && plan.stream.blockCount() == 0) {
            // Nothing to bring up to date: the card is not even asked, its screen never goes dark.
            ctx.err << QStringLiteral("card %1: nothing changed, nothing sent").arg(card) << Qt::endl;
            ctx.row({QStringLiteral("ok"), QStringLiteral("0"), QStringLiteral("lose"), QStringLiteral("0")});
            return refusedAny ? ExitRefused : ExitOk;
        }
        int status = 0;
        std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
        if (!link)
            return status;
        // The panel check comes before anything is sent, and its non-ExitOk code is returned as it
        // is. --force is passed through to it.
        if (const int checked = CheckCardPanels(ctx, *link, {card}, force); checked != ExitOk)
            return checked;
        // CardSend takes over the link. A failed send exits ExitCardFailed, which outranks a
        // refusal.
        CardSend send(ctx, store, std::move(link), card, QStringLiteral("card %1").arg(card));
        send.start(plan.stream);
        AwaitCardSends({&send});
        ctx.row({QStringLiteral("ok"), QString::number(send.okCount()), QStringLiteral("lose"),
                 QString::number(send.loseCount())});
        if (!send.ok())
            return ExitCardFailed;
        return refusedAny ? ExitRefused : ExitOk;
    } else {
        if (changedOnly) {
            QList<int> changed;
            for (int id : programs) {
                // Only programs in the Current state are skipped; any other state is sent.
                if (ProgramSentState(*store, id) == SentState::Current)
                    ctx.err << QStringLiteral("program %1 “%2”: unchanged, not sent").arg(id).arg(store->program(id)->name)
                            << Qt::endl;
                else
                    changed << id;
            }
            programs = changed;
            if (programs.isEmpty()) {
                ctx.err << QStringLiteral("nothing changed, nothing sent") << Qt::endl;
                    ctx.row({QStringLiteral("ok"), QStringLiteral("0"), QStringLiteral("lose"), QStringLiteral("0")});
                // Reached before any transfer, so no refusal can have happened yet.
                return ExitOk;
            }
        }
        int status = 0;
        std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
        if (!link)
            return status;
        // Each card is listed once, in first-seen order. Programs of several cards therefore have
        // every card checked before any transfer starts.
        QList<int> cards;
        for (int id : programs)
            if (const auto program = store->program(id); program && !cards.contains(program->cardId))
                cards << program->cardId;
        if (const int checked = CheckCardPanels(ctx, *link, cards, force); checked != ExitOk)
            return checked;
        TransferService transfers(store);
        transfers.language = ctx.language();
        transfers.attach(*link);
        // Each program runs to its end before the next. A program without a job counts as refused,
        // and the rest still go.
        for (int id : programs) {
            QString refused;
            ProgramTransferJob* job = transfers.sendProgram(id, &refused);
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
        // Flushed once, after the last program, before the totals are read.
        FlushCardLink(ctx, *link, QStringLiteral("the last block"));
        const TransferStatus& result = transfers.status();
        ctx.row({QStringLiteral("ok"), QString::number(result.okCount), QStringLiteral("lose"),
                 QString::number(result.loseCount)});
        // Lost blocks outrank refusals: the exit is ExitCardFailed even when a program was also
        // refused.
        if (result.loseCount > 0)
            return ExitCardFailed;
    }
    return refusedAny ? ExitRefused : ExitOk;
}

void addSendCommand(QList<Command>& c)
{
    c.append(
        {QStringLiteral("send"),
         QStringLiteral("(--program ID ... | --card ID) [--changed] [--force]"),
         QStringLiteral("sends programs one by one, or every program of a card with the screen blanked; "
                        "--changed: only programs whose blocks are not what the card last acknowledged (the "
                        "others are named on stderr; nothing changed: nothing is sent, the screen stays on); "
                        "prints ok N lose M (exit 1 when a block was not acknowledged, 3 when a program was refused). "
                        "The card's screen parameters are read first: a card set up for another panel size or "
                        "colour count than the project's card is refused (exit 3, nothing sent) unless --force"),
         {QStringLiteral("program"), QStringLiteral("card")},
         {QStringLiteral("changed"), QStringLiteral("force")},
         sendCommand});
}

const bool registered = RegisterCommands(31, addSendCommand);

} // namespace

} // namespace qv::cli
