/*
 * Saves a QTextDocument as a self-checking binary blob and loads it back. SaveDocument streams the
 * default font, margin and root frame format, then Writer's depth-first walk of blocks, tables and
 * frames as tagged records, then every referenced picture as PNG, and puts a header with magic,
 * version, payload length and MD5 in front. LoadDocument checks that header, then runs Reader over
 * the payload twice: once into a scratch document to prove it, then into the caller's document.
 * Writer and Reader must agree record by record, so a change on one side needs the same change on
 * the other.
 */
#include "documentformat.h"

#include "formatstream.h"
#include "nesting.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QImage>
#include <QLoggingCategory>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

Q_LOGGING_CATEGORY(lcDocument, "qv.document")

namespace qv {

namespace {

// "QVDC", then version, payload length and an MD5 of the payload: a cut or altered blob is
// recognised before any of it is interpreted.
constexpr quint32 kMagic = 0x51564443;
// 4 bytes of magic, 2 of version, 4 of length and 16 of MD5 make 26; the payload starts there and
// the digest sits at offset 10.
constexpr int kHeaderSize = 4 + 2 + 4 + 16;
// Both ends pin the stream version so Qt types are serialised in one fixed layout.
constexpr auto kStreamVersion = QDataStream::Qt_6_4;

// End closes the element list of a frame or cell; Block, Table and Frame each open one element.
enum Tag : quint8 { End = 0, Block = 1, Table = 2, Frame = 3 };

// Frames and cells nested deeper than this only come from a hostile blob; refuse it rather than
// recurse. Tables have a tighter limit of their own (kMaxTableNesting).
constexpr int kMaxDepth = 32;

// Writes the element tree of a frame while collecting the pictures its fragments use; images()
// must come after the last frame so the map holds every name seen.
class Writer
{
public:
    explicit Writer(QDataStream& out, const QTextDocument& doc) : m_out(out), m_doc(doc) {}

    // Each child of the frame, block or nested frame, in document order, then End.
    void frame(QTextFrame* frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it)
            element(it.currentBlock(), it.currentFrame());
        m_out << quint8(End);
    }

    void images()
    {
        // The count, then name and PNG bytes per picture, in the map's name order.
        m_out << quint32(m_images.size());
        for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
            m_out << it.key() << it.value();
    }

private:
    // The iterator yields either a valid block or a child frame; tables are frames too, so they
    // are tested before the plain-frame case.
    void element(const QTextBlock& block, QTextFrame* child)
    {
        if (block.isValid()) {
            m_out << quint8(Tag::Block);
            WriteFormat(m_out, block.blockFormat());
            WriteFormat(m_out, block.charFormat());
            // Fragments are gathered first because their count is written before them.
            QList<std::pair<QString, QTextCharFormat>> fragments;
            for (auto f = block.begin(); !f.atEnd(); ++f) {
                const QTextFragment fragment = f.fragment();
                if (!fragment.isValid())
                    continue;
                fragments.append({fragment.text(), fragment.charFormat()});
                if (fragment.charFormat().isImageFormat())
                    keepImage(fragment.charFormat().toImageFormat().name());
            }
            m_out << quint32(fragments.size());
            for (const auto& [text, format] : fragments) {
                m_out << text;
                WriteFormat(m_out, format);
            }
            return;
        }
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            m_out << quint8(Tag::Table);
            WriteFormat(m_out, table->format());
            m_out << qint32(table->rows()) << qint32(table->columns());
            // Only a cell's anchor is written; positions covered by a merged span report another
            // row or column and are skipped. A row of -1 after the last cell ends the table for
            // Reader's cell loop.
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c)
                        continue; // covered by a span
                    m_out << qint32(r) << qint32(c) << qint32(cell.rowSpan()) << qint32(cell.columnSpan());
                    WriteFormat(m_out, cell.format());
                    for (auto it = cell.begin(); !it.atEnd(); ++it)
                        element(it.currentBlock(), it.currentFrame());
                    m_out << quint8(End);
                }
            }
            m_out << qint32(-1);
            return;
        }
        if (child) {
            m_out << quint8(Tag::Frame);
            WriteFormat(m_out, child->frameFormat());
            frame(child);
        }
    }

    // Each name is stored once, whatever number of fragments use it; the resource may be a QImage,
    // a QPixmap or encoded bytes, and each is re-encoded as PNG.
    void keepImage(const QString& name)
    {
        if (m_images.contains(name))
            return;
        const QVariant v = m_doc.resource(QTextDocument::ImageResource, QUrl(name));
        QImage image;
        if (v.typeId() == QMetaType::QImage)
            image = v.value<QImage>();
        else if (v.typeId() == QMetaType::QPixmap)
            image = v.value<QPixmap>().toImage();
        else if (v.typeId() == QMetaType::QByteArray)
            image.loadFromData(v.toByteArray());
        QByteArray png;
        if (!image.isNull()) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        } else {
            // The name is still recorded, with empty bytes, so Reader gives it MissingPicture.
            qCWarning(lcDocument) << "picture" << name << "is not available; stored empty";
        }
        m_images.insert(name, png);
    }

    QDataStream& m_out;
    const QTextDocument& m_doc;
    QMap<QString, QByteArray> m_images;
};

