#pragma once

#include <QChar>
#include <QString>

namespace qv {

// `text` with `key` as its keyboard mnemonic (Alt+key on a menu bar, the key alone inside an open
// menu). Latin text marks the key's letter in place ("&File", "E&xit"), at the start of a word
// where it can; Chinese text gets the usual "(&F)" after it, before a trailing "..." ("关于(&A)...").
// A text that has a mnemonic already keeps it.
QString WithMnemonic(const QString& text, QChar key);

// The text as a tooltip or a message quotes it: no "(&F)", no marking '&' ("&&" is one '&').
QString WithoutMnemonic(const QString& text);

} // namespace qv
