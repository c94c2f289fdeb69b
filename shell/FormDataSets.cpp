#include "shell/FormDataSets.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DataSource.h"
#include "shell/TDMMain.h"

#include <QStringList>

DataSetSql TableRowsSql(const QString &table, const QString &columns, const QString &condition, const QString &order)
{
    const QStringList names = columns.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList markers;
    QStringList assignments;
    for (const QString &n : names) {
        const QString name = n.trimmed();
        markers << QLatin1Char(':') + name;
        if (name != QLatin1String("ID"))
            assignments << name + QStringLiteral(" = :") + name;
    }
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(columns, table);
    return {.select = select + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition) +
                      (order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order),
            .insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, markers.join(QStringLiteral(", "))),
            .update = QStringLiteral("UPDATE %1 SET %2 WHERE ID = :OLD_ID").arg(table, assignments.join(QStringLiteral(", "))),
            .remove = QStringLiteral("DELETE FROM %1 WHERE ID = :OLD_ID").arg(table),
            .refresh = select + QStringLiteral(" WHERE ID = :ID"),
            .autoCommit = true};
}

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
