#pragma once

#include "store/storetypes.h"

#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace qv {

// The controls the administration windows share, each named as the member that holds it.

// A number field from `low` to `high`.
QSpinBox* NumberField(QWidget* parent, const QString& name, int low, int high);

// A time of day in hours and minutes.
QTimeEdit* TimeOfDay(QWidget* parent, const QString& name);

// A brightness level bar and the label beside it that shows its position, wide enough for the
// highest level so the bar does not move as the number grows.
QSlider* LevelBar(QWidget* parent, const QString& name, QLabel* shown, int minimumWidth = 160);

// Fills `box` with `effects` (names shown, codes as data). Filled again in another language, it
// keeps its effect (by code, the same in every language); filled the first time, or when its
// effect is gone, it takes entry `fallback`.
void FillEffectList(QComboBox* box, const QList<EffectRow>& effects, int fallback);

// Red, green and yellow with their swatches, named in `language`, keeping the choice.
void FillColourList(QComboBox* box, int language);

} // namespace qv
