// The power schedule and the alarm text from a shell, as the power-schedule and alarm-text dialogs
// send them.
#include "cardlink.h"
#include "cli.h"

#include "admin/alarmtext.h"
#include "admin/payloads.h"
#include "admin/powerschedule.h"
#include "link/commandjob.h"
#include "link/frameoutjob.h"
#include "store/projectstore.h"
#include "store/uitext.h"

#include <optional>

namespace qv::cli {

namespace {

// An option taking a whole number from `low` to `high`, or `fallback` when it is not given. False
// after a usage message.
bool numberOption(Context& ctx, const QString& option, int low, int high, int fallback, int* out, int* status)
{
    *out = fallback;
    // An absent option gives the fallback and true, so only a value actually given is parsed and
    // range-checked.
    if (!ctx.args.has(option))
        return true;
    // Both bounds are inclusive. On a non-number or a value out of range, *status holds ctx.fail's
    // code, and the caller returns it.
    if (!ParseInt(ctx.args.value(option), out) || *out < low || *out > high) {
        *status = ctx.fail(ExitUsage, QStringLiteral("--%1 takes a whole number from %2 to %3, not “%4”")
                                          .arg(option)
                                          .arg(low)
                                          .arg(high)
                                          .arg(ctx.args.value(option)));
        return false;
    }
    return true;
}

// Takes exactly one word, parsed as the schedule. With --card, the card's stored schedule is the
// starting point; otherwise DefaultPowerSchedule is. A schedule cmd::PowerSchedule refuses exits
// ExitRefused before any store write or link.
int powerCommand(Context& ctx)
{
    const QStringList& words = ctx.args.positional();
    if (words.size() != 1)
        return ctx.fail(ExitUsage, QStringLiteral("say: power none, or power HH:MM-HH:MM[,HH:MM-HH:MM]"));

    // With a card, the schedule is the card's stored one changed as told, and is stored again.
    std::optional<CardRow> card;
    if (ctx.args.has(QStringLiteral("card"))) {
        int id = 0;
        QString error;
        if (!ctx.args.intValue(QStringLiteral("card"), &id, &error))
            return ctx.fail(ExitUsage, error);
        // A writable store is needed only with --card; a plain schedule send opens no project for
        // writing.
        ProjectStore* store = ctx.writableStore();
        if (!store)
            return ExitStore;
        card = store->cardById(id);
        if (!card)
            return ctx.fail(ExitUsage, QStringLiteral("no card with id %1").arg(id));
    }
    // ParsePowerWindows changes the schedule in place, so fields it does not set keep the card's
    // stored values or the defaults.
    cmd::PowerPayload schedule = card ? PowerScheduleOf(*card) : DefaultPowerSchedule();
    QString error;
    if (!ParsePowerWindows(words.first(), &schedule, &error))
        return ctx.fail(ExitUsage, error);
    // Refused as the dialog refuses it, before anything is stored or sent.
    cmd::PowerRefusal refusal = cmd::PowerRefusal::None;
    const std::optional<qv::Command> command = cmd::PowerSchedule(schedule, &refusal);
    if (!command)
        return ctx.fail(ExitRefused, PowerRefusalText(refusal, ctx.language()));
    // The store is written before the link is opened. A card that cannot then be reached still
    // leaves the new schedule stored for it.
    if (card) {
        // Only reached when card is set, which means writableStore already succeeded above.
        ProjectStore* store = ctx.store();
        if (!store->updatePowerSchedule(card->id, StoredPowerSchedule(schedule)))
            return ctx.fail(ExitStore, store->lastError());
    }

    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    // The job is given the letter 'O' as well as the built command. Success is only what
    // RunCardJob returns.
    CommandJob send(link.get(), *command, 'O', kReplyWaitMs);
    if (!RunCardJob(*link, send))
        return ctx.fail(ExitCardFailed, UiText("admin.noAnswer", ctx.language()));
    return ExitOk;
}

// Takes the text as one argument, with speed and stay from options or their defaults. It converts
// the text to the card's bytes, then refuses by byte count when cmd::AlarmTextBytes builds no
// command. Characters that could not be converted are only named on stderr before the frame goes
// out.
int alarmCommand(Context& ctx)
{
    const QStringList& words = ctx.args.positional();
    if (words.size() != 1)
        return ctx.fail(ExitUsage, QStringLiteral("say: alarm TEXT, the text as one argument (quote it)"));
    int status = 0;
    int speed = 0;
    int stay = 0;
    // Short-circuits: when --speed fails, --stay is not checked, and status holds the speed error.
    if (!numberOption(ctx, QStringLiteral("speed"), kMinAlarmSpeed, kMaxAlarmSpeed, kDefaultAlarmSpeed, &speed,
                      &status) ||
        !numberOption(ctx, QStringLiteral("stay"), kMinAlarmStay, kMaxAlarmStay, kDefaultAlarmStay, &stay, &status))
        return status;
    QString missing;
    // The length limit applies to these bytes, not to characters, so a text with two-byte
    // characters is refused sooner than its character count suggests.
    const QByteArray bytes = AlarmTextBytesOf(words.first(), &missing);
    const std::optional<qv::Command> command = cmd::AlarmTextBytes(speed, stay, bytes);
    if (!command)
        return ctx.fail(ExitRefused, AlarmTooLongText(int(bytes.size()), ctx.language()));
    // Nobody is asked here: the characters the card will show as '?' are named, and it goes.
    if (!missing.isEmpty())
        ctx.err << UiText("stream.gbkReplaced", ctx.language()) << missing << Qt::endl;

    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    // The card does not answer an alarm text: done once the frame has left for it.
    FrameOutJob send(link.get(), *command, kReplyWaitMs);
    // The flush is checked too, because with no reply the only sign of success is the frame having
    // been written out.
    if (!RunCardJob(*link, send) || !FlushCardLink(ctx, *link, QStringLiteral("the alarm frame")))
        return ctx.fail(ExitCardFailed, UiText("alarm.notSent", ctx.language()));
    return ExitOk;
}

void addPowerCommands(QList<Command>& c)
{
    c.append({QStringLiteral("power"),
              QStringLiteral("none|HH:MM-HH:MM[,HH:MM-HH:MM] [--card ID]"),
              QStringLiteral("sends the power schedule: none, or one or two daily windows in which the display is "
                             "on (switch-on time not later than switch-off time); with --card it is stored for "
                             "the card too, and a group without a window is taken out of use"),
              {QStringLiteral("card")},
              {},
              powerCommand});
    // The help is filled from the same constants numberOption is given, so the ranges shown match
    // the ones enforced.
    c.append({QStringLiteral("alarm"),
              QStringLiteral("TEXT [--speed N] [--stay N]"),
              QStringLiteral("sends the text a vehicle's card shows when its alarm button is pressed (at most %1 "
                             "bytes in the card's code page, a Chinese character taking two); speed %2-%3, stay "
                             "%4-%5, both %6 by default. The card does not answer: done once the frame has left")
                  .arg(cmd::kAlarmTextMaxBytes)
                  .arg(kMinAlarmSpeed)
                  .arg(kMaxAlarmSpeed)
                  .arg(kMinAlarmStay)
                  .arg(kMaxAlarmStay)
                  .arg(kDefaultAlarmSpeed),
              {QStringLiteral("speed"), QStringLiteral("stay")},
              {},
              alarmCommand});
}

const bool registered = RegisterCommands(33, addPowerCommands);

} // namespace

} // namespace qv::cli
