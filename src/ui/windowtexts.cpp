/*
 * Applies a window's language rows to its controls. A WindowTexts table ties each 1-based row to a
 * control by object name. PlanWindowTexts pairs the entries with their row texts and orders them
 * by row, with list clearings first and selections last within a row. ApplyWindowTexts walks that
 * plan: it sets titles, hands kept texts on, and finds each other target with FindWindowControl,
 * which stays out of owned dialogs and MDI frames. setControlText then picks the setter that
 * matches the control's type.
 */
#include "windowtexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>

Q_LOGGING_CATEGORY(lcWindowTexts, "qv.ui.texts", QtWarningMsg)

namespace qv {

namespace {

// Clearings run before the texts of their row, selections after them.
int phase(TextUse use)
{
    // Sort key within a row: ClearList is 0, every text-bearing use is 1, and Select is 2.
    return use == TextUse::ClearList ? 0 : use == TextUse::Select ? 2 : 1;
}

// Only the nearest QTabWidget ancestor is tried, and only when the widget is one of its pages; a
// control deeper inside a page gets null, so it is not given a tab text.
QTabWidget* owningTabs(QWidget* page)
{
    for (QWidget* p = page->parentWidget(); p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p))
            return tabs->indexOf(page) >= 0 ? tabs : nullptr;
    return nullptr;
}

void setControlText(QObject* o, const QString& text)
{
    // QAction and QMenu are checked before the generic QWidget case, so a menu gets its title set
    // rather than a tab text; a widget matching none of the listed types gets a tab text only when
    // it is a tab page.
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
        qCDebug(lcWindowTexts) << "no text to set on" << o->objectName();
}

} // namespace

bool ShowsText(const TextEntry& entry)
{
    return entry.use != TextUse::ClearList && entry.use != TextUse::Select;
}

QList<TextStep> PlanWindowTexts(const WindowTexts& table, const QStringList& rows)
{
    QList<TextStep> steps;
    for (const TextEntry& e : table.entries)
        if (e.row >= 1 && e.row <= rows.size())
            steps.append({e, ShowsText(e) ? rows[e.row - 1] : QString()});
    // stable_sort keeps the table's declared order among steps of the same row and phase, so a
    // row's list items are added in the order they are listed.
    std::stable_sort(steps.begin(), steps.end(), [](const TextStep& a, const TextStep& b) {
        return a.entry.row != b.entry.row ? a.entry.row < b.entry.row : phase(a.entry.use) < phase(b.entry.use);
    });
    return steps;
}

QObject* FindWindowControl(QObject* window, const QString& name)
{
    // Top-level widgets other than menus, and MDI subwindows, count as other windows whose
    // controls may reuse names; a QMenu is a window yet belongs to this one.
    const auto foreign = [](QObject* o) {
        auto* w = qobject_cast<QWidget*>(o);
        return w && ((w->isWindow() && !qobject_cast<QMenu*>(w)) || qobject_cast<QMdiSubWindow*>(w));
    };
    const QObjectList& children = window->children();
    // Direct children are matched before any of them is searched, so a nearer control wins over a
    // deeper one of the same name.
    for (QObject* c : children)
        if (!foreign(c) && c->objectName() == name)
            return c;
    for (QObject* c : children)
        if (!foreign(c))
            if (QObject* found = FindWindowControl(c, name))
                return found;
    return nullptr;
}

void ApplyWindowTexts(QWidget* window, const WindowTexts& table, const QStringList& rows,
                      const std::function<void(const QString& name, const QString& text)>& keep)
{
    for (const TextStep& step : PlanWindowTexts(table, rows)) {
        const QString name = QString::fromUtf8(step.entry.name);
        switch (step.entry.use) {
        case TextUse::Title:
            window->setWindowTitle(step.text);
            continue;
        // Without a callback, the text becomes a dynamic property of the window under the entry's
        // UTF-8 name.
        case TextUse::Kept:
            if (keep)
                keep(name, step.text);
            else
                window->setProperty(step.entry.name, step.text);
            continue;
        default:
            break;
        }
        QObject* target = FindWindowControl(window, name);
        if (!target)
            continue; // a control this build of the window does not have takes no text
        if (step.entry.use == TextUse::Text) {
            setControlText(target, step.text);
            continue;
        }
        // List entries act only on a QComboBox; any other control with that name is left alone.
        auto* list = qobject_cast<QComboBox*>(target);
        if (!list)
            continue;
        if (step.entry.use == TextUse::ClearList)
            list->clear();
        else if (step.entry.use == TextUse::Item)
            list->addItem(step.text, QString::fromUtf8(step.entry.value));
        else if (step.entry.use == TextUse::Select)
            list->setCurrentIndex(step.entry.index);
    }
}

// Searches the table in declared order rather than planned order, and skips every use except Item.
QString ItemValue(const WindowTexts& table, int row)
{
    for (const TextEntry& e : table.entries)
        if (e.row == row && e.use == TextUse::Item)
            return QString::fromUtf8(e.value);
    return {};
}

} // namespace qv
