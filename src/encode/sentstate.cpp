#include "sentstate.h"

#include "store/projectstore.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QHash>
#include <QIODevice>

#include <algorithm>

namespace qv {

namespace {
// Raised whenever the builders start drawing the same row differently, so that keys recorded by
// an older build never vouch for blocks this one would send.
constexpr quint32 kSourceKeyVersion = 1;

// Text, page and picture programs go to the card as blocks; anything else has nothing to compare.
bool sendsBlocks(int filetype)
{
    return filetype == TextFile || filetype == PagesFile || filetype == BmpFile || filetype == JpegFile;
}
} // namespace

QByteArray BlockFrame(const QByteArray& stream, int block)
{
    const qsizetype offset = qsizetype(block) * kBlockSize;
    if (block < 0 || offset + kBlockSize > stream.size())
        return {};
    const int n = (quint8(stream[offset + kFrameLengthAt]) << 8) | quint8(stream[offset + kFrameLengthAt + 1]);
    return stream.mid(offset, qBound(0, n, kBlockSize));
}

QByteArray BlockDigest(const QByteArray& frame)
{
    return QCryptographicHash::hash(frame, QCryptographicHash::Sha256);
}

QByteArray ProgramSourceKey(const ProgramRow& r, const CardGeometryCode& card)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kSourceKeyVersion << qint32(r.cardId) << qint32(r.item) << qint32(r.frame) << qint32(r.type)
        << qint32(r.filetype) << qint32(r.color) << qint32(r.entryEffect) << qint32(r.exitEffect) << qint32(r.stayMode)
        << qint32(r.border) << qint32(r.sides) << qint32(r.font) << qint32(r.pageStay) << qint32(r.speed)
        << qint32(r.lastPageStay) << qint32(r.repeat) << r.content << qint32(r.marginLeft) << qint32(r.marginRight)
        << qint32(r.marginTop) << qint32(r.marginBottom) << qint32(r.valign) << qint32(r.threshold) << r.singleLine;
    // A text program is drawn by the card itself; page and picture programs are drawn to the card's
    // size. (Picture keys recorded before this counted no size: they match nothing, and the blocks
    // decide, as for any other key.)
    if (r.filetype != TextFile)
        out << qint32(card.width) << qint32(card.height) << qint8(card.colourCode);
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

SentState ProgramSentState(const StoredProgram& program, const QList<SentBlock>& held)
{
    const ProgramRow& row = program.row;
    if (!sendsBlocks(row.filetype))
        return SentState::NothingToSend;
    QHash<int, const SentBlock*> bySlot;
    for (const SentBlock& b : held)
        bySlot.insert(b.slot, &b);

    // The slots the program's blocks go to: one per page from its number.
    const int first = row.item;
    const int last = row.item + std::max(1, row.filetype == PagesFile ? row.frame : 1) - 1;
    bool anyHeld = false;
    bool allSameSource = true;
    const QByteArray key = ProgramSourceKey(row, program.card);
    for (int slot = first; slot <= last; ++slot) {
        const SentBlock* b = bySlot.value(slot);
        anyHeld = anyHeld || b;
        allSameSource = allSameSource && b && b->source == key;
    }
    if (!anyHeld)
        return SentState::NeverSent;
    if (allSameSource)
        return SentState::Current;

    // Built from something else (a rename, an edit undone, another build): the blocks decide.
    QByteArray stream;
    BuildProgramStream(row, program.card, &stream);
    const int blocks = int(stream.size() / kBlockSize);
    if (blocks == 0)
        return SentState::NothingToSend;
    bool allEqual = true;
    anyHeld = false;
    for (int i = 0; i < blocks; ++i) {
        const int slot = quint8(stream[qsizetype(i) * kBlockSize + kBlockSlotAt]);
        const SentBlock* b = bySlot.value(slot);
        anyHeld = anyHeld || b;
        allEqual = allEqual && b && b->digest == BlockDigest(BlockFrame(stream, i));
    }
    if (allEqual)
        return SentState::Current;
    return anyHeld ? SentState::Changed : SentState::NeverSent;
}

SentState ProgramSentState(ProjectStore& store, int programId)
{
    StoredProgram program;
    if (!ReadStoredProgram(store, programId, &program).ok())
        return SentState::NothingToSend;
    return ProgramSentState(program, store.sentBlocks(program.row.cardId));
}

SentState ProgramSentState(ProjectStore& store, const ProgramBrief& brief, const QList<SentBlock>& held)
{
    if (!sendsBlocks(brief.filetype))
        return SentState::NothingToSend;
    if (held.isEmpty())
        return SentState::Unknown;
    const int last = brief.item + std::max(1, brief.filetype == PagesFile ? brief.frame : 1) - 1;
    const bool anyHeld = std::any_of(held.cbegin(), held.cend(), [&](const SentBlock& b) {
        return b.slot >= brief.item && b.slot <= last;
    });
    if (!anyHeld)
        return SentState::NeverSent;
    StoredProgram program;
    if (!ReadStoredProgram(store, brief.id, &program).ok())
        return SentState::NothingToSend;
    return ProgramSentState(program, held);
}

void OutgoingStream::append(const QByteArray& programBlocks, const QByteArray& source)
{
    const qsizetype whole = programBlocks.size() / kBlockSize * kBlockSize;
    blocks += programBlocks.left(whole);
    for (qsizetype i = 0; i < whole / kBlockSize; ++i)
        sources.append(source);
}

} // namespace qv