// A container's first block takes its character format from the mark the container starts with,
// which for a table cell is the cell's own format with its spans. The block's format as stored
// may not change what that mark is: a span from it would stretch the cell past its table or
// undo its merge: such a blob would load but save in a form that cannot be read back.
QTextCharFormat MarkKept(QTextCharFormat format, const QTextCharFormat& mark)
{
    // Each of the three properties is copied from the mark when the mark has it and removed
    // otherwise, so a stored span of 5 becomes whatever span the mark holds, or none.
    for (const int property : {int(QTextFormat::ObjectType), int(QTextFormat::TableCellRowSpan),
                               int(QTextFormat::TableCellColumnSpan)}) {
        if (mark.hasProperty(property))
            format.setProperty(property, mark.property(property));
        else
            format.clearProperty(property);
    }
    return format;
}

// Rebuilds a document from Writer's records; the first error is kept in m_error, and later checks
// return false without replacing it.
class Reader
{
public:
    Reader(QDataStream& in, QTextDocument* doc) : m_in(in), m_doc(doc) {}

    // Reads elements up to their End tag into the container whose first (empty) block holds the
    // cursor, which sits inside `tables` tables.
    bool elements(QTextCursor& cursor, int depth, int tables)
    {
        // depth counts frames and cells entered; past kMaxDepth reading stops before recursing
        // further.
        if (depth > kMaxDepth)
            return fail(QStringLiteral("frames nested too deeply"));
        bool fresh = true; // the cursor's block is still empty and waits for its formats
        for (;;) {
            quint8 tag = 0;
            m_in >> tag;
            if (!ok())
                return false;
            if (tag == End)
                return true;
            if (tag == Tag::Block) {
                QTextFormat blockFormat, charFormat;
                quint32 count = 0;
                if (!ReadFormat(m_in, &blockFormat) || !ReadFormat(m_in, &charFormat))
                    return damaged();
                m_in >> count;
                if (!ok() || !kind(blockFormat, blockFormat.isBlockFormat()) ||
                    !kind(charFormat, charFormat.isCharFormat()))
                    return false;
                // The container's existing empty block takes the first Block record's formats;
                // each later block is inserted after it, so the container gains no extra empty
                // block.
                if (fresh) {
                    cursor.setBlockFormat(blockFormat.toBlockFormat());
                    cursor.setBlockCharFormat(MarkKept(charFormat.toCharFormat(), cursor.blockCharFormat()));
                } else {
                    cursor.insertBlock(blockFormat.toBlockFormat(), charFormat.toCharFormat());
                }
                // count comes from the blob, but each pass checks the stream, so a huge count on a
                // short payload ends at the first failed read.
                for (quint32 i = 0; i < count; ++i) {
                    QString text;
                    QTextFormat format;
                    m_in >> text;
                    if (!ReadFormat(m_in, &format))
                        return damaged();
                    if (!ok() || !kind(format, format.isCharFormat()))
                        return false;
                    cursor.insertText(text, format.toCharFormat());
                }
                fresh = false;
            } else if (tag == Tag::Table) {
                if (!table(cursor, depth, tables + 1))
                    return false;
                // After a table or frame the cursor sits in the empty block that follows it, which
                // the next Block record fills.
                fresh = true;
            } else if (tag == Tag::Frame) {
                QTextFormat format;
                if (!ReadFormat(m_in, &format))
                    return damaged();
                if (!ok() || !kind(format, format.isFrameFormat() && !format.isTableFormat()))
                    return false;
                QTextFrame* frame = cursor.insertFrame(format.toFrameFormat());
                QTextCursor inner = frame->firstCursorPosition();
                if (!elements(inner, depth + 1, tables))
                    return false;
                // Moves the cursor past the frame's last position into the block after it.
                cursor.setPosition(frame->lastPosition() + 1);
                fresh = true;
            } else {
                return fail(QStringLiteral("unknown element %1").arg(tag));
            }
        }
    }

