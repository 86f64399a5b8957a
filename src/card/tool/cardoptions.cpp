/*
 * Turns the standalone card tool's command line into a CardToolOptions and a ParseResult, with any
 * help, version or error text put in *message. Checks run in order: syntax, help, version, stray
 * arguments, numeric ranges, panel size, then checks that join options, with the transport choice
 * last. Absent options leave the fields of *o as the caller set them, so *o must arrive holding
 * the defaults, and on an error the fields already read stay overwritten.
 */
#include "cardoptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace qv {

namespace {

// Raw string shown as the application description in the help output, above the generated option
// list.
const char* const kDescription = R"(A virtual quorvex controller card for work without hardware.

It answers every command of the card protocol (programs, screen parameters, speed levels, clock,
clock display, brightness, power schedule, alarm text, screen control, output test, slot deletion,
rate change, font library and firmware download) and keeps what it is sent in memory.

Exactly one of --pty and --tcp chooses where it listens; the first line it prints is the
pseudo-terminal path or the TCP port, so a script can read it. It runs until SIGTERM or SIGINT, or
until --hangup-after closes the line, and writes --dump on the way out: a dump file that may not be
written (a link to a quorvex project file among them) leaves the dump unwritten and the exit status 4.

Examples:
  quorvex-card --pty                       # then open the printed /dev/pts/N in quorvex
  quorvex-card --tcp 0 --dump out/         # quorvex connects to tcp://127.0.0.1:<printed port>
  quorvex-card --pty --baud 9600 --drop-ack 2)";

// Leaves *out untouched when the option is absent, so the caller's default survives; toInt rejects
// anything that is not a whole decimal number, and both bounds are inclusive. Example: --baud 96OO
// fails toInt and yields: --baud needs a whole number from 0 to 4000000, not "96OO".
bool readInt(const QCommandLineParser& p, const QString& name, int low, int high, int* out, QString* error)
{
    if (!p.isSet(name))
        return true;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < low || v > high) {
        *error = QStringLiteral("--%1 needs a whole number from %2 to %3, not \"%4\"")
                     .arg(name)
                     .arg(low)
                     .arg(high)
                     .arg(p.value(name));
        return false;
    }
    *out = v;
    return true;
}

} // namespace

