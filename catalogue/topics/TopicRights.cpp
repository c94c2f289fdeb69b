/*
 * Builds the queries behind the two rights grids and writes the right rows they show. Both queries
 * share two fragments, values() for the three right columns and rightRow() for the join that
 * supplies R. The RIGHT_ID they return comes back through toggle, where it decides between an
 * update and an insert. The other writers each run as one UpdateWork and return the result of its
 * commit. Table and column names are put into the SQL text, while ids and values are bound as
 * parameters.
 */
#include "catalogue/topics/TopicRights.h"

#include "platform/db/FbQuery.h"
#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"

namespace TopicRights {

namespace {

QString holderColumn(Holder holder)
{
    return holder == Holder::Group ? QStringLiteral("GROUP_ID") : QStringLiteral("USER_ID");
}

// The three values of a line: 2 with full access of the holder (A.<column> = <holder>), else the right row's.
QString values(const QString &column, const QString &holder)
{
    const RightsArea &a = area();
    QStringList out;
    // COALESCE covers both a holder without a right row and a null in the column. The alias
    // repeats the column's name, so the grids find the value under FOR_FRAME, FOR_PRICE or
    // FOR_CTRL.
    for (const QString &right : rightColumns())
        out << QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM %1 A WHERE A.%2 = %3) THEN 2 ELSE COALESCE(R.%4, 0) END "
                              "AS %4")
                   .arg(a.access, column, holder, right);
    return out.join(QStringLiteral(", "));
}

// The holder's first right row on the topic :ID, joined as R.
QString rightRow(const QString &column, const QString &holder)
{
    const RightsArea &a = area();
    // The LEFT JOIN keeps holders without a row, with a null R.ID. MIN picks a single row, so a
    // holder with several rows on the topic still gives one line.
    return QStringLiteral("LEFT JOIN %1 R ON R.ID = (SELECT MIN(R2.ID) FROM %1 R2 WHERE R2.%2 = :ID AND R2.%3 = %4)")
        .arg(a.rights, a.item, column, holder);
}

// Brings a shown value down to a stored one: 2 and 1 become 1, 0 and below become 0.
int asRight(int value)
{
    return value >= 1 ? 1 : 0;
}

} // namespace

const RightsArea &area()
{
    static const RightsArea topics{QStringLiteral("TOPIC_RIGHT"), QStringLiteral("TOPIC_ID"),
                                   QStringLiteral("V_TOPIC_ACCESS"), QStringLiteral("GEN_TOPIC_RIGHT_ID")};
    return topics;
}

// The comparison ignores case. toggle relies on it before it puts the column's name into a
// statement.
bool isRightColumn(const QString &column)
{
    return rightColumns().contains(column.toUpper());
}

QString groupSql()
{
    return QStringLiteral("SELECT R.ID AS RIGHT_ID, G.ID AS GROUP_ID, G.NAME, %1, G.POS FROM CUT_USER_GROUP G %2 "
                          "ORDER BY G.POS, G.ID")
        .arg(values(QStringLiteral("GROUP_ID"), QStringLiteral("G.ID")),
             rightRow(QStringLiteral("GROUP_ID"), QStringLiteral("G.ID")));
}

// A user without a group stays in the list: comparing with a null GROUP_ID matches nothing, so NOT
// EXISTS holds, and the LEFT JOIN leaves GROUP_NAME null.
QString userSql()
{
    return QStringLiteral("SELECT R.ID AS RIGHT_ID, U.GROUP_ID, G.NAME AS GROUP_NAME, U.ID AS USER_ID, U.NAME, %1 "
                          "FROM CUT_USER_SHOP U LEFT JOIN CUT_USER_GROUP G ON G.ID = U.GROUP_ID %2 "
                          "WHERE NOT EXISTS (SELECT 1 FROM %3 A WHERE A.GROUP_ID = U.GROUP_ID) ORDER BY U.NAME, U.ID")
        .arg(values(QStringLiteral("USER_ID"), QStringLiteral("U.ID")),
             rightRow(QStringLiteral("USER_ID"), QStringLiteral("U.ID")), area().access);
}

