/*
 * Tests the database module together with its error report window, on Firebird databases made in a
 * temporary folder. Every test starts with a new module and report wired to each other; a failing
 * statement travels from the query through the module's error handler into the report. Modal
 * dialogs go through ModalLayer, where a test pushes its answer before it causes the error,
 * because the answer runs inside the failing call. The last test builds the full schema and
 * prepares or runs the SQL of many windows and helpers against it, collecting failures in one list
 * instead of showing the report.
 */
#include "TestSupport.h"

#include "catalogue/pickers/GoodsCache.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "orders/editor/TFOrderManagerNew.h"
#include "catalogue/store/TFRemoveStore.h"
#include "catalogue/store/TFStoreComment.h"
#include "exchange/windows/TFOutsidePage.h"
#include "catalogue/CatalogueCopies.h"
#include "catalogue/info/TFInfoManager.h"
#include "catalogue/topics/TFTopic.h"
#include "catalogue/topics/TopicRights.h"
#include "catalogue/keys/TFKeyValue.h"
#include "catalogue/references/TFCurrency.h"
#include "catalogue/references/TFProvider.h"
#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/editor/TFUserFrameStore.h"
#include "catalogue/frame/dialogs/TFUserFrameCopy.h"
#include "catalogue/frame/dialogs/TFUserFrameStoreSelect.h"
#include "exchange/windows/TFOutsideRight.h"
#include "orders/OrderCache.h"
#include "orders/TFOrderManager.h"
#include "orders/clients/TFClientManager.h"
#include "orders/TFReport.h"
#include "orders/clientrules/TFClientRules.h"
#include "orders/clientrules/TFClientRulesFieldEdit.h"
#include "orders/options/TFOrderOption.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbSqlLogger.h"
#include "platform/db/FbSqlMonitor.h"
#include "platform/db/FbStatement.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "prices/TFDiscount.h"
#include "prices/TFParam.h"
#include "prices/manager/TFPriceManager.h"
#include "prices/manager/TFPriceManagerParam.h"
#include "prices/control/TFControlStore.h"
#include "shell/FileStore.h"
#include "shell/GridRoutines.h"
#include "shell/ProgramPaths.h"
#include "shell/ReportRun.h"
#include "shell/TDMMain.h"
#include "shell/TFErrorReport.h"
#include "shell/TextRoutines.h"
#include "shell/TreeRoutines.h"
#include "shell/windows/TFUserKey.h"
#include "exchange/windows/TFUserRight.h"
#include "exchange/windows/TFUserRightUser.h"
#include "scripts/sql/ServerLookups.h"
#include "scripts/ScriptsTreeFill.h"
#include "scripts/ScriptsTreeStore.h"
#include "scripts/TFScripts.h"
#include "scripts/doc/TFScriptsDoc.h"

#include <QFile>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each one. The helpers sit in the plain private section so that they are not taken for
// tests.
class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reportLinesForAQuery();
    void kindNames_data();
    void kindNames();
    void errorShowsReportAndLaterErrorsAppend();
    void minus901IsDropped();
    void onlyTheButtonsCloseTheReport();
    void terminateClosesTheDatabase();
    void monitorKeepsAtMostTenThousandLines();
    void sharedQueriesAndTheirTransactions();
    void newDatabaseFromInstallScript();
    void brokenScriptLeavesNoDatabase();
    void unwritableFolderCannotCreate();
    void routinesRunOnTheSchema();

private:
    bool openShop();
    // Looks the button up by object name. An unknown name gives null, and the callers click the
    // result without checking, so the names must match the report's own.
    QPushButton *button(const char *name) { return m_report->findChild<QPushButton *>(QString::fromLatin1(name)); }

    // Members are destroyed in reverse order, so the folder outlives the module whose database
    // file lies in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDMMain> m_dm;
    std::unique_ptr<TFErrorReport> m_report;
};

// Builds a new folder, module and report for every test, so no text, connection or transaction
// carries over from the one before.
void TestDataModule::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_dm = std::make_unique<TDMMain>();
    // The global has to follow the new module, as the one it named during the previous test has
    // been destroyed.
    DMMain = m_dm.get();
    m_report = std::make_unique<TFErrorReport>();
    m_dm->setErrorReport(m_report.get());
    // The pushed answers and the list of shown dialogs are static and outlive a test. Without
    // clearing them, an answer left by a failed test would be used up by the next one.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    ModalLayer::setAnswering(true);
}

