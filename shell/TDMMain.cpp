/*
 * Owns the shop's database connection and the transactions, queries and loggers that the rest of
 * the program shares. Reads run in FIBTransaction and changes in FIBTransactionUpDate, and
 * database errors and monitored SQL come back through handlers into the error report window. The
 * database object lives as long as this one and is only pointed at another file when a shop is
 * created or opened. Creating a shop leaves it disconnected, so ConnectShopDatabase has to follow.
 */
#include "shell/TDMMain.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbScripter.h"
#include "platform/db/FbSqlLogger.h"
#include "platform/db/FbSqlMonitor.h"
#include "platform/db/FbTransaction.h"
#include "platform/editor/SyntaxManager.h"
#include "shell/TFErrorReport.h"

#include <QFile>
#include <QLocale>

TDMMain *DMMain = nullptr;

namespace {

const QString kUser = QStringLiteral("KSHOP");

// The owner's FIBDatabase must exist already, as the query is built on it.
FbQuery *makeQuery(TDMMain *owner, const char *name, FbTransaction *transaction)
{
    auto *q = new FbQuery(owner->FIBDatabase, owner);
    q->setObjectName(QString::fromLatin1(name));
    q->setTransaction(transaction);
    return q;
}

} // namespace

TDMMain::TDMMain(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMMain"));
    // Created first because the objects below are built on it. The destructor deletes in reverse
    // order, so it also goes last.
    FIBDatabase = new FbDatabase(this);
    FIBDatabase->setObjectName(QStringLiteral("FIBDatabase"));
    FIBDatabase->setUser(kUser);
    // ReadCommitted lets the long-lived read side see what others, the update transaction
    // included, have committed since it started. The update side keeps one steady view for the
    // length of its transaction.
    FIBTransaction = new FbTransaction(FIBDatabase, FbTransaction::ReadCommitted, this);
    FIBTransaction->setObjectName(QStringLiteral("FIBTransaction"));
    FIBTransactionUpDate = new FbTransaction(FIBDatabase, FbTransaction::RepeatableRead, this);
    FIBTransactionUpDate->setObjectName(QStringLiteral("FIBTransactionUpDate"));
    FIBDatabase->setDefaultTransaction(FIBTransaction);
    FIBDatabase->setDefaultUpdateTransaction(FIBTransactionUpDate);

    FIBSQLLogger = new FbSqlLogger(this);
    FIBSQLLogger->setObjectName(QStringLiteral("FIBSQLLogger"));
    FIBDatabase->setLogger(FIBSQLLogger);
    FIBSQLMonitor = new FbSqlMonitor(this);
    // The member has the same name as its class, so the type needs the leading "::".
    SyntaxManager = new ::SyntaxManager(this);
    FIBSQLMonitor->setObjectName(QStringLiteral("FIBSQLMonitor"));
    // The handlers capture this, which is sound because the monitor and the database are children
    // and do not outlive it.
    FIBSQLMonitor->setHandler([this](const QString &text, const QDateTime &time) { FIBSQLMonitorSQL(text, time); });
    FIBDatabase->setMonitor(FIBSQLMonitor);
    FIBDatabase->setErrorHandler([this](const FbErrorEvent &e) { FibErrorHandlerFIBErrorEvent(e); });

    QSelect = makeQuery(this, "QSelect", FIBTransaction);
    QSelectSub = makeQuery(this, "QSelectSub", FIBTransaction);
    QUpdate = makeQuery(this, "QUpdate", FIBTransactionUpDate);
    QUpdateSub = makeQuery(this, "QUpdateSub", FIBTransactionUpDate);
    QUpdateFile = makeQuery(this, "QUpdateFile", FIBTransactionUpDate);
    QAutoCommit = makeQuery(this, "QAutoCommit", FIBTransactionUpDate);
    // The one shared query that commits by itself; work that must succeed or fail as a whole
    // belongs in the other update queries.
    QAutoCommit->setAutoCommit(true);
    FDSTemp = new FbDataSet(FIBDatabase, this);
    FDSTemp->setObjectName(QStringLiteral("FDSTemp"));
    // Reads and writes of this dataset go through different transactions, like those of the
    // queries.
    FDSTemp->setTransaction(FIBTransaction);
    FDSTemp->setUpdateTransaction(FIBTransactionUpDate);
    FIBScripter = new FbScripter(FIBDatabase, this);
    FIBScripter->setObjectName(QStringLiteral("FIBScripter"));
    FIBScripter->setTransaction(FIBTransactionUpDate);
}

