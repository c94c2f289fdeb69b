/*
 * Fills tree widgets from database tables, edits and moves their nodes, and writes the results
 * back through a window's dataset. A node carries its row's ID and image number in item data, and
 * the ID is the link by which dataset rows are found. Moves and drops change the widget alone;
 * SaveTreeOrder later writes the new shape to the table. Deleting, saving the order and copying a
 * field run inside a Batch, so their rows are committed together or rolled back together. Where
 * node changes would disturb a window, the tree's signals are blocked and the change handler is
 * called once at the end.
 */
#include "shell/TreeRoutines.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"
#include "shell/TreeModel.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>

namespace {

const char *const kImagesProperty = "treeImages";

// The table name is put into the SELECT as text, since SQL takes no parameter there, so it has to
// look like a plain identifier first.
bool isTableIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    return identifier.match(name).hasMatch();
}

QList<QIcon> treeImages(const QTreeWidget *tree)
{
    return tree->property(kImagesProperty).value<QList<QIcon>>();
}

// The number is stored even when the tree has no icon list. With a list, a number outside it
// clears the icon; without one, the node's icon is left as it is.
void applyImage(QTreeWidgetItem *node, int image, const QList<QIcon> &images)
{
    node->setData(0, TreeImageRole, image);
    if (!images.isEmpty())
        node->setIcon(0, image >= 0 && image < images.size() ? images[image] : QIcon());
}

// The nodes in tree order with their depths.
QVector<QPair<QTreeWidgetItem *, int>> preorder(QTreeWidget *tree)
{
    QVector<QPair<QTreeWidgetItem *, int>> walk;
    QVector<QPair<QTreeWidgetItem *, int>> stack;
    // Nodes are pushed last to first because the stack hands back the newest entry, which makes
    // the first sibling come out first.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.append({tree->topLevelItem(i), 0});
    while (!stack.isEmpty()) {
        const auto [node, depth] = stack.takeLast();
        walk.append({node, depth});
        for (int i = node->childCount() - 1; i >= 0; --i)
            stack.append({node->child(i), depth + 1});
    }
    return walk;
}

