/*
 * Builds the bytes a card receives for a stored program, appending fixed-size blocks to the
 * caller's stream. A text program becomes one block of GBK bytes. A page program is laid out and
 * drawn page by page, and an image program fitted to the card; each page's bit planes fill one
 * block at consecutive slots. Every block is built in the same order: writeHead, then the data
 * area, then closeFrame, which sums what is already in place. Errors come back in StreamResult,
 * with slot, page and frame length of each block written.
 */
#include "programstream.h"

#include "editors/documentformat.h"
#include "editors/imageprogram.h"
#include "editors/pagelayout.h"
#include "editors/userfiles.h"
#include "encode/dotmatrix.h"
#include "store/projectstore.h"
#include "store/uitext.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QStringEncoder>
#include <QTextDocument>

#include <cstring>

Q_LOGGING_CATEGORY(lcEncode, "qv.encode")

namespace qv {

namespace {

// The fixed head and the program's display fields, at the start of a block.
void writeHead(const ProgramRow& row, char font, char kind, uchar* b)
{
    // Only the head is cleared here; the data area is the caller's, the tail closeFrame's.
    std::memset(b, 0, kBlockDataAt);
    b[0] = kFrameStart;
    b[1] = kFrameMagic2;
    b[kFrameTypeAt] = kFrameType;
    b[kFrameLetterAt] = kProgramLetter;
    b[kBlockReserved1At] = 1;
    b[kBlockReserved2At] = 1;
    b[kBlockEntryEffectAt] = uchar(row.entryEffect);
    b[kBlockExitEffectAt] = uchar(row.exitEffect);
    b[kBlockFontAt] = uchar(font);
    // Colour 0 gives code '1', 1 gives '2', and so on.
    b[kBlockColourAt] = uchar('0' + row.color + 1);
    b[kBlockSpeedAt] = uchar(row.speed);
    b[kBlockStayAt] = uchar(row.lastPageStay);
    b[kBlockRepeatAt] = uchar(row.repeat);
    b[kBlockBorderAt] = uchar(row.border);
    b[kBlockKindAt] = uchar(kind);
}

// A zero block with the fixed head and the program's display fields.
QByteArray newBlock(const ProgramRow& row, char font, char kind)
{
    QByteArray block(kBlockSize, '\0');
    writeHead(row, font, kind, reinterpret_cast<uchar*>(block.data()));
    return block;
}

// Length, checksum and end mark for a data area of `length` bytes already in place in block `b`;
// the rest of the block is zeroed.
void closeFrame(uchar* b, int length)
{
    const int total = length + kBlockFrameOverhead;
    // Big-endian: a frame of 300 bytes stores 0x01, 0x2C.
    b[kFrameLengthAt] = uchar(total >> 8);
    b[kFrameLengthAt + 1] = uchar(total);
    quint16 sum = 0;
    // The sum wraps at 16 bits and covers the head, including the length just written, and the
    // data; so the length must be in place first.
    for (int i = 0; i < kBlockDataAt + length; ++i)
        sum = quint16(sum + b[i]);
    b[kBlockDataAt + length] = uchar(sum >> 8);
    b[kBlockDataAt + length + 1] = uchar(sum);
    b[kBlockDataAt + length + 2] = kFrameEnd;
    // Clears from the frame's end to the block's end, so nothing left in the block follows the
    // frame.
    std::memset(b + total, 0, size_t(kBlockSize - total));
}

// The stored document; an empty `content` is an empty document.
bool loadContent(const ProgramRow& row, QTextDocument* doc, StreamResult* result)
{
    // Defaults go in before loading, so an empty content still yields a document with the editor's
    // defaults.
    ApplyEditorDefaults(doc);
    if (row.content.isEmpty())
        return true;
    QString why;
    if (LoadDocument(row.content, doc, &why))
        return true;
    qCWarning(lcEncode) << "program" << row.id << "has an unreadable document:" << why;
    result->error = StreamResult::BadDocument;
    result->detail = why;
    return false;
}

// Cut to `limit` bytes without splitting a double-byte character; `characters` counts the GBK
// characters kept.
QByteArray cutGbk(const QByteArray& bytes, int limit, int* characters)
{
    // When nothing is cut, `characters` is left as it is.
    if (bytes.size() <= limit)
        return bytes;
    int i = 0;
    int kept = 0;
    while (i < limit) {
        // With limit 4 and the bytes of 'A' and two double-byte characters, i goes 0, 1, 3; the
        // next character would end at 5, so 3 bytes and 2 characters are kept.
        const int step = uchar(bytes[i]) >= 0x81 && uchar(bytes[i]) <= 0xFE ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
        ++kept;
    }
    *characters = kept;
    return bytes.left(i);
}

// Length in `text` of the character at `i` as EncodeCardText steps: a surrogate pair is one
// character (encoded, or sent as one '?').
qsizetype characterWidth(const QString& text, qsizetype i)
{
    // A high surrogate at the very end has no partner and counts as one.
    return text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
}

} // namespace

std::optional<CardGeometryCode> ReadCardGeometry(ProjectStore& store, int cardId)
{
    const auto g = store.cardGeometry(cardId);
    if (!g)
        return std::nullopt;
    return CardGeometryCode{g->width, g->height, char('1' + g->color)};
}

CardGeometryCode CardGeometryOf(const CardRow& card)
{
    return CardGeometryCode{card.width, card.height, char('1' + card.color)};
}

PageSettings PageSettingsFor(const ProgramRow& row, const CardGeometryCode& card)
{
    PageSettings settings;
    // The page is always the whole card; margins, alignment, single-line mode and threshold come
    // from the program.
    settings.width = card.width;
    settings.height = card.height;
    settings.marginLeft = row.marginLeft;
    settings.marginRight = row.marginRight;
    settings.marginTop = row.marginTop;
    settings.marginBottom = row.marginBottom;
    settings.valign = row.valign;
    settings.singleLine = row.singleLine;
    settings.twoColour = card.twoColour();
    settings.threshold = row.threshold;
    return settings;
}

QString DescribeStreamError(const StreamResult& r, int language)
{
    // Only BadDocument, PageTooLarge and BadPicture append `detail`; None and any unlisted value
    // give an empty string.
    switch (r.error) {
    case StreamResult::None:
        return {};
    case StreamResult::NoProgram:
        return UiText("stream.noProgram", language);
    case StreamResult::SlotOverLimit:
        return UiText("stream.slotOverLimit", language);
    case StreamResult::SingleLineRefused:
        return UiText("stream.singleLine", language);
    case StreamResult::BadDocument:
        return UiText("stream.badDocument", language) + r.detail;
    case StreamResult::NoCard:
        return UiText("stream.noCard", language);
    case StreamResult::PageTooLarge:
        return UiText("stream.pageTooLarge", language) + r.detail;
    case StreamResult::BadCardWidth:
        return UiText("stream.badCardWidth", language);
    case StreamResult::WrongKind:
        return UiText("stream.wrongKind", language);
    case StreamResult::BadPicture:
        return UiText("stream.badPicture", language) + r.detail;
    }
    return {};
}

QByteArray EncodeCardText(const QString& text, QString* unencodable)
{
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(text);
    // When the whole text encodes, `unencodable` is left as it is.
    if (!encoder.hasError())
        return bytes;
    // Some characters have no GBK code: encode one by one to name them.
    bytes.clear();
    QString missing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype width = characterWidth(text, i);
        const QString ch = text.mid(i, width);
        // Also steps over a low surrogate, so a pair is encoded whole and fails, if at all, as one
        // '?'.
        i += width - 1;
        QStringEncoder one("GBK");
        const QByteArray b = one.encode(ch);
        // A character that encodes to no bytes counts as missing too; each missing character is
        // listed once, in order of first appearance.
        if (one.hasError() || b.isEmpty()) {
            bytes += '?';
            if (!missing.contains(ch))
                missing += ch;
        } else {
            bytes += b;
        }
    }
    if (unencodable)
        *unencodable = missing;
    return bytes;
}

