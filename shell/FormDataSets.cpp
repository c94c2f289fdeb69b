#include "shell/FormDataSets.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DataSource.h"
#include "shell/TDMMain.h"

FbDataSet *NewDataSet(QObject *form, const char *name, const DataSetSql &sql)
{
    auto *d = new FbDataSet(DMMain->FIBDatabase, form);
    d->setObjectName(QString::fromLatin1(name));
    d->setTransaction(DMMain->FIBTransaction);
    d->setUpdateTransaction(DMMain->FIBTransactionUpDate);
    d->setAutoCommit(sql.autoCommit);
    d->setSelectSql(sql.select);
    d->setInsertSql(sql.insert);
    d->setUpdateSql(sql.update);
    d->setDeleteSql(sql.remove);
    d->setRefreshSql(sql.refresh);
    if (sql.master)
        d->setMaster(sql.master);
    return d;
}

DataSource *NewDataSource(QObject *form, const char *name, FbDataSet *dataSet)
{
    auto *s = new DataSource(dataSet, form);
    s->setObjectName(QString::fromLatin1(name));
    return s;
}
