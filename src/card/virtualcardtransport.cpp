#include "virtualcardtransport.h"

#include <QCoreApplication>
#include <QTimer>

namespace qv {

VirtualCardTransport::VirtualCardTransport(VirtualCard* card, QObject* parent) : Transport(parent), m_card(card)
{
    if (!card)
        return;
    // A card told to hang up drops the line once its last reply has gone out (see write()).
    connect(card, &VirtualCard::hangupRequested, this, [this] { m_hangupPending = true; });
}

bool VirtualCardTransport::open(int baud, QString* error)
{
    Q_UNUSED(baud);
    if (!m_card) {
        if (error)
            *error = tr("The virtual card is not available.");
        return false;
    }
    m_open = true;
    ++m_session;
    return true;
}

void VirtualCardTransport::close()
{
    m_open = false;
    ++m_session;
}

bool VirtualCardTransport::write(const QByteArray& bytes)
{
    if (!m_open || !m_card)
        return false;
    const QByteArray replies = m_card->feed(bytes);
    if (!replies.isEmpty()) {
        const quint64 session = m_session;
        QTimer::singleShot(0, this, [this, replies, session] {
            if (m_open && session == m_session)
                emit bytesArrived(replies);
        });
    }
    if (m_hangupPending) {
        m_hangupPending = false;
        const quint64 session = m_session;
        QTimer::singleShot(0, this, [this, session] {
            if (!m_open || session != m_session)
                return;
            close();
            emit failed(tr("The virtual card hung up."));
        });
    }
    return true;
}

VirtualCard* SharedVirtualCard()
{
    static QPointer<VirtualCard> card;
    if (!card) {
        card = new VirtualCard;
        // Owned by the application object so it goes with it; tests without one keep it to the end.
        if (QCoreApplication::instance())
            card->setParent(QCoreApplication::instance());
    }
    return card;
}

void InstallVirtualCard()
{
    SetVirtualCardFactory(
        []() -> std::unique_ptr<Transport> { return std::make_unique<VirtualCardTransport>(SharedVirtualCard()); });
}

} // namespace qv
