// The administration's own rules: what the screen-parameter dialog stores and sends, what a
// read-back may change, and where a program may be renumbered to.
#include "support/storefixture.h"

#include "admin/numbering.h"
#include "admin/payloads.h"
#include "admin/screenparams.h"
#include "store/slotmodel.h"
#include "store/uitext.h"

#include <QTest>

using namespace qv;

// Registering these types lets QTest::addColumn and QFETCH carry them as data columns in
// screenReadBack_data and renumber_data.
Q_DECLARE_METATYPE(qv::ScreenParamsReply)
Q_DECLARE_METATYPE(qv::RenumberVerdict)

namespace {

// A row as a card could hold it, with a card type and speed levels a read-back must not touch.
ScreenParams storedParams()
{
    ScreenParams p;
    // The controller model and the five speed levels (7 to 11) are distinct, non-default values,
    // so screenReadBack can tell whether a 'g' read-back overwrote any of them or swapped two
    // levels.
    p.controllerModel = 3;
    p.width = 128;
    p.height = 32;
    p.oe = 1;
    p.color = 0;
    p.scanmode = 5;
    // use138 starts true so that screenReadBack shows the read-back turning it false when the
    // reply's decoder is '1'.
    p.use138 = true;
    p.displaySpeedLevel = 7;
    p.stayTimeLevel = 8;
    p.exitSpeedLevel = 9;
    p.rotatingBorderSpeed = 10;
    p.lineBorderSpeed = 11;
    return p;
}

// Inversion, mirror and decoder are always '1' here, so every accepted row in screenReadBack
// expects turnover and mirror true and use138 false.
ScreenParamsReply reply(int widthDiv8, int heightDiv8, char colour, char oe, char scan)
{
    ScreenParamsReply r;
    r.widthDiv8 = widthDiv8;
    r.heightDiv8 = heightDiv8;
    r.colour = colour;
    r.inversion = '1';
    r.oe = oe;
    r.scanCode = scan;
    r.mirror = '1';
    r.decoder = '1'; // no row decoder
    return r;
}

// Every program of the store's cards as (card, id, item, frame), to see that nothing moved.
QList<std::array<int, 4>> slotSnapshot(ProjectStore& store)
{
    // Rows follow the store's card order and each card's program order, so renumber sorts both
    // lists before comparing them after a move.
    QList<std::array<int, 4>> all;
    for (const CardRow& c : store.cards())
        for (const ProgramRow& p : store.programsOfCard(c.id))
            all.append({c.id, p.id, p.item, p.frame});
    return all;
}

} // namespace

class TestAdminRules : public QObject
{
    Q_OBJECT
private slots:
    void screenPayloadOfStoredValues_data();
    void screenPayloadOfStoredValues();
    void listChoicesTravelAsTheirCodes();
    void screenReadBack_data();
    void screenReadBack();
    void speedReadBack();
    void renumber_data();
    void renumber();
};

// Stored sizes are cut down to a multiple of 8 and clamped to 16..2032 wide and 16..512 high; the
// first two payload bytes are width/8 and height/8. For example, 100 → 96 → 0x0C, 511 → 504 →
// 0x3F, 0 → 16 → 0x02 and 2032 → 254 → 0xFE.
void TestAdminRules::screenPayloadOfStoredValues_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("storedWidth");
    QTest::addColumn<int>("storedHeight");
    QTest::addColumn<QByteArray>("sizeBytes");

    QTest::addRow("largest") << 2032 << 512 << 2032 << 512 << QByteArray::fromHex("FE40");
    QTest::addRow("cut down to whole steps") << 100 << 20 << 96 << 16 << QByteArray::fromHex("0C02");
    QTest::addRow("cut down, never rounded up") << 2047 << 511 << 2032 << 504 << QByteArray::fromHex("FE3F");
    QTest::addRow("smallest") << 16 << 16 << 16 << 16 << QByteArray::fromHex("0202");
    QTest::addRow("below the ranges") << 0 << 7 << 16 << 16 << QByteArray::fromHex("0202");
    QTest::addRow("above the ranges") << 5000 << 4096 << 2032 << 512 << QByteArray::fromHex("FE40");
}

void TestAdminRules::screenPayloadOfStoredValues()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, storedWidth);
    QFETCH(int, storedHeight);
    QFETCH(QByteArray, sizeBytes);
    ScreenParams p = storedParams();
    p.width = TruncateWidth(width);
    p.height = TruncateHeight(height);
    QCOMPARE(p.width, storedWidth);
    QCOMPARE(p.height, storedHeight);
    // Only the first two bytes of the 'G' payload are checked here; listChoicesTravelAsTheirCodes
    // checks the rest.
    const Command g = cmd::WriteScreenParams(ScreenPayloadOf(p));
    QCOMPARE(g.letter, 'G');
    QCOMPARE(g.payload.left(2).toHex(' ').toUpper(), sizeBytes.toHex(' ').toUpper());
}

