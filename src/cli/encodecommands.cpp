// Program commands of the editors: text and rich-text programs added exactly as the editors'
// first save adds them. No card needed.
#include "cli.h"

#include "editors/documentformat.h"
#include "editors/htmlimport.h"
#include "editors/pagelayout.h"
#include "editors/textprogram.h"
#include "editors/userfiles.h"
#include "encode/programstream.h"
#include "store/names.h"
#include "store/projectstore.h"
#include "store/uitext.h"

#include <QTextCursor>
#include <QTextDocument>

namespace qv::cli {

namespace {

// Reads the option named `option` and checks it against the catalogue rows; only the code is
// passed back, so `list` is read but never kept.
struct Effects
{
    int entry = 0;
    int exit = 0;
    int border = 0;
};

// The code of `option` checked against the catalogue list, or the list's entry `fallback`.
bool effectCode(Context& ctx, const QString& option, const QList<EffectRow>& list, int fallback, int* code, int* status)
{
    // With no option given, the row at index `fallback` supplies the code. A list that is too
    // short, or whose row there has an empty code, fails with ExitStore, because no default can be
    // picked then.
    if (!ctx.args.has(option)) {
        if (fallback >= list.size() || list.at(fallback).code.isEmpty()) {
            *status = ctx.fail(ExitStore, QStringLiteral("the effect catalogue of the store is incomplete"));
            return false;
        }
        *code = list.at(fallback).code.at(0).unicode();
        return true;
    }
    const QString value = ctx.args.value(option);
    // A given code must equal the code of a non-empty row exactly, case included. A code that
    // `without` removed from the list is refused as a usage error, even when the store's catalogue
    // has it.
    for (const EffectRow& e : list) {
        if (!e.code.isEmpty() && e.code == value) {
            *code = value.at(0).unicode();
            return true;
        }
    }
    *status =
        ctx.fail(ExitUsage, QStringLiteral("--%1 %2 is not an effect code this editor offers").arg(option, value));
    return false;
}

// The list is taken by value, so the store's list is not changed. Rows whose code is in `codes`
// are dropped and the rest keep their order. Because fallbacks index into the filtered list,
// dropping a row can shift which row index 1 names.
QList<EffectRow> without(QList<EffectRow> list, const QStringList& codes)
{
    list.removeIf([&](const EffectRow& e) { return codes.contains(e.code); });
    return list;
}

// The bounds are inclusive: with 1 and 255, the values 1 and 255 pass and 0 and 256 fail. The
// check runs on whatever `value` holds after intValue, so callers put their default in `value`
// before calling.
bool rangeOption(Context& ctx, const QString& option, int low, int high, int* value, int* status)
{
    QString error;
    if (!ctx.args.intValue(option, value, &error, false)) {
        *status = ctx.fail(ExitUsage, error);
        return false;
    }
    if (*value < low || *value > high) {
        *status = ctx.fail(ExitUsage, QStringLiteral("--%1 must be %2 to %3").arg(option).arg(low).arg(high));
        return false;
    }
    return true;
}

// The timing and colour options both editors share, with the editors' defaults.
bool commonOptions(Context& ctx, int* colour, int* speed, int* stay, int* repeat, int* status)
{
    *colour = 0;
    *speed = 5;
    *stay = 5;
    *repeat = 1;
    // The && chain stops at the first bad option, so `status` holds only that option's message and
    // later options are not checked.
    return rangeOption(ctx, QStringLiteral("colour"), 0, 2, colour, status) &&
           rangeOption(ctx, QStringLiteral("speed"), 1, 255, speed, status) &&
           rangeOption(ctx, QStringLiteral("stay"), 0, 255, stay, status) &&
           rangeOption(ctx, QStringLiteral("repeat"), 1, 255, repeat, status);
}

// The card named by --card, or a message.
std::optional<CardRow> cardOption(Context& ctx, ProjectStore* store, int* status)
{
    int card = 0;
    QString error;
    if (!ctx.args.intValue(QStringLiteral("card"), &card, &error)) {
        *status = ctx.fail(ExitUsage, error);
        return std::nullopt;
    }
    // The optional is returned as it is and `status` is set only when it is empty, so callers test
    // the optional, not the status.
    auto row = store->cardById(card);
    if (!row)
        *status = ctx.fail(ExitUsage, QStringLiteral("no card with id %1").arg(card));
    return row;
}

// First slot for a new program of `pages` pages: 0 on an empty card, else the allocator's choice.
int programAddText(Context& ctx)
{
    // Both sources given, or neither, is a usage error, and it is reported before the store is
    // opened.
    const bool hasText = ctx.args.has(QStringLiteral("text"));
    const bool hasFile = ctx.args.has(QStringLiteral("text-file"));
    if (hasText == hasFile)
        return ctx.fail(ExitUsage, QStringLiteral("give exactly one of --text and --text-file"));
    ProjectStore* store = ctx.writableStore();
    // On a null store the command returns ExitStore without writing a message of its own.
    if (!store)
        return ExitStore;
    int status = 0;
    const auto card = cardOption(ctx, store, &status);
    if (!card)
        return status;

    // What the text editor's controls would hold.
    TextProgramValues values;
    const int lang = ctx.language();
    const QStringList words = store->texts(QStringLiteral("主窗口"), lang);
    // The default name is entry 113 of the store's 主窗口 text list in the chosen language. A list of
    // 113 or fewer entries falls back to the literal.
    values.name =
        ctx.args.value(QStringLiteral("name"), words.size() > 113 ? words.at(113) : QStringLiteral("文本节目"));
    // The name is checked even when it is the default, and a bad name gives ExitRefused rather
    // than ExitUsage.
    if (const NameFault fault = CheckName(values.name); fault != NameFault::None)
        return ctx.fail(ExitRefused, NameFaultText(fault, lang));
    if (!commonOptions(ctx, &values.color, &values.speed, &values.lastPageStay, &values.repeat, &status))
        return status;
    int font = 0;
    if (!rangeOption(ctx, QStringLiteral("font"), 0, 1, &font, &status))
        return status;
    // The font is kept as a digit character: option 0 gives '0' (48) and option 1 gives '1' (49).
    values.font = '0' + font;
    const auto entries = store->effects(QStringLiteral("显示方式"), lang);
    // The exit list loses its "\" row before fallback index 1 is applied, so the default is the
    // second row of the filtered list.
    const auto exits = without(store->effects(QStringLiteral("退出方式"), lang), {QStringLiteral("\\")});
    const auto borders = store->effects(QStringLiteral("边框"), lang);
    if (!effectCode(ctx, QStringLiteral("entry"), entries, 0, &values.entryEffect, &status) ||
        !effectCode(ctx, QStringLiteral("exit"), exits, 1, &values.exitEffect, &status) ||
        !effectCode(ctx, QStringLiteral("border"), borders, 0, &values.border, &status))
        return status;

    // This holds --text. With --text-file, hasText is false and the read below replaces the value.
    QString text = ctx.args.value(QStringLiteral("text"));
    FileProblem problem;
    if (hasFile && !ReadTextFile(ctx.args.value(QStringLiteral("text-file")), &text, &problem))
        return ctx.fail(problem);
    // CRLF becomes LF, so a file with Windows line ends is typed the same as one without them. A
    // lone CR is left as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The text as if typed into the editor, stored as the editor's save stores it.
    QTextDocument typed;
    // insertText inserts plain text, so any markup in the input lands as literal characters.
    QTextCursor(&typed).insertText(text);
    // The editor refuses a program the card would show as a blank page; so does its command.
    if (IsBlankCardText(PlainTextForCard(typed)))
        return ctx.fail(ExitRefused, UiText("editor.empty", lang));
    // The content is built with the colour and font already checked, so both must be resolved
    // before this line.
    values.content = TextProgramContent(typed, values.color, values.font);

    // Full maps to the program.full refusal and Failed maps to a store error with the save's own
    // message. Any other status counts as saved.
    const TextSaveResult saved = SaveTextProgram(*store, -1, card->id, 0, values);
    if (saved.status == TextSaveResult::Full)
        return ctx.fail(ExitRefused, UiText("program.full", lang));
    if (saved.status == TextSaveResult::Failed)
        return ctx.fail(ExitStore, saved.error);
    // The row prints the id and the slot. A cut warning comes after it on stderr and does not
    // change the exit status.
    ctx.row({QString::number(saved.programId), QString::number(saved.slot)});
    // Stored whole, as the editor stores it; the card gets what fits in one block.
    const TextCut cut = TextProgramBytes(PlainTextForCard(typed)).cut;
    if (cut.cut)
        ctx.err << DescribeTextCut(cut, lang) << Qt::endl;
    return ExitOk;
}

// Parses L,R,T,B in that order, trimming each part, so "1, 2, 3, 4" passes. Each value must lie
// between kMinMargin and 1000 inclusive. If a later part is bad, the earlier parts are already
// written into `row`, and the caller then fails.
bool parseMargins(const QString& text, ProgramRow* row)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return false;
    int* targets[] = {&row->marginLeft, &row->marginRight, &row->marginTop, &row->marginBottom};
    for (int i = 0; i < 4; ++i) {
        if (!ParseInt(parts[i].trimmed(), targets[i]) || *targets[i] < kMinMargin || *targets[i] > 1000)
            return false;
    }
    return true;
}

int programAddRich(Context& ctx)
{
    ProjectStore* store = ctx.writableStore();
    if (!store)
        return ExitStore;
    int status = 0;
    const auto card = cardOption(ctx, store, &status);
    if (!card)
        return status;
    // The card is checked before --html, so a bad card is reported first.
    if (!ctx.args.has(QStringLiteral("html")))
        return ctx.fail(ExitUsage, QStringLiteral("option --html is required"));

    ProgramRow row;
    row.cardId = card->id;
    row.type = RichTextProgram;
    row.filetype = PagesFile;
    row.name = ctx.args.value(QStringLiteral("name"), QStringLiteral("RTF"));
    if (const NameFault fault = CheckName(row.name); fault != NameFault::None)
        return ctx.fail(ExitRefused, NameFaultText(fault, ctx.language()));
    // valign and threshold start at 1 and 30, which lie inside the 0–2 and 10–250 ranges checked
    // below.
    row.valign = 1;
    row.threshold = 30;
    row.pageStay = 1;
    if (!commonOptions(ctx, &row.color, &row.speed, &row.lastPageStay, &row.repeat, &status) ||
        !rangeOption(ctx, QStringLiteral("align"), 0, 2, &row.valign, &status) ||
        !rangeOption(ctx, QStringLiteral("threshold"), 10, 250, &row.threshold, &status))
        return status;
    // --margins is optional; without it the row keeps the margins it was built with.
    if (ctx.args.has(QStringLiteral("margins")) && !parseMargins(ctx.args.value(QStringLiteral("margins")), &row))
        return ctx.fail(ExitUsage, QStringLiteral("--margins takes L,R,T,B, each -100 or more"));
    const int lang = ctx.language();
    // Four codes are dropped from the rich-text entry list, so --entry refuses them here even
    // though the text command accepts some of them.
    const auto entries = without(store->effects(QStringLiteral("显示方式"), lang),
                                 {QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("z"), QStringLiteral("\\")});
    if (!effectCode(ctx, QStringLiteral("entry"), entries, 0, &row.entryEffect, &status) ||
        !effectCode(ctx, QStringLiteral("exit"), store->effects(QStringLiteral("退出方式"), lang), 1, &row.exitEffect,
                    &status) ||
        !effectCode(ctx, QStringLiteral("border"), store->effects(QStringLiteral("边框"), lang), 0, &row.border,
                    &status))
        return status;
    // The editor ticks single-line processing exactly when 连续左移 ('f') is chosen.
    row.singleLine = ctx.args.has(QStringLiteral("single-line")) || row.entryEffect == 'f';

    QTextDocument doc;
    // Unreadable is reported through the import's file problem. Any other failed import is refused
    // with a description of it.
    const HtmlImport import = ImportHtmlFile(ctx.args.value(QStringLiteral("html")), &doc);
    if (import.status == HtmlImport::Unreadable)
        return ctx.fail(import.page);
    if (!import.ok())
        return ctx.fail(ExitRefused, DescribeHtmlImport(import, 3));
    // A picture that cannot be read is left out, as a missing one always was; the operator hears which.
    for (const FileProblem& skipped : import.skipped)
        ctx.err << DescribeFileProblem(skipped, 3) << Qt::endl;

    QString error;
    // Pages are counted with the row's margins, alignment and threshold laid over the card's
    // geometry, so every option that shapes a page must be set first. A negative count is a
    // refusal that carries the layout's message.
    const int pages = PageLayout::CountPages(doc, PageSettingsFor(row, CardGeometryOf(*card)), &error);
    if (pages < 0)
        return ctx.fail(ExitRefused, error);
    // frame holds the page count, which is also printed as the third field.
    row.frame = pages;
    row.content = SaveDocument(doc);

    // The slot is asked for only once the page count is known, since the allocator takes it. A
    // negative slot means the card is full.
    row.item = store->newProgramSlot(card->id, pages);
    if (row.item < 0)
        return ctx.fail(ExitRefused, UiText("program.full", ctx.language()));
    // A negative id from the insert is a store failure, reported with the store's last error.
    const int id = store->insertProgram(row, ProgramColumns::RichText);
    if (id < 0)
        return ctx.fail(ExitStore, store->lastError());
    ctx.row({QString::number(id), QString::number(row.item), QString::number(row.frame)});
    return ExitOk;
}

// The same `common` option set is joined to each command's own options. The fifth field holds
// options that are written without a value, here --single-line.
void addEncodeCommands(QList<Command>& c)
{
    const QSet<QString> common = {QStringLiteral("card"),  QStringLiteral("name"),   QStringLiteral("entry"),
                                  QStringLiteral("exit"),  QStringLiteral("border"), QStringLiteral("colour"),
                                  QStringLiteral("speed"), QStringLiteral("stay"),   QStringLiteral("repeat")};
    c.append(
        {QStringLiteral("program add-text"),
         QStringLiteral("--card ID (--text TEXT | --text-file FILE) [--name N] [--entry C] [--exit C] [--border C] "
                        "[--font 0|1] [--colour 0|1|2] [--speed N] [--stay N] [--repeat N]"),
         QStringLiteral("stores a text program as the text editor's first save does; prints: id item"),
         common + QSet<QString>{QStringLiteral("text"), QStringLiteral("text-file"), QStringLiteral("font")},
         {},
         programAddText});
    c.append({QStringLiteral("program add-rich"),
              QStringLiteral("--card ID --html FILE [--name N] [--entry C] [--exit C] [--border C] [--colour 0|1|2] "
                             "[--speed N] [--stay N] [--repeat N] [--align 0|1|2] [--threshold T] [--margins L,R,T,B] "
                             "[--single-line]"),
              QStringLiteral("imports HTML as a rich-text program, as the rich-text editor's first save stores it; "
                             "prints: id item frame"),
              common + QSet<QString>{QStringLiteral("html"), QStringLiteral("align"), QStringLiteral("threshold"),
                                     QStringLiteral("margins")},
              {QStringLiteral("single-line")},
              programAddRich});
}

// A file-scope constant, so RegisterCommands runs during static initialisation, before main.
const bool registered = RegisterCommands(20, addEncodeCommands);

} // namespace

} // namespace qv::cli
