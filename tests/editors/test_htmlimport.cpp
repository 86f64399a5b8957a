/*
 * Tests the web-page import and the nesting limits that guard it and stored documents.
 * ImportHtmlFile reads a page into a QTextDocument and skips any referenced file that is not a
 * regular local file, reporting each skip as a FileProblem. The pictures it does read are stored
 * inside the document as resources. HtmlNesting measures how deep the elements a page leaves open
 * go, so an over-deep page is refused before Qt parses it. TableNesting measures nested tables,
 * which both the import and LoadDocument refuse past the same depth. Every test writes its pages
 * into a fresh temporary folder.
 */
#include "editors/documentformat.h"
#include "editors/htmlimport.h"
#include "editors/nesting.h"
#include "editors/pagelayout.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <sys/stat.h>

using qv::FileProblem;
using qv::HtmlImport;

// init and cleanup run around every test: each test gets a new temporary folder, and the working
// folder is put back afterwards because one test changes it.
class TestHtmlImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void filesAPageNamesComeOnlyThroughTheFileChecks();
    void deepTablesAreRefusedOnImportAndOnLoad_data();
    void deepTablesAreRefusedOnImportAndOnLoad();
    void htmlNestingFollowsWhatPagesLeaveOpen_data();
    void htmlNestingFollowsWhatPagesLeaveOpen();
    void deeplyNestedPagesAreRefusedBeforeParsing();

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
    // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder, so no
    // test sees another's files.
    m_dir = std::make_unique<QTemporaryDir>();
    m_previousFolder = QDir::currentPath();
}

void TestHtmlImport::cleanup()
{
    // Restores the working folder, which filesAPageNamesComeOnlyThroughTheFileChecks moves into
    // the temporary folder.
    QDir::setCurrent(m_previousFolder);
}

void TestHtmlImport::filesAPageNamesComeOnlyThroughTheFileChecks()
{
    // Named pipes carry a picture's and the stylesheet's names. Opening one for reading blocks
    // until a writer appears, so the import must turn them away by checking the file type before
    // it reads.
    QVERIFY(::mkfifo(QFile::encodeName(path("bait.png")).constData(), 0600) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(path("style.css")).constData(), 0600) == 0);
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
    write(
        QStringLiteral("page.html"),
        R"(<html><head><link rel="stylesheet" type="text/css" href="style.css"></head><body>)"
        R"(<p><img src="bait.png" width="8" height="8"></p><p><img src="/dev/zero"><img src="https://x.org/x.png"></p>)"
        R"(<p><img src="pic.png"></p><p><img src="data:image/png;base64,)" +
            png.toBase64() + R"("></p></body></html>)");

    QTextDocument doc;
    const HtmlImport result = qv::ImportHtmlFile(path("page.html"), &doc);
    QVERIFY(result.ok());
    QStringList skipped;
    for (const FileProblem& p : result.skipped)
        skipped << qv::DescribeFileProblem(p, 3);
    QCOMPARE(
        skipped,
        (QStringList{path("style.css") + " is not a regular file (it is a folder, device or pipe); it was not read",
                     path("bait.png") + " is not a regular file (it is a folder, device or pipe); it was not read",
                     "/dev/zero is not a regular file (it is a folder, device or pipe); it was not read",
                     "https://x.org/x.png is not a local file; it was not read"}));

    // The pictures that were read travel inside the document, not as names of files.
    const QImage stored = doc.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png"))).value<QImage>();
    // The picture is converted first because the stored resource need not keep the format the file
    // was saved in.
    QCOMPARE(stored.convertToFormat(QImage::Format_RGB32), green);

    // Were a picture left out looked for by name when the page is laid out, it would now find a
    // real one in the working folder: the page must stay dark where it stands.
    QVERIFY(QFile::remove(path("bait.png")));
    QVERIFY(green.save(path("bait.png")));
    QDir::setCurrent(m_dir->path());
    const QList<QImage> pages = qv::RenderPages(doc, qv::PageSettings{64, 8}, qv::OffsetRule::EachPage);
    QCOMPARE(pages.size(), 4); // the left-out pictures keep their lines; the inline one is read
    // Page 0 holds the bait paragraph's 8 × 8 slot and must stay black; page 2 shows pic.png in
    // green.
    QCOMPARE(pages.at(0).pixelColor(4, 4), QColor(Qt::black));
    QCOMPARE(pages.at(2).pixelColor(4, 4), QColor(0, 255, 0));
    bool yellowLit = false;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 8; ++y)
            yellowLit = yellowLit || pages.at(3).pixelColor(x, y) == QColor(255, 255, 0);
    QVERIFY(yellowLit);
}

void TestHtmlImport::deepTablesAreRefusedOnImportAndOnLoad_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("accepted");
    // Eight nested tables is the deepest accepted; nine is the first refused.
    QTest::addRow("8 tables deep") << 8 << true;
    QTest::addRow("9 tables deep") << 9 << false;
    QTest::addRow("20 tables deep") << 20 << false;
}

