// The card's way of drawing a text program: character cells, line breaks, screens, alignment.
#include "encode/cardtext.h"
#include "encode/programstream.h"

#include <QStringEncoder>
#include <QTest>

using qv::CardTextLine;

namespace {

QByteArray gbk(const QString& text)
{
    return QStringEncoder("GBK").encode(text);
}

// Lit LEDs of a screen: how many, where, and in which colours.
struct Lit
{
    int count = 0;
    QRect box;
    QSet<QRgb> colours;
};

Lit lit(const QImage& image, const QRect& area = {})
{
    const QRect r = area.isNull() ? image.rect() : area;
    Lit out;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c == qv::kLedDark)
                continue;
            ++out.count;
            out.box |= QRect(x, y, 1, 1);
            out.colours.insert(c);
        }
    return out;
}

const QString kExample = QStringLiteral("营业时间 9:00-21:00");

} // namespace

class TestCardText : public QObject
{
    Q_OBJECT
private slots:
    void breaksBetweenCharacters_data();
    void breaksBetweenCharacters();
    void countsScreensAsDrawn_data();
    void countsScreensAsDrawn();
    void drawsEachCharacterInItsCell();
    void everyCharacterStaysInsideItsCell_data();
    void everyCharacterStaysInsideItsCell();
    void centresLinesAndScreens();
    void missingCharactersShowAsQuestionMarks();
    void colourFollowsThePanel();
};

void TestCardText::breaksBetweenCharacters_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("font");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QList<int>>("widths");

    auto lines = [](std::initializer_list<QString> texts) {
        QByteArrayList out;
        for (const QString& t : texts)
            out << gbk(t);
        return out;
    };
    QTest::addRow("example, 32 dots on 64")
        << gbk(kExample) << 64 << int('1') << lines({"营业", "时间", " 9:0", "0-21", ":00"})
        << QList<int>{64, 64, 64, 64, 48};
    QTest::addRow("example, 16 dots on 64")
        << gbk(kExample) << 64 << int('0') << lines({"营业时间", " 9:00-21", ":00"}) << QList<int>{64, 64, 24};
    // Seven narrow cells leave 8 LEDs: a double-byte character goes whole to the next line.
    QTest::addRow("double-byte at a cell boundary")
        << gbk(QStringLiteral("ABCDEFG中文")) << 64 << int('0') << lines({"ABCDEFG", "中文"}) << QList<int>{56, 32};
    QTest::addRow("exact fit") << QByteArray("ABCDEFGH") << 64 << int('0') << lines({"ABCDEFGH"}) << QList<int>{64};
    QTest::addRow("one past the width") << QByteArray("ABCDEFGHI") << 64 << int('0') << lines({"ABCDEFGH", "I"})
                                        << QList<int>{64, 8};
    QTest::addRow("CR LF, lone CR, lone LF")
        << QByteArray("A\r\nB\rC\nD") << 64 << int('0') << lines({"A", "B", "C", "D"}) << QList<int>{8, 8, 8, 8};
    QTest::addRow("blank line") << QByteArray("A\r\n\r\nB") << 64 << int('0') << lines({"A", "", "B"})
                                << QList<int>{8, 0, 8};
    QTest::addRow("break at the end opens no line")
        << QByteArray("A\r\n") << 64 << int('0') << lines({"A"}) << QList<int>{8};
    QTest::addRow("break right after a full line")
        << QByteArray("ABCDEFGH\r\nI") << 64 << int('0') << lines({"ABCDEFGH", "I"}) << QList<int>{64, 8};
    QTest::addRow("empty text") << QByteArray() << 64 << int('0') << lines({""}) << QList<int>{0};
    QTest::addRow("character wider than the card")
        << gbk(QStringLiteral("中A")) << 8 << int('0') << lines({"中", "A"}) << QList<int>{16, 8};
    // A lead byte whose trail is missing is one narrow cell; it never swallows the line break.
    QTest::addRow("lead byte before a break")
        << QByteArray("\x81\r\nA") << 64 << int('0') << QByteArrayList{"\x81", "A"} << QList<int>{8, 8};
    QTest::addRow("spaces are characters too")
        << QByteArray("AB  CD") << 16 << int('0') << QByteArrayList{"AB", "  ", "CD"} << QList<int>{16, 16, 16};
}

void TestCardText::breaksBetweenCharacters()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(int, font);
    QFETCH(QByteArrayList, lines);
    QFETCH(QList<int>, widths);
    QByteArrayList gotLines;
    QList<int> gotWidths;
    for (const CardTextLine& line : qv::BreakCardText(text, width, font)) {
        gotLines << text.mid(line.begin, line.end - line.begin);
        gotWidths << line.width;
    }
    QCOMPARE(gotLines, lines);
    QCOMPARE(gotWidths, widths);
}