    bool images()
    {
        quint32 count = 0;
        m_in >> count;
        // The loop also stops once the stream fails; empty bytes are allowed and yield
        // MissingPicture, while bytes that do not decode as PNG are damage.
        for (quint32 i = 0; i < count && ok(); ++i) {
            QString name;
            QByteArray png;
            m_in >> name >> png;
            if (!ok())
                return false;
            QImage image;
            if (!png.isEmpty() && !image.loadFromData(png, "PNG"))
                return fail(QStringLiteral("picture %1 is damaged").arg(name));
            // Pictures that were not available when the document was saved are stored empty.
            m_doc->addResource(QTextDocument::ImageResource, QUrl(name), image.isNull() ? MissingPicture() : image);
        }
        return ok();
    }

    // A format of the kind the element needs, without the object index of the document it was
    // saved from; anything else is damage (the layout cannot create objects from it).
    bool kind(QTextFormat& f, bool expected)
    {
        // The saved object index refers to objects of the source document, so it is removed before
        // the format is used.
        f.clearProperty(QTextFormat::ObjectIndex);
        return expected || fail(QStringLiteral("a format of the wrong kind"));
    }

    // When the stream has already failed, ok() records the early-end message instead, so a read
    // past the end is not reported as a bad format.
    bool damaged() { return ok() && fail(QStringLiteral("the document is damaged (a format)")); }

    // Turns a failed stream status into the first error; true only while no error is recorded.
    bool ok()
    {
        if (m_in.status() != QDataStream::Ok && m_error.isEmpty())
            m_error = QStringLiteral("the document data ends early or is damaged");
        return m_error.isEmpty();
    }
    bool fail(const QString& why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }
    QString error() const { return m_error; }

private:
    // A table that is the `tables`-th one counted from the outside.
    bool table(QTextCursor& cursor, int depth, int tables)
    {
        // Refused before any of it is built: the layout is what deep tables stall.
        if (tables > kMaxTableNesting)
            return fail(TablesTooDeepText(3));
        QTextFormat format;
        qint32 rows = 0, columns = 0;
        if (!ReadFormat(m_in, &format))
            return damaged();
        m_in >> rows >> columns;
        if (!ok() || !kind(format, format.isTableFormat()))
            return false;
        // The product is taken in 64 bits so large row and column counts cannot overflow before
        // the kMaxTableCells check.
        if (rows < 1 || columns < 1 || qint64(rows) * columns > kMaxTableCells)
            return fail(QStringLiteral("a table of %1 × %2 cells").arg(rows).arg(columns));
        QTextTable* t = cursor.insertTable(rows, columns, format.toTableFormat());
        for (;;) {
            qint32 r = 0;
            m_in >> r;
            if (!ok())
                return false;
            if (r == -1)
                break;
            qint32 c = 0, rowSpan = 1, columnSpan = 1;
            QTextFormat cellFormat;
            m_in >> c >> rowSpan >> columnSpan;
            if (!ReadFormat(m_in, &cellFormat))
                return damaged();
            if (!ok() || !kind(cellFormat, cellFormat.isCharFormat()))
                return false;
            // A cell and its span must lie inside the table, e.g. with 3 rows a cell at row 2 with
            // row span 2 reaches row 4 and is refused.
            if (r < 0 || r >= rows || c < 0 || c >= columns || rowSpan < 1 || columnSpan < 1 || r + rowSpan > rows ||
                c + columnSpan > columns)
                return fail(QStringLiteral("a table cell outside its table"));
            // Merging first makes cellAt return the merged cell, so its format and contents cover
            // the whole span.
            if (rowSpan > 1 || columnSpan > 1)
                t->mergeCells(r, c, rowSpan, columnSpan);
            QTextTableCell cell = t->cellAt(r, c);
            cell.setFormat(cellFormat.toCharFormat());
            QTextCursor inner = cell.firstCursorPosition();
            if (!elements(inner, depth + 1, tables))
                return false;
        }
        // Continues after the table, as for frames.
        cursor.setPosition(t->lastPosition() + 1);
        return true;
    }

