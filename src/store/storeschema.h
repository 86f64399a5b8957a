#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace qv {

// Makes the tables of a new store, from data/schema.sql. False with the reason.
bool CreateStoreTables(QSqlDatabase& db, QString* error);

// A table a store gains when it is opened, after the ones of data/schema.sql. A store made before
// it was added is still ours without it.
struct AddedTable
{
    QString name;
    QString statement; // CREATE TABLE IF NOT EXISTS ...
};
const QList<AddedTable>& AddedTables();

// How a file's schema differs from the one quorvex makes, the first difference found.
struct SchemaDifference
{
    enum Kind {
        None,
        Unreadable, // the schema cannot be read at all: `detail` has SQLite's reason
        Trigger,    // objects quorvex never makes
        View,
        ExtraTable,
        ExtraIndex,
        Missing,     // a table or index of ours is not there
        ExtraColumn, // `table` has a column `name` that ours has not
        MissingColumn,
        ColumnDiffers,
        TableDiffers, // options or constraints of `table` that its columns do not show
        IndexDiffers,
    };
    Kind kind = None;
    QString name;  // the object, or the column
    QString table; // the table it belongs to
    QString detail;
};

// Compares the schema of the store open on `db` with the one quorvex makes: the same tables with
// the same columns, the same indexes, nothing else (no trigger, no view, no table or index of
// anyone else). Only the schema is read: no statement of ours runs on the rows, and nothing is
// written. The tables a store gains at opening may be missing.
SchemaDifference CompareStoreSchema(const QSqlDatabase& db);

// The difference for the operator, in the given language (1, 2, 3).
QString DescribeSchemaDifference(const SchemaDifference& difference, int language);

} // namespace qv
