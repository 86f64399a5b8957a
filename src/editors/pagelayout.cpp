#include "pagelayout.h"

#include "cardfonts.h"

#include "store/uitext.h"

#include <QAbstractTextDocumentLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>

#include <cmath>
#include <limits>
#include <tuple>

Q_LOGGING_CATEGORY(lcLayout, "qv.layout")

namespace qv {

namespace {

// The editors' default text colour: text without a colour of its own is drawn red.
const QColor kDefaultText(255, 0, 0);
constexpr int kDefaultPixels = 16; // "宋体" 12 pt at 96 dpi

QSizeF naturalSize(const QTextDocument& doc, const QTextImageFormat& format)
{
    QSizeF size(format.width(), format.height());
    if (size.width() > 0 && size.height() > 0)
        return size;
    const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(format.name()));
    QSizeF image;
    if (v.typeId() == QMetaType::QImage)
        image = v.value<QImage>().size();
    else if (v.typeId() == QMetaType::QPixmap)
        image = v.value<QPixmap>().size();
    else if (v.typeId() == QMetaType::QByteArray)
        image = QImage::fromData(v.toByteArray()).size();
    if (image.isEmpty())
        return size;
    // One given side keeps the picture's proportions, as the layout itself does.
    if (size.width() > 0)
        return {size.width(), size.width() * image.height() / image.width()};
    if (size.height() > 0)
        return {size.height() * image.width() / image.height(), size.height()};
    return image;
}

void copyResources(const QTextDocument& from, QTextDocument* to)
{
    for (QTextBlock b = from.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QUrl url(f.toImageFormat().name());
            const QVariant v = from.resource(QTextDocument::ImageResource, url);
            if (v.isValid())
                to->addResource(QTextDocument::ImageResource, url, v);
        }
    }
}

// Every table in `frame`, nested ones included.
QList<QTextTable*> tablesOf(QTextFrame* frame)
{
    QList<QTextTable*> tables;
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables.append(table);
        tables.append(tablesOf(child));
    }
    return tables;
}

// The outermost table holding `block`, or null.
QTextTable* outerTable(const QTextBlock& block)
{
    QTextTable* outer = nullptr;
    for (QTextFrame* f = QTextCursor(block).currentFrame(); f; f = f->parentFrame())
        if (auto* table = qobject_cast<QTextTable*>(f))
            outer = table;
    return outer;
}

// An empty paragraph right before or after a table: the layout hides it on the table's edge, so
// it takes no rows of its own.
bool hiddenBesideTable(const QTextBlock& block)
{
    if (block.length() != 1)
        return false;
    const QTextFrame* frame = QTextCursor(block).currentFrame();
    for (QTextFrame* child : frame->childFrames()) {
        if (!qobject_cast<QTextTable*>(child))
            continue;
        if (child->firstPosition() == block.position() + 1 || child->lastPosition() == block.position() - 1)
            return true;
    }
    return false;
}

bool isLedColour(const QColor& c)
{
    const QRgb rgb = c.rgb();
    return c.alpha() == 255 &&
           (rgb == qRgb(0, 0, 0) || rgb == qRgb(255, 0, 0) || rgb == qRgb(0, 255, 0) || rgb == qRgb(255, 255, 0));
}

// What the page draws for the colours it meets: the text colour that lines without an LED colour of
// their own take, and the card's rule for every other colour.
struct CardColours
{
    bool twoColour;
    int threshold;
    QColor text; // the default text colour as the card shows it

    QColor map(const QColor& c) const { return LedColour(c, twoColour, threshold); }
    QBrush mapBrush(const QBrush& b) const { return QBrush(map(b.color())); }
    // A line colour the card can show: its own when it is an LED colour, else the text colour (a
    // web page's grey lines).
    QBrush line(const QBrush& brush, const QColor& textColour) const
    {
        if (brush.style() == Qt::SolidPattern && isLedColour(brush.color()))
            return mapBrush(brush);
        return QBrush(textColour);
    }
};

// A background only where it is not black: a black one is the page itself.
template <typename Format> void mapBackground(Format& f, const CardColours& colours)
{
    if (!f.hasProperty(QTextFormat::BackgroundBrush) || f.background().style() == Qt::NoBrush)
        return;
    const QColor c = colours.map(f.background().color());
    if (c == QColor(Qt::black))
        f.clearBackground();
    else
        f.setBackground(c);
}

