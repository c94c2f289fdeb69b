/*
 * Places a table's cells on a grid of slots and answers questions about position and adjacency
 * from it. build fills three stores together: m_corner holds an id only at a cell's top left slot,
 * m_cover holds it at the slots the cell spans, and m_cells maps the id to its placement. The
 * queries read these and change nothing. An id of 0 means an empty slot throughout, which is why
 * build takes only positive ids.
 */
#include "content/markup/CellGrid.h"

bool CellGrid::build(const QList<QList<TableCellInfo>> &rows)
{
    clear();
    if (rows.size() > MaxRows)
        return false;
    const int rowCount = int(rows.size());
    m_corner.resize(rowCount);
    m_cover.resize(rowCount);
    int width = 0;
    for (int r = 0; r < rowCount; ++r) {
        int c = 0;
        int index = 0;
        for (const TableCellInfo &info : rows[r]) {
            // Steps over slots taken by row spans from above: if row 0 starts with a cell of row
            // span 2, the first cell of row 1 lands in column 1.
            while (slot(m_cover, r, c))
                ++c;
            const int colSpan = qMax(1, info.colSpan);
            // A row span of 0 or one past the last row ends with the table.
            const int rowSpan = info.rowSpan < 1 ? rowCount - r : qMin(info.rowSpan, rowCount - r);
            // A repeated id would overwrite the placement of the earlier cell in m_cells.
            if (c + colSpan > MaxCols || m_cells.contains(info.id) || info.id <= 0) {
                clear();
                return false;
            }
            m_cells.insert(info.id, GridCell{info.id, r, c, rowSpan, colSpan, index++});
            for (int rr = r; rr < r + rowSpan; ++rr) {
                QList<int> &cover = m_cover[rr];
                QList<int> &corner = m_corner[rr];
                // Both tables grow alike, and new slots start at 0, that is free. Rows may end up
                // with different lengths, which slot() allows for.
                if (cover.size() < c + colSpan) {
                    cover.resize(c + colSpan);
                    corner.resize(c + colSpan);
                }
                // With a row span of 2 at (0,1), a cell of column span 2 at (1,0) gets only slot
                // (1,0) here, yet its GridCell still says colSpan 2.
                for (int cc = c; cc < c + colSpan; ++cc) {
                    // Spans that overlap keep the slot of the cell that came first.
                    if (!cover[cc])
                        cover[cc] = info.id;
                }
            }
            m_corner[r][c] = info.id;
            width = qMax(width, c + colSpan);
            c += colSpan;
        }
    }
    GridRows = rowCount;
    GridCols = width;
    return true;
}

void CellGrid::clear()
{
    m_corner.clear();
    m_cover.clear();
    m_cells.clear();
    GridRows = 0;
    GridCols = 0;
}

int CellGrid::slot(const QList<QList<int>> &table, int row, int col) const
{
    // Callers rely on this check: the neighbour lookups ask for column -1 or a row past the end
    // and take 0 as no cell.
    if (row < 0 || row >= table.size() || col < 0 || col >= table[row].size())
        return 0;
    return table[row][col];
}

int CellGrid::at(int row, int col) const
{
    return slot(m_corner, row, col);
}

int CellGrid::coveredBy(int row, int col) const
{
    return slot(m_cover, row, col);
}

const GridCell *CellGrid::cell(int id) const
{
    const auto found = m_cells.constFind(id);
    // The pointer leads into m_cells and is good only until the next build or clear.
    return found == m_cells.constEnd() ? nullptr : &found.value();
}

QList<int> CellGrid::cellsOfRow(int row) const
{
    QList<int> ids;
    if (row < 0 || row >= m_corner.size())
        return ids;
    for (const int id : m_corner[row]) {
        if (id)
            ids << id;
    }
    return ids;
}

int CellGrid::FindCellAbove(int row, int col) const
{
    // A row below the table starts the search at the last row.
    for (int r = qMin(row, GridRows - 1); r >= 0; --r) {
        if (const int id = at(r, col))
            return id;
    }
    return 0;
}

int CellGrid::FindCellLeft(int row, int col) const
{
    for (int d = 0; d <= col; ++d) {
        const int id = at(row, col - d);
        if (!id)
            continue;
        // Only the nearest corner to the left counts. One at column 1 with column span 3 is
        // returned for column 3 (d = 2), but for column 4 (d = 3) the result is 0.
        return d == 0 || d <= m_cells.value(id).colSpan - 1 ? id : 0;
    }
    return 0;
}

int CellGrid::neighbourLeft(int id) const
{
    const GridCell *c = cell(id);
    const GridCell *n = c ? cell(coveredBy(c->row, c->col - 1)) : nullptr;
    // Same first row and same row span make the shared edge whole: a cell two rows high beside one
    // of a single row gives 0.
    return n && n->row == c->row && n->rowSpan == c->rowSpan ? n->id : 0;
}

int CellGrid::neighbourRight(int id) const
{
    const GridCell *c = cell(id);
    const GridCell *n = c ? cell(coveredBy(c->row, c->col + c->colSpan)) : nullptr;
    return n && n->row == c->row && n->rowSpan == c->rowSpan ? n->id : 0;
}

int CellGrid::neighbourAbove(int id) const
{
    const GridCell *c = cell(id);
    const GridCell *n = c ? cell(coveredBy(c->row - 1, c->col)) : nullptr;
    return n && n->col == c->col && n->colSpan == c->colSpan ? n->id : 0;
}

int CellGrid::neighbourBelow(int id) const
{
    const GridCell *c = cell(id);
    // The slot just under the cell's last row; below the table coveredBy gives 0, an id m_cells
    // never holds, so n is null.
    const GridCell *n = c ? cell(coveredBy(c->row + c->rowSpan, c->col)) : nullptr;
    return n && n->col == c->col && n->colSpan == c->colSpan ? n->id : 0;
}
