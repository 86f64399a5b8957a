// The card tree of the main window and the commands that act on cards, groups and program nodes.
#include "mainform.h"
#include "namingdialogs.h"
#include "programnode.h"
#include "store/languagetable.h"
#include "store/projectstore.h"
#include "ui/messages.h"

#include "store/uitext.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSpinBox>
#include <QTreeWidget>

namespace qv {

namespace {

// Stores the node's kind and id in column 0 under the window's own roles; nodeKind and nodeId read
// them back. Card and group nodes are made this way.
QTreeWidgetItem* makeNode(const QString& caption, int kind, int id)
{
    auto* node = new QTreeWidgetItem(QStringList(caption));
    node->setData(0, MainWindow::kKindRole, kind);
    node->setData(0, MainWindow::kIdRole, id);
    return node;
}

// Only programs of file type 1 or 4 get page children; all other types show none.
bool hasPages(int filetype)
{
    return filetype == 1 || filetype == 4;
}

// Adds one PageTreeNode per frame, numbered from 0, all sharing one words object. For example, a
// frame count of 3 gives pages 0, 1 and 2, added in one addChildren call. A frame count of zero or
// less adds nothing.
void addPageNodes(QTreeWidgetItem* node, const ProgramBrief& p, const std::shared_ptr<const PageWords>& words)
{
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (!hasPages(p.filetype) || p.frame <= 0)
        return;
    QList<QTreeWidgetItem*> pages;
    pages.reserve(p.frame);
    for (int k = 0; k < p.frame; ++k)
        pages.append(new PageTreeNode(k, p.item, words));
    node->addChildren(pages);
}

// A program's page nodes are made when its node is first expanded (fillPageNodes): a large project
// has a hundred thousand of them, and none is seen before its program is opened up. Until then the
// node only shows that it has some.
void showPagesLater(QTreeWidgetItem* node, const ProgramBrief& p)
{
    // Frees any existing page nodes first, so a program shown again does not keep stale pages. The
    // expand indicator stays on even with no children, only when pages are expected.
    qDeleteAll(node->takeChildren());
    node->setChildIndicatorPolicy(hasPages(p.filetype) && p.frame > 0
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

} // namespace

// Returns without doing anything for a node that is not a program, or one that already has
// children, so expanding a node again never doubles its pages. The page words are read once, in
// the current language, and shared by every page of the node.
void MainWindow::fillPageNodes(QTreeWidgetItem* node)
{
    auto* program = dynamic_cast<ProgramTreeNode*>(node);
    if (!program || node->childCount() > 0)
        return;
    addPageNodes(node, program->brief(), std::make_shared<const PageWords>(PageWords{PageOrdinalWord(), PageWord()}));
}

// Gives -1 for a null node, which no card or program found here has as an id.
int MainWindow::nodeId(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kIdRole).toInt() : -1;
}

// Gives 0 for a null node.
int MainWindow::nodeKind(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kKindRole).toInt() : 0;
}

// Rebuilds the whole tree from the store. Every existing node is dropped first, including page
// nodes made earlier.
void MainWindow::BuildTree()
{
    cardTree->clear();
    // The error text is captured before the reads, so that only a change during these reads counts
    // as a failed read.
    const QString errorBefore = m_store->lastError();
    // One read each for the cards, their programs and what they hold, however many cards there
    // are; no program's document is read here (see ProgramTreeNode).
    const QList<CardRow> rows = m_store->cards();
    // Not const, because each card's programs are taken out of it in the loop below.
    QHash<int, QList<ProgramBrief>> programs = m_store->programsForTree();
    const QHash<int, QList<SentBlock>> held = m_store->sentBlocks();
    QList<QTreeWidgetItem*> cards;
    cards.reserve(rows.size());
    // The frames word is read once and shared by every card's labels.
    const QString frames = FramesWord();
    for (const CardRow& card : rows) {
        QTreeWidgetItem* cardNode = makeNode(card.name, CardNode, card.id);
        // One label context and one mark context per card, shared by all of that card's program
        // nodes. A card with no sent blocks gets an empty list from value().
        const auto label =
            std::make_shared<const ProgramLabelContext>(ProgramLabelContext{m_store, card.width, card.height, frames});
        const auto mark =
            std::make_shared<const ProgramMarkContext>(ProgramMarkContext{m_store, held.value(card.id), m_language});
        // Taken, not copied: what the nodes have taken over is freed while the next card is built.
        const QList<ProgramBrief> briefs = programs.take(card.id);
        QList<QTreeWidgetItem*> nodes;
        nodes.reserve(briefs.size());
        for (const ProgramBrief& p : briefs) {
            auto* node = new ProgramTreeNode(p, label, mark);
            showPagesLater(node, p);
            nodes.append(node);
        }
        // Each card's program nodes are added in one call, and all cards are added together after
        // the loop.
        cardNode->addChildren(nodes);
        cards.append(cardNode);
    }
    cardTree->addTopLevelItems(cards);
    // Expanding a card needs it to be in the tree already, so this comes after addTopLevelItems.
    // Only program nodes become visible; their pages are still unmade.
    for (QTreeWidgetItem* card : cards)
        card->setExpanded(true);
    // The store reports a failed read as an empty answer; its error text tells the two apart.
    // Damage it has found is told once, by its own message.
    if (m_store->lastError() != errorBefore && !m_store->damaged())
        Messages::information(this, UiText("main.readFailed", m_language));
}

// Searches the top-level nodes in order and returns null when no card has the id.
QTreeWidgetItem* MainWindow::FindCardNode(int cardId) const
{
    for (int i = 0; i < cardTree->topLevelItemCount(); ++i)
        if (nodeId(cardTree->topLevelItem(i)) == cardId)
            return cardTree->topLevelItem(i);
    return nullptr;
}

// Looks only at the direct children of each card. The kind check keeps a group node that happens
// to share the id from matching.
QTreeWidgetItem* MainWindow::FindProgramNode(int programId) const
{
    for (int i = 0; i < cardTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* card = cardTree->topLevelItem(i);
        for (int j = 0; j < card->childCount(); ++j) {
            QTreeWidgetItem* node = card->child(j);
            if (nodeKind(node) == ProgramNode && nodeId(node) == programId)
                return node;
        }
    }
    return nullptr;
}

// A card the store does not know gives a width and height of 0 × 0.
std::shared_ptr<const ProgramLabelContext> MainWindow::programLabels(int cardId) const
{
    const auto card = m_store->cardGeometry(cardId);
    return std::make_shared<const ProgramLabelContext>(
        ProgramLabelContext{m_store, card ? card->width : 0, card ? card->height : 0, FramesWord()});
}

// Brings one program's node in line with the given data. An existing node is relabelled, remarked
// and announced. Otherwise a new node is made under the card and selected; null is returned if the
// card is not in the tree.
QTreeWidgetItem* MainWindow::showProgramNode(int cardId, int programId, const QString& name, int item, int frame,
                                            int filetype)
{
    const ProgramBrief brief{programId, name, frame, item, filetype};
    // The sent blocks are read for this card only.
    const auto mark = std::make_shared<const ProgramMarkContext>(
        ProgramMarkContext{m_store, m_store->sentBlocks(cardId), m_language});
    auto* node = dynamic_cast<ProgramTreeNode*>(FindProgramNode(programId));
    if (node) {
        node->relabel(brief, programLabels(cardId));
        node->remark(brief, mark);
        node->announce();
    } else {
        QTreeWidgetItem* card = FindCardNode(cardId);
        if (!card)
            return nullptr;
        node = new ProgramTreeNode(brief, programLabels(cardId), mark);
        card->addChild(node);
        card->setExpanded(true);
        showPagesLater(node, brief);
        revealNode(node);
        return node;
    }
    // Pages in view are shown anew at once; hidden ones when the node is next expanded.
    const bool open = node->isExpanded();
    showPagesLater(node, brief);
    if (open)
        fillPageNodes(node);
    return node;
}

// A negative cardId refreshes every card; any other value refreshes only the card with that id. A
// program node whose id is not in the store's list keeps its old mark.
void MainWindow::refreshSentMarks(int cardId)
{
    // A refresh of every card reads every card's records and programs once, not once per card.
    const bool everyCard = cardId < 0;
    const QHash<int, QList<SentBlock>> allHeld = everyCard ? m_store->sentBlocks() : QHash<int, QList<SentBlock>>();
    const QHash<int, QList<ProgramBrief>> allPrograms =
        everyCard ? m_store->programsForTree() : QHash<int, QList<ProgramBrief>>();
    for (int i = 0; i < cardTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* card = cardTree->topLevelItem(i);
        const int id = nodeId(card);
        if (!everyCard && id != cardId)
            continue;
        const auto mark = std::make_shared<const ProgramMarkContext>(
            ProgramMarkContext{m_store, everyCard ? allHeld.value(id) : m_store->sentBlocks(id), m_language});
        const QList<ProgramBrief> programs = everyCard ? allPrograms.value(id) : m_store->programsForTree(id);
        for (int j = 0; j < card->childCount(); ++j) {
            QTreeWidgetItem* node = card->child(j);
            if (nodeKind(node) != ProgramNode)
                continue;
            // A linear search of the card's programs by id, once for each program node.
            const auto p = std::find_if(programs.cbegin(), programs.cend(),
                                        [&](const ProgramBrief& b) { return b.id == nodeId(node); });
            if (p != programs.cend())
                if (auto* programNode = dynamic_cast<ProgramTreeNode*>(node))
                    programNode->remark(*p, mark);
        }
    }
    // Repaints the visible rows so the new marks show.
    cardTree->viewport()->update();
}

// The current item counts only while it is also selected. The walk up to the top level turns a
// selected page, program or group into its card.
QTreeWidgetItem* MainWindow::selectedCardNode() const
{
    QTreeWidgetItem* node = cardTree->currentItem();
    if (!node || !node->isSelected())
        return nullptr;
    while (node->parent())
        node = node->parent();
    return node;
}

// Gives -1 when no card is selected.
int MainWindow::selectedCardId() const
{
    return nodeId(selectedCardNode());
}

// Only a selected program node itself counts; a selected page gives -1.
int MainWindow::selectedProgramId() const
{
    QTreeWidgetItem* node = cardTree->currentItem();
    return node && node->isSelected() && nodeKind(node) == ProgramNode ? nodeId(node) : -1;
}

// Making the clicked node current matters because the menu's commands act on the current item.
void MainWindow::treeContextMenu(const QPoint& pos)
{
    QTreeWidgetItem* node = cardTree->itemAt(pos);
    if (!node)
        return;
    cardTree->setCurrentItem(node);
    // itemAt works in viewport coordinates, so the pop-up position is mapped from the viewport.
    const QPoint at = cardTree->viewport()->mapToGlobal(pos);
    // Pages and groups have no menu: nothing behind a group answers a program command.
    if (nodeKind(node) == CardNode)
        cardMenu->popup(at);
    else if (nodeKind(node) == ProgramNode)
        programMenu->popup(at);
}

// Fills the card detail labels. The labels are found by object name and are assumed to exist in
// the panel. An oe of 0 shows the low text and any other value the high text; a color of 0 shows
// single colour and any other value dual colour.
void MainWindow::treeClicked(QTreeWidgetItem* node)
{
    if (nodeKind(node) != CardNode)
        return;
    const std::optional<CardRow> card = m_store->cardById(nodeId(node));
    if (!card)
        return;
    const auto set = [this](const char* name, const QString& text) {
        cardDetailsPanel->findChild<QLabel*>(QString::fromUtf8(name))->setText(text);
    };
    set("cname", card->name);
    set("cwidth", QString::number(card->width));
    set("cheight", QString::number(card->height));
    set("coe", UiText(card->oe == 0 ? "main.oeLow" : "main.oeHigh", m_language));
    set("ccolor", UiText(card->color == 0 ? "main.singleColour" : "main.dualColour", m_language));
}

void MainWindow::treeDoubleClicked(QTreeWidgetItem* node)
{
    if (nodeKind(node) == ProgramNode)
        openProgram(node);
}

// A program type of 0 opens nothing. A program that already has an editor window is brought
// forward instead of being opened twice.
void MainWindow::openProgram(QTreeWidgetItem* node)
{
    const int id = nodeId(node);
    const int type = m_store->programType(id);
    if (type == 0)
        return;
    if (QWidget* open = FindEditorWindow(id)) {
        auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget());
        if (sub) {
            // A minimized window is restored before it is made active.
            if (sub->isMinimized())
                sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
        }
        open->show();
        return;
    }
    // Mode 1 and the store's program id open an existing program; newProgram uses mode 0 and id -1
    // for a new one.
    EditorOpenArgs args;
    // A program node's parent is its card node, which gives the card's name and id.
    args.cardName = node->parent()->text(0);
    args.cardId = nodeId(node->parent());
    args.mode = 1;
    args.programId = id;
    switch (type) {
    case TextProgram:
        // The caption is numbered from the count of open windows. For example, with 2 windows open
        // the number is 3.
        args.caption = TextProgramWord() + QString::number(m_mdi->subWindowList().size() + 1);
        OpenTextEditor(args);
        break;
    case RichTextProgram:
        args.caption = args.cardName + QStringLiteral("->RTF");
        OpenRichTextEditor(args);
        break;
    case ImageProgram:
        args.caption = args.cardName + QStringLiteral("->") + QStringLiteral("->BMP");
        OpenImageEditor(args);
        break;
    // Any other type opens no editor.
    default:
        break;
    }
}

