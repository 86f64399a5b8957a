/*
 * Opens the store through StoreFile and holds it for its whole life, sending every prepare, exec
 * and next through it, so failures and damage are recorded in one place. It also holds the card
 * statements: reads that return all rows or none, single-statement updates, and deleteCard, which
 * runs its statements through inTransaction. inTransaction checks the file before writing and
 * flushes pending sent-block records before it opens the transaction. The destructor flushes those
 * records as well, so the ones kept in m_pendingSent reach the file when the store ends normally.
 */
#include "projectstore.h"

#include "storerows.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace qv {

using namespace storerows;

QString LanguageColumn(int language)
{
    // Only 1, 2 and 3 have a column; any other number gives an empty string, which must not be
    // used as a column name.
    switch (language) {
    case 1:
        return QStringLiteral("简体");
    case 2:
        return QStringLiteral("繁体");
    case 3:
        return QStringLiteral("英文");
    default:
        return {};
    }
}

// ---- opening

std::unique_ptr<ProjectStore> ProjectStore::Open(const QString& path, StoreError* error, const QLocale& locale,
                                                 StoreFile::Check check)
{
    // On failure StoreFile::Open reports through `error`, and no store is made, so a store never
    // exists without its file.
    std::unique_ptr<StoreFile> file = StoreFile::Open(path, error, locale, check);
    if (!file)
        return nullptr;
    // The constructor is private, which std::make_unique cannot reach; plain new can from inside
    // the class.
    std::unique_ptr<ProjectStore> store(new ProjectStore);
    store->m_file = std::move(file);
    return store;
}

ProjectStore::~ProjectStore()
{
    // A process that ends normally keeps every acknowledgement it was told of.
    flushSentBlocks();
}

bool ProjectStore::prepare(QSqlQuery& q, const QString& sql)
{
    return m_file->prepare(q, sql);
}

bool ProjectStore::exec(QSqlQuery& q)
{
    return m_file->exec(q);
}

int ProjectStore::cardOf(const QSqlQuery& q)
{
    // Column 0 by position, so every query given to collectByCard must select the card first.
    return q.value(0).toInt();
}

bool ProjectStore::readFailed(const QSqlQuery& q)
{
    // After next() returns false, a valid error means a failed step rather than the end of the
    // rows.
    return q.lastError().isValid();
}

// ---- cards

QList<CardRow> ProjectStore::cards()
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT * FROM \"cards\" ORDER BY \"id\"")))
        return {};
    return collect(q, readCard);
}

std::optional<CardRow> ProjectStore::lastCard()
{
    QSqlQuery q;
    // The card with the highest id; nullopt both for an empty table and for a failed read.
    if (!prepare(q, QStringLiteral("SELECT * FROM \"cards\" ORDER BY \"id\" DESC LIMIT 1")) || !firstRow(q))
        return std::nullopt;
    return readCard(q);
}

std::optional<CardRow> ProjectStore::cardById(int id)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT * FROM \"cards\" WHERE \"id\" = :id")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":id"), id);
    if (!firstRow(q))
        return std::nullopt;
    return readCard(q);
}

std::optional<CardRow> ProjectStore::cardByName(const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT * FROM \"cards\" WHERE \"card\" = :c")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":c"), text(name));
    if (!firstRow(q))
        return std::nullopt;
    return readCard(q);
}

std::optional<bool> ProjectStore::cardNameExists(const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"id\" FROM \"cards\" WHERE \"card\" = :c")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":c"), text(name));
    // nullopt when the statement fails or the first step fails; otherwise whether any row matched.
    if (!exec(q))
        return std::nullopt;
    const bool found = next(q);
    if (readFailed(q))
        return std::nullopt;
    return found;
}

std::optional<CardGeometry> ProjectStore::cardGeometry(int id)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"width\", \"height\", \"color\" FROM \"cards\" WHERE \"id\" = :g")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":g"), id);
    if (!firstRow(q))
        return std::nullopt;
    return CardGeometry{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
}

int ProjectStore::cardCount()
{
    QSqlQuery q;
    // -1 marks a failed read, so it cannot be taken for a store with 0 cards.
    if (!prepare(q, QStringLiteral("SELECT COUNT(*) FROM \"cards\"")) || !firstRow(q))
        return -1;
    return q.value(0).toInt();
}

int ProjectStore::addCard(const NewCard& c)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("INSERT INTO \"cards\"(\"card\", \"width\", \"height\", \"oe\", \"color\", "
                                   "\"showtime\", \"waittime\", \"addr\", \"turnover\", \"use138\") "
                                   "VALUES(:ca, :w, :h, :o, :c, :s, :wt, :a, :trv, :u138)")))
        return -1;
    q.bindValue(QStringLiteral(":ca"), text(c.name));
    q.bindValue(QStringLiteral(":w"), c.width);
    q.bindValue(QStringLiteral(":h"), c.height);
    q.bindValue(QStringLiteral(":o"), c.oe);
    q.bindValue(QStringLiteral(":c"), c.color);
    q.bindValue(QStringLiteral(":s"), c.showtime ? 1 : 0);
    // A new card always gets `waittime` 0 and `use138` 1; the two flags are stored as 0 or 1.
    q.bindValue(QStringLiteral(":wt"), 0);
    q.bindValue(QStringLiteral(":a"), c.address);
    q.bindValue(QStringLiteral(":trv"), c.turnover ? 1 : 0);
    q.bindValue(QStringLiteral(":u138"), 1);
    if (!exec(q))
        return -1;
    return q.lastInsertId().toInt();
}