CardText TextProgramBytes(const QString& text)
{
    CardText t;
    const QByteArray all = EncodeCardText(text, &t.unencodable);
    int kept = 0; // each GBK character stands for one character of `text`
    t.bytes = cutGbk(all, kMaxTextBytes, &kept);
    if (t.bytes.size() == all.size())
        return t;
    TextCut& cut = t.cut;
    cut.cut = true;
    cut.keptBytes = int(t.bytes.size());
    cut.totalBytes = int(all.size());
    int seen = 0;
    for (qsizetype i = 0; i < text.size(); i += characterWidth(text, i), ++seen) {
        // CR LF is one break: its LF adds nothing to totalCharacters, yet `seen` counts it, as it
        // was one GBK byte. If the cut keeps 3 bytes of "ab\r\ncd", 3 of 5 characters are kept and
        // lastKept is CR.
        const bool secondHalfOfBreak = text.at(i) == u'\n' && i > 0 && text.at(i - 1) == u'\r';
        if (!secondHalfOfBreak)
            ++cut.totalCharacters;
        if (seen < kept) {
            cut.keptCharacters = cut.totalCharacters;
            cut.lastKept = text.mid(i, characterWidth(text, i));
        }
    }
    return t;
}

QString DescribeTextCut(const TextCut& cut, int language)
{
    if (!cut.cut)
        return {};
    // A kept CR or LF would be invisible in the message, so it shows as an arrow.
    const QString shown = cut.lastKept == u"\r" || cut.lastKept == u"\n" ? QStringLiteral("↵") : cut.lastKept;
    // Arguments: byte limit, characters kept, last one kept, bytes kept, then characters and bytes
    // dropped.
    return UiText("stream.textCut", language)
        .arg(kMaxTextBytes)
        .arg(cut.keptCharacters)
        .arg(shown)
        .arg(cut.keptBytes)
        .arg(cut.totalCharacters - cut.keptCharacters)
        .arg(cut.totalBytes - cut.keptBytes);
}

