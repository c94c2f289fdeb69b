/*
 * Drives the order manager window against a local ShopServer and compares the window, the local
 * cache database and the server's own tables with one another. Apart from the schema comparison
 * and the search-line test, a test starts the server, logs the program in, opens the window, acts
 * through its widgets and actions, then reads the cache with localRows and the server with
 * ShopServer::query, both as "a|b" rows. The helpers share the program-wide FOrderManager and
 * DMMain, so part, pick, search and listed need a window that openWindow has brought up. Answers
 * to message boxes and dialogs have to be queued in ModalLayer before the step that raises them.
 */
#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "exchange/TFLogView.h"
#include "orders/TFOrderManager.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbScripter.h"
#include "platform/db/FbStatement.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/ProgramPaths.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The order manager on the program's start-up against the stand-in server's demo orders: the first load
// with its reference lists and the stored choices, the fetches by search and by buyer, the display
// choices, the refresh of one order, and two users searching at once.
class TestOrderManager : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and after each data row, also when a check failed
    // and the function returned early. The pointer is set to null so that openWindow can tell
    // whether the action made a window, and so that the delete in main does not free it twice.
    void cleanup()
    {
        delete FOrderManager;
        FOrderManager = nullptr;
        // A queued answer left over from one test would be taken by a box of the next, and the
        // tests compare the list of shown boxes with exact lists, often an empty one.
        ModalLayer::clearAnswers();
        ModalLayer::clearShown();
    }
    void landingTablesMatchTheCache();
    void firstLoad_data();
    void firstLoad();
    void refusedReferencesCloseTheWindow();
    void searchAndBuyersOrders();
    void displayPickers();
    void goodsNamesGiveARowPerLine();
    void refreshReplacesTheOrder();
    void twoUsersSearchAtOnce();
    void searchLines();
};

