#include "editors/documentformat.h"
#include "editors/htmlimport.h"
#include "editors/pagelayout.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <sys/stat.h>

using qv::FileProblem;
using qv::HtmlImport;

class TestHtmlImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void picturesComeOnlyThroughTheFileChecks();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousFolder;
};

void TestHtmlImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_previousFolder = QDir::currentPath();
}

void TestHtmlImport::cleanup()
{
    QDir::setCurrent(m_previousFolder);
}

void TestHtmlImport::picturesComeOnlyThroughTheFileChecks()
{
    QVERIFY(::mkfifo(QFile::encodeName(path("bait.png")).constData(), 0600) == 0);
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    QVERIFY(green.save(path("pic.png")));
    // One pixel of yellow, inline.
    QImage yellow(1, 1, QImage::Format_RGB32);
    yellow.fill(QColor(255, 255, 0));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        yellow.save(&buffer, "PNG");
    }
    write(QStringLiteral("page.html"),
          R"(<p><img src="bait.png" width="8" height="8"></p><p><img src="/dev/zero"><img src="https://example.com/x.png"></p>)"
          R"(<p><img src="pic.png"></p><p><img src="data:image/png;base64,)" +
              png.toBase64() + R"("></p>)");

    QTextDocument doc;
    const HtmlImport result = qv::ImportHtmlFile(path("page.html"), &doc);
    QVERIFY(result.ok());
    QCOMPARE(result.skipped.size(), 3);
    QCOMPARE(result.skipped.at(0).kind, FileProblem::NotRegular);
    QCOMPARE(result.skipped.at(0).path, path("bait.png"));
    QCOMPARE(result.skipped.at(1).kind, FileProblem::NotRegular);
    QCOMPARE(result.skipped.at(2).kind, FileProblem::NotLocal);

    // The pictures that were read travel inside the document, not as names of files.
    const QImage stored = doc.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png"))).value<QImage>();
    QCOMPARE(stored.convertToFormat(QImage::Format_RGB32), green);

    // Were a picture left out looked for by name when the page is laid out, it would now find a
    // real one in the working folder: the page must stay dark where it stands.
    QVERIFY(QFile::remove(path("bait.png")));
    QVERIFY(green.save(path("bait.png")));
    QDir::setCurrent(m_dir->path());
    const QList<QImage> pages = qv::RenderPages(doc, qv::PageSettings{64, 8}, qv::OffsetRule::EachPage);
    QCOMPARE(pages.size(), 4); // the left-out pictures keep their lines; the inline one is read
    QCOMPARE(pages.at(0).pixelColor(4, 4), QColor(Qt::black));
    QCOMPARE(pages.at(2).pixelColor(4, 4), QColor(0, 255, 0));
    bool yellowLit = false;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 8; ++y)
            yellowLit = yellowLit || pages.at(3).pixelColor(x, y) == QColor(255, 255, 0);
    QVERIFY(yellowLit);
}

QTEST_MAIN(TestHtmlImport)
#include "test_htmlimport.moc"