// Makes every line of `table` a line the page shows whole, in a colour the card has.
void fitTableForPage(QTextTable* table, const CardColours& colours)
{
    QTextTableFormat format = table->format();
    // One solid line in its own colour: the shaded styles (Qt's default outset) give greys that the
    // dot threshold would light or drop, which nobody chose.
    if (format.borderStyle() != QTextFrameFormat::BorderStyle_None)
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    if (format.border() > 0)
        format.setBorderBrush(colours.line(format.borderBrush(), colours.text));
    mapBackground(format, colours);
    // The table dialog overlaps neighbouring cells' lines by a negative cell spacing; the outer
    // cells' lines then stand out of the table by that much, left of the page's first column, above
    // its row, and below the height the table is laid out in (the editor shows them in its margin).
    // Padding as wide moves the grid back inside the table's box; the editor's view is unchanged.
    const qreal outside = -(format.border() + format.cellSpacing());
    if (outside > format.padding())
        format.setPadding(outside);
    table->setFormat(format);
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            const QTextTableCellFormat before = cell.format().toTableCellFormat();
            QTextTableCellFormat f = before;
            for (const auto side : {QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellBottomBorderBrush,
                                    QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellRightBorderBrush}) {
                if (f.hasProperty(side))
                    f.setProperty(side, colours.line(f.brushProperty(side), colours.text));
            }
            mapBackground(f, colours);
            if (f != before)
                cell.setFormat(f);
        }
    }
}

} // namespace

QColor LedColour(const QColor& colour, bool twoColour, int threshold)
{
    const QColor c = colour.toRgb();
    const QRgb rgb = qRgb(c.red(), c.green(), c.blue());
    if (rgb == qRgb(0, 0, 0) || rgb == qRgb(255, 0, 0))
        return QColor(rgb);
    if (!twoColour) {
        const int brightest = std::max({c.red(), c.green(), c.blue()});
        return brightest > threshold ? QColor(255, 0, 0) : QColor(0, 0, 0);
    }
    if (rgb == qRgb(0, 255, 0) || rgb == qRgb(255, 255, 0))
        return QColor(rgb);
    // Lit colours first: a tie with dark keeps the text on the sign.
    static const QRgb kLeds[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 0)};
    QRgb best = kLeds[0];
    int bestDistance = std::numeric_limits<int>::max();
    for (const QRgb led : kLeds) {
        const int dr = qRed(led) - c.red();
        const int dg = qGreen(led) - c.green();
        const int db = qBlue(led) - c.blue();
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = led;
        }
    }
    return QColor(best);
}

QString SingleLineRefusedText()
{
    return UiText("stream.singleLine", 1);
}

int VerticalOffset(int valign, int pageHeight, int contentHeight)
{
    switch (valign) {
    case 1:
        return (pageHeight - contentHeight) / 2; // C++ division truncates toward zero
    case 2:
        return pageHeight - contentHeight;
    default:
        return 0;
    }
}

PageLayout::PageLayout(const QTextDocument& document, const PageSettings& settings)
    : m_settings(settings), m_device(1, 1, QImage::Format_RGB32)
{
    InstallFontSubstitutions();
    m_settings.marginLeft = std::max(settings.marginLeft, kMinMargin);
    m_settings.marginRight = std::max(settings.marginRight, kMinMargin);
    m_settings.marginTop = std::max(settings.marginTop, kMinMargin);
    m_settings.marginBottom = std::max(settings.marginBottom, kMinMargin);
    m_pageContentHeight = std::max(1, settings.height - m_settings.marginTop - m_settings.marginBottom);
    prepare(document);
}

PageLayout::~PageLayout() = default;

