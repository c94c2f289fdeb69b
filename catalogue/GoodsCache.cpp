/*
 * Keeps the local goods cache: empties it, drops a subtree from it, merges a fetched part into it,
 * and builds the select that a grid reads from it. The changes go through one helper that runs a
 * list of statements and commits them together or rolls them back. For reading, gridSql writes the
 * text and bindFilter supplies the filter values that the text names as parameters.
 */
#include "catalogue/GoodsCache.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"

#include <QStringList>

namespace GoodsCache {

namespace {

// Stops at the first statement that fails. The commit and the rollback act on the query's own
// transaction, so work already pending in it shares the outcome.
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
    // A failed statement skips the commit through the short circuit, and a failed commit is rolled
    // back as well.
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

// Links go first, because goods are dropped only when no link is left. With SUB_TREE holding topic
// 2, goods linked to topics 2 and 9 lose the first link but stay cached through the second.
bool dropSubtree(FbQuery &update)
{
    return runAll(update, {QStringLiteral("DELETE FROM SELECT_TOPIC_STORE TS WHERE EXISTS "
                                          "(SELECT T.ID FROM SUB_TREE T WHERE TS.TOPIC_ID = T.ID)"),
                           QStringLiteral("DELETE FROM SELECT_STORE S WHERE NOT EXISTS "
                                          "(SELECT TS.ID FROM SELECT_TOPIC_STORE TS WHERE TS.STORE_ID = S.ID)")});
}

// The old rows are deleted by ID before the insert, so no ID ends up twice. The inserts pair
// columns by position, so each PART_ table must match its target's column order.
bool merge(FbQuery &update)
{
    // A placement fetched again replaces the one cached (another subtree's fetch may have brought it).
    return runAll(update, {QStringLiteral("DELETE FROM SELECT_TOPIC_STORE TS WHERE EXISTS "
                                          "(SELECT P.ID FROM PART_SELECT_TOPIC_STORE P WHERE P.ID = TS.ID)"),
                           QStringLiteral("INSERT INTO SELECT_TOPIC_STORE SELECT * FROM PART_SELECT_TOPIC_STORE"),
                           QStringLiteral("DELETE FROM SELECT_STORE S WHERE EXISTS "
                                          "(SELECT P.ID FROM PART_SELECT_STORE P WHERE P.ID = S.ID)"),
                           QStringLiteral("INSERT INTO SELECT_STORE SELECT * FROM PART_SELECT_STORE")});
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
    // The flag is stored inverted: 1 gives NO_VISIBLE = 0 (shown goods), 2 gives NO_VISIBLE = 1
    // (hidden goods), and other values add no condition.
    if (filter.visible == 1 || filter.visible == 2)
        where += QStringLiteral(" AND S.NO_VISIBLE = %1").arg(filter.visible - 1);
    // The topic form gives one row per placement and leaves :ID for the caller to bind, since
    // bindFilter does not set it.
    if (topic)
        return QStringLiteral("SELECT S.*, TS.POS, TS.TOPIC_ID FROM SELECT_STORE S, SELECT_TOPIC_STORE TS "
                              "WHERE S.ID = TS.STORE_ID AND TS.TOPIC_ID = :ID") +
               where + QStringLiteral(" ORDER BY TS.POS");
    // The ID condition gives the filter pieces, which all begin with AND, a WHERE to follow.
    return QStringLiteral("SELECT S.* FROM SEARCH_STORE S WHERE S.ID > 0") + where + QStringLiteral(" ORDER BY S.POS");
}

// Sets all three values, even those whose condition gridSql left out as empty. The visibility
// needs no value here because it is written into the text.
void bindFilter(FbDataSet *dataSet, const Filter &filter)
{
    dataSet->setParam(QStringLiteral("STATUS_KEY"), filter.status);
    dataSet->setParam(QStringLiteral("KIND_KEY"), filter.kind);
    dataSet->setParam(QStringLiteral("STATE_KEY"), filter.state);
}

} // namespace GoodsCache
