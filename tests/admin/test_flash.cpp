// Font-library and firmware downloads against the virtual card: the blocks as the card counts
// them, the block size a run keeps, which acknowledgements count, every way a download fails, and
// what is refused before anything reaches the card.
#include "admin/flashdownload.h"
#include "card/virtualcard.h"
#include "flashcard.h"
#include "link/link.h"

#include <QSignalSpy>
#include <QTest>

using namespace qv;
using qvtest::blockNumberOf;
using qvtest::FilteredCard;
using qvtest::letterOf;

// Registered so the three enums can be QTest data columns and QFETCH targets.
Q_DECLARE_METATYPE(qv::FlashKind)
Q_DECLARE_METATYPE(qv::FlashRefusal)
Q_DECLARE_METATYPE(qv::FlashDownload::Failure)

namespace {

// Each byte is (i × 31 + i / 256) mod 256. The i / 256 term shifts each 256-byte run, so the
// pattern does not repeat at 1024-byte boundaries, and a block stored at the wrong offset shows up
// as a mismatch in image.data.
QByteArray fileOf(qsizetype size)
{
    QByteArray file(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        file[i] = char((i * 31 + i / 256) & 0xFF);
    return file;
}

// A link to an in-process card whose replies pass through a filter.
struct Rig
{
    // Declared before link, so it is built first and destroyed after the link whose transport
    // refers to it.
    VirtualCard card;
    Link link;
    // Owned by the link once the transport is moved in; kept so tests can read the written frames
    // and install an answer filter.
    FilteredCard* port;

    // fontBlock is the font block size the virtual card names.
    explicit Rig(int fontBlock = 3072)
    {
        VirtualCardOptions options;
        options.fontBlock = fontBlock;
        card.setOptions(options);
        auto transport = std::make_unique<FilteredCard>(&card);
        port = transport.get();
        // Opened before the link takes it, at the same 115200 the link is given.
        port->open(115200, nullptr);
        link.setTransport(std::move(transport), 115200);
    }

    std::unique_ptr<FlashDownload> job(FlashKind kind, QByteArray file)
    {
        std::unique_ptr<FlashDownload> j;
        if (kind == FlashKind::Font)
            j = std::make_unique<FontLibraryDownloadJob>(&link, std::move(file));
        else
            j = std::make_unique<FirmwareDownloadJob>(&link, std::move(file));
        // Short limits, so a case whose reply is dropped ends well inside run()'s ten-second wait.
        j->startLimitMs = 200;
        j->blockLimitMs = 200;
        return j;
    }

    // Runs `job` to its end; false when it refused to start.
    bool run(FlashDownload& job)
    {
        // A refused job never starts and emits no finished, so waiting for it would only time out.
        if (!link.jobs()->run(&job))
            return false;
        QSignalSpy ended(&job, &CardJob::finished);
        // True only if finished arrives within ten seconds.
        return ended.wait(10000);
    }

    // Every written frame with the given command letter, in the order sent.
    QList<QByteArray> blocks(char letter) const
    {
        QList<QByteArray> out;
        for (const QByteArray& frame : port->written)
            if (letterOf(frame) == letter)
                out.append(frame);
        return out;
    }
};

// Data bytes of a block frame: payload less its 9 header bytes.
int dataBytes(const QByteArray& frame)
{
    return int(frame.size()) - kFrameOverhead - kFlashHeaderBytes;
}

} // namespace

class TestFlash : public QObject
{
    Q_OBJECT
private slots:
    void limitsOfBlockSizeAndCount_data();
    void limitsOfBlockSizeAndCount();
    void blocksGoOutAsTheCardCountsThem_data();
    void blocksGoOutAsTheCardCountsThem();
    void firmwareUsesTheFontBlockSizeOfTheRun();
    void acknowledgementOfAnotherBlockDoesNotCount();
    void failures_data();
    void failures();
};

void TestFlash::limitsOfBlockSizeAndCount_data()
{
    QTest::addColumn<FlashKind>("kind");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("block");
    QTest::addColumn<FlashRefusal>("refusal");
    QTest::addRow("font block fills the buffer")
        << FlashKind::Font << qint64(100000) << qint64(31991) << FlashRefusal::None;
    QTest::addRow("font block one over") << FlashKind::Font << qint64(100000) << qint64(31992)
                                         << FlashRefusal::BlockTooLarge;
    QTest::addRow("firmware block fills the buffer")
        << FlashKind::Firmware << qint64(7000) << qint64(4991) << FlashRefusal::None;
    QTest::addRow("firmware block one over")
        << FlashKind::Firmware << qint64(7000) << qint64(4992) << FlashRefusal::BlockTooLarge;
    // The block count travels in two bytes, 14 and 15 of a block frame. So 65535 × 3072 bytes is
    // the largest file at 3072 a block, and one byte more needs block 65536.
    QTest::addRow("65535 blocks") << FlashKind::Firmware << qint64(65535) * 3072 << qint64(3072) << FlashRefusal::None;
    QTest::addRow("a byte into block 65536")
        << FlashKind::Firmware << qint64(65535) * 3072 + 1 << qint64(3072) << FlashRefusal::TooManyBlocks;
    QTest::addRow("empty file") << FlashKind::Font << qint64(0) << qint64(1024) << FlashRefusal::EmptyFile;
}

void TestFlash::limitsOfBlockSizeAndCount()
{
    QFETCH(FlashKind, kind);
    QFETCH(qint64, size);
    QFETCH(qint64, block);
    QFETCH(FlashRefusal, refusal);
    QCOMPARE(CheckFlashDownload(kind, size, block), refusal);
    // Every refusal has its words in the three languages.
    for (int language = 1; language <= 3; ++language)
        QCOMPARE(DescribeFlashRefusal(refusal, kind, size, block, language).isEmpty(), refusal == FlashRefusal::None);
}

// A firmware run with no earlier font download keeps 3072-byte blocks whatever the card names,
// while a font download uses the card's size. Worked: 7000 = 3072 + 3072 + 856, and 2500 = 1024 +
// 1024 + 452.
void TestFlash::blocksGoOutAsTheCardCountsThem_data()
{
    QTest::addColumn<FlashKind>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("cardBlock"); // the font block size the card names
    QTest::addColumn<QList<int>>("data");
    QTest::addRow("firmware 7000 in 3072") << FlashKind::Firmware << 7000 << 1024 << QList<int>{3072, 3072, 856};
    QTest::addRow("firmware 6144, no remainder") << FlashKind::Firmware << 6144 << 1024 << QList<int>{3072, 3072};
    QTest::addRow("font 2500 in the card's 1024") << FlashKind::Font << 2500 << 1024 << QList<int>{1024, 1024, 452};
    QTest::addRow("font smaller than a block") << FlashKind::Font << 10 << 3072 << QList<int>{10};
}

void TestFlash::blocksGoOutAsTheCardCountsThem()
{
    QFETCH(FlashKind, kind);
    QFETCH(int, size);
    QFETCH(int, cardBlock);
    QFETCH(QList<int>, data);
    Rig rig(cardBlock);
    const QByteArray file = fileOf(size);
    auto job = rig.job(kind, file);
    QSignalSpy progress(job.get(), &CardJob::progress);
    QVERIFY(rig.run(*job));
    QVERIFY2(job->succeeded(), qPrintable(job->text()));

    const bool font = kind == FlashKind::Font;
    // Exactly one start command is sent, and its byte 9 is 0xFF.
    const QList<QByteArray> start = rig.blocks(font ? 'r' : 'S');
    QCOMPARE(start.size(), 1);
    QCOMPARE(start.first().mid(9, 1), QByteArray("\xFF"));
    const QList<QByteArray> blocks = rig.blocks(font ? 'R' : 's');
    QCOMPARE(blocks.size(), data.size());
    for (int i = 0; i < blocks.size(); ++i) {
        const QByteArray& b = blocks.at(i);
        QCOMPARE(dataBytes(b), data.at(i));
        // Bytes 9 to 13 are 00 followed by the file size in four big-endian bytes: 7000 gives 00
        // 00 00 1b 58. Bytes 14 and 15 hold the total block count.
        QCOMPARE(b.mid(9, 5).toHex(), QByteArray("00") + QByteArray::number(size, 16).rightJustified(8, '0'));
        QCOMPARE(quint8(b.at(14)) << 8 | quint8(b.at(15)), data.size());
        // Blocks are numbered from 1.
        QCOMPARE(blockNumberOf(b), i + 1);
    }
    QCOMPARE(job->blockCount(), data.size());
    // The fourth argument of the last progress signal reaches 100.
    QCOMPARE(progress.last().at(3).toInt(), 100);
    // The card holds the whole file and counts its blocks as they were sent.
    const FlashImage& image = font ? rig.card.font() : rig.card.firmwareImage();
    QVERIFY(image.complete);
    QCOMPARE(image.data, file);
    QCOMPARE(image.totalBlocks, data.size());
}

void TestFlash::firmwareUsesTheFontBlockSizeOfTheRun()
{
    Rig rig(1024);
    auto font = rig.job(FlashKind::Font, fileOf(2000));
    QVERIFY(rig.run(*font));
    QVERIFY(font->succeeded());
    // The font download leaves the card's 1024 as the link's block size. The firmware that follows
    // therefore splits 3000 into 1024 + 1024 + 952.
    QCOMPARE(FlashBlockSize(&rig.link), 1024);
    auto firmware = rig.job(FlashKind::Firmware, fileOf(3000));
    QVERIFY(rig.run(*firmware));
    QVERIFY(firmware->succeeded());
    QList<int> sizes;
    for (const QByteArray& b : rig.blocks('s'))
        sizes << dataBytes(b);
    QCOMPARE(sizes, (QList<int>{1024, 1024, 952}));

    // Another run (another link) has not asked yet: the card's first size.
    Rig fresh(1024);
    auto alone = fresh.job(FlashKind::Firmware, fileOf(3000));
    QVERIFY(fresh.run(*alone));
    QCOMPARE(fresh.blocks('s').size(), 1);
    // Without a font download on this link, the 3000 bytes fit in one block at the starting size.
    QCOMPARE(dataBytes(fresh.blocks('s').first()), 3000);
}

void TestFlash::acknowledgementOfAnotherBlockDoesNotCount()
{
    Rig rig(1024);
    // Block 1 is answered with block 2's number before its own; block 2 only with block 1's again.
    rig.port->answer = [](const QByteArray& sent, const QByteArray& reply) -> QByteArray {
        if (letterOf(sent) != 'R')
            return reply;
        if (blockNumberOf(sent) == 1)
            return QByteArray(qvtest::Ack('R', 2) + reply);
        return qvtest::Ack('R', 1);
    };
    auto job = rig.job(FlashKind::Font, fileOf(3000));
    QVERIFY(rig.run(*job));
    QVERIFY(!job->succeeded());
    // The stray acknowledgement for block 2 does not count for block 1, and block 2's repeated
    // block-1 acknowledgement does not count for it. The job therefore stops after the second of
    // three blocks.
    QCOMPARE(job->blocksAcknowledged(), 1);
    QCOMPARE(job->failure(), FlashDownload::Failure::BlockNotAcknowledged);
    QCOMPARE(job->failedBlock(), 2);
    QCOMPARE(rig.blocks('R').size(), 2);
}

void TestFlash::failures_data()
{
    QTest::addColumn<FlashKind>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("cardBlock");
    QTest::addColumn<int>("presetBlock");  // the run's block size before the download; 0: as it starts
    QTest::addColumn<char>("dropped");     // the reply letter lost on the line
    QTest::addColumn<int>("droppedBlock"); // its block; 0 for the start command's reply
    QTest::addColumn<FlashDownload::Failure>("failure");
    QTest::addColumn<int>("blocksSent");
    QTest::addColumn<bool>("anythingSent");
    using F = FlashDownload::Failure;
    const FlashKind font = FlashKind::Font;
    const FlashKind firmware = FlashKind::Firmware;
    // With the 'r' reply lost, the card's block size never arrives; a card that names 1 ends the
    // same way.
    QTest::addRow("no block size") << font << 5000 << 1024 << 0 << 'r' << 0 << F::NoBlockSize << 0 << true;
    QTest::addRow("block size 1") << font << 5000 << 1 << 0 << char(0) << 0 << F::NoBlockSize << 0 << true;
    QTest::addRow("not ready") << firmware << 5000 << 1024 << 0 << 'S' << 0 << F::NotReady << 0 << true;
    QTest::addRow("full font block") << font << 2500 << 1024 << 0 << 'R' << 2 << F::BlockNotAcknowledged << 2 << true;
    // When the last font block is partial, losing its reply is a failure of its own. A full last
    // font block, or a partial last firmware block, fails as an ordinary unacknowledged block.
    QTest::addRow("last, partial font block")
        << font << 2500 << 1024 << 0 << 'R' << 3 << F::LastBlockNotWritten << 3 << true;
    QTest::addRow("last, full font block")
        << font << 2048 << 1024 << 0 << 'R' << 2 << F::BlockNotAcknowledged << 2 << true;
    QTest::addRow("last, partial firmware block")
        << firmware << 7000 << 1024 << 0 << 's' << 3 << F::BlockNotAcknowledged << 3 << true;
    // A font run asks the card first, so a frame has gone out before the size 31992 is refused.
    // Firmware with a preset size is refused before anything is sent.
    QTest::addRow("font block beyond the buffer")
        << font << 50000 << 31992 << 0 << char(0) << 0 << F::Refused << 0 << true;
    // 131071 bytes at 2 a block need 65536 blocks, one over the count the frame can carry.
    QTest::addRow("font file beyond 65535 blocks")
        << font << 131071 << 2 << 0 << char(0) << 0 << F::Refused << 0 << true;
    QTest::addRow("firmware block beyond the buffer")
        << firmware << 7000 << 1024 << 4992 << char(0) << 0 << F::Refused << 0 << false;
    QTest::addRow("firmware file beyond 65535 blocks")
        << firmware << 131071 << 1024 << 2 << char(0) << 0 << F::Refused << 0 << false;
    QTest::addRow("empty file") << font << 0 << 1024 << 0 << char(0) << 0 << F::Refused << 0 << false;
}

void TestFlash::failures()
{
    QFETCH(FlashKind, kind);
    QFETCH(int, size);
    QFETCH(int, cardBlock);
    QFETCH(int, presetBlock);
    QFETCH(char, dropped);
    QFETCH(int, droppedBlock);
    QFETCH(FlashDownload::Failure, failure);
    QFETCH(int, blocksSent);
    QFETCH(bool, anythingSent);
    Rig rig(cardBlock);
    if (presetBlock)
        SetFlashBlockSize(&rig.link, presetBlock);
    // Drops each reply with the chosen letter: every one when droppedBlock is 0, otherwise only
    // the reply to that block frame. char(0) matches no letter, so nothing is dropped.
    rig.port->answer = [=](const QByteArray& sent, const QByteArray& reply) {
        const bool block = letterOf(sent) == 'R' || letterOf(sent) == 's';
        if (letterOf(reply) == dropped && (droppedBlock == 0 || (block && blockNumberOf(sent) == droppedBlock)))
            return QByteArray();
        return reply;
    };
    auto job = rig.job(kind, fileOf(size));
    // Made before run(), so a job refused without starting can be shown to emit no finished at
    // all.
    QSignalSpy ended(job.get(), &CardJob::finished);
    const bool started = rig.run(*job);
    QCOMPARE(started, anythingSent);
    QCOMPARE(job->failure(), failure);
    QVERIFY(!job->succeeded());
    QCOMPARE(ended.size(), started ? 1 : 0);
    QCOMPARE(rig.port->written.isEmpty(), !anythingSent);
    QCOMPARE(rig.blocks(kind == FlashKind::Font ? 'R' : 's').size(), blocksSent);
    // The failed block is the last one sent, or 0 when no block went out.
    QCOMPARE(job->failedBlock(), blocksSent);
    if (failure == FlashDownload::Failure::Refused)
        QVERIFY(job->refusal() != FlashRefusal::None);
    // The runner is free for the next conversation.
    QVERIFY(rig.link.jobs()->isIdle());
}

QTEST_MAIN(TestFlash)
#include "test_flash.moc"
