// Applying the language table to the main window and every window it owns.
#include "store/languagetable.h"
#include "mainform.h"
#include "ui/messages.h"
#include "namingdialogs.h"
#include "store/projectstore.h"
#include "ui/qttranslation.h"
#include "settingsdialogs.h"
#include "store/uitext.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

Q_LOGGING_CATEGORY(lcLanguage, "qv.app.language", QtWarningMsg)

namespace qv {

namespace {

// Controls of a window, without descending into the other windows it owns (dialogs, editors),
// whose controls may carry the same names.
QObject* findLocal(QObject* root, const QString& name)
{
    const auto foreign = [](QObject* o) {
        auto* w = qobject_cast<QWidget*>(o);
        return w && ((w->isWindow() && !qobject_cast<QMenu*>(w)) || qobject_cast<QMdiSubWindow*>(w));
    };
    const QObjectList& children = root->children();
    for (QObject* c : children)
        if (!foreign(c) && c->objectName() == name)
            return c;
    for (QObject* c : children)
        if (!foreign(c))
            if (QObject* found = findLocal(c, name))
                return found;
    return nullptr;
}

QTabWidget* owningTabs(QWidget* page)
{
    for (QWidget* p = page->parentWidget(); p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p))
            return tabs->indexOf(page) >= 0 ? tabs : nullptr;
    return nullptr;
}

void setControlText(QObject* o, const QString& text)
{
    if (auto* a = qobject_cast<QAction*>(o))
        a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(o))
        m->setTitle(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(text);
    else if (auto* e = qobject_cast<QLineEdit*>(o))
        e->setText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(o))
        t->setPlainText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(o))
        p->setPlainText(text);
    else if (auto* w = qobject_cast<QWidget*>(o); w && owningTabs(w))
        owningTabs(w)->setTabText(owningTabs(w)->indexOf(w), text);
    else if (!o->setProperty("text", text))
        qCDebug(lcLanguage) << "no text to set on" << o->objectName();
}

int numberOfColumn(const QString& column)
{
    for (int n = 1; n <= 3; ++n)
        if (LanguageColumn(n) == column)
            return n;
    return 0;
}

} // namespace

QObject* TMainForm::findTarget(const QString& formName, const QString& control) const
{
    QWidget* f = formName == MainFormName() ? const_cast<TMainForm*>(this) : form(formName);
    if (!f || control.isEmpty())
        return f;
    return findLocal(f, control);
}

void TMainForm::ApplyLanguage(const QString& column)
{
    applyLanguage(column, QString());
}

void TMainForm::applyLanguage(const QString& column, const QString& onlyForm)
{
    const int number = numberOfColumn(column);
    if (number == 0)
        return;
    const QStringList texts = m_store->texts(MainTextWindow(), number);
    // A short table leaves the targets of the missing rows as they are.
    if (texts.size() < kMainTextRows)
        qCWarning(lcLanguage) << "the language table has" << texts.size() << "of" << kMainTextRows << "rows";

    for (const LanguageStep& step : PlanLanguage(texts)) {
        if (!onlyForm.isEmpty() && step.form != onlyForm)
            continue;
        if (step.kind == LanguageStep::SetKept && step.form == MainFormName()) {
            m_kept.insert(step.control, step.text);
            continue;
        }
        const bool onForm = step.kind == LanguageStep::SetCaption || step.kind == LanguageStep::SetKept;
        QObject* target = findTarget(step.form, onForm ? QString() : step.control);
        if (!target)
            continue; // a window not built (yet) takes no text
        switch (step.kind) {
        case LanguageStep::SetText:
            setControlText(target, step.text);
            break;
        case LanguageStep::SetCaption:
            if (auto* w = qobject_cast<QWidget*>(target))
                w->setWindowTitle(step.text);
            break;
        case LanguageStep::SetKept:
            target->setProperty(step.control.toUtf8().constData(), step.text);
            break;
        case LanguageStep::ClearList:
            if (auto* c = qobject_cast<QComboBox*>(target))
                c->clear();
            break;
        case LanguageStep::AddItem:
            if (auto* c = qobject_cast<QComboBox*>(target))
                c->addItem(step.text, step.value);
            break;
        case LanguageStep::SelectItem:
            if (auto* c = qobject_cast<QComboBox*>(target))
                c->setCurrentIndex(step.index);
            break;
        }
    }
}

void TMainForm::applyCodeTexts()
{
    // Commands the language table has no row for.
    static const struct
    {
        const char* action;
        const char* key;
    } commands[] = {
        {"BtnClose", "main.groupButton"}, {"BtnInsertImage", "main.imageButton"},
        {"BtnGif1", "main.gifButton"},    {"BtnMessage", "main.messageButton"},
        {"BtnSearch", "main.findCard"},   {"BtnInternet", "main.terminal"},
        {"U1", "main.saveToUsb"},         {"U2", "main.sendToUsb"},
        {"N22", "main.renameGroup"},      {"WindowVirtualScreenItem", "main.virtualDisplay"},
    };
    for (const auto& c : commands)
        command(QString::fromLatin1(c.action))->setText(UiText(c.key, m_language));
    comcap->setToolTip(UiText("main.portPaneTip", m_language));
    // The dialogs' own texts, beside the rows of the table.
    Ncardform->setLanguage(m_language);
    ngpform->setLanguage(m_language);
    hintform->setLanguage(m_language);
    setform->setLanguage(m_language);
    passwdf->setLanguage(m_language);
    AboutBox->setLanguage(m_language);
    // Qt's own buttons and menus (OK, Cancel, Yes, No, the editors' window menus).
    UseQtTranslation(m_language);
    for (QMdiSubWindow* frame : m_mdi->subWindowList())
        TranslateWindowMenu(frame);
}

void TMainForm::setLanguageTicks()
{
    for (QAction* a : m_languageGroup->actions())
        a->setChecked(a->data().toInt() == m_language);
}

void TMainForm::ChangeLanguage(int number)
{
    const QString column = LanguageColumn(number);
    if (column.isEmpty())
        return;
    m_language = number;
    setLanguageTicks();
    ApplyLanguage(column);
    applyCodeTexts();
    // A hint still showing speaks the old language; it goes rather than stay wrong.
    Timer1->stop();
    RzPanel1->hide();
    const QString message = UiText("language.changed", number);
    RzStatusPane1->setText(message);
    Messages::information(this, message);
    // A failed update only means the next start uses the old language.
    if (!m_store->setLanguage(number))
        qCWarning(lcLanguage) << "language not stored:" << m_store->lastError();
    refreshSentMarks();
    emit languageChanged(number);
}

} // namespace qv
