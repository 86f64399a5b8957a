#pragma once

#include "transport.h"

#include <QAbstractSocket>
#include <QSerialPort>

class QTcpSocket;

namespace qv {

// A serial port (or a pseudo-terminal): 8 data bits, no parity, one stop bit, no flow control.
class SerialTransport : public Transport
{
    Q_OBJECT
public:
    // `device` is a system name ("ttyUSB0", "COM3") or a path ("/dev/pts/4").
    explicit SerialTransport(const QString& device, QObject* parent = nullptr);
    ~SerialTransport() override;

    bool open(int baud, QString* error) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    bool flush(int msecs, QString* error) override;
    qint64 bytesToWrite() const override;
    bool setBaudRate(int baud) override;
    QString name() const override { return m_device; }
    int baudRate() const;

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);

    QString m_device;
    QSerialPort* m_port;
    bool m_failed = false;
};

// A serial device server reached over TCP: "tcp://host:port". The rate is the server's business.
class TcpTransport : public Transport
{
    Q_OBJECT
public:
    explicit TcpTransport(const QString& url, QObject* parent = nullptr);
    ~TcpTransport() override;

    // Splits "tcp://host:port"; false when it is not such a name.
    static bool ParseUrl(const QString& url, QString* host, quint16* port);

    bool open(int baud, QString* error) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    bool flush(int msecs, QString* error) override;
    qint64 bytesToWrite() const override;
    QString name() const override { return m_url; }

    // How long open() waits for the connection.
    static constexpr int kConnectTimeoutMs = 3000;

private:
    void onError(QAbstractSocket::SocketError error);

    QString m_url;
    QTcpSocket* m_socket;
    bool m_closing = false;
};

} // namespace qv
