#include "cardline.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qv {

namespace {
constexpr qint64 kWakeSlackNs = 500'000;
// Chatter without a rate goes out in pieces of this size, never more than a few queued at once:
// the card's own event loop must still read the client's frames.
constexpr int kChatterPiece = 16 * 1024;
constexpr int kChatterQueued = 4 * kChatterPiece;
constexpr int kChatterTickMs = 10;
} // namespace

CardLine::CardLine(VirtualCard* card, int baud, int ackDelayMs, int lateAckMs, QObject* parent)
    : QObject(parent), m_card(card), m_baud(baud), m_ackDelayMs(ackDelayMs), m_lateAckMs(lateAckMs)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CardLine::pump);
    connect(card, &VirtualCard::rateChanged, this, [this](int baud) {
        if (m_baud > 0)
            m_pendingBaud = baud;
    });
    connect(card, &VirtualCard::hangupRequested, this, [this] { m_hangupPending = true; });
    // The card answers in order: what it answers after the late reply waits behind it.
    connect(card, &VirtualCard::lateReply, this, [this](const QByteArray& reply) {
        queueReply(m_clock.nsecsElapsed() + qint64(m_lateAckMs) * 1'000'000, reply);
    });
    m_chatterTimer.setInterval(kChatterTickMs);
    connect(&m_chatterTimer, &QTimer::timeout, this, &CardLine::chatter);
}

CardLine::~CardLine()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

bool CardLine::openPty(QString* where, QString* error)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        *error = QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const char* name = ::ptsname(m_master);
    if (!name) {
        *error = QStringLiteral("cannot name the pseudo-terminal");
        return false;
    }
    *where = QString::fromLocal8Bit(name);
    // Holding the slave open keeps the master readable while no client is connected, and lets
    // clients come and go. Raw mode: the line carries binary frames, never text.
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave >= 0) {
        termios t{};
        if (::tcgetattr(m_slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_slave, TCSANOW, &t);
        }
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &CardLine::readPty);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &CardLine::flushPty);
    return true;
}

bool CardLine::listenTcp(int port, QString* where, QString* error)
{
    m_server = new QTcpServer(this);
    if (!m_server->listen(QHostAddress::LocalHost, quint16(port))) {
        *error = m_server->errorString();
        return false;
    }
    *where = QString::number(m_server->serverPort());
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* next = m_server->nextPendingConnection()) {
            // One line, one peer: a new connection replaces the old one, as a device server does.
            if (m_socket)
                m_socket->deleteLater();
            m_socket = next;
            next->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(next, &QTcpSocket::readyRead, this, [this, next] { received(next->readAll()); });
            connect(next, &QTcpSocket::disconnected, next, &QObject::deleteLater);
            connect(next, &QTcpSocket::bytesWritten, this, &CardLine::chatter);
            chatter();
        }
    });
    return true;
}

void CardLine::setChatter(Chatter kind)
{
    m_chatter = kind == Chatter::None ? nullptr : std::make_unique<ChatterSource>(kind);
    if (m_chatter && m_baud > 0)
        m_chatterTimer.start();
    chatter();
}

void CardLine::chatter()
{
    if (!m_chatter || m_closed || m_hangupPending)
        return;
    if (m_baud > 0) {
        // At the line's rate: the next 10 ms of noise whenever the line is about to fall quiet.
        const qint64 now = m_clock.nsecsElapsed();
        if (m_out.empty() || m_out.back().due < now + 2 * kChatterTickMs * 1'000'000LL) {
            queueReply(now, m_chatter->next(qMax(1, m_baud / 10 * kChatterTickMs / 1000)));
            schedule();
        }
        return;
    }
    if (m_server) {
        for (int i = 0; m_socket && i < 4 && m_socket->bytesToWrite() < kChatterQueued; ++i)
            m_socket->write(m_chatter->next(kChatterPiece));
        return;
    }
    if (m_master >= 0)
        flushPty();
}

int CardLine::unreadByClient() const
{
    int n = 0;
    if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &n) != 0)
        return 0;
    return n + int(m_ptyPending.size());
}

