#pragma once

#include "ui/windowtexts.h"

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

// The rows of the language table each administration window shows, declared beside the window.
extern const WindowTexts kScreenParameterTexts; // Thardsetf, screenparametersdialog.cpp
extern const WindowTexts kClockTexts;           // TTimeF, clockdialog.cpp
extern const WindowTexts kBrightnessTexts;      // Tlightsetf, brightnessdialog.cpp
extern const WindowTexts kPowerTexts;           // Tautodownf, powerdialog.cpp
extern const WindowTexts kAlarmTexts;           // TAlarmf, alarmdialog.cpp
extern const WindowTexts kNumberingTexts;       // Tsetidf, programslots.cpp
extern const WindowTexts kDeletionTexts;        // Tdelmsgf, programslots.cpp

// The texts of `table` in `language`, placed as the main window places them: a dialog shows them
// from its creation, before the main window has applied a language, and keeps them wherever the
// table falls short.
void ApplyTableTexts(QWidget* form, const WindowTexts& table, ProjectStore* store, int language);

} // namespace qv
