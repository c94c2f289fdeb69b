#pragma once

#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class DBGrid;
class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;

// Rows of a data grid dragged onto a tree. The grid starts the drag itself once the mouse has moved far
// enough with the left button down on a row: the grid's selected rows travel (the row under the mouse is
// selected first when none is), as a move, or as a copy while Ctrl is held, each with its own cursor. A
// press on a selected row keeps the selection until the button comes up without a drag.
//
// The drag's data carries the mark of the grid in this program, so the tree takes only that grid's drags
// (a drag from another program, or from another grid, never passes for it), and only onto the nodes the
// window accepts; the window gets the drop with the node and whether it is a copy.
class GridRowDrag : public QObject
{
    Q_OBJECT
public:
    // Lets the grid start drags of its rows.
    static GridRowDrag *install(DBGrid *grid, const QCursor &moveCursor, const QCursor &copyCursor);
    // Drags start only while enabled (a window turns them off while cells are edited quickly).
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    // The data of a drag of the grid's rows, and whether data is one.
    static QMimeData *mimeData(const DBGrid *grid);
    static bool isFrom(const QMimeData *data, const DBGrid *grid);
    static QString mimeType();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GridRowDrag(DBGrid *grid, const QCursor &moveCursor, const QCursor &copyCursor);
    void startDrag();

    DBGrid *m_grid;
    QCursor m_moveCursor;
    QCursor m_copyCursor;
    bool m_enabled = true;
    bool m_pressed = false;
    // A press on a selected row without modifiers: the selection goes only when no drag follows.
    bool m_heldSelection = false;
    QPoint m_pressAt;
    int m_pressRow = -1;
};

// The tree's side: drags of one grid's rows onto the nodes the window accepts. A tree may take the rows of
// several grids, one target each; a target leaves the rows of another grid to that grid's target.
class GridRowDropTarget : public QObject
{
    Q_OBJECT
public:
    using Accepts = std::function<bool(QTreeWidgetItem *node)>;
    using Drop = std::function<void(QTreeWidgetItem *node, bool copy)>;

    static GridRowDropTarget *install(QTreeWidget *tree, const DBGrid *grid, Accepts accepts, Drop drop);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GridRowDropTarget(QTreeWidget *tree, const DBGrid *grid, Accepts accepts, Drop drop);
    bool otherGridRows(const QMimeData *data) const;

    QTreeWidget *m_tree;
    QPointer<const DBGrid> m_grid;
    Accepts m_accepts;
    Drop m_drop;
};