// Any selected node under a card counts as choosing that card, because selectedCardNode walks up
// to it.
void MainWindow::newProgram(EditorKind kind, const QString& suffix)
{
    QTreeWidgetItem* card = selectedCardNode();
    if (!card) {
        ShowHintBubble(UiText("main.selectCard", m_language), 120, 50);
        return;
    }
    EditorOpenArgs args;
    args.cardName = card->text(0);
    args.caption = args.cardName + suffix;
    args.mode = 0;
    args.programId = -1;
    args.cardId = nodeId(card);
    OpenEditor(kind, args);
}

// Adds a card through the dialog. The new card appears at the end of the top level, with no
// programs, and is selected.
void MainWindow::addCard()
{
    NewCardDialog* dialog = newCardDialog;
    // A new card starts with the geometry of the most recent one; the name stays as last typed
    // unless a card has it by now.
    if (const std::optional<CardRow> last = m_store->lastCard()) {
        dialog->widthSpin->setValue(last->width);
        dialog->heightSpin->setValue(last->height);
        dialog->oeCombo->setCurrentIndex(last->oe);
        dialog->colorCombo->setCurrentIndex(last->color);
        dialog->mirrorCheck->setChecked(last->turnover);
    }
    dialog->PrepareNewCard(m_language);
    if (dialog->exec() != QDialog::Accepted)
        return;
    NewCard card;
    card.name = dialog->nameEdit->text();
    card.width = dialog->widthSpin->value();
    card.height = dialog->heightSpin->value();
    // An empty combo reports index -1, which std::max turns into 0.
    card.oe = std::max(0, dialog->oeCombo->currentIndex());
    card.color = std::max(0, dialog->colorCombo->currentIndex());
    card.showtime = dialog->invertCheck->isChecked();
    card.address = dialog->addressSpin->value();
    card.turnover = dialog->mirrorCheck->isChecked();
    const int id = m_store->addCard(card);
    // A negative id from the store means the card was not added, so no node is made.
    if (id < 0) {
        Messages::information(this, UiText("main.addFailed", m_language));
        return;
    }
    QTreeWidgetItem* node = makeNode(card.name, CardNode, id);
    cardTree->addTopLevelItem(node);
    revealNode(node);
}