void PageLayout::prepare(const QTextDocument& source)
{
    m_doc.reset(source.clone());
    copyResources(source, m_doc.get());
    m_doc->setUndoRedoEnabled(false);
    m_doc->setDocumentMargin(0);
    QTextFrameFormat root = m_doc->rootFrame()->frameFormat();
    root.setMargin(0);
    root.setPadding(0);
    root.setBorder(0);
    m_doc->rootFrame()->setFrameFormat(root);

    QFont base = m_doc->defaultFont();
    const QString baseFamily = base.family();
    const int basePixels =
        base.pixelSize() > 0 ? base.pixelSize()
                             : (base.pointSizeF() > 0 ? int(std::lround(base.pointSizeF() * 96 / 72)) : kDefaultPixels);
    base.setFamilies({CardFontFamily(base.family(), basePixels)});
    base.setPixelSize(basePixels);
    base.setStyleStrategy(QFont::NoAntialias);
    m_doc->setDefaultFont(base);

    // Pictures never larger than one page of content: anything bigger would be cut or push the
    // layout into endless pages.
    const qreal maxWidth = std::max(1, m_settings.width - m_settings.marginLeft - m_settings.marginRight);
    const qreal maxHeight = m_pageContentHeight;

    m_textColour = LedColour(kDefaultText, m_settings.twoColour, m_settings.threshold);
    const CardColours colours{m_settings.twoColour, m_settings.threshold, m_textColour};
    auto cardFormat = [&](QTextCharFormat f) {
        if (f.isImageFormat()) {
            QTextImageFormat image = f.toImageFormat();
            const QSizeF size = naturalSize(*m_doc, image);
            if (!size.isEmpty()) {
                const qreal scale = std::min({1.0, maxWidth / size.width(), maxHeight / size.height()});
                image.setWidth(std::max(1.0, std::floor(size.width() * scale)));
                image.setHeight(std::max(1.0, std::floor(size.height() * scale)));
            }
            f = image;
        }
        // Text typed into a table cell takes the cell's black background with it (a cell's format
        // is a character format); painted over the text's whole font box, taller than its fixed
        // line, it would erase the cell's top line. The page is black already.
        mapBackground(f, colours);
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            f.setForeground(colours.map(f.foreground().color()));
        if (f.hasProperty(QTextFormat::TextUnderlineColor))
            f.setUnderlineColor(colours.map(f.underlineColor()));
        if (f.hasProperty(QTextFormat::TextOutline)) {
            QPen outline = f.textOutline();
            outline.setColor(colours.map(outline.color()));
            f.setTextOutline(outline);
        }
        const QStringList families = f.fontFamilies().toStringList();
        const QString family = families.isEmpty() ? QString() : families.first();
        const int pixels = FormatPixelSize(f, basePixels);
        f.clearProperty(QTextFormat::FontPointSize);
        f.setProperty(QTextFormat::FontPixelSize, pixels);
        f.setFontFamilies(QStringList{CardFontFamily(family.isEmpty() ? baseFamily : family, pixels)});
        f.setFontStyleStrategy(QFont::NoAntialias);
        return f;
    };

    struct Change
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    // Runs of equal formats are set in one cursor operation: a long document of one style costs
    // one change instead of one per fragment (each change is a document edit).
    QList<Change> fragments;
    QList<std::pair<int, QTextCharFormat>> blocks;
    QTextFrame* runFrame = nullptr;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        blocks.append({b.position(), cardFormat(b.charFormat())});
        // Runs stay inside one frame and never enter a table: a selection across table cells
        // would become a cell selection.
        const QTextCursor at(b);
        QTextFrame* frame = at.currentTable() ? nullptr : at.currentFrame();
        const bool joinable = frame && frame == runFrame;
        runFrame = frame;
        bool first = true;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            QTextCharFormat format = cardFormat(fr.charFormat());
            // Across a paragraph break the separator joins the run; its own format is the
            // block's char format, set again below.
            const bool canJoin = !first || joinable;
            first = false;
            if (canJoin && !fragments.isEmpty() && fragments.last().format == format &&
                fr.position() - (fragments.last().position + fragments.last().length) <= 1) {
                fragments.last().length = fr.position() + fr.length() - fragments.last().position;
                continue;
            }
            fragments.append({fr.position(), fr.length(), std::move(format)});
        }
    }
    QTextCursor cursor(m_doc.get());
    cursor.beginEditBlock();
    for (QTextTable* table : tablesOf(m_doc->rootFrame()))
        fitTableForPage(table, colours);
    for (const Change& c : fragments) {
        cursor.setPosition(c.position);
        cursor.setPosition(c.position + c.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(c.format);
    }
    for (const auto& [position, format] : blocks) {
        cursor.setPosition(position);
        cursor.setBlockCharFormat(format);
    }
    // Lines follow each other at the font's pixel size times the paragraph's line spacing, as on
    // the card's own fonts: two lines of 16-pixel text fill a 32-row card. The fonts' own line
    // boxes (ascent + descent + leading) are taller than their ink and would waste rows.
    struct BlockRun
    {
        int first;
        int last;
        QTextBlockFormat format;
    };
    QList<BlockRun> runs;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        int pixels = FormatPixelSize(b.charFormat(), basePixels);
        bool hasText = false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                pixels = std::max(pixels, int(std::ceil(f.toImageFormat().height())));
            } else {
                pixels = hasText ? std::max(pixels, FormatPixelSize(f, basePixels)) : FormatPixelSize(f, basePixels);
                hasText = true;
            }
        }
        QTextBlockFormat bf = b.blockFormat();
        mapBackground(bf, colours);
        const qreal percent = bf.lineHeightType() == QTextBlockFormat::ProportionalHeight ? bf.lineHeight() : 100.0;
        bf.setLineHeight(std::max(1.0, std::round(pixels * percent / 100.0)), QTextBlockFormat::FixedHeight);
        // Blocks of one table cell or frame are contiguous only within it; a run never crosses
        // into another frame.
        if (!runs.isEmpty() && runs.last().format == bf && b.previous().isValid() &&
            QTextCursor(b.previous()).currentFrame() == QTextCursor(b).currentFrame() &&
            QTextCursor(b.previous()).currentTable() == QTextCursor(b).currentTable() &&
            !QTextCursor(b).currentTable()) {
            runs.last().last = b.position();
            continue;
        }
        runs.append({b.position(), b.position(), bf});
    }
    for (const BlockRun& r : runs) {
        cursor.setPosition(r.first);
        cursor.setPosition(r.last, QTextCursor::KeepAnchor);
        cursor.setBlockFormat(r.format);
    }
    cursor.endEditBlock();
    // Separator lines (the editor's and a web page's <hr>) are drawn by paintPage in the colour of
    // their paragraph's text: the layout's own would be the palette's grey.
    m_rulers.clear();
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        if (!b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            continue;
        const QTextCharFormat f = b.charFormat();
        const bool coloured = f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush;
        m_rulers.append({b, coloured ? f.foreground().color() : m_textColour});
    }
    prepareTableLines();
    // The layout comes last: made any earlier, every change above would lay the document out again,
    // and the card width set by layout() would lay it out once more.
    m_doc->documentLayout()->setPaintDevice(&m_device);
}

