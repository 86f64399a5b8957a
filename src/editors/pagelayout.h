#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QTextBlock>

#include <map>
#include <memory>

class QPainter;
class QTextDocument;
class QTextTable;

namespace qv {

// What a layout needs besides the document: the card's size and the program's page settings.
struct PageSettings
{
    int width = 0;  // card width in LEDs
    int height = 0; // card height in LEDs
    int marginLeft = 0;
    int marginRight = 0;
    int marginTop = 0;
    int marginBottom = 0;
    int valign = 0; // 0 top, 1 centre, 2 bottom
    bool singleLine = false;
    bool twoColour = true; // the card's colours: red, green and yellow, or red alone
    int threshold = 30;    // the program's dot threshold (a channel above it lights)
};

// The colour a page shows for `colour` on a card: the layout draws nothing but dark and the card's
// colours, so the sign shows what the editor showed at any threshold. Black, red, green and yellow
// stay as they are on a two-colour card; any other colour becomes the nearest of the four
// (distance in RGB; a tie goes to the lit colour). On a one-colour card everything that is not
// black is red when one of its channels is above the threshold and dark otherwise.
// Lines that have no LED colour of their own (a web page's grey table lines, a separator line, a
// <hr>) are not mapped by this rule: they take the colour of the text they stand in. Pictures keep
// their pixels: the dot conversion thresholds them as the photos they are.
QColor LedColour(const QColor& colour, bool twoColour, int threshold);

// Which content height places a page vertically: its own (the editor's preview) or the last
// page's for every page (what the card receives). A page is never pushed so far down that its own
// content leaves the card.
enum class OffsetRule { EachPage, LastPage };

// Single-line mode gives up after this many widenings by one card width.
inline constexpr int kMaxWidenings = 255;
inline constexpr int kMinMargin = -100;

// The system's message when a single-line document cannot be laid out as one line.
QString SingleLineRefusedText();

// y of a page's top edge: 0 for top, (H - h) / 2 (truncated toward zero) for centre, H - h for
// bottom; `contentHeight` h includes the top and bottom margins.
int VerticalOffset(int valign, int pageHeight, int contentHeight);

// The one renderer behind the page count, the preview pages and the program stream. One layout
// pixel is one LED; text is drawn without antialiasing in its own colour on black. The layout works
// on its own copy of the document: fonts are mapped to the card fonts and pictures larger than the
// page are scaled down to fit, so the caller's document is never changed.
class PageLayout
{
public:
    PageLayout(const QTextDocument& document, const PageSettings& settings);
    ~PageLayout();
    PageLayout(const PageLayout&) = delete;
    PageLayout& operator=(const PageLayout&) = delete;

    // Lays the document out. False (with SingleLineRefusedText()) when single-line mode cannot fit
    // the document into one line within kMaxWidenings card widths.
    bool layout(QString* error = nullptr);

    // Pages of W × H: the page count in normal mode, the number of card widths in single-line mode.
    int pageCount() const { return m_pages; }
    // Width the document was laid out at (the card width, or pageCount() × width in single-line mode).
    int layoutWidth() const { return m_layoutWidth; }
    // Height taken on page `page` (0-based), margins included; in single-line mode every slice
    // shares the single page's height.
    int contentHeight(int page) const;
    int offset(int page, OffsetRule rule) const;

    // Page `page` (0-based) as a W × H picture (Format_RGB32), exactly what the card gets.
    QImage renderPage(int page, OffsetRule rule) const;
    QList<QImage> renderPages(OffsetRule rule) const;

    // Draws pages one after the other into one picture with one painter, the same pixels
    // renderPage gives: a stream converts each page before the next and needs neither a picture
    // nor a painter of its own for each.
    class PageRenderer
    {
    public:
        PageRenderer(const PageLayout& layout, OffsetRule rule);
        ~PageRenderer();
        PageRenderer(const PageRenderer&) = delete;
        PageRenderer& operator=(const PageRenderer&) = delete;
        // Page `page` (0-based); valid until the next call.
        const QImage& page(int page);

    private:
        const PageLayout& m_layout;
        OffsetRule m_rule;
        QImage m_image;
        std::unique_ptr<QPainter> m_painter;
    };

    // Convenience: the page count, or -1 with the message.
    static int CountPages(const QTextDocument& document, const PageSettings& settings, QString* error);

    // The prepared copy (card fonts, fitted pictures), for tests and the preview.
    const QTextDocument& document() const { return *m_doc; }

private:
    struct Band
    {
        int top;
        int bottom;
        int sharedTop = 0;    // top rows that the previous page's last line also inks
        int sharedBottom = 0; // bottom rows that the next page's first line also inks
    };
    struct Line
    {
        Band band;
        QTextBlock block; // invalid for a table row
        int index;
        bool blank = false; // a text line that lights nothing (an empty paragraph, only spaces)
    };
    void prepare(const QTextDocument& source);
    // The copy of the prepared document that draws only the tables' lines.
    void prepareTableLines();
    // Draws page `page` on a black W × H picture that `painter` paints.
    void paintPage(QPainter& painter, int page, OffsetRule rule) const;
    // The separator lines of the page's rows, in their paragraphs' text colour.
    void drawRulers(QPainter& painter, const QRectF& clip) const;
    void drawRuler(QPainter& painter, const QTextBlock& block, const QColor& colour) const;
    void setWidth(int width);
    // Cuts the laid-out document into pages between lines, from the ink of every line.
    void paginate();
    QList<Line> lineBands();
    // The rows of a table, each with its border lines, as bands of the page cut.
    QList<Line> rowBands(QTextTable* table) const;
    // Rows above / below the baseline that each character of a font inks.
    using InkTable = QHash<char32_t, std::pair<int, int>>;
    // The table of `font`; it stays where it is while other fonts are added.
    InkTable& inkTable(const QFont& font) { return m_ink[font.key()]; }
    std::pair<int, int> inkOf(const QFont& font, InkTable& table, char32_t ch);

    PageSettings m_settings;
    std::unique_ptr<QTextDocument> m_doc;
    std::unique_ptr<QTextDocument> m_tableLines; // null without tables
    QImage m_device;                             // fixes the layout at 96 dpi whatever the screen
    int m_pages = 0;
    int m_layoutWidth = 0;
    int m_pageContentHeight = 1;       // H - top - bottom, at least 1
    QList<Line> m_lines;               // every laid-out line, by its ink's top
    QList<Band> m_bands;               // document rows of each laid-out page, without margins
    std::map<QString, InkTable> m_ink; // per font key
    QColor m_textColour;               // text without a colour of its own, as the card shows it
    QList<std::pair<QTextBlock, QColor>> m_rulers; // paragraphs that carry a separator line
};

// The page count, or -1 with SingleLineRefusedText() (what the editors' save needs).
int CountPages(const QTextDocument& document, const PageSettings& settings, QString* error = nullptr);

// Every page, placed by `rule`; empty with the message when single-line mode cannot fit the
// document (the editors' preview uses EachPage, the card gets LastPage).
QList<QImage> RenderPages(const QTextDocument& document, const PageSettings& settings, OffsetRule rule,
                          QString* error = nullptr);

} // namespace qv