// The node and its descendants in tree order.
QVector<QTreeWidgetItem *> subtree(QTreeWidgetItem *root)
{
    // The root is at index 0 of the result, which TreeDeleteNode relies on to delete its row last.
    QVector<QTreeWidgetItem *> nodes;
    QVector<QTreeWidgetItem *> stack{root};
    while (!stack.isEmpty()) {
        QTreeWidgetItem *node = stack.takeLast();
        nodes.append(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            stack.append(node->child(i));
    }
    return nodes;
}

void callChangeHandler(QTreeWidget *tree, QTreeWidgetItem *previous)
{
    try {
        emit tree->currentItemChanged(tree->currentItem(), previous);
    } catch (...) {
        // A failing handler must not undo a fill that has already happened.
    }
}

// Makes the node the tree's only selected node without calling the change handler.
void selectQuietly(QTreeWidget *tree, QTreeWidgetItem *node)
{
    // This silences the tree's own signals only; the selection model is a separate object and
    // still tells the view to repaint.
    const QSignalBlocker block(tree);
    tree->clearSelection();
    tree->setCurrentItem(node);
}

QHash<qint64, int> rowsById(const FbDataSet &dataSet)
{
    QHash<qint64, int> rows;
    const int idField = dataSet.fieldIndex(QStringLiteral("ID"));
    rows.reserve(dataSet.recordCount());
    for (int r = 0; r < dataSet.recordCount(); ++r) {
        const QVariant id = dataSet.valueAt(r, idField);
        // When an ID occurs twice the first row is kept. The row numbers hold only until the
        // dataset is read again or its rows shift, so callers build the map just before use.
        if (!id.isNull() && !rows.contains(id.toLongLong()))
            rows.insert(id.toLongLong(), r);
    }
    return rows;
}

FbTransaction *updateTransactionOf(FbDataSet &dataSet)
{
    if (dataSet.updateTransaction())
        return dataSet.updateTransaction();
    // The dataset's own update transaction comes first, then the database's default one; with
    // neither, the null result makes Batch report that it has not started.
    return dataSet.database() ? dataSet.database()->defaultUpdateTransaction() : nullptr;
}

// A run of writes through a window's dataset that is committed as one: automatic commit is off meanwhile
// and a failure rolls everything back and re-reads the rows, so the table and the dataset agree again.
class Batch
{
public:
    explicit Batch(FbDataSet &dataSet) : m_dataSet(dataSet), m_transaction(updateTransactionOf(dataSet))
    {
        m_dataSet.setAutoCommit(false);
        m_dataSet.disableControls();
        m_started = m_transaction && m_transaction->ensureStarted();
    }
    ~Batch()
    {
        // An early return from the caller ends here, so leaving the scope without commit rolls
        // back. This also restores the controls and automatic commit when the transaction never
        // started.
        if (!m_done)
            fail();
    }
    bool started() const { return m_started; }
    // Call this only after started() has returned true, since the transaction pointer is used
    // without a check.
    bool commit()
    {
        // Set before the attempt, so that a failed commit, which cleans up below, is not followed
        // by fail() in the destructor.
        m_done = true;
        const bool ok = m_transaction->commit();
        if (!ok) {
            m_transaction->rollback();
            m_dataSet.enableControls();
            m_dataSet.setAutoCommit(true);
            m_dataSet.fullRefresh();
            return false;
        }
        m_dataSet.enableControls();
        m_dataSet.setAutoCommit(true);
        return true;
    }
    void fail()
    {
        m_done = true;
        // A write that failed halfway leaves its row in edit state; the edit is dropped before the
        // rollback and the re-read.
        m_dataSet.cancel();
        if (m_transaction && m_transaction->isActive())
            m_transaction->rollback();
        m_dataSet.enableControls();
        m_dataSet.setAutoCommit(true);
        m_dataSet.fullRefresh();
    }

private:
    FbDataSet &m_dataSet;
    FbTransaction *m_transaction;
    bool m_started = false;
    bool m_done = false;
};

// Leaves the dataset on the written row, so callers that care about the current row must find it
// again. After a failure the edit may still be open, and Batch::fail cancels it.
bool writeRow(FbDataSet &dataSet, int row, const QList<QPair<int, QVariant>> &values)
{
    if (!dataSet.setCurrentRow(row) || !dataSet.edit())
        return false;
    for (const auto &[field, value] : values) {
        if (!dataSet.setValue(field, value))
            return false;
    }
    return dataSet.post();
}

// Moves the node with its subtree to index among newParent's children (the top level when none, the end
// when index is -1), keeping its branches open and the current node, without calling the change handler.
void moveNode(QTreeWidget *tree, QTreeWidgetItem *node, QTreeWidgetItem *newParent, int index)
{
    const QSignalBlocker block(tree);
    QTreeWidgetItem *current = tree->currentItem();
    // An item loses its expanded state when it leaves the widget, so the open nodes are noted
    // first and opened again once the subtree is back in.
    QVector<QTreeWidgetItem *> open;
    for (QTreeWidgetItem *n : subtree(node)) {
        if (n->isExpanded())
            open.append(n);
    }
    QTreeWidgetItem *oldParent = node->parent();
    if (oldParent)
        oldParent->takeChild(oldParent->indexOfChild(node));
    else
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
    // The count is taken after removal, so index refers to the siblings without the node. With A,
    // B, C, moving A to 1 leaves B, C and then gives B, A, C.
    const int count = newParent ? newParent->childCount() : tree->topLevelItemCount();
    const int at = index < 0 || index > count ? count : index;
    if (newParent)
        newParent->insertChild(at, node);
    else
        tree->insertTopLevelItem(at, node);
    for (QTreeWidgetItem *n : open)
        n->setExpanded(true);
    // Taking the node out can move the current item elsewhere, so the remembered one is made
    // current again.
    if (current) {
        tree->clearSelection();
        tree->setCurrentItem(current);
    }
}

int indexAmongSiblings(QTreeWidget *tree, QTreeWidgetItem *node)
{
    return node->parent() ? node->parent()->indexOfChild(node) : tree->indexOfTopLevelItem(node);
}

int siblingCount(QTreeWidget *tree, QTreeWidgetItem *node)
{
    return node->parent() ? node->parent()->childCount() : tree->topLevelItemCount();
}

// Rebuilds where the label ends, because the view only reports the whole item rectangle, which can
// reach far past the text.
TreeModel::DropZone dropZone(QTreeWidget *tree, QTreeWidgetItem *node, const QPoint &point)
{
    if (!node)
        return TreeModel::DropZone::Below;
    const QRect r = tree->visualItemRect(node);
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    int iconWidth = 0;
    if (!node->icon(0).isNull()) {
        QSize size = tree->iconSize();
        // A tree without an icon size of its own draws icons at the style's small size, so that
        // size is measured instead.
        if (!size.isValid()) {
            const int side = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
            size = QSize(side, side);
        }
        iconWidth = size.width() + 2 * margin;
    }
    const QVariant fontData = node->data(0, Qt::FontRole);
    const QFontMetrics metrics(fontData.isValid() ? fontData.value<QFont>() : tree->font());
    // With left edge 40, a 16 pixel icon, margin 3 and text 50 wide, the icon takes 22 and the
    // label ends at 40 + 22 + 50 + 6 = 118. QRect::right() is the last pixel inside, hence the 1
    // added to the limit.
    const int labelRight =
        qMin(r.left() + iconWidth + metrics.horizontalAdvance(node->text(0)) + 2 * margin, r.right() + 1);
    return TreeModel::DropZoneAt(true, point.x(), r.left(), labelRight, tree->indentation());
}

bool insideDragged(QTreeWidgetItem *node, QTreeWidgetItem *dragged)
{
    return TreeModel::IsStrictDescendant(node, dragged, [](QTreeWidgetItem *n) { return n->parent(); });
}

} // namespace

