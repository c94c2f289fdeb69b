/*
 * Keeps a local copy of goods, their places in topics and their parameter values, and prepares it
 * for a fetch or a save. Merge first settles which side wins for goods present both locally and in
 * the PART_ tables, then copies the fetched rows in; UnsentCount and PrepareSave work from the
 * marks those rows carry. A null BASE_ID means the row is not yet on the server, WAS_UPDATE means
 * changed, WILL_DELETE means to be removed. The functions that write run their statements through
 * one UpdateWork and return the result of its commit.
 */
#include "prices/manager/PriceWorkingCopy.h"

#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"

namespace PriceWorkingCopy {

int Count(TDMMain *dm)
{
    return dm ? dm->SingleValue(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE")).toInt() : 0;
}

// Adds up rows, not goods: one changed goods row with two new places counts as 3. A place that is
// both new and marked for deletion counts once, since the conditions are joined by OR within a
// single query. A null dm gives 0, the same answer as a copy with nothing to send.
int UnsentCount(TDMMain *dm)
{
    if (!dm)
        return 0;
    const auto count = [dm](const char *sql) { return dm->SingleValue(QLatin1String(sql)).toInt(); };
    return count("SELECT COUNT(*) FROM PRICE_STORE WHERE WAS_UPDATE = 1") +
           count("SELECT COUNT(*) FROM PRICE_TOPIC_STORE WHERE WAS_UPDATE > 0 OR WILL_DELETE > 0 OR BASE_ID IS NULL") +
           count("SELECT COUNT(*) FROM PRICE_STORE_PARAM WHERE WAS_UPDATE > 0 OR WILL_DELETE > 0 OR BASE_ID IS NULL");
}

bool Wipe(TDMMain *dm)
{
    UpdateWork work(dm, QStringLiteral("PRICE_WIPE"));
    for (const char *sql :
         {"DELETE FROM PRICE_TOPIC_STORE", "DELETE FROM PRICE_STORE", "DELETE FROM PRICE_STORE_PARAM",
          "SET GENERATOR GEN_PRICE_STORE_PARAM_ID TO 0", "SET GENERATOR GEN_PRICE_TOPIC_STORE_ID TO 0"})
        work.exec(QLatin1String(sql));
    return work.commit();
}

bool Merge(TDMMain *dm, const KeepLocal &keepLocal)
{
    UpdateWork work(dm, QStringLiteral("PRICE_MERGE"));
    // Which goods have changes of their own, of their places or of their values (one pass over the goods;
    // rows that already carry the right mark are left alone). A place or value not yet sent (new, or to be
    // deleted) is a change too: a fetch must not drop it unasked.
    work.exec(QStringLiteral("UPDATE PRICE_STORE SET HAS_CHANGES = 0 WHERE HAS_CHANGES IS NULL OR HAS_CHANGES <> 0"));
    // The marks were cleared just above, so a goods row is set to 1 here on its present state
    // alone and not on what an earlier merge found.
    work.exec(QStringLiteral(
        "UPDATE PRICE_STORE S SET HAS_CHANGES = 1 WHERE S.WAS_UPDATE = 1 OR EXISTS (SELECT 1 FROM PRICE_TOPIC_STORE T "
        "WHERE T.STORE_ID = S.ID AND (T.WAS_UPDATE > 0 OR T.WILL_DELETE > 0 OR T.BASE_ID IS NULL)) OR EXISTS (SELECT 1 "
        "FROM PRICE_STORE_PARAM P WHERE P.STORE_ID = S.ID AND (P.WAS_UPDATE > 0 OR P.WILL_DELETE > 0 OR "
        "P.BASE_ID IS NULL))"));
    // Unchanged goods fetched again give way to the fetched copy.
    work.exec(QStringLiteral("DELETE FROM PRICE_STORE S WHERE S.HAS_CHANGES = 0 AND EXISTS "
                             "(SELECT 1 FROM PART_PRICE_STORE P WHERE P.ID = S.ID)"));
    // Places in topics the shop no longer has, and goods left without a place.
    work.exec(QStringLiteral("DELETE FROM PRICE_TOPIC_STORE T WHERE NOT EXISTS "
                             "(SELECT 1 FROM CUT_TOPIC C WHERE C.ID = T.TOPIC_ID)"));
    // This has to follow the removal of places in missing topics: goods whose last place went in
    // that step are found here as having none.
    work.exec(QStringLiteral("DELETE FROM PRICE_STORE S WHERE NOT EXISTS "
                             "(SELECT 1 FROM PRICE_TOPIC_STORE T WHERE T.STORE_ID = S.ID)"));
    // Unchanged goods that were fetched again are already deleted, so what still overlaps is
    // exactly the goods with local changes. With 10 goods fetched, 6 of them held locally and 2 of
    // those changed, the question is asked for 2.
    const qint64 changed = work.number(QStringLiteral(
        "SELECT COUNT(*) FROM PRICE_STORE S JOIN PART_PRICE_STORE P ON P.ID = S.ID WHERE S.HAS_CHANGES = 1"));
    if (work.ok() && changed > 0) {
        // An empty callback counts as a refusal, so the fetched copies win when nobody can be
        // asked.
        if (keepLocal && keepLocal(int(changed))) {
            work.exec(QStringLiteral("DELETE FROM PART_PRICE_STORE P WHERE EXISTS "
                                     "(SELECT 1 FROM PRICE_STORE S WHERE S.ID = P.ID AND S.HAS_CHANGES = 1)"));
            // Fetched values and places follow their dropped goods. Left in the PART_ tables, they
            // would be inserted below beside the local rows that were just kept.
            work.exec(QStringLiteral("DELETE FROM PART_PRICE_STORE_PARAM V WHERE NOT EXISTS "
                                     "(SELECT 1 FROM PART_PRICE_STORE P WHERE P.ID = V.STORE_ID)"));
            work.exec(QStringLiteral("DELETE FROM PART_PRICE_TOPIC_STORE T WHERE NOT EXISTS "
                                     "(SELECT 1 FROM PART_PRICE_STORE P WHERE P.ID = T.STORE_ID)"));
        } else {
            work.exec(QStringLiteral("DELETE FROM PRICE_STORE S WHERE EXISTS "
                                     "(SELECT 1 FROM PART_PRICE_STORE P WHERE P.ID = S.ID)"));
        }
    }
    // Clears the places and values of goods deleted above. It must run before the inserts: fetched
    // places come in ahead of their goods, so run between those two steps it would delete the
    // places of newly fetched goods.
    work.exec(QStringLiteral("DELETE FROM PRICE_TOPIC_STORE T WHERE NOT EXISTS "
                             "(SELECT 1 FROM PRICE_STORE S WHERE S.ID = T.STORE_ID)"));
    work.exec(QStringLiteral("DELETE FROM PRICE_STORE_PARAM V WHERE NOT EXISTS "
                             "(SELECT 1 FROM PRICE_STORE S WHERE S.ID = V.STORE_ID)"));
    // The fetched rows come in as the server has them.
    work.exec(QStringLiteral("INSERT INTO PRICE_TOPIC_STORE (ID, BASE_ID, TOPIC_ID, STORE_ID, POS, WAS_UPDATE, "
                             "WILL_DELETE) SELECT GEN_ID(GEN_PRICE_TOPIC_STORE_ID, 1), ID, TOPIC_ID, STORE_ID, POS, "
                             "0, 0 FROM PART_PRICE_TOPIC_STORE"));
    // SELECT * without a column list pairs columns by position, so PRICE_STORE and
    // PART_PRICE_STORE must keep the same columns in the same order.
    work.exec(QStringLiteral("INSERT INTO PRICE_STORE SELECT * FROM PART_PRICE_STORE"));
    // As with the places, the server's id goes to BASE_ID while ID is drawn from the local
    // generator. The filled BASE_ID and zero marks keep these rows out of UnsentCount.
    work.exec(QStringLiteral("INSERT INTO PRICE_STORE_PARAM (ID, BASE_ID, STORE_ID, PARAM_ID, VALUE_NAME, VALUE_SUM, "
                             "VALUE_CURR_ID, POS, WAS_UPDATE, WILL_DELETE) SELECT GEN_ID(GEN_PRICE_STORE_PARAM_ID, 1), "
                             "ID, STORE_ID, PARAM_ID, VALUE_NAME, VALUE_SUM, VALUE_CURR_ID, POS, 0, 0 "
                             "FROM PART_PRICE_STORE_PARAM"));
    return work.commit();
}

bool PrepareSave(TDMMain *dm)
{
    UpdateWork work(dm, QStringLiteral("PRICE_SAVE_PREPARE"));
    for (const char *table : {"PRICE_TOPIC_STORE", "PRICE_STORE_PARAM"}) {
        // A new row is sent as an insert and a deleted one as a delete, so a change mark left on
        // either would also make it count as an update.
        work.exec(QStringLiteral("UPDATE %1 SET WAS_UPDATE = 0 WHERE BASE_ID IS NULL OR WILL_DELETE = 1")
                      .arg(QLatin1String(table)));
        work.exec(QStringLiteral("DELETE FROM %1 WHERE WILL_DELETE > 0 AND BASE_ID IS NULL").arg(QLatin1String(table)));
    }
    return work.commit();
}

} // namespace PriceWorkingCopy
