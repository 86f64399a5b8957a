/*
 * Tests of the main window's card tree, its commands and its dialogs, each run on its own
 * MainFixture. Cards and programs go into the fixture's store through qvtest helpers or
 * insertProgram before show() builds the window from it. The tests then drive the window through
 * select, trigger and doubleClick. Modal dialogs are answered by callbacks that onNextModal holds
 * until the next dialog opens. Message boxes are read back through Messages::takeShown or answered
 * in advance with setNextAnswer. Editors come from factories set with setEditorFactory, so
 * FakeEditors can record each opening without a real editor.
 */
#include "app/namingdialogs.h"
#include "store/projectstore.h"
#include "app/settingsdialogs.h"
#include "editors/documentformat.h"
#include "mainformfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

using namespace qv;
using qvtest::MainFixture;

// Every slot builds its own local MainFixture, so no store, window or pending dialog answer
// carries over from one test into the next.
class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    void treeCaptions();
    void programsOfOneNameToldApart();
    void cutCaptionsShowWholeInTheirTooltip();
    void laterCommandsAreDisabled();
    void doubleClickBringsOpenEditorForward();
    void newProgramOpensForTheSelectedCard();
    void newProgramWithoutSelectionShowsHint();
    void addCardPresetsFromTheLastCard();
    void addCardProposesAFreeName_data();
    void addCardProposesAFreeName();
    void addCardRefusesASizeNoCardHas_data();
    void addCardRefusesASizeNoCardHas();
    void addGroupUnderACard();
    void deleteCard();
    void renameProgramKeepsSuffixAndRefusesCardName();
    void moveIsTreeOnly();
    void contextMenusByNodeKind();
    void windowMenuArrangesEditors();
    void closingAsksEditorsFirst();
};

