#pragma once

#include <QMetaObject>
#include <QString>

class FbTransaction;

// A piece of work on a shared transaction that must happen whole or not at all, without ending what
// others keep pending in the same transaction. Made on a transaction (started when it is not active), it
// sets a savepoint; release() keeps the work, undo() takes it back. Destroyed open, it undoes.
class FbSavepoint
{
public:
    FbSavepoint(FbTransaction *transaction, const QString &name);
    ~FbSavepoint();
    FbSavepoint(const FbSavepoint &) = delete;
    FbSavepoint &operator=(const FbSavepoint &) = delete;

    // False when the savepoint could not be set (the error has been reported).
    bool ok() const { return m_open; }
    // Keeps the work in the transaction, which stays active for its owner to commit.
    bool release();
    // Undoes the work since the savepoint. A transaction that only this work had started is ended.
    bool undo();

private:
    void close();

    FbTransaction *m_transaction;
    QString m_name;
    bool m_open = false;
    bool m_startedHere = false;
    // Someone ended the transaction meanwhile: its savepoint is gone with it.
    bool m_ended = false;
    QMetaObject::Connection m_endedWatch;
};
