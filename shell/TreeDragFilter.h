#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QTreeWidget;

// Hands a tree's drag and drop events to TreeDragOver and TreeDragDrop, so nodes are moved by the shared
// rules instead of the view's own; drops of another widget of the window (a grid's rows) go to the window.
class TreeDragFilter : public QObject
{
    Q_OBJECT
public:
    // What another widget's drag may drop on the tree: over says whether a point takes it, drop does the
    // work (the tree changes nothing itself).
    struct ForeignDrops
    {
        const QObject *source = nullptr;
        std::function<bool(const QPoint &)> over;
        std::function<void(const QPoint &)> drop;
    };

    // Lets the tree start drags of its nodes and routes the drops; the filter lives as long as the tree.
    static void install(QTreeWidget *tree);
    static void install(QTreeWidget *tree, const ForeignDrops &foreign);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TreeDragFilter(QTreeWidget *tree, const ForeignDrops &foreign);
    QTreeWidget *m_tree;
    ForeignDrops m_foreign;
};
