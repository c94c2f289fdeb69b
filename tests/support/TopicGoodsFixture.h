#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class DBGrid;
class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;

// What the tests of the goods windows over a topic tree share (the price manager, the control store).
namespace topicgoods {

// Rows of a select on the program's local database as "cell|cell", NULL as "NULL"; one() is the first row.
QStringList local(const QString &sql);
QString one(const QString &sql);
// The tree's node of a topic; none when the tree does not hold it.
QTreeWidgetItem *node(QTreeWidget *tree, qint64 id);
// The requests of a command in the request log.
int sentCommands(const QString &command);
// A drag (of the grid's rows or other data) entering the tree and moving over a topic node (the
// application passes moves only to a widget the drag entered); whether the tree took the move, and the
// action it showed.
bool dragOver(QTreeWidget *tree, qint64 topic, Qt::KeyboardModifiers modifiers, const QMimeData *data,
              Qt::DropAction *action = nullptr);
// The grid's selected rows dragged onto a topic node and dropped there; whether the tree took the drop.
// The drop's work follows the drag, so the events are let through after it.
bool dropOn(QTreeWidget *tree, DBGrid *grid, qint64 topic, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace topicgoods
