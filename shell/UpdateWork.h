#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class FbQuery;
class FbSavepoint;
class TDMMain;

// A piece of local work kept whole: statements on the data module's update transaction (where the windows'
// datasets write too, so their posts and deletes can belong to it) under a savepoint, committed at the end.
// The first failure (reported by the database layer) takes the work back; whatever else is pending in the
// transaction stays, and the statements after it do nothing. Destroyed without commit, the work is undone.
class UpdateWork
{
public:
    UpdateWork(TDMMain *dataModule, const QString &name);
    ~UpdateWork();
    UpdateWork(const UpdateWork &) = delete;
    UpdateWork &operator=(const UpdateWork &) = delete;

    // False once anything failed (or the work could not begin).
    bool ok() const { return m_ok; }
    // Runs one statement; false after a failure.
    bool exec(const QString &sql, const QVariantMap &params = {});
    // A statement of the work run many times with new parameters (prepared once); owned by the work.
    FbQuery *prepare(const QString &sql);
    bool run(FbQuery *query, const QVariantMap &params);
    // The first column of the first row of a select, as a number; 0 without a row.
    qint64 number(const QString &sql, const QVariantMap &params = {});
    qint64 number(FbQuery *query, const QVariantMap &params);
    // Calls `row` with the query on each row of a select; false after a failure.
    bool rows(const QString &sql, const QVariantMap &params, const std::function<void(const FbQuery &)> &row);
    // Marks the work failed: commit() will take it back.
    void fail() { m_ok = false; }
    // Keeps the work and commits the transaction; false, with the work taken back, after any failure.
    bool commit();

private:
    std::unique_ptr<FbQuery> newQuery(const QString &sql) const;

    TDMMain *m_dm;
    std::unique_ptr<FbSavepoint> m_savepoint;
    std::vector<std::unique_ptr<FbQuery>> m_queries;
    bool m_ok = false;
    bool m_done = false;
};
