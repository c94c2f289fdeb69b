#pragma once

class TDMMain;

// The catalogue's reference copies rebuilt from a checked-out set the server has just taken, so that what
// the goods windows read is what the shop holds. Each is one piece of local work: all or nothing.

// CUT_TOPIC from TOPIC (the tree's columns).
bool RebuildTopicCopy(TDMMain *dm);
// CUT_INFO from INFO (one column order), and the values and goods info of a user's working copy whose field
// is gone (U_INFO_VALUE, U_STORE_INFO, where the schema has them).
bool RebuildInfoCopy(TDMMain *dm);
