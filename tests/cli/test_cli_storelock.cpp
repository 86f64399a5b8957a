// What stands beside a store: at the lock's name, at the journal's name, and a folder or a file
// this user may not write. quorvex-cli never makes, deletes or rewrites what is not its own there,
// names what stands in the way when it cannot go on, and serves reading commands from a store it
// cannot write.
#include "store/uitext.h"
#include "support/clirunner.h"
#include "support/storefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using qvtest::CliResult;
using qvtest::runCli;

namespace {

// Looks up the message for `key` in `language` and fills its placeholders in order, one per
// argument. The default of 3 matches the `--lang 3` that store() passes, so the expected text is
// in the language the tool answers in. For example, "store.inTheWay" with {storePath(), detail}
// puts the store path in the first placeholder and the detail in the second.
QString text(const char* key, const QStringList& args, int language = 3)
{
    QString t = qv::UiText(key, language);
    for (const QString& a : args)
        t = t.arg(a);
    return t;
}

// POSIX calls such as lstat, chmod and mkfifo take the name in the local 8-bit file-name encoding,
// not as a QString.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// A file that cannot be opened yields the "(unreadable)" marker instead of empty bytes, so it
// never compares equal to an empty file.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Returns true only if the file opened and every byte was written. A short write counts as
// failure.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// What is at `path`, not following a link: its type, owner and bytes, to tell it was left alone.
QString entryOf(const QString& path)
{
    // The stat structure is zero-initialised, so no field is left undefined if lstat fails.
    struct stat st
    {
    };
    // lstat describes a link itself rather than its target. A missing entry gives "nothing", while
    // a dangling link still reads as "link … to <target>".
    if (::lstat(native(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    // Anything that is not a link, folder or pipe is reported as "file", sockets and devices
    // included.
    const char* kind = S_ISLNK(st.st_mode)    ? "link"
                       : S_ISDIR(st.st_mode)  ? "folder"
                       : S_ISFIFO(st.st_mode) ? "pipe"
                                              : "file";
    // Owner uid and the permission bits in octal (0644 prints as "644") are part of the entry, so
    // a chmod, a chown or a replacement by another user changes the string.
    QString entry =
        QStringLiteral("%1 of %2 mode %3").arg(QString::fromLatin1(kind)).arg(st.st_uid).arg(st.st_mode & 07777, 0, 8);
    if (S_ISLNK(st.st_mode))
        entry += QStringLiteral(" to ") + QFile::symLinkTarget(path);
    // A regular file's bytes are appended as hex, so any rewrite, even one of the same length,
    // shows up in the comparison.
    if (S_ISREG(st.st_mode))
        entry += QStringLiteral(" holding ") + QString::fromLatin1(contentOf(path).toHex());
    return entry;
}

// The account tests act as "another user" with when they run as root.
struct Account
{
    uid_t uid = 0;
    gid_t gid = 0;
};

// Returns an account only when the test runs with effective uid 0 and a "nobody" entry exists.
// Otherwise callers get nullopt and either skip or run the tool as themselves.
std::optional<Account> nobody()
{
    if (::geteuid() != 0)
        return std::nullopt;
    const passwd* p = ::getpwnam("nobody");
    if (!p)
        return std::nullopt;
    return Account{p->pw_uid, p->pw_gid};
}

// Runs quorvex-cli as `account` (the test runs as root to make that possible).
CliResult runCliAs(const Account& account, const QStringList& args)
{
    // The modifier runs in the child before the tool starts. Supplementary groups and the gid are
    // dropped before the uid, because once the uid is no longer root the other two calls would be
    // refused. Exiting with 99 makes a failed switch visible as that status, instead of the tool
    // running as root.
    return runCli(args, 60000, [account](QProcess& p) {
        p.setChildProcessModifier([account] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0)
                ::_exit(99);
        });
    });
}

} // namespace

// Each slot gets a new pair of folders and a new store from init(), so no case sees another case's
// files or permissions.
class TestCliStoreLock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void whatStandsInTheWayIsNamedAndLeft_data();
    void whatStandsInTheWayIsNamedAndLeft();
    void anotherUsersLockFileLocksAndStays_data();
    void anotherUsersLockFileLocksAndStays();
    void aStoreThatCannotBeWrittenServesReading_data();
    void aStoreThatCannotBeWrittenServesReading();
    void anUnfinishedChangeIsUndoneWhereItCan();

private:
    // Every test file lives in m_dir. The obstacles are named by appending a suffix to
    // storePath(), for example "set.qvd.lock".
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString storePath() const { return path(QStringLiteral("set.qvd")); }
    QStringList store() const
    {
        return {QStringLiteral("--lang"), QStringLiteral("3"), QStringLiteral("--store"), storePath()};
    }

