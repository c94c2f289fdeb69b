/*
 * Runs a group of statements on the data module's update transaction under one savepoint. The
 * constructor sets the savepoint, the statement methods share m_ok and execute nothing once it is
 * false, and commit() or the destructor ends the work. Queries from prepare() live in m_queries
 * until then, so a caller must not use their pointers after commit().
 */
#include "shell/UpdateWork.h"

#include "platform/db/FbQuery.h"
#include "platform/db/FbSavepoint.h"
#include "platform/db/FbTransaction.h"
#include "shell/TDMMain.h"

UpdateWork::UpdateWork(TDMMain *dataModule, const QString &name) : m_dm(dataModule)
{
    if (!m_dm || !m_dm->FIBTransactionUpDate)
        return;
    m_savepoint = std::make_unique<FbSavepoint>(m_dm->FIBTransactionUpDate, name);
    m_ok = m_savepoint->ok();
}

UpdateWork::~UpdateWork()
{
    // The queries go before the savepoint is undone, so no statement of this work is still open on
    // the transaction at that moment.
    m_queries.clear();
    if (!m_done && m_savepoint)
        m_savepoint->undo();
}

std::unique_ptr<FbQuery> UpdateWork::newQuery(const QString &sql) const
{
    auto q = std::make_unique<FbQuery>(m_dm->FIBDatabase);
    q->setObjectName(QStringLiteral("QUpdate"));
    q->setTransaction(m_dm->FIBTransactionUpDate);
    q->setSql(sql);
    return q;
}

FbQuery *UpdateWork::prepare(const QString &sql)
{
    m_queries.push_back(newQuery(sql));
    return m_queries.back().get();
}

bool UpdateWork::run(FbQuery *query, const QVariantMap &params)
{
    if (!m_ok || !query)
        return false;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query->setParam(it.key(), it.value());
    m_ok = query->exec();
    query->close();
    return m_ok;
}

bool UpdateWork::exec(const QString &sql, const QVariantMap &params)
{
    return m_ok && run(newQuery(sql).get(), params);
}

qint64 UpdateWork::number(FbQuery *query, const QVariantMap &params)
{
    if (!m_ok || !query)
        return 0;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query->setParam(it.key(), it.value());
    m_ok = query->exec();
    // After exec() the query already stands on its first row. A failure gives 0 as well, and ok()
    // tells it from a real 0.
    const qint64 value = m_ok && !query->eof() ? query->value(0).toLongLong() : 0;
    query->close();
    return value;
}

bool UpdateWork::rows(const QString &sql, const QVariantMap &params, const std::function<void(const FbQuery &)> &row)
{
    if (!m_ok)
        return false;
    const std::unique_ptr<FbQuery> query = newQuery(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query->setParam(it.key(), it.value());
    m_ok = query->exec();
    for (bool more = m_ok && !query->eof(); more; more = query->next())
        row(*query);
    query->close();
    return m_ok;
}

qint64 UpdateWork::number(const QString &sql, const QVariantMap &params)
{
    return m_ok ? number(newQuery(sql).get(), params) : 0;
}

bool UpdateWork::commit()
{
    m_queries.clear();
    // Set before the outcome is known, so that the destructor does not undo a savepoint already
    // dealt with here.
    m_done = true;
    if (!m_savepoint)
        return false;
    if (!m_ok) {
        m_savepoint->undo();
        return false;
    }
    // A failed release or commit rolls back the whole transaction, while a failed statement above
    // goes back only to the savepoint.
    if (!m_savepoint->release()) {
        m_dm->FIBTransactionUpDate->rollback();
        return false;
    }
    if (!m_dm->FIBTransactionUpDate->commit()) {
        m_dm->FIBTransactionUpDate->rollback();
        return false;
    }
    return true;
}
