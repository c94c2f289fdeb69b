#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class DBGrid;
class FbDataSet;

// The rows of a grid's dataset as a table model: one model row per dataset row, one model column per grid
// column. Edits go back through the grid, which writes them into the dataset.
class DBGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DBGridModel(DBGrid *grid);

    void setDataSet(FbDataSet *dataSet);
    FbDataSet *dataSet() const { return m_dataSet; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A dataset that reads its rows as they are needed reads more when the view comes near its end.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The field value behind a cell (for a lookup column, the text it shows).
    QVariant fieldValue(int row, int column) const;

    void resetAll();
    // The dataset read its rows again with the same columns: the views learn it without a reset (their
    // current cell, scroll place and layout stay). False when the columns changed: reset instead.
    bool rowsReread();
    void rowsInsertedAt(int row);
    void rowsAppendedAt(int first, int count);
    void rowsRemovedAt(int row);
    void rowChangedAt(int row);
    void columnsChanged();
    void headerChanged();

private:
    DBGrid *m_grid;
    QPointer<FbDataSet> m_dataSet;
    int m_columns = 0;
    // The rows the views were told of.
    int m_rows = 0;
};
