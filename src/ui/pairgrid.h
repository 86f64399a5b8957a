#pragma once

#include <QLayout>
#include <QList>

namespace qv {

// Label and field pairs in as many aligned columns as the width allows: a wide window shows them
// side by side, a narrow one (or one in a longer language) gets fewer columns and more rows
// instead of pushing controls past its edge. Pairs fill the rows left to right in the order they
// were added; every column is as wide as its widest label and field. A pair without a field is a
// lone cell (a button). Hidden widgets take no cell.
class PairGridLayout : public QLayout
{
public:
    explicit PairGridLayout(QWidget* parent = nullptr);
    ~PairGridLayout() override;

    void addPair(QWidget* label, QWidget* field = nullptr);
    // The columns the size hint asks for (the layout takes as many as fit).
    void setPreferredColumns(int columns) { m_preferredColumns = columns; }
    // Columns at `width` (of the whole layout, margins included).
    int columnsAt(int width) const;
    // The width `columns` columns take, margins included.
    int widthFor(int columns) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Cell
    {
        QLayoutItem* label = nullptr;
        QLayoutItem* field = nullptr;
    };
    struct Plan
    {
        int columns = 1;
        QList<int> labelWidths; // per column
        QList<int> fieldWidths; // per column; 0 where no cell of the column has a field
        QList<int> rowHeights;
        int width = 0;  // without margins
        int height = 0; // without margins
    };
    QList<const Cell*> shownCells() const;
    Plan planFor(int columns) const;
    Plan planAt(int width) const;
    int horizontalGap() const;
    int columnGap() const;
    int verticalGap() const;

    QList<Cell> m_cells;
    int m_preferredColumns = 3;
};

} // namespace qv