    // m_dir holds the store. m_elsewhere is a second folder for link targets and copies that must
    // lie outside the store's folder. Assigning new ones in init() drops the previous folders.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_elsewhere;
};

// Makes a store with one 64×16 card named 站台 and one text program. The later checks rely on this:
// "1\t站台\t64\t16" from card list and exactly one line from program list.
void TestCliStoreLock::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_elsewhere = std::make_unique<QTemporaryDir>();
    QCOMPARE(runCli(store() + QStringList{"card", "add", "--name", "站台", "--width", "64", "--height", "16"}).status,
             0);
    QCOMPARE(runCli(store() + QStringList{"program", "add-text", "--card", "1", "--text", "你好"}).status, 0);
}

// `name` is appended to the store path, `kind` chooses how the obstacle is made, and `detailKey`
// is the message that must name it.
void TestCliStoreLock::whatStandsInTheWayIsNamedAndLeft_data()
{
    QTest::addColumn<QString>("name"); // beside the store
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("detailKey");
    QTest::addRow("lock: dangling link out of the folder") << ".lock"
                                                           << "dangling link" << QByteArray("store.obstacleLink");
    QTest::addRow("lock: link to a file") << ".lock"
                                          << "link to a file" << QByteArray("store.obstacleLink");
    QTest::addRow("lock: folder") << ".lock"
                                  << "folder" << QByteArray("store.obstacleFolder");
    QTest::addRow("lock: pipe") << ".lock"
                                << "pipe" << QByteArray("store.obstaclePipe");
    QTest::addRow("lock: another user's, unreadable") << ".lock"
                                                      << "unreadable" << QByteArray("store.obstacleUnreadable");
    QTest::addRow("journal: garbage") << "-journal"
                                      << "garbage" << QByteArray("store.obstacleJournal");
    QTest::addRow("journal: garbage beside a store cut short")
        << "-journal"
        << "garbage, store cut" << QByteArray("store.obstacleJournal");
    QTest::addRow("journal: dangling link") << "-journal"
                                            << "dangling link" << QByteArray("store.obstacleLink");
    QTest::addRow("journal: folder") << "-journal"
                                     << "folder" << QByteArray("store.obstacleFolder");
}

// Puts an obstacle beside the store and runs a reading command. The command must fail with status
// 4, name the obstacle inside "store.inTheWay", print nothing on stdout, and leave both the
// obstacle and the store as they were.
void TestCliStoreLock::whatStandsInTheWayIsNamedAndLeft()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QByteArray, detailKey);
    const QString at = storePath() + name;
    // This path is only ever created by the "link to a file" case. In any other case its existence
    // afterwards would mean the tool wrote through the link.
    const QString outside = m_elsewhere->filePath(QStringLiteral("made-here"));
    std::optional<Account> other;
    if (kind == u"dangling link") {
        QVERIFY(QFile::link(outside, at));
    } else if (kind == u"link to a file") {
        QVERIFY(writeFile(outside, "someone's file\n"));
        QVERIFY(QFile::link(outside, at));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(at));
    } else if (kind == u"pipe") {
        QVERIFY(::mkfifo(native(at).constData(), 0600) == 0);
    } else if (kind == u"unreadable") {
        // The lock is made by root with mode 0600, so "nobody" cannot read it. The folder (0777)
        // and store (0666) are opened to everyone, so the unreadable lock is the only thing in the
        // way.
        other = nobody();
        if (!other)
            QSKIP("another user's file needs a run as root");
        // A stale lock root left behind, tried by another user.
        QVERIFY(writeFile(at, "4242\nquorvex\nhost\n"));
        QVERIFY(::chmod(native(at).constData(), 0600) == 0);
        QVERIFY(::chmod(native(m_dir->path()).constData(), 0777) == 0);
        QVERIFY(::chmod(native(storePath()).constData(), 0666) == 0);
    } else if (kind.startsWith(u"garbage")) {
        // The 600 padding bytes go with the text so the journal holds plenty of bytes that are not
        // a journal.
        QVERIFY(writeFile(at, QByteArray("not a journal at all, but someone's bytes") + QByteArray(600, 'z')));
        if (kind.contains(u"cut")) {
            QFile store(storePath());
            QVERIFY(store.open(QIODevice::ReadWrite));
            // Cutting 1024 bytes off the store checks that a damaged store does not change which
            // obstacle is reported.
            QVERIFY(store.resize(store.size() - 1024));
        }
    }
    // Both snapshots are taken after the obstacle is in place, so the comparisons catch only what
    // the tool itself did.
    const QString entryBefore = entryOf(at);
    const QByteArray storeBefore = qvtest::fileDigest(storePath());

    const QStringList args = store() + QStringList{"card", "list"};
    // Only the unreadable case runs as another user. Every other case runs as the test's own user.
    const CliResult r = other ? runCliAs(*other, args) : runCli(args);
    QCOMPARE(r.status, 4);
    // When another user meets the lock, the detail message gets a second argument, "root": the
    // name of the lock's owner.
    const QString detail =
        other ? text(detailKey.constData(), {at, QStringLiteral("root")}) : text(detailKey.constData(), {at});
    const QString expected = text("store.inTheWay", {storePath(), detail});
    QVERIFY2(r.err.contains(expected), qPrintable(r.err + QStringLiteral("\nexpected: ") + expected));
    QCOMPARE(r.out, QString());

    QCOMPARE(entryOf(at), entryBefore);
    QCOMPARE(qvtest::fileDigest(storePath()), storeBefore);
    // The outside path must exist only where the test made it. A dangling link must not lead the
    // tool to create its target.
    QCOMPARE(QFileInfo::exists(outside), kind == u"link to a file");
    if (kind == u"link to a file")
        QCOMPARE(contentOf(outside), QByteArray("someone's file\n"));
}

