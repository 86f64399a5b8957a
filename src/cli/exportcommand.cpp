// The USB export file from a shell: the file the export wizard writes, for a card and a choice of
// its programs, with the sections the wizard shows as it opens unless told otherwise.
#include "cli.h"

#include "admin/brightness.h"
#include "admin/clock.h"
#include "admin/exportfile.h"
#include "admin/powerschedule.h"
#include "store/projectstore.h"
#include "store/uitext.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace qv::cli {

namespace {

// Builds the program list, the sections and the output path from the arguments, writes one export
// file, and prints the record count, the record size and the file size.
int exportCommand(Context& ctx)
{
    // As with send, ids after --program are further program ids.
    QStringList ids = ctx.args.values(QStringLiteral("program"));
    // Positional words count as further program ids only when --program is given. Without it, any
    // positional word is a usage error that names the first one.
    if (ctx.args.has(QStringLiteral("program")))
        ids += ctx.args.positional();
    else if (!ctx.args.positional().isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("unexpected “%1”").arg(ctx.args.positional().first()));
    int cardId = 0;
    QString error;
    if (!ctx.args.intValue(QStringLiteral("card"), &cardId, &error))
        return ctx.fail(ExitUsage, error);
    const QString out = ctx.args.value(QStringLiteral("out"));
    // An empty --out is refused before the store is opened.
    if (out.isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("say where the file goes: --out FILE"));
    ProjectStore* store = ctx.store();
    if (!store)
        return ExitStore;
    const std::optional<CardRow> card = store->cardById(cardId);
    if (!card)
        return ctx.fail(ExitUsage, QStringLiteral("no card with id %1").arg(cardId));

    // The wizard's list: the card's programs in slot order, all ticked unless some are named.
    const QList<ProgramRow> all = store->programsOfCard(cardId);
    QList<ProgramRow> chosen = all;
    if (ctx.args.has(QStringLiteral("program"))) {
        QSet<int> named;
        for (const QString& word : ids) {
            int id = 0;
            if (!ParseInt(word, &id))
                return ctx.fail(ExitUsage, QStringLiteral("--program takes a program id, not “%1”").arg(word));
            const bool ofCard = std::any_of(all.begin(), all.end(), [&](const ProgramRow& p) { return p.id == id; });
            if (!ofCard)
                return ctx.fail(ExitUsage, QStringLiteral("card %1 has no program with id %2").arg(cardId).arg(id));
            named.insert(id);
        }
        // chosen is rebuilt by walking `all`, so it follows the card's slot order, not the order
        // the ids were given in, and a repeated id appears once.
        chosen.clear();
        for (const ProgramRow& p : all)
            if (named.contains(p.id))
                chosen << p;
    }

    // The clock catalogue must be readable even when no clock option is given, because the default
    // sections take a clock display derived from it.
    const ClockEffectLists lists = ReadClockEffects(*store, ctx.language());
    if (!lists.usable())
        return ctx.fail(ExitStore, UiText("clock.catalogueUnreadable", ctx.language()));
    ExportSections sections = DefaultExportSections(*card, DefaultClockDisplay(lists));
    // These flags only mark the two sections as taken over; their contents stay as
    // DefaultExportSections set them.
    sections.updateScreen = ctx.args.has(QStringLiteral("update-screen"));
    sections.updateSpeeds = ctx.args.has(QStringLiteral("update-speeds"));
    // A section given on the command line is one the card is to take over.
    if (ctx.args.has(QStringLiteral("brightness"))) {
        const std::optional<cmd::BrightnessPayload> b = ParseBrightness(ctx.args.value(QStringLiteral("brightness")), &error);
        if (!b)
            return ctx.fail(ExitUsage, error);
        sections.brightness = *b;
        sections.updateBrightness = true;
    }
    if (ctx.args.has(QStringLiteral("power"))) {
        if (!ParsePowerWindows(ctx.args.value(QStringLiteral("power")), &sections.power, &error))
            return ctx.fail(ExitUsage, error);
        sections.updatePower = true;
    }
    if (ctx.args.has(QStringLiteral("clock-display"))) {
        const QString kind = ctx.args.value(QStringLiteral("clock-display"));
        // Only the three exact lower-case words pass. "single" sets format '1' and "double" sets
        // '2'. "none" clears shown and leaves the format as the defaults had it.
        if (kind != u"none" && kind != u"single" && kind != u"double")
            return ctx.fail(ExitUsage, QStringLiteral("--clock-display takes none, single or double, not “%1”").arg(kind));
        sections.clock.shown = kind != u"none";
        if (sections.clock.shown)
            sections.clock.format = kind == u"single" ? '1' : '2';
        sections.updateClock = true;
    }

    const ExportResult r = WriteExportFile(out, *card, sections, chosen, QDateTime::currentDateTime(), ctx.language());
    // Skipped programs are listed on stderr and do not change the exit status by themselves.
    for (const ExportSkip& skip : r.skipped)
        ctx.err << skip.program << QStringLiteral(": ") << skip.message << Qt::endl;
    // A write failure is tested before the general ok check, so it is reported through its file
    // problem rather than as a refusal.
    if (r.refusal == ExportResult::WriteFailed)
        return ctx.fail(r.file);
    if (!r.ok())
        return ctx.fail(ExitRefused, ExportRefusalText(r, ctx.language()));
    // The file size is the header plus records × record size, computed in 64 bits. For example, 3
    // records of 512 bytes print 3, 512 and kExportHeaderSize + 1536.
    ctx.row({QString::number(r.records), QString::number(r.recordSize),
             QString::number(kExportHeaderSize + qint64(r.records) * r.recordSize)});
    return ExitOk;
}

void addExportCommand(QList<Command>& c)
{
    c.append({QStringLiteral("export"),
              QStringLiteral("--card ID --out FILE [--program ID ...] [--update-screen] [--update-speeds] "
                             "[--brightness fixed:N|auto|segments:HH:MM=L,...] "
                             "[--power none|HH:MM-HH:MM[,HH:MM-HH:MM]] [--clock-display none|single|double]"),
              QStringLiteral("writes the USB export file (%1) a card reads from a stick at power-up: all programs of "
                             "the card, or those named, in slot order; the screen parameters and speeds as stored, "
                             "taken over only with --update-screen / --update-speeds; a brightness, power schedule "
                             "or clock display given is taken over, the others are written as the export wizard "
                             "opens with and left alone by the card. Prints records, record size and file size")
                  .arg(kExportFileName),
              {QStringLiteral("card"), QStringLiteral("out"), QStringLiteral("program"), QStringLiteral("brightness"),
               QStringLiteral("power"), QStringLiteral("clock-display")},
              {QStringLiteral("update-screen"), QStringLiteral("update-speeds")},
              exportCommand});
}

const bool registered = RegisterCommands(21, addExportCommand);

} // namespace

} // namespace qv::cli
