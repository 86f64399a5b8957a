// quorvex-cli on a talkative line: a card that floods garbage or frames nobody asked for, over TCP
// and a pseudo-terminal, while it holds its answer back; and decode reading a stream without end.
// The tool's memory stays bounded and it answers as on a quiet line.
#include "support/cardprocess.h"
#include "support/processmemory.h"
#include "support/storefixture.h"

#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Far above what the tool needs on a quiet line (about 30 MB), far below what a trace kept
// without end reaches within the seconds the card holds its answer.
constexpr qint64 kLimitKb = 100 * 1024;

} // namespace

class TestCliFlood : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }
    void floodedLine_data();
    void floodedLine();
    void decodeEndlessInput_data();
    void decodeEndlessInput();
};

void TestCliFlood::floodedLine_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QString>("flood");
    QTest::addRow("tcp, garbage") << true << "garbage";
    QTest::addRow("tcp, frames") << true << "frames";
    QTest::addRow("pty, garbage") << false << "garbage";
    QTest::addRow("pty, frames") << false << "frames";
}

void TestCliFlood::floodedLine()
{
    QFETCH(bool, tcp);
    QFETCH(QString, flood);
    qvtest::StoreFixture f;
    qvtest::CardProcess card(tcp,
                             {QStringLiteral("--flood"), flood, QStringLiteral("--ack-delay"), QStringLiteral("2000")});
    QVERIFY(!card.port.isEmpty());
    const qvtest::WatchedResult r = qvtest::runWatched(qEnvironmentVariable("QUORVEX_CLI"),
                                                       {QStringLiteral("--store"), f.path(), QStringLiteral("--port"),
                                                        card.port, QStringLiteral("--rate"), QStringLiteral("115200"),
                                                        QStringLiteral("screen"), QStringLiteral("on")},
                                                       kLimitKb, 30000);
    QVERIFY2(!r.stoppedForMemory, qPrintable(r.err));
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("00\n"));
}

void TestCliFlood::decodeEndlessInput_data()
{
    QTest::addColumn<bool>("zeros");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Refused at the first byte that is no hex, not after reading the device dry.
    QTest::addRow("/dev/zero") << true << 2 << "hex byte pairs";
    // Valid hex that never ends: refused at the limit.
    QTest::addRow("endless hex from a pipe") << false << 4 << "standard input";
}

void TestCliFlood::decodeEndlessInput()
{
    QFETCH(bool, zeros);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("hex"));
    std::atomic<bool> stop{false};
    std::thread writer;
    if (!zeros) {
        QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
        // The writer never closes: the pipe ends only when the reader goes away.
        writer = std::thread([&stop, path = fifo.toLocal8Bit()] {
            const int fd = ::open(path.constData(), O_WRONLY);
            if (fd < 0)
                return;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            QByteArray hex;
            for (int i = 0; i < 4096; ++i)
                hex += "51 56 00 ";
            while (!stop) {
                if (::write(fd, hex.constData(), size_t(hex.size())) < 0) {
                    if (errno != EAGAIN)
                        break;
                    ::usleep(1000);
                }
            }
            ::close(fd);
        });
    }
    const qvtest::WatchedResult r =
        qvtest::runWatched(qEnvironmentVariable("QUORVEX_CLI"), {QStringLiteral("decode")}, kLimitKb, 30000,
                           [&](QProcess& p) { p.setStandardInputFile(zeros ? QStringLiteral("/dev/zero") : fifo); });
    stop = true;
    if (writer.joinable()) {
        // A writer still waiting for a reader is let go by opening the pipe once.
        const int fd = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (fd >= 0)
            ::close(fd);
    }
    QVERIFY2(!r.stoppedForMemory, qPrintable(r.err));
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestCliFlood)
#include "test_cli_flood.moc"
