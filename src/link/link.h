#pragma once

#include "commands.h"
#include "framecodec.h"
#include "replydispatcher.h"
#include "transport.h"

#include "store/uitext.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace qv {

class CardJobRunner;
class LateAnswerBook;
class PortGuard;
class ProjectStore;

// The received-bytes trace keeps this many of the newest bytes (three characters each).
inline constexpr int kReceivedTraceBytes = 1024;

// The one connection to a card: owns the transport, the frame receiver and the reply dispatcher.
// Every frame goes out through SendFrame; every received byte through the receiver, and each
// complete frame through the dispatcher. Writes are queued on the transport, so a frame is never
// dropped because another one is still being written.
class Link : public QObject
{
    Q_OBJECT
public:
    explicit Link(QObject* parent = nullptr);
    ~Link() override;

    // Closes the current port and opens `port` (a serial device, tcp://host:port or the virtual
    // card) at `baud`. False with a reason when it cannot be opened; the link is then closed.
    bool openPort(const QString& port, int baud, QString* error = nullptr);
    // Uses an already open transport (tests, tools).
    void setTransport(std::unique_ptr<Transport> transport, int baud);
    void close();
    // Closes and keeps `port` at `baud` as the port in use, as a failed open would leave it.
    void closeOn(const QString& port, int baud);
    bool isOpen() const;
    // The port last opened (or tried), and its rate.
    QString portName() const { return m_portName; }
    int baudRate() const { return m_baud; }
    Transport* transport() const { return m_transport; }

    // Builds one frame for `letter` with the first `length` bytes of `payload` and writes it.
    // False when there is no open port to take it (the frame is lost); true only says the frame
    // was queued: the card's reply says whether it arrived.
    bool SendFrame(const char* payload, int length, char letter);
    bool SendFrame(const QByteArray& payload, char letter);
    bool send(const Command& command) { return SendFrame(command.payload, command.letter); }
    // Writes bytes as they are (program data stream blocks, which carry their own frame).
    bool writeRaw(const QByteArray& bytes);
    // Waits (at most `msecs`) until everything written has left this process. A command-line run
    // calls it before it exits, so its last frame is never lost with the process.
    bool flush(int msecs, QString* error = nullptr);

    // Keeps word in `store` of blocks whose answer may still come when this process lets go of
    // the port, and waits out such word left by another process before the first frame on a port
    // it opens. Null (the default): no word is read or kept.
    void keepLateAnswersIn(ProjectStore* store);
    LateAnswerBook* lateAnswers() const;
    // The open port as that word names it (its real device, or host:port).
    QString portIdentity() const;
    // From a port's opening until its first frame may go: what arrives is thrown away, and
    // frames wait. The runner starts no job meanwhile.
    bool isSettling() const;
    // Whether the last openPort was refused because another process holds the port.
    bool portHeldElsewhere() const;
    // Whether a card has answered on the port since it was opened: an open device is not yet a
    // card (a motherboard's UART opens whether or not anything is connected to it).
    bool answeredSinceOpen() const { return m_answered; }
    // A lost port is told to the operator once: a window whose work the loss ended says so in its
    // own words and marks it told; otherwise the communication dialog tells it. Reset by the next
    // opening.
    void markLossTold() { m_lossTold = true; }
    bool lossTold() const { return m_lossTold; }

    ReplyDispatcher* dispatcher() const { return m_dispatcher; }
    // Runs the conversations with the card on this link one at a time.
    CardJobRunner* jobs() const { return m_jobs; }
    ReplyState& replyState() { return m_dispatcher->state(); }
    const FrameReceiver& receiver() const { return m_receiver; }

    // The received-bytes trace ("51.56.00." …), cleared when a frame completes after it grew past
    // 300 characters, or on request (double-click on its pane). It keeps only the newest
    // kReceivedTraceBytes: a line that talks without ever forming a frame cannot grow it.
    QString receivedTrace() const { return m_trace; }
    void clearReceivedTrace();

    // The text of the `comcap` pane: port and rate, in the link's language. The link keeps how to
    // say it, so a change of language says it again (comcapChanged).
    QString portCaption() const { return m_portCaption ? m_portCaption(m_language) : QString(); }
    LocalText portCaptionText() const { return m_portCaption; }
    void setPortCaption(LocalText text);
    // A text that is the same in every language (a port name and its rate).
    void setPortCaption(const QString& text);
    int language() const { return m_language; }
    void setLanguage(int language);

    // Keeps two port probes from running together.
    bool ProbeRunning = false;

    // Feeds bytes as if they had arrived on the port now (the receive path of every transport).
    void receive(const QByteArray& bytes);
    // The same for bytes that arrived at `monotonicMs` on the link's own clock (uptimeMs()); a
    // partial frame older than the line's silence limit is dropped before them.
    void receiveAt(const QByteArray& bytes, qint64 monotonicMs);
    // Milliseconds on the link's monotonic clock.
    qint64 uptimeMs() const { return m_uptime.elapsed(); }

signals:
    // Trace hook: every frame built by SendFrame, and every frame the receiver recognised.
    void frameSent(const QByteArray& frame);
    // A program data stream block's frame, written as it is (kept apart: it is kilobytes long).
    void blockSent(const QByteArray& frame);
    void frameReceived(const QByteArray& frame);
    void receivedTraceChanged(const QString& text);
    void portCaptionChanged(const QString& text);
    // The port just opened may still bring answers another process gave up on, for `slotNumbers`: the
    // first frame waits at most `ms` for them.
    void lateAnswerWait(const QList<int>& slotNumbers, int ms);
    // The line has settled and frames go out: `discarded` bytes were thrown away, among them
    // `lateAnswers` of the answers waited for.
    void lineSettled(qint64 discarded, int lateAnswers);
    void portOpened(const QString& port, int baud);
    // The first reply of a card on the port since it was opened.
    void firstAnswer();
    void portClosed();
    // The open port failed (device unplugged, peer hung up) and is closed now; reported once.
    void portFailed(const QString& port, const QString& reason);

private:
    void adopt(Transport* transport);
    void dropTransport();
    bool put(const QByteArray& bytes);
    void settled(qint64 discarded, int lateAnswers);

    QPointer<Transport> m_transport;
    PortGuard* m_guard;
    ReplyDispatcher* m_dispatcher;
    CardJobRunner* m_jobs;
    FrameReceiver m_receiver;
    QElapsedTimer m_uptime;
    QString m_portName;
    int m_baud = 0;
    bool m_answered = false;
    bool m_lossTold = false;
    QString m_trace;
    LocalText m_portCaption;
    int m_language = 1;
};

} // namespace qv
