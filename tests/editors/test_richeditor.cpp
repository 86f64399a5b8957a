// The rich-text editor as the operator uses it: opened from the main window, formatting the
// selection and following the caret, saving into the card's slots, loading programs and files,
// inserting pictures.
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "editors/documentformat.h"
#include "editors/pagelayout.h"
#include "editors/tablecommands.h"
#include "editors/ui/richeditor.h"
#include "encode/programstream.h"
#include "support/storedigest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>
#include <QToolButton>

using namespace qv;
using qvtest::MainFixture;

namespace {

struct RichFixture : MainFixture
{
    int card = -1;

    explicit RichFixture(int language = 1) : MainFixture(language)
    {
        // The 64 and 16 give the card's size in LEDs: pictures() expects an image scaled to 64
        // wide, and firstSaveOnAnEmptyCardAndReopening counts on pages of 16 rows.
        card = qvtest::addCard(store(), QStringLiteral("站台"), 64, 16);
    }
    // Returns the shown main window, which the tests use to reach commands, the tree and the
    // editor windows.
    MainWindow& start() { return showWithServices(1); }
    // A new rich-text program for the card, as "超文本" opens it.
    RichProgramWindow* newEditor()
    {
        // The card's node must be selected first, or the command has no card to open a program
        // for.
        select(main->FindCardNode(card));
        trigger("BtnViewIcons");
        // The editor is found as the active MDI subwindow's widget, so it must be the window the
        // command just opened.
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        auto* editor = sub ? qobject_cast<RichProgramWindow*>(sub->widget()) : nullptr;
        // qFatal ends the whole run, so the tests can use the returned editor without a null
        // check.
        if (!editor)
            qFatal("no rich-text editor opened");
        return editor;
    }
    static void type(RichProgramWindow* editor, const QString& text)
    {
        // Focus is set first so the commit reaches the edit as if typed there.
        editor->documentEdit->setFocus();
        // The whole string goes in as one input-method commit, so text with no key of its own,
        // such as these Chinese characters, is inserted as typed and marks the program modified; a
        // "\n" in it starts a new paragraph.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(editor->documentEdit, &commit);
    }
    static void selectAll(RichProgramWindow* editor)
    {
        QTextCursor c = editor->documentEdit->textCursor();
        c.select(QTextCursor::Document);
        editor->documentEdit->setTextCursor(c);
    }
    // setPosition without KeepAnchor drops any selection, and handing the cursor back with
    // setTextCursor is what moves the editor's caret. The formatting test relies on this to make
    // the controls show the style at that place.
    static void caretAt(RichProgramWindow* editor, int position)
    {
        QTextCursor c = editor->documentEdit->textCursor();
        c.setPosition(position);
        editor->documentEdit->setTextCursor(c);
    }
    // Returns the first item whose data string starts with the given effect code, or -1 if no item
    // does. For example, 'f' gives the index of the entry that turns on single-line text.
    static int codeIndex(QComboBox* box, QChar code)
    {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i).toString().startsWith(code))
                return i;
        return -1;
    }
};

// The mark that ends a window title while its program holds unsaved changes.
QString mark()
{
    return QStringLiteral("※");
}

} // namespace

class TestRichEditor : public QObject
{
    Q_OBJECT
private slots:
    void opensFromTheMainWindow();
    void formattingAppliesToTheSelectionAndFollowsTheCaret();
    void firstSaveOnAnEmptyCardAndReopening();
    void entryEffectFDecidesSingleLine();
    void documentFiles();
    void documentFilesNeverReplaceTheStore();
    void pictures();
    void tabStepsBetweenTableCells();
    void tableMenuGivesTheKeyboardBack();
};

