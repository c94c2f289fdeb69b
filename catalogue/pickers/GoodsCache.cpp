/*
 * Builds and runs the SQL of a local goods cache. The writing functions hand a list of statements
 * to one runner, which works in the transaction of the caller's query. A refresh drops a subtree
 * first and merges the landing tables after the fetch, so the grid statement then reads the
 * renewed rows. That statement and the binding of its parameters must get the same filter, because
 * an empty key leaves its condition out.
 */
#include "catalogue/pickers/GoodsCache.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"

#include <QStringList>

namespace GoodsCache {

namespace {

// The statements run in list order and the first failure ends the loop. The query is closed before
// the commit, and a failed commit is rolled back just like a failed statement, so false means that
// none of the list took effect.
bool runAll(FbQuery &update, const QStringList &statements)
{
    FbTransaction *transaction = update.transaction();
    if (!transaction || !transaction->ensureStarted())
        return false;
    update.clearParams();
    bool ok = true;
    for (const QString &sql : statements) {
        update.setSql(sql);
        if (!(ok = update.exec()))
            break;
    }
    update.close();
    if (!ok || !transaction->commit()) {
        transaction->rollback();
        return false;
    }
    return true;
}

} // namespace

bool clear(FbQuery &update)
{
    return runAll(update, {QStringLiteral("DELETE FROM SELECT_TOPIC_STORE"), QStringLiteral("DELETE FROM SELECT_STORE"),
                           QStringLiteral("DELETE FROM SEARCH_STORE")});
}

bool dropSubtree(FbQuery &update)
{
    // Placements go first, because the second statement judges goods by the placements that are
    // left. Goods 7 placed in topics 3 and 9 loses its placement in 3 when the subtree holds 3,
    // but stays cached because of 9.
    return runAll(update, {QStringLiteral("DELETE FROM SELECT_TOPIC_STORE TS WHERE EXISTS "
                                          "(SELECT T.ID FROM SUB_TREE T WHERE TS.TOPIC_ID = T.ID)"),
                           QStringLiteral("DELETE FROM SELECT_STORE S WHERE NOT EXISTS "
                                          "(SELECT TS.ID FROM SELECT_TOPIC_STORE TS WHERE TS.STORE_ID = S.ID)")});
}

namespace {

// The landing tables are read front to back and each row finds its place in the cache by the cache's key: a
// goods or placement cached already is overwritten (another subtree's fetch brought it, or it moved to a
// topic of this subtree), any other is added.
QString mergeSql(const QString &target, const QString &source, const QStringList &columns)
{
    QStringList set;
    QStringList values;
    for (const QString &c : columns) {
        // ID is the key the rows are matched on, so it is inserted but never updated. Columns ID
        // and POS give "POS = P.POS" for the update and "P.ID, P.POS" for the insert.
        if (c != QLatin1String("ID"))
            set << c + QStringLiteral(" = P.") + c;
        values << QStringLiteral("P.") + c;
    }
    return QStringLiteral("MERGE INTO %1 T USING %2 P ON T.ID = P.ID WHEN MATCHED THEN UPDATE SET %3 "
                          "WHEN NOT MATCHED THEN INSERT (%4) VALUES (%5)")
        .arg(target, source, set.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")),
             values.join(QStringLiteral(", ")));
}

// Each name has to exist in the cache table and in its landing table, since one list serves both
// sides of the merge.
const QStringList kStoreColumns = {
    QStringLiteral("ID"),         QStringLiteral("CODE_SHOP"),     QStringLiteral("CODE_PROV"),
    QStringLiteral("CODE_MADE"),  QStringLiteral("NAME"),          QStringLiteral("BRAND_ID"),
    QStringLiteral("PROVIDER_ID"), QStringLiteral("PRICE"),        QStringLiteral("PRICE_CURR_ID"),
    QStringLiteral("STATUS_KEY"), QStringLiteral("STATE_KEY"),     QStringLiteral("KIND_KEY"),
    QStringLiteral("NO_VISIBLE"), QStringLiteral("IN_XML"),        QStringLiteral("CLANN"),
    QStringLiteral("RELATE_ID"),  QStringLiteral("CREATE_TIME"),   QStringLiteral("UPDATE_TIME"),
    QStringLiteral("EXIST_TIME")};
const QStringList kPlacementColumns = {QStringLiteral("ID"), QStringLiteral("TOPIC_ID"), QStringLiteral("STORE_ID"),
                                       QStringLiteral("POS")};

} // namespace

bool merge(FbQuery &update)
{
    return runAll(update, {mergeSql(QStringLiteral("SELECT_TOPIC_STORE"), QStringLiteral("PART_SELECT_TOPIC_STORE"),
                                    kPlacementColumns),
                           mergeSql(QStringLiteral("SELECT_STORE"), QStringLiteral("PART_SELECT_STORE"), kStoreColumns)});
}

QString gridSql(bool topic, const Filter &filter)
{
    QString where;
    if (!filter.status.isEmpty())
        where += QStringLiteral(" AND S.STATUS_KEY = :STATUS_KEY");
    if (!filter.kind.isEmpty())
        where += QStringLiteral(" AND S.KIND_KEY = :KIND_KEY");
    if (!filter.state.isEmpty())
        where += QStringLiteral(" AND S.STATE_KEY = :STATE_KEY");
    // The filter counts from 1 while the column is a flag: 1 (visible) asks for NO_VISIBLE = 0 and
    // 2 (hidden) for NO_VISIBLE = 1. Other values add no condition.
    if (filter.visible == 1 || filter.visible == 2)
        where += QStringLiteral(" AND S.NO_VISIBLE = %1").arg(filter.visible - 1);
    if (topic)
        return QStringLiteral("SELECT S.*, TS.POS, TS.TOPIC_ID FROM SELECT_STORE S, SELECT_TOPIC_STORE TS "
                              "WHERE S.ID = TS.STORE_ID AND TS.TOPIC_ID = :ID") +
               where + QStringLiteral(" ORDER BY TS.POS");
    // The condition on ID gives the filter's " AND ..." pieces a WHERE to follow.
    return QStringLiteral("SELECT S.* FROM SEARCH_STORE S WHERE S.ID > 0") + where + QStringLiteral(" ORDER BY S.POS");
}

void bindFilter(FbDataSet *dataSet, const Filter &filter)
{
    dataSet->setParam(QStringLiteral("STATUS_KEY"), filter.status);
    dataSet->setParam(QStringLiteral("KIND_KEY"), filter.kind);
    dataSet->setParam(QStringLiteral("STATE_KEY"), filter.state);
}

} // namespace GoodsCache
