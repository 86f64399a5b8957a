/*
 * Stores QTextFormat property maps and fonts in the document container as tagged values.
 * WriteFormat drops the object index and encodes each remaining property through writeValue into a
 * scratch stream. It emits only the properties it could encode, after the format type and their
 * count. ReadFormat reads that header and accepts only block, char, frame and list formats. It
 * then reads id and tag pairs through readValue, which checks each tag, enum range and list count
 * before it builds a value. The scratch streams copy the outer stream's version, so writer and
 * reader must agree on that version. Fonts travel as Qt's font description string.
 */
#include "formatstream.h"

#include <QBrush>
#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QFont>
#include <QPen>
#include <QTextFormat>

#include <algorithm>

namespace qv {

namespace {

// The byte written before every value. These numbers are part of the stored format, so an existing
// tag must not be renumbered or reused, and readValue refuses any number not listed here.
enum Tag : quint8 {
    Bool = 1,
    Integer = 2,
    Real = 3,
    Text = 4,
    TextList = 5,
    Colour = 6,
    Brush = 7,
    Pen = 8,
    Length = 9,
    LengthList = 10,
};

// Far more than any real format has; a bigger count is damage.
constexpr quint32 kMaxProperties = 4096;
// Bounds the item count of a string list or length list. The count is checked before any item is
// read, so a damaged count cannot drive a huge loop.
constexpr quint32 kMaxListItems = 4096;

// Writes one tag and its value, or returns false having written nothing to `out`. Every integer
// type becomes a 64-bit Integer and Float becomes a double, so a UInt or Float property comes back
// as an int, qint64 or double.
bool writeValue(QDataStream& out, const QVariant& v)
{
    const int type = v.typeId();
    switch (type) {
    case QMetaType::Bool:
        out << quint8(Bool) << v.toBool();
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out << quint8(Integer) << v.toLongLong();
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        out << quint8(Real) << v.toDouble();
        return true;
    case QMetaType::QString:
        out << quint8(Text) << v.toString();
        return true;
    case QMetaType::QStringList: {
        const QStringList list = v.toStringList();
        out << quint8(TextList) << quint32(list.size());
        for (const QString& s : list)
            out << s;
        return true;
    }
    case QMetaType::QColor:
        // Only the 32-bit ARGB value is kept, so precision beyond 8 bits per channel is lost.
        out << quint8(Colour) << quint32(v.value<QColor>().rgba());
        return true;
    case QMetaType::QBrush: {
        // Solid colours are what the editors set; patterns and gradients have no LED meaning.
        const QBrush b = v.value<QBrush>();
        // The flag is 0 only for NoBrush; any other style, gradient or pattern, is read back as a
        // solid brush of that colour.
        out << quint8(Brush) << quint8(b.style() == Qt::NoBrush ? 0 : 1) << quint32(b.color().rgba());
        return true;
    }
    case QMetaType::QPen: {
        const QPen p = v.value<QPen>();
        // Only colour, width and style are kept; cap, join and custom dash patterns are not.
        out << quint8(Pen) << quint32(p.color().rgba()) << p.widthF() << quint8(p.style());
        return true;
    }
    default:
        break;
    }
    // QTextLength is not one of the built-in QMetaType ids the switch can name, so it is matched
    // here by its registered id.
    if (type == QMetaType::fromType<QTextLength>().id()) {
        const QTextLength l = v.value<QTextLength>();
        out << quint8(Length) << quint8(l.type()) << l.rawValue();
        return true;
    }
    if (type == QMetaType::fromType<QList<QTextLength>>().id()) {
        const auto list = v.value<QList<QTextLength>>();
        out << quint8(LengthList) << quint32(list.size());
        for (const QTextLength& l : list)
            out << quint8(l.type()) << l.rawValue();
        return true;
    }
    // Qt keeps a table's column widths as a list of variants, each a length.
    if (type == QMetaType::QVariantList) {
        const QVariantList list = v.toList();
        const int length = QMetaType::fromType<QTextLength>().id();
        // All or nothing: if any element is not a length, nothing is written, and WriteFormat
        // leaves the whole property out.
        if (!std::all_of(list.cbegin(), list.cend(), [length](const QVariant& x) { return x.typeId() == length; }))
            return false;
        out << quint8(LengthList) << quint32(list.size());
        for (const QVariant& x : list) {
            const QTextLength l = x.value<QTextLength>();
            out << quint8(l.type()) << l.rawValue();
        }
        return true;
    }
    return false;
}

// Accepts type codes from 0 up to PercentageLength, so for example a stored type 3 is refused
// before a QTextLength is built from it.
bool readLength(QDataStream& in, QTextLength* length)
{
    quint8 type = 0;
    double raw = 0;
    in >> type >> raw;
    if (type > QTextLength::PercentageLength)
        return false;
    *length = QTextLength(QTextLength::Type(type), raw);
    return in.status() == QDataStream::Ok;
}

bool readValue(QDataStream& in, quint8 tag, QVariant* v)
{
    switch (tag) {
    case Bool: {
        bool b = false;
        in >> b;
        *v = b;
        break;
    }
    case Integer: {
        qint64 n = 0;
        in >> n;
        *v = n >= INT_MIN && n <= INT_MAX ? QVariant(int(n)) : QVariant(n);
        break;
    }
    case Real: {
        double d = 0;
        in >> d;
        *v = d;
        break;
    }
    case Text: {
        QString s;
        in >> s;
        *v = s;
        break;
    }
    case TextList: {
        quint32 n = 0;
        in >> n;
        if (n > kMaxListItems)
            return false;
        QStringList list;
        // The loop stops at the first failed read; the status check at the end then turns that
        // into false.
        for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
            QString s;
            in >> s;
            list.append(s);
        }
        *v = list;
        break;
    }
    case Colour: {
        quint32 rgba = 0;
        in >> rgba;
        *v = QColor::fromRgba(rgba);
        break;
    }
    case Brush: {
        quint8 solid = 0;
        quint32 rgba = 0;
        in >> solid >> rgba;
        *v = solid ? QBrush(QColor::fromRgba(rgba)) : QBrush();
        break;
    }
    case Pen: {
        quint32 rgba = 0;
        double width = 0;
        quint8 style = 0;
        in >> rgba >> width >> style;
        // A style byte above the last Qt::PenStyle value is refused rather than cast into an
        // invalid enum.
        if (style > Qt::CustomDashLine)
            return false;
        *v = QPen(QBrush(QColor::fromRgba(rgba)), width, Qt::PenStyle(style));
        break;
    }
    case Length: {
        QTextLength l;
        if (!readLength(in, &l))
            return false;
        *v = QVariant::fromValue(l);
        break;
    }
    case LengthList: {
        quint32 n = 0;
        in >> n;
        if (n > kMaxListItems)
            return false;
        // As Qt keeps it (QTextFormat::lengthVectorProperty reads nothing else).
        QVariantList list;
        // One bad length fails the whole list, and with it the whole format.
        for (quint32 i = 0; i < n; ++i) {
            QTextLength l;
            if (!readLength(in, &l))
                return false;
            list.append(QVariant::fromValue(l));
        }
        *v = list;
        break;
    }
    default:
        return false;
    }
    // Each case that breaks ends here, so a value cut short still yields false even though `v` was
    // already assigned.
    return in.status() == QDataStream::Ok;
}

} // namespace

