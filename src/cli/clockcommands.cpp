// The card's clock from a shell: setting it from this computer's, reading it with its drift, and
// the clock display between programs, each one conversation with the card as the clock dialog
// holds it.
#include "cardlink.h"
#include "cli.h"

#include "admin/clock.h"
#include "admin/payloads.h"
#include "admin/replies.h"
#include "link/commandjob.h"
#include "store/languagetable.h"
#include "store/projectstore.h"
#include "store/uitext.h"

#include <QDateTime>

#include <optional>

namespace qv::cli {

namespace {

// The kept texts of the main window before the date and before the weekday of a reading.
constexpr int kClockLabelRow = 175;
constexpr int kWeekdayLabelRow = 177;

int noAnswer(Context& ctx)
{
    return ctx.fail(ExitCardFailed, UiText("admin.noAnswer", ctx.language()));
}

int clockSet(Context& ctx, Link& link)
{
    CommandJob set(&link, cmd::SetClock(QDateTime::currentDateTime()), 'H', kReplyWaitMs);
    return RunCardJob(link, set) ? int(ExitOk) : noAnswer(ctx);
}

int clockRead(Context& ctx, Link& link)
{
    ClockRead read(&link, kReplyWaitMs);
    // The computer's clock as the reply came: the job ends with the reply.
    QDateTime computer;
    QObject::connect(&read, &CardJob::finished, &link, [&computer] { computer = QDateTime::currentDateTime(); });
    if (!RunCardJob(link, read) || !read.result())
        return noAnswer(ctx);
    const std::optional<ClockReading>& reading = read.result();
    // The labels are the interface's own, as the clock dialog shows them.
    const int language = ctx.language();
    QStringList labels;
    if (ProjectStore* store = ctx.store())
        labels = store->texts(MainTextWindow(), language);
    const std::optional<qint64> drift = ClockDriftSeconds(*reading, computer);
    // A reading that is no date and time has no drift.
    ctx.row({ClockText(*reading, language, labels.value(kClockLabelRow - 1), labels.value(kWeekdayLabelRow - 1)),
             drift ? ClockDriftField(*drift) : QStringLiteral("?")});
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
    return words.first() == u"set" ? clockSet(ctx, *link) : clockRead(ctx, *link);
}

// A number option from `low` to `high`; `value` keeps its default when it is not given. False
// after a usage message.
bool digitOption(Context& ctx, const char* option, int low, int high, int* value, int* status)
{
    const QString name = QString::fromLatin1(option);
    if (!ctx.args.has(name))
        return true;
    if (!ParseInt(ctx.args.value(name), value) || *value < low || *value > high) {
        *status = ctx.fail(ExitUsage, QStringLiteral("--%1 takes a whole number from %2 to %3, not “%4”")
                                          .arg(name)
                                          .arg(low)
                                          .arg(high)
                                          .arg(ctx.args.value(name)));
        return false;
    }
    return true;
}

// An effect option: one of the codes of `list`. False after a usage message.
bool effectOption(Context& ctx, const char* option, const QList<EffectRow>& list, char* code, int* status)
{
    const QString name = QString::fromLatin1(option);
    if (!ctx.args.has(name))
        return true;
    const QString value = ctx.args.value(name);
    if (value.size() != 1 || value.at(0).unicode() >= 0x80 || !HasEffect(list, char(value.at(0).unicode()))) {
        QStringList codes;
        for (const EffectRow& e : list)
            codes << e.code;
        *status = ctx.fail(ExitUsage, QStringLiteral("--%1 takes an effect code of the clock display (%2), not “%3”")
                                          .arg(name, codes.join(u' '), value));
        return false;
    }
    *code = char(value.at(0).unicode());
    return true;
}

int clockDisplayCommand(Context& ctx)
{
    const QStringList& words = ctx.args.positional();
    static const QStringList kinds{QStringLiteral("none"), QStringLiteral("single"), QStringLiteral("double")};
    if (words.size() > 1 || (words.size() == 1 && !kinds.contains(words.first())))
        return ctx.fail(ExitUsage, QStringLiteral("say: clock-display none, single or double (double when not said)"));
    ProjectStore* store = ctx.store();
    if (!store)
        return ExitStore;
    const ClockEffectLists lists = ReadClockEffects(*store, ctx.language());
    if (!lists.usable())
        return ctx.fail(ExitStore, UiText("clock.catalogueUnreadable", ctx.language()));

    // The dialog's panel as it opens, changed by what is given.
    cmd::ClockDisplayPayload p = DefaultClockDisplay(lists);
    const QString kind = words.value(0, QStringLiteral("double"));
    p.shown = kind != u"none";
    p.format = kind == u"single" ? '1' : '2';
    int colour = p.colour - '0';
    int status = 0;
    if (!effectOption(ctx, "entry", lists.entries, &p.entry, &status) ||
        !effectOption(ctx, "exit", lists.exits, &p.exit, &status) ||
        !effectOption(ctx, "border", lists.borders, &p.border, &status) ||
        !digitOption(ctx, "colour", 1, 3, &colour, &status) || !digitOption(ctx, "speed", 1, 9, &p.speed, &status) ||
        !digitOption(ctx, "stay", 0, 9, &p.stay, &status) || !digitOption(ctx, "repeat", 1, 9, &p.repeat, &status))
        return status;
    p.colour = char('0' + colour);

    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    CommandJob send(link.get(), cmd::ClockDisplay(p), 'I', kReplyWaitMs);
    return RunCardJob(*link, send) ? int(ExitOk) : noAnswer(ctx);
}

void addClockCommands(QList<Command>& c)
{
    c.append({QStringLiteral("clock"),
              QStringLiteral("set|read"),
              QStringLiteral("sets the card's clock to this computer's time, or reads it: the clock text as the "
                             "clock dialog shows it, then the card's drift from this computer in seconds (+3, "
                             "-120; ? when the card's reading is no date and time)"),
              {},
              {},
              clockCommand});
    c.append({QStringLiteral("clock-display"),
              QStringLiteral("[none|single|double] [--entry C] [--exit C] [--colour 1|2|3] [--speed N] [--stay N] "
                             "[--repeat N] [--border C]"),
              QStringLiteral("how the card shows its clock between programs: not at all, on one line or on two "
                             "(the default); effect codes of the catalogue (entry effects without r, s, z and \\), "
                             "colour 1 red, 2 green, 3 yellow, speed and repeat 1-9, stay 0-9; what is not given "
                             "is the clock dialog's default"),
              {QStringLiteral("entry"), QStringLiteral("exit"), QStringLiteral("colour"), QStringLiteral("speed"),
               QStringLiteral("stay"), QStringLiteral("repeat"), QStringLiteral("border")},
              {},
              clockDisplayCommand});
}

const bool registered = RegisterCommands(33, addClockCommands);

} // namespace

} // namespace qv::cli
