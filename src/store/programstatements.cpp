/*
 * Reads and writes the programs of the `items` table, where `card` names the owning card, `item`
 * is the first slot a program takes and `frame` is how many pages it covers. Every read goes
 * through collect() or firstRow(), so a failed step yields an empty list, nullopt or 0 rather than
 * a partial answer, and damaged() tells that apart from a missing row. Most writes are single
 * statements; moveProgram pairs the slot change with forgetting the card's acknowledged blocks
 * inside inTransaction. insertProgram and updateProgram build their column lists from
 * columnsFor(set) and bind values through bindProgram with the same set.
 */
#include "projectstore.h"
#include "uitext.h"

#include "storerows.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace qv {

using namespace storerows;

// ---- programs

QList<ProgramBrief> ProjectStore::programsForTree(int cardId)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"id\", \"name\", \"frame\", \"item\", \"filetype\" FROM \"items\" "
                                   "WHERE \"card\" = :g ORDER BY \"item\"")))
        return {};
    q.bindValue(QStringLiteral(":g"), cardId);
    return collect(q, readBrief);
}

QHash<int, QList<ProgramBrief>> ProjectStore::programsForTree()
{
    QSqlQuery q;
    // Column 0 is the card, which collectByCard reads through cardOf(); `id` breaks ties so
    // programs sharing a slot keep a stable order between reads.
    if (!prepare(q, QStringLiteral("SELECT \"card\", \"id\", \"name\", \"frame\", \"item\", \"filetype\" "
                                   "FROM \"items\" ORDER BY \"card\", \"item\", \"id\"")))
        return {};
    // The unary plus turns the capture-less lambda into the plain function pointer collectByCard
    // takes, which template deduction would not do for a lambda. It reads columns 1 to 5 because
    // column 0 is the card.
    return collectByCard(q, +[](const QSqlQuery& r) {
        return ProgramBrief{r.value(1).toInt(), r.value(2).toString(), r.value(3).toInt(), r.value(4).toInt(),
                            r.value(5).toInt()};
    });
}

QList<ProgramRow> ProjectStore::programsOfCard(int cardId)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT * FROM \"items\" WHERE \"card\" = :cid ORDER BY \"item\"")))
        return {};
    q.bindValue(QStringLiteral(":cid"), cardId);
    return collect(q, readProgram);
}

std::optional<ProgramRow> ProjectStore::program(int id)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT * FROM \"items\" WHERE \"id\" = :g")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":g"), id);
    // False both for a missing id and for a failed read; damaged() tells which.
    if (!firstRow(q))
        return std::nullopt;
    return readProgram(q);
}

int ProjectStore::programType(int id)
{
    QSqlQuery q;
    // Only column 0 is read. The result is 0 both when the id is missing and when the read fails.
    if (!prepare(q, QStringLiteral("SELECT \"type\", \"id\" FROM \"items\" WHERE \"id\" = :g")))
        return 0;
    q.bindValue(QStringLiteral(":g"), id);
    if (!firstRow(q))
        return 0;
    return q.value(0).toInt();
}

QList<SlotEntry> ProjectStore::slotTable(int cardId, int excludeId)
{
    QSqlQuery q;
    // The default -1 means no program is left out; any id of 0 or more is excluded from the table.
    if (excludeId < 0) {
        if (!prepare(q, QStringLiteral("SELECT \"item\", \"frame\" FROM \"items\" WHERE \"card\" = :cardid "
                                       "ORDER BY \"item\"")))
            return {};
    } else {
        if (!prepare(q, QStringLiteral("SELECT \"item\", \"frame\" FROM \"items\" WHERE \"card\" = :cardid "
                                       "AND \"id\" <> :iid ORDER BY \"item\"")))
            return {};
        q.bindValue(QStringLiteral(":iid"), excludeId);
    }
    q.bindValue(QStringLiteral(":cardid"), cardId);
    return collect(q, readSlot);
}