// Checks the captions built from store rows: a card shows its name, and a program shows its name,
// its slot in brackets and its frame count before 帧.
void TestMainForm::treeCaptions()
{
    MainFixture m;
    const int empty = qvtest::addCard(m.store(), QStringLiteral("空卡"));
    const int card = qvtest::addCard(m.store(), QStringLiteral("站台"));
    const int text = qvtest::addProgram(m.store(), card, 1, 1, TextProgram, QStringLiteral("欢迎"));
    const int rich = qvtest::addProgram(m.store(), card, 4, 3, RichTextProgram, QStringLiteral("新闻"));
    // A text program the card draws in three screens of its 32-dot font on the 128 x 32 card, in
    // its one slot: "营业时间", " 9:00-21", ":00".
    QTextDocument hoursText(QStringLiteral("营业时间 9:00-21:00"));
    // Built by hand rather than through addProgram so that the row carries real saved text; its
    // stored frame stays 1, as checked below, even though the caption counts the screens the text
    // fills.
    ProgramRow hoursRow;
    hoursRow.name = QStringLiteral("营业");
    hoursRow.cardId = card;
    hoursRow.item = 8;
    hoursRow.frame = 1;
    hoursRow.type = TextProgram;
    hoursRow.filetype = TextFile;
    hoursRow.font = '1';
    hoursRow.content = SaveDocument(hoursText);
    const int hours = m.store().insertProgram(hoursRow, ProgramColumns::Text);
    MainWindow& w = m.show();

    // Only the two cards sit at the top level; programs hang under the card whose id they carry.
    QCOMPARE(w.cardTree->topLevelItemCount(), 2);
    QTreeWidgetItem* emptyNode = w.FindCardNode(empty);
    QVERIFY(emptyNode);
    QCOMPARE(emptyNode->text(0), QStringLiteral("空卡"));
    QCOMPARE(emptyNode->childCount(), 0);

    QTreeWidgetItem* textNode = w.FindProgramNode(text);
    QVERIFY(textNode);
    QCOMPARE(textNode->text(0), QStringLiteral("欢迎[1]1帧"));
    QCOMPARE(textNode->childCount(), 0);
    QCOMPARE(textNode->parent(), w.FindCardNode(card));

    QTreeWidgetItem* richNode = w.FindProgramNode(rich);
    QCOMPARE(richNode->text(0), QStringLiteral("新闻[4]3帧"));
    // Its page nodes are made when it is opened up; until then it shows that it has some.
    QCOMPARE(richNode->childCount(), 0);
    QCOMPARE(richNode->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QCOMPARE(textNode->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    richNode->setExpanded(true);
    QCOMPARE(richNode->childCount(), 3);
    // Page slots run on from the program's own item: item 4 with 3 frames gives pages at 4, 5 and
    // 6.
    QCOMPARE(richNode->child(0)->text(0), QStringLiteral("第1页(4)"));
    QCOMPARE(richNode->child(1)->text(0), QStringLiteral("第2页(5)"));
    QCOMPARE(richNode->child(2)->text(0), QStringLiteral("第3页(6)"));
    // A text program quotes the start of its text after the count.
    QCOMPARE(w.FindProgramNode(hours)->text(0), QStringLiteral("营业[8]3帧 — 营业时间 9:00-21:00"));
    QCOMPARE(w.FindProgramNode(hours)->childCount(), 0);
    QCOMPARE(m.store().program(hours)->frame, 1);
    // Lookups by unknown id return null rather than a wrong node, and the default window size and
    // title are fixed.
    QCOMPARE(MainWindow::nodeKind(richNode->child(0)), int(MainWindow::PageNode));
    QVERIFY(!w.FindProgramNode(9999));
    QVERIFY(!w.FindCardNode(9999));
    QCOMPARE(w.width(), 927);
    QCOMPARE(w.height(), 612);
    QCOMPARE(w.windowTitle(), QStringLiteral("quorvex"));
}

namespace {

// Inserts a text program with frame 1 and font '0', whose content is `text` saved as a document,
// and returns the id insertProgram gives it; captions then quote and count that text.
int addTextProgram(ProjectStore& store, int card, int item, const QString& name, const QString& text)
{
    QTextDocument document(text);
    ProgramRow row;
    row.name = name;
    row.cardId = card;
    row.item = item;
    row.frame = 1;
    row.type = TextProgram;
    row.filetype = TextFile;
    row.font = '0';
    row.content = SaveDocument(document);
    return store.insertProgram(row, ProgramColumns::Text);
}

// What the tree's tooltip shows when the mouse rests on `node`; empty when none comes up.
QString toolTipOver(QTreeWidget* tree, QTreeWidgetItem* node)
{
    // Hides any earlier tooltip and waits for it to go, so a tooltip left from a previous call
    // cannot be read as this node's.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
        qWarning("a tooltip stayed up");
    // A ToolTip help event sent to the viewport at the node's centre stands in for a resting
    // mouse, so the real cursor never has to move.
    const QPoint at = tree->visualItemRect(node).center();
    QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &help);
    // An empty string means no tooltip came up, which is what a caption that fits is expected to
    // give.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// Two programs named alike are told apart by their slot and by a quote of their text.
void TestMainForm::programsOfOneNameToldApart()
{
    MainFixture m;
    const int card = qvtest::addCard(m.store(), QStringLiteral("站台"), 256, 32);
    const QString longText = QStringLiteral("今日特价：苹果五元一斤，香蕉三元一斤\n欢迎选购");
    const int a = addTextProgram(m.store(), card, 0, QStringLiteral("文本节目"), longText);
    const int b = addTextProgram(m.store(), card, 1, QStringLiteral("文本节目"), QStringLiteral("Open 9:00-21:00"));
    MainWindow& w = m.show();
    // The long text is cut after its first ten characters, "今日特价：苹果五元一", and ends in an ellipsis;
    // it counts 2 frames on this 256-wide card, while the short English text fits whole in 1.
    QCOMPARE(w.FindProgramNode(a)->text(0), QStringLiteral("文本节目[0]2帧 — 今日特价：苹果五元一…"));
    QCOMPARE(w.FindProgramNode(b)->text(0), QStringLiteral("文本节目[1]1帧 — Open 9:00-21:00"));
    // The tooltip quotes the whole text, in its own lines.
    QCOMPARE(toolTipOver(w.cardTree, w.FindProgramNode(a)),
             QStringLiteral("<p style=\"white-space:pre\">文本节目[0]2帧<br>今日特价：苹果五元一斤，香蕉三元一斤<br>"
                            "欢迎选购</p>"));

    // A new name keeps the quote.
    m.select(w.FindProgramNode(b));
    // The handler is set before the command that opens the dialog, so it is already waiting when
    // the modal dialog comes up.
    qvtest::onNextModal([](QDialog* d) {
        auto* dialog = qobject_cast<RenameDialog*>(d);
        dialog->nameEdit->setText(QStringLiteral("营业"));
        dialog->okButton->click();
    });
    m.trigger("N27");
    QCOMPARE(w.FindProgramNode(b)->text(0), QStringLiteral("营业[1]1帧 — Open 9:00-21:00"));
    QVERIFY(w.FindProgramNode(b)->toolTip(0).contains(QStringLiteral("营业[1]1帧")));

    // Built again from the store, the same captions.
    w.BuildTree();
    QCOMPARE(w.FindProgramNode(a)->text(0), QStringLiteral("文本节目[0]2帧 — 今日特价：苹果五元一…"));
}

void TestMainForm::cutCaptionsShowWholeInTheirTooltip()
{
    MainFixture m;
    const QString longName = QStringLiteral("火车站南广场第三号出口上方的大屏幕");
    const int wide = qvtest::addCard(m.store(), longName);
    const int narrow = qvtest::addCard(m.store(), QStringLiteral("门口"));
    MainWindow& w = m.show();
    QSplitter* split = w.findChild<QSplitter*>(QStringLiteral("MainSplitter"));
    // A 120-pixel tree pane is narrow enough to cut the long card name, while "门口" still fits
    // whole.
    split->setSizes({120, split->width() - 120});
    QCOMPARE(toolTipOver(w.cardTree, w.FindCardNode(wide)), longName);
    QCOMPARE(toolTipOver(w.cardTree, w.FindCardNode(narrow)), QString()); // it fits: nothing to add
}

void TestMainForm::laterCommandsAreDisabled()
{
    MainFixture m;
    qvtest::addCard(m.store(), QStringLiteral("A"));
    MainWindow& w = m.show();
    // Windows of later work: present, named, not pretending to work.
    for (const char* name :
         {"DateView", "BtnUtilities", "Warning", "BtnInternet", "Reminder",  "Error",  "U1",           "串口通讯设置",
          "N1",       "N11",          "N12",     "N13",         "N15",       "N14",    "删除消息",     "U2",
          "N26",      "N28",          "N8",      "BtnMessage",  "BtnSearch", "BtnNew", "BtnViewIcons", "BtnInsertImage",
          "BtnGif1"}) {
        // Commands are looked up by object name, some of them Chinese, which is why each name goes
        // through fromUtf8.
        QAction* a = w.command(QString::fromUtf8(name));
        QVERIFY2(a, name);
        QVERIFY2(!a->isEnabled(), name);
    }
    // Its owner enables it while the virtual card is the open port.
    QVERIFY(!w.command(QStringLiteral("WindowVirtualScreenItem"))->isEnabled());
    // These commands stay enabled with no editor factory set: adding and deleting cards, renaming,
    // moving, the language choices, cascading windows and the about box.
    for (const char* name : {"BtnFinish", "BtnExit", "N17", "N18", "N27", "N6", "N7", "N29", "N31", "English1",
                             "WindowCascadeItem", "HelpAboutItem"})
        QVERIFY2(w.command(QString::fromUtf8(name))->isEnabled(), name);
    // Some commands are hidden as well as disabled; BtnInsertImage, BtnGif1, BtnMessage and
    // BtnSearch are in both lists.
    for (const char* hidden : {"BtnClose", "BtnInsertImage", "BtnGif1", "BtnMessage", "BtnSearch", "N3"})
        QVERIFY2(!w.command(QString::fromUtf8(hidden))->isVisible(), hidden);
    // An editor that arrives enables its command.
    qvtest::FakeEditors editors;
    // Only the kind that was given a factory is enabled: the text factory turns on BtnNew, while
    // BtnViewIcons, the rich-text command, stays off.
    w.setEditorFactory(EditorKind::Text, editors.factory());
    QVERIFY(w.command(QStringLiteral("BtnNew"))->isEnabled());
    QVERIFY(!w.command(QStringLiteral("BtnViewIcons"))->isEnabled());
}

void TestMainForm::doubleClickBringsOpenEditorForward()
{
    MainFixture m;
    const int card = qvtest::addCard(m.store(), QStringLiteral("站台"));
    const int a = qvtest::addProgram(m.store(), card, 1, 1, TextProgram, QStringLiteral("甲"));
    const int b = qvtest::addProgram(m.store(), card, 2, 1, TextProgram, QStringLiteral("乙"));
    MainWindow& w = m.show();
    qvtest::FakeEditors editors;
    w.setEditorFactory(EditorKind::Text, editors.factory());

    // Opening a stored program passes mode 1, its id, its card's id and the card's name to the
    // factory; a new program gets mode 0, as a later test checks.
    m.doubleClick(w.FindProgramNode(a));
    QCOMPARE(editors.opened.size(), 1);
    QCOMPARE(editors.opened[0].mode, 1);
    QCOMPARE(editors.opened[0].programId, a);
    QCOMPARE(editors.opened[0].cardId, card);
    QCOMPARE(editors.opened[0].cardName, QStringLiteral("站台"));
    QWidget* first = w.FindEditorWindow(a);
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), QStringLiteral("文本节目1"));

    m.doubleClick(w.FindProgramNode(b));
    QCOMPARE(editors.opened.size(), 2);
    QCOMPARE(w.FindEditorWindow(b)->windowTitle(), QStringLiteral("文本节目2"));
    QCOMPARE(w.mdiArea()->activeSubWindow()->widget(), w.FindEditorWindow(b));

    // A minimized editor whose program is opened again is activated rather than duplicated, so the
    // factory count and the subwindow count both stay at 2.
    w.mdiArea()->activeSubWindow()->showMinimized();
    m.doubleClick(w.FindProgramNode(a));
    QCOMPARE(editors.opened.size(), 2);
    QCOMPARE(w.mdiArea()->subWindowList().size(), 2);
    QCOMPARE(w.mdiArea()->activeSubWindow()->widget(), first);

    // Pages and cards open nothing.
    m.doubleClick(w.FindCardNode(card));
    QCOMPARE(editors.opened.size(), 2);
}

void TestMainForm::newProgramOpensForTheSelectedCard()
{
    MainFixture m;
    qvtest::addCard(m.store(), QStringLiteral("甲卡"));
    const int card = qvtest::addCard(m.store(), QStringLiteral("乙卡"));
    const int rich = qvtest::addProgram(m.store(), card, 4, 3, RichTextProgram, QStringLiteral("新闻"));
    MainWindow& w = m.show();
    qvtest::FakeEditors editors;
    w.setEditorFactory(EditorKind::Text, editors.factory());
    w.setEditorFactory(EditorKind::RichText, editors.factory());

    // A page node stands for its card: selectedCardId goes up through the program to the card,
    // while selectedProgramId gives -1 for a page.
    w.FindProgramNode(rich)->setExpanded(true);
    m.select(w.FindProgramNode(rich)->child(1));
    QCOMPARE(w.selectedCardId(), card);
    QCOMPARE(w.selectedProgramId(), -1);
    m.trigger("BtnNew");
    QCOMPARE(editors.opened.size(), 1);
    QCOMPARE(editors.opened[0].cardId, card);
    // A new program opens in mode 0 with program id -1, a caption of the card name, "->" and the
    // default text-program word, and a Tag of -1 on its window.
    QCOMPARE(editors.opened[0].mode, 0);
    QCOMPARE(editors.opened[0].programId, -1);
    QCOMPARE(editors.opened[0].caption, QStringLiteral("乙卡->文本节目"));
    QCOMPARE(w.mdiArea()->subWindowList().first()->widget()->property("Tag").toInt(), -1);

    m.select(w.FindProgramNode(rich));
    QCOMPARE(w.selectedProgramId(), rich);
    m.trigger("BtnViewIcons");
    QCOMPARE(editors.opened.size(), 2);
    // The rich-text command builds its caption the same way, with "RTF" after the arrow.
    QCOMPARE(editors.opened[1].caption, QStringLiteral("乙卡->RTF"));
}

void TestMainForm::newProgramWithoutSelectionShowsHint()
{
    MainFixture m;
    qvtest::addCard(m.store(), QStringLiteral("A"));
    MainWindow& w = m.show();
    qvtest::FakeEditors editors;
    w.setEditorFactory(EditorKind::Text, editors.factory());
    w.cardTree->clearSelection();
    w.cardTree->setCurrentItem(nullptr);
    m.trigger("BtnNew");
    QVERIFY(editors.opened.isEmpty());
    QVERIFY(w.hintBubble->isVisible());
    QCOMPARE(w.hintBubbleText->text(), QStringLiteral("请选择控制卡"));
    // The bubble for BtnNew sits at (120, 50); the group command puts its bubble at (80, 50), so
    // the place depends on the command.
    QCOMPARE(w.hintBubble->pos(), QPoint(120, 50));
    QVERIFY(w.hintBubbleTimer->isActive());
    // The bubble's timer runs for 3000 ms; clicking the bubble hides it and stops the timer as
    // well.
    QCOMPARE(w.hintBubbleTimer->interval(), 3000);
    // A click on the bubble hides it at once.
    QTest::mouseClick(w.hintBubble, Qt::LeftButton);
    QVERIFY(!w.hintBubble->isVisible());
    QVERIFY(!w.hintBubbleTimer->isActive());
}

void TestMainForm::addCardPresetsFromTheLastCard()
{
    MainFixture m;
    // The only card stored is the one the dialog takes its presets from: its width, height, oe and
    // color indexes, and its turnover flag as the mirror check.
    NewCard last;
    last.name = QStringLiteral("旧卡");
    last.width = 192;
    last.height = 64;
    last.oe = 1;
    last.color = 1;
    last.turnover = true;
    m.store().addCard(last);
    MainWindow& w = m.show();

    qvtest::onNextModal([](QDialog* d) {
        auto* dialog = qobject_cast<NewCardDialog*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->widthSpin->value(), 192);
        QCOMPARE(dialog->heightSpin->value(), 64);
        QCOMPARE(dialog->oeCombo->currentIndex(), 1);
        QCOMPARE(dialog->colorCombo->currentIndex(), 1);
        QVERIFY(dialog->mirrorCheck->isChecked());
        dialog->nameEdit->setText(QStringLiteral("新屏"));
        dialog->invertCheck->setChecked(true);
        dialog->okButton->click();
    });
    m.trigger("BtnFinish");
    const std::optional<CardRow> added = m.store().cardByName(QStringLiteral("新屏"));
    QVERIFY(added);
    QCOMPARE(added->width, 192);
    QCOMPARE(added->height, 64);
    QCOMPARE(added->oe, 1);
    QCOMPARE(added->color, 1);
    // The new row keeps turnover from the preset and has showtime and use138 set, though the
    // dialog here only named it and ticked invertCheck.
    QVERIFY(added->turnover);
    QVERIFY(added->showtime);
    QVERIFY(added->use138);
    QTreeWidgetItem* node = w.FindCardNode(added->id);
    QVERIFY(node);
    QCOMPARE(node->text(0), QStringLiteral("新屏"));
    // What was just made is selected, so the next command acts on it.
    QCOMPARE(w.selectedCardId(), added->id);
    QCOMPARE(w.cardTree->selectedItems(), QList<QTreeWidgetItem*>{node});

    // The name typed last is a card's now: the dialog offers a free one instead of a refusal.
    qvtest::onNextModal([](QDialog* d) {
        auto* dialog = qobject_cast<NewCardDialog*>(d);
        QCOMPARE(dialog->nameEdit->text(), QStringLiteral("新卡1"));
        dialog->okButton->click();
    });
    m.trigger("BtnFinish");
    QVERIFY(Messages::takeShown().isEmpty());
    // Three cards now: the old one, "新屏" and "新卡1", with no message shown along the way.
    QCOMPARE(m.store().cardCount(), 3);
    QVERIFY(m.store().cardByName(QStringLiteral("新卡1")));
}

