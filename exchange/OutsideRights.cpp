#include "exchange/OutsideRights.h"

namespace OutsideRights {

RightsGrid::Tables tablesOf(Area area)
{
    const QString access = QStringLiteral("V_OUTSIDE_ACCESS");
    const QString generator = QLatin1String(RightGenerator);
    return area == Area::Pages
               ? RightsGrid::Tables{QStringLiteral("OUTSIDE_RIGHT"), QStringLiteral("OUTSIDE_ID"), access, {}, generator}
               : RightsGrid::Tables{QStringLiteral("INSIDE_RIGHT"), QStringLiteral("INSIDE_ID"), access, {}, generator};
}

QString groupSql(Area area)
{
    return RightsGrid::groupSql(tablesOf(area));
}

QString userSql(Area area)
{
    return RightsGrid::userSql(tablesOf(area));
}

bool toggleGroupRight(TDMMain *dm, Area area, qint64 itemId, qint64 groupId, int shown)
{
    return RightsGrid::toggleGroupRight(dm, tablesOf(area), itemId, groupId, shown);
}

bool toggleUserRight(TDMMain *dm, Area area, qint64 itemId, qint64 userId, int shown)
{
    return RightsGrid::toggleUserRight(dm, tablesOf(area), itemId, userId, shown);
}

} // namespace OutsideRights
