#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace qv {

// A transport hands on at most this many bytes at a time and keeps no more than this unread: a
// line that talks faster than it is read waits in the system's own buffer, and the event loop gets
// its turn between two pieces, so the window answers however much arrives.
inline constexpr qint64 kReadChunkBytes = 64 * 1024;

// One way to reach a controller card: a serial port, a serial device server over TCP, or the
// virtual card inside this process. Writes never block the caller; bytes arrive by signal.
class Transport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Transport() override = default;

    // Opens at `baud` (ignored where the medium has no rate). False with a reason on failure.
    virtual bool open(int baud, QString* error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Queues all of `bytes` for writing; false when the transport is closed.
    virtual bool write(const QByteArray& bytes) = 0;
    // Waits until every byte queued by write() has left this process for the medium (the serial
    // driver, the socket), at most `msecs`. A process that is about to exit calls it, or its last
    // frames would die in our own buffer. False with a reason when they could not be written.
    virtual bool flush(int msecs, QString* error)
    {
        Q_UNUSED(msecs);
        Q_UNUSED(error);
        return true;
    }
    // Bytes written but not yet handed to the medium.
    virtual qint64 bytesToWrite() const { return 0; }
    // Changes the rate of an open transport (a serial port); true where the medium has none.
    virtual bool setBaudRate(int baud) { return baud > 0; }
    // What the operator knows the transport by: "/dev/ttyUSB0", "tcp://host:4001", "虚拟控制卡".
    virtual QString name() const = 0;

signals:
    void bytesArrived(const QByteArray& bytes);
    // The transport failed while open and has closed itself; reported once.
    void failed(const QString& reason);
};

// The name under which the in-process virtual card is offered as a port.
inline const QString kVirtualCardPort = QStringLiteral("虚拟控制卡");

// The virtual card lives in its own folder; it installs its factory here at start-up so the link
// can open it like any other port without depending on it.
using VirtualCardFactory = std::function<std::unique_ptr<Transport>()>;
void SetVirtualCardFactory(VirtualCardFactory factory);
const VirtualCardFactory& GetVirtualCardFactory();

} // namespace qv
