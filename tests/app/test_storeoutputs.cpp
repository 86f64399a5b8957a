// No file the programs write may land on the project store, its journal or its lock: the CLI's
// outputs, the application's screenshot and the card tool's dump, each as a process of its own.
#include "support/clirunner.h"
#include "support/storedigest.h"
#include "support/storefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using qvtest::runCli;
using qvtest::runProgram;

namespace {

constexpr quint32 kQuorvexApplicationId = 0x51564433;

QString bin(const QString& name)
{
    return qEnvironmentVariable("QUORVEX_BIN") + u'/' + name;
}

bool makeSymlink(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool makeHardLink(const QString& target, const QString& link)
{
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

QStringList listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                                  QDir::Name);
}

} // namespace

// Each test slot runs against a fresh temporary folder that init fills with a store, set.qvd,
// holding one 64x16 card named A and one rich program on it; every other program is then run
// against that store as a separate process.
class TestStoreOutputs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cliOutputsNeverReplaceTheStore_data();
    void cliOutputsNeverReplaceTheStore();
    void screenshotIsRefusedOnTheStoreAndOnPipes_data();
    void screenshotIsRefusedOnTheStoreAndOnPipes();
    void screenshotIsWrittenInTheFormatItsNameAsks();
    void cardDumpNeverReplacesAStore_data();
    void cardDumpNeverReplacesAStore();

private:
    // Joins a name onto the temporary folder without resolving links. Output paths in the expected
    // messages are built with this, while the store a message names is built with realPath.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // The folder as the tools name it in messages: links in the temporary folder's path resolved.
    QString realPath(const QString& name) const { return QDir(QFileInfo(m_dir->path()).canonicalFilePath()).filePath(name); }
    // The arguments that point every CLI and application run at this test's set.qvd.
    QStringList store() const { return {QStringLiteral("--store"), path(QStringLiteral("set.qvd"))}; }
    // Whether the store still opens and holds the card and program it was given.
    void verifyStoreWhole(const QByteArray& dataBefore);
    // Replaced by init before every slot. Dropping the previous QTemporaryDir removes that test's
    // folder, so no link or pipe carries over to the next row.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The first tab-separated field printed by "program add-rich". It replaces "#" in command
    // rows, and verifyStoreWhole expects the program list to start with it.
    QString m_program;
    // The second field of the same output, -1 until init has run. The card dump test pads it into
    // a page file name.
    int m_slot = -1;
};

// Runs before every test slot. Adding the card is what creates set.qvd, so it must come before the
// program is added to card 1.
void TestStoreOutputs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(runCli(store() + QStringList{"card", "add", "--name", "A", "--width", "64", "--height", "16"}).status ==
            0);
    // The HTML is handed to the CLI by path, so it is closed before the run to make sure its bytes
    // are on disk.
    QFile html(path(QStringLiteral("p.html")));
    QVERIFY(html.open(QIODevice::WriteOnly));
    html.write("<p>OK</p>");
    html.close();
    const auto r = runCli(store() + QStringList{"program", "add-rich", "--card", "1", "--html", path("p.html")});
    QCOMPARE(r.status, 0);
    m_program = r.out.section(u'\t', 0, 0);
    m_slot = r.out.section(u'\t', 1, 1).toInt();
}

