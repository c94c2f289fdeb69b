/*
 * Tests the Firebird access layer against real databases: connections, parameter parsing, queries,
 * datasets, scripts, transactions, logging and error reports. A test that needs tables makes a
 * TempDatabase, fills it with an SQL script through its exec(), then drives the classes under test
 * and compares what they hold with what a separate query reads back. Errors reported by that
 * database gather in its errors list, so a test can end by checking that the list is empty or look
 * into the event it provoked. Changes go through update(), and they must be committed, by hand or
 * by auto-commit, before a query outside that transaction can be expected to see them.
 */
#include "TestSupport.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbLockHolder.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbScripter.h"
#include "platform/db/FbSqlLogger.h"
#include "platform/db/FbStatement.h"
#include "shell/TDMMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <csignal>

// Qt Test calls the private slots one after another. A slot whose name ends in _data runs before
// its namesake and fills a table, and the namesake then runs once for each row. There is no init()
// or cleanup() here, so state belongs in the locals of a test. A failed QVERIFY or QCOMPARE only
// returns from the function it stands in, which matters for lambdas and for anything that must be
// undone at the end.
class TestDb : public QObject
{
    Q_OBJECT
private slots:
    void createConnectReconnectInDialectOne();
    void missingFileFailsWithError();
    void connectGivesUpOnAHungProgram_data();
    void connectGivesUpOnAHungProgram();
    void namedParameters();
    void typedValuesRoundTrip();
    void datasetEditPostRefresh();
    void datasetInsertDeleteCancel();
    void datasetLocateBookmarksSort();
    void datasetReadsBackTheRowsAChangeTouched();
    void detailFollowsMaster();
    void pendingEditIsPostedBeforeTheRowsGo_data();
    void pendingEditIsPostedBeforeTheRowsGo();
    void failedPostRefusesTheMove();
    void scriptSplitting_data();
    void scriptSplitting();
    void scriptCreatesTriggerUnderSetTerm();
    void scriptStopsAtBrokenStatement();
    void errorKindsReachTheEvent_data();
    void errorKindsReachTheEvent();
    void transactionTimeoutRollsBack();
    void loggerWritesEachLine();
    void loggerHidesSecretValues();
    void generators();
};

void TestDb::createConnectReconnectInDialectOne()
{
    TempDatabase t;
    QVERIFY(t.ok());
    QVERIFY(QFile::exists(t.fileName()));
    FbQuery q(&t.db());
    // In dialect 1 a double-quoted text is a string literal.
    q.setSql(QStringLiteral("SELECT \"abc\" AS S, MON$SQL_DIALECT AS D FROM MON$DATABASE"));
    QVERIFY(q.exec());
    // The column is asked for as "s" while the select names it S: field lookup ignores case.
    QCOMPARE(q.asString(QStringLiteral("s")), QStringLiteral("abc"));
    QCOMPARE(q.asInt(QStringLiteral("D")), 1);
    q.close();
    // The same query object runs again after the reconnect without a new setSql(), so it must keep
    // its text and must not depend on anything that belonged to the old connection.
    t.db().disconnect();
    QVERIFY(!t.db().isConnected());
    QVERIFY(t.db().connect());
    QVERIFY(q.exec());
    QCOMPARE(q.asInt(QStringLiteral("D")), 1);
    QVERIFY(t.errors.isEmpty());
}

void TestDb::missingFileFailsWithError()
{
    QTemporaryDir dir;
    FbDatabase db;
    // The folder "none" is not there in the fresh temporary directory, so the file can be neither
    // opened nor created.
    db.setFileName(dir.filePath(QStringLiteral("none/DATABASE.FDB")));
    db.setUser(QStringLiteral("KSHOP"));
    db.setPassword(QStringLiteral("QUILT"));
    QVERIFY(!db.connect());
    QVERIFY(!db.isConnected());
    QVERIFY(!db.lastError().message.isEmpty());
    // Creating into a folder that does not exist fails the same way.
    QVERIFY(!db.createDatabase(4096, QStringLiteral("UTF8")));
    QVERIFY(!db.createDatabase(4096, QStringLiteral("UTF8; DROP")));
}

void TestDb::connectGivesUpOnAHungProgram_data()
{
    // The value is passed to the fblockholder program as its first argument and also decides which
    // file that program is pointed at.
    QTest::addColumn<QString>("holds");
    QTest::addColumn<bool>("waits"); // for the whole time-out
    QTest::newRow("the engine's start-up lock") << "init" << true;
    QTest::newRow("the database, in another engine") << "attach" << false;
}

// A stopped program that holds the engine's start-up lock would make an attach wait for ever; one that has the
// database open in its engine makes it fail. Either way connect() returns in time and names the program.
void TestDb::connectGivesUpOnAHungProgram()
{
    QFETCH(QString, holds);
    QFETCH(bool, waits);
    // The "init" row blocks a lock that programs sharing the lock folder need for starting the
    // engine, so the test must not run in a common folder. QSKIP leaves out only the current row.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        QSKIP("needs a lock folder of its own, which ctest gives it (FIREBIRD_LOCK)");
    TempDatabase t;
    QVERIFY(t.ok());
    // The test's own connection has to go first: the connect() measured below must be a new
    // attach, made while the other program already holds its lock.
    t.db().disconnect();
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fblockholder"),
                 {holds, holds == QLatin1String("init") ? FbLockHolder::lockFolder() + QStringLiteral("/fb_init")
                                                        : t.fileName()});
    // The helper prints "held" when it is ready. Waiting for that word keeps connect() from
    // winning the race and succeeding before anything is blocked.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("held"));
    // Taken while the helper runs, because QProcess gives 0 once the process has ended. Both the
    // watchdog and the check of the message need it.
    const qint64 pid = holder.processId();
    // Without a time-out the attach below would never return: the holder is killed after a while instead,
    // so that the test fails rather than hangs.
    std::mutex mutex;
    // The flag is read and written under the mutex, and the wait tests it as its condition. So a
    // notification sent before the watchdog starts waiting is not lost: it finds done already true
    // and leaves at once.
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // wait_for() returns the value of the condition, so false means that 15 seconds went by
        // with done still unset. Only then is the helper killed, which releases its lock and lets
        // a stuck attach go on.
        if (!finished.wait_for(lock, std::chrono::seconds(15), [&] { return done; }))
            ::kill(pid_t(pid), SIGKILL);
    });

    t.db().setConnectTimeout(2000);
    QElapsedTimer timer;
    timer.start();
    const bool connected = t.db().connect();
    const qint64 took = timer.elapsed();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    // The thread is joined before the first check that follows. A failing QVERIFY returns from the
    // function, and destroying a std::thread that is still joinable ends the whole program.
    finished.notify_all();
    watchdog.join();
    QVERIFY(!connected);
    // With a time-out of 2000 ms the call may take up to 4000 ms. In the waiting case it must also
    // last at least 1900 ms, which shows that it ran into the time-out rather than failing early.
    // In the other case an immediate failure is fine.
    QVERIFY2(took < 4000, qPrintable(QString::number(took)));
    QVERIFY(!waits || took >= 1900);
    const QString message = t.db().lastError().message;
    QVERIFY2(message.contains(QStringLiteral("process %1 (fblockholder)").arg(pid)), qPrintable(message));
    QVERIFY(!waits || message.contains(QStringLiteral("2 seconds")));

    // A program whose attempt was given up still ends at once: the engine's shutdown at exit would wait for it.
    if (waits) {
        // The helper is still holding the lock here. A second program tries to open the same file,
        // and it must report the holder, leave with exit code 3 and be gone within 5 seconds,
        // although its own attach never finished.
        QProcess program;
        timer.restart();
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fblockholder"),
                      {QStringLiteral("open"), t.fileName()});
        QVERIFY(program.waitForFinished(10000));
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(program.exitCode(), 3);
        QVERIFY(program.readAllStandardOutput().contains("(fblockholder) holds"));
    }

    // Once the program is gone the abandoned attempt ends by itself and the file opens.
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    // The attempt ends some time after the kill, not with it, so the count is polled for up to 10
    // seconds. The file is opened again only when no abandoned attempt is left.
    QTRY_COMPARE_WITH_TIMEOUT(FbDatabase::abandonedConnects(), 0, 10000);
    QVERIFY(t.db().connect());
}

