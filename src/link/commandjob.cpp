#include "commandjob.h"

#include "link.h"

namespace qv {

namespace {
QString letterName(char letter)
{
    return QStringLiteral("'%1'").arg(QLatin1Char(letter));
}
} // namespace

CommandJob::CommandJob(Link* link, Command command, char reply, int limitMs, QObject* parent)
    : CardJob(parent), m_link(link), m_command(std::move(command)), m_letter(reply), m_limitMs(limitMs)
{}

bool CommandJob::begin()
{
    m_replied = false;
    m_read = false;
    m_reply.clear();
    if (m_command.letter && !m_link->send(m_command)) {
        // Told from the event loop, as every end is, so a caller can still connect.
        pause(0, [this] {
            finish(false, QStringLiteral("the %1 frame could not be written to %2")
                              .arg(letterName(m_command.letter), m_link->portName()));
        });
        return true;
    }
    m_link->dispatcher()->expect(this);
    await(m_limitMs);
    return true;
}

void CommandJob::replied(const QByteArray& frame, bool readable)
{
    if (!isRunning() || !isAwaiting())
        return;
    answered();
    m_replied = true;
    m_reply = frame;
    m_read = readable;
    if (readable)
        read(frame);
    finish(true, m_command.letter ? QStringLiteral("%1 answered").arg(letterName(m_command.letter))
                                  : QStringLiteral("answered"));
}

void CommandJob::lostPort()
{
    // An answer already in counts, whatever happens to the port after it.
    if (!m_replied)
        CardJob::lostPort();
}

} // namespace qv
