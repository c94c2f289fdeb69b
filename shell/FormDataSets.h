#pragma once

#include <QString>

class DataSource;
class FbDataSet;
class QObject;

// The SQL of a window's dataset. A window declares each of its datasets in one call:
//     FDSValue = NewDataSet(this, "FDSValue", {.select = "...", .update = "...", .master = FDSKey});
struct DataSetSql
{
    QString select;
    QString insert;
    QString update;
    QString remove;
    QString refresh;
    FbDataSet *master = nullptr;
    // Commit the update transaction after each post and delete.
    bool autoCommit = false;
};

// The SQL of a dataset over whole rows of one table keyed by ID ("ID, NAME, POS"): the select of those columns
// with the condition and order given, the insert of every column, the update of every column but ID by the old
// ID, the delete by the old ID and the refresh by ID; committing each post.
DataSetSql TableRowsSql(const QString &table, const QString &columns, const QString &condition,
                        const QString &order);

// A dataset of the window on the data module's connection, reading in its read transaction and writing in
// its update transaction, named as the window knows it.
FbDataSet *NewDataSet(QObject *form, const char *name, const DataSetSql &sql);
// A data source of the window over one of its datasets.
DataSource *NewDataSource(QObject *form, const char *name, FbDataSet *dataSet);
