#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

// The window key of the main window's texts in `语言` and how many rows it must have.
inline constexpr int kMainTextRows = 188;
QString MainTextWindow();

// The main window's form name; targets on it name only the control.
QString MainFormName();

// Where one text of the "主窗口" rows goes.
struct LanguageTarget
{
    enum Kind {
        Text,    // a control's caption or text
        Caption, // a window's title
        Kept,    // a text a window keeps for later use (a property of the form)
        Item     // a new drop-down item carrying `value`
    };
    Kind kind = Text;
    QString form;    // objectName of the window
    QString control; // objectName of the control, or the kept text's name; empty for Caption
    QString value;   // the item's value
};

// The targets of row `row` (1-based); empty for rows read but not used and for rows out of range.
const QList<LanguageTarget>& LanguageTargets(int row);

// One step of applying a language, in the order the steps must run.
struct LanguageStep
{
    enum Kind { SetText, SetCaption, SetKept, ClearList, AddItem, SelectItem };
    Kind kind = SetText;
    int row = 0; // the row that caused it
    QString form;
    QString control;
    QString text;
    QString value; // AddItem
    int index = 0; // SelectItem
};

// The steps for the texts of one language column in row order. Rows the table does not have are
// not applied, and neither are the list clearings and selections tied to them, so a short table
// leaves the later targets as they were.
QList<LanguageStep> PlanLanguage(const QStringList& texts);

// Every form the table names, the main window first.
QStringList LanguageForms();

// How much of a text program's text the card tree quotes after the program's name: 20 columns, a
// Chinese character taking two, so about the same width of ten Chinese or twenty Latin letters.
// The tooltip quotes up to 400 columns, which is the whole text of any ordinary sign, in lines of
// at most 40.
inline constexpr int kCaptionTextColumns = 20;
inline constexpr int kToolTipTextColumns = 400;
inline constexpr int kToolTipLineColumns = 40;

// The start of `text` as a caption quotes it: every run of blanks and line ends becomes one space,
// and a text longer than `columns` ends in "…" after the last whole character that fits.
QString CaptionExcerpt(const QString& text, int columns);

// Captions of the card tree's nodes; the send dialog lists programs the same way. A program with
// text shows its start after the count: "name[item]frame" framesWord " — " excerpt.
QString ProgramNodeCaption(const QString& name, int item, int frame, const QString& framesWord,
                           const QString& text = {});
// The program's tooltip: the caption without its quote on the first line, then the text in its own
// lines, each wrapped at kToolTipLineColumns, up to kToolTipTextColumns in all (rich text, escaped).
QString ProgramNodeToolTip(const QString& name, int item, int frame, const QString& framesWord, const QString& text);
QString PageNodeCaption(int k, int item, const QString& ordinalWord, const QString& pageWord);

} // namespace qv
