// The card's administration from a shell: screen parameters, speed levels, output test and slot
// deletion, each one conversation with the card as the screen-parameter dialog holds it.
#include "cardlink.h"
#include "cli.h"

#include "admin/deletion.h"
#include "admin/payloads.h"
#include "admin/replies.h"
#include "admin/screenparams.h"
#include "link/commandjob.h"
#include "link/commands.h"
#include "store/projectstore.h"
#include "store/uitext.h"

#include <algorithm>
#include <optional>

namespace qv::cli {

namespace {

int noAnswer(Context& ctx)
{
    return ctx.fail(ExitCardFailed, UiText("admin.noAnswer", ctx.language()));
}

// Sends the job's frame and waits for its reply; exit 1 with the message when none came.
int converse(Context& ctx, Link& link, CardJob& job)
{
    return RunCardJob(link, job) ? int(ExitOk) : noAnswer(ctx);
}

// The card row of --card; false after a message (usage error for a card that does not exist).
bool cardOption(Context& ctx, CardRow* row, int* status)
{
    int id = 0;
    QString error;
    if (!ctx.args.intValue(QStringLiteral("card"), &id, &error)) {
        *status = ctx.fail(ExitUsage, error);
        return false;
    }
    ProjectStore* store = ctx.store();
    if (!store) {
        *status = ExitStore;
        return false;
    }
    const auto card = store->cardById(id);
    if (!card) {
        *status = ctx.fail(ExitUsage, QStringLiteral("no card with id %1").arg(id));
        return false;
    }
    *row = *card;
    return true;
}

// An option taking a whole number from `low` to `high`; nothing when it is not given. False
// after a usage message.
bool rangedOption(Context& ctx, const QString& option, int low, int high, std::optional<int>* out, int* status)
{
    if (!ctx.args.has(option))
        return true;
    int value = 0;
    if (!ParseInt(ctx.args.value(option), &value) || value < low || value > high) {
        *status = ctx.fail(ExitUsage, QStringLiteral("--%1 takes a whole number from %2 to %3, not “%4”")
                                          .arg(option)
                                          .arg(low)
                                          .arg(high)
                                          .arg(ctx.args.value(option)));
        return false;
    }
    *out = value;
    return true;
}

// ---- screen parameters

// A digit of the 'g' reply in the terms `params write` takes: '0' and '1' map to `zero` and
// `one`; anything else has no setting and shows as "?".
QString readBackField(char digit, const char* zero, const char* one)
{
    if (digit == '0')
        return QString::fromLatin1(zero);
    if (digit == '1')
        return QString::fromLatin1(one);
    return QStringLiteral("?");
}

int paramsRead(Context& ctx)
{
    if (!ctx.args.positional().isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("params read takes no arguments"));
    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    ScreenParamsRead read(link.get(), kReplyWaitMs);
    if (!RunCardJob(*link, read) || !read.result())
        return ctx.fail(ExitCardFailed, QStringLiteral("the card did not answer"));
    const ScreenParamsReply& reply = *read.result();
    // The fields read as `params write` takes them, so a reading can be written back as it is.
    const QStringList fields{
        QString::number(reply.widthDiv8 * 8),
        QString::number(reply.heightDiv8 * 8),
        readBackField(reply.colour, "1", "2"),
        readBackField(reply.inversion, "0", "1"),
        readBackField(reply.oe, "0", "1"),
        ScanIndexOf(reply.scanCode) >= 0 ? QString(QLatin1Char(reply.scanCode)) : QStringLiteral("?"),
        readBackField(reply.mirror, "0", "1"),
        readBackField(reply.decoder, "1", "0"), // the card sends '0' when the panel has the decoder
        QStringLiteral("%1.%2.%3").arg(reply.major).arg(reply.minor).arg(reply.build)};
    ctx.row(fields);
    // What the screen-parameter dialog says of a read-back it cannot show.
    if (fields.contains(QStringLiteral("?")) || !ApplyScreenReadBack(ScreenParams(), reply))
        ctx.err << UiText("admin.readBackRefused", ctx.language()) << Qt::endl;
    return ExitOk;
}

int paramsWrite(Context& ctx)
{
    if (!ctx.args.positional().isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("unexpected “%1”").arg(ctx.args.positional().first()));
    int status = 0;
    std::optional<int> width, height, colour, oe, inversion, mirror, decoder;
    if (!rangedOption(ctx, QStringLiteral("width"), kMinScreenWidth, kMaxScreenWidth, &width, &status) ||
        !rangedOption(ctx, QStringLiteral("height"), kMinScreenHeight, kMaxScreenHeight, &height, &status) ||
        !rangedOption(ctx, QStringLiteral("colour"), 1, 2, &colour, &status) ||
        !rangedOption(ctx, QStringLiteral("oe"), 0, 1, &oe, &status) ||
        !rangedOption(ctx, QStringLiteral("inversion"), 0, 1, &inversion, &status) ||
        !rangedOption(ctx, QStringLiteral("mirror"), 0, 1, &mirror, &status) ||
        !rangedOption(ctx, QStringLiteral("decoder"), 0, 1, &decoder, &status))
        return status;
    int scan = -1;
    if (ctx.args.has(QStringLiteral("scan"))) {
        const QString code = ctx.args.value(QStringLiteral("scan"));
        if (code.size() == 1 && code.at(0).unicode() < 0x80)
            scan = ScanIndexOf(char(code.at(0).unicode()));
        if (scan < 0)
            return ctx.fail(ExitUsage, QStringLiteral("--scan takes a scan-type code: 0-9, a-o, q or r (there is no "
                                                      "p), not “%1”")
                                           .arg(code));
    }
    CardRow card;
    if (!cardOption(ctx, &card, &status))
        return status;

    // The given values as the dialog leaves them in the card's row: sizes cut down to whole steps,
    // list choices as entry indexes.
    ScreenParams p = ScreenParamsOf(card);
    if (width) {
        p.width = TruncateWidth(*width);
        if (p.width != *width)
            ctx.err << QStringLiteral("--width %1 is stored as %2 (steps of %3)")
                           .arg(*width)
                           .arg(p.width)
                           .arg(kScreenWidthStep)
                    << Qt::endl;
    }
    if (height) {
        p.height = TruncateHeight(*height);
        if (p.height != *height)
            ctx.err << QStringLiteral("--height %1 is stored as %2 (steps of %3)")
                           .arg(*height)
                           .arg(p.height)
                           .arg(kScreenHeightStep)
                    << Qt::endl;
    }
    if (colour)
        p.color = *colour - 1;
    if (oe)
        p.oe = *oe;
    if (scan >= 0)
        p.scanmode = scan;
    if (inversion)
        p.turnover = *inversion == 1;
    if (mirror)
        p.mirror = *mirror == 1;
    if (decoder)
        p.use138 = *decoder == 1;
    ProjectStore* store = ctx.writableStore();
    if (!store)
        return ExitStore;
    if (!store->updateScreenParams(card.id, p))
        return ctx.fail(ExitStore, store->lastError());
    // What goes to the card is what the row now holds.
    const auto stored = store->cardById(card.id);
    if (!stored)
        return ctx.fail(ExitStore, store->lastError());

    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    // Blocks drawn for the old geometry are not what the card shows any more.
    store->clearSentBlocks(card.id);
    CommandJob write(link.get(), cmd::WriteScreenParams(ScreenPayloadOf(ScreenParamsOf(*stored))), 'G',
                     kReplyWaitMs);
    return converse(ctx, *link, write);
}

// ---- speed levels

int speedsRead(Context& ctx)
{
    if (!ctx.args.positional().isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("speeds read takes no arguments"));
    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    SpeedsRead read(link.get(), kReplyWaitMs);
    if (const int s = converse(ctx, *link, read); s != ExitOk)
        return s;
    if (!read.result())
        return noAnswer(ctx);
    QStringList fields;
    for (int level : *read.result())
        fields << QString::number(level);
    ctx.row(fields);
    return ExitOk;
}

int speedsWrite(Context& ctx)
{
    if (!ctx.args.positional().isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("unexpected “%1”").arg(ctx.args.positional().first()));
    int status = 0;
    CardRow card;
    if (!cardOption(ctx, &card, &status))
        return status;
    // The levels the dialog shows for this card, and sends.
    const std::array<int, 5> levels = SpeedLevelsOf(ScreenParamsOf(card));
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    CommandJob write(link.get(), cmd::WriteSpeeds(levels), 'M', kReplyWaitMs);
    return converse(ctx, *link, write);
}

// ---- output test and slot deletion

int outputCommand(Context& ctx)
{
    const QStringList& words = ctx.args.positional();
    if (words.size() != 1 || (words.first() != u"high" && words.first() != u"low"))
        return ctx.fail(ExitUsage, QStringLiteral("say: output high, or output low"));
    const bool high = words.first() == u"high";
    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    CommandJob test(link.get(), cmd::OutputTest(high), 'P', kReplyWaitMs);
    if (const int s = converse(ctx, *link, test); s != ExitOk)
        return s;
    // The card echoes the digit with status 00 when it switched its outputs.
    const QByteArray reply = test.reply();
    const char sent = high ? '1' : '2';
    if (reply.size() <= 10 || reply.at(9) != 0 || reply.at(10) != sent)
        return ctx.fail(ExitCardFailed, QStringLiteral("the card refused the output test (reply %1)")
                                            .arg(QString::fromLatin1(reply.mid(9, 2).toHex(' ').toUpper())));
    return ExitOk;
}

// Deletes slots and waits for the card's 'D' reply as long as the deletion dialog does. What the
// store knows of those slots is forgotten first, for --card ID, or for every card when the port
// may lead to any of them: a slot wrongly thought current would never be sent again.
int deleteSlots(Context& ctx, const qv::Command& command, int first, int last)
{
    int card = -1;
    QString error;
    if (ctx.args.has(QStringLiteral("card")) && !ctx.args.intValue(QStringLiteral("card"), &card, &error))
        return ctx.fail(ExitUsage, error);
    ProjectStore* store = ctx.writableStore();
    if (!store)
        return ExitStore;
    if (card >= 0 && !store->cardById(card))
        return ctx.fail(ExitUsage, QStringLiteral("no card with id %1").arg(card));
    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    if (!store->clearSentBlocks(card, first, last))
        return ctx.fail(ExitStore, store->lastError());
    CommandJob deletion(link.get(), command, 'D', kDeletionWaitMs);
    return converse(ctx, *link, deletion);
}

int eraseCommand(Context& ctx)
{
    const QStringList& words = ctx.args.positional();
    int first = 0;
    int last = 0;
    if (words.size() != 2 || !ParseInt(words.at(0), &first) || !ParseInt(words.at(1), &last) || first < 0 ||
        first > last || last > 255)
        return ctx.fail(ExitUsage, QStringLiteral("say: erase FIRST LAST, with 0 <= FIRST <= LAST <= 255"));
    return deleteSlots(ctx, cmd::DeleteSlots(first, last), first, last);
}

int clearCommand(Context& ctx)
{
    if (!ctx.args.positional().isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("clear takes no arguments"));
    return deleteSlots(ctx, cmd::ClearAllSlots(), 0, 255);
}

void addAdminCommands(QList<Command>& c)
{
    c.append({QStringLiteral("params read"),
              QString(),
              QStringLiteral("reads the card's screen parameters: width height colour inversion oe scan mirror "
                             "decoder version, each as params write takes it (? for a value no setting has)"),
              {},
              {},
              paramsRead});
    c.append({QStringLiteral("params write"),
              QStringLiteral("--card ID [--width W] [--height H] [--colour 1|2] [--oe 0|1] [--scan CODE] "
                             "[--inversion 0|1] [--mirror 0|1] [--decoder 0|1]"),
              QStringLiteral("stores the given values for the card (width %1-%2 cut to steps of %3, height %4-%5 "
                             "cut to steps of %6; colour 1 single red, 2 two colours; oe 1 active high; scan the "
                             "scan-type code; decoder 1 the panel has a 138 row decoder), then writes the card's "
                             "stored screen parameters to the card")
                  .arg(kMinScreenWidth)
                  .arg(kMaxScreenWidth)
                  .arg(kScreenWidthStep)
                  .arg(kMinScreenHeight)
                  .arg(kMaxScreenHeight)
                  .arg(kScreenHeightStep),
              {QStringLiteral("card"), QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("colour"),
               QStringLiteral("oe"), QStringLiteral("scan"), QStringLiteral("inversion"), QStringLiteral("mirror"),
               QStringLiteral("decoder")},
              {},
              paramsWrite});
    c.append({QStringLiteral("speeds read"),
              QString(),
              QStringLiteral("reads the card's five speed levels: display speed, stay time, exit speed, rotating "
                             "border, single/double line"),
              {},
              {},
              speedsRead});
    c.append({QStringLiteral("speeds write"),
              QStringLiteral("--card ID"),
              QStringLiteral("writes the card's stored speed levels to the card"),
              {QStringLiteral("card")},
              {},
              speedsWrite});
    c.append({QStringLiteral("output"),
              QStringLiteral("high|low"),
              QStringLiteral("output test: drives every output of the card high or low (blank the screen first)"),
              {},
              {},
              outputCommand});
    c.append({QStringLiteral("erase"),
              QStringLiteral("FIRST LAST [--card ID]"),
              QStringLiteral("deletes slots FIRST to LAST (0-255) from the card and waits for its reply; the "
                             "store forgets what card ID (without it: every card) held there"),
              {QStringLiteral("card")},
              {},
              eraseCommand});
    c.append({QStringLiteral("clear"),
              QStringLiteral("[--card ID]"),
              QStringLiteral("deletes every program from the card and waits for its reply; the store forgets "
                             "what card ID (without it: every card) held"),
              {QStringLiteral("card")},
              {},
              clearCommand});
}

const bool registered = RegisterCommands(32, addAdminCommands);

} // namespace

} // namespace qv::cli
