#include "dialogcommands.h"

#include "link/cardjob.h"
#include "link/ui/sendbutton.h"
#include "store/uitext.h"
#include "ui/messages.h"

#include <QPushButton>
#include <QScopedValueRollback>
#include <QWidget>

namespace qv {

DialogCommands::DialogCommands(QWidget* dialog, Link* link, const int& language, const int& replyLimitMs)
    : m_dialog(dialog), m_link(link), m_language(language), m_replyLimitMs(replyLimitMs)
{
}

CommandJob* DialogCommands::run(QPushButton* button, Command command, char reply, std::function<void()> then)
{
    auto* job = new CommandJob(m_link, std::move(command), reply, m_replyLimitMs, m_dialog);
    follow(button, job, std::move(then));
    return job;
}

void DialogCommands::sendJob(QPushButton* button, CommandJob* job, std::function<void()> then)
{
    follow(button, job, std::move(then));
    start(job);
}

void DialogCommands::follow(QPushButton* button, CommandJob* job, std::function<void()> then)
{
    if (button) {
        SendButton::markSent(button);
        // White again only for the card's confirmation of this very command; a button whose
        // command went unanswered stays blue.
        QObject::connect(job, &CardJob::finished, button, [job, button](bool ok) {
            if (ok && job->confirmed())
                SendButton::markIdle(button);
        });
    }
    // A job ends inside the link's receiving of the reply; what the dialog does with the end may
    // show a box with an event loop of its own, in which more of the card's bytes would be read
    // before the rest of the ones already in hand. So the dialog hears of the end from its own
    // event loop, with the job (its reply and result) kept until then.
    QObject::connect(
        job, &CardJob::finished, m_dialog,
        [this, job, then = std::move(then)](bool ok, const QString&) {
            job->deleteLater();
            if (!ok)
                noAnswer();
            else if (then)
                then();
        },
        Qt::QueuedConnection);
}

void DialogCommands::start(CommandJob* job)
{
    if (!m_link->jobs()->run(job)) {
        // It refused to start and will not report: nothing went out.
        job->deleteLater();
        noAnswer();
    }
}

void DialogCommands::noAnswer()
{
    // The button stays blue; the operator also hears it.
    if (m_tellingNoAnswer)
        return;
    const QScopedValueRollback<bool> telling(m_tellingNoAnswer, true);
    Messages::warning(m_dialog, UiText("admin.noAnswer", m_language));
}

} // namespace qv
