#include "storefiles.h"

#include "storefile.h"
#include "storelock.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QtEndian>

#include <filesystem>
#include <system_error>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qv {

namespace {

struct Companion
{
    const char16_t* suffix;
    StoreFilePart part;
};

// SQLite names its journals after the file it opened; the store opens its real path.
constexpr Companion kCompanions[] = {
    {u"", StoreFilePart::Store},          {u"-journal", StoreFilePart::Journal}, {u"-wal", StoreFilePart::Journal},
    {u"-shm", StoreFilePart::Journal},    {u".lock", StoreFilePart::Lock},
};

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QStringList& registry()
{
    static QStringList paths;
    return paths;
}

// Device and inode (a file id elsewhere) of two existing files, links followed.
bool sameFile(const QString& a, const QString& b)
{
    std::error_code error;
    return std::filesystem::equivalent(QFileInfo(a).filesystemFilePath(), QFileInfo(b).filesystemFilePath(), error) &&
           !error;
}

// The first bytes of `path` when it is a regular file; nothing else is opened, so a pipe never
// waits for a writer.
QByteArray readHead(const QString& path, qint64 size)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray head(size, '\0');
    struct stat st
    {
    };
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        got = ::pread(fd, head.data(), size_t(size), 0);
    ::close(fd);
    return got > 0 ? head.left(got) : QByteArray();
#else
    if (!QFileInfo(path).isFile())
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(size) : QByteArray();
#endif
}

bool isQuorvexStore(const QString& path)
{
    const QByteArray head = readHead(path, 72);
    static const QByteArray magic("SQLite format 3", 16); // with its NUL
    return head.size() == 72 && head.startsWith(magic) &&
           qFromBigEndian<quint32>(head.constData() + 68) == StoreFile::kApplicationId;
}

} // namespace

StoreFileMatch FindStoreFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString real = RealStorePath(path);
    const bool exists = QFileInfo::exists(real);
    {
        const QMutexLocker locker(&registryMutex());
        for (const QString& store : registry())
            for (const Companion& c : kCompanions) {
                const QString name = store + QString::fromUtf16(c.suffix);
                // A journal that does not exist yet is still the journal once SQLite makes it.
                if (real == name || (exists && sameFile(real, name)))
                    return {c.part, store};
            }
    }
    // Without the store open here: a file that is a store, or a name SQLite or our lock would take
    // for a companion of the store beside it (a stray journal there is rolled into the store).
    for (const Companion& c : kCompanions) {
        const QString suffix = QString::fromUtf16(c.suffix);
        if (!real.endsWith(suffix))
            continue;
        const QString store = real.chopped(suffix.size());
        if (!store.isEmpty() && isQuorvexStore(store))
            return {c.part, store};
    }
    return {};
}

OpenStoreEntry::OpenStoreEntry(const QString& realPath) : m_path(realPath)
{
    const QMutexLocker locker(&registryMutex());
    registry().append(m_path);
}

OpenStoreEntry::~OpenStoreEntry()
{
    if (m_path.isEmpty())
        return;
    const QMutexLocker locker(&registryMutex());
    registry().removeOne(m_path);
}

OpenStoreEntry::OpenStoreEntry(OpenStoreEntry&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}

OpenStoreEntry& OpenStoreEntry::operator=(OpenStoreEntry&& other) noexcept
{
    if (this != &other) {
        OpenStoreEntry gone(std::move(*this));
        m_path = std::exchange(other.m_path, {});
    }
    return *this;
}

} // namespace qv
