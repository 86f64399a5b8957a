// Project commands: cards and programs in the store, no card needed.
#include "cli.h"

#include "store/cardsize.h"
#include "store/names.h"
#include "store/projectstore.h"
#include "store/uitext.h"

namespace qv::cli {

namespace {

// A card id from the first positional word, or a usage error.
bool cardIdArg(Context& ctx, int* id, int* status)
{
    // Only the first positional word is checked here. How many words may follow is left to each
    // caller.
    if (ctx.args.positional().isEmpty() || !ParseInt(ctx.args.positional().first(), id)) {
        *status = ctx.fail(ExitUsage, QStringLiteral("a card id is required"));
        return false;
    }
    return true;
}

// --name, --width and --height must be given. Oe, colour and turnover start from the most recently
// added card, and --colour and --oe may override the first two.
int cardAdd(Context& ctx)
{
    NewCard card;
    QString error;
    if (!ctx.args.has(QStringLiteral("name")))
        return ctx.fail(ExitUsage, QStringLiteral("option --name is required"));
    card.name = ctx.args.value(QStringLiteral("name"));
    if (!ctx.args.intValue(QStringLiteral("width"), &card.width, &error) ||
        !ctx.args.intValue(QStringLiteral("height"), &card.height, &error))
        return ctx.fail(ExitUsage, error);
    // The same rule as the new-card dialog; usage errors of the tool are in English.
    const QString refusal =
        CardSizeRefusal(card.width, card.height, 3, QStringLiteral("--width"), QStringLiteral("--height"));
    if (!refusal.isEmpty())
        return ctx.fail(ExitUsage, refusal);

    ProjectStore* store = ctx.writableStore();
    if (!store)
        return ExitStore;
    // The new-card dialog starts from the most recently added card.
    if (const auto last = store->lastCard()) {
        card.oe = last->oe;
        card.color = last->color;
        card.turnover = last->turnover;
    }
    // Read after the copy, so a given value overrides the last card's.
    if (!ctx.args.intValue(QStringLiteral("colour"), &card.color, &error, false) ||
        !ctx.args.intValue(QStringLiteral("oe"), &card.oe, &error, false))
        return ctx.fail(ExitUsage, error);
    // Checked after the override, so it covers both values copied from the last card and values
    // given as options.
    if (card.color < 0 || card.color > 1 || card.oe < 0 || card.oe > 1)
        return ctx.fail(ExitUsage, QStringLiteral("--colour and --oe take 0 or 1"));

    // Name problems and duplicates exit ExitRefused with text in the project's language, unlike
    // the English usage errors above.
    if (const NameFault fault = CheckName(card.name); fault != NameFault::None)
        return ctx.fail(ExitRefused, NameFaultText(fault, ctx.language()));
    if (store->cardByName(card.name))
        return ctx.fail(ExitRefused, CardExistsText(card.name, ctx.language()));
    // A negative id means the store failed, and its last error is appended to the message.
    const int id = store->addCard(card);
    if (id < 0)
        return ctx.fail(ExitStore,
                        UiText("main.addFailed", ctx.language()) + QStringLiteral(": ") + store->lastError());
    ctx.row({QString::number(id)});
    return ExitOk;
}

int cardList(Context& ctx)
{
    ProjectStore* store = ctx.store();
    if (!store)
        return ExitStore;
    for (const CardRow& c : store->cards())
        ctx.row({QString::number(c.id), c.name, QString::number(c.width), QString::number(c.height),
                 QString::number(c.color), QString::number(c.oe)});
    return ExitOk;
}

int cardRename(Context& ctx)
{
    int id = 0;
    int status = 0;
    if (!cardIdArg(ctx, &id, &status))
        return status;
    // cardIdArg has already checked the first word; this also requires exactly two. For example,
    // `card rename 4 Front` passes, while `card rename 4` is refused.
    if (ctx.args.positional().size() != 2)
        return ctx.fail(ExitUsage, QStringLiteral("card rename takes a card id and a name"));
    const QString name = ctx.args.positional().at(1);
    ProjectStore* store = ctx.writableStore();
    if (!store)
        return ExitStore;
    if (!store->cardById(id))
        return ctx.fail(ExitUsage, QStringLiteral("no card with id %1").arg(id));
    if (const NameFault fault = CheckName(name); fault != NameFault::None)
        return ctx.fail(ExitRefused, NameFaultText(fault, ctx.language()));
    // Any card holding the name is refused, the card itself included, so renaming a card to its
    // current name fails.
    if (store->cardByName(name))
        return ctx.fail(ExitRefused, CardExistsText(name, ctx.language()));
    if (!store->renameCard(id, name))
        return ctx.fail(ExitStore, store->lastError());
    return ExitOk;
}

int cardDelete(Context& ctx)
{
    int id = 0;
    int status = 0;
    if (!cardIdArg(ctx, &id, &status))
        return status;
    ProjectStore* store = ctx.writableStore();
    if (!store)
        return ExitStore;
    if (!store->cardById(id))
        return ctx.fail(ExitUsage, QStringLiteral("no card with id %1").arg(id));
    // With one card left, deletion is refused even though the id exists.
    if (store->cardCount() <= 1)
        return ctx.fail(ExitRefused, UiText("main.keepOneCard", ctx.language()));
    if (!store->deleteCard(id))
        return ctx.fail(ExitStore, store->lastError());
    return ExitOk;
}

int programList(Context& ctx)
{
    int card = 0;
    QString error;
    // --card is read without the extra false argument that card add passes for its optional
    // options.
    if (!ctx.args.intValue(QStringLiteral("card"), &card, &error))
        return ctx.fail(ExitUsage, error);
    ProjectStore* store = ctx.store();
    if (!store)
        return ExitStore;
    if (!store->cardById(card))
        return ctx.fail(ExitUsage, QStringLiteral("no card with id %1").arg(card));
    // Rows follow the order programsOfCard returns. The store is only read.
    for (const ProgramRow& p : store->programsOfCard(card))
        ctx.row({QString::number(p.id), p.name, QString::number(p.item), QString::number(p.frame),
                 QString::number(p.type), QString::number(p.filetype)});
    return ExitOk;
}

// The help names one step for both sides.
static_assert(kCardWidthRule.step == kCardHeightRule.step);

// The help shows the width's step for both sides, which the static_assert above keeps true.
void addProjectCommands(QList<Command>& c)
{
    c.append({QStringLiteral("card add"),
              QStringLiteral("--name NAME --width W --height H [--colour 0|1] [--oe 0|1]"),
              QStringLiteral("adds a card (width %1-%2, height %3-%4, steps of %5); prints its id")
                  .arg(kCardWidthRule.low)
                  .arg(kCardWidthRule.high)
                  .arg(kCardHeightRule.low)
                  .arg(kCardHeightRule.high)
                  .arg(kCardWidthRule.step),
              {QStringLiteral("name"), QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("colour"),
               QStringLiteral("oe")},
              {},
              cardAdd});
    c.append({QStringLiteral("card list"),
              QString(),
              QStringLiteral("lists the cards: id name width height colour oe"),
              {},
              {},
              cardList});
    c.append({QStringLiteral("card rename"),
              QStringLiteral("ID NAME"),
              QStringLiteral("renames a card"),
              {},
              {},
              cardRename});
    c.append({QStringLiteral("card delete"),
              QStringLiteral("ID"),
              QStringLiteral("deletes a card with its programs (the last card stays)"),
              {},
              {},
              cardDelete});
    c.append({QStringLiteral("program list"),
              QStringLiteral("--card ID"),
              QStringLiteral("lists a card's programs in slot order: id name item frame type filetype"),
              {QStringLiteral("card")},
              {},
              programList});
}

// Registered with 10, one below programadmin's 11, whose comment places it after these commands.
const bool registered = RegisterCommands(10, addProjectCommands);

} // namespace

} // namespace qv::cli