void TestHtmlImport::deepTablesAreRefusedOnImportAndOnLoad()
{
    QFETCH(int, depth);
    QFETCH(bool, accepted);

    // Import: tables one inside the other in a web page.
    write(QStringLiteral("tables.html"),
          QByteArray("<table><tr><td>").repeated(depth) + "里" + QByteArray("</td></tr></table>").repeated(depth));
    QTextDocument imported;
    imported.setPlainText(QStringLiteral("keep me"));
    const HtmlImport result = qv::ImportHtmlFile(path("tables.html"), &imported);
    QCOMPARE(result.ok(), accepted);
    if (accepted) {
        QCOMPARE(qv::TableNesting(imported), depth);
        // An accepted import must also lay out into at least one page.
        QVERIFY(qv::CountPages(imported, qv::PageSettings{64, 16}) > 0);
    } else {
        QCOMPARE(result.status, HtmlImport::TablesTooDeep);
        QCOMPARE(imported.toPlainText(), QStringLiteral("keep me"));
        // The import's description is the same text LoadDocument returns below, so both paths
        // report the limit alike.
        QCOMPARE(qv::DescribeHtmlImport(result, 3), qv::TablesTooDeepText(3));
    }

    // Load: the same tables in a stored document, built without laying it out.
    QTextDocument built;
    qv::ApplyEditorDefaults(&built);
    QTextCursor c(&built);
    for (int level = 0; level < depth; ++level)
        c = c.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition();
    c.insertText(QStringLiteral("里"));
    QCOMPARE(qv::TableNesting(built), depth);
    QTextDocument loaded;
    loaded.setPlainText(QStringLiteral("keep me"));
    QString error;
    QCOMPARE(qv::LoadDocument(qv::SaveDocument(built), &loaded, &error), accepted);
    if (accepted) {
        QCOMPARE(qv::TableNesting(loaded), depth);
    } else {
        QCOMPARE(error, qv::TablesTooDeepText(3));
        QCOMPARE(loaded.toPlainText(), QStringLiteral("keep me"));
    }
}

void TestHtmlImport::htmlNestingFollowsWhatPagesLeaveOpen_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("depth");
    QTest::addRow("nested") << "<b><i><u>x</u></i></b>" << 3;
    QTest::addRow("closed siblings") << "<p>a</p><p>b</p><div>c</div>" << 1;
    // Each <p> closes the one before it, so 3000 of them stay at depth 1.
    QTest::addRow("paragraphs left open") << QString(QStringLiteral("<p>a")).repeated(3000) << 1;
    // A new paragraph closes the earlier one together with the bold left open in it, so only one p
    // and one b are ever open at once.
    QTest::addRow("paragraphs with open bold") << QString(QStringLiteral("<p><b>a")).repeated(3000) << 2;
    QTest::addRow("list items left open")
        << QStringLiteral("<ul>") + QString(QStringLiteral("<li>a")).repeated(3000) << 2;
    // A new <td> or <tr> closes the open cell, so the deepest point is table, tr, td, p: 4.
    QTest::addRow("cells left open") << QStringLiteral("<table>") +
                                            QString(QStringLiteral("<tr><td>a<td><p>b")).repeated(1000)
                                     << 4;
    // The first p stays open around the table, and inside the cell the second <p> closes only the
    // first one there: p, table, tr, td, p gives 5.
    QTest::addRow("paragraph in a cell stays") << "<p>a<table><tr><td><p>b<p>c</table>" << 5;
    // Void elements and self-closed tags open nothing.
    QTest::addRow("empty elements") << QString(QStringLiteral("<br><img src=\"x.png\"><hr/><span/>")).repeated(5000)
                                    << 0;
    QTest::addRow("comment") << "<!-- <b><b><b> -->x" << 0;
    QTest::addRow("less-than in text") << "a < b, <3, << >" << 0;
    // Tag names are compared without regard to case, so both opening tags count and the deepest
    // point is 2.
    QTest::addRow("any case") << "<B><b>x</B>y</b>" << 2;
    // Twenty levels of table, tr and td: 20 × 3 = 60.
    QTest::addRow("20 tables") << QString(QStringLiteral("<table><tr><td>")).repeated(20) << 60;
    // Counting stops one past kMaxHtmlNesting instead of going on to 5000.
    QTest::addRow("counting stops past the limit")
        << QString(QStringLiteral("<b>")).repeated(5000) << qv::kMaxHtmlNesting + 1;
}

void TestHtmlImport::htmlNestingFollowsWhatPagesLeaveOpen()
{
    QFETCH(QString, html);
    QFETCH(int, depth);
    QCOMPARE(qv::HtmlNesting(html), depth);
}

void TestHtmlImport::deeplyNestedPagesAreRefusedBeforeParsing()
{
    // Qt's parser would take seconds over this page; it never gets it.
    write(QStringLiteral("deep.html"), QByteArray("<b>").repeated(40000) + "x");
    QTextDocument doc;
    const HtmlImport result = qv::ImportHtmlFile(path("deep.html"), &doc);
    QCOMPARE(result.status, HtmlImport::ElementsTooDeep);
    QVERIFY(qv::DescribeHtmlImport(result, 1).contains(QStringLiteral("嵌套超过 1000 层")));

    // Exactly kMaxHtmlNesting levels is accepted, so the limit itself is allowed.
    write(QStringLiteral("fine.html"), QByteArray("<b>").repeated(qv::kMaxHtmlNesting) + "x");
    QVERIFY(qv::ImportHtmlFile(path("fine.html"), &doc).ok());
}

QTEST_MAIN(TestHtmlImport)
#include "test_htmlimport.moc"
