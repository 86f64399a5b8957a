// Files the operator names to quorvex-cli: what it writes and what it reads.
#include "support/clirunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using qvtest::runCli;

namespace {

// Uses stat, which follows symbolic links, and is true only when the call succeeds and the mode is
// a FIFO, so a path that is gone gives false; the tests use it to check that a refused command
// left the named pipe in place.
bool isFifo(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

// init gives each test function, and each data row, a temporary folder of its own that holds the
// store and every file named. A test therefore begins with no cards or programs and adds the card
// it needs.
class TestCliFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void outputsAreWrittenOnlyOverRegularFiles();
    void aFailedWriteNamesItsReason();
    void inputsAreReadOnlyFromRegularFilesWithinLimits_data();
    void inputsAreReadOnlyFromRegularFilesWithinLimits();
    void picturesThatCannotBeReadAreLeftOut();

private:
    QStringList store() const { return {QStringLiteral("--store"), path(QStringLiteral("set.qvd"))}; }
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // QVERIFY returns only from makeFifo on failure, so the calling test goes on and then fails on
    // the missing pipe; mode 0600 is owner read and write.
    void makeFifo(const QString& name) { QVERIFY(::mkfifo(QFile::encodeName(path(name)).constData(), 0600) == 0); }
    // A card with one rich-text program of one page; returns the program id.
    QString richProgram()
    {
        // The result is not checked; the program add below relies on this card getting id 1 in the
        // fresh store.
        runCli(store() + QStringList{"card", "add", "--name", "A", "--width", "64", "--height", "16"});
        QFile html(path(QStringLiteral("p.html")));
        if (!html.open(QIODevice::WriteOnly))
            return {};
        html.write("<p>OK</p>");
        html.close();
        const auto r = runCli(store() + QStringList{"program", "add-rich", "--card", "1", "--html", path("p.html")});
        // The program id is the first tab-separated field of the add's output; a failed add leaves
        // out empty, so the caller's isEmpty check catches it.
        return r.out.section(u'\t', 0, 0);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliFiles::init()
{
    // Replacing the pointer deletes the previous folder with everything the last case left in it.
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestCliFiles::outputsAreWrittenOnlyOverRegularFiles()
{
    const QString id = richProgram();
    QVERIFY(!id.isEmpty());
    makeFifo(QStringLiteral("pipe"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));

    // A FIFO and a directory are each refused with status 4 and a message naming the path, and
    // nothing is printed on stdout.
    for (const QString& target : {path("pipe"), path("folder")}) {
        const auto r = runCli(store() + QStringList{"stream", "--program", id, "--out", target});
        QCOMPARE(r.status, 4);
        QVERIFY2(r.err.contains(target + QStringLiteral(" is not a regular file")), qPrintable(r.err));
        QCOMPARE(r.out, QString()); // no blocks reported for a stream that was not written
    }
    // After both refusals the pipe is still a pipe and the folder still a folder: neither was
    // removed or replaced by a regular file.
    QVERIFY(isFifo(path("pipe")));
    QVERIFY(QFileInfo(path("folder")).isDir());

    // Each page file of `pages` meets the same rule.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("pages")));
    // The first page is written as "<id>_1.png" in the folder named, so a FIFO under exactly that
    // name stands in the way of that write.
    makeFifo(QStringLiteral("pages/") + id + QStringLiteral("_1.png"));
    auto r = runCli(store() + QStringList{"pages", "--program", id, "--out", path("pages")});
    QCOMPARE(r.status, 4);
    QVERIFY2(r.err.contains(QStringLiteral("is not a regular file")), qPrintable(r.err));
    QVERIFY(isFifo(path("pages/") + id + QStringLiteral("_1.png")));

    // Regular files are replaced as before.
    r = runCli(store() + QStringList{"stream", "--program", id, "--out", path("s.bin")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("0\t1\t1\t161\n"));
    // 16384 bytes is the 16 KiB stream that aFailedWriteNamesItsReason cuts off at 4 KiB.
    QCOMPARE(QFileInfo(path("s.bin")).size(), 16384);
}

void TestCliFiles::aFailedWriteNamesItsReason()
{
    const QString id = richProgram();
    QVERIFY(!id.isEmpty());
    // The child may write files of 4 KiB only: the 16 KiB stream fails part-way, as on a full disk.
    const auto limited = [](QProcess& p) {
        // Runs in the child between fork and exec. With SIGXFSZ ignored, a write past the limit
        // fails with EFBIG ("File too large") instead of the signal ending the process; only the
        // soft limit is lowered, and the hard limit read by getrlimit is kept.
        p.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small{};
            ::getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 4096;
            ::setrlimit(RLIMIT_FSIZE, &small);
        });
    };
    // The limit is set through the callback, so it holds for the CLI's process only and not for
    // the test itself.
    const auto r = runCli(store() + QStringList{"stream", "--program", id, "--out", path("s.bin")}, 60000, limited);
    QCOMPARE(r.status, 4);
    QVERIFY2(r.err.contains(QStringLiteral("cannot write ") + path("s.bin") + QStringLiteral(": File too large")),
             qPrintable(r.err));
    // The partly written stream must not be left behind under the target name.
    QVERIFY(!QFileInfo::exists(path("s.bin")));
}

void TestCliFiles::inputsAreReadOnlyFromRegularFilesWithinLimits_data()
{
    // Every "@" in args and in message becomes the case folder's path with a trailing slash, so
    // "@pipe" becomes that folder's pipe; "/dev/zero" contains no "@" and stays as it is.
    QTest::addColumn<QStringList>("args"); // "@name" stands for a file in the temporary folder
    QTest::addColumn<QString>("message");
    const QStringList text = {"program", "add-text", "--card", "1", "--text-file"};
    const QStringList html = {"program", "add-rich", "--card", "1", "--html"};
    QTest::addRow("text from a pipe") << text + QStringList{"@pipe"} << "@pipe is not a regular file";
    QTest::addRow("text from /dev/zero") << text + QStringList{"/dev/zero"} << "/dev/zero is not a regular file";
    // big.txt is 16 * 1024 * 1024 + 1 = 16777217 bytes, one byte past the limit.
    QTest::addRow("text over 16 MB") << text + QStringList{"@big.txt"} << "@big.txt is larger than 16 MB";
    QTest::addRow("HTML from a pipe") << html + QStringList{"@pipe"} << "@pipe is not a regular file";
    QTest::addRow("HTML from /dev/zero") << html + QStringList{"/dev/zero"} << "/dev/zero is not a regular file";
    QTest::addRow("HTML over 16 MB") << html + QStringList{"@big.txt"} << "@big.txt is larger than 16 MB";
    QTest::addRow("store from a pipe") << QStringList{"--store", "@pipe", "card", "list"}
                                       << "@pipe” is not a quorvex project file; the file was left unchanged. (not "
                                          "a regular file)";
    QTest::addRow("picture from a pipe") << QStringList{"dots", "--width",     "8", "--height",
                                                        "8",    "--threshold", "9", "@pipe"}
                                         << "@pipe is not a regular file";
}

void TestCliFiles::inputsAreReadOnlyFromRegularFilesWithinLimits()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // Each row sets up the card, the pipe and big.txt, whichever of them its arguments name.
    runCli(store() + QStringList{"card", "add", "--name", "A", "--width", "64", "--height", "16"});
    makeFifo(QStringLiteral("pipe"));
    QFile big(path("big.txt"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(16 * 1024 * 1024 + 1));
    big.close();
    const QString here = m_dir->path() + u'/';
    args.replaceInStrings(QStringLiteral("@"), here);
    message.replace(u'@', here);

    const auto r = runCli(store() + args);
    QCOMPARE(r.status, 4);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Whichever input was refused, card 1 ends with no program, and the list prints nothing.
    QCOMPARE(runCli(store() + QStringList{"program", "list", "--card", "1"}).out, QString());
}

void TestCliFiles::picturesThatCannotBeReadAreLeftOut()
{
    runCli(store() + QStringList{"card", "add", "--name", "A", "--width", "64", "--height", "16"});
    makeFifo(QStringLiteral("pipe.png"));
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    QVERIFY(green.save(path("pic.png")));
    QFile html(path(QStringLiteral("p.html")));
    QVERIFY(html.open(QIODevice::WriteOnly));
    // Three pictures: the FIFO, a device that never ends, and a readable 8 x 8 green PNG.
    html.write(R"(<p><img src="pipe.png"><img src="/dev/zero"><img src="pic.png"></p>)");
    html.close();

    auto r = runCli(store() + QStringList{"program", "add-rich", "--card", "1", "--html", path("p.html")}, 20000);
    // The add still succeeds with status 0; each unreadable picture is only reported on stderr and
    // left out.
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.contains(path("pipe.png") + QStringLiteral(" is not a regular file")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("/dev/zero is not a regular file")), qPrintable(r.err));
    const QString id = r.out.section(u'\t', 0, 0);

    // Laid out from the folder that holds the pipe: the pictures left out are never looked for
    // there by name (that would block), and the one that was read travels inside the document.
    const auto inFolder = [this](QProcess& p) { p.setWorkingDirectory(m_dir->path()); };
    r = runCli(store() + QStringList{"pages", "--program", id, "--out", path("pages")}, 20000, inFolder);
    QCOMPARE(r.status, 0);
    const QImage page(path("pages/") + id + QStringLiteral("_1.png"));
    QVERIFY(!page.isNull());
    // Scans row 4 across the whole page width for a pixel of exactly the picture's green; finding
    // one shows that the picture which was read got drawn.
    bool lit = false;
    for (int x = 0; x < page.width() && !lit; ++x)
        lit = page.pixelColor(x, 4) == QColor(0, 255, 0);
    QVERIFY(lit);
}

QTEST_GUILESS_MAIN(TestCliFiles)
#include "test_cli_files.moc"
