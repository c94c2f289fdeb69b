/*
 * Starts and ends a Firebird transaction on the attachment owned by the database object and runs
 * savepoint statements inside it. A nonzero handle is the sole mark of an active transaction:
 * start() obtains it, commits and rollbacks go through finish(), and savepoints need it already
 * set. Failures reach the database object as error events and come back to the caller as false.
 * After detach() the database pointer is null, and the methods that would use it return early.
 */
#include "platform/db/FbTransaction.h"

#include "platform/db/FbDatabase.h"

#include <QRegularExpression>

#include <ibase.h>

FbTransaction::FbTransaction(FbDatabase *database, Preset preset, QObject *parent)
    : QObject(parent), m_database(database), m_preset(preset)
{
    m_database->registerTransaction(this);
    m_timer.setSingleShot(true);
    // On expiry ended(false) comes before timedOut(), because a successful rollback() emits it
    // first.
    QObject::connect(&m_timer, &QTimer::timeout, this, [this]() {
        if (isActive()) {
            rollback();
            emit timedOut();
        }
    });
}

FbTransaction::~FbTransaction()
{
    // A detached transaction has no database left to roll back on or unregister from.
    if (!m_database)
        return;
    if (isActive())
        rollback();
    m_database->unregisterTransaction(this);
}

void FbTransaction::report(const char *what, const long *status)
{
    FbErrorEvent ev = FbErrorEvent::forObject(this, FbError::fromStatus(status));
    ev.sql = QString::fromLatin1(what);
    m_database->reportError(ev);
}

bool FbTransaction::start()
{
    if (isActive())
        return true;
    if (!m_database || !m_database->isConnected())
        return false;
    static const char readCommitted[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                         isc_tpb_nowait};
    static const char repeatableRead[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait};
    static const char bulkWrite[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait,
                                     isc_tpb_no_auto_undo};
    const char *tpb = m_preset == ReadCommitted ? readCommitted : m_preset == BulkWrite ? bulkWrite : repeatableRead;
    // The parameter block is raw bytes without a terminator, so its length must follow the same
    // preset choice as the pointer above: 4 bytes for RepeatableRead, 5 for the other two.
    const short tpbLen = m_preset == ReadCommitted ? short(sizeof readCommitted)
                         : m_preset == BulkWrite   ? short(sizeof bulkWrite)
                                                   : short(sizeof repeatableRead);
    ISC_STATUS_ARRAY st;
    if (isc_start_transaction(st, &m_handle, 1, m_database->handle(), tpbLen, tpb)) {
        m_handle = 0;
        report("START TRANSACTION", reinterpret_cast<const long *>(st));
        return false;
    }
    m_database->log(QStringLiteral("Start transaction ") + objectName());
    if (m_timeoutMs > 0)
        m_timer.start(m_timeoutMs);
    emit started();
    return true;
}

// With nothing active this is a successful no-op. A failed commit keeps the handle, so the caller
// can still roll back.
bool FbTransaction::finish(bool commit, bool retaining)
{
    if (!isActive() || !m_database)
        return true;
    ISC_STATUS_ARRAY st;
    ISC_STATUS rc;
    if (commit)
        rc = retaining ? isc_commit_retaining(st, &m_handle) : isc_commit_transaction(st, &m_handle);
    else
        rc = isc_rollback_transaction(st, &m_handle);
    if (rc) {
        report(commit ? "COMMIT" : "ROLLBACK", reinterpret_cast<const long *>(st));
        if (!commit)
            m_handle = 0; // a failed rollback leaves nothing to finish
        return false;
    }
    m_database->log(QString::fromLatin1(commit ? (retaining ? "Commit retaining " : "Commit ") : "Rollback ") +
                    objectName());
    // A retaining commit keeps the handle active, so ended() is not emitted and the timeout still
    // counts from the original start.
    if (!retaining) {
        m_timer.stop();
        emit ended(commit);
    }
    return true;
}

bool FbTransaction::commit()
{
    return finish(true, false);
}

bool FbTransaction::commitRetaining()
{
    return finish(true, true);
}

bool FbTransaction::rollback()
{
    return finish(false, false);
}

bool FbTransaction::executeImmediate(const QString &sql)
{
    if (!isActive() || !m_database || !m_database->isConnected())
        return false;
    const QByteArray text = sql.toUtf8();
    ISC_STATUS_ARRAY st;
    // The length 0 tells the client library that the text is null-terminated, which QByteArray
    // guarantees.
    if (isc_dsql_execute_immediate(st, m_database->handle(), &m_handle, 0, text.constData(),
                                   static_cast<unsigned short>(m_database->sqlDialect()), nullptr)) {
        report(text.constData(), reinterpret_cast<const long *>(st));
        return false;
    }
    m_database->log(sql + QLatin1Char(' ') + objectName());
    return true;
}

namespace {

// Savepoint names are joined into the SQL text, so only a letter followed by up to 30 letters,
// digits or underscores passes: "A1" does, "1A" does not. A refused name returns false without an
// error report.
bool isSavepointName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    return identifier.match(name).hasMatch();
}

} // namespace

bool FbTransaction::savepoint(const QString &name)
{
    return isSavepointName(name) && executeImmediate(QStringLiteral("SAVEPOINT ") + name);
}

bool FbTransaction::rollbackToSavepoint(const QString &name)
{
    return isSavepointName(name) && executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
}

bool FbTransaction::releaseSavepoint(const QString &name)
{
    return isSavepointName(name) && executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + name);
}