namespace {

// Success is anything but the one-entry marker list, so a statement that returns no rows, such as
// an INSERT or DELETE, counts as done.
bool serverExec(const ShopServer &server, const QString &sql)
{
    return server.query(sql) != QStringList{QStringLiteral("<query failed>")};
}

// The rows of a local select as "a|b" lines, NULL as "NULL".
QStringList localRows(const QString &sql)
{
    // Reads through the program's own transaction, so the result is what the program's connection
    // sees of the cache.
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(sql);
    // The marker row keeps a select that failed apart from one that found nothing, which gives an
    // empty list.
    if (!q.exec())
        return {QStringLiteral("<query failed>")};
    QStringList rows;
    for (; !q.eof(); q.next()) {
        QStringList cells;
        // NULL is spelled out because toString turns it into an empty text, and the two have to
        // stay apart when rows are compared before and after a step.
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    q.close();
    return rows;
}

// Meant for selects of one value, such as a COUNT. The value comes as text, which is why callers
// compare it with literals like "100" or convert it first.
QString local(const QString &sql)
{
    return DMMain->SingleValue(sql);
}

// Finds a child by object name and type together; when either does not match, findChild gives
// null. A widget renamed in the window therefore has to be renamed in the tests as well.
template<class T> T *part(const char *name)
{
    return FOrderManager->findChild<T *>(QLatin1String(name));
}

// The program on a fresh shop of the server as the administrator, the system talk window left closed (its
// polls would take the server's fault switch).
bool startProgram(ProgramFixture &f, ShopServer &server, const QByteArray &shopIni = {})
{
    f.withSystemTalk = false;
    return f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Orders"),
                           shopIni);
}

// Opens the window from the strip and waits for its first load.
bool openWindow(ProgramFixture &f)
{
    // A missing or disabled action ends in false here, so a test fails at its QVERIFY on
    // openWindow and not later on a null window.
    QAction *open = f.main()->action(QStringLiteral("AOrderManager"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FOrderManager)
        return false;
    // The spy needs an existing window, so it is attached after the trigger; this relies on the
    // load ending later, inside the event loop that wait runs. True means that the load came to an
    // end, not that the window stayed open: after refused references the result is true as well
    // and the window is hidden.
    QSignalSpy loaded(FOrderManager, &TFOrderManager::loaded);
    return loaded.wait(20000);
}

// A search typed into the quick search edit and sent with Enter, as the user does.
void search(const QString &text)
{
    // Attached before the key press because the fetch may end while keyClick is still running. In
    // that case wait would look for a second signal and time out, so the count is looked at first.
    QSignalSpy done(FOrderManager, &TFOrderManager::fetched);
    auto *edit = part<QLineEdit>("DBESearch");
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    // A blank text sends nothing and brings no signal, so there is nothing to wait for. The signal
    // is expected after a No to the question about too many orders too. A failed QVERIFY leaves
    // this helper but not the calling test, which runs on with its own checks.
    if (!text.trimmed().isEmpty())
        QVERIFY(done.count() > 0 || done.wait(20000));
}

// Chooses an entry by its key, with 0 for the "none" entry. QComboBox emits activated for a user's
// choice but not for setCurrentIndex, so the signal is emitted by hand to let the window react as
// it would to the user.
void pick(const char *picker, int key)
{
    auto *combo = part<DBLookupComboBox>(picker);
    const int index = combo->indexOfKey(key);
    QVERIFY2(index >= 0, picker);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The order list's rows: field values by order id (the first row of an order).
QMap<qint64, QString> listed(const QString &field)
{
    // Reads by row number instead of stepping through the list. Since the first row of an order
    // wins, doubled rows do not show in the result; a test that cares about them has to look at
    // recordCount too.
    QMap<qint64, QString> values;
    FbDataSet *d = FOrderManager->FDSOrder;
    const int id = d->fieldIndex(QStringLiteral("ID"));
    const int f = d->fieldIndex(field);
    for (int r = 0; r < d->recordCount(); ++r) {
        const QVariant v = d->valueAt(r, f);
        // The text "NULL" matches the marker that displayPickers puts into its expected values, so
        // a missing value and an empty one remain different.
        if (!values.contains(d->valueAt(r, id).toLongLong()))
            values.insert(d->valueAt(r, id).toLongLong(), v.isNull() ? QStringLiteral("NULL") : v.toString());
    }
    return values;
}

// Splits at the first bar: "2|abc" gives key 2 and value "abc", and further bars stay in the
// value. A later row of the same id replaces an earlier one, so the select should give one row per
// order.
QMap<qint64, QString> serverMap(const ShopServer &server, const QString &sql)
{
    QMap<qint64, QString> values;
    for (const QString &row : server.query(sql))
        values.insert(row.section(QLatin1Char('|'), 0, 0).toLongLong(), row.section(QLatin1Char('|'), 1));
    return values;
}

// Every row the cache holds of one order, table by table.
QStringList orderRows(qint64 order)
{
    // The four detail tables carry a version id and no order id, so they are reached through all
    // versions of the order, the older ones included. Sorting by ID makes two snapshots comparable
    // as plain lists.
    const QString versions = QStringLiteral("(SELECT ID FROM ORDER_VERSION WHERE ORDER_ID = %1)").arg(order);
    QStringList rows = localRows(QStringLiteral("SELECT * FROM ORDERS WHERE ID = %1").arg(order));
    rows << localRows(QStringLiteral("SELECT * FROM ORDER_VERSION WHERE ORDER_ID = %1 ORDER BY ID").arg(order));
    for (const char *table : {"ORDER_CLIENT_FIELD", "ORDER_STORE", "ORDER_STORE_OPTION", "ORDER_OPTION_SET"})
        rows << localRows(QStringLiteral("SELECT * FROM %1 WHERE VERSION_ID IN %2 ORDER BY ID").arg(table, versions));
    return rows;
}

// Sums the rows of the six order tables over all orders. Compared before and after a failed
// refresh it shows rows added or lost under any order, which orderRows for a single order would
// miss.
int cacheRows()
{
    int rows = 0;
    for (const char *table :
         {"ORDERS", "ORDER_VERSION", "ORDER_CLIENT_FIELD", "ORDER_STORE", "ORDER_STORE_OPTION", "ORDER_OPTION_SET"})
        rows += local(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    return rows;
}

} // namespace

// The refresh of one order copies the landing tables into the cache column by column.
void TestOrderManager::landingTablesMatchTheCache()
{
    // Works on a database of its own, built from the install script, so neither a server nor a
    // started program is needed.
    TempDatabase t;
    QFile script(ProgramPaths::programFolder() + QStringLiteral("Install.sql"));
    QVERIFY(t.ok() && script.open(QIODevice::ReadOnly));
    // The commit comes before the columns are read because the reading uses another transaction,
    // which sees the new tables once they are committed.
    QVERIFY(t.exec(QString::fromUtf8(script.readAll())) && t.update().commit());
    // Describes a table by preparing a select without running it: the statement knows its columns
    // from then on. The order of the columns counts as well, since the lists are compared entry by
    // entry. Name, type, subtype, scale and length take part; defaults and NOT NULL do not.
    const auto columns = [&](const QString &table) {
        FbStatement st(&t.db());
        QStringList out;
        if (!st.prepare(&t.read(), QStringLiteral("SELECT * FROM ") + table))
            return QStringList{QStringLiteral("<no table>")};
        for (int i = 0; i < st.columnCount(); ++i) {
            const FbFieldInfo &c = st.columnInfo(i);
            out << QStringLiteral("%1 %2/%3/%4/%5")
                       .arg(c.name)
                       .arg(c.sqlType)
                       .arg(c.subType)
                       .arg(c.scale)
                       .arg(c.length);
        }
        return out;
    };
    for (const char *table :
         {"ORDERS", "ORDER_VERSION", "ORDER_CLIENT_FIELD", "ORDER_STORE", "ORDER_STORE_OPTION", "ORDER_OPTION_SET"}) {
        const QStringList cache = columns(QLatin1String(table));
        // A table that cannot be prepared gives a list of one marker entry. Without this check,
        // two missing tables would give equal lists and pass.
        QVERIFY2(cache.size() > 3, table);
        // The landing table has the cache table's name behind PART_, so a column added to one of
        // them in the script has to be added to the other at the same place.
        QCOMPARE(columns(QStringLiteral("PART_") + QLatin1String(table)), cache);
    }
}

// Qt Test pairs this with firstLoad by its name and runs that test once per row. In the pickers 0
// stands for "none".
void TestOrderManager::firstLoad_data()
{
    QTest::addColumn<QByteArray>("stored");
    // Client field, second client field, option, second option; goods names; refresh before edit.
    QTest::addColumn<QList<int>>("pickers");
    QTest::addColumn<bool>("storeName");
    QTest::addColumn<bool>("autoRefresh");
    // Report and Service as the close writes them back: the report picker's entry (the demo's first, its folder
    // 1, when the stored report is not listed) and the service page's (of the demo's page 2 and a page 9 of the
    // test's own after it, the first when the stored one is not listed).
    QTest::addColumn<QStringList>("kept");
    // A missing key and an unreadable one differ. With no ClientField stored the picker takes
    // field 2, while the row with "abc" expects 0. The two second pickers start at none.
    QTest::newRow("nothing stored: the first field (not its folder) and the first option")
        << QByteArray() << QList<int>{2, 0, 1, 0} << false << false << QStringList{"1", "2"};
    QTest::newRow("stored choices")
        << QByteArray("[OrderManager]\r\nReport=3\r\nService=9\r\nClientField=2\r\nClientFieldPlus=4\r\n"
                      "OptionField=2\r\nOptionFieldPlus=1\r\nStoreName=True\r\nAutoRefresh=True\r\n")
        << QList<int>{2, 4, 2, 1} << true << true << QStringList{"3", "9"};
    // Text that is no number gives 0 for the four pickers, and the boxes take exactly "True":
    // neither "true" nor "1" ticks them. Service=x falls back to the first service page, whose id
    // is 2.
    QTest::newRow("values that are no numbers")
        << QByteArray("[OrderManager]\r\nService=x\r\nClientField=abc\r\nClientFieldPlus=\r\nOptionField=-\r\n"
                      "StoreName=true\r\nAutoRefresh=1\r\n")
        << QList<int>{0, 0, 0, 0} << false << false << QStringList{"1", "2"};
}

void TestOrderManager::firstLoad()
{
    QFETCH(QByteArray, stored);
    QFETCH(QList<int>, pickers);
    QFETCH(bool, storeName);
    QFETCH(bool, autoRefresh);
    QFETCH(QStringList, kept);
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // The page has to be on the server before the window loads its lists. Otherwise the stored
    // Service=9 would not be listed and would come back as 2.
    QVERIFY(serverExec(server, QStringLiteral("INSERT INTO inside (id, skey, place, name, url, auth, pos) VALUES "
                                              "(9, NULL, 1, 'Второй', 'http://127.0.0.1:1/', 0, 5)")));
    ProgramFixture f;
    QVERIFY(startProgram(f, server, stored));
    QVERIFY(openWindow(f));
    QVERIFY(FOrderManager->isVisible());
    // The load has to pass without a single box or dialog.
    QVERIFY(ModalLayer::shownKeys().isEmpty());

    // The reference lists as the server has them, the staff with their logins; the user's server id.
    QCOMPARE(FOrderManager->CurrentUserId, 1);
    QCOMPARE(localRows(QStringLiteral("SELECT ID, GROUP_ID, LOGIN FROM CUT_USER_SHOP ORDER BY ID")),
             server.query(QStringLiteral("SELECT id, group_id, login FROM user_shop ORDER BY id")));
    // Pairs of a local name and the server table it is filled from, split at the bar below.
    const QStringList counts = {"CUT_CLIENT_FIELD|client_field", "CUT_CLIENT_FIELD_SET|client_field_set",
                                "CUT_ORDER_OPTION|order_option", "CUT_ORDER_OPTION_VALUE|order_option_value",
                                "CUT_STORE_OPTION|store_option", "CUT_STORE_OPTION_VALUE|store_option_value",
                                "CUT_ORDER_RIGHT|order_right",   "V_ORDER_ACCESS|order_access",
                                "CUT_PROVIDER|provider",         "CUT_USER_GROUP|user_group",
                                "CUT_KEY_VALUE|key_value"};
    for (const QString &pair : counts) {
        const QString count = local(QStringLiteral("SELECT COUNT(*) FROM ") + pair.section(QLatin1Char('|'), 0, 0));
        // Two empty tables would agree as well, so the local one has to hold something before the
        // counts are compared.
        QVERIFY2(count.toInt() > 0, qPrintable(pair));
        QCOMPARE(count,
                 server.query(QStringLiteral("SELECT COUNT(*) FROM ") + pair.section(QLatin1Char('|'), 1)).value(0));
    }
    // The row count of the whole table does not tell which key sets came. Counting the distinct
    // codes gives 2 when both named sets have at least one row.
    QCOMPARE(local("SELECT COUNT(DISTINCT KEY_SET_CODE) FROM CUT_KEY_VALUE WHERE KEY_SET_CODE IN "
                   "('ORDER_TRANSPORT', 'STORE_STATUS_KEY')"),
             QStringLiteral("2"));

    // The choices: the pickers, the list's parameters and columns, the two boxes.
    const char *names[] = {"DBLBClientFieldList", "DBLBClientFieldPlusList", "DBLBOptionList", "DBLBOptionPlusList"};
    const char *params[] = {"FIELD_ID", "FIELD_PLUS_ID", "OPTION_ID", "OPTION_PLUS_ID"};
    const char *columns[] = {"CLIENT_FIELD", "CLIENT_FIELD_PLUS", "OPTION_NEW", "OPTION_PLUS_NAME"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(part<DBLookupComboBox>(names[i])->keyValue().toInt(), pickers[i]);
        QCOMPARE(FOrderManager->FDSOrder->param(QLatin1String(params[i])).toInt(), pickers[i]);
        // A column shows exactly when its picker has a key above 0. For the first data row, 2, 0,
        // 1, 0, that means CLIENT_FIELD and OPTION_NEW are visible and the two second columns are
        // hidden.
        QCOMPARE(FOrderManager->orderColumn(QLatin1String(columns[i]))->isVisible(), pickers[i] > 0);
    }
    // The list of option names follows the first option picker, not the second.
    QCOMPARE(FOrderManager->FDSOptionName->param(QStringLiteral("OPTION_ID")).toInt(), pickers[2]);
    QCOMPARE(part<QCheckBox>("DBCBStoreName")->isChecked(), storeName);
    QCOMPARE(part<QCheckBox>("DBCBAutoRefresh")->isChecked(), autoRefresh);
    QCOMPARE(FOrderManager->orderColumn(QStringLiteral("STORE_NAME"))->isVisible(), storeName);
    QVERIFY(FOrderManager->FDSOrder->isActive());
    QVERIFY(part<QLineEdit>("DBESearch")->text().isEmpty());

    // Closing keeps them, and only hides the window; not while a report run shows its progress.
    pick("DBLBClientFieldPlusList", 5);
    // While the progress panel is visible the close button must have no effect. It is hidden again
    // before the second click, which has to work.
    part<QWidget>("PProgress")->show();
    part<QPushButton>("BClose")->click();
    QVERIFY(FOrderManager->isVisible());
    part<QWidget>("PProgress")->hide();
    part<QPushButton>("BClose")->click();
    QVERIFY(!FOrderManager->isVisible());
    // The window object lives on after the close, but its order list is no longer open.
    QVERIFY(!FOrderManager->FDSOrder->isActive());
    const ShopSettings &s = f.main()->settings();
    // The "-" is the default for a missing key, so a choice that was not written differs from one
    // written as 0 or False.
    const auto key = [&](const char *k) {
        return s.ReadShopIni(QStringLiteral("OrderManager"), QLatin1String(k), "-");
    };
    QCOMPARE(key("Report"), kept[0]);
    QCOMPARE(key("Service"), kept[1]);
    QCOMPARE(key("ClientField"), QString::number(pickers[0]));
    QCOMPARE(key("ClientFieldPlus"), QStringLiteral("5"));
    QCOMPARE(key("OptionField"), QString::number(pickers[2]));
    QCOMPARE(key("OptionFieldPlus"), QString::number(pickers[3]));
    QCOMPARE(key("StoreName"), storeName ? QStringLiteral("True") : QStringLiteral("False"));
    QCOMPARE(key("AutoRefresh"), autoRefresh ? QStringLiteral("True") : QStringLiteral("False"));
}

// A refused reference download closes the window and leaves the stored choices alone; the next show loads
// anew, and its choices are kept however the window closes.
void TestOrderManager::refusedReferencesCloseTheWindow()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server, "[OrderManager]\r\nClientField=2\r\nOptionField=2\r\nStoreName=True\r\n"));
    // Set after the start, so that the login is not the request refused. The second openWindow
    // below loads normally without a reset, so the switch has to serve once.
    QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("ACCESS_DENIED")));
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(openWindow(f));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    QVERIFY(!FOrderManager->isVisible());
    const ShopSettings &s = f.main()->settings();
    // An ordinary close writes the pickers to the settings. After a refused load they do not hold
    // the stored choices, so this close must leave the settings untouched.
    QCOMPARE(s.ReadShopIni(QStringLiteral("OrderManager"), QStringLiteral("ClientField"), "-"), QStringLiteral("2"));
    QCOMPARE(s.ReadShopIni(QStringLiteral("OrderManager"), QStringLiteral("StoreName"), "-"), QStringLiteral("True"));

    // The window object from the refused load still exists and is shown again by the same action;
    // it has to load its lists afresh instead of staying empty.
    QVERIFY(openWindow(f));
    QVERIFY(FOrderManager->isVisible());
    QCOMPARE(part<DBLookupComboBox>("DBLBClientFieldList")->keyValue().toInt(), 2);
    QVERIFY(part<QCheckBox>("DBCBStoreName")->isChecked());
    // The program's end closes the window without a question, and the choices are kept too.
    pick("DBLBClientFieldList", 3);
    // Takes another way out than the BClose button, and the choice made just before has to reach
    // the settings this way too.
    FOrderManager->closeWithoutQuestion();
    QVERIFY(!FOrderManager->isVisible());
    QCOMPARE(s.ReadShopIni(QStringLiteral("OrderManager"), QStringLiteral("ClientField"), "-"), QStringLiteral("3"));
}

