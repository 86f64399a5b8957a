#pragma once

#include "slotmodel.h"
#include "storetypes.h"

#include <QList>
#include <QVariant>

class QSqlQuery;

// How the store's rows are read from and bound to its statements; shared by the statement
// families and nothing else.
namespace qv::storerows {

// Qt binds a null QString as SQL NULL; an empty name or time is still text.
QVariant text(const QString& s);

CardRow readCard(const QSqlQuery& q);
ProgramRow readProgram(const QSqlQuery& q);
ProgramBrief readBrief(const QSqlQuery& q);
SlotEntry readSlot(const QSqlQuery& q);

// The column sets each editor's save writes, with their parameter names.
struct Column
{
    const char* column;
    const char* param;
};
const QList<Column>& columnsFor(ProgramColumns set);
void bindProgram(QSqlQuery& q, const ProgramRow& p, ProgramColumns set);

} // namespace qv::storerows
