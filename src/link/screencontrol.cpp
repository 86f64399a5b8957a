/*
 * Builds the 'K' request for a screen action and reads its reply's status (offset 9) and digit
 * (offset 10); confirmation needs status 0 and the action's own digit.
 */
#include "screencontrol.h"

namespace qv {

ScreenControlReply ParseScreenControlReply(const QByteArray& frame)
{
    return {quint8(frame.at(9)), frame.at(10)};
}

ScreenControlJob::ScreenControlJob(Link* link, cmd::Screen action, int limitMs, QObject* parent)
    : CardRequest(link, cmd::ScreenControl(action), 'K', limitMs, parent), m_action(action)
{}

bool ScreenControlJob::confirmed() const
{
    return result() && result()->status == 0 && result()->digit == char(m_action);
}

} // namespace qv