// Enter in an empty edit sends nothing; up to 100 orders come without a question, more only after Yes;
// a buyer's orders come by his id. Each fetch adds to the cache.
void TestOrderManager::searchAndBuyersOrders()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QString orders;
    // Builds one INSERT for ids 501 to 600 with the codes Q7-001 to Q7-100; the comma is left out
    // before the first row. The orders have no current version, so the test also shows that the
    // list keeps orders without one.
    for (int i = 1; i <= 100; ++i)
        orders += QStringLiteral("%1(%2, 'Q7-%3', NULL, '2024-06-01 10:00:00')")
                      .arg(i == 1 ? QString() : QStringLiteral(", "))
                      .arg(500 + i)
                      .arg(i, 3, 10, QLatin1Char('0'));
    QVERIFY(
        serverExec(server, QStringLiteral("INSERT INTO orders (id, code, version_id, date_time) VALUES ") + orders));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    FbDataSet *list = FOrderManager->FDSOrder;
    QCOMPARE(list->recordCount(), 0);

    // The log of requests is the evidence that a blank search reaches no server: it is emptied
    // before each try and has to be empty after it.
    RequestLog &log = FLogView->engine()->log();
    for (const QString &nothing : {QString(), QStringLiteral("   ")}) {
        log.clear();
        search(nothing);
        QVERIFY(log.lines().isEmpty());
    }
    QVERIFY(ModalLayer::shownKeys().isEmpty());

    // Lower case on purpose, as the codes are stored with a capital Q. All 100 orders match, which
    // is the largest number that passes without a question.
    search(QStringLiteral("q7-"));
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    QCOMPARE(local("SELECT COUNT(*) FROM ORDERS"), QStringLiteral("100"));
    QCOMPARE(list->recordCount(), 100);

    // One order more makes 101, the smallest number that has to bring the question.
    QVERIFY(
        serverExec(server, "INSERT INTO orders (id, code, date_time) VALUES (601, 'Q7-101', '2024-06-02 10:00:00')"));
    const QStringList before = localRows(QStringLiteral("SELECT * FROM ORDERS ORDER BY ID"));
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    search(QStringLiteral("Q7-"));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("TooMany")});
    QCOMPARE(ModalLayer::shownBoxes().last().style, 52);
    QVERIFY(ModalLayer::shownBoxes().last().text.contains(QStringLiteral("101")));
    // After No the cache has to hold the very same rows, not merely as many.
    QCOMPARE(localRows(QStringLiteral("SELECT * FROM ORDERS ORDER BY ID")), before);
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    search(QStringLiteral("Q7-"));
    // The 100 orders already cached are replaced and one is added, so the count is 101 and not
    // 201.
    QCOMPARE(local("SELECT COUNT(*) FROM ORDERS"), QStringLiteral("101"));

    // A buyer's orders: those whose current version is his, with their versions and rows.
    FOrderManager->ClientOrdersId = 104;
    QSignalSpy done(FOrderManager, &TFOrderManager::fetched);
    FOrderManager->AGetClientOrdersExecute();
    // There is no wait here: the fetch has to be finished, with its one signal sent, when the call
    // returns.
    QVERIFY(done.count() == 1);
    const QStringList his = server.query(
        QStringLiteral("SELECT o.id FROM orders o JOIN order_version v ON v.id = o.version_id WHERE v.client_id = 104 "
                       "ORDER BY o.id"));
    // With fewer than two orders the comparisons below would hardly tell a buyer's whole list from
    // a single order.
    QVERIFY(his.size() >= 2);
    QCOMPARE(localRows(QStringLiteral("SELECT O.ID FROM ORDERS O JOIN ORDER_VERSION V ON V.ID = O.VERSION_ID "
                                      "WHERE V.CLIENT_ID = 104 ORDER BY O.ID")),
             his);
    // The buyer's orders come on top of the 101 cached by the searches, which stay.
    QCOMPARE(local("SELECT COUNT(*) FROM ORDERS"), QString::number(101 + his.size()));
    for (const QString &id : his)
        QCOMPARE(orderRows(id.toLongLong()).size(),
                 server
                     .query(QStringLiteral("SELECT 1 FROM orders WHERE id = %1 UNION ALL "
                                           "SELECT 1 FROM order_version WHERE order_id = %1 UNION ALL "
                                           "SELECT 1 FROM order_client_field f JOIN order_version v ON v.id = "
                                           "f.version_id WHERE v.order_id = %1 UNION ALL "
                                           "SELECT 1 FROM order_store s JOIN order_version v ON v.id = "
                                           "s.version_id WHERE v.order_id = %1 UNION ALL "
                                           "SELECT 1 FROM order_store_option s JOIN order_version v ON v.id = "
                                           "s.version_id WHERE v.order_id = %1 UNION ALL "
                                           "SELECT 1 FROM order_option_set s JOIN order_version v ON v.id = "
                                           "s.version_id WHERE v.order_id = %1")
                                .arg(id))
                     .size());
    // With goods names switched off the list has one row per cached order, those of the earlier
    // searches included.
    QCOMPARE(list->recordCount(), 101 + int(his.size()));
}

