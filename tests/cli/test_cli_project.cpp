/*
 * Runs quorvex-cli as a process of its own against a project store in a fresh temporary directory,
 * then checks its exit status, its stdout and stderr, and what the store holds afterwards. init
 * gives every test, and every data row, an empty directory, and store() names the same set.qvd
 * inside it, so ids start again at 1 each time. The statuses seen here are 0 for success, 2 for
 * usage errors, 3 for refusals by project rules and 4 when the store cannot be opened or written.
 * Refused commands are followed by a card list to show they changed nothing.
 */
#include "support/clirunner.h"
#include "support/filesizelimit.h"
#include "support/storefixture.h"

#include <QTemporaryDir>

using qv::StoreError;

using qvtest::runCli;

class TestCliProject : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cardLifecycle();
    void refusals_data();
    void refusals();
    void programListInSlotOrder();
    void foreignStoreExits4();
    void storeInUseExits4();
    void helpAndVersion();
    void startsWithoutGuiApplication_data();
    void startsWithoutGuiApplication();
    void invalidUtf8IsRefused();
    void failedAddFollowsTheStoreLanguage();

private:
    // Index 1 of this list is the store path, which tests that open the store or pass it to a
    // shell read back.
    QStringList store() const { return {QStringLiteral("--store"), m_dir->filePath(QStringLiteral("set.qvd"))}; }
    // Replaced in init, so the previous test's directory and store go away with the old
    // QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliProject::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

// card add prints only the new card's id on stdout, which is why the trimmed output is taken as
// the id.
void TestCliProject::cardLifecycle()
{
    auto add = runCli(store() + QStringList{"card", "add", "--name", "东门", "--width", "192", "--height", "32",
                                            "--colour", "1", "--oe", "1"});
    QCOMPARE(add.status, 0);
    const QString first = add.out.trimmed();
    QVERIFY(first.toInt() > 0);

    // Colour and OE default to the most recent card's, as the new-card dialog presets them.
    auto second = runCli(store() + QStringList{"card", "add", "--name", "西门", "--width", "64", "--height", "16"});
    QCOMPARE(second.status, 0);

    auto list = runCli(store() + QStringList{"card", "list"});
    QCOMPARE(list.status, 0);
    // The list columns are id, name, width, height, colour and OE, TAB-separated; the second card
    // shows colour 1 and OE 1 though it was given neither.
    QCOMPARE(list.out,
             QStringLiteral("%1\t东门\t192\t32\t1\t1\n%2\t西门\t64\t16\t1\t1\n").arg(first, second.out.trimmed()));

    QCOMPARE(runCli(store() + QStringList{"card", "rename", first, "北门"}).status, 0);
    QCOMPARE(runCli(store() + QStringList{"card", "delete", second.out.trimmed()}).status, 0);
    // After the rename and the delete, only the first card is left, under its new name.
    QCOMPARE(runCli(store() + QStringList{"card", "list"}).out, QStringLiteral("%1\t北门\t192\t32\t1\t1\n").arg(first));
}

