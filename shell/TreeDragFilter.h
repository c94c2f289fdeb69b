#pragma once

#include <QObject>

class QTreeWidget;

// Hands a tree's drag and drop events to TreeDragOver and TreeDragDrop, so nodes are moved by the shared
// rules instead of the view's own. Drags of a grid's rows (platform/ui/GridRowDrag) go on to the tree's
// GridRowDropTarget, installed before this filter.
class TreeDragFilter : public QObject
{
    Q_OBJECT
public:
    // Lets the tree start drags of its nodes and routes the drops; the filter lives as long as the tree. A
    // rooted tree keeps its first node as its only top-level node (TreeDragDrop).
    static void install(QTreeWidget *tree, bool rooted = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TreeDragFilter(QTreeWidget *tree, bool rooted);
    QTreeWidget *m_tree;
    bool m_rooted;
};