void TestDb::namedParameters()
{
    // Names are folded to upper case. The result for positions has one entry for each question
    // mark in order, here A, B, A, while names lists each one once, here A, B. The :X in the
    // literal and the :Y and :Z in the comments are plain text and yield no parameter.
    const FbParsedSql p =
        FbParsedSql::parse(QStringLiteral("SELECT ':X' FROM T /* :Y */ WHERE A = :a AND B = :B -- :Z\n OR A = :A"));
    QCOMPARE(p.positions, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
    QCOMPARE(p.names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QVERIFY(p.sql.contains(QStringLiteral("':X'")));
    QVERIFY(p.sql.contains(QStringLiteral("A = ? AND B = ?")));

    TempDatabase t;
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE T (A INTEGER, B VARCHAR(20));"
                                  "INSERT INTO T VALUES (1, 'one');INSERT INTO T VALUES (2, 'two');"
                                  "INSERT INTO T VALUES (3, NULL);")));
    FbQuery q(&t.db());
    q.setSql(QStringLiteral("SELECT A, B FROM T WHERE A = :ID OR A = :ID + 1 ORDER BY A"));
    // One value serves both places where :ID stands, and the name may be given in lower case. With
    // 2 the condition reads A = 2 OR A = 2 + 1, which picks rows 2 and 3.
    q.setParam(QStringLiteral("id"), 2);
    QVERIFY(q.exec());
    // exec() already stands on the first row, so the first next() leads to the second one. After
    // the last row next() returns false and eof() turns true.
    QCOMPARE(q.asInt(QStringLiteral("A")), 2);
    QVERIFY(q.next());
    QCOMPARE(q.asInt(QStringLiteral("A")), 3);
    QVERIFY(q.isNull(QStringLiteral("B")));
    QVERIFY(!q.next());
    QVERIFY(q.eof());

    q.setSql(QStringLiteral("SELECT COUNT(*) AS C FROM T WHERE B IS NOT DISTINCT FROM :B"));
    // An invalid QVariant is sent as NULL. IS NOT DISTINCT FROM treats two NULLs as equal and so
    // finds the one row without a B, whereas a plain = would count 0.
    q.setParam(QStringLiteral("B"), QVariant());
    QVERIFY(q.exec());
    QCOMPARE(q.asInt(QStringLiteral("C")), 1);
    QVERIFY(t.errors.isEmpty());
}

