// What the cards hold: the blocks each card acknowledged, per slot.
#include "projectstore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace qv {

void ProjectStore::recordSentBlock(int cardId, int slot, const QByteArray& digest, const QByteArray& source)
{
    // Kept in memory until the next flush: a send must not wait for the disk between two blocks.
    m_pendingSent.append({cardId, SentBlock{slot, digest, source}});
}

QList<int> ProjectStore::flushSentBlocks()
{
    if (m_pendingSent.isEmpty())
        return {};
    const QList<PendingSentBlock> pending = std::exchange(m_pendingSent, {});
    QList<int> cards;
    for (const PendingSentBlock& p : pending)
        if (!cards.contains(p.card))
            cards.append(p.card);
    QSqlDatabase db = m_file->database();
    bool ok = m_file->prepareForWriting() && db.transaction();
    if (ok) {
        QSqlQuery q;
        ok = prepare(q, QStringLiteral("INSERT OR REPLACE INTO \"sent_blocks\"(\"card\", \"slot\", \"digest\", "
                                       "\"source\") VALUES(:c, :s, :d, :src)"));
        for (const PendingSentBlock& p : pending) {
            if (!ok)
                break;
            q.bindValue(QStringLiteral(":c"), p.card);
            q.bindValue(QStringLiteral(":s"), p.block.slot);
            q.bindValue(QStringLiteral(":d"), p.block.digest);
            q.bindValue(QStringLiteral(":src"), p.block.source);
            ok = exec(q);
        }
        if (ok && !m_file->damaged() && db.commit())
            return cards;
        if (ok)
            m_file->setLastError(db.lastError().text());
        db.rollback();
    }
    // What a slot held before may be on record still: forgotten, the slot is sent again, never
    // wrongly skipped. On a store that takes no writes at all there is no record to mislead.
    for (const PendingSentBlock& p : pending)
        clearSentBlocksNow(p.card, p.block.slot, p.block.slot);
    return cards;
}

QList<SentBlock> ProjectStore::sentBlocks(int cardId)
{
    flushSentBlocks();
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"slot\", \"digest\", \"source\" FROM \"sent_blocks\" "
                                   "WHERE \"card\" = :c ORDER BY \"slot\"")))
        return {};
    q.bindValue(QStringLiteral(":c"), cardId);
    return collect(q, +[](const QSqlQuery& r) {
        return SentBlock{r.value(0).toInt(), r.value(1).toByteArray(), r.value(2).toByteArray()};
    });
}

QHash<int, QList<SentBlock>> ProjectStore::sentBlocks()
{
    flushSentBlocks();
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"card\", \"slot\", \"digest\", \"source\" FROM \"sent_blocks\" "
                                   "ORDER BY \"card\", \"slot\"")))
        return {};
    return collectByCard(q, +[](const QSqlQuery& r) {
        return SentBlock{r.value(1).toInt(), r.value(2).toByteArray(), r.value(3).toByteArray()};
    });
}

bool ProjectStore::clearSentBlocks(int cardId, int first, int last)
{
    // Records still waiting would bring back what is forgotten here.
    flushSentBlocks();
    return clearSentBlocksNow(cardId, first, last);
}

bool ProjectStore::clearSentBlocksNow(int cardId, int first, int last)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("DELETE FROM \"sent_blocks\" WHERE (:every = 1 OR \"card\" = :c) "
                                   "AND \"slot\" BETWEEN :f AND :l")))
        return false;
    q.bindValue(QStringLiteral(":every"), cardId < 0 ? 1 : 0);
    q.bindValue(QStringLiteral(":c"), cardId);
    q.bindValue(QStringLiteral(":f"), first);
    q.bindValue(QStringLiteral(":l"), last);
    return exec(q);
}

bool ProjectStore::clearSentBlocks(int cardId)
{
    return clearSentBlocks(cardId, 0, 255);
}

} // namespace qv
