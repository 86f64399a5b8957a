#pragma once

#include "encode/sentstate.h"
#include "store/storetypes.h"

#include <QList>
#include <QString>
#include <QTreeWidgetItem>

#include <memory>
#include <optional>

namespace qv {

class ProjectStore;

// What the program nodes of one card are labelled with: the card's size (a text program's count
// is the screens the card draws it in) and the word after the count.
struct ProgramLabelContext
{
    ProjectStore* store = nullptr;
    int cardWidth = 0;
    int cardHeight = 0;
    QString framesWord;
};

// What the program nodes of one card are marked against: the blocks the card acknowledged, and the
// language of the mark's line.
struct ProgramMarkContext
{
    ProjectStore* store = nullptr;
    QList<SentBlock> held;
    int language = 0;
};

// A program node of the card tree. A text program's caption quotes its document and counts the
// screens the card draws it in, and a program of a card that was sent to is marked by comparing
// its row with what the card acknowledged: both read the program's row. So caption, tooltip and
// mark are worked out when first asked for (the view asks only for the rows it paints), and a
// project of many thousand programs opens without reading a single document. What they show is
// what the tree showed when it worked them out at once.
class ProgramTreeNode : public QTreeWidgetItem
{
public:
    ProgramTreeNode(const ProgramBrief& program, std::shared_ptr<const ProgramLabelContext> label,
                    std::shared_ptr<const ProgramMarkContext> mark);

    // A new name, number or count: the caption is worked out again when next asked for.
    void relabel(const ProgramBrief& program, std::shared_ptr<const ProgramLabelContext> label);
    // What the card holds changed (or the language): the mark is worked out again.
    void remark(const ProgramBrief& program, std::shared_ptr<const ProgramMarkContext> mark);
    // Tells the view that this node's caption or mark changed. Relabelling many nodes at once
    // repaints the view instead: a signal per node costs a search through the view's rows each.
    void announce() { emitDataChanged(); }

    QVariant data(int column, int role) const override;
    // The program as last labelled.
    const ProgramBrief& brief() const { return m_program; }

private:
    struct Label
    {
        QString caption;
        QString tip;
    };
    const Label& label() const;
    SentState state() const;

    // Kept small: a large project has two hundred thousand of these.
    ProgramBrief m_program; // as labelled
    // Where the marks last saw it: a refresh of the marks may know a newer number.
    int m_markedItem;
    int m_markedFrame;
    std::shared_ptr<const ProgramLabelContext> m_labelContext;
    std::shared_ptr<const ProgramMarkContext> m_markContext;
    mutable std::unique_ptr<const Label> m_label;
    mutable std::optional<SentState> m_state;
};

// The words of a page node's caption.
struct PageWords
{
    QString ordinal;
    QString page;
};

// A page node under a program node. Its caption is made from its number when asked for: a large
// project has a hundred thousand of them, and none keeps a text of its own.
class PageTreeNode : public QTreeWidgetItem
{
public:
    PageTreeNode(int page, int item, std::shared_ptr<const PageWords> words)
        : m_page(page), m_item(item), m_words(std::move(words))
    {}
    QVariant data(int column, int role) const override;

private:
    int m_page;
    int m_item;
    std::shared_ptr<const PageWords> m_words;
};

} // namespace qv