void TestDb::typedValuesRoundTrip()
{
    TempDatabase t;
    QVERIFY(t.exec(
        QStringLiteral("CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, PRICE NUMERIC(15,2), SMALLP NUMERIC(9,2), "
                       "D DATE, NOTE BLOB SUB_TYPE 1, NAME VARCHAR(40), CODE CHAR(5), F DOUBLE PRECISION)")));
    FbQuery ins(&t.db());
    ins.setTransaction(&t.update());
    // Each exec() commits its row, so the query and the dataset further down, which are given no
    // transaction here, can read it.
    ins.setAutoCommit(true);
    ins.setSql(QStringLiteral("INSERT INTO V VALUES (:ID, :PRICE, :SMALLP, :D, :NOTE, :NAME, :CODE, :F)"));
    // In dialect 1 a DATE column holds the time of day as well, so the value has to come back
    // complete, down to the 250 milliseconds.
    const QDateTime when(QDate(2026, 12, 21), QTime(17, 45, 30, 250));
    // In UTF-8 this is 70010 bytes, more than the 65535 that fit into one blob segment, so writing
    // and reading must work in pieces. The Cyrillic letters at the end take two bytes each and
    // show up a wrong length or a lost tail.
    const QString longText = QString(70000, QLatin1Char('x')) + QStringLiteral("конец");
    ins.setParam(QStringLiteral("ID"), 1);
    ins.setParam(QStringLiteral("PRICE"), 1234.56);
    ins.setParam(QStringLiteral("SMALLP"), QStringLiteral("19.99"));
    ins.setParam(QStringLiteral("D"), when);
    ins.setParam(QStringLiteral("NOTE"), longText);
    ins.setParam(QStringLiteral("NAME"), QStringLiteral("Чайник «Ветер»"));
    ins.setParam(QStringLiteral("CODE"), QStringLiteral("AB"));
    ins.setParam(QStringLiteral("F"), 0.1);
    QVERIFY(ins.exec());
    ins.setParam(QStringLiteral("ID"), 2);
    for (const char *n : {"PRICE", "SMALLP", "D", "NOTE", "NAME", "CODE", "F"})
        ins.setParam(QString::fromLatin1(n), QVariant());
    QVERIFY(ins.exec());
    // A date given as text is converted by the database.
    ins.setParam(QStringLiteral("ID"), 3);
    ins.setParam(QStringLiteral("D"), QStringLiteral("2025-01-02 03:04:05"));
    QVERIFY(ins.exec());
    // An empty text is not NULL.
    ins.setParam(QStringLiteral("ID"), 4);
    ins.setParam(QStringLiteral("NOTE"), QStringLiteral(""));
    QVERIFY(ins.exec());

    FbQuery q(&t.db());
    q.setSql(QStringLiteral("SELECT * FROM V ORDER BY ID"));
    QVERIFY(q.exec());
    QCOMPARE(q.asDouble(QStringLiteral("PRICE")), 1234.56);
    QCOMPARE(q.asDouble(QStringLiteral("SMALLP")), 19.99);
    QCOMPARE(q.asDateTime(QStringLiteral("D")), when);
    QCOMPARE(q.asString(QStringLiteral("NOTE")), longText);
    QCOMPARE(q.asString(QStringLiteral("NAME")), QStringLiteral("Чайник «Ветер»"));
    // The database pads a CHAR(5) with blanks, so "AB" is stored as five characters. The reader
    // must take the padding off again.
    QCOMPARE(q.asString(QStringLiteral("CODE")), QStringLiteral("AB"));
    QCOMPARE(q.asDouble(QStringLiteral("F")), 0.1);
    QVERIFY(q.next());
    for (const char *n : {"PRICE", "SMALLP", "D", "NOTE", "NAME", "CODE", "F"})
        QVERIFY2(q.isNull(QString::fromLatin1(n)), n);
    QVERIFY(q.next());
    QCOMPARE(q.asDateTime(QStringLiteral("D")), QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    QVERIFY(q.next());
    // This is the check that tells an empty text from NULL. The comparison after it cannot do so,
    // since QString treats an empty and a null string as equal.
    QVERIFY(!q.isNull(QStringLiteral("NOTE")));
    QCOMPARE(q.asString(QStringLiteral("NOTE")), QString());

    // A dataset keeps its rows in a compact form of its own: it gives back what the statement gave, and what
    // was posted into a row.
    FbDataSet ds(&t.db());
    ds.setSelectSql(QStringLiteral("SELECT * FROM V ORDER BY ID"));
    // :OLD_ID takes the key as it was before the edit. The statement leaves ID itself alone, which
    // is why the loops over the fields below start at 1.
    ds.setUpdateSql(QStringLiteral("UPDATE V SET PRICE = :PRICE, SMALLP = :SMALLP, D = :D, NOTE = :NOTE, "
                                   "NAME = :NAME, CODE = :CODE, F = :F WHERE ID = :OLD_ID"));
    ds.setAutoCommit(true);
    QVERIFY(ds.open());
    // Runs the query afresh and walks both row by row, comparing QVariants field by field. The
    // closing eof() proves that the query has no rows beyond those the dataset holds. It returns a
    // bool, so that the QVERIFY around the call ends the test itself and not just the lambda.
    const auto sameAsTheStatement = [&]() {
        if (!q.exec())
            return false;
        for (int r = 0; r < ds.recordCount(); ++r, q.next()) {
            for (int f = 0; f < ds.fieldCount(); ++f) {
                if (ds.valueAt(r, f) != q.value(f)) {
                    qWarning("row %d field %d: %s", r, f, qPrintable(ds.valueAt(r, f).toString()));
                    return false;
                }
            }
        }
        return q.eof();
    };
    QVERIFY(sameAsTheStatement());
    // Row 1, counted from 0, is the one with ID 2, in which everything but the key is NULL. The
    // post therefore has to turn NULLs into values of every column type used here.
    QVERIFY(ds.setCurrentRow(1));
    // The position in the list is the field index. The first entry only fills the place of ID and
    // is never written. PRICE goes from NULL to 7.25, F to -1e-9.
    const QVariantList typed = {QVariant(),          7.25, 0.5, when, longText, QStringLiteral("ёлка"),
                                QStringLiteral("Z"), -1e-9};
    for (int f = 1; f < ds.fieldCount(); ++f)
        QVERIFY(ds.setValue(f, typed[f]));
    QVERIFY(ds.post());
    for (int f = 1; f < ds.fieldCount(); ++f)
        QCOMPARE(ds.value(f), typed[f]);
    // Up to here the values may come from the dataset's own buffer. Reading all rows again shows
    // that they reached the database, and the current row must still be the edited one.
    QVERIFY(ds.fullRefresh());
    QVERIFY(sameAsTheStatement());
    QCOMPARE(ds.value(QStringLiteral("NOTE")).toString(), longText);
    QVERIFY(t.errors.isEmpty());
}

void TestDb::datasetEditPostRefresh()
{
    TempDatabase t;
    QVERIFY(
        t.exec(QStringLiteral("CREATE TABLE G (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), PRICE NUMERIC(15,2), "
                              "STAMP INTEGER DEFAULT 0);"
                              "SET TERM ^ ;"
                              "CREATE TRIGGER G_BU FOR G BEFORE UPDATE AS BEGIN NEW.STAMP = OLD.STAMP + 1; END^"
                              "SET TERM ; ^"
                              "INSERT INTO G (ID, NAME, PRICE) VALUES (1, 'kettle', 10);"
                              "INSERT INTO G (ID, NAME, PRICE) VALUES (2, 'cup', 2.5);")));
    FbDataSet ds(&t.db());
    ds.setObjectName(QStringLiteral("FDSGoods"));
    ds.setSelectSql(QStringLiteral("SELECT ID, NAME, PRICE, STAMP FROM G ORDER BY ID"));
    // STAMP is left out of the update on purpose of the check below: when it changes from 0 to 1,
    // that can only be the trigger's doing, fetched by the refresh statement after the post.
    ds.setUpdateSql(QStringLiteral("UPDATE G SET NAME = :NAME, PRICE = :PRICE WHERE ID = :OLD_ID"));
    ds.setRefreshSql(QStringLiteral("SELECT ID, NAME, PRICE, STAMP FROM G WHERE ID = :ID"));
    QVERIFY(ds.open());
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.state(), FbDataSet::dsBrowse);
    QSignalSpy changed(&ds, &FbDataSet::rowChanged);
    ds.next();
    QCOMPARE(ds.asString(QStringLiteral("NAME")), QStringLiteral("cup"));
    // Setting a value while browsing starts an edit by itself. The new price is given as text and
    // must arrive as the number 3.75, while oldValue() still gives 2.5.
    QVERIFY(ds.setValue(QStringLiteral("PRICE"), QStringLiteral("3.75")));
    QCOMPARE(ds.state(), FbDataSet::dsEdit);
    QCOMPARE(ds.oldValue(QStringLiteral("PRICE")).toDouble(), 2.5);
    QVERIFY(ds.post());
    QCOMPARE(ds.state(), FbDataSet::dsBrowse);
    // The refresh read the trigger's work back from the uncommitted update transaction.
    QCOMPARE(ds.asInt(QStringLiteral("STAMP")), 1);
    QCOMPARE(ds.asDouble(QStringLiteral("PRICE")), 3.75);
    QVERIFY(!changed.isEmpty());
    // Without auto-commit post() leaves the update transaction open. The commit makes the change
    // lasting and visible to other transactions before all rows are read again.
    QVERIFY(t.update().isActive());
    QVERIFY(t.update().commit());
    QVERIFY(ds.fullRefresh());
    QCOMPARE(ds.currentRow(), 1);
    QCOMPARE(ds.asDouble(QStringLiteral("PRICE")), 3.75);

    // Cancel puts the old values back.
    ds.edit();
    ds.setValue(QStringLiteral("NAME"), QStringLiteral("mug"));
    ds.cancel();
    QCOMPARE(ds.asString(QStringLiteral("NAME")), QStringLiteral("cup"));
    QVERIFY(t.errors.isEmpty());
}

