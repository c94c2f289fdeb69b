#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

// The tree logic that needs no widget: the shape a tree table's rows give, node images, the pre-order
// numbering written back to the table, where moves put a node, and where a drop lands.
namespace TreeModel {

// For rows in ABSINDEX order with these TLEVEL values, the index of each row's parent row (-1: top level).
// A deeper row is a child of the row before it whatever the jump; a shallower row is the next sibling of
// the nearest ancestor of the row before it whose depth is its level, or goes to the top level when there
// is none.
QVector<int> ParentsFromLevels(const QVector<int> &levels);

// Plain trees: the row's FOLDER value (NULL counts as 0).
int PlainImage(const QVariant &folder);
// Topic trees: 0 for the root topic (ID 1), else 1 "kGoods", 2 "kLink", 3 any other kind; plus 3 when
// hidden (NO_VISIBLE above 0).
int TopicImage(qint64 id, const QString &kindKey, const QVariant &noVisible);
// The same without the root rule, for nodes below the first one.
int TopicKindImage(const QString &kindKey, const QVariant &noVisible);

// What the tree's order writes into a row.
struct NodeOrder
{
    qint64 id = 0;
    int level = 0;       // TLEVEL: depth, 0 at the top
    qint64 parentId = 0; // TINDEX: the parent's ID, 0 at the top
    int absIndex = 0;    // ABSINDEX: position in the pre-order walk of the whole tree
};
// From the (ID, depth) pairs of a pre-order walk of the tree.
QVector<NodeOrder> PreorderNumbering(const QVector<QPair<qint64, int>> &walk);

// Where a node at index among count siblings ends up when moved up or down; -1 when it stays.
int MoveUpIndex(int index);
int MoveDownIndex(int index, int count);
// The index a node gets when inserted in front of the sibling at targetIndex, once it has been taken out
// of its place; draggedIndex is its index among the same siblings, or -1 when it comes from elsewhere.
int InsertBeforeIndex(int draggedIndex, int targetIndex);

// Where on a tree row a point lies.
enum class DropZone {
    Below,  // no node under the point: empty space below the nodes
    Indent, // the indentation left of the node's expand button
    Button, // the expand button's place
    Label,  // the icon or the text
    Right,  // right of the text
};
// x against the node's content start (where its icon or text begins), the right end of its text and the
// tree's indentation (the width of the button's place).
DropZone DropZoneAt(bool onNode, int x, int contentLeft, int labelRight, int indentation);

// True when node lies strictly inside root's subtree (a child, grandchild...; not root itself).
template<class Node, class ParentOf> bool IsStrictDescendant(Node node, Node root, ParentOf parentOf)
{
    if (!node || !root)
        return false;
    for (Node n = parentOf(node); n; n = parentOf(n)) {
        if (n == root)
            return true;
    }
    return false;
}

} // namespace TreeModel
