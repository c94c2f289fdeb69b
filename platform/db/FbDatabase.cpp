/*
 * Opens, creates and closes Firebird database files, and looks after the process-wide stop
 * signals, secret column names and schema lookups that go with them. Every attach runs on a worker
 * thread through attachInTime, so a blocked engine costs the caller at most the connect timeout. A
 * successful connect stores the handle, takes SIGINT and SIGTERM back from the client library and
 * then tells listeners. Disconnecting runs the other way: datasets, transactions and statements
 * let go of the attachment before it is detached. Lookups and generator values run as ordinary
 * queries in one of the two default transactions.
 */
#include "platform/db/FbDatabase.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbLockHolder.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbSqlLogger.h"
#include "platform/db/FbSqlMonitor.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "platform/os/StopRequest.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <ibase.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Appends one parameter block entry: the item code, one length byte, then the value. The length
// has a single byte, so the value is cut to 255 bytes to keep the two in step; a 6-byte name adds
// 8 bytes in all.
void addDpbString(QByteArray &dpb, char item, const QByteArray &value)
{
    dpb.append(item);
    dpb.append(char(qMin<qsizetype>(value.size(), 255)));
    dpb.append(value.left(255));
}

// Makes an SQL string literal by doubling each quote inside: O'Neil becomes 'O''Neil'.
QString quoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

FbError localError(const QString &text)
{
    FbError e;
    e.kind = keOther;
    e.message = e.ibMessage = text;
    return e;
}

// One attach running on a thread of its own, so that the caller can stop waiting for it.
struct PendingAttach
{
    // Guards the fields below, which the waiting caller and the worker share. Under it exactly one
    // of two outcomes is settled: the worker sets finished, or the caller sets abandoned first and
    // the worker then cleans up alone.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    isc_db_handle handle = 0;
    ISC_STATUS_ARRAY status = {};
    ISC_STATUS result = 0;
};

// Attaches given up by their callers and still running, not a total over time. Atomic because the
// exit handler and abandonedConnects() read it without a PendingAttach's mutex.
std::atomic<int> abandonedAttaches{0};

// At exit the engine shuts down and waits for the attach that still waits on its locks: while one does, the
// process ends without that shutdown.
void endWithoutEngineShutdown(int status, void *)
{
    if (abandonedAttaches > 0) {
        std::fflush(nullptr);
        _exit(status);
    }
}

// Call with the attach's mutex held and finished still false, otherwise the worker could hand over
// a handle nobody takes. Exit handlers run in reverse order of registration, so registering at the
// first abandoned attach puts this one ahead of those registered earlier.
void abandon(PendingAttach &attach)
{
    static std::once_flag registered;
    std::call_once(registered, [] { on_exit(endWithoutEngineShutdown, nullptr); });
    attach.abandoned = true;
    ++abandonedAttaches;
}

QString lockHolders(const QString &databaseFile)
{
    QStringList held;
    for (const FbLockHolder &h : FbLockHolder::find(databaseFile))
        held << h.describe();
    return held.join(QStringLiteral("; "));
}

// The client library's attach and detach loop for ever (holding its machine-wide lock) when they start with
// EINTR in errno, which any signal that interrupted a wait of this thread leaves there.
void clearStaleErrno()
{
    // errno belongs to each thread, so this has to run on the thread that makes the client call,
    // just before it. That is why the attach functions call it inside the worker.
    errno = 0;
}

// SIGINT and SIGTERM are ours, not the client library's: it takes them with its first attachment to shut its
// engine down from a thread of its own, and that thread may be lost at start-up, after which the signals
// are swallowed silently. The handler of the signal raises the stop request that long runs look at, tells
// the hard end's watchdog and writes the signal into a pipe; the main thread reads it.
int stopSignalPipe[2] = {-1, -1};
std::function<void()> stopSignalHandler;

// Runs in signal context, so it passes the signal on with write(), which is allowed there, and
// leaves the handler function to the main thread. The pipe does not block: if it is full the byte
// is lost, but the stop request is already raised. errno is put back so that the interrupted code
// still sees its own value.
void onStopSignal(int signal)
{
    const int saved = errno;
    StopRequest::request();
    HardEnd::signalArrived();
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(stopSignalPipe[1], &byte, 1);
    errno = saved;
}