void TestDb::datasetInsertDeleteCancel()
{
    TempDatabase t;
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE G (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));"
                                  "INSERT INTO G VALUES (1, 'a');")));
    FbDataSet ds(&t.db());
    ds.setSelectSql(QStringLiteral("SELECT ID, NAME FROM G ORDER BY ID"));
    ds.setInsertSql(QStringLiteral("INSERT INTO G (ID, NAME) VALUES (:ID, :NAME)"));
    ds.setDeleteSql(QStringLiteral("DELETE FROM G WHERE ID = :OLD_ID"));
    // Called during append(), so the default is in the row before the caller sees it. Setting a
    // value here must leave the state at dsInsert.
    ds.onNewRecord = [](FbDataSet *d) { d->setValue(QStringLiteral("NAME"), QStringLiteral("new")); };
    QVERIFY(ds.open());
    QSignalSpy inserted(&ds, &FbDataSet::rowInserted);
    QSignalSpy removed(&ds, &FbDataSet::rowRemoved);
    QVERIFY(ds.append());
    QCOMPARE(ds.state(), FbDataSet::dsInsert);
    QCOMPARE(ds.asString(QStringLiteral("NAME")), QStringLiteral("new"));
    ds.setValue(QStringLiteral("ID"), 2);
    QVERIFY(ds.post());
    QCOMPARE(inserted.count(), 1);
    QVERIFY(ds.append());
    // Cancelling an appended row takes it out again instead of restoring old values, hence one
    // rowRemoved signal and the count back at 2.
    ds.cancel();
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(removed.count(), 1);

    // A failed post keeps the row in its state so nothing typed is lost.
    QVERIFY(ds.append());
    // ID 1 is already in the table, so the primary key refuses the row. After the failure a
    // changed ID is enough to post the same row again.
    ds.setValue(QStringLiteral("ID"), 1);
    QVERIFY(!ds.post());
    QCOMPARE(ds.state(), FbDataSet::dsInsert);
    QCOMPARE(t.errors.size(), 1);
    QCOMPARE(t.errors[0].error.kind, keUniqueViolation);
    ds.setValue(QStringLiteral("ID"), 3);
    QVERIFY(ds.post());

    QVERIFY(ds.locate(QStringLiteral("ID"), {2}));
    QVERIFY(ds.deleteRow());
    QCOMPARE(ds.recordCount(), 2);
    // The query below is not part of the update transaction, so the inserts and the delete must be
    // committed first. The list "1,3" then shows that row 2 is gone and that the cancelled row was
    // never written.
    QVERIFY(t.update().commit());
    FbQuery q(&t.db());
    q.setSql(QStringLiteral("SELECT LIST(ID, ',') AS L FROM (SELECT ID FROM G ORDER BY ID)"));
    QVERIFY(q.exec());
    QCOMPARE(q.asString(QStringLiteral("L")), QStringLiteral("1,3"));
}

void TestDb::datasetLocateBookmarksSort()
{
    TempDatabase t;
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE G (ID INTEGER, NAME VARCHAR(40), PRICE DOUBLE PRECISION);"
                                  "INSERT INTO G VALUES (1, 'Alpha', 3);INSERT INTO G VALUES (2, 'beta', 1);"
                                  "INSERT INTO G VALUES (3, 'Gamma', 2);")));
    FbDataSet ds(&t.db());
    ds.setSelectSql(QStringLiteral("SELECT * FROM G ORDER BY ID"));
    QVERIFY(ds.open());
    QVERIFY(ds.locate(QStringLiteral("NAME"), {QStringLiteral("BETA")}, FbDataSet::CaseInsensitive));
    QCOMPARE(ds.asInt(QStringLiteral("ID")), 2);
    // Without the option the comparison is exact, so "BETA" does not find 'beta'.
    QVERIFY(!ds.locate(QStringLiteral("NAME"), {QStringLiteral("BETA")}));
    // Several fields are separated by semicolons and matched with the values in the same order.
    // PartialKey lets "Gam" match the start of 'Gamma', and the price must equal 2 as well, which
    // leaves row 3.
    QVERIFY(ds.locate(QStringLiteral("NAME;PRICE"), {QStringLiteral("Gam"), 2}, FbDataSet::PartialKey));
    QCOMPARE(ds.asInt(QStringLiteral("ID")), 3);
    // The mark belongs to the row, not to its place. Sorting by ascending price gives the IDs 2,
    // 3, 1, so row 3 moves from index 2 to index 1 and the mark still leads to it.
    const auto mark = ds.bookmark();
    ds.sortBy({{ds.fieldIndex(QStringLiteral("PRICE")), true}});
    QCOMPARE(ds.asInt(QStringLiteral("ID")), 3); // the current row stays current
    ds.first();
    QCOMPARE(ds.asInt(QStringLiteral("ID")), 2);
    QVERIFY(ds.gotoBookmark(mark));
    QCOMPARE(ds.asInt(QStringLiteral("ID")), 3);

    int seen = 0;
    // eof() must turn true only when next() is called on the last row, not on arriving there.
    // Otherwise the usual loop would miss the last row and count 2.
    for (ds.first(); !ds.eof(); ds.next())
        ++seen;
    QCOMPARE(seen, 3);
}