// A picker shows its columns and joins its values into every order's row; its "none" entry hides them
// and leaves the values empty.
void TestOrderManager::displayPickers()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    // Stored zeros start the two first pickers at none, so the values seen later come from the
    // picks of this test and not from the defaults.
    QVERIFY(startProgram(f, server, "[OrderManager]\r\nClientField=0\r\nOptionField=0\r\n"));
    QVERIFY(openWindow(f));
    // This text finds all 30 orders of the server. The selects below can therefore run over the
    // whole orders table without a filter.
    search(QStringLiteral("10"));
    QCOMPARE(FOrderManager->FDSOrder->recordCount(), 30);

    const QString ofField = QStringLiteral("SELECT o.id, f.content FROM orders o JOIN order_client_field f "
                                           "ON f.version_id = o.version_id AND f.field_id = %1");
    // COALESCE gives a missing text the same "NULL" that listed writes. The first arg fills %1,
    // the option id, and the second fills %2, the column, although %2 stands earlier in the text.
    const QString ofOption = QStringLiteral("SELECT o.id, COALESCE(s.%2, 'NULL') FROM orders o JOIN order_option_set s "
                                            "ON s.version_id = o.version_id AND s.option_id = %1");
    struct Case
    {
        const char *name;
        const char *picker;
        int key;
        QStringList columns; // shown by the choice, hidden by "none"
        QString field;       // the list's field that takes the joined value
        QString server;      // the value of every order on the server, by order id; none: empty
    };
    // The cases run in this order on one window, and a choice stays until its picker is used
    // again. While the option cases run, the second buyer's field is still chosen at 4, so several
    // joins are active together.
    const QList<Case> cases = {
        {"a buyer's field", "DBLBClientFieldList", 2, {"CLIENT_FIELD"}, "CLIENT_FIELD", ofField.arg(2)},
        {"no buyer's field", "DBLBClientFieldList", 0, {"CLIENT_FIELD"}, "CLIENT_FIELD", {}},
        {"a second buyer's field",
         "DBLBClientFieldPlusList",
         4,
         {"CLIENT_FIELD_PLUS"},
         "CLIENT_FIELD_PLUS",
         ofField.arg(4)},
        {"an option: its value",
         "DBLBOptionList",
         1,
         {"OPTION_NEW", "OPTION_NOTICE"},
         "OPTION_NEW",
         ofOption.arg(1).arg("name")},
        {"an option: its colour",
         "DBLBOptionList",
         2,
         {"OPTION_NEW", "OPTION_NOTICE"},
         "COLOR_SET",
         "SELECT o.id, v.color_set FROM orders o JOIN order_option_set s ON s.version_id = o.version_id "
         "AND s.option_id = 2 JOIN order_option_value v ON v.id = s.value_id"},
        {"no option", "DBLBOptionList", 0, {"OPTION_NEW", "OPTION_NOTICE"}, "OPTION_ID", {}},
        {"a second option",
         "DBLBOptionPlusList",
         2,
         {"OPTION_PLUS_NAME", "OPTION_PLUS_NOTICE"},
         "OPTION_PLUS_NAME",
         ofOption.arg(2).arg("name")},
        {"a second option's notice",
         "DBLBOptionPlusList",
         2,
         {"OPTION_PLUS_NAME", "OPTION_PLUS_NOTICE"},
         "OPTION_PLUS_NOTICE",
         ofOption.arg(2).arg("notice")},
        {"no second option",
         "DBLBOptionPlusList",
         0,
         {"OPTION_PLUS_NAME", "OPTION_PLUS_NOTICE"},
         "OPTION_PLUS_NAME",
         {}},
    };
    for (const Case &c : cases) {
        pick(c.picker, c.key);
        for (const QString &column : c.columns)
            QVERIFY2(FOrderManager->orderColumn(column)->isVisible() == (c.key > 0), c.name);
        QMap<qint64, QString> expected;
        if (c.server.isEmpty()) {
            // With "none" chosen the server has nothing to compare with: the orders in the list
            // themselves give the ids, each expecting NULL.
            for (qint64 id : listed(QStringLiteral("ID")).keys())
                expected.insert(id, QStringLiteral("NULL"));
        } else {
            expected = serverMap(server, c.server);
        }
        // A failed select or an order without a value on the server would shrink the expected map,
        // and the comparison would then rest on fewer orders than meant.
        QVERIFY2(expected.size() == 30, c.name);
        QVERIFY2(listed(c.field) == expected, c.name);
        // The maps hold an order once, so a join that doubled its row would pass the comparison
        // above; the count of rows shows it.
        QVERIFY2(FOrderManager->FDSOrder->recordCount() == 30, c.name);
    }
}

