#pragma once

class QMdiSubWindow;

namespace qv {

// Qt's own texts (the OK, Cancel, Yes and No of message boxes, file dialogs, the context menus of
// text fields, the editors' window menus) in the interface language: Qt's Simplified or
// Traditional Chinese translations for languages 1 and 2, Qt's English otherwise. The translations
// are those installed with Qt; where they are missing Qt's English stays.
void UseQtTranslation(int language);

// The language whose translation is in use: 0 while Qt speaks its own English.
int QtTranslationInUse();

// Qt builds an editor frame's window menu once, in the language of the moment, and never says it
// again. Called when the frame is made, this notes which of Qt's texts each command is; called
// after a change of language, it says them again.
void TranslateWindowMenu(QMdiSubWindow* frame);

} // namespace qv
