#include "storelock.h"

#include "uitext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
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

QString DescribeStoreObstacle(const StoreObstacle& o, int language)
{
    const QString path = QDir::toNativeSeparators(o.path);
    switch (o.kind) {
    case StoreObstacle::None:
        return {};
    case StoreObstacle::Link:
        return UiText("store.obstacleLink", language).arg(path);
    case StoreObstacle::Folder:
        return UiText("store.obstacleFolder", language).arg(path);
    case StoreObstacle::Pipe:
        return UiText("store.obstaclePipe", language).arg(path);
    case StoreObstacle::Special:
        return UiText("store.obstacleSpecial", language).arg(path);
    case StoreObstacle::Unreadable:
        return UiText("store.obstacleUnreadable", language).arg(path, o.owner);
    case StoreObstacle::ForeignJournal:
        return UiText("store.obstacleJournal", language).arg(path);
    }
    return {};
}

// The first bytes of every journal SQLite writes with its header in place.
static constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

#ifdef Q_OS_UNIX

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString errnoText(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString userName(uid_t uid)
{
    struct passwd entry
    {
    };
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// What a directory entry is, when it is not a regular file; None for a regular file or nothing.
StoreObstacle::Kind kindOf(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return StoreObstacle::None;
    if (S_ISLNK(st.st_mode))
        return StoreObstacle::Link;
    if (S_ISDIR(st.st_mode))
        return StoreObstacle::Folder;
    if (S_ISFIFO(st.st_mode))
        return StoreObstacle::Pipe;
    return StoreObstacle::Special;
}

// The obstacle at `name` as it stands now (not following a link), or None.
StoreObstacle obstacleAt(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(nativePath(path).constData(), &st) != 0)
        return {};
    return {kindOf(st), path, {}};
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

// Whether the name still leads to the file held open, itself and not through a link.
bool sameFile(int fd, const QByteArray& path)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

} // namespace

StoreObstacle CheckJournalBeside(const QString& realPath, bool* hot)
{
    *hot = false;
    const QString name = realPath + QStringLiteral("-journal");
    StoreObstacle obstacle = obstacleAt(name);
    if (obstacle.kind != StoreObstacle::None)
        return obstacle;
    const int fd = ::open(nativePath(name).constData(), O_RDONLY | kOpenFlags);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        struct stat st
        {
        };
        const QString owner = ::lstat(nativePath(name).constData(), &st) == 0 ? userName(st.st_uid) : QString();
        return {StoreObstacle::Unreadable, name, owner};
    }
    struct stat st
    {
    };
    unsigned char head[8] = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t got = regular ? ::pread(fd, head, sizeof head, 0) : -1;
    ::close(fd);
    if (!regular)
        return {kindOf(st), name, {}};
    if (got < 0)
        return {StoreObstacle::ForeignJournal, name, {}};
    // Empty, or a header SQLite wrote as zeros until its pages were safe: not a journal to play back.
    if (got == 0 || head[0] == 0)
        return {};
    if (got == ssize_t(sizeof head) && std::memcmp(head, kJournalMagic, sizeof head) == 0) {
        *hot = true;
        return {};
    }
    return {StoreObstacle::ForeignJournal, name, {}};
}

bool StoreIsWritable(const QString& realPath)
{
    const QByteArray folder = nativePath(QFileInfo(realPath).absolutePath());
    return ::access(nativePath(realPath).constData(), W_OK) == 0 && ::access(folder.constData(), W_OK) == 0;
}

