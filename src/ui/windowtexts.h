#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <span>

class QObject;
class QWidget;

namespace qv {

// What one row of the language table does in a window.
enum class TextUse {
    Text,      // the caption or text of the control `name`
    Title,     // the window's title
    Kept,      // a text the window keeps under `name` for later use
    Item,      // a new entry of the list `name`, carrying `value`
    ClearList, // the list `name` is emptied before this row
    Select     // the list `name` shows entry `index` after this row
};

// One row tied to a control of a window by the control's object name.
struct TextEntry
{
    int row = 0; // 1-based
    TextUse use = TextUse::Text;
    const char* name = ""; // object name (UTF-8), or the kept text's name; empty for a title
    const char* value = "";
    int index = 0;
};

// The rows one window shows, declared beside the window.
struct WindowTexts
{
    const char* window; // the window's object name
    std::span<const TextEntry> entries;
};

namespace texts {
constexpr TextEntry control(int row, const char* name)
{
    return {row, TextUse::Text, name};
}
constexpr TextEntry title(int row)
{
    return {row, TextUse::Title};
}
constexpr TextEntry kept(int row, const char* name)
{
    return {row, TextUse::Kept, name};
}
constexpr TextEntry item(int row, const char* list, const char* value)
{
    return {row, TextUse::Item, list, value};
}
constexpr TextEntry clearList(int row, const char* list)
{
    return {row, TextUse::ClearList, list};
}
constexpr TextEntry select(int row, const char* list, int index)
{
    return {row, TextUse::Select, list, "", index};
}
} // namespace texts

// Whether the entry puts a row's text somewhere (list clearings and selections put none).
bool ShowsText(const TextEntry& entry);

// One step of applying a table, with the text of its row.
struct TextStep
{
    TextEntry entry;
    QString text;
};

// The steps for `rows` (row n is rows[n - 1]) in row order; a list is cleared before the texts of
// its row and selects after them. Rows the table does not have are not applied, and neither are
// the clearings and selections tied to them, so a short table leaves the later targets as they
// were.
QList<TextStep> PlanWindowTexts(const WindowTexts& table, const QStringList& rows);

// Applies the steps to `window`'s controls, found by object name without descending into other
// windows it owns. Kept texts go to `keep`, or else become properties of the window.
void ApplyWindowTexts(QWidget* window, const WindowTexts& table, const QStringList& rows,
                      const std::function<void(const QString& name, const QString& text)>& keep = {});

// The control `name` of `window`, not looking inside the other windows it owns (dialogs, editors),
// whose controls may carry the same names.
QObject* FindWindowControl(QObject* window, const QString& name);

// The value of the first list entry the table puts at `row`; null when it puts none there.
QString ItemValue(const WindowTexts& table, int row);

} // namespace qv
