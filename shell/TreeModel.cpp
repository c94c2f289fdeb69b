/*
 * Works out tree shapes, image numbers and positions from plain values, so the widget code in
 * TreeRoutines only has to apply the results. ParentsFromLevels turns stored levels into parents
 * when a tree is filled, and PreorderNumbering goes the other way when its order is saved. Both
 * rely on rows arriving in pre-order.
 */
#include "shell/TreeModel.h"

QVector<int> TreeModel::ParentsFromLevels(const QVector<int> &levels)
{
    QVector<int> parents(levels.size(), -1);
    QVector<int> depth(levels.size(), 0);
    int previous = -1;
    for (int i = 0; i < levels.size(); ++i) {
        if (previous >= 0) {
            const int prevLevel = levels[previous];
            if (levels[i] == prevLevel) {
                parents[i] = parents[previous];
            } else if (levels[i] > prevLevel) {
                parents[i] = previous;
            } else {
                int n = parents[previous];
                // The search compares real depths, not stored levels. Levels 0, 1, 3, 1 give
                // parents -1, 0, 1, 0, while in 0, 1, 3, 2 the third row has depth 2, no ancestor
                // of it has that depth, and the last row goes to the top.
                while (n >= 0 && depth[n] != levels[i])
                    n = parents[n];
                parents[i] = n >= 0 ? parents[n] : -1;
            }
        }
        depth[i] = parents[i] >= 0 ? depth[parents[i]] + 1 : 0;
        previous = i;
    }
    return parents;
}

int TreeModel::PlainImage(const QVariant &folder)
{
    return folder.isNull() ? 0 : folder.toInt();
}

int TreeModel::TopicKindImage(const QString &kindKey, const QVariant &noVisible)
{
    int base = 3;
    if (kindKey == QLatin1String("kGoods"))
        base = 1;
    else if (kindKey == QLatin1String("kLink"))
        base = 2;
    return base + (!noVisible.isNull() && noVisible.toInt() > 0 ? 3 : 0);
}

int TreeModel::TopicImage(qint64 id, const QString &kindKey, const QVariant &noVisible)
{
    if (id == 1)
        return !noVisible.isNull() && noVisible.toInt() > 0 ? 3 : 0;
    return TopicKindImage(kindKey, noVisible);
}

QVector<TreeModel::NodeOrder> TreeModel::PreorderNumbering(const QVector<QPair<qint64, int>> &walk)
{
    QVector<NodeOrder> order;
    order.reserve(walk.size());
    QVector<qint64> ancestors; // the ids on the path to the current node, by depth
    for (int i = 0; i < walk.size(); ++i) {
        // A node can be at most one step deeper than the one before it: depths 0, 2, 1 become
        // levels 0, 1, 1, and both later nodes get the first as parent.
        const int depth = qBound(0, walk[i].second, int(ancestors.size()));
        ancestors.resize(depth);
        NodeOrder n;
        n.id = walk[i].first;
        n.level = depth;
        n.parentId = depth > 0 ? ancestors[depth - 1] : 0;
        n.absIndex = i;
        order << n;
        ancestors << n.id;
    }
    return order;
}

int TreeModel::MoveUpIndex(int index)
{
    return index > 0 ? index - 1 : -1;
}

int TreeModel::MoveDownIndex(int index, int count)
{
    return index >= 0 && index + 1 < count ? index + 1 : -1;
}

int TreeModel::InsertBeforeIndex(int draggedIndex, int targetIndex)
{
    // Taking the node out shifts the siblings after it: moving 1 in front of 3 gives 2, moving 3
    // in front of 1 gives 1.
    return draggedIndex >= 0 && draggedIndex < targetIndex ? targetIndex - 1 : targetIndex;
}

TreeModel::DropZone TreeModel::DropZoneAt(bool onNode, int x, int contentLeft, int labelRight, int indentation)
{
    if (!onNode)
        return DropZone::Below;
    // The tests run from right to left, so each needs one bound. With content at 40, text ending
    // at 100 and indentation 20, x = 40 is Label, 25 is Button and 10 is Indent.
    if (x >= labelRight)
        return DropZone::Right;
    if (x >= contentLeft)
        return DropZone::Label;
    if (x >= contentLeft - indentation)
        return DropZone::Button;
    return DropZone::Indent;
}
