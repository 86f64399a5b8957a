#include "testcomthread.h"

#include "commands.h"
#include "link.h"
#include "ports.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProbe, "qv.link.probe", QtWarningMsg)

namespace qv {

TestCOMThread::TestCOMThread(Link* link, const QStringList& ports, QObject* parent)
    : QObject(parent), m_link(link), m_ports(ports)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the card gets its full 200 ms on every port.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kWaitMs);
    connect(&m_timer, &QTimer::timeout, this, &TestCOMThread::onTimeout);
    connect(m_link->dispatcher(), &ReplyDispatcher::cardAnswered, this, &TestCOMThread::onAnswered);
}

TestCOMThread::~TestCOMThread()
{
    if (m_running)
        m_link->ProbeRunning = false;
}

bool TestCOMThread::start()
{
    if (m_running || m_link->ProbeRunning)
        return false;
    m_link->ProbeRunning = true;
    m_running = true;
    m_before = {m_link->portName(), m_link->baudRate(), m_link->isOpen(), m_link->comcapText()};
    m_attempts.clear();
    m_next = 0;
    const QList<int>& codes = OfferedRateCodes();
    auto addPort = [&](const QString& port, int firstCode) {
        // Only a serial line has a rate to guess.
        if (IsVirtualPort(port) || IsTcpPort(port)) {
            m_attempts.append({port, firstCode ? firstCode : codes.first()});
            return;
        }
        if (firstCode)
            m_attempts.append({port, firstCode});
        for (int code : codes)
            if (code != firstCode)
                m_attempts.append({port, code});
    };
    // The port in use is the likeliest place of the card, whatever kind of port it is.
    if (!m_before.port.isEmpty())
        addPort(m_before.port, CodeForRate(m_before.baud));
    for (const QString& port : m_ports)
        if (port != m_before.port)
            addPort(port, 0);
    // Run from the event loop, so a caller can connect to every signal first.
    QTimer::singleShot(0, this, &TestCOMThread::tryNext);
    return true;
}

void TestCOMThread::cancel()
{
    if (m_running)
        finish(false);
}

void TestCOMThread::tryNext()
{
    if (!m_running)
        return;
    while (m_next < m_attempts.size()) {
        const Attempt& a = m_attempts.at(m_next);
        emit trying(a.port, a.code);
        m_link->replyState().CardAnswered = false;
        QString error;
        // A port that cannot be opened at this rate is passed over at once.
        if (!m_link->openPort(a.port, RateForCode(a.code), &error)) {
            qCDebug(lcProbe) << "cannot open" << a.port << error;
            ++m_next;
            continue;
        }
        m_link->send(cmd::ReadScreenParams());
        m_timer.start();
        return;
    }
    finish(false);
}

void TestCOMThread::onAnswered()
{
    if (!m_running || !m_timer.isActive())
        return;
    m_timer.stop();
    finish(true);
}

void TestCOMThread::onTimeout()
{
    if (!m_running)
        return;
    ++m_next;
    tryNext();
}

void TestCOMThread::restore()
{
    if (m_before.port.isEmpty()) {
        // There was no port before: none is left open either.
        m_link->close();
        emit restored(QString(), 0, false);
        return;
    }
    bool reopened = false;
    if (m_link->portName() == m_before.port && m_link->baudRate() == m_before.baud && m_link->isOpen() == m_before.open)
        reopened = m_before.open;
    else if (m_before.open)
        reopened = m_link->openPort(m_before.port, m_before.baud);
    else
        m_link->closeOn(m_before.port, m_before.baud);
    m_link->setComcap(m_before.comcap);
    emit restored(m_before.port, m_before.baud, reopened);
}

void TestCOMThread::finish(bool success)
{
    m_timer.stop();
    m_running = false;
    m_link->ProbeRunning = false;
    if (success) {
        const Attempt& a = m_attempts.at(m_next);
        qCDebug(lcProbe) << "card found on" << a.port << RateForCode(a.code);
        emit found(a.port, a.code);
    } else {
        restore();
        emit notFound();
    }
    emit finished();
}

} // namespace qv
