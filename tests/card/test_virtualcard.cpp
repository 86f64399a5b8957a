/*
 * Exercises VirtualCard, an in-memory model of the controller card, by feeding it request frames
 * (whole, byte by byte, or as time-stamped chunks) and checking both the reply bytes it returns
 * and the state it keeps: screen geometry, brightness, clock, stored program pages, and font and
 * firmware downloads. describe() turns each reply into a short "letter + hex payload" string, so
 * every case compares one readable line. A FakeClock replaces the card's time source so clock
 * cases are repeatable. The fault options of VirtualCardOptions are checked one by one, and the
 * last cases drive CardFrameReceiver directly to check resynchronisation after noise, bad
 * checksums and silence.
 */
#include "card/virtualcard.h"
#include "cardframes.h"
#include "support/framestreams.h"

#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

using namespace cardtest;
using qv::VirtualCard;

namespace {

// A card whose clock source stands still until the test moves it.
struct FakeClock
{
    // Starting host time is 10:00:00 on 5 March 2024; tests shift it with addSecs or addDays to
    // move the card's clock.
    QDateTime host{QDate(2024, 3, 5), QTime(10, 0, 0)};
    void attach(VirtualCard& card)
    {
        // The lambda captures this, so the card reads host afresh on every call, and the FakeClock
        // must stay alive for as long as the card may ask for the time.
        card.setTimeSource([this] { return host; });
    }
};

QByteArray gbk(const QString& text)
{
    // Program text on the card is GBK bytes, so Chinese test strings are encoded here before they
    // go into a block.
    return QStringEncoder("GBK").encode(text);
}

// The reply as letter + payload in hex ("g 00 08 …"), or "" when the card stayed silent.
QString describe(const QByteArray& bytes)
{
    // As the corruption cases below show, a damaged reply frame is not among those appFrames
    // returns, so a corrupted reply describes as "".
    const QList<QByteArray> frames = appFrames(bytes);
    QStringList out;
    // Byte 8 of each frame is the command letter, and bytes 9 up to the last three are the
    // payload; a 14-byte 'K' reply thus gives 14 − 12 = 2 payload bytes, status 00 and the echoed
    // digit.
    for (const QByteArray& f : frames)
        out << QString(QChar(f.at(8))) + u' ' + QString::fromLatin1(f.mid(9, f.size() - 12).toHex(' ').toUpper());
    return out.join(QStringLiteral(" | "));
}

} // namespace

class TestVirtualCard : public QObject
{
    Q_OBJECT
private slots:
    void answersEveryCommand_data();
    void answersEveryCommand();
    void storesProgramBlocks();
    void deletesSlotRanges();
    void clockRunsFromWhereItWasSet();
    void refusedSettingsLeaveStateAlone();
    void downloadsFontLibrary();
    void upgradesFirmware();
    void faultsDropCorruptAndHangUp();
    void receiverTakesFullBlocksAndSkipsNoise();
    void receiverRecovers_data();
    void receiverRecovers();
    void silenceEndsABogusBlock();
};

