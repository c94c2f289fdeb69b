#pragma once

#include <QWidget>

class DBGrid;

// The footer row under a data grid's rows: each column's count, sum, average or text, aligned with the
// columns above it.
class DBGridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit DBGridFooter(DBGrid *grid);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DBGrid *m_grid;
};