// Clearing the selection first leaves this node as the only one selected.
void MainWindow::revealNode(QTreeWidgetItem* node)
{
    cardTree->clearSelection();
    cardTree->setCurrentItem(node);
    node->setSelected(true);
    cardTree->scrollToItem(node);
}

// Unlike newProgram, this requires the card node itself to be selected; a program or page under it
// is refused.
void MainWindow::addGroup()
{
    QTreeWidgetItem* card = cardTree->currentItem();
    if (!card || !card->isSelected() || nodeKind(card) != CardNode) {
        ShowHintBubble(UiText("main.selectCard", m_language), 80, 50);
        return;
    }
    newGroupDialog->setCardId(nodeId(card));
    newGroupDialog->setLanguage(language());
    if (newGroupDialog->exec() != QDialog::Accepted)
        return;
    const QString name = newGroupDialog->nameEdit->text();
    const int id = m_store->addGroup(nodeId(card), name);
    if (id < 0) {
        Messages::information(this, UiText("main.addFailed", m_language));
        return;
    }
    // The group node goes at the end of the card's children, after its programs.
    card->addChild(makeNode(name, GroupNode, id));
}

// The tree text changes only when the store accepts the new name. A refused rename leaves both as
// they were, without a message.
void MainWindow::renameCard()
{
    QTreeWidgetItem* node = cardTree->currentItem();
    if (nodeKind(node) != CardNode)
        return;
    renameDialog->nameEdit->setText(node->text(0));
    renameDialog->setLanguage(language());
    if (renameDialog->exec() != QDialog::Accepted)
        return;
    const QString name = renameDialog->nameEdit->text();
    if (m_store->renameCard(nodeId(node), name))
        node->setText(0, name);
}