// Runs after a failed test as well. The report is detached before it is destroyed, so the module
// holds no pointer to a dead window while it shuts down.
void TestDataModule::cleanup()
{
    ModalLayer::setAnswering(false);
    m_dm->setErrorReport(nullptr);
    m_report.reset();
    m_dm.reset();
}

// Makes a database with the single table T and connects to it. The primary key on ID matters: a
// test inserts the same ID twice to provoke a unique violation.
bool TestDataModule::openShop()
{
    const QString file = m_dir->filePath(QStringLiteral("DATABASE.FDB"));
    const QString script = m_dir->filePath(QStringLiteral("schema.sql"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));");
    // The script is read back by name, so the buffered text has to be on disk before the database
    // is created.
    f.close();
    // The && connects just when creation returned Created; a failure in either step makes the
    // whole helper return false.
    return m_dm->CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"), script) ==
               TDMMain::Created &&
           m_dm->ConnectShopDatabase(file, QStringLiteral("QUILT"), true, QStringLiteral("UTF8"));
}

// Fills an error event by hand and compares the exact lines made from it. ErrorReportLines is
// static, so no database or failing query is needed.
void TestDataModule::reportLinesForAQuery()
{
    FbErrorEvent ev;
    ev.senderClassName = QStringLiteral("FbQuery");
    ev.senderName = QStringLiteral("QUpdate");
    ev.senderIsQuery = true;
    ev.ownerKnown = true;
    ev.ownerName = QStringLiteral("DMMain");
    ev.sql = QStringLiteral("UPDATE T SET NAME = :NAME WHERE ID = :ID");
    // One parameter for each way a value is printed: a null becomes NULL, 7 becomes a quoted "7",
    // and a byte array becomes the words Some data instead of its bytes.
    ev.params = {{QStringLiteral("NAME"), QVariant()},
                 {QStringLiteral("ID"), 7},
                 {QStringLiteral("DATA"), QByteArray("\x01\x02")}};
    ev.error.kind = keLostConnect;
    ev.error.sqlCode = -902;
    ev.error.ibErrorCode = 335544721;
    ev.error.message = QStringLiteral("m");
    ev.error.ibMessage = QStringLiteral("ib");
    ev.error.sqlMessage = QStringLiteral("sql");
    // ConstraintName and ExceptionNumber were not set above, so their lines show the event's
    // defaults, an empty text and 0. The kind is printed twice, as Lasterror and as KindIBError.
    const QStringList expected = {QString(),
                                  QStringLiteral("===== ErrorHandler FIBErrorEvent ====="),
                                  QStringLiteral("Sender.ClassName = FbQuery"),
                                  QStringLiteral("Sender.Name = QUpdate"),
                                  QStringLiteral("Owner.Name = DMMain"),
                                  QStringLiteral("ConstraintName = "),
                                  QStringLiteral("ExceptionNumber = 0"),
                                  QStringLiteral("Lasterror = keLostConnect"),
                                  QStringLiteral("SQLCode = -902"),
                                  QStringLiteral("IBErrorCode = 335544721"),
                                  QStringLiteral("Message = m"),
                                  QStringLiteral("IBMessage = ib"),
                                  QStringLiteral("SQLMessage = sql"),
                                  QStringLiteral("KindIBError = keLostConnect"),
                                  QString(),
                                  QStringLiteral("SQL Query = UPDATE T SET NAME = :NAME WHERE ID = :ID"),
                                  QStringLiteral("NAME : NULL"),
                                  QStringLiteral("ID : \"7\""),
                                  QStringLiteral("DATA : Some data")};
    QCOMPARE(TDMMain::ErrorReportLines(ev), expected);

    // A statement-less sender has no owner or SQL lines.
    ev.senderIsQuery = false;
    const QStringList plain = TDMMain::ErrorReportLines(ev);
    // The full report has 19 lines. Without the owner line, the blank line before the SQL, the SQL
    // line and the three parameters, 19 - 1 - 1 - 1 - 3 = 13 remain.
    QCOMPARE(plain.size(), 13);
    QVERIFY(!plain.join(QLatin1Char('\n')).contains(QStringLiteral("Owner.Name")));
}

