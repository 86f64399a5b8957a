// The preview and the sign agree: a stored text program drawn for the preview gives exactly the
// screens the virtual card shows after receiving the block the stream builder makes of it.
#include "admin/payloads.h"
#include "card/ledrenderer.h"
#include "card/virtualcard.h"
#include "cardframes.h"
#include "editors/documentformat.h"
#include "editors/pagelayout.h"
#include "editors/tablecommands.h"
#include "encode/dotmatrix.h"
#include "encode/ledview.h"
#include "encode/programstream.h"
#include "encode/textscreens.h"
#include "store/projectstore.h"
#include "support/storefixture.h"

#include <QPainter>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>

using namespace cardtest;

namespace {

const QString kExample = QStringLiteral("营业时间 9:00-21:00");

QSet<QRgb> litColours(const QList<QImage>& screens)
{
    QSet<QRgb> colours;
    for (const QImage& s : screens)
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                if (s.pixel(x, y) != qv::led::kDark)
                    colours.insert(s.pixel(x, y));
    return colours;
}

// A card of this size in the store; its id.
int addCard(qv::ProjectStore& store, const QString& name, QSize size, bool twoColour)
{
    qv::NewCard card;
    card.name = name;
    card.width = size.width();
    card.height = size.height();
    card.color = twoColour ? 1 : 0;
    return store.addCard(card);
}

// The virtual card told its geometry, as the screen-parameter command tells it.
bool tellGeometry(qv::VirtualCard& sign, QSize size, bool twoColour)
{
    qv::cmd::ScreenParamsPayload params;
    params.width = size.width();
    params.height = size.height();
    params.colour = twoColour ? 1 : 0;
    const qv::Command g = qv::cmd::WriteScreenParams(params);
    return !sign.feed(qv::BuildFrame(g.payload, g.letter)).isEmpty();
}

} // namespace

class TestCardTextMatch : public QObject
{
    Q_OBJECT
private slots:
    void previewShowsWhatTheCardShows_data();
    void previewShowsWhatTheCardShows();
    void pageProgramPreviewShowsWhatTheCardShows_data();
    void pageProgramPreviewShowsWhatTheCardShows();
};

void TestCardTextMatch::previewShowsWhatTheCardShows_data()
{
    QTest::addColumn<QString>("text"); // paragraphs separated by \n, as typed into the editor
    QTest::addColumn<int>("font");
    QTest::addColumn<QSize>("card");
    QTest::addColumn<bool>("twoColour");
    QTest::addColumn<int>("colour"); // the editor's index: 0 red, 1 green, 2 yellow
    QTest::addColumn<int>("screens");
    QTest::addColumn<QRgb>("lit");

    const QRgb red = qv::led::kRed;
    QTest::addRow("example, 32 dots, 64 x 32") << kExample << int('1') << QSize(64, 32) << false << 0 << 5 << red;
    QTest::addRow("example, 16 dots, 64 x 32") << kExample << int('0') << QSize(64, 32) << false << 0 << 2 << red;
    QTest::addRow("double-byte at a cell boundary")
        << QStringLiteral("ABCDEFG中文ABC") << int('0') << QSize(64, 16) << false << 0 << 2 << red;
    QTest::addRow("paragraphs, one line a screen")
        << QStringLiteral("第一行\n第二行") << int('0') << QSize(64, 16) << false << 0 << 2 << red;
    QTest::addRow("paragraphs, two lines a screen")
        << QStringLiteral("第一行\n第二行") << int('0') << QSize(64, 32) << false << 0 << 1 << red;
    QTest::addRow("longer than one screen") << QStringLiteral("欢迎光临本店今日特价商品九折优惠欢迎再来") << int('0')
                                            << QSize(64, 16) << false << 0 << 5 << red;
    QTest::addRow("two colours, green, 32 dots")
        << QStringLiteral("绿色 Green") << int('1') << QSize(128, 32) << true << 1 << 2 << qv::led::kGreen;
    QTest::addRow("two colours, yellow") << kExample << int('0') << QSize(64, 32) << true << 2 << 2 << qv::led::kYellow;
    QTest::addRow("single colour shows green in red")
        << QStringLiteral("Hi") << int('0') << QSize(64, 16) << false << 1 << 1 << red;
    QTest::addRow("a character GBK lacks") << QString::fromUtf8("A\xF0\x9F\x98\x80"
                                                                "B")
                                           << int('0') << QSize(64, 16) << false << 0 << 1 << red;
}