    QDataStream& m_in;
    QTextDocument* m_doc;
    QString m_error;
};

// This order, font, margin, root frame format, elements, pictures, is the order LoadDocument
// reads.
void writeDocument(QDataStream& out, const QTextDocument& doc)
{
    WriteFont(out, doc.defaultFont());
    out << doc.documentMargin();
    WriteFormat(out, doc.rootFrame()->frameFormat());
    Writer writer(out, doc);
    writer.frame(doc.rootFrame());
    writer.images();
}

} // namespace

QByteArray SaveDocument(const QTextDocument& document)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        writeDocument(out, document);
    }
    QByteArray blob;
    QDataStream head(&blob, QIODevice::WriteOnly);
    head.setVersion(kStreamVersion);
    // The header layout assumes the version takes two bytes, as LoadDocument reads it back as a
    // quint16 and expects the digest at offset 10.
    head << kMagic << kDocumentFormatVersion << quint32(payload.size());
    // The raw 16-byte digest follows the length field.
    blob += QCryptographicHash::hash(payload, QCryptographicHash::Md5);
    blob += payload;
    return blob;
}

bool LooksLikeDocument(const QByteArray& blob)
{
    // Only the magic is compared; a blob whose first four bytes match but whose rest is short or
    // damaged still passes here.
    if (blob.size() < 4)
        return false;
    QDataStream in(blob);
    quint32 magic = 0;
    in >> magic;
    return magic == kMagic;
}