// With goods names the list shows an order once per goods line of its current version, an order without
// lines once with an empty name; without them each order once.
void TestOrderManager::goodsNamesGiveARowPerLine()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    search(QStringLiteral("10"));
    FbDataSet *list = FOrderManager->FDSOrder;
    QCOMPARE(list->recordCount(), 30);

    // Nothing is stored for this start, so the box begins unticked and the first click ticks it.
    part<QCheckBox>("DBCBStoreName")->click();
    QVERIFY(FOrderManager->orderColumn(QStringLiteral("STORE_NAME"))->isVisible());
    // Collects the goods names from all rows of one order. They are sorted because the order of an
    // order's lines in the list is not what is tested, and NULL becomes an empty text.
    const auto namesOf = [list](qint64 order) {
        QStringList names;
        for (int r = 0; r < list->recordCount(); ++r) {
            if (list->valueAt(r, list->fieldIndex(QStringLiteral("ID"))).toLongLong() == order)
                names << list->valueAt(r, list->fieldIndex(QStringLiteral("STORE_NAME"))).toString();
        }
        names.sort();
        return names;
    };
    QStringList three = server.query(
        QStringLiteral("SELECT s.name FROM orders o JOIN order_store s ON s.version_id = o.version_id WHERE o.id = 2"));
    three.sort();
    QCOMPARE(three.size(), 3);
    QCOMPARE(namesOf(2), three);
    QCOMPARE(namesOf(30), QStringList{QString()});
    // An order takes as many rows as it has goods lines but at least one: order 2 adds 3 and order
    // 30, with no line, adds 1. The sum over all orders is the length of the list.
    const int rows = server
                         .query(QStringLiteral("SELECT SUM(MAX(1, (SELECT COUNT(*) FROM order_store s WHERE "
                                               "s.version_id = o.version_id))) FROM orders o"))
                         .value(0)
                         .toInt();
    QCOMPARE(list->recordCount(), rows);

    part<QCheckBox>("DBCBStoreName")->click();
    QVERIFY(!FOrderManager->orderColumn(QStringLiteral("STORE_NAME"))->isVisible());
    QCOMPARE(list->recordCount(), 30);
    // Unticking has to take the join away as well as hide the column, which leaves order 2 with a
    // single row and no name.
    QCOMPARE(namesOf(2), QStringList{QString()});
}

