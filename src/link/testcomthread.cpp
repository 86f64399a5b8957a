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
    m_portIndex = 0;
    m_codeIndex = 0;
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
    const QList<int>& codes = OfferedRateCodes();
    while (m_portIndex < m_ports.size()) {
        if (m_codeIndex >= codes.size()) {
            m_codeIndex = 0;
            ++m_portIndex;
            continue;
        }
        const QString port = m_ports.at(m_portIndex);
        const int code = codes.at(m_codeIndex);
        emit trying(port, code);
        m_link->replyState().CardAnswered = false;
        QString error;
        // A port that cannot be opened at this rate is passed over at once.
        if (!m_link->openPort(port, RateForCode(code), &error)) {
            qCDebug(lcProbe) << "cannot open" << port << error;
            ++m_codeIndex;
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
    ++m_codeIndex;
    tryNext();
}

void TestCOMThread::finish(bool success)
{
    m_timer.stop();
    m_running = false;
    m_link->ProbeRunning = false;
    if (success) {
        const QString port = m_ports.at(m_portIndex);
        const int code = OfferedRateCodes().at(m_codeIndex);
        qCDebug(lcProbe) << "card found on" << port << RateForCode(code);
        emit found(port, code);
    } else {
        emit notFound();
    }
    emit finished();
}

} // namespace qv
