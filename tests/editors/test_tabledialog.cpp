/*
 * Tests the table insertion dialog and the table commands that act on a QTextEdit. Each test
 * builds an editor or a dialog and queues answers for the modal dialog or the count prompts. It
 * then runs RunInsertTable or RunTableCommand and checks the document, the table format, the undo
 * stack and the message texts. Prompt answers are queued through Messages::setNextInput, and the
 * texts shown are drained with Messages::takeShown. The language-dependent tests run once for each
 * row that addLanguageRows supplies.
 */
#include "editors/nesting.h"
#include "editors/ui/tabledialog.h"
#include "store/uitext.h"
#include "support/languagerows.h"
#include "support/visibletexts.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>

using namespace qv;

namespace {

// Answers the next modal dialog: `fill` sets its fields, then OK (or Cancel) is pressed.
void answerDialog(InsertTableDialog* dialog, bool ok, const std::function<void(InsertTableDialog*)>& fill = {})
{
    // A zero-delay timer fires only once control reaches an event loop, such as the dialog's own
    // loop while it is open, so the fields are filled and a button clicked with the dialog
    // showing. Using the dialog as the timer's context drops the call if the dialog is destroyed
    // first.
    QTimer::singleShot(0, dialog, [=] {
        // The fill function is optional: an empty one leaves every field at the value the dialog
        // already holds.
        if (fill)
            fill(dialog);
        (ok ? dialog->okButton : dialog->cancelButton)->click();
    });
}

// An editor holding "x", then a 3 × 4 table with the caret in its second cell.
struct Editor
{
    QTextEdit edit;
    Editor()
    {
        // The "x" before the table gives the caret a spot outside the table, which the read-only
        // test moves to with QTextCursor::Start.
        QTextCursor c(edit.document());
        c.insertText(QStringLiteral("x"));
        QTextTable* t = InsertTable(c, {3, 4, 1, 60, 0}, 1).table;
        edit.setTextCursor(t->cellAt(0, 1).firstCursorPosition());
        // Clearing the undo stacks after setup lets a test show that a refused or read-only
        // command added no undo step of its own.
        edit.document()->clearUndoRedoStacks();
    }
    // Follows the caret, so this is null once the caret is no longer inside a table.
    QTextTable* table() const { return edit.textCursor().currentTable(); }
};

} // namespace

class TestTableDialog : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before each test function; takeShown drains texts left by earlier tests, so
    // each comparison sees only the current test's prompts.
    void init()
    {
        Messages::setSilent(true);
        Messages::takeShown();
    }
    // Supplies the language column that the test reads with QFETCH, one run per language row.
    void opensFittingInEachLanguage_data() { qvtest::addLanguageRows(); }
    void opensFittingInEachLanguage();
    void insertsWhatTheDialogSays();
    void reportsATableThatCannotBeInserted_data() { qvtest::addLanguageRows(); }
    void reportsATableThatCannotBeInserted();
    void commandsAskForTheirCount_data() { qvtest::addLanguageRows(); }
    void commandsAskForTheirCount();
    void readOnlyEditorsAndCaretsOutsideTablesAreLeftAlone();
};

