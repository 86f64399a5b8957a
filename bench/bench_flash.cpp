// Font-library download throughput against the standalone virtual card on a pseudo-terminal, the
// card pacing its line at 115200 baud: a 1 MB library in the card's blocks, each acknowledged
// before the next goes out. Prints the wire's own time beside the measured one, and beside a bare
// write/read loop on the same card.
#include "admin/downloads.h"
#include "admin/flashdownload.h"
#include "link/framecodec.h"
#include "link/link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>

#include <cstdio>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The card is started at this rate and the link opens at it, and the wire time is computed from
// it, so all three stay in step.
constexpr int kBaud = 115200;
constexpr qsizetype kLibraryBytes = 1024 * 1024;

// A fixed pattern derived from each byte's position, so every run sends the same 1 MB and each
// byte is written over the uninitialized buffer.
QByteArray library()
{
    QByteArray file(kLibraryBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char((i * 7 + i / 251) & 0xFF);
    return file;
}

// Every byte on the wire both ways: the start command and its reply, each block and its
// acknowledgement.
qint64 wireBytes(const QByteArray& file, int blockSize)
{
    // Frame sizes come from BuildFrame itself, so framing overhead is counted: the start command
    // and a 5-byte reply, then per block its frame and a 3-byte acknowledgement.
    qint64 bytes =
        qv::BuildFrame(qv::cmd::StartFontDownload().payload, 'r').size() + qv::BuildFrame(QByteArray(5, 0), 'r').size();
    // Blocks are numbered from 1 to BlockCount inclusive.
    const int blocks = qv::cmd::BlockCount(file.size(), blockSize);
    for (int n = 1; n <= blocks; ++n)
        bytes += qv::BuildFrame(qv::cmd::FontBlock(file, blockSize, n).payload, 'R').size() +
                 qv::BuildFrame(QByteArray(3, 0), 'R').size();
    return bytes;
}

// The card prints its pseudo-terminal path as its first line; each wait gives up after 5 s and
// leaves the card running for the caller to stop.
bool startCard(QProcess& card, QString* pty)
{
    card.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvex-card"),
               {QStringLiteral("--pty"), QStringLiteral("--baud"), QString::number(kBaud)});
    if (!card.waitForStarted(5000) || !card.waitForReadyRead(5000)) {
        std::fprintf(stderr, "quorvex-card did not start\n");
        return false;
    }
    *pty = QString::fromLocal8Bit(card.readLine()).trimmed();
    return true;
}

void stopCard(QProcess& card)
{
    card.terminate();
    card.waitForFinished(5000);
}

// ms stays -1 and ok false when the card or port never starts.
struct Run
{
    double ms = -1;
    int blockSize = 0;
    int blocks = 0;
    bool ok = false;
};

// Each run starts its own card, and the clock starts only after the port is open, so start-up is
// not timed.
Run downloadOnce(const QByteArray& file)
{
    Run run;
    QProcess card;
    QString pty;
    if (!startCard(card, &pty))
        return run;
    qv::Link link;
    QString error;
    if (!link.openPort(pty, kBaud, &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(pty), qPrintable(error));
        return run;
    }
    qv::FontLibraryDownloadJob job(&link, file);
    QEventLoop loop;
    // Connected before the job runs so its finished signal ends the local loop.
    QObject::connect(&job, &qv::CardJob::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    // If the job queue refuses the job, the loop is skipped and the outcome comes from the job's
    // own state.
    if (link.jobs()->run(&job))
        loop.exec();
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    run.ok = job.succeeded();
    // The job's block size is reused by wireBytes and bareOnce so all three figures describe the
    // same blocks.
    run.blockSize = job.blockSize();
    run.blocks = job.blocksAcknowledged();
    if (!run.ok)
        std::fprintf(stderr, "download failed: %s\n", qPrintable(job.text()));
    link.close();
    stopCard(card);
    return run;
}

// Blocking reads until one complete frame arrives; a read of zero or an error returns false.
bool readFrame(int fd, QByteArray* frame)
{
    qv::FrameReceiver rx;
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        const QList<QByteArray> frames = rx.feed(QByteArrayView(buf, n));
        if (!frames.isEmpty()) {
            *frame = frames.first();
            return true;
        }
    }
}

// The same conversation written and read by a bare loop on the file descriptor, with no
// application code in between.
double bareOnce(const QByteArray& file, int blockSize)
{
    QProcess card;
    QString pty;
    if (!startCard(card, &pty))
        return -1;
    const int fd = ::open(pty.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    // Raw mode keeps the terminal from translating bytes or holding them for a line end.
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    const auto send = [fd](const QByteArray& frame) {
        return ::write(fd, frame.constData(), size_t(frame.size())) == frame.size();
    };
    QElapsedTimer clock;
    clock.start();
    QByteArray reply;
    // Only the arrival of each reply is awaited; its contents are not checked.
    bool ok = send(qv::BuildFrame(qv::cmd::StartFontDownload().payload, 'r')) && readFrame(fd, &reply);
    const int blocks = qv::cmd::BlockCount(file.size(), blockSize);
    for (int n = 1; ok && n <= blocks; ++n)
        ok = send(qv::BuildFrame(qv::cmd::FontBlock(file, blockSize, n).payload, 'R')) && readFrame(fd, &reply);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    ::close(fd);
    stopCard(card);
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray file = library();
    // A failed download ends with status 1 before the bare loop runs.
    const Run run = downloadOnce(file);
    if (!run.ok)
        return 1;
    // Ten bits a byte at 115200 baud: 11520 bytes take 1000 ms.
    const double wireMs = double(wireBytes(file, run.blockSize)) * 10.0 / kBaud * 1000.0;
    const double bareMs = bareOnce(file, run.blockSize);
    std::printf("font library %lld bytes in %d blocks of %d, card paced at %d baud\n",
                static_cast<long long>(file.size()), run.blocks, run.blockSize, kBaud);
    // A ratio of 1.0 means the download kept the line as busy as its own speed allows.
    std::printf("download: %.1f ms, wire time %.1f ms, ratio %.3f (target >= 0.97)\n", run.ms, wireMs, wireMs / run.ms);
    // A failed bare loop prints -1 ms and a ratio of 0.
    std::printf("bare write/read loop on the same card: %.1f ms, ratio %.3f\n", bareMs,
                bareMs > 0 ? wireMs / bareMs : 0.0);
    return 0;
}
