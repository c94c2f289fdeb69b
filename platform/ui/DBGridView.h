#pragma once

#include <QTableView>

class DBGrid;

// The table view inside a data grid; it hands keys, clicks and moves to the grid first.
class DBGridView : public QTableView
{
    Q_OBJECT
public:
    explicit DBGridView(DBGrid *grid);

    // Lays the header, rows and scroll bars out again (after the header's height changed).
    void relayout() { updateGeometries(); }
    // Writes what an open cell editor holds into the model and closes it.
    void commitOpenEditor();
    bool editorOpen() const { return state() == QAbstractItemView::EditingState; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    DBGrid *m_grid;
    bool m_committing = false;
};
