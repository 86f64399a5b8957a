#include "serialtransport.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <termios.h>
#endif

Q_LOGGING_CATEGORY(lcTransport, "qv.link.transport", QtWarningMsg)

namespace qv {

SerialTransport::SerialTransport(const QString& device, QObject* parent)
    : Transport(parent), m_device(device), m_port(new QSerialPort(this))
{
    // Every readyRead takes all the port holds, so the limit never leaves bytes behind; it keeps
    // one turn of the event loop from taking more than a bounded piece off the line.
    m_port->setReadBufferSize(kReadChunkBytes);
    connect(m_port, &QSerialPort::readyRead, this, &SerialTransport::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialTransport::onError);
}

SerialTransport::~SerialTransport()
{
    close();
}

bool SerialTransport::open(int baud, QString* error)
{
    close();
    m_failed = false;
    m_port->setPortName(m_device);
    if (!m_port->open(QIODevice::ReadWrite)) {
        if (error)
            *error = m_port->errorString();
        qCDebug(lcTransport) << "cannot open" << m_device << m_port->errorString();
        m_port->clearError();
        return false;
    }
    const bool configured = m_port->setBaudRate(baud) && m_port->setDataBits(QSerialPort::Data8) &&
                            m_port->setParity(QSerialPort::NoParity) && m_port->setStopBits(QSerialPort::OneStop) &&
                            m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        if (error)
            *error = m_port->errorString();
        m_port->close();
        m_port->clearError();
        return false;
    }
    // Pseudo-terminals and some adapters have no modem lines; the data still flows without them.
    if (!m_port->setDataTerminalReady(true) || !m_port->setRequestToSend(true))
        qCDebug(lcTransport) << m_device << "has no DTR/RTS:" << m_port->errorString();
    m_port->clearError();
    return true;
}

void SerialTransport::close()
{
    if (m_port->isOpen())
        m_port->close();
}

bool SerialTransport::isOpen() const
{
    return m_port->isOpen();
}

bool SerialTransport::write(const QByteArray& bytes)
{
    if (!m_port->isOpen())
        return false;
    return m_port->write(bytes) == bytes.size();
}

bool SerialTransport::flush(int msecs, QString* error)
{
    const QDeadlineTimer deadline(msecs);
    while (m_port->isOpen() && m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))) && deadline.hasExpired())
            break;
        if (m_port->error() != QSerialPort::NoError && m_port->error() != QSerialPort::TimeoutError)
            break;
    }
    if (!m_port->isOpen() || m_port->bytesToWrite() > 0) {
        if (error)
            *error = !m_port->isOpen() ? QStringLiteral("the port is closed")
                     : m_port->error() != QSerialPort::NoError && m_port->error() != QSerialPort::TimeoutError
                         ? m_port->errorString()
                         : QStringLiteral("the device took no more data (%1 bytes left unwritten)")
                               .arg(m_port->bytesToWrite());
        return false;
    }
#ifdef Q_OS_UNIX
    // The driver still holds the bytes in its own queue; a real UART needs them sent before the
    // descriptor closes, or a hang-up on close can cut the tail.
    ::tcdrain(int(m_port->handle()));
#endif
    return true;
}

qint64 SerialTransport::bytesToWrite() const
{
    return m_port->isOpen() ? m_port->bytesToWrite() : 0;
}

bool SerialTransport::setBaudRate(int baud)
{
    return m_port->isOpen() && m_port->setBaudRate(baud);
}

int SerialTransport::baudRate() const
{
    return m_port->baudRate();
}

void SerialTransport::onReadyRead()
{
    const QByteArray bytes = m_port->readAll();
    if (!bytes.isEmpty())
        emit bytesArrived(bytes);
}

void SerialTransport::onError(QSerialPort::SerialPortError error)
{
    // A vanished device keeps signalling readable with nothing to read: close it, or the event
    // loop spins on the same error for ever.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!m_port->isOpen() || m_failed)
        return;
    m_failed = true;
    // After a hang-up the port's own text can be left over from an earlier, harmless ioctl.
    const QString reason = error == QSerialPort::ResourceError
                               ? QStringLiteral("the device is no longer available")
                               : QStringLiteral("the device can no longer be read (disconnected?)");
    qCDebug(lcTransport) << m_device << "failed:" << reason;
    m_port->close();
    m_port->clearError();
    emit failed(reason);
}

// ---------------------------------------------------------------------------------------------

TcpTransport::TcpTransport(const QString& url, QObject* parent)
    : Transport(parent), m_url(url), m_socket(new QTcpSocket(this))
{
    // Unbounded, one turn would take whatever the peer managed to send since the last one.
    m_socket->setReadBufferSize(kReadChunkBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = m_socket->readAll();
        if (!bytes.isEmpty())
            emit bytesArrived(bytes);
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpTransport::onError);
}

TcpTransport::~TcpTransport()
{
    m_closing = true;
    m_socket->abort();
}

bool TcpTransport::ParseUrl(const QString& url, QString* host, quint16* port)
{
    if (!url.startsWith(QStringLiteral("tcp://"), Qt::CaseInsensitive))
        return false;
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty() || u.port() <= 0 || (!u.path().isEmpty() && u.path() != u"/"))
        return false;
    *host = u.host();
    *port = quint16(u.port());
    return true;
}

bool TcpTransport::open(int, QString* error)
{
    close();
    QString host;
    quint16 port = 0;
    if (!ParseUrl(m_url, &host, &port)) {
        if (error)
            *error = QStringLiteral("not a tcp://host:port address: %1").arg(m_url);
        return false;
    }
    // Errors while connecting are the answer of open(), not a failure of an open transport.
    m_closing = true;
    m_socket->connectToHost(host, port);
    const bool connected = m_socket->waitForConnected(kConnectTimeoutMs);
    if (!connected) {
        if (error)
            *error = m_socket->errorString();
        m_socket->abort();
    }
    m_closing = false;
    if (!connected)
        return false;
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

void TcpTransport::close()
{
    m_closing = true;
    m_socket->abort();
    m_closing = false;
}

bool TcpTransport::isOpen() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpTransport::write(const QByteArray& bytes)
{
    if (!isOpen())
        return false;
    return m_socket->write(bytes) == bytes.size();
}

bool TcpTransport::flush(int msecs, QString* error)
{
    const QDeadlineTimer deadline(msecs);
    while (isOpen() && m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))) && deadline.hasExpired())
            break;
    }
    if (!isOpen() || m_socket->bytesToWrite() > 0) {
        if (error)
            *error = !isOpen() ? QStringLiteral("the connection is closed")
                               : QStringLiteral("the device server took no more data (%1 bytes left unwritten)")
                                     .arg(m_socket->bytesToWrite());
        return false;
    }
    return true;
}

qint64 TcpTransport::bytesToWrite() const
{
    return isOpen() ? m_socket->bytesToWrite() : 0;
}

void TcpTransport::onError(QAbstractSocket::SocketError)
{
    if (m_closing)
        return;
    const QString reason = m_socket->errorString();
    m_closing = true;
    m_socket->abort();
    m_closing = false;
    emit failed(reason);
}

} // namespace qv
