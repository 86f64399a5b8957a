#include "link.h"

#include "cardjob.h"
#include "portguard.h"
#include "ports.h"
#include "transport.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLink, "qv.link", QtWarningMsg)

namespace qv {

namespace {
constexpr int kTraceLimit = 300;
const char kHex[] = "0123456789ABCDEF";
} // namespace

Link::Link(QObject* parent)
    : QObject(parent), m_guard(new PortGuard(this)), m_dispatcher(new ReplyDispatcher(this)),
      m_jobs(new CardJobRunner(this, this))
{
    m_uptime.start();
    connect(m_guard, &PortGuard::lateAnswerWait, this, &Link::lateAnswerWait);
    connect(m_guard, &PortGuard::settled, this, &Link::settled);
}

Link::~Link()
{
    dropTransport();
}

void Link::dropTransport()
{
    m_answered = false;
    m_guard->release();
    if (!m_transport)
        return;
    Transport* old = m_transport;
    m_transport = nullptr;
    disconnect(old, nullptr, this, nullptr);
    old->close();
    // The transport may be the sender of the signal being handled right now.
    old->deleteLater();
}

void Link::adopt(Transport* transport)
{
    m_lossTold = false;
    m_transport = transport;
    transport->setParent(this);
    connect(transport, &Transport::bytesArrived, this, &Link::receive);
    connect(transport, &Transport::failed, this, [this](const QString& reason) {
        qCDebug(lcLink) << "port failed:" << m_portName << reason;
        m_answered = false;
        emit portFailed(m_portName, reason);
    });
}

bool Link::openPort(const QString& port, int baud, QString* error)
{
    const bool wasOpen = isOpen();
    dropTransport();
    if (wasOpen)
        emit portClosed();
    m_portName = port;
    m_baud = baud;
    std::unique_ptr<Transport> t = MakeTransport(port, error);
    if (!t || !m_guard->claim(port, m_language, error))
        return false;
    if (!t->open(baud, error)) {
        m_guard->release();
        return false;
    }
    adopt(t.release());
    if (!IsVirtualPort(port))
        m_guard->opened();
    qCDebug(lcLink) << "opened" << port << baud;
    emit portOpened(port, baud);
    return true;
}

void Link::setTransport(std::unique_ptr<Transport> transport, int baud)
{
    dropTransport();
    m_baud = baud;
    m_portName = transport ? transport->name() : QString();
    if (transport) {
        adopt(transport.release());
        emit portOpened(m_portName, baud);
    }
}

void Link::close()
{
    const bool wasOpen = isOpen();
    dropTransport();
    if (wasOpen)
        emit portClosed();
}

void Link::closeOn(const QString& port, int baud)
{
    close();
    m_portName = port;
    m_baud = baud;
}

bool Link::isOpen() const
{
    return m_transport && m_transport->isOpen();
}

bool Link::SendFrame(const char* payload, int length, char letter)
{
    const QByteArray frame = BuildFrame(payload, length, letter);
    const bool written = put(frame);
    emit frameSent(frame);
    return written;
}

bool Link::SendFrame(const QByteArray& payload, char letter)
{
    return SendFrame(payload.constData(), int(payload.size()), letter);
}

bool Link::writeRaw(const QByteArray& bytes)
{
    const bool written = put(bytes);
    emit blockSent(bytes);
    return written;
}

bool Link::flush(int msecs, QString* error)
{
    if (!isOpen()) {
        if (error)
            *error = QStringLiteral("the port is not open");
        return false;
    }
    return m_transport->flush(msecs, error);
}

void Link::receive(const QByteArray& bytes)
{
    receiveAt(bytes, m_uptime.elapsed());
}

void Link::receiveAt(const QByteArray& bytes, qint64 monotonicMs)
{
    if (m_guard->swallow(bytes, monotonicMs))
        return;
    // Measured per chunk as the event loop hands it over: a line that fell silent halfway
    // through a frame will not finish it.
    m_receiver.Arrived(monotonicMs);
    // The trace shows every byte but is cut back only where a frame ends, and a handler of the
    // frame sees it as it stood at that frame's last byte. Of a long run without a frame it keeps
    // the newest bytes, and writes out no more than it keeps.
    qsizetype traced = 0;
    const auto traceTo = [this, &bytes, &traced](qsizetype end) {
        traced = qMax(traced, end - kReceivedTraceBytes);
        for (; traced < end; ++traced) {
            const quint8 b = quint8(bytes[traced]);
            m_trace += QLatin1Char(kHex[b >> 4]);
            m_trace += QLatin1Char(kHex[b & 0x0F]);
            m_trace += QLatin1Char('.');
        }
        const qsizetype over = m_trace.size() - 3 * qsizetype(kReceivedTraceBytes);
        if (over > 0)
            m_trace.remove(0, over);
    };
    // The receiver has let go of each frame before anyone sees it.
    m_receiver.feed(bytes, [this, &traceTo](const QByteArray& frame, qsizetype end) {
        traceTo(end);
        if (m_trace.size() > kTraceLimit)
            m_trace.clear();
        emit frameReceived(frame);
        m_dispatcher->DispatchReply(frame);
        // Only a reply the card protocol knows says that a card is there; noise that happens to
        // form a frame does not.
        if (!m_answered && frame.size() > 8 && ReplyDispatcher::LastOffsetRead(frame.at(8)) >= 0 && isOpen()) {
            m_answered = true;
            emit firstAnswer();
        }
    });
    traceTo(bytes.size());
    emit receivedTraceChanged(m_trace);
}

bool Link::put(const QByteArray& bytes)
{
    if (!m_transport)
        return false;
    return m_guard->isSettling() ? m_guard->hold(bytes) : m_transport->write(bytes);
}

void Link::settled(qint64 discarded, int lateAnswers)
{
    for (const QByteArray& frame : m_guard->takeHeld())
        if (m_transport)
            m_transport->write(frame);
    emit lineSettled(discarded, lateAnswers);
}

void Link::keepLateAnswersIn(ProjectStore* store)
{
    m_guard->setBook(store ? std::make_unique<LateAnswerBook>(store) : nullptr);
}

LateAnswerBook* Link::lateAnswers() const
{
    return m_guard->book();
}

QString Link::portIdentity() const
{
    return m_guard->identity();
}

bool Link::isSettling() const
{
    return m_guard->isSettling();
}

bool Link::portHeldElsewhere() const
{
    return m_guard->heldElsewhere();
}

void Link::clearReceivedTrace()
{
    m_trace.clear();
    emit receivedTraceChanged(m_trace);
}

void Link::setPortCaption(LocalText text)
{
    m_portCaption = std::move(text);
    emit portCaptionChanged(portCaption());
}

void Link::setPortCaption(const QString& text)
{
    setPortCaption([text](int) { return text; });
}

void Link::setLanguage(int language)
{
    m_language = language;
    emit portCaptionChanged(portCaption());
}

} // namespace qv
