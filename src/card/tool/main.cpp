// quorvex-card: the virtual controller card on a pseudo-terminal or a TCP port, for integration
// work and for trying the application without hardware.
#include "card/carddump.h"
#include "card/tool/cardline.h"
#include "card/tool/cardoptions.h"

#include "admin/exportfile.h"
#include "editors/userfiles.h"
#include "encode/blocklayout.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

void printLine(const QString& text, FILE* to)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// Points `link` at the pseudo-terminal `target`. Only a symbolic link is replaced: a file or a
// device standing at that name is not the card's to remove.
bool linkTo(const QString& link, const QString& target, QString* error)
{
    const QFileInfo existing(link);
    if (existing.isSymLink())
        QFile::remove(link);
    else if (existing.exists()) {
        *error = QStringLiteral("--link %1: something other than a link stands there").arg(link);
        return false;
    }
    if (!QFile::link(target, link)) {
        *error = QStringLiteral("--link %1: cannot make the link").arg(link);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // The card draws text with fonts, which needs a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvex-card"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEX_VERSION));

    qv::CardToolOptions options;
    QString message;
    switch (qv::ParseCardToolOptions(app.arguments(), &options, &message)) {
    case qv::ParseResult::Help:
    case qv::ParseResult::Version:
        std::fputs(message.toLocal8Bit().constData(), stdout);
        return 0;
    case qv::ParseResult::Error:
        printLine(QStringLiteral("quorvex-card: ") + message, stderr);
        return 2;
    case qv::ParseResult::Run:
        break;
    }

    qv::VirtualCard card(options.card);
    if (!options.exportFile.isEmpty()) {
        // The rules of every file the operator names: a regular file (a pipe would hold the card's
        // start for ever, /dev/zero would fill its memory), no larger than any export can be.
        QByteArray bytes;
        qv::FileProblem problem;
        QString why;
        if (!qv::ReadUserFile(options.exportFile,
                              qv::kExportHeaderSize + qv::kMaxExportRecords * qint64(qv::kBlockSize), &bytes, &problem))
            why = qv::DescribeFileProblem(problem, 3);
        else if (!card.loadExport(bytes, &why))
            why = QStringLiteral("%1: %2").arg(options.exportFile, why);
        if (!why.isEmpty()) {
            printLine(QStringLiteral("quorvex-card: ") + why, stderr);
            return 2;
        }
    }
    qv::CardLine line(&card, options.baud, options.ackDelayMs, options.lateAckMs);
    QString where;
    QString error;
    const bool opened = options.pty ? line.openPty(&where, &error) : line.listenTcp(options.tcpPort, &where, &error);
    if (!opened) {
        printLine(QStringLiteral("quorvex-card: ") + error, stderr);
        return 1;
    }
    line.setChatter(options.chatter);
    if (!options.link.isEmpty() && !linkTo(options.link, where, &error)) {
        printLine(QStringLiteral("quorvex-card: ") + error, stderr);
        return 1;
    }

    int exitCode = 0;
    auto finish = [&] {
        if (!options.dumpDir.isEmpty() && !qv::DumpCard(card, options.dumpDir, &error)) {
            printLine(QStringLiteral("quorvex-card: dump failed: ") + error, stderr);
            // The status quorvex-cli gives for a file that cannot be written.
            exitCode = 4;
        }
        // The name leads nowhere once the card is gone, as an unplugged adapter's does; a link
        // another card has taken over meanwhile is that card's.
        if (!options.link.isEmpty() && QFileInfo(options.link).symLinkTarget() == where)
            QFile::remove(options.link);
        QCoreApplication::exit(exitCode);
    };

    // SIGTERM and SIGINT end the card in the event loop, so the dump sees a consistent state.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        printLine(QStringLiteral("quorvex-card: cannot watch signals"), stderr);
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &c, 1);
        finish();
    });
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);

    QObject::connect(&line, &qv::CardLine::hungUp, &app, [&] {
        // Give the client up to two seconds to read the last replies before the line goes away.
        auto* wait = new QTimer(&app);
        const QDeadlineTimer deadline(2000);
        QObject::connect(wait, &QTimer::timeout, &app, [&, wait, deadline] {
            if (line.unreadByClient() > 0 && !deadline.hasExpired())
                return;
            wait->stop();
            finish();
        });
        wait->start(10);
    });

    printLine(where, stdout);
    return app.exec();
}
