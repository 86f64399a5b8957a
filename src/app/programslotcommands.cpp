/*
 * Builds the program numbering and deletion dialogs once and ties them to the main window's tree
 * and editors. Each command resolves the selected program, with a page node standing for its
 * parent program. It prepares the matching dialog and shows it without blocking. The dialogs'
 * signals flow back into the tree (caption, page nodes, sent marks, node removal) and into any
 * editor open on that program. Both dialogs follow the main window's language changes.
 */
#include "programslotcommands.h"
#include "actionnames.h"

#include "admin/ui/programslots.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "editors/ui/imageeditor.h"
#include "editors/ui/richeditor.h"
#include "editors/ui/texteditor.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"

#include <QAction>
#include <QTreeWidget>

namespace qv {

namespace {

// The program a command on the selected node acts on: the program itself, or the program a page
// node belongs to.
int SelectedProgram(const MainWindow& main)
{
    QTreeWidgetItem* node = main.cardTree->currentItem();
    // The current item can be unselected, for instance after the selection was cleared. Then no
    // command acts.
    if (!node || !node->isSelected())
        return -1;
    if (MainWindow::nodeKind(node) == MainWindow::PageNode)
        node = node->parent();
    // Card nodes and anything else give -1, which the commands treat as "do nothing".
    return MainWindow::nodeKind(node) == MainWindow::ProgramNode ? MainWindow::nodeId(node) : -1;
}

void ShowNumberInEditor(QWidget* editor, int item)
{
    // Each editor kind has its own showNumber. A window of any other kind is left as it is.
    if (auto* text = qobject_cast<TextProgramWindow*>(editor))
        text->showNumber(item);
    else if (auto* rich = qobject_cast<RichProgramWindow*>(editor))
        rich->showNumber(item);
    else if (auto* image = qobject_cast<ImageProgramWindow*>(editor))
        image->showNumber(item);
}

void CloseEditorOfDeleted(QWidget* editor)
{
    if (auto* text = qobject_cast<TextProgramWindow*>(editor))
        text->programDeleted();
    else if (auto* rich = qobject_cast<RichProgramWindow*>(editor))
        rich->programDeleted();
    else if (auto* image = qobject_cast<ImageProgramWindow*>(editor))
        image->programDeleted();
    else
        editor->close();
}

void Present(QDialog* dialog)
{
    // show() does not block. raise and activateWindow bring an already open dialog in front of the
    // main window again.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

void WireProgramSlots(AppServices& services)
{
    MainWindow& main = services.main();
    ProjectStore* store = main.store();
    auto* numberDialog = new ProgramNumberDialog(store, services.link(), main.language(), &main);
    main.adoptForm(numberDialog);
    auto* deleteDialog = new ProgramDeletionDialog(store, services.link(), main.language(), &main);
    main.adoptForm(deleteDialog);
    QObject::connect(&main, &MainWindow::languageChanged, numberDialog, &ProgramNumberDialog::setLanguage);
    QObject::connect(&main, &MainWindow::languageChanged, deleteDialog, &ProgramDeletionDialog::setLanguage);

    QObject::connect(numberDialog, &ProgramNumberDialog::renumbered, &main, [&main, store](int programId) {
        const std::optional<ProgramRow> row = store->program(programId);
        // The program may have gone from the store by the time the signal arrives; then nothing is
        // updated.
        if (!row)
            return;
        // The caption and the page nodes in the words of the current language.
        main.showProgramNode(row->cardId, programId, row->name, row->item, row->frame, row->filetype);
        if (QWidget* editor = main.FindEditorWindow(programId))
            ShowNumberInEditor(editor, row->item);
    });
    // A deletion from the card makes the store forget those slots, whatever the card answered.
    QObject::connect(numberDialog, &ProgramNumberDialog::deletionFinished, &main, [&main] { main.refreshSentMarks(); });
    // Both dialogs can delete slots on the card, so both refresh the marks of the whole tree.
    QObject::connect(deleteDialog, &ProgramDeletionDialog::deletionFinished, &main, [&main] { main.refreshSentMarks(); });
    QObject::connect(deleteDialog, &ProgramDeletionDialog::removedFromProject, &main, [&main](int programId) {
        // Deleting a QTreeWidgetItem takes it out of its tree. When no node is found the pointer
        // is null and delete does nothing.
        delete main.FindProgramNode(programId);
        if (QWidget* editor = main.FindEditorWindow(programId))
            CloseEditorOfDeleted(editor);
    });

    if (QAction* setNumberCommand = main.command(action::SetNumber)) {
        QObject::connect(setNumberCommand, &QAction::triggered, numberDialog, [&main, numberDialog] {
            const int programId = SelectedProgram(main);
            if (programId < 0)
                return;
            // Fill fails when it cannot load the program; the operator is told and the dialog
            // stays hidden.
            if (!numberDialog->Fill(programId)) {
                Messages::information(&main, UiText("number.missing", main.language()));
                return;
            }
            Present(numberDialog);
        });
        setNumberCommand->setEnabled(true);
    }
    if (QAction* deleteProgramCommand = main.command(action::DeleteProgram)) {
        QObject::connect(deleteProgramCommand, &QAction::triggered, deleteDialog, [&main, deleteDialog] {
            const int programId = SelectedProgram(main);
            if (programId < 0)
                return;
            // setProgram has no result to check, so the deletion dialog always opens for a
            // resolved program.
            deleteDialog->setProgram(programId);
            Present(deleteDialog);
        });
        deleteProgramCommand->setEnabled(true);
    }
}

} // namespace qv
