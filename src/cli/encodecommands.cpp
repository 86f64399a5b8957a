// Encoding commands: programs added as the editors' first save adds them, bit planes, program
// streams and page pictures. No card needed.
#include "cli.h"

#include "app/projectstore.h"
#include "editors/documentformat.h"
#include "editors/pagelayout.h"
#include "encode/dotmatrix.h"
#include "encode/programstream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace qv::cli {

namespace {

const QString kProgramFull = QStringLiteral("节目已满!");

QString hexBytes(const char* data, qsizetype n)
{
    QString s;
    s.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) {
        if (i)
            s += u' ';
        s += QString::asprintf("%02X", uchar(data[i]));
    }
    return s;
}

// A file's text: UTF-8, or GBK when it is not valid UTF-8 (text files saved on Chinese systems).
QString decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    return gbk.decode(bytes);
}

struct Effects
{
    int entry = 0;
    int exit = 0;
    int border = 0;
};

// The code of `option` checked against the catalogue list, or the list's entry `fallback`.
bool effectCode(Context& ctx, const QString& option, const QList<EffectRow>& list, int fallback, int* code, int* status)
{
    if (!ctx.args.has(option)) {
        if (fallback >= list.size() || list.at(fallback).code.isEmpty()) {
            *status = ctx.fail(ExitStore, QStringLiteral("the effect catalogue of the store is incomplete"));
            return false;
        }
        *code = list.at(fallback).code.at(0).unicode();
        return true;
    }
    const QString value = ctx.args.value(option);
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

QList<EffectRow> without(QList<EffectRow> list, const QStringList& codes)
{
    list.removeIf([&](const EffectRow& e) { return codes.contains(e.code); });
    return list;
}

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
bool commonOptions(Context& ctx, ProgramRow* row, int* status)
{
    row->color = 0;
    row->speed = 5;
    row->laststop = 5;
    row->repeat = 1;
    row->pagestop = 1;
    return rangeOption(ctx, QStringLiteral("colour"), 0, 2, &row->color, status) &&
           rangeOption(ctx, QStringLiteral("speed"), 1, 255, &row->speed, status) &&
           rangeOption(ctx, QStringLiteral("stay"), 0, 255, &row->laststop, status) &&
           rangeOption(ctx, QStringLiteral("repeat"), 1, 255, &row->repeat, status);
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
    auto row = store->cardById(card);
    if (!row)
        *status = ctx.fail(ExitUsage, QStringLiteral("no card with id %1").arg(card));
    return row;
}

// First slot for a new program of `pages` pages: 0 on an empty card, else the allocator's choice.
int newSlot(ProjectStore* store, int card, int pages)
{
    const QList<SlotEntry> table = store->slotTable(card);
    if (table.isEmpty())
        return 0;
    return AllocateSlot(table, int(table.size()), pages);
}

int programAddText(Context& ctx)
{
    const bool hasText = ctx.args.has(QStringLiteral("text"));
    const bool hasFile = ctx.args.has(QStringLiteral("text-file"));
    if (hasText == hasFile)
        return ctx.fail(ExitUsage, QStringLiteral("give exactly one of --text and --text-file"));
    ProjectStore* store = ctx.store();
    if (!store)
        return ExitStore;
    int status = 0;
    const auto card = cardOption(ctx, store, &status);
    if (!card)
        return status;

    ProgramRow row;
    row.card = card->id;
    row.type = TextProgram;
    row.filetype = TextFile;
    row.frame = 1;
    const int lang = ctx.language();
    const QStringList words = store->texts(QStringLiteral("主窗口"), lang);
    row.name = ctx.args.value(QStringLiteral("name"), words.size() > 113 ? words.at(113) : QStringLiteral("文本节目"));
    if (!commonOptions(ctx, &row, &status))
        return status;
    int font = 0;
    if (!rangeOption(ctx, QStringLiteral("font"), 0, 1, &font, &status))
        return status;
    row.font = '0' + font;
    row.sides = '0';
    const auto entries = store->effects(QStringLiteral("显示方式"), lang);
    const auto exits = without(store->effects(QStringLiteral("退出方式"), lang), {QStringLiteral("\\")});
    const auto borders = store->effects(QStringLiteral("边框"), lang);
    if (!effectCode(ctx, QStringLiteral("entry"), entries, 0, &row.dmode, &status) ||
        !effectCode(ctx, QStringLiteral("exit"), exits, 1, &row.fmode, &status) ||
        !effectCode(ctx, QStringLiteral("border"), borders, 0, &row.border, &status))
        return status;

    QString text = ctx.args.value(QStringLiteral("text"));
    if (hasFile) {
        QFile file(ctx.args.value(QStringLiteral("text-file")));
        if (!file.open(QIODevice::ReadOnly))
            return ctx.fail(ExitStore, QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        text = decodeText(file.readAll());
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    // The text editor's one text style: Arial in the chosen colour, 10 or 20 points.
    static const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 255, 0)};
    QTextDocument doc;
    ApplyEditorDefaults(&doc);
    QTextCharFormat style;
    style.setFontFamilies({QStringLiteral("Arial")});
    style.setFontPointSize(font * 10 + 10);
    style.setForeground(colours[row.color]);
    QTextCursor cursor(&doc);
    cursor.setBlockCharFormat(style);
    cursor.insertText(text, style);
    row.content = SaveDocument(doc);

    row.item = newSlot(store, card->id, 1);
    if (row.item < 0)
        return ctx.fail(ExitRefused, kProgramFull);
    const int id = store->insertProgram(row, ProgramColumns::Text);
    if (id < 0)
        return ctx.fail(ExitStore, store->lastError());
    ctx.row({QString::number(id), QString::number(row.item)});
    return ExitOk;
}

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
    ProjectStore* store = ctx.store();
    if (!store)
        return ExitStore;
    int status = 0;
    const auto card = cardOption(ctx, store, &status);
    if (!card)
        return status;
    if (!ctx.args.has(QStringLiteral("html")))
        return ctx.fail(ExitUsage, QStringLiteral("option --html is required"));

    ProgramRow row;
    row.card = card->id;
    row.type = RichTextProgram;
    row.filetype = PagesFile;
    row.name = ctx.args.value(QStringLiteral("name"), QStringLiteral("RTF"));
    row.valign = 1;
    row.threshold = 30;
    if (!commonOptions(ctx, &row, &status) || !rangeOption(ctx, QStringLiteral("align"), 0, 2, &row.valign, &status) ||
        !rangeOption(ctx, QStringLiteral("threshold"), 10, 250, &row.threshold, &status))
        return status;
    if (ctx.args.has(QStringLiteral("margins")) && !parseMargins(ctx.args.value(QStringLiteral("margins")), &row))
        return ctx.fail(ExitUsage, QStringLiteral("--margins takes L,R,T,B, each -100 or more"));
    const int lang = ctx.language();
    const auto entries = without(store->effects(QStringLiteral("显示方式"), lang),
                                 {QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("z"), QStringLiteral("\\")});
    if (!effectCode(ctx, QStringLiteral("entry"), entries, 0, &row.dmode, &status) ||
        !effectCode(ctx, QStringLiteral("exit"), store->effects(QStringLiteral("退出方式"), lang), 1, &row.fmode,
                    &status) ||
        !effectCode(ctx, QStringLiteral("border"), store->effects(QStringLiteral("边框"), lang), 0, &row.border,
                    &status))
        return status;
    // The editor ticks single-line processing exactly when 连续左移 ('f') is chosen.
    row.singleLine = ctx.args.has(QStringLiteral("single-line")) || row.dmode == 'f';

    const QString path = ctx.args.value(QStringLiteral("html"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ctx.fail(ExitStore, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QTextDocument doc;
    ApplyEditorDefaults(&doc);
    // Pictures named relative to the page are found beside it.
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + u'/'));
    doc.setHtml(decodeText(file.readAll()));
    // Web pages space paragraphs apart by default; an LED page has no rows to spare for that.
    QTextCursor cursor(&doc);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        if (f.topMargin() == 0 && f.bottomMargin() == 0)
            continue;
        f.setTopMargin(0);
        f.setBottomMargin(0);
        cursor.setPosition(b.position());
        cursor.setBlockFormat(f);
    }

    PageSettings settings;
    settings.width = card->width;
    settings.height = card->height;
    settings.marginLeft = row.marginLeft;
    settings.marginRight = row.marginRight;
    settings.marginTop = row.marginTop;
    settings.marginBottom = row.marginBottom;
    settings.valign = row.valign;
    settings.singleLine = row.singleLine;
    QString error;
    const int pages = PageLayout::CountPages(doc, settings, &error);
    if (pages < 0)
        return ctx.fail(ExitRefused, error);
    row.frame = pages;
    row.content = SaveDocument(doc);

    row.item = newSlot(store, card->id, pages);
    if (row.item < 0)
        return ctx.fail(ExitRefused, kProgramFull);
    const int id = store->insertProgram(row, ProgramColumns::RichText);
    if (id < 0)
        return ctx.fail(ExitStore, store->lastError());
    ctx.row({QString::number(id), QString::number(row.item), QString::number(row.frame)});
    return ExitOk;
}

