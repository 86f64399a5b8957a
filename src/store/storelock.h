#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace qv {

// The real file a store path names: symbolic links followed (a dangling link names the file it
// would create), the folder canonical. Two paths to one store give one real path.
QString RealStorePath(const QString& path);

// Something at a name beside the store, where only a file of ours or of SQLite's belongs, that
// keeps the store from being used. It is named to the operator and left exactly as it is.
struct StoreObstacle
{
    enum Kind {
        None,
        Link,           // a symbolic link (followed, it could make or change a file anywhere)
        Folder,
        Pipe,
        Special,        // a socket or a device
        Unreadable,     // a file we may not open: `owner` is whose it is
        ForeignJournal, // a file at the journal's name that SQLite did not write
    };
    Kind kind = None;
    QString path;
    QString owner;
};

// The obstacle for the operator, in the given language (1, 2, 3).
QString DescribeStoreObstacle(const StoreObstacle& obstacle, int language);

// What stands at `<realPath>-journal`. SQLite plays a journal back and deletes it when its first
// byte is not zero, whatever follows; only one that starts as SQLite starts its journals (or that
// SQLite ignores: empty, or beginning with a zero byte) may be left to it. Anything else, a link
// or a folder among them, is an obstacle. `hot` tells whether a journal SQLite will play back is
// there: an unfinished change, which only a process that may write the store can undo.
StoreObstacle CheckJournalBeside(const QString& realPath, bool* hot);

// Whether this process may change the store: the file and its folder (where SQLite makes its
// journal) writable. A store that is not is opened read-only.
bool StoreIsWritable(const QString& realPath);

// One process at a time per store, whatever path it was opened by. Two locks, both advisory and
// both released by the system when the holder dies, so a killed process never locks a store out:
//  - `<real path>.lock`, taken before the store exists, so two openers never both create it;
//  - the store file itself, so an opener through a hard link (another name, the same file) is
//    refused too.
// The lock file is opened without following a link and made only where nothing is (so it is never
// made through a link, nor outside the store's folder), and it must be a regular file. It records
// the holder's process id for the message; its content is never trusted for the decision, so an
// empty or garbled lock file left behind is simply taken over. Only a file this process made, or
// one of its own user with our note or nothing in it, is rewritten and removed at the end; any
// other (another user's, say, readable but not writable to us) is locked as it is and left.
// In a folder that cannot be written no lock file can be made, and none is needed for creation:
// nobody can make the store there. An existing store is then held by the lock on its file alone.
class StoreLock
{
public:
    enum class Result { Locked, Busy, Failed };

    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock();

    // Takes `<realPath>.lock`. Null when another process holds it (Busy; `detail` names it when it
    // can), when something else stands at its name (Failed, `obstacle` says what) or it cannot be
    // opened (Failed, with the reason).
    static std::unique_ptr<StoreLock> Acquire(const QString& realPath, Result* result, QString* detail,
                                              StoreObstacle* obstacle);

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
    int m_lockFd = -1; // -1 as well where a read-only folder holds no lock file
    int m_storeFd = -1;
    bool m_ownLockFile = false; // ours to rewrite and remove
#else
    std::unique_ptr<QLockFile> m_lockFile;
#endif
};

} // namespace qv