void TestTableDialog::opensFittingInEachLanguage()
{
    QFETCH(int, language);
    InsertTableDialog d;
    d.setLanguage(language);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QStringList expected{
        UiText("table.title", language),       UiText("table.rows", language),      UiText("table.columns", language),
        UiText("table.borderWidth", language), UiText("table.cellWidth", language), UiText("table.colour", language),
        UiText("table.red", language),         UiText("table.black", language),     UiText("table.hint", language),
        UiText("table.ok", language),          UiText("table.cancel", language)};
    QStringList shown;
    for (const qvtest::ShownText& t : qvtest::VisibleTexts::Of(&d))
        shown << t.text;
    for (const QString& text : expected) {
        // An expected text that still begins with its "table." key fails here, so a language
        // without an entry cannot pass the shown check by matching the raw key.
        QVERIFY2(!text.startsWith(QStringLiteral("table.")), qPrintable(text));
        QVERIFY2(shown.contains(text), qPrintable(text + QStringLiteral(" is not shown")));
    }
    // For language 1, three texts are also pinned to their exact wording.
    if (language == 1) {
        QCOMPARE(d.windowTitle(), QStringLiteral("插入表格"));
        QCOMPARE(d.hint->text(), QStringLiteral("提示:将边宽设置为0可以隐藏表格边框,方便排版"));
        QCOMPARE(d.okButton->text(), QStringLiteral("确定"));
    }
    // Every control lies inside the dialog and is as large as its text needs.
    for (QWidget* c : d.findChildren<QWidget*>()) {
        // Qt's own internal children, such as a spin box's line edit, carry names beginning with
        // "qt_", so names starting with 'q' are skipped, together with unnamed and hidden widgets.
        if (c->objectName().isEmpty() || !c->isVisibleTo(&d) || c->objectName().startsWith(u'q'))
            continue;
        const QRect at(c->mapTo(&d, QPoint()), c->size());
        QVERIFY2(d.rect().contains(at), qPrintable(c->objectName() + QStringLiteral(" lies outside")));
        // Labels and buttons must reach their full size hint, while other controls need only their
        // minimum size hint.
        const QSize need =
            qobject_cast<QLabel*>(c) || qobject_cast<QPushButton*>(c) ? c->sizeHint() : c->minimumSizeHint();
        QVERIFY2(c->width() >= need.width(), qPrintable(c->objectName() + QStringLiteral(" is cut short")));
        // A word-wrapped label's height depends on its width, so only its width is checked here;
        // its height is checked against heightForWidth below.
        if (!(qobject_cast<QLabel*>(c) && static_cast<QLabel*>(c)->wordWrap()))
            QVERIFY2(c->height() >= need.height(), qPrintable(c->objectName() + QStringLiteral(" is cut short")));
    }
    QVERIFY(d.hint->height() >= d.hint->heightForWidth(d.hint->width()));

    // The fields start at the defaults and show thousands separators.
    const TableSettings s = d.settings();
    QCOMPARE(s.rows, 2);
    QCOMPARE(s.columns, 4);
    QCOMPARE(s.borderWidth, 1);
    QCOMPARE(s.cellWidth, 60);
    QCOMPARE(s.borderColour, 0);
    // The border colour list holds four entries.
    QCOMPARE(d.borderColourList->count(), 4);
    d.cellWidthSpin->setValue(1000);
    // The spin box formats with its own locale, so 1000 shows a group separator, for example
    // "1,000", which is 5 characters and passes the length check below.
    QCOMPARE(d.cellWidthSpin->text(), d.cellWidthSpin->locale().toString(1000));
    QVERIFY(d.cellWidthSpin->text().size() > 4);
    // 1000 is also the maximum, so setValue(1000) above was not clamped.
    QCOMPARE(d.cellWidthSpin->maximum(), 1000);
    QCOMPARE(d.rowsSpin->maximum(), 100);
    QCOMPARE(d.borderWidthSpin->minimum(), 0);
    QCOMPARE(d.borderWidthSpin->maximum(), 20);
}

