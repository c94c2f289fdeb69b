#include "exchange/OutsideRights.h"

#include "platform/db/FbQuery.h"
#include "shell/TDMMain.h"

namespace OutsideRights {

namespace {

struct Tables
{
    QString rights;
    QString item;
};

Tables tablesOf(Area area)
{
    return area == Area::Pages ? Tables{QStringLiteral("OUTSIDE_RIGHT"), QStringLiteral("OUTSIDE_ID")}
                               : Tables{QStringLiteral("INSIDE_RIGHT"), QStringLiteral("INSIDE_ID")};
}

// What the right rows of a holder (R.<column> = <holder>) on the page or link :ID give: the first id, or 1
// when there is one.
QString rightRows(const Tables &t, const QString &what, const QString &column, const QString &holder)
{
    return QStringLiteral("SELECT %1 FROM %2 R WHERE R.%3 = :ID AND R.%4 = %5")
        .arg(what, t.rights, t.item, column, holder);
}

QString valueOf(const Tables &t, const QString &column, const QString &holder)
{
    return QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM V_OUTSIDE_ACCESS A WHERE A.%1 = %2) THEN 2 "
                          "WHEN EXISTS (%3) THEN 1 ELSE 0 END")
        .arg(column, holder, rightRows(t, QStringLiteral("1"), column, holder));
}

bool toggle(TDMMain *dm, Area area, const QString &column, qint64 itemId, qint64 holder, int shown)
{
    const Tables t = tablesOf(area);
    FbQuery *q = dm->QAutoCommit;
    if (shown != NoRight) {
        q->setSql(QStringLiteral("DELETE FROM %1 WHERE %2 = :ITEM AND %3 = :HOLDER").arg(t.rights, t.item, column));
    } else {
        const qint64 id = dm->GenId(QLatin1String(RightGenerator));
        if (id <= 0)
            return false;
        q->setSql(
            QStringLiteral("INSERT INTO %1 (ID, %2, %3) VALUES (:ID, :ITEM, :HOLDER)").arg(t.rights, t.item, column));
        q->setParam(QStringLiteral("ID"), id);
    }
    q->setParam(QStringLiteral("ITEM"), itemId);
    q->setParam(QStringLiteral("HOLDER"), holder);
    const bool done = q->exec();
    q->close();
    return done;
}

} // namespace

QString groupSql(Area area)
{
    const Tables t = tablesOf(area);
    const QString holder = QStringLiteral("G.ID");
    return QStringLiteral("SELECT (%1) AS RIGHT_ID, G.ID AS GROUP_ID, G.NAME, %2 AS GROUP_SET, G.POS "
                          "FROM CUT_USER_GROUP G ORDER BY G.POS, G.ID")
        .arg(rightRows(t, QStringLiteral("MIN(R.ID)"), QStringLiteral("GROUP_ID"), holder),
             valueOf(t, QStringLiteral("GROUP_ID"), holder));
}

QString userSql(Area area)
{
    const Tables t = tablesOf(area);
    const QString holder = QStringLiteral("U.ID");
    return QStringLiteral("SELECT (%1) AS RIGHT_ID, U.ID AS USER_ID, U.NAME, U.GROUP_ID, G.NAME AS GROUP_NAME, "
                          "%2 AS USER_SET FROM CUT_USER_SHOP U LEFT JOIN CUT_USER_GROUP G ON G.ID = U.GROUP_ID "
                          "WHERE NOT EXISTS (%3) "
                          "AND NOT EXISTS (SELECT 1 FROM V_OUTSIDE_ACCESS A WHERE A.GROUP_ID = U.GROUP_ID) "
                          "ORDER BY U.NAME, U.ID")
        .arg(rightRows(t, QStringLiteral("MIN(R.ID)"), QStringLiteral("USER_ID"), holder),
             valueOf(t, QStringLiteral("USER_ID"), holder),
             rightRows(t, QStringLiteral("1"), QStringLiteral("GROUP_ID"), QStringLiteral("U.GROUP_ID")));
}

bool toggleGroupRight(TDMMain *dm, Area area, qint64 itemId, qint64 groupId, int shown)
{
    return toggle(dm, area, QStringLiteral("GROUP_ID"), itemId, groupId, shown);
}

bool toggleUserRight(TDMMain *dm, Area area, qint64 itemId, qint64 userId, int shown)
{
    return toggle(dm, area, QStringLiteral("USER_ID"), itemId, userId, shown);
}

} // namespace OutsideRights
