#pragma once

#include "card/virtualcard.h"
#include "link/transport.h"

#include <QPointer>

namespace qv {

// The in-process card behind the port "虚拟控制卡". Replies are delivered from the event loop, never
// from inside write(), as a real port delivers them.
class VirtualCardTransport : public Transport
{
    Q_OBJECT
public:
    explicit VirtualCardTransport(VirtualCard* card, QObject* parent = nullptr);

    bool open(int baud, QString* error) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray& bytes) override;
    QString name() const override { return kVirtualCardPort; }

    VirtualCard* card() const { return m_card; }

private:
    QPointer<VirtualCard> m_card;
    bool m_open = false;
    bool m_hangupPending = false;
    quint64 m_session = 0; // replies queued before a close are not delivered after it
};

// The card of this process: its memory outlives every open and close of the port, like a card's
// flash. Created on first use.
VirtualCard* SharedVirtualCard();

// Offers the shared card as the port "虚拟控制卡" (calls SetVirtualCardFactory).
void InstallVirtualCard();

} // namespace qv
