#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class FbQuery;
struct ScriptTreeAnswer;
class QTreeWidget;
class QTreeWidgetItem;

// The site tree's widget from SCRIPTS, and what of it a rebuild keeps: the nodes on view, the selected
// node and the scroll positions. A node is known across rebuilds by its key: its caption followed by the
// captions of its ancestors up to the top.
namespace ScriptsTreeFill {

constexpr int LevelRole = Qt::UserRole + 2;

struct State
{
    QSet<QString> visible; // keys of the nodes whose ancestors are all expanded
    QString selected;
    bool hasSelected = false;
    int vertical = 0;
    int horizontal = 0;
};

QString keyOf(const QTreeWidgetItem *node);
State remember(QTreeWidget *tree);

// What the tree shows of a row of SCRIPTS.
struct Row
{
    qint64 id = 0;
    QString name;
    int tlevel = 0;
    int kind = 0;
    bool changed = false;
};
// The rows of "SELECT ... FROM SCRIPTS ORDER BY ABSINDEX"; false when the select failed.
bool readRows(FbQuery &select, std::vector<Row> *rows);
// The rows a stored answer has made, without reading them back: ids are the places.
std::vector<Row> rowsOf(const ScriptTreeAnswer &answer, const QSet<qint64> &changedIds);

struct Result
{
    bool ok = false;
    int nodes = 0;
    // "template/sheet.css" of every style sheet, for the page editor's list of sheets.
    QStringList styleSheets;
};

// Empties the tree and fills it from the rows in their order: a row one level deeper than the one before
// becomes its child, one of the same level its next sibling, a shallower one the next sibling of the nearest
// ancestor of its level (or a top node). Each node keeps its row's ID and its kind as its image; a group
// (kind 0) is captioned by groupCaption of its name; changed rows are bold, their branches expanded. Nothing
// is selected.
Result fill(const std::vector<Row> &rows, QTreeWidget *tree,
            const std::function<QString(const QString &)> &groupCaption);
// The same from SCRIPTS; not ok (the tree as it was) when the select failed.
Result fill(FbQuery &select, QTreeWidget *tree, const std::function<QString(const QString &)> &groupCaption);

// Where a node of a level goes after the node before it (whose level is given, each node's level in
// LevelRole): a deeper one under it, one of its level or shallower beside the nearest ancestor of that level
// (null: at the top).
QTreeWidgetItem *parentFor(QTreeWidgetItem *previous, int previousLevel, int level);

// Expands what was on view, selects the node that was selected (else the first node) and scrolls back.
void restore(QTreeWidget *tree, const State &state);

// The first node in tree order whose caption is the text, below the node given (the whole tree without one).
QTreeWidgetItem *findCaption(QTreeWidget *tree, const QString &caption, QTreeWidgetItem *below = nullptr);
QTreeWidgetItem *findId(QTreeWidget *tree, qint64 id);

} // namespace ScriptsTreeFill