void PageLayout::prepareTableLines()
{
    if (tablesOf(m_doc->rootFrame()).isEmpty())
        return;
    // A copy laid out exactly as the page, in which nothing but the tables' lines shows: drawn over
    // the page, it puts back every line that a cell's contents covered (a picture or a glyph
    // standing above its fixed line, text of a cell two lines high).
    m_tableLines.reset(m_doc->clone());
    m_tableLines->setUndoRedoEnabled(false);
    QTextCursor cursor(m_tableLines.get());
    cursor.beginEditBlock();
    auto hidden = [](QTextCharFormat f) {
        f.setForeground(QColor(Qt::transparent));
        f.clearBackground();
        f.setUnderlineColor(QColor(Qt::transparent));
        f.clearProperty(QTextFormat::TextOutline);
        return f;
    };
    QSet<QString> pictures;
    // Gathered first: formats set while walking a block would merge the fragments being walked.
    QList<std::tuple<int, int, QTextCharFormat>> fragments;
    for (QTextBlock b = m_tableLines->begin(); b.isValid(); b = b.next()) {
        cursor.setPosition(b.position());
        QTextBlockFormat bf = b.blockFormat();
        if (bf.hasProperty(QTextFormat::BackgroundBrush)) {
            bf.clearBackground();
            cursor.setBlockFormat(bf);
        }
        cursor.setBlockCharFormat(hidden(b.charFormat()));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (fr.charFormat().isImageFormat())
                pictures.insert(fr.charFormat().toImageFormat().name());
            fragments.append({fr.position(), fr.length(), fr.charFormat()});
        }
    }
    for (const auto& [position, length, format] : fragments) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(hidden(format));
    }
    // Pictures keep their size (their formats name it) and show nothing.
    for (const QString& name : std::as_const(pictures)) {
        QImage clear(1, 1, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        m_tableLines->addResource(QTextDocument::ImageResource, QUrl(name), clear);
    }
    for (QTextTable* table : tablesOf(m_tableLines->rootFrame())) {
        QTextTableFormat format = table->format();
        format.clearBackground();
        table->setFormat(format);
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                QTextTableCellFormat f = cell.format().toTableCellFormat();
                if (f.hasProperty(QTextFormat::BackgroundBrush)) {
                    f.clearBackground();
                    cell.setFormat(f);
                }
            }
    }
    cursor.endEditBlock();
    m_tableLines->documentLayout()->setPaintDevice(&m_device);
}