namespace {

// Replaces a field's text the way an input method commits Chinese.
void typeInto(QLineEdit* edit, const QString& text)
{
    // Selecting everything first makes the commit replace the field's whole text instead of
    // inserting at the cursor.
    edit->setFocus();
    edit->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
}

// Opens "添加屏", lets `act` work in the dialog and returns the name the dialog offered.
QString addCardDialog(MainFixture& m, const std::function<void(NewCardDialog*)>& act)
{
    // The offered name is read before `act` runs, so it is the dialog's proposal and not what the
    // test typed.
    QString offered;
    qvtest::onNextModal([&](QDialog* d) {
        auto* dialog = qobject_cast<NewCardDialog*>(d);
        QVERIFY(dialog);
        offered = dialog->nameEdit->text();
        act(dialog);
        // Cancel closes a dialog that `act` left open so that trigger returns; a dialog already
        // closed through OK is left alone.
        if (dialog->isVisible())
            dialog->cancelButton->click();
    });
    m.trigger("BtnFinish");
    return offered;
}

} // namespace

// Each row gives an interface language and the stem of the name offered; the English stem ends in
// a space, so the names read "New Card 1", "New Card 2".
void TestMainForm::addCardProposesAFreeName_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("stem");
    QTest::addRow("简体") << 1 << "新卡";
    QTest::addRow("繁體") << 2 << "新卡";
    QTest::addRow("English") << 3 << "New Card ";
}

