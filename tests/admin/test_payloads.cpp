// The administration commands: every payload builder against the bytes the card expects.
#include "admin/brightness.h"
#include "admin/downloads.h"
#include "admin/payloads.h"

#include <QTest>

using namespace qv;

namespace {
// Expected payloads are written as hex text. QByteArray::fromHex skips characters that are not hex
// digits, so the rows below may group bytes with spaces without changing them.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Builds a mode-3 brightness payload with the given segments in slots 0, 1, 2… in the order
// listed; slots not listed keep the payload's default. Rows pass segments out of order on purpose,
// since the builder decides the order on the wire.
cmd::BrightnessPayload segments(std::initializer_list<cmd::BrightnessSegment> list)
{
    cmd::BrightnessPayload p;
    p.mode = 3;
    int i = 0;
    for (const auto& s : list)
        p.segments[size_t(i++)] = s;
    return p;
}

// The second window defaults to a default-constructed one, and the rows below expect its four time
// bytes to be zero.
cmd::PowerPayload power(bool automatic, cmd::PowerWindow first, cmd::PowerWindow second = {})
{
    return cmd::PowerPayload{automatic, first, second};
}
} // namespace

// Registers Command with the meta-type system so QTest can carry it in a data column.
Q_DECLARE_METATYPE(qv::Command)

class TestPayloads : public QObject
{
    Q_OBJECT
private slots:
    void builds_data();
    void builds();
    void powerScheduleRefusals();
    void alarmText();
    void downloadBlocks();
};

