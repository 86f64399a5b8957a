/*
 * Runs the command-line tool through runCli against one project store per test, then checks its
 * exit status, its tab-separated stdout and its stderr messages, and reopens the store with
 * ProjectStore::Open to read back the rows the CLI wrote. Every test first adds a card, because
 * programs are added with --card and the card id that "card add" prints. Rich documents the CLI
 * itself would refuse are written straight into the store by storeRich, so that "stream" and
 * "pages" meet them when building for the card. The tests release any open store handle, through
 * reset or the end of a scope, before running the CLI again. The statuses checked are 0 when a
 * command succeeds, 2 for an entry of "?" or an unknown program id, 3 for refused content or
 * sizes, and 4 for unreadable input.
 */
#include "editors/documentformat.h"
#include "support/clirunner.h"
#include "support/storefixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <set>

using qvtest::runCli;

// Each test slot gets a fresh temporary directory from init, so set.qvd and every written file
// start empty and no test sees another's cards or programs.
class TestCliEncode : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void addTextWritesTheEditorsRow();
    void addTextSaysWhereALongTextIsCut();
    void addRichStoresPagesAndStreams();
    void pagesShowOnlyTheCardsColours_data();
    void pagesShowOnlyTheCardsColours();
    void picturesKeepTheirPixels();
    void singleLineAndFullCardAreRefused();
    void dotsPrintsPlanes();
    void streamOfABrokenDocumentFails();
    void tablesTwentyDeepAreRefused();