void PageLayout::setWidth(int width)
{
    m_layoutWidth = width;
    const int text = std::max(1, width - m_settings.marginLeft - m_settings.marginRight);
    // Unpaginated: pages are cut between lines by paginate(), from the ink of the lines, so that no
    // glyph row is cut and nothing bleeds into the next page.
    m_doc->setPageSize(QSizeF(text, -1));
    if (m_tableLines)
        m_tableLines->setPageSize(QSizeF(text, -1));
}

bool PageLayout::layout(QString* error)
{
    m_pages = 0;
    m_bands.clear();
    const int W = std::max(1, m_settings.width);
    if (!m_settings.singleLine) {
        setWidth(W);
        paginate();
        m_pages = int(m_bands.size());
        return true;
    }
    // The widest layout tried decides at once whether any width can hold the document in one
    // page: a document with line breaks fails without 255 full layouts.
    setWidth(W * kMaxWidenings);
    paginate();
    if (m_bands.size() > 1) {
        m_bands.clear();
        if (error)
            *error = SingleLineRefusedText();
        return false;
    }
    for (int steps = 1; steps <= kMaxWidenings; ++steps) {
        setWidth(W * steps);
        paginate();
        if (m_bands.size() <= 1) {
            m_pages = steps;
            return true;
        }
    }
    m_bands.clear();
    if (error)
        *error = SingleLineRefusedText();
    return false;
}

std::pair<int, int> PageLayout::inkOf(const QFont& font, InkTable& perFont, char32_t ch)
{
    const auto found = perFont.constFind(ch);
    if (found != perFont.cend())
        return *found;
    const QFontMetrics metrics(font, &m_device);
    // Glyph boxes (not the font's line box): what the glyph really lights.
    const QRect r =
        ch <= 0xFFFF ? metrics.boundingRect(QChar(char16_t(ch))) : metrics.tightBoundingRect(QString::fromUcs4(&ch, 1));
    const std::pair<int, int> ink = r.isEmpty() ? std::pair{0, 0} : std::pair{-r.top(), r.bottom() + 1};
    perFont.insert(ch, ink);
    return ink;
}

QList<PageLayout::Line> PageLayout::lineBands()
{
    QList<Line> bands;
    QAbstractTextDocumentLayout* layout = m_doc->documentLayout();
    // Large documents are laid out lazily; asking for the page count finishes the layout.
    m_doc->pageCount();
    const QFont base = m_doc->defaultFont();
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* tl = b.layout();
        if (!tl || tl->lineCount() == 0 || hiddenBesideTable(b))
            continue;
        // A table's lines are paginated as whole rows (below).
        if (outerTable(b))
            continue;
        const qreal originY = layout->blockBoundingRect(b).top();
        const QString text = b.text();
        const int blockStart = b.position();
        // The block's fragments with their fonts, to find the font of each character of a line.
        struct Run
        {
            int start;
            int end;
            QFont font;
            QTextCharFormat format;
            InkTable* ink; // looked up once a run: a font's key is costly to build for every character
        };
        QList<Run> runs;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QTextCharFormat format = f.charFormat();
            const QFont font = format.font().resolve(base);
            runs.append({f.position() - blockStart, f.position() - blockStart + f.length(), font, format,
                         format.isImageFormat() ? nullptr : &inkTable(font)});
        }
        const QFont blockFont = b.charFormat().font().resolve(base);
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            const qreal baseline = originY + line.y() + line.ascent();
            int above = 0, below = 0;
            bool inked = false;
            const int from = line.textStart();
            const int to = from + line.textLength();
            for (const Run& run : runs) {
                const int a = std::max(from, run.start);
                const int z = std::min(to, run.end);
                if (a >= z)
                    continue;
                if (run.format.isImageFormat()) {
                    above = std::max(above, int(std::ceil(run.format.toImageFormat().height())));
                    inked = true;
                    continue;
                }
                for (int k = a; k < z; ++k) {
                    const QChar c = text.at(k);
                    if (c.isSpace() || c == QChar::ObjectReplacementCharacter)
                        continue;
                    char32_t code = c.unicode();
                    if (c.isHighSurrogate() && k + 1 < z && text.at(k + 1).isLowSurrogate())
                        code = QChar::surrogateToUcs4(c, text.at(++k));
                    const auto [up, down] = inkOf(run.font, *run.ink, code);
                    above = std::max(above, up);
                    below = std::max(below, down);
                    inked = true;
                }
            }
            if (!inked) {
                // A blank line still takes the room of a line of its font.
                const QFont font = runs.isEmpty() ? blockFont : runs.first().font;
                std::tie(above, below) = inkOf(font, inkTable(font), U'国');
            }
            const int base = int(std::lround(baseline));
            // A separator line shows on a paragraph of no text.
            const bool ruled = b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
            bands.append({{base - above, base + below}, b, i, !inked && !ruled});
        }
    }
    for (QTextTable* table : tablesOf(m_doc->rootFrame())) {
        bool nested = false;
        for (QTextFrame* f = table->parentFrame(); f && !nested; f = f->parentFrame())
            nested = qobject_cast<QTextTable*>(f) != nullptr;
        if (!nested)
            bands.append(rowBands(table));
    }
    std::stable_sort(bands.begin(), bands.end(), [](const Line& x, const Line& y) { return x.band.top < y.band.top; });
    // Blank lines after the last line that shows anything take no rows and make no page: a
    // trailing empty paragraph would otherwise be stored and played as a dark page. A document
    // with nothing to show keeps its lines, so a deliberately dark program stays as it was.
    const auto lastShown = std::find_if(bands.rbegin(), bands.rend(), [](const Line& l) { return !l.blank; });
    if (lastShown != bands.rend())
        bands.erase(lastShown.base(), bands.end());
    return bands;
}