void TestTableDialog::insertsWhatTheDialogSays()
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("ab"));
    QTextCursor c = edit.textCursor();
    c.setPosition(1);
    edit.setTextCursor(c);
    InsertTableDialog dialog;
    // Cancel discards the rows change: RunInsertTable returns null and the text stays "ab".
    answerDialog(&dialog, false, [](InsertTableDialog* d) { d->rowsSpin->setValue(5); });
    QVERIFY(!RunInsertTable(&edit, &edit, &dialog, 1));
    QCOMPARE(edit.toPlainText(), QStringLiteral("ab"));

    answerDialog(&dialog, true, [](InsertTableDialog* d) {
        d->rowsSpin->setValue(3);
        d->columnsSpin->setValue(2);
        d->borderWidthSpin->setValue(2);
        d->cellWidthSpin->setValue(90);
        d->borderColourList->setCurrentIndex(2);
    });
    // Language 3 is passed here, and the window title check below expects the English title.
    QTextTable* t = RunInsertTable(&edit, &edit, &dialog, 3);
    QVERIFY(t);
    QCOMPARE(edit.textCursor().currentTable(), t);
    QCOMPARE(t->rows(), 3);
    QCOMPARE(t->columns(), 2);
    // The border width is stored negated in cellSpacing: width 2 gives -2.0, and width 4 gives
    // -4.0 in the command test.
    QCOMPARE(t->format().cellSpacing(), -2.0);
    QCOMPARE(t->format().columnWidthConstraints().value(1), QTextLength(QTextLength::FixedLength, 90));
    // Colour index 2 shows up as rgb 255, 255, 0 on the right border brush of the last cell, at
    // row 2, column 1.
    QCOMPARE(t->cellAt(2, 1).format().toTableCellFormat().rightBorderBrush().color(), QColor(255, 255, 0));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Insert Table"));
    QVERIFY(Messages::takeShown().isEmpty());
    // A single undo removes the whole table, so the insertion forms one undo step.
    edit.document()->undo();
    QCOMPARE(edit.toPlainText(), QStringLiteral("ab"));
}

void TestTableDialog::reportsATableThatCannotBeInserted()
{
    QFETCH(int, language);
    QTextEdit edit;
    QTextCursor c = edit.textCursor();
    // Each pass inserts a 1 × 1 table and moves the cursor into its only cell, leaving the caret
    // kMaxTableNesting levels deep.
    for (int level = 0; level < kMaxTableNesting; ++level)
        c = InsertTable(c, {1, 1, 1, 60, 0}, 1).table->cellAt(0, 0).firstCursorPosition();
    edit.setTextCursor(c);
    edit.document()->clearUndoRedoStacks();
    InsertTableDialog dialog;
    answerDialog(&dialog, true);
    // Inserting one more level would pass the limit: the call returns null and shows exactly the
    // insertFailed text.
    QVERIFY(!RunInsertTable(&edit, &edit, &dialog, language));
    QCOMPARE(Messages::takeShown(), QStringList{UiText("table.insertFailed", language)});
    QCOMPARE(TableNesting(*edit.document()), kMaxTableNesting);
    // The undo stack was cleared after the setup, so this shows the failed insertion left no undo
    // step.
    QVERIFY(!edit.document()->isUndoAvailable());
}

