#pragma once

#include "ui/windowtexts.h"

namespace qv {

// The rows of the language table's own texts of the program editors, tied to their controls by
// object name: the "文本" rows of the text editor (TMDIChild, texteditor.cpp) and the "RTF" rows of
// the rich-text editor (Trtfform, richeditor.cpp) that caption its fixed controls; the RTF rows past
// these name the entries of its table menu, which it builds from its own list of groups.
extern const WindowTexts kTextEditorTexts;
extern const WindowTexts kRichEditorTexts;

} // namespace qv