// The refresh of an order brings its server copy in whole: a version the server no longer has goes with
// its buyer's fields, lines, goods options and option values; rows left in the landing tables never come
// in; a local step that fails leaves the cache as it was.
void TestOrderManager::refreshReplacesTheOrder()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    search(QStringLiteral("10"));
    const qint64 order = 2;
    // Sorted by id, so versions[1] is the middle one that goes and versions[2] the last, which is
    // the order's current one.
    const QStringList versions =
        server.query(QStringLiteral("SELECT id FROM order_version WHERE order_id = %1 ORDER BY id").arg(order));
    QCOMPARE(versions.size(), 3);
    const QString lost = versions[1];
    const auto rowsOfVersion = [](const QString &version) {
        int n = 0;
        for (const char *table : {"ORDER_CLIENT_FIELD", "ORDER_STORE", "ORDER_STORE_OPTION", "ORDER_OPTION_SET"})
            n += local(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE VERSION_ID = %2").arg(table, version)).toInt();
        return n;
    };
    // Makes sure that the lost version has rows to lose; otherwise the check for 0 after the
    // refresh would prove nothing.
    QVERIFY(rowsOfVersion(lost) > 10);
    // A snapshot of the other 29 orders, taken before the refresh, to show later that it touched
    // none of them.
    QStringList others;
    for (qint64 id = 1; id <= 30; ++id) {
        if (id != order)
            others << orderRows(id);
    }

    // On the server the order lost its middle version, and its current version changed.
    for (const char *table : {"order_client_field", "order_store", "order_store_option", "order_option_set"})
        QVERIFY(serverExec(server, QStringLiteral("DELETE FROM %1 WHERE version_id = %2").arg(table, lost)));
    QVERIFY(serverExec(server, QStringLiteral("DELETE FROM order_version WHERE id = ") + lost));
    QVERIFY(serverExec(server, QStringLiteral("UPDATE order_version SET total_sum = 4321 WHERE id = ") + versions[2]));
    // A row left in the landing tables from before.
    DMMain->QAutoCommit->setSql(QStringLiteral("INSERT INTO PART_ORDER_STORE (ID, VERSION_ID, NAME) VALUES "
                                               "(999999, %1, 'left over')")
                                    .arg(versions[2]));
    QVERIFY(DMMain->QAutoCommit->exec());

    FbDataSet *list = FOrderManager->FDSOrder;
    // The refresh works on the current row of the list, so the list is put on the order first.
    QVERIFY(list->locate(QStringLiteral("ID"), {order}));
    QVERIFY(FOrderManager->action(QStringLiteral("AOrderVersionGet"))->isEnabled());
    QSignalSpy done(FOrderManager, &TFOrderManager::fetched);
    FOrderManager->action(QStringLiteral("AOrderVersionGet"))->trigger();
    // The signal has already come when trigger returns, so the cache can be read at once.
    QCOMPARE(done.count(), 1);
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM ORDER_VERSION WHERE ORDER_ID = %1 ORDER BY ID").arg(order)),
             (QStringList{versions[0], versions[2]}));
    QCOMPARE(rowsOfVersion(lost), 0);
    QCOMPARE(local(QStringLiteral("SELECT TOTAL_SUM FROM ORDER_VERSION WHERE ID = ") + versions[2]).toDouble(), 4321.0);
    QCOMPARE(local("SELECT COUNT(*) FROM ORDER_STORE WHERE ID = 999999"), QStringLiteral("0"));
    // The landing tables have to be empty after the copy as well, so nothing waits there for the
    // next refresh.
    for (const char *table :
         {"ORDERS", "ORDER_VERSION", "ORDER_CLIENT_FIELD", "ORDER_STORE", "ORDER_STORE_OPTION", "ORDER_OPTION_SET"})
        QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM PART_") + QLatin1String(table)), QStringLiteral("0"));
    // Each of the order's tables holds what the server holds; every other order is as it was.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM ORDER_CLIENT_FIELD WHERE VERSION_ID IN (%1, %2)")
                       .arg(versions[0], versions[2])),
             server
                 .query(QStringLiteral("SELECT COUNT(*) FROM order_client_field WHERE version_id IN (%1, %2)")
                            .arg(versions[0], versions[2]))
                 .value(0));
    QStringList othersAfter;
    for (qint64 id = 1; id <= 30; ++id) {
        if (id != order)
            othersAfter << orderRows(id);
    }
    QCOMPARE(othersAfter, others);
    // Reloading the list must not lose the user's place: it still stands on the refreshed order.
    QCOMPARE(list->value(QStringLiteral("ID")).toLongLong(), order);
    // Brings the detail lists up to date at once, the order list before the versions below it, so
    // that the counts that follow belong to this order.
    list->followMaster();
    FOrderManager->FDSVersion->followMaster();
    QCOMPARE(FOrderManager->FDSVersion->recordCount(), 2);
    QCOMPARE(FOrderManager->FDSVersion->value(QStringLiteral("ID")).toString(), versions[2]);

    // The cache now refuses the order's option values: the refresh fails as a whole.
    DMMain->FIBScripter->setScript(
        QStringLiteral("CREATE EXCEPTION E_REFUSED 'refused';"
                       "SET TERM ^ ;"
                       "CREATE TRIGGER ORDER_OPTION_SET_REFUSE FOR ORDER_OPTION_SET BEFORE INSERT AS BEGIN "
                       "EXCEPTION E_REFUSED; END^"
                       "SET TERM ; ^"));
    QVERIFY(DMMain->FIBScripter->run());
    // Gives the refresh something to bring. If part of it stayed in the cache, the sum there would
    // be 1 instead of 4321 and the snapshot would differ.
    QVERIFY(serverExec(server, QStringLiteral("UPDATE order_version SET total_sum = 1 WHERE id = ") + versions[2]));
    const QStringList whole = orderRows(order);
    const int all = cacheRows();
    const QStringList dialogsBefore = ModalLayer::shownDialogs();
    // The error report is modal, so its answer is queued before the refresh starts: the function
    // presses BIgnore and hands back the dialog's result.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->findChild<QPushButton *>(QStringLiteral("BIgnore"))->click();
        return d->result();
    });
    FOrderManager->action(QStringLiteral("AOrderVersionGet"))->trigger();
    QCOMPARE(ModalLayer::shownDialogs(), dialogsBefore + QStringList{QStringLiteral("FErrorReport")});
    // Old rows deleted and new rows copied before the failing insert both have to be undone, so
    // the order is compared by content and the whole cache by its number of rows.
    QCOMPARE(orderRows(order), whole);
    QCOMPARE(cacheRows(), all);
}

