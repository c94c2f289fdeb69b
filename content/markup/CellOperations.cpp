#include "content/markup/CellOperations.h"

namespace {

CellEdit insertRow(int row)
{
    CellEdit e;
    e.kind = CellEdit::InsertRow;
    e.row = row;
    return e;
}

CellEdit insertCell(int row, int index, int rowSpan, int colSpan)
{
    CellEdit e;
    e.kind = CellEdit::InsertCell;
    e.row = row;
    e.index = index;
    e.rowSpan = rowSpan;
    e.colSpan = colSpan;
    return e;
}

CellEdit deleteCell(const GridCell &cell)
{
    CellEdit e;
    e.kind = CellEdit::DeleteCell;
    e.row = cell.row;
    e.index = cell.cellIndex;
    e.cell = cell.id;
    return e;
}

CellEdit rowSpan(int cell, int span)
{
    CellEdit e;
    e.kind = CellEdit::SetRowSpan;
    e.cell = cell;
    e.rowSpan = span;
    return e;
}

CellEdit colSpan(int cell, int span)
{
    CellEdit e;
    e.kind = CellEdit::SetColSpan;
    e.cell = cell;
    e.colSpan = span;
    return e;
}

CellEdit append(int cell, int source)
{
    CellEdit e;
    e.kind = CellEdit::AppendContent;
    e.cell = cell;
    e.source = source;
    return e;
}

int neighbourFor(const CellGrid &grid, int cell, CellOperation operation)
{
    switch (operation) {
    case CellOperation::MergeLeft:
        return grid.neighbourLeft(cell);
    case CellOperation::MergeRight:
        return grid.neighbourRight(cell);
    case CellOperation::MergeTop:
        return grid.neighbourAbove(cell);
    case CellOperation::MergeBottom:
        return grid.neighbourBelow(cell);
    default:
        return 0;
    }
}

// The first of two cells takes in the second: the content, the sum of the spans the merge adds up, and
// the second leaves its row.
CellPlan merge(const CellGrid &grid, int keep, int gone, bool rows, int current)
{
    const GridCell *k = grid.cell(keep);
    const GridCell *g = grid.cell(gone);
    CellPlan plan;
    plan.edits << append(keep, gone);
    plan.edits << (rows ? rowSpan(keep, k->rowSpan + g->rowSpan) : colSpan(keep, k->colSpan + g->colSpan));
    plan.edits << deleteCell(*g);
    plan.current = current;
    plan.selectText = true;
    return plan;
}

// Walks the cells that cover a row from its first column, each once: the function gets each cell and
// may stop the walk by returning false. A slot no cell covers ends the walk.
template<typename Visit> void walkRow(const CellGrid &grid, int row, Visit visit)
{
    for (int c = 0; c < grid.GridCols;) {
        const GridCell *cell = grid.cell(grid.coveredBy(row, c));
        if (!cell || !visit(*cell))
            return;
        c = cell->col + cell->colSpan;
    }
}

// Below every cell of the row a new row gets a cell of the same width, except where a cell reaches into
// the new row: that one grows by a row. grows says which cells grow.
template<typename Grows> void rowBelow(const CellGrid &grid, int row, CellPlan &plan, Grows grows)
{
    plan.edits << insertRow(row + 1);
    int place = 0;
    walkRow(grid, row, [&](const GridCell &c) {
        if (grows(c))
            plan.edits << rowSpan(c.id, c.rowSpan + 1);
        else
            plan.edits << insertCell(row + 1, place++, 1, c.colSpan);
        return true;
    });
}

} // namespace

bool CellOperationPossible(const CellGrid &grid, int cell, CellOperation operation)
{
    const GridCell *c = grid.cell(cell);
    if (!c)
        return false;
    switch (operation) {
    case CellOperation::MergeLeft:
    case CellOperation::MergeRight:
    case CellOperation::MergeTop:
    case CellOperation::MergeBottom:
        return neighbourFor(grid, cell, operation) != 0;
    case CellOperation::SplitVert:
        return c->colSpan > 1 || grid.GridCols < CellGrid::MaxCols;
    case CellOperation::SplitHoriz:
        return c->rowSpan > 1 || grid.GridRows < CellGrid::MaxRows;
    case CellOperation::InsertRow:
        return grid.GridRows < CellGrid::MaxRows;
    case CellOperation::InsertCol:
        return grid.GridCols < CellGrid::MaxCols;
    }
    return false;
}

CellPlan PlanCellOperation(const CellGrid &grid, int cell, CellOperation operation)
{
    if (!CellOperationPossible(grid, cell, operation))
        return {};
    const GridCell cur = *grid.cell(cell);
    const int neighbour = neighbourFor(grid, cell, operation);
    CellPlan plan;
    plan.current = cell;
    switch (operation) {
    case CellOperation::MergeLeft:
        return merge(grid, neighbour, cell, false, neighbour);
    case CellOperation::MergeRight:
        return merge(grid, cell, neighbour, false, cell);
    case CellOperation::MergeTop:
        return merge(grid, neighbour, cell, true, neighbour);
    case CellOperation::MergeBottom:
        return merge(grid, cell, neighbour, true, cell);
    case CellOperation::SplitVert:
        if (cur.colSpan > 1) {
            plan.edits << colSpan(cell, cur.colSpan - 1);
        } else {
            // The new column runs through the whole table: the cells of the other rows that lie over it widen.
            for (int r = 0; r < grid.GridRows; ++r) {
                const int other = r == cur.row ? 0 : grid.FindCellLeft(r, cur.col);
                if (other && other != cell)
                    plan.edits << colSpan(other, grid.cell(other)->colSpan + 1);
            }
        }
        plan.edits << insertCell(cur.row, cur.cellIndex, cur.rowSpan, 1);
        return plan;
    case CellOperation::SplitHoriz:
        if (cur.rowSpan > 1) {
            // The cell gives up its last row to a new cell there.
            const int last = cur.row + cur.rowSpan - 1;
            int place = 0;
            for (const int id : grid.cellsOfRow(last)) {
                if (grid.cell(id)->col < cur.col)
                    ++place;
            }
            plan.edits << rowSpan(cell, cur.rowSpan - 1);
            plan.edits << insertCell(last, place, 1, cur.colSpan);
        } else {
            rowBelow(grid, cur.row, plan, [cell](const GridCell &c) { return c.id != cell; });
        }
        return plan;
    case CellOperation::InsertRow:
        rowBelow(grid, cur.row, plan, [](const GridCell &c) { return c.rowSpan > 1; });
        return plan;
    case CellOperation::InsertCol:
        for (int r = 0; r < grid.GridRows; ++r) {
            const GridCell *c = grid.cell(grid.FindCellLeft(r, cur.col));
            if (!c)
                continue;
            if (c->colSpan < 2)
                plan.edits << insertCell(r, c->cellIndex, c->rowSpan, 1);
            else
                plan.edits << colSpan(c->id, c->colSpan + 1);
        }
        return plan;
    }
    return {};
}
