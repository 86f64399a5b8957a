#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace qv {

class Link;

// The port probe: for each port, for each offered rate from 115200 down to 9600, open the port,
// ask for the screen parameters ('g' FF) and wait up to 200 ms for the card's answer. Event-driven:
// an answer moves on at once, a silent rate costs its 200 ms. Leaves the link open on the port
// and rate of the card found, or on the last port and rate tried.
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
    // After found or notFound.
    void finished();

private:
    void tryNext();
    void onAnswered();
    void onTimeout();
    void finish(bool success);

    Link* m_link;
    QStringList m_ports;
    int m_portIndex = 0;
    int m_codeIndex = 0;
    bool m_running = false;
    QTimer m_timer;
};

} // namespace qv
