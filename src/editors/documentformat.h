#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QTextCursor;
class QTextDocument;

namespace qv {

// The `content` of text and rich-text programs: a versioned container of the whole document
// (root frame, tables with spans and cell formats, blocks, fragments with their formats) and the
// pictures it refers to. HTML would lose letter spacing, the no-wrap option and pictures.
inline constexpr quint16 kDocumentFormatVersion = 1;

// Serialises the document. Pictures are stored as PNG under the names the document uses.
QByteArray SaveDocument(const QTextDocument& document);

// Replaces the content of `document` by the one stored in `blob`. A blob that is not one of
// ours, is truncated or damaged, comes from a newer version, or nests its tables deeper than
// kMaxTableNesting (as an import would refuse them) is refused with a readable reason, and
// `document` is then left untouched.
bool LoadDocument(const QByteArray& blob, QTextDocument* document, QString* error);

// True when the blob starts like one of our documents (used to tell a damaged document from
// foreign bytes in messages).
bool LooksLikeDocument(const QByteArray& blob);

// The text a text program sends: pictures and other objects dropped, paragraphs (and table
// cells, and forced line breaks) joined by CR LF.
QString PlainTextForCard(const QTextDocument& document);

// What a document holds where a picture could not be read: one transparent pixel. A document
// never holds an empty picture, because Qt then looks for a file of the picture's name in the
// working folder each time it lays the document out, and may read anything found there.
QImage MissingPicture();

// A new document as the editors start one: "宋体" 12 pt, red text, no document margin.
void ApplyEditorDefaults(QTextDocument* document);

// "添加分隔线": a paragraph carrying a line across the page after the cursor's paragraph, and a new
// paragraph of the same format after it, where the cursor is left.
void InsertSeparatorLine(QTextCursor& cursor);

} // namespace qv
