// The words the link leaves in the store for the next process on the same port.
#include "projectstore.h"

#include <QSqlQuery>

namespace qv {

namespace {
const QString kLinkPrefix = QStringLiteral("link/");
} // namespace

QList<std::pair<QString, QString>> ProjectStore::linkWords(const QString& prefix, int limit)
{
    QList<std::pair<QString, QString>> words;
    QSqlQuery q;
    // A prefix compared as it is: LIKE would read '_' and '%' in a port name as patterns.
    if (!prepare(q, QStringLiteral("SELECT \"key\", \"value\" FROM \"meta\" WHERE substr(\"key\", 1, length(:w)) = :p "
                                   "ORDER BY \"key\" LIMIT :n")))
        return words;
    q.bindValue(QStringLiteral(":w"), QString(kLinkPrefix + prefix));
    q.bindValue(QStringLiteral(":p"), QString(kLinkPrefix + prefix));
    q.bindValue(QStringLiteral(":n"), qMax(0, limit));
    if (!exec(q))
        return words;
    while (next(q))
        words.append({q.value(0).toString().mid(kLinkPrefix.size()), q.value(1).toString()});
    if (readFailed(q))
        return {};
    return words;
}

bool ProjectStore::setLinkWord(const QString& key, const QString& value)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("INSERT OR REPLACE INTO \"meta\" (\"key\", \"value\") VALUES (:k, :v)")))
        return false;
    q.bindValue(QStringLiteral(":k"), QString(kLinkPrefix + key));
    q.bindValue(QStringLiteral(":v"), value);
    return exec(q);
}

bool ProjectStore::removeLinkWord(const QString& key, const QString& value)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("DELETE FROM \"meta\" WHERE \"key\" = :k AND \"value\" = :v")))
        return false;
    q.bindValue(QStringLiteral(":k"), QString(kLinkPrefix + key));
    q.bindValue(QStringLiteral(":v"), value);
    return exec(q);
}

} // namespace qv
