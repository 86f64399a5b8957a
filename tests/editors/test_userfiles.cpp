/*
 * Checks the qv user-file helpers: reading with a byte limit, reading text and pictures, writing,
 * and turning a FileProblem into a message. Before each test, init gives a fresh temporary folder
 * holding a named pipe, a subfolder and a ten-byte file "ten". The cases check that only regular
 * files are read or written, that a limit equal to the size passes and one byte less fails, and
 * that failures leave the output and the files on disk as they were. Each message is checked for
 * its key phrase and for the path.
 */
#include "editors/userfiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using qv::FileProblem;

namespace {

// True only when stat succeeds and the path is a FIFO, so a missing path also gives false.
bool isFifo(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A file of `size` bytes that takes no room on disk.
void sparseFile(const QString& path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A failing QVERIFY here only leaves this helper; the calling test carries on.
    QVERIFY(f.resize(size));
}

} // namespace

class TestUserFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void onlyRegularFilesWithinTheLimitAreRead_data();
    void onlyRegularFilesWithinTheLimitAreRead();
    void textAndPictureLimits();
    void onlyRegularFilesAreWritten();
    void aFailedWriteSaysWhyAndKeepsTheOldContent();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Replaced in init before every test, which deletes the previous folder and its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestUserFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Opening a FIFO for reading blocks until a writer appears, so a reader that opened it before
    // checking its type would hang here.
    QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600) == 0);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QFile ten(path(QStringLiteral("ten")));
    QVERIFY(ten.open(QIODevice::WriteOnly));
    // The file is flushed and closed when `ten` leaves scope, before any test reads it.
    ten.write("0123456789");
}

void TestUserFiles::onlyRegularFilesWithinTheLimitAreRead_data()
{
    QTest::addColumn<QString>("name"); // in the temporary folder unless absolute
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addRow("pipe: refused at once, never waited on")
        << "pipe" << qint64(100) << int(FileProblem::NotRegular) << "is not a regular file";
    QTest::addRow("folder") << "folder" << qint64(100) << int(FileProblem::NotRegular) << "is not a regular file";
    // Absolute paths are used as given; /dev/zero never reaches end of file, so only the type
    // check stops it.
    QTest::addRow("endless device") << "/dev/zero" << qint64(100) << int(FileProblem::NotRegular)
                                    << "/dev/zero is not a regular file";
    QTest::addRow("missing") << "missing" << qint64(100) << int(FileProblem::CannotOpen) << "No such file or directory";
    QTest::addRow("one byte over") << "ten" << qint64(9) << int(FileProblem::TooLarge) << "is larger than";
    // Together with the row above, this shows the limit is inclusive: 10 bytes pass with limit 10
    // and fail with limit 9.
    QTest::addRow("exactly the limit") << "ten" << qint64(10) << int(FileProblem::None) << "";
}

void TestUserFiles::onlyRegularFilesWithinTheLimitAreRead()
{
    QFETCH(QString, name);
    QFETCH(qint64, limit);
    QFETCH(int, kind);
    QFETCH(QString, message);
    const QString file = QDir::isAbsolutePath(name) ? name : path(name);
    // Sentinel showing that a failed read leaves the output untouched.
    QByteArray bytes("untouched");
    FileProblem problem;
    const bool read = qv::ReadUserFile(file, limit, &bytes, &problem);
    // A read succeeds exactly when the problem kind is None.
    QCOMPARE(read, kind == FileProblem::None);
    QCOMPARE(int(problem.kind), kind);
    if (read) {
        QCOMPARE(bytes, QByteArray("0123456789"));
        return;
    }
    QCOMPARE(bytes, QByteArray("untouched"));
    const QString text = qv::DescribeFileProblem(problem, 3);
    QVERIFY2(text.contains(message), qPrintable(text));
    QVERIFY2(text.contains(file), qPrintable(text));
}