void TestCardText::countsScreensAsDrawn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QSize>("card");
    QTest::addColumn<int>("font");
    QTest::addColumn<int>("screens");

    QTest::addRow("example, 32 dots, 64 x 32") << gbk(kExample) << QSize(64, 32) << int('1') << 5;
    QTest::addRow("example, 16 dots, 64 x 32") << gbk(kExample) << QSize(64, 32) << int('0') << 2;
    QTest::addRow("example, 16 dots, 64 x 16") << gbk(kExample) << QSize(64, 16) << int('0') << 3;
    QTest::addRow("panel lower than the font") << gbk(kExample) << QSize(64, 8) << int('0') << 3;
    QTest::addRow("32 dots on a 64-high card") << gbk(kExample) << QSize(128, 64) << int('1') << 2;
    QTest::addRow("empty text") << QByteArray() << QSize(64, 16) << int('0') << 1;
    QTest::addRow("a full block of text") << QByteArray(qv::kMaxTextBytes, 'x') << QSize(64, 16) << int('0') << 2044;
}

void TestCardText::countsScreensAsDrawn()
{
    QFETCH(QByteArray, text);
    QFETCH(QSize, card);
    QFETCH(int, font);
    QFETCH(int, screens);
    QCOMPARE(qv::CountCardTextScreens(text, card.width(), card.height(), font), screens);
    const QList<QImage> drawn = qv::RenderCardText(text, card.width(), card.height(), font, qv::kLedRed);
    QCOMPARE(drawn.size(), screens);
    for (const QImage& screen : drawn)
        QCOMPARE(screen.size(), card);
}

void TestCardText::drawsEachCharacterInItsCell()
{
    // Four equal characters: four equal, non-empty cells side by side.
    const QImage row = qv::RenderCardText(gbk(QStringLiteral("中中中中")), 64, 16, '0', qv::kLedRed).first();
    const QImage first = row.copy(0, 0, 16, 16);
    QVERIFY(lit(first).count > 20);
    for (int cell = 1; cell < 4; ++cell)
        QCOMPARE(row.copy(cell * 16, 0, 16, 16), first);

    // Narrow cells are half as wide: "AA中" puts the double-byte character at x 16.
    const QImage mixed = qv::RenderCardText(gbk(QStringLiteral("AA中")), 32, 16, '0', qv::kLedRed).first();
    QCOMPARE(mixed.copy(16, 0, 16, 16), first);
    QCOMPARE(mixed.copy(0, 0, 8, 16), mixed.copy(8, 0, 8, 16));
    QVERIFY(lit(mixed.copy(0, 0, 8, 16)).count > 5);

    // The 32-dot font fills cells of 16 x 32 and 32 x 32.
    const QImage big = qv::RenderCardText(QByteArray("8"), 16, 32, '1', qv::kLedRed).first();
    const Lit eight = lit(big);
    QVERIFY2(eight.box.height() > 16, qPrintable(QString::number(eight.box.height())));
    const QImage bigCjk = qv::RenderCardText(gbk(QStringLiteral("中")), 32, 32, '1', qv::kLedRed).first();
    QVERIFY(lit(bigCjk).box.width() > 16);
}

void TestCardText::everyCharacterStaysInsideItsCell_data()
{
    QTest::addColumn<int>("font");
    QTest::addColumn<QByteArrayList>("characters");

    QByteArrayList ascii;
    for (char c = 0x21; c <= 0x7E; ++c)
        ascii << QByteArray(1, c);
    // Double-byte characters of GBK: common and dense hanzi, both scripts' forms, full-width
    // letters and signs, and the Greek, Cyrillic and kana rows.
    const QString table = QStringLiteral("中国营业时间欢迎光临鬱龍靈疆贏囍繁體字齉龘ＷＭ＠％＆№※〓■●"
                                         "ΩΣЖЩあヴ①Ⅻ︻");
    QByteArrayList cjk;
    for (const QChar c : table)
        cjk << gbk(QString(c));
    QTest::addRow("printable ASCII, 16 dots") << int('0') << ascii;
    QTest::addRow("printable ASCII, 32 dots") << int('1') << ascii;
    QTest::addRow("CJK table, 16 dots") << int('0') << cjk;
    QTest::addRow("CJK table, 32 dots") << int('1') << cjk;
}

