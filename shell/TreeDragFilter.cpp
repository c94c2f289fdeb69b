#include "shell/TreeDragFilter.h"

#include "shell/TreeRoutines.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTreeWidget>

TreeDragFilter::TreeDragFilter(QTreeWidget *tree, const ForeignDrops &foreign)
    : QObject(tree), m_tree(tree), m_foreign(foreign)
{
}

void TreeDragFilter::install(QTreeWidget *tree)
{
    install(tree, ForeignDrops());
}

void TreeDragFilter::install(QTreeWidget *tree, const ForeignDrops &foreign)
{
    if (tree->findChild<TreeDragFilter *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->setDefaultDropAction(Qt::MoveAction);
    tree->viewport()->installEventFilter(new TreeDragFilter(tree, foreign));
}

bool TreeDragFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_tree->viewport())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(event);
        const QPoint at = e->position().toPoint();
        const bool same = e->source() == m_tree;
        const bool foreign = m_foreign.source && e->source() == m_foreign.source;
        if ((same && TreeDragOver(m_tree, e->source(), at)) || (foreign && m_foreign.over && m_foreign.over(at))) {
            e->setDropAction(Qt::MoveAction);
            e->accept();
        } else {
            // Entering must be accepted for the moves to follow; the drop itself stays refused.
            if (event->type() == QEvent::DragEnter && (same || foreign))
                e->accept();
            else
                e->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        const QPoint at = e->position().toPoint();
        if (m_foreign.source && e->source() == m_foreign.source) {
            if (m_foreign.drop && (!m_foreign.over || m_foreign.over(at)))
                m_foreign.drop(at);
        } else {
            TreeDragDrop(m_tree, e->source(), at);
        }
        // The move is done; answering it as a move would make the view delete the dragged rows itself.
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
        return true;
    }
    default:
        return false;
    }
}
