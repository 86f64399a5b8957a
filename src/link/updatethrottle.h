#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace qv {

// Runs an update at most once per interval: at once when the last run is older than that, else
// once when the interval ends, however many requests came in between. A window that follows a fast
// line repaints a few times a second instead of once for every piece of bytes.
class UpdateThrottle : public QObject
{
public:
    UpdateThrottle(int intervalMs, std::function<void()> update, QObject* parent = nullptr);

    void request();
    // Forgets a request still waiting (what it would show has been cleared).
    void cancel() { m_pending = false; }
    bool pending() const { return m_pending; }

private:
    void due();

    QTimer m_timer;
    std::function<void()> m_update;
    bool m_pending = false;
};

// How often the windows that follow the line are updated while it talks.
inline constexpr int kLineViewUpdateMs = 250;

} // namespace qv
