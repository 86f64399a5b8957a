// The card's brightness from a shell: the setting the brightness dialog sends, and the card's own
// read back in the same words.
#include "cardlink.h"
#include "cli.h"

#include "admin/brightness.h"
#include "store/uitext.h"

namespace qv::cli {

namespace {

int brightnessWrite(Context& ctx)
{
    const QStringList& words = ctx.args.positional();
    if (words.size() != 1)
        return ctx.fail(ExitUsage, QStringLiteral("say: brightness fixed:N, brightness auto, brightness "
                                                  "segments:HH:MM=L[,...], or brightness read"));
    QString error;
    const std::optional<cmd::BrightnessPayload> setting = ParseBrightness(words.first(), &error);
    if (!setting)
        return ctx.fail(ExitUsage, error);
    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    BrightnessWrite write(link.get(), *setting, kReplyWaitMs);
    if (!RunCardJob(*link, write))
        return ctx.fail(ExitCardFailed, UiText("admin.noAnswer", ctx.language()));
    return ExitOk;
}

// "HH:MM=L" of a switched-on segment, "off" for one switched off.
QString segmentField(const BrightnessReply::Segment& s)
{
    if (!s.on)
        return QStringLiteral("off");
    return QStringLiteral("%1:%2=%3")
        .arg(s.hour, 2, 10, QLatin1Char('0'))
        .arg(s.minute, 2, 10, QLatin1Char('0'))
        .arg(s.level);
}

int brightnessRead(Context& ctx)
{
    if (!ctx.args.positional().isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("brightness read takes no arguments"));
    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    BrightnessRead read(link.get(), kReplyWaitMs);
    if (!RunCardJob(*link, read) || !read.result())
        return ctx.fail(ExitCardFailed, UiText("admin.noAnswer", ctx.language()));
    const BrightnessReply& reply = *read.result();

    // The mode in the words the command takes, then its values: the fixed level (which the card
    // keeps in automatic mode too), or the four segments in the card's order.
    QStringList fields;
    switch (reply.mode) {
    case '1':
        fields << QStringLiteral("fixed") << QString::number(reply.level);
        break;
    case '2':
        fields << QStringLiteral("auto") << QString::number(reply.level);
        break;
    case '3':
        fields << QStringLiteral("segments");
        for (int k = 0; k < kBrightnessSegments; ++k)
            fields << (k < reply.applicable ? segmentField(reply.segments[size_t(k)]) : QStringLiteral("?"));
        break;
    default:
        fields << QStringLiteral("?") << QString::number(reply.level);
        break;
    }
    ctx.row(fields);
    // What the dialog says of a segment it cannot show; the segments before it are read.
    if (!reply.valid())
        ctx.err << UiText("light.impossibleTime", ctx.language()).arg(reply.applicable + 1) << Qt::endl;
    return ExitOk;
}

void addBrightnessCommands(QList<Command>& c)
{
    c.append({QStringLiteral("brightness"),
              QStringLiteral("fixed:N|auto|segments:HH:MM=L[,...]"),
              QStringLiteral("sets the card's brightness: a fixed level N (%1-%2), automatic from the card's light "
                             "sensor, or up to %3 time segments each from its start time at its own level")
                  .arg(kMinBrightness)
                  .arg(kMaxBrightness)
                  .arg(kBrightnessSegments),
              {},
              {},
              brightnessWrite});
    c.append({QStringLiteral("brightness read"),
              QString(),
              QStringLiteral("reads the card's brightness: fixed LEVEL, auto LEVEL, or segments and four fields "
                             "HH:MM=LEVEL or off, in the card's order (? for a segment with an impossible time "
                             "and those after it)"),
              {},
              {},
              brightnessRead});
}

const bool registered = RegisterCommands(33, addBrightnessCommands);

} // namespace

} // namespace qv::cli
