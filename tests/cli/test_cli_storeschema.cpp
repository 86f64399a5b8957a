// A store from elsewhere: one made by quorvex-cli and then changed by another hand (Qt's SQLite
// driver standing in for the sqlite3 tool) is used only while its schema is the one quorvex makes.
// Anything else is refused with a message before a statement of ours touches it, the file byte for
// byte as it was.
#include "store/uitext.h"
#include "support/clirunner.h"
#include "support/storedigest.h"
#include "support/storefixture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

using qvtest::runCli;

namespace {

// Runs the statements on a plain connection, as another program would.
bool alter(const QString& path, const QStringList& statements)
{
    // A fresh unique connection name for each call, so calls never share or reuse a connection. It
    // is removed once `db` has left scope.
    const QString name = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // If opening fails, no statement runs. After the first statement that fails, the rest are
        // skipped and its error is logged. An empty list returns whether the file opened.
        ok = db.open();
        for (const QString& s : statements) {
            QSqlQuery q(db);
            if (ok && !q.exec(s)) {
                qWarning() << q.lastError().text() << s;
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The table `gp` made again as another tool would, with `columns` in place of ours.
QStringList rebuiltGroups(const QString& columns)
{
    // Dropping the table and creating it again with the given columns also discards its rows.
    return {QStringLiteral("DROP TABLE \"gp\""), QStringLiteral("CREATE TABLE \"gp\" (%1)").arg(columns)};
}

// The base column list. Each case edits one clause of it, so the refusal can only come from that
// clause.
const QString kGroupColumns =
    QStringLiteral("\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "\"cardno\" INTEGER NOT NULL DEFAULT 0, \"name\" TEXT NOT NULL DEFAULT ''");

// Same lookup as the lock tests. The default language 3 matches the `--lang 3` that store()
// passes.
QString text(const char* key, const QStringList& args, int language = 3)
{
    QString t = qv::UiText(key, language);
    for (const QString& a : args)
        t = t.arg(a);
    return t;
}

} // namespace

class TestCliStoreSchema : public QObject
{
    Q_OBJECT
private slots:
    // Runs once and with no --lang: one card and two text programs. formsOfOurOwnAreUsed adds a
    // third and expects three lines.
    void initTestCase();
    void init();
    void alteredSchemasAreRefused_data();
    void alteredSchemasAreRefused();
    void formsOfOurOwnAreUsed_data();
    void formsOfOurOwnAreUsed();

private:
    QStringList store() const
    {
        return {QStringLiteral("--lang"), QStringLiteral("3"), QStringLiteral("--store"), m_path};
    }

    // m_made lives for the whole run and keeps the one store made by the tool. m_dir and m_path
    // are replaced for each case.
    QTemporaryDir m_made;
    QString m_original;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestCliStoreSchema::initTestCase()
{
    // One store made by the tool itself, copied for every case.
    m_original = m_made.filePath(QStringLiteral("made.qvd"));
    const QStringList at{QStringLiteral("--store"), m_original};
    QCOMPARE(runCli(at + QStringList{"card", "add", "--name", "站台", "--width", "64", "--height", "16"}).status, 0);
    QCOMPARE(runCli(at + QStringList{"program", "add-text", "--card", "1", "--text", "你好"}).status, 0);
    QCOMPARE(runCli(at + QStringList{"program", "add-text", "--card", "1", "--text", "再见"}).status, 0);
}

// Each case gets a new folder and a byte-for-byte copy of the made store, so no change carries
// over to the next case.
void TestCliStoreSchema::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("set.qvd"));
    QVERIFY(QFile::copy(m_original, m_path));
}

void TestCliStoreSchema::alteredSchemasAreRefused_data()
{
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QString>("what");
    // Builds a single CREATE TRIGGER statement from the trigger's name, its timing clause and its
    // one-statement body.
    const auto trigger = [](const char* name, const char* when, const char* body) {
        return QStringList{QStringLiteral("CREATE TRIGGER \"%1\" %2 BEGIN %3; END").arg(name, when, body)};
    };
    QTest::addRow("trigger after insert")
        << trigger("rename", "AFTER INSERT ON \"items\"", "UPDATE \"items\" SET \"name\" = 'gone'")
        << text("store.schemaTrigger", {"rename", "items"});
    QTest::addRow("trigger before delete") << trigger("keep", "BEFORE DELETE ON \"cards\"", "SELECT RAISE(IGNORE)")
                                           << text("store.schemaTrigger", {"keep", "cards"});
    // Every opening marks the store open in `meta`: this one would reset the access code each time.
    QTest::addRow("trigger after update of meta")
        << trigger("reset", "AFTER UPDATE ON \"meta\"", "UPDATE \"设置\" SET \"值\" = '0000' WHERE \"名称\" = '访问码'")
        << text("store.schemaTrigger", {"reset", "meta"});
    QTest::addRow("trigger instead of insert on a view")
        << QStringList{QStringLiteral("CREATE VIEW \"v\" AS SELECT * FROM \"items\""),
                       QStringLiteral("CREATE TRIGGER \"through\" INSTEAD OF INSERT ON \"v\" BEGIN "
                                      "DELETE FROM \"items\"; END")}
        << text("store.schemaTrigger", {"through", "v"});
    QTest::addRow("view") << QStringList{QStringLiteral("CREATE VIEW \"cards2\" AS SELECT * FROM \"cards\"")}
                          << text("store.schemaView", {"cards2"});
    // The view has the same name and columns as the table it replaces, yet it must be reported as
    // a view.
    QTest::addRow("view in the place of a table")
        << QStringList{QStringLiteral("DROP TABLE \"gp\""),
                       QStringLiteral("CREATE VIEW \"gp\" AS SELECT 1 AS \"id\", 0 AS \"cardno\", '' AS \"name\"")}
        << text("store.schemaView", {"gp"});
    QTest::addRow("table of another program")
        << QStringList{QStringLiteral("CREATE TABLE notes(x)")} << text("store.schemaExtraTable", {"notes"});
    QTest::addRow("extra column") << QStringList{QStringLiteral("ALTER TABLE \"items\" ADD COLUMN \"extra\" INTEGER")}
                                  << text("store.schemaExtraColumn", {"items", "extra"});
    QTest::addRow("dropped index") << QStringList{QStringLiteral("DROP INDEX \"items_by_card\"")}
                                   << text("store.schemaMissing", {"items_by_card"});
    QTest::addRow("extra index") << QStringList{QStringLiteral("CREATE INDEX \"by_name\" ON \"items\" (\"name\")")}
                                 << text("store.schemaExtraIndex", {"by_name", "items"});
    QTest::addRow("our index made unique")
        << QStringList{QStringLiteral("DROP INDEX \"items_by_card\""),
                       QStringLiteral("CREATE UNIQUE INDEX \"items_by_card\" ON \"items\" (\"card\", \"item\")")}
        << text("store.schemaIndexDiffers", {"items_by_card"});
    // kGroupColumns is const, so a copy is made before replace edits it. Only the type of "cardno"
    // changes.
    QTest::addRow("column of another type")
        << rebuiltGroups(
               QString(kGroupColumns).replace(QStringLiteral("\"cardno\" INTEGER"), QStringLiteral("\"cardno\" TEXT")))
        << text("store.schemaColumnDiffers", {"gp", "cardno"});
    // Clauses that no pragma reports.
    QTest::addRow("check constraint") << rebuiltGroups(kGroupColumns + QStringLiteral(", CHECK (length(\"name\") < 4)"))
                                      << text("store.schemaTableDiffers", {"gp"});
    // A collation on one column is the only difference from the base list.
    QTest::addRow("column collation") << rebuiltGroups(QString(kGroupColumns)
                                                           .replace(QStringLiteral("\"name\" TEXT"),
                                                                    QStringLiteral("\"name\" TEXT COLLATE NOCASE")))
                                      << text("store.schemaTableDiffers", {"gp"});
    // Removing " AUTOINCREMENT" leaves an ordinary integer primary key, which must still be
    // refused as a differing table.
    QTest::addRow("ids without AUTOINCREMENT")
        << rebuiltGroups(QString(kGroupColumns).remove(QStringLiteral(" AUTOINCREMENT")))
        << text("store.schemaTableDiffers", {"gp"});
}

// Alters the copy, then tries a writing command in language 3 and a reading command in language 1.
// Both must be refused with status 4, and neither may change the altered file or leave another
// file beside it.
void TestCliStoreSchema::alteredSchemasAreRefused()
{
    QFETCH(QStringList, change);
    QFETCH(QString, what);
    QVERIFY(alter(m_path, change));
    // The digest is taken after the alteration, so it shows whether the tool itself wrote
    // anything.
    const QByteArray before = qvtest::fileDigest(m_path);

    // A writing command: the one that ran the triggers.
    const auto added = runCli(store() + QStringList{"program", "add-text", "--card", "1", "--text", "新"});
    QCOMPARE(added.status, 4);
    // The path appears in the message with native separators, so the expected text is built the
    // same way.
    const QString refusal = text("store.foreignSchema", {QDir::toNativeSeparators(m_path)});
    QVERIFY2(added.err.contains(refusal) && added.err.contains(what), qPrintable(added.err));
    QCOMPARE(added.out, QString());
    // And a reading one, in another language.
    const auto listed = runCli({"--lang", "1", "--store", m_path, "card", "list"});
    QCOMPARE(listed.status, 4);
    QVERIFY2(listed.err.contains(text("store.foreignSchema", {QDir::toNativeSeparators(m_path)}, 1)),
             qPrintable(listed.err));

    QCOMPARE(qvtest::fileDigest(m_path), before);
    // Only the store may be in the folder: no lock or journal left by either run.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::System), QStringList{"set.qvd"});
}

// Stores that differ from a new one yet must still be used. An empty change is the unaltered copy.
void TestCliStoreSchema::formsOfOurOwnAreUsed_data()
{
    QTest::addColumn<QStringList>("change");
    QTest::addRow("as made") << QStringList{};
    QTest::addRow("made before the acknowledged blocks were kept")
        << QStringList{QStringLiteral("DROP TABLE \"sent_blocks\"")};
    QTest::addRow("rewritten whole by another tool") << QStringList{QStringLiteral("VACUUM")};
    // How the operator changes the access code.
    QTest::addRow("access code written by hand")
        << QStringList{QStringLiteral("UPDATE \"设置\" SET \"值\" = '1234' WHERE \"名称\" = '访问码'")};
}

// Three program lines: the two from initTestCase plus the one just added.
void TestCliStoreSchema::formsOfOurOwnAreUsed()
{
    QFETCH(QStringList, change);
    QVERIFY(alter(m_path, change));
    const auto added = runCli(store() + QStringList{"program", "add-text", "--card", "1", "--text", "新"});
    QVERIFY2(added.status == 0, qPrintable(added.err));
    const auto listed = runCli(store() + QStringList{"program", "list", "--card", "1"});
    QCOMPARE(listed.status, 0);
    QCOMPARE(listed.out.count(u'\n'), 3);
    // A table the store gains at opening is there from then on.
    QCOMPARE(qvtest::rawScalar(m_path, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sent_blocks'"))
                 .toInt(),
             1);
}

QTEST_GUILESS_MAIN(TestCliStoreSchema)
#include "test_cli_storeschema.moc"