int dots(Context& ctx)
{
    int width = 0, height = 0, threshold = 0;
    QString error;
    if (!ctx.args.intValue(QStringLiteral("width"), &width, &error) ||
        !ctx.args.intValue(QStringLiteral("height"), &height, &error) ||
        !ctx.args.intValue(QStringLiteral("threshold"), &threshold, &error))
        return ctx.fail(ExitUsage, error);
    if (threshold < 0 || threshold > 255)
        return ctx.fail(ExitUsage, QStringLiteral("--threshold must be 0 to 255"));
    if (ctx.args.positional().size() != 1)
        return ctx.fail(ExitUsage, QStringLiteral("dots takes one picture file"));
    QImageReader reader(ctx.args.positional().first());
    const QImage image = reader.read();
    if (image.isNull())
        return ctx.fail(ExitStore, QStringLiteral("cannot read %1: %2").arg(reader.fileName(), reader.errorString()));
    if (width <= 0 || width % 8 != 0)
        return ctx.fail(ExitRefused, QStringLiteral("the width must be a positive multiple of 8"));
    const bool two = ctx.args.has(QStringLiteral("two-colour"));
    QByteArray planes;
    if (!BitmapToDots(image, width, height, threshold, two, &planes))
        return ctx.fail(ExitRefused, QStringLiteral("the picture is %1 × %2, not %3 × %4")
                                         .arg(image.width())
                                         .arg(image.height())
                                         .arg(width)
                                         .arg(height));
    // One line per row of a plane: the red plane's rows, then the green plane's.
    const int rowBytes = width / 8;
    for (qsizetype at = 0; at < planes.size(); at += rowBytes)
        ctx.out << hexBytes(planes.constData() + at, rowBytes) << u'\n';
    return ExitOk;
}

