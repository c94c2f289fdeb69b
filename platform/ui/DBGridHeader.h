#pragma once

#include <QHeaderView>
#include <QList>

class DBGrid;
class QLineEdit;

// The title row of a data grid; with the filter row switched on it holds one filter edit under each title.
class DBGridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit DBGridHeader(DBGrid *grid);

    void setFilterVisible(bool on);
    bool filterVisible() const { return m_filterVisible; }
    void setTitleHeight(int height);
    // Rebuilds and places the filter edits after the columns changed.
    void updateFilters();
    QLineEdit *filterEdit(int column) const { return m_edits.value(column); }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    void placeFilters();
    int filterHeight() const;

    DBGrid *m_grid;
    bool m_filterVisible = false;
    int m_titleHeight = 0;
    QList<QLineEdit *> m_edits;
};
