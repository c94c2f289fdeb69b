#pragma once

#include <QString>

#include <functional>

class DataSource;
class DBGrid;
class FbDataSet;
class QObject;
class TDMMain;

// Where the rights of one kind of item live in a checked-out set: the right rows (ID, the item's column,
// GROUP_ID or USER_ID), the table of groups and users with full access to every item (GROUP_ID, USER_ID;
// with a condition on its rows A.* when not all of them give it), and the generator of new right ids.
struct RightsArea
{
    QString rights;      // OUTSIDE_RIGHT, REPORT_RIGHT, USER_KEY_RIGHT
    QString item;        // OUTSIDE_ID, REPORT_ID, USER_KEY_ID
    QString access;      // V_OUTSIDE_ACCESS, V_REPORT_ACCESS, USER_KEY_RIGHT
    QString generator;   // GEN_OUTSIDE_RIGHT_ID, GEN_REPORT_RIGHT_ID, GEN_USER_KEY_RIGHT_ID
    QString accessWhere; // "A.USER_KEY_ID = 0": the user keys' rows on key 0 give access to every key
};

// The two rights grids of an item (the groups, and the users not covered by their group) and what a click
// on a line's value does. The value a line shows: 2 full access, 1 a right row on the item, 0 none.
namespace RightsGrids {

enum Value { NoRight = 0, Granted = 1, FullAccess = 2 };

// Every group of CUT_USER_GROUP by POS, ID with its value on the item :ID: RIGHT_ID (its right row, if
// any), GROUP_ID, NAME, GROUP_SET.
QString groupSql(const RightsArea &area);
// Every user of CUT_USER_SHOP by name with his group's name and his value on the item :ID: RIGHT_ID,
// USER_ID, NAME, GROUP_ID, GROUP_NAME, USER_SET. Users whose group holds a right on it or has full access
// are left out: the group's line stands for them.
QString userSql(const RightsArea &area);

// A click on a line's value: a line showing a value takes its right rows away (full access without a row of
// its own stays as it is), a line showing none gets a right row with a new id. Committed at once; false
// when a statement failed (reported to the database's error event).
bool toggleGroupRight(TDMMain *dm, const RightsArea &area, qint64 itemId, qint64 groupId, int shown);
bool toggleUserRight(TDMMain *dm, const RightsArea &area, qint64 itemId, qint64 userId, int shown);

// The read-only columns of a group grid (GROUP_SET as a check box, NAME, GROUP_ID) and of a user grid
// (USER_SET as a check box, NAME, USER_ID, GROUP_NAME).
void setUpGroupGrid(DBGrid *grid, DataSource *source);
void setUpUserGrid(DBGrid *grid, DataSource *source);
// Calls the handler with the row of each click in the grid's value column (GROUP_SET or USER_SET).
void onValueClick(DBGrid *grid, QObject *context, std::function<void(int row)> handler);
// A click on the line of a grid (the group grid, or the user grid when it is users) for the master's
// current item: toggles the line's right, reopens the grid on the same holder, and after a group's change
// the user grid too (its users come and go with their group's right). Nothing without a current item or
// line.
void clickRight(TDMMain *dm, const RightsArea &area, FbDataSet *master, FbDataSet *grid, FbDataSet *users, int row);

} // namespace RightsGrids