// Each row gives a command as built by the cmd helpers, the letter its frame must carry, and the
// exact payload bytes.
void TestPayloads::builds_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<char>("letter");
    QTest::addColumn<QByteArray>("payload");

    // The flag travels as an ASCII digit: true gives '1' (0x31) and false gives '2' (0x32).
    QTest::addRow("outputs high") << cmd::OutputTest(true) << 'P' << hex("31");
    QTest::addRow("outputs low") << cmd::OutputTest(false) << 'P' << hex("32");
    // First and last slot, one byte each and inclusive, so 5 to 7 is three pages; clearing
    // everything is the range 00 to FF.
    QTest::addRow("delete 3 pages at 5") << cmd::DeleteSlots(5, 7) << 'D' << hex("0507");
    QTest::addRow("delete slot 12") << cmd::DeleteSlots(12, 12) << 'D' << hex("0C0C");
    QTest::addRow("clear all") << cmd::ClearAllSlots() << 'D' << hex("00FF");

    // Width and height go as multiples of 8 pixels, one byte each: 2032 / 8 = 254 = 0xFE and 512 /
    // 8 = 64 = 0x40. Small settings follow as ASCII digits ('1' is 0x31) and the scan code as its
    // own character ('q' is 0x71).
    cmd::ScreenParamsPayload big;
    big.width = 2032;
    big.height = 512;
    big.colour = 1;
    big.inversion = true;
    big.oe = 0;
    big.scanCode = 'q';
    big.mirror = true;
    big.decoder = false;
    QTest::addRow("screen params") << cmd::WriteScreenParams(big) << 'G' << hex("FE40 3131 3071 31 0A00 31");
    QTest::addRow("screen params default") << cmd::WriteScreenParams({}) << 'G' << hex("08043030313030 0A0030");
    // The five speeds go one byte each (30 is 0x1E), followed by five zero bytes.
    QTest::addRow("speeds") << cmd::WriteSpeeds({1, 30, 2, 5, 3}) << 'M' << hex("011E020503 0000000000");
    QTest::addRow("read speeds") << cmd::ReadSpeeds() << 'm' << hex("32");
    // Year less 2000, month, day, hour, minute and second go one byte each (2024 gives 0x18, 14
    // gives 0x0E). A weekday counted from Sunday as 1 follows, so Tuesday gives 03; the next row
    // checks that Sunday gives 01.
    QTest::addRow("clock Tue 5 Mar 2024 14:07:09")
        << cmd::SetClock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))) << 'H' << hex("1803050E07090301");
    QTest::addRow("clock Sunday") << cmd::SetClock(QDateTime(QDate(2023, 12, 31), QTime(0, 0))) << 'H'
                                  << hex("170C1F0000000101");
    QTest::addRow("read clock") << cmd::ReadClock() << 'h' << hex("FF");
    // Entry '3' and border 'a' appear as 0x33 and 0x61. The first byte is 0x32 while the display
    // is shown and 0x30 once shown is false, as the next row checks.
    cmd::ClockDisplayPayload display;
    display.entry = '3';
    display.border = 'a';
    QTest::addRow("clock display") << cmd::ClockDisplay(display) << 'I' << hex("32333131313533316100000000");
    display.shown = false;
    QTest::addRow("clock display off") << cmd::ClockDisplay(display) << 'I' << hex("30333131313533316100000000");
    QTest::addRow("read clock display") << cmd::ReadClockDisplay() << 'i' << hex("FF");

    // A default payload is fixed mode: '1' and the level 232 (0xE8), then eleven zero bytes, 13
    // bytes like every brightness row.
    cmd::BrightnessPayload fixed;
    QTest::addRow("brightness fixed 232") << cmd::WriteBrightness(fixed) << 'U' << hex("31E8 0000000000 0000000000 00");
    cmd::BrightnessPayload automatic;
    automatic.mode = 2;
    QTest::addRow("brightness auto") << cmd::WriteBrightness(automatic) << 'U' << hex("32000000000000000000000000");
    // Each segment is start hour, start minute and level, so 19:00 at 70 is 13 00 46. The builder
    // sends segments earliest first, whatever order they were given in, and fills unused slots
    // with FF.
    QTest::addRow("brightness segments") << cmd::WriteBrightness(segments({{true, 19, 0, 70}, {true, 6, 30, 248}}))
                                         << 'U' << hex("33061EF8130046FFFFFFFFFFFF");
    // Two segments starting at the same time go out by ascending level: 20 (0x14) before 90
    // (0x5A).
    QTest::addRow("same start, by level") << cmd::WriteBrightness(segments({{true, 8, 0, 90}, {true, 8, 0, 20}})) << 'U'
                                          << hex("33080014 08005A FFFFFFFFFFFF");
    QTest::addRow("four segments, latest first")
        << cmd::WriteBrightness(segments({{true, 22, 0, 20}, {true, 19, 0, 70}, {true, 6, 30, 248}, {true, 0, 0, 39}}))
        << 'U' << hex("33000027 061EF8 130046 160014");
    QTest::addRow("read brightness") << cmd::ReadBrightness() << 'u' << hex("FF");

    // Dereferenced because every schedule here is accepted. The payload is the mode digit, then on
    // hour, on minute, off hour and off minute per group: 08:00 to 12:00 gives 08 00 0C 00, and
    // the unused second group gives zeros.
    QTest::addRow("power group 1") << *cmd::PowerSchedule(power(true, {true, QTime(8, 0), QTime(12, 0)})) << 'O'
                                   << hex("3108000C0000000000");
    // With automatic power-off cleared, every time byte is zero, even for a group that was set.
    QTest::addRow("power off") << *cmd::PowerSchedule(power(false, {true, QTime(8, 0), QTime(12, 0)})) << 'O'
                               << hex("300000000000000000");
    // Equal on and off times are accepted: 09:30 is 09 1E twice.
    QTest::addRow("power equal times") << *cmd::PowerSchedule(power(true, {true, QTime(9, 30), QTime(9, 30)})) << 'O'
                                       << hex("31091E091E00000000");
    // Speed 1 and stay 0, ten 0x01 bytes, then the text bytes exactly as passed, with no
    // re-encoding.
    QTest::addRow("alarm from code-page bytes") << *cmd::AlarmTextBytes(1, 0, "A?") << 'B'
                                                << hex("0100 01010101010101010101 413F");
    QTest::addRow("font start") << cmd::StartFontDownload() << 'r' << hex("FF");
    QTest::addRow("firmware start") << cmd::StartFirmwareUpgrade() << 'S' << hex("FF");
}

// The letter and payload must match the row; the payload size is also checked against the command
// table, which must know the letter.
void TestPayloads::builds()
{
    QFETCH(Command, command);
    QFETCH(char, letter);
    QFETCH(QByteArray, payload);
    QCOMPARE(command.letter, letter);
    // Compared as spaced upper-case hex, so a mismatch prints readable byte groups.
    QCOMPARE(command.payload.toHex(' ').toUpper(), payload.toHex(' ').toUpper());
    const CommandInfo* info = FindCommand(letter);
    QVERIFY(info);
    // A negative payloadBytes in the table means the size is not fixed, and the size check is
    // skipped.
    if (info->payloadBytes >= 0)
        QCOMPARE(command.payload.size(), info->payloadBytes);
}

