/*
 * Works out what program and page nodes show in column 0 only when the view asks. A program node
 * caches its label and its sent state in mutable members on the first call from data(). relabel
 * drops only the label and remark drops only the state, so the next paint recomputes just that
 * part. A page node keeps no text and builds its caption from its numbers and the shared words on
 * every call.
 */
#include "programnode.h"

#include "encode/textscreens.h"
#include "mainform.h"
#include "store/languagetable.h"
#include "store/projectstore.h"
#include "ui/sentmark.h"

namespace qv {

ProgramTreeNode::ProgramTreeNode(const ProgramBrief& program, std::shared_ptr<const ProgramLabelContext> label,
                                 std::shared_ptr<const ProgramMarkContext> mark)
    : m_program(program), m_markedItem(program.item), m_markedFrame(program.frame), m_labelContext(std::move(label)),
      m_markContext(std::move(mark))
{}

void ProgramTreeNode::relabel(const ProgramBrief& program, std::shared_ptr<const ProgramLabelContext> label)
{
    m_program = program;
    m_labelContext = std::move(label);
    // The mark and its item and frame are left as they were, so the sent state still compares
    // against what remark last gave.
    m_label.reset();
}

void ProgramTreeNode::remark(const ProgramBrief& program, std::shared_ptr<const ProgramMarkContext> mark)
{
    // m_program is not touched here; the caption keeps the brief given to relabel.
    m_markedItem = program.item;
    m_markedFrame = program.frame;
    m_markContext = std::move(mark);
    m_state.reset();
}

QVariant ProgramTreeNode::data(int column, int role) const
{
    // Other columns carry nothing of their own and fall through to the base item.
    if (column != 0)
        return QTreeWidgetItem::data(column, role);
    switch (role) {
    case Qt::DisplayRole:
        return label().caption;
    case MainWindow::kPlainToolTipRole:
        return label().tip;
    case Qt::ToolTipRole:
        // Without a mark context the mark's line is worded in language 0.
        return WithSentMark(label().tip, state(), m_markContext ? m_markContext->language : 0);
    case Qt::DecorationRole:
        return SentMarkIcon(state());
    case MainWindow::kSentStateRole:
        return int(state());
    case MainWindow::kKindRole:
        return int(MainWindow::ProgramNode);
    case MainWindow::kIdRole:
        // The program id is what MainWindow::nodeId reads back for commands on this node.
        return m_program.id;
    default:
        return QTreeWidgetItem::data(column, role);
    }
}

// For a text program the count is the screens the card draws it in (it still takes one slot) and
// the start of its text follows, so that programs of the same name can be told apart; every other
// program shows its stored page count.
const ProgramTreeNode::Label& ProgramTreeNode::label() const
{
    // The cached label holds until relabel resets it, even if the program's row changes meanwhile.
    if (m_label)
        return *m_label;
    const ProgramBrief& p = m_program;
    // Default: the stored frame count and no quoted text. This is also what a text program gets
    // when its row can no longer be read.
    ProgramCaptionParts shown{p.frame, {}};
    const ProgramLabelContext* context = m_labelContext.get();
    // Only a text program's row is read: its count and quote come from its document.
    if (p.filetype == TextFile && context && context->store)
        if (const std::optional<ProgramRow> row = context->store->program(p.id))
            shown = ShownProgram(*row, context->cardWidth, context->cardHeight);
    // With no label context the caption has no word after the count.
    const QString frames = context ? context->framesWord : QString();
    m_label = std::make_unique<const Label>(Label{ProgramNodeCaption(p.name, p.item, shown.pages, frames, shown.text),
                                                  ProgramNodeToolTip(p.name, p.item, shown.pages, frames, shown.text)});
    return *m_label;
}

SentState ProgramTreeNode::state() const
{
    // Computed once. With no mark context or no store the result is Unknown, and that stays cached
    // until remark.
    if (!m_state)
        m_state =
            m_markContext && m_markContext->store
                ? ProgramSentState(*m_markContext->store,
                                   {m_program.id, m_program.name, m_markedFrame, m_markedItem, m_program.filetype},
                                   m_markContext->held)
                : SentState::Unknown;
    return *m_state;
}

QVariant PageTreeNode::data(int column, int role) const
{
    // With no shared words the ordinal and the page word are empty.
    if (column == 0 && role == Qt::DisplayRole)
        return PageNodeCaption(m_page, m_item, m_words ? m_words->ordinal : QString(),
                               m_words ? m_words->page : QString());
    if (column == 0 && role == MainWindow::kKindRole)
        return int(MainWindow::PageNode);
    // A page node has no id of its own; commands reach its program through the parent node.
    if (column == 0 && role == MainWindow::kIdRole)
        return -1;
    return QTreeWidgetItem::data(column, role);
}

} // namespace qv