private:
    // Prefixed to every store command, so all CLI calls and every ProjectStore::Open in one test
    // share the same set.qvd.
    QStringList store() const { return {QStringLiteral("--store"), path(QStringLiteral("set.qvd"))}; }
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Returns the id that "card add" prints, trimmed of its newline and kept as text so it can be
    // passed straight to --card.
    QString addCard(int w, int h, const QString& name = QStringLiteral("A"))
    {
        const auto r = runCli(store() + QStringList{"card", "add", "--name", name, "--width", QString::number(w),
                                                    "--height", QString::number(h)});
        return r.out.trimmed();
    }
    // A rich-text program with `content` as its document, stored as something other than quorvex might.
    int storeRich(const QString& card, const QByteArray& content, int threshold = qv::ProgramRow{}.threshold)
    {
        // Goes around the CLI's own checks: the row is inserted as a rich-text, pages-file program
        // with `content` taken as it is. The default threshold comes from a default-constructed
        // ProgramRow, and the id that insertProgram returns becomes the program id used with
        // --program.
        qv::StoreError error;
        auto s = qv::ProjectStore::Open(path("set.qvd"), &error);
        qv::ProgramRow p;
        p.cardId = card.toInt();
        p.type = qv::RichTextProgram;
        p.filetype = qv::PagesFile;
        p.threshold = threshold;
        p.content = content;
        return s->insertProgram(p, qv::ProgramColumns::RichText);
    }
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        // QVERIFY returns only from this helper when the open fails, so the calling test carries
        // on; a missing file then shows up in the CLI call that reads it.
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliEncode::init()
{
    // Assigning a new directory destroys the previous QTemporaryDir, which removes that test's
    // files together with its store.
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestCliEncode::addTextWritesTheEditorsRow()
{
    const QString card = addCard(64, 16);
    auto r = runCli(store() + QStringList{"program", "add-text", "--card", card, "--text", "欢迎AB"});
    QCOMPARE(r.status, 0);
    // add-text prints "id<TAB>slot"; the id is used below to read the row back.
    const QStringList fields = r.out.trimmed().split(u'\t');
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields[1], QStringLiteral("0")); // empty card: slot 0

    writeFile(QStringLiteral("t.txt"), QByteArray("Line1\r\nLine2"));
    r = runCli(store() + QStringList{"program", "add-text", "--card",   card, "--text-file", path("t.txt"),
                                     "--entry", "2",        "--exit",   "3",  "--border",    "6",
                                     "--font",  "1",        "--colour", "2",  "--speed",     "9",
                                     "--stay",  "0",        "--repeat", "3",  "--name",      "通知"});
    QCOMPARE(r.status, 0);
    const QStringList second = r.out.trimmed().split(u'\t');
    // The first program holds slot 0, so the second is given slot 1.
    QCOMPARE(second[1], QStringLiteral("1")); // the allocator's first free slot

    qv::StoreError error;
    auto s = qv::ProjectStore::Open(path("set.qvd"), &error);
    QVERIFY(s);
    const auto first = s->program(fields[0].toInt());
    QVERIFY(first);
    QCOMPARE(first->name, QStringLiteral("Text Program")); // the main window's word, store language English
    QCOMPARE(first->type, 1);
    QCOMPARE(first->filetype, 0);
    QCOMPARE(first->frame, 1);
    // Effects, border, font and sides are stored as character codes, hence int('0') rather than 0;
    // speed, stays, repeat and frame are plain numbers.
    QCOMPARE(first->entryEffect, int('0'));
    QCOMPARE(first->exitEffect, int('1'));
    QCOMPARE(first->border, int('0'));
    QCOMPARE(first->font, int('0'));
    QCOMPARE(first->sides, int('0'));
    QCOMPARE(first->speed, 5);
    QCOMPARE(first->lastPageStay, 5);
    QCOMPARE(first->repeat, 1);
    QCOMPARE(first->pageStay, 1);
    QTextDocument doc;
    QVERIFY(qv::LoadDocument(first->content, &doc, nullptr));
    QCOMPARE(qv::PlainTextForCard(doc), QStringLiteral("欢迎AB"));

    const auto other = s->program(second[0].toInt());
    QCOMPARE(other->name, QStringLiteral("通知"));
    QCOMPARE(other->entryEffect, int('2'));
    QCOMPARE(other->exitEffect, int('3'));
    QCOMPARE(other->border, int('6'));
    QCOMPARE(other->font, int('1'));
    QCOMPARE(other->color, 2);
    QCOMPARE(other->speed, 9);
    QCOMPARE(other->lastPageStay, 0);
    QCOMPARE(other->repeat, 3);
    QVERIFY(qv::LoadDocument(other->content, &doc, nullptr));
    QCOMPARE(qv::PlainTextForCard(doc), QStringLiteral("Line1\r\nLine2"));
    // The handle is closed before the CLI opens the same store again.
    s.reset();

    r = runCli(store() + QStringList{"stream", "--program", second[0]});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("1\t1\t1\t45\n")); // 12 bytes of text + 33
}

void TestCliEncode::addTextSaysWhereALongTextIsCut()
{
    const QString card = addCard(64, 16);
    // 1 MiB of "a" is 1048576 bytes; the cut after 16351 leaves 1048576 − 16351 = 1032225
    // characters unsent, the figure the warning quotes.
    writeFile(QStringLiteral("long.txt"), QByteArray(1024 * 1024, 'a'));
    auto r = runCli(store() + QStringList{"program", "add-text", "--card", card, "--text-file", path("long.txt")});
    QCOMPARE(r.status, 0); // stored whole, as the editor stores it
    QVERIFY2(r.err.contains(QStringLiteral("cut after character 16351 “a” (GBK byte 16351); the 1032225 characters "
                                           "(1032225 bytes) after it are not sent")),
             qPrintable(r.err));
    const QString id = r.out.section(u'\t', 0, 0);
    // Building the stream from the stored row repeats the same warning, since the whole text was
    // stored.
    r = runCli(store() + QStringList{"stream", "--program", id, "--out", path("s.bin")});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.contains(QStringLiteral("cut after character 16351")), qPrintable(r.err));

    // Exactly 16351 characters is the boundary: stored and sent without any "cut" warning.
    r = runCli(store() + QStringList{"program", "add-text", "--card", card, "--text", QString(16351, u'b')});
    QCOMPARE(r.status, 0);
    QVERIFY2(!r.err.contains(QStringLiteral("cut")), qPrintable(r.err));
}

