#pragma once

// A large project as an operator's store holds it: many cards of several sizes, text programs
// saved as the text editor saves them (real documents of one to three lines, both card fonts),
// page programs of three pages, and cards the application has sent to.

#include "encode/blocklayout.h"
#include "encode/programstream.h"
#include "encode/sentstate.h"
#include "store/projectstore.h"
#include "support/documents.h"

#include <QSqlDatabase>

#include <array>

namespace qvtest {

struct BigProjectShape
{
    int cards = 0;
    int programsPerCard = 20;
    // Every sentEvery-th card holds what its programs are now (its sent records carry the
    // programs' own keys); the others were never sent to.
    int sentEvery = 10;
};

// The texts the programs quote, some longer than a caption shows, some of several screens.
inline const QStringList& BigProjectTexts()
{
    static const QStringList texts = {
        QStringLiteral("欢迎光临"),
        QStringLiteral("Welcome to platform 3\nNext train 08:15"),
        QStringLiteral("今日特价：新鲜水果每斤五元，欢迎选购"),
        QStringLiteral("请勿吸烟\nNo smoking\n禁止吸烟"),
        QStringLiteral("Opening hours: Monday to Friday 9:00-18:00, Saturday 10:00-16:00"),
        QStringLiteral("安全生产 人人有责"),
        QStringLiteral("Gate B12   boarding"),
        QStringLiteral("温度 23℃ 湿度 45%\n空气质量 良"),
    };
    return texts;
}

inline std::array<int, 2> BigProjectCardSize(int card)
{
    static constexpr std::array<std::array<int, 2>, 4> sizes{{{128, 48}, {64, 16}, {256, 64}, {192, 32}}};
    return sizes[size_t(card) % sizes.size()];
}

// Program `p` of card `c` (slot `slot`): every fourth a three-page rich-text program, the rest text
// programs of either font.
inline qv::ProgramRow bigProjectProgram(int c, int p, int slot, const QList<QByteArray>& documents)
{
    const bool pages = p % 4 == 3;
    const qsizetype text = (c + p) % documents.size();
    qv::ProgramRow row = pages ? pageProgramRow(QStringLiteral("图文%1").arg(p), slot, documents[text])
                               : textProgramRow(QStringLiteral("文本节目%1").arg(p), slot, {});
    if (pages) {
        row.frame = 3;
    } else {
        row.content = documents[text];
        row.font = (c + p) % 3 == 0 ? '1' : '0';
    }
    return row;
}

// Records every block of the program as its card acknowledged it, the way a transfer does.
inline bool recordAsSent(qv::ProjectStore& store, int programId)
{
    qv::StoredProgram program;
    QByteArray stream;
    if (!qv::ReadStoredProgram(store, programId, &program).ok() ||
        !qv::BuildProgramStream(program.row, program.card, &stream).ok())
        return false;
    const QByteArray source = qv::ProgramSourceKey(program.row, program.card);
    for (int b = 0; b < int(stream.size() / qv::kBlockSize); ++b) {
        const int slot = quint8(stream[qsizetype(b) * qv::kBlockSize + qv::kBlockSlotAt]);
        store.recordSentBlock(program.row.cardId, slot, qv::BlockDigest(qv::BlockFrame(stream, b)), source);
    }
    return true;
}

// Fills an empty store; false when a write failed.
inline bool FillBigProject(qv::ProjectStore& store, const BigProjectShape& shape)
{
    QList<QByteArray> documents;
    for (const QString& t : BigProjectTexts())
        documents.append(documentOf(t.split(u'\n')));
    // Filling is not what anyone measures; one transaction keeps it quick.
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::connectionNames().constLast());
    db.transaction();
    bool ok = true;
    for (int c = 0; c < shape.cards && ok; ++c) {
        qv::NewCard card;
        card.name = QStringLiteral("屏%1").arg(c);
        card.width = BigProjectCardSize(c)[0];
        card.height = BigProjectCardSize(c)[1];
        card.color = c % 2;
        const int cardId = store.addCard(card);
        ok = cardId >= 0;
        int slot = 1;
        for (int p = 0; p < shape.programsPerCard && ok; ++p) {
            qv::ProgramRow row = bigProjectProgram(c, p, slot, documents);
            row.cardId = cardId;
            const bool pages = row.filetype == qv::PagesFile;
            row.id = store.insertProgram(row, pages ? qv::ProgramColumns::RichText : qv::ProgramColumns::Text);
            ok = row.id >= 0;
            if (ok && shape.sentEvery > 0 && c % shape.sentEvery == 0)
                ok = recordAsSent(store, row.id);
            slot += row.frame;
        }
    }
    ok = db.commit() && ok;
    // The records of what was sent wait in memory until the transaction above has ended.
    store.flushSentBlocks();
    return ok;
}

} // namespace qvtest