// The current name comes from the store row, not from the node's text, because relabel builds that
// text from the name together with other data.
void MainWindow::renameProgram()
{
    QTreeWidgetItem* node = cardTree->currentItem();
    if (nodeKind(node) != ProgramNode)
        return;
    const std::optional<ProgramRow> program = m_store->program(nodeId(node));
    if (!program)
        return;
    renameDialog->nameEdit->setText(program->name);
    renameDialog->setLanguage(language());
    if (renameDialog->exec() != QDialog::Accepted)
        return;
    const QString name = renameDialog->nameEdit->text();
    if (m_store->renameProgram(program->id, name)) {
        auto* programNode = dynamic_cast<ProgramTreeNode*>(node);
        if (!programNode)
            return;
        programNode->relabel({program->id, name, program->frame, program->item, program->filetype},
                             programLabels(program->cardId));
        programNode->announce();
    }
}

void MainWindow::renameGroup()
{
    QTreeWidgetItem* node = cardTree->currentItem();
    if (nodeKind(node) != GroupNode)
        return;
    renameDialog->nameEdit->setText(node->text(0));
    renameDialog->setLanguage(language());
    if (renameDialog->exec() != QDialog::Accepted)
        return;
    const QString name = renameDialog->nameEdit->text();
    if (m_store->renameGroup(nodeId(node), name))
        node->setText(0, name);
}

