// A store damaged after it was closed cleanly, met by the CLI as a process: every command either
// refuses with the store's message and exit 4 or prints exactly what the sound store prints, no
// writing command succeeds, and the damaged file's bytes never change (no clean mark either).
#include "support/cardprocess.h"
#include "support/clirunner.h"
#include "support/indexdamage.h"
#include "support/storedigest.h"
#include "support/storefixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

using qvtest::runCli;

namespace {

struct CommandCase
{
    QStringList args;
    bool writes;
};

// What each page of the small store is put through. The writing ones must refuse on damage
// however little of the file they would touch.
QList<CommandCase> commands()
{
    return {
        {{"card", "list"}, false},
        {{"program", "list", "--card", "1"}, false},
        {{"stream", "--program", "3"}, false}, // the long text: its body runs over an overflow page
        {{"program", "add-text", "--card", "1", "--text", "新节目"}, true},
        {{"--port", "virtual", "send", "--card", "2"}, true},
    };
}

bool overwrite(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(bytes) == bytes.size();
}

} // namespace

class TestCliDamage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void eachPageOverwritten_data();
    void eachPageOverwritten();
    void eachIndexPageNamesAMissingRow_data();
    void eachIndexPageNamesAMissingRow();
    void indexEntryChangedAfterCleanClose();

private:
    QStringList on(const QString& path) const
    {
        return {QStringLiteral("--lang"), QStringLiteral("3"), QStringLiteral("--store"), path};
    }
    // A command against `path` whose bytes must not change; checks how it ended.
    void expectRefusedOrSound(const QString& path, const CommandCase& command, const QString& sound);

    QTemporaryDir m_dir;
    QString m_clean;
    int m_pageSize = 0;
    int m_pages = 0;
    QHash<QString, QString> m_soundOutput; // reading command -> what the sound store prints
};

void TestCliDamage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clean = m_dir.filePath(QStringLiteral("sound.qvd"));
    auto run = [&](const QStringList& args) {
        const auto r = runCli(on(m_clean) + args);
        QVERIFY2(r.status == 0, qPrintable(args.join(u' ') + u'\n' + r.err));
    };
    run({"card", "add", "--name", "东门", "--width", "64", "--height", "16"});
    run({"card", "add", "--name", "西门", "--width", "128", "--height", "32"});
    run({"program", "add-text", "--card", "1", "--text", "欢迎光临"});
    run({"program", "add-text", "--card", "2", "--text", "Welcome"});
    // Longer than a page: its stored document continues on overflow pages.
    run({"program", "add-text", "--card", "1", "--text", QString(3000, QChar(0x6B22))});
    for (int i = 0; i < 12; ++i)
        run({"program", "add-text", "--card", i % 2 == 0 ? "1" : "2", "--text", QStringLiteral("节目 %1").arg(i)});

    // Every page belongs to a table or an index: a free page holds nothing that could be damaged.
    QCOMPARE(qvtest::rawScalar(m_clean, QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
    QCOMPARE(
        qvtest::rawScalar(m_clean, QStringLiteral("SELECT value FROM meta WHERE key = 'closed_cleanly'")).toString(),
        QStringLiteral("1"));
    m_pageSize = qvtest::rawScalar(m_clean, QStringLiteral("PRAGMA page_size")).toInt();
    QVERIFY(m_pageSize >= 512);
    m_pages = int(QFileInfo(m_clean).size() / m_pageSize);
    QVERIFY2(m_pages > 20, "the store should spread over tens of pages");

    // Reading commands leave the sound store's bytes as they were, and say what the damaged
    // copies must say too when they say anything.
    const QByteArray before = qvtest::fileDigest(m_clean);
    for (const CommandCase& c : commands()) {
        if (c.writes)
            continue;
        const auto r = runCli(on(m_clean) + c.args);
        QVERIFY2(r.status == 0 && !r.out.isEmpty(), qPrintable(c.args.join(u' ') + u'\n' + r.err));
        m_soundOutput.insert(c.args.join(u' '), r.out);
    }
    QCOMPARE(qvtest::fileDigest(m_clean), before);
}

void TestCliDamage::expectRefusedOrSound(const QString& path, const CommandCase& command, const QString& sound)
{
    const QByteArray before = qvtest::fileDigest(path);
    const auto r = runCli(on(path) + command.args);
    const QString what = command.args.join(u' ');
    QVERIFY2(qvtest::fileDigest(path) == before, qPrintable(what + QStringLiteral(": the damaged file was written")));
    QVERIFY2(!QFileInfo::exists(path + QStringLiteral("-journal")),
             qPrintable(what + QStringLiteral(": journal left")));
    if (r.status == 4) {
        QVERIFY2(r.err.contains(QStringLiteral("is damaged")), qPrintable(what + u'\n' + r.err));
        QVERIFY2(r.out.isEmpty(), qPrintable(what + QStringLiteral(" printed after damage: ") + r.out));
        return;
    }
    QVERIFY2(!command.writes, qPrintable(what + QStringLiteral(" succeeded on a damaged file, exit ") +
                                         QString::number(r.status) + u'\n' + r.out + r.err));
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, sound);
}

