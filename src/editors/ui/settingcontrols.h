#pragma once

#include "store/uitext.h"
#include "ui/named.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QString>
#include <QStringList>

namespace qv {

// The program settings below an editor's document, each control named as the member that holds it.

inline QLabel* SettingLabel(QWidget* page, const char* name, const char* text)
{
    auto* l = named<QLabel>(page, name);
    l->setText(QString::fromUtf8(text));
    return l;
}

inline QSpinBox* SettingSpin(QWidget* page, const char* name, int low, int high, int value)
{
    auto* s = named<QSpinBox>(page, name);
    s->setRange(low, high);
    s->setValue(value);
    return s;
}

// A list of effects `chars` characters wide, so that the settings' columns fit side by side: the
// open list shows the longest names whole, and so does the tooltip of the chosen one.
inline QComboBox* SettingList(QWidget* page, const char* name, int chars)
{
    auto* c = named<QComboBox>(page, name);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(chars);
    QObject::connect(c, &QComboBox::currentIndexChanged, c, [c] { c->setToolTip(c->currentText()); });
    return c;
}

// A fixed list whose entries are one text of the code's table, "|"-separated, in `language`, each
// carrying its index; filled again in another language it keeps its place (the first entry when
// nothing was chosen).
inline void FillFixedList(QComboBox* box, const char* key, int language)
{
    const int chosen = box->currentIndex();
    const QSignalBlocker quiet(box);
    box->clear();
    const QStringList names = UiText(key, language).split(u'|');
    for (qsizetype i = 0; i < names.size(); ++i)
        box->addItem(names[i], QString::number(i));
    box->setCurrentIndex(qMax(0, chosen));
    box->setToolTip(box->currentText());
}

} // namespace qv