// --tcp counts as chosen only when tcpPort ends up non-negative, so the caller's default for it
// must be negative.
ParseResult ParseCardToolOptions(const QStringList& arguments, CardToolOptions* o, QString* message)
{
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromUtf8(kDescription));
    // Help and version are ordinary options checked by hand below, so their text goes into
    // *message instead of being printed by the parser.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    p.addOption(help);
    p.addOption(version);
    p.addOptions({
        {QStringLiteral("pty"), QStringLiteral("Listen on a new pseudo-terminal; prints its path (e.g. /dev/pts/7).")},
        {QStringLiteral("tcp"),
         QStringLiteral("Listen on TCP PORT of 127.0.0.1, one connection at a time; 0 picks a free port. "
                        "Prints the port."),
         QStringLiteral("PORT")},
        {QStringLiteral("dump"),
         QStringLiteral("On exit or SIGTERM write slot-NNN.png per stored page (one pixel per LED) and "
                        "state.json into DIR."),
         QStringLiteral("DIR")},
        {QStringLiteral("load-export"),
         QStringLiteral("Start as a card that has just read FILE (tobedisp.qvs) from a USB stick: its programs, and "
                        "the settings whose update the file asks for."),
         QStringLiteral("FILE")},
        {QStringLiteral("baud"),
         QStringLiteral("Delay reading and writing by the wire time of every byte at N bit/s (10 bits a byte); "
                        "a 'Q' rate change switches to the new rate after its reply. 0 = no delay (default)."),
         QStringLiteral("N")},
        {QStringLiteral("drop-ack"),
         QStringLiteral("Store the K-th program block ('A', counted from 1) but never acknowledge it."),
         QStringLiteral("K")},
        {QStringLiteral("wrong-slot-ack"),
         QStringLiteral("Store the K-th program block ('A', counted from 1) but acknowledge it with the next slot's "
                        "number instead of its own."),
         QStringLiteral("K")},
        {QStringLiteral("late-ack"),
         QStringLiteral("Store the K-th program block ('A', counted from 1) and acknowledge it MS milliseconds later, "
                        "as a card that answers after its sender has given up; the replies after it wait their turn."),
         QStringLiteral("K:MS")},
        {QStringLiteral("silent"),
         QStringLiteral("Read every frame but neither act on it nor answer: a card that has stopped responding "
                        "(--hangup-after still counts the frames).")},
        {QStringLiteral("ack-delay"), QStringLiteral("Hold every reply back for MS milliseconds."),
         QStringLiteral("MS")},
        {QStringLiteral("corrupt-every"), QStringLiteral("Flip one byte of every N-th reply, so its checksum fails."),
         QStringLiteral("N")},
        {QStringLiteral("hangup-after"),
         QStringLiteral("Close the line and exit after handling N frames (their replies are still sent)."),
         QStringLiteral("N")},
        {QStringLiteral("flood"),
         QStringLiteral("Send KIND without end besides the replies, as fast as the client reads it (at the --baud "
                        "rate when one is given): garbage, bytes that never form a frame; frames, valid frames of "
                        "the letter Z, which no command asks for."),
         QStringLiteral("KIND")},
        {QStringLiteral("font-block"),
         QStringLiteral("Font-library block size the card announces in its 'r' reply (default 3072)."),
         QStringLiteral("B")},
        {QStringLiteral("width"),
         QStringLiteral("Start with a panel W pixels wide (8 to 2040, a multiple of 8; default 64), as a card set up "
                        "for another panel."),
         QStringLiteral("W")},
        {QStringLiteral("height"),
         QStringLiteral("Start with a panel H pixels high (8 to 2040, a multiple of 8; default 32)."),
         QStringLiteral("H")},
        {QStringLiteral("colours"),
         QStringLiteral("Start as a single-colour (1, the default) or two-colour (2) panel."), QStringLiteral("N")},
        {QStringLiteral("link"),
         QStringLiteral("With --pty: also make PATH a symbolic link to the pseudo-terminal (replacing a link already "
                        "there, removed again on exit), so a card started again is reached by the same name."),
         QStringLiteral("PATH")},
        {QStringLiteral("firmware"),
         QStringLiteral("Firmware version reported by 'g' (default 1.6.0), each part 0-255."), QStringLiteral("X.Y.Z")},
    });
    // parse fails on unknown options or a missing value, and errorText names the cause.
    if (!p.parse(arguments)) {
        *message = p.errorText();
        return ParseResult::Error;
    }
    // Help wins over version and over any bad value given with it, as long as the syntax parsed.
    if (p.isSet(help)) {
        *message = p.helpText();
        return ParseResult::Help;
    }
    if (p.isSet(version)) {
        *message = QStringLiteral("quorvex-card " QUORVEX_VERSION " (Qt %1)\n").arg(QString::fromLatin1(qVersion()));
        return ParseResult::Version;
    }
    // The tool takes no positional arguments; only the first stray one is named.
    if (!p.positionalArguments().isEmpty()) {
        *message = QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first());
        return ParseResult::Error;
    }
    o->pty = p.isSet(QStringLiteral("pty"));
    o->card.silent = p.isSet(QStringLiteral("silent"));
    // value gives an empty string for an absent option, so these fields come back empty when their
    // options are not given.
    o->dumpDir = p.value(QStringLiteral("dump"));
    o->exportFile = p.value(QStringLiteral("load-export"));
    // The chain stops at the first failing option and keeps its message. --tcp 0 is allowed and
    // means any free port, while the block and frame counts start at 1.
    if (!readInt(p, QStringLiteral("tcp"), 0, 65535, &o->tcpPort, message) ||
        !readInt(p, QStringLiteral("baud"), 0, 4000000, &o->baud, message) ||
        !readInt(p, QStringLiteral("drop-ack"), 1, 1 << 30, &o->card.dropAck, message) ||
        !readInt(p, QStringLiteral("wrong-slot-ack"), 1, 1 << 30, &o->card.wrongSlotAck, message) ||
        !readInt(p, QStringLiteral("ack-delay"), 0, 600000, &o->ackDelayMs, message) ||
        !readInt(p, QStringLiteral("corrupt-every"), 1, 1 << 30, &o->card.corruptEvery, message) ||
        !readInt(p, QStringLiteral("hangup-after"), 1, 1 << 30, &o->card.hangupAfter, message) ||
        // The largest block a card can take: its receive limit less the frame and block headers.
        !readInt(p, QStringLiteral("font-block"), 1, CardFrameReceiver::kMaxFrame - 21, &o->card.fontBlock, message))
        return ParseResult::Error;
    // Width, height and colours start from the screen already in *o, so the multiple-of-8 check
    // below also covers the defaults.
    int width = o->card.screen.width();
    int height = o->card.screen.height();
    int colours = o->card.screen.twoColour() ? 2 : 1;
    if (!readInt(p, QStringLiteral("width"), 8, 2040, &width, message) ||
        !readInt(p, QStringLiteral("height"), 8, 2040, &height, message) ||
        !readInt(p, QStringLiteral("colours"), 1, 2, &colours, message))
        return ParseResult::Error;
    // Example: --width 100 leaves 4 over and fails, while --width 96 --height 48 stores 12 and 6.
    if (width % 8 != 0 || height % 8 != 0) {
        // The card keeps both sizes in units of eight pixels.
        *message = QStringLiteral("--width and --height need multiples of 8, not %1 x %2").arg(width).arg(height);
        return ParseResult::Error;
    }
    o->card.screen.widthBytes = width / 8;
    o->card.screen.heightRows8 = height / 8;
    // The colour field takes a character, not the count: two colours become '1', one becomes '0'.
    o->card.screen.colour = colours == 2 ? '1' : '0';
    o->link = p.value(QStringLiteral("link"));
    // Only --pty can take a link, so --link with --tcp or on its own is rejected here, before the
    // transport check.
    if (!o->link.isEmpty() && !p.isSet(QStringLiteral("pty"))) {
        *message = QStringLiteral("--link goes with --pty");
        return ParseResult::Error;
    }
    if (p.isSet(QStringLiteral("flood"))) {
        const QString kind = p.value(QStringLiteral("flood"));
        // Kinds compare exactly, so Garbage or FRAMES is rejected; without --flood the chatter
        // kind keeps its value in *o.
        if (kind == u"garbage") {
            o->chatter = Chatter::Garbage;
        } else if (kind == u"frames") {
            o->chatter = Chatter::Frames;
        } else {
            *message = QStringLiteral("--flood needs garbage or frames, not \"%1\"").arg(kind);
            return ParseResult::Error;
        }
    }
    if (p.isSet(QStringLiteral("firmware"))) {
        // The pattern admits up to three digits a part, and the loop then stops at the first part
        // over 255. Example: 1.6.300 matches but fails on 300; 2.0.1 stores 2, 0 and 1.
        const auto m = QRegularExpression(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"))
                           .match(p.value(QStringLiteral("firmware")));
        bool fits = m.hasMatch();
        for (int i = 0; fits && i < 3; ++i) {
            const int part = m.captured(i + 1).toInt();
            fits = part <= 255;
            o->card.firmware[size_t(i)] = quint8(part);
        }
        if (!fits) {
            *message = QStringLiteral("--firmware needs X.Y.Z with parts from 0 to 255, not \"%1\"")
                           .arg(p.value(QStringLiteral("firmware")));
            return ParseResult::Error;
        }
    }
    if (p.isSet(QStringLiteral("late-ack"))) {
        // Nine digits for K stay below the int limit, so toInt cannot overflow, and a value that
        // does not match gives block 0, which fails the test below. Example: 3:1500 stores block 3
        // and 1500 ms, while 3:700000 exceeds 600000 and is rejected.
        const auto m = QRegularExpression(QStringLiteral("^(\\d{1,9}):(\\d{1,6})$")).match(p.value(QStringLiteral("late-ack")));
        const int block = m.hasMatch() ? m.captured(1).toInt() : 0;
        const int ms = m.hasMatch() ? m.captured(2).toInt() : -1;
        if (block < 1 || ms < 0 || ms > 600000) {
            *message = QStringLiteral("--late-ack needs K:MS (a block from 1, milliseconds up to 600000), not \"%1\"")
                           .arg(p.value(QStringLiteral("late-ack")));
            return ParseResult::Error;
        }
        o->card.lateAck = block;
        o->lateAckMs = ms;
    }
    // Both set or both unset make the two sides equal: --pty with --tcp 0 fails, and so does a
    // command line with neither.
    if (o->pty == (o->tcpPort >= 0)) {
        *message = QStringLiteral("choose exactly one of --pty and --tcp PORT (see --help)");
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

} // namespace qv