bool TextProgramPlainText(const ProgramRow& row, QString* text, QString* error)
{
    QTextDocument doc;
    StreamResult failure;
    // Only the failure detail reaches `error`; `text` is written only on success.
    if (!loadContent(row, &doc, &failure)) {
        if (error)
            *error = failure.detail;
        return false;
    }
    *text = PlainTextForCard(doc);
    return true;
}

bool TextProgramData(const ProgramRow& row, QByteArray* data, QString* unencodable, QString* error)
{
    QString plain;
    if (!TextProgramPlainText(row, &plain, error))
        return false;
    const CardText text = TextProgramBytes(plain);
    *data = text.bytes;
    if (unencodable)
        *unencodable = text.unencodable;
    return true;
}

StreamResult ReadStoredProgram(ProjectStore& store, int programId, StoredProgram* program)
{
    StreamResult result;
    auto row = store.program(programId);
    if (!row) {
        result.error = StreamResult::NoProgram;
        return result;
    }
    program->row = std::move(*row);
    // Reset first, so a program needing no card, or whose geometry cannot be read, keeps the
    // default and not a previous program's card.
    program->card = {};
    // Callers pick the builder by type or by filetype; whichever way picks pages finds the card.
    if (program->row.type == RichTextProgram || program->row.type == ImageProgram ||
        program->row.filetype == PagesFile) {
        if (const auto card = ReadCardGeometry(store, program->row.cardId))
            program->card = *card;
    }
    return result;
}

StreamResult BuildTextStream(const ProgramRow& row, QByteArray* stream)
{
    StreamResult result;
    // The slot is checked before the document is loaded, so an over-limit slot never reports a bad
    // document.
    if (row.item > kHighestProgramSlot) {
        result.error = StreamResult::SlotOverLimit;
        return result;
    }
    QTextDocument doc;
    if (!loadContent(row, &doc, &result))
        return result;
    const CardText cardText = TextProgramBytes(PlainTextForCard(doc));
    const QByteArray& text = cardText.bytes;
    result.unencodable = cardText.unencodable;
    result.textCut = cardText.cut;

    // Kind 0 with the program's own font, page 1 of 1.
    QByteArray block = newBlock(row, char(row.font), 0);
    block[kBlockSlotAt] = char(row.item);
    block[kBlockPageModeAt] = 1;
    block[kBlockPageCountAt] = 1;
    block[kBlockPageNumberAt] = 1;
    std::copy(text.cbegin(), text.cend(), block.begin() + kBlockDataAt);
    closeFrame(reinterpret_cast<uchar*>(block.data()), int(text.size()));
    stream->append(block);
    // The stream is appended to, never cleared; the record holds slot, page number, page count and
    // frame length.
    result.blocks.append({row.item, 1, 1, int(text.size()) + kBlockFrameOverhead});
    return result;
}

