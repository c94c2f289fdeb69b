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
    // Lets the tree start drags of its nodes and routes the drops; the filter lives as long as the tree.
    static void install(QTreeWidget *tree);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TreeDragFilter(QTreeWidget *tree);
    QTreeWidget *m_tree;
};
