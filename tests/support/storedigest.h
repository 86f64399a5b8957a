#pragma once

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace qvtest {

// A digest of what a store holds: every row of every table but `meta`, where each opening and
// clean close leaves its mark. Read on a connection of its own, beside any open store.
inline QByteArray storeDataDigest(const QString& path)
{
    const QString name = QUuid::createUuid().toString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery tables(db);
            tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'meta' "
                                       "ORDER BY name"));
            while (tables.next()) {
                const QString table = tables.value(0).toString();
                hash.addData(table.toUtf8());
                QSqlQuery rows(db);
                rows.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
                while (rows.next())
                    for (int i = 0; i < rows.record().count(); ++i)
                        hash.addData(QByteArray(rows.value(i).toString().toUtf8() + '\x1f'));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return hash.result();
}

} // namespace qvtest
