#pragma once

#include "cli.h"

#include "link/cardjob.h"
#include "link/link.h"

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

// A link for a card command before its port opens: it speaks the command's language, keeps word of
// late answers in the store (when there is one) and says on stderr when it waits for one.
std::unique_ptr<Link> MakeCardLink(Context& ctx);

// Opens the link for a card command; null after a message on stderr, with the exit status.
std::unique_ptr<Link> OpenCardLink(Context& ctx, int* status);

// Waits until every frame written has left this process, so that exiting cannot lose the last
// one. False after a message on stderr naming `what` and the reason.
bool FlushCardLink(Context& ctx, Link& link, const QString& what);

// Runs the event loop until `job` has ended; true when it ended well.
bool AwaitCardJob(CardJob& job);
// Hands `job` to the link's runner and waits for its end; false when it failed or refused to start.
bool RunCardJob(Link& link, CardJob& job);

} // namespace qv::cli
