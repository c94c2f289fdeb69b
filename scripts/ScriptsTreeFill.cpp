/*
 * Rebuilds the site tree from a flat, ordered list of rows and brings the user's view back
 * afterwards. The rows come from SCRIPTS or straight from a stored answer, and both ways end in
 * the same fill, which finds each node's parent from the levels alone. A rebuild deletes the old
 * items, so remember has to run before fill and restore after it. Between the two, nodes are
 * matched by their captions, not by pointer or id; a node whose caption or ancestors' captions
 * changed is no longer recognised.
 */
#include "scripts/ScriptsTreeFill.h"

#include "platform/db/FbQuery.h"
#include "scripts/ScriptImages.h"
#include "scripts/ScriptKinds.h"
#include "scripts/ScriptsTreeStore.h"
#include "shell/TreeRoutines.h"

#include <QHash>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

void expandAncestors(QTreeWidgetItem *node)
{
    for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
}

} // namespace

// Captions are joined without a separator, from the node upwards: "a.css" below "shop" below
// "Site" gives "a.cssshopSite".
QString ScriptsTreeFill::keyOf(const QTreeWidgetItem *node)
{
    QString key;
    for (const QTreeWidgetItem *n = node; n; n = n->parent())
        key += n->text(0);
    return key;
}

ScriptsTreeFill::State ScriptsTreeFill::remember(QTreeWidget *tree)
{
    State s;
    s.vertical = tree->verticalScrollBar()->value();
    s.horizontal = tree->horizontalScrollBar()->value();
    // The nodes on view: the top nodes and the children of expanded nodes on view.
    QList<QPair<QTreeWidgetItem *, QString>> open;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        open.append({tree->topLevelItem(i), QString()});
    while (!open.isEmpty()) {
        const auto [node, parentKey] = open.takeLast();
        // Builds the same key as keyOf from the parent's key, without climbing to the top for each
        // node.
        const QString key = node->text(0) + parentKey;
        s.visible.insert(key);
        if (node->isExpanded()) {
            for (int i = 0; i < node->childCount(); ++i)
                open.append({node->child(i), key});
        }
    }
    // Kept apart from the visible keys, because the current node may lie in a collapsed branch.
    if (QTreeWidgetItem *current = tree->currentItem()) {
        s.selected = keyOf(current);
        s.hasSelected = true;
    }
    return s;
}

bool ScriptsTreeFill::readRows(FbQuery &select, std::vector<Row> *rows)
{
    rows->clear();
    select.setSql(QStringLiteral("SELECT ID, NAME, TLEVEL, KIND, WAS_CHANGE FROM SCRIPTS ORDER BY ABSINDEX"));
    if (!select.exec())
        return false;
    // Values are read by place, so this order must follow the column list of the select.
    for (; !select.eof(); select.next())
        rows->push_back({select.value(0).toLongLong(), select.value(1).toString(), select.value(2).toInt(),
                         select.value(3).toInt(), select.value(4).toInt() > 0});
    select.close();
    return true;
}

// Counts ids from 1 in the answer's order, the same ids the store gives its rows; the changed ids
// must come from that store.
std::vector<ScriptsTreeFill::Row> ScriptsTreeFill::rowsOf(const ScriptTreeAnswer &answer,
                                                          const QSet<qint64> &changedIds)
{
    std::vector<Row> rows;
    rows.reserve(answer.nodes.size());
    qint64 id = 0;
    for (const ScriptTreeNode &n : answer.nodes) {
        ++id;
        rows.push_back({id, n.name, n.tlevel, n.kind, changedIds.contains(id)});
    }
    return rows;
}

ScriptsTreeFill::Result ScriptsTreeFill::fill(FbQuery &select, QTreeWidget *tree,
                                              const std::function<QString(const QString &)> &groupCaption)
{
    std::vector<Row> rows;
    // Reading comes before the tree is touched, so a failed select leaves the old nodes standing.
    if (!readRows(select, &rows))
        return Result();
    return fill(rows, tree, groupCaption);
}