void TestCardTextMatch::previewShowsWhatTheCardShows()
{
    QFETCH(QString, text);
    QFETCH(int, font);
    QFETCH(QSize, card);
    QFETCH(bool, twoColour);
    QFETCH(int, colour);
    QFETCH(int, screens);
    QFETCH(QRgb, lit);

    qvtest::StoreFixture fixture;
    qv::ProjectStore& store = *fixture.store;
    const int cardId = addCard(store, QStringLiteral("门口"), card, twoColour);
    QVERIFY(cardId > 0);

    QTextDocument doc;
    doc.setPlainText(text);
    qv::ApplyEditorDefaults(&doc);
    qv::ProgramRow row;
    row.name = QStringLiteral("营业");
    row.cardId = cardId;
    row.item = 3;
    row.frame = 1;
    row.type = qv::TextProgram;
    row.filetype = qv::TextFile;
    row.color = colour;
    row.entryEffect = '1';
    row.exitEffect = '1';
    row.border = '1';
    row.font = font;
    row.speed = 5;
    row.lastPageStay = 5;
    row.repeat = 1;
    row.content = qv::SaveDocument(doc);
    const int id = store.insertProgram(row, qv::ProgramColumns::Text);
    QVERIFY(id > 0);

    // The preview's path: the stored program, drawn for the card's geometry.
    const auto geometry = qv::ReadCardGeometry(store, cardId);
    QVERIFY(geometry);
    const auto stored = store.program(id);
    QVERIFY(stored);
    const QList<QImage> preview = qv::RenderTextProgram(*stored, *geometry);

    // The sign's path: the card learns its geometry, receives the 'A' block, draws its page.
    qv::VirtualCard sign;
    QVERIFY(tellGeometry(sign, card, twoColour));
    QByteArray stream;
    QVERIFY(qv::BuildTextStream(*stored, &stream).ok());
    const int length = quint8(stream.at(2)) << 8 | quint8(stream.at(3));
    QCOMPARE(appFrames(sign.feed(stream.left(length))).size(), 1); // acknowledged
    QVERIFY(sign.pages().count(3));
    const QList<QImage> shown = qv::led::RenderPage(sign.pages().at(3), sign.screen());

    QCOMPARE(preview.size(), screens);
    QCOMPARE(shown.size(), screens);
    for (int i = 0; i < screens; ++i)
        QVERIFY2(preview.at(i) == shown.at(i), qPrintable(QStringLiteral("screen %1 differs").arg(i)));
    QCOMPARE(litColours(preview), QSet<QRgb>{lit});
    // The count the card tree shows, without drawing anything.
    QCOMPARE(qv::CountTextProgramScreens(*stored, card.width(), card.height()), screens);
}

void TestCardTextMatch::pageProgramPreviewShowsWhatTheCardShows_data()
{
    QTest::addColumn<QSize>("card");
    QTest::addColumn<bool>("twoColour");
    QTest::addColumn<int>("valign");
    QTest::addRow("128x32 two colours, top") << QSize(128, 32) << true << 0;
    QTest::addRow("128x32 two colours, centred") << QSize(128, 32) << true << 1;
    QTest::addRow("64x32 one colour, top") << QSize(64, 32) << false << 0;
    QTest::addRow("64x32 one colour, bottom") << QSize(64, 32) << false << 2;
}

