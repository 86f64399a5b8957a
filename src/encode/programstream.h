#pragma once

#include "encode/blocklayout.h"
#include "store/storetypes.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

class QTextDocument;

namespace qv {

class ProjectStore;
struct PageSettings;

// A card's geometry as the stream builders need it.
struct CardGeometryCode
{
    int width = 0;
    int height = 0;
    char colourCode = '1'; // '1' single colour, '2' two colours
    bool twoColour() const { return colourCode == '2'; }
};

std::optional<CardGeometryCode> ReadCardGeometry(ProjectStore& store, int cardId);
CardGeometryCode CardGeometryOf(const CardRow& card);

// How a page program is laid out on its card: the card's size with the program's margins,
// alignment and single-line choice. The page count, the pages drawn for the operator and the
// stream all lay out with these.
PageSettings PageSettingsFor(const ProgramRow& row, const CardGeometryCode& card);

// The pages of a page program's document as the card shows them, before conversion to dots: laid
// out with PageSettingsFor and every page placed by the last page's content height, as the stream
// places them. The preview shows these, so it cannot place a page where the sign does not.
QList<QImage> ProgramPages(const QTextDocument& document, const ProgramRow& row, const CardGeometryCode& card,
                           QString* error);

// Where a text longer than one program block was cut for the card. Characters are counted as
// the operator sees them: a line break (CR LF on the card) is one.
struct TextCut
{
    bool cut = false;
    int keptBytes = 0;  // GBK bytes sent (at most kMaxTextBytes): the text ends at this byte
    int totalBytes = 0; // GBK bytes of the whole text
    int keptCharacters = 0;
    int totalCharacters = 0;
    QString lastKept; // the last character sent
};

// A text program's text as its block carries it.
struct CardText
{
    QByteArray bytes;    // GBK, cut to kMaxTextBytes without splitting a character
    QString unencodable; // characters GBK lacks, each once (they are sent as '?')
    TextCut cut;
};

// One block appended to the stream.
struct BlockInfo
{
    int slot = 0;
    int page = 0;  // 1-based
    int pages = 0; // the program's page count
    int frameLength = 0;
};

// What a builder did. Blocks appended before a failure stay in the stream, as the transfer and the
// export expect; `error` says why building stopped.
struct StreamResult
{
    enum Error {
        None,
        NoProgram,         // "没有此消息"
        SlotOverLimit,     // "编号超限"
        SingleLineRefused, // "请选择连续左移时先去除回车符"
        BadDocument,       // the stored content cannot be read
        NoCard,            // the program's card is missing
        PageTooLarge,      // the card's page data does not fit a block
        BadCardWidth,      // width not a multiple of 8: the planes cannot be built
        WrongKind,         // neither a text, a page nor an image program
        BadPicture,        // an image program's stored picture cannot be decoded
    };
    Error error = None;
    QString detail; // technical detail for BadDocument / PageTooLarge
    QList<BlockInfo> blocks;
    QString unencodable; // characters GBK lacks, each once, in order of appearance (text programs)
    TextCut textCut;     // text programs: where a text too long for its block was cut
    bool ok() const { return error == None; }
};

// The operator's message for a failed build, in language 1, 2 or 3.
QString DescribeStreamError(const StreamResult& result, int language);

// Text in the card's 8-bit code page (GBK). Characters GBK lacks become '?' and are listed in
// `unencodable` (each once).
QByteArray EncodeCardText(const QString& text, QString* unencodable);

// The text as a text program's block carries it (`text` as PlainTextForCard gives it), and where
// it was cut when it did not fit.
CardText TextProgramBytes(const QString& text);

// The operator's message saying where a text was cut and how much of it the card does not get.
QString DescribeTextCut(const TextCut& cut, int language);

// The data area of a text program's block: the stored document's plain text in GBK, cut to what
// one block carries without splitting a double-byte character. The card draws exactly these bytes,
// so the preview starts from them too. False with the reason when the document cannot be read.
bool TextProgramData(const ProgramRow& row, QByteArray* data, QString* unencodable, QString* error);
// The stored document's plain text as the card is sent it, before it is encoded (what captions
// quote). False with the reason when the document cannot be read.
bool TextProgramPlainText(const ProgramRow& row, QString* text, QString* error);

// The page an image program shows on a card of `width` × `height`: black, with the picture
// fitted as `fit` says (a picture larger than the page is cut at its edges when not stretched).
// The preview and the stream both draw it here.
QImage ImageProgramPage(const QImage& picture, int fit, int width, int height);

// The picture an image program stores; false with the reason when it cannot be decoded.
bool ImageProgramPicture(const ProgramRow& row, QImage* picture, QString* error);

// A stored program as the builders take it.
struct StoredProgram
{
    ProgramRow row;
    // The card a page program is drawn for. A text program leaves it empty (the card draws its
    // text itself), and so does a missing card: a card without a size, which the page builder
    // refuses as NoCard.
    CardGeometryCode card;
};

// What a caller reads before building: the program's row once and, for a page program, its card
// once. NoProgram when there is no program `programId`.
StreamResult ReadStoredProgram(ProjectStore& store, int programId, StoredProgram* program);

// Appends the one block of a text program.
StreamResult BuildTextStream(const ProgramRow& row, QByteArray* stream);
// Appends one block per page of a page (rich-text) program drawn for `card`.
StreamResult BuildPageStream(const ProgramRow& row, const CardGeometryCode& card, QByteArray* stream);
// Appends the one page of an image program drawn for `card`: its picture fitted and converted with
// the program's threshold, with the card's effect codes for the editor's list indexes.
StreamResult BuildImageStream(const ProgramRow& row, const CardGeometryCode& card, QByteArray* stream);
// Picks the builder by the program's `filetype` (0 text, 1 pages, 2 and 3 a picture), as the
// selection send and the export do; other kinds give WrongKind and append nothing.
StreamResult BuildProgramStream(const ProgramRow& row, const CardGeometryCode& card, QByteArray* stream);

} // namespace qv
