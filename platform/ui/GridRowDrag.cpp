/*
 * Two event filters carry a drag of grid rows to a tree, one on the grid's viewport and one on the
 * tree's. The grid side remembers a left press on a row, and a long enough move runs a QDrag from
 * there. The drag's data holds only the grid's mark, not the rows, so the drop callback learns
 * just the node and whether to copy. On the tree side, returning true keeps an event from the tree
 * and from filters not yet reached, while false passes it on.
 */
#include "platform/ui/GridRowDrag.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>
#include <QTreeWidget>

namespace {

// The grid's mark: this program and the grid, so equal marks come from the same grid of the same run.
QByteArray markOf(const DBGrid *grid)
{
    // The process number in decimal, a colon and the grid's address in hexadecimal, such as
    // 1234:55d0.
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(quintptr(grid), 16);
}

QPixmap pixmapOf(const QCursor &cursor)
{
    // Only a bitmap cursor has a picture to give; for a standard shape the null pixmap tells
    // startDrag to leave Qt's own drag cursor.
    return cursor.shape() == Qt::BitmapCursor ? cursor.pixmap() : QPixmap();
}

} // namespace

GridRowDrag::GridRowDrag(DBGrid *grid, const QCursor &moveCursor, const QCursor &copyCursor)
    : QObject(grid), m_grid(grid), m_moveCursor(moveCursor), m_copyCursor(copyCursor)
{
}

GridRowDrag *GridRowDrag::install(DBGrid *grid, const QCursor &moveCursor, const QCursor &copyCursor)
{
    // One filter per grid: a second call returns the first one, and the cursors passed with it are
    // not used.
    if (auto *present = grid->findChild<GridRowDrag *>(QString(), Qt::FindDirectChildrenOnly))
        return present;
    auto *drag = new GridRowDrag(grid, moveCursor, copyCursor);
    grid->view()->viewport()->installEventFilter(drag);
    return drag;
}

QString GridRowDrag::mimeType()
{
    return QStringLiteral("application/x-kshop-grid-rows");
}

QMimeData *GridRowDrag::mimeData(const DBGrid *grid)
{
    auto *data = new QMimeData;
    data->setData(mimeType(), markOf(grid));
    return data;
}

bool GridRowDrag::isFrom(const QMimeData *data, const DBGrid *grid)
{
    // A null grid matches nothing, so a target whose grid has been deleted takes no drops.
    return data && grid && data->hasFormat(mimeType()) && data->data(mimeType()) == markOf(grid);
}

bool GridRowDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_grid->view()->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Each press starts afresh, so nothing from an earlier press can start a drag or clear the
        // selection.
        m_pressed = false;
        m_heldSelection = false;
        if (e->button() != Qt::LeftButton)
            return false;
        FbDataSet *d = m_grid->dataSet();
        const QModelIndex at = m_grid->view()->indexAt(e->position().toPoint());
        if (!d || !at.isValid() || at.row() >= d->recordCount())
            return false;
        // Set for unselected rows too: their press goes on to the grid, and a drag may still
        // follow.
        m_pressed = true;
        m_pressAt = e->position().toPoint();
        m_pressRow = at.row();
        if (m_enabled && e->modifiers() == Qt::NoModifier && m_grid->isSelected(d->bookmarkAt(at.row()))) {
            // The grid would drop its selection on this press; the rows may be about to travel.
            m_heldSelection = true;
            // The press is swallowed, so the focus and the current row it would have set are set
            // here.
            m_grid->view()->setFocus(Qt::MouseFocusReason);
            d->setCurrentRow(at.row());
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Moves too short for a drag are swallowed while the selection is held, so the view cannot
        // change it. With a start distance of 10, a move by 4 across and 5 down counts as 9 and
        // starts nothing.
        if (!m_pressed || !m_enabled || !(e->buttons() & Qt::LeftButton) ||
            (e->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return m_heldSelection;
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus != m_grid->view() && m_grid->view()->viewport()->isAncestorOf(focus))
            return false; // a cell is being edited
        // Cleared first, because the drag runs its own event loop and one press may start only one
        // drag.
        m_pressed = false;
        startDrag();
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        // No drag came of the press, so the selection is dropped now, as the grid would have done
        // at once.
        if (m_heldSelection) {
            m_heldSelection = false;
            m_grid->clearSelectedRows();
        }
        return false;
    default:
        return false;
    }
}