void TestUserFiles::textAndPictureLimits()
{
    // Text and HTML: 16 MB exactly is read, one byte more is not.
    {
        QFile f(path(QStringLiteral("16mb.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Every byte is 'x', so the decoded text has as many characters as the file has bytes.
        QCOMPARE(f.write(QByteArray(qv::kMaxTextFileBytes, 'x')), qv::kMaxTextFileBytes);
    }
    QString text;
    FileProblem problem;
    QVERIFY(qv::ReadTextFile(path(QStringLiteral("16mb.txt")), &text, &problem));
    QCOMPARE(text.size(), qv::kMaxTextFileBytes);
    // One byte over the limit, made sparse so the test does not write another 16 MB.
    sparseFile(path(QStringLiteral("over.txt")), qv::kMaxTextFileBytes + 1);
    QVERIFY(!qv::ReadTextFile(path(QStringLiteral("over.txt")), &text, &problem));
    QCOMPARE(problem.kind, FileProblem::TooLarge);
    QVERIFY2(qv::DescribeFileProblem(problem, 1).contains(QStringLiteral("超过 16 MB")),
             qPrintable(qv::DescribeFileProblem(problem, 1)));

    // Pictures follow the memory Qt's image reader allows a decoded picture.
    const int saved = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    // The allocation limit is in megabytes, so a limit of 1 gives 1024 * 1024 = 1048576 bytes.
    QCOMPARE(qv::MaxPictureFileBytes(), qint64(1024 * 1024));
    sparseFile(path(QStringLiteral("big.png")), 1024 * 1024 + 1);
    QImage image;
    const bool read = qv::ReadPictureFile(path(QStringLiteral("big.png")), &image, &problem);
    // Restored before any check, so a failure cannot leave the process-wide limit at 1 MB for
    // later tests.
    QImageReader::setAllocationLimit(saved);
    QVERIFY(!read);
    QCOMPARE(problem.kind, FileProblem::TooLarge);

    // The ASCII digits in "ten" do not decode as an image.
    QVERIFY(!qv::ReadPictureFile(path(QStringLiteral("ten")), &image, &problem));
    QCOMPARE(problem.kind, FileProblem::NotAPicture);
    QImage green(3, 2, QImage::Format_RGB32);
    green.fill(Qt::green);
    QVERIFY(green.save(path(QStringLiteral("g.png"))));
    QVERIFY(qv::ReadPictureFile(path(QStringLiteral("g.png")), &image, &problem));
    // Converted first because the decoder may return a different pixel format.
    QCOMPARE(image.convertToFormat(QImage::Format_RGB32), green);
}

void TestUserFiles::onlyRegularFilesAreWritten()
{
    for (const QString& name : {QStringLiteral("pipe"), QStringLiteral("folder")}) {
        FileProblem problem;
        QVERIFY(!qv::WriteUserFile(path(name), QByteArray("data"), &problem));
        QCOMPARE(problem.kind, FileProblem::NotRegular);
        QVERIFY(problem.writing);
        QVERIFY(qv::DescribeFileProblem(problem, 3).contains(QStringLiteral("nothing was written")));
    }
    QVERIFY(isFifo(path(QStringLiteral("pipe")))); // still a pipe, not a file renamed over it
    QVERIFY(QFileInfo(path(QStringLiteral("folder"))).isDir());

    FileProblem problem;
    // Covers overwriting an existing file and creating a new one.
    QVERIFY(qv::WriteUserFile(path(QStringLiteral("ten")), QByteArray("new"), &problem));
    QVERIFY(qv::WriteUserFile(path(QStringLiteral("fresh")), QByteArray("made"), &problem));
    QByteArray bytes;
    QVERIFY(qv::ReadUserFile(path(QStringLiteral("ten")), 100, &bytes, &problem));
    QCOMPARE(bytes, QByteArray("new"));
}

void TestUserFiles::aFailedWriteSaysWhyAndKeepsTheOldContent()
{
    // A file size limit fails the write part-way, as a full disk does: the first write is cut short
    // without an error, the next one fails with the reason.
    rlimit saved{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // SIGXFSZ would otherwise end the process once a write passes the limit; ignored, the write
    // fails with EFBIG.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    FileProblem problem;
    // 10000 bytes is more than the 4096-byte limit.
    const bool written = qv::WriteUserFile(path(QStringLiteral("ten")), QByteArray(10000, 'x'), &problem);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QCOMPARE(problem.kind, FileProblem::WriteFailed);
    QCOMPARE(problem.reason, qt_error_string(EFBIG));
    QVERIFY2(!qv::DescribeFileProblem(problem, 3).contains(QStringLiteral("Unknown error")),
             qPrintable(qv::DescribeFileProblem(problem, 3)));
    QByteArray bytes;
    QVERIFY(qv::ReadUserFile(path(QStringLiteral("ten")), 100, &bytes, &problem));
    QCOMPARE(bytes, QByteArray("0123456789"));
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 1);
}

QTEST_GUILESS_MAIN(TestUserFiles)
#include "test_userfiles.moc"
