#pragma once

#include "link/cardjob.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace qv {

class Link;

// Font libraries ('r' then 'R' blocks) and firmware images ('S' then 's' blocks) go into the
// card's flash memory block by block, each acknowledged by its number before the next goes out.
enum class FlashKind { Font, Firmware };

// Every block carries 00, the file size (4), the block count (2) and its number (2) before its data.
inline constexpr int kFlashHeaderBytes = 9;
// The card builds each block in a buffer of this size: data and header must fit it.
inline constexpr int kFontBufferBytes = 32000;
inline constexpr int kFirmwareBufferBytes = 5000;
// The block count travels in two bytes.
inline constexpr int kMaxFlashBlocks = 65535;
// The firmware block size until the card names one in its reply to a font download.
inline constexpr int kDefaultFlashBlockSize = 3072;
// Files are read whole, up to the most the largest firmware blocks can carry.
inline constexpr qint64 kMaxFlashFileBytes = qint64(kMaxFlashBlocks) * (kFirmwareBufferBytes - kFlashHeaderBytes);

// The largest block of `kind` that fits the card's buffer.
int MaxFlashBlockSize(FlashKind kind);

// Why a download cannot go out as it stands. Checked before anything reaches the card (for a font
// library the block size is only known from the card's reply to 'r': checked then, before the
// first block).
enum class FlashRefusal { None, EmptyFile, BlockTooLarge, TooManyBlocks };
FlashRefusal CheckFlashDownload(FlashKind kind, qint64 fileSize, qint64 blockSize);
// The operator's message, in language 1, 2 or 3.
QString DescribeFlashRefusal(FlashRefusal refusal, FlashKind kind, qint64 fileSize, qint64 blockSize, int language);

// The block size a firmware upgrade on `link` uses: the one the card named for its font library
// in this run, else kDefaultFlashBlockSize.
int FlashBlockSize(Link* link);
void SetFlashBlockSize(Link* link, int blockSize);

// One download: asks the card to begin, then sends the blocks and awaits each one's
// acknowledgement. Event driven; no block is repeated, a failed download starts again from the
// beginning. Runs on the link's runner like every other conversation with the card.
class FlashDownload : public CardJob
{
    Q_OBJECT
public:
    enum class Failure {
        None,
        NoBlockSize,          // no usable reply to 'r'
        NotReady,             // no reply to 'S'
        Refused,              // refusal() says why; no block went out
        BlockNotAcknowledged, // failedBlock() was not acknowledged in time
        LastBlockNotWritten,  // a font library's partial last block was not acknowledged
        WriteFailed,          // a frame could not be written to the port
        PortLost,
        Cancelled,
    };

    FlashKind kind() const { return m_kind; }
    qint64 fileSize() const { return m_file.size(); }
    // Known once the card has said it may begin.
    int blockSize() const { return m_blockSize; }
    int blockCount() const { return m_blockCount; }
    int blocksAcknowledged() const { return m_acknowledged; }
    Failure failure() const { return m_failure; }
    FlashRefusal refusal() const { return m_refusal; }
    // 1-based; 0 when no block was waiting.
    int failedBlock() const { return m_failedBlock; }

    // The card's time to answer the start command and each block (the time the block spends on
    // the wire comes on top when the rate is known). Tests shorten them.
    int startLimitMs;
    int blockLimitMs = 30000;

protected:
    FlashDownload(FlashKind kind, Link* link, QByteArray file, QObject* parent);

    bool begin() override;
    void timedOut() override;
    void lostPort() override;
    void cancelled() override;
    void endedUnstarted() override;

private:
    enum class Stage { Starting, Blocks };
    void blockSizeReceived(quint32 size);
    void ready();
    void startBlocks(int blockSize);
    void sendBlock();
    void frameReceived(const QByteArray& frame);
    void fail(Failure why);
    int limitFor(qint64 frameBytes, int baseMs) const;
    QString failureText() const;

    FlashKind m_kind;
    Link* m_link;
    QByteArray m_file;
    Stage m_stage = Stage::Starting;
    int m_blockSize = 0;
    int m_blockCount = 0;
    int m_next = 0; // the block awaiting its acknowledgement, from 1
    int m_acknowledged = 0;
    qint64 m_bytesSent = 0;
    Failure m_failure = Failure::None;
    FlashRefusal m_refusal = FlashRefusal::None;
    int m_failedBlock = 0;
};

// The font library: 'r' asks the card for its block size (at most 5 s), which the firmware
// upgrade then uses too; 'R' blocks.
class FontLibraryDownloadJob : public FlashDownload
{
    Q_OBJECT
public:
    FontLibraryDownloadJob(Link* link, QByteArray file, QObject* parent = nullptr)
        : FlashDownload(FlashKind::Font, link, std::move(file), parent)
    {}
};

// The firmware image: 'S' (at most 2 s for the card to get ready), then 's' blocks of the size the
// last font download was given, or kDefaultFlashBlockSize.
class FirmwareDownloadJob : public FlashDownload
{
    Q_OBJECT
public:
    FirmwareDownloadJob(Link* link, QByteArray file, QObject* parent = nullptr)
        : FlashDownload(FlashKind::Firmware, link, std::move(file), parent)
    {}
};

} // namespace qv