void TestTableDialog::commandsAskForTheirCount()
{
    QFETCH(int, language);
    Editor e;
    // Split into columns: asked for with "列数量:", default 2.
    Messages::setNextInput(QStringLiteral("3"));
    // The answer 3 splits the caret's column into three, so the 4 columns become 4 - 1 + 3 = 6.
    QCOMPARE(RunTableCommand(&e.edit, &e.edit, TableCommand::SplitIntoColumns, language), TableResult::Done);
    QCOMPARE(Messages::takeShown(), QStringList{UiText("table.splitColumnsPrompt", language)});
    QCOMPARE(e.table()->columns(), 6);
    // Split into rows; a count that is no number splits nothing.
    Messages::setNextInput(QStringLiteral("zwei"));
    // "zwei" does not parse as a count, so the command is refused and the table keeps its 3 rows.
    QCOMPARE(RunTableCommand(&e.edit, &e.edit, TableCommand::SplitIntoRows, language), TableResult::Refused);
    QCOMPARE(Messages::takeShown(), QStringList{UiText("table.splitRowsPrompt", language)});
    QCOMPARE(e.table()->rows(), 3);
    // Border size; cancelled, then given.
    Messages::setNextInput(QString(), false);
    QCOMPARE(RunTableCommand(&e.edit, &e.edit, TableCommand::BorderSize, language), TableResult::NothingToDo);
    QCOMPARE(e.table()->format().cellSpacing(), -1.0);
    Messages::setNextInput(QStringLiteral("4"));
    QCOMPARE(RunTableCommand(&e.edit, &e.edit, TableCommand::BorderSize, language), TableResult::Done);
    QCOMPARE(e.table()->format().cellSpacing(), -4.0);
    // Each BorderSize run asks once, so the cancelled run and the answered run leave two prompts.
    QCOMPARE(Messages::takeShown(),
             (QStringList{UiText("table.borderPrompt", language), UiText("table.borderPrompt", language)}));
    if (language == 1)
        QCOMPARE(UiText("table.borderPrompt", language), QStringLiteral("边框宽度:"));
    // A width the table dialog does not accept is refused with a word, and the lines stay.
    for (const QString& typed : {QStringLiteral("21"), QStringLiteral("-1")}) {
        Messages::setNextInput(typed);
        QCOMPARE(RunTableCommand(&e.edit, &e.edit, TableCommand::BorderSize, language), TableResult::Refused);
        QCOMPARE(Messages::takeShown(),
                 (QStringList{UiText("table.borderPrompt", language), UiText("table.borderRange", language).arg(20)}));
        QCOMPARE(e.table()->format().cellSpacing(), -4.0);
    }
    if (language == 1)
        QCOMPARE(UiText("table.borderRange", 1).arg(20), QStringLiteral("边框宽度须在 0 到 20 之间。"));
    // Commands without a count ask nothing; deleting every row leaves no table behind.
    QTextCursor all = e.table()->cellAt(0, 0).firstCursorPosition();
    // The selection runs from the first cell of row 0 to the first cell of row 2, covering all
    // three rows.
    all.setPosition(e.table()->cellAt(2, 0).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    e.edit.setTextCursor(all);
    // Deleting every row removes the table itself, which gives TableDeleted, leaves only "x" and
    // marks the document modified.
    QCOMPARE(RunTableCommand(&e.edit, &e.edit, TableCommand::DeleteRows, language), TableResult::TableDeleted);
    QVERIFY(Messages::takeShown().isEmpty());
    QCOMPARE(e.edit.toPlainText(), QStringLiteral("x"));
    QVERIFY(e.edit.document()->isModified());
}

void TestTableDialog::readOnlyEditorsAndCaretsOutsideTablesAreLeftAlone()
{
    Editor e;
    const QString html = e.edit.toHtml();
    e.edit.setReadOnly(true);
    InsertTableDialog dialog;
    // A read-only editor is refused before the dialog is ever shown.
    QVERIFY(!RunInsertTable(&e.edit, &e.edit, &dialog, 1));
    QVERIFY(!dialog.isVisible());
    // Every command tag from 1 to kTableCommandCount is tried, and each one leaves a read-only
    // editor untouched.
    for (int tag = 1; tag <= kTableCommandCount; ++tag)
        QCOMPARE(RunTableCommand(&e.edit, &e.edit, TableCommand(tag), 1), TableResult::NothingToDo);
    e.edit.setReadOnly(false);
    // The caret moves to the start of the document, before the table, so every command reports
    // NotInTable.
    e.edit.moveCursor(QTextCursor::Start);
    for (int tag = 1; tag <= kTableCommandCount; ++tag)
        QCOMPARE(RunTableCommand(&e.edit, &e.edit, TableCommand(tag), 1), TableResult::NotInTable);
    QVERIFY(Messages::takeShown().isEmpty()); // no count asked for
    // The HTML and the empty undo stack together prove that neither loop changed the document.
    QCOMPARE(e.edit.toHtml(), html);
    QVERIFY(!e.edit.document()->isUndoAvailable());
}

QTEST_MAIN(TestTableDialog)
#include "test_tabledialog.moc"