void TestMainForm::addCardProposesAFreeName()
{
    QFETCH(int, language);
    QFETCH(QString, stem);
    MainFixture m(language);
    qvtest::addCard(m.store(), QStringLiteral("A"));
    m.show();
    const auto ok = [](NewCardDialog* d) { d->okButton->click(); };

    // With only card "A" stored, the first offer is stem 1; OK stores it, so the next offer is
    // stem 2.
    QCOMPARE(addCardDialog(m, ok), stem + u'1');
    QCOMPARE(addCardDialog(m, ok), stem + u'2');
    // A free name the operator typed stays for the next time, even after Cancel.
    QCOMPARE(addCardDialog(m, [](NewCardDialog* d) { typeInto(d->nameEdit, QStringLiteral("东门")); }), stem + u'3');
    // The name typed before Cancel comes back as the offer even though no card took it.
    QCOMPARE(addCardDialog(m, [](NewCardDialog*) {}), QStringLiteral("东门"));
    // Renamed away, a number comes free again and is offered first.
    QVERIFY(m.store().renameCard(m.store().cardByName(stem + u'1')->id, QStringLiteral("东门")));
    QCOMPARE(addCardDialog(m, ok), stem + u'1');
    QVERIFY(Messages::takeShown().isEmpty());
    QCOMPARE(m.store().cardCount(), 4);
}