void TestPayloads::powerScheduleRefusals()
{
    // Starts at None so each refusal below visibly overwrites it.
    cmd::PowerRefusal why = cmd::PowerRefusal::None;
    QVERIFY(!cmd::PowerSchedule(power(true, {true, QTime(13, 0), QTime(12, 0)}), &why));
    QCOMPARE(why, cmd::PowerRefusal::OffBeforeOn);
    // 00:00 to 00:00 counts as no window at all, as does a group out of use; both report NoWindow
    // rather than a time-order error.
    QVERIFY(!cmd::PowerSchedule(power(true, {true, QTime(0, 0), QTime(0, 0)}), &why));
    QCOMPARE(why, cmd::PowerRefusal::NoWindow);
    QVERIFY(!cmd::PowerSchedule(power(true, {false, QTime(8, 0), QTime(9, 0)}), &why));
    QCOMPARE(why, cmd::PowerRefusal::NoWindow);
    // The second group alone is enough.
    const auto second = cmd::PowerSchedule(power(true, {}, {true, QTime(14, 0), QTime(22, 0)}), &why);
    QVERIFY(second);
    // The first group's four bytes are zero; 14:00 and 22:00 become 0E 00 and 16 00.
    QCOMPARE(second->payload, hex("31000000000E001600"));
    // An accepted schedule resets why to None, clearing the NoWindow left by the previous call.
    QCOMPARE(why, cmd::PowerRefusal::None);
}

void TestPayloads::alarmText()
{
    // Eight Chinese characters take two bytes each, so 12 header bytes plus 16 text bytes give 28.
    // The header is speed, stay and ten 0x01 bytes.
    const auto standard = cmd::AlarmText(5, 5, QStringLiteral("我被打劫请报警！"));
    QVERIFY(standard);
    QCOMPARE(standard->letter, 'B');
    QCOMPARE(standard->payload.size(), 28);
    QCOMPARE(standard->payload.left(12), hex("050501010101010101010101"));
    // A null text is accepted and yields only the 12-byte header.
    QCOMPARE(cmd::AlarmText(1, 0, QString())->payload, hex("010001010101010101010101"));
    // 94 Chinese characters take 188 bytes: the most the card takes.
    QVERIFY(cmd::AlarmText(1, 1, QString(94, QChar(0x8B66))));
    QString error;
    // 95 characters make 190 bytes, two over the limit, and the error names that byte count.
    QVERIFY(!cmd::AlarmText(1, 1, QString(95, QChar(0x8B66)), &error));
    QVERIFY(error.contains(QStringLiteral("190")));
    // A character the card's encoding lacks is refused as well.
    QVERIFY(!cmd::AlarmText(1, 1, QStringLiteral("😀"), &error));
}

void TestPayloads::downloadBlocks()
{
    QByteArray file(7000, '\0');
    // Each byte holds i * 7 truncated to a char, so a block taken from the wrong offset would
    // differ from the file.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(i * 7);
    // 7000 bytes in 3072-byte blocks round up to 3; an exact multiple such as 6144 gives no empty
    // extra block.
    QCOMPARE(cmd::BlockCount(file.size(), 3072), 3);
    QCOMPARE(cmd::BlockCount(6144, 3072), 2);
    const Command first = cmd::FirmwareBlock(file, 3072, 1);
    QCOMPARE(first.letter, 's');
    // The 9-byte header is one zero byte, then the total size in four big-endian bytes (7000 is
    // 0x1B58), the block count in two and the block number from 1 in two. The block's bytes
    // follow.
    QCOMPARE(first.payload.left(9), hex("00 00001B58 0003 0001"));
    QCOMPARE(first.payload.mid(9), file.left(3072));
    const Command last = cmd::FirmwareBlock(file, 3072, 3);
    // The last block holds only what remains: 7000 − 6144 = 856 bytes after the header.
    QCOMPARE(last.payload.size(), 856 + 9);
    QCOMPARE(last.payload.left(9), hex("00 00001B58 0003 0003"));
    QCOMPARE(last.payload.mid(9), file.mid(6144));
    // Font blocks use the same header under letter 'R': 2048 bytes (0x800) in 1024-byte blocks
    // make two blocks, and this is the second.
    const Command font = cmd::FontBlock(QByteArray(2048, 'x'), 1024, 2);
    QCOMPARE(font.letter, 'R');
    QCOMPARE(font.payload.left(9), hex("00 00000800 0002 0002"));
}

QTEST_GUILESS_MAIN(TestPayloads)
#include "test_payloads.moc"
