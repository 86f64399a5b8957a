/*
 * Runs ProjectStore's single-statement queries on the groups table "gp", the effect catalogue
 * "方式", the settings table "设置", the communication table "通信" and the text table "语言". Each method
 * prepares its statement, binds the values, executes it and reads rows through the storerows
 * helpers. A failure shows in the return value. An insert gives -1 and a write gives false. A read
 * gives an empty list or default CommSettings, or nullopt where the caller must tell a failed read
 * from an absent row.
 */
#include "projectstore.h"

#include "storerows.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace qv {

using namespace storerows;

// ---- groups

int ProjectStore::addGroup(int cardId, const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("INSERT INTO \"gp\"(\"cardno\", \"name\") VALUES(:ca, :a)")))
        return -1;
    q.bindValue(QStringLiteral(":ca"), cardId);
    q.bindValue(QStringLiteral(":a"), text(name));
    if (!exec(q))
        return -1;
    return q.lastInsertId().toInt();
}

// Returns nullopt when the check could not run, and false only when it ran and found no group of
// that name on that card.
std::optional<bool> ProjectStore::groupNameExists(int cardId, const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"id\" FROM \"gp\" WHERE \"name\" = :c AND \"cardno\" = :a")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":c"), text(name));
    q.bindValue(QStringLiteral(":a"), cardId);
    if (!exec(q))
        return std::nullopt;
    const bool found = next(q);
    // Without this check, a read error after next() would look the same as no match.
    if (readFailed(q))
        return std::nullopt;
    return found;
}

bool ProjectStore::renameGroup(int id, const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"gp\" SET \"name\" = :na WHERE \"id\" = :mid")))
        return false;
    q.bindValue(QStringLiteral(":na"), text(name));
    q.bindValue(QStringLiteral(":mid"), id);
    return exec(q);
}

QList<GroupRow> ProjectStore::groups(int cardId)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"id\", \"cardno\", \"name\" FROM \"gp\" WHERE \"cardno\" = :a "
                                   "ORDER BY \"id\"")))
        return {};
    q.bindValue(QStringLiteral(":a"), cardId);
    return collect(
        q, +[](const QSqlQuery& r) {
            return GroupRow{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toString()};
        });
}

// ---- catalogues and settings

QList<EffectRow> ProjectStore::effects(const QString& category, int language)
{
    const QString column = LanguageColumn(language);
    if (column.isEmpty())
        return {};
    QSqlQuery q;
    // A column name cannot be a bound parameter, so the one LanguageColumn picks is spliced into
    // the text. An unknown language gives an empty name and an empty list before any SQL is built.
    if (!prepare(q, QStringLiteral("SELECT \"序号\", \"排序\", \"") + column +
                        QStringLiteral("\" FROM \"方式\" WHERE \"属性\" = :sss ORDER BY \"排序\"")))
        return {};
    q.bindValue(QStringLiteral(":sss"), category);
    return collect(
        q, +[](const QSqlQuery& r) {
            return EffectRow{r.value(0).toString(), r.value(1).toInt(), r.value(2).toString()};
        });
}

std::optional<QVariant> ProjectStore::setting(const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"值\" FROM \"设置\" WHERE \"名称\" = :mc")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":mc"), text(name));
    // Whenever firstRow yields no row, for whatever reason, the result is nullopt.
    if (!firstRow(q))
        return std::nullopt;
    return q.value(0);
}

bool ProjectStore::setSetting(const QString& name, const QVariant& value)
{
    QSqlQuery q;
    // Only an existing row is changed: UPDATE adds no row for a name the table does not hold.
    if (!prepare(q, QStringLiteral("UPDATE \"设置\" SET \"值\" = :yy WHERE \"名称\" = :mc")))
        return false;
    q.bindValue(QStringLiteral(":yy"), value);
    q.bindValue(QStringLiteral(":mc"), text(name));
    return exec(q);
}

int ProjectStore::language()
{
    const auto v = setting(QStringLiteral("语言"));
    if (!v)
        return 0;
    bool ok = false;
    const int n = v->toInt(&ok);
    // Gives 0 when the setting is missing, unreadable or not a whole number.
    return ok ? n : 0;
}

bool ProjectStore::setLanguage(int language)
{
    return setSetting(QStringLiteral("语言"), language);
}

CommSettings ProjectStore::commSettings()
{
    QSqlQuery q;
    CommSettings s;
    // Only the first row is read; with none, the defaults of CommSettings come back.
    if (!prepare(q, QStringLiteral("SELECT \"端口\", \"速率\", \"设备\" FROM \"通信\"")) || !firstRow(q))
        return s;
    s.port = q.value(0).toInt();
    s.rateCode = q.value(1).toInt();
    s.device = q.value(2).toString();
    return s;
}

bool ProjectStore::setCommSettings(const CommSettings& s)
{
    QSqlQuery q;
    // There is no WHERE clause, so every row of "通信" gets the same values.
    if (!prepare(q, QStringLiteral("UPDATE \"通信\" SET \"端口\" = :cmm, \"速率\" = :bdr, \"设备\" = :dev")))
        return false;
    q.bindValue(QStringLiteral(":cmm"), s.port);
    q.bindValue(QStringLiteral(":bdr"), s.rateCode);
    q.bindValue(QStringLiteral(":dev"), text(s.device));
    return exec(q);
}

QStringList ProjectStore::texts(const QString& window, int language, bool ordered)
{
    const QString column = LanguageColumn(language);
    QStringList out;
    if (column.isEmpty())
        return out;
    QSqlQuery q;
    QString sql = QStringLiteral("SELECT \"") + column + QStringLiteral("\" FROM \"语言\" WHERE \"窗口\" = :window");
    if (ordered)
        sql += QStringLiteral(" ORDER BY \"ID\"");
    if (!prepare(q, sql))
        return out;
    q.bindValue(QStringLiteral(":window"), window);
    if (!exec(q))
        return out;
    while (next(q))
        out.append(q.value(0).toString());
    // A read that fails partway returns nothing rather than a partial list.
    if (readFailed(q))
        return {};
    return out;
}

} // namespace qv
