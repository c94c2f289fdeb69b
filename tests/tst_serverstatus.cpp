/*
 * Drives the server status window end to end: other clients lock table sets on a test server, then
 * the program logs in, lists the locks and releases them. Answers to message boxes are queued in
 * ModalLayer before the step that shows the box, and the keys of the boxes shown are read
 * afterwards. Results are checked both in the window's data set and in the server's own
 * table_locks. The helpers for list, grid and actions go through the global FServerStatus, so
 * openStatus has to succeed first.
 */
#include "TalkFixture.h"

#include "app/TFMain.h"
#include "exchange/RequestLog.h"
#include "exchange/TFLogView.h"
#include "exchange/windows/TFServerStatus.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "shell/TWindowBar.h"

#include <QAction>
#include <QTest>

namespace {

FbDataSet *lines()
{
    return FServerStatus->FDSStatusTable;
}

// The lookup goes by Qt object name at run time, and findChild returns null for an unknown one, so
// renaming an action means changing its name in these tests too.
QAction *statusAction(const char *name)
{
    return FServerStatus->findChild<QAction *>(QLatin1String(name));
}

DBGrid *statusGrid()
{
    return FServerStatus->findChild<DBGrid *>(QStringLiteral("DBStatusTable"));
}

// Asks the server's database and not the window, so a stale list cannot pass for a release. A row
// reads like PUT_DEMO|2, and the order by name keeps comparisons with literal lists stable.
QStringList serverLocks(const ShopServer &server)
{
    return serverRows(server, QStringLiteral("SELECT name, user_id FROM table_locks ORDER BY name"));
}

QString lockOf(const QString &set)
{
    return QStringLiteral("for_command=") + set;
}

// The log keeps earlier requests, so the count is useful only as a difference: take it before a
// step and compare afterwards.
int listLoads()
{
    int n = 0;
    for (const QString &l : FLogView->engine()->log().lines())
        n += l.contains(QStringLiteral("Command: [LOAD_LOCK_TABLES_LIST]"));
    return n;
}

// Opens the window from the strip and waits for its first list.
bool openStatus(TalkProgram &p, int expectedLines)
{
    p.program.main()->action(QStringLiteral("ASeverStatus"))->trigger();
    // The window must be visible as soon as the action returns, but its list may take up to ten
    // seconds; qWaitFor keeps events running meanwhile.
    return FServerStatus && FServerStatus->isVisible() &&
           QTest::qWaitFor([=] { return lines()->isActive() && lines()->recordCount() == expectedLines; }, 10000);
}

} // namespace

class TestServerStatus : public QObject
{
    Q_OBJECT
private slots:
    // Runs after a failed test too. The pointer is reset because openStatus tests it in the next
    // test, where a deleted window must not count as open.
    void cleanup()
    {
        delete FServerStatus;
        FServerStatus = nullptr;
    }
    void listsTheSetsAndReleasesOnlyOwnLocks();
    void releasesAnyLocksWithTheRight();
};

