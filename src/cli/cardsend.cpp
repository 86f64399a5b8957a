/*
 * Plans and drives a command-line send of one card's programs, and checks the card's panel
 * beforehand. PlanCardSend reads each of the card's programs from the store, leaves out those the
 * card already holds when asked to, builds the block stream and collects refusals. CardSend hands
 * that stream to a TransferService on its own link and reports progress on stderr. After the
 * transfer it requires the screen-on frame to be written, flushed and confirmed before it fixes
 * its outcome and emits finished() once. AwaitCardSends runs one event loop until every CardSend
 * has ended, so several links progress together.
 */
#include "cardsend.h"

#include "cardlink.h"

#include "admin/cardpanel.h"
#include "link/commandjob.h"
#include "link/ports.h"
#include "link/replydispatcher.h"
#include "link/transferservice.h"
#include "store/projectstore.h"
#include "store/uitext.h"

#include <QEventLoop>
#include <QTimer>

namespace qv::cli {

CardSendPlan PlanCardSend(ProjectStore& store, int cardId, bool changedOnly, int language)
{
    CardSendPlan plan;
    // The acknowledged blocks are read only for a changed-only plan; otherwise the list stays
    // empty and is never consulted.
    const QList<SentBlock> held = changedOnly ? store.sentBlocks(cardId) : QList<SentBlock>();
    for (const ProgramRow& p : store.programsOfCard(cardId)) {
        StoredProgram program;
        StreamResult result = ReadStoredProgram(store, p.id, &program);
        // A program that could not be read is never skipped as unchanged: it falls through so that
        // its failure is listed under refused.
        if (result.ok() && changedOnly && ProgramSentState(program, held) == SentState::Current) {
            plan.skipped << QStringLiteral("program %1 “%2”").arg(p.id).arg(p.name);
            continue;
        }
        QByteArray blocks;
        if (result.ok())
            result = BuildProgramStream(program.row, program.card, &blocks);
        // A refusal is recorded, but the loop goes on to the card's remaining programs.
        if (!result.ok())
            plan.refused << QStringLiteral("program %1: %2").arg(p.id).arg(DescribeStreamError(result, language));
        // Only a stream holding at least one whole block counts as a program, so an empty stream
        // adds nothing to the count.
        if (blocks.size() >= kBlockSize)
            ++plan.programs;
        plan.stream.append(blocks, ProgramSourceKey(program.row, program.card));
    }
    return plan;
}

CardSend::CardSend(Context& ctx, ProjectStore* store, std::unique_ptr<Link> link, int cardId, QString label,
                   QObject* parent)
    : QObject(parent), m_ctx(ctx), m_link(std::move(link)), m_transfers(new TransferService(store, this)),
      m_cardId(cardId), m_label(std::move(label))
{
    m_transfers->language = ctx.language();
    m_transfers->attach(*m_link);
    // The card confirms the screen-on with a 'K' reply; listen from now on, it may come at once.
    connect(m_link->dispatcher(), &ReplyDispatcher::screenControlReplied, this, [this](int status, char digit) {
        if (digit == '1' && status == 0)
            m_screenOnConfirmed = true;
    });
    connect(m_link.get(), &Link::portFailed, this, [this](const QString& port, const QString& reason) {
        m_ctx.err << QStringLiteral("%1: port %2 lost: %3").arg(m_label, port, reason) << Qt::endl;
    });
}

// m_link is a member and is destroyed after this body runs, so the service is always deleted
// before the link it listens to.
CardSend::~CardSend()
{
    // The transfer service listens to the link; it goes first.
    delete m_transfers;
}

int CardSend::okCount() const
{
    return m_transfers->status().okCount;
}

int CardSend::loseCount() const
{
    return m_transfers->status().loseCount;
}

void CardSend::start(const OutgoingStream& stream)
{
    ProgramTransferJob* job = m_transfers->sendStream(stream, ProgramTransferJob::Dialog, 0, m_cardId);
    // A null job means nothing was sent. end() is deferred to the event loop, so the caller can
    // still connect to finished() after start() returns.
    if (!job) {
        const QString why = QStringLiteral("cannot write to %1: the port is closed").arg(m_link->portName());
        QTimer::singleShot(0, this, [this, why] { end(why); });
        return;
    }
    connect(job, &ProgramTransferJob::progress, this, [this, job](int done, int count, qint64 bytes, int percent) {
        QString line = QStringLiteral("%1: block %2/%3  %4%").arg(m_label).arg(done).arg(count).arg(percent);
        // The time left comes from the bytes still to go on the wire. It is shown only above half
        // a second and rounded, so 0.4 s prints nothing and 2.6 s prints "about 3 s left".
        const double left = m_transfers->wireSeconds(job->wireBytes() - bytes);
        if (left > 0.5)
            line += QStringLiteral("  about %1 s left").arg(qRound(left));
        m_ctx.err << line << Qt::endl;
    });
    connect(job, &ProgramTransferJob::finished, this, [this, job](bool ok, const QString& text) {
        transferEnded(ok, text, job->screenRestored());
    });
}

void CardSend::transferEnded(bool ok, const QString& text, bool screenRestored)
{
    if (!ok)
        m_ctx.err << QStringLiteral("%1: %2").arg(m_label, text) << Qt::endl;
    // The transfer's own text takes precedence over every later reason passed to end().
    const QString failure = ok ? QString() : text;
    // A sign left dark is the worst outcome of all: make sure the screen-on has left this process
    // and reached the card before saying anything went well.
    if (!screenRestored) {
        m_ctx.err << QStringLiteral("%1: the screen-on frame could not be written: the screen stays dark").arg(m_label)
                  << Qt::endl;
        end(failure.isEmpty() ? QStringLiteral("the screen stays dark") : failure);
        return;
    }
    if (!FlushCardLink(m_ctx, *m_link, QStringLiteral("%1: the screen-on frame").arg(m_label))) {
        end(failure.isEmpty() ? QStringLiteral("the screen-on frame could not be written") : failure);
        return;
    }
    // This captures `failure` by value because it may run later, after the wait job has finished.
    auto confirmed = [this, failure] {
        if (!m_screenOnConfirmed) {
            m_ctx.err << QStringLiteral("%1: the card did not confirm that its screen is on again").arg(m_label)
                      << Qt::endl;
            end(failure.isEmpty() ? QStringLiteral("the card did not confirm that its screen is on again") : failure);
            return;
        }
        end(failure);
    };
    // The confirmation may already have arrived, because the handler was connected in the
    // constructor.
    if (m_screenOnConfirmed) {
        confirmed();
        return;
    }
    // The wait ends either with the screen-control reply or after kReplyWaitMs; either way
    // confirmed() decides by the flag.
    auto* wait = new CommandJob(m_link.get(), qv::Command(), &ReplyDispatcher::screenControlReplied, kReplyWaitMs,
                                this);
    connect(wait, &CardJob::finished, this, [wait, confirmed] {
        wait->deleteLater();
        confirmed();
    });
    // If the runner refuses the job, the flag is judged at once instead of waiting.
    if (!m_link->jobs()->run(wait)) {
        wait->deleteLater();
        confirmed();
    }
}

void CardSend::end(const QString& failure)
{
    // end() acts only once, so a second call from a late signal changes neither the outcome nor
    // emits finished() again.
    if (m_done)
        return;
    m_done = true;
    m_failure = failure;
    // Success needs both no failure text and no lost blocks; for example, a completed transfer
    // with loseCount() 1 is not ok.
    m_ok = failure.isEmpty() && loseCount() == 0;
    emit finished();
}

int CheckCardPanels(Context& ctx, Link& link, const QList<int>& cardIds, bool force, const QString& label)
{
    // The built-in virtual card of a command lives only as long as the command: it was never set
    // up for any panel, so there is nothing to compare with the project's card.
    if (IsVirtualPort(link.portName()))
        return ExitOk;
    CardPanelWatch* watch = CardPanelWatch::of(&link);
    if (!watch->known()) {
        // The result of the read is not used directly: known() is checked again below, and it
        // stays unset when the card did not answer.
        CommandJob read(&link, cmd::ReadScreenParams(), AdminReplies::of(link.dispatcher()),
                        &AdminReplies::screenParamsRead, kReplyWaitMs);
        RunCardJob(link, read);
    }
    if (!watch->known())
        return ExitOk;
    const QString head = label.isEmpty() ? QString() : label + QStringLiteral(": ");
    int status = ExitOk;
    for (int id : cardIds) {
        // Ids without a row, or any id when there is no store, are passed over without a message.
        const std::optional<CardRow> card = ctx.store() ? ctx.store()->cardById(id) : std::nullopt;
        if (!card)
            continue;
        const QString mismatch =
            PanelMismatchText(*card, *watch->known(), PortDisplayName(link.portName(), ctx.language()), ctx.language());
        if (mismatch.isEmpty())
            continue;
        ctx.err << head << mismatch << Qt::endl;
        // With force, the mismatch is still printed but the status stays ExitOk. Without it, the
        // loop still goes on, so every mismatching card is named.
        if (!force) {
            ctx.err << head << UiText("panel.cliRefused", ctx.language()).arg(id) << Qt::endl;
            status = ExitRefused;
        }
    }
    return status;
}

void AwaitCardSends(const QList<CardSend*>& sends)
{
    QEventLoop loop;
    auto allDone = [&sends] {
        return std::all_of(sends.cbegin(), sends.cend(), [](const CardSend* s) { return s->done(); });
    };
    // All connections are made before the check below, so a send that finishes while the loop runs
    // cannot be missed.
    for (CardSend* s : sends)
        QObject::connect(s, &CardSend::finished, &loop, [&] {
            if (allDone())
                loop.quit();
        });
    // Already finished sends, or an empty list (all_of is true), return without running the loop.
    if (!allDone())
        loop.exec();
}

} // namespace qv::cli