// Two users search at once: each one's download brings what his own search chose, also when the other's
// search comes between his search and his download.
void TestOrderManager::twoUsersSearchAtOnce()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());

    // The program's search passes; its download waits while the manager searches for another order.
    QVERIFY(server.setSwitch(QStringLiteral("delay"), QString(), 1, 1500, 1));
    QString managerCount;
    // Runs inside the event loop in which search waits, 400 ms after this line, while the
    // program's download is held back. It only fits as long as the delay of the switch is clearly
    // longer than this.
    QTimer::singleShot(400, [&] {
        manager.send(QStringLiteral("sc_order_manager.php"), QStringLiteral("PREPARE_SEARCH_ORDERS"), QString(),
                     {QStringLiteral("search=1001")}, &managerCount);
    });
    search(QStringLiteral("1002"));
    // Shows that the manager's search was answered before the program's fetch ended. Without this
    // the test could pass with the two users simply taking turns.
    QCOMPARE(managerCount, QStringLiteral("1"));
    // Code 1002 belongs to order 2. If the users shared one prepared choice, the manager's order 1
    // would be here instead.
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM ORDERS")), QStringList{QStringLiteral("2")});

    QString answer;
    // The return value is the key of the refusal and is empty on success; the data itself comes
    // through the last argument.
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("GET_TABLES"),
                          QStringLiteral("starting=yes&get_command=GET_ORDERS"), {}, &answer),
             QString());
    QDomDocument doc;
    QVERIFY(doc.setContent(answer));
    QStringList ids;
    QString command;
    // Walks the tables of the answer under SYSTEM and TABLES and takes the one named ORDERS; its
    // child elements are the rows, with the id as an attribute.
    for (QDomElement t = doc.documentElement()
                             .firstChildElement(QStringLiteral("SYSTEM"))
                             .firstChildElement(QStringLiteral("TABLES"))
                             .firstChildElement(QStringLiteral("TABLE"));
         !t.isNull(); t = t.nextSiblingElement(QStringLiteral("TABLE"))) {
        if (t.attribute(QStringLiteral("Name")) != QLatin1String("ORDERS"))
            continue;
        command = t.attribute(QStringLiteral("Command"));
        for (QDomElement r = t.firstChildElement(); !r.isNull(); r = r.nextSiblingElement())
            ids << r.attribute(QStringLiteral("id"));
    }
    QCOMPARE(ids, QStringList{QStringLiteral("1")});
    // A fetch adds to the cache: the rows replace those of the same ids, the others stay.
    QCOMPARE(command, QStringLiteral("PartInsert"));
    // The server keeps the choice per user: user 1, the program, has order 2, and user 2, the
    // manager, has order 1.
    QCOMPARE(server.query(QStringLiteral("SELECT user_id, order_id FROM order_prepared ORDER BY user_id")),
             (QStringList{QStringLiteral("1|2"), QStringLiteral("2|1")}));
}

