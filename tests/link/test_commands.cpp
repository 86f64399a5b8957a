// The command catalogue, and the commands the link sends itself against the bytes the card expects.
#include "link/commands.h"
#include "link/replydispatcher.h"

#include <QTest>

using namespace qv;

namespace {
// Spaces between hex digits are allowed, because fromHex skips characters that are not hex digits.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}
} // namespace

// Lets Command serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(qv::Command)

class TestCommands : public QObject
{
    Q_OBJECT
private slots:
    void builds_data();
    void builds();
    void catalogueCoversEveryReplyLetter();
};

void TestCommands::builds_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<char>("letter");
    QTest::addColumn<QByteArray>("payload");

    // Each row gives a command, the letter it must carry and its exact payload; the screen and
    // rate payloads are single ASCII digits.
    QTest::addRow("screen on") << cmd::ScreenControl(cmd::Screen::On) << 'K' << hex("31");
    QTest::addRow("screen off") << cmd::ScreenControl(cmd::Screen::Off) << 'K' << hex("32");
    QTest::addRow("restart") << cmd::ScreenControl(cmd::Screen::Restart) << 'K' << hex("33");
    QTest::addRow("rate 19200") << cmd::ChangeRate('4') << 'Q' << hex("34");
    QTest::addRow("read params") << cmd::ReadScreenParams() << 'g' << hex("FF");
}

void TestCommands::builds()
{
    QFETCH(Command, command);
    QFETCH(char, letter);
    QFETCH(QByteArray, payload);
    QCOMPARE(command.letter, letter);
    // Compared as spaced upper-case hex, so a mismatch prints readable bytes.
    QCOMPARE(command.payload.toHex(' ').toUpper(), payload.toHex(' ').toUpper());
    const CommandInfo* info = FindCommand(letter);
    QVERIFY(info);
    // A negative payloadBytes in the catalogue means no fixed size, and the size check is skipped.
    if (info->payloadBytes >= 0)
        QCOMPARE(command.payload.size(), info->payloadBytes);
}

void TestCommands::catalogueCoversEveryReplyLetter()
{
    const QByteArray letters("ABDGHIKMOPQRSUghimrsu");
    // The sizes are equal and every letter is found, so the catalogue holds no letter outside this
    // string.
    QCOMPARE(CommandCatalogue().size(), letters.size());
    for (char l : letters) {
        const CommandInfo* info = FindCommand(l);
        QVERIFY2(info, &l);
        // Every reply the catalogue names is one the dispatcher reads.
        if (info->reply)
            QVERIFY(ReplyDispatcher::LastOffsetRead(info->reply) >= 8);
    }
    // A letter the catalogue lacks yields a null entry.
    QVERIFY(!FindCommand('Z'));
}

QTEST_GUILESS_MAIN(TestCommands)
#include "test_commands.moc"