void TestServerStatus::listsTheSetsAndReleasesOnlyOwnLocks()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    OtherClient admin(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"), lockOf("UPDATE_USER_KEY")),
             QString());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"), lockOf("PUT_DEMO")),
             QString());
    TalkProgram p;
    QVERIFY(p.start(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword(),
                    "TimeUserTable=600\r\nTimeUserChat=600\r\n"));
    QVERIFY(openStatus(p, 2));
    QCOMPARE(p.program.main()->TCWindows->windowAt(p.program.main()->TCWindows->currentIndex()), FServerStatus);

    // One line per set, its tables joined, ordered by the holder. (Sets that share a table cannot both be held.)
    lines()->first();
    QCOMPARE(lines()->asString(QStringLiteral("USER_NAME")), QStringLiteral("Administrator"));
    QCOMPARE(lines()->asString(QStringLiteral("OPER_COMM")), QStringLiteral("UPDATE_USER_KEY"));
    QCOMPARE(lines()->asString(QStringLiteral("TABLE_LIST")), QStringLiteral("user_key_value"));
    lines()->next();
    QCOMPARE(lines()->asString(QStringLiteral("USER_NAME")), QStringLiteral("Менеджер магазина"));
    QCOMPARE(lines()->asString(QStringLiteral("OPER_NAME")), QStringLiteral("Демо-набор"));
    QCOMPARE(lines()->asString(QStringLiteral("TABLE_LIST")), QStringLiteral("demo; files_demo"));
    QVERIFY(lines()->value(QStringLiteral("FROM_TIME")).toDateTime().isValid());
    QVERIFY(statusAction("ACloseMyTables")->isEnabled() && statusAction("ACloseAnyTables")->isEnabled());

    // Anybody's locks need a right the manager lacks: the server refuses, the list is not reloaded.
    lines()->first();
    const int loads = listLoads();
    // Two boxes follow each other, so two answers are queued in that order: Yes to the question,
    // then OK to the refusal.
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    int key = Qt::Key_Delete;
    // Ctrl+Delete asks to release anybody's locks, plain Delete only one's own. The key goes in by
    // reference and comes back as 0 once the grid has used it.
    statusGrid()->onKeyDown(key, Qt::ControlModifier);
    QCOMPARE(key, 0);
    QCOMPARE(ModalLayer::shownKeys(),
             (QStringList{QStringLiteral("SureDeleteTables"), QStringLiteral("AccessDenied")}));
    QCOMPARE(ModalLayer::shownBoxes().constFirst().style, int(ModalLayer::MbDestructiveWarning));
    QCOMPARE(listLoads(), loads);
    QCOMPARE(serverLocks(server), (QStringList{QStringLiteral("PUT_DEMO|2"), QStringLiteral("UPDATE_USER_KEY|1")}));

    // No leaves everything as it is.
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    statusAction("ACloseMyTables")->trigger();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("SureDeleteMyTables")});
    QCOMPARE(serverLocks(server).size(), 2);

    // Delete with nothing selected releases the current line's set, the manager's own.
    statusGrid()->clearSelectedRows();
    QVERIFY(lines()->locate(QStringLiteral("OPER_COMM"), {QStringLiteral("PUT_DEMO")}));
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    key = Qt::Key_Delete;
    statusGrid()->onKeyDown(key, Qt::NoModifier);
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("SureDeleteMyTables")});
    QCOMPARE(serverLocks(server), QStringList{QStringLiteral("UPDATE_USER_KEY|1")});
    QCOMPARE(lines()->recordCount(), 1);
    QCOMPARE(lines()->asString(QStringLiteral("OPER_COMM")), QStringLiteral("UPDATE_USER_KEY"));

    // The manager's own release of the administrator's set releases nothing.
    ModalLayer::clearShown();
    // The answer is Yes, so the lock that stays shows that this release keeps to the user's own
    // sets, not that it was called off.
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    statusAction("ACloseMyTables")->trigger();
    QCOMPARE(serverLocks(server), QStringList{QStringLiteral("UPDATE_USER_KEY|1")});

    // With an empty list both releases are off and Delete does nothing.
    QCOMPARE(admin.send(QStringLiteral("sc_status.php"), QStringLiteral("UNLOCK_ANY_TABLES"), QString(),
                        {QStringLiteral("COMMAND0=UPDATE_USER_KEY")}),
             QString());
    // The set was released by another client, so the list is reloaded before its count is checked.
    statusAction("ARefreshTables")->trigger();
    QCOMPARE(lines()->recordCount(), 0);
    QVERIFY(!statusAction("ACloseMyTables")->isEnabled() && !statusAction("ACloseAnyTables")->isEnabled());
    ModalLayer::clearShown();
    key = Qt::Key_Delete;
    statusGrid()->onKeyDown(key, Qt::NoModifier);
    // The key is used up even with nothing to release; only the question is left out.
    QCOMPARE(key, 0);
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    QVERIFY(FServerStatus->close());
    QCOMPARE(p.program.main()->TCWindows->indexOfWindow(FServerStatus), -1);
}

// The administrator holds two sets and the manager one, so clearing all three lines takes the
// right to release other users' locks.
void TestServerStatus::releasesAnyLocksWithTheRight()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    OtherClient admin(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"), lockOf("PUT_DEMO")),
             QString());
    for (const char *set : {"UPDATE_USER_KEY", "PUT_TOPIC"})
        QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"), lockOf(set)), QString());
    // The server refuses a release of others' locks without the right, whoever sends it.
    QCOMPARE(manager.send(QStringLiteral("sc_status.php"), QStringLiteral("UNLOCK_ANY_TABLES"), QString(),
                          {QStringLiteral("COMMAND0=PUT_TOPIC")}),
             QStringLiteral("AccessDenied"));

    TalkProgram p;
    QVERIFY(p.start(server, ShopServer::demoLogin(), ShopServer::demoPassword(),
                    "TimeUserTable=600\r\nTimeUserChat=600\r\n"));
    QVERIFY(openStatus(p, 3));
    // Three lines selected: all three sets go, the manager's too.
    statusGrid()->selectAllRows();
    QCOMPARE(statusGrid()->selectedCount(), 3);
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    statusAction("ACloseAnyTables")->trigger();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("SureDeleteTables")});
    QCOMPARE(serverLocks(server), QStringList());
    QCOMPARE(lines()->recordCount(), 0);
    // Each release is an event the others hear of.
    QCOMPARE(serverRows(server, QStringLiteral("SELECT COUNT(*) FROM events WHERE key_name = 'kLockRelease' "
                                               "AND user_id = 1")),
             QStringList{QStringLiteral("3")});
}

// The window and its grid need a GUI application, which a guiless test main would not create.
QTEST_MAIN(TestServerStatus)
#include "tst_serverstatus.moc"
