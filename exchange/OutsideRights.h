#pragma once

#include "shell/RightsGrid.h"

#include <QString>

class TDMMain;

// The outside rights window's work without widgets: who is shown with what value in the rights grids of a
// page or a link, giving and taking a right, and where the ids of new rights come from (the grids themselves
// are shell/RightsGrid's).
namespace OutsideRights {

// The rights of the pages tree (OUTSIDE_RIGHT over OUTSIDE_ID) or of the in-window links (INSIDE_RIGHT over
// INSIDE_ID).
enum class Area { Pages, Links };

// Page rights and link rights draw their ids from one sequence, the page rights' generator; the server
// keeps it above the ids of both tables.
inline constexpr const char *RightGenerator = "GEN_OUTSIDE_RIGHT_ID";

// The value a rights grid shows for a group or a user: full access through V_OUTSIDE_ACCESS, a right row
// of its own on the page or link, or nothing.
enum Value { NoRight = RightsGrid::NoRight, Granted = RightsGrid::Granted, FullAccess = RightsGrid::FullAccess };

// Where the area keeps its rights.
RightsGrid::Tables tablesOf(Area area);

// Every group of CUT_USER_GROUP by POS, ID with its value on the page or link :ID: RIGHT_ID (its right row,
// if any), GROUP_ID, NAME, GROUP_SET.
QString groupSql(Area area);
// Every user of CUT_USER_SHOP by name with his group's name and his value on the page or link :ID: RIGHT_ID,
// USER_ID, NAME, GROUP_ID, GROUP_NAME, USER_SET. Users whose group holds a right on it or has full access
// are left out: the group's line stands for them.
QString userSql(Area area);

// A click on a line's value: a line showing a value takes its right rows away (full access without a row of
// its own stays as it is), a line showing none gets a right row with a new id. Committed at once; false
// when a statement failed (reported to the database's error event).
bool toggleGroupRight(TDMMain *dm, Area area, qint64 itemId, qint64 groupId, int shown);
bool toggleUserRight(TDMMain *dm, Area area, qint64 itemId, qint64 userId, int shown);

} // namespace OutsideRights
