/*
 * Builds the queries behind a grid of groups and a grid of users with their rights on one item,
 * and switches a right when a line is clicked. The same code serves different items because table,
 * column and generator names come from Tables. The queries give each line a level of 0, 1 or 2; a
 * click reads that level from the grid, deletes or inserts the right row accordingly, and
 * refreshes the grid. A changed group right also refreshes the users, whose list depends on it.
 */
#include "shell/RightsGrid.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "shell/TDMMain.h"

#include <QtGlobal>

namespace RightsGrid {

namespace {

// What the right rows of a holder (R.<column> = <holder>) on the item :ID give: the first id, or 1 when
// there is one.
QString rightRows(const Tables &t, const QString &what, const QString &column, const QString &holder)
{
    // Names are put into the text because SQL cannot take them as parameters; the item stays the
    // parameter :ID. The holder is a column of the outer query, such as G.ID, which ties the
    // subquery to its line.
    return QStringLiteral("SELECT %1 FROM %2 R WHERE R.%3 = :ID AND R.%4 = %5")
        .arg(what, t.rights, t.item, column, holder);
}

QString accessRows(const Tables &t, const QString &column, const QString &holder)
{
    // Access rows do not depend on the item. An accessWhere, when given, is joined with AND before
    // the holder test; an empty one adds nothing.
    return QStringLiteral("SELECT 1 FROM %1 A WHERE %2A.%3 = %4")
        .arg(t.access, t.accessWhere.isEmpty() ? QString() : t.accessWhere + QStringLiteral(" AND "), column, holder);
}

QString valueOf(const Tables &t, const QString &column, const QString &holder)
{
    // Full access is tested first, so a holder with both an access row and a right row gets 2, not
    // 1.
    return QStringLiteral("CASE WHEN EXISTS (%1) THEN 2 WHEN EXISTS (%2) THEN 1 ELSE 0 END")
        .arg(accessRows(t, column, holder), rightRows(t, QStringLiteral("1"), column, holder));
}

bool toggle(TDMMain *dm, const Tables &t, const QString &column, qint64 itemId, qint64 holder, int shown)
{
    FbQuery *q = dm->QAutoCommit;
    // Any level other than NoRight deletes. On a line that has its level from an access row alone,
    // the delete matches no row and the level stays the same after the refresh.
    if (shown != NoRight) {
        q->setSql(QStringLiteral("DELETE FROM %1 WHERE %2 = :ITEM AND %3 = :HOLDER").arg(t.rights, t.item, column));
    } else {
        // The id is drawn before the statement is set, and a result of zero or less ends the click
        // without writing.
        const qint64 id = dm->GenId(t.generator);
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

qint64 idOf(const FbDataSet *d, const char *field)
{
    return d->isActive() && !d->isEmpty() ? d->value(QLatin1String(field)).toLongLong() : 0;
}

} // namespace

QString groupSql(const Tables &t)
{
    const QString holder = QStringLiteral("G.ID");
    // MIN makes the subquery return one value even if a holder has several right rows, and null
    // when it has none.
    return QStringLiteral("SELECT (%1) AS RIGHT_ID, G.ID AS GROUP_ID, G.NAME, %2 AS GROUP_SET, G.POS "
                          "FROM CUT_USER_GROUP G ORDER BY G.POS, G.ID")
        .arg(rightRows(t, QStringLiteral("MIN(R.ID)"), QStringLiteral("GROUP_ID"), holder),
             valueOf(t, QStringLiteral("GROUP_ID"), holder));
}

QString userSql(const Tables &t)
{
    const QString holder = QStringLiteral("U.ID");
    // Users whose group already has the right or full access are left out, since a right of their
    // own would add nothing. A user without a group stays: comparing a null GROUP_ID matches no
    // row, so both NOT EXISTS hold, and the LEFT JOIN keeps the line with an empty group name.
    return QStringLiteral("SELECT (%1) AS RIGHT_ID, U.ID AS USER_ID, U.NAME, U.GROUP_ID, G.NAME AS GROUP_NAME, "
                          "%2 AS USER_SET FROM CUT_USER_SHOP U LEFT JOIN CUT_USER_GROUP G ON G.ID = U.GROUP_ID "
                          "WHERE NOT EXISTS (%3) AND NOT EXISTS (%4) ORDER BY U.NAME, U.ID")
        .arg(rightRows(t, QStringLiteral("MIN(R.ID)"), QStringLiteral("USER_ID"), holder),
             valueOf(t, QStringLiteral("USER_ID"), holder),
             rightRows(t, QStringLiteral("1"), QStringLiteral("GROUP_ID"), QStringLiteral("U.GROUP_ID")),
             accessRows(t, QStringLiteral("GROUP_ID"), QStringLiteral("U.GROUP_ID")));
}

bool toggleGroupRight(TDMMain *dm, const Tables &tables, qint64 itemId, qint64 groupId, int shown)
{
    return toggle(dm, tables, QStringLiteral("GROUP_ID"), itemId, groupId, shown);
}

bool toggleUserRight(TDMMain *dm, const Tables &tables, qint64 itemId, qint64 userId, int shown)
{
    return toggle(dm, tables, QStringLiteral("USER_ID"), itemId, userId, shown);
}

bool clickLine(TDMMain *dm, const Tables &tables, qint64 itemId, FbDataSet *grid, FbDataSet *users, int row)
{
    // The clicked row is made current first, because the level and the holder below are read from
    // the current row.
    if (itemId == 0 || !grid->isActive() || row < 0 || row >= grid->recordCount() || !grid->setCurrentRow(row))
        return false;
    // Which grid was clicked is told by comparing pointers, so with users null any grid counts as
    // the group grid.
    const bool group = grid != users;
    const int shown = grid->asInt(QLatin1String(group ? "GROUP_SET" : "USER_SET"));
    const qint64 holder = idOf(grid, group ? "GROUP_ID" : "USER_ID");
    const bool done = group ? toggleGroupRight(dm, tables, itemId, holder, shown)
                            : toggleUserRight(dm, tables, itemId, holder, shown);
    if (!done)
        return false;
    grid->fullRefresh();
    // The refresh may return fewer rows: a click on row 4 when four rows remain goes to row 3, the
    // last one.
    grid->setCurrentRow(qMin(row, grid->recordCount() - 1));
    // Giving a group the right hides its members from the user list, and taking it away brings
    // them back.
    if (group && users)
        users->fullRefresh();
    return true;
}

} // namespace RightsGrid