// Does nothing until a handler and the pipe exist. connect() calls it after each attach as well,
// since the client library may have replaced the handlers meanwhile. SA_RESTART lets interrupted
// system calls that support it carry on.
void takeStopSignals()
{
    if (!stopSignalHandler || stopSignalPipe[1] < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void readStopSignals()
{
    char bytes[16];
    ssize_t n;
    // Reads until the non-blocking pipe is empty. The handler is called once for each byte, so two
    // signals waiting together give two calls.
    while ((n = ::read(stopSignalPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            // The handler may replace itself.
            const std::function<void()> handler = stopSignalHandler;
            if (handler)
                handler();
        }
    }
}

} // namespace

void FbDatabase::setStopSignalHandler(std::function<void()> handler)
{
    static bool clientHasSignals = false;
    static QPointer<QSocketNotifier> notifier;
    stopSignalHandler = std::move(handler);
    // An empty handler gives both signals their default action again. The pipe and the notifier
    // stay for a later handler, and connect() then leaves the signals alone.
    if (!stopSignalHandler) {
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        return;
    }
    if (!clientHasSignals) {
        // An attachment that fails at once makes the library take the signals now, before ours are set.
        clientHasSignals = true;
        ISC_STATUS_ARRAY status;
        isc_db_handle none = 0;
        clearStaleErrno();
        isc_attach_database(status, 0, "", &none, 0, nullptr);
    }
    // The pipe is made once and kept. Non-blocking mode matters at both ends: the signal handler
    // must not hang on a full pipe, nor the reading loop on an empty one.
    if (stopSignalPipe[0] < 0 && ::pipe2(stopSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Without an application object there is no event loop to read the pipe, so the notifier waits
    // for a later call. The application owns it, and the QPointer turns null when it is deleted
    // with its owner.
    if (!notifier && QCoreApplication::instance()) {
        notifier = new QSocketNotifier(stopSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, &readStopSignals);
    }
    takeStopSignals();
}

FbDatabase::FbDatabase(QObject *parent) : QObject(parent)
{
}

int FbDatabase::abandonedConnects()
{
    return abandonedAttaches;
}

FbDatabase::~FbDatabase()
{
    // Closes the attachment while the registered objects can still use it; only then are they cut
    // off. The loops below walk copies, so a detach that changes the sets cannot upset them.
    disconnect();
    // Whatever still lives on this attachment must not reach back into it.
    for (FbStatement *s : QSet<FbStatement *>(m_statements))
        s->detach();
    for (FbTransaction *t : QSet<FbTransaction *>(m_transactions))
        t->detach();
    for (FbDataSet *d : QSet<FbDataSet *>(m_dataSets))
        d->detach();
}

// Creates the file and leaves this object disconnected; call connect() to use it. An existing
// connection is closed, but only after both arguments have passed their checks. The character set
// goes into the statement unquoted, so only a plain identifier is accepted.
bool FbDatabase::createDatabase(int pageSize, const QString &defaultCharSet)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    if (!identifier.match(defaultCharSet).hasMatch()) {
        m_lastError = localError(QStringLiteral("Not a character set name: ") + defaultCharSet);
        return false;
    }
    if (pageSize <= 0) {
        m_lastError = localError(QStringLiteral("Not a page size: ") + QString::number(pageSize));
        return false;
    }
    disconnect();
    const QString sql = QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE = %4 DEFAULT CHARACTER SET %5")
                            .arg(quoted(m_fileName), quoted(m_user), quoted(m_password))
                            .arg(pageSize)
                            .arg(defaultCharSet);
    const QByteArray text = sql.toUtf8();
    isc_db_handle db = 0;
    if (!attachInTime(
            [text](ISC_STATUS *st, isc_db_handle *handle) {
                clearStaleErrno();
                isc_tr_handle tr = 0;
                return isc_dsql_execute_immediate(st, handle, &tr, 0, text.constData(), 1, nullptr);
            },
            db))
        return false;
    ISC_STATUS_ARRAY st;
    clearStaleErrno();
    // A successful CREATE DATABASE leaves its own attachment open, which is closed here.
    isc_detach_database(st, &db);
    log(QStringLiteral("Create database ") + m_fileName);
    return true;
}

// Runs attach on a detached thread and waits up to m_connectTimeout milliseconds. On success it
// fills handle; on failure or timeout it sets m_lastError and leaves handle untouched. The
// function passed must own everything it uses, since it can outlive this call.
bool FbDatabase::attachInTime(const std::function<long(long *, unsigned int *)> &attach, unsigned int &handle)
{
    auto pending = std::make_shared<PendingAttach>();
    std::thread([pending, attach]() {
        isc_db_handle db = 0;
        ISC_STATUS_ARRAY st;
        const ISC_STATUS result = attach(st, &db);
        std::unique_lock lock(pending->mutex);
        // The caller has gone, so an attachment that succeeded late is closed here. The count
        // drops only after that detach, so an exit in between still skips the engine's shutdown.
        if (pending->abandoned) {
            lock.unlock();
            if (result == 0)
                isc_detach_database(st, &db);
            --abandonedAttaches;
            return;
        }
        pending->finished = true;
        pending->result = result;
        pending->handle = db;
        std::memcpy(pending->status, st, sizeof st);
        pending->done.notify_all();
    }).detach();
    {
        std::unique_lock lock(pending->mutex);
        // The predicate covers a worker that finished before the wait began and wake-ups without
        // cause. A negative timeout counts as 0.
        if (!pending->done.wait_for(lock, std::chrono::milliseconds(qMax(0, m_connectTimeout)),
                                    [&] { return pending->finished; })) {
            abandon(*pending);
            lock.unlock();
            const QString held = lockHolders(m_fileName);
            m_lastError =
                localError(QStringLiteral("The database engine did not open the file within %1 seconds: %2.")
                               .arg(qMax(1, m_connectTimeout / 1000))
                               .arg(held.isEmpty() ? QStringLiteral("another program may hold its lock files in ") +
                                                         FbLockHolder::lockFolder()
                                                   : held));
            return false;
        }
    }
    if (pending->result) {
        m_lastError = FbError::fromStatus(reinterpret_cast<const long *>(pending->status));
        // Another engine instance with the file open says so, but not which one.
        const QString held = lockHolders(m_fileName);
        if (!held.isEmpty())
            m_lastError.message += QStringLiteral("\r\n") + held;
        return false;
    }
    handle = pending->handle;
    return true;
}

// Returns true at once when already connected. A failure is left in m_lastError and is not passed
// to reportError().
bool FbDatabase::connect()
{
    if (isConnected())
        return true;
    QByteArray dpb;
    // The block starts with a version byte; each entry after it is an item code, a length and that
    // many value bytes. The literal 1 after an item code is the length of its one-byte value.
    dpb.append(char(isc_dpb_version1));
    dpb.append(char(isc_dpb_force_write));
    dpb.append(char(1));
    dpb.append(char(m_forceWrite ? 1 : 0));
    addDpbString(dpb, isc_dpb_user_name, m_user.toUtf8());
    addDpbString(dpb, isc_dpb_password, m_password.toUtf8());
    addDpbString(dpb, isc_dpb_lc_ctype, m_charSet.toUtf8());
    dpb.append(char(isc_dpb_sql_dialect));
    dpb.append(char(1));
    dpb.append(char(m_dialect));
    const QByteArray path = m_fileName.toUtf8();
    isc_db_handle handle = 0;
    if (!attachInTime(
            [path, dpb](ISC_STATUS *st, isc_db_handle *db) {
                clearStaleErrno();
                return isc_attach_database(st, short(path.size()), path.constData(), db, short(dpb.size()),
                                           dpb.constData());
            },
            handle))
        return false;
    m_handle = handle;
    takeStopSignals();
    log(QStringLiteral("Connect ") + m_fileName + QStringLiteral(" as ") + m_user);
    trace(QStringLiteral("Connect ") + m_fileName);
    emit connected();
    return true;
}

void FbDatabase::disconnect()
{
    if (!isConnected())
        return;
    // Sent while the attachment still works, so listeners can still use the database.
    emit aboutToDisconnect();
    // The order matters: datasets may hold open cursors in the transactions, and the statements
    // and transactions need a live handle to be released.
    closeDataSets();
    rollbackTransactions();
    const auto statements = m_statements;
    for (FbStatement *s : statements)
        s->release();
    ISC_STATUS_ARRAY st;
    clearStaleErrno();
    isc_detach_database(st, &m_handle);
    m_handle = 0;
    log(QStringLiteral("Disconnect ") + m_fileName);
    trace(QStringLiteral("Disconnect ") + m_fileName);
    emit disconnected();
}

// An error with SQL code -901 ends here, neither logged nor handed on. Others are logged, then go
// to the error handler, or to the Qt warning output when none is set.
void FbDatabase::reportError(const FbErrorEvent &event)
{
    if (event.error.sqlCode == -901)
        return;
    log(QStringLiteral("Error: ") + event.error.message);
    if (m_errorHandler)
        m_errorHandler(event);
    else
        qWarning("database error: %s", qPrintable(event.error.message));
}

namespace {

struct SecretColumns
{
    QMutex lock;
    QSet<QString> names; // upper case
};

// Built at first use, so static initialisers in other source files can register columns whatever
// order they run in. The set is shared by all databases of the process.
SecretColumns &secretColumns()
{
    static SecretColumns s;
    return s;
}

} // namespace

// The constant true lets a registration serve as the initialiser of a static variable.
bool FbDatabase::addSecretColumn(const QString &column)
{
    SecretColumns &s = secretColumns();
    const QMutexLocker locker(&s.lock);
    s.names.insert(column.trimmed().toUpper());
    return true;
}

bool FbDatabase::isSecretParam(const QString &name)
{
    QString column = name.trimmed().toUpper();
    // Both prefixes are four characters long, so OLD_PIN and NEW_PIN are looked up as PIN. One
    // prefix at most is removed.
    if (column.startsWith(QLatin1String("OLD_")) || column.startsWith(QLatin1String("NEW_")))
        column = column.mid(4);
    SecretColumns &s = secretColumns();
    const QMutexLocker locker(&s.lock);
    // Both: a secret column may itself begin with one of the prefixes.
    return s.names.contains(column) || s.names.contains(name.trimmed().toUpper());
}

QString FbDatabase::shownParamValue(const QString &name, const QString &value)
{
    return isSecretParam(name) ? QStringLiteral("***") : value;
}

void FbDatabase::log(const QString &line)
{
    if (m_logger)
        m_logger->log(line);
}

void FbDatabase::trace(const QString &text)
{
    if (m_monitor)
        m_monitor->trace(text);
}

// Advances the generator by step and returns the new value: at 41 with step 1 it gives 42. Returns
// -1 for a malformed or unknown name or a failed query. A generator name cannot be a query
// parameter, so it is checked before it goes into the text. RDB$DATABASE holds one row, so GEN_ID
// runs once.
qint64 FbDatabase::genId(const QString &generator, int step)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identifier.match(generator).hasMatch() || !hasGenerator(generator))
        return -1;
    FbQuery q(this);
    q.setObjectName(QStringLiteral("GenId"));
    q.setTransaction(m_defaultUpdateTransaction ? m_defaultUpdateTransaction : m_defaultTransaction);
    q.setSql(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator.toUpper()).arg(step));
    if (!q.exec() || q.eof())
        return -1;
    return q.value(0).toLongLong();
}

