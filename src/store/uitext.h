#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace qv {

// The texts chosen in code (messages, titles, buttons, list items the `语言` table does not
// carry) in the three interface languages, from data/texts_code.tsv, compiled in beside the seed
// of `语言`. `language` is 1 Simplified Chinese, 2 Traditional Chinese or 3 English; any other
// number gives the Simplified form, the language a store without a choice shows.
// An unknown key gives the key itself (and a warning): a missing row shows, it never hides a text.
QString UiText(const char* key, int language);

// A reason the system or Qt gave (a file, a port, the store) inside a message in `language`. The
// system's most common words are said in the operator's language; any other reason that is not in
// the operator's language is marked as the system's own words instead of standing unexplained in
// a Chinese sentence.
QString SystemReason(const QString& reason, int language);

// Whether `text` is the form of `key` in any of the three languages.
bool IsUiTextForm(const char* key, const QString& text);

// One row of the table: its key and its form in languages 1, 2 and 3.
struct UiTextRow
{
    QString key;
    QString forms[3];
};
const QList<UiTextRow>& UiTextRows();

// A text said in whatever language is current when it is shown: what a pane or a label keeps when
// its text must follow a change of language.
using LocalText = std::function<QString(int language)>;

} // namespace qv
