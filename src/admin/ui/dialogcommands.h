#pragma once

#include "admin/replies.h"
#include "link/commandjob.h"
#include "link/commands.h"
#include "link/link.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QPushButton;
class QWidget;

namespace qv {

// How an administration dialog talks to the card: each command is a job on the link's runner,
// so the dialog never waits. A sending button turns sky blue, the card's reply turns it white, and
// a job that ends without a reply leaves it blue and tells the operator once.
//
// Owned by its dialog, which owns the jobs, hears their ends and carries the warning. The
// language and the reply limit stay the dialog's own: they are read where a job is made or a
// warning is worded, so a change made in between counts.
class DialogCommands
{
public:
    DialogCommands(QWidget* dialog, Link* link, const int& language, const int& replyLimitMs);

    // Makes the job that sends `command` and awaits the reply letter `reply`; `button` (may be
    // null) turns sky blue now. `then` runs when the card answered. Hand the job to start() once
    // it is connected to whatever else listens to it.
    CommandJob* run(QPushButton* button, Command command, char reply, std::function<void()> then = {});

    // run() for a command that reads something back: only what `signal` of the link's replies
    // brings while this job runs is kept (what `keep` makes of it), so a reply to someone else's
    // read never fills the dialog. `then` gets it when the card answered: nothing when the answer
    // carried none.
    template <typename Reply, typename Keep, typename Then>
    CommandJob* read(QPushButton* button, Command command, char reply, void (AdminReplies::*signal)(const Reply&),
                     Keep keep, Then then);
    template <typename Reply, typename Then>
    CommandJob* read(QPushButton* button, Command command, char reply, void (AdminReplies::*signal)(const Reply&),
                     Then then)
    {
        return read(button, std::move(command), reply, signal, [](const Reply& r) { return r; }, std::move(then));
    }

    // Hands `job` to the link's runner; a job it does not take will not report, so nothing went
    // out and the operator hears so.
    void start(CommandJob* job);

    // Tells the operator that the card did not answer, once for the commands that fail while the
    // box is up (a lost port ends every queued one at once).
    void noAnswer();

private:
    QWidget* m_dialog;
    Link* m_link;
    const int& m_language;
    const int& m_replyLimitMs;
    bool m_tellingNoAnswer = false;
};

template <typename Reply, typename Keep, typename Then>
CommandJob* DialogCommands::read(QPushButton* button, Command command, char reply,
                                 void (AdminReplies::*signal)(const Reply&), Keep keep, Then then)
{
    using Kept = std::decay_t<std::invoke_result_t<Keep&, const Reply&>>;
    auto kept = std::make_shared<std::optional<Kept>>();
    CommandJob* job = run(button, std::move(command), reply, [kept, then = std::move(then)] { then(*kept); });
    QObject::connect(AdminReplies::of(m_link->dispatcher()), signal, job,
                     [job, kept, keep = std::move(keep)](const Reply& r) {
                         if (job->isRunning())
                             *kept = keep(r);
                     });
    return job;
}

} // namespace qv
