#pragma once

#include <QString>

class FbDataSet;
class TDMMain;

// The rights grids of a window that grants its items (pages, links, user keys) to staff groups and users:
// every group, and every user whose group is not granted, with the value of the line on the item, and the
// click that gives or takes the line's right. No widgets.
namespace RightsGrid {

// Where an area keeps its rights: the table of right rows (ID, <item>, GROUP_ID, USER_ID), its item
// column, the rows that give full access (GROUP_ID, USER_ID; a table, and a condition on its rows A.*, when
// not all of them do) and the generator of new right ids.
struct Tables
{
    QString rights;
    QString item;
    QString access;
    QString accessWhere;
    QString generator;
};

// The value a grid shows: full access, a right row of its own on the item, or nothing.
enum Value { NoRight = 0, Granted = 1, FullAccess = 2 };

// Every group of CUT_USER_GROUP by POS, ID with its value on the item :ID: RIGHT_ID (its right row, if any),
// GROUP_ID, NAME, GROUP_SET, POS.
QString groupSql(const Tables &tables);
// Every user of CUT_USER_SHOP by name with his group's name and his value on the item :ID: RIGHT_ID, USER_ID,
// NAME, GROUP_ID, GROUP_NAME, USER_SET. Users whose group holds a right on the item or has full access are
// left out: the group's line stands for them.
QString userSql(const Tables &tables);

// A click on a line's value: a line showing a value takes its right rows on the item away (full access
// without a row of its own stays as it is), a line showing none gets a right row with a new id. Committed
// at once; false when a statement failed (reported to the database's error event).
bool toggleGroupRight(TDMMain *dm, const Tables &tables, qint64 itemId, qint64 groupId, int shown);
bool toggleUserRight(TDMMain *dm, const Tables &tables, qint64 itemId, qint64 userId, int shown);

// The click on row `row` of a group grid (users: the user grid of the same item, reopened too, since a
// group's right hides its users) or of the user grid (users == grid): the line's right toggled on the item,
// the grid reopened on the same row. False when nothing changed.
bool clickLine(TDMMain *dm, const Tables &tables, qint64 itemId, FbDataSet *grid, FbDataSet *users, int row);

} // namespace RightsGrid
