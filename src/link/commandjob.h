#pragma once

#include "cardjob.h"
#include "commands.h"
#include "link.h"

#include <QByteArray>

#include <functional>

namespace qv {

// The simplest conversation: one command frame and the one reply that answers it. Sends
// `command` (nothing when its letter is 0, to wait for a reply that is already on its way) and
// awaits either a reply frame with a given letter or a signal of the link's dispatcher (a typed
// reply, a confirmation), at most `limitMs`. It ends once the dispatcher has acted on the reply,
// so the reply state and the dispatcher's typed signals already hold its values. It fails when
// the frame cannot be written, the limit passes, or the port is lost.
class CommandJob : public CardJob
{
    Q_OBJECT
public:
    // Awaits a reply frame with the letter `reply`.
    CommandJob(Link* link, Command command, char reply, int limitMs, QObject* parent = nullptr);
    // Awaits `signal` of the link's dispatcher (e.g. &ReplyDispatcher::deletionDone).
    template <typename Signal>
    CommandJob(Link* link, Command command, Signal signal, int limitMs, QObject* parent = nullptr)
        : CommandJob(link, std::move(command), link->dispatcher(), signal, limitMs, parent)
    {}
    // Awaits `signal` of `sender`, an object that reads the dispatcher's replies (the
    // administration's reply readers).
    template <typename Sender, typename Signal>
    CommandJob(Link* link, Command command, const Sender* sender, Signal signal, int limitMs, QObject* parent = nullptr)
        : CommandJob(link, std::move(command), char(0), limitMs, parent)
    {
        connect(sender, signal, this, [this] { replied(QByteArray()); });
    }

    // The frame that answered (magic to end mark); empty when a dispatcher signal was awaited.
    QByteArray reply() const { return m_reply; }

protected:
    bool begin() override;
    void lostPort() override;

private:
    void replied(const QByteArray& frame);

    Link* m_link;
    Command m_command;
    char m_letter;
    int m_limitMs;
    bool m_replied = false;
    QByteArray m_reply;
};

} // namespace qv