// A new program opens with its defaults and an unchanged state. Its table menu is built and works
// as one undo step, and the information button shows one message.
void TestRichEditor::opensFromTheMainWindow()
{
    RichFixture fx;
    MainWindow& w = fx.start();
    // The command is enabled because the fixture has added a card.
    QAction* command = w.command(QStringLiteral("BtnViewIcons"));
    QVERIFY(command->isEnabled());
    RichProgramWindow* e = fx.newEditor();
    // A program that has never been saved is titled card name, "->" and program name, and has id
    // -1.
    QCOMPARE(e->windowTitle(), QStringLiteral("站台->RTF"));
    QCOMPARE(e->programId(), -1);
    QCOMPARE(e->nameEdit->text(), QStringLiteral("RTF"));
    // Defaults of a new program.
    QCOMPARE(e->colourList->currentText(), QStringLiteral("红"));
    QCOMPARE(e->verticalAlignList->currentIndex(), 1);
    QCOMPARE(e->exitEffectList->currentIndex(), 1);
    QCOMPARE(e->lineSpacingList->currentText(), QStringLiteral("100%"));
    QCOMPARE(e->fontFamilyList->currentText(), QStringLiteral("宋体"));
    QCOMPARE(e->fontSizeSpin->value(), 12);
    QCOMPARE(e->thresholdSpin->value(), 30);
    QCOMPARE(e->findChild<QLabel*>(QStringLiteral("RzLabel6"))->text(), QStringLiteral("清屏方式"));
    QVERIFY(!e->isModified());
    // Entry effects the page stream cannot show are not offered.
    for (QChar code : {u'r', u's', u'z', u'\\'})
        QCOMPARE(RichFixture::codeIndex(e->entryEffectList, code), -1);
    QVERIFY(e->entryEffectList->count() > 5);
    // The table menu: insertion and the twenty commands, captioned from the editor's rows.
    QVERIFY(e->tableButton->isEnabled() && e->insertTableAction->isEnabled());
    // Indexes 6 and 19 are checked by caption below; index 6 is the merge command the later steps
    // trigger.
    QCOMPARE(e->tableCommands.size(), 20);
    for (QAction* a : e->tableCommands)
        QVERIFY(a && !a->text().isEmpty());
    QCOMPARE(e->tableCommands[6]->text(), QStringLiteral("合并单元格"));
    QCOMPARE(e->tableCommands[19]->text(), QStringLiteral("边框大小"));
    QCOMPARE(e->findChild<QMenu*>(QStringLiteral("TableMenu57"))->title(), QStringLiteral("边框颜色"));
    // The menu with this object name exists, but its entry in the table menu is hidden.
    QVERIFY(!e->findChild<QMenu*>(QStringLiteral("TableMenu53"))->menuAction()->isVisible());
    {
        // A command from the menu acts on the table at the caret as one undo step.
        QTextCursor at(e->documentEdit->document());
        at.movePosition(QTextCursor::End);
        // TableSettings is read as rows, columns, border width, cell width and colour index. The
        // last argument picks the language of any failure message. The table is inserted at the
        // end of the document.
        QTextTable* table = qv::InsertTable(at, qv::TableSettings{2, 2, 1, 30, 0}, 1).table;
        QVERIFY(table);
        // Anchor in cell (0,0) and position in cell (0,1) select both cells of the first row,
        // which the merge joins into one cell spanning 2 columns.
        QTextCursor cells = table->cellAt(0, 0).firstCursorPosition();
        cells.setPosition(table->cellAt(0, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
        e->documentEdit->setTextCursor(cells);
        e->tableCommands[6]->trigger();
        QCOMPARE(table->cellAt(0, 0).columnSpan(), 2);
        // A single undo brings back a span of 1, which shows the merge was recorded as one step.
        e->documentEdit->document()->undo();
        QCOMPARE(table->cellAt(0, 0).columnSpan(), 1);
    }
    // The hidden note on borders.
    e->informationButton->click();
    // takeShown returns and clears the messages collected so far; there is exactly one.
    const QStringList shown = Messages::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().startsWith(QStringLiteral("部分显示方式暂不支持边框")));
    // Three line breaks mean the note has four lines.
    QCOMPARE(shown.first().count(u'\n'), 3);
}

// Formatting controls act on the selection and nothing else. Moving the caret makes the controls
// show the style found there without writing it anywhere.
void TestRichEditor::formattingAppliesToTheSelectionAndFollowsTheCaret()
{
    RichFixture fx;
    fx.start();
    RichProgramWindow* e = fx.newEditor();
    RichFixture::type(e, QStringLiteral("欢迎光临"));
    // Typing marks the program modified, and the title gains the mark.
    QVERIFY(e->isModified());
    QVERIFY(e->windowTitle().endsWith(mark()));

    // The first two characters bold, green, 20 points, spaced by 3, centred at 150 %.
    QTextCursor c = e->documentEdit->textCursor();
    // Positions 0 to 2 select the first two characters.
    c.setPosition(0);
    c.setPosition(2, QTextCursor::KeepAnchor);
    e->documentEdit->setTextCursor(c);
    e->boldButton->click();
    // Index 1 of the colour list is green (0,255,0) and index 0 is red, the default.
    e->colourList->setCurrentIndex(1);
    e->fontSizeSpin->setValue(20);
    e->letterSpacingSpin->setValue(3);
    e->alignCentreButton->click();
    // setCurrentIndex does not emit activated, which Qt sends only for a choice the user makes, so
    // the test emits it to act as the operator would.
    e->lineSpacingList->setCurrentIndex(e->lineSpacingList->findData(150));
    emit e->lineSpacingList->activated(e->lineSpacingList->currentIndex());

    QTextDocument* doc = e->documentEdit->document();
    // formatAt(p) puts the caret at p + 1, and the char format there is that of the character just
    // before it. So formatAt(0) reads the first character and formatAt(3) the fourth.
    auto formatAt = [doc](int position) {
        QTextCursor at(doc);
        at.setPosition(position + 1);
        return at.charFormat(); // the format of the character before the caret
    };
    QCOMPARE(formatAt(0).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(1).foreground().color(), QColor(0, 255, 0));
    QCOMPARE(formatAt(1).fontPointSize(), 20.0);
    QCOMPARE(formatAt(1).fontLetterSpacing(), 3.0);
    // The rest is untouched.
    QCOMPARE(formatAt(3).fontWeight(), int(QFont::Normal));
    QCOMPARE(formatAt(3).foreground().color(), QColor(255, 0, 0));
    QCOMPARE(formatAt(3).fontPointSize(), 12.0);
    const QTextBlockFormat block = doc->begin().blockFormat();
    // Only the horizontal bits are compared, since the block may also carry a vertical flag.
    QCOMPARE(block.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // 150 with ProportionalHeight means 150 % of the normal line height.
    QCOMPARE(block.lineHeight(), 150.0);
    QCOMPARE(block.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));

    // The caret in the plain part: the controls show its style, and showing it changes nothing.
    RichFixture::caretAt(e, 4);
    QVERIFY(!e->boldButton->isChecked());
    QCOMPARE(e->colourList->currentIndex(), 0);
    QCOMPARE(e->fontSizeSpin->value(), 12);
    QCOMPARE(e->letterSpacingSpin->value(), 0);
    QVERIFY(e->alignCentreButton->isChecked());
    QCOMPARE(e->lineSpacingList->currentData().toInt(), 150);
    // Showing the plain style in the controls did not change the formatted characters: character 1
    // is still green.
    QCOMPARE(formatAt(1).foreground().color(), QColor(0, 255, 0));
    // Back in the formatted part.
    RichFixture::caretAt(e, 1);
    QVERIFY(e->boldButton->isChecked());
    QCOMPARE(e->colourList->currentIndex(), 1);
    QCOMPARE(e->fontSizeSpin->value(), 20);
    QCOMPARE(e->letterSpacingSpin->value(), 3);

    // Text in a colour of none of the three shows as red, and stays its own colour.
    QTextCursor blue(doc);
    blue.movePosition(QTextCursor::End);
    QTextCharFormat other;
    other.setForeground(QColor(0, 0, 255));
    blue.insertText(QStringLiteral("蓝"), other);
    // Passing position 2 first, where the list shows green, means the index 0 seen at 5 comes from
    // the blue character.
    RichFixture::caretAt(e, 2);
    RichFixture::caretAt(e, 5);
    QCOMPARE(e->colourList->currentIndex(), 0);
    // The list falls back to index 0, but the blue character keeps its blue.
    QCOMPARE(formatAt(4).foreground().color(), QColor(0, 0, 255));

    // Ctrl+B, Ctrl+I and Ctrl+U toggle the selection's style.
    c = e->documentEdit->textCursor();
    // Positions 2 to 4 select characters 2 and 3, which are not yet bold, italic or underlined.
    c.setPosition(2);
    c.setPosition(4, QTextCursor::KeepAnchor);
    e->documentEdit->setTextCursor(c);
    QTest::keyClick(e->documentEdit, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(e->documentEdit, Qt::Key_U, Qt::ControlModifier);
    QTest::keyClick(e->documentEdit, Qt::Key_B, Qt::ControlModifier);
    QVERIFY(formatAt(3).fontItalic());
    QVERIFY(formatAt(3).fontUnderline());
    QCOMPARE(formatAt(3).fontWeight(), int(QFont::Bold));
    // Character 4, the blue one, lies outside the selection and stays unchanged.
    QVERIFY(!formatAt(4).fontItalic());
}

// The first save puts the program in slot 0 of the empty card and records the page count.
// Reopening it from the tree brings back every stored value with nothing modified.
void TestRichEditor::firstSaveOnAnEmptyCardAndReopening()
{
    RichFixture fx;
    MainWindow& w = fx.start();
    RichProgramWindow* e = fx.newEditor();
    // Enough lines for several 16-row pages.
    RichFixture::type(e, QStringLiteral("第一行\n第二行\n第三行\n第四行"));
    e->lastPageStaySpin->setValue(9);
    e->thresholdSpin->setValue(60);
    // A negative bottom margin is accepted and is stored as given.
    e->bottomMarginSpin->setValue(-3);
    // Ctrl+S saves into the card's store.
    QTest::keyClick(e->documentEdit, Qt::Key_S, Qt::ControlModifier);

    const QList<ProgramRow> rows = fx.store().programsOfCard(fx.card);
    QCOMPARE(rows.size(), 1);
    const ProgramRow& row = rows.first();
    // On a card with no programs the new program takes slot 0.
    QCOMPARE(row.item, 0);
    QCOMPARE(row.type, int(RichTextProgram));
    QCOMPARE(row.filetype, int(PagesFile));
    QCOMPARE(row.name, QStringLiteral("RTF"));
    QCOMPARE(row.lastPageStay, 9);
    QCOMPARE(row.threshold, 60);
    QCOMPARE(row.marginBottom, -3);
    QCOMPARE(row.valign, 1);
    // The page count is the one page layout's, as the stream will lay the row out.
    QTextDocument stored;
    QString error;
    QVERIFY(LoadDocument(row.content, &stored, &error));
    QCOMPARE(stored.toPlainText(), e->documentEdit->toPlainText());
    const auto card = ReadCardGeometry(fx.store(), fx.card);
    QVERIFY(card);
    // Counting the pages of the stored document with the row's own settings and the card's
    // geometry shows that frame holds that count.
    const int pages = CountPages(stored, PageSettingsFor(row, *card));
    QVERIFY(pages >= 2);
    QCOMPARE(row.frame, pages);

    QCOMPARE(e->programId(), row.id);
    QCOMPARE(e->numberLabel->text(), QStringLiteral("0"));
    // After the save the title has a space after "->", unlike the title of the unsaved program.
    QCOMPARE(e->windowTitle(), QStringLiteral("站台-> RTF"));
    QVERIFY(!e->isModified());
    // The tree holds a node for the new program by its id.
    QTreeWidgetItem* node = w.FindProgramNode(row.id);
    QVERIFY(node);
    // The new program is selected and shown; its pages are made when it is opened up.
    QCOMPARE(w.selectedProgramId(), row.id);
    // Child nodes for the pages exist only once the node has been expanded, one per page.
    node->setExpanded(true);
    QCOMPARE(node->childCount(), pages);
    // The node text starts with the name followed by the slot in brackets.
    QVERIFY(node->text(0).startsWith(QStringLiteral("RTF[0]")));

    // Reopened from the tree: everything as stored, nothing modified, no mark.
    e->parentWidget()->close();
    QVERIFY(!w.FindEditorWindow(row.id));
    // Double-clicking the program node opens a new editor on the stored row.
    fx.doubleClick(node);
    auto* again = qobject_cast<RichProgramWindow*>(w.FindEditorWindow(row.id));
    QVERIFY(again);
    QCOMPARE(again->documentEdit->toPlainText(), stored.toPlainText());
    QCOMPARE(again->lastPageStaySpin->value(), 9);
    QCOMPARE(again->thresholdSpin->value(), 60);
    QCOMPARE(again->bottomMarginSpin->value(), -3);
    QCOMPARE(again->pageCount(), pages);
    QVERIFY(!again->isModified());
    QCOMPARE(again->windowTitle(), QStringLiteral("站台-> RTF"));

    // The speed counts as a change without the mark; the close prompt then saves it.
    again->speedSpin->setValue(7);
    QVERIFY(again->isModified());
    QVERIFY(!again->windowTitle().contains(mark()));
    // The prompt shown on close is answered Yes, so closing saves, and the stored speed becomes 7.
    Messages::setNextAnswer(QMessageBox::Yes);
    again->parentWidget()->close();
    QCOMPARE(fx.store().program(row.id)->speed, 7);
}

// Choosing effect 'f' turns single-line on, and any other effect turns it off, on a new program. A
// stored program loads with its own flag whatever its effect.
void TestRichEditor::entryEffectFDecidesSingleLine()
{
    RichFixture fx;
    MainWindow& w = fx.start();
    RichProgramWindow* e = fx.newEditor();
    const int f = RichFixture::codeIndex(e->entryEffectList, u'f');
    QVERIFY(f >= 0);
    e->entryEffectList->setCurrentIndex(f);
    // Single-line also sets nonBreakableLines on the first paragraph's block format.
    QVERIFY(e->singleLineCheck->isChecked());
    QVERIFY(e->documentEdit->document()->begin().blockFormat().nonBreakableLines());
    // Picks an index other than f's, so the choice is a real change.
    e->entryEffectList->setCurrentIndex(f == 0 ? 1 : 0);
    QVERIFY(!e->singleLineCheck->isChecked());
    QVERIFY(!e->documentEdit->document()->begin().blockFormat().nonBreakableLines());

    // A stored program keeps its own flag, whatever its effect.
    ProgramRow row;
    row.name = QStringLiteral("单行");
    row.cardId = fx.card;
    row.item = 5;
    row.frame = 1;
    row.type = RichTextProgram;
    row.filetype = PagesFile;
    // Effect '0' is not 'f', yet the stored flag below is true, so the editor must keep the stored
    // flag.
    row.entryEffect = '0';
    row.singleLine = true;
    row.threshold = 30;
    row.valign = 2;
    row.speed = 3;
    // The row goes straight into the store, and BuildTree is needed so the tree shows a node for
    // it.
    const int id = fx.store().insertProgram(row, ProgramColumns::RichText);
    w.BuildTree();
    fx.doubleClick(w.FindProgramNode(id));
    auto* loaded = qobject_cast<RichProgramWindow*>(w.FindEditorWindow(id));
    QVERIFY(loaded);
    QVERIFY(loaded->singleLineCheck->isChecked());
    QCOMPARE(loaded->verticalAlignList->currentIndex(), 2);
    // The number label shows the stored slot, 5.
    QCOMPARE(loaded->numberLabel->text(), QStringLiteral("5"));
    // Loading a stored program does not count as a change.
    QVERIFY(!loaded->isModified());
    QVERIFY(!loaded->windowTitle().contains(mark()));
}

// A document saved to a file gets ".rtf" added. Loading a file the editor did not write, or one
// cut short, shows a message naming it and keeps the open text. Loading the saved file replaces
// the text and counts as a change.
void TestRichEditor::documentFiles()
{
    RichFixture fx;
    fx.start();
    RichProgramWindow* e = fx.newEditor();
    RichFixture::type(e, QStringLiteral("保存的内容"));
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("doc"));
    // setNextFileName answers the next file dialog with this path.
    Messages::setNextFileName(saved);
    e->saveFileButton->click();
    QVERIFY(QFile::exists(saved + QStringLiteral(".rtf")));

    RichProgramWindow* other = fx.newEditor();
    RichFixture::type(other, QStringLiteral("原文"));
    // Not one of ours, and one of ours cut short: a message each, the open document kept.
    const QString foreign = dir.filePath(QStringLiteral("foreign.rtf"));
    const QString cut = dir.filePath(QStringLiteral("cut.rtf"));
    {
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A minimal RTF document that the editor did not write.
        f.write("{\\rtf1\\ansi hello}");
        QFile whole(saved + QStringLiteral(".rtf"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile c(cut);
        QVERIFY(c.open(QIODevice::WriteOnly));
        // The saved file with its last 7 bytes cut off.
        c.write(whole.readAll().chopped(7));
    }
    for (const QString& path : {foreign, cut}) {
        // Earlier messages are cleared, so each path is checked for its own message alone.
        Messages::takeShown();
        Messages::setNextFileName(path);
        other->loadButton->click();
        const QStringList shown = Messages::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QFileInfo(path).fileName()), qPrintable(shown.first()));
        QCOMPARE(other->documentEdit->toPlainText(), QStringLiteral("原文"));
    }
    // Ours: the document replaced, and a change of the program.
    Messages::setNextFileName(saved + QStringLiteral(".rtf"));
    other->loadButton->click();
    QCOMPARE(other->documentEdit->toPlainText(), QStringLiteral("保存的内容"));
    QVERIFY(other->isModified());
    QVERIFY(other->windowTitle().endsWith(mark()));
}

// Saving a document file onto the project store, through a symbolic link to it, or onto its lock
// file is refused with a message. Neither the file nor its data changes, and the store can still
// save programs afterwards.
void TestRichEditor::documentFilesNeverReplaceTheStore()
{
    RichFixture fx;
    fx.start();
    RichProgramWindow* e = fx.newEditor();
    RichFixture::type(e, QStringLiteral("不能覆盖"));
    const QString store = fx.f.path();
    // The message names the store by its resolved path, made from the canonical form of its
    // directory, which can differ from the path the fixture uses.
    const QString real = QDir(QFileInfo(fx.f.dir.path()).canonicalFilePath()).filePath(QStringLiteral("set.qvd"));
    QTemporaryDir elsewhere;
    // Saved without a suffix, the name gets ".rtf": the link carries it.
    const QString link = elsewhere.filePath(QStringLiteral("doc.rtf"));
    QVERIFY(QFile::link(store, link));
    // The digest of the whole file and the digest of the stored data are both compared after the
    // refused saves.
    const QByteArray bytes = qvtest::fileDigest(store);
    const QByteArray data = qvtest::storeDataDigest(store);

    const struct
    {
        QString target;
        QString message;
    } cases[] = {
        {store, QStringLiteral("%1 就是（或指向）quorvex 项目文件 %2, 不会写入").arg(store, real)},
        {link, QStringLiteral("%1 就是（或指向）quorvex 项目文件 %2, 不会写入").arg(link, real)},
        {store + QStringLiteral(".lock"),
         QStringLiteral("%1 就是（或指向）quorvex 项目文件 %2 的锁文件, 不会写入").arg(store + QStringLiteral(".lock"), real)},
    };
    for (const auto& c : cases) {
        Messages::takeShown();
        Messages::setNextFileName(c.target);
        e->saveFileButton->click();
        // Each refusal shows exactly one message, the one expected for that target.
        QCOMPARE(Messages::takeShown(), QStringList{c.message});
        QCOMPARE(qvtest::fileDigest(store), bytes);
        // The link is still a link after each refusal.
        QVERIFY(QFileInfo(link).isSymLink());
    }
    QCOMPARE(qvtest::storeDataDigest(store), data);
    // The store is still the one in use: the program saves into it.
    QVERIFY(e->Save());
    QCOMPARE(fx.store().programsOfCard(fx.card).size(), 1);
    // The store's application_id is still the one StoreFile writes, read straight from the file.
    QCOMPARE(qvtest::rawScalar(store, QStringLiteral("PRAGMA application_id")).toUInt(), StoreFile::kApplicationId);
}

// A file that is not a picture leaves the document unchanged and shows one message. A picture
// wider than the card is scaled to the card's 64 columns before it is inserted.
void TestRichEditor::pictures()
{
    RichFixture fx;
    fx.start();
    RichProgramWindow* e = fx.newEditor();
    RichFixture::type(e, QStringLiteral("图"));
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.png"));
    {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    // The document is saved to bytes so that the check below sees any change at all, not just
    // changes to the text.
    const QByteArray before = SaveDocument(*e->documentEdit->document());
    Messages::takeShown();
    Messages::setNextFileName(bad);
    e->insertPictureAction->trigger();
    QCOMPARE(Messages::takeShown().size(), 1);
    QCOMPARE(SaveDocument(*e->documentEdit->document()), before);

    // Wider than the 64-LED card: scaled to its width.
    QImage wide(200, 20, QImage::Format_RGB32);
    wide.fill(Qt::green);
    const QString good = dir.filePath(QStringLiteral("wide.jpg"));
    QVERIFY(wide.save(good));
    QVERIFY(e->InsertPictureFile(good));
    bool found = false;
    // Every fragment of every paragraph is checked, and the picture must be found at least once.
    for (QTextBlock b = e->documentEdit->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
                QCOMPARE(image.width(), 64.0);
                // The image kept as the document's resource is 64 wide too, so the pixels
                // themselves are scaled, not only the displayed size.
                const QImage held =
                    e->documentEdit->document()->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
                QCOMPARE(held.width(), 64);
                found = true;
            }
    QVERIFY(found);
    // The separator and undo: the picture goes again with one undo of the separator and one of it.
    e->addSeparatorAction->trigger();
    // blockCount counts paragraphs; after the separator there are three.
    QCOMPARE(e->documentEdit->document()->blockCount(), 3);
    e->undoAction->trigger();
    QCOMPARE(e->documentEdit->document()->blockCount(), 1);
}

// Tab and Shift+Tab move the caret from cell to cell (past a merged cell as one), never typing a
// tab character into the table; outside a table Tab still types one.
void TestRichEditor::tabStepsBetweenTableCells()
{
    RichFixture fx;
    fx.start();
    RichProgramWindow* e = fx.newEditor();
    QTextCursor at = e->documentEdit->textCursor();
    QTextTable* table = qv::InsertTable(at, qv::TableSettings{2, 3, 1, 20, 0}, 1).table;
    QVERIFY(table);
    // mergeCells(0, 1, 1, 2) makes cell (0,1) span 1 row and 2 columns, so place (0,2) is covered
    // by it.
    table->mergeCells(0, 1, 1, 2); // the first row: one cell, then a cell two columns wide
    e->documentEdit->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    const auto cellOfCaret = [&] {
        const QTextTableCell c = table->cellAt(e->documentEdit->textCursor());
        return QPoint(c.column(), c.row());
    };
    // From (0,0): to the merged cell (1,0), which also covers (2,0), then down the second row. Tab
    // in the last cell (2,1) stays there.
    const QList<QPoint> forward = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 1}};
    for (const QPoint& expected : forward) {
        QTest::keyClick(e->documentEdit, Qt::Key_Tab);
        QCOMPARE(cellOfCaret(), expected);
    }
    // Backwards from (2,1) the step from (0,1) goes to the merged cell (1,0), which also covers
    // (2,0). Backtab in the first cell (0,0) stays there.
    const QList<QPoint> backward = {{1, 1}, {0, 1}, {1, 0}, {0, 0}, {0, 0}};
    for (const QPoint& expected : backward) {
        QTest::keyClick(e->documentEdit, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(cellOfCaret(), expected);
    }
    // None of the steps typed a tab character into the table.
    QVERIFY(!e->documentEdit->toPlainText().contains(u'\t'));

    // The document's end lies after the table, so the caret is no longer in a table.
    e->documentEdit->moveCursor(QTextCursor::End);
    QVERIFY(!e->documentEdit->textCursor().currentTable());
    QTest::keyClick(e->documentEdit, Qt::Key_Tab);
    QVERIFY(e->documentEdit->toPlainText().contains(u'\t'));
}

// Chosen from the "表格" button's menu with the keyboard, a table command leaves the keyboard with
// the document, so the operator types on in the cell.
void TestRichEditor::tableMenuGivesTheKeyboardBack()
{
    RichFixture fx;
    MainWindow& w = fx.start();
    RichProgramWindow* e = fx.newEditor();
    // The main window is made active and waited for, so focus changes below happen as they would
    // for the operator.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTextCursor at(e->documentEdit->document());
    QTextTable* table = qv::InsertTable(at, qv::TableSettings{2, 2, 1, 30, 0}, 1).table;
    QVERIFY(table);
    QTextCursor cells = table->cellAt(0, 0).firstCursorPosition();
    cells.setPosition(table->cellAt(0, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    e->documentEdit->setTextCursor(cells);
    // The table button takes focus so that Space opens its menu.
    e->tableButton->setFocus();
    bool chosen = false;
    // The menu runs its own event loop while open, so the choice is made from a timer that fires
    // inside that loop. It finds the open popup, makes the merge command active and presses
    // Return.
    QTimer::singleShot(50, e, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menu->setActiveAction(e->tableCommands[6]); // "合并单元格"
        QTest::keyClick(menu, Qt::Key_Return);
        chosen = true;
    });
    // This call returns only after the menu has closed, so chosen is already set when it is
    // checked.
    QTest::keyClick(e->tableButton, Qt::Key_Space);
    QVERIFY(chosen);
    // QTRY_COMPARE keeps processing events until the merge and the focus change have both arrived.
    QTRY_COMPARE(table->cellAt(0, 0).columnSpan(), 2);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(e->documentEdit));
    // Typing into whatever has focus puts "A" into the document.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A"));
    QVERIFY(e->documentEdit->document()->toPlainText().contains(u'A'));
}

// QTEST_MAIN builds the application object that the widget tests need.
QTEST_MAIN(TestRichEditor)
#include "test_richeditor.moc"
