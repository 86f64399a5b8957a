#include "frameoutjob.h"

#include "link.h"

namespace qv {

FrameOutJob::FrameOutJob(Link* link, Command command, int limitMs, QObject* parent)
    : CardJob(parent), m_link(link), m_command(std::move(command)), m_limitMs(limitMs)
{}

bool FrameOutJob::begin()
{
    const bool written = m_link->send(m_command);
    m_clock.start();
    // Every end is told from the event loop, so a caller can still connect.
    pause(0, [this, written] {
        if (!written)
            finish(false, QStringLiteral("the '%1' frame could not be written to %2")
                              .arg(QLatin1Char(m_command.letter))
                              .arg(m_link->portName()));
        else
            check();
    });
    return true;
}

void FrameOutJob::check()
{
    Transport* transport = m_link->transport();
    if (!m_link->isOpen() || !transport) {
        finish(false, QStringLiteral("the port closed before the frame left"));
        return;
    }
    if (transport->bytesToWrite() == 0) {
        finish(true,
               QStringLiteral("the '%1' frame left for %2").arg(QLatin1Char(m_command.letter)).arg(m_link->portName()));
        return;
    }
    if (m_clock.elapsed() >= m_limitMs) {
        finish(false, QStringLiteral("the '%1' frame did not leave for %2 in %3 ms")
                          .arg(QLatin1Char(m_command.letter))
                          .arg(m_link->portName())
                          .arg(m_limitMs));
        return;
    }
    // A serial port at 9600 baud takes about 240 ms for the longest alarm frame.
    pause(10, [this] { check(); });
}

} // namespace qv