bool ProjectStore::renameCard(int id, const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"cards\" SET \"card\" = :na WHERE \"id\" = :mid")))
        return false;
    q.bindValue(QStringLiteral(":na"), text(name));
    q.bindValue(QStringLiteral(":mid"), id);
    return exec(q);
}

bool ProjectStore::updateScreenParams(int id, const ScreenParams& p)
{
    QSqlQuery q;
    // Only the listed columns change; the card's name, address and power schedule stay.
    if (!prepare(q, QStringLiteral("UPDATE \"cards\" SET \"ctype\" = :ctp, \"width\" = :wit, \"height\" = :hit, "
                                   "\"oe\" = :oes, \"color\" = :cl, \"scanmode\" = :smd, \"mirror\" = :mir, "
                                   "\"turnover\" = :trv, \"dspeed\" = :dsp, \"dtime\" = :dtm, \"lspeed\" = :lsp, "
                                   "\"bdspeed1\" = :bdsp1, \"bdspeed2\" = :bdsp2, \"use138\" = :us1 "
                                   "WHERE \"id\" = :cardid")))
        return false;
    q.bindValue(QStringLiteral(":ctp"), p.controllerModel);
    q.bindValue(QStringLiteral(":wit"), p.width);
    q.bindValue(QStringLiteral(":hit"), p.height);
    q.bindValue(QStringLiteral(":oes"), p.oe);
    q.bindValue(QStringLiteral(":cl"), p.color);
    q.bindValue(QStringLiteral(":smd"), p.scanmode);
    q.bindValue(QStringLiteral(":mir"), p.mirror ? 1 : 0);
    q.bindValue(QStringLiteral(":trv"), p.turnover ? 1 : 0);
    q.bindValue(QStringLiteral(":dsp"), p.displaySpeedLevel);
    q.bindValue(QStringLiteral(":dtm"), p.stayTimeLevel);
    q.bindValue(QStringLiteral(":lsp"), p.exitSpeedLevel);
    q.bindValue(QStringLiteral(":bdsp1"), p.rotatingBorderSpeed);
    q.bindValue(QStringLiteral(":bdsp2"), p.lineBorderSpeed);
    q.bindValue(QStringLiteral(":us1"), p.use138 ? 1 : 0);
    q.bindValue(QStringLiteral(":cardid"), id);
    return exec(q);
}

bool ProjectStore::updatePowerSchedule(int id, const PowerSchedule& s)
{
    QSqlQuery q;
    // The schedule's column names are fixed in the statement; only values are bound.
    if (!prepare(q, QStringLiteral("UPDATE \"cards\" SET \"关机模式\" = :gjms, \"第一组使能\" = :ysn, "
                                   "\"第一组开机\" = :ykj, \"第一组关机\" = :ygj, \"第二组使能\" = :esn, "
                                   "\"第二组开机\" = :ekj, \"第二组关机\" = :egj WHERE \"id\" = :cardid")))
        return false;
    q.bindValue(QStringLiteral(":gjms"), s.mode);
    q.bindValue(QStringLiteral(":ysn"), s.firstEnabled ? 1 : 0);
    q.bindValue(QStringLiteral(":ykj"), text(s.firstOn));
    q.bindValue(QStringLiteral(":ygj"), text(s.firstOff));
    q.bindValue(QStringLiteral(":esn"), s.secondEnabled ? 1 : 0);
    q.bindValue(QStringLiteral(":ekj"), text(s.secondOn));
    q.bindValue(QStringLiteral(":egj"), text(s.secondOff));
    q.bindValue(QStringLiteral(":cardid"), id);
    return exec(q);
}

bool ProjectStore::inTransaction(const std::function<bool()>& work)
{
    // The check and the open-mark it writes come before the transaction, so that a rollback
    // cannot take the mark back with it.
    if (!m_file->prepareForWriting())
        return false;
    // Records still waiting go first: a change that forgets slots must not be undone by them.
    flushSentBlocks();
    // Begins on the store's own connection, so every statement that the work prepares runs inside
    // it.
    QSqlDatabase db = m_file->database();
    if (!db.transaction()) {
        m_file->setLastError(db.lastError().text());
        return false;
    }
    // Damage seen inside the work (a failed read among the writes) rolls all of it back.
    const bool ok = work() && !m_file->damaged();
    if (ok && db.commit())
        return true;
    // When the work itself failed, its statement has already set the error; only a failed commit
    // writes a new one here.
    if (ok)
        m_file->setLastError(db.lastError().text());
    // Reached after a failed work step, damage or a failed commit; each undoes every statement of
    // the work.
    db.rollback();
    return false;
}

bool ProjectStore::deleteCard(int id)
{
    // The card row, its programs and its acknowledged blocks go together: a failure in any of the
    // three rolls back all of them.
    return inTransaction([&] {
        QSqlQuery q;
        bool ok = prepare(q, QStringLiteral("DELETE FROM \"cards\" WHERE \"id\" = :aid"));
        q.bindValue(QStringLiteral(":aid"), id);
        ok = ok && exec(q);
        QSqlQuery p;
        ok = ok && prepare(p, QStringLiteral("DELETE FROM \"items\" WHERE \"card\" = :aid"));
        p.bindValue(QStringLiteral(":aid"), id);
        ok = ok && exec(p);
        QSqlQuery b;
        ok = ok && prepare(b, QStringLiteral("DELETE FROM \"sent_blocks\" WHERE \"card\" = :aid"));
        b.bindValue(QStringLiteral(":aid"), id);
        return ok && exec(b);
    });
}

} // namespace qv