// What the server makes of search lines, as the reader sends them: each condition counts, repeated names and
// all; a line it cannot read, or one naming what the orders may not be searched by, refuses the search.
void TestOrderManager::searchLines()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    OtherClient reader(server, QStringLiteral("reader"), QStringLiteral("reader"));
    // Takes everything that follows FROM. The expected counts are worked out while the list of
    // cases is built, before the first search is sent.
    const auto count = [&](const QString &sql) {
        return server.query(QStringLiteral("SELECT COUNT(*) FROM ") + sql).value(0);
    };
    const QString current = QStringLiteral("orders o JOIN order_version v ON v.id = o.version_id ");
    struct Case
    {
        const char *name;
        QList<QPair<QString, QString>> lines; // name, value before its encoding
        QString expected;                     // the count, or the refusal's message key
    };
    const QString refused = QStringLiteral("PHPError");
    // A name reads "?table:column:condition", with a fourth part where the table is keyed, such as
    // the buyer's field 2. With the same name twice, ids 1 to 10 and 5 to 20 share 5 to 10, which
    // gives 6; the first line alone would find 10. Under "or" the ids 1 and 2 give 2, where "and"
    // would give 0. The mode has to come before the conditions.
    const QList<Case> cases = {
        {"one order", {{"?orders:id:int_fix", "5"}}, "1"},
        {"a list of ids", {{"mode", "and"}, {"?orders:id:int_enum", "'3','7'"}}, "2"},
        {"a number's part of the code", {{"?orders:code:like", "100"}}, "9"},
        {"a buyer's field in another case",
         {{"?order_client_field:content:like:2", "ИВАНОВ"}},
         count(current + "JOIN order_client_field f ON f.version_id = o.version_id AND f.field_id = 2 "
                         "WHERE f.content = 'Иванов'")},
        {"a percent sign is no wildcard", {{"?order_client_field:content:like", "%"}}, "0"},
        {"an option's values",
         {{"?order_option_set:value_id:enum:1", "'4','5'"}},
         count(current + "JOIN order_option_set s ON s.version_id = o.version_id AND s.option_id = 1 "
                         "WHERE s.value_id IN (4, 5)")},
        {"an option without a value", {{"?order_option_set:value_id:enum:1", "'KORVAN_NULL'"}}, "0"},
        {"a period",
         {{"?orders:date_time:dt_from_to", "2025-02-01/2025-02-28 23:59:59"}},
         count("orders WHERE date_time BETWEEN '2025-02-01' AND '2025-02-28 23:59:59'")},
        {"a range of sums",
         {{"?order_version:total_sum:from_to", "1000/2000.5"}},
         count(current + "WHERE v.total_sum BETWEEN 1000 AND 2000.5")},
        {"the same name twice: both hold", {{"?orders:id:from_to", "1/10"}, {"?orders:id:from_to", "5/20"}}, "6"},
        {"either of two", {{"mode", "or"}, {"?orders:id:int_fix", "1"}, {"?orders:id:int_fix", "2"}}, "2"},
        {"a number with more in it", {{"?orders:id:int_fix", "5 OR 1=1"}}, refused},
        {"a table no order search names", {{"?user_shop:pass_code:like", "a"}}, refused},
        {"a column no order search names", {{"?orders:version_id:int_fix", "1"}}, refused},
        {"a condition the column does not take", {{"?orders:id:like", "1"}}, refused},
        {"a key on the orders themselves", {{"?orders:id:int_fix:2", "1"}}, refused},
        {"a key on a sum", {{"?order_version:total_sum:from_to:2", "1/2"}}, refused},
        {"a day that does not exist", {{"?orders:date_time:dt_from_to", "2025-02-30/2025-03-01"}}, refused},
        {"a list without quotes", {{"?orders:id:int_enum", "3,7"}}, refused},
        {"the mode after a condition", {{"?orders:id:int_fix", "1"}, {"mode", "or"}}, refused},
        {"a mode of its own", {{"mode", "xor"}, {"?orders:id:int_fix", "1"}}, refused},
        {"a name with SQL in it", {{"?orders;drop:id:int_fix", "1"}}, refused},
        {"an SQL condition", {{"?KORVAN_SQL:sql:sql", "1=1"}}, refused},
        {"nothing to search by", {{"mode", "and"}}, refused},
    };
    for (const Case &c : cases) {
        QStringList lines;
        // The value is encoded and the name is sent as it stands, so the cases contain the plain
        // text of a value.
        for (const auto &[name, value] : c.lines)
            lines << name + QLatin1Char('=') + UrlEncode(value);
        QString answer;
        const QString key = reader.send(QStringLiteral("sc_order_manager.php"), QStringLiteral("PREPARE_EXTEND_ORDERS"),
                                        QString(), lines, &answer);
        // One comparison serves both outcomes: an empty key means that the search passed and the
        // answer is the count, otherwise the key has to be the expected refusal. The server's
        // answer goes into the message in either case.
        QVERIFY2((key.isEmpty() ? answer : key) == c.expected,
                 qPrintable(QStringLiteral("%1: %2 %3").arg(QLatin1String(c.name), key, answer)));
        // The reader is user 3. As all cases run under the same login, the match also shows that a
        // new search replaces the choice of the one before instead of adding to it.
        if (key.isEmpty()) {
            QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM order_prepared WHERE user_id = 3")).value(0),
                     c.expected);
        }
    }
    // The quick search needs a text.
    QCOMPARE(reader.send(QStringLiteral("sc_order_manager.php"), QStringLiteral("PREPARE_SEARCH_ORDERS"), QString(),
                         {QStringLiteral("search=+")}),
             refused);
}

// Written out instead of using Qt Test's main macro because the program needs its own application
// class. The result of qExec, the number of failed tests, becomes the exit code.
int main(int argc, char *argv[])
{
    KShopApplication app(argc, argv);
    TestOrderManager t;
    const int result = QTest::qExec(&t, argc, argv);
    // Widgets have to go before the application object, which is destroyed when main returns.
    // After cleanup the pointer is null and the delete does nothing.
    delete FOrderManager;
    return result;
}
#include "tst_ordermanager.moc"
