#pragma once

#include <QString>

namespace qv {

// The window key of the main window's texts in `语言` and how many rows it must have. Which control
// shows which row is the windows' own business: each declares its table beside it.
inline constexpr int kMainTextRows = 188;
QString MainTextWindow();

// How much of a text program's text the card tree quotes after the program's name: 20 columns, a
// Chinese character taking two, so about the same width of ten Chinese or twenty Latin letters.
// The tooltip quotes up to 400 columns, which is the whole text of any ordinary sign, in lines of
// at most 40.
inline constexpr int kCaptionTextColumns = 20;
inline constexpr int kToolTipTextColumns = 400;
inline constexpr int kToolTipLineColumns = 40;

// The start of `text` as a caption quotes it: every run of blanks and line ends becomes one space,
// and a text longer than `columns` ends in "…" after the last whole character that fits.
QString CaptionExcerpt(const QString& text, int columns);

// Captions of the card tree's nodes; the send dialog lists programs the same way. A program with
// text shows its start after the count: "name[item]frame" framesWord " — " excerpt.
QString ProgramNodeCaption(const QString& name, int item, int frame, const QString& framesWord,
                           const QString& text = {});
// The program's tooltip: the caption without its quote on the first line, then the text in its own
// lines, each wrapped at kToolTipLineColumns, up to kToolTipTextColumns in all (rich text, escaped).
QString ProgramNodeToolTip(const QString& name, int item, int frame, const QString& framesWord, const QString& text);
QString PageNodeCaption(int k, int item, const QString& ordinalWord, const QString& pageWord);

} // namespace qv
