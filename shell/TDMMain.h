#pragma once

#include "platform/db/FbError.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class FbDatabase;
class FbDataSet;
class FbQuery;
class FbScripter;
class FbSqlLogger;
class FbSqlMonitor;
class FbTransaction;
class SyntaxManager;
class TFErrorReport;

// The data module: the shop's local database connection, its two transactions and the queries every
// window shares, the script runner, the SQL log and monitor, and the database error event.
class TDMMain : public QObject
{
    Q_OBJECT
public:
    explicit TDMMain(QObject *parent = nullptr);
    ~TDMMain() override;

    FbDatabase *FIBDatabase;
    FbTransaction *FIBTransaction;       // read committed, read only, no wait
    FbTransaction *FIBTransactionUpDate; // repeatable read
    FbQuery *QSelect;                    // on the read transaction, which they start themselves
    FbQuery *QSelectSub;
    FbQuery *QUpdate; // on the update transaction: the caller starts and commits it
    FbQuery *QUpdateSub;
    FbQuery *QUpdateFile;
    FbQuery *QAutoCommit; // starts the update transaction and commits after each statement
    FbDataSet *FDSTemp;
    FbScripter *FIBScripter;
    FbSqlLogger *FIBSQLLogger;
    FbSqlMonitor *FIBSQLMonitor;
    // The script editors' lexicon file and key map text, loaded at each shop's start.
    QString SyntaxManagerFile;
    // The lexers of every syntax memo, read from SyntaxManagerFile.
    ::SyntaxManager *SyntaxManager;
    QString SyntKeyMappingText;

    // The window that shows database errors; the program sets it once the window exists.
    void setErrorReport(TFErrorReport *report) { m_errorReport = report; }
    TFErrorReport *errorReport() const { return m_errorReport; }

    void FibErrorHandlerFIBErrorEvent(const FbErrorEvent &event);
    void FIBSQLMonitorSQL(const QString &text, const QDateTime &time);

    // The first column of the first row of a select, as text; empty when there is no row.
    QString SingleValue(const QString &sql, const QVariantMap &params = {});
    // The next value of a generator; -1 when it does not exist.
    qint64 GenId(const QString &generator, int step = 1);

    // The database error report's text for one error, line by line.
    static QStringList ErrorReportLines(const FbErrorEvent &event);

    // Creates the shop's database file and fills it from the schema script. The file is built under a
    // temporary name and takes its real name only when the whole script ran, so a failure never leaves a
    // half-built database that a later start would take for a complete one. The database is left
    // disconnected. False when the file cannot be created or the script fails.
    enum CreateResult { Created, CannotCreate, ScriptFailed };
    CreateResult CreateShopDatabase(const QString &fileName, const QString &password, int pageSize,
                                    const QString &charSet, const QString &scriptFile,
                                    const std::function<void(int, int)> &progress = {});
    // Connects FIBDatabase to the file; false when it cannot be opened.
    bool ConnectShopDatabase(const QString &fileName, const QString &password, bool forceWrite, const QString &charSet);
    // Set once the user chose to end the program from the error report; errors after that are dropped.
    bool terminating() const { return m_terminating; }
    void setTerminating() { m_terminating = true; }

private:
    TFErrorReport *m_errorReport = nullptr;
    bool m_terminating = false;
};

// The one data module of the program.
extern TDMMain *DMMain;
