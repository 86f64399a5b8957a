#pragma once

#include "encode/programstream.h"
#include "store/storetypes.h"

#include <QByteArray>
#include <QList>

namespace qv {

class ProjectStore;

// The frame of block `block` of a program data stream: the bytes the transfer writes to the port
// (the block's frame length, never beyond the block).
QByteArray BlockFrame(const QByteArray& stream, int block);
// What the store keeps of an acknowledged block.
QByteArray BlockDigest(const QByteArray& frame);
// A key of everything a program's blocks are built from: its row (its name aside) and, for a page
// program, the card it is drawn for. Equal keys build equal blocks, so the card tree can tell a
// program the card holds without building its stream; a different key only means "look closer".
QByteArray ProgramSourceKey(const ProgramRow& row, const CardGeometryCode& card);

// How a program stands against what its card last acknowledged.
enum class SentState {
    Current,      // every block of its stream is what the card acknowledged for that slot
    Changed,      // the card acknowledged some of its slots, but not with these blocks
    NeverSent,    // the card acknowledged none of its slots
    NothingToSend, // a kind without a stream, or a program the builders refuse outright
    Unknown        // the store has no record of the card at all (never sent to, or a store from
                   // before the record was kept): what it holds cannot be told
};

// Whether `program` is what its card holds. `held` is the card's acknowledged blocks
// (ProjectStore::sentBlocks). The stream is built only when the keys alone cannot tell.
SentState ProgramSentState(const StoredProgram& program, const QList<SentBlock>& held);
// The same for a stored program; NothingToSend when it does not exist.
SentState ProgramSentState(ProjectStore& store, int programId);
// The same for a program the card tree lists: its row is read only when the card acknowledged one
// of its slots at all, so a large project of programs never sent costs no reading. Unknown when
// `held` is empty: a list marks nothing it cannot vouch for (a sender still sends such programs).
SentState ProgramSentState(ProjectStore& store, const ProgramBrief& program, const QList<SentBlock>& held);

// A stream being put together from several programs, with the key of the program each block
// comes from (what the transfer records beside an acknowledged block's digest).
struct OutgoingStream
{
    QByteArray blocks;
    QList<QByteArray> sources; // one per whole block
    // Appends a program's blocks (whole blocks only count).
    void append(const QByteArray& programBlocks, const QByteArray& source);
    int blockCount() const { return int(sources.size()); }
};

} // namespace qv