void TestDb::datasetReadsBackTheRowsAChangeTouched()
{
    TempDatabase t;
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE G (ID INTEGER, TOPIC INTEGER, POS INTEGER, NAME VARCHAR(40));"
                                  "INSERT INTO G VALUES (1, 1, 10, 'a');INSERT INTO G VALUES (2, 1, 20, 'b');"
                                  "INSERT INTO G VALUES (3, 1, 30, 'c');INSERT INTO G VALUES (4, 1, 40, 'd');"
                                  "INSERT INTO G VALUES (5, 1, 50, 'e');INSERT INTO G VALUES (6, 1, NULL, 'f');")));
    const QString view = QStringLiteral("SELECT ID, TOPIC, POS, NAME FROM G WHERE TOPIC IN (1, 9)");
    const QString topic = view + QStringLiteral(" AND TOPIC = :T");
    // Writes the rows as ID:NAME in the order the dataset holds them, so that one comparison
    // covers order, membership and content.
    const auto shown = [](const FbDataSet &ds) {
        QStringList rows;
        for (int r = 0; r < ds.recordCount(); ++r)
            rows << ds.valueAt(r, 0).toString() + QLatin1Char(':') + ds.valueAt(r, 3).toString();
        return rows.join(QLatin1Char(','));
    };
    // 2 moves to topic 9, 5 leaves the view, 3 goes, 7 comes; 4 changes but is neither brought nor touched.
    const QString change = QStringLiteral("UPDATE G SET TOPIC = 9, POS = 25, NAME = 'b2' WHERE ID = 2;"
                                          "UPDATE G SET TOPIC = 2 WHERE ID = 5;DELETE FROM G WHERE ID = 3;"
                                          "INSERT INTO G VALUES (7, 9, 15, 'g');UPDATE G SET NAME = 'd2' WHERE ID = 4;");
    // These IDs are the rows to be looked at again even if the select does not bring them. Row 2
    // comes back under topic 9 and is replaced, while 3 and 5 do not come back and are dropped.
    const QSet<qint64> touched{2, 3, 5};
    FbDataSet ds(&t.db());
    ds.setSelectSql(view + QStringLiteral(" ORDER BY POS"));
    QVERIFY(ds.open());
    QVERIFY(ds.locate(QStringLiteral("ID"), {4}));
    QVERIFY(t.exec(change));
    QSignalSpy reset(&ds, &FbDataSet::rowsReset);
    // The select with T = 9 brings rows 2 and 7. By POS the result is NULL, 10, 15, 25, 40, so 7
    // lands between 1 and 2. Row 4 still shows 'd' although the table says 'd2', because it was
    // neither brought nor named.
    QVERIFY(ds.reloadRows(topic, {{QStringLiteral("T"), 9}}, QStringLiteral("ID"), touched, QStringLiteral("POS")));
    // In position order, the NULL first; the same row current.
    QCOMPARE(shown(ds), QStringLiteral("6:f,1:a,7:g,2:b2,4:d"));
    QCOMPARE(ds.asInt(QStringLiteral("ID")), 4);
    QCOMPARE(reset.count(), 1);

    // Rows held out of position order are all put in it; without an order field the rows read again keep
    // their places and the new ones follow.
    QVERIFY(t.exec(QStringLiteral("DELETE FROM G;INSERT INTO G VALUES (1, 1, 10, 'a');INSERT INTO G VALUES (2, 1, 20, 'b');"
                                  "INSERT INTO G VALUES (4, 1, 40, 'd');INSERT INTO G VALUES (6, 1, 5, 'f');")));
    QVERIFY(ds.fullRefresh());
    // False sorts downwards, so the rows now stand in the reverse order of their names and no
    // longer by POS.
    QVERIFY(ds.sortBy({{ds.fieldIndex(QStringLiteral("NAME")), false}}));
    QCOMPARE(shown(ds), QStringLiteral("6:f,4:d,2:b,1:a"));
    FbDataSet unordered(&t.db());
    unordered.setSelectSql(ds.selectSql());
    // Opened before the next change, so it holds the same old rows as ds. The two calls of
    // reloadRows() then differ only in the order field.
    QVERIFY(unordered.open());
    QVERIFY(unordered.sortBy({{unordered.fieldIndex(QStringLiteral("NAME")), false}}));
    QVERIFY(t.exec(QStringLiteral("UPDATE G SET TOPIC = 9, POS = 25, NAME = 'b2' WHERE ID = 2;"
                                  "INSERT INTO G VALUES (7, 9, 15, 'g');")));
    QVERIFY(ds.reloadRows(topic, {{QStringLiteral("T"), 9}}, QStringLiteral("ID"), touched, QStringLiteral("POS")));
    QCOMPARE(shown(ds), QStringLiteral("6:f,1:a,7:g,2:b2,4:d"));
    // Row 2 is replaced where it stands and 7 goes to the end. The IDs 3 and 5 are in neither
    // dataset by now, and naming them has no effect.
    QVERIFY(unordered.reloadRows(topic, {{QStringLiteral("T"), 9}}, QStringLiteral("ID"), touched));
    QCOMPARE(shown(unordered), QStringLiteral("6:f,4:d,2:b2,1:a,7:g"));
    // A select of other columns than the dataset's reads nothing.
    QVERIFY(!ds.reloadRows(QStringLiteral("SELECT ID FROM G"), {}, QStringLiteral("ID"), touched));
    QCOMPARE(ds.recordCount(), 5);
    QVERIFY(t.errors.isEmpty());
}

void TestDb::detailFollowsMaster()
{
    TempDatabase t;
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE M (ID INTEGER);CREATE TABLE D (M_ID INTEGER, V VARCHAR(5));"
                                  "INSERT INTO M VALUES (1);INSERT INTO M VALUES (2);"
                                  "INSERT INTO D VALUES (1, 'a');INSERT INTO D VALUES (1, 'b');"
                                  "INSERT INTO D VALUES (2, 'c');")));
    FbDataSet master(&t.db()), detail(&t.db());
    master.setSelectSql(QStringLiteral("SELECT ID FROM M ORDER BY ID"));
    detail.setSelectSql(QStringLiteral("SELECT V FROM D WHERE M_ID = :ID ORDER BY V"));
    // The detail's :ID is filled from the master's field of the same name. The master is opened
    // first so that there is a row to take it from.
    detail.setMaster(&master);
    QVERIFY(master.open());
    QVERIFY(detail.open());
    QCOMPARE(detail.recordCount(), 2);
    master.next();
    // Checked straight after next(), without running an event loop: the detail reads its new rows
    // before the master's move returns.
    QCOMPARE(detail.recordCount(), 1);
    QCOMPARE(detail.asString(QStringLiteral("V")), QStringLiteral("c"));
    master.close();
    QVERIFY(!detail.isActive());
}