void TestCliEncode::addRichStoresPagesAndStreams()
{
    const QString card = addCard(64, 16);
    QImage picture(40, 40, QImage::Format_RGB32);
    // A 40 × 40 green picture on a 64 × 16 card, so the pages command must scale it to be seen at
    // (8, 8).
    picture.fill(QColor(0, 255, 0));
    QVERIFY(picture.save(path("pic.png")));
    writeFile(QStringLiteral("p.html"),
              QStringLiteral("<html><body><p>欢迎光临</p><p style=\"color:#00ff00\">本店今日</p>"
                             "<p><img src=\"pic.png\"></p></body></html>")
                  .toUtf8());
    // add-rich prints "id<TAB>slot<TAB>pages".
    auto r = runCli(store() + QStringList{"program", "add-rich", "--card", card, "--html", path("p.html"),
                                          "--threshold", "40", "--margins", "0,0,0,0", "--align", "2"});
    QCOMPARE(r.status, 0);
    const QStringList fields = r.out.trimmed().split(u'\t');
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[1], QStringLiteral("0"));
    QCOMPARE(fields[2], QStringLiteral("3")); // two lines and the picture, one 16-row page each

    r = runCli(store() + QStringList{"stream", "--program", fields[0], "--out", path("s.bin")});
    QCOMPARE(r.status, 0);
    // stream prints one line per page, and each page takes 16384 bytes in the output file, so
    // three pages give 3 × 16384.
    QCOMPARE(r.out, QStringLiteral("0\t1\t3\t161\n1\t2\t3\t161\n2\t3\t3\t161\n"));
    QCOMPARE(QFileInfo(path("s.bin")).size(), 3 * 16384);

    r = runCli(store() + QStringList{"pages", "--program", fields[0], "--out", path("pages")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("3\n"));
    const QStringList files = QDir(path("pages")).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 3);
    // Page images are named "<id>_<n>.png" with n counted from 1, so the picture's page is _3.
    const QImage third(QDir(path("pages")).filePath(fields[0] + QStringLiteral("_3.png")));
    QCOMPARE(third.size(), QSize(64, 16));
    QCOMPARE(third.pixelColor(8, 8), QColor(0, 255, 0)); // the picture, scaled to the page

    // The stored row is the rich-text editor's: type 2, pages, the options given, defaults otherwise.
    qv::StoreError error;
    auto s = qv::ProjectStore::Open(path("set.qvd"), &error);
    const auto row = s->program(fields[0].toInt());
    QCOMPARE(row->type, 2);
    QCOMPARE(row->filetype, 1);
    QCOMPARE(row->frame, 3);
    QCOMPARE(row->name, QStringLiteral("RTF"));
    QCOMPARE(row->threshold, 40);
    QCOMPARE(row->valign, 2);
    QCOMPARE(row->speed, 5);
    QCOMPARE(row->exitEffect, int('1'));
    QVERIFY(!row->singleLine);
}

// The editor's "添加分隔线" under text of the current colour, with text after it.
static QByteArray separatorDocument(const QColor& textColour)
{
    // The document is built with the editor's own calls and saved with SaveDocument, then stored
    // through storeRich; it never passes through HTML.
    QTextDocument doc;
    qv::ApplyEditorDefaults(&doc);
    QTextCursor cursor(&doc);
    QTextCharFormat f;
    f.setForeground(textColour);
    cursor.insertText(QStringLiteral("AB"), f);
    qv::InsertSeparatorLine(cursor);
    cursor.insertText(QStringLiteral("CD"), f);
    return qv::SaveDocument(doc);
}

