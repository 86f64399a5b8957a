// Program transfer throughput against the standalone virtual card on a pseudo-terminal:
// 200 blocks, each acknowledged before the next goes out, on the path a user takes: the transfer
// service recording every acknowledged block in a real store, and `quorvex-cli send` as a process.
// Prints min / median of several interleaved runs, the time per block beside a bare write/read
// loop on the same card, and, with the card pacing its line at 115200 baud, how close the transfer
// comes to the wire's own time.
#include "editors/documentformat.h"
#include "editors/textprogram.h"
#include "encode/programstream.h"
#include "encode/sentstate.h"
#include "link/link.h"
#include "link/transferservice.h"
#include "store/projectstore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kBlocks = 200;
constexpr int kAckFrameBytes = 14; // header 9, status, slot, checksum 2, end mark

struct Run
{
    double totalMs = 0;
    qint64 wireBytes = 0;
    int ok = 0;
};

QString startCard(QProcess& card, const QStringList& cardOptions)
{
    card.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvex-card"),
               QStringList{QStringLiteral("--pty"), QStringLiteral("--width"), QStringLiteral("64"),
                           QStringLiteral("--height"), QStringLiteral("16")} +
                   cardOptions); // set up for the bench card's 64 x 16 panel
    if (!card.waitForStarted(5000) || !card.waitForReadyRead(5000)) {
        std::fprintf(stderr, "quorvex-card did not start\n");
        return {};
    }
    return QString::fromLocal8Bit(card.readLine()).trimmed();
}

// In this process: the transfer service on a link, recording into `store` as the application does.
Run sendOnce(const qv::OutgoingStream& stream, const QStringList& cardOptions, qv::ProjectStore* store, int cardId)
{
    Run run;
    QProcess card;
    const QString pty = startCard(card, cardOptions);
    if (pty.isEmpty())
        return run;
    qv::Link link;
    QString error;
    if (!link.openPort(pty, 115200, &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(pty), qPrintable(error));
        return run;
    }
    // The line settles before the first frame; that wait is not the transfer's.
    while (link.isSettling())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    store->clearSentBlocks(cardId);
    qv::TransferService transfers(store);
    transfers.attach(link);

    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qv::ProgramTransferJob* job = transfers.sendStream(stream, qv::ProgramTransferJob::Single, 0, cardId);
    run.wireBytes = job->wireBytes() + qint64(kBlocks) * kAckFrameBytes;
    QList<double> marks;
    QObject::connect(job, &qv::ProgramTransferJob::progress, &loop,
                     [&](int, int, qint64, int) { marks.append(double(clock.nsecsElapsed()) / 1e6); });
    QObject::connect(job, &qv::ProgramTransferJob::finished, &loop, &QEventLoop::quit);
    loop.exec();
    run.totalMs = double(clock.nsecsElapsed()) / 1e6;
    run.ok = transfers.status().okCount;
    if (store->sentBlocks(cardId).size() != kBlocks)
        std::fprintf(stderr, "the store recorded %lld of %d blocks\n",
                     static_cast<long long>(store->sentBlocks(cardId).size()), kBlocks);
    if (qEnvironmentVariableIsSet("QV_BENCH_MARKS"))
        for (qsizetype i = 1; i < marks.size(); ++i)
            if (marks[i] - marks[i - 1] > 45)
                std::printf("  block %lld: %.2f ms at %.0f ms\n", static_cast<long long>(i), marks[i] - marks[i - 1],
                            marks[i]);
    card.terminate();
    card.waitForFinished(5000);
    return run;
}

// `quorvex-cli send --card` as a process, from its start to its end: the store opened, checked
// and written, the line settled, every program built and sent.
Run cliOnce(const QString& storePath, int cardId, const QStringList& cardOptions)
{
    Run run;
    QProcess card;
    const QString pty = startCard(card, cardOptions);
    if (pty.isEmpty())
        return run;
    QProcess cli;
    QElapsedTimer clock;
    clock.start();
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvex-cli"),
              {QStringLiteral("--store"), storePath, QStringLiteral("--port"), pty, QStringLiteral("--rate"),
               QStringLiteral("115200"), QStringLiteral("send"), QStringLiteral("--card"), QString::number(cardId)});
    if (!cli.waitForFinished(120000))
        cli.kill();
    run.totalMs = double(clock.nsecsElapsed()) / 1e6;
    const QList<QByteArray> fields = cli.readAllStandardOutput().trimmed().split('\t');
    run.ok = fields.size() >= 2 && fields[0] == "ok" ? fields[1].toInt() : 0;
    if (run.ok != kBlocks)
        std::fprintf(stderr, "quorvex-cli: %s\n", cli.readAllStandardError().constData());
    card.terminate();
    card.waitForFinished(5000);
    return run;
}

struct Figures
{
    QList<double> ms;
    bool allOk = true;
    void add(const Run& r)
    {
        ms.append(r.totalMs);
        allOk = allOk && r.ok == kBlocks;
    }
    void add(double rawMs)
    {
        ms.append(rawMs);
        allOk = allOk && rawMs > 0;
    }
    double min() const { return ms.isEmpty() ? -1 : *std::min_element(ms.begin(), ms.end()); }
    double median() const
    {
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? -1 : sorted[sorted.size() / 2];
    }
};

