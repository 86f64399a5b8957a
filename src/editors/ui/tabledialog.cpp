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

QSpinBox* number(QWidget* parent, const char* name, int min, int max, int value)
{
    auto* s = named<QSpinBox>(parent, name);
    s->setRange(min, max);
    s->setValue(value);
    s->setGroupSeparatorShown(true);
    return s;
}

} // namespace

Ttablef::Ttablef(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Ttablef"));
    rowcLabel = named<QLabel>(this, "rowcLabel");
    rowc = number(this, "rowc", 1, 100, 2);
    colcLabel = named<QLabel>(this, "colcLabel");
    colc = number(this, "colc", 1, 100, 4);
    bwLabel = named<QLabel>(this, "bwLabel");
    bw = number(this, "bw", 0, kMaxTableBorder, 1);
    cellwLabel = named<QLabel>(this, "cellwLabel");
    cellw = number(this, "cellw", 1, 1000, 60);
    colorselLabel = named<QLabel>(this, "colorselLabel");
    colorsel = named<QComboBox>(this, "colorsel");
    for (int i = 0; i < 4; ++i)
        colorsel->addItem(QString());
    hint = named<QLabel>(this, "hint");
    hint->setWordWrap(true);
    OKBtn = named<QPushButton>(this, "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = named<QPushButton>(this, "CancelBtn");

    auto* fields = new QGridLayout;
    const QList<std::pair<QLabel*, QWidget*>> pairs{
        {rowcLabel, rowc}, {colcLabel, colc}, {bwLabel, bw}, {cellwLabel, cellw}, {colorselLabel, colorsel}};
    for (int i = 0; i < pairs.size(); ++i) {
        pairs[i].first->setBuddy(pairs[i].second);
        fields->addWidget(pairs[i].first, i, 0);
        fields->addWidget(pairs[i].second, i, 1);
    }
    fields->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    setLanguage(1);
}

void Ttablef::setLanguage(int language)
{
    setWindowTitle(UiText("table.title", language));
    rowcLabel->setText(UiText("table.rows", language));
    colcLabel->setText(UiText("table.columns", language));
    bwLabel->setText(UiText("table.borderWidth", language));
    cellwLabel->setText(UiText("table.cellWidth", language));
    colorselLabel->setText(UiText("table.colour", language));
    colorsel->setItemText(0, UiText("table.red", language));
    colorsel->setItemText(1, UiText("table.green", language));
    colorsel->setItemText(2, UiText("table.yellow", language));
    colorsel->setItemText(3, UiText("table.black", language));
    hint->setText(UiText("table.hint", language));
    OKBtn->setText(UiText("table.ok", language));
    CancelBtn->setText(UiText("table.cancel", language));
}

TableSettings Ttablef::settings() const
{
    TableSettings s;
    s.rows = rowc->value();
    s.columns = colc->value();
    s.borderWidth = bw->value();
    s.cellWidth = cellw->value();
    s.borderColour = colorsel->currentIndex();
    return s;
}

QTextTable* RunInsertTable(QWidget* parent, QTextEdit* edit, Ttablef* dialog, int language)
{
    if (!edit || edit->isReadOnly())
        return nullptr;
    std::unique_ptr<Ttablef> own;
    if (!dialog) {
        own = std::make_unique<Ttablef>(parent);
        dialog = own.get();
    }
    dialog->setLanguage(language);
    if (dialog->exec() != QDialog::Accepted)
        return nullptr;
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
        if (!Messages::input(parent, title, prompt, &value))
            return TableResult::NothingToDo;
        count = TableCountFromText(value);
    }
    const TableResult result = RunTableCommand(cursor, command, count);
    edit->setTextCursor(cursor);
    // A width the dialog would not take is refused aloud, not dropped in silence.
    if (result == TableResult::Refused && command == TableCommand::BorderSize)
        Messages::warning(parent, UiText("table.borderRange", language).arg(kMaxTableBorder));
    return result;
}

} // namespace qv
