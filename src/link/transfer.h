#pragma once

#include "cardjob.h"

#include "encode/programstream.h"

#include <QByteArray>
#include <QObject>

#include <functional>

namespace qv {

// What the status bar shows of transfers: the last result, blocks acknowledged, transfers lost.
// Survives from transfer to transfer until reset (a double-click on a pane, or a dialog send).
struct TransferStatus
{
    enum Result { None = 0, Success = 1, Failure = 2 };
    int result = None;
    int okCount = 0;
    int loseCount = 0;
    void reset() { *this = TransferStatus(); }
};

// Sends a program data stream block by block and waits for the card to acknowledge each block's
// slot. Event driven: an acknowledgement moves it on at once, a silent card ends it after the
// time-out. Mode 1 sends one program. Mode 2 is the send dialog's whole sequence: screen off, a
// pause, the blocks, a short pause, screen on (at once after a failure).
class ProgramTransferJob : public CardJob
{
    Q_OBJECT
public:
    enum Mode { Single = 1, Dialog = 2 };
    // Writes one block's frame to the port as it is; false when the port is gone.
    using WriteBlock = std::function<bool(const QByteArray&)>;
    // Sends 'K' with a digit through the frame builder; false when it could not be written.
    using SendScreen = std::function<bool(char digit)>;
    // Why a transfer ended without success. NotStarted: it never began (its port was lost while it
    // waited for its turn, or the screen could not be blanked); nothing was sent or counted.
    enum class Failure { None, NoAck, WriteFailed, PortLost, Cancelled, NotStarted };

    ProgramTransferJob(QByteArray stream, Mode mode, int itemId, TransferStatus* status, WriteBlock write, SendScreen screen,
                  QObject* parent = nullptr);

    // start() writes the first block from the event loop, so the caller can connect to every
    // signal first even when that write fails. In dialog mode it blanks the screen at once and
    // refuses (nothing else happens) when that frame cannot be written. A transfer runs once.

    // The dispatcher saw an acknowledgement ('A') for `slot`.
    void acknowledge(quint16 slot);

    int blockCount() const { return m_blocks; }
    int itemId() const { return m_itemId; }
    // Bytes that go on the wire for the whole stream (frames only, no padding).
    qint64 wireBytes() const { return m_wireTotal; }
    // After a failure: why, the block (0-based) and the slot it was sent for.
    Failure failure() const { return m_failure; }
    int failedBlock() const { return m_failedBlock; }
    int failedSlot() const { return m_failedSlot; }
    // Dialog mode: whether the screen is on again at the end — the final screen-on frame could be
    // written, or the screen was never blanked (false while that is not known yet).
    bool screenRestored() const { return m_screenRestored; }
    // The time limit of one block: the card's 5 s after the whole block is on the wire, and the
    // wire time at `baud` (10 bits a byte) when the rate is known.
    int blockTimeoutMs(int frameBytes) const;

    // Waiting times; tests shorten them.
    int ackTimeoutMs = 5000;
    int blankPauseMs = 1000; // dialog mode: screen off to the first block
    int finalPauseMs = 200;  // dialog mode: last acknowledgement to screen on
    // Rate of the port the blocks go out on; 0 when unknown (a TCP server, the virtual card).
    int baud = 0;

signals:
    // (progress() comes after each acknowledged block: blocks done, bytes written so far, percent.)
    // A block's time limit (`limitMs`) passed without its acknowledgement; the card may still
    // answer it late.
    void blockTimedOut(int slot, int limitMs);
    // The card acknowledged block `block` (0-based), sent for `slot` as `frame`.
    void blockAcknowledged(int block, int slot, const QByteArray& frame);

protected:
    bool begin() override;
    void timedOut() override;
    void lostPort() override;
    void cancelled() override;
    void endedUnstarted() override;

private:
    void firstBlock();
    void writeNext();
    void fail(Failure why);
    void succeed();
    void endWithScreenOn();
    QString failureText() const;
    QByteArray frameOf(int block) const;

    QByteArray m_stream;
    Mode m_mode;
    int m_itemId;
    TransferStatus* m_status;
    WriteBlock m_write;
    SendScreen m_screen;
    int m_blocks = 0;
    int m_next = 0;
    int m_awaitedSlot = -1;
    qint64 m_wireTotal = 0;
    qint64 m_wireDone = 0;
    bool m_begun = false;
    Failure m_failure = Failure::None;
    int m_failedBlock = -1;
    int m_failedSlot = -1;
    bool m_screenRestored = false;
};

} // namespace qv