bool toggle(TDMMain *dm, qint64 topicId, Holder holder, qint64 holderId, const QVariant &rightId,
            const QString &column, int shown)
{
    if (!dm || !isRightColumn(column) || topicId <= 0)
        return false;
    const RightsArea &a = area();
    FbQuery *q = dm->QAutoCommit;
    // With a row, only the clicked column changes. Without one, shown is not looked at and the new
    // row gets 1 in that column.
    if (!rightId.isNull()) {
        q->setSql(QStringLiteral("UPDATE %1 SET %2 = :VALUE WHERE ID = :ID").arg(a.rights, column.toUpper()));
        q->setParam(QStringLiteral("VALUE"), shown != RightsGrids::NoRight ? 0 : 1);
        q->setParam(QStringLiteral("ID"), rightId);
    } else {
        q->setSql(QStringLiteral("INSERT INTO %1 (ID, %2, %3, %4) VALUES (GEN_ID(%5, 1), :TOPIC_ID, :HOLDER, 1)")
                      .arg(a.rights, a.item, holderColumn(holder), column.toUpper(), a.generator));
        q->setParam(QStringLiteral("TOPIC_ID"), topicId);
        q->setParam(QStringLiteral("HOLDER"), holderId);
    }
    const bool done = q->exec();
    q->close();
    return done;
}

bool applyToSubtree(TDMMain *dm, Holder holder, qint64 holderId, int frame, int price, int ctrl)
{
    const RightsArea &a = area();
    const QString column = holderColumn(holder);
    UpdateWork work(dm, QStringLiteral("TOPIC_RIGHTS"));
    // The old rows go before the insert, so that a topic does not end up with two rows for the
    // same holder.
    work.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :HOLDER AND EXISTS (SELECT 1 FROM SUB_TREE S WHERE S.ID = %1.%3)")
                  .arg(a.rights, column, a.item),
              {{QStringLiteral("HOLDER"), holderId}});
    const int f = asRight(frame), p = asRight(price), c = asRight(ctrl);
    // With all three at 0 the delete alone is enough and no empty rows are made. Shown values 2,
    // 0, 1 become 1, 0, 1 and are inserted. The casts give the parameters a type, which Firebird
    // cannot infer for a bare parameter in a select list.
    if (f + p + c > 0)
        work.exec(QStringLiteral("INSERT INTO %1 (ID, %2, %3, FOR_FRAME, FOR_PRICE, FOR_CTRL) SELECT GEN_ID(%4, 1), "
                                 "S.ID, CAST(:HOLDER AS INTEGER), CAST(:FRAME AS SMALLINT), CAST(:PRICE AS SMALLINT), "
                                 "CAST(:CTRL AS SMALLINT) FROM SUB_TREE S")
                      .arg(a.rights, a.item, column, a.generator),
                  {{QStringLiteral("HOLDER"), holderId},
                   {QStringLiteral("FRAME"), f},
                   {QStringLiteral("PRICE"), p},
                   {QStringLiteral("CTRL"), c}});
    return work.commit();
}

// Copies user and group rows alike, each under a new id. Rows already on the target topic are not
// removed, so it suits a topic that has none yet.
bool copyRights(TDMMain *dm, qint64 fromTopic, qint64 toTopic)
{
    const RightsArea &a = area();
    UpdateWork work(dm, QStringLiteral("TOPIC_RIGHTS"));
    work.exec(QStringLiteral("INSERT INTO %1 (ID, %2, USER_ID, GROUP_ID, FOR_FRAME, FOR_PRICE, FOR_CTRL) "
                             "SELECT GEN_ID(%3, 1), CAST(:TO_TOPIC AS INTEGER), USER_ID, GROUP_ID, FOR_FRAME, FOR_PRICE, "
                             "FOR_CTRL FROM %1 WHERE %2 = :FROM_TOPIC")
                  .arg(a.rights, a.item, a.generator),
              {{QStringLiteral("TO_TOPIC"), toTopic}, {QStringLiteral("FROM_TOPIC"), fromTopic}});
    return work.commit();
}

// Clearing a right with toggle leaves its row behind, even with all three at 0; such rows are
// removed here for every topic at once. A null counts as 0.
bool dropEmptyRights(TDMMain *dm)
{
    UpdateWork work(dm, QStringLiteral("TOPIC_RIGHTS"));
    work.exec(QStringLiteral("DELETE FROM %1 WHERE COALESCE(FOR_FRAME, 0) = 0 AND COALESCE(FOR_PRICE, 0) = 0 "
                             "AND COALESCE(FOR_CTRL, 0) = 0")
                  .arg(area().rights));
    return work.commit();
}

} // namespace TopicRights
