#include "portlock.h"

#include "ports.h"
#include "serialtransport.h"

#include <QFile>
#include <QList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
#endif

namespace qv {

namespace {

// QSerialPort takes a bare name as one under /dev.
QString devicePath(const QString& device)
{
    return device.startsWith(u'/') ? device : QStringLiteral("/dev/") + device;
}

// Far more than any system lists; a longer file is read only this far.
constexpr qint64 kProcLocksLimit = 4 << 20;

} // namespace

QString PortIdentity(const QString& port)
{
    if (IsVirtualPort(port))
        return {};
    if (IsTcpPort(port)) {
        QString host;
        quint16 number = 0;
        if (!TcpTransport::ParseUrl(port, &host, &number))
            return {};
        return QStringLiteral("tcp:%1:%2").arg(host.toLower()).arg(number);
    }
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(devicePath(port)).constData(), &st) != 0)
        return {};
    return QStringLiteral("serial:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
#else
    return QStringLiteral("serial:") + port.toUpper();
#endif
}

qint64 LockHolderInProcLocks(const QByteArray& procLocks, quint64 dev, quint64 ino)
{
#ifdef Q_OS_UNIX
    // "1: FLOCK  ADVISORY  WRITE 4242 00:19:7 0 EOF": the device in hex as the kernel splits it,
    // the inode in decimal. Lines with "->" are waiters, not holders.
    const QByteArray file = QByteArray::number(quint64(major(dev)), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(quint64(minor(dev)), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(ino);
    for (const QByteArray& line : procLocks.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 6 || words.at(1) == "->" || words.at(5).toLower() != file)
            continue;
        bool ok = false;
        const qint64 pid = words.at(4).toLongLong(&ok);
        if (ok && pid > 0)
            return pid;
    }
#else
    Q_UNUSED(procLocks);
    Q_UNUSED(dev);
    Q_UNUSED(ino);
#endif
    return 0;
}

#ifdef Q_OS_UNIX

namespace {

qint64 holderOf(const struct stat& st)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    return LockHolderInProcLocks(locks.read(kProcLocksLimit), quint64(st.st_dev), quint64(st.st_ino));
}

qint64 holderOf(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 ? holderOf(st) : 0;
}

qint64 holderOf(const QByteArray& path)
{
    struct stat st
    {
    };
    return ::stat(path.constData(), &st) == 0 ? holderOf(st) : 0;
}

} // namespace

std::unique_ptr<PortLock> PortLock::Take(const QString& device, Result* result, qint64* holderPid)
{
    *holderPid = 0;
    const QByteArray path = QFile::encodeName(devicePath(device));
    // Our own descriptor, opened without side effects on the line: no controlling terminal, no
    // wait for carrier. It stays open as long as the port is ours.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Another process opened it exclusively; whether it is one of ours, its lock says.
        if (errno == EBUSY && (*holderPid = holderOf(path)) != 0) {
            *result = Result::Held;
            return nullptr;
        }
        *result = Result::NotLockable;
        return nullptr;
    }
    // A holder can end between the refusal and the look at who it was: then the lock is free.
    bool held = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::unique_ptr<PortLock> lock(new PortLock);
            lock->m_fd = fd;
            *result = Result::Locked;
            return lock;
        }
        if (errno != EWOULDBLOCK)
            break;
        held = true;
        if ((*holderPid = holderOf(fd)) != 0)
            break;
    }
    ::close(fd);
    *result = held ? Result::Held : Result::NotLockable;
    return nullptr;
}

PortLock::~PortLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

#else // Windows opens a serial port for one process only.

std::unique_ptr<PortLock> PortLock::Take(const QString&, Result* result, qint64* holderPid)
{
    *holderPid = 0;
    *result = Result::Locked;
    return std::unique_ptr<PortLock>(new PortLock);
}

PortLock::~PortLock() = default;

#endif

} // namespace qv
