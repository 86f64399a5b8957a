// The USB export file from a shell: quorvex-cli in a process of its own, checked by the file it
// leaves (or does not leave) and by the exit status and message of each refusal.
#include "editors/documentformat.h"
#include "editors/textprogram.h"
#include "support/clirunner.h"
#include "support/storefixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

using qvtest::runCli;

namespace {

// Builds program content the way the editor would hold it: a QTextDocument given the editor's
// defaults, the plain text inserted at its start, then saved to the stored byte form, so the CLI
// exports programs that look as if they were edited in the wizard.
QByteArray documentOf(const QString& text)
{
    QTextDocument doc;
    qv::ApplyEditorDefaults(&doc);
    QTextCursor(&doc).insertText(text);
    return qv::SaveDocument(doc);
}

// An unreadable or missing file reads as an empty array, so a refused export shows up as a size or
// content mismatch, not as a crash.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCliExport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void wholeCardAsTheWizardOpens();
    void chosenProgramsAndSections();
    void refusals_data();
    void refusals();

private:
    // Every run names the fixture's store and language 1, so the refusal texts checked in
    // refusals_data must be that language's wording.
    QStringList store() const { return {QStringLiteral("--store"), m_store->path(), QStringLiteral("--lang"), "1"}; }
    // One fixed path for each test; init deletes it first, so a file found here was left by the
    // current run alone.
    QString out() const { return m_dir.filePath(QStringLiteral("tobedisp.qvs")); }

    std::unique_ptr<qvtest::StoreFixture> m_store;
    QTemporaryDir m_dir;
    // Both ids stay -1 until init adds the cards; m_cardId gets the two programs and m_emptyCard
    // none.
    int m_cardId = -1;
    int m_emptyCard = -1;
    // Program ids in the order they were saved: index 0 holds 一号 and index 1 holds 二号.
    QList<int> m_programs;
};

// Runs before each test and each data row, so every row starts from a fresh store and no leftover
// export file.
void TestCliExport::init()
{
    QFile::remove(out());
    m_store = std::make_unique<qvtest::StoreFixture>();
    m_cardId = qvtest::addCard(*m_store->store, QStringLiteral("A"), 64, 16);
    m_emptyCard = qvtest::addCard(*m_store->store, QStringLiteral("B"), 64, 16);
    m_programs.clear();
    for (const char* text : {"一号", "二号"}) {
        qv::TextProgramValues v;
        v.name = QString::fromUtf8(text);
        v.content = documentOf(QString::fromUtf8(text));
        m_programs.append(qv::SaveTextProgram(*m_store->store, -1, m_cardId, 0, v).programId);
    }
    // The fixture's open handle is dropped so that the CLI process is the only one holding the
    // store file.
    m_store->store.reset(); // the tool opens the store itself
}

void TestCliExport::wholeCardAsTheWizardOpens()
{
    const auto r = runCli(store() + QStringList{"export", "--card", QString::number(m_cardId), "--out", out()});
    QCOMPARE(r.status, 0);
    // The printed counts match the file: 1480 = 1024 + 228 + 228, a 1024-byte head and then one
    // 228-byte block for each of the two programs.
    QCOMPARE(r.out.trimmed(), QStringLiteral("2\t228\t1480"));
    const QByteArray file = readAll(out());
    QCOMPARE(file.size(), 1480);
    QCOMPARE(file.left(7), QByteArray("*qelvo*"));
    QCOMPARE(int(file[27]), 2);
    QCOMPARE(int(file[28]), 8);
    QCOMPARE(int(file[29]), 2);
    // Every update flag cleared; the defaults of the brightness and clock-display sections.
    for (int at : {31, 37, 50, 70, 90})
        QCOMPARE(int(file[at]), 0);
    QCOMPARE(file.mid(51, 2), QByteArray("1\xE8"));
    QCOMPARE(file.mid(91, 2), QByteArray("20"));
    // Both programs, in slot order: their texts in that order.
    const qsizetype first = file.indexOf(QByteArray::fromHex("D2BBBAC5"));  // 一号 in GBK
    const qsizetype second = file.indexOf(QByteArray::fromHex("B6FEBAC5")); // 二号
    // The first text must fall inside the first 228-byte block after the head, and the second one
    // after that block, which proves slot order.
    QVERIFY(first > 1024 && first < 1024 + 228);
    QVERIFY(second > 1024 + 228);
}

