#pragma once

namespace qv {

// Qt's own texts (the OK, Cancel, Yes and No of message boxes, file dialogs, the context menus of
// text fields, the editors' window menus) in the interface language: Qt's Simplified or
// Traditional Chinese translations for languages 1 and 2, Qt's English otherwise. The translations
// are those installed with Qt; where they are missing Qt's English stays.
void UseQtTranslation(int language);

// The language whose translation is in use: 0 while Qt speaks its own English.
int QtTranslationInUse();

} // namespace qv
