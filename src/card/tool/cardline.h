#pragma once

#include "card/tool/linechatter.h"
#include "card/virtualcard.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <memory>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

namespace qv {

// The standalone card's line: a pseudo-terminal master or one TCP connection at a time. It paces
// bytes by their wire time when a rate is given, holds replies back when asked, and closes the line
// when the card asks to hang up.
class CardLine : public QObject
{
    Q_OBJECT
public:
    // `lateAckMs`: how long the card's late reply (--late-ack) is held back.
    CardLine(VirtualCard* card, int baud, int ackDelayMs, int lateAckMs = 0, QObject* parent = nullptr);
    ~CardLine() override;

    // Opens a pseudo-terminal; *where gets the slave path.
    bool openPty(QString* where, QString* error);
    // Listens on 127.0.0.1:port (0 picks one); *where gets the port number.
    bool listenTcp(int port, QString* where, QString* error);

    // Reply bytes the client has not read yet (pseudo-terminal only); closing drops them.
    int unreadByClient() const;

    // Sends `kind` without end besides the replies: as fast as the client reads it, or at the
    // line's rate when one is given.
    void setChatter(Chatter kind);

signals:
    void hungUp();

private:
    struct Timed
    {
        qint64 due;
        QByteArray bytes;
    };
    void received(const QByteArray& bytes);
    void queueReply(qint64 startNs, const QByteArray& bytes);
    void pump();
    void schedule();
    void writeNow(const QByteArray& bytes);
    void flushPty();
    void readPty();
    void chatter();
    qint64 byteNs() const { return m_baud > 0 ? 10'000'000'000LL / m_baud : 0; }

    VirtualCard* m_card;
    int m_baud;
    int m_ackDelayMs;
    int m_lateAckMs;
    int m_pendingBaud = 0;
    bool m_hangupPending = false;
    bool m_closed = false;

    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<Timed> m_in;  // bytes on their way in, each released after its wire time
    std::deque<Timed> m_out; // replies waiting for their delay, then paced out
    qint64 m_inFreeNs = 0;
    qint64 m_outFreeNs = 0;

    int m_master = -1;
    int m_slave = -1;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_ptyPending;

    std::unique_ptr<ChatterSource> m_chatter;
    QTimer m_chatterTimer;

    QTcpServer* m_server = nullptr;
    QPointer<QTcpSocket> m_socket;
};

} // namespace qv
