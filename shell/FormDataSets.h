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

// The statements of a dataset over one table of a checked-out set: the columns (", " between them, ID
// first) read in that order, inserted, updated and deleted by the old ID, one row refreshed by ID, each post
// committed; over a master's row the rows whose masterColumn holds the master's ID.
DataSetSql TableSql(const QString &table, const QString &columns, const QString &order, FbDataSet *master = nullptr,
                    const QString &masterColumn = QString());

// A dataset of the window on the data module's connection, reading in its read transaction and writing in
// its update transaction, named as the window knows it.
FbDataSet *NewDataSet(QObject *form, const char *name, const DataSetSql &sql);
// A read-only dataset of the window over one key set's keys (ID, KEY_NAME, VALUE_TXT in their order), the
// code bound as a parameter.
FbDataSet *NewKeySetDataSet(QObject *form, const char *name, const QString &keySetCode);
// A data source of the window over one of its datasets.
DataSource *NewDataSource(QObject *form, const char *name, FbDataSet *dataSet);
