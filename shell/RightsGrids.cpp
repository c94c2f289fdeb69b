/*
 * Builds the SQL of the rights grids and carries out the clicks on them. Groups and users share
 * the same helpers, which take the holder's column name as text, so one statement pattern serves
 * both. A RightsArea supplies table, column and generator names that go into the SQL as they
 * stand, while the ids a click writes travel as parameters. A click reads the line from the grid,
 * changes the right rows in the database and then reads the grids again, so a new value on screen
 * comes from the database.
 */
#include "shell/RightsGrids.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "shell/TDMMain.h"

#include <QHeaderView>
#include <QTableView>

namespace RightsGrids {

namespace {

// What the right rows of a holder (R.<column> = <holder>) on the item :ID give: the first id, or 1 when
// there is one.
QString rightRows(const RightsArea &a, const QString &what, const QString &column, const QString &holder)
{
    // The holder is an SQL expression of the outer query, not a value. For reports and groups the
    // text becomes SELECT MIN(R.ID) FROM REPORT_RIGHT R WHERE R.REPORT_ID = :ID AND R.GROUP_ID =
    // G.ID.
    return QStringLiteral("SELECT %1 FROM %2 R WHERE R.%3 = :ID AND R.%4 = %5")
        .arg(what, a.rights, a.item, column, holder);
}

// Rows that give the holder full access, whatever the item :ID is. The area's own condition is
// joined with AND and without brackets, as in WHERE A.USER_KEY_ID = 0 AND A.GROUP_ID = G.ID, so it
// must not hold a bare OR.
QString accessRows(const RightsArea &a, const QString &column, const QString &holder)
{
    return QStringLiteral("SELECT 1 FROM %1 A WHERE %2A.%3 = %4")
        .arg(a.access, a.accessWhere.isEmpty() ? QString() : a.accessWhere + QStringLiteral(" AND "), column, holder);
}

// Full access is tested first, so a holder with both full access and a right row of its own shows
// 2. The numbers must match the Value enum, because toggle() compares the shown value with
// NoRight.
QString valueOf(const RightsArea &a, const QString &column, const QString &holder)
{
    return QStringLiteral("CASE WHEN EXISTS (%1) THEN 2 WHEN EXISTS (%2) THEN 1 ELSE 0 END")
        .arg(accessRows(a, column, holder), rightRows(a, QStringLiteral("1"), column, holder));
}

// Deletes or inserts according to the value the grid showed, without reading the table again. The
// delete names both item and holder, so it takes duplicate right rows away together and leaves the
// holder's rows on other items alone.
bool toggle(TDMMain *dm, const RightsArea &a, const QString &column, qint64 itemId, qint64 holder, int shown)
{
    FbQuery *q = dm->QAutoCommit;
    if (shown != NoRight) {
        q->setSql(QStringLiteral("DELETE FROM %1 WHERE %2 = :ITEM AND %3 = :HOLDER").arg(a.rights, a.item, column));
    } else {
        const qint64 id = dm->GenId(a.generator);
        // Without a new id there is nothing to insert, and the click counts as failed.
        if (id <= 0)
            return false;
        q->setSql(
            QStringLiteral("INSERT INTO %1 (ID, %2, %3) VALUES (:ID, :ITEM, :HOLDER)").arg(a.rights, a.item, column));
        q->setParam(QStringLiteral("ID"), id);
    }
    // Both statements use these two parameter names; only the insert has :ID as well, which is why
    // that one is set inside its branch.
    q->setParam(QStringLiteral("ITEM"), itemId);
    q->setParam(QStringLiteral("HOLDER"), holder);
    const bool done = q->exec();
    q->close();
    return done;
}

// Gives 0 for a closed or empty dataset and also for a null field, so callers can take 0 as "no
// row".
qint64 idOf(const FbDataSet *d, const QString &field)
{
    return d->isActive() && !d->isEmpty() ? d->value(field).toLongLong() : 0;
}

void columns(DBGrid *grid, DataSource *source, std::initializer_list<std::pair<const char *, int>> list)
{
    grid->setDataSource(source);
    grid->setReadOnly(true);
    grid->setSortLocal(true);
    for (const auto &[field, width] : list) {
        // The order of the list is the order of the columns, and a width of 0 leaves the column's
        // width alone.
        DBGridColumn *column = grid->addColumn(QLatin1String(field), QLatin1String(field));
        if (width > 0)
            grid->setColumnWidth(column, width);
    }
    // The value field has to be first in the list, since column 0 is the one that becomes the
    // check box.
    grid->column(0)->setCheckBox(true);
    grid->view()->horizontalHeader()->setStretchLastSection(true);
}

} // namespace

QString groupSql(const RightsArea &area)
{
    const QString holder = QStringLiteral("G.ID");
    return QStringLiteral("SELECT (%1) AS RIGHT_ID, G.ID AS GROUP_ID, G.NAME, %2 AS GROUP_SET, G.POS "
                          "FROM CUT_USER_GROUP G ORDER BY G.POS, G.ID")
        .arg(rightRows(area, QStringLiteral("MIN(R.ID)"), QStringLiteral("GROUP_ID"), holder),
             valueOf(area, QStringLiteral("GROUP_ID"), holder));
}

QString userSql(const RightsArea &area)
{
    const QString holder = QStringLiteral("U.ID");
    // MIN(R.ID) keeps the RIGHT_ID subquery to one row even if a holder has several right rows,
    // and gives null when there is none. A user without a group stays in the list: comparing with
    // a null GROUP_ID finds no rows, so both NOT EXISTS tests pass, and the LEFT JOIN leaves his
    // GROUP_NAME null.
    return QStringLiteral("SELECT (%1) AS RIGHT_ID, U.ID AS USER_ID, U.NAME, U.GROUP_ID, G.NAME AS GROUP_NAME, "
                          "%2 AS USER_SET FROM CUT_USER_SHOP U LEFT JOIN CUT_USER_GROUP G ON G.ID = U.GROUP_ID "
                          "WHERE NOT EXISTS (%3) AND NOT EXISTS (%4) ORDER BY U.NAME, U.ID")
        .arg(rightRows(area, QStringLiteral("MIN(R.ID)"), QStringLiteral("USER_ID"), holder),
             valueOf(area, QStringLiteral("USER_ID"), holder),
             rightRows(area, QStringLiteral("1"), QStringLiteral("GROUP_ID"), QStringLiteral("U.GROUP_ID")),
             accessRows(area, QStringLiteral("GROUP_ID"), QStringLiteral("U.GROUP_ID")));
}

bool toggleGroupRight(TDMMain *dm, const RightsArea &area, qint64 itemId, qint64 groupId, int shown)
{
    return toggle(dm, area, QStringLiteral("GROUP_ID"), itemId, groupId, shown);
}

bool toggleUserRight(TDMMain *dm, const RightsArea &area, qint64 itemId, qint64 userId, int shown)
{
    return toggle(dm, area, QStringLiteral("USER_ID"), itemId, userId, shown);
}

void setUpGroupGrid(DBGrid *grid, DataSource *source)
{
    columns(grid, source, {{"GROUP_SET", 70}, {"NAME", 130}, {"GROUP_ID", 0}});
}

void setUpUserGrid(DBGrid *grid, DataSource *source)
{
    columns(grid, source, {{"USER_SET", 70}, {"NAME", 130}, {"USER_ID", 50}, {"GROUP_NAME", 0}});
}

void onValueClick(DBGrid *grid, QObject *context, std::function<void(int row)> handler)
{
    // The connection ends when the context object is destroyed. Clicks in the other columns select
    // a line without touching its right.
    QObject::connect(grid->view(), &QTableView::clicked, context, [grid, handler](const QModelIndex &index) {
        const DBGridColumn *c = grid->column(index.column());
        if (index.isValid() && c &&
            (c->fieldName() == QLatin1String("GROUP_SET") || c->fieldName() == QLatin1String("USER_SET")))
            handler(index.row());
    });
}

void clickRight(TDMMain *dm, const RightsArea &area, FbDataSet *master, FbDataSet *grid, FbDataSet *users, int row)
{
    const qint64 item = idOf(master, QStringLiteral("ID"));
    // setCurrentRow comes last in the test because the value and the holder below are read from
    // the current row.
    if (item == 0 || !grid->isActive() || row < 0 || row >= grid->recordCount() || !grid->setCurrentRow(row))
        return;
    const bool group = grid != users;
    const QString holderField = group ? QStringLiteral("GROUP_ID") : QStringLiteral("USER_ID");
    const int shown = grid->asInt(group ? QStringLiteral("GROUP_SET") : QStringLiteral("USER_SET"));
    const qint64 holder = idOf(grid, holderField);
    const bool done =
        group ? toggleGroupRight(dm, area, item, holder, shown) : toggleUserRight(dm, area, item, holder, shown);
    if (!done)
        return;
    // The refresh may reorder or drop lines, so the holder is looked up again by id. If it is
    // gone, the same position is taken, at most the last row: row 4 of a grid that now has 4 rows
    // becomes row 3.
    grid->fullRefresh();
    if (!grid->locate(holderField, {holder}))
        grid->setCurrentRow(qMin(row, grid->recordCount() - 1));
    if (group)
        users->fullRefresh();
}

} // namespace RightsGrids
