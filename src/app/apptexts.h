#pragma once

#include "ui/windowtexts.h"

#include <span>

namespace qv {

// The rows of the language table the main window's own dialogs show, declared beside each.
extern const WindowTexts kAboutTexts;      // TAboutBox, settingsdialogs.cpp
extern const WindowTexts kAccessCodeTexts; // Tpasswdf, settingsdialogs.cpp
extern const WindowTexts kNewCardTexts;    // TNcardform, namingdialogs.cpp
extern const WindowTexts kRenameTexts;     // Thintform, namingdialogs.cpp
extern const WindowTexts kMainWindowTexts; // TMainForm, mainform_language.cpp

// Every window a change of language reaches through the main window's rows, the main window
// first. The USB export wizard reads the list rows on its own when it fills its lists.
std::span<const WindowTexts* const> LanguageWindows();

// Rows of the main window's texts that are read and shown nowhere, because no control asks for
// them: 48 "OE极性" (the OE entries name themselves), 49 "地址" (no frame or export carries a card
// address, so its field stays hidden) and 89 "时间显示设置" (the clock display's settings are
// headed by the list that shows or hides them).
inline constexpr int kUnusedMainRows[] = {48, 49, 89};

} // namespace qv
