#pragma once

class QWidget;

namespace qv {

class ProjectStore;

// The first rows of the language table that name the entries of the lists the administration
// windows share: OE polarity, colour, the 27 scan types, the clock's one or two lines, and
// whether the clock is shown.
inline constexpr int kFirstOeRow = 144;
inline constexpr int kFirstColourRow = 146;
inline constexpr int kFirstScanRow = 148;
inline constexpr int kFirstFormatRow = 178;
inline constexpr int kFirstShownRow = 180;

// The texts the language table gives the controls of `form` (found by objectName) in `language`,
// placed as the main window places them: a dialog shows them from its creation, before the main
// window has applied a language, and keeps them wherever the table falls short. Captions,
// buttons, labels, group boxes and line edits; the lists are the dialogs' own business.
void ApplyTableTexts(QWidget* form, ProjectStore* store, int language);

} // namespace qv
