// Every loader of a stored program body, fed any `content`: the stored-document format behind
// text and rich-text programs, the text a text program sends, the pages a rich-text program lays
// out, the picture an image program keeps, and the program stream built from whatever loaded, for
// a small card. The stream then goes to a virtual card, which must take it as the real line would.
//
// Input: four option bytes, then the content.
//   byte 0: bits 0-1 the program's file type (0 text, 1 pages, 2 BMP, 3 JPEG), bit 2 single
//           line, bit 3 reseal (a content shaped like a document gets its length and checksum
//           made right, so changed bytes reach the reader behind them), bits 5-7 the card's size;
//           bit 4 two colours.
//   byte 1: threshold; byte 2: vertical alignment / picture fitting; byte 3: the four margins,
//           two bits each.
#include "fuzzcommon.h"

#include "card/virtualcard.h"
#include "editors/documentformat.h"
#include "encode/programstream.h"
#include "store/storetypes.h"

#include <QCryptographicHash>
#include <QTextDocument>

#include <array>

namespace {

constexpr int kDocumentHeader = 4 + 2 + 4 + 16;

void Reseal(QByteArray& blob)
{
    if (blob.size() < kDocumentHeader || !qv::LooksLikeDocument(blob))
        return;
    const QByteArray payload = blob.mid(kDocumentHeader);
    const quint32 length = quint32(payload.size());
    for (int i = 0; i < 4; ++i)
        blob[6 + i] = char(length >> (24 - 8 * i));
    const QByteArray digest = QCryptographicHash::hash(payload, QCryptographicHash::Md5);
    blob.replace(10, 16, digest);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::array<std::pair<int, int>, 8> sizes{
        {{32, 16}, {64, 16}, {64, 32}, {128, 32}, {16, 16}, {60, 16}, {8, 8}, {96, 16}}};
    qvfuzz::Input in(data, size);
    const uint8_t kind = in.byte();
    qv::ProgramRow row;
    row.id = 1;
    row.name = QStringLiteral("fuzz");
    row.cardId = 1;
    row.item = 3;
    row.filetype = kind & 0x03;
    row.type = row.filetype == qv::TextFile ? qv::TextProgram
               : row.filetype == qv::PagesFile ? qv::RichTextProgram
                                               : qv::ImageProgram;
    row.singleLine = kind & 0x04;
    row.threshold = in.byte();
    const uint8_t align = in.byte();
    row.valign = align % 3;
    const uint8_t margins = in.byte();
    row.marginLeft = margins & 3;
    row.marginRight = (margins >> 2) & 3;
    row.marginTop = (margins >> 4) & 3;
    row.marginBottom = (margins >> 6) & 3;
    row.entryEffect = '0';
    row.exitEffect = '1';
    row.font = '0';
    row.speed = 5;
    row.lastPageStay = 5;
    row.repeat = 1;
    row.pageStay = 1;
    row.content = in.rest();
    if (kind & 0x08)
        Reseal(row.content);

    qint64 kept = 0;
    QTextDocument document;
    QString error;
    if (qv::LoadDocument(row.content, &document, &error)) {
        kept += qv::PlainTextForCard(document).size();
        // What was read must save and read back: an editor opening the program saves it so.
        QTextDocument again;
        if (!qv::LoadDocument(qv::SaveDocument(document), &again, &error)) {
            fprintf(stderr, "a loaded document does not read back: %s\n", qPrintable(error));
            abort();
        }
    }
    if (row.filetype == qv::TextFile) {
        QString text;
        if (qv::TextProgramPlainText(row, &text, &error))
            kept += qv::TextProgramBytes(text).bytes.size();
    }

    const auto [width, height] = sizes[kind >> 5];
    qv::CardGeometryCode card;
    card.width = width;
    card.height = height;
    card.colourCode = (kind & 0x10) ? '2' : '1';
    QByteArray stream;
    const qv::StreamResult built = qv::BuildProgramStream(row, card, &stream);
    kept += built.blocks.size() + qv::DescribeStreamError(built, 3).size();

    qv::VirtualCard sign;
    kept += sign.feed(stream).size();
    qvfuzz::Keep(kept);
    return 0;
}