void TestMainForm::addCardRefusesASizeNoCardHas_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("refusals");
    // The refusals name the rule for each side: width 32 to 1536 and height 16 to 128, each in
    // steps of 16.
    QTest::addRow("简体") << 1
                          << QStringList{"宽度必须是 32 到 1536 之间 16 的倍数", "高度必须是 16 到 128 之间 16 的倍数"};
    QTest::addRow("繁體") << 2
                          << QStringList{"寬度必須是 32 到 1536 之間 16 的倍數", "高度必須是 16 到 128 之間 16 的倍數"};
    QTest::addRow("English") << 3
                             << QStringList{"Width must be 32 to 1536 in steps of 16",
                                            "Height must be 16 to 128 in steps of 16"};
}

// A card stored with a size no card can drive (an older store, another tool) presets the dialog:
// OK names the side and the rule, and leaving the field puts it on a step.
void TestMainForm::addCardRefusesASizeNoCardHas()
{
    QFETCH(int, language);
    QFETCH(QStringList, refusals);
    MainFixture m(language);
    qvtest::addCard(m.store(), QStringLiteral("旧卡"), 100, 20);
    m.show();
    // The stored card presets width 100 and height 20: OK refuses the width first and focuses it,
    // leaving the field snaps 100 down to 96, then the height is refused and Tab snaps 20 down to
    // 16.
    addCardDialog(m, [&](NewCardDialog* d) {
        // The dialog must be the active window, or the focus checks that follow could not pass.
        d->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), d);
        QCOMPARE(d->widthSpin->value(), 100);
        QTest::mouseClick(d->okButton, Qt::LeftButton);
        QCOMPARE(Messages::takeShown(), QStringList{refusals.at(0)});
        QVERIFY(d->isVisible());
        QVERIFY(d->widthSpin->hasFocus());
        QTest::mouseClick(d->nameEdit, Qt::LeftButton); // leaving the field puts it on a step
        QCOMPARE(d->widthSpin->value(), 96);
        QCOMPARE(d->heightSpin->value(), 20);

        QTest::mouseClick(d->okButton, Qt::LeftButton);
        QCOMPARE(Messages::takeShown(), QStringList{refusals.at(1)});
        QVERIFY(d->heightSpin->hasFocus());
        QTest::keyClick(d->heightSpin, Qt::Key_Tab);
        QCOMPARE(d->heightSpin->value(), 16);
        QTest::mouseClick(d->okButton, Qt::LeftButton);
        QVERIFY(!d->isVisible());
    });
    // The two refusals were taken inside the dialog, so nothing else may be left; lastCard is the
    // new card, not the old one.
    QVERIFY(Messages::takeShown().isEmpty());
    const std::optional<CardRow> added = m.store().lastCard();
    QVERIFY(added && added->name != QStringLiteral("旧卡"));
    QCOMPARE(added->width, 96);
    QCOMPARE(added->height, 16);
}