// Checks in this order: the file is still a regular file, its application id is unchanged, its
// data digest is unchanged, and the CLI can still open it and find init's program first on card 1.
void TestStoreOutputs::verifyStoreWhole(const QByteArray& dataBefore)
{
    const QString file = path(QStringLiteral("set.qvd"));
    // A write that renamed something over the store, or left a link in its place, fails here
    // before the contents are looked at.
    QVERIFY(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
    QCOMPARE(qvtest::rawScalar(file, QStringLiteral("PRAGMA application_id")).toUInt(), kQuorvexApplicationId);
    QCOMPARE(qvtest::storeDataDigest(file), dataBefore);
    const auto list = runCli(store() + QStringList{"program", "list", "--card", "1"});
    QCOMPARE(list.status, 0);
    // The list prints one line per program, starting with the program id and a tab.
    QVERIFY2(list.out.startsWith(m_program + u'\t'), qPrintable(list.out + list.err));
}

void TestStoreOutputs::cliOutputsNeverReplaceTheStore_data()
{
    // "@x" is a file of the test's folder; "#" the program id. `link` is made before the run:
    // "name>target" a symbolic link, "name=target" a hard link; `store` is the store the message
    // names ("set.qvd" is the one the command opens).
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("store");
    // In each template, %1 is the output path exactly as written and %2 is the canonical path of
    // the store, filled in at the check.
    const QString file = QStringLiteral("%1 is (or leads to) the quorvex project file %2; nothing was written");
    const QString journal =
        QStringLiteral("%1 is (or leads to) the journal of the quorvex project file %2; nothing was written");
    const QString lock =
        QStringLiteral("%1 is (or leads to) the lock file of the quorvex project file %2; nothing was written");
    const QStringList exportTo = {"export", "--card", "1", "--out"};
    const QStringList streamTo = {"stream", "--program", "#", "--out"};
    // The plainest case: the output path is the very file the command has open.
    QTest::addRow("export onto the store") << exportTo + QStringList{"@set.qvd"} << "" << "set.qvd" << file
                                           << "set.qvd";
    QTest::addRow("stream through a symbolic link") << streamTo + QStringList{"@out.bin"} << "out.bin>set.qvd"
                                                    << "out.bin" << file << "set.qvd";
    QTest::addRow("stream through a hard link") << streamTo + QStringList{"@out.bin"} << "out.bin=set.qvd"
                                                << "out.bin" << file << "set.qvd";
    QTest::addRow("stream onto the lock") << streamTo + QStringList{"@set.qvd.lock"} << "" << "set.qvd.lock" << lock
                                          << "set.qvd";
    QTest::addRow("stream onto the rollback journal")
        << streamTo + QStringList{"@set.qvd-journal"} << "" << "set.qvd-journal" << journal << "set.qvd";
    // A write-ahead log reached through a symbolic link is reported with the same journal message
    // as the rollback journal.
    QTest::addRow("export through a link to the write-ahead log")
        << exportTo + QStringList{"@out.qvs"} << "out.qvs>set.qvd-wal" << "out.qvs" << journal << "set.qvd";
    // other.qvd is never opened by the command, yet it is named as the store, so any project file
    // is refused, not only the one in use.
    QTest::addRow("export onto another project file") << exportTo + QStringList{"@other.qvd"} << "" << "other.qvd"
                                                      << file << "other.qvd";
    // The output is a folder. With program id 5, the page "pages/5_1.png" already exists there as
    // a symbolic link to set.qvd, and writing that page must be refused.
    QTest::addRow("pages with a page named as a link to the store")
        << QStringList{"pages", "--program", "#", "--out", "@pages"} << "pages/#_1.png>set.qvd" << "pages/#_1.png"
        << file << "set.qvd";
}

void TestStoreOutputs::cliOutputsNeverReplaceTheStore()
{
    QFETCH(QStringList, command);
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, what);
    QFETCH(QString, store);
    const QString here = m_dir->path() + u'/';
    // "@" becomes the folder path with a trailing slash, so "@set.qvd" becomes "<tmp>/set.qvd".
    // "#" becomes the program id, in both the command and the link fields.
    command.replaceInStrings(QStringLiteral("@"), here).replaceInStrings(QStringLiteral("#"), m_program);
    link.replace(u'#', m_program);
    target.replace(u'#', m_program);

    // A second store, never opened by the command, beside the first.
    QCOMPARE(runCli({"--store", path("other.qvd"), "card", "list"}).status, 0);
    // The folder is made for every row, so the listing of "pages" always has something to compare.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("pages")));
    // "out.bin>set.qvd" splits at '>' into the link out.bin and the target set.qvd, both inside
    // the folder. An empty link gives indexOf -1, so no link is made.
    if (const qsizetype at = link.indexOf(u'>'); at > 0)
        QVERIFY(makeSymlink(path(link.mid(at + 1)), path(link.left(at))));
    if (const qsizetype at = link.indexOf(u'='); at > 0)
        QVERIFY(makeHardLink(path(link.mid(at + 1)), path(link.left(at))));
    // The digests and listings are taken after the links exist, so the links are part of what must
    // stay unchanged.
    const QByteArray data = qvtest::storeDataDigest(path("set.qvd"));
    const QByteArray other = qvtest::fileDigest(path("other.qvd"));
    const QStringList files = listing(m_dir->path());
    const QStringList pages = listing(path("pages"));

    const auto r = runCli(this->store() + command);
    // Every row expects the same exit status, 4, and nothing on standard output.
    QCOMPARE(r.status, 4);
    // For the symbolic link row this reads "<tmp>/out.bin is (or leads to) the quorvex project
    // file <canonical tmp>/set.qvd; nothing was written".
    QVERIFY2(r.err.contains(what.arg(path(target), realPath(store))), qPrintable(r.err));
    QCOMPARE(r.out, QString());

    // Identical listings show that no temporary, partial or renamed file was left, either beside
    // the store or in pages.
    QCOMPARE(listing(m_dir->path()), files);
    QCOMPARE(listing(path("pages")), pages);
    QCOMPARE(qvtest::fileDigest(path("other.qvd")), other);
    // The symbolic link must still be a link, so the refusal did not replace it with a regular
    // file.
    if (link.contains(u'>'))
        QVERIFY(QFileInfo(path(target)).isSymLink());
    verifyStoreWhole(data);
}