void TestAdminRules::listChoicesTravelAsTheirCodes()
{
    // The row keeps entry indexes; the card is sent the entries' codes. Entry 25 is 'q' because
    // there is no scan code 'p'; the check box "138译码" on travels as '0'.
    ScreenParams p = storedParams();
    p.width = 96;
    p.height = 16;
    p.color = 1;
    p.oe = 0;
    p.scanmode = 25;
    p.turnover = true;
    p.mirror = false;
    p.use138 = true;
    QCOMPARE(cmd::WriteScreenParams(ScreenPayloadOf(p)).payload.toHex(' ').toUpper(),
             QByteArray("0C 02 31 31 30 71 30 0A 00 30"));
    // Between the two payloads only oe, scanmode and use138 change, so only the third, fourth and
    // last bytes differ: oe 0 → 1 gives '0' → '1', entry 25 → 26 gives 'q' → 'r', and use138 true
    // → false gives '0' → '1'.
    p.scanmode = 26;
    p.oe = 1;
    p.use138 = false;
    QCOMPARE(cmd::WriteScreenParams(ScreenPayloadOf(p)).payload.toHex(' ').toUpper(),
             QByteArray("0C 02 31 31 31 72 30 0A 00 31"));
    // A code with no entry maps to -1, and an index one past the last entry maps to char(0), so
    // neither direction returns a neighbouring entry.
    QCOMPARE(ScanIndexOf('p'), -1);
    QCOMPARE(ScanIndexOf('a'), 10);
    QCOMPARE(ScanCodeOf(kScanTypeCount), char(0));
}

void TestAdminRules::screenReadBack_data()
{
    QTest::addColumn<ScreenParamsReply>("reply");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<int>("scanmode");

    // 254 and 64 are the largest accepted values (2032 × 512); the rows below show 255, 65 and 0
    // refused, as are colour '7', oe '2' and scan 'p'.
    QTest::addRow("scan 'q' is entry 25") << reply(254, 64, '1', '0', 'q') << true << 25;
    QTest::addRow("scan 'r' is entry 26") << reply(2, 2, '0', '1', 'r') << true << 26;
    QTest::addRow("scan '0' is entry 0") << reply(8, 4, '0', '1', '0') << true << 0;
    QTest::addRow("no scan 'p'") << reply(8, 4, '0', '1', 'p') << false << 0;
    QTest::addRow("colour digit 7") << reply(8, 4, '7', '1', '0') << false << 0;
    QTest::addRow("oe digit 2") << reply(8, 4, '0', '2', '0') << false << 0;
    QTest::addRow("width byte 0") << reply(0, 4, '0', '1', '0') << false << 0;
    QTest::addRow("height above 512") << reply(8, 65, '0', '1', '0') << false << 0;
    QTest::addRow("width above 2032") << reply(255, 4, '0', '1', '0') << false << 0;
}

void TestAdminRules::screenReadBack()
{
    QFETCH(ScreenParamsReply, reply);
    QFETCH(bool, applies);
    QFETCH(int, scanmode);
    const ScreenParams before = storedParams();
    // An empty optional means the whole reply was refused, so no field is taken from it; otherwise
    // the result is `before` with the reply's fields applied.
    const std::optional<ScreenParams> after = ApplyScreenReadBack(before, reply);
    QCOMPARE(after.has_value(), applies);
    if (!applies)
        return;
    // Width and height come back as the byte times 8, so 254 gives 2032; colour and oe are their
    // ASCII digit minus '0'.
    QCOMPARE(after->width, reply.widthDiv8 * 8);
    QCOMPARE(after->height, reply.heightDiv8 * 8);
    QCOMPARE(after->color, reply.colour - '0');
    QCOMPARE(after->oe, reply.oe - '0');
    QCOMPARE(after->scanmode, scanmode);
    QCOMPARE(after->turnover, true);
    QCOMPARE(after->mirror, true);
    QCOMPARE(after->use138, false);
    // The card type and the speed levels come from the store or the 'm' reply, never from 'g'.
    QCOMPARE(after->controllerModel, before.controllerModel);
    QCOMPARE(SpeedLevelsOf(*after), SpeedLevelsOf(before));
}

void TestAdminRules::speedReadBack()
{
    const ScreenParams before = storedParams();
    // The five values go into the five speed levels in the order that SpeedLevelsOf returns them,
    // and no screen field changes.
    const auto read = ApplySpeedReadBack(before, {1, 30, 2, 5, 3});
    QVERIFY(read);
    QCOMPARE(SpeedLevelsOf(*read), (std::array<int, 5>{1, 30, 2, 5, 3}));
    QCOMPARE(read->width, before.width);
    QCOMPARE(read->scanmode, before.scanmode);
    // A single out-of-range value (31 in the second place, or 0 in the first) refuses the whole
    // reply.
    QVERIFY(!ApplySpeedReadBack(before, {1, 31, 2, 5, 3}));
    QVERIFY(!ApplySpeedReadBack(before, {0, 1, 1, 1, 1}));
}

