#pragma once

#include "store/uitext.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace qv {

class Link;

// The port probe: ask for the screen parameters ('g' FF) and wait up to 200 ms for the card's
// answer, first on the port the link uses now (its own rate first), then on every other port at
// every offered rate from 115200 down to 9600. A virtual card or a TCP device server has no rate
// of its own and is asked once. Event-driven: an answer moves on at once, a silent rate costs its
// 200 ms. Leaves the link on the port and rate where a card answered; when none did, the link is
// put back on the port and rate it had before (reopened if it was open).
class TestCOMThread : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWaitMs = 200;

    TestCOMThread(Link* link, const QStringList& ports, QObject* parent = nullptr);
    ~TestCOMThread() override;

    // False (and nothing starts) while another probe runs on the link.
    bool start();
    bool isRunning() const { return m_running; }
    // Gives up now; reports notFound.
    void cancel();

signals:
    void trying(const QString& port, int rateCode);
    void found(const QString& port, int rateCode);
    void notFound();
    // After notFound: the link is back on `port` at `baud`; `reopened` false when that port was
    // in use before but could not be opened again (or there was no port before).
    void restored(const QString& port, int baud, bool reopened);
    // After found or notFound.
    void finished();

private:
    void tryNext();
    void onAnswered();
    void onTimeout();
    void finish(bool success);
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
        LocalText comcap;
    };

    Link* m_link;
    QStringList m_ports;
    QList<Attempt> m_attempts;
    int m_next = 0;
    Before m_before;
    bool m_running = false;
    QTimer m_timer;
};

} // namespace qv