// Supplies ten rows for kindNames(): the eight known kinds and one number past each end of their
// range.
void TestDataModule::kindNames_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    // The position in this array is the number of the kind, so the order must match the enum's
    // values: index 3 has to be keLostConnect.
    const char *names[] = {"keNoError",  "keException", "keForeignKey",      "keLostConnect",
                           "keSecurity", "keCheck",     "keUniqueViolation", "keOther"};
    for (int k = 0; k < 8; ++k)
        QTest::newRow(names[k]) << k << QString::fromLatin1(names[k]);
    // Known kinds run from 0 to 7, so 8 and -1 are the nearest values outside and must give the
    // fallback name instead of reading past a table.
    QTest::newRow("beyond") << 8 << "Undefined";
    QTest::newRow("negative") << -1 << "Undefined";
}

// Runs once per data row. The names and types fetched here must match the columns added in
// kindNames_data().
void TestDataModule::kindNames()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QCOMPARE(fbErrorKindName(kind), name);
}

// Follows a real unique violation from the failing exec() to the report, raises a second error
// while the report is open, then checks that a later error starts with an empty text.
void TestDataModule::errorShowsReportAndLaterErrorsAppend()
{
    // Set before the database is opened, because the last check expects the INSERT in the report's
    // log tab.
    m_dm->FIBSQLLogger->setFileName(m_dir->filePath(QStringLiteral("LocalDB.log")));
    QVERIFY(openShop());
    FbQuery *q = m_dm->QAutoCommit;
    q->setSql(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)"));
    q->setParam(QStringLiteral("ID"), 1);
    q->setParam(QStringLiteral("NAME"), QStringLiteral("one"));
    QVERIFY(q->exec());

    QString firstText;
    // This function does not run here but inside the failing exec() further down, when the report
    // opens. It captures by reference, so firstText is filled by the time that exec() returns.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        // A second error while the report shows goes below the first and opens no second report.
        FbQuery other(m_dm->FIBDatabase);
        other.setObjectName(QStringLiteral("QOther"));
        other.setSql(QStringLiteral("SELECT NOPE FROM T"));
        // T has no column NOPE, so this fails. The result is ignored because what counts is the
        // error event it sends while the first report is still open.
        other.exec();
        // The text is taken before the click, as choosing Ignore lets the next error replace it.
        firstText = m_report->MError()->toPlainText();
        button("BIgnore")->click();
        return d->result();
    });
    // The query still holds its parameters from the first run, so ID 1 is inserted again and
    // breaks the primary key.
    QVERIFY(!q->exec()); // the same id again
    // Two errors but one dialog name: the nested error found the report open and added to its
    // text.
    QCOMPARE(ModalLayer::shownDialogs(), QStringList{QStringLiteral("FErrorReport")});
    QCOMPARE(firstText.count(QStringLiteral("===== ErrorHandler FIBErrorEvent =====")), 2);
    QVERIFY(firstText.contains(QStringLiteral("KindIBError = keUniqueViolation")));
    QVERIFY(firstText.contains(QStringLiteral("Sender.Name = QAutoCommit")));
    QVERIFY(firstText.contains(QStringLiteral("Owner.Name = DMMain")));
    QVERIFY(firstText.contains(QStringLiteral("ID : \"1\"")));
    // The nested error was raised later, so its sender must stand further down in the text.
    QVERIFY(firstText.indexOf(QStringLiteral("QAutoCommit")) < firstText.indexOf(QStringLiteral("QOther")));
    QVERIFY(!m_report->isShowing());
    QCOMPARE(m_report->result(), int(TFErrorReport::Ignore));

    // After Ignore the next error starts a fresh text.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        button("BIgnore")->click();
        return d->result();
    });
    // The parameters are still unchanged, so the same violation occurs a third time and uses the
    // second pushed answer.
    QVERIFY(!q->exec());
    // Had the old text been kept, the count would be 3: two entries from the first showing and
    // this one.
    QCOMPARE(m_report->MError()->toPlainText().count(QStringLiteral("===== ErrorHandler")), 1);
    // The command log tab showed the SQL log file, up to the failed statement.
    QVERIFY(m_report->MLog()->toPlainText().contains(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (?, ?)")));
    // Takes the logger off the file in the temporary folder before that folder is removed.
    m_dm->FIBSQLLogger->setFileName(QString());
}

// Checks the dropped code in two ways: an event handed straight to the handler, and a real query
// that fails because openShop() was not called.
void TestDataModule::minus901IsDropped()
{
    FbErrorEvent ev;
    ev.error.sqlCode = -901;
    ev.error.kind = keOther;
    m_dm->FibErrorHandlerFIBErrorEvent(ev);
    // A statement on a closed connection fails with -901 and shows nothing either.
    FbQuery q(m_dm->FIBDatabase);
    // RDB$DATABASE is Firebird's own one-row system table, so the statement itself is valid and
    // the missing connection is what makes it fail.
    q.setSql(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    QVERIFY(!q.exec());
    QVERIFY(ModalLayer::shownDialogs().isEmpty());
    QVERIFY(m_report->MError()->toPlainText().isEmpty());
}

// close() and Escape would both hide an ordinary dialog; here the report must stay visible until a
// button has been clicked.
void TestDataModule::onlyTheButtonsCloseTheReport()
{
    m_report->show();
    // The key press below needs a window that is really on screen, so the test waits for it to be
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_report.get()));
    m_report->close();
    QVERIFY(m_report->isVisible());
    QTest::keyClick(m_report.get(), Qt::Key_Escape);
    QVERIFY(m_report->isVisible());
    button("BIgnore")->click();
    QVERIFY(!m_report->isVisible());
}