void TestCliDamage::eachPageOverwritten_data()
{
    QTest::addColumn<int>("page");
    for (int page = 1; page <= m_pages; ++page)
        QTest::addRow("page %d", page) << page;
}

void TestCliDamage::eachPageOverwritten()
{
    QFETCH(int, page);
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("set.qvd"));
    QVERIFY(QFile::copy(m_clean, damaged));
    // Another file's bytes where the page was; on the first page the file's own header stays, so
    // that it is still recognised as a store and only its schema page is lost.
    const int keep = page == 1 ? 100 : 0;
    QByteArray garbage(m_pageSize - keep, Qt::Uninitialized);
    QRandomGenerator random{quint32(page)};
    for (char& c : garbage)
        c = char(random.bounded(256));
    QVERIFY(overwrite(damaged, qint64(page - 1) * m_pageSize + keep, garbage));

    for (const CommandCase& c : commands()) {
        expectRefusedOrSound(damaged, c, m_soundOutput.value(c.args.join(u' ')));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestCliDamage::eachIndexPageNamesAMissingRow_data()
{
    // Damage the quick check at opening lets through: an index entry that points to no row. Only
    // the full check (and a read that follows the entry) can tell.
    QTest::addColumn<int>("page");
    QFile f(m_clean);
    QVERIFY(f.open(QIODevice::ReadOnly));
    int indexPages = 0;
    for (int page = 1; page <= m_pages; ++page) {
        const QByteArray bytes = f.read(m_pageSize);
        if (!qvtest::RowZeroEdits(bytes, page == 1 ? 100 : 0).isEmpty()) {
            QTest::addRow("page %d", page) << page;
            ++indexPages;
        }
    }
    QVERIFY2(indexPages >= 4, "programs by card, settings, texts and meta each have an index");
}

void TestCliDamage::eachIndexPageNamesAMissingRow()
{
    QFETCH(int, page);
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("set.qvd"));
    QVERIFY(QFile::copy(m_clean, damaged));
    QVERIFY(qvtest::PointIndexEntryAtRowZero(damaged, m_pageSize, page));
    QCOMPARE(qvtest::rawScalar(damaged, QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    QVERIFY(qvtest::rawScalar(damaged, QStringLiteral("PRAGMA integrity_check")).toString() != u"ok");

    for (const CommandCase& c : commands()) {
        expectRefusedOrSound(damaged, c, m_soundOutput.value(c.args.join(u' ')));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestCliDamage::indexEntryChangedAfterCleanClose()
{
    // 30 programs on one card, closed cleanly; then one byte of the index of programs by card
    // changes, so that an entry names a row that does not exist. The quick check at opening does
    // not compare an index with its table, so the store opens; the list stops at that entry.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.qvd"));
    QVERIFY(runCli(on(path) + QStringList{"card", "add", "--name", "A", "--width", "64", "--height", "16"}).status ==
            0);
    for (int i = 1; i <= 30; ++i)
        QVERIFY(runCli(on(path) + QStringList{"program", "add-text", "--card", "1", "--text",
                                              QStringLiteral("节目 %1 欢迎光临").arg(i)})
                    .status == 0);
    constexpr qint64 kOffset = 20447;
    const int pageSize = qvtest::rawScalar(path, QStringLiteral("PRAGMA page_size")).toInt();
    QCOMPARE(qvtest::rawScalar(path, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'items_by_card'"))
                 .toLongLong(),
             kOffset / pageSize + 1);
    QVERIFY(overwrite(path, kOffset, QByteArray("\x30")));
    QCOMPARE(qvtest::rawScalar(path, QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));

    qvtest::CardProcess card(false, {});
    QVERIFY(!card.port.isEmpty());
    const QByteArray before = qvtest::fileDigest(path);

    // The cards' table is sound: a reading command that never meets the damage answers in full.
    expectRefusedOrSound(path, {{"card", "list"}, false}, QStringLiteral("1\tA\t64\t16\t0\t0\n"));
    if (QTest::currentTestFailed())
        return;
    const auto list = runCli(on(path) + QStringList{"program", "list", "--card", "1"});
    QCOMPARE(list.status, 4);
    QVERIFY2(list.err.contains(QStringLiteral("is damaged")), qPrintable(list.err));
    QCOMPARE(list.out, QString());
    for (const CommandCase& c : QList<CommandCase>{{{"program", "add-text", "--card", "1", "--text", "新"}, true},
                                                   {{"--port", card.port, "send", "--card", "1"}, true},
                                                   {{"program", "delete", "30"}, true}}) {
        const auto r = runCli(on(path) + c.args);
        QVERIFY2(r.status == 4 && r.err.contains(QStringLiteral("is damaged")) && r.out.isEmpty(),
                 qPrintable(c.args.join(u' ') + u'\n' + r.out + r.err));
    }
    QCOMPARE(qvtest::fileDigest(path), before);
    QCOMPARE(card.storedSlots(), QList<int>());
}

QTEST_GUILESS_MAIN(TestCliDamage)
#include "test_cli_damage.moc"