// An edit not yet posted is written before its dataset, or its master, moves, closes or reads its rows again.
void TestDb::pendingEditIsPostedBeforeTheRowsGo_data()
{
    QTest::addColumn<QString>("action");
    // Each text is the name of the row and also the action that the test compares against.
    for (const char *a : {"master moves", "master closes", "master refreshes", "detail closes", "detail refreshes",
                          "detail moves", "detail sorts"})
        QTest::newRow(a) << QString::fromLatin1(a);
}

void TestDb::pendingEditIsPostedBeforeTheRowsGo()
{
    QFETCH(QString, action);
    TempDatabase t;
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE M (ID INTEGER);CREATE TABLE D (ID INTEGER, M_ID INTEGER, V VARCHAR(5));"
                                  "INSERT INTO M VALUES (1);INSERT INTO M VALUES (2);"
                                  "INSERT INTO D VALUES (1, 1, 'a');INSERT INTO D VALUES (2, 1, 'b');")));
    FbDataSet master(&t.db()), detail(&t.db());
    master.setSelectSql(QStringLiteral("SELECT ID FROM M ORDER BY ID"));
    detail.setSelectSql(QStringLiteral("SELECT ID, V FROM D WHERE M_ID = :ID ORDER BY ID"));
    detail.setUpdateSql(QStringLiteral("UPDATE D SET V = :V WHERE ID = :OLD_ID"));
    // The edit must be committed as soon as it is posted, since the query at the end of the test
    // reads the table from outside the update transaction.
    detail.setAutoCommit(true);
    detail.setMaster(&master);
    QVERIFY(master.open() && detail.open());
    QVERIFY(detail.setValue(QStringLiteral("V"), QStringLiteral("typed")));
    QCOMPARE(detail.state(), FbDataSet::dsEdit);
    // Views write what their open editors hold first.
    int editorsAsked = 0;
    // Counts the requests to the views. Without this signal before the post, text still sitting in
    // an open editor would be missed.
    connect(&detail, &FbDataSet::commitEditors, this, [&] { ++editorsAsked; });

    bool done = false;
    if (action == QLatin1String("master moves"))
        done = master.setCurrentRow(1);
    else if (action == QLatin1String("master closes"))
        done = master.close();
    else if (action == QLatin1String("master refreshes"))
        done = master.fullRefresh();
    else if (action == QLatin1String("detail closes"))
        done = detail.close();
    else if (action == QLatin1String("detail refreshes"))
        done = detail.refresh();
    else if (action == QLatin1String("detail moves"))
        done = detail.setCurrentRow(1);
    else if (action == QLatin1String("detail sorts"))
        done = detail.sortBy({{detail.fieldIndex(QStringLiteral("V")), false}});
    // It also fails for an action that matches no branch above, so a misspelt row name cannot pass
    // unnoticed.
    QVERIFY(done);
    QVERIFY(editorsAsked > 0);
    // The state is only required not to be dsEdit, because after some of the actions the detail is
    // closed rather than browsing.
    QVERIFY(detail.state() != FbDataSet::dsEdit);
    FbQuery q(&t.db());
    q.setSql(QStringLiteral("SELECT V FROM D WHERE ID = 1"));
    QVERIFY(q.exec());
    QCOMPARE(q.asString(QStringLiteral("V")), QStringLiteral("typed"));
    QVERIFY(t.errors.isEmpty());
}

// A post that fails keeps the user on the edited row: the move or close is refused and the typed value stays.
void TestDb::failedPostRefusesTheMove()
{
    TempDatabase t;
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE M (ID INTEGER);CREATE TABLE D (ID INTEGER, M_ID INTEGER, "
                                  "V VARCHAR(5) CHECK (V <> 'bad'));"
                                  "INSERT INTO M VALUES (1);INSERT INTO M VALUES (2);"
                                  "INSERT INTO D VALUES (1, 1, 'a');INSERT INTO D VALUES (2, 1, 'b');")));
    FbDataSet master(&t.db()), detail(&t.db());
    master.setSelectSql(QStringLiteral("SELECT ID FROM M ORDER BY ID"));
    detail.setSelectSql(QStringLiteral("SELECT ID, V FROM D WHERE M_ID = :ID ORDER BY ID"));
    detail.setUpdateSql(QStringLiteral("UPDATE D SET V = :V WHERE ID = :OLD_ID"));
    detail.setAutoCommit(true);
    detail.setMaster(&master);
    QVERIFY(master.open() && detail.open());
    QVERIFY(detail.setValue(QStringLiteral("V"), QStringLiteral("bad")));

    // Every one of these calls first tries to post the detail's row and meets the CHECK again.
    // None of them may change anything, which the checks below establish for both datasets.
    QVERIFY(!master.setCurrentRow(1));
    QVERIFY(!master.locate(QStringLiteral("ID"), {2}));
    QVERIFY(!master.close());
    QVERIFY(!master.fullRefresh());
    QVERIFY(!detail.close());
    QVERIFY(!detail.setCurrentRow(1));
    QCOMPARE(master.currentRow(), 0);
    QVERIFY(master.isActive());
    QCOMPARE(detail.state(), FbDataSet::dsEdit);
    QCOMPARE(detail.recordCount(), 2);
    QCOMPARE(detail.currentRow(), 0);
    QCOMPARE(detail.asString(QStringLiteral("V")), QStringLiteral("bad"));
    QVERIFY(!t.errors.isEmpty());
    // Several refused calls may each have reported an error, so only the kind of the last one is
    // tested, not the number.
    QCOMPARE(t.errors.last().error.kind, keCheck);

    // Put right, the same move goes through; a close that discards does so on purpose.
    QVERIFY(detail.setValue(QStringLiteral("V"), QStringLiteral("good")));
    QVERIFY(master.setCurrentRow(1));
    // Master row 2 has no detail rows. Going back to the first one reads the details again, so
    // "good" is shown from the database.
    QCOMPARE(detail.recordCount(), 0);
    master.first();
    QCOMPARE(detail.asString(QStringLiteral("V")), QStringLiteral("good"));
    QVERIFY(detail.setValue(QStringLiteral("V"), QStringLiteral("bad")));
    // The count is kept because earlier errors are still in the list. Discarding must not even try
    // to post, so no new error may be added.
    const int errors = int(t.errors.size());
    QVERIFY(master.close(FbDataSet::DiscardPending));
    QVERIFY(!detail.isActive());
    QCOMPARE(int(t.errors.size()), errors);
}

