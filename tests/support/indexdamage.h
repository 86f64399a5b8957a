#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtEndian>

#include <utility>

namespace qvtest {

// Damage that SQLite's quick check lets through: an index entry that points to row 0, which no
// table of ours has. Only the full check, or a read that follows the entry, can tell.

namespace indexdamage {

// SQLite's variable-length integer at `at`; `at` moves past it.
inline quint64 varint(const QByteArray& page, int* at)
{
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        const quint8 b = quint8(page.at((*at)++));
        if (i == 8)
            return (v << 8) | b;
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80))
            break;
    }
    return v;
}

inline int fieldSize(quint64 serialType)
{
    static const int fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
    return serialType < 12 ? fixed[serialType] : int((serialType - 12 - serialType % 2) / 2);
}

} // namespace indexdamage

// The bytes to change in an index leaf page so that its entry number `cell` (in key order) names
// row 0: offsets into the page and their new values. Empty when the page is no index leaf or has
// no such entry. `headerAt` is 100 on the file's first page, 0 elsewhere.
inline QList<std::pair<int, char>> RowZeroEdits(const QByteArray& page, int headerAt, int cell = 0)
{
    using namespace indexdamage;
    constexpr char kIndexLeaf = 0x0a;
    if (page.size() < headerAt + 8 || page.at(headerAt) != kIndexLeaf ||
        cell >= qFromBigEndian<quint16>(page.constData() + headerAt + 3))
        return {};
    int at = qFromBigEndian<quint16>(page.constData() + headerAt + 8 + 2 * cell);
    varint(page, &at); // payload size
    const int record = at;
    const int headerEnd = record + int(varint(page, &at));
    QList<quint64> types;
    while (at < headerEnd)
        types << varint(page, &at);
    if (types.isEmpty())
        return {};
    int field = headerEnd;
    for (qsizetype i = 0; i + 1 < types.size(); ++i)
        field += fieldSize(types[i]);
    const quint64 last = types.constLast();
    // Row 1 is kept as the constant 1 (type 9), in the record's header alone; 8 is the constant 0.
    if (last == 9)
        return {{at - 1, char(8)}};
    QList<std::pair<int, char>> zeros;
    for (int i = 0; i < fieldSize(last); ++i)
        zeros.append({field + i, char(0)});
    return zeros;
}

// Points entry `cell` of index leaf page `page` (1-based) of the store at `path` at row 0, and
// counts one more change in the file's header, as a writer would, so that a connection that is
// open reads the page again. False when that page has no such entry.
inline bool PointIndexEntryAtRowZero(const QString& path, int pageSize, int page, int cell = 0)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const qint64 start = qint64(page - 1) * pageSize;
    if (!f.seek(start))
        return false;
    QByteArray bytes = f.read(pageSize);
    const auto edits = RowZeroEdits(bytes, page == 1 ? 100 : 0, cell);
    if (edits.isEmpty())
        return false;
    for (const auto& [at, value] : edits)
        bytes[at] = value;
    if (!f.seek(start) || f.write(bytes) != pageSize || !f.seek(24))
        return false;
    char counter[4];
    if (f.read(counter, 4) != 4)
        return false;
    qToBigEndian<quint32>(qFromBigEndian<quint32>(counter) + 1, counter);
    // The header's page count stays valid for the new count (offset 92), as after a commit.
    return f.seek(24) && f.write(counter, 4) == 4 && f.seek(92) && f.write(counter, 4) == 4;
}

} // namespace qvtest
