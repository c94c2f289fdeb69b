/*
 * Lets tests of goods windows drag rows onto a topic tree without a mouse and check the effect in
 * the local database and the request log. dropOn() builds the drag data, goes through dragOver()
 * for the enter and move events, and sends the drop only if the move was taken. The events go
 * straight to the tree's viewport, where an item view receives them.
 */
#include "TopicGoodsFixture.h"

#include "exchange/TFLogView.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/GridRowDrag.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace topicgoods {

QStringList local(const QString &sql)
{
    QStringList rows;
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    // A failed select gives a row of its own, so it differs from an empty result.
    if (!q->exec())
        return {QStringLiteral("select failed")};
    for (; !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    q->close();
    return rows;
}

QString one(const QString &sql)
{
    // An empty string when there are no rows.
    return local(sql).value(0);
}

QTreeWidgetItem *node(QTreeWidget *tree, qint64 id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

int sentCommands(const QString &command)
{
    int n = 0;
    // Lines that mention ZIP_RESULT are left out, even when they name the command.
    for (const QString &line : FLogView->engine()->log().lines())
        n += line.contains(command) && !line.contains(QStringLiteral("ZIP_RESULT")) ? 1 : 0;
    return n;
}

bool dragOver(QTreeWidget *tree, qint64 topic, Qt::KeyboardModifiers modifiers, const QMimeData *data,
              Qt::DropAction *action)
{
    const QPoint at = tree->visualItemRect(node(tree, topic)).center();
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(tree->viewport(), &move);
    // Read after the event was handled, so it is the action the tree settled on for these
    // modifiers.
    if (action)
        *action = move.dropAction();
    return move.isAccepted();
}

bool dropOn(QTreeWidget *tree, DBGrid *grid, qint64 topic, Qt::KeyboardModifiers modifiers)
{
    // Stays owned here: the events only borrow the data, so it has to outlive the drop.
    std::unique_ptr<QMimeData> data(GridRowDrag::mimeData(grid));
    if (!dragOver(tree, topic, modifiers, data.get()))
        return false;
    QDropEvent drop(QPointF(tree->visualItemRect(node(tree, topic)).center()), Qt::MoveAction | Qt::CopyAction,
                    data.get(), Qt::LeftButton, modifiers);
    QApplication::sendEvent(tree->viewport(), &drop);
    // sendEvent() returns once the drop is handled; work the tree put off until later runs during
    // this wait.
    QTest::qWait(50);
    return drop.isAccepted();
}

} // namespace topicgoods
