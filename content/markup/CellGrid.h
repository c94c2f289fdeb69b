#pragma once

#include <QHash>
#include <QList>

// One cell of a table row as the document gives it; the id is the caller's (an element handle's number).
struct TableCellInfo
{
    int id = 0;
    int rowSpan = 1;
    int colSpan = 1;
};

// A cell placed in the grid: its top left slot, its spans as they lie in the grid (a row span reaching past
// the table's last row ends there), and where it stands in the document (row and place in the row).
struct GridCell
{
    int id = 0;
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    int cellIndex = 0;
};

// The layout of a table as rows and columns of slots, with no widget: slot (r, c) holds the cell whose top
// left corner lies there and nothing where a row or column span covers it. The HTML editor's cell
// operations read it.
class CellGrid
{
public:
    static constexpr int MaxRows = 2001;
    static constexpr int MaxCols = 101;

    // Lays the rows out as the browser does (each cell in the first free slot of its row). False, and an
    // empty grid, when the table has more rows or columns than the grid holds.
    bool build(const QList<QList<TableCellInfo>> &rows);
    void clear();

    int GridRows = 0;
    int GridCols = 0;

    // The cell whose top left corner is the slot, 0 for none.
    int at(int row, int col) const;
    // The cell that covers the slot, its own or by a span.
    int coveredBy(int row, int col) const;
    const GridCell *cell(int id) const;
    // The cells whose top left corner lies in the row, in their order.
    QList<int> cellsOfRow(int row) const;

    // The first cell found in the column going up from the row (the row itself first); spans are not looked
    // at. 0 for none.
    int FindCellAbove(int row, int col) const;
    // The first cell found in the row going left from the column (the column itself first), when it reaches
    // that column with its column span; 0 otherwise.
    int FindCellLeft(int row, int col) const;

    // The neighbour a merge takes in: the cell beside the given one that shares the whole of that edge
    // (same rows for left and right, same columns for above and below); 0 for none.
    int neighbourLeft(int id) const;
    int neighbourRight(int id) const;
    int neighbourAbove(int id) const;
    int neighbourBelow(int id) const;

private:
    int slot(const QList<QList<int>> &table, int row, int col) const;

    QList<QList<int>> m_corner;
    QList<QList<int>> m_cover;
    QHash<int, GridCell> m_cells;
};