// Each value is first encoded into its own buffer, so a value writeValue refuses leaves neither
// its id nor any bytes behind. The records are gathered in `values` because the count must precede
// them but is only known after every value has been tried.
void WriteFormat(QDataStream& out, const QTextFormat& format)
{
    QList<std::pair<int, QVariant>> kept;
    const QMap<int, QVariant> properties = format.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        // An object index only means something inside the document that was saved.
        if (it.key() != QTextFormat::ObjectIndex)
            kept.append({it.key(), it.value()});
    }
    QByteArray values;
    QDataStream body(&values, QIODevice::WriteOnly);
    body.setVersion(out.version());
    quint32 count = 0;
    for (const auto& [id, value] : kept) {
        QByteArray one;
        QDataStream s(&one, QIODevice::WriteOnly);
        s.setVersion(out.version());
        if (!writeValue(s, value))
            continue;
        // Each record is the property id followed by the tag and value bytes, the order ReadFormat
        // reads.
        body << qint32(id);
        body.writeRawData(one.constData(), int(one.size()));
        ++count;
    }
    // Layout: format type, record count, then that many records.
    out << qint32(format.type()) << count;
    out.writeRawData(values.constData(), int(values.size()));
}

bool ReadFormat(QDataStream& in, QTextFormat* format)
{
    qint32 type = 0;
    quint32 count = 0;
    in >> type >> count;
    // The count is bounded before the loop, so a damaged count cannot run up to four billion
    // reads.
    if (in.status() != QDataStream::Ok || count > kMaxProperties)
        return false;
    // Any other format type number is refused.
    if (type != QTextFormat::BlockFormat && type != QTextFormat::CharFormat && type != QTextFormat::FrameFormat &&
        type != QTextFormat::ListFormat)
        return false;
    QTextFormat f(type);
    for (quint32 i = 0; i < count; ++i) {
        qint32 id = 0;
        quint8 tag = 0;
        in >> id >> tag;
        QVariant value;
        if (in.status() != QDataStream::Ok || !readValue(in, tag, &value))
            return false;
        // A stored object index is read past but dropped, so a blob cannot tie a format to an
        // object of the loaded document.
        if (id != QTextFormat::ObjectIndex)
            f.setProperty(id, value);
    }
    *format = f;
    return true;
}

void WriteFont(QDataStream& out, const QFont& font)
{
    out << font.toString();
}

// The description is limited to 4095 characters before QFont parses it, and a string QFont cannot
// parse is refused.
bool ReadFont(QDataStream& in, QFont* font)
{
    QString text;
    in >> text;
    return in.status() == QDataStream::Ok && text.size() < 4096 && font->fromString(text);
}

} // namespace qv
