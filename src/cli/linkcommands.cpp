// Link commands: frames in hex without a card, and the first commands that need one.
#include "cardlink.h"
#include "cli.h"

#include "editors/userfiles.h"
#include "link/framecodec.h"
#include "link/ports.h"
#include "link/screencontrol.h"
#include "link/cardsearchjob.h"
#include "store/uitext.h"

#include <QFile>

#include <cctype>

namespace qv::cli {

namespace {

// Renders bytes as upper-case hex pairs separated by single spaces. For example, bytes 0x31 0x5a
// give "31 5A". This is the form every command here prints and parseHex reads back.
QString hexLine(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Hex pairs from words ("31", "51 56", "5156"); false when a word is not whole hex pairs.
bool parseHex(const QStringList& words, QByteArray* out)
{
    QByteArray digits;
    for (const QString& w : words)
        for (QChar c : w) {
            if (c.isSpace())
                continue;
            // Only ASCII hex digits pass. Any other character fails the whole parse and leaves
            // *out as it was.
            if (!isxdigit(c.unicode()) || c.unicode() > 0x7F)
                return false;
            digits.append(char(c.unicode()));
        }
    // Parity is checked on all digits joined, not word by word. So the words "5" and "1" still
    // give the one byte 0x51, while "51 5" collects "515" and is refused.
    if (digits.size() % 2 != 0)
        return false;
    *out = QByteArray::fromHex(digits);
    return true;
}

// Checks that the letter is one printable ASCII character other than space (0x21 to 0x7E). It
// parses every later word as payload, then prints one row holding the built frame in hex; neither
// card nor store is touched.
int frameCommand(Context& ctx)
{
    const QStringList& words = ctx.args.positional();
    if (words.isEmpty() || words.first().size() != 1 || words.first().at(0).unicode() > 0x7E ||
        words.first().at(0).unicode() < 0x21)
        return ctx.fail(ExitUsage, QStringLiteral("a command letter is required (one ASCII character)"));
    QByteArray payload;
    if (!parseHex(words.mid(1), &payload))
        return ctx.fail(ExitUsage, QStringLiteral("the payload must be hex byte pairs"));
    // Refused before building, so BuildFrame is never asked for a frame whose payload plus
    // kFrameOverhead passes 0xFFFF bytes.
    if (payload.size() + kFrameOverhead > 0xFFFF)
        return ctx.fail(ExitUsage, QStringLiteral("the payload is too long for one frame"));
    ctx.row({hexLine(BuildFrame(payload, char(words.first().at(0).unicode())))});
    return ExitOk;
}

// Hex read from standard input is taken up to this many characters (over five megabytes of bytes,
// far more than any trace pasted or piped in): a stream without end is refused, never gathered.
constexpr qint64 kMaxHexInput = kMaxTextFileBytes;

// Reads hex from standard input, checking each piece as it comes: a stream of something else
// (/dev/zero) is refused at its first piece, one of hex without end at the limit.
int readHexInput(Context& ctx, QByteArray* bytes)
{
    // Wrapping stdin in a QFile lets it be read as raw bytes, 64 KiB per read.
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return ctx.fail(ExitStore, QStringLiteral("cannot read standard input"));
    QByteArray digits;
    qint64 read = 0;
    for (;;) {
        const QByteArray piece = in.read(64 * 1024);
        // An empty piece ends the loop, whether the stream ended or the read failed; the two are
        // not told apart.
        if (piece.isEmpty())
            break;
        read += piece.size();
        // The count covers every byte read, whitespace included, so a stream of nothing but spaces
        // also stops at the limit.
        if (read > kMaxHexInput) {
            FileProblem tooLarge;
            tooLarge.kind = FileProblem::TooLarge;
            tooLarge.path = QStringLiteral("standard input");
            tooLarge.limit = kMaxHexInput;
            return ctx.fail(tooLarge);
        }
        // The first byte that is neither a hex digit nor whitespace ends the read at once. Line
        // breaks may therefore fall anywhere, even inside a pair.
        for (char c : piece) {
            if (isxdigit(quint8(c)))
                digits += c;
            else if (!isspace(quint8(c)))
                return ctx.fail(ExitUsage, QStringLiteral("the input must be hex byte pairs"));
        }
    }
    if (digits.size() % 2 != 0)
        return ctx.fail(ExitUsage, QStringLiteral("the input must be hex byte pairs"));
    *bytes = QByteArray::fromHex(digits);
    return ExitOk;
}

// With no words, hex is read from stdin. All bytes go to one FrameReceiver in a single feed call,
// and each frame it returns prints as a row of letter and payload; bytes outside a recognised
// frame print nothing.
int decodeCommand(Context& ctx)
{
    const QStringList& words = ctx.args.positional();
    QByteArray bytes;
    if (words.isEmpty()) {
        if (const int status = readHexInput(ctx, &bytes); status != ExitOk)
            return status;
    } else if (!parseHex(words, &bytes)) {
        return ctx.fail(ExitUsage, QStringLiteral("the input must be hex byte pairs"));
    }
    FrameReceiver rx;
    for (const QByteArray& frame : rx.feed(bytes)) {
        // The payload is the frame minus kFrameHeader bytes in front and the rest of
        // kFrameOverhead at the end. The letter is read from byte 8 of the frame.
        const QByteArray payload = frame.mid(kFrameHeader, frame.size() - kFrameOverhead);
        ctx.row({QString(QLatin1Char(frame.at(8))), hexLine(payload)});
    }
    return ExitOk;
}

// Tries only the --port value when one is given, otherwise every port HardwarePorts lists. Each
// attempt is reported on stderr as port and rate. If found fires more than once, the last port and
// code win.
int probeCommand(Context& ctx)
{
    QStringList ports;
    if (!ctx.global.port.isEmpty())
        ports << ctx.global.port;
    else
        ports = HardwarePorts();
    if (ports.isEmpty())
        return ctx.fail(ExitCardFailed,
                        UiText("comm.notFound", ctx.language()) + QStringLiteral(" (no serial port present)"));
    Link link;
    CardSearchJob probe(&link, ports);
    // Both lambdas capture locals by reference. They are connected with probe as context before
    // RunCardJob runs the search.
    QObject::connect(&probe, &CardSearchJob::trying, &probe, [&ctx](const QString& port, int code) {
        ctx.err << QStringLiteral("trying %1 at %2").arg(port).arg(RateForCode(code)) << Qt::endl;
    });
    QString foundPort;
    int foundCode = 0;
    QObject::connect(&probe, &CardSearchJob::found, &probe, [&](const QString& port, int code) {
        foundPort = port;
        foundCode = code;
    });
    RunCardJob(link, probe);
    // Success is judged only by whether found set a port; the value RunCardJob returns is not used
    // here.
    if (foundPort.isEmpty())
        return ctx.fail(ExitCardFailed, UiText("comm.notFound", ctx.language()));
    ctx.row({foundPort, QString::number(RateForCode(foundCode))});
    return ExitOk;
}

// Maps exactly one of on, off or restart to a cmd::Screen action, then opens the card link;
// OpenCardLink sets status when it fails. The command prints the reply status byte and exits
// ExitCardFailed both when no reply comes and when the status is non-zero.
int screenCommand(Context& ctx)
{
    static const QHash<QString, cmd::Screen> actions = {{QStringLiteral("on"), cmd::Screen::On},
                                                        {QStringLiteral("off"), cmd::Screen::Off},
                                                        {QStringLiteral("restart"), cmd::Screen::Restart}};
    const QStringList& words = ctx.args.positional();
    if (words.size() != 1 || !actions.contains(words.first()))
        return ctx.fail(ExitUsage, QStringLiteral("say on, off or restart"));
    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    ScreenControlJob screen(link.get(), actions.value(words.first()), kReplyWaitMs);
    if (!RunCardJob(*link, screen) || !screen.result())
        return ctx.fail(ExitCardFailed, QStringLiteral("the card did not answer"));
    const int replyStatus = screen.result()->status;
    // Only the low byte of the status is printed, so a status of 0 prints "00".
    ctx.row({hexLine(QByteArray(1, char(replyStatus)))});
    return replyStatus == 0 ? ExitOk : ExitCardFailed;
}

void addLinkCommands(QList<Command>& c)
{
    c.append({QStringLiteral("frame"),
              QStringLiteral("LETTER [HEX ...]"),
              QStringLiteral("prints the command frame for the letter and payload"),
              {},
              {},
              frameCommand});
    c.append({QStringLiteral("decode"),
              QStringLiteral("[HEX ...]"),
              QStringLiteral("prints LETTER and payload of every frame recognised in the bytes (or hex on stdin)"),
              {},
              {},
              decodeCommand});
}

void addCardLinkCommands(QList<Command>& c)
{
    c.append({QStringLiteral("probe"),
              QString(),
              QStringLiteral("looks for a card on the ports present (or --port alone); prints port and rate"),
              {},
              {},
              probeCommand});
    c.append({QStringLiteral("screen"),
              QStringLiteral("on|off|restart"),
              QStringLiteral("switches the screen on or off, or restarts the card; prints the reply status "
                             "(exit 1 when it is not 00)"),
              {},
              {},
              screenCommand});
}

// The const bools exist only so that RegisterCommands runs when this file's statics are
// initialised.
const bool registeredEncoding = RegisterCommands(20, addLinkCommands);
const bool registeredCard = RegisterCommands(30, addCardLinkCommands);

} // namespace

} // namespace qv::cli