QList<PageLayout::Line> PageLayout::rowBands(QTextTable* table) const
{
    // Each row is one band, never split between pages while it fits one: from the top of the line
    // above it (its top border, which with spacing -bw is also the bottom border of the row
    // before) to the top of the next row's line; the last row also takes the table's bottom
    // border. A page break between two rows so puts their shared line on the page of the lower
    // row, whole and only once.
    QAbstractTextDocumentLayout* layout = m_doc->documentLayout();
    const QTextTableFormat format = table->format();
    const QRectF frame = layout->frameBoundingRect(table);
    const int rows = table->rows();
    const int columns = table->columns();
    QList<qreal> lineTops(rows, std::numeric_limits<qreal>::max());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c)
                continue;
            // The cell's first block sits at the top of its content unless the cell is aligned
            // lower; the row's tallest cell always starts there, so the least top is the row's.
            const QTextBlock first = m_doc->findBlock(cell.firstPosition());
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            const qreal padding =
                cf.hasProperty(QTextFormat::TableCellTopPadding) ? cf.topPadding() : format.cellPadding();
            const qreal border = cf.hasProperty(QTextFormat::TableCellTopBorder) ? cf.topBorder() : format.border();
            lineTops[r] = std::min(lineTops[r], layout->blockBoundingRect(first).top() - padding - border);
        }
    }
    if (lineTops[0] == std::numeric_limits<qreal>::max())
        return {};
    // The table's own line and the spacing before the first row's cells stand above that row's
    // lines (a web page's table); with the dialog's overlapping lines nothing does.
    const qreal outerTop = lineTops[0] - std::max(0.0, format.border() + format.padding() + format.cellSpacing());
    // The frame's reported position is off by its border; its height is exact but for the padding
    // that took the overlapping lines back inside, which it also counts below the last line.
    const qreal bottom = outerTop + frame.height() - format.topMargin() - format.bottomMargin() -
                         std::max(0.0, -(format.border() + format.cellSpacing()));
    QList<Line> bands;
    for (int r = 0; r < rows; ++r) {
        const qreal top = r == 0 ? outerTop : lineTops[r];
        qreal next = bottom;
        for (int k = r + 1; k < rows; ++k)
            if (lineTops[k] != std::numeric_limits<qreal>::max()) {
                next = lineTops[k];
                break;
            }
        if (top == std::numeric_limits<qreal>::max())
            continue; // every cell of the row is covered by a span from above
        const int a = int(std::lround(top));
        const int z = std::max(a, int(std::lround(next)));
        if (z > a)
            bands.append({{a, z}, QTextBlock(), -1});
    }
    return bands;
}

