#pragma once

#include "cardjob.h"

#include "store/uitext.h"

#include <QString>
#include <QStringList>

namespace qv {

class Link;

// The port probe: ask for the screen parameters ('g' FF) and wait up to 200 ms for the card's
// answer, first on the port the link uses now (its own rate first), then on every other port at
// every offered rate from 115200 down to 9600. A virtual card or a TCP device server has no rate
// of its own and is asked once. Event-driven: an answer moves on at once, a silent rate costs its
// 200 ms. Leaves the link on the port and rate where a card answered; when none did, the link is
// put back on the port and rate it had before (reopened if it was open). A port that fails while
// it is asked is a port without a card: its 200 ms run out as a silent one's do.
class CardSearchJob : public CardJob
{
    Q_OBJECT
public:
    static constexpr int kWaitMs = 200;

    CardSearchJob(Link* link, const QStringList& ports, QObject* parent = nullptr);
    ~CardSearchJob() override;

    // start() refuses (nothing starts) while another probe runs on the link; cancel() gives up
    // and reports notFound. progress() counts the attempts.

signals:
    void trying(const QString& port, int rateCode);
    void found(const QString& port, int rateCode);
    void notFound();
    // After notFound: the link is back on `port` at `baud`; `reopened` false when that port was
    // in use before but could not be opened again (or there was no port before).
    void restored(const QString& port, int baud, bool reopened);
    // finished() comes after found or notFound.

protected:
    bool begin() override;
    void timedOut() override;
    void lostPort() override;
    void cancelled() override;

private:
    void tryNext();
    void onAnswered();
    void conclude(bool success);
    void restore();

    struct Attempt
    {
        QString port;
        int code;
    };
    struct Before
    {
        QString port;
        int baud = 0;
        bool open = false;
        LocalText portCaption;
    };

    Link* m_link;
    QStringList m_ports;
    QList<Attempt> m_attempts;
    int m_next = 0;
    Before m_before;
};

} // namespace qv
