/*
 * Lays out label and field pairs as a QLayout whose column count is chosen anew for each width.
 * Each Cell holds one or two layout items, and count, itemAt and takeAt flatten the cells into one
 * sequence in which a cell with a field takes two indexes. All sizing goes through planFor, which
 * measures the shown cells for a given column count, and planAt, which tries the most columns
 * first and keeps the first plan that fits. heightForWidth, minimumSize, sizeHint and setGeometry
 * all build on these, so hiding or showing a widget changes both the plan and the placement.
 */
#include "pairgrid.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace qv {

PairGridLayout::PairGridLayout(QWidget* parent) : QLayout(parent) {}

PairGridLayout::~PairGridLayout()
{
    // takeAt(0) hands out the first remaining item until none is left. Deleting a QWidgetItem
    // leaves its widget alone, so the widget stays a child of its parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void PairGridLayout::addPair(QWidget* label, QWidget* field)
{
    // addChildWidget reparents the widget to the layout's parent widget, when the layout has one.
    addChildWidget(label);
    Cell cell;
    cell.label = new QWidgetItem(label);
    if (field) {
        addChildWidget(field);
        cell.field = new QWidgetItem(field);
    }
    m_cells.append(cell);
    invalidate();
}

void PairGridLayout::addItem(QLayoutItem* item)
{
    Cell cell;
    // An item added from outside becomes a lone cell, with no field.
    cell.label = item;
    m_cells.append(cell);
    invalidate();
}

int PairGridLayout::count() const
{
    int n = 0;
    // Two pairs and one lone button count 2 + 2 + 1 = 5.
    for (const Cell& c : m_cells)
        n += c.field ? 2 : 1;
    return n;
}

QLayoutItem* PairGridLayout::itemAt(int index) const
{
    for (const Cell& c : m_cells) {
        // With cells [pair A, lone B], index 2 steps past A's two items and lands on B's label.
        if (index == 0)
            return c.label;
        if (c.field && index == 1)
            return c.field;
        index -= c.field ? 2 : 1;
    }
    return nullptr;
}

QLayoutItem* PairGridLayout::takeAt(int index)
{
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        Cell& c = m_cells[i];
        QLayoutItem* taken = nullptr;
        if (index == 0) {
            taken = c.label;
            // Taking a label moves the field into the label slot, so the cell keeps a label while
            // it has any item. A cell left with neither is removed, and later cells move up one
            // place.
            c.label = std::exchange(c.field, nullptr);
        } else if (c.field && index == 1) {
            taken = std::exchange(c.field, nullptr);
        }
        if (taken) {
            if (!c.label)
                m_cells.removeAt(i);
            invalidate();
            return taken;
        }
        index -= c.field ? 2 : 1;
    }
    return nullptr;
}

int PairGridLayout::horizontalGap() const
{
    // An explicitly set spacing wins; otherwise the style's metric is used, and 6 pixels when
    // there is no parent widget or the style gives a negative value.
    if (spacing() >= 0)
        return spacing();
    const QWidget* w = parentWidget();
    const int gap = w ? w->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, w) : -1;
    return gap >= 0 ? gap : 6;
}

int PairGridLayout::columnGap() const
{
    // Columns stand apart more than a label from its field, so the pairs read as pairs.
    return 3 * horizontalGap();
}

int PairGridLayout::verticalGap() const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget* w = parentWidget();
    const int gap = w ? w->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, w) : -1;
    return gap >= 0 ? gap : 6;
}

QList<const PairGridLayout::Cell*> PairGridLayout::shownCells() const
{
    QList<const Cell*> shown;
    for (const Cell& c : m_cells)
        if (!c.label->isEmpty() || (c.field && !c.field->isEmpty()))
            shown.append(&c);
    return shown;
}

