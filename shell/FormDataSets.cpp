/*
 * Creates the datasets and data sources of a form in code. TableSql writes the statements for a
 * plain table, NewDataSet turns such a set of statements into a dataset on the main database, and
 * NewDataSource wraps that for the form's controls. DMMain is dereferenced without a check, so it
 * must be set up before the first dataset is made.
 */
#include "shell/FormDataSets.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DataSource.h"
#include "shell/TDMMain.h"

#include <QStringList>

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

FbDataSet *NewKeySetDataSet(QObject *form, const char *name, const QString &keySetCode)
{
    // Only a select is given, so the insert, update and delete texts stay empty.
    FbDataSet *d = NewDataSet(form, name,
                              {.select = QStringLiteral("SELECT ID, KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE "
                                                        "WHERE KEY_SET_CODE = :KEY_SET_CODE ORDER BY POS")});
    d->setParam(QStringLiteral("KEY_SET_CODE"), keySetCode);
    return d;
}

DataSetSql TableSql(const QString &table, const QString &columns, const QString &order, FbDataSet *master,
                    const QString &masterColumn)
{
    QStringList values, sets;
    // The separator must be exactly a comma and one space. "ID, NAME" gives the values ":ID,
    // :NAME" but only "NAME = :NAME" to set, because an update leaves the key alone.
    for (const QString &c : columns.split(QStringLiteral(", "))) {
        values << QLatin1Char(':') + c;
        if (c != QLatin1String("ID"))
            sets << c + QStringLiteral(" = :") + c;
    }
    // The parameter is named ID whatever the column is called: PROVIDER_ID gives "WHERE
    // PROVIDER_ID = :ID".
    const QString where = master ? QStringLiteral(" WHERE ") + masterColumn + QStringLiteral(" = :ID") : QString();
    // The several-argument form of arg replaces all markers in one pass, so a percent sign in an
    // inserted text is not expanded again.
    return {.select = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4").arg(columns, table, where, order),
            .insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, values.join(", ")),
            .update = QStringLiteral("UPDATE %1 SET %2 WHERE ID = :OLD_ID").arg(table, sets.join(", ")),
            .remove = QStringLiteral("DELETE FROM %1 WHERE ID = :OLD_ID").arg(table),
            .refresh = QStringLiteral("SELECT %1 FROM %2 WHERE ID = :ID").arg(columns, table),
            .master = master,
            .autoCommit = true};
}

DataSource *NewDataSource(QObject *form, const char *name, FbDataSet *dataSet)
{
    auto *s = new DataSource(dataSet, form);
    s->setObjectName(QString::fromLatin1(name));
    return s;
}
