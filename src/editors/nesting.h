#pragma once

#include <QString>
#include <QStringView>

class QTextDocument;

namespace qv {

// Tables inside tables cost the page layout about twice as much for every level (bench_layout, one
// 256 × 64 card: 50 ms at 8 levels, 120 ms with three cells a level; 0.2 s at 10, 0.7 s at 12,
// minutes at 20). Eight levels keep a layout near a tenth of a second and are more than an LED
// page can show; a document that nests deeper is refused, on import and on load alike, rather
// than silently flattened.
inline constexpr int kMaxTableNesting = 8;

// The most cells one table may have: a stored document with a bigger table is refused as damage,
// so no editing command may build one either.
inline constexpr qint64 kMaxTableCells = 100000;

// Qt's HTML parser takes time growing with the square of how deep elements nest (40 000 nested
// <b>: 8 s). No page worth showing nests anywhere near this deep; pages that do are refused before
// they are parsed.
inline constexpr int kMaxHtmlNesting = 1000;

// How many tables the deepest table of `document` sits in, itself included (0: no table).
int TableNesting(const QTextDocument& document);

// How deep the elements of `html` nest, as a parser that closes what HTML lets a page leave open
// would see it; counting stops as soon as it passes `stopAbove`.
int HtmlNesting(QStringView html, int stopAbove = kMaxHtmlNesting);

// The operator's message for a document whose tables nest deeper than kMaxTableNesting.
QString TablesTooDeepText(int language);

} // namespace qv