void TestCliEncode::pagesShowOnlyTheCardsColours_data()
{
    QTest::addColumn<QString>("html"); // empty: the editor's separator line under green text
    QTest::addColumn<int>("colours");  // the card's: 0 one colour, 1 two colours
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QColor>("lineColour"); // a row lit across the whole page in this colour, if valid
    QTest::addColumn<QColor>("shown");      // a colour the pages must show; invalid: all dark

    const QColor red(255, 0, 0), green(0, 255, 0), yellow(255, 255, 0);
    const QString hr = QStringLiteral("<p>AB</p><hr><p>CD</p>");
    const QString grey = QStringLiteral("<p style=\"color:#9f9f9f\">灰色</p>");
    const QString table = QStringLiteral("<table border=\"1\" cellspacing=\"0\" width=\"100%\"><tr><td>A</td>"
                                         "<td>B</td></tr><tr><td>C</td><td>D</td></tr></table>");
    const QString shaded = QStringLiteral("<p style=\"background-color:#c0c0c0\">底</p>"
                                          "<table bgcolor=\"#404040\"><tr><td bgcolor=\"#ffa0a0\">格</td></tr></table>"
                                          "<p><a href=\"x\">链接</a></p>");
    // Each case runs at thresholds 30 and 160, so its colours must not depend on the threshold.
    // Grey text is #9f9f9f, whose channel of 159 lies between the two; the last two rows show that
    // on a one-colour card it lights red only at 30.
    for (const int threshold : {30, 160}) {
        const QByteArray t = QByteArray::number(threshold);
        QTest::addRow("separator, two colours, %d", threshold) << QString() << 1 << threshold << green << green;
        QTest::addRow("separator, one colour, %d", threshold) << QString() << 0 << threshold << red << red;
        QTest::addRow("hr, two colours, %d", threshold) << hr << 1 << threshold << red << red;
        QTest::addRow("hr, one colour, %d", threshold) << hr << 0 << threshold << red << red;
        QTest::addRow("table lines, %d", threshold) << table << 1 << threshold << red << red;
        QTest::addRow("backgrounds and a link, %d", threshold) << shaded << 1 << threshold << QColor() << yellow;
        QTest::addRow("grey text, two colours, %d", threshold) << grey << 1 << threshold << QColor() << yellow;
    }
    QTest::addRow("grey text, one colour, lit") << grey << 0 << 30 << QColor() << red;
    QTest::addRow("grey text, one colour, dark") << grey << 0 << 160 << QColor() << QColor();
}

void TestCliEncode::pagesShowOnlyTheCardsColours()
{
    QFETCH(QString, html);
    QFETCH(int, colours);
    QFETCH(int, threshold);
    QFETCH(QColor, lineColour);
    QFETCH(QColor, shown);

    auto r = runCli(store() + QStringList{"card", "add", "--name", "A", "--width", "64", "--height", "32", "--colour",
                                          QString::number(colours)});
    QCOMPARE(r.status, 0);
    const QString card = r.out.trimmed();
    QString id;
    // An empty html column picks the editor-built separator document under green text in place of
    // an add-rich call.
    if (html.isEmpty()) {
        id = QString::number(storeRich(card, separatorDocument(QColor(0, 255, 0)), threshold));
    } else {
        writeFile(QStringLiteral("p.html"), html.toUtf8());
        r = runCli(store() + QStringList{"program", "add-rich", "--card", card, "--html", path("p.html"), "--threshold",
                                         QString::number(threshold), "--margins", "0,0,0,0"});
        QCOMPARE(r.status, 0);
        id = r.out.trimmed().split(u'\t').value(0);
    }
    r = runCli(store() + QStringList{"pages", "--program", id, "--out", path("pages")});
    QCOMPARE(r.status, 0);
    const QStringList files = QDir(path("pages")).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());

    // Black and red may appear on any card; green and yellow only on a two-colour card. Any other
    // pixel fails the test and names its file and position.
    std::set<QRgb> allowed{qRgb(0, 0, 0), qRgb(255, 0, 0)};
    if (colours == 1)
        allowed.insert({qRgb(0, 255, 0), qRgb(255, 255, 0)});
    std::set<QRgb> seen;
    bool lineFound = false;
    for (const QString& file : files) {
        const QImage page = QImage(QDir(path("pages")).filePath(file)).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < page.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
            int lineRun = 0;
            for (int x = 0; x < page.width(); ++x) {
                // OR-ing in full alpha makes the comparison with the qRgb values independent of
                // the alpha byte of the loaded page.
                const QRgb pixel = row[x] | 0xff000000;
                QVERIFY2(
                    allowed.count(pixel),
                    qPrintable(QStringLiteral("%1 (%2, %3): %4").arg(file).arg(x).arg(y).arg(QColor(pixel).name())));
                if (pixel != qRgb(0, 0, 0))
                    seen.insert(pixel);
                if (lineColour.isValid() && pixel == lineColour.rgb())
                    ++lineRun;
            }
            // A row counts as a separator or table line only if every pixel across the page is in
            // the line colour.
            lineFound = lineFound || lineRun == page.width();
        }
    }
    if (lineColour.isValid())
        QVERIFY2(lineFound, "no separator or table line across the page in the text colour");
    if (shown.isValid())
        QVERIFY(seen.count(shown.rgb()));
    else
        QVERIFY(seen.empty());
}