void TestCliExport::chosenProgramsAndSections()
{
    // Only the second program is chosen, so the file is the 1024-byte head plus a single 228-byte
    // block, with 一号's text absent.
    const auto r = runCli(store() + QStringList{"export", "--card", QString::number(m_cardId), "--out", out(),
                                                "--program", QString::number(m_programs[1]), "--update-screen",
                                                "--update-speeds", "--brightness", "segments:06:30=248,22:00=20",
                                                "--power", "08:00-12:00", "--clock-display", "none"});
    QCOMPARE(r.status, 0);
    const QByteArray file = readAll(out());
    QCOMPARE(file.size(), 1024 + 228);
    QVERIFY(file.contains(QByteArray::fromHex("B6FEBAC5")));
    QVERIFY(!file.contains(QByteArray::fromHex("D2BBBAC5")));
    QCOMPARE(int(file[31]), 1);
    QCOMPARE(int(file[37]), 1);
    QCOMPARE(file.mid(50, 14).toHex(' ').toUpper(), QByteArray("01 33 06 1E F8 16 00 14 FF FF FF FF FF FF"));
    QCOMPARE(file.mid(70, 10).toHex(' ').toUpper(), QByteArray("01 31 08 00 0C 00 00 00 00 00"));
    QCOMPARE(file.mid(90, 2), QByteArray("\x01"
                                         "0"));
}

void TestCliExport::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addRow("power off before on") << QStringList{"--card", "CARD", "--power", "13:00-12:00"} << 3
                                         << "关机时间必须大于开机时间";
    QTest::addRow("power 00:00-00:00 alone") << QStringList{"--card", "CARD", "--power", "00:00-00:00"} << 3
                                             << "至少选择一组关机时间";
    QTest::addRow("card without programs") << QStringList{"--card", "EMPTY"} << 3 << "没有可导出的节目";
    QTest::addRow("program of another card") << QStringList{"--card", "EMPTY", "--program", "P0"} << 2
                                             << "has no program with id";
    QTest::addRow("no card 99") << QStringList{"--card", "99"} << 2 << "no card with id 99";
    QTest::addRow("bad brightness") << QStringList{"--card", "CARD", "--brightness", "fixed:0"} << 2 << "fixed";
    QTest::addRow("bad clock display") << QStringList{"--card", "CARD", "--clock-display", "triple"} << 2
                                       << "--clock-display";
    QTest::addRow("folder gone") << QStringList{"--card", "CARD", "--out", "GONE"} << 4 << "gone";
}

void TestCliExport::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The ids exist only once init has run, while the data rows are built before it, so the rows
    // carry placeholders that are swapped in here.
    args.replaceInStrings(QStringLiteral("EMPTY"), QString::number(m_emptyCard));
    args.replaceInStrings(QStringLiteral("CARD"), QString::number(m_cardId));
    args.replaceInStrings(QStringLiteral("P0"), QString::number(m_programs[0]));
    args.replaceInStrings(QStringLiteral("GONE"), m_dir.filePath(QStringLiteral("gone/tobedisp.qvs")));
    // A row that names no --out of its own writes to out(), so the last check can confirm that a
    // refusal left no file there.
    if (!args.contains(QStringLiteral("--out")))
        args << QStringLiteral("--out") << out();
    const auto r = runCli(store() + QStringList{"export"} + args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFile::exists(out()));
}

QTEST_MAIN(TestCliExport)
#include "test_cli_export.moc"