// false: the lock file belongs to root and "nobody" runs the tool. true: the file is handed to
// "nobody" with chown and root runs.
void TestCliStoreLock::anotherUsersLockFileLocksAndStays_data()
{
    QTest::addColumn<bool>("rootRuns");
    QTest::addRow("root's lock file, another user runs") << false;
    QTest::addRow("another user's lock file, root runs") << true;
}

void TestCliStoreLock::anotherUsersLockFileLocksAndStays()
{
    QFETCH(bool, rootRuns);
    const std::optional<Account> other = nobody();
    if (!other)
        QSKIP("another user's file needs a run as root");
    const QString lock = storePath() + QStringLiteral(".lock");
    // The content is what the obstacle case also writes as a stale lock. Mode 0644 keeps it
    // readable by both users, unlike the unreadable case.
    QVERIFY(writeFile(lock, "4242\nquorvex\nhost\n"));
    QVERIFY(::chmod(native(lock).constData(), 0644) == 0);
    if (rootRuns)
        QVERIFY(::chown(native(lock).constData(), other->uid, other->gid) == 0);
    // The folder (0777) and store (0666) are opened to everyone, so the lock file's owner is the
    // only difference between the two rows.
    QVERIFY(::chmod(native(m_dir->path()).constData(), 0777) == 0);
    QVERIFY(::chmod(native(storePath()).constData(), 0666) == 0);
    const QString before = entryOf(lock);

    const QStringList args = store() + QStringList{"program", "list", "--card", "1"};
    const CliResult r = rootRuns ? runCli(args) : runCliAs(*other, args);
    // The listing must succeed and show the single program made in init(), despite a lock file
    // that belongs to someone else.
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out.count(u'\n'), 1);
    // Neither rewritten with our note nor removed: it is not ours.
    QCOMPARE(entryOf(lock), before);
}

// Two ways a store cannot be written: new entries cannot be made in its folder, or the store file
// itself is read-only.
void TestCliStoreLock::aStoreThatCannotBeWrittenServesReading_data()
{
    QTest::addColumn<bool>("folderReadOnly");
    QTest::addRow("store in a read-only folder") << true;
    QTest::addRow("read-only store in a writable folder") << false;
}

void TestCliStoreLock::aStoreThatCannotBeWrittenServesReading()
{
    QFETCH(bool, folderReadOnly);
    // As root nothing is read-only: another user meets the store then, as a user meets a store
    // on a read-only medium or in a shared folder.
    const std::optional<Account> other = nobody();
    const QByteArray folder = native(m_dir->path());
    if (other) {
        // As root, "nobody" meets a root-owned folder. At 0755 it cannot add a journal or lock
        // there; at 0777 it can, but then the store at 0644 is not writable by it.
        QVERIFY(::chmod(folder.constData(), folderReadOnly ? 0755 : 0777) == 0);
        QVERIFY(::chmod(native(storePath()).constData(), folderReadOnly ? 0666 : 0644) == 0);
    } else {
        // Without root the test's own user is the owner, so its own write bits are removed
        // instead: folder 0555 with store 0644, or folder 0755 with store 0444.
        QVERIFY(::chmod(folder.constData(), folderReadOnly ? 0555 : 0755) == 0);
        QVERIFY(::chmod(native(storePath()).constData(), folderReadOnly ? 0644 : 0444) == 0);
    }
    // The folder is left so that it can be removed, whatever the outcome.
    const auto restore = qScopeGuard([&] { ::chmod(folder.constData(), 0700); });
    auto run = [&](const QStringList& args) {
        return other ? runCliAs(*other, store() + args) : runCli(store() + args);
    };
    const QByteArray before = qvtest::fileDigest(storePath());
    // The listing includes System entries so a pipe or socket would count too. It must be the same
    // afterwards: no lock or journal left behind.
    const QStringList entries = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    CliResult r = run({"card", "list"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("1\t站台\t64\t16")));
    r = run({"program", "list", "--card", "1"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out.count(u'\n'), 1);
    // The program id is the first tab-separated field of the single line from program list.
    r = run({"stream", "--program", r.out.section(u'\t', 0, 0)});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out.count(u'\n'), 1);

    // Each writing command must be refused with status 4 and the "store.readOnly" message, and
    // must leave the store's bytes and the folder's entries unchanged.
    const QString readOnly = text("store.readOnly", {storePath()});
    for (const QStringList& change :
         {QStringList{"card", "add", "--name", "新", "--width", "64", "--height", "16"},
          QStringList{"card", "rename", "1", "新"}, QStringList{"program", "add-text", "--card", "1", "--text", "新"},
          // Refused by the store itself: the slots' records cannot be forgotten.
          QStringList{"--port", "virtual", "erase", "0", "0"}}) {
        r = run(change);
        QCOMPARE(r.status, 4);
        QVERIFY2(r.err.contains(readOnly), qPrintable(r.err));
    }
    QCOMPARE(qvtest::fileDigest(storePath()), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), entries);
}