void TestAdminRules::renumber_data()
{
    QTest::addColumn<QList<SlotEntry>>("programs"); // of one card, by (item, frame)
    QTest::addColumn<int>("moved");                 // index into `programs`
    QTest::addColumn<int>("number");
    QTest::addColumn<RenumberVerdict>("verdict");
    QTest::addColumn<QString>("message"); // part of the refusal in Simplified Chinese

    using V = RenumberVerdict;
    // Each entry is (item, frame count): the program at 0 with 3 frames holds items 0, 1 and 2.
    // The program at 10 may therefore start at 3 but not at 2, and moving it to 0 lands on the
    // other program itself.
    const QList<SlotEntry> threeThenOne = {{0, 3}, {10, 1}};
    QTest::addRow("into the pages before") << threeThenOne << 1 << 2 << V::OverlapsPrevious << "前面";
    QTest::addRow("right after the pages before") << threeThenOne << 1 << 3 << V::Accepted << "";
    QTest::addRow("onto another program") << threeThenOne << 1 << 0 << V::Taken << "已经被占用";
    QTest::addRow("same number") << threeThenOne << 1 << 10 << V::Unchanged << "";

    const QList<SlotEntry> oneThenTwo = {{10, 1}, {20, 2}};
    // A 2-frame program at 9 would hold items 9 and 10, and item 10 belongs to the one-frame
    // program, so it does not fit; at 8 it holds 8 and 9, which are free.
    QTest::addRow("second page onto the next") << oneThenTwo << 1 << 9 << V::DoesNotFit << "无法装下";
    QTest::addRow("both pages before the next") << oneThenTwo << 1 << 8 << V::Accepted << "";

    // Only its own old slots: forward over its old range, and back over it.
    QTest::addRow("own range, forward") << QList<SlotEntry>{{10, 2}, {13, 1}} << 0 << 11 << V::Accepted << "";
    // Moving the 3-frame program from 10 to 8 gives items 8 to 10, overlapping only its own old
    // range, which is accepted. In the forward case above, 12 would reach 13, the next program's
    // slot.
    QTest::addRow("own range, back") << QList<SlotEntry>{{5, 1}, {10, 3}} << 1 << 8 << V::Accepted << "";
    QTest::addRow("own range, forward onto the next")
        << QList<SlotEntry>{{10, 2}, {13, 1}} << 0 << 12 << V::DoesNotFit << "无法装下";

    const QList<SlotEntry> twoPages = {{5, 2}};
    // The last frame must stay at or below 200: starting at 199, two frames end on 200, but
    // starting at 200 they end on 201.
    QTest::addRow("last page beyond 200") << twoPages << 0 << 200 << V::OutOfRange << "超出范围";
    QTest::addRow("last page on 200") << twoPages << 0 << 199 << V::Accepted << "";
    QTest::addRow("negative") << twoPages << 0 << -1 << V::OutOfRange << "超出范围";
}

void TestAdminRules::renumber()
{
    QFETCH(QList<SlotEntry>, programs);
    QFETCH(int, moved);
    QFETCH(int, number);
    QFETCH(RenumberVerdict, verdict);
    QFETCH(QString, message);

    qvtest::StoreFixture f;
    ProjectStore& store = *f.store;
    const int card = qvtest::addCard(store, QStringLiteral("A"));
    QList<int> ids;
    for (const SlotEntry& p : programs)
        ids.append(qvtest::addProgram(store, card, p.item, p.frame));
    // Another card's programs are no neighbours: one sits on every number the cases move to.
    const int other = qvtest::addCard(store, QStringLiteral("B"));
    for (int slot : {2, 3, 8, 9, 11, 199})
        qvtest::addProgram(store, other, slot, 1);
    const auto before = slotSnapshot(store);

    const int id = ids.at(moved);
    // CheckRenumber only judges the move; the snapshot compare shows it leaves every slot as it
    // was before Renumber applies the same verdict.
    QCOMPARE(CheckRenumber(store, id, number), verdict);
    QCOMPARE(slotSnapshot(store), before);
    QCOMPARE(Renumber(store, id, number), verdict);
    const QString refusal = RenumberRefusalText(verdict, 1);
    QCOMPARE(refusal.isEmpty(), message.isEmpty());
    QVERIFY2(refusal.contains(message), qPrintable(refusal));

    auto expected = before;
    // Only an accepted move changes the store, and only the moved program's item (row[2]).
    // Unchanged and refused cases must leave every row exactly as in `before`.
    if (verdict == RenumberVerdict::Accepted)
        for (auto& row : expected)
            if (row[1] == id)
                row[2] = number;
    // The store reads programs back in slot order; compare as sets of rows.
    auto after = slotSnapshot(store);
    std::sort(after.begin(), after.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(after, expected);
}

// The tests need no widgets, so a core application is enough to run them.
QTEST_GUILESS_MAIN(TestAdminRules)
#include "test_adminrules.moc"