ScriptsTreeFill::Result ScriptsTreeFill::fill(const std::vector<Row> &rows, QTreeWidget *tree,
                                              const std::function<QString(const QString &)> &groupCaption)
{
    Result result;
    const QList<QIcon> &images = ScriptImages();
    tree->setUpdatesEnabled(false);
    // Deletes every item; pointers to nodes held from before are invalid from here on.
    tree->clear();
    // The nodes are put together away from the view, which then takes the top nodes in one step.
    QList<QTreeWidgetItem *> top;
    QList<QTreeWidgetItem *> changed;
    QTreeWidgetItem *previous = nullptr;
    int previousLevel = 0;
    QFont bold = tree->font();
    bold.setBold(true);
    for (const Row &row : rows) {
        QString caption = row.kind == ScriptKinds::Group && groupCaption ? groupCaption(row.name) : row.name;
        QTreeWidgetItem *parent = parentFor(previous, previousLevel, row.tlevel);
        auto *node = new QTreeWidgetItem(QStringList{caption});
        node->setData(0, TreeIdRole, row.id);
        node->setData(0, TreeImageRole, row.kind);
        // parentFor reads this level back when it places later rows, so it has to be set on every
        // node.
        node->setData(0, LevelRole, row.tlevel);
        if (row.kind >= 0 && row.kind < images.size())
            node->setIcon(0, images[row.kind]);
        if (parent)
            parent->addChild(node);
        else
            top << node;
        if (row.changed) {
            node->setFont(0, bold);
            changed << node;
        }
        // With "main.css" below "shop" the entry is "shop/main.css"; a style sheet at the top has
        // no parent and is not listed.
        if (row.kind == ScriptKinds::StyleSheet && parent)
            result.styleSheets << parent->text(0) + QLatin1Char('/') + caption;
        previous = node;
        previousLevel = row.tlevel;
        ++result.nodes;
    }
    tree->addTopLevelItems(top);
    // Has to wait until the top nodes are in the tree: expanding an item that belongs to no view
    // does nothing.
    for (QTreeWidgetItem *node : changed)
        expandAncestors(node);
    tree->setUpdatesEnabled(true);
    result.ok = true;
    return result;
}

// For levels 0, 1, 2, 1 the last row climbs from the level 2 node to the level 1 node and takes
// that one's parent, the level 0 node. If no ancestor has exactly the level, as with 0, 2, 1, the
// row goes to the top.
QTreeWidgetItem *ScriptsTreeFill::parentFor(QTreeWidgetItem *previous, int previousLevel, int level)
{
    if (!previous)
        return nullptr;
    if (level > previousLevel)
        return previous;
    QTreeWidgetItem *sibling = previous;
    while (sibling && sibling->data(0, LevelRole).toInt() != level)
        sibling = sibling->parent();
    return sibling ? sibling->parent() : nullptr;
}

void ScriptsTreeFill::restore(QTreeWidget *tree, const State &state)
{
    // The first node is the fallback when the remembered one is gone; in an empty tree it is null
    // and nothing gets selected.
    QTreeWidgetItem *selected = tree->topLevelItem(0);
    // Down from the top, only where a remembered node can lie: below a node that was on view, or on the way to
    // the selected one (a node's key ends with the keys of its ancestors).
    QList<QPair<QTreeWidgetItem *, QString>> open;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        open.append({tree->topLevelItem(i), QString()});
    while (!open.isEmpty()) {
        const auto [node, parentKey] = open.takeLast();
        const QString key = node->text(0) + parentKey;
        const bool onView = state.visible.contains(key);
        // Only expands: branches that fill opened for changed rows stay open even if they were
        // closed before.
        if (onView && node->parent())
            node->parent()->setExpanded(true);
        const bool towardsSelected = state.hasSelected && state.selected.endsWith(key);
        // A matching ending of equal length means the keys are equal. Among siblings with the same
        // caption the first wins, as it is taken from the list last.
        if (towardsSelected && key.size() == state.selected.size())
            selected = node;
        if (onView || towardsSelected) {
            for (int i = 0; i < node->childCount(); ++i)
                open.append({node->child(i), key});
        }
    }
    if (selected) {
        expandAncestors(selected);
        tree->setCurrentItem(selected);
    }
    // Scrolling comes last, since selecting a node can scroll the view to it and expanding changes
    // the scroll range.
    tree->verticalScrollBar()->setValue(state.vertical);
    tree->horizontalScrollBar()->setValue(state.horizontal);
}

// With a node given, only its direct children are searched, not deeper ones. The comparison is
// with the shown caption, which for a group may differ from its stored name.
QTreeWidgetItem *ScriptsTreeFill::findCaption(QTreeWidget *tree, const QString &caption, QTreeWidgetItem *below)
{
    if (below) {
        for (int i = 0; i < below->childCount(); ++i)
            if (below->child(i)->text(0) == caption)
                return below->child(i);
        return nullptr;
    }
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == caption)
            return *it;
    return nullptr;
}

// Ids are places in the stored list, so one noted before a reload may belong to another node after
// it.
QTreeWidgetItem *ScriptsTreeFill::findId(QTreeWidget *tree, qint64 id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (TreeNodeId(*it) == id)
            return *it;
    return nullptr;
}
