/*
 * Builds the insert-table dialog and the two editor entry points that drive table work from a
 * QTextEdit. InsertTableDialog lays out five label and control pairs, a hint and OK/Cancel
 * buttons. Its setLanguage rewrites every caption and the four colour entries, and settings()
 * reads the fields back. RunInsertTable shows the dialog, making a temporary one when none is
 * given, and inserts the table at the caret. RunTableCommand asks for a count where the command
 * takes one, runs the cursor-level overload, and warns when a border width is refused.
 */
#include "tabledialog.h"

#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/named.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace qv {

namespace {

// The range is set before the value, so setValue clamps the default into [min, max]. Group
// separators make large values such as 1000 read as "1,000".
QSpinBox* number(QWidget* parent, const char* name, int min, int max, int value)
{
    auto* s = named<QSpinBox>(parent, name);
    s->setRange(min, max);
    s->setValue(value);
    s->setGroupSeparatorShown(true);
    return s;
}

} // namespace

InsertTableDialog::InsertTableDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Ttablef"));
    rowsLabel = named<QLabel>(this, "rowcLabel");
    rowsSpin = number(this, "rowc", 1, 100, 2);
    columnsLabel = named<QLabel>(this, "colcLabel");
    columnsSpin = number(this, "colc", 1, 100, 4);
    borderWidthLabel = named<QLabel>(this, "bwLabel");
    borderWidthSpin = number(this, "bw", 0, kMaxTableBorder, 1);
    cellWidthLabel = named<QLabel>(this, "cellwLabel");
    cellWidthSpin = number(this, "cellw", 1, 1000, 60);
    borderColourLabel = named<QLabel>(this, "colorselLabel");
    borderColourList = named<QComboBox>(this, "colorsel");
    // Four empty entries, one per border colour. setLanguage only replaces their texts, so the
    // list index (0 red, 1 green, 2 yellow, 3 black) is what settings() returns as the colour.
    for (int i = 0; i < 4; ++i)
        borderColourList->addItem(QString());
    hint = named<QLabel>(this, "hint");
    hint->setWordWrap(true);
    okButton = named<QPushButton>(this, "OKBtn");
    okButton->setDefault(true);
    cancelButton = named<QPushButton>(this, "CancelBtn");

    auto* fields = new QGridLayout;
    // Each label becomes the buddy of its control, so its mnemonic moves focus there. Both go in
    // the same grid row, and only the control column stretches.
    const QList<std::pair<QLabel*, QWidget*>> pairs{
        {rowsLabel, rowsSpin}, {columnsLabel, columnsSpin}, {borderWidthLabel, borderWidthSpin}, {cellWidthLabel, cellWidthSpin}, {borderColourLabel, borderColourList}};
    for (int i = 0; i < pairs.size(); ++i) {
        pairs[i].first->setBuddy(pairs[i].second);
        fields->addWidget(pairs[i].first, i, 0);
        fields->addWidget(pairs[i].second, i, 1);
    }
    fields->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    // Ties the dialog's size to its layout's minimum and maximum, so the window follows the
    // wrapped hint's height when setLanguage changes its text.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The captions start in language 1; both callers set the wanted language again before the
    // dialog is shown.
    setLanguage(1);
}

void InsertTableDialog::setLanguage(int language)
{
    setWindowTitle(UiText("table.title", language));
    rowsLabel->setText(UiText("table.rows", language));
    columnsLabel->setText(UiText("table.columns", language));
    borderWidthLabel->setText(UiText("table.borderWidth", language));
    cellWidthLabel->setText(UiText("table.cellWidth", language));
    borderColourLabel->setText(UiText("table.colour", language));
    borderColourList->setItemText(0, UiText("table.red", language));
    borderColourList->setItemText(1, UiText("table.green", language));
    borderColourList->setItemText(2, UiText("table.yellow", language));
    borderColourList->setItemText(3, UiText("table.black", language));
    hint->setText(UiText("table.hint", language));
    okButton->setText(UiText("table.ok", language));
    cancelButton->setText(UiText("table.cancel", language));
}

TableSettings InsertTableDialog::settings() const
{
    TableSettings s;
    s.rows = rowsSpin->value();
    s.columns = columnsSpin->value();
    s.borderWidth = borderWidthSpin->value();
    s.cellWidth = cellWidthSpin->value();
    s.borderColour = borderColourList->currentIndex();
    return s;
}

QTextTable* RunInsertTable(QWidget* parent, QTextEdit* edit, InsertTableDialog* dialog, int language)
{
    if (!edit || edit->isReadOnly())
        return nullptr;
    // A dialog made here is deleted on every return path. A dialog passed in stays the caller's
    // and keeps its last field values between runs.
    std::unique_ptr<InsertTableDialog> own;
    if (!dialog) {
        own = std::make_unique<InsertTableDialog>(parent);
        dialog = own.get();
    }
    dialog->setLanguage(language);
    if (dialog->exec() != QDialog::Accepted)
        return nullptr;
    // InsertTable works on a copy of the caret. The copy goes back to the editor only on success,
    // so a failed insertion leaves the caret where it was.
    QTextCursor cursor = edit->textCursor();
    const TableInsertion done = InsertTable(cursor, dialog->settings(), language);
    if (!done.table) {
        Messages::information(parent, done.failure);
        return nullptr;
    }
    edit->setTextCursor(cursor);
    return done.table;
}

TableResult RunTableCommand(QWidget* parent, QTextEdit* edit, TableCommand command, int language)
{
    if (!edit || edit->isReadOnly())
        return TableResult::NothingToDo;
    QTextCursor cursor = edit->textCursor();
    if (!cursor.currentTable())
        return TableResult::NotInTable;
    int count = 0;
    // Only commands that take a count prompt. The default shown is 2 for either split and 1 for
    // any other counted command, which gets the border-width texts.
    if (TableCommandTakesCount(command)) {
        QString title, prompt, value;
        switch (command) {
        case TableCommand::SplitIntoColumns:
            title = UiText("table.splitColumnsTitle", language);
            prompt = UiText("table.splitColumnsPrompt", language);
            value = QStringLiteral("2");
            break;
        case TableCommand::SplitIntoRows:
            title = UiText("table.splitRowsTitle", language);
            prompt = UiText("table.splitRowsPrompt", language);
            value = QStringLiteral("2");
            break;
        default:
            title = UiText("table.borderTitle", language);
            prompt = UiText("table.borderPrompt", language);
            value = QStringLiteral("1");
            break;
        }
        // Cancelling the prompt returns before the document is touched. An accepted answer is
        // turned into a number by TableCountFromText.
        if (!Messages::input(parent, title, prompt, &value))
            return TableResult::NothingToDo;
        count = TableCountFromText(value);
    }
    // The cursor-level overload edits through the copied cursor. Handing it back to the editor
    // moves the visible caret to where the command left it.
    const TableResult result = RunTableCommand(cursor, command, count);
    edit->setTextCursor(cursor);
    // A width the dialog would not take is refused aloud, not dropped in silence.
    if (result == TableResult::Refused && command == TableCommand::BorderSize)
        Messages::warning(parent, UiText("table.borderRange", language).arg(kMaxTableBorder));
    return result;
}

} // namespace qv