// For example, the first child moved with a delta of -1 gives a target of -1, and the move is
// refused. Group nodes are siblings too, so a program can trade places with a group.
void MainWindow::moveProgram(int delta)
{
    // The order lives in the tree only; the next build shows slot order again.
    QTreeWidgetItem* node = cardTree->currentItem();
    if (nodeKind(node) != ProgramNode)
        return;
    QTreeWidgetItem* card = node->parent();
    const int at = card->indexOfChild(node);
    const int to = at + delta;
    if (to < 0 || to >= card->childCount())
        return;
    // Taking a node out and putting it back would otherwise leave it collapsed, so its expanded
    // state is restored afterwards.
    const bool expanded = node->isExpanded();
    card->takeChild(at);
    card->insertChild(to, node);
    node->setExpanded(expanded);
    cardTree->setCurrentItem(node);
}

// Deletes the current card after a question. The last remaining card cannot be deleted.
void MainWindow::deleteCard()
{
    QTreeWidgetItem* node = cardTree->currentItem();
    if (nodeKind(node) != CardNode)
        return;
    if (m_store->cardCount() <= 1) {
        Messages::warning(this, UiText("main.keepOneCard", m_language));
        return;
    }
    const int cardId = nodeId(node);
    // The card's program windows go with it; what they hold unsaved is named in the one question,
    // since a save after the deletion would have no row to write to.
    QList<QMdiSubWindow*> windows;
    QStringList unsaved;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        QWidget* editor = sub->widget();
        bool ok = false;
        // The ok flag skips windows whose card property is missing or not a number, since those
        // would otherwise read as card 0.
        if (!editor || editor->property("card").toInt(&ok) != cardId || !ok)
            continue;
        windows.append(sub);
        if (editor->property("modified").toBool())
            unsaved.append(editor->windowTitle());
    }
    QString question = UiText("main.deleteCard", m_language);
    if (!unsaved.isEmpty())
        question += u'\n' + UiText("main.deleteCardUnsaved", m_language).arg(unsaved.join(u'\n'));
    if (Messages::question(this, question) != QMessageBox::Ok)
        return;
    // The store deletes first. If it fails, the tree and the windows stay exactly as they were.
    if (!m_store->deleteCard(cardId)) {
        Messages::warning(this, m_store->lastError());
        return;
    }
    // Deleting the card node also removes it from the tree and frees its program, group and page
    // nodes.
    delete node;
    emit cardDeleted(cardId);
    // Windows the owner of the editors did not close (it closes its own without a question).
    for (QMdiSubWindow* sub : std::as_const(windows))
        if (m_mdi->subWindowList().contains(sub))
            sub->close();
}

} // namespace qv