// True when sql, which must take a NAME parameter, brings at least one row. The name is compared
// in upper case, as the engine stores unquoted names. A failed query also gives false.
bool FbDatabase::lookupName(const QString &sql, const QString &name)
{
    FbQuery q(this);
    q.setObjectName(QStringLiteral("SchemaLookup"));
    q.setTransaction(m_defaultTransaction ? m_defaultTransaction : m_defaultUpdateTransaction);
    q.setSql(sql);
    q.setParam(QStringLiteral("NAME"), name.toUpper());
    return q.exec() && !q.eof();
}

// RDB$RELATIONS lists views too, so a view's name also gives true.
bool FbDatabase::hasTable(const QString &name)
{
    return lookupName(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME"), name);
}

bool FbDatabase::hasGenerator(const QString &name)
{
    return lookupName(QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :NAME"), name);
}

QStringList FbDatabase::tableNames()
{
    QStringList names;
    FbQuery q(this);
    q.setObjectName(QStringLiteral("SchemaLookup"));
    q.setTransaction(m_defaultTransaction ? m_defaultTransaction : m_defaultUpdateTransaction);
    q.setSql(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                            "ORDER BY RDB$RELATION_NAME"));
    if (!q.exec())
        return names;
    // System table names come padded with blanks, hence the trim. User views are in the list as
    // well.
    for (; !q.eof(); q.next())
        names << q.value(0).toString().trimmed();
    return names;
}

void FbDatabase::rollbackTransactions()
{
    // A copy, so the loop holds even if a rollback changes the set of registered transactions.
    const auto transactions = m_transactions;
    for (FbTransaction *t : transactions) {
        if (t->isActive())
            t->rollback();
    }
}

void FbDatabase::closeDataSets()
{
    const auto sets = m_dataSets;
    // Discarding pending edits keeps a dataset from posting, or refusing to close over a failed
    // post, while the connection goes down.
    for (FbDataSet *d : sets)
        d->close(FbDataSet::DiscardPending);
}

// The order is that of a hash set, so callers must not rely on it.
QList<FbDataSet *> FbDatabase::dataSets() const
{
    return QList<FbDataSet *>(m_dataSets.begin(), m_dataSets.end());
}