void TestMainForm::addGroupUnderACard()
{
    MainFixture m;
    const int card = qvtest::addCard(m.store(), QStringLiteral("A"));
    const int text = qvtest::addProgram(m.store(), card, 1, 1);
    MainWindow& w = m.show();
    // A program node is not a card: hint at (80, 50).
    m.select(w.FindProgramNode(text));
    m.trigger("BtnClose");
    QVERIFY(w.hintBubble->isVisible());
    QCOMPARE(w.hintBubble->pos(), QPoint(80, 50));

    m.select(w.FindCardNode(card));
    qvtest::onNextModal([](QDialog* d) { qobject_cast<NewGroupDialog*>(d)->okButton->click(); });
    m.trigger("BtnClose");
    // The default group name is "节目组1"; groupNameExists gives an optional, so a missing answer
    // counts as false.
    QVERIFY(m.store().groupNameExists(card, QStringLiteral("节目组1")).value_or(false));
    // The group is added after the card's program, so it is the card's second child.
    QTreeWidgetItem* group = w.FindCardNode(card)->child(1);
    QCOMPARE(group->text(0), QStringLiteral("节目组1"));
    QCOMPARE(MainWindow::nodeKind(group), int(MainWindow::GroupNode));
    // A group answers no program command.
    m.select(group);
    QCOMPARE(w.selectedProgramId(), -1);
    // Rename and move up on a group must leave it in place, since no program is selected.
    m.trigger("N27");
    m.trigger("N6");
    QCOMPARE(w.FindCardNode(card)->child(1), group);
}

void TestMainForm::deleteCard()
{
    MainFixture m;
    const int a = qvtest::addCard(m.store(), QStringLiteral("A"));
    qvtest::addProgram(m.store(), a, 1, 1);
    MainWindow& w = m.show();

    m.select(w.FindCardNode(a));
    m.trigger("N18");
    // With a single card left, deleting is refused with this message, spaces included, and the
    // store keeps the card.
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("      至少保留一个屏!      ")});
    QVERIFY(w.FindCardNode(a));
    QCOMPARE(m.store().cardCount(), 1);

    const int b = qvtest::addCard(m.store(), QStringLiteral("B"));
    // Card B went into the store after the window was shown, so the tree is rebuilt for its node
    // to appear.
    w.BuildTree();
    m.select(w.FindCardNode(a));
    // The prepared Cancel answers the confirmation question, so both cards stay; the Ok after it
    // lets the deletion go through.
    Messages::setNextAnswer(QMessageBox::Cancel);
    m.trigger("N18");
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("    确定删除此屏及其所有节目?      ")});
    QCOMPARE(m.store().cardCount(), 2);

    Messages::setNextAnswer(QMessageBox::Ok);
    m.trigger("N18");
    QCOMPARE(m.store().cardCount(), 1);
    // Deleting a card takes its programs from the store along with it.
    QVERIFY(m.store().programsOfCard(a).isEmpty());
    QVERIFY(!w.FindCardNode(a));
    QVERIFY(w.FindCardNode(b));
}

