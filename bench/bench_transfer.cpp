// Program transfer throughput against the standalone virtual card on a pseudo-terminal:
// 200 blocks, each acknowledged before the next goes out. Prints the time per block and, with
// the card pacing its line at 115200 baud, how close the transfer comes to the wire's own time.
#include "editors/documentformat.h"
#include "editors/textprogram.h"
#include "encode/programstream.h"
#include "link/link.h"
#include "link/transferservice.h"
#include "store/projectstore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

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

Run sendOnce(const QByteArray& stream, const QStringList& cardOptions)
{
    Run run;
    QProcess card;
    card.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvex-card"),
               QStringList{QStringLiteral("--pty")} + cardOptions);
    if (!card.waitForStarted(5000) || !card.waitForReadyRead(5000)) {
        std::fprintf(stderr, "quorvex-card did not start\n");
        return run;
    }
    const QString pty = QString::fromLocal8Bit(card.readLine()).trimmed();
    qv::Link link;
    QString error;
    if (!link.openPort(pty, 115200, &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(pty), qPrintable(error));
        return run;
    }
    qv::TransferService transfers(nullptr);
    transfers.attach(link);

    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qv::SendRVFThread* job = transfers.sendStream(stream, qv::SendRVFThread::Single, 0);
    run.wireBytes = job->wireBytes() + qint64(kBlocks) * kAckFrameBytes;
    QList<double> marks;
    QObject::connect(job, &qv::SendRVFThread::progress, &loop,
                     [&](int, int, qint64, int) { marks.append(double(clock.nsecsElapsed()) / 1e6); });
    QObject::connect(job, &qv::SendRVFThread::finished, &loop, &QEventLoop::quit);
    loop.exec();
    run.totalMs = double(clock.nsecsElapsed()) / 1e6;
    run.ok = transfers.status().okCount;
    if (qEnvironmentVariableIsSet("QV_BENCH_MARKS"))
        for (qsizetype i = 1; i < marks.size(); ++i)
            if (marks[i] - marks[i - 1] > 45)
                std::printf("  block %lld: %.2f ms at %.0f ms\n", static_cast<long long>(i), marks[i] - marks[i - 1],
                            marks[i]);
    card.terminate();
    card.waitForFinished(5000);
    return run;
}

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
    auto store = qv::ProjectStore::Open(dir.filePath(QStringLiteral("set.qvd")), nullptr);
    qv::NewCard newCard;
    newCard.card = QStringLiteral("bench");
    newCard.width = 64;
    newCard.height = 16;
    const int cardId = store->addCard(newCard);
    // Every block carries a realistic text: 200 characters, 400 bytes in the card's code page.
    QTextDocument text;
    text.setPlainText(QString(200, u'字'));
    QByteArray stream;
    for (int i = 0; i < kBlocks; ++i) {
        qv::TextProgramValues v;
        v.name = QStringLiteral("p%1").arg(i);
        v.content = qv::SaveDocument(text);
        const int id = qv::SaveTextProgram(*store, -1, cardId, 0, v).programId;
        qv::StoredProgram program;
        if (qv::ReadStoredProgram(*store, id, &program).ok())
            qv::BuildTextStream(program.row, &stream);
    }
    std::printf("blocks: %d, stream %lld bytes\n", kBlocks, static_cast<long long>(stream.size()));

    const QStringList paced{QStringLiteral("--baud"), QStringLiteral("115200")};
    const double wireMs = double(sendOnce(stream, {}).wireBytes) * 10.0 / 115200.0 * 1000.0;
    const Run fast = sendOnce(stream, {});
    const double fastRaw = rawOnce(stream, {});
    std::printf("pseudo-terminal, no pacing: %d acknowledged in %.1f ms (%.3f ms a block); a bare loop on the "
                "same card: %.1f ms; software overhead %.3f ms a block (target < 0.5)\n",
                fast.ok, fast.totalMs, fast.totalMs / kBlocks, fastRaw, (fast.totalMs - fastRaw) / kBlocks);

    const Run slow = sendOnce(stream, paced);
    const double slowRaw = rawOnce(stream, paced);
    std::printf("card paced at 115200 baud: %d acknowledged in %.1f ms, wire time %.1f ms, ratio %.3f (target >= "
                "0.97); a bare loop on the same card: %.1f ms, ratio %.3f\n",
                slow.ok, slow.totalMs, wireMs, wireMs / slow.totalMs, slowRaw, wireMs / slowRaw);
    const bool ok = fast.ok == kBlocks && slow.ok == kBlocks;
    return ok ? 0 : 1;
}
