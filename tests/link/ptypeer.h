#pragma once

#include "link/framecodec.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <fcntl.h>
#include <functional>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace qvtest {

// A scripted card on the master side of a pseudo-terminal: the link opens the slave path like
// any serial device; every frame it writes reaches `respond`, whose answer goes back at once.
class PtyPeer : public QObject
{
public:
    // Answer to one frame; `baud` is the rate the link set on its side. Empty: stay silent.
    std::function<QByteArray(const QByteArray& frame, int baud)> respond;
    QByteArray received;
    QList<QByteArray> frames;
    QList<int> bauds; // the rate in force when each frame arrived

    PtyPeer()
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        m_path = QString::fromLocal8Bit(name);
        termios t{};
        tcgetattr(m_slave, &t);
        cfmakeraw(&t);
        tcsetattr(m_slave, TCSANOW, &t);
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readMaster(); });
    }
    ~PtyPeer() override
    {
        hangUp();
        if (m_slave >= 0)
            ::close(m_slave);
    }

    bool ok() const { return m_master >= 0; }
    QString path() const { return m_path; }

    void write(const QByteArray& bytes)
    {
        if (m_master >= 0 && !bytes.isEmpty())
            (void)!::write(m_master, bytes.constData(), size_t(bytes.size()));
    }

    // The rate the other side set (ptys share one set of terminal settings).
    int baud() const
    {
        termios t{};
        if (tcgetattr(m_slave, &t) != 0)
            return 0;
        switch (cfgetospeed(&t)) {
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return -1;
        }
    }

    // The card goes away: the master side closes.
    void hangUp()
    {
        if (m_master < 0)
            return;
        delete m_notifier;
        m_notifier = nullptr;
        ::close(m_master);
        m_master = -1;
    }

private:
    void readMaster()
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            received.append(buf, n);
            for (const QByteArray& frame : m_rx.feed(QByteArrayView(buf, n))) {
                frames.append(frame);
                bauds.append(baud());
                if (respond)
                    write(respond(frame, baud()));
            }
        }
    }

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
    qv::FrameReceiver m_rx;
};

// A reply frame: letter, status, data.
inline QByteArray Reply(char letter, const QByteArray& data, quint8 status = 0)
{
    return qv::BuildFrame(QByteArray(1, char(status)) + data, letter);
}

} // namespace qvtest
