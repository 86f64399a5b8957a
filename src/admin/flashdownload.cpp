/*
 * Sends a font library or firmware image into the card's flash. begin() refuses what cannot go,
 * then sends the start command and waits. The dispatcher's block-size signal (font) or ready
 * signal (firmware) starts the blocks. Each received frame whose letter and number match the
 * awaited block sends the next one. Steps that follow a reply run through pause(0), so the
 * dispatcher has handled that reply before the job acts on it. The block size the card names for a
 * font is kept on the link for later firmware upgrades, and a failure records its stage and block
 * for failureText().
 */
#include "flashdownload.h"

#include "admin/downloads.h"
#include "link/framecodec.h"
#include "link/link.h"
#include "store/uitext.h"

#include <QLoggingCategory>
#include <QVariant>

#include <climits>

// With the threshold at warning, the info line fail() writes is hidden unless the category is
// enabled.
Q_LOGGING_CATEGORY(lcFlash, "qv.admin.flash", QtWarningMsg)

namespace qv {

namespace {

// What the card said about its font blocks lives on the link, for as long as the link does.
constexpr char kBlockSizeProperty[] = "qvFlashBlockSize";

// Reply frame: header up to the letter, status at 9, the block number at 10 and 11.
constexpr int kAckNumberAt = 10;

} // namespace

// Font: 32000 − 9 = 31991 bytes; firmware: 5000 − 9 = 4991 bytes.
int MaxFlashBlockSize(FlashKind kind)
{
    return (kind == FlashKind::Font ? kFontBufferBytes : kFirmwareBufferBytes) - kFlashHeaderBytes;
}

FlashRefusal CheckFlashDownload(FlashKind kind, qint64 fileSize, qint64 blockSize)
{
    if (fileSize <= 0)
        return FlashRefusal::EmptyFile;
    if (blockSize > MaxFlashBlockSize(kind))
        return FlashRefusal::BlockTooLarge;
    // A block size of zero or less is reported as too many blocks. Example: a 400000-byte firmware
    // file in 4991-byte blocks needs 81 blocks and passes.
    if (blockSize <= 0 || fileSize / blockSize + (fileSize % blockSize ? 1 : 0) > kMaxFlashBlocks)
        return FlashRefusal::TooManyBlocks;
    return FlashRefusal::None;
}

QString DescribeFlashRefusal(FlashRefusal refusal, FlashKind kind, qint64 fileSize, qint64 blockSize, int language)
{
    switch (refusal) {
    case FlashRefusal::EmptyFile:
        return UiText("flash.emptyFile", language);
    case FlashRefusal::BlockTooLarge:
        return UiText("flash.blockTooLarge", language).arg(blockSize).arg(MaxFlashBlockSize(kind));
    case FlashRefusal::TooManyBlocks:
        return UiText("flash.tooManyBlocks", language)
            .arg(fileSize)
            .arg(kMaxFlashBlocks)
            .arg(blockSize)
            .arg(qint64(kMaxFlashBlocks) * qMax<qint64>(blockSize, 0));
    case FlashRefusal::None:
        break;
    }
    return QString();
}

int FlashBlockSize(Link* link)
{
    const QVariant kept = link->property(kBlockSizeProperty);
    // Kept as a dynamic property of the link object, so it lasts as long as that link and is
    // shared by every job on it.
    return kept.isValid() ? kept.toInt() : kDefaultFlashBlockSize;
}

void SetFlashBlockSize(Link* link, int blockSize)
{
    link->setProperty(kBlockSizeProperty, blockSize);
}

// ---- FlashDownload

FlashDownload::FlashDownload(FlashKind kind, Link* link, QByteArray file, QObject* parent)
    : CardJob(parent), startLimitMs(kind == FlashKind::Font ? 5000 : 2000), m_kind(kind), m_link(link),
      m_file(std::move(file))
{
    // A font download hears of its start from the block-size signal and a firmware upgrade from
    // the ready signal. Both hear every frame, which is how block acknowledgements reach
    // frameReceived().
    ReplyDispatcher* dispatcher = m_link->dispatcher();
    if (m_kind == FlashKind::Font)
        connect(dispatcher, &ReplyDispatcher::blockSizeReceived, this, &FlashDownload::blockSizeReceived);
    else
        connect(dispatcher, &ReplyDispatcher::flashReady, this, &FlashDownload::ready);
    connect(m_link, &Link::frameReceived, this, &FlashDownload::frameReceived);
}

int FlashDownload::limitFor(qint64 frameBytes, int baseMs) const
{
    const int baud = m_link->baudRate();
    if (baud <= 0)
        return baseMs;
    // Ten bits per byte on the wire, rounded up: a 100-byte frame at 9600 baud adds 105 ms to
    // `baseMs`. An unknown rate adds nothing.
    return baseMs + int((frameBytes * 10 * 1000 + baud - 1) / baud);
}

bool FlashDownload::begin()
{
    // Every field is reset, so a job that is started again begins from the start command with no
    // earlier result left over.
    m_stage = Stage::Starting;
    m_failure = Failure::None;
    m_refusal = FlashRefusal::None;
    m_acknowledged = 0;
    m_bytesSent = 0;
    m_failedBlock = 0;
    if (m_file.isEmpty()) {
        m_refusal = FlashRefusal::EmptyFile;
        m_failure = Failure::Refused;
        // Messages built inside the job always use language 3.
        return refuse(DescribeFlashRefusal(m_refusal, m_kind, 0, 0, 3));
    }
    if (m_kind == FlashKind::Firmware) {
        // The block size is known before the card is asked: a file that cannot go out in it is
        // refused before anything reaches the card.
        const int b = FlashBlockSize(m_link);
        m_refusal = CheckFlashDownload(m_kind, m_file.size(), b);
        if (m_refusal != FlashRefusal::None) {
            m_blockSize = b;
            m_failure = Failure::Refused;
            return refuse(DescribeFlashRefusal(m_refusal, m_kind, m_file.size(), b, 3));
        }
    }
    const Command start = m_kind == FlashKind::Font ? cmd::StartFontDownload() : cmd::StartFirmwareUpgrade();
    // The reply record this start is awaited on is cleared before the start frame goes out, so
    // what it held from an earlier exchange is gone when the reply comes.
    if (m_kind == FlashKind::Font)
        m_link->replyState().BlockSizeReply = 0;
    else
        m_link->replyState().FlashReady = false;
    if (!m_link->send(start)) {
        // Told from the event loop, as every end is, so a caller can still connect.
        pause(0, [this] { fail(Failure::WriteFailed); });
        return true;
    }
    // The wait covers the start frame's time on the wire plus 5000 ms for a font or 2000 ms for
    // firmware.
    await(limitFor(start.payload.size() + kFrameOverhead, startLimitMs));
    return true;
}

void FlashDownload::blockSizeReceived(quint32 size)
{
    // A block of one byte or none is no block size: the card is still awaited.
    if (!isRunning() || m_stage != Stage::Starting || !isAwaiting() || size <= 1)
        return;
    // The card's size is checked as a 64-bit value, so a huge size is refused as too large instead
    // of wrapping. Only the stored copy is clamped to INT_MAX.
    answered();
    const qint64 b = qint64(size);
    // The card's answer holds for the firmware too, for the rest of the run.
    SetFlashBlockSize(m_link, int(qMin<qint64>(b, INT_MAX)));
    m_refusal = CheckFlashDownload(m_kind, m_file.size(), b);
    if (m_refusal != FlashRefusal::None) {
        m_blockSize = int(qMin<qint64>(b, INT_MAX));
        pause(0, [this] { fail(Failure::Refused); });
        return;
    }
    // Acted on once the dispatcher has had the reply too.
    pause(0, [this, b] { startBlocks(int(b)); });
}

void FlashDownload::ready()
{
    if (!isRunning() || m_stage != Stage::Starting || !isAwaiting())
        return;
    answered();
    // The firmware block size was checked against this file in begin() and is read again here from
    // the link.
    pause(0, [this] { startBlocks(FlashBlockSize(m_link)); });
}

void FlashDownload::startBlocks(int blockSize)
{
    m_stage = Stage::Blocks;
    m_blockSize = blockSize;
    m_blockCount = cmd::BlockCount(m_file.size(), blockSize);
    m_next = 1;
    // Progress starts at 0 acknowledged blocks and 0 bytes, before the first block is sent.
    reportProgress(0, m_blockCount, 0);
    sendBlock();
}

void FlashDownload::sendBlock()
{
    const Command block = m_kind == FlashKind::Font ? cmd::FontBlock(m_file, m_blockSize, m_next)
                                                    : cmd::FirmwareBlock(m_file, m_blockSize, m_next);
    // The acknowledgement is awaited from a number no block carries.
    m_link->replyState().AckNumber = 0;
    if (!m_link->send(block)) {
        fail(Failure::WriteFailed);
        return;
    }
    // Only the file's data is counted: the 9 header bytes of each block are left out.
    m_bytesSent += block.payload.size() - kFlashHeaderBytes;
    await(limitFor(block.payload.size() + kFrameOverhead, blockLimitMs));
}

void FlashDownload::frameReceived(const QByteArray& frame)
{
    const char letter = m_kind == FlashKind::Font ? 'R' : 's';
    // The acknowledgement must carry the download's letter and be long enough to hold the two-byte
    // number plus at least three bytes after it.
    if (!isRunning() || m_stage != Stage::Blocks || !isAwaiting() || frame.size() < kAckNumberAt + 2 + 3 ||
        frame.at(kFrameLetterAt) != letter)
        return;
    // The number is big-endian: bytes 00 05 acknowledge block 5.
    const int number = quint8(frame.at(kAckNumberAt)) << 8 | quint8(frame.at(kAckNumberAt + 1));
    // Another block's number does not count: the wait goes on.
    if (number != m_next)
        return;
    answered();
    ++m_acknowledged;
    reportProgress(m_acknowledged, m_blockCount, m_bytesSent);
    // The next block goes out once the dispatcher has had this reply.
    pause(0, [this] {
        // After the last acknowledgement the job ends with success. Otherwise the next block goes
        // out, and no acknowledged block is sent again.
        if (m_acknowledged == m_blockCount) {
            finish(true, QStringLiteral("%1 of %1 blocks acknowledged").arg(m_blockCount));
            return;
        }
        ++m_next;
        sendBlock();
    });
}

void FlashDownload::timedOut()
{
    if (m_stage == Stage::Starting) {
        fail(m_kind == FlashKind::Font ? Failure::NoBlockSize : Failure::NotReady);
        return;
    }
    // Example: a 10000-byte font in 3072-byte blocks that stalls on block 4 fails as an unwritten
    // last block, since 10000 % 3072 = 784.
    const bool partialLast = m_next == m_blockCount && m_file.size() % m_blockSize != 0;
    fail(m_kind == FlashKind::Font && partialLast ? Failure::LastBlockNotWritten : Failure::BlockNotAcknowledged);
}

void FlashDownload::lostPort()
{
    fail(Failure::PortLost);
}

void FlashDownload::cancelled()
{
    fail(Failure::Cancelled);
}

void FlashDownload::endedUnstarted()
{
    // Its port was lost while it waited for its turn (a refusal at its turn has said so already).
    if (m_failure == Failure::None)
        m_failure = Failure::PortLost;
}

void FlashDownload::fail(Failure why)
{
    m_failure = why;
    // A failure before the blocks (start timeout, refusal, start write error) reports block 0,
    // which failureText() uses to tell start failures from block failures.
    m_failedBlock = m_stage == Stage::Blocks ? m_next : 0;
    qCInfo(lcFlash) << (m_kind == FlashKind::Font ? "font" : "firmware") << "download failed at block" << m_failedBlock;
    finish(false, failureText());
}

QString FlashDownload::failureText() const
{
    const QString start = m_kind == FlashKind::Font ? QStringLiteral("'r'") : QStringLiteral("'S'");
    switch (m_failure) {
    case Failure::NoBlockSize:
        return QStringLiteral("the card did not name its block size within %1 ms").arg(limitMs());
    case Failure::NotReady:
        return QStringLiteral("the card did not get ready within %1 ms").arg(limitMs());
    case Failure::Refused:
        return DescribeFlashRefusal(m_refusal, m_kind, m_file.size(), m_blockSize, 3);
    case Failure::BlockNotAcknowledged:
    case Failure::LastBlockNotWritten:
        return QStringLiteral("block %1 of %2 was not acknowledged within %3 ms")
            .arg(m_failedBlock)
            .arg(m_blockCount)
            .arg(limitMs());
    case Failure::WriteFailed:
        // A nonzero block means a block frame failed to go out; block 0 means the start frame did.
        return m_failedBlock
                   ? QStringLiteral("block %1 could not be written to %2").arg(m_failedBlock).arg(m_link->portName())
                   : QStringLiteral("the %1 frame could not be written to %2").arg(start, m_link->portName());
    case Failure::PortLost:
        return m_failedBlock ? QStringLiteral("the port was lost while block %1 of %2 awaited its acknowledgement")
                                   .arg(m_failedBlock)
                                   .arg(m_blockCount)
                             : QStringLiteral("the port was lost before the card answered %1").arg(start);
    case Failure::Cancelled:
        return QStringLiteral("cancelled");
    case Failure::None:
        break;
    }
    // Only a job with no failure recorded ends up here.
    return QStringLiteral("failed");
}

} // namespace qv
