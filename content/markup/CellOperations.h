#pragma once

#include "content/markup/CellGrid.h"

#include <QList>

// The HTML editor's eight operations on a table cell, planned on the table's cell grid as the document
// edits that carry them out, in order; no widget. Rows are the table's rows by index (a row inserted by an
// edit counts for the edits after it), cells the grid's ids.
enum class CellOperation { MergeLeft, MergeRight, MergeTop, MergeBottom, SplitVert, SplitHoriz, InsertRow, InsertCol };

struct CellEdit
{
    enum Kind {
        InsertRow,     // a new row at index row
        InsertCell,    // a new empty cell in row row at place index, with rowSpan and colSpan
        DeleteCell,    // the cell at place index of row row
        SetRowSpan,    // cell's row span := rowSpan
        SetColSpan,    // cell's column span := colSpan
        AppendContent, // cell's content := its own followed by source's
    };
    Kind kind = InsertRow;
    int row = 0;
    int index = 0;
    int cell = 0;
    int source = 0;
    int rowSpan = 1;
    int colSpan = 1;

    bool operator==(const CellEdit &other) const = default;
};

struct CellPlan
{
    QList<CellEdit> edits;
    // The cell that is current afterwards; with selectText its whole text is selected.
    int current = 0;
    bool selectText = false;

    bool isEmpty() const { return edits.isEmpty(); }
};

// Whether the operation can run on the cell: a merge needs a neighbour that shares the whole edge, and
// nothing may grow the table past the grid's size.
bool CellOperationPossible(const CellGrid &grid, int cell, CellOperation operation);
// The edits of the operation; none when it cannot run.
CellPlan PlanCellOperation(const CellGrid &grid, int cell, CellOperation operation);
