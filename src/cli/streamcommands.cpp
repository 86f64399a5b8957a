// Encoding commands that read programs and pictures: bit planes, program streams and the pages
// as the card gets them. No card needed.
#include "cli.h"

#include "editors/documentformat.h"
#include "editors/pagelayout.h"
#include "editors/userfiles.h"
#include "encode/dotmatrix.h"
#include "encode/programstream.h"
#include "store/projectstore.h"
#include "store/uitext.h"

#include <QDir>
#include <QTextDocument>

namespace qv::cli {

namespace {

// Formats n bytes as two-digit upper-case hex separated by single spaces, e.g. the bytes 0x0F and
// 0xA0 become "0F A0"; three characters per byte are reserved, one more than the last byte needs.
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

// Handler of the dots command: the three numeric options and exactly one picture are required, and
// the picture is read before the width is judged, so a missing or unreadable file is reported
// before a bad width.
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
    QImage image;
    FileProblem problem;
    if (!ReadPictureFile(ctx.args.positional().first(), &image, &problem))
        return ctx.fail(problem);
    // Each plane row is printed as width / 8 whole bytes; this check keeps that division exact.
    if (width <= 0 || width % 8 != 0)
        return ctx.fail(ExitRefused, QStringLiteral("the width must be a positive multiple of 8"));
    const bool two = ctx.args.has(QStringLiteral("two-colour"));
    QByteArray planes;
    // Any failure of BitmapToDots is reported as a mismatch between the picture's size and the
    // requested width and height.
    if (!BitmapToDots(image, width, height, threshold, two, &planes))
        return ctx.fail(ExitRefused, QStringLiteral("the picture is %1 × %2, not %3 × %4")
                                         .arg(image.width())
                                         .arg(image.height())
                                         .arg(width)
                                         .arg(height));
    // One line per row of a plane: the red plane's rows, then the green plane's.
    const int rowBytes = width / 8;
    // Example: width 64 gives 8 bytes per line, so a planes array of 256 bytes prints 32 lines.
    for (qsizetype at = 0; at < planes.size(); at += rowBytes)
        ctx.out << hexBytes(planes.constData() + at, rowBytes) << u'\n';
    return ExitOk;
}

// Maps a stream build result to the exit status: no error is ExitOk, NoProgram a usage error,
// BadDocument a store error, and every other error, WrongKind and NoCard among them, ExitRefused.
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
    // Returns false, with *status set through ctx.fail, only when the id is missing or names no
    // stored program; any build error is left in *result and true is returned.
    QString error;
    if (!ctx.args.intValue(QStringLiteral("program"), id, &error)) {
        *status = ctx.fail(ExitUsage, error);
        return false;
    }
    StoredProgram program;
    if (!ReadStoredProgram(*store, *id, &program).ok()) {
        *status = ctx.fail(ExitUsage, QStringLiteral("no program with id %1").arg(*id));
        return false;
    }
    // A kind other than plain or rich text builds nothing: the stream stays empty and the result
    // carries WrongKind.
    switch (program.row.type) {
    case TextProgram:
        *result = BuildTextStream(program.row, stream);
        break;
    case RichTextProgram:
        *result = BuildPageStream(program.row, program.card, stream);
        break;
    default:
        result->error = StreamResult::WrongKind;
        break;
    }
    // Warnings about replaced characters and cut text go to the error stream but do not by
    // themselves make the command fail.
    if (!result->unencodable.isEmpty())
        ctx.err << UiText("stream.gbkReplaced", ctx.language()) << result->unencodable << Qt::endl;
    if (result->textCut.cut)
        ctx.err << DescribeTextCut(result->textCut, ctx.language()) << Qt::endl;
    return true;
}

// Handler of the stream command: builds the program, writes the stream to --out when that option
// is given, prints one row per block (slot, page, page count, frame length) and only then turns a
// failed build into its exit status, so blocks that were built are still listed.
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
    // A partial stream is what the transfer would send; it is written all the same.
    FileProblem problem;
    if (ctx.args.has(QStringLiteral("out")) && !WriteUserFile(ctx.args.value(QStringLiteral("out")), stream, &problem))
        return ctx.fail(problem);
    for (const BlockInfo& b : result.blocks)
        ctx.row({QString::number(b.slot), QString::number(b.page), QString::number(b.pages),
                 QString::number(b.frameLength)});
    if (!result.ok())
        return ctx.fail(statusFor(result), DescribeStreamError(result, ctx.language()));
    return ExitOk;
}

// Handler of the pages command: it loads the rich-text document itself, lays it out with the
// settings for the program and its card, and writes each page as a PNG into the --out directory.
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
    const auto card = ReadCardGeometry(*store, row->cardId);
    if (!card) {
        result.error = StreamResult::NoCard;
        return ctx.fail(ExitRefused, DescribeStreamError(result, ctx.language()));
    }
    QTextDocument doc;
    ApplyEditorDefaults(&doc);
    // An empty content blob is not loaded, since LoadDocument refuses it; such a program is laid
    // out as an empty document with the editor defaults.
    if (!row->content.isEmpty() && !LoadDocument(row->content, &doc, &error)) {
        result.error = StreamResult::BadDocument;
        result.detail = error;
        return ctx.fail(ExitStore, DescribeStreamError(result, ctx.language()));
    }
    PageLayout layout(doc, PageSettingsFor(*row, *card));
    if (!layout.layout(&error))
        return ctx.fail(ExitRefused, error);
    const QDir dir(ctx.args.value(QStringLiteral("out")));
    if (!dir.mkpath(QStringLiteral(".")))
        return ctx.fail(ExitStore, QStringLiteral("cannot create %1").arg(dir.path()));
    // Page k is written as <id>_<k+1>.png, e.g. program 7 with three pages gives 7_1.png, 7_2.png
    // and 7_3.png.
    const auto pageFile = [&](int k) { return dir.filePath(QStringLiteral("%1_%2.png").arg(id).arg(k + 1)); };
    FileProblem problem;
    // Every name first: a page that may not be written leaves none of them written.
    for (int k = 0; k < layout.pageCount(); ++k)
        if (!CheckOutputFile(pageFile(k), &problem))
            return ctx.fail(problem);
    // Pages are rendered and written one at a time; a write that fails partway returns at once
    // with the earlier pages already on disk.
    for (int k = 0; k < layout.pageCount(); ++k)
        if (!WritePictureFile(pageFile(k), layout.renderPage(k, OffsetRule::LastPage), &problem))
            return ctx.fail(problem);
    // The only output row is the page count.
    ctx.row({QString::number(layout.pageCount())});
    return ExitOk;
}

// Each entry gives the command name, its usage line, its description, the options that take a
// value, the bare flags, and the handler; "two-colour" is the only flag and is tested with has()
// rather than read as a value.
void addStreamCommands(QList<Command>& c)
{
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

// The initializer runs during static initialization, so the commands are added without an explicit
// call; the stored value is not used here.
const bool registered = RegisterCommands(20, addStreamCommands);

} // namespace

} // namespace qv::cli
