/*
 * Takes drag and drop events from a tree's viewport before the view handles them and lets the
 * shared tree routines decide. Moves inside the same tree are checked with TreeDragOver while the
 * pointer travels and carried out by TreeDragDrop at the end. Grid row drags are passed on
 * untouched, as are events of other types.
 */
#include "shell/TreeDragFilter.h"

#include "platform/ui/GridRowDrag.h"
#include "shell/TreeRoutines.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>

TreeDragFilter::TreeDragFilter(QTreeWidget *tree, bool rooted) : QObject(tree), m_tree(tree), m_rooted(rooted)
{
}

void TreeDragFilter::install(QTreeWidget *tree, bool rooted)
{
    // A tree keeps its first filter, so a second call changes nothing, not even the rooted
    // setting.
    if (tree->findChild<TreeDragFilter *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->setDefaultDropAction(Qt::MoveAction);
    tree->viewport()->installEventFilter(new TreeDragFilter(tree, rooted));
}

bool TreeDragFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_tree->viewport())
        return false;
    // The cast holds for the three event types that call this, because Qt derives the drag enter
    // and move events from QDropEvent.
    const auto gridRows = [event]() {
        const QMimeData *data = static_cast<QDropEvent *>(event)->mimeData();
        return data && data->hasFormat(GridRowDrag::mimeType());
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        if (gridRows())
            return false;
        auto *e = static_cast<QDragMoveEvent *>(event);
        const bool same = e->source() == m_tree;
        if (same && TreeDragOver(m_tree, e->source(), e->position().toPoint(), m_rooted)) {
            e->setDropAction(Qt::MoveAction);
            e->accept();
        } else {
            // Entering must be accepted for the moves to follow; the drop itself stays refused.
            if (event->type() == QEvent::DragEnter && same)
                e->accept();
            else
                e->ignore();
        }
        // Returning true keeps the event from the view, whose own handling would otherwise replace
        // the answer given here.
        return true;
    }
    case QEvent::Drop: {
        if (gridRows())
            return false;
        auto *e = static_cast<QDropEvent *>(event);
        TreeDragDrop(m_tree, e->source(), e->position().toPoint(), m_rooted);
        // The move is done; answering it as a move would make the view delete the dragged rows itself.
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
        return true;
    }
    default:
        return false;
    }
}
