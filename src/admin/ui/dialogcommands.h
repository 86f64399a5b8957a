#pragma once

#include "link/commandjob.h"
#include "link/commands.h"
#include "link/link.h"

#include <QObject>

#include <functional>
#include <utility>

class QPushButton;
class QWidget;

namespace qv {

// How an administration dialog talks to the card: each command is a job on the link's runner,
// so the dialog never waits. A sending button turns sky blue, the end of its job with the card's
// confirmation turns it white, and a job that ends without a reply leaves it blue and tells the
// operator once. The dialog takes a read's values from the job's result at its end.
//
// Owned by its dialog, which owns the jobs, hears their ends and carries the warning. The
// language and the reply limit stay the dialog's own: they are read where a job is made or a
// warning is worded, so a change made in between counts.
class DialogCommands
{
public:
    DialogCommands(QWidget* dialog, Link* link, const int& language, const int& replyLimitMs);

    // Hands `job` (a command made for the dialog; deleted after its end) to the link's runner:
    // `button` (may be null) turns sky blue now and white again when the card's reply confirms the
    // command. `then` runs when the card answered and gets the job, with its result.
    template <typename Job> void send(QPushButton* button, Job* job, std::function<void(Job&)> then = {})
    {
        sendJob(button, job,
                then ? std::function<void()>([job, then = std::move(then)] { then(*job); }) : std::function<void()>());
    }
    // How long each command waits for the card's reply, for the jobs the dialog makes.
    int replyLimitMs() const { return m_replyLimitMs; }

    // Makes the job that sends `command` and awaits the reply letter `reply`, for a command that
    // needs no class of its own; `button` and `then` as for send(). Hand the job to start() once it
    // is connected to whatever else listens to it.
    CommandJob* run(QPushButton* button, Command command, char reply, std::function<void()> then = {});

    // Hands `job` to the link's runner; a job it does not take will not report, so nothing went
    // out and the operator hears so.
    void start(CommandJob* job);

    // Tells the operator that the card did not answer, once for the commands that fail while the
    // box is up (a lost port ends every queued one at once).
    void noAnswer();

private:
    void sendJob(QPushButton* button, CommandJob* job, std::function<void()> then);
    void follow(QPushButton* button, CommandJob* job, std::function<void()> then);

    QWidget* m_dialog;
    Link* m_link;
    const int& m_language;
    const int& m_replyLimitMs;
    bool m_tellingNoAnswer = false;
};

} // namespace qv