void GridRowDrag::startDrag()
{
    // From here the selection belongs to the drag, and a later release must not clear it.
    m_heldSelection = false;
    FbDataSet *d = m_grid->dataSet();
    // The dataset may have changed or lost rows since the press, so the remembered row is checked
    // again.
    if (!d || m_pressRow < 0 || m_pressRow >= d->recordCount())
        return;
    if (m_grid->selectedCount() == 0)
        m_grid->setSelected(d->bookmarkAt(m_pressRow), true);
    auto *drag = new QDrag(m_grid);
    drag->setMimeData(mimeData(m_grid));
    const QPixmap move = pixmapOf(m_moveCursor);
    const QPixmap copy = pixmapOf(m_copyCursor);
    if (!move.isNull())
        drag->setDragCursor(move, Qt::MoveAction);
    if (!copy.isNull())
        drag->setDragCursor(copy, Qt::CopyAction);
    // Blocks until the drag ends. The returned action is not needed, as the target's callback
    // handles the drop.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

GridRowDropTarget::GridRowDropTarget(QTreeWidget *tree, const DBGrid *grid, Accepts accepts, Drop drop)
    : QObject(tree), m_tree(tree), m_grid(grid), m_accepts(std::move(accepts)), m_drop(std::move(drop))
{
}

GridRowDropTarget *GridRowDropTarget::install(QTreeWidget *tree, const DBGrid *grid, Accepts accepts, Drop drop)
{
    // Every call adds a target, which is how one tree serves several grids.
    auto *target = new GridRowDropTarget(tree, grid, std::move(accepts), std::move(drop));
    tree->setAcceptDrops(true);
    tree->viewport()->setAcceptDrops(true);
    tree->viewport()->installEventFilter(target);
    return target;
}

bool GridRowDropTarget::otherGridRows(const QMimeData *data) const
{
    return data && data->hasFormat(GridRowDrag::mimeType()) && !GridRowDrag::isFrom(data, m_grid);
}

bool GridRowDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_tree->viewport())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt's drag enter event derives from its drag move event, so one cast serves both.
        auto *e = static_cast<QDragMoveEvent *>(event);
        if (!GridRowDrag::isFrom(e->mimeData(), m_grid)) {
            // Rows of another grid go on to that grid's target on the same tree.
            if (otherGridRows(e->mimeData()))
                return false;
            e->ignore();
            return true;
        }
        QTreeWidgetItem *node = m_tree->itemAt(e->position().toPoint());
        if (node && m_accepts && m_accepts(node)) {
            // Ctrl turns the move into a copy; the drag shows the cursor of the action.
            e->setDropAction(e->modifiers() & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction);
            e->accept();
        } else if (event->type() == QEvent::DragEnter) {
            // Entering is taken so that the moves over the other nodes follow.
            e->setDropAction(Qt::MoveAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        QTreeWidgetItem *node = m_tree->itemAt(e->position().toPoint());
        // Asked before the refusal below, which would swallow the drop before the other grid's
        // target saw it.
        if (otherGridRows(e->mimeData()))
            return false;
        if (!GridRowDrag::isFrom(e->mimeData(), m_grid) || !node || !m_accepts || !m_accepts(node)) {
            e->ignore();
            return true;
        }
        // Ctrl at the drop decides, as it decided the cursor.
        const bool copy = e->modifiers() & Qt::ControlModifier;
        e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
        if (m_drop)
            m_drop(node, copy);
        return true;
    }
    default:
        return false;
    }
}