// The card's own share: the same blocks written and their acknowledgements read by a bare loop
// on the file descriptor, with no application code in between.
double rawOnce(const QByteArray& stream, const QStringList& cardOptions)
{
    QProcess card;
    card.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvex-card"),
               QStringList{QStringLiteral("--pty")} + cardOptions);
    if (!card.waitForStarted(5000) || !card.waitForReadyRead(5000))
        return -1;
    const QByteArray pty = card.readLine().trimmed();
    const int fd = ::open(pty.constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kBlocks; ++i) {
        const qsizetype offset = qsizetype(i) * qv::kBlockSize;
        const int n = (quint8(stream[offset + 2]) << 8) | quint8(stream[offset + 3]);
        if (::write(fd, stream.constData() + offset, size_t(n)) != n)
            return -1;
        char reply[64];
        int got = 0;
        while (got < kAckFrameBytes) {
            const ssize_t r = ::read(fd, reply, sizeof reply);
            if (r <= 0)
                return -1;
            got += int(r);
        }
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    ::close(fd);
    card.terminate();
    card.waitForFinished(5000);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString storePath = dir.filePath(QStringLiteral("set.qvd"));
    auto store = qv::ProjectStore::Open(storePath, nullptr);
    qv::NewCard newCard;
    newCard.name = QStringLiteral("bench");
    newCard.width = 64;
    newCard.height = 16;
    const int cardId = store->addCard(newCard);
    // Every block carries a realistic text: 200 characters, 400 bytes in the card's code page.
    QTextDocument text;
    text.setPlainText(QString(200, u'字'));
    qv::OutgoingStream stream;
    for (int i = 0; i < kBlocks; ++i) {
        qv::TextProgramValues v;
        v.name = QStringLiteral("p%1").arg(i);
        v.content = qv::SaveDocument(text);
        const int id = qv::SaveTextProgram(*store, -1, cardId, store->newProgramSlot(cardId, 1), v).programId;
        qv::StoredProgram program;
        QByteArray blocks;
        if (qv::ReadStoredProgram(*store, id, &program).ok() && qv::BuildTextStream(program.row, &blocks).ok())
            stream.append(blocks, qv::ProgramSourceKey(program.row, program.card));
    }
    store.reset(); // each run opens it as a process of its own would
    std::printf("blocks: %d, stream %lld bytes\n", stream.blockCount(), static_cast<long long>(stream.blocks.size()));
    if (stream.blockCount() != kBlocks)
        return 1;

    bool set = false;
    const int asked = qEnvironmentVariableIntValue("QV_BENCH_RUNS", &set);
    const int runs = set && asked > 0 ? asked : 5;
    const QStringList paced{QStringLiteral("--baud"), QStringLiteral("115200")};
    bool ok = true;
    for (const bool pacedLine : {false, true}) {
        const QStringList options = pacedLine ? paced : QStringList();
        Figures service, cli, raw;
        qint64 wireBytes = 0;
        // Interleaved, so a busy moment of the machine falls on each kind alike.
        for (int r = 0; r < runs; ++r) {
            {
                auto open = qv::ProjectStore::Open(storePath, nullptr);
                if (!open)
                    return 1;
                const Run run = sendOnce(stream, options, open.get(), cardId);
                wireBytes = run.wireBytes;
                service.add(run);
            }
            cli.add(cliOnce(storePath, cardId, options));
            raw.add(rawOnce(stream.blocks, options));
        }
        ok = ok && service.allOk && cli.allOk && raw.allOk;
        // A card send darkens the screen and waits before the first block, and waits again after the
        // last: the card's own pauses, not time the tool spends.
        const qv::TransferService defaults(nullptr);
        const double pausesMs = defaults.blankPauseMs + defaults.finalPauseMs;
        if (!pacedLine) {
            std::printf("pseudo-terminal, no pacing, min / median of %d runs, per block: bare loop %.3f / %.3f ms; "
                        "transfer with the store %.3f / %.3f ms (%.2fx the bare loop, goal <= 1.5x)\n",
                        runs, raw.min() / kBlocks, raw.median() / kBlocks, service.min() / kBlocks,
                        service.median() / kBlocks, service.median() / raw.median());
            std::printf("  quorvex-cli send as a process: %.0f / %.0f ms from start to exit, %.0f ms of them the card's "
                        "pauses; the rest %.3f / %.3f ms a block\n",
                        cli.min(), cli.median(), pausesMs, (cli.min() - pausesMs) / kBlocks,
                        (cli.median() - pausesMs) / kBlocks);
        } else {
            const double wireMs = double(wireBytes) * 10.0 / 115200.0 * 1000.0;
            std::printf("card paced at 115200 baud, wire time %.1f ms, min / median of %d runs: bare loop %.1f / %.1f "
                        "ms (ratio %.3f); transfer with the store %.1f / %.1f ms (ratio %.3f, goal >= 0.99)\n",
                        wireMs, runs, raw.min(), raw.median(), wireMs / raw.median(), service.min(), service.median(),
                        wireMs / service.median());
            std::printf("  quorvex-cli send as a process: %.0f / %.0f ms from start to exit; less the card's pauses "
                        "(%.0f ms), ratio %.3f\n",
                        cli.min(), cli.median(), pausesMs, wireMs / (cli.median() - pausesMs));
        }
    }
    return ok ? 0 : 1;
}