void TestStoreOutputs::screenshotIsRefusedOnTheStoreAndOnPipes_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message"); // %1 the target, %2 the store
    QTest::addRow("the store") << "set.qvd"
                               << "%1 is (or leads to) the quorvex project file %2; nothing was written";
    QTest::addRow("a link to the store") << "shot.png"
                                         << "%1 is (or leads to) the quorvex project file %2; nothing was written";
    QTest::addRow("a pipe") << "pipe.png" << "%1 is not a regular file (it is a folder, device or pipe)";
}

void TestStoreOutputs::screenshotIsRefusedOnTheStoreAndOnPipes()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    // Both special files are made for every row: shot.png as a link to the store, and pipe.png as
    // a FIFO with owner-only access.
    QVERIFY(makeSymlink(path("set.qvd"), path("shot.png")));
    QVERIFY(::mkfifo(QFile::encodeName(path("pipe.png")).constData(), 0600) == 0);
    const QByteArray data = qvtest::storeDataDigest(path("set.qvd"));
    const QStringList files = listing(m_dir->path());

    // English messages: the store speaks the language it was made with.
    const auto r = runProgram(bin(QStringLiteral("quorvex")), store() + QStringList{"--grab", path(target)}, 30000,
                              [](QProcess& p) {
                                  // The offscreen platform lets the application start and grab its
                                  // window with no display. The run is given 30000 ms.
                                  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                                  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
                                  p.setProcessEnvironment(env);
                              });
    // The application refuses with the same status, 4, as the CLI.
    QCOMPARE(r.status, 4);
    QVERIFY2(r.err.contains(message.arg(path(target), realPath("set.qvd"))), qPrintable(r.err));
    QCOMPARE(listing(m_dir->path()), files);
    // The link is left as it was and is not replaced by an image file.
    QVERIFY(QFileInfo(path("shot.png")).isSymLink());
    verifyStoreWhole(data);
}