void TestMainForm::renameProgramKeepsSuffixAndRefusesCardName()
{
    MainFixture m;
    const int card = qvtest::addCard(m.store(), QStringLiteral("站台"));
    const int rich = qvtest::addProgram(m.store(), card, 4, 3, RichTextProgram, QStringLiteral("新闻"));
    MainWindow& w = m.show();
    m.select(w.FindProgramNode(rich));

    qvtest::onNextModal([](QDialog* d) {
        auto* dialog = qobject_cast<RenameDialog*>(d);
        QCOMPARE(dialog->nameEdit->text(), QStringLiteral("新闻"));
        dialog->nameEdit->setText(QStringLiteral("站台"));
        dialog->okButton->click();
        // A name that belongs to a card is refused with CardExistsText and the dialog stays open,
        // so the second name is tried in the same dialog.
        QVERIFY(dialog->isVisible());
        dialog->nameEdit->setText(QStringLiteral("快讯"));
        dialog->okButton->click();
    });
    m.trigger("N27");
    QCOMPARE(Messages::takeShown(), QStringList{CardExistsText(QStringLiteral("站台"))});
    // The renamed program keeps its slot and frame suffix, and its three pages.
    QCOMPARE(w.FindProgramNode(rich)->text(0), QStringLiteral("快讯[4]3帧"));
    w.FindProgramNode(rich)->setExpanded(true);
    QCOMPARE(w.FindProgramNode(rich)->childCount(), 3);
    QCOMPARE(m.store().program(rich)->name, QStringLiteral("快讯"));

    // A card renamed; cancel changes nothing.
    m.select(w.FindCardNode(card));
    qvtest::onNextModal([](QDialog* d) {
        auto* dialog = qobject_cast<RenameDialog*>(d);
        dialog->nameEdit->setText(QStringLiteral("站台二"));
        dialog->okButton->click();
    });
    m.trigger("N17");
    QCOMPARE(w.FindCardNode(card)->text(0), QStringLiteral("站台二"));
    QCOMPARE(m.store().cardById(card)->name, QStringLiteral("站台二"));
    // Cancel leaves the card's name as it was in the store.
    qvtest::onNextModal([](QDialog* d) { qobject_cast<RenameDialog*>(d)->cancelButton->click(); });
    m.trigger("N17");
    QCOMPARE(m.store().cardById(card)->name, QStringLiteral("站台二"));
}

void TestMainForm::moveIsTreeOnly()
{
    MainFixture m;
    const int card = qvtest::addCard(m.store(), QStringLiteral("A"));
    const int p1 = qvtest::addProgram(m.store(), card, 1, 1, TextProgram, QStringLiteral("一"));
    const int p2 = qvtest::addProgram(m.store(), card, 2, 1, TextProgram, QStringLiteral("二"));
    MainWindow& w = m.show();
    QTreeWidgetItem* cardNode = w.FindCardNode(card);
    m.select(w.FindProgramNode(p2));
    m.trigger("N6");
    // N6 moves the selected program up one place in its card's node; at the top it does nothing.
    QCOMPARE(MainWindow::nodeId(cardNode->child(0)), p2);
    m.trigger("N6"); // already first
    QCOMPARE(MainWindow::nodeId(cardNode->child(0)), p2);
    m.trigger("N7");
    QCOMPARE(MainWindow::nodeId(cardNode->child(1)), p2);
    m.trigger("N6");
    // Moves touch only the tree: the store keeps item 2, and a rebuild restores the order p1, p2.
    QCOMPARE(m.store().program(p2)->item, 2);
    w.BuildTree();
    cardNode = w.FindCardNode(card);
    QCOMPARE(MainWindow::nodeId(cardNode->child(0)), p1);
    QCOMPARE(MainWindow::nodeId(cardNode->child(1)), p2);
}