void TestCardText::everyCharacterStaysInsideItsCell()
{
    // Each character drawn without its cell's clipping inks only inside the cell: nothing of it is
    // cut on the card ("Wide" once showed its W as a Λ).
    QFETCH(int, font);
    QFETCH(QByteArrayList, characters);
    const int dots = qv::CardFontDots(font);
    for (const QByteArray& character : characters) {
        QVERIFY2(character.size() == 1 || character.size() == 2, character.toHex().constData());
        const QRect cell(0, 0, int(character.size()) * dots / 2, dots);
        const QRect ink = qv::CardGlyphInk(character, font);
        QVERIFY2(!ink.isNull(),
                 qPrintable(QStringLiteral("%1 lights nothing").arg(QString::fromLatin1(character.toHex()))));
        QVERIFY2(cell.contains(ink), qPrintable(QStringLiteral("%1 inks %2,%3 %4x%5 out of its %6x%7 cell")
                                                    .arg(QString::fromLatin1(character.toHex()))
                                                    .arg(ink.x())
                                                    .arg(ink.y())
                                                    .arg(ink.width())
                                                    .arg(ink.height())
                                                    .arg(cell.width())
                                                    .arg(cell.height())));
        // The card shows the glyph whole: on a screen of one cell, exactly its ink.
        const QImage screen = qv::RenderCardText(character, cell.width(), cell.height(), font, qv::kLedRed).first();
        QCOMPARE(lit(screen).box, ink);
    }
    // A word of wide and narrow letters: each letter whole in its own cell, W as wide as it is.
    const QByteArray word("Wide");
    const QImage screen = qv::RenderCardText(word, 2 * dots, dots, font, qv::kLedRed).first();
    for (int i = 0; i < word.size(); ++i) {
        const QRect cell(i * dots / 2, 0, dots / 2, dots);
        QCOMPARE(lit(screen, cell).box, qv::CardGlyphInk(word.mid(i, 1), font).translated(cell.topLeft()));
    }
    QVERIFY(qv::CardGlyphInk("W", font).width() >= dots / 2 - dots / 8);
}

void TestCardText::centresLinesAndScreens()
{
    // One narrow character on a 64 x 16 card: its cell starts at (64 - 8) / 2.
    const QImage one = qv::RenderCardText(QByteArray("A"), 64, 16, '0', qv::kLedRed).first();
    const Lit a = lit(one);
    QVERIFY(a.count > 0);
    QVERIFY2(a.box.left() >= 28 && a.box.right() < 36, qPrintable(QString::number(a.box.left())));

    // One line on a card that holds two: the block of lines is centred vertically.
    const QImage tall = qv::RenderCardText(QByteArray("A"), 64, 32, '0', qv::kLedRed).first();
    QCOMPARE(tall.copy(0, 8, 64, 16), one);
    QCOMPARE(lit(tall).count, a.count);

    // Two lines of different widths fill the screen, each centred on its own.
    const QImage two = qv::RenderCardText(QByteArray("A\r\nBB"), 64, 32, '0', qv::kLedRed).first();
    QCOMPARE(two.copy(0, 0, 64, 16), one);
    const Lit bb = lit(two, QRect(0, 16, 64, 16));
    QVERIFY(bb.box.left() >= 24 && bb.box.right() < 40);

    // The last screen, short of lines, is centred too: of three lines on a card that holds two,
    // the second screen shows the third line alone, 8 rows down.
    const QList<QImage> screens = qv::RenderCardText(QByteArray("ABCDEFGH\r\nA\r\nA"), 64, 32, '0', qv::kLedRed);
    QCOMPARE(screens.size(), 2);
    QCOMPARE(screens.at(1), tall);
}

void TestCardText::missingCharactersShowAsQuestionMarks()
{
    const QImage question = qv::RenderCardText(QByteArray("?"), 16, 16, '0', qv::kLedRed).first();
    QVERIFY(lit(question).count > 5);
    // What the stream builder sends for a character GBK lacks.
    QString missing;
    const QByteArray sent = qv::EncodeCardText(QString::fromUtf8("\xF0\x9F\x98\x80"), &missing);
    QCOMPARE(sent, QByteArray("?"));
    QCOMPARE(qv::RenderCardText(sent, 16, 16, '0', qv::kLedRed).first(), question);
    // Bytes that are no GBK character at all.
    QCOMPARE(qv::RenderCardText(QByteArray("\xFF"), 16, 16, '0', qv::kLedRed).first(), question);
    QCOMPARE(qv::RenderCardText(QByteArray("\x80"), 16, 16, '0', qv::kLedRed).first(), question);
}

void TestCardText::colourFollowsThePanel()
{
    struct Case
    {
        int code;
        bool twoColour;
        QRgb expected;
    };
    const Case cases[] = {{'1', true, qv::kLedRed},  {'2', true, qv::kLedGreen}, {'3', true, qv::kLedYellow},
                          {'2', false, qv::kLedRed}, {'3', false, qv::kLedRed},  {0, true, qv::kLedRed}};
    for (const Case& c : cases) {
        const QRgb colour = qv::CardTextColour(c.code, c.twoColour);
        QCOMPARE(colour, c.expected);
        const QImage screen = qv::RenderCardText(QByteArray("W"), 16, 16, '0', colour).first();
        QCOMPARE(lit(screen).colours, QSet<QRgb>{c.expected});
    }
}

QTEST_MAIN(TestCardText)
#include "test_cardtext.moc"
