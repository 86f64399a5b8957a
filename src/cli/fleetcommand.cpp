// `fleet send`: many signs at once, each card's transfer on its own link at the same time.
#include "cardlink.h"
#include "cardsend.h"
#include "cli.h"

#include "editors/userfiles.h"
#include "link/ports.h"
#include "store/projectstore.h"
#include "store/uitext.h"

#include <QRegularExpression>

#include <memory>

namespace qv::cli {

namespace {

// One parsed line of the fleet file: the card id (-1 until parsed), the port name, and the 1-based
// line number used in later messages.
struct FleetEntry
{
    int card = -1;
    QString port;
    int line = 0;
};

// One `CARD-ID PORT` per line; `#` starts a comment, blank lines are allowed. A card may appear
// once: what the store records of a card would otherwise mix two signs. False with a message.
bool parseFleet(const QString& text, const QString& file, QList<FleetEntry>* entries, QString* error)
{
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Everything from the first # onward is dropped before splitting, so a # inside a port
        // name also cuts the line.
        if (const qsizetype hash = line.indexOf(u'#'); hash >= 0)
            line.truncate(hash);
        // The line is split on runs of whitespace, so tabs and repeated spaces both separate
        // words. A line left empty is skipped.
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString where = QStringLiteral("%1:%2").arg(file).arg(i + 1);
        FleetEntry e;
        e.line = i + 1;
        // A line needs exactly two words with an integer first. "3 COM4 x" and "x COM4" both fail,
        // and the message names file:line.
        if (words.size() != 2 || !ParseInt(words.at(0), &e.card)) {
            *error = QStringLiteral("%1: say CARD-ID PORT, not “%2”").arg(where, line.trimmed());
            return false;
        }
        e.port = words.at(1);
        // Each new entry is compared with every earlier one, so a repeated card or port is caught
        // and the earlier line is named.
        for (const FleetEntry& other : std::as_const(*entries)) {
            if (other.card == e.card) {
                *error = QStringLiteral("%1: card %2 is already listed on line %3; each sign needs a card of "
                                        "its own in the project")
                             .arg(where)
                             .arg(e.card)
                             .arg(other.line);
                return false;
            }
            if (other.port == e.port) {
                *error = QStringLiteral("%1: port %2 is already listed on line %3").arg(where, e.port).arg(other.line);
                return false;
            }
        }
        entries->append(e);
    }
    // A file holding only comments or blank lines is an error.
    if (entries->isEmpty()) {
        *error = QStringLiteral("%1 lists no cards").arg(file);
        return false;
    }
    return true;
}

// Checks the whole file and every card id first, then plans and starts each card, waits for all of
// them, and prints one row per entry in file order.
int fleetSend(Context& ctx)
{
    const QStringList& words = ctx.args.positional();
    if (words.size() != 1)
        return ctx.fail(ExitUsage, QStringLiteral("say: fleet send FILE [--changed]"));
    const QString file = words.first();
    QString text;
    FileProblem problem;
    if (!ReadTextFile(file, &text, &problem))
        return ctx.fail(problem);
    QList<FleetEntry> entries;
    QString error;
    if (!parseFleet(text, file, &entries, &error))
        return ctx.fail(ExitUsage, error);
    ProjectStore* store = ctx.writableStore();
    if (!store)
        return ExitStore;
    // Every listed card must exist before any port is opened, so one unknown id stops the whole
    // fleet.
    for (const FleetEntry& e : entries)
        if (!store->cardById(e.card))
            return ctx.fail(ExitUsage, QStringLiteral("%1:%2: no card with id %3").arg(file).arg(e.line).arg(e.card));
    // A positive global rate wins; otherwise the stored rate code is mapped to a baud rate.
    const int baud = ctx.global.rate > 0 ? ctx.global.rate : RateForCode(store->commSettings().rateCode);
    const bool changedOnly = ctx.args.has(QStringLiteral("changed"));
    const bool force = ctx.args.has(QStringLiteral("force"));

    // Everything is planned before anything goes out, so every card starts at once.
    struct Run
    {
        FleetEntry entry;
        QString result; // filled when the card is done without a send (or could not start one)
        bool failed = false;
        std::unique_ptr<CardSend> send;
    };
    // Each CardSend is owned by its Run and lives until the function returns, so the raw pointers
    // in `sends` stay valid through AwaitCardSends.
    std::vector<Run> runs(entries.size());
    QList<CardSend*> sends;
    bool refusedAny = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        Run& run = runs[size_t(i)];
        run.entry = entries.at(i);
        const QString label = QStringLiteral("card %1 %2").arg(run.entry.card).arg(run.entry.port);
        // A card with no programs is reported as done with counts 0 and 0, and no port is opened
        // for it.
        if (store->programsOfCard(run.entry.card).isEmpty()) {
            ctx.err << QStringLiteral("%1: no programs").arg(label) << Qt::endl;
            run.result = QStringLiteral("ok\t0\tlose\t0");
            continue;
        }
        const CardSendPlan plan = PlanCardSend(*store, run.entry.card, changedOnly, ctx.language());
        for (const QString& skipped : plan.skipped)
            ctx.err << QStringLiteral("%1: %2: unchanged, not sent").arg(label, skipped) << Qt::endl;
        for (const QString& refused : plan.refused)
            ctx.err << QStringLiteral("%1: %2").arg(label, refused) << Qt::endl;
        refusedAny = refusedAny || !plan.refused.isEmpty();
        // With --changed and no blocks to send, the card is done without opening its port.
        if (changedOnly && plan.stream.blockCount() == 0) {
            ctx.err << QStringLiteral("%1: nothing changed, nothing sent").arg(label) << Qt::endl;
            run.result = QStringLiteral("ok\t0\tlose\t0");
            continue;
        }
        std::unique_ptr<Link> link = MakeCardLink(ctx);
        QString why;
        // A port that fails to open marks only this card as failed; the loop goes on to the
        // others.
        if (!link->openPort(run.entry.port, baud, &why)) {
            run.failed = true;
            run.result = QStringLiteral("cannot open %1: %2").arg(run.entry.port, why);
            ctx.err << QStringLiteral("%1: %2").arg(label, run.result) << Qt::endl;
            continue;
        }
        if (CheckCardPanels(ctx, *link, {run.entry.card}, force, label) != ExitOk) {
            // That sign alone is left out; the others go ahead.
            refusedAny = true;
            run.result = UiText("panel.fleetRefused", ctx.language());
            continue;
        }
        run.send = std::make_unique<CardSend>(ctx, store, std::move(link), run.entry.card, label);
        // Each send is started here, and AwaitCardSends below waits until all of them end.
        run.send->start(plan.stream);
        sends.append(run.send.get());
    }
    AwaitCardSends(sends);

