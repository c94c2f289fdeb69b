// The HTML editor's operations on the inspected table cell: merging with a neighbour, splitting, and
// inserting a row or a column, planned on the table's cell grid and carried out through the bridge.

#include "content/editor/TFEditorHTML.h"

#include "platform/browser/EmbeddedBrowser.h"
#include "platform/browser/HtmlDocumentBridge.h"

#include <QAction>

namespace {

// Ties an operation of the cell grid to the name under which action() finds its command.
struct CellAction
{
    CellOperation operation;
    const char *action;
};

// Read both ways: setCellActions walks all rows to set the commands, RunCellOperation looks for
// the row of one operation. The result of action() is used without a test, so each name here must
// be one it can find.
const CellAction kCellActions[] = {
    {CellOperation::MergeLeft, "ATDMergeLeft"}, {CellOperation::MergeRight, "ATDMergeRight"},
    {CellOperation::MergeTop, "ATDMergeTop"},   {CellOperation::MergeBottom, "ATDMergeBottom"},
    {CellOperation::SplitVert, "ATDSplitVert"}, {CellOperation::SplitHoriz, "ATDSplitHoriz"},
    {CellOperation::InsertRow, "ATDInsertRow"}, {CellOperation::InsertCol, "ATDInsertCol"},
};

} // namespace

// With false every cell command goes off. With true each one is judged on its own against Cells
// and CurrentElement, so CurrentElement must already be the cell the grid was built for.
void TFEditorHTML::setCellActions(bool enabled)
{
    for (const CellAction &a : kCellActions) {
        const bool possible = enabled && !ReadOnly && CellOperationPossible(Cells, CurrentElement.number, a.operation);
        action(QString::fromLatin1(a.action))->setEnabled(possible);
    }
}

// Everything is cleared first, so an early return leaves no trace of the cell inspected before. A
// null GridTable is how RunCellOperation sees that no layout was found. The early returns do not
// touch the state of the commands.
void TFEditorHTML::fillCellState(const HtmlElement &cell)
{
    Cells.clear();
    CurRow = CurCol = 0;
    CellLeft = CellRight = CellTop = CellBottom = GridTable = {};
    // The cell's row lies in a row group of the table, or in the table itself.
    HtmlElement table = m_bridge->parentElement(m_bridge->parentElement(cell));
    // For a cell in TABLE, TBODY, TR the second parent is the TBODY, and one step more reaches the
    // table. With the row directly in the table the second parent is already the TABLE.
    if (m_bridge->tagName(table) != QLatin1String("TABLE"))
        table = m_bridge->parentElement(table);
    if (m_bridge->tagName(table) != QLatin1String("TABLE"))
        return;
    // The grid knows cells by number only; the document half of each handle is dropped here and
    // put back from the inspected cell further down.
    QList<QList<TableCellInfo>> rows;
    for (const QList<HtmlDocumentBridge::TableCell> &row : m_bridge->tableLayout(table)) {
        QList<TableCellInfo> cells;
        for (const HtmlDocumentBridge::TableCell &c : row)
            cells << TableCellInfo{c.cell.number, c.rowSpan, c.colSpan};
        rows << cells;
    }
    // The grid is asked for the cell only after a successful build. A layout it refuses, or one
    // without this cell, counts as no table at all.
    const GridCell *placed = Cells.build(rows) ? Cells.cell(cell.number) : nullptr;
    if (!placed) {
        Cells.clear();
        return;
    }
    GridTable = table;
    CurRow = placed->row;
    CurCol = placed->col;
    // Number 0 from the grid means there is no neighbour on that side and becomes an empty handle.
    const auto handle = [&cell](int id) { return id ? HtmlElement{cell.document, id} : HtmlElement{}; };
    CellLeft = handle(Cells.neighbourLeft(cell.number));
    CellRight = handle(Cells.neighbourRight(cell.number));
    CellTop = handle(Cells.neighbourAbove(cell.number));
    CellBottom = handle(Cells.neighbourBelow(cell.number));
    // Comes last because the test of each command reads the finished grid.
    setCellActions(true);
}

void TFEditorHTML::RunCellOperation(CellOperation operation)
{
    // The command goes off before any work; fillCellState below switches it on again if the fresh
    // grid still allows it.
    for (const CellAction &a : kCellActions) {
        if (a.operation == operation)
            action(QString::fromLatin1(a.action))->setEnabled(false);
    }
    if (!visualReady() || CurrentElement.isNull())
        return;
    // The table may have changed since the cell was inspected.
    const HtmlElement cell = CurrentElement;
    fillCellState(cell);
    if (GridTable.isNull())
        return;
    // The whole change is planned before the first edit, so an operation that is not possible
    // leaves the document untouched.
    const CellPlan plan = PlanCellOperation(Cells, cell.number, operation);
    if (plan.isEmpty())
        return;
    const auto handle = [&cell](int id) { return HtmlElement{cell.document, id}; };
    // A span of 1 is the HTML default and is expressed by having no attribute: 3 writes
    // rowspan="3", 1 removes it.
    const auto setSpan = [this](const HtmlElement &e, const QString &name, int span) {
        if (span > 1)
            m_bridge->setAttribute(e, name, QString::number(span));
        else
            m_bridge->removeAttribute(e, name);
    };
    // The order of the plan must be kept. Inserting or deleting shifts the rows and indexes that
    // later edits name, while span and content edits find their cell by number.
    for (const CellEdit &e : plan.edits) {
        switch (e.kind) {
        case CellEdit::InsertRow:
            m_bridge->insertTableRow(GridTable, e.row);
            break;
        case CellEdit::InsertCell:
            m_bridge->insertTableCell(GridTable, e.row, e.index, e.rowSpan, e.colSpan);
            break;
        case CellEdit::DeleteCell:
            m_bridge->deleteTableCell(GridTable, e.row, e.index);
            break;
        case CellEdit::SetRowSpan:
            setSpan(handle(e.cell), QStringLiteral("rowspan"), e.rowSpan);
            break;
        case CellEdit::SetColSpan:
            setSpan(handle(e.cell), QStringLiteral("colspan"), e.colSpan);
            break;
        // The source's content goes behind the target's own. The source cell itself stays until a
        // DeleteCell edit takes it out, which therefore has to come later.
        case CellEdit::AppendContent:
            m_bridge->setInnerHtml(handle(e.cell),
                                   m_bridge->innerHtml(handle(e.cell)) + m_bridge->innerHtml(handle(e.source)));
            break;
        }
    }
    if (plan.selectText)
        SelectElementText(handle(plan.current));
    else
        SelectElement(handle(plan.current));
    scheduleCommandState();
}