namespace {

// The bytes of one page's planes on `card`; refuses a card whose page does not fit a block or
// whose width the planes cannot be built for.
bool pageLength(const CardGeometryCode& card, int* length, StreamResult* result)
{
    if (card.width <= 0 || card.height <= 0) {
        result->error = StreamResult::NoCard;
        return false;
    }
    // A two-colour 128 × 32 card has a plane of 512 bytes and a page of 1024.
    const int plane = card.width * card.height / 8;
    *length = card.twoColour() ? plane * 2 : plane;
    if (*length + kBlockFrameOverhead > kBlockSize) {
        // The frame length field and the block cannot carry it; a cut page would light garbage.
        result->error = StreamResult::PageTooLarge;
        result->detail = QStringLiteral("%1×%2, %3 × %4 + %5 > %6")
                             .arg(card.width)
                             .arg(card.height)
                             .arg(card.twoColour() ? 2 : 1)
                             .arg(plane)
                             .arg(kBlockFrameOverhead)
                             .arg(kBlockSize);
        return false;
    }
    // Checked after the size, so a card both too large and of odd width reports PageTooLarge.
    if (card.width % 8 != 0) {
        result->error = StreamResult::BadCardWidth;
        return false;
    }
    return true;
}

// Appends one block per page, `page(k)` drawing page k, at slots row.item onwards. The stream
// grows once by every block that gets a slot, and each block is written in place: a page's frame
// is a few hundred bytes on a small card, and copying whole blocks around cost more than drawing.
template <typename PageOf>
void appendPages(const ProgramRow& row, const CardGeometryCode& card, int pages, int length, PageOf page,
                 QByteArray* stream, StreamResult* result)
{
    // The pages that fit below the last slot are built; the first one past it stops the build.
    const int built = std::clamp(kHighestProgramSlot - row.item + 1, 0, std::max(0, pages));
    // With two slots left up to kHighestProgramSlot and 3 pages, two blocks are written, each with
    // page count 3, and SlotOverLimit is set with both kept in the stream. No pages writes nothing
    // and sets no error.
    const qsizetype start = stream->size();
    stream->resize(start + qsizetype(built) * kBlockSize);
    uchar* block = reinterpret_cast<uchar*>(stream->data()) + start;
    for (int k = 0; k < built; ++k, block += kBlockSize) {
        const int slot = row.item + k;
        writeHead(row, 0, 1, block);
        block[kBlockPageModeAt] = uchar(pages >= 2 ? 2 : 1);
        block[kBlockPageCountAt] = uchar(pages);
        block[kBlockSlotAt] = uchar(slot);
        block[kBlockPageNumberAt] = uchar(k + 1);
        if (!BitmapToDots(page(k), card.width, card.height, row.threshold, card.twoColour(), block + kBlockDataAt))
            std::memset(block + kBlockDataAt, 0, size_t(length));
        closeFrame(block, length);
        result->blocks.append({slot, k + 1, pages, length + kBlockFrameOverhead});
    }
    if (built < pages)
        result->error = StreamResult::SlotOverLimit;
}

} // namespace

StreamResult BuildPageStream(const ProgramRow& row, const CardGeometryCode& card, QByteArray* stream)
{
    StreamResult result;
    int length = 0;
    if (!pageLength(card, &length, &result))
        return result;
    QTextDocument doc;
    if (!loadContent(row, &doc, &result))
        return result;

    PageLayout layout(doc, PageSettingsFor(row, card));
    // Any layout failure is reported as SingleLineRefused.
    if (!layout.layout()) {
        result.error = StreamResult::SingleLineRefused;
        return result;
    }
    // The same settings and offset rule as ProgramPages.
    PageLayout::PageRenderer pages(layout, OffsetRule::LastPage);
    appendPages(
        row, card, layout.pageCount(), length, [&pages](int k) -> const QImage& { return pages.page(k); }, stream,
        &result);
    return result;
}