    bool failedAny = false;
    // Rows follow file order. A started send prints its counts, or its failure text followed by
    // the counts with tabs turned to spaces, for example "… (ok 3 lose 1)".
    for (const Run& run : runs) {
        QString result = run.result;
        bool failed = run.failed;
        if (run.send) {
            failed = !run.send->ok();
            const QString counts =
                QStringLiteral("ok\t%1\tlose\t%2").arg(run.send->okCount()).arg(run.send->loseCount());
            result = failed ? QStringLiteral("%1 (%2)").arg(run.send->failure(), QString(counts).replace(u'\t', u' '))
                            : counts;
        }
        failedAny = failedAny || failed;
        ctx.row({QString::number(run.entry.card), run.entry.port, result});
    }
    // A failure outranks a refusal. The exit is ExitCardFailed if any card failed, else
    // ExitRefused if a plan refused programs or a panel check left a sign out, else ExitOk.
    if (failedAny)
        return ExitCardFailed;
    return refusedAny ? ExitRefused : ExitOk;
}

void addFleetCommands(QList<Command>& c)
{
    c.append({QStringLiteral("fleet send"),
              QStringLiteral("FILE [--changed] [--force]"),
              QStringLiteral("sends every card listed in FILE (one CARD-ID PORT per line, # comments) at the same "
                             "time, each on its own link, as send --card does; progress on stderr, one line per "
                             "card: card port ok N lose M, or card port and why it failed (exit 1 when any card "
                             "failed); --changed as for send; a sign whose card is set up for another panel than "
                             "its card in the project is left out (exit 3) unless --force, as for send"),
              {},
              {QStringLiteral("changed"), QStringLiteral("force")},
              fleetSend});
}

const bool registered = RegisterCommands(31, addFleetCommands);

} // namespace

} // namespace qv::cli