// Each row gives frames fed first, the request, and the expected description; an empty reply means
// the card sent nothing at all, which is how every refused or malformed command shows up.
void TestVirtualCard::answersEveryCommand_data()
{
    QTest::addColumn<QByteArrayList>("before");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("reply");

    // Kept in a variable so that the "g reads G back" row can feed the same settings first and
    // compare the read-back against them.
    const QByteArray g = frame('G', hex("fe4031313071310a0031"));
    QTest::addRow("g default geometry and firmware")
        << QByteArrayList{} << frame('g', hex("ff")) << "g 00 08 04 30 30 31 30 30 0A 00 30 01 06 00";
    QTest::addRow("G accepted") << QByteArrayList{} << g << "G 00";
    // The first ten payload bytes echo what 'G' stored; the last three, 01 06 00, match the
    // default reply above.
    QTest::addRow("g reads G back") << QByteArrayList{g} << frame('g', hex("ff"))
                                    << "g 00 FE 40 31 31 30 71 31 0A 00 31 01 06 00";
    QTest::addRow("G unknown scan code p ignored") << QByteArrayList{} << frame('G', hex("080430303170300a0030")) << "";
    QTest::addRow("M accepted") << QByteArrayList{} << frame('M', hex("05060708090000000000")) << "M 00";
    QTest::addRow("m reads levels") << QByteArrayList{frame('M', hex("05060708090000000000"))} << frame('m', "2")
                                    << "m 00 05 06 07 08 09 00 00 00 00 00";
    // 0x1F is 31, above the accepted level range, so the frame draws no reply.
    QTest::addRow("M level 31 ignored") << QByteArrayList{} << frame('M', hex("1f010101010000000000")) << "";
    QTest::addRow("H accepted") << QByteArrayList{} << frame('H', hex("1803050e07090301")) << "H 00";
    // The year goes in as binary 0x18 (24) and comes back as BCD 0x24, while the other fields come
    // back as sent (hour 0x0E stays 0E); the last byte of the 'H' payload is not echoed.
    QTest::addRow("h reads BCD year") << QByteArrayList{frame('H', hex("1803050e07090301"))} << frame('h', hex("ff"))
                                      << "h 00 24 03 05 0E 07 09 03";
    QTest::addRow("H 31 February ignored") << QByteArrayList{} << frame('H', hex("18021f0e07090301")) << "";
    QTest::addRow("I accepted") << QByteArrayList{} << frame('I', hex("32313231333533313000000000")) << "I 00";
    // The sixth and seventh bytes go in as ASCII '5' and '3' (0x35, 0x33) and come back as the
    // numbers 05 and 03; the other bytes echo unchanged.
    QTest::addRow("i speed and stay as numbers")
        << QByteArrayList{frame('I', hex("32313231333533313000000000"))} << frame('i', hex("ff"))
        << "i 00 32 31 32 31 33 05 03 31 30 00 00 00 00";
    QTest::addRow("i default clock display off")
        << QByteArrayList{} << frame('i', hex("ff")) << "i 00 30 31 31 31 31 05 03 31 30 00 00 00 00";
    // Here the sixth byte is ASCII '0' (0x30), a speed of 0, which is refused.
    QTest::addRow("I speed 0 ignored") << QByteArrayList{} << frame('I', hex("32313231333033313000000000")) << "";
    QTest::addRow("U fixed") << QByteArrayList{} << frame('U', hex("31e800000000000000000000")) << "U 00";
    QTest::addRow("u fixed") << QByteArrayList{frame('U', hex("31640000000000000000000000"))} << frame('u', hex("ff"))
                             << "u 00 31 64 00 00 00 00 00 00 00 00 00 00 00";
    // Switching to mode '2' keeps the fixed level 0x64 (100) set before, so the reply still
    // carries 64.
    QTest::addRow("u automatic keeps fixed level")
        << QByteArrayList{frame('U', hex("31640000000000000000000000")), frame('U', hex("32000000000000000000000000"))}
        << frame('u', hex("ff")) << "u 00 32 64 00 00 00 00 00 00 00 00 00 00 00";
    QTest::addRow("u segments") << QByteArrayList{frame('U', hex("33061ef8130046ffffffffffff"))}
                                << frame('u', hex("ff")) << "u 00 33 06 1E F8 13 00 46 FF FF FF FF FF FF";
    QTest::addRow("U level 0 ignored") << QByteArrayList{} << frame('U', hex("31000000000000000000000000")) << "";
    // Hour 0x18 is 24, out of range, so the whole frame is refused.
    QTest::addRow("U segment hour 24 ignored")
        << QByteArrayList{} << frame('U', hex("33181ef8ffffffffffffffffff")) << "";
    QTest::addRow("U mode 4 ignored") << QByteArrayList{} << frame('U', hex("34000000000000000000000000")) << "";
    QTest::addRow("O accepted") << QByteArrayList{} << frame('O', hex("3108000c0000000000")) << "O 00";
    QTest::addRow("O minute 60 ignored") << QByteArrayList{} << frame('O', hex("31083c0c0000000000")) << "";
    QTest::addRow("B alarm") << QByteArrayList{} << frame('B', hex("05050101010101010101010141")) << "B 00";
    QTest::addRow("K on") << QByteArrayList{} << frame('K', "1") << "K 00 31";
    QTest::addRow("K off") << QByteArrayList{} << frame('K', "2") << "K 00 32";
    QTest::addRow("K restart") << QByteArrayList{} << frame('K', "3") << "K 00 33";
    // An unknown digit is still answered, with status 01 and the digit echoed, unlike refused
    // settings, which get no reply.
    QTest::addRow("K unknown digit status 1") << QByteArrayList{} << frame('K', "9") << "K 01 39";
    QTest::addRow("P high") << QByteArrayList{} << frame('P', "1") << "P 00 31";
    QTest::addRow("P low") << QByteArrayList{} << frame('P', "2") << "P 00 32";
    QTest::addRow("P unknown status 1") << QByteArrayList{} << frame('P', "3") << "P 01 33";
    QTest::addRow("Q 9600") << QByteArrayList{} << frame('Q', "3") << "Q 00";
    QTest::addRow("Q code 9 ignored") << QByteArrayList{} << frame('Q', "9") << "";
    QTest::addRow("D range") << QByteArrayList{} << frame('D', hex("0507")) << "D 00";
    QTest::addRow("D clear all") << QByteArrayList{} << frame('D', hex("00ff")) << "D 00";
    // A range whose start lies above its end is refused rather than swapped.
    QTest::addRow("D reversed ignored") << QByteArrayList{} << frame('D', hex("0705")) << "";
    // Spelled out as raw bytes instead of built with programFrame; the acknowledgement carries the
    // slot number, 05.
    QTest::addRow("A text block") << QByteArrayList{}
                                  << hex("515600230B00000041010105010101313130310505013100000000000000414202A2AA")
                                  << "A 00 05";
    // Slot 200 is accepted in deletesSlotRanges, but 201 draws no reply.
    QTest::addRow("A slot 201 ignored") << QByteArrayList{} << programFrame(201, 0, "AB") << "";
    QTest::addRow("A content kind 2 ignored") << QByteArrayList{} << programFrame(3, 2, "AB") << "";
    // The block size reads as big-endian 0x0C00 = 3072, the size the firmware blocks below use.
    QTest::addRow("r default block size") << QByteArrayList{} << frame('r', hex("00")) << "r 00 00 00 0C 00";
    QTest::addRow("S flash ready") << QByteArrayList{} << frame('S', hex("ff")) << "S 00";
    // 'R' font blocks and 's' firmware blocks are refused until an 'r' or 'S' has opened a
    // session.
    QTest::addRow("R without r ignored") << QByteArrayList{} << frame('R', hex("00000000010001000141")) << "";
    QTest::addRow("s without S ignored") << QByteArrayList{} << frame('s', hex("00000000010001000141")) << "";
    QTest::addRow("unknown letter ignored") << QByteArrayList{} << frame('Z', hex("ff")) << "";
}