void TestDb::scriptSplitting_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");
    // Blanks around a statement are cut off, and the last one needs no separator after it.
    QTest::newRow("plain") << "A; B ;C" << QStringList{"A", "B", "C"};
    QTest::newRow("separator in a literal")
        << "INSERT INTO T VALUES ('a;b');X" << QStringList{"INSERT INTO T VALUES ('a;b')", "X"};
    // Two quotes in a row stand for one quote inside the literal and do not end it, so the
    // semicolon after them is still text.
    QTest::newRow("doubled quote") << "SELECT 'it''s; fine' FROM R;Y"
                                   << QStringList{"SELECT 'it''s; fine' FROM R", "Y"};
    QTest::newRow("double quotes") << "SELECT \"x;y\" FROM R;Z" << QStringList{"SELECT \"x;y\" FROM R", "Z"};
    // Comments are removed along with the semicolons in them, and what remains of each statement
    // is trimmed.
    QTest::newRow("comments") << "-- one; two\nA; /* b; c */ B;" << QStringList{"A", "B"};
    // SET TERM is carried out by the splitter and is not handed on as a statement. While ^ is the
    // separator, the semicolons in the body stay part of it.
    QTest::newRow("set term") << "SET TERM ^ ;\nCREATE P AS BEGIN X; Y; END^\nSET TERM ; ^\nZ;"
                              << QStringList{"CREATE P AS BEGIN X; Y; END", "Z"};
    QTest::newRow("empty statements") << ";;\n;A;;" << QStringList{"A"};
}

void TestDb::scriptSplitting()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QCOMPARE(FbScripter::split(script), statements);
}

void TestDb::scriptCreatesTriggerUnderSetTerm()
{
    TempDatabase t;
    // Semicolons appear here as separators, inside the trigger body and inside literals. The
    // insert gives no ID, so the trigger takes 1 from the generator, and it turns 'x; y' into 'x;
    // y;'.
    QVERIFY(t.exec(QStringLiteral(
        "CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20));\n"
        "CREATE GENERATOR GEN_T_ID;\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS\n"
        "BEGIN\n  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_T_ID, 1);\n  NEW.NAME = NEW.NAME || ';';\nEND^\n"
        "SET TERM ; ^\n"
        "INSERT INTO T (NAME) VALUES ('x; y');\n")));
    FbQuery q(&t.db());
    q.setSql(QStringLiteral("SELECT ID, NAME FROM T"));
    QVERIFY(q.exec());
    QCOMPARE(q.asInt(QStringLiteral("ID")), 1);
    QCOMPARE(q.asString(QStringLiteral("NAME")), QStringLiteral("x; y;"));
    QVERIFY(t.errors.isEmpty());
}

void TestDb::scriptStopsAtBrokenStatement()
{
    TempDatabase t;
    FbScripter s(&t.db());
    s.setScript(QStringLiteral("CREATE TABLE A (X INTEGER);CREATE TABLE B (X INTEGR);CREATE TABLE C (X INTEGER);"));
    QVERIFY(!s.run());
    // Statements are counted from 0, so 1 is the second. Table A, created before it, stays, and
    // the script never gets to C.
    QCOMPARE(s.failedStatement(), 1);
    QCOMPARE(t.errors.size(), 1);
    QVERIFY(t.errors[0].sql.contains(QStringLiteral("INTEGR")));
    QVERIFY(t.db().hasTable(QStringLiteral("A")));
    QVERIFY(!t.db().hasTable(QStringLiteral("C")));
}

void TestDb::errorKindsReachTheEvent_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("constraint");
    QTest::newRow("unique") << "INSERT INTO P (ID) VALUES (1)" << int(keUniqueViolation) << "PK_P";
    QTest::newRow("foreign key") << "INSERT INTO C (ID, P_ID) VALUES (1, 99)" << int(keForeignKey) << "FK_C_P";
    // The CHECK in the table has no name of its own, so the expected constraint is left empty,
    // which makes the test skip that comparison.
    QTest::newRow("check") << "INSERT INTO P (ID, QTY) VALUES (5, -1)" << int(keCheck) << "";
    QTest::newRow("exception") << "EXECUTE PROCEDURE FAIL_NOW" << int(keException) << "";
    // An unknown column stands for the errors that have no kind of their own.
    QTest::newRow("other") << "SELECT NOPE FROM P" << int(keOther) << "";
}

void TestDb::errorKindsReachTheEvent()
{
    QFETCH(QString, sql);
    QFETCH(int, kind);
    QFETCH(QString, constraint);
    // A new database for each row, so the outcome of one statement cannot influence the next.
    TempDatabase t;
    QVERIFY(t.exec(QStringLiteral(
        "CREATE TABLE P (ID INTEGER NOT NULL, QTY INTEGER CHECK (QTY >= 0), CONSTRAINT PK_P PRIMARY KEY (ID));"
        "CREATE TABLE C (ID INTEGER NOT NULL PRIMARY KEY, P_ID INTEGER, "
        "CONSTRAINT FK_C_P FOREIGN KEY (P_ID) REFERENCES P (ID));"
        "CREATE EXCEPTION E_FAIL 'failed on purpose';"
        "SET TERM ^ ;CREATE PROCEDURE FAIL_NOW AS BEGIN EXCEPTION E_FAIL; END^SET TERM ; ^"
        "INSERT INTO P (ID) VALUES (1);")));
    FbQuery q(&t.db(), nullptr);
    q.setObjectName(QStringLiteral("QUpdate"));
    q.setTransaction(&t.update());
    q.setSql(sql);
    QVERIFY(!q.exec());
    // One failure must be reported exactly once, with the name and class of the object that ran
    // the statement.
    QCOMPARE(t.errors.size(), 1);
    const FbErrorEvent &e = t.errors[0];
    QCOMPARE(int(e.error.kind), kind);
    QCOMPARE(e.senderName, QStringLiteral("QUpdate"));
    QCOMPARE(e.senderClassName, QStringLiteral("FbQuery"));
    QVERIFY(e.senderIsQuery);
    QCOMPARE(e.sql, sql);
    QVERIFY(e.error.sqlCode != 0);
    QVERIFY(e.error.ibErrorCode != 0);
    QVERIFY(!e.error.ibMessage.isEmpty());
    if (!constraint.isEmpty())
        QCOMPARE(e.error.constraintName, constraint);
    if (kind == keException)
        QVERIFY(e.error.exceptionNumber > 0);
}

