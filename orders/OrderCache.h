#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class FbDatabase;
class FbTransaction;

// The local order cache without widgets: the order list's select and the refresh of one order from the
// landing tables. The cache tables (ORDERS and the ORDER_ tables) hold only what the server sent; the
// landing tables PART_ + the cache table's name have the same columns in the same order.
namespace OrderCache {

// The cache tables in the order an order's rows depend on each other.
const QStringList &cacheTables();
inline QString landingTable(const QString &cacheTable)
{
    return QStringLiteral("PART_") + cacheTable;
}

// The order list's select with "{FILTER}" after its condition: one row per order, or with goods names one
// row per goods line of the current version (an order without lines once, with an empty name). The
// parameters choose the two buyer's fields (FIELD_ID, FIELD_PLUS_ID) and the two options (OPTION_ID,
// OPTION_PLUS_ID) the list shows; 0 shows none.
QString orderListSql(bool storeNames);

// Empties the landing tables in one transaction; false (the error reported) when that failed.
bool emptyLanding(FbDatabase *database, FbTransaction *transaction);

// Replaces the order in the cache with what the landing tables hold, in one transaction: the order, its
// versions and their buyer's fields, lines, goods options and option values go, the landing rows come in.
// A landing without the order leaves it out of the cache (the server no longer has it). On a failure
// (reported) the cache stays as it was.
bool replaceOrder(FbDatabase *database, FbTransaction *transaction, qint64 orderId);

// Removes the orders from the cache with their versions and the versions' rows, in one transaction; on a
// failure (reported) the cache stays as it was.
bool removeOrders(FbDatabase *database, FbTransaction *transaction, const QList<qint64> &orderIds);

} // namespace OrderCache
