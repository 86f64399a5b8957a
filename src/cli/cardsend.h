#pragma once

#include "cli.h"

#include "encode/sentstate.h"
#include "link/link.h"

#include <QObject>

#include <memory>

namespace qv {
class ProjectStore;
class TransferService;
} // namespace qv

namespace qv::cli {

// What a card send will send: every program of the card in slot order, or with `changedOnly`
// those whose blocks are not what the card last acknowledged.
struct CardSendPlan
{
    OutgoingStream stream;
    int programs = 0;             // programs with blocks in the stream
    QStringList skipped;          // "program ID “name”" of each program left out as unchanged
    QStringList refused;          // "program ID: reason" of each program the builders refused
};
CardSendPlan PlanCardSend(ProjectStore& store, int cardId, bool changedOnly, int language);

// One card's send as the send dialog does it (screen off, the blocks, screen on, the screen-on
// confirmed), driven by the event loop so that several cards can send at the same time, each on
// its own link. Progress and messages go to stderr, each line headed by `label`.
class CardSend : public QObject
{
    Q_OBJECT
public:
    CardSend(Context& ctx, ProjectStore* store, std::unique_ptr<Link> link, int cardId, QString label,
             QObject* parent = nullptr);
    ~CardSend() override;

    // Starts the send; finished() follows from the event loop, also when it could not start.
    void start(const OutgoingStream& stream);

    bool done() const { return m_done; }
    // Every block acknowledged and the screen on again.
    bool ok() const { return m_ok; }
    int okCount() const;
    int loseCount() const;
    // Why it failed, in a few words; empty when it went well.
    QString failure() const { return m_failure; }
    Link& link() { return *m_link; }

signals:
    void finished();

private:
    void transferEnded(bool ok, const QString& text, bool screenRestored);
    void end(const QString& failure);

    Context& m_ctx;
    std::unique_ptr<Link> m_link;
    TransferService* m_transfers;
    int m_cardId;
    QString m_label;
    bool m_screenOnConfirmed = false;
    bool m_done = false;
    bool m_ok = false;
    QString m_failure;
};

// Before a send on `link`: the panel the card says it drives ('g', read now unless the link knows
// it already) against the rows of `cardIds`. ExitOk to go on, also when the card does not answer
// (the send says so itself); ExitRefused after the message when they differ and `force` is off.
int CheckCardPanels(Context& ctx, Link& link, const QList<int>& cardIds, bool force, const QString& label = {});

// Runs the event loop until every send has finished.
void AwaitCardSends(const QList<CardSend*>& sends);

} // namespace qv::cli
