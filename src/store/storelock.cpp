#include "storelock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qv {

QString RealStorePath(const QString& path)
{
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // Follow links one by one: a dangling link still names the file the store is to be made as.
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info = QFileInfo(info.symLinkTarget());
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + u'/' + info.fileName();
}

#ifdef Q_OS_UNIX

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The content we write: "pid\nquorvex\nhost\n". Only such a file (or an empty one) is ours to
// rewrite and remove; anything else at that name is used for locking and left as it is.
bool looksOurs(const QByteArray& content, qint64* pid)
{
    if (content.isEmpty())
        return true;
    const QList<QByteArray> lines = content.split('\n');
    if (lines.size() < 2 || !lines.at(1).startsWith("quorvex"))
        return false;
    bool ok = false;
    const qint64 n = lines.at(0).toLongLong(&ok);
    if (ok && pid)
        *pid = n;
    return ok;
}

QByteArray readAll(int fd)
{
    QByteArray content;
    char buffer[256];
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return content;
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && content.size() < 4096;)
        content.append(buffer, n);
    return content;
}

bool sameFile(int fd, const QByteArray& path)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

std::unique_ptr<StoreLock> StoreLock::Acquire(const QString& realPath, Result* result, QString* detail)
{
    const QByteArray name = nativePath(LockFileName(realPath));
    // A holder removes its lock file while it still holds it; whoever opened the old file just
    // before that finds it gone after locking and tries again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            *result = Result::Failed;
            *detail = QStringLiteral("the lock file cannot be written: %1").arg(errnoText());
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            qint64 pid = 0;
            const QByteArray content = readAll(fd);
            ::close(fd);
            if (error != EWOULDBLOCK) {
                *result = Result::Failed;
                *detail = QStringLiteral("the lock file cannot be locked: %1")
                              .arg(QString::fromLocal8Bit(std::strerror(error)));
                return nullptr;
            }
            *result = Result::Busy;
            *detail = looksOurs(content, &pid) && pid > 0 ? QStringLiteral("process %1").arg(pid) : QString();
            return nullptr;
        }
        if (!sameFile(fd, name)) {
            ::close(fd);
            continue;
        }
        std::unique_ptr<StoreLock> lock(new StoreLock(realPath));
        lock->m_lockFd = fd;
        if (looksOurs(readAll(fd), nullptr)) {
            const QByteArray content =
                QByteArray::number(qint64(::getpid())) + "\nquorvex\n" + QSysInfo::machineHostName().toUtf8() + '\n';
            if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, content.constData(), size_t(content.size()), 0) < 0) {
                // The lock holds without its note; only the message to a second opener is poorer.
            }
        } else {
            lock->m_foreignLockFile = true;
        }
        *result = Result::Locked;
        return lock;
    }
    *result = Result::Failed;
    *detail = QStringLiteral("the lock file keeps changing");
    return nullptr;
}

StoreLock::Result StoreLock::lockStoreFile(QString* detail)
{
    const int fd = ::open(nativePath(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *detail = errnoText();
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        *detail = busy ? QString() : errnoText();
        ::close(fd);
        return busy ? Result::Busy : Result::Failed;
    }
    // Closing a descriptor drops every POSIX lock this process holds on the file, SQLite's among
    // them: the old descriptor is closed only once the new one holds, and only by the destructor
    // or a relock, never while the database is open on it.
    if (m_storeFd >= 0)
        ::close(m_storeFd);
    m_storeFd = fd;
    return Result::Locked;
}

bool StoreLock::relockStoreFile(QString* detail)
{
    return lockStoreFile(detail) == Result::Locked;
}

StoreLock::~StoreLock()
{
    if (m_storeFd >= 0)
        ::close(m_storeFd);
    if (m_lockFd >= 0) {
        // Removed while still held, so nobody can take over a file that is about to vanish.
        if (!m_foreignLockFile && sameFile(m_lockFd, nativePath(LockFileName(m_path))))
            ::unlink(nativePath(LockFileName(m_path)).constData());
        ::close(m_lockFd);
    }
}

#else // no flock: a lock file, taken over when its holder is gone

std::unique_ptr<StoreLock> StoreLock::Acquire(const QString& realPath, Result* result, QString* detail)
{
    auto file = std::make_unique<QLockFile>(LockFileName(realPath));
    file->setStaleLockTime(0);
    if (!file->tryLock(0)) {
        qint64 pid = 0;
        QString host, app;
        if (file->error() == QLockFile::LockFailedError) {
            *result = Result::Busy;
            *detail = file->getLockInfo(&pid, &host, &app) ? QStringLiteral("process %1").arg(pid) : QString();
        } else {
            *result = Result::Failed;
            *detail = QStringLiteral("the lock file cannot be written");
        }
        return nullptr;
    }
    std::unique_ptr<StoreLock> lock(new StoreLock(realPath));
    lock->m_lockFile = std::move(file);
    *result = Result::Locked;
    return lock;
}

StoreLock::Result StoreLock::lockStoreFile(QString*)
{
    return Result::Locked;
}

bool StoreLock::relockStoreFile(QString*)
{
    return true;
}

StoreLock::~StoreLock() = default;

#endif

} // namespace qv