void TestStoreOutputs::screenshotIsWrittenInTheFormatItsNameAsks()
{
    const auto r = runProgram(bin(QStringLiteral("quorvex")), store() + QStringList{"--grab", path("shot.jpg")},
                              30000, [](QProcess& p) {
                                  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                                  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
                                  p.setProcessEnvironment(env);
                              });
    // On failure, the status and standard error are shown together.
    QVERIFY2(r.status == 0, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QFile shot(path("shot.jpg"));
    QVERIFY(shot.open(QIODevice::ReadOnly));
    // FF D8 FF is the JPEG start-of-image marker followed by the next marker's prefix, so the
    // ".jpg" name produced JPEG bytes.
    QVERIFY(shot.read(3) == QByteArray("\xFF\xD8\xFF"));
    QVERIFY(!QImage(path("shot.jpg")).isNull());
}

void TestStoreOutputs::cardDumpNeverReplacesAStore_data()
{
    QTest::addColumn<QString>("name"); // "#" the program's slot
    QTest::addColumn<bool>("hardLink");
    QTest::addRow("state file as a symbolic link") << "state.json" << false;
    // The card has no store open: it knows the file for one by its header, under the name it has.
    QTest::addRow("page file as a hard link") << "slot-#.png" << true;
}

void TestStoreOutputs::cardDumpNeverReplacesAStore()
{
    QFETCH(QString, name);
    QFETCH(bool, hardLink);
    // The slot is padded to three digits, so slot 7 gives "slot-007.png".
    name.replace(u'#', QStringLiteral("%1").arg(m_slot, 3, 10, QChar(u'0')));
    // The card starts with the program from an export file, so its dump has a page to write too.
    QCOMPARE(runCli(store() + QStringList{"export", "--card", "1", "--out", path("tobedisp.qvs")}).status, 0);
    // The dump goes into a folder of its own, so afterwards its listing can be compared exactly.
    const QString dump = path(QStringLiteral("dump"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dump")));
    const QString named = QDir(dump).filePath(name);
    // The file the dump would write is made beforehand as a link to the store.
    QVERIFY(hardLink ? makeHardLink(path("set.qvd"), named) : makeSymlink(path("set.qvd"), named));
    // A hard link has no target to follow, so the message names the dump's own file. A symbolic
    // link is named by the store it resolves to.
    const QString storeNamed = hardLink ? realPath("dump/" + name) : realPath("set.qvd");
    // A byte digest of the whole file is taken as well, because the card never opens the store and
    // so must not change even one byte of it.
    const QByteArray bytes = qvtest::fileDigest(path("set.qvd"));
    const QByteArray data = qvtest::storeDataDigest(path("set.qvd"));

    QProcess card;
    card.start(bin(QStringLiteral("quorvex-card")),
               {"--pty", "--load-export", path("tobedisp.qvs"), "--dump", dump});
    // Waiting for the first output means the card is up before it is told to stop. The dump is
    // attempted as it shuts down, which is why "dump failed" is expected on standard error.
    QVERIFY(card.waitForStarted(5000) && card.waitForReadyRead(10000));
    card.terminate();
    QVERIFY(card.waitForFinished(10000));
    QCOMPARE(card.exitStatus(), QProcess::NormalExit);
    // A normal exit with code 4 means the card handled the terminate request itself and reported
    // the refused dump through its exit code.
    QCOMPARE(card.exitCode(), 4);
    const QString err = QString::fromLocal8Bit(card.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("dump failed: %1 is (or leads to) the quorvex project file %2; nothing was "
                                         "written")
                              .arg(named, storeNamed)),
             qPrintable(err));

    // Nothing of the dump was written, and the store, never opened by the card, is byte for byte
    // what it was.
    QCOMPARE(listing(dump), QStringList{name});
    // Only the pre-made link remains in the dump folder.
    QCOMPARE(qvtest::fileDigest(path("set.qvd")), bytes);
    verifyStoreWhole(data);
}

QTEST_GUILESS_MAIN(TestStoreOutputs)
#include "test_storeoutputs.moc"
