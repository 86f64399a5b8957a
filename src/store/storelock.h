#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace qv {

// The real file a store path names: symbolic links followed (a dangling link names the file it
// would create), the folder canonical. Two paths to one store give one real path.
QString RealStorePath(const QString& path);

// One process at a time per store, whatever path it was opened by. Two locks, both advisory and
// both released by the system when the holder dies, so a killed process never locks a store out:
//  - `<real path>.lock`, taken before the store exists, so two openers never both create it;
//  - the store file itself, so an opener through a hard link (another name, the same file) is
//    refused too.
// The lock file records the holder's process id for the message; its content is never trusted for
// the decision, so an empty or garbled lock file left behind is simply taken over.
class StoreLock
{
public:
    enum class Result { Locked, Busy, Failed };

    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock();

    // Takes `<realPath>.lock`. Null when another process holds it (Busy; `detail` names it when it
    // can) or it cannot be written (Failed, with the reason).
    static std::unique_ptr<StoreLock> Acquire(const QString& realPath, Result* result, QString* detail);

    // Takes the lock on the store file, which must exist by now. Busy when another process holds
    // the same file under another name.
    Result lockStoreFile(QString* detail);
    // After the file was replaced (compacting): the lock moves to the new file.
    bool relockStoreFile(QString* detail);

    static QString LockFileName(const QString& realPath) { return realPath + QStringLiteral(".lock"); }

private:
    explicit StoreLock(const QString& realPath) : m_path(realPath) {}

    QString m_path;
#ifdef Q_OS_UNIX
    int m_lockFd = -1;
    int m_storeFd = -1;
    bool m_foreignLockFile = false; // a file of that name we did not write: used, never changed
#else
    std::unique_ptr<QLockFile> m_lockFile;
#endif
};

} // namespace qv
