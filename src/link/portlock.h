#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace qv {

// What a port is, whatever name it was reached by: "serial:<st_dev>:<st_ino>" for a device node
// (symbolic links followed, so /dev/ttyUSB0 and /dev/serial/by-id/… are one port), "tcp:host:port"
// for a serial device server. Empty for the in-process virtual card and for a device that does not
// exist.
QString PortIdentity(const QString& port);

// One process at a time per serial port, whatever name it opens the port by. The lock is an
// advisory lock on the device node itself (not a file beside it): the system releases it when the
// holder dies, so nothing is ever left behind to lock anyone out, and every user and every name of
// the device meet at the same lock. The kernel's exclusive open keeps other users out too, but
// not root, and not a second name for the same device.
class PortLock
{
public:
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;
    ~PortLock();

    enum class Result { Locked, Held, NotLockable };
    // Takes the lock of serial device `device` (a path, or a name under /dev). Held: another process
    // has it; `holderPid` names it when the system says who (else 0). NotLockable: the device cannot
    // be opened for the lock (absent, no permission); opening the port itself reports why.
    static std::unique_ptr<PortLock> Take(const QString& device, Result* result, qint64* holderPid);

private:
    PortLock() = default;
#ifdef Q_OS_UNIX
    int m_fd = -1;
#endif
};

// The process that holds a whole-file lock on the file with device `dev` (as st_dev) and inode
// `ino`, from the text of /proc/locks; 0 when none is listed (or the holder lives in another
// process namespace).
qint64 LockHolderInProcLocks(const QByteArray& procLocks, quint64 dev, quint64 ino);

} // namespace qv