void TestCliStoreLock::anUnfinishedChangeIsUndoneWhereItCan()
{
    // The store and its journal as a writer killed in the middle of a change leaves them: copied
    // while the change is open, with more pages changed than the cache holds, so the store file
    // already carries part of it.
    const QString source = m_elsewhere->filePath(QStringLiteral("source.qvd"));
    // The complete store is kept as `source` in the other folder, and the store path is then
    // cleared so it can receive the half-written copy.
    QVERIFY(QFile::copy(storePath(), source));
    const QByteArray whole = qvtest::fileDigest(storePath());
    QVERIFY(QFile::remove(storePath()));
    {
        // A named connection, closed inside this block and removed only after `db` has gone out of
        // scope, so Qt holds no handle to it when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(source);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA cache_size = 1")));
        // BEGIN IMMEDIATE takes the write lock at once. With a cache of one page, the two updates
        // push changed pages into the file before any commit.
        QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(q.exec(QStringLiteral("UPDATE \"语言\" SET \"英文\" = \"英文\" || 'x'")));
        QVERIFY(q.exec(QStringLiteral("UPDATE \"cards\" SET \"card\" = 'half'")));
        // The store and its journal are copied while the transaction is still open, giving a store
        // file with part of the change and a journal that can undo it.
        QVERIFY(QFile::copy(source, storePath()));
        QVERIFY(QFile::copy(source + QStringLiteral("-journal"), storePath() + QStringLiteral("-journal")));
        // Rolling back restores only `source`. The copies beside the store keep their half-changed
        // state.
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    const QString journal = storePath() + QStringLiteral("-journal");
    // Confirms that part of the change really reached the store file. Otherwise the rest of the
    // test would prove nothing.
    QVERIFY(qvtest::fileDigest(storePath()) != whole);

    // Where the store cannot be written, the change cannot be undone: said, and both files kept.
    const std::optional<Account> other = nobody();
    const QByteArray folder = native(m_dir->path());
    const auto restore = qScopeGuard([&] { ::chmod(folder.constData(), 0700); });
    // The folder is made unwritable: to "nobody" through a root-owned 0755, or to the test's own
    // user through 0555.
    QVERIFY(::chmod(folder.constData(), other ? 0755 : 0555) == 0);
    for (const QString& file : {storePath(), journal})
        QVERIFY(::chmod(native(file).constData(), 0644) == 0);
    // Both files are covered in one digest, so a change to either one fails the comparison.
    const QByteArray before = qvtest::fileDigest(storePath()) + qvtest::fileDigest(journal);
    const QStringList list = store() + QStringList{"card", "list"};
    CliResult r = other ? runCliAs(*other, list) : runCli(list);
    QCOMPARE(r.status, 4);
    // Both messages must appear: the store is read-only, and an unfinished change waits in the
    // named journal.
    QVERIFY2(r.err.contains(text("store.readOnly", {storePath()})) &&
                 r.err.contains(text("store.unfinishedChange", {journal})),
             qPrintable(r.err));
    QCOMPARE(qvtest::fileDigest(storePath()) + qvtest::fileDigest(journal), before);

    // Where it can, the journal takes the store back to where it was before the change.
    QVERIFY(::chmod(folder.constData(), 0700) == 0);
    r = runCli(list);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The card is listed under its old name and the journal is gone, so the change was undone, not
    // kept.
    QVERIFY(r.out.startsWith(QStringLiteral("1\t站台\t")));
    QVERIFY(!QFileInfo::exists(journal));
}

QTEST_GUILESS_MAIN(TestCliStoreLock)
#include "test_cli_storelock.moc"
