#include "storeschema.h"

#include "uitext.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace qv {

namespace {

// Empty when the resource cannot be opened; CreateStoreTables then finds no statements and reports
// the schema as missing.
QString readSchemaScript()
{
    QFile f(QStringLiteral(":/data/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The words of a statement outside its quoted names, literals and comments: the keywords, and any
// name written without quotes. Our own statements quote every name, so a clause they never use
// (CHECK, COLLATE, ON CONFLICT, WITHOUT ROWID, STRICT, REFERENCES, GENERATED ... AS) shows here
// even where no pragma reports it.
QStringList bareWords(const QString& sql)
{
    // Kept as a set and sorted on return, so only which words occur is compared, not how often or
    // in what order.
    QSet<QString> words;
    const qsizetype n = sql.size();
    // Characters at or above 0x80 count as name characters, so an unquoted non-ASCII name is read
    // as a single word.
    auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        // Spans in single, double or back quotes, or in square brackets, are skipped whole; an
        // unclosed one runs to the end of the text.
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            for (++i; i < n; ++i) {
                if (sql.at(i) != close)
                    continue;
                // A doubled quote stands for itself inside the quotes.
                if (close != u']' && i + 1 < n && sql.at(i + 1) == close) {
                    ++i;
                    continue;
                }
                // Step past the closing quote.
                ++i;
                break;
            }
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            // A line comment runs up to the newline, which the next turn of the loop skips.
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            // An unclosed block comment runs to the end.
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c.isDigit()) {
            // A number is consumed along with its letters and dots, so 1e5, 0x1F or 3.14 never
            // yield a word such as E or X1F.
            while (i < n && (nameChar(sql.at(i)) || sql.at(i) == u'.'))
                ++i;
        } else if (nameChar(c)) {
            const qsizetype start = i;
            while (i < n && nameChar(sql.at(i)))
                ++i;
            // Upper-cased, so create and CREATE count as the same word.
            const QString word = sql.mid(start, i - start).toUpper();
            // x'00' is a blob literal, not a word.
            if (!(word == u"X" && i < n && sql.at(i) == u'\''))
                words.insert(word);
        } else {
            ++i;
        }
    }
    QStringList sorted(words.begin(), words.end());
    sorted.sort();
    return sorted;
}

struct ObjectShape
{
    QString type;  // table, index, trigger, view
    QString table; // the table it belongs to
    QString sql;
    QStringList words;
    QMap<QString, QString> columns; // tables: by column name; indexes: by position
    QStringList constraints;        // tables: foreign keys; indexes: unique, origin, partial
};

using SchemaShape = QMap<QString, ObjectShape>;

QString joined(const QSqlQuery& q, int columns)
{
    // Null shows as <null> so that it differs from an empty string; a column row might read, for
    // example, id|0|INTEGER|0|<null>|1|0.
    QStringList fields;
    for (int i = 0; i < columns; ++i)
        fields.append(q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
    return fields.join(u'|');
}

// Runs `sql` (with `name` bound as :n when given) and hands every row to `row`. False with
// SQLite's reason.
template <typename Row>
bool eachRow(const QSqlDatabase& db, const QString& sql, const QString& name, QString* error, Row row)
{
    QSqlQuery q(db);
    // Rows are only read once, front to back.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return false;
    }
    // A null name binds nothing; readObjects runs its statement without parameters.
    if (!name.isNull())
        q.bindValue(QStringLiteral(":n"), name);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        row(q);
    // A read that ends on a damaged page ends with an error, not with the last row.
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

bool readObjects(const QSqlDatabase& db, SchemaShape* shape, QString* error)
{
    return eachRow(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"), QString(), error,
                   [shape](const QSqlQuery& q) {
                       // Keyed by object name. SQLite's automatic indexes are listed too, with no
                       // SQL, so their word list is empty.
                       ObjectShape& o = (*shape)[q.value(1).toString()];
                       o.type = q.value(0).toString();
                       o.table = q.value(2).toString();
                       o.sql = q.value(3).toString();
                       o.words = bareWords(o.sql);
                   });
}

// A table's columns and constraints, or an index's columns, as the pragmas report them.
bool readDetails(const QSqlDatabase& db, const QString& name, ObjectShape* o, QString* error)
{
    // An index's columns are keyed by position and include its hidden key columns. Its unique,
    // origin and partial flags come from the owning table's index list, filtered to this index's
    // row.
    if (o->type == u"index")
        return eachRow(
                   db, QStringLiteral("SELECT seqno, cid, name, \"desc\", coll, \"key\" FROM pragma_index_xinfo(:n)"),
                   name, error, [o](const QSqlQuery& q) { o->columns.insert(q.value(0).toString(), joined(q, 6)); }) &&
               eachRow(db, QStringLiteral("SELECT name, \"unique\", origin, partial FROM pragma_index_list(:n)"),
                       o->table, error, [o, name](const QSqlQuery& q) {
                           if (q.value(0).toString() == name)
                               o->constraints.append(joined(q, 4));
                       });
    // A table's columns are keyed by name and include hidden ones. Because cid, the position, is
    // part of each row, a column moved to another place counts as different.
    const bool ok =
        eachRow(
            db,
            QStringLiteral("SELECT name, cid, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(:n)"),
            name, error, [o](const QSqlQuery& q) { o->columns.insert(q.value(0).toString(), joined(q, 7)); }) &&
        eachRow(db,
                QStringLiteral("SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete, \"match\" "
                               "FROM pragma_foreign_key_list(:n)"),
                name, error, [o](const QSqlQuery& q) { o->constraints.append(joined(q, 8)); });
    o->constraints.sort();
    return ok;
}

// Whether pragmas may be asked about the object: a real table or index. A virtual table's module
// would run to answer them.
bool plainObject(const ObjectShape& o)
{
    // A table counts only if its SQL begins CREATE TABLE; a virtual table's begins CREATE VIRTUAL
    // TABLE and is refused.
    if (o.type == u"index")
        return true;
    return o.type == u"table" && o.sql.trimmed().startsWith(QStringLiteral("CREATE TABLE"), Qt::CaseInsensitive);
}

// The schema quorvex makes, read from a store built in memory by the same statements.
const SchemaShape& ourShape()
{
    // Built on the first call and kept for the life of the process; later calls return the same
    // map.
    static const SchemaShape shape = [] {
        SchemaShape s;
        // A fresh name, so this connection never takes over another connection of the process.
        const QString connection = QStringLiteral("qv-schema-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            // The scope ends before removeDatabase, so that no handle to the connection is left
            // alive when it is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(QStringLiteral(":memory:"));
            QString error;
            bool ok = db.open() && CreateStoreTables(db, &error);
            // The added tables are part of the reference too, so a store that has one is checked
            // against its definition.
            for (const AddedTable& t : AddedTables()) {
                QSqlQuery q(db);
                ok = ok && q.exec(t.statement);
            }
            ok = ok && readObjects(db, &s, &error);
            for (auto it = s.begin(); ok && it != s.end(); ++it)
                ok = readDetails(db, it.key(), &it.value(), &error);
            // Our own definitions are compiled in: without them nothing could be told apart.
            if (!ok)
                qFatal("the store's own schema cannot be built: %s", qPrintable(error));
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return s;
    }();
    return shape;
}

// An object is optional when it belongs to an added table, such as sent_blocks or the automatic
// index its two-column primary key makes. A store without it is still accepted.
bool optional(const ObjectShape& o)
{
    for (const AddedTable& t : AddedTables())
        if (o.table == t.name)
            return true;
    return false;
}

SchemaDifference differenceOf(SchemaDifference::Kind kind, const QString& name, const QString& table = {},
                              const QString& detail = {})
{
    return SchemaDifference{kind, name, table, detail};
}

SchemaDifference compareTable(const QString& name, const ObjectShape& ours, const ObjectShape& theirs)
{
    for (auto it = theirs.columns.begin(); it != theirs.columns.end(); ++it)
        if (!ours.columns.contains(it.key()))
            return differenceOf(SchemaDifference::ExtraColumn, it.key(), name);
    for (auto it = ours.columns.begin(); it != ours.columns.end(); ++it) {
        if (!theirs.columns.contains(it.key()))
            return differenceOf(SchemaDifference::MissingColumn, it.key(), name);
        if (theirs.columns.value(it.key()) != it.value())
            return differenceOf(SchemaDifference::ColumnDiffers, it.key(), name,
                                theirs.columns.value(it.key()) + QStringLiteral(" where ours is ") + it.value());
    }
    if (theirs.constraints != ours.constraints)
        return differenceOf(SchemaDifference::TableDiffers, name, name, theirs.constraints.join(u';'));
    if (theirs.words != ours.words)
        return differenceOf(SchemaDifference::TableDiffers, name, name, theirs.words.join(u' '));
    return {};
}

} // namespace

bool CreateStoreTables(QSqlDatabase& db, QString* error)
{
    // One statement per paragraph; comment lines are dropped so that a paragraph of comments is not
    // sent as a statement.
    const QStringList statements = readSchemaScript().split(QStringLiteral(";\n"), Qt::SkipEmptyParts);
    // The script is cut at ";\n", so no statement may have a semicolon at the end of a line within
    // it.
    if (statements.isEmpty()) {
        *error = QStringLiteral("the schema is missing from the build");
        return false;
    }
    // Taken by value so the comment lines can be stripped from the copy.
    for (QString s : statements) {
        QStringList kept;
        // Only whole comment lines are dropped; a comment after code on the same line stays and is
        // left to SQLite.
        for (const QString& line : s.split(u'\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                kept.append(line);
        s = kept.join(u'\n').trimmed();
        if (s.isEmpty())
            continue;
        QSqlQuery q(db);
        if (!q.exec(s)) {
            *error = q.lastError().text() + QStringLiteral(" in: ") + s.left(80);
            return false;
        }
    }
    return true;
}

const QList<AddedTable>& AddedTables()
{
    // Tables made outside the schema script, each with IF NOT EXISTS, so running one on a store
    // that has it already changes nothing. They are optional in the comparison.
    static const QList<AddedTable> tables = {
        // What each card last acknowledged, per slot.
        {QStringLiteral("sent_blocks"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"sent_blocks\" ("
                        "\"card\" INTEGER NOT NULL, \"slot\" INTEGER NOT NULL, "
                        "\"digest\" BLOB NOT NULL, \"source\" BLOB NOT NULL DEFAULT X'', "
                        "PRIMARY KEY (\"card\", \"slot\"))")},
    };
    return tables;
}

SchemaDifference CompareStoreSchema(const QSqlDatabase& db)
{
    const SchemaShape& ours = ourShape();
    SchemaShape theirs;
    QString error;
    // Nothing else can be told if sqlite_master itself cannot be read.
    if (!readObjects(db, &theirs, &error))
        return differenceOf(SchemaDifference::Unreadable, {}, {}, error);

    // What would run with our statements comes first, then what is not ours, then what is missing.
    for (auto it = theirs.begin(); it != theirs.end(); ++it) {
        // A trigger or view anywhere is reported before any other difference, even a missing
        // table.
        if (it->type == u"trigger")
            return differenceOf(SchemaDifference::Trigger, it.key(), it->table);
        if (it->type == u"view")
            return differenceOf(SchemaDifference::View, it.key());
    }
    for (auto it = theirs.begin(); it != theirs.end(); ++it) {
        const auto mine = ours.find(it.key());
        if (mine == ours.end() || mine->type != it->type || mine->table != it->table || !plainObject(*it))
            return differenceOf(it->type == u"index" ? SchemaDifference::ExtraIndex : SchemaDifference::ExtraTable,
                                it.key(), it->table);
    }
    // Missing objects are reported only after no extra object was found.
    for (auto it = ours.begin(); it != ours.end(); ++it)
        if (!theirs.contains(it.key()) && !optional(*it))
            return differenceOf(SchemaDifference::Missing, it.key(), it->table);

    for (auto it = theirs.begin(); it != theirs.end(); ++it) {
        if (!readDetails(db, it.key(), &it.value(), &error))
            return differenceOf(SchemaDifference::Unreadable, it.key(), {}, error);
        // Always found: the loop above returned for any object not in ours.
        const ObjectShape& mine = ours.value(it.key());
        if (it->type == u"table") {
            const SchemaDifference d = compareTable(it.key(), mine, *it);
            if (d.kind != SchemaDifference::None)
                return d;
        } else if (it->columns != mine.columns || it->constraints != mine.constraints || it->words != mine.words) {
            return differenceOf(SchemaDifference::IndexDiffers, it.key(), it->table,
                                (it->constraints + it->columns.values()).join(u';'));
        }
    }
    return {};
}

QString DescribeSchemaDifference(const SchemaDifference& d, int language)
{
    switch (d.kind) {
    case SchemaDifference::None:
        return {};
    case SchemaDifference::Unreadable:
        // SQLite's own error text, passed on without translation.
        return d.detail;
    case SchemaDifference::Trigger:
        return UiText("store.schemaTrigger", language).arg(d.name, d.table);
    case SchemaDifference::View:
        return UiText("store.schemaView", language).arg(d.name);
    case SchemaDifference::ExtraTable:
        return UiText("store.schemaExtraTable", language).arg(d.name);
    case SchemaDifference::ExtraIndex:
        return UiText("store.schemaExtraIndex", language).arg(d.name, d.table);
    case SchemaDifference::Missing:
        return UiText("store.schemaMissing", language).arg(d.name);
    case SchemaDifference::ExtraColumn:
        // For the column kinds the table comes first in the arguments, then the column.
        return UiText("store.schemaExtraColumn", language).arg(d.table, d.name);
    case SchemaDifference::MissingColumn:
        return UiText("store.schemaMissingColumn", language).arg(d.table, d.name);
    case SchemaDifference::ColumnDiffers:
        return UiText("store.schemaColumnDiffers", language).arg(d.table, d.name);
    case SchemaDifference::TableDiffers:
        return UiText("store.schemaTableDiffers", language).arg(d.name);
    case SchemaDifference::IndexDiffers:
        return UiText("store.schemaIndexDiffers", language).arg(d.name);
    }
    // Reached only for a kind outside the enum.
    return {};
}

} // namespace qv
