#pragma once

// Every text a window shows the operator, and the windows it owns, as a test reads them: titles,
// captions of labels, buttons and group boxes, tab texts, list and tree entries, the items of
// drop-down lists, tool tips, menu titles and their commands. Widgets hidden in their window are
// not shown and are passed over; menus count whole, since they show on demand.
//
// The entries of a font list are not read: they are the names of font families as the system and
// the documents have them (proper names, not texts of ours), the same in every language. A font
// list is a QFontComboBox, or a combo box whose property "fontNames" is true. Its tooltip still
// counts.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace qvtest {

struct ShownText
{
    QString window; // objectName of the window (or its class when it has none)
    QString where;  // the object showing it
    QString text;
};

class VisibleTexts
{
public:
    static QList<ShownText> Of(QWidget* window)
    {
        VisibleTexts v;
        v.window(window);
        return v.m_out;
    }

private:
    static QString nameOf(const QObject* o)
    {
        return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
    }

    static bool isFontList(const QWidget* w)
    {
        return qobject_cast<const QFontComboBox*>(w) ||
               (qobject_cast<const QComboBox*>(w) && w->property("fontNames").toBool());
    }

    void add(const QObject* o, const QString& text)
    {
        if (!text.trimmed().isEmpty())
            m_out.append({m_window, nameOf(o), text});
    }

    // A window, or an editor's frame inside the main window, which reads as a window of its own.
    void window(QWidget* w)
    {
        auto* frame = qobject_cast<QMdiSubWindow*>(w);
        const QString outer = std::exchange(m_window, nameOf(frame && frame->widget() ? frame->widget() : w));
        add(w, w->windowTitle());
        walk(w, w);
        m_window = outer;
    }

    void walk(QObject* o, QWidget* window)
    {
        for (QObject* child : o->children()) {
            if (auto* a = qobject_cast<QAction*>(child)) {
                action(a);
                continue;
            }
            auto* w = qobject_cast<QWidget*>(child);
            if (!w) {
                walk(child, window);
                continue;
            }
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                add(menu, menu->title());
                for (QAction* a : menu->actions())
                    action(a);
                walk(menu, window);
                continue;
            }
            if (w->isWindow()) {
                this->window(w);
                continue;
            }
            if (!w->isVisibleTo(window))
                continue;
            if (qobject_cast<QMdiSubWindow*>(w)) {
                this->window(w);
                continue;
            }
            widget(w);
            if (!isFontList(w)) // an editable one shows its chosen family in a line edit of its own
                walk(w, window);
        }
    }

    void action(QAction* a)
    {
        if (a->isSeparator())
            return;
        add(a, a->text());
        add(a, a->toolTip());
        add(a, a->statusTip());
    }

    void tree(const QObject* owner, QTreeWidgetItem* item)
    {
        for (int c = 0; c < item->columnCount(); ++c) {
            add(owner, item->text(c));
            add(owner, item->toolTip(c));
        }
        for (int i = 0; i < item->childCount(); ++i)
            tree(owner, item->child(i));
    }

    void widget(QWidget* w)
    {
        add(w, w->toolTip());
        add(w, w->statusTip());
        add(w, w->whatsThis());
        if (auto* l = qobject_cast<QLabel*>(w))
            add(l, l->text());
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(b, b->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            add(g, g->title());
        else if (auto* t = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                add(t, t->tabText(i));
                add(t, t->tabToolTip(i));
            }
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (isFontList(c))
                return;
            for (int i = 0; i < c->count(); ++i) {
                add(c, c->itemText(i));
                add(c, c->itemData(i, Qt::ToolTipRole).toString());
            }
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            add(e, e->text());
            add(e, e->placeholderText());
        } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
            add(s, s->prefix());
            add(s, s->suffix());
            add(s, s->specialValueText());
        } else if (auto* te = qobject_cast<QTextEdit*>(w)) {
            add(te, te->toPlainText());
            add(te, te->placeholderText());
        } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
            add(pe, pe->toPlainText());
            add(pe, pe->placeholderText());
        } else if (auto* p = qobject_cast<QProgressBar*>(w)) {
            add(p, p->text());
        } else if (auto* tw = qobject_cast<QTreeWidget*>(w)) {
            if (!tw->isHeaderHidden())
                tree(tw, tw->headerItem());
            for (int i = 0; i < tw->topLevelItemCount(); ++i)
                tree(tw, tw->topLevelItem(i));
        } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < lw->count(); ++i) {
                add(lw, lw->item(i)->text());
                add(lw, lw->item(i)->toolTip());
            }
        }
    }

    QString m_window;
    QList<ShownText> m_out;
};

} // namespace qvtest