void PageLayout::paginate()
{
    m_bands.clear();
    m_lines = lineBands();
    // Lines whose ink overlaps stay together while they fit one page. Otherwise (a descender
    // reaching into the rows where the next line's tallest glyphs start, a big font under a
    // small one) a page break may fall between them: both pages keep their rows, and the shared
    // rows are drawn on each page from that page's own lines only, so nothing is cut and nothing
    // bleeds across the break.
    const int H = m_pageContentHeight;
    QList<Band> clusters;
    for (const Line& line : std::as_const(m_lines)) {
        const Band& b = line.band;
        if (!clusters.isEmpty() && b.top < clusters.last().bottom) {
            Band& last = clusters.last();
            const int merged = std::max(last.bottom, b.bottom) - last.top;
            if (merged <= H || b.bottom <= last.bottom) {
                last.bottom = std::max(last.bottom, b.bottom);
                continue;
            }
            const int overlap = last.bottom - b.top;
            last.sharedBottom = overlap;
            clusters.append({b.top, b.bottom, overlap, 0});
            continue;
        }
        clusters.append(b);
    }
    for (const Band& c : clusters) {
        if (!m_bands.isEmpty() && c.bottom - m_bands.last().top <= H) {
            m_bands.last().bottom = c.bottom;
            m_bands.last().sharedBottom = c.sharedBottom;
            continue;
        }
        if (c.bottom - c.top <= H) {
            m_bands.append(c);
            continue;
        }
        // Taller than a page (a font bigger than the card, or descenders below a full-height line):
        // sliced into whole pages; a remainder under half a page (descender tips) is left off
        // rather than shown alone on a page of its own.
        const int slices = std::max(1, (c.bottom - c.top + H / 2) / H);
        for (int k = 0; k < slices; ++k)
            m_bands.append({c.top + k * H, std::min(c.bottom, c.top + (k + 1) * H), k == 0 ? c.sharedTop : 0,
                            k == slices - 1 ? c.sharedBottom : 0});
    }
    if (m_bands.isEmpty())
        m_bands.append({0, 0});
}

int PageLayout::contentHeight(int page) const
{
    if (m_bands.isEmpty())
        return 0;
    const int index = m_settings.singleLine ? 0 : std::clamp(page, 0, int(m_bands.size()) - 1);
    const Band& b = m_bands[index];
    return b.bottom - b.top + m_settings.marginTop + m_settings.marginBottom;
}

int PageLayout::offset(int page, OffsetRule rule) const
{
    const int which = rule == OffsetRule::LastPage ? m_pages - 1 : page;
    const int y = VerticalOffset(m_settings.valign, m_settings.height, contentHeight(which));
    // The last page's offset must not push a fuller page's bottom rows off the card.
    return std::min(y, std::max(0, m_settings.height - contentHeight(page)));
}