void TestCliEncode::picturesKeepTheirPixels()
{
    // A photo is the operator's content: the dot conversion thresholds it, the layout leaves it be.
    const QString card = addCard(64, 16);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(100, 150, 200));
    QVERIFY(picture.save(path("photo.png")));
    writeFile(QStringLiteral("p.html"), QByteArray("<p><img src=\"photo.png\"></p>"));
    auto r = runCli(
        store() + QStringList{"program", "add-rich", "--card", card, "--html", path("p.html"), "--margins", "0,0,0,0"});
    QCOMPARE(r.status, 0);
    const QString id = r.out.trimmed().split(u'\t').value(0);
    r = runCli(store() + QStringList{"pages", "--program", id, "--out", path("pages")});
    QCOMPARE(r.status, 0);
    const QImage page(QDir(path("pages")).filePath(id + QStringLiteral("_1.png")));
    // The page image keeps the photo's exact colour, so no thresholding has happened by the time
    // pages are written.
    QCOMPARE(page.pixelColor(4, 4), QColor(100, 150, 200));
}

void TestCliEncode::singleLineAndFullCardAreRefused()
{
    const QString card = addCard(64, 16);
    writeFile(QStringLiteral("two.html"), QStringLiteral("<p>第一段</p><p>第二段</p>").toUtf8());
    // Entry effect "f" with two paragraphs is refused with status 3 and the editor's message, and
    // nothing is stored.
    auto r = runCli(store() +
                    QStringList{"program", "add-rich", "--card", card, "--html", path("two.html"), "--entry", "f"});
    QCOMPARE(r.status, 3);
    QVERIFY2(r.err.contains(QStringLiteral("请选择连续左移时先去除回车符")), qPrintable(r.err));

    writeFile(QStringLiteral("one.html"), QStringLiteral("<p>一二三四五六七八九十</p>").toUtf8());
    r = runCli(store() +
               QStringList{"program", "add-rich", "--card", card, "--html", path("one.html"), "--entry", "f"});
    QCOMPARE(r.status, 0);
    // One paragraph with the same effect is accepted, and add-rich reports 3 pages.
    QCOMPARE(r.out.trimmed().split(u'\t').value(2), QStringLiteral("3"));

    // Slots 3 .. 199 taken: a new program has no room.
    qv::StoreError error;
    {
        auto s = qv::ProjectStore::Open(path("set.qvd"), &error);
        // 197 programs starting at slot 3 fill slots 3 to 199; the braces close the store before
        // the CLI runs.
        qvtest::addProgram(*s, card.toInt(), 3, 197);
    }
    // With --lang 1 the full-card refusal is reported as status 3 with its Chinese wording.
    r = runCli(store() + QStringList{"--lang", "1", "program", "add-text", "--card", card, "--text", "x"});
    QCOMPARE(r.status, 3);
    QVERIFY(r.err.contains(QStringLiteral("节目已满!")));
    // An entry code of "?" fails with status 2, not the 3 of a full card.
    r = runCli(store() + QStringList{"program", "add-text", "--card", card, "--text", "x", "--entry", "?"});
    QCOMPARE(r.status, 2);
}