int ProjectStore::newProgramSlot(int cardId, int pages)
{
    const QList<SlotEntry> table = slotTable(cardId);
    // A card without programs starts at 0 without asking the allocator. A failed read also yields
    // an empty table and so 0 here, which only damaged() distinguishes.
    return table.isEmpty() ? 0 : AllocateSlot(table, int(table.size()), pages);
}

QList<SlotEntry> ProjectStore::slotsAfter(int cardId, int slot)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"item\", \"frame\" FROM \"items\" WHERE \"card\" = :cardid "
                                   "AND \"item\" > :itgt ORDER BY \"item\"")))
        return {};
    q.bindValue(QStringLiteral(":cardid"), cardId);
    q.bindValue(QStringLiteral(":itgt"), slot);
    return collect(q, readSlot);
}

QList<ProgramBrief> ProjectStore::programsAtSlot(int cardId, int slot)
{
    QSqlQuery q;
    // `name` is an empty literal so readBrief finds the column layout it expects without fetching
    // names. All rows share one `item`, so the ORDER BY does not decide their order.
    if (!prepare(q, QStringLiteral("SELECT \"id\", '' AS \"name\", \"frame\", \"item\", \"filetype\" FROM \"items\" "
                                   "WHERE \"card\" = :cardid AND \"item\" = :itgt ORDER BY \"item\"")))
        return {};
    q.bindValue(QStringLiteral(":cardid"), cardId);
    q.bindValue(QStringLiteral(":itgt"), slot);
    return collect(q, readBrief);
}

QList<SlotEntry> ProjectStore::slotsBefore(int cardId, int slot, int skip)
{
    QSqlQuery q;
    // Example: items 0, 4, 7, 10 and 12 with slot 10 and skip 4 give the pairs for 0 and 7.
    if (!prepare(q, QStringLiteral("SELECT \"item\", \"frame\" FROM \"items\" WHERE \"card\" = :cardid "
                                   "AND \"item\" < :itgt AND \"item\" <> :nit ORDER BY \"item\"")))
        return {};
    q.bindValue(QStringLiteral(":cardid"), cardId);
    q.bindValue(QStringLiteral(":itgt"), slot);
    q.bindValue(QStringLiteral(":nit"), skip);
    return collect(q, readSlot);
}

QList<SlotEntry> ProjectStore::slotsAfterExcept(int cardId, int slot, int skip)
{
    QSqlQuery q;
    // With the same items, slot 4 and skip 10 give the pairs for 7 and 12.
    if (!prepare(q, QStringLiteral("SELECT \"item\", \"frame\" FROM \"items\" WHERE \"card\" = :cardid "
                                   "AND \"item\" > :itgt AND \"item\" <> :nit ORDER BY \"item\"")))
        return {};
    q.bindValue(QStringLiteral(":cardid"), cardId);
    q.bindValue(QStringLiteral(":itgt"), slot);
    q.bindValue(QStringLiteral(":nit"), skip);
    return collect(q, readSlot);
}

bool ProjectStore::setProgramSlot(int id, int slot)
{
    QSqlQuery q;
    // Unlike moveProgram, this leaves `sent_blocks` alone, so acknowledgements for the old and new
    // slots stay as they were.
    if (!prepare(q, QStringLiteral("UPDATE \"items\" SET \"item\" = :itto WHERE \"id\" = :aim")))
        return false;
    q.bindValue(QStringLiteral(":itto"), slot);
    q.bindValue(QStringLiteral(":aim"), id);
    return exec(q);
}

