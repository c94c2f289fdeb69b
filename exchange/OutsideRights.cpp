/*
 * Picks one of two fixed descriptions for the shared rights grids; both are built once, on the
 * first call, so the reference returned stays valid until the program exits.
 */
#include "exchange/OutsideRights.h"

namespace OutsideRights {

const RightsArea &area(Area which)
{
    static const RightsArea pages{QStringLiteral("OUTSIDE_RIGHT"), QStringLiteral("OUTSIDE_ID"),
                                  QStringLiteral("V_OUTSIDE_ACCESS"), QStringLiteral("GEN_OUTSIDE_RIGHT_ID")};
    static const RightsArea links{QStringLiteral("INSIDE_RIGHT"), QStringLiteral("INSIDE_ID"),
                                  QStringLiteral("V_OUTSIDE_ACCESS"), QStringLiteral("GEN_OUTSIDE_RIGHT_ID")};
    return which == Area::Pages ? pages : links;
}

} // namespace OutsideRights