void TestCliEncode::dotsPrintsPlanes()
{
    QImage image(16, 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(15, 1, qRgb(255, 255, 0));
    QVERIFY(image.save(path("d.png")));
    // The output is one line per row for each plane, red first and then green. A lit LED clears
    // its bit, and the leftmost pixel is the high bit: red at (0, 0) gives 7F FF, and yellow at
    // (15, 1) gives FF FE in both planes.
    auto r = runCli({"dots", "--width", "16", "--height", "2", "--threshold", "30", "--two-colour", path("d.png")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("7F FF\nFF FE\nFF FF\nFF FE\n"));
    // Height 3 against a 2-row picture is refused with status 3; a file that does not exist gives
    // status 4.
    r = runCli({"dots", "--width", "16", "--height", "3", "--threshold", "30", path("d.png")});
    QCOMPARE(r.status, 3);
    r = runCli({"dots", "--width", "16", "--height", "2", "--threshold", "30", path("missing.png")});
    QCOMPARE(r.status, 4);
}

void TestCliEncode::streamOfABrokenDocumentFails()
{
    const QString card = addCard(64, 16);
    // Six bytes that LoadDocument cannot read, stored as the program's document; building its
    // stream fails with status 4 and writes nothing on stdout.
    const int id = storeRich(card, QByteArray("QVDC\x00\x09", 6));
    const auto r = runCli(store() + QStringList{"--lang", "3", "stream", "--program", QString::number(id)});
    QCOMPARE(r.status, 4);
    QVERIFY2(r.err.contains(QStringLiteral("cannot be read")), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QCOMPARE(runCli(store() + QStringList{"stream", "--program", "777"}).status, 2);
}

void TestCliEncode::tablesTwentyDeepAreRefused()
{
    const QString card = addCard(64, 16);
    // Twenty tables nested around one character, past the limit of 8 that the message names.
    writeFile(QStringLiteral("deep.html"),
              QByteArray("<table><tr><td>").repeated(20) + "里" + QByteArray("</td></tr></table>").repeated(20));
    auto r = runCli(store() + QStringList{"program", "add-rich", "--card", card, "--html", path("deep.html")});
    QCOMPARE(r.status, 3);
    QVERIFY2(r.err.contains(QStringLiteral("tables are nested more than 8 deep")), qPrintable(r.err));
    // The refused add-rich stored nothing: the card's program list is empty.
    QCOMPARE(runCli(store() + QStringList{"program", "list", "--card", card}).out, QString());

    // The same tables stored by something else are refused when the program is built for the card.
    QTextDocument doc;
    QTextCursor c(&doc);
    // Each step moves the cursor into the only cell of a new 1 × 1 table, giving 20 levels that
    // are saved straight into the store without the HTML check.
    for (int level = 0; level < 20; ++level)
        c = c.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition();
    c.insertText(QStringLiteral("里"));
    const int id = storeRich(card, qv::SaveDocument(doc));
    r = runCli(store() + QStringList{"--lang", "3", "stream", "--program", QString::number(id)});
    QCOMPARE(r.status, 4);
    QVERIFY2(r.err.contains(QStringLiteral("tables are nested more than 8 deep")), qPrintable(r.err));
}

QTEST_MAIN(TestCliEncode)
#include "test_cli_encode.moc"
