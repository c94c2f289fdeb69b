#pragma once

#include "platform/db/FbError.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class FbDataSet;
class FbSqlLogger;
class FbSqlMonitor;
class FbStatement;
class FbTransaction;

// One attachment to a local database file, opened by its path in embedded mode (no server process).
// Failed statements are handed to the error handler and reported to the caller as a false result.
class FbDatabase : public QObject
{
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const FbErrorEvent &)>;

    explicit FbDatabase(QObject *parent = nullptr);
    ~FbDatabase() override;

    // Firebird's client catches SIGINT and SIGTERM to shut its engine down, which leaves the program running
    // without its databases, or swallows them. With a handler set, each such signal calls the handler on
    // the main thread instead, from then on (before any database opens too); with an empty handler the
    // signals end the program at once.
    static void setStopSignalHandler(std::function<void()> handler);

    void setFileName(const QString &fileName) { m_fileName = fileName; }
    QString fileName() const { return m_fileName; }
    void setUser(const QString &user) { m_user = user; }
    QString user() const { return m_user; }
    void setPassword(const QString &password) { m_password = password; }
    // The character set of the connection; text crosses it as UTF-8.
    void setCharSet(const QString &charSet) { m_charSet = charSet; }
    QString charSet() const { return m_charSet; }
    void setForceWrite(bool on) { m_forceWrite = on; }
    bool forceWrite() const { return m_forceWrite; }
    int sqlDialect() const { return m_dialect; }

    // Creates the database file with the user, password, page size and default character set given, in SQL
    // dialect 1. The database is left disconnected. False with lastError() set when it cannot be created
    // (also within the connect time-out, as connect()).
    bool createDatabase(int pageSize, const QString &defaultCharSet);
    // Opens the file with the settings above. False with lastError() set on failure; the error handler is
    // not called, so the caller decides what the user sees. The engine waits on its lock files, which a hung
    // program may hold for ever: after the connect time-out the attempt is given up, and the error names the
    // process that holds them (so does an error because another engine instance has the file open).
    bool connect();
    void setConnectTimeout(int msecs) { m_connectTimeout = msecs; }
    int connectTimeout() const { return m_connectTimeout; }
    // Attempts given up that are still waiting in the engine; each detaches by itself once it gets through.
    static int abandonedConnects();
    void disconnect();
    bool isConnected() const { return m_handle != 0; }
    const FbError &lastError() const { return m_lastError; }

    FbTransaction *defaultTransaction() const { return m_defaultTransaction; }
    void setDefaultTransaction(FbTransaction *t) { m_defaultTransaction = t; }
    FbTransaction *defaultUpdateTransaction() const { return m_defaultUpdateTransaction; }
    void setDefaultUpdateTransaction(FbTransaction *t) { m_defaultUpdateTransaction = t; }

    // Columns whose values are secret (password digests and the like): the SQL log and the error report
    // write "***" for a parameter of that name, or of that name after "OLD_" or "NEW_", as the datasets'
    // statements name them. A window names its secret columns once for the whole program, at start
    // (a namespace-scope call in its source, as its registration in the window registry).
    static bool addSecretColumn(const QString &column);
    static bool isSecretParam(const QString &name);
    // The value as the log and the error report may show it.
    static QString shownParamValue(const QString &name, const QString &value);

    void setLogger(FbSqlLogger *logger) { m_logger = logger; }
    FbSqlLogger *logger() const { return m_logger; }
    void setMonitor(FbSqlMonitor *monitor) { m_monitor = monitor; }
    FbSqlMonitor *monitor() const { return m_monitor; }
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }
    // Drops SQL code -901 and passes every other error to the handler.
    void reportError(const FbErrorEvent &event);
    void log(const QString &line);
    void trace(const QString &text);

    // The next value of a generator (GEN_ID with the step given); -1 after a failure.
    qint64 genId(const QString &generator, int step = 1);
    bool hasTable(const QString &name);
    bool hasGenerator(const QString &name);
    QStringList tableNames();

    // Every active transaction rolled back; every open dataset closed, its pending edits dropped.
    void rollbackTransactions();
    void closeDataSets();
    QList<FbDataSet *> dataSets() const;

    // Book-keeping of the objects that live on this attachment.
    unsigned int *handle() { return &m_handle; }
    void registerTransaction(FbTransaction *t) { m_transactions.insert(t); }
    void unregisterTransaction(FbTransaction *t) { m_transactions.remove(t); }
    void registerStatement(FbStatement *s) { m_statements.insert(s); }
    void unregisterStatement(FbStatement *s) { m_statements.remove(s); }
    void registerDataSet(FbDataSet *d) { m_dataSets.insert(d); }
    void unregisterDataSet(FbDataSet *d) { m_dataSets.remove(d); }

signals:
    void aboutToDisconnect();
    void connected();
    void disconnected();

private:
    // Runs an attach (or a create) of the engine on a thread of its own and waits for it up to the connect
    // time-out; false with lastError() set when it failed or was given up (it then detaches by itself).
    bool attachInTime(const std::function<long(long *, unsigned int *)> &attach, unsigned int &handle);
    bool lookupName(const QString &sql, const QString &name);

    QString m_fileName;
    QString m_user = QStringLiteral("SYSDBA");
    QString m_password;
    QString m_charSet = QStringLiteral("UTF8");
    bool m_forceWrite = true;
    int m_dialect = 1;
    int m_connectTimeout = 20000;
    unsigned int m_handle = 0;
    FbError m_lastError;
    FbTransaction *m_defaultTransaction = nullptr;
    FbTransaction *m_defaultUpdateTransaction = nullptr;
    FbSqlLogger *m_logger = nullptr;
    FbSqlMonitor *m_monitor = nullptr;
    ErrorHandler m_errorHandler;
    QSet<FbTransaction *> m_transactions;
    QSet<FbStatement *> m_statements;
    QSet<FbDataSet *> m_dataSets;
};
