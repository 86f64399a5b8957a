#pragma once

#include <QString>

namespace qv {

// The files that make up a store on disk: the store itself, the journals SQLite keeps beside it
// and our lock. Writing any of them from outside the store's own code destroys the project, so
// every writer of user files asks FindStoreFile first.
enum class StoreFilePart { None, Store, Journal, Lock };

struct StoreFileMatch
{
    StoreFilePart part = StoreFilePart::None;
    QString store; // the real path of the store file the match belongs to
};

// What `path` would write if it were written: a file of a store this process has open (by real
// path, symbolic links followed, or by device and inode, so a hard link counts too), or a quorvex
// store anywhere (its header says so) or the journal or lock named after one. Never opens anything
// but a regular file, so a pipe at `path` cannot block the caller.
StoreFileMatch FindStoreFile(const QString& path);

// Keeps the store at `realPath` among the open stores for as long as it lives.
class OpenStoreEntry
{
public:
    OpenStoreEntry() = default;
    explicit OpenStoreEntry(const QString& realPath);
    ~OpenStoreEntry();
    OpenStoreEntry(const OpenStoreEntry&) = delete;
    OpenStoreEntry& operator=(const OpenStoreEntry&) = delete;
    OpenStoreEntry(OpenStoreEntry&& other) noexcept;
    OpenStoreEntry& operator=(OpenStoreEntry&& other) noexcept;

private:
    QString m_path;
};

} // namespace qv