// Each row runs on a fresh card with the fake clock attached, so rows cannot affect one another.
void TestVirtualCard::answersEveryCommand()
{
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArray, request);
    QFETCH(QString, reply);
    VirtualCard card;
    FakeClock clock;
    clock.attach(card);
    // A setup frame that draws no reply means its precondition was refused, so the row fails here
    // instead of at the final comparison.
    for (const QByteArray& f : before)
        QVERIFY(!card.feed(f).isEmpty());
    QCOMPARE(describe(card.feed(request)), reply);
}

// Feeds one text block and one picture block, then checks that pagesChanged fired once per block
// and that each block field lands in the stored CardPage.
void TestVirtualCard::storesProgramBlocks()
{
    VirtualCard card;
    QSignalSpy changed(&card, &VirtualCard::pagesChanged);
    QCOMPARE(describe(card.feed(programFrame(7, 0, gbk(QStringLiteral("你好AB")), 1, 1, 1, '3', '1', 9))),
             QStringLiteral("A 00 07"));
    // 64 × 32 / 8 = 256 bytes, one bit per pixel of a 64 × 32 plane, with byte 0 changed to 0x7F
    // so the data is not uniform.
    QByteArray planes(64 * 32 / 8, char(0xFF));
    planes[0] = char(0x7F);
    // Content kind 1 stores the bytes as given, and the numbers 2, 3, 2 come back as pageMode,
    // pageCount and pageNumber.
    QCOMPARE(describe(card.feed(programFrame(8, 1, planes, 2, 3, 2, '1'))), QStringLiteral("A 00 08"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(int(card.pages().size()), 2);

    const qv::CardPage& text = card.pages().at(7);
    QVERIFY(text.isText());
    QCOMPARE(text.text(), QStringLiteral("你好AB"));
    QCOMPARE(text.font, quint8('1'));
    QCOMPARE(text.colour, quint8('3'));
    QCOMPARE(text.stay, 9);
    QCOMPARE(text.entryEffect, quint8('1'));
    QCOMPARE(text.border, quint8('1'));

    const qv::CardPage& page = card.pages().at(8);
    QVERIFY(!page.isText());
    QCOMPARE(page.data, planes);
    QCOMPARE(page.pageMode, 2);
    QCOMPARE(page.pageCount, 3);
    QCOMPARE(page.pageNumber, 2);

    // The same slot again replaces the page.
    card.feed(programFrame(7, 0, "X"));
    QCOMPARE(card.pages().at(7).text(), QStringLiteral("X"));
    // programBlocks counts blocks received, so the replacement makes 3 although only two pages are
    // stored.
    QCOMPARE(card.programBlocks(), 3);
}

void TestVirtualCard::deletesSlotRanges()
{
    VirtualCard card;
    for (int slot : {3, 5, 6, 7, 9, 200})
        card.feed(programFrame(slot, 0, "x"));
    // The range 05..07 is inclusive at both ends: 5, 6 and 7 go, while 3, 9 and 200 stay.
    card.feed(frame('D', hex("0507")));
    QList<int> left;
    // pages() yields slot/page pairs in ascending slot order, as the expected list shows.
    for (const auto& entry : card.pages())
        left << entry.first;
    QCOMPARE(left, (QList<int>{3, 9, 200}));
    // 0xC8 is 200, a range of one slot, leaving 3 and 9.
    card.feed(frame('D', hex("c8c8")));
    QCOMPARE(int(card.pages().size()), 2);
    // 00 to FF covers every slot and empties the store.
    card.feed(frame('D', hex("00ff")));
    QVERIFY(card.pages().empty());
}

// The card keeps the offset that 'H' set from the host clock and goes on counting as the host
// advances, across the end of a year and a century.
void TestVirtualCard::clockRunsFromWhereItWasSet()
{
    VirtualCard card;
    FakeClock clock;
    clock.attach(card);
    // Before any 'H' the card follows the host: 5 March 2024 was a Tuesday (3 in the card's count).
    QCOMPARE(describe(card.feed(frame('h', hex("ff")))), QStringLiteral("h 00 24 03 05 0A 00 00 03"));

    // The year byte 0x63 is 99; weekday 06 is Friday in the card's count, where Tuesday is 3 and
    // so Sunday is 1.
    card.feed(frame('H', hex("630c1f173b3a0601"))); // 2099-12-31 23:59:58, Friday
    // 23:59:58 plus 90 s is 00:01:28 on 1 January 2100; the reply shows year 00, minute 01, second
    // 0x1C = 28 and weekday 07, the day after Friday.
    clock.host = clock.host.addSecs(90);
    QCOMPARE(describe(card.feed(frame('h', hex("ff")))), QStringLiteral("h 00 00 01 01 00 01 1C 07"));
    // One more day on, the weekday wraps from 7 to 1 and the day becomes 02.
    clock.host = clock.host.addDays(1);
    QCOMPARE(describe(card.feed(frame('h', hex("ff")))), QStringLiteral("h 00 00 01 02 00 01 1C 01"));
    // now() gives the full date, showing the century carried to 2100 although the reply holds only
    // the year's last two digits.
    QCOMPARE(card.now(), QDateTime(QDate(2100, 1, 2), QTime(0, 1, 28)));
}

void TestVirtualCard::refusedSettingsLeaveStateAlone()
{
    VirtualCard card;
    // A valid 'G' first, so the snapshot below holds a known accepted state.
    card.feed(frame('G', hex("080430303130300a0030")));
    const qv::CardScreenParams before = card.screen();
    // Each refused frame gets no reply and must leave the stored width and colour as they were.
    QVERIFY(card.feed(frame('G', hex("000430303130300a0030"))).isEmpty()); // width 0
    QVERIFY(card.feed(frame('G', hex("080432303130300a0030"))).isEmpty()); // colour '2'
    QVERIFY(card.feed(frame('G', hex("0804"))).isEmpty());                 // too short
    QCOMPARE(card.screen().width(), before.width());
    QCOMPARE(card.screen().colour, before.colour);
    // Fixed level 0x64 = 100 is accepted; the next frame, with hour 0x18 = 24, is refused, so the
    // mode stays '1' and the level stays 100.
    card.feed(frame('U', hex("31640000000000000000000000")));
    card.feed(frame('U', hex("33181ef8ffffffffffffffffff")));
    QCOMPARE(card.brightness().mode, quint8('1'));
    QCOMPARE(card.brightness().fixedLevel, 100);
}

void TestVirtualCard::downloadsFontLibrary()
{
    qv::VirtualCardOptions options;
    // The announced block size follows the options, so the 'r' reply reports 1024 as 04 00.
    options.fontBlock = 1024;
    VirtualCard card(options);
    QByteArray file(2500, 0);
    // Bytes i * 7 make the content vary, so a block stored at the wrong offset would show in the
    // final comparison.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(i * 7);
    auto block = [&](int number, int offset, int length) {
        // 0x09C4 = 2500 is the file length and 03 the block count (1024 + 1024 + 452 = 2500); the
        // block number follows as two bytes, high byte first.
        QByteArray p = hex("00000009c40003");
        p.append(char(number >> 8)).append(char(number & 0xFF)).append(file.mid(offset, length));
        return frame('R', p);
    };
    QCOMPARE(describe(card.feed(frame('r', hex("00")))), QStringLiteral("r 00 00 00 04 00"));
    // Block 2 before block 1 is refused with no reply.
    QCOMPARE(describe(card.feed(block(2, 1024, 1024))), QString()); // out of order
    QCOMPARE(describe(card.feed(block(1, 0, 1000))), QString());    // not the announced size
    QCOMPARE(describe(card.feed(block(1, 0, 1024))), QStringLiteral("R 00 00 01"));
    QCOMPARE(describe(card.feed(block(1, 0, 1024))), QStringLiteral("R 00 00 01")); // repeated: acknowledged again
    QCOMPARE(describe(card.feed(block(2, 1024, 1024))), QStringLiteral("R 00 00 02"));
    QVERIFY(!card.font().complete);
    // The last block must be exactly the remainder, 2500 − 2048 = 452 bytes.
    QCOMPARE(describe(card.feed(block(3, 2048, 451))), QString()); // one byte short
    QCOMPARE(describe(card.feed(block(3, 2048, 452))), QStringLiteral("R 00 00 03"));
    // complete turns true only once every announced block has arrived.
    QVERIFY(card.font().complete);
    QCOMPARE(card.font().data, file);
    QCOMPARE(describe(card.feed(block(1, 0, 1024))), QString()); // session over until the next 'r'

    // A new session leaves the library in flash until its own first block arrives.
    options.fontBlock = 2048;
    // setOptions changes the size the next 'r' announces; the stored library stays as it is.
    card.setOptions(options);
    // 0x0800 is 2048.
    QCOMPARE(describe(card.feed(frame('r', hex("ff")))), QStringLiteral("r 00 00 00 08 00"));
    QVERIFY(card.font().complete);
    QCOMPARE(card.font().data, file);
    QCOMPARE(card.font().totalBlocks, 3);
    QCOMPARE(card.font().blockSize, 1024);
    QCOMPARE(describe(card.feed(block(1, 0, 1024))), QString()); // not the newly announced size
    // First block of the new session: the header ends in 02, since 2500 bytes now take two
    // 2048-byte blocks, then block number 0001 and the first 2048 file bytes.
    QByteArray first = hex("00000009c40002");
    first.append(char(0)).append(char(1)).append(file.left(2048));
    QCOMPARE(describe(card.feed(frame('R', first))), QStringLiteral("R 00 00 01"));
    QVERIFY(!card.font().complete);
    // The first block of the new session replaces the old bookkeeping, so the library is
    // incomplete again until block 2 arrives.
    QCOMPARE(card.font().totalBlocks, 2);
    QCOMPARE(card.font().blockSize, 2048);
}

void TestVirtualCard::upgradesFirmware()
{
    VirtualCard card;
    // 7000 bytes appear as 0x1B58 in the header below and are sent as blocks of 3072, 3072 and 856
    // bytes; the block number is a zero byte then the number.
    QByteArray image(7000, 'f');
    auto block = [&](int number, int offset, int length) {
        QByteArray p = hex("0000001b580003");
        p.append(char(0)).append(char(number)).append(image.mid(offset, length));
        return frame('s', p);
    };
    // 's' blocks are refused until 'S' has prepared the flash.
    QCOMPARE(describe(card.feed(block(1, 0, 3072))), QString()); // no 'S' yet
    QCOMPARE(describe(card.feed(frame('S', hex("ff")))), QStringLiteral("S 00"));
    // The spy is created after 'S', so only block progress is counted.
    QSignalSpy progress(&card, &VirtualCard::flashProgress);
    QCOMPARE(describe(card.feed(block(1, 0, 3072))), QStringLiteral("s 00 00 01"));
    QCOMPARE(describe(card.feed(block(2, 3072, 3072))), QStringLiteral("s 00 00 02"));
    QCOMPARE(describe(card.feed(block(3, 6144, 856))), QStringLiteral("s 00 00 03"));
    QVERIFY(card.firmwareImage().complete);
    QCOMPARE(card.firmwareImage().data, image);
    // One flashProgress emission for each accepted block.
    QCOMPARE(progress.count(), 3);
}

void TestVirtualCard::faultsDropCorruptAndHangUp()
{
    {
        qv::VirtualCardOptions options;
        // dropAck = 2 loses only the second acknowledgement; the first and third arrive.
        options.dropAck = 2;
        VirtualCard card(options);
        QCOMPARE(describe(card.feed(programFrame(10, 0, "a"))), QStringLiteral("A 00 0A"));
        QCOMPARE(describe(card.feed(programFrame(11, 0, "b"))), QString());
        QCOMPARE(describe(card.feed(programFrame(12, 0, "c"))), QStringLiteral("A 00 0C"));
        QCOMPARE(int(card.pages().size()), 3); // the block arrived; only its acknowledgement is lost
    }
    {
        qv::VirtualCardOptions options;
        // corruptEvery = 2 damages every second reply, counted across commands: replies 2 and 4 of
        // the loop, then the 'G' reply (fifth) is whole and the 'D' reply (sixth) is damaged.
        options.corruptEvery = 2;
        VirtualCard card(options);
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            const QByteArray bytes = card.feed(frame('K', "1"));
            // 9 header bytes, 2 payload bytes and 3 trailer bytes.
            QCOMPARE(bytes.size(), 14); // sent, but damaged every second time
            seen << describe(bytes);
        }
        QCOMPARE(seen, (QStringList{"K 00 31", "", "K 00 31", ""}));
        QCOMPARE(describe(card.feed(frame('G', hex("080430303130300a0030")))), QStringLiteral("G 00"));
        const QByteArray bare = card.feed(frame('D', hex("0000")));
        // With only the status byte as payload, the reply is 9 + 1 + 3 = 13 bytes.
        QCOMPARE(bare.size(), 13);
        QCOMPARE(describe(bare), QString()); // a reply with only its status byte is damaged too
    }
    {
        qv::VirtualCardOptions options;
        // hangupAfter = 3 raises hangupRequested once, on the third frame handled, counting frames
        // fed together in one call, and not again after that.
        options.hangupAfter = 3;
        VirtualCard card(options);
        QSignalSpy hangup(&card, &VirtualCard::hangupRequested);
        card.feed(frame('g', hex("ff")) + frame('g', hex("ff")));
        QCOMPARE(hangup.count(), 0);
        QCOMPARE(describe(card.feed(frame('h', hex("ff")))).left(1), QStringLiteral("h")); // still answered
        QCOMPARE(hangup.count(), 1);
        card.feed(frame('g', hex("ff")));
        QCOMPARE(hangup.count(), 1);
    }
    {
        qv::VirtualCardOptions options;
        // wrongSlotAck = 2 makes the second acknowledgement carry 0x0C = 12 instead of slot 11.
        options.wrongSlotAck = 2;
        VirtualCard card(options);
        QCOMPARE(describe(card.feed(programFrame(10, 0, "a"))), QStringLiteral("A 00 0A"));
        QCOMPARE(describe(card.feed(programFrame(11, 0, "b"))), QStringLiteral("A 00 0C")); // not its own slot
        QCOMPARE(describe(card.feed(programFrame(200, 0, "c"))), QStringLiteral("A 00 C8"));
        QCOMPARE(int(card.pages().size()), 3); // stored under its own slot all the same
        QVERIFY(card.pages().count(11));
    }
    {
        qv::VirtualCardOptions options;
        // Silent mode takes frames off the line: they count in framesHandled and towards
        // hangupAfter, but get no reply and change no state.
        options.silent = true;
        options.hangupAfter = 2;
        VirtualCard card(options);
        QSignalSpy hangup(&card, &VirtualCard::hangupRequested);
        QCOMPARE(card.feed(programFrame(3, 0, "a") + frame('h', hex("ff"))), QByteArray());
        QVERIFY(card.pages().empty()); // taken off the line, not acted on
        QCOMPARE(card.framesHandled(), 2);
        QCOMPARE(hangup.count(), 1);
    }
}

// A frame of exactly 16384 bytes, fed one byte at a time after noise, must be taken whole; then a
// frame with a bad checksum must be dropped without swallowing the frame after it.
void TestVirtualCard::receiverTakesFullBlocksAndSkipsNoise()
{
    VirtualCard card;
    // A text block that fills a whole 16384-byte block.
    const QByteArray big = programFrame(4, 0, QByteArray(16351, 'x'));
    // 16351 data bytes plus 33 bytes of framing make 16384.
    QCOMPARE(big.size(), 16384);
    QByteArray replies;
    // The leading bytes start no valid frame, so the receiver has to skip them to find the block's
    // start.
    for (char c : QByteArray(hex("00ff5151") + big))
        replies += card.feed(QByteArray(1, c)); // one byte at a time, after noise
    QCOMPARE(describe(replies), QStringLiteral("A 00 04"));
    QCOMPARE(card.pages().at(4).data.size(), 16351);

    // Byte 9 is the first payload byte, so changing it breaks the checksum.
    QByteArray bad = frame('g', hex("ff"));
    bad[9] = char(0xFE); // checksum no longer matches
    QCOMPARE(describe(card.feed(bad + frame('K', "1"))), QStringLiteral("K 00 31"));
    // Only the big block and the 'K' count; the damaged 'g' is never handled.
    QCOMPARE(card.framesHandled(), 2);
}

// Rows come from a shared table sized to the receiver's largest frame, each giving the frames
// expected with arrival times and without them.
void TestVirtualCard::receiverRecovers_data()
{
    QTest::addColumn<QList<qvtest::TimedChunk>>("chunks");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QList<QByteArray>>("framesUntimed");
    for (const qvtest::RecoveryCase& c : qvtest::RecoveryCases(qv::CardFrameReceiver::kMaxFrame))
        QTest::addRow("%s", c.name) << c.chunks << c.frames << c.framesUntimed;
}

void TestVirtualCard::receiverRecovers()
{
    QFETCH(QList<qvtest::TimedChunk>, chunks);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<QByteArray>, framesUntimed);
    // timed is told each chunk's arrival time and untimed never is, so the two may recover
    // differently where a gap between chunks matters.
    qv::CardFrameReceiver timed;
    qv::CardFrameReceiver untimed;
    QList<QByteArray> got;
    QList<QByteArray> gotUntimed;
    for (const qvtest::TimedChunk& chunk : chunks) {
        // Arrived comes before the chunk's bytes so that the receiver can judge the gap since the
        // previous chunk.
        timed.Arrived(chunk.atMs);
        for (char c : chunk.bytes) {
            if (timed.Feed(quint8(c)))
                got.append(timed.frame());
            if (untimed.Feed(quint8(c)))
                gotUntimed.append(untimed.frame());
        }
    }
    QCOMPARE(got, frames);
    QCOMPARE(gotUntimed, framesUntimed);
}

// A header claiming a whole block, and then nothing: the card answers the next command once the
// line has been quiet, instead of taking 20 KB of later frames as that block's data.
void TestVirtualCard::silenceEndsABogusBlock()
{
    VirtualCard card;
    // At 100 ms only a header arrives; the 'K' at 300 ms comes within the silence window, so it is
    // taken as block data and gets no reply.
    QCOMPARE(describe(card.feedAt(hex("515640000b00000041"), 100)), QString());
    QCOMPARE(describe(card.feedAt(frame('K', "1"), 300)), QString());
    // Once kFrameSilenceMs has passed since the last bytes, the partial block is dropped and this
    // 'K' is parsed as a frame.
    QCOMPARE(describe(card.feedAt(frame('K', "1"), 300 + qv::kFrameSilenceMs)), QStringLiteral("K 00 31"));
    // Only this last 'K' counts as a handled frame.
    QCOMPARE(card.framesHandled(), 1);
}

QTEST_GUILESS_MAIN(TestVirtualCard)
#include "test_virtualcard.moc"