TDMMain::~TDMMain()
{
    // The connection is closed while the queries and transactions that belong to it still exist.
    FIBDatabase->disconnect();
    // Queries, datasets and transactions unregister from the database as they go, so they go first: the
    // children in the reverse order of their creation.
    const QObjectList owned = children();
    // The loop runs over a copy of the list, since each deleted child takes itself out of
    // children().
    for (auto it = owned.crbegin(); it != owned.crend(); ++it)
        delete *it;
    // Only cleared when it points here, so a second instance can go without taking the global one
    // away.
    if (DMMain == this)
        DMMain = nullptr;
}

QStringList TDMMain::ErrorReportLines(const FbErrorEvent &event)
{
    const FbError &e = event.error;
    QStringList lines;
    lines << QString() << QStringLiteral("===== ErrorHandler FIBErrorEvent =====");
    lines << QStringLiteral("Sender.ClassName = ") + event.senderClassName;
    lines << QStringLiteral("Sender.Name = ") + event.senderName;
    // The owner's line appears only for a query whose owner is known; the SQL and its parameters
    // further down appear for each query.
    if (event.senderIsQuery && event.ownerKnown)
        lines << QStringLiteral("Owner.Name = ") + event.ownerName;
    if (event.senderIsStoredProc)
        lines << QStringLiteral("Sender.StoredProcName = ") + event.storedProcName;
    lines << QStringLiteral("ConstraintName = ") + e.constraintName;
    lines << QStringLiteral("ExceptionNumber = ") + QString::number(e.exceptionNumber);
    lines << QStringLiteral("Lasterror = ") + fbErrorKindName(e.kind);
    lines << QStringLiteral("SQLCode = ") + QString::number(e.sqlCode);
    lines << QStringLiteral("IBErrorCode = ") + QString::number(e.ibErrorCode);
    lines << QStringLiteral("Message = ") + e.message;
    lines << QStringLiteral("IBMessage = ") + e.ibMessage;
    lines << QStringLiteral("SQLMessage = ") + e.sqlMessage;
    lines << QStringLiteral("KindIBError = ") + fbErrorKindName(e.kind);
    if (event.senderIsQuery) {
        lines << QString() << QStringLiteral("SQL Query = ") + event.sql;
        for (const auto &[name, value] : event.params) {
            // Null is tested first, so that it reads as NULL and not as an empty text in quotes.
            if (value.isNull()) {
                lines << name + QStringLiteral(" : NULL");
                continue;
            }
            // Byte arrays would convert to text as well, so they are ruled out by type and shown
            // as "Some data". Text goes through shownParamValue, which gets the parameter's name
            // too and decides what is shown.
            const bool hasText = value.canConvert<QString>() && value.typeId() != QMetaType::QByteArray;
            lines << name + QStringLiteral(" : ") +
                         (hasText ? QLatin1Char('"') + FbDatabase::shownParamValue(name, value.toString()) +
                                        QLatin1Char('"')
                                  : QStringLiteral("Some data"));
        }
    }
    return lines;
}

void TDMMain::FibErrorHandlerFIBErrorEvent(const FbErrorEvent &event)
{
    // Errors with this code, and those that arrive once the program is closing, are dropped
    // without a trace in the log or the window.
    if (event.error.sqlCode == -901 || m_terminating)
        return;
    // Before the report window is set, errors go to the log, so a failure during start is still
    // recorded.
    if (!m_errorReport) {
        qWarning("%s", qPrintable(ErrorReportLines(event).join(QLatin1Char('\n'))));
        return;
    }
    // An error can arrive while the window is open, since it is modal and events still run. It is
    // then added to the text on show, and no second modal call is made; otherwise the old text is
    // cleared first.
    const bool showing = m_errorReport->isShowing();
    if (!showing)
        m_errorReport->clearError();
    m_errorReport->appendError(ErrorReportLines(event));
    if (!showing)
        m_errorReport->showModal();
}