bool ProjectStore::moveProgram(int id, int slot)
{
    return inTransaction([&] {
        QSqlQuery q;
        // Each later step runs only while `ok` holds; the first failure makes the work return
        // false and inTransaction rolls back the whole move.
        bool ok = prepare(q, QStringLiteral("UPDATE \"items\" SET \"item\" = :itto WHERE \"id\" = :aim"));
        q.bindValue(QStringLiteral(":itto"), slot);
        q.bindValue(QStringLiteral(":aim"), id);
        ok = ok && exec(q);
        QSqlQuery b;
        // Forgets slots from `slot` to `slot` + max(1, frame) - 1. Example: frame 3 at slot 5
        // clears 5 to 7; frame 0 still clears slot 5. The subqueries read `card` and `frame`,
        // which the update above does not change.
        ok = ok && prepare(b, QStringLiteral("DELETE FROM \"sent_blocks\" WHERE \"card\" = "
                                             "(SELECT \"card\" FROM \"items\" WHERE \"id\" = :aim) AND \"slot\" "
                                             "BETWEEN :itto AND :itto + MAX(1, (SELECT \"frame\" FROM \"items\" "
                                             "WHERE \"id\" = :aim)) - 1"));
        b.bindValue(QStringLiteral(":itto"), slot);
        b.bindValue(QStringLiteral(":aim"), id);
        return ok && exec(b);
    });
}

bool ProjectStore::setProgramFrames(int id, int frames)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"items\" SET \"frame\" = :fr WHERE \"id\" = :g")))
        return false;
    q.bindValue(QStringLiteral(":fr"), frames);
    q.bindValue(QStringLiteral(":g"), id);
    return exec(q);
}

int ProjectStore::insertProgram(const ProgramRow& row, ProgramColumns set)
{
    QStringList columns, params;
    // Identifiers come only from the fixed Column entries for `set`; the row supplies values
    // alone, through bound parameters.
    for (const Column& c : columnsFor(set)) {
        columns.append(u'"' + QString::fromUtf8(c.column) + u'"');
        params.append(u':' + QString::fromLatin1(c.param));
    }
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("INSERT INTO \"items\"(") + columns.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES(") + params.join(QStringLiteral(", ")) + u')'))
        return -1;
    bindProgram(q, row, set);
    if (!exec(q))
        return -1;
    // The id of the new row, which writeProgram returns to the editor.
    return q.lastInsertId().toInt();
}

bool ProjectStore::updateProgram(const ProgramRow& row, ProgramColumns set)
{
    QStringList assignments;
    // Each entry reads "column" = :param, built from the same Column entries insertProgram uses.
    for (const Column& c : columnsFor(set))
        assignments.append(u'"' + QString::fromUtf8(c.column) + QStringLiteral("\" = :") +
                           QString::fromLatin1(c.param));
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"items\" SET ") + assignments.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE \"id\" = :ids")))
        return false;
    bindProgram(q, row, set);
    q.bindValue(QStringLiteral(":ids"), row.id);
    if (!exec(q))
        return false;
    // An UPDATE of a row that is gone (its card or the program was deleted meanwhile) succeeds
    // without storing anything: the editor would clear its mark and lose the text.
    if (q.numRowsAffected() < 1) {
        // The message goes into the file's last error, so lastError() explains the false return
        // like any failed statement.
        m_file->setLastError(UiText("store.programGone", language()));
        return false;
    }
    return true;
}

int ProjectStore::writeProgram(const ProgramRow& row, ProgramColumns columns)
{
    // A negative id means the row was never stored. Both paths give -1 on failure, so callers test
    // one value.
    if (row.id < 0)
        return insertProgram(row, columns);
    return updateProgram(row, columns) ? row.id : -1;
}

bool ProjectStore::renameProgram(int id, const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"items\" SET \"name\" = :na WHERE \"id\" = :mid")))
        return false;
    q.bindValue(QStringLiteral(":na"), text(name));
    q.bindValue(QStringLiteral(":mid"), id);
    return exec(q);
}

bool ProjectStore::deleteProgram(int id)
{
    QSqlQuery q;
    // Only the program's row goes; rows of `sent_blocks` for the slots it took are not touched by
    // this statement.
    if (!prepare(q, QStringLiteral("DELETE FROM \"items\" WHERE \"id\" = :mid")))
        return false;
    q.bindValue(QStringLiteral(":mid"), id);
    return exec(q);
}

} // namespace qv