int statusFor(const StreamResult& r)
{
    switch (r.error) {
    case StreamResult::None:
        return ExitOk;
    case StreamResult::NoProgram:
        return ExitUsage;
    case StreamResult::BadDocument:
        return ExitStore;
    default:
        return ExitRefused;
    }
}

// The program named by --program, built with the builder of its kind (as sending it from the tree).
bool buildProgram(Context& ctx, ProjectStore* store, int* id, QByteArray* stream, StreamResult* result, int* status)
{
    QString error;
    if (!ctx.args.intValue(QStringLiteral("program"), id, &error)) {
        *status = ctx.fail(ExitUsage, error);
        return false;
    }
    switch (store->programType(*id)) {
    case 0:
        *status = ctx.fail(ExitUsage, QStringLiteral("no program with id %1").arg(*id));
        return false;
    case TextProgram:
        *result = BuildTextStream(*store, *id, stream);
        break;
    case RichTextProgram:
        *result = BuildPageStream(*store, *id, stream);
        break;
    default:
        result->error = StreamResult::WrongKind;
        break;
    }
    if (!result->unencodable.isEmpty())
        ctx.err << QStringLiteral("GBK 无法表示, 已替换为 '?': ") << result->unencodable << Qt::endl;
    return true;
}

int streamCommand(Context& ctx)
{
    ProjectStore* store = ctx.store();
    if (!store)
        return ExitStore;
    int id = 0, status = 0;
    QByteArray stream;
    StreamResult result;
    if (!buildProgram(ctx, store, &id, &stream, &result, &status))
        return status;
    for (const BlockInfo& b : result.blocks)
        ctx.row({QString::number(b.slot), QString::number(b.page), QString::number(b.pages),
                 QString::number(b.frameLength)});
    // A partial stream is what the transfer would send; it is written all the same.
    if (ctx.args.has(QStringLiteral("out"))) {
        QSaveFile file(ctx.args.value(QStringLiteral("out")));
        if (!file.open(QIODevice::WriteOnly) || file.write(stream) != stream.size() || !file.commit())
            return ctx.fail(ExitStore, QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    }
    if (!result.ok())
        return ctx.fail(statusFor(result), DescribeStreamError(result, ctx.language()));
    return ExitOk;
}

int pagesCommand(Context& ctx)
{
    ProjectStore* store = ctx.store();
    if (!store)
        return ExitStore;
    int id = 0;
    QString error;
    if (!ctx.args.intValue(QStringLiteral("program"), &id, &error))
        return ctx.fail(ExitUsage, error);
    if (!ctx.args.has(QStringLiteral("out")))
        return ctx.fail(ExitUsage, QStringLiteral("option --out is required"));
    const auto row = store->program(id);
    if (!row)
        return ctx.fail(ExitUsage, QStringLiteral("no program with id %1").arg(id));
    StreamResult result;
    if (row->type != RichTextProgram) {
        result.error = StreamResult::WrongKind;
        return ctx.fail(ExitRefused, DescribeStreamError(result, ctx.language()));
    }
    const auto card = ReadCardGeometry(*store, row->card);
    if (!card) {
        result.error = StreamResult::NoCard;
        return ctx.fail(ExitRefused, DescribeStreamError(result, ctx.language()));
    }
    QTextDocument doc;
    ApplyEditorDefaults(&doc);
    if (!row->content.isEmpty() && !LoadDocument(row->content, &doc, &error)) {
        result.error = StreamResult::BadDocument;
        result.detail = error;
        return ctx.fail(ExitStore, DescribeStreamError(result, ctx.language()));
    }
    PageSettings settings{card->width,    card->height,      row->marginLeft, row->marginRight,
                          row->marginTop, row->marginBottom, row->valign,     row->singleLine};
    PageLayout layout(doc, settings);
    if (!layout.layout(&error))
        return ctx.fail(ExitRefused, error);
    const QDir dir(ctx.args.value(QStringLiteral("out")));
    if (!dir.mkpath(QStringLiteral(".")))
        return ctx.fail(ExitStore, QStringLiteral("cannot create %1").arg(dir.path()));
    for (int k = 0; k < layout.pageCount(); ++k) {
        const QString name = dir.filePath(QStringLiteral("%1_%2.png").arg(id).arg(k + 1));
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly) || !layout.renderPage(k, OffsetRule::LastPage).save(&file, "PNG") ||
            !file.commit())
            return ctx.fail(ExitStore, QStringLiteral("cannot write %1").arg(name));
    }
    ctx.row({QString::number(layout.pageCount())});
    return ExitOk;
}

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
    c.append({QStringLiteral("dots"),
              QStringLiteral("--width W --height H --threshold T [--two-colour] IMAGE"),
              QStringLiteral("the bit planes of a picture as the card receives them, one line per plane row"),
              {QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("threshold")},
              {QStringLiteral("two-colour")},
              dots});
    c.append({QStringLiteral("stream"),
              QStringLiteral("--program ID [--out FILE]"),
              QStringLiteral("builds the program data stream (whole 16384-byte blocks) into FILE; prints per block: "
                             "slot page pages frame-length"),
              {QStringLiteral("program"), QStringLiteral("out")},
              {},
              streamCommand});
    c.append({QStringLiteral("pages"),
              QStringLiteral("--program ID --out DIR"),
              QStringLiteral("writes the pages as they are converted for the card (PNG, one pixel per LED); prints "
                             "their count"),
              {QStringLiteral("program"), QStringLiteral("out")},
              {},
              pagesCommand});
}

const bool registered = RegisterCommands(20, addEncodeCommands);

} // namespace

} // namespace qv::cli