// Checks that Terminate closes open datasets and the connection, calls the exit hook and hides the
// report, and that errors arriving afterwards are ignored.
void TestDataModule::terminateClosesTheDatabase()
{
    QVERIFY(openShop());
    // An open dataset is the harder case, as it has to be closed together with the database.
    FbDataSet ds(m_dm->FIBDatabase);
    ds.setSelectSql(QStringLiteral("SELECT * FROM T"));
    QVERIFY(ds.open());
    bool ended = false;
    // Replaces the real program exit, which would end the test process, with a flag.
    m_report->terminateProgram = [&]() { ended = true; };
    m_report->show();
    button("BTerminate")->click();
    QVERIFY(ended);
    QVERIFY(!ds.isActive());
    QVERIFY(!m_dm->FIBDatabase->isConnected());
    QVERIFY(!m_report->isVisible());
    // Errors after the choice to end are not reported again.
    FbErrorEvent ev;
    // The code must differ from -901, which is dropped in any case and would prove nothing here.
    // The report was opened with show(), so the list of modal dialogs is still empty.
    ev.error.sqlCode = -104;
    m_dm->FibErrorHandlerFIBErrorEvent(ev);
    QVERIFY(ModalLayer::shownDialogs().isEmpty());
}

// The limit is checked before an entry is added: a text of up to 10000 lines gets the new entry, a
// longer one is emptied first. The text can therefore pass the limit by one entry.
void TestDataModule::monitorKeepsAtMostTenThousandLines()
{
    const QDateTime t(QDate(2026, 12, 21), QTime(10, 0));
    QStringList filler;
    for (int i = 0; i < 10000; ++i)
        filler << QString::number(i);
    m_report->appendSql(filler);
    // Calls the handler directly, so it works although the monitor object is still switched off.
    m_dm->FIBSQLMonitorSQL(QStringLiteral("SELECT 1"), t);
    // One entry takes five lines, so 10000 + 5 = 10005.
    QCOMPARE(m_report->MSQL()->document()->blockCount(), 10005); // at 10000 the entry is appended

    m_report->MSQL()->clear();
    // Now there are 10001 lines, one above the limit.
    filler << QStringLiteral("one more");
    m_report->appendSql(filler);
    m_dm->FIBSQLMonitorSQL(QStringLiteral("SELECT 2"), t);
    const QStringList lines = m_report->MSQL()->toPlainText().split(QLatin1Char('\n'));
    // The old lines are gone and the five of the new entry are left. The first is not compared;
    // the rest are a dashed line, the SQL, a double line and an empty line.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[1], QString(24, QLatin1Char('-')));
    QCOMPARE(lines[2], QStringLiteral("SELECT 2"));
    QCOMPARE(lines[3], QString(64, QLatin1Char('=')));
    QCOMPARE(lines[4], QString());

    // The monitor is off until switched on; then every statement is traced.
    QVERIFY(!m_dm->FIBSQLMonitor->isActive());
    QVERIFY(openShop());
    // Emptied so that the text found below can come from nothing but the traced statement.
    m_report->MSQL()->clear();
    m_dm->FIBSQLMonitor->setActive(true);
    m_dm->QSelect->setSql(QStringLiteral("SELECT COUNT(*) FROM T"));
    QVERIFY(m_dm->QSelect->exec());
    QVERIFY(m_report->MSQL()->toPlainText().contains(QStringLiteral("SELECT COUNT(*) FROM T")));
}

