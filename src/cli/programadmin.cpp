// A program's number and its deletion, as the numbering and deletion dialogs do them.
#include "cardlink.h"
#include "cli.h"

#include "admin/deletion.h"
#include "admin/numbering.h"
#include "store/projectstore.h"
#include "store/uitext.h"

namespace qv::cli {

namespace {

// Parses ID and N, needs a writable store, and checks that the program exists before Renumber
// decides. Unchanged and Accepted both exit ExitOk. StoreFailed exits ExitStore with the store's
// own error appended, and the four refusal verdicts exit ExitRefused.
int programRenumber(Context& ctx)
{
    const QStringList& words = ctx.args.positional();
    int id = 0;
    int number = 0;
    if (words.size() != 2 || !ParseInt(words.at(0), &id) || !ParseInt(words.at(1), &number))
        return ctx.fail(ExitUsage, QStringLiteral("say: program renumber ID N, both whole numbers"));
    ProjectStore* store = ctx.writableStore();
    if (!store)
        return ExitStore;
    // Checked here so an unknown id is a usage error before Renumber runs; Missing is still
    // handled should Renumber report it.
    if (!store->program(id))
        return ctx.fail(ExitUsage, QStringLiteral("no program with id %1").arg(id));
    const RenumberVerdict verdict = Renumber(*store, id, number);
    switch (verdict) {
    case RenumberVerdict::Unchanged:
    case RenumberVerdict::Accepted:
        return ExitOk;
    case RenumberVerdict::Missing:
        return ctx.fail(ExitUsage, QStringLiteral("no program with id %1").arg(id));
    case RenumberVerdict::StoreFailed:
        return ctx.fail(ExitStore, RenumberRefusalText(verdict, ctx.language()) + QStringLiteral(": ") +
                                       store->lastError());
    case RenumberVerdict::Taken:
    case RenumberVerdict::OverlapsPrevious:
    case RenumberVerdict::DoesNotFit:
    case RenumberVerdict::OutOfRange:
        // The refusals break out to share one failure below. Their text is trimmed, while the
        // StoreFailed text is used as it comes, with the store error appended.
        break;
    }
    return ctx.fail(ExitRefused, RenumberRefusalText(verdict, ctx.language()).trimmed());
}

// --from defaults to project, which never opens a link. For card or both, the program's sent-block
// records are cleared, and a deletion job for its slot range runs with kDeletionWaitMs. Card alone
// stops there; both goes on to delete the program from the project.
int programDelete(Context& ctx)
{
    const QStringList& words = ctx.args.positional();
    int id = 0;
    if (words.size() != 1 || !ParseInt(words.first(), &id))
        return ctx.fail(ExitUsage, QStringLiteral("say: program delete ID [--from project|card|both]"));
    const QString from = ctx.args.value(QStringLiteral("from"), QStringLiteral("project"));
    if (from != u"project" && from != u"card" && from != u"both")
        return ctx.fail(ExitUsage, QStringLiteral("--from takes project, card or both, not “%1”").arg(from));
    // Even from the card alone: what the card held there is forgotten in the store.
    ProjectStore* store = ctx.writableStore();
    if (!store)
        return ExitStore;
    const auto program = store->program(id);
    if (!program)
        return ctx.fail(ExitUsage, QStringLiteral("no program with id %1").arg(id));

    if (from != u"project") {
        int status = 0;
        std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
        if (!link)
            return status;
        // Cleared before the deletion job runs, so the records are gone even when the card then
        // does not answer and the project keeps the program.
        store->clearSentBlocks(program->cardId, SlotRangeOf(*program).first, SlotRangeOf(*program).last);
        // The job is owned here and deleted when the function returns, on every path.
        std::unique_ptr<CommandJob> deletion(NewDeletionJob(link.get(), SlotRangeOf(*program), kDeletionWaitMs));
        // Without the card's word the project keeps the program, so project and card still agree.
        if (!RunCardJob(*link, *deletion))
            return ctx.fail(ExitCardFailed, UiText("delete.timeout", ctx.language()).trimmed());
        // The project's program row is kept; only the card's slots and the sent-block records
        // went.
        if (from == u"card")
            return ExitOk;
    }
    if (!store->deleteProgram(id))
        return ctx.fail(ExitStore, store->lastError());
    return ExitOk;
}

void addProgramAdminCommands(QList<Command>& c)
{
    c.append({QStringLiteral("program renumber"),
              QStringLiteral("ID N"),
              QStringLiteral("gives a program the new number N (its first slot) when its pages fit there among "
                             "the card's other programs, as the numbering dialog does (exit 3 when refused)"),
              {},
              {},
              programRenumber});
    c.append({QStringLiteral("program delete"),
              QStringLiteral("ID [--from project|card|both]"),
              QStringLiteral("deletes a program from the project (the default, no card needed), from the card's "
                             "slots, or from both; from both, the project keeps it unless the card confirms "
                             "(exit 1)"),
              {QStringLiteral("from")},
              {},
              programDelete});
}

// After the project's own card and program commands.
const bool registered = RegisterCommands(11, addProgramAdminCommands);

} // namespace

} // namespace qv::cli
