#pragma once

#include <QObject>
#include <QTimer>

class FbDatabase;

// A transaction on the database's one attachment. Several may be active at once.
class FbTransaction : public QObject
{
    Q_OBJECT
public:
    enum Preset {
        ReadCommitted,  // read only, read committed, record versions, no wait
        RepeatableRead, // read-write snapshot, no wait
        // Read-write snapshot, no wait, without the engine's undo log: for one run that writes many rows and is
        // kept whole or given up whole. Its rollback only marks it dead (the rows go with the garbage), so
        // giving up a run of a million rows takes no longer than giving up one row.
        BulkWrite,
    };

    FbTransaction(FbDatabase *database, Preset preset, QObject *parent = nullptr);
    ~FbTransaction() override;

    FbDatabase *database() const { return m_database; }
    Preset preset() const { return m_preset; }
    // A transaction still active this many milliseconds after it started is rolled back; 0 never.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    bool isActive() const { return m_handle != 0; }
    bool start();
    bool commit();
    bool commitRetaining();
    bool rollback();
    // Starts the transaction unless it is active; false when it cannot be started.
    bool ensureStarted() { return isActive() || start(); }
    // Named savepoints of the active transaction (plain identifiers). Rolling back to one undoes what was
    // done since, the transaction's earlier work and the savepoint itself stay.
    bool savepoint(const QString &name);
    bool rollbackToSavepoint(const QString &name);
    bool releaseSavepoint(const QString &name);

    unsigned int *handle() { return &m_handle; }
    void detach()
    {
        m_database = nullptr;
        m_handle = 0;
    }

signals:
    void started();
    void ended(bool committed);
    void timedOut();

private:
    bool finish(bool commit, bool retaining);
    bool executeImmediate(const QString &sql);
    void report(const char *what, const long *status);

    FbDatabase *m_database;
    Preset m_preset;
    unsigned int m_handle = 0;
    int m_timeoutMs = 0;
    QTimer m_timer;
};