PairGridLayout::Plan PairGridLayout::planFor(int columns) const
{
    const QList<const Cell*> cells = shownCells();
    Plan plan;
    // Clamped to between 1 and the number of shown cells: asking for 3 columns with 2 cells gives
    // 2, and with no cells gives 1.
    plan.columns = std::max(1, std::min<int>(columns, int(cells.size())));
    plan.labelWidths.fill(0, plan.columns);
    plan.fieldWidths.fill(0, plan.columns);
    // Rounds up: 5 cells in 2 columns need 3 rows.
    const int rows = cells.isEmpty() ? 0 : int((cells.size() + plan.columns - 1) / plan.columns);
    plan.rowHeights.fill(0, rows);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const int column = int(i % plan.columns);
        const int row = int(i / plan.columns);
        // An empty part measures as QSize(), which is -1 by -1; comparing with the running
        // maximum, which starts at 0, keeps widths and heights at 0 or more.
        const QSize label = cells[i]->label->isEmpty() ? QSize() : cells[i]->label->sizeHint();
        const QSize field = cells[i]->field && !cells[i]->field->isEmpty() ? cells[i]->field->sizeHint() : QSize();
        plan.labelWidths[column] = std::max(plan.labelWidths[column], label.width());
        plan.fieldWidths[column] = std::max(plan.fieldWidths[column], field.width());
        plan.rowHeights[row] = std::max({plan.rowHeights[row], label.height(), field.height()});
    }
    for (int c = 0; c < plan.columns; ++c)
        plan.width += plan.labelWidths[c] + (plan.fieldWidths[c] > 0 ? horizontalGap() + plan.fieldWidths[c] : 0);
    plan.width += (plan.columns - 1) * columnGap();
    for (int h : plan.rowHeights)
        plan.height += h;
    // Vertical gaps go only between rows, so 3 rows add 2 gaps.
    plan.height += std::max(0, rows - 1) * verticalGap();
    return plan;
}

PairGridLayout::Plan PairGridLayout::planAt(int width) const
{
    const QMargins m = contentsMargins();
    // Plans measure without margins, so the margins come off the room first.
    const int room = width - m.left() - m.right();
    // Tries one column per shown cell and counts down, so the first plan that fits has the most
    // columns. When nothing down to 2 columns fits, or there are no cells, one column is used even
    // if it is wider than the room.
    for (int columns = int(shownCells().size()); columns > 1; --columns) {
        Plan plan = planFor(columns);
        if (plan.width <= room)
            return plan;
    }
    return planFor(1);
}

int PairGridLayout::columnsAt(int width) const
{
    return planAt(width).columns;
}

int PairGridLayout::widthFor(int columns) const
{
    const QMargins m = contentsMargins();
    return planFor(columns).width + m.left() + m.right();
}

int PairGridLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return planAt(width).height + m.top() + m.bottom();
}

QSize PairGridLayout::minimumSize() const
{
    // One column is as narrow as it gets; the height then follows from heightForWidth.
    const Plan plan = planFor(1);
    const QMargins m = contentsMargins();
    // The height is only the tallest row, not the full one-column height; the real height comes
    // from heightForWidth.
    const int row = plan.rowHeights.isEmpty() ? 0 : *std::max_element(plan.rowHeights.cbegin(), plan.rowHeights.cend());
    return QSize(plan.width, row) + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize PairGridLayout::sizeHint() const
{
    // planFor clamps the preferred count to the number of shown cells.
    const Plan plan = planFor(m_preferredColumns);
    const QMargins m = contentsMargins();
    return QSize(plan.width, plan.height) + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void PairGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    // planAt is given the full rect width and takes the margins off itself.
    const Plan plan = planAt(rect.width());
    // Room left over widens the fields (never the labels or lone buttons) evenly.
    int widened = 0;
    for (int c = 0; c < plan.columns; ++c)
        widened += plan.fieldWidths[c] > 0 ? 1 : 0;
    // Integer division: 50 px left over across 3 columns with fields gives 16 each, and 2 px stay
    // unused.
    const int extra = widened > 0 ? std::max(0, area.width() - plan.width) / widened : 0;

    const QList<const Cell*> cells = shownCells();
    int y = area.top();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const int column = int(i % plan.columns);
        const int row = int(i / plan.columns);
        // Each new row moves y down by the previous row's height plus one vertical gap.
        if (column == 0 && row > 0)
            y += plan.rowHeights[row - 1] + verticalGap();
        int x = area.left();
        // x adds up the full widths of the earlier columns, including the extra given to their
        // fields.
        for (int c = 0; c < column; ++c)
            x += plan.labelWidths[c] + (plan.fieldWidths[c] > 0 ? horizontalGap() + plan.fieldWidths[c] + extra : 0) +
                 columnGap();
        const int height = plan.rowHeights[row];
        // Every cell in a row gets that row's height, and each label gets its column's label
        // width.
        cells[i]->label->setGeometry(QRect(x, y, plan.labelWidths[column], height));
        if (cells[i]->field)
            cells[i]->field->setGeometry(
                QRect(x + plan.labelWidths[column] + horizontalGap(), y, plan.fieldWidths[column] + extra, height));
    }
}

} // namespace qv
