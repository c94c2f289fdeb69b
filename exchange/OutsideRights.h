#pragma once

#include "shell/RightsGrids.h"

// Where the outside rights window keeps the rights of its pages and of its in-window links; the grids, the
// values they show and a click's effect are the shared rights grids' (shell/RightsGrids).
namespace OutsideRights {

// The rights of the pages tree (OUTSIDE_RIGHT over OUTSIDE_ID) or of the in-window links (INSIDE_RIGHT over
// INSIDE_ID). Both take their ids from one sequence, the page rights' generator, which the server keeps
// above the ids of both tables; one table of full access serves both.
enum class Area { Pages, Links };

const RightsArea &area(Area which);

} // namespace OutsideRights