namespace {

void startPainter(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

} // namespace

QImage PageLayout::renderPage(int page, OffsetRule rule) const
{
    QImage image(std::max(1, m_settings.width), std::max(1, m_settings.height), QImage::Format_RGB32);
    image.fill(Qt::black);
    if (page < 0 || page >= m_pages || m_bands.isEmpty())
        return image;
    QPainter painter(&image);
    startPainter(painter);
    paintPage(painter, page, rule);
    return image;
}

PageLayout::PageRenderer::PageRenderer(const PageLayout& layout, OffsetRule rule)
    : m_layout(layout), m_rule(rule),
      m_image(std::max(1, layout.m_settings.width), std::max(1, layout.m_settings.height), QImage::Format_RGB32),
      m_painter(std::make_unique<QPainter>(&m_image))
{
    startPainter(*m_painter);
}

PageLayout::PageRenderer::~PageRenderer() = default;

const QImage& PageLayout::PageRenderer::page(int page)
{
    m_painter->save();
    m_painter->fillRect(m_image.rect(), Qt::black);
    if (page >= 0 && page < m_layout.m_pages && !m_layout.m_bands.isEmpty())
        m_layout.paintPage(*m_painter, page, m_rule);
    m_painter->restore();
    return m_image;
}

void PageLayout::paintPage(QPainter& painter, int page, OffsetRule rule) const
{
    const Band& band = m_bands[m_settings.singleLine ? 0 : page];
    const int y = offset(page, rule);
    const qreal shiftX = m_settings.marginLeft - (m_settings.singleLine ? page * m_settings.width : 0);
    painter.translate(shiftX, m_settings.marginTop + y - band.top);
    // In document coordinates: this page's rows only, so a neighbouring page never bleeds in.
    const QRectF clip(-shiftX, band.top, m_settings.width, band.bottom - band.top);
    painter.setClipRect(clip);

    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette.setColor(QPalette::Text, m_textColour);
    context.palette.setColor(QPalette::Dark, Qt::transparent); // separator lines: drawn below
    m_doc->documentLayout()->draw(&painter, context);
    drawRulers(painter, clip);

    // Rows that a neighbouring page's line also inks: cleared and drawn again from this page's
    // own lines only (a line belongs to the page its ink starts on).
    auto redrawOwn = [&](qreal from, qreal to) {
        const QRectF rows(clip.left(), from, clip.width(), to - from);
        painter.setClipRect(rows);
        painter.fillRect(rows, Qt::black);
        painter.setPen(m_textColour);
        QAbstractTextDocumentLayout* layout = m_doc->documentLayout();
        const int ownEnd = band.bottom - band.sharedBottom; // where the next page's first line starts
        for (const Line& line : m_lines) {
            if (line.band.top >= ownEnd)
                break;
            if (!line.block.isValid() || line.band.top < band.top || line.band.bottom <= from || line.band.top >= to)
                continue;
            line.block.layout()->lineAt(line.index).draw(&painter, layout->blockBoundingRect(line.block).topLeft());
            if (line.index == line.block.layout()->lineCount() - 1)
                for (const auto& [block, colour] : m_rulers)
                    if (block == line.block)
                        drawRuler(painter, block, colour);
            painter.setPen(m_textColour);
        }
    };
    if (band.sharedTop > 0)
        redrawOwn(band.top, band.top + band.sharedTop);
    if (band.sharedBottom > 0)
        redrawOwn(band.bottom - band.sharedBottom, band.bottom);
    if (m_tableLines) {
        // Table lines last: no cell's contents stand over them.
        painter.setClipRect(clip);
        m_tableLines->documentLayout()->draw(&painter, context);
    }
}

void PageLayout::drawRuler(QPainter& painter, const QTextBlock& block, const QColor& colour) const
{
    // The geometry of the layout's own separator line: across the given share of the paragraph's
    // width, at the middle of an empty paragraph or under the last line of one with text.
    // The block's box as the layout draws it: its text layout's own rectangle, placed by the frame
    // it stands in (the block rectangle the layout reports starts at the layout's position instead).
    const QTextLayout* tl = block.layout();
    const QPointF frameOffset = m_doc->documentLayout()->blockBoundingRect(block).topLeft() - tl->position();
    const QRectF r = tl->boundingRect().translated(frameOffset + tl->position());
    const qreal width =
        block.blockFormat().lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth).value(r.width());
    const qreal y = block.length() == 1 ? r.top() + r.height() / 2 : r.bottom();
    const qreal middle = r.left() + r.width() / 2;
    painter.setPen(colour);
    painter.drawLine(QLineF(middle - width / 2, y, middle + width / 2, y));
}

void PageLayout::drawRulers(QPainter& painter, const QRectF& clip) const
{
    for (const auto& [block, colour] : m_rulers) {
        const QRectF r = m_doc->documentLayout()->blockBoundingRect(block);
        if (r.bottom() >= clip.top() && r.top() <= clip.bottom())
            drawRuler(painter, block, colour);
    }
}

QList<QImage> PageLayout::renderPages(OffsetRule rule) const
{
    QList<QImage> pages;
    pages.reserve(m_pages);
    for (int p = 0; p < m_pages; ++p)
        pages.append(renderPage(p, rule));
    return pages;
}

int PageLayout::CountPages(const QTextDocument& document, const PageSettings& settings, QString* error)
{
    PageLayout layout(document, settings);
    if (!layout.layout(error))
        return -1;
    return layout.pageCount();
}

int CountPages(const QTextDocument& document, const PageSettings& settings, QString* error)
{
    return PageLayout::CountPages(document, settings, error);
}

QList<QImage> RenderPages(const QTextDocument& document, const PageSettings& settings, OffsetRule rule, QString* error)
{
    PageLayout layout(document, settings);
    if (!layout.layout(error))
        return {};
    return layout.renderPages(rule);
}

} // namespace qv
