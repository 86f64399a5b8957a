#pragma once

#include <QString>

class QWidget;

namespace qv {

// A new child widget of `parent` whose objectName is the name of the member that holds it, so
// that the language table and the tests find it by that name.
template <typename W> W* named(QWidget* parent, const QString& name)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

template <typename W> W* named(QWidget* parent, const char* name)
{
    return named<W>(parent, QString::fromUtf8(name));
}

// The same with its caption, for a widget that shows a text of its own (a button, a label).
template <typename W> W* named(QWidget* parent, const char* name, const QString& caption)
{
    auto* w = named<W>(parent, name);
    w->setText(caption);
    return w;
}

} // namespace qv