void TDMMain::FIBSQLMonitorSQL(const QString &text, const QDateTime &time)
{
    // SQL is kept only for the report window, so without one it is discarded.
    if (!m_errorReport)
        return;
    const QLocale locale; // the program's language, as every window's dates
    m_errorReport->appendSql({locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                  locale.toString(time.time(), QLocale::LongFormat),
                              QString(24, QLatin1Char('-')), text, QString(64, QLatin1Char('=')), QString()});
}

QString TDMMain::SingleValue(const QString &sql, const QVariantMap &params)
{
    // A query of its own leaves the shared ones alone, so this can be called while a loop is
    // reading from QSelect.
    FbQuery q(FIBDatabase, this);
    q.setObjectName(QStringLiteral("QSingleValue"));
    q.setTransaction(FIBTransaction);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    // An error, no row and a null value all give an empty string; a caller that must tell them
    // apart needs another way.
    if (!q.exec() || q.eof() || q.fieldCount() == 0)
        return QString();
    return q.value(0).toString();
}

qint64 TDMMain::GenId(const QString &generator, int step)
{
    // A step of 0 gives the current value without using up a number.
    return FIBDatabase->genId(generator, step);
}

TDMMain::CreateResult TDMMain::CreateShopDatabase(const QString &fileName, const QString &password, int pageSize,
                                                  const QString &charSet, const QString &scriptFile,
                                                  const std::function<void(int, int)> &progress)
{
    // The database is built under a temporary name, so a half-built one never stands under the
    // real name. For "shop.fdb" the work happens in "shop.fdb.new".
    const QString building = fileName + QStringLiteral(".new");
    FIBDatabase->disconnect();
    // A file left by an interrupted build would be in the way of the new one.
    QFile::remove(building);
    FIBDatabase->setFileName(building);
    FIBDatabase->setUser(kUser);
    FIBDatabase->setPassword(password);
    FIBDatabase->setCharSet(charSet);
    FIBDatabase->setForceWrite(false); // written once and closed; forced writes only slow the build down
    if (!FIBDatabase->createDatabase(pageSize, charSet) || !FIBDatabase->connect()) {
        QFile::remove(building);
        // The real name is put back on failure too, so the object does not keep pointing at a
        // deleted file.
        FIBDatabase->setFileName(fileName);
        return CannotCreate;
    }
    bool ok = FIBScripter->loadFromFile(scriptFile);
    if (ok) {
        FIBScripter->setTerminator(QStringLiteral(";"));
        // The callback is the caller's and may refer to its local variables, so it is dropped as
        // soon as the script ends.
        FIBScripter->progress = progress;
        ok = FIBScripter->run();
        FIBScripter->progress = nullptr;
    }
    // The file must be closed before it can be removed or renamed below.
    FIBDatabase->disconnect();
    FIBDatabase->setFileName(fileName);
    if (!ok) {
        QFile::remove(building);
        return ScriptFailed;
    }
    // QFile::rename does not overwrite, so an existing file has to go first. It is touched only
    // after the script has run to its end.
    QFile::remove(fileName);
    if (!QFile::rename(building, fileName)) {
        QFile::remove(building);
        return CannotCreate;
    }
    return Created;
}

bool TDMMain::ConnectShopDatabase(const QString &fileName, const QString &password, bool forceWrite,
                                  const QString &charSet)
{
    // Closes the shop open so far before the settings change. All of them are set again each time,
    // because CreateShopDatabase leaves forced writes off and its own password and character set
    // in place.
    FIBDatabase->disconnect();
    FIBDatabase->setFileName(fileName);
    FIBDatabase->setUser(kUser);
    FIBDatabase->setPassword(password);
    FIBDatabase->setForceWrite(forceWrite);
    FIBDatabase->setCharSet(charSet);
    // On failure the database stays disconnected but keeps the new settings.
    return FIBDatabase->connect();
}