QImage ImageProgramPage(const QImage& picture, int fit, int width, int height)
{
    // Never smaller than 1 × 1, and black wherever the picture does not reach.
    QImage page(qMax(1, width), qMax(1, height), QImage::Format_RGB32);
    page.fill(Qt::black);
    if (picture.isNull())
        return page;
    QPainter p(&page);
    switch (PictureFitOf(fit)) {
    case PictureFit::Stretch:
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(page.rect(), picture);
        break;
    case PictureFit::TopLeft:
        p.drawImage(0, 0, picture);
        break;
    case PictureFit::Centre:
        // Halving truncates toward zero: a 201-wide picture on a 128-wide card lands at x = −36,
        // losing 36 columns left and 37 right.
        p.drawImage((page.width() - picture.width()) / 2, (page.height() - picture.height()) / 2, picture);
        break;
    }
    return page;
}

bool ImageProgramPicture(const ProgramRow& row, QImage* picture, QString* error)
{
    QImage decoded;
    FileProblem problem;
    if (!DecodePicture(row.content, row.name, &decoded, &problem)) {
        // Too large adds " pixels" after its reason, cut short gets a fixed message, anything else
        // the reason alone.
        if (error)
            *error = problem.kind == FileProblem::PictureTooLarge     ? problem.reason + QStringLiteral(" pixels")
                     : problem.kind == FileProblem::PictureIncomplete ? QStringLiteral("the picture is cut short")
                                                                      : problem.reason;
        return false;
    }
    *picture = OpaquePicture(decoded);
    return true;
}

StreamResult BuildImageStream(const ProgramRow& row, const CardGeometryCode& card, QByteArray* stream)
{
    StreamResult result;
    int length = 0;
    if (!pageLength(card, &length, &result))
        return result;
    QImage picture;
    QString why;
    if (!ImageProgramPicture(row, &picture, &why)) {
        qCWarning(lcEncode) << "program" << row.id << "has an unreadable picture:" << why;
        result.error = StreamResult::BadPicture;
        result.detail = why;
        return result;
    }
    // The row keeps the editor's list indexes; the card takes effect codes and speeds from 1.
    ProgramRow onCard = row;
    onCard.entryEffect = ImageEntryEffectCode(row.entryEffect).unicode();
    onCard.exitEffect = ImageExitEffectCode(row.exitEffect).unicode();
    // Speed index 0 is sent as 1; indexes past the last speed are held at kImageSpeeds.
    onCard.speed = qBound(0, row.speed, kImageSpeeds - 1) + 1;
    // No border and colour code '1' for every picture, whatever the row holds.
    onCard.border = '0';
    onCard.color = 0;
    // For image programs the row's valign column carries the picture fit.
    const QImage page = ImageProgramPage(picture, row.valign, card.width, card.height);
    // One page, so page mode and page count are both 1.
    appendPages(
        onCard, card, 1, length, [&page](int) { return page; }, stream, &result);
    return result;
}

QList<QImage> ProgramPages(const QTextDocument& document, const ProgramRow& row, const CardGeometryCode& card,
                           QString* error)
{
    // The same settings and LastPage rule as BuildPageStream, drawing the pages without encoding
    // them.
    return RenderPages(document, PageSettingsFor(row, card), OffsetRule::LastPage, error);
}

StreamResult BuildProgramStream(const ProgramRow& row, const CardGeometryCode& card, QByteArray* stream)
{
    // The builder follows the file type, not the program type; any other file type is WrongKind.
    if (row.filetype == TextFile)
        return BuildTextStream(row, stream);
    if (row.filetype == PagesFile)
        return BuildPageStream(row, card, stream);
    if (row.filetype == BmpFile || row.filetype == JpegFile)
        return BuildImageStream(row, card, stream);
    StreamResult r;
    r.error = StreamResult::WrongKind;
    return r;
}

} // namespace qv
