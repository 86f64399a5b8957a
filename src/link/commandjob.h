#pragma once

#include "cardjob.h"
#include "commands.h"

#include <QByteArray>

#include <optional>

namespace qv {

class Link;

// One command frame and the one reply that answers it: the shape of every card command. A command
// of its own derives from it, or from CardRequest when its reply carries values, and keeps its
// payload, its reply letter and the reading of that reply together.
//
// The job sends `command` (nothing when its letter is 0, to wait for a reply already on its way)
// and tells the link's dispatcher which reply letter it waits for. The dispatcher acts on the reply
// first (the reply state, the reply pane) and then hands it to this job, once; so whoever hears of
// the end finds the reply state already holding the reply's values, and nobody else reads the
// reply's bytes. A reply too short for its letter still answers: the job ends well, but had
// nothing to read. The job fails when the frame cannot be written, the limit passes, or the port
// is lost before the reply.
class CommandJob : public CardJob
{
    Q_OBJECT
public:
    CommandJob(Link* link, Command command, char reply, int limitMs, QObject* parent = nullptr);

    const Command& command() const { return m_command; }
    char replyLetter() const { return m_letter; }
    // The frame that answered (magic to end mark); empty until then.
    QByteArray reply() const { return m_reply; }
    // Whether the answer held every byte its letter carries.
    bool replyRead() const { return m_read; }
    // Whether the reply confirms the command: the sending button turns white again. Any reply
    // that could be read does, unless a command says otherwise.
    virtual bool confirmed() const { return m_read; }

protected:
    bool begin() override;
    void lostPort() override;
    // Reads the values of the reply, which holds every byte its letter carries. The plain job
    // reads nothing.
    virtual void read(const QByteArray& frame) { Q_UNUSED(frame) }

    Link* link() const { return m_link; }

private:
    friend class ReplyDispatcher;
    // From the dispatcher: the reply to this job's letter; `readable` is false for one too short.
    void replied(const QByteArray& frame, bool readable);

    Link* m_link;
    Command m_command;
    char m_letter;
    int m_limitMs;
    bool m_replied = false;
    bool m_read = false;
    QByteArray m_reply;
};

// A command whose reply carries values: its typed result is there when the job has ended well and
// the reply was long enough to read; otherwise there is none.
template <typename Result> class CardRequest : public CommandJob
{
public:
    using CommandJob::CommandJob;
    const std::optional<Result>& result() const { return m_result; }

protected:
    virtual Result parse(const QByteArray& frame) const = 0;

private:
    void read(const QByteArray& frame) final { m_result = parse(frame); }

    std::optional<Result> m_result;
};

} // namespace qv