std::unique_ptr<StoreLock> StoreLock::Acquire(const QString& realPath, Result* result, QString* detail,
                                              StoreObstacle* obstacle)
{
    const QString lockName = LockFileName(realPath);
    const QByteArray name = nativePath(lockName);
    auto fail = [&](const QString& text) -> std::unique_ptr<StoreLock> {
        *result = Result::Failed;
        *detail = text;
        return nullptr;
    };
    auto inTheWay = [&](StoreObstacle found) -> std::unique_ptr<StoreLock> {
        *obstacle = std::move(found);
        return fail(DescribeStoreObstacle(*obstacle, 3));
    };
    // A holder removes its lock file while it still holds it; whoever opened the old file just
    // before that finds it gone after locking and tries again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        bool made = false;
        bool writable = true;
        int fd = ::open(name.constData(), O_RDWR | kOpenFlags);
        if (fd < 0 && errno == ENOENT) {
            // Made only where nothing stands: never through a link, never over anyone's file.
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0644);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
                const int error = errno;
                // Nobody can make the store in this folder; an existing one is held by the lock on
                // its file.
                if (::access(nativePath(realPath).constData(), F_OK) == 0) {
                    std::unique_ptr<StoreLock> lock(new StoreLock(realPath));
                    *result = Result::Locked;
                    return lock;
                }
                return fail(QStringLiteral("the lock file cannot be made: %1").arg(errnoText(error)));
            }
            made = fd >= 0;
        }
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            // Another user's lock file, readable to us: it locks as well as our own would.
            fd = ::open(name.constData(), O_RDONLY | kOpenFlags);
            writable = false;
        }
        if (fd < 0) {
            const int error = errno;
            StoreObstacle found = obstacleAt(lockName);
            if (found.kind != StoreObstacle::None)
                return inTheWay(found);
            struct stat st
            {
            };
            if (error == EACCES && ::lstat(name.constData(), &st) == 0)
                return inTheWay({StoreObstacle::Unreadable, lockName, userName(st.st_uid)});
            return fail(QStringLiteral("the lock file cannot be opened: %1").arg(errnoText(error)));
        }
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return inTheWay({kindOf(st), lockName, {}});
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            qint64 pid = 0;
            const QByteArray content = readAll(fd);
            ::close(fd);
            if (error != EWOULDBLOCK)
                return fail(QStringLiteral("the lock file cannot be locked: %1").arg(errnoText(error)));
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
        lock->m_ownLockFile = made || (writable && st.st_uid == ::geteuid() && looksOurs(readAll(fd), nullptr));
        if (lock->m_ownLockFile) {
            const QByteArray content =
                QByteArray::number(qint64(::getpid())) + "\nquorvex\n" + QSysInfo::machineHostName().toUtf8() + '\n';
            if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, content.constData(), size_t(content.size()), 0) < 0) {
                // The lock holds without its note; only the message to a second opener is poorer.
            }
        }
        *result = Result::Locked;
        return lock;
    }
    return fail(QStringLiteral("the lock file keeps changing"));
}

StoreLock::Result StoreLock::lockStoreFile(QString* detail)
{
    const int fd = ::open(nativePath(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
        const QByteArray name = nativePath(LockFileName(m_path));
        if (m_ownLockFile && sameFile(m_lockFd, name))
            ::unlink(name.constData());
        ::close(m_lockFd);
    }
}

#else // no flock: a lock file, taken over when its holder is gone

StoreObstacle CheckJournalBeside(const QString& realPath, bool* hot)
{
    *hot = false;
    const QString name = realPath + QStringLiteral("-journal");
    const QFileInfo info(name);
    if (info.isSymLink())
        return {StoreObstacle::Link, name, {}};
    if (!info.exists())
        return {};
    if (info.isDir())
        return {StoreObstacle::Folder, name, {}};
    if (!info.isFile())
        return {StoreObstacle::Special, name, {}};
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {StoreObstacle::Unreadable, name, info.owner()};
    const QByteArray head = f.read(8);
    *hot = head == QByteArray(reinterpret_cast<const char*>(kJournalMagic), sizeof kJournalMagic);
    if (head.isEmpty() || head.at(0) == 0 || *hot)
        return {};
    return {StoreObstacle::ForeignJournal, name, {}};
}

bool StoreIsWritable(const QString& realPath)
{
    const QFileInfo info(realPath);
    return info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
}

std::unique_ptr<StoreLock> StoreLock::Acquire(const QString& realPath, Result* result, QString* detail, StoreObstacle*)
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
