#pragma once

class QWidget;

namespace qv {

class ProjectStore;

// The texts the language table gives the controls of `form` (found by objectName) in `language`,
// placed as the main window places them: a dialog shows them from its creation, before the main
// window has applied a language, and keeps them wherever the table falls short. Captions,
// buttons, labels, group boxes and line edits; the lists are the dialogs' own business.
void ApplyTableTexts(QWidget* form, ProjectStore* store, int language);

} // namespace qv