void TestDb::transactionTimeoutRollsBack()
{
    TempDatabase t;
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE T (X INTEGER)")));
    t.update().setTimeout(50);
    FbQuery q(&t.db());
    q.setTransaction(&t.update());
    q.setSql(QStringLiteral("INSERT INTO T VALUES (1)"));
    QVERIFY(q.exec());
    QVERIFY(t.update().isActive());
    QSignalSpy timedOut(&t.update(), &FbTransaction::timedOut);
    // wait() runs an event loop until the signal arrives, or gives up after 2 seconds, well beyond
    // the 50 ms set above.
    QVERIFY(timedOut.wait(2000));
    QVERIFY(!t.update().isActive());
    FbQuery c(&t.db());
    c.setSql(QStringLiteral("SELECT COUNT(*) FROM T"));
    QVERIFY(c.exec());
    // The insert was never committed, so the rollback has to leave the table empty.
    QCOMPARE(c.value(0).toInt(), 0);
}

void TestDb::loggerWritesEachLine()
{
    TempDatabase t;
    FbSqlLogger logger;
    const QString file = t.folder() + QStringLiteral("/LocalDB.log");
    logger.setFileName(file);
    t.db().setLogger(&logger);
    // Done after the logger is set, so that both the disconnect and the new connect are written to
    // the log.
    t.db().disconnect();
    QVERIFY(t.db().connect());
    FbQuery q(&t.db());
    q.setSql(QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE 1 = :ONE"));
    q.setParam(QStringLiteral("ONE"), 1);
    QVERIFY(q.exec());
    q.close();
    t.read().commit();
    // Read while the logger still holds the file: every line is already there.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(QStringLiteral("Disconnect")));
    QVERIFY(text.contains(QStringLiteral("Connect")));
    QVERIFY(text.contains(QStringLiteral("Start transaction FIBTransaction")));
    // The log has the statement as it is sent, with question marks, and gives the values by
    // parameter name beside it.
    QVERIFY(text.contains(QStringLiteral("WHERE 1 = ?")));
    QVERIFY(text.contains(QStringLiteral("ONE = 1")));
    QVERIFY(text.contains(QStringLiteral("Commit FIBTransaction")));
    // The text set as a password in missingFileFailsWithError() must not turn up in the log of a
    // connect.
    QVERIFY(!text.contains(QStringLiteral("QUILT")));
    // The logger is declared after t and is destroyed before it, so the database must let go of
    // the pointer first.
    t.db().setLogger(nullptr);
}

void TestDb::loggerHidesSecretValues()
{
    TempDatabase t;
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE S (ID INTEGER, SECRET_WORD VARCHAR(32), NOTE VARCHAR(20))")));
    // A static call that belongs to no single database. The name is given in lower case and must
    // still cover the column SECRET_WORD.
    FbDatabase::addSecretColumn(QStringLiteral("secret_word"));
    FbSqlLogger logger;
    const QString file = t.folder() + QStringLiteral("/LocalDB.log");
    logger.setFileName(file);
    t.db().setLogger(&logger);
    QList<FbErrorEvent> reported;
    t.db().setErrorHandler([&](const FbErrorEvent &e) { reported << e; });
    FbQuery q(&t.db());
    q.setTransaction(&t.update());
    q.setSql(QStringLiteral("INSERT INTO S (ID, SECRET_WORD, NOTE) VALUES (:ID, :SECRET_WORD, :NOTE)"));
    q.setParam(QStringLiteral("ID"), 1);
    q.setParam(QStringLiteral("SECRET_WORD"), QStringLiteral("digest-one"));
    q.setParam(QStringLiteral("NOTE"), QStringLiteral("plain note"));
    QVERIFY(q.exec());
    // The old and new values of a dataset's update statement are named after the column too.
    q.setSql(QStringLiteral("UPDATE S SET SECRET_WORD = :NEW_SECRET_WORD WHERE SECRET_WORD = :OLD_SECRET_WORD"));
    // Neither parameter has the exact name of the column. The prefixes NEW_ and OLD_ must be seen
    // through, or the values would be logged in full.
    q.setParam(QStringLiteral("NEW_SECRET_WORD"), QStringLiteral("digest-two"));
    q.setParam(QStringLiteral("OLD_SECRET_WORD"), QStringLiteral("digest-one"));
    QVERIFY(q.exec());
    // A value too long for its column fails: the error report does not show it either.
    q.setSql(QStringLiteral("UPDATE S SET SECRET_WORD = :SECRET_WORD"));
    // The value has 40 characters and the column takes 32, so the statement fails with the secret
    // value as one of its parameters.
    q.setParam(QStringLiteral("SECRET_WORD"), QString(40, QLatin1Char('z')));
    QVERIFY(!q.exec());
    t.update().rollback();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(QStringLiteral("SECRET_WORD = ***")));
    QVERIFY(text.contains(QStringLiteral("NEW_SECRET_WORD = ***")));
    QVERIFY(text.contains(QStringLiteral("OLD_SECRET_WORD = ***")));
    // Only the named column is masked. Other parameters must stay readable, or the log would be of
    // little use.
    QVERIFY(text.contains(QStringLiteral("NOTE = plain note")));
    // Both secret values used above begin with this text, so one search covers them.
    QVERIFY(!text.contains(QStringLiteral("digest-")));
    QCOMPARE(reported.size(), 1);
    const QString report = TDMMain::ErrorReportLines(reported.first()).join(QLatin1Char('\n'));
    QVERIFY2(report.contains(QStringLiteral("SECRET_WORD : \"***\"")), qPrintable(report));
    QVERIFY(!report.contains(QStringLiteral("zzzz")));
    t.db().setLogger(nullptr);
}

void TestDb::generators()
{
    TempDatabase t;
    QVERIFY(t.exec(QStringLiteral("CREATE GENERATOR GEN_T_ID;SET GENERATOR GEN_T_ID TO 41;")));
    // The generator is moved on by 1 and gives the new value, 41 + 1 = 42. A step of 0 reads it
    // without moving it, so the next call gives 42 again, this time with the name in lower case.
    QCOMPARE(t.db().genId(QStringLiteral("GEN_T_ID")), 42);
    QCOMPARE(t.db().genId(QStringLiteral("gen_t_id"), 0), 42);
    // An unknown generator gives -1, and so does a text that is not a plain name.
    QCOMPARE(t.db().genId(QStringLiteral("GEN_NONE")), -1);
    QCOMPARE(t.db().genId(QStringLiteral("X FROM Y")), -1);
}

// Starts the tests under a QCoreApplication, which needs no display but still provides the event
// loop for signals and processes. The moc file has to be included below because the Q_OBJECT class
// is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDb)
#include "tst_db.moc"