bool LoadDocument(const QByteArray& blob, QTextDocument* document, QString* error)
{
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Checks run from cheapest to costliest: presence, magic, header size, version range, length,
    // then the MD5 over the payload.
    if (blob.isEmpty())
        return refuse(QStringLiteral("the program has no document"));
    if (!LooksLikeDocument(blob))
        return refuse(QStringLiteral("the stored content is not a quorvex document"));
    if (blob.size() < kHeaderSize)
        return refuse(QStringLiteral("the document is truncated (%1 bytes)").arg(blob.size()));
    QDataStream head(blob);
    head.setVersion(kStreamVersion);
    quint32 magic = 0, length = 0;
    quint16 version = 0;
    head >> magic >> version >> length;
    if (version > kDocumentFormatVersion)
        return refuse(QStringLiteral("the document was written in format version %1; this version of quorvex "
                                     "reads up to version %2")
                          .arg(version)
                          .arg(kDocumentFormatVersion));
    if (version == 0)
        return refuse(QStringLiteral("the document header is damaged"));
    const QByteArray payload = blob.mid(kHeaderSize);
    // Too few bytes is truncation; too many, or a digest that differs from the 16 header bytes at
    // offset 10, is damage.
    if (quint32(payload.size()) < length)
        return refuse(QStringLiteral("the document is truncated (%1 of %2 bytes)").arg(payload.size()).arg(length));
    if (quint32(payload.size()) > length ||
        QCryptographicHash::hash(payload, QCryptographicHash::Md5) != blob.mid(10, 16))
        return refuse(QStringLiteral("the document is damaged (checksum mismatch)"));

    // Build into a scratch document so that a failure half-way leaves the caller's untouched.
    QTextDocument scratch;
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    QFont font;
    qreal margin = 0;
    QTextFormat rootFormat;
    const bool settingsRead =
        ReadFont(in, &font) && (in >> margin).status() == QDataStream::Ok && ReadFormat(in, &rootFormat);
    if (!settingsRead)
        return refuse(QStringLiteral("the document is damaged (document settings)"));
    scratch.setDefaultFont(font);
    scratch.setDocumentMargin(margin);
    Reader reader(in, &scratch);
    if (!reader.ok())
        return refuse(reader.error());
    if (!rootFormat.isFrameFormat() || rootFormat.isTableFormat())
        return refuse(QStringLiteral("the document is damaged (root frame)"));
    rootFormat.clearProperty(QTextFormat::ObjectIndex);
    scratch.rootFrame()->setFrameFormat(rootFormat.toFrameFormat());
    // Undo is off and all edits form one edit block, so building the scratch copy records no undo
    // steps.
    scratch.setUndoRedoEnabled(false);
    QTextCursor cursor(&scratch);
    cursor.beginEditBlock();
    const bool read = reader.elements(cursor, 0, 0) && reader.images();
    cursor.endEditBlock();
    if (!read)
        return refuse(reader.error());

    // Only from here is the caller's document changed: it is cleared and given the settings
    // already proven.
    document->clear();
    document->setDefaultFont(font);
    document->setDocumentMargin(margin);
    document->rootFrame()->setFrameFormat(rootFormat.toFrameFormat());
    // The scratch run proved the payload; reading it again into the caller's document cannot fail
    // differently.
    QDataStream again(payload);
    again.setVersion(kStreamVersion);
    // The settings are read again only to advance this stream to the elements; they match the
    // values just applied.
    ReadFont(again, &font);
    again >> margin;
    ReadFormat(again, &rootFormat);
    rootFormat.clearProperty(QTextFormat::ObjectIndex);
    Reader second(again, document);
    QTextCursor target(document);
    // The caller's undo setting is restored afterwards; the loaded content adds no undo steps and
    // the document is marked unmodified.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    target.beginEditBlock();
    const bool done = second.elements(target, 0, 0) && second.images();
    target.endEditBlock();
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    if (!done)
        return refuse(second.error());
    return true;
}

// Blocks are joined with CRLF and soft line breaks also become CRLF; object replacement
// characters, such as pictures, are dropped and no-break spaces become spaces. Example: blocks "A"
// and "B", line separator, "C" give "A\r\nB\r\nC".
QString PlainTextForCard(const QTextDocument& document)
{
    QString text;
    bool first = true;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        if (!first)
            text += QStringLiteral("\r\n");
        first = false;
        for (const QChar ch : b.text()) {
            if (ch == QChar::ObjectReplacementCharacter)
                continue;
            if (ch == QChar::LineSeparator)
                text += QStringLiteral("\r\n");
            else if (ch == QChar::Nbsp)
                text += u' ';
            else
                text += ch;
        }
    }
    return text;
}

// One transparent pixel, which Reader adds for pictures stored with no bytes.
QImage MissingPicture()
{
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::transparent);
    return pixel;
}

// The default font is 宋体 at 12 pt, which FormatPixelSize turns into 16 px and CardFontFamily into
// Bitmap Song; the font and red foreground are merged into all existing text and into each block's
// character format, so text typed into empty blocks takes them too.
void ApplyEditorDefaults(QTextDocument* document)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(12);
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    QTextCursor cursor(document);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(QColor(255, 0, 0));
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
    cursor.mergeBlockCharFormat(format);
}

// Inserts a block carrying a full-width horizontal rule, then a new block with the current block
// format, so the cursor ends below the rule with the original formatting.
void InsertSeparatorLine(QTextCursor& cursor)
{
    const QTextBlockFormat current = cursor.blockFormat();
    cursor.insertBlock();
    QTextBlockFormat line = current;
    line.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    cursor.setBlockFormat(line);
    cursor.insertBlock(current);
}

} // namespace qv
