// Program transfer throughput against the standalone virtual card on a pseudo-terminal:
// 200 blocks, each acknowledged before the next goes out. Prints the time per block and, with
// the card pacing its line at 115200 baud, how close the transfer comes to the wire's own time.
#include "app/projectstore.h"
#include "editors/documentformat.h"
#include "editors/textprogram.h"
#include "encode/programstream.h"
#include "link/link.h"
#include "link/replydispatcher.h"
#include "link/transferservice.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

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
    transfers.writeBlock = [&](const QByteArray& frame) { return link.writeRaw(frame); };
    transfers.sendScreen = [](char) {};
    QObject::connect(link.dispatcher(), &qv::ReplyDispatcher::acknowledged, &transfers,
                     &qv::TransferService::acknowledge);

    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qv::SendRVFThread* job = transfers.sendStream(stream, qv::SendRVFThread::Single, 0);
    run.wireBytes = job->wireBytes() + qint64(kBlocks) * kAckFrameBytes;
    QObject::connect(job, &qv::SendRVFThread::finished, &loop, &QEventLoop::quit);
    loop.exec();
    run.totalMs = double(clock.nsecsElapsed()) / 1e6;
    run.ok = transfers.status().okCount;
    card.terminate();
    card.waitForFinished(5000);
    return run;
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
        qv::BuildTextStream(*store, id, &stream);
    }
    std::printf("blocks: %d, stream %lld bytes\n", kBlocks, static_cast<long long>(stream.size()));

    const Run fast = sendOnce(stream, {});
    std::printf("pseudo-terminal, no pacing: %d acknowledged, %.1f ms in all, %.3f ms per block "
                "(the card's own handling included; target < 0.5 ms of overhead)\n",
                fast.ok, fast.totalMs, fast.totalMs / kBlocks);

    const Run paced = sendOnce(stream, {QStringLiteral("--baud"), QStringLiteral("115200")});
    const double wireMs = double(paced.wireBytes) * 10.0 / 115200.0 * 1000.0;
    std::printf("card paced at 115200 baud: %d acknowledged, %.1f ms measured, %.1f ms on the wire, "
                "ratio %.3f (target >= 0.97), overhead %.3f ms per block\n",
                paced.ok, paced.totalMs, wireMs, wireMs / paced.totalMs, (paced.totalMs - wireMs) / kBlocks);
    return fast.ok == kBlocks && paced.ok == kBlocks ? 0 : 1;
}
