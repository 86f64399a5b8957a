// The preview and the sign agree: a stored text program drawn for the preview gives exactly the
// screens the virtual card shows after receiving the block the stream builder makes of it.
#include "admin/payloads.h"
#include "card/ledrenderer.h"
#include "card/virtualcard.h"
#include "cardframes.h"
#include "editors/documentformat.h"
#include "encode/programstream.h"
#include "encode/textscreens.h"
#include "store/projectstore.h"
#include "support/storefixture.h"

#include <QTest>
#include <QTextDocument>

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

} // namespace

class TestCardTextMatch : public QObject
{
    Q_OBJECT
private slots:
    void previewShowsWhatTheCardShows_data();
    void previewShowsWhatTheCardShows();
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
    qv::NewCard newCard;
    newCard.card = QStringLiteral("门口");
    newCard.width = card.width();
    newCard.height = card.height();
    newCard.color = twoColour ? 1 : 0;
    const int cardId = store.addCard(newCard);
    QVERIFY(cardId > 0);

    QTextDocument doc;
    doc.setPlainText(text);
    qv::ApplyEditorDefaults(&doc);
    qv::ProgramRow row;
    row.name = QStringLiteral("营业");
    row.card = cardId;
    row.item = 3;
    row.frame = 1;
    row.type = qv::TextProgram;
    row.filetype = qv::TextFile;
    row.color = colour;
    row.dmode = '1';
    row.fmode = '1';
    row.border = '1';
    row.font = font;
    row.speed = 5;
    row.laststop = 5;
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
    qv::cmd::ScreenParamsPayload params;
    params.width = card.width();
    params.height = card.height();
    params.colour = twoColour ? 1 : 0;
    const qv::Command g = qv::cmd::WriteScreenParams(params);
    QVERIFY(!sign.feed(qv::BuildFrame(g.payload, g.letter)).isEmpty());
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

QTEST_MAIN(TestCardTextMatch)
#include "test_cardtextmatch.moc"
