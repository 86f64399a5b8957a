#pragma once

#include "editors/tablecommands.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace qv {

// The insert-table dialog: the new table's rows, columns, border width, cell width and border
// colour. OK accepts (the table is then built from settings()), Cancel rejects.
// Object name "Ttablef".
class InsertTableDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InsertTableDialog(QWidget* parent = nullptr);

    void setLanguage(int language);
    // What the fields hold now.
    TableSettings settings() const;

    // Controls by object name (the language table and the tests find them so):
    //   rowcLabel       rowsLabel
    //   rowc            rowsSpin
    //   colcLabel       columnsLabel
    //   colc            columnsSpin
    //   bwLabel         borderWidthLabel
    //   bw              borderWidthSpin
    //   cellwLabel      cellWidthLabel
    //   cellw           cellWidthSpin
    //   colorselLabel   borderColourLabel
    //   colorsel        borderColourList
    //   OKBtn           okButton
    //   CancelBtn       cancelButton
    QLabel* rowsLabel = nullptr;
    QSpinBox* rowsSpin = nullptr;
    QLabel* columnsLabel = nullptr;
    QSpinBox* columnsSpin = nullptr;
    QLabel* borderWidthLabel = nullptr;
    QSpinBox* borderWidthSpin = nullptr;
    QLabel* cellWidthLabel = nullptr;
    QSpinBox* cellWidthSpin = nullptr;
    QLabel* borderColourLabel = nullptr;
    QComboBox* borderColourList = nullptr;
    QLabel* hint = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

// The editor's "insert table" command: shows `dialog` (a dialog of its own when null) in
// `language`, and on OK inserts its table at the caret of `edit`. A table that cannot be inserted
// is reported with "插入表格失败!" and leaves the document as it was; a read-only editor is left
// alone. Returns the new table, or null.
QTextTable* RunInsertTable(QWidget* parent, QTextEdit* edit, InsertTableDialog* dialog, int language);

// One entry of the editor's table menu: asks for the split count or the border width where the
// command needs one (cancelled: nothing happens), then runs the command on the table at the
// caret of `edit` as one undo step. Nothing is asked or changed when the editor is read-only or
// the caret is not in a table.
TableResult RunTableCommand(QWidget* parent, QTextEdit* edit, TableCommand command, int language);

} // namespace qv
