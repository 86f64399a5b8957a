#include "cardsearchjob.h"

#include "commands.h"
#include "link.h"
#include "ports.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProbe, "qv.link.probe", QtWarningMsg)

namespace qv {

CardSearchJob::CardSearchJob(Link* link, const QStringList& ports, QObject* parent)
    : CardJob(parent), m_link(link), m_ports(ports)
{
    connect(m_link->dispatcher(), &ReplyDispatcher::cardAnswered, this, &CardSearchJob::onAnswered);
}

CardSearchJob::~CardSearchJob()
{
    if (isRunning())
        m_link->ProbeRunning = false;
}

bool CardSearchJob::begin()
{
    if (m_link->ProbeRunning)
        return refuse(QStringLiteral("another probe is running on this link"));
    m_link->ProbeRunning = true;
    m_before = {m_link->portName(), m_link->baudRate(), m_link->isOpen(), m_link->portCaptionText()};
    m_attempts.clear();
    m_next = 0;
    const QList<int>& codes = OfferedRateCodes();
    auto addPort = [&](const QString& port, int firstCode) {
        // Only a serial line has a rate to guess.
        if (IsVirtualPort(port) || IsTcpPort(port)) {
            m_attempts.append({port, firstCode ? firstCode : codes.first()});
            return;
        }
        if (firstCode)
            m_attempts.append({port, firstCode});
        for (int code : codes)
            if (code != firstCode)
                m_attempts.append({port, code});
    };
    // The port in use is the likeliest place of the card, whatever kind of port it is.
    if (!m_before.port.isEmpty())
        addPort(m_before.port, CodeForRate(m_before.baud));
    for (const QString& port : m_ports)
        if (port != m_before.port)
            addPort(port, 0);
    // Run from the event loop, so a caller can connect to every signal first.
    pause(0, [this] { tryNext(); });
    return true;
}

void CardSearchJob::cancelled()
{
    conclude(false);
}

void CardSearchJob::lostPort()
{
    // The attempt's own time limit moves on to the next port or rate.
}

void CardSearchJob::tryNext()
{
    while (m_next < m_attempts.size()) {
        const Attempt& a = m_attempts.at(m_next);
        reportProgress(m_next, int(m_attempts.size()));
        emit trying(a.port, a.code);
        m_link->replyState().CardAnswered = false;
        QString error;
        // A port that cannot be opened at this rate is passed over at once.
        if (!m_link->openPort(a.port, RateForCode(a.code), &error)) {
            qCDebug(lcProbe) << "cannot open" << a.port << error;
            ++m_next;
            continue;
        }
        m_link->send(cmd::ReadScreenParams());
        await(kWaitMs);
        return;
    }
    conclude(false);
}

void CardSearchJob::onAnswered()
{
    if (!isRunning() || !isAwaiting())
        return;
    answered();
    conclude(true);
}

void CardSearchJob::timedOut()
{
    ++m_next;
    tryNext();
}

void CardSearchJob::restore()
{
    if (m_before.port.isEmpty()) {
        // There was no port before: none is left open either.
        m_link->close();
        emit restored(QString(), 0, false);
        return;
    }
    bool reopened = false;
    if (m_link->portName() == m_before.port && m_link->baudRate() == m_before.baud && m_link->isOpen() == m_before.open)
        reopened = m_before.open;
    else if (m_before.open)
        reopened = m_link->openPort(m_before.port, m_before.baud);
    else
        m_link->closeOn(m_before.port, m_before.baud);
    m_link->setPortCaption(m_before.portCaption);
    emit restored(m_before.port, m_before.baud, reopened);
}

void CardSearchJob::conclude(bool success)
{
    m_link->ProbeRunning = false;
    if (success) {
        const Attempt& a = m_attempts.at(m_next);
        qCDebug(lcProbe) << "card found on" << a.port << RateForCode(a.code);
        emit found(a.port, a.code);
        finish(true, QStringLiteral("%1 %2").arg(a.port).arg(RateForCode(a.code)));
        return;
    }
    restore();
    emit notFound();
    finish(false, QStringLiteral("no card answered"));
}

} // namespace qv
