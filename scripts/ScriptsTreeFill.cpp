#include "scripts/ScriptsTreeFill.h"

#include "platform/db/FbQuery.h"
#include "scripts/ScriptImages.h"
#include "scripts/ScriptKinds.h"
#include "shell/TreeRoutines.h"

#include <QHash>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

bool ancestorsExpanded(const QTreeWidgetItem *node)
{
    for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        if (!p->isExpanded())
            return false;
    return true;
}

void expandAncestors(QTreeWidgetItem *node)
{
    for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
}

} // namespace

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
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (ancestorsExpanded(*it))
            s.visible.insert(keyOf(*it));
    }
    if (QTreeWidgetItem *current = tree->currentItem()) {
        s.selected = keyOf(current);
        s.hasSelected = true;
    }
    return s;
}

ScriptsTreeFill::Result ScriptsTreeFill::fill(FbQuery &select, QTreeWidget *tree,
                                              const std::function<QString(const QString &)> &groupCaption)
{
    Result result;
    const QList<QIcon> &images = ScriptImages();
    select.setSql(
        QStringLiteral("SELECT ID, NAME, TLEVEL, KIND, WAS_CHANGE FROM SCRIPTS ORDER BY ABSINDEX"));
    if (!select.exec())
        return result;
    tree->setUpdatesEnabled(false);
    tree->clear();
    // The nodes are put together away from the view, which then takes the top nodes in one step.
    QList<QTreeWidgetItem *> top;
    QList<QTreeWidgetItem *> changed;
    QTreeWidgetItem *previous = nullptr;
    int previousLevel = 0;
    QFont bold = tree->font();
    bold.setBold(true);
    const int id = select.fieldIndex(QStringLiteral("ID"));
    const int name = select.fieldIndex(QStringLiteral("NAME"));
    const int level = select.fieldIndex(QStringLiteral("TLEVEL"));
    const int kindField = select.fieldIndex(QStringLiteral("KIND"));
    const int change = select.fieldIndex(QStringLiteral("WAS_CHANGE"));
    for (; !select.eof(); select.next()) {
        const int rowLevel = select.value(level).toInt();
        const int kind = select.value(kindField).toInt();
        QString caption = select.value(name).toString();
        if (kind == ScriptKinds::Group && groupCaption)
            caption = groupCaption(caption);
        QTreeWidgetItem *parent = nullptr;
        if (previous) {
            if (rowLevel > previousLevel) {
                parent = previous;
            } else {
                QTreeWidgetItem *sibling = previous;
                while (sibling && sibling->data(0, LevelRole).toInt() != rowLevel)
                    sibling = sibling->parent();
                parent = sibling ? sibling->parent() : nullptr;
            }
        }
        auto *node = new QTreeWidgetItem(QStringList{caption});
        node->setData(0, TreeIdRole, select.value(id).toLongLong());
        node->setData(0, TreeImageRole, kind);
        node->setData(0, LevelRole, rowLevel);
        if (kind >= 0 && kind < images.size())
            node->setIcon(0, images[kind]);
        if (parent)
            parent->addChild(node);
        else
            top << node;
        if (select.value(change).toInt() > 0) {
            node->setFont(0, bold);
            changed << node;
        }
        if (kind == ScriptKinds::StyleSheet && parent)
            result.styleSheets << parent->text(0) + QLatin1Char('/') + caption;
        previous = node;
        previousLevel = rowLevel;
        ++result.nodes;
    }
    select.close();
    tree->addTopLevelItems(top);
    for (QTreeWidgetItem *node : changed)
        expandAncestors(node);
    tree->setUpdatesEnabled(true);
    result.ok = true;
    return result;
}

void ScriptsTreeFill::restore(QTreeWidget *tree, const State &state)
{
    QTreeWidgetItem *selected = tree->topLevelItem(0);
    if (!state.visible.isEmpty() || state.hasSelected) {
        // Keys are built top-down: a node's key is its caption and its parent's key.
        QHash<const QTreeWidgetItem *, QString> keys;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QTreeWidgetItem *node = *it;
            const QString key = node->text(0) + (node->parent() ? keys.value(node->parent()) : QString());
            keys.insert(node, key);
            if (state.visible.contains(key))
                expandAncestors(node);
            if (state.hasSelected && key == state.selected)
                selected = node;
        }
    }
    if (selected)
        tree->setCurrentItem(selected);
    tree->verticalScrollBar()->setValue(state.vertical);
    tree->horizontalScrollBar()->setValue(state.horizontal);
}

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

QTreeWidgetItem *ScriptsTreeFill::findId(QTreeWidget *tree, qint64 id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (TreeNodeId(*it) == id)
            return *it;
    return nullptr;
}
