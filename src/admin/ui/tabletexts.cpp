#include "tabletexts.h"

#include "store/languagetable.h"
#include "store/projectstore.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace qv {

void ApplyTableTexts(QWidget* form, ProjectStore* store, int language)
{
    if (!store)
        return;
    const QStringList texts = store->texts(MainTextWindow(), language >= 1 && language <= 3 ? language : 1);
    for (const LanguageStep& step : PlanLanguage(texts)) {
        if (step.form != form->objectName())
            continue;
        if (step.kind == LanguageStep::SetCaption) {
            form->setWindowTitle(step.text);
            continue;
        }
        if (step.kind != LanguageStep::SetText)
            continue;
        QObject* target = form->findChild<QObject*>(step.control);
        if (auto* button = qobject_cast<QAbstractButton*>(target))
            button->setText(step.text);
        else if (auto* label = qobject_cast<QLabel*>(target))
            label->setText(step.text);
        else if (auto* group = qobject_cast<QGroupBox*>(target))
            group->setTitle(step.text);
        else if (auto* edit = qobject_cast<QLineEdit*>(target))
            edit->setText(step.text);
    }
}

} // namespace qv
