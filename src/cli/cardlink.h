#pragma once

#include "cli.h"

#include "link/link.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace qv::cli {

// The port and rate a card command uses: --port / --rate, else the stored settings.
struct PortChoice
{
    QString port;
    int baud = 0;
};
// False after a message (the returned status is in `status`).
bool ResolvePort(Context& ctx, PortChoice* choice, int* status);

// How long a card command waits for the card's reply.
inline constexpr int kReplyWaitMs = 3000;

// Opens the link for a card command; null after a message on stderr, with the exit status.
std::unique_ptr<Link> OpenCardLink(Context& ctx, int* status);

// Waits until every frame written has left this process, so that exiting cannot lose the last
// one. False after a message on stderr naming `what` and the reason.
bool FlushCardLink(Context& ctx, Link& link, const QString& what);

// Runs the event loop until `signal` of `sender` fires, the link's port fails, or `ms` pass.
template <typename Sender, typename Signal> bool WaitForSignal(Link& link, Sender* sender, Signal signal, int ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool fired = false;
    QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QObject::connect(&link, &Link::portFailed, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
    return fired;
}

} // namespace qv::cli