// Every row runs after card A (64 x 16, id 1) has been added. Status 3 rows are project-rule
// refusals whose message follows --lang, and status 2 rows are usage errors.
void TestCliProject::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addRow("duplicate name") << QStringList{"--lang", "1",       "card", "add",      "--name",
                                                   "A",      "--width", "64",   "--height", "16"}
                                    << 3 << "控制卡\"A\" 已经存在,请重新命名";
    // With card 1 the only card, deleting it is refused; the expected text keeps its padding
    // spaces, so contains checks them too.
    QTest::addRow("last card") << QStringList{"--lang", "1", "card", "delete", "1"} << 3
                               << "      至少保留一个屏!      ";
    QTest::addRow("rename to a card's name")
        << QStringList{"--lang", "1", "card", "rename", "1", "A"} << 3 << "控制卡\"A\" 已经存在,请重新命名";
    QTest::addRow("rename to blanks") << QStringList{"--lang", "1", "card", "rename", "1", "   "} << 3 << "请输入名称";
    // 100 lies inside 32 to 1536, but it is not on the step of 16.
    QTest::addRow("width off the step") << QStringList{"card", "add", "--name", "B", "--width", "100", "--height", "16"}
                                        << 2 << "--width must be 32 to 1536 in steps of 16";
    QTest::addRow("height too big") << QStringList{"card", "add", "--name", "B", "--width", "64", "--height", "144"}
                                    << 2 << "--height must be 16 to 128";
    QTest::addRow("missing width") << QStringList{"card", "add", "--name", "B", "--height", "16"} << 2
                                   << "option --width is required";
    QTest::addRow("unknown option") << QStringList{"card", "list", "--bogus"} << 2 << "unknown option --bogus";
    QTest::addRow("unknown command") << QStringList{"cards"} << 2 << "unknown command";
    // A card id that does not exist is a usage error (2), not a rule refusal (3).
    QTest::addRow("unknown card") << QStringList{"program", "list", "--card", "77"} << 2 << "no card with id 77";
    // A name must stay one line of the TAB-separated lists.
    QTest::addRow("name with a tab") << QStringList{"--lang", "1",       "card", "add",      "--name",
                                                    "B\tC",   "--width", "64",   "--height", "16"}
                                     << 3 << "名称不能包含制表符、换行符或其他控制字符";
    QTest::addRow("rename with a line break")
        << QStringList{"--lang", "1", "card", "rename", "1", "B\nC"} << 3 << "名称不能包含制表符、换行符或其他控制字符";
    QTest::addRow("program name with a line break")
        << QStringList{"--lang", "1", "program", "add-text", "--card", "1", "--text", "x", "--name", "a\nb"} << 3
        << "名称不能包含制表符、换行符或其他控制字符";
    // Characters that show nothing but change how a name reads or compares, in each language.
    QTest::addRow("right-to-left override")
        << QStringList{"--lang", "1", "card", "rename", "1", QStringLiteral("B\u202Egpj.exe")} << 3
        << "名称不能包含不可见的格式字符";
    QTest::addRow("zero-width space") << QStringList{"--lang",  "2",      "card",
                                                     "add",     "--name", QStringLiteral("A\u200B"),
                                                     "--width", "64",     "--height",
                                                     "16"}
                                      << 3 << "名稱不能包含不可見的格式字元";
    QTest::addRow("byte-order mark") << QStringList{"--lang",  "3",
                                                    "program", "add-text",
                                                    "--card",  "1",
                                                    "--text",  "x",
                                                    "--name",  QStringLiteral("me\uFEFFnu")}
                                     << 3 << "A name cannot contain invisible formatting characters";
    // U+E0041 lies outside the BMP and is held in QString as two UTF-16 units, so this row checks
    // that the refusal still catches it.
    QTest::addRow("tag characters beyond the BMP")
        << QStringList{"--lang", "3", "card", "rename", "1", QStringLiteral("B\U000E0041")} << 3
        << "A name cannot contain invisible formatting characters";
    // Messages chosen in code follow the language.
    QTest::addRow("English: control character")
        << QStringList{"--lang", "3", "card", "rename", "1", "B\rC"} << 3
        << "A name cannot contain tabs, line breaks or other control characters";
    QTest::addRow("English: blanks") << QStringList{"--lang", "3", "card", "rename", "1", " "} << 3
                                     << "Please enter a name";
    QTest::addRow("English: last card") << QStringList{"--lang", "3", "card", "delete", "1"} << 3
                                        << "At least one screen must be kept!";
    QTest::addRow("Traditional: duplicate")
        << QStringList{"--lang", "2", "card", "rename", "1", "A"} << 3 << "控制卡「A」已經存在,請重新命名";
}