void CardLine::readPty()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            received(QByteArray(buffer, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN: all read. EIO: no client has the slave open; we hold it, so this is transient.
        break;
    }
}

void CardLine::received(const QByteArray& bytes)
{
    if (m_closed)
        return;
    const qint64 now = m_clock.nsecsElapsed();
    if (m_baud <= 0) {
        m_in.push_back({now, bytes});
    } else {
        // Each byte is taken only once its wire time has passed after the previous one.
        for (char c : bytes) {
            m_inFreeNs = qMax(m_inFreeNs, now) + byteNs();
            m_in.push_back({m_inFreeNs, QByteArray(1, c)});
        }
    }
    pump();
}

void CardLine::pump()
{
    if (m_closed)
        return;
    // The timer wakes on whole milliseconds; a byte due within half of one counts as arrived, so
    // rounding does not add a millisecond to every exchange.
    const qint64 realNow = m_clock.nsecsElapsed();
    const qint64 now = realNow + kWakeSlackNs;
    // Each chunk goes in with the time it came off the wire, so a pump that runs late under load
    // never looks like a silent line to the card's receiver.
    QByteArray replies;
    bool took = false;
    while (!m_in.empty() && m_in.front().due <= now) {
        replies += m_card->feedAt(m_in.front().bytes, m_in.front().due / 1'000'000);
        m_in.pop_front();
        took = true;
    }
    if (took) {
        if (!replies.isEmpty())
            queueReply(realNow + qint64(m_ackDelayMs) * 1'000'000, replies);
        if (m_pendingBaud > 0) {
            m_baud = m_pendingBaud;
            m_pendingBaud = 0;
        }
    }
    QByteArray due;
    while (!m_out.empty() && m_out.front().due <= now) {
        due += m_out.front().bytes;
        m_out.pop_front();
    }
    if (!due.isEmpty())
        writeNow(due);
    if (m_hangupPending && m_out.empty() && m_ptyPending.isEmpty()) {
        m_closed = true;
        if (m_socket) {
            m_socket->flush();
            m_socket->disconnectFromHost();
        }
        emit hungUp();
        return;
    }
    schedule();
}

void CardLine::queueReply(qint64 startNs, const QByteArray& bytes)
{
    if (m_baud <= 0) {
        m_out.push_back({startNs, bytes});
        return;
    }
    for (char c : bytes) {
        m_outFreeNs = qMax(m_outFreeNs, startNs) + byteNs();
        m_out.push_back({m_outFreeNs, QByteArray(1, c)});
    }
}

void CardLine::schedule()
{
    qint64 next = -1;
    if (!m_in.empty())
        next = m_in.front().due;
    if (!m_out.empty())
        next = next < 0 ? m_out.front().due : qMin(next, m_out.front().due);
    if (next < 0)
        return;
    const qint64 waitNs = qMax<qint64>(0, next - m_clock.nsecsElapsed());
    m_timer.start(int((waitNs + 500'000) / 1'000'000));
}

void CardLine::writeNow(const QByteArray& bytes)
{
    if (m_server) {
        if (m_socket)
            m_socket->write(bytes);
        return;
    }
    m_ptyPending += bytes;
    flushPty();
}

void CardLine::flushPty()
{
    // Chatter tops the line up a few pieces at a time, then lets the event loop read the client.
    const bool chattering = m_chatter && m_baud <= 0 && !m_hangupPending && !m_closed;
    int pieces = 0;
    for (;;) {
        if (m_ptyPending.isEmpty() && chattering && pieces < 4) {
            m_ptyPending = m_chatter->next(kChatterPiece);
            ++pieces;
        }
        if (m_ptyPending.isEmpty())
            break;
        const ssize_t n = ::write(m_master, m_ptyPending.constData(), size_t(m_ptyPending.size()));
        if (n > 0) {
            m_ptyPending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    m_writeNotifier->setEnabled(!m_ptyPending.isEmpty() || chattering);
    if (m_hangupPending && m_ptyPending.isEmpty() && m_out.empty())
        pump();
}

} // namespace qv
