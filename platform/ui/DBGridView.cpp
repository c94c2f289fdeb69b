/*
 * Offers key and mouse presses to the grid first and falls back to QTableView when the grid leaves
 * them unhandled. Double clicks, moves of the current cell and loss of focus run the base handling
 * first and are then reported to the grid.
 */
#include "platform/ui/DBGridView.h"

#include "platform/ui/DBGrid.h"

#include <QKeyEvent>

DBGridView::DBGridView(DBGrid *grid) : QTableView(grid), m_grid(grid)
{
}

void DBGridView::keyPressEvent(QKeyEvent *event)
{
    bool handled = false;
    m_grid->viewKeyPressed(event, handled);
    if (handled)
        event->accept();
    else
        QTableView::keyPressEvent(event);
}

void DBGridView::mousePressEvent(QMouseEvent *event)
{
    bool handled = false;
    m_grid->viewMousePressed(event, handled);
    if (!handled)
        QTableView::mousePressEvent(event);
}

void DBGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid())
        emit m_grid->doubleClicked();
}

void DBGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_grid->viewCurrentChanged(current.row());
    // Moving up or down within one column does not count as leaving it.
    if (previous.isValid() && current.column() != previous.column())
        emit m_grid->columnExit();
    // Repaints the whole visible area, not just the two cells involved in the move.
    viewport()->update();
}

void DBGridView::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // An open cell editor takes the focus without leaving the grid.
    if (!isPersistentEditorOpen(currentIndex()) && state() != QAbstractItemView::EditingState)
        emit m_grid->columnExit();
}

void DBGridView::commitOpenEditor()
{
    // The flag stops a nested call while the commit is running, since writing the value can set
    // off further handlers.
    if (m_committing || state() != QAbstractItemView::EditingState)
        return;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return;
    m_committing = true;
    // The commit must come before the close, which drops the editor and the text in it.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_committing = false;
}
