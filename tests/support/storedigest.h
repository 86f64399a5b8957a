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
                    for (int i = 0; i < rows.record().count(); ++i) {
                        // Blobs as bytes: read as text, two different ones could look alike.
                        const QVariant v = rows.value(i);
                        hash.addData(QByteArray((v.typeId() == QMetaType::QByteArray ? v.toByteArray().toHex()
                                                                                    : v.toString().toUtf8()) +
                                                '\x1f'));
                    }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return hash.result();
}

// Runs `sql` on a plain connection to `path` (past the store's own code, beside any open store)
// and returns the first column of its first row.
inline QVariant rawScalar(const QString& path, const QString& sql)
{
    const QString name = QUuid::createUuid().toString();
    QVariant v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                v = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return v;
}

} // namespace qvtest
