#pragma once

#include <functional>

class TDMMain;

// The price manager's working copy in the local database (PRICE_STORE, PRICE_TOPIC_STORE,
// PRICE_STORE_PARAM) and the landing tables a fetch fills (PART_...), without any window: the wipe, the
// count of what a save would send, the merge of fetched goods and the save's local steps. Each runs in one
// transaction: a failure (reported by the database layer) leaves the working copy as it was.
namespace PriceWorkingCopy {

// The goods rows the working copy holds.
int Count(TDMMain *dm);
// Goods rows changed, and places and values that are new, changed or to be deleted: what a save sends.
int UnsentCount(TDMMain *dm);
// Empties the three tables and starts their generators again.
bool Wipe(TDMMain *dm);

// Asked when fetched goods are changed in the working copy, with their number: true keeps the local rows
// (with their places and values) and drops the fetched copies, false gives the local rows up.
using KeepLocal = std::function<bool(int changedGoods)>;
// Merges the landing rows into the working copy: unchanged goods fetched again are replaced, places in
// topics that are gone and goods left without a place are dropped, and the fetched places and values come
// in as the server's (not new, not changed). The landing tables keep their rows.
bool Merge(TDMMain *dm, const KeepLocal &keepLocal);

// Before a save: places and values that are new and marked for deletion go without being sent, and new or
// deleted ones carry no change mark.
bool PrepareSave(TDMMain *dm);

} // namespace PriceWorkingCopy