// A rich-text program of several pages (Chinese text in two colours, a table with 2-pixel lines,
// a picture, empty lines at its end): the LED view of the editor's preview lights exactly the
// LEDs the virtual card lights after receiving the program's blocks, however the program is
// aligned (the card places every page by the last page's content height, and so must the
// preview), and the empty lines bring no dark page.
void TestCardTextMatch::pageProgramPreviewShowsWhatTheCardShows()
{
    QFETCH(QSize, card);
    QFETCH(bool, twoColour);
    QFETCH(int, valign);

    qvtest::StoreFixture fixture;
    qv::ProjectStore& store = *fixture.store;
    const int cardId = addCard(store, QStringLiteral("站台"), card, twoColour);
    QVERIFY(cardId > 0);

    QTextDocument doc;
    qv::ApplyEditorDefaults(&doc);
    QTextCursor cursor(&doc);
    QTextCharFormat red;
    red.setFontFamilies({QStringLiteral("宋体")});
    red.setFontPointSize(12);
    red.setForeground(QColor(255, 0, 0));
    QTextCharFormat green = red;
    green.setForeground(QColor(0, 255, 0));
    cursor.insertText(QStringLiteral("开往 北京西站 "), red);
    cursor.insertText(QStringLiteral("08:15 检票"), green);
    cursor.insertBlock();
    QTextTable* table = qv::InsertTable(cursor, qv::TableSettings{2, 2, 2, 40, 2}, 1).table;
    QVERIFY(table);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("车次"), red);
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("G71"), green);
    table->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("站台"), red);
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("3"), green);
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    QImage picture(20, 12, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        QPainter p(&picture);
        p.fillRect(2, 2, 16, 8, QColor(255, 255, 0));
    }
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("qv://sign.png")), picture);
    QTextImageFormat image;
    image.setName(QStringLiteral("qv://sign.png"));
    cursor.insertImage(image);
    cursor.insertText(QStringLiteral(" 请勿靠近"), red);
    // The operator's Enter after the last line, twice: no dark page reaches the sign for it.
    cursor.insertBlock();
    cursor.insertBlock();

    qv::ProgramRow row;
    row.name = QStringLiteral("检票");
    row.cardId = cardId;
    row.item = 10;
    row.type = qv::RichTextProgram;
    row.filetype = qv::PagesFile;
    row.entryEffect = '1';
    row.exitEffect = '1';
    row.border = '0';
    row.speed = 5;
    row.lastPageStay = 3;
    row.repeat = 1;
    row.valign = valign;
    row.threshold = 30;
    row.content = qv::SaveDocument(doc);

    // The sign's path: geometry, then every block of the program's stream.
    const auto geometry = qv::ReadCardGeometry(store, cardId);
    QVERIFY(geometry);
    QByteArray stream;
    const qv::StreamResult built = qv::BuildPageStream(row, *geometry, &stream);
    QVERIFY(built.ok());
    const int pages = int(built.blocks.size());
    QVERIFY2(pages >= 2, qPrintable(QStringLiteral("%1 page(s)").arg(pages)));
    qv::VirtualCard sign;
    QVERIFY(tellGeometry(sign, card, twoColour));
    for (int k = 0; k < pages; ++k) {
        const QByteArray block = stream.mid(qsizetype(k) * qv::kBlockSize, qv::kBlockSize);
        const int length = quint8(block.at(2)) << 8 | quint8(block.at(3));
        QCOMPARE(appFrames(sign.feed(block.left(length))).size(), 1);
    }

    // The preview's path: the pages the editor hands to the preview, each lit as the preview's LED
    // view lights it.
    QTextDocument stored;
    QString error;
    QVERIFY(qv::LoadDocument(row.content, &stored, &error));
    const QList<QImage> preview = qv::ProgramPages(stored, row, *geometry, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(preview.size(), pages);

    QSet<QRgb> colours;
    for (int k = 0; k < pages; ++k) {
        QVERIFY(sign.pages().count(10 + k));
        const QList<QImage> shown = qv::led::RenderPage(sign.pages().at(10 + k), sign.screen());
        QCOMPARE(shown.size(), 1);
        const QByteArray planes = qv::BitmapToDots(preview.at(k), row.threshold, twoColour);
        const QImage lit = qv::LitPageFromPlanes(planes, card.width(), card.height(), twoColour);
        QVERIFY2(lit == shown.first().convertToFormat(lit.format()),
                 qPrintable(QStringLiteral("page %1 differs").arg(k + 1)));
        colours += litColours(shown);
    }
    // The last page is the one with the last line (red text and the picture light on any panel).
    QVERIFY2(!litColours(qv::led::RenderPage(sign.pages().at(10 + pages - 1), sign.screen())).isEmpty(),
             "the last page is dark");
    // Every colour used is on the sign: the text's, the table's lines, the picture's.
    const QSet<QRgb> expected =
        twoColour ? QSet<QRgb>{qv::led::kRed, qv::led::kGreen, qv::led::kYellow} : QSet<QRgb>{qv::led::kRed};
    QCOMPARE(colours, expected);
}

QTEST_MAIN(TestCardTextMatch)
#include "test_cardtextmatch.moc"