void TestMainForm::contextMenusByNodeKind()
{
    MainFixture m;
    const int card = qvtest::addCard(m.store(), QStringLiteral("A"));
    const int rich = qvtest::addProgram(m.store(), card, 4, 2, RichTextProgram);
    MainWindow& w = m.show();
    // The tree was built before the group existed, so its node is added by hand and marked
    // GroupNode through kKindRole.
    m.store().addGroup(card, QStringLiteral("组"));
    w.FindCardNode(card)->addChild(new QTreeWidgetItem(QStringList(QStringLiteral("组"))));
    w.FindCardNode(card)->child(1)->setData(0, MainWindow::kKindRole, int(MainWindow::GroupNode));

    const auto rightClick = [&](QTreeWidgetItem* node) {
        w.cardTree->scrollToItem(node);
        // The signal is emitted directly at the node's centre instead of sending a real
        // right-click.
        emit w.cardTree->customContextMenuRequested(w.cardTree->visualItemRect(node).center());
    };
    // All three menus are hidden between clicks, so each visibility check starts from none shown.
    const auto closeMenus = [&] {
        for (QMenu* menu : {w.cardMenu, w.groupMenu, w.programMenu})
            menu->hide();
    };
    rightClick(w.FindCardNode(card));
    QVERIFY(w.cardMenu->isVisible());
    QCOMPARE(w.cardTree->currentItem(), w.FindCardNode(card));
    closeMenus();
    rightClick(w.FindProgramNode(rich));
    QVERIFY(w.programMenu->isVisible());
    QCOMPARE(w.selectedProgramId(), rich);
    closeMenus();
    // Pages and groups have no menu; the group menu never shows.
    w.FindProgramNode(rich)->setExpanded(true);
    for (QTreeWidgetItem* node : {w.FindProgramNode(rich)->child(0), w.FindCardNode(card)->child(1)}) {
        rightClick(node);
        // A right-click on a page or a group still makes it the current item, even though no menu
        // opens.
        QCOMPARE(w.cardTree->currentItem(), node);
        for (QMenu* menu : {w.cardMenu, w.groupMenu, w.programMenu})
            QVERIFY(!menu->isVisible());
    }
}

void TestMainForm::windowMenuArrangesEditors()
{
    MainFixture m;
    const int card = qvtest::addCard(m.store(), QStringLiteral("A"));
    MainWindow& w = m.show();
    qvtest::FakeEditors editors;
    w.setEditorFactory(EditorKind::Text, editors.factory());
    m.select(w.FindCardNode(card));
    m.trigger("BtnNew");
    m.trigger("BtnNew");
    const QList<QMdiSubWindow*> subs = w.mdiArea()->subWindowList();
    QCOMPARE(subs.size(), 2);
    // Tiling is measured against the MDI viewport, not against the main window.
    const QRect area = w.mdiArea()->viewport()->rect();

    m.trigger("WindowTileItem");
    // Horizontal tiling splits the height: with a 600-pixel viewport the first editor takes rows 0
    // to 299 at full width and the second starts at row 300 and reaches the bottom; vertical
    // tiling splits the width the same way.
    QCOMPARE(subs[0]->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    QCOMPARE(subs[1]->geometry().top(), area.height() / 2);
    QCOMPARE(subs[1]->geometry().bottom(), area.bottom());
    m.trigger("WindowTileItem2");
    QCOMPARE(subs[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    QCOMPARE(subs[1]->geometry().right(), area.right());
    m.trigger("WindowMinimizeItem");
    QVERIFY(subs[0]->isMinimized() && subs[1]->isMinimized());
}

namespace {

// An editor whose operator declines to close it.
class StubbornEditor : public QWidget
{
public:
    // Cleared by the test to let the editor close.
    bool refuse = true;

protected:
    // Ignoring the close event is how a widget declines to close; accepting lets it go.
    void closeEvent(QCloseEvent* e) override
    {
        if (refuse)
            e->ignore();
        else
            e->accept();
    }
};

} // namespace

void TestMainForm::closingAsksEditorsFirst()
{
    MainFixture m;
    const int card = qvtest::addCard(m.store(), QStringLiteral("A"));
    MainWindow& w = m.show();
    StubbornEditor* editor = nullptr;
    // The factory hands back the editor and keeps a pointer to it so the test can change its
    // answer later.
    w.setEditorFactory(EditorKind::Text, [&editor](MainWindow&, const EditorOpenArgs&) {
        editor = new StubbornEditor;
        return editor;
    });
    m.select(w.FindCardNode(card));
    m.trigger("BtnNew");
    QVERIFY(editor);
    // While an editor refuses, closing the main window fails and the window stays visible.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    editor->refuse = false;
    // Once the editor accepts, the main window closes and no subwindow is left in the MDI area.
    QVERIFY(w.close());
    QVERIFY(w.mdiArea()->subWindowList().isEmpty());
}

// Builds a main() that runs every private slot of TestMainForm in order, each data-driven slot
// once for each of its rows.
QTEST_MAIN(TestMainForm)
#include "test_mainform.moc"
