#include "updatethrottle.h"

namespace qv {

UpdateThrottle::UpdateThrottle(int intervalMs, std::function<void()> update, QObject* parent)
    : QObject(parent), m_update(std::move(update))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { due(); });
}

void UpdateThrottle::request()
{
    if (m_timer.isActive()) {
        m_pending = true;
        return;
    }
    m_pending = false;
    m_timer.start();
    m_update();
}

void UpdateThrottle::due()
{
    if (!m_pending)
        return;
    m_pending = false;
    // The interval starts again, so a steady stream of requests runs the update once per interval.
    m_timer.start();
    m_update();
}

} // namespace qv