// init runs before each data row, so card A is always the store's first card and gets id 1.
void TestCliProject::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    QCOMPARE(runCli(store() + QStringList{"card", "add", "--name", "A", "--width", "64", "--height", "16"}).status, 0);
    const auto r = runCli(store() + args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // Nothing was changed by a refused command.
    QCOMPARE(runCli(store() + QStringList{"card", "list"}).out, QStringLiteral("1\tA\t64\t16\t0\t0\n"));
}

// Programs are listed by slot: the one added second, in slot 2, comes before the first one, in
// slot 7.
void TestCliProject::programListInSlotOrder()
{
    {
        qvtest::StoreFixture f; // builds the rows the editors write, then hands the file over
        const int card = qvtest::addCard(*f.store, QStringLiteral("A"));
        qvtest::addProgram(*f.store, card, 7, 1, qv::TextProgram, QStringLiteral("晚"));
        qvtest::addProgram(*f.store, card, 2, 3, qv::RichTextProgram, QStringLiteral("早"));
        // The fixture's store is closed before the copy, so the copy is the finished file and the
        // CLI is not refused as a store held by another program, as in storeInUseExits4.
        f.store.reset();
        QVERIFY(QFile::copy(f.path(), m_dir->filePath(QStringLiteral("set.qvd"))));
    }
    const auto r = runCli(store() + QStringList{"program", "list", "--card", "1"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("2\t早\t2\t3\t2\t1\n1\t晚\t7\t1\t1\t0\n"));
}

// The store path holds plain text, not a project file.
void TestCliProject::foreignStoreExits4()
{
    const QString path = m_dir->filePath(QStringLiteral("set.qvd"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not a database at all");
    f.close();
    // The digest taken before the run and compared after it shows that the CLI neither rewrote nor
    // repaired the foreign file.
    const QByteArray before = qvtest::fileDigest(path);
    const auto r = runCli(store() + QStringList{"--lang", "3", "card", "list"});
    QCOMPARE(r.status, 4);
    QVERIFY2(r.err.contains(path) && r.err.contains(QStringLiteral("not a quorvex project file")), qPrintable(r.err));
    QCOMPARE(qvtest::fileDigest(path), before);
}

// holder keeps the store open for the whole test, so the CLI's own open is refused.
void TestCliProject::storeInUseExits4()
{
    qv::StoreError error;
    auto holder = qv::ProjectStore::Open(m_dir->filePath(QStringLiteral("set.qvd")), &error);
    QVERIFY(holder);
    // --lang comes before --store here, so the order of the global options is free; the message is
    // then in Simplified Chinese.
    const auto r = runCli(QStringList{"--lang", "1"} + store() + QStringList{"card", "list"});
    QCOMPARE(r.status, 4);
    QVERIFY2(r.err.contains(QStringLiteral("正被另一个 quorvex 程序使用")), qPrintable(r.err));
}

void TestCliProject::invalidUtf8IsRefused()
{
    QCOMPARE(runCli(store() + QStringList{"card", "add", "--name", "A", "--width", "64", "--height", "16"}).status, 0);
    // Bytes that are not UTF-8 would become U+FFFD and collide with other such names.
    QProcess p;
    // The shell makes the name argument from the raw byte 0xFF, which a QString argument list
    // could not carry; the store path goes in as $1 so it needs no quoting inside the script.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec \"$QUORVEX_CLI\" --store \"$1\" card add --name \"$(printf 'x\\377')\" "
                            "--width 64 --height 16"),
             QStringLiteral("sh"), store().at(1)});
    QVERIFY(p.waitForFinished(30000));
    // Bytes that are not UTF-8 in an argument are a usage error (2), and card A remains the only
    // card.
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("not valid UTF-8")));
    QCOMPARE(runCli(store() + QStringList{"card", "list"}).out, QStringLiteral("1\tA\t64\t16\t0\t0\n"));
}

