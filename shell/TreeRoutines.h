#pragma once

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QString>

class FbDataSet;
class FbQuery;
class QObject;
class QTreeWidget;
class QTreeWidgetItem;

// The routines every window with a tree over a tree table calls. A node keeps its row's ID and its image
// number in the roles below; the "selected node" is the tree's current item. The tree's change handler is
// whatever the window connects to QTreeWidget::currentItemChanged: the routines that reposition the
// window call it by emitting that signal. The windows' datasets commit each post (automatic commit on);
// the routines that write many rows switch that off for one transaction and back on afterwards.

constexpr int TreeIdRole = Qt::UserRole;
constexpr int TreeImageRole = Qt::UserRole + 1;

enum TreeKind { PlainTree = 0, TopicTree = 1 };

qint64 TreeNodeId(const QTreeWidgetItem *node);
int TreeNodeImage(const QTreeWidgetItem *node);
// Sets the image number and, when the tree has an image list, the icon it stands for.
void SetTreeNodeImage(QTreeWidgetItem *node, int image);
// The icons that image numbers stand for in this tree; the windows own them.
void SetTreeImages(QTreeWidget *tree, const QList<QIcon> &images);

// Commits a label edit in progress in the tree, keeping the typed text.
void EndTreeLabelEdit(QTreeWidget *tree);

enum class TreeFill {
    Filled,
    UnknownTable,  // the table is not in the local schema; the tree is left as it was
    DatabaseError, // the select failed (reported to the database error event); the tree is left as it was
    BrokenRows,    // a row without ID or TLEVEL; the tree is left as it was
};
// Rebuilds the tree from the table (read in ABSINDEX order through the select query), keeping open the
// branches whose nodes were on view and reselecting the node with the same ID (the first node on the first
// fill). filling is set while the tree changes; the change handler is called once at the end.
TreeFill FillTreeFromTable(FbQuery &select, const QString &table, QTreeWidget *tree, int kind, bool &filling);

// Appends a row (its ID comes from the dataset's new-record handler) named prefix + ID, and its node as the
// last child (asChild) or last sibling of the selected node, and selects it. False, with nothing added,
// when the row cannot be written.
bool TreeAddNode(FbDataSet &dataSet, QTreeWidget *tree, const QString &prefix, bool asChild);
// Deletes the rows of the selected node and its subtree in one transaction, then the nodes; selects the
// first node and calls the change handler. False, with rows and tree unchanged, when a delete fails.
bool TreeDeleteNode(FbDataSet &dataSet, QTreeWidget *tree);
// Move the selected node (with its subtree) among its siblings; false when it stays.
bool TreeMoveUp(QTreeWidget *tree);
bool TreeMoveDown(QTreeWidget *tree);
// Whether a drag over the point may drop there: only from the same tree, and not onto a node inside the
// dragged (selected) node's subtree. A rooted tree (the topics: the first node is the one top-level node)
// never moves its first node.
bool TreeDragOver(QTreeWidget *sender, const QObject *source, const QPoint &point, bool rooted = false);
// Drops the selected node: on a node's icon or text it becomes that node's last child, on the indentation
// left of a node it goes in front of it, below all nodes to the end of the top level; elsewhere, or onto
// itself or its own subtree, nothing. False when nothing moved. In a rooted tree the first node stays the only
// top-level node: a drop on its indentation makes the dragged node its first child, one below all nodes its
// last child.
bool TreeDragDrop(QTreeWidget *sender, const QObject *source, const QPoint &point, bool rooted = false);
// Puts the dataset on the node's row (no node: ID 0); whether the row was found, which the window gives its
// data source as the automatic edit switch.
bool LocateTreeNode(FbDataSet &dataSet, const QTreeWidgetItem *node);
// Makes the selected node a plain node (plain) or a folder: FOLDER of its row and its image.
bool ToggleFolder(QTreeWidget *tree, FbDataSet &dataSet, bool plain);
// Writes TLEVEL, TINDEX and ABSINDEX of every node into its row through the dataset's update statement, in
// one transaction. False, with the transaction rolled back, when a write fails.
bool SaveTreeOrder(FbDataSet &dataSet, QTreeWidget *tree);
// Copies the column's value of the selected node's row to the rows of its whole subtree in one transaction;
// with setImages the nodes' topic images follow. Nothing for the first node of the tree.
bool CopyFieldToSubtree(FbDataSet &dataSet, QTreeWidget *tree, const QString &column, bool setImages);
// Fills SUB_TREE with the IDs of the node and its descendants (no node: empties it), in one transaction of
// the update query.
bool FillSubTree(FbQuery &update, const QTreeWidgetItem *node);
