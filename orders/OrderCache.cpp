#include "orders/OrderCache.h"

#include "platform/db/FbQuery.h"
#include "platform/db/FbSavepoint.h"
#include "platform/db/FbTransaction.h"

#include <QHash>
#include <QList>

namespace OrderCache {

namespace {

// The tables that hang on a version, each by its VERSION_ID.
const QStringList kVersionRows = {QStringLiteral("ORDER_CLIENT_FIELD"), QStringLiteral("ORDER_STORE"),
                                  QStringLiteral("ORDER_STORE_OPTION"), QStringLiteral("ORDER_OPTION_SET")};

// The statements of one piece of work on one transaction, each prepared once however often it runs.
class Statements
{
public:
    Statements(FbDatabase *database, FbTransaction *transaction) : m_database(database), m_transaction(transaction) {}
    ~Statements() { qDeleteAll(m_queries); }

    FbQuery &query(const QString &sql)
    {
        FbQuery *&q = m_queries[sql];
        if (!q) {
            q = new FbQuery(m_database);
            q->setObjectName(QStringLiteral("QUpdate"));
            q->setTransaction(m_transaction);
            q->setSql(sql);
        }
        return *q;
    }
    bool run(const QString &sql, const QVariant &id = QVariant())
    {
        FbQuery &q = query(sql);
        if (id.isValid())
            q.setParam(QStringLiteral("ID"), id);
        return q.exec();
    }
    // Adds the ids a select gives; false after a failure.
    bool ids(const QString &sql, qint64 id, QList<qint64> &ids)
    {
        FbQuery &q = query(sql);
        q.setParam(QStringLiteral("ID"), id);
        if (!q.exec())
            return false;
        for (; !q.eof(); q.next()) {
            const qint64 v = q.value(0).toLongLong();
            if (!ids.contains(v))
                ids << v;
        }
        q.close();
        return true;
    }

private:
    FbDatabase *m_database;
    FbTransaction *m_transaction;
    QHash<QString, FbQuery *> m_queries;
};

// Deletes the versions with their rows, then the orders, each by its id.
bool deleteCached(Statements &sql, const QList<qint64> &versions, const QList<qint64> &orders)
{
    for (qint64 version : versions) {
        for (const QString &table : kVersionRows) {
            if (!sql.run(QStringLiteral("DELETE FROM %1 WHERE VERSION_ID = :ID").arg(table), version))
                return false;
        }
        if (!sql.run(QStringLiteral("DELETE FROM ORDER_VERSION WHERE ID = :ID"), version))
            return false;
    }
    for (qint64 order : orders) {
        if (!sql.run(QStringLiteral("DELETE FROM ORDERS WHERE ID = :ID"), order))
            return false;
    }
    return true;
}

} // namespace

const QStringList &cacheTables()
{
    static const QStringList tables = {
        QStringLiteral("ORDERS"),      QStringLiteral("ORDER_VERSION"),      QStringLiteral("ORDER_CLIENT_FIELD"),
        QStringLiteral("ORDER_STORE"), QStringLiteral("ORDER_STORE_OPTION"), QStringLiteral("ORDER_OPTION_SET")};
    return tables;
}

QString orderListSql(bool storeNames)
{
    // The joins follow the current version; the goods lines, when shown, multiply the rows.
    return QStringLiteral(
               "SELECT O.ID, O.CODE, O.VERSION_ID, O.DATE_TIME, O_V.TOTAL_SUM, C_F.CONTENT AS CLIENT_FIELD, "
               "C_O_V.COLOR_SET, O_S.VALUE_ID AS OPTION_ID, O_S.NAME AS OPTION_NAME, O_S.NOTICE AS OPTION_NOTICE, "
               "%1 AS STORE_NAME, U_S.NAME AS USER_NAME, O_S_PLUS.NAME AS OPTION_PLUS_NAME, "
               "O_S_PLUS.NOTICE AS OPTION_PLUS_NOTICE, C_F_PLUS.CONTENT AS CLIENT_FIELD_PLUS "
               "FROM ORDERS O "
               "LEFT JOIN ORDER_VERSION O_V ON O.VERSION_ID = O_V.ID "
               "LEFT JOIN ORDER_CLIENT_FIELD C_F ON C_F.VERSION_ID = O_V.ID AND C_F.FIELD_ID = :FIELD_ID "
               "LEFT JOIN ORDER_CLIENT_FIELD C_F_PLUS ON C_F_PLUS.VERSION_ID = O_V.ID "
               "AND C_F_PLUS.FIELD_ID = :FIELD_PLUS_ID "
               "%2"
               "LEFT JOIN ORDER_OPTION_SET O_S ON O_S.VERSION_ID = O_V.ID AND O_S.OPTION_ID = :OPTION_ID "
               "LEFT JOIN CUT_ORDER_OPTION_VALUE C_O_V ON C_O_V.ID = O_S.VALUE_ID "
               "LEFT JOIN ORDER_OPTION_SET O_S_PLUS ON O_S_PLUS.VERSION_ID = O_V.ID "
               "AND O_S_PLUS.OPTION_ID = :OPTION_PLUS_ID "
               "LEFT JOIN CUT_USER_SHOP U_S ON O_V.USER_ID = U_S.ID "
               "WHERE ( 1 = 1 ) {FILTER} "
               "ORDER BY O.DATE_TIME DESC")
        .arg(storeNames ? QStringLiteral("S.NAME") : QStringLiteral("CAST('' AS VARCHAR(1024))"),
             storeNames ? QStringLiteral("LEFT JOIN ORDER_STORE S ON O.VERSION_ID = S.VERSION_ID ") : QString());
}

bool emptyLanding(FbDatabase *database, FbTransaction *transaction)
{
    FbSavepoint work(transaction, QStringLiteral("ORDER_LANDING"));
    if (!work.ok())
        return false;
    Statements sql(database, transaction);
    for (const QString &table : cacheTables()) {
        if (!sql.run(QStringLiteral("DELETE FROM ") + landingTable(table)))
            return false; // the savepoint takes it back
    }
    return work.release() && transaction->commit();
}

bool replaceOrder(FbDatabase *database, FbTransaction *transaction, qint64 orderId)
{
    FbSavepoint work(transaction, QStringLiteral("ORDER_REPLACE"));
    if (!work.ok())
        return false;
    Statements sql(database, transaction);
    // The versions the cache holds of the order and those that come: each by its id, so the large tables
    // are only read through their indexes.
    QList<qint64> versions;
    QList<qint64> orders{orderId};
    if (!sql.ids(QStringLiteral("SELECT ID FROM ORDER_VERSION WHERE ORDER_ID = :ID"), orderId, versions) ||
        !sql.ids(QStringLiteral("SELECT ID FROM PART_ORDER_VERSION"), 0, versions) ||
        !sql.ids(QStringLiteral("SELECT ID FROM PART_ORDERS"), 0, orders))
        return false;
    if (!deleteCached(sql, versions, orders))
        return false;
    // The same columns in the same order; the landing is empty again afterwards, so its rows never come in
    // a second time.
    for (const QString &table : cacheTables()) {
        if (!sql.run(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(table, landingTable(table))) ||
            !sql.run(QStringLiteral("DELETE FROM ") + landingTable(table)))
            return false;
    }
    return work.release() && transaction->commit();
}

bool removeOrders(FbDatabase *database, FbTransaction *transaction, const QList<qint64> &orderIds)
{
    FbSavepoint work(transaction, QStringLiteral("ORDER_REMOVE"));
    if (!work.ok())
        return false;
    Statements sql(database, transaction);
    QList<qint64> versions;
    for (qint64 order : orderIds) {
        if (!sql.ids(QStringLiteral("SELECT ID FROM ORDER_VERSION WHERE ORDER_ID = :ID"), order, versions))
            return false;
    }
    return deleteCached(sql, versions, orderIds) && work.release() && transaction->commit();
}

} // namespace OrderCache