// The store's language is set to 3 and the failing add passes no --lang, so its English message
// shows that the stored language is the one used.
void TestCliProject::failedAddFollowsTheStoreLanguage()
{
    QCOMPARE(runCli(store() + QStringList{"card", "add", "--name", "A", "--width", "64", "--height", "16"}).status, 0);
    {
        StoreError error;
        auto s = qv::ProjectStore::Open(store().at(1), &error);
        QVERIFY(s);
        QVERIFY(s->setLanguage(3));
    }
    // A store that cannot grow (no file may pass 1 KiB while the command runs): adding fails.
    qvtest::CliResult r;
    {
        // The size limit lasts only for this one command, so the list that follows can read the
        // store freely.
        qvtest::FileSizeLimit full(1024);
        QVERIFY(full.ok());
        r = runCli(store() + QStringList{"card", "add", "--name", "B", "--width", "64", "--height", "16"});
    }
    // A failed write is a store error (4), and the list shows that card B was not half-added.
    QCOMPARE(r.status, 4);
    QVERIFY2(r.err.contains(QStringLiteral("Adding failed: ")), qPrintable(r.err));
    QCOMPARE(runCli(store() + QStringList{"card", "list"}).out, QStringLiteral("1\tA\t64\t16\t0\t0\n"));
}

void TestCliProject::helpAndVersion()
{
    // Only the first 15 characters are compared, so any later part of the version number passes.
    QCOMPARE(runCli({"--version"}).out.left(15), QStringLiteral("quorvex-cli 1.6"));
    const auto help = runCli({"--help"});
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.contains(QStringLiteral("card add")) && help.out.contains(QStringLiteral("program list")));
    const auto sub = runCli({"card", "add", "--help"});
    QCOMPARE(sub.status, 0);
    QVERIFY(sub.out.contains(QStringLiteral("--width")));
    // Running with no arguments at all is a usage error.
    QCOMPARE(runCli({}).status, 2);
}

// needsFonts marks the one command that is expected to fail when no GUI platform can load.
void TestCliProject::startsWithoutGuiApplication_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("needsFonts");
    QTest::addRow("version") << QStringList{"--version"} << false;
    QTest::addRow("help") << QStringList{"--help"} << false;
    QTest::addRow("a command's help") << QStringList{"stream", "--help"} << false;
    QTest::addRow("card list") << QStringList{"card", "list"} << false;
    QTest::addRow("program list") << QStringList{"program", "list", "--card", "1"} << false;
    QTest::addRow("frame") << QStringList{"frame", "K", "31"} << false;
    // decode takes its bytes as separate hex arguments, so the string is split on spaces.
    QTest::addRow("decode") << (QStringList{"decode"} + QStringLiteral("51 56 00 0D 0B 00 00 00 4B 31 01 3B AA").split(u' ')) << false;
    // The one that draws: without a platform it cannot start, which shows the others never ask.
    QTest::addRow("a text program's stream") << QStringList{"stream", "--program", "1"} << true;
}

void TestCliProject::startsWithoutGuiApplication()
{
    QFETCH(QStringList, args);
    QFETCH(bool, needsFonts);
    QCOMPARE(runCli(store() + QStringList{"card", "add", "--name", "A", "--width", "64", "--height", "16"}).status, 0);
    QCOMPARE(runCli(store() + QStringList{"program", "add-text", "--card", "1", "--text", "x"}).status, 0);
    // The callback sets up the QProcess before it starts: QT_QPA_PLATFORM names a platform that
    // does not exist, so any command that creates a GUI application fails.
    const auto r = runCli(store() + args, 60000, [](QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
        p.setProcessEnvironment(env);
    });
    // Commands that never need the platform must succeed and print something; the drawing command
    // must not succeed.
    if (needsFonts) {
        QVERIFY2(r.status != 0, qPrintable(r.err));
    } else {
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(!r.out.isEmpty());
    }
}

// The test runner itself also runs without a GUI application.
QTEST_GUILESS_MAIN(TestCliProject)
#include "test_cli_project.moc"