// Shows who commits: QUpdate works in a transaction that the caller starts and commits, while
// QAutoCommit leaves its row committed by itself.
void TestDataModule::sharedQueriesAndTheirTransactions()
{
    QVERIFY(openShop());
    QVERIFY(m_dm->FIBTransactionUpDate->start());
    m_dm->QUpdate->setSql(QStringLiteral("INSERT INTO T (ID) VALUES (5)"));
    QVERIFY(m_dm->QUpdate->exec());
    QVERIFY(m_dm->FIBTransactionUpDate->isActive()); // the caller commits
    // SingleValue reads in another transaction, so the uncommitted row 5 is not counted yet.
    // Values come back as text, hence "0".
    QCOMPARE(m_dm->SingleValue(QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("0"));
    QVERIFY(m_dm->FIBTransactionUpDate->commit());
    m_dm->FIBTransaction->commit(); // a read-committed reader sees it either way
    QCOMPARE(m_dm->SingleValue(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = :ID"), {{"ID", 5}}),
             QStringLiteral("1"));

    m_dm->QAutoCommit->setSql(QStringLiteral("INSERT INTO T (ID) VALUES (6)"));
    QVERIFY(m_dm->QAutoCommit->exec());
    QVERIFY(!m_dm->FIBTransactionUpDate->isActive());
    // Row 5 from QUpdate and row 6 from QAutoCommit.
    QCOMPARE(m_dm->SingleValue(QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("2"));
    // A select without a matching row gives an empty string and raises no error.
    QCOMPARE(m_dm->SingleValue(QStringLiteral("SELECT ID FROM T WHERE ID = 99")), QString());
}

// Runs the installed schema script from the program folder, checks that progress was reported, and
// connects to the result.
void TestDataModule::newDatabaseFromInstallScript()
{
    const QString file = m_dir->filePath(QStringLiteral("DATABASE.FDB"));
    int calls = 0;
    const auto r = m_dm->CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                                            ProgramPaths::programFolder() + QStringLiteral("Install.sql"),
                                            [&](int, int) { ++calls; });
    QCOMPARE(r, TDMMain::Created);
    QVERIFY(calls > 0);
    QVERIFY(QFile::exists(file));
    // Nothing with the .new ending may stay beside the finished database.
    QVERIFY(!QFile::exists(file + QStringLiteral(".new")));
    QVERIFY(m_dm->ConnectShopDatabase(file, QStringLiteral("QUILT"), true, QStringLiteral("UTF8")));
    // The table comes from the script, so finding it shows that the script ran and not just that
    // an empty file was made.
    QVERIFY(m_dm->FIBDatabase->hasTable(QStringLiteral("SUB_TREE")));
    QVERIFY(ModalLayer::shownDialogs().isEmpty());
}

// A script that fails halfway must leave no file behind, or a half-built database could pass for a
// finished one at the next start.
void TestDataModule::brokenScriptLeavesNoDatabase()
{
    const QString file = m_dir->filePath(QStringLiteral("DATABASE.FDB"));
    const QString script = m_dir->filePath(QStringLiteral("broken.sql"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The first statement is valid and the second names an unknown type, so the failure comes
    // after part of the schema has been made.
    f.write("CREATE TABLE A (X INTEGER);\nCREATE TABLE B (X NOTATYPE);\nCREATE TABLE C (X INTEGER);\n");
    f.close();
    // The SQL error opens the report from within CreateShopDatabase, so the answer has to be
    // waiting before that call.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        button("BIgnore")->click();
        return d->result();
    });
    QCOMPARE(m_dm->CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"), script),
             TDMMain::ScriptFailed);
    // Ignore leaves the text in place until the next error, so it can still be read after the
    // dialog has closed.
    QVERIFY(m_report->MError()->toPlainText().contains(QStringLiteral("NOTATYPE")));
    QVERIFY(!QFile::exists(file));
    QVERIFY(!QFile::exists(file + QStringLiteral(".new")));
    QVERIFY(!m_dm->FIBDatabase->isConnected());
}

// Failures before any script runs are told through the return value, without a report: first a
// folder that does not exist, then a malformed character set in a folder that does.
void TestDataModule::unwritableFolderCannotCreate()
{
    const QString file = m_dir->filePath(QStringLiteral("no/such/folder/DATABASE.FDB"));
    QCOMPARE(m_dm->CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                                      ProgramPaths::programFolder() + QStringLiteral("Install.sql")),
             TDMMain::CannotCreate);
    QVERIFY(!m_dm->ConnectShopDatabase(file, QStringLiteral("QUILT"), true, QStringLiteral("UTF8")));
    // A failed connection leaves its reason in lastError(), where the caller can fetch it.
    QVERIFY(!m_dm->FIBDatabase->lastError().message.isEmpty());
    // A page size or character set from a damaged settings file never reaches the SQL as text.
    QCOMPARE(m_dm->CreateShopDatabase(m_dir->filePath(QStringLiteral("X.FDB")), QStringLiteral("QUILT"), 4096,
                                      QStringLiteral("UTF8' x"), QStringLiteral("none.sql")),
             TDMMain::CannotCreate);
    // Neither the two refused creations nor the failed connection opened the report.
    QVERIFY(ModalLayer::shownDialogs().isEmpty());
}

// What the shared routines and the built windows read and write is in the schema script: each runs (or, for a
// window's datasets, prepares) on a database made from it, and nothing reaches the error report.
void TestDataModule::routinesRunOnTheSchema()
{
    const QString file = m_dir->filePath(QStringLiteral("DATABASE.FDB"));
    QCOMPARE(m_dm->CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                                      ProgramPaths::programFolder() + QStringLiteral("Install.sql")),
             TDMMain::Created);
    QVERIFY(m_dm->ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8")));
    FbDatabase *db = m_dm->FIBDatabase;
    QStringList errors;
    // Takes the place of the module's handler. Failures are gathered with their SQL, so one run
    // lists them all instead of stopping in a dialog at the first.
    db->setErrorHandler([&](const FbErrorEvent &e) { errors << e.sql + QStringLiteral(": ") + e.error.message; });

    DBComboBox combo;
    for (int kind : {0, 1, 2, 3})
        FillKeyValueCombo(kind, &combo, QStringLiteral("STORE_STATUS_KEY"));

    // Every tree table fills a tree and a subtree; every files table takes a new file.
    QFile source(m_dir->filePath(QStringLiteral("picture.png")));
    // write() returns the number of bytes, 3 for "png". The content is no real image; the file
    // just has to exist and hold something to be copied.
    QVERIFY(source.open(QIODevice::WriteOnly) && source.write("png") == 3);
    source.close();
    int trees = 0, filesTables = 0;
    for (const QString &table : db->tableNames()) {
        FbStatement columns(db);
        // The statement is prepared but not run, which is enough to learn the column names of the
        // table.
        QVERIFY(columns.prepare(m_dm->FIBTransaction, QStringLiteral("SELECT * FROM ") + table));
        QStringList names;
        for (int i = 0; i < columns.columnCount(); ++i)
            names << columns.columnInfo(i).name;
        // Tree tables name each node's parent; lists such as SCRIPTS keep only the depth and the place. The
        // alternative trees (no FOLDER, no NO_VISIBLE) are filled a kind at a time by their own window.
        if (names.contains(QStringLiteral("TINDEX")) && names.contains(QStringLiteral("TLEVEL")) &&
            names.contains(QStringLiteral("ABSINDEX")) &&
            (names.contains(QStringLiteral("FOLDER")) || names.contains(QStringLiteral("NO_VISIBLE")))) {
            QTreeWidget tree;
            bool filling = false;
            const int kind = names.contains(QStringLiteral("NO_VISIBLE")) ? TopicTree : PlainTree;
            QCOMPARE(FillTreeFromTable(*m_dm->QSelect, table, &tree, kind, filling), TreeFill::Filled);
            QTreeWidgetItem node;
            // The node belongs to no tree widget; the id stored under TreeIdRole is what ties it
            // to a table row.
            node.setData(0, TreeIdRole, 1);
            QVERIFY(FillSubTree(*m_dm->QUpdate, &node));
            ++trees;
        }
        // Tables that hold files are recognised by these two columns, so a new one is tested
        // without being listed here.
        if (names.contains(QStringLiteral("UPLOAD_OK")) && names.contains(QStringLiteral("FILE_NAME"))) {
            NewFileRecord record;
            record.sourceFile = source.fileName();
            record.table = table;
            record.userId = 2;
            record.elemId = 1;
            QVERIFY2(AddFileRecord(*m_dm->QAutoCommit, m_dir->path(), record).ok(), qPrintable(table));
            ++filesTables;
        }
    }
    // Without this check, a renamed column could make both conditions above match nothing and the
    // loop would pass without testing anything.
    QVERIFY(trees > 0 && filesTables > 0);

    // A window's datasets prepare every statement they were given.
    TFUserKey userKey;
    TFOutsidePage outsidePage;
    TFOutsideRight outsideRight;
    TFUserRight rights;
    TFUserRightUser user;
    TFParam params;
    TFDiscount discounts;
    TFStoreSelect picker;
    TFOrderManager orders;
    TFOrderManagerNew orderEditor;
    TFClientManager clients;
    // Declared before priceParams, which is given a pointer to it. Locals are destroyed in reverse
    // order, so this window outlives the one that refers to it.
    TFPriceManager priceManager;
    TFControlStore controlStore;
    TFScripts scripts;
    TFProvider providers;
    TFCurrency currencies;
    TFKeyValue keySets;
    TFReport reports;
    TFScriptsDoc scriptsDoc;
    TFRemoveStore removedGoods;
    TFStoreComment reviews;
    // The parameters window's datasets are the price manager's children too.
    TFPriceManagerParam priceParams(&priceManager);
    TFInfoManager infoManager;
    TFTopic topics;
    // Comes before storeEditor for the same reason: the editor is built on a pointer to this frame
    // and must be destroyed first.
    TFUserFrame userFrame;
    // The goods editor's datasets are the frame's children too.
    TFUserFrameStore storeEditor(&userFrame);
    TFUserFrameStoreSelect frameGoods;
    TFUserFrameCopy frameCopy;
    // The report list of the windows that run reports.
    QWidget reportRunner;
    new ReportRun({&reportRunner});
    TFOrderOption orderOptions;
    TFClientRules clientRules;
    TFClientRulesFieldEdit fieldEdit;
    fieldEdit.setUp(clientRules.DSField, {});
    const QList<QWidget *> windows{
        &userKey,  &outsidePage, &outsideRight, &rights,     &user,    &params,  &discounts,    &picker,
        &orders,   &clients,    &priceManager, &scripts,     &providers,  &currencies, &keySets, &reports,
        &reportRunner, &orderOptions, &clientRules, &fieldEdit, &infoManager, &topics, &scriptsDoc, &removedGoods,
        &reviews, &controlStore, &userFrame, &orderEditor, &frameGoods, &frameCopy,
    };
    for (QWidget *window : windows) {
        // The search covers all levels below the window, so datasets nested in inner objects are
        // found too.
        for (FbDataSet *d : window->findChildren<FbDataSet *>()) {
            for (const QString &sql :
                 {d->selectSql(), d->insertSql(), d->updateSql(), d->deleteSql(), d->refreshSql()}) {
                FbStatement st(db);
                // Datasets keep named parameters, and parse() gives the text with ? markers that
                // the server accepts. Preparing checks tables and columns against the schema
                // without changing a row. Empty texts are skipped, as a read-only dataset has no
                // insert or delete.
                if (!sql.isEmpty() && !st.prepare(m_dm->FIBTransaction, FbParsedSql::parse(sql).sql))
                    errors << sql + QStringLiteral(": ") + st.lastError().message;
            }
        }
    }
    // The order list with goods names, the other of its two selects.
    FbStatement storeNames(db);
    // The {FILTER} mark is not SQL, so it is replaced with nothing before the text is prepared.
    if (!storeNames.prepare(
            m_dm->FIBTransaction,
            FbParsedSql::parse(ReplaceAll(OrderCache::orderListSql(true), QStringLiteral("{FILTER}"), QString())).sql))
        errors << storeNames.lastError().message;
    // The goods query of every topic mode.
    for (int mode : {0, 1, 2}) {
        FbStatement st(db);
        const QString sql = TFPriceManager::StoreSelectSql(mode, QStringLiteral("AND ( S.NO_VISIBLE = 0 )"));
        if (!st.prepare(m_dm->FIBTransaction, FbParsedSql::parse(sql).sql))
            errors << sql + QStringLiteral(": ") + st.lastError().message;
        FbStatement control(db);
        const QString controlSql = TFControlStore::StoreSelectSql(mode, QStringLiteral(" AND ( S.NO_VISIBLE = 0 )"));
        if (!control.prepare(m_dm->FIBTransaction, FbParsedSql::parse(controlSql).sql))
            errors << controlSql + QStringLiteral(": ") + control.lastError().message;
    }
    // The control store's unsent counts and its upload views.
    QCOMPARE(TFControlStore::UnsentCount(false), 0);
    for (const char *view : {"V_TOPIC_STORE_INSERT", "V_TOPIC_STORE_UPDATE", "V_TOPIC_STORE_DELETE"}) {
        FbStatement st(db);
        if (!st.prepare(m_dm->FIBTransaction, QStringLiteral("SELECT * FROM ") + QLatin1String(view)))
            errors << QLatin1String(view) + QStringLiteral(": ") + st.lastError().message;
    }
    // The user frame's goods list and its refresh in every topic mode, with a filter.
    for (int mode : {0, 1, 2}) {
        for (const QString &sql : {TFUserFrame::StoreSelectSql(mode, QStringLiteral("AND ( S.NO_VISIBLE = 0 )")),
                                   TFUserFrame::StoreRefreshSql(mode, QStringLiteral("AND ( S.NO_VISIBLE = 0 )"))}) {
            FbStatement st(db);
            if (!st.prepare(m_dm->FIBTransaction, FbParsedSql::parse(sql).sql))
                errors << sql + QStringLiteral(": ") + st.lastError().message;
        }
    }
    // The review window's upload views and the statements it runs itself.
    for (const char *sql : {"SELECT * FROM V_STORE_COMMENT_UPDATE", "SELECT ID FROM V_STORE_COMMENT_DELETE",
                            "UPDATE STORE_COMMENT SET WILL_DELETE = 1 WHERE ID = :ID",
                            "INSERT INTO STORE_COMMENT (ID, STORE_ID, STORE_NAME, AWARD, CREATE_TIME) "
                            "VALUES (:ID, :STORE_ID, :STORE_NAME, 5, :CREATE_TIME)",
                            "DELETE FROM REMOVE_STORE WHERE ID = :ID"}) {
        // The UPDATE, INSERT and DELETE texts are prepared and not run, so the tables stay as they
        // are.
        FbStatement st(db);
        if (!st.prepare(m_dm->FIBTransaction, FbParsedSql::parse(QLatin1String(sql)).sql))
            errors << QLatin1String(sql) + QStringLiteral(": ") + st.lastError().message;
    }
    // The count itself is not checked. If its SQL failed, the handler set above would add the
    // error to the list.
    TFUserKey::CountRights(*m_dm->QSelect, 1, 2);
    // The goods picker's grid over a topic and over the search, with every filter, and its cache's writes.
    const GoodsCache::Filter filter{QStringLiteral("kPresent"), QStringLiteral("kDefault"), QStringLiteral("kNew"), 2};
    // All four filter fields are filled, so the conditions for each of them are part of the SQL
    // being prepared.
    for (bool topic : {true, false}) {
        FbStatement st(db);
        const QString sql = GoodsCache::gridSql(topic, filter);
        if (!st.prepare(m_dm->FIBTransaction, FbParsedSql::parse(sql).sql))
            errors << sql + QStringLiteral(": ") + st.lastError().message;
    }
    // These three are executed one after the other, and && stops at the first that fails.
    QVERIFY(GoodsCache::clear(*m_dm->QUpdate) && GoodsCache::dropSubtree(*m_dm->QUpdate) &&
            GoodsCache::merge(*m_dm->QUpdate));
    // The reference copies are rebuilt with SELECT *: the two tables keep one column order.
    QVERIFY(RebuildTopicCopy(m_dm.get()));
    QVERIFY(RebuildInfoCopy(m_dm.get()));
    QVERIFY(TopicRights::dropEmptyRights(m_dm.get()));
    // The scripts window's tree load and rebuild run their own statements.
    ScriptTreeAnswer answer;
    answer.nodes.push_back({.name = QStringLiteral("a.css"), .path = QStringLiteral("/a.css"), .kind = 4});
    QVERIFY(ScriptsTreeStore::goneChangedFiles(db, m_dm->FIBTransaction, answer).isEmpty());
    // The tree has to be stored before it is filled below: the single node pushed into the answer
    // is the 1 that fill() must report.
    QVERIFY(ScriptsTreeStore::store(db, answer, true));
    QTreeWidget scriptsTree;
    QCOMPARE(ScriptsTreeFill::fill(*m_dm->QSelect, &scriptsTree, {}).nodes, 1);
    // The consoles' table tree, the search's hits and the statistics' summary.
    QVERIFY(ServerLookups::storeTableTree(m_dm.get(), {{.name = QStringLiteral("ks_store")}}));
    QVERIFY(ServerLookups::storeHits(m_dm.get(), {{.path = QStringLiteral("/a.css")}}));
    // Seven entries are expected even though an empty argument is passed.
    QCOMPARE(ServerLookups::statSummary(m_dm.get(), {}).size(), 7);
    // This is where the statements that were only collected decide the test; the message shows
    // each failure on a line of its own.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    QVERIFY(ModalLayer::shownDialogs().isEmpty());
}

// The generated main() creates the application object that the widgets need. The .moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
