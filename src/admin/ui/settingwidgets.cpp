/*
 * Builds the named controls the administration windows share and fills their shared lists. Each
 * builder creates its widget under `parent` through named() and returns it configured. The two
 * list fillers block the box's signals while they clear and refill it, so listeners see no change
 * from the refill itself, and they restore the earlier choice afterwards.
 */
#include "settingwidgets.h"

#include "admin/brightness.h"
#include "store/uitext.h"
#include "ui/named.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>

#include <algorithm>

namespace qv {

QSpinBox* NumberField(QWidget* parent, const QString& name, int low, int high)
{
    auto* s = named<QSpinBox>(parent, name);
    s->setRange(low, high);
    return s;
}

QTimeEdit* TimeOfDay(QWidget* parent, const QString& name)
{
    auto* t = named<QTimeEdit>(parent, name);
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    return t;
}

QSlider* LevelBar(QWidget* parent, const QString& name, QLabel* shown, int minimumWidth)
{
    auto* bar = named<QSlider>(parent, name);
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(kMinBrightness, kMaxBrightness);
    bar->setPageStep(10);
    bar->setMinimumWidth(minimumWidth);
    // The label is as wide as the highest level's digits plus 4 pixels, so its width does not
    // depend on the number it shows.
    shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance(QString::number(kMaxBrightness)) + 4);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label is written only from valueChanged, so it shows whatever value the bar reports from
    // then on.
    QObject::connect(bar, &QSlider::valueChanged, shown, [shown](int v) { shown->setText(QString::number(v)); });
    return bar;
}

void FillEffectList(QComboBox* box, const QList<EffectRow>& effects, int fallback)
{
    // Read before clear(): the data is invalid when the box was empty or had no current entry,
    // which sends the choice to `fallback` below.
    const QVariant chosen = box->currentData();
    const QSignalBlocker quiet(box);
    box->clear();
    for (const EffectRow& e : effects)
        box->addItem(e.name, e.code);
    const int at = chosen.isValid() ? box->findData(chosen) : -1;
    // Example with fallback 1: three effects give entry 1, one effect gives min(1, 0) = 0, and no
    // effects give -1, so nothing is chosen.
    box->setCurrentIndex(at >= 0 ? at : std::min(fallback, int(box->count()) - 1));
}

void FillColourList(QComboBox* box, int language)
{
    static const char* const names[] = {"editor.red", "editor.green", "editor.yellow"};
    static const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 255, 0)};
    // A box with no current entry (index -1, such as on its first fill) starts on entry 0, red.
    const int chosen = std::max(0, box->currentIndex());
    const QSignalBlocker quiet(box);
    box->clear();
    for (int i = 0; i < 3; ++i) {
        QPixmap swatch(16, 12);
        swatch.fill(colours[i]);
        box->addItem(QIcon(swatch), UiText(names[i], language));
    }
    box->setCurrentIndex(chosen);
}

} // namespace qv