// The result is 0 both for no node and for a node that has not been given an ID, as in TreeAddNode
// before its row is written.
qint64 TreeNodeId(const QTreeWidgetItem *node)
{
    return node ? node->data(0, TreeIdRole).toLongLong() : 0;
}

int TreeNodeImage(const QTreeWidgetItem *node)
{
    return node ? node->data(0, TreeImageRole).toInt() : 0;
}

void SetTreeNodeImage(QTreeWidgetItem *node, int image)
{
    // A node that is not in a tree yet has no icon list to draw from, so it only gets the number.
    if (node)
        applyImage(node, image, node->treeWidget() ? treeImages(node->treeWidget()) : QList<QIcon>());
}

// Nodes already in the tree keep their present icons; the list is used the next time an image is
// applied, so set it before filling.
void SetTreeImages(QTreeWidget *tree, const QList<QIcon> &images)
{
    tree->setProperty(kImagesProperty, QVariant::fromValue(images));
}

void EndTreeLabelEdit(QTreeWidget *tree)
{
    // A label edit is the one editor of the current node that is not persistent.
    const QModelIndex index = tree->currentIndex();
    QWidget *editor = index.isValid() ? tree->indexWidget(index) : nullptr;
    if (!editor || tree->isPersistentEditorOpen(index))
        return;
    QAbstractItemDelegate *delegate = tree->itemDelegateForIndex(index);
    if (!delegate)
        return;
    // These are the signals a delegate sends when the user finishes editing. The text has to be
    // committed before the editor is closed, or it would be dropped.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The old nodes stay until all rows have been read, so an unknown table, a failed query or a
// broken row leaves the tree as it was. The filling flag is true during the rebuild, when the
// widget may emit signals, and false again on each way out.
TreeFill FillTreeFromTable(FbQuery &select, const QString &table, QTreeWidget *tree, int kind, bool &filling)
{
    FbDatabase *db = select.database();
    if (!db || !isTableIdentifier(table) || !db->hasTable(table))
        return TreeFill::UnknownTable;

    const qint64 selectedId = TreeNodeId(tree->currentItem());
    // Collects the IDs of nodes whose ancestors are all open. They tell which branches to reopen,
    // since the nodes themselves are about to be replaced.
    QSet<qint64> visibleIds;
    {
        QVector<QTreeWidgetItem *> stack;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            stack.append(tree->topLevelItem(i));
        while (!stack.isEmpty()) {
            QTreeWidgetItem *node = stack.takeLast();
            visibleIds.insert(TreeNodeId(node));
            if (node->childCount() > 0 && node->isExpanded()) {
                for (int i = 0; i < node->childCount(); ++i)
                    stack.append(node->child(i));
            }
        }
    }

    filling = true;
    struct Row
    {
        qint64 id;
        QString name;
        int image;
    };
    QVector<Row> rows;
    QVector<int> levels;
    const bool topics = kind == TopicTree;
    // Column 3 is no_visible for topic trees and folder for plain ones, and column 4 exists for
    // topics only; the reads below depend on these positions.
    select.setSql(
        topics ? QStringLiteral("SELECT id, name, tlevel, no_visible, kind_key FROM %1 ORDER BY absindex")
                     .arg(table.toUpper())
               : QStringLiteral("SELECT id, name, tlevel, folder FROM %1 ORDER BY absindex").arg(table.toUpper()));
    if (!select.exec()) {
        filling = false;
        return TreeFill::DatabaseError;
    }
    bool broken = false;
    for (; !select.eof(); select.next()) {
        const QVariant id = select.value(0);
        const QVariant level = select.value(2);
        // Without an ID or a level the row has no place in the tree, and guessing one would shift
        // the rows after it.
        if (id.isNull() || level.isNull()) {
            broken = true;
            break;
        }
        const qint64 rowId = id.toLongLong();
        const int image = topics ? TreeModel::TopicImage(rowId, select.value(4).toString(), select.value(3))
                                 : TreeModel::PlainImage(select.value(3));
        rows.append({rowId, select.value(1).toString(), image});
        levels.append(level.toInt());
    }
    select.close();
    if (broken) {
        filling = false;
        return TreeFill::BrokenRows;
    }

    const QVector<int> parents = TreeModel::ParentsFromLevels(levels);
    const QList<QIcon> images = treeImages(tree);
    QVector<QTreeWidgetItem *> nodes(rows.size());
    QList<QTreeWidgetItem *> top;
    QVector<QTreeWidgetItem *> toOpen;
    QSet<QTreeWidgetItem *> opened;
    QTreeWidgetItem *reselect = nullptr;
    for (int i = 0; i < rows.size(); ++i) {
        auto *node = new QTreeWidgetItem(QStringList{rows[i].name});
        node->setData(0, TreeIdRole, rows[i].id);
        applyImage(node, rows[i].image, images);
        nodes[i] = node;
        // A parent's index is always lower than its child's, so the parent node has been created
        // by now.
        if (parents[i] >= 0)
            nodes[parents[i]]->addChild(node);
        else
            top.append(node);
        if (parents[i] >= 0 && visibleIds.contains(rows[i].id)) {
            // Climbing stops at the first ancestor already noted, because those above it were
            // noted with it. If C under B under A was visible, B and A are added; its sibling D
            // then stops at B.
            for (QTreeWidgetItem *p = nodes[parents[i]]; p && !opened.contains(p); p = p->parent()) {
                opened.insert(p);
                toOpen.append(p);
            }
        }
        if (selectedId != 0 && rows[i].id == selectedId && !reselect)
            reselect = node;
    }

    tree->setUpdatesEnabled(false);
    tree->clear();
    tree->addTopLevelItems(top);
    // Expanding works only for items that belong to a widget, which is why the nodes were
    // collected while the tree was being built.
    for (QTreeWidgetItem *p : toOpen)
        p->setExpanded(true);
    tree->clearSelection();
    // A node that was selected but no longer exists leaves nothing selected; the first node is
    // chosen only when there was no selected ID before.
    QTreeWidgetItem *selected = selectedId != 0 ? reselect : tree->topLevelItem(0);
    tree->setCurrentItem(selected);
    if (!selected)
        tree->clearSelection();
    if (selected)
        tree->scrollToItem(selected);
    // Cleared before the handler is called, so the handler sees a finished fill.
    filling = false;
    tree->setUpdatesEnabled(true);
    callChangeHandler(tree, nullptr);
    return TreeFill::Filled;
}

// The node is shown first and gets its ID once the dataset has appended a row; a failure removes
// it and selects the former node again. Level, parent and position are not set here but by
// SaveTreeOrder.
bool TreeAddNode(FbDataSet &dataSet, QTreeWidget *tree, const QString &prefix, bool asChild)
{
    EndTreeLabelEdit(tree);
    // A pending edit that cannot be written stays as it is for the user to correct.
    if (!dataSet.isActive() || dataSet.fieldIndex(QStringLiteral("ID")) < 0 ||
        dataSet.fieldIndex(QStringLiteral("NAME")) < 0 || !dataSet.post())
        return false;
    QTreeWidgetItem *selected = tree->currentItem();
    auto *node = new QTreeWidgetItem(QStringList{QStringLiteral("New")});
    {
        const QSignalBlocker block(tree);
        // The new node goes last among the children of the selected node, or last among its
        // siblings, or to the end of the top level when nothing is selected.
        if (selected && asChild)
            selected->addChild(node);
        else if (selected && selected->parent())
            selected->parent()->addChild(node);
        else
            tree->addTopLevelItem(node);
    }
    selectQuietly(tree, nullptr);
    const QVariant id = dataSet.append() ? dataSet.value(QStringLiteral("ID")) : QVariant();
    // The ID makes the default name distinct: prefix "Topic " and ID 57 give "Topic 57".
    if (id.isNull() || !dataSet.setValue(QStringLiteral("NAME"), prefix + QString::number(id.toLongLong())) ||
        !dataSet.post()) {
        dataSet.cancel();
        {
            const QSignalBlocker block(tree);
            delete node;
        }
        selectQuietly(tree, selected);
        return false;
    }
    // The ID and the text must be in place before the node becomes current, because signals are
    // not blocked here and a change handler may read them. The text is read back from the dataset,
    // so the label shows what the row holds.
    node->setData(0, TreeIdRole, id.toLongLong());
    node->setText(0, dataSet.asString(QStringLiteral("NAME")));
    tree->setCurrentItem(node);
    tree->scrollToItem(node);
    return true;
}

bool TreeDeleteNode(FbDataSet &dataSet, QTreeWidget *tree)
{
    QTreeWidgetItem *selected = tree->currentItem();
    if (!selected)
        return false;
    EndTreeLabelEdit(tree);
    if (!dataSet.isActive() || !dataSet.post())
        return false;
    const QVector<QTreeWidgetItem *> nodes = subtree(selected);
    {
        Batch batch(dataSet);
        if (!batch.started())
            return false;
        // The descendants first, then the node's own row.
        for (int i = 1; i <= nodes.size(); ++i) {
            // The remainder puts index 0 at the end: for three nodes the order is 1, 2, 0.
            const qint64 id = TreeNodeId(nodes[i % nodes.size()]);
            // A node whose row is not found is passed over, while a row that is found but cannot
            // be deleted ends the whole deletion.
            if (dataSet.locate(QStringLiteral("ID"), {id}) && !dataSet.deleteRow())
                return false;
        }
        if (!batch.commit())
            return false;
    }
    {
        const QSignalBlocker block(tree);
        // The widget follows only after the commit, so a failed deletion leaves all nodes in
        // place. Deleting the item also deletes its children.
        delete selected;
    }
    selectQuietly(tree, tree->topLevelItem(0));
    callChangeHandler(tree, nullptr);
    return true;
}

bool TreeMoveUp(QTreeWidget *tree)
{
    EndTreeLabelEdit(tree);
    QTreeWidgetItem *node = tree->currentItem();
    if (!node)
        return false;
    const int to = TreeModel::MoveUpIndex(indexAmongSiblings(tree, node));
    if (to < 0)
        return false;
    // The index already counts without the node, as moveNode expects: at 2 it moves to 1, and the
    // sibling that was there comes after it.
    moveNode(tree, node, node->parent(), to);
    return true;
}

bool TreeMoveDown(QTreeWidget *tree)
{
    EndTreeLabelEdit(tree);
    QTreeWidgetItem *node = tree->currentItem();
    if (!node)
        return false;
    // The last sibling yields -1, so the move stops at the end of its own branch and does not go
    // on into the next one.
    const int to = TreeModel::MoveDownIndex(indexAmongSiblings(tree, node), siblingCount(tree, node));
    if (to < 0)
        return false;
    moveNode(tree, node, node->parent(), to);
    return true;
}

// Answers while the pointer moves, taking the current node as the dragged one. It checks the
// branch but not the zone, so TreeDragDrop can still turn down a point accepted here, such as the
// node itself.
bool TreeDragOver(QTreeWidget *sender, const QObject *source, const QPoint &point, bool rooted)
{
    if (!sender || sender != source)
        return false;
    // In an empty rooted tree both sides are null, so the answer is no there as well.
    if (rooted && sender->currentItem() == sender->topLevelItem(0))
        return false;
    return !insideDragged(sender->itemAt(point), sender->currentItem());
}

bool TreeDragDrop(QTreeWidget *sender, const QObject *source, const QPoint &point, bool rooted)
{
    if (!sender || sender != source)
        return false;
    QTreeWidgetItem *dragged = sender->currentItem();
    if (!dragged)
        return false;
    QTreeWidgetItem *root = rooted ? sender->topLevelItem(0) : nullptr;
    if (rooted && dragged == root)
        return false;
    QTreeWidgetItem *target = sender->itemAt(point);
    if (target == dragged || insideDragged(target, dragged))
        return false;
    // A drop on the label makes the node the target's last child, one in the indentation puts it
    // in front of the target, and one below all nodes puts it at the end under the root, or at the
    // top level when the tree is not rooted.
    switch (dropZone(sender, target, point)) {
    case TreeModel::DropZone::Label:
        moveNode(sender, dragged, target, -1);
        break;
    case TreeModel::DropZone::Below:
        moveNode(sender, dragged, root, -1);
        break;
    case TreeModel::DropZone::Indent: {
        // In front of the root would be a second top-level node.
        if (rooted && target == root) {
            moveNode(sender, dragged, root, 0);
            break;
        }
        QTreeWidgetItem *parent = target->parent();
        // The index counts only when both nodes share a parent. Dragging sibling 0 in front of
        // sibling 2 gives 1, while a node from another branch gets 2.
        const int draggedIndex = dragged->parent() == parent ? indexAmongSiblings(sender, dragged) : -1;
        moveNode(sender, dragged, parent,
                 TreeModel::InsertBeforeIndex(draggedIndex, indexAmongSiblings(sender, target)));
        break;
    }
    case TreeModel::DropZone::Button:
    case TreeModel::DropZone::Right:
        return false;
    }
    // Opens the new parent so the moved node can be seen, with signals blocked so that no
    // expansion handler runs.
    if (dragged->parent()) {
        const QSignalBlocker block(sender);
        dragged->parent()->setExpanded(true);
    }
    return true;
}

bool LocateTreeNode(FbDataSet &dataSet, const QTreeWidgetItem *node)
{
    // A null node is looked up as ID 0.
    return dataSet.isActive() && dataSet.locate(QStringLiteral("ID"), {TreeNodeId(node)});
}

bool ToggleFolder(QTreeWidget *tree, FbDataSet &dataSet, bool plain)
{
    QTreeWidgetItem *node = tree->currentItem();
    if (!node || !LocateTreeNode(dataSet, node))
        return false;
    const int folder = plain ? 0 : 1;
    // The old value has to be read before the new one is written. NULL counts as 0, so making a
    // NULL row plain changes nothing and leaves the image alone.
    const bool changes = TreeModel::PlainImage(dataSet.value(QStringLiteral("FOLDER"))) != folder;
    if (!dataSet.setValue(QStringLiteral("FOLDER"), folder) || !dataSet.post()) {
        dataSet.cancel();
        return false;
    }
    // A second press of the same state must not shift the image again.
    if (changes)
        SetTreeNodeImage(node, TreeNodeImage(node) + (plain ? -1 : 1));
    return true;
}

// Numbers the nodes as the widget shows them now and writes level, parent and position into their
// rows. Pending edits are posted first, because writeRow moves to other rows.
bool SaveTreeOrder(FbDataSet &dataSet, QTreeWidget *tree)
{
    if (!dataSet.isActive() || !dataSet.post())
        return false;
    const int fLevel = dataSet.fieldIndex(QStringLiteral("TLEVEL"));
    const int fParent = dataSet.fieldIndex(QStringLiteral("TINDEX"));
    const int fAbs = dataSet.fieldIndex(QStringLiteral("ABSINDEX"));
    if (dataSet.fieldIndex(QStringLiteral("ID")) < 0 || fLevel < 0 || fParent < 0 || fAbs < 0)
        return false;
    const QHash<qint64, int> rows = rowsById(dataSet);
    QVector<QPair<qint64, int>> walk;
    for (const auto &[node, depth] : preorder(tree))
        walk.append({TreeNodeId(node), depth});
    const QVector<TreeModel::NodeOrder> order = TreeModel::PreorderNumbering(walk);
    {
        Batch batch(dataSet);
        if (!batch.started())
            return false;
        for (const TreeModel::NodeOrder &n : order) {
            const int row = rows.value(n.id, -1);
            // A node without a dataset row is skipped but still takes a number, so the positions
            // of the others can have gaps.
            if (row >= 0 && !writeRow(dataSet, row, {{fLevel, n.level}, {fParent, n.parentId}, {fAbs, n.absIndex}}))
                return false;
        }
        if (!batch.commit())
            return false;
    }
    // The writes have moved the dataset along the rows; this brings it back to the row of the
    // current node.
    LocateTreeNode(dataSet, tree->currentItem());
    return true;
}

// Copies the selected node's value of one column to its whole subtree, with the node itself
// included. The first top-level node is refused, so the root's value cannot be spread over the
// whole tree.
bool CopyFieldToSubtree(FbDataSet &dataSet, QTreeWidget *tree, const QString &column, bool setImages)
{
    QTreeWidgetItem *selected = tree->currentItem();
    const int field = dataSet.fieldIndex(column);
    if (!selected || selected == tree->topLevelItem(0) || field < 0 || !LocateTreeNode(dataSet, selected) ||
        !dataSet.post())
        return false;
    // Read after the post above, so an edit the user has just made in this row is the value that
    // gets copied.
    const QVariant value = dataSet.value(field);
    const QString upper = column.toUpper();
    const int fKind = dataSet.fieldIndex(QStringLiteral("KIND_KEY"));
    const int fHidden = dataSet.fieldIndex(QStringLiteral("NO_VISIBLE"));
    const QVector<QTreeWidgetItem *> nodes = subtree(selected);
    const QHash<qint64, int> rows = rowsById(dataSet);
    QVector<QPair<QTreeWidgetItem *, int>> oldImages;
    tree->setUpdatesEnabled(false);
    bool ok = true;
    {
        Batch batch(dataSet);
        ok = batch.started();
        for (int i = 0; ok && i < nodes.size(); ++i) {
            const int row = rows.value(TreeNodeId(nodes[i]), -1);
            if (row < 0)
                continue;
            ok = writeRow(dataSet, row, {{field, value}});
            if (ok && setImages) {
                // For the column being copied the new value decides the image; the other half
                // comes from the row. Copying NO_VISIBLE = 1 onto a "kGoods" row gives 1 + 3 = 4.
                const QString kindKey =
                    upper == QLatin1String("KIND_KEY") ? value.toString() : dataSet.valueAt(row, fKind).toString();
                const QVariant hidden = upper == QLatin1String("NO_VISIBLE") ? value
                                        : fHidden >= 0                       ? dataSet.valueAt(row, fHidden)
                                                                             : QVariant();
                // The database can undo its rows but not the icons, so the old numbers are kept
                // for the failure path below.
                oldImages.append({nodes[i], TreeNodeImage(nodes[i])});
                SetTreeNodeImage(nodes[i], TreeModel::TopicKindImage(kindKey, hidden));
            }
        }
        // When this is false, the Batch destructor rolls back at the closing brace, before the
        // icons are restored.
        ok = ok && batch.commit();
    }
    if (!ok) {
        for (const auto &[node, image] : oldImages)
            SetTreeNodeImage(node, image);
    }
    tree->setUpdatesEnabled(true);
    if (!ok)
        return false;
    selectQuietly(tree, selected);
    // The re-read can change the current row, so the selected node's row is located again
    // afterwards.
    dataSet.fullRefresh();
    LocateTreeNode(dataSet, selected);
    return true;
}

// Replaces the contents of sub_tree with the IDs of the node and its descendants; a null node just
// empties it. The query's own transaction is committed here, along with whatever else was pending
// in it.
bool FillSubTree(FbQuery &update, const QTreeWidgetItem *node)
{
    FbTransaction *transaction = update.transaction();
    if (!transaction || !transaction->ensureStarted())
        return false;
    update.clearParams();
    update.setSql(QStringLiteral("DELETE FROM sub_tree"));
    bool ok = update.exec();
    if (ok && node) {
        update.setSql(QStringLiteral("INSERT INTO sub_tree ( ID ) VALUES ( :ID )"));
        // subtree takes a non-const pointer but only reads the nodes, so the cast changes nothing
        // in the tree.
        for (QTreeWidgetItem *n : subtree(const_cast<QTreeWidgetItem *>(node))) {
            update.setParam(QStringLiteral("ID"), TreeNodeId(n));
            if (!(ok = update.exec()))
                break;
        }
    }
    update.close();
    // The rollback covers the DELETE as well, so after a failed insert the table has its former
    // rows again.
    if (!ok || !transaction->commit()) {
        transaction->rollback();
        return false;
    }
    return true;
}
