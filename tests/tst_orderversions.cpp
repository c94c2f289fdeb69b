/*
 * Drives the program's order window against a server holding demo orders: a test triggers an
 * action, answers the dialogs it opens, then compares the server's tables with the program's own.
 * Dialogs are modal, so an answer has to be queued before the step that shows the dialog, and
 * answers are used in the order they were queued. server.query() reads the shop, local() and
 * programRows() read the program's database; rows come back as text with '|' between columns and
 * NULL spelled out. The order window is a global shared by the tests, so cleanup() destroys it and
 * empties the dialog queues between them.
 */
#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "exchange/RequestEngine.h"
#include "exchange/TFLogView.h"
#include "platform/os/TextCodec.h"
#include "orders/OrderVersions.h"
#include "orders/TFOrderManager.h"
#include "exchange/TFServerGo.h"
#include "orders/editor/OrderEditorRules.h"
#include "orders/editor/TFOrderManagerNew.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBNumberEdit.h"
#include "platform/ui/ModalLayer.h"
#include "shell/GridRoutines.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using testsupport::programExec;
using testsupport::programRows;

// The order actions on the program against the stand-in server's demo orders: the scratch copies of each
// action, the local total, the buyer's fields and option rights of the editor, new orders, edits, returns,
// quick option changes and deletions reaching the server and the cache, and versions the server refused.
class TestOrderVersions : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and after each data row, whether it passed or
    // failed. For the tests that never open the window the pointer is null, and deleting null does
    // nothing.
    void cleanup()
    {
        delete FOrderManager;
        // openWindow() takes a non-null pointer as proof that the action created the window, so a
        // stale one would make it watch a destroyed object.
        FOrderManager = nullptr;
        // A test that stops early can leave answers unused; they would otherwise go to the first
        // dialogs of the next test.
        ModalLayer::clearAnswers();
        ModalLayer::clearShown();
    }
    // A slot ending in _data supplies rows to the test of the same name, which then runs once for
    // each row.
    void localTotal_data();
    void localTotal();
    void scratchCopies();
    void editorRules();
    void newOrderEndToEnd();
    void editReturnAndDelete();
    void refusedAndIncompleteVersions();
    void quickOptionChange();
    void twoClientsOnOneOrder();
    void optionWithoutARightKeepsItsRow_data();
    void optionWithoutARightKeepsItsRow();
    void answerTablesAndRights();
};

namespace {

// Reads a single value as text from the program's own database, so that it can be compared
// directly with the text server.query() gives; callers convert it when they need a number.
QString local(const QString &sql)
{
    return DMMain->SingleValue(sql);
}

// Finds a child by object name and type together, and gives null when either does not match.
// Callers use the result without checking it, so a renamed widget shows up as a crash of the test
// and not as a failed comparison.
template<class T> T *part(QObject *in, const char *name)
{
    return in->findChild<T *>(QLatin1String(name));
}

// The server must be running already, as its address and accounts are used here. The defaults log
// in with the demo account, which the order actions tested below need rights for.
bool startProgram(ProgramFixture &f, ShopServer &server, const QString &login = ShopServer::demoLogin(),
                  const QString &password = ShopServer::demoPassword())
{
    f.withSystemTalk = false;
    return f.startOnServer(server, login, password, QStringLiteral("Orders"));
}

bool openWindow(ProgramFixture &f)
{
    QAction *open = f.main()->action(QStringLiteral("AOrderManager"));
    // Triggering a disabled action does nothing, so it is reported at once instead of through a
    // long wait for a window.
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FOrderManager)
        return false;
    // The spy can be attached only after the window exists, so this relies on the first load
    // ending later, from the event loop. A load that finished inside trigger() would be missed and
    // the wait would time out.
    QSignalSpy loaded(FOrderManager, &TFOrderManager::loaded);
    return loaded.wait(20000);
}

// Every demo order into the cache (their codes all hold "10").
bool fetchAll()
{
    // The spy is made before the key press because the fetch may end while the key is being
    // handled. The count is tested first, since wait() reports only signals that come after it is
    // called.
    QSignalSpy done(FOrderManager, &TFOrderManager::fetched);
    auto *edit = part<QLineEdit>(FOrderManager, "DBESearch");
    edit->setText(QStringLiteral("10"));
    QTest::keyClick(edit, Qt::Key_Return);
    return done.count() > 0 || done.wait(20000);
}

// Makes the order current in the list and brings its versions along. False means the order is not
// in the list, and then the version rows still belong to the previous order.
bool onOrder(qint64 id)
{
    FbDataSet *list = FOrderManager->FDSOrder;
    if (!list->locate(QStringLiteral("ID"), {id}))
        return false;
    // The order actions read the version rows too, so they must match the located order before an
    // action is triggered.
    FOrderManager->FDSVersion->followMaster();
    return true;
}

// Runs an order action and waits for its end; the editor's answer (if the action shows it) is queued first.
bool runAction(const char *name)
{
    // True means only that the action ended, not that it succeeded: a refused upload signals its
    // end as well, so callers check the outcome in the tables. As in fetchAll(), the end may come
    // inside trigger() or later.
    QSignalSpy done(FOrderManager, &TFOrderManager::orderActionDone);
    FOrderManager->action(QLatin1String(name))->trigger();
    return done.count() > 0 || done.wait(20000);
}

// Rows of one scratch table, oldest id first. Callers that hand the result to ids() must name ID
// as the first column.
QStringList scratch(const char *table, const char *columns)
{
    return programRows(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(QLatin1String(columns), QLatin1String(table)));
}

// A step of 0 reads the generator without advancing it, so looking does not change the next id the
// program draws. RDB$DATABASE is Firebird's system table with one row, which makes the SELECT give
// one value.
qint64 generator(const char *name)
{
    return local(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QLatin1String(name))).toLongLong();
}

// Takes the text before the first '|' of each row as its id: "7|2|x" gives 7.
QList<qint64> ids(const QStringList &rows)
{
    QList<qint64> out;
    for (const QString &r : rows)
        out << r.section(QLatin1Char('|'), 0, 0).toLongLong();
    return out;
}

// The ids expected of n copied scratch rows: n = 3 gives 2, 3, 4 and n = 0 gives an empty list,
// which also fits a table without rows.
QList<qint64> from2(qsizetype n)
{
    QList<qint64> out;
    for (qsizetype i = 0; i < n; ++i)
        out << 2 + i;
    return out;
}

// The editor's answer: runs the steps on the shown editor, then presses its save button (or cancels).
void answerEditor(std::function<void(TFOrderManagerNew *)> steps, bool save = true)
{
    // The answer runs after this function has returned, so steps and save are captured by value.
    // What steps itself captures by reference has to live until the action ends, which holds while
    // the caller waits in runAction().
    ModalLayer::pushDialogAnswer([steps, save](QDialog *d) {
        auto *editor = qobject_cast<TFOrderManagerNew *>(d);
        // If another dialog comes up in the editor's place it is cancelled, and the checks inside
        // the steps never run.
        if (!editor)
            return int(QDialog::Rejected);
        if (steps)
            steps(editor);
        // A failed check returns only from the steps, not from here. Without this test the editor
        // would still be saved and a half-made version sent to the server.
        if (save && !QTest::currentTestFailed())
            part<QPushButton>(editor, "BSave")->click();
        // The save button may leave the editor unaccepted, so the answer is taken from the
        // editor's own result and not from the fact that the button was pressed.
        return editor->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
}

// The goods picker's answer: the lines as its OK leaves them. Its own first load, due after its show, is not
// waited for: it would run beside the editor's refresh.
void pickGoods(const QStringList &lines)
{
    // Each line has the form id=name, for instance "12=Cup". The cast is unchecked, so this answer
    // has to be queued where the next dialog shown is the goods picker.
    ModalLayer::pushDialogAnswer([lines](QDialog *d) {
        auto *picker = static_cast<TFStoreSelect *>(d);
        picker->TGetData.stop();
        picker->SelectedList = lines;
        return int(QDialog::Accepted);
    });
}

// Writes a cell of an editor grid as the user's typing does.
bool typeCell(DBGrid *grid, const char *field, const QVariant &value)
{
    // Writes into the current row, so the caller locates the row first. False means that the field
    // has no column or that the write or the post failed. True does not prove that the text was
    // kept: a folder row of the buyer's fields accepts the call and still holds its old content.
    FbDataSet *d = grid->dataSet();
    const int col = [&] {
        for (int i = 0; i < grid->columnCount(); ++i)
            if (grid->column(i)->fieldName() == QLatin1String(field))
                return i;
        return -1;
    }();
    // The write changes only the row being edited; posting it brings the value into the table,
    // where the queries of the tests can see it.
    return col >= 0 && grid->writeCell(d->currentRow(), col, value) && d->postPending();
}

} // namespace

// A step is an operation, a pass and a value: operation 1 adds, 2 multiplies, 3 subtracts and 4
// divides. Sums are whole ten-thousandths, so 1000000 stands for 100.
void TestOrderVersions::localTotal_data()
{
    using Step = OrderEditorRules::OptionStep;
    QTest::addColumn<qint64>("goods"); // ten-thousandths
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<qint64>("total");
    const auto m = [](double v) { return Money::fromDouble(v); };
    // The pass decides the order, not the place in the list: 100 x 0.9 = 90, then 90 + 10 = 100.
    // Taken in list order the result would be (100 + 10) x 0.9 = 99.
    QTest::newRow("+10 of the second pass after x0.9 of the first: 100")
        << qint64(1000000) << QList<Step>{{1, 2, m(10)}, {2, 1, m(0.9)}} << qint64(1000000);
    // The zero divisor leaves 100 as it was, and the second pass gives 100 / 4 = 25, which is
    // 250000 units.
    QTest::newRow("divide by 0 skipped, by 4 taken")
        << qint64(1000000) << QList<Step>{{4, 1, m(0)}, {4, 2, m(4)}} << qint64(250000);
    // 100 - 1.5 = 98.5, or 985000 units. The three steps of 7 have an unknown operation, pass 0
    // and pass 3, so a total off by 7 would show which kind was let in.
    QTest::newRow("subtract; other operations and passes change nothing")
        << qint64(1000000) << QList<Step>{{3, 1, m(1.5)}, {5, 1, m(7)}, {1, 0, m(7)}, {1, 3, m(7)}} << qint64(985000);
    // 3 units x 0.5 = 1.5, which goes up to 2. Cutting the fraction off would give 1.
    QTest::newRow("a half at the fourth decimal goes to the even one")
        << qint64(3) << QList<Step>{{2, 1, m(0.5)}} << qint64(2);
    // 1 unit x 0.5 = 0.5, which goes down to 0. Plain rounding of halves upwards would give 1, so
    // this row and the one above together pin the rule.
    QTest::newRow("and down from an odd one below") << qint64(1) << QList<Step>{{2, 1, m(0.5)}} << qint64(0);
    QTest::newRow("no values: the goods' sum") << qint64(123456) << QList<Step>{} << qint64(123456);
}

void TestOrderVersions::localTotal()
{
    QFETCH(qint64, goods);
    QFETCH(QList<OrderEditorRules::OptionStep>, steps);
    QFETCH(qint64, total);
    // The comparison is between whole units, so no tolerance for floating point is needed and a
    // difference of one ten-thousandth fails.
    QCOMPARE(OrderEditorRules::LocalTotal(Money::fromUnits(goods), steps).units(), total);
}

// Each action's copy of the scratch version, looked at while the editor shows it (Cancel sends nothing).
void TestOrderVersions::scratchCopies()
{
    // The quantities are changed on the server before the program starts, because the cache takes
    // them over when the orders are fetched.
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // Order 2's current version: lines of quantities 2, -1 and 3.
    const QString version2 = server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 2")).value(0);
    const QStringList lines2 = server.query(QStringLiteral("SELECT id FROM order_store WHERE version_id = %1 ORDER BY id").arg(version2));
    QCOMPARE(lines2.size(), 3);
    // The negative quantity in the middle shows that a return flips each sign, giving -2, 1, -3,
    // and does not merely make every quantity negative.
    const int counts[] = {2, -1, 3};
    for (int i = 0; i < 3; ++i)
        QVERIFY(server.query(QStringLiteral("UPDATE order_store SET how_count = %1 WHERE id = %2").arg(counts[i]).arg(lines2[i]))
                    .isEmpty());
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    QVERIFY(fetchAll());
    const QString v2 = local(QStringLiteral("SELECT VERSION_ID FROM ORDERS WHERE ID = 2"));
    const QString client2 = local(QStringLiteral("SELECT CLIENT_ID FROM ORDER_VERSION WHERE ID = ") + v2);
    const int fields = local(QStringLiteral("SELECT COUNT(*) FROM CUT_CLIENT_FIELD")).toInt();
    const int options = local(QStringLiteral("SELECT COUNT(*) FROM CUT_ORDER_OPTION")).toInt();
    // Guards the numbering checks below: with empty dictionaries a new order would have no rows to
    // number and those checks would pass without proving anything.
    QVERIFY(fields > 3 && options == 2);
    // The copied lines keep their ids, so the generator of scratch lines has to stand at the
    // highest of them; the next id drawn then lies above every copied line.
    const QString maxLine = local(QStringLiteral("SELECT MAX(ID) FROM ORDER_STORE WHERE VERSION_ID = ") + v2);

    struct Case
    {
        const char *action;
        qint64 order;
        QString version;     // NEW_ORDER_VERSION as ID|ORDER_ID|CLIENT_ID
        QStringList counts;  // HOW_COUNT of the lines
        // Where the generator of scratch lines must stand while the editor is shown: at the
        // highest copied line id, or at 1 when there are no lines.
        QString lineGenerator;
        // The version the editor is told it is changing. Only an edit has one; a new order, a copy
        // and a return all carry 0, because they become orders of their own.
        qint64 editorVersion;
    };
    // Only an edit keeps ORDER_ID, since it adds a version to its order; the others leave it NULL.
    // A copy and a return still take over the buyer. Order 30 covers a version with no lines.
    const QList<Case> cases = {
        {"AOrderNew", 2, QStringLiteral("1|NULL|NULL"), {}, QStringLiteral("1"), 0},
        {"AOrderEdit", 2, QStringLiteral("1|2|") + client2, {"2", "-1", "3"}, maxLine, v2.toLongLong()},
        {"AOrderCopy", 2, QStringLiteral("1|NULL|") + client2, {"2", "-1", "3"}, maxLine, 0},
        {"AOrderReturn", 2, QStringLiteral("1|NULL|") + client2, {"-2", "1", "-3"}, maxLine, 0},
        {"AOrderEdit", 30, QStringLiteral("1|30|") + local("SELECT V.CLIENT_ID FROM ORDERS O JOIN ORDER_VERSION V ON "
                                                           "V.ID = O.VERSION_ID WHERE O.ID = 30"),
         {}, QStringLiteral("1"), local("SELECT VERSION_ID FROM ORDERS WHERE ID = 30").toLongLong()},
    };
    for (const Case &c : cases) {
        const QString label = QStringLiteral("%1 of order %2").arg(QLatin1String(c.action)).arg(c.order);
        QVERIFY2(onOrder(c.order), qPrintable(label));
        const QString v = local(QStringLiteral("SELECT VERSION_ID FROM ORDERS WHERE ID = %1").arg(c.order));
        QStringList version, clientFields, storeLines, storeOptions, optionRows;
        // No case expects -1, so if the editor was never shown the first comparison below fails
        // instead of passing on leftover values.
        qint64 editorVersion = -1;
        QString lineGenerator;
        // The tables are read while the editor is open, before anything in it could change them.
        // The false at the end cancels, so the next case starts with the server untouched.
        answerEditor(
            [&](TFOrderManagerNew *e) {
                editorVersion = e->VersionId;
                version = scratch("NEW_ORDER_VERSION", "ID, ORDER_ID, CLIENT_ID");
                clientFields = scratch("NEW_ORDER_CLIENT_FIELD", "ID, FIELD_ID, CONTENT");
                storeLines = scratch("NEW_ORDER_STORE", "ID, STORE_ID, HOW_COUNT");
                storeOptions = scratch("NEW_ORDER_STORE_OPTION", "ID, ORDER_STORE_ID, OPTION_ID, NAME");
                optionRows = scratch("NEW_ORDER_OPTION_SET", "ID, OPTION_ID, VALUE_ID");
                lineGenerator = QString::number(generator("GEN_NEW_ORDER_STORE_ID"));
            },
            false);
        ModalLayer::clearShown();
        QVERIFY2(runAction(c.action), qPrintable(label));
        QCOMPARE(editorVersion, c.editorVersion);
        QCOMPARE(version, QStringList{c.version});
        // Buyer's fields and option values numbered from 2, whatever the cache's ids.
        const bool fresh = QLatin1String(c.action) == QLatin1String("AOrderNew");
        // Counts the rows that the source version has in the cache, which is how many the scratch
        // copy must have.
        const auto rowsOf = [&](const char *table) {
            return local(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE VERSION_ID = %2").arg(QLatin1String(table), v)).toInt();
        };
        // A new order has no version to copy, so it gets one row for each field of the dictionary;
        // the other actions get as many rows as the version had.
        QCOMPARE(ids(clientFields), from2(fresh ? fields : rowsOf("ORDER_CLIENT_FIELD")));
        QCOMPARE(ids(optionRows), from2(fresh ? options : rowsOf("ORDER_OPTION_SET")));
        QCOMPARE(lineGenerator, c.lineGenerator);
        QStringList counted;
        // Takes the text from the third column on, which is HOW_COUNT: "41|7|-2" gives "-2".
        for (const QString &row : storeLines)
            counted << row.section(QLatin1Char('|'), 2);
        QCOMPARE(counted, c.counts);
        if (fresh) {
            // The fields of a new order must follow the dictionary's display order. Rows are read
            // by scratch id, so this compares the order in which they were inserted.
            QCOMPARE(programRows(QStringLiteral("SELECT ID FROM CUT_CLIENT_FIELD ORDER BY ABSINDEX, ID")),
                     [&] {
                         QStringList f;
                         for (const QString &r : clientFields)
                             f << r.section(QLatin1Char('|'), 1, 1);
                         return f;
                     }());
            QVERIFY(storeLines.isEmpty() && storeOptions.isEmpty());
            // The checks that follow compare with the source version, and a new order has none.
            continue;
        }
        // The lines keep their ids, and their goods options name them.
        QCOMPARE(ids(storeLines), ids(programRows(QStringLiteral("SELECT ID FROM ORDER_STORE WHERE VERSION_ID = %1 ORDER BY ID").arg(v))));
        QCOMPARE(ids(storeOptions), from2(local(QStringLiteral("SELECT COUNT(*) FROM ORDER_STORE_OPTION WHERE VERSION_ID = ") + v).toInt()));
        QStringList cachedOptions = programRows(
            QStringLiteral("SELECT ORDER_STORE_ID, OPTION_ID, NAME FROM ORDER_STORE_OPTION WHERE VERSION_ID = %1 ORDER BY ID").arg(v));
        // The scratch copy numbers its rows itself, so that id is dropped before comparing. Both
        // lists are sorted by id, so the copy must also have kept the order of the rows.
        for (QString &r : storeOptions)
            r = r.section(QLatin1Char('|'), 1);
        QCOMPARE(storeOptions, cachedOptions);
        // Read after the editor was cancelled: Cancel leaves the scratch rows where they are.
        QCOMPARE(programRows(QStringLiteral("SELECT FIELD_ID, CONTENT FROM NEW_ORDER_CLIENT_FIELD ORDER BY ID")),
                 programRows(QStringLiteral("SELECT FIELD_ID, CONTENT FROM ORDER_CLIENT_FIELD WHERE VERSION_ID = %1 ORDER BY ID").arg(v)));
    }
    // Cancel sent nothing.
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM orders")).value(0), QStringLiteral("30"));
}

// The buyer's fields a field offers under its parent's chosen value, the rows that are never written, and
// the order option rights (own, group, full access, none), by the rules and in the shown editor.
void TestOrderVersions::editorRules()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    // Ids from 901 up keep these rows apart from the demo's. A city belongs to a region when its
    // code starts with the region's code: 12 takes 121 and 1205 but not 13. The region code "1_"
    // holds an SQL wildcard: read as a pattern it would match all four cities, taken literally it
    // fits only "1_1". Of the users, 901 has a right of his own, 902 has one through group 32, 903
    // is in the full access group 33, and 904 has nothing.
    QVERIFY(programExec(QStringLiteral(
        "DELETE FROM NEW_ORDER_CLIENT_FIELD; DELETE FROM NEW_ORDER_OPTION_SET; DELETE FROM NEW_ORDER_STORE;"
        "INSERT INTO CUT_CLIENT_FIELD (ID, NAME, ABSINDEX, FOLDER, PARENT_ID, READ_ONLY) VALUES (901, 'Регион', 901, 0, NULL, 0);"
        "INSERT INTO CUT_CLIENT_FIELD (ID, NAME, ABSINDEX, FOLDER, PARENT_ID, READ_ONLY) VALUES (902, 'Город', 902, 0, 901, 0);"
        "INSERT INTO CUT_CLIENT_FIELD (ID, NAME, ABSINDEX, FOLDER, PARENT_ID, READ_ONLY) VALUES (903, 'Папка', 903, 1, NULL, 0);"
        "INSERT INTO CUT_CLIENT_FIELD (ID, NAME, ABSINDEX, FOLDER, PARENT_ID, READ_ONLY) VALUES (904, 'Код', 904, 0, NULL, 1);"
        "INSERT INTO CUT_CLIENT_FIELD (ID, NAME, ABSINDEX, FOLDER, PARENT_ID, READ_ONLY) VALUES (905, 'Без вида', 905, 0, NULL, 0);"
        "INSERT INTO CUT_CLIENT_FIELD_SET (ID, FIELD_ID, CODE, NAME, POS) VALUES (901, 901, '12', 'Север', 1);"
        "INSERT INTO CUT_CLIENT_FIELD_SET (ID, FIELD_ID, CODE, NAME, POS) VALUES (902, 901, '1_', 'Юг', 2);"
        "INSERT INTO CUT_CLIENT_FIELD_SET (ID, FIELD_ID, CODE, NAME, POS) VALUES (903, 902, '121', 'Архангельск', 1);"
        "INSERT INTO CUT_CLIENT_FIELD_SET (ID, FIELD_ID, CODE, NAME, POS) VALUES (904, 902, '1205', 'Мурманск', 2);"
        "INSERT INTO CUT_CLIENT_FIELD_SET (ID, FIELD_ID, CODE, NAME, POS) VALUES (905, 902, '13', 'Сочи', 3);"
        "INSERT INTO CUT_CLIENT_FIELD_SET (ID, FIELD_ID, CODE, NAME, POS) VALUES (906, 902, '1_1', 'Ялта', 4);"
        "INSERT INTO NEW_ORDER_CLIENT_FIELD (ID, VERSION_ID, FIELD_ID, NAME, ABSINDEX, FOLDER, CONTENT) VALUES (2, 1, 901, 'Регион', 1, 0, '');"
        "INSERT INTO NEW_ORDER_CLIENT_FIELD (ID, VERSION_ID, FIELD_ID, NAME, ABSINDEX, FOLDER, CONTENT) VALUES (3, 1, 902, 'Город', 2, 0, '');"
        "INSERT INTO NEW_ORDER_CLIENT_FIELD (ID, VERSION_ID, FIELD_ID, NAME, ABSINDEX, FOLDER, CONTENT) VALUES (4, 1, 903, 'Папка', 3, 1, 'x');"
        "INSERT INTO NEW_ORDER_CLIENT_FIELD (ID, VERSION_ID, FIELD_ID, NAME, ABSINDEX, FOLDER, CONTENT) VALUES (5, 1, 904, 'Код', 4, 0, 'A1');"
        "INSERT INTO NEW_ORDER_CLIENT_FIELD (ID, VERSION_ID, FIELD_ID, NAME, ABSINDEX, FOLDER, CONTENT) VALUES (6, 1, 905, 'Без вида', 5, NULL, 'y');"
        "INSERT INTO CUT_USER_SHOP (ID, GROUP_ID, LOGIN) VALUES (901, 31, 'own');"
        "INSERT INTO CUT_USER_SHOP (ID, GROUP_ID, LOGIN) VALUES (902, 32, 'group');"
        "INSERT INTO CUT_USER_SHOP (ID, GROUP_ID, LOGIN) VALUES (903, 33, 'full');"
        "INSERT INTO CUT_USER_SHOP (ID, GROUP_ID, LOGIN) VALUES (904, 34, 'none');"
        "DELETE FROM CUT_ORDER_RIGHT; DELETE FROM V_ORDER_ACCESS;"
        "INSERT INTO CUT_ORDER_RIGHT (ID, OPTION_ID, USER_ID) VALUES (1, 1, 901);"
        "INSERT INTO CUT_ORDER_RIGHT (ID, OPTION_ID, GROUP_ID) VALUES (2, 1, 32);"
        "INSERT INTO V_ORDER_ACCESS (ID, GROUP_ID) VALUES (1, 33);"
        "INSERT INTO NEW_ORDER_OPTION_SET (ID, VERSION_ID, OPTION_ID, OPTION_NAME, OPTION_POS) VALUES (2, 1, 1, 'Состояние', 1);"
        "INSERT INTO NEW_ORDER_OPTION_SET (ID, VERSION_ID, OPTION_ID, OPTION_NAME, OPTION_POS) VALUES (3, 1, 2, 'Доставка', 2)")));

    struct Choice
    {
        // The parent's value is given by its name, as the scratch row stores it, not by its code.
        const char *parent;
        qint64 field;
        QStringList offered;
    };
    const QList<Choice> choices = {
        {"Север", 902, {"Архангельск", "Мурманск"}},     // code 12: 121 and 1205
        {"Юг", 902, {"Ялта"}},                           // code "1_": no wildcard
        {"", 902, {"Архангельск", "Мурманск", "Сочи", "Ялта"}}, // no parent value
        {"Запад", 902, {"Архангельск", "Мурманск", "Сочи", "Ялта"}}, // no matching parent value
        {"Север", 901, {"Север", "Юг"}},                  // no parent field
    };
    for (const Choice &c : choices) {
        // Only the region's row changes between the cases, so each result depends on the parent's
        // value alone.
        QVERIFY(programExec(QStringLiteral("UPDATE NEW_ORDER_CLIENT_FIELD SET CONTENT = '%1' WHERE FIELD_ID = 901")
                                .arg(QString::fromUtf8(c.parent))));
        QCOMPARE(OrderEditorRules::ClientFieldChoices(DMMain, c.field), c.offered);
    }
    struct Right
    {
        qint64 user;
        qint64 option;
        bool allowed;
    };
    // User 903 may change option 2 although no right names it, as full access covers every option.
    // The right of 901 to option 1 does not extend to option 2, and 999 is not a known user.
    for (const Right &r : QList<Right>{{901, 1, true}, {902, 1, true}, {903, 2, true}, {901, 2, false}, {904, 1, false},
                                       {999, 1, false}})
        QVERIFY2(OrderEditorRules::OptionAllowed(DMMain, r.user, r.option) == r.allowed,
                 qPrintable(QStringLiteral("user %1, option %2").arg(r.user).arg(r.option)));

    // The shown editor: the city's list follows the region, folders and rows without FOLDER are never
    // written, a read-only field takes no typing, and option 2 is read-only for the user with a right to 1.
    QVERIFY(programExec(QStringLiteral("UPDATE NEW_ORDER_CLIENT_FIELD SET CONTENT = 'Север' WHERE FIELD_ID = 901")));
    // The editor is taken directly and not through an order action, because an action would fill
    // the scratch tables anew and replace the rows prepared above.
    TFOrderManagerNew *editor = FOrderManager->orderEditor();
    editor->CurrentUserId = 901;
    // QVERIFY and QCOMPARE leave with a plain return, so they compile only in a function that
    // returns nothing. The dialog's answer must return an int, hence this separate lambda.
    const auto check = [&] {
        // The grids prepare their current row while they have the focus.
        QApplication::setActiveWindow(editor);
        DBGrid *client = editor->grid("DBClient");
        client->view()->setFocus();
        FbDataSet *d = editor->FDSClient;
        QVERIFY(d->locate(QStringLiteral("FIELD_ID"), {902}));
        // The region was set to the one with code 12, so the cell offers the same two cities that
        // the rule gave above.
        QCOMPARE(editor->column(client, "CONTENT")->pickList(), (QStringList{"Архангельск", "Мурманск"}));
        QVERIFY(typeCell(client, "CONTENT", QStringLiteral("Мурманск")));
        // Typing into the folder and into the row without FOLDER is accepted here; that nothing
        // was stored is seen only in the query at the end.
        for (qint64 field : {903, 905}) {
            QVERIFY(d->locate(QStringLiteral("FIELD_ID"), {field}));
            QVERIFY(typeCell(client, "CONTENT", QStringLiteral("changed")));
        }
        QVERIFY(d->locate(QStringLiteral("FIELD_ID"), {904}));
        QVERIFY(!client->isCellEditable(d->currentRow(), GridColumnIndex(client, QStringLiteral("CONTENT"))));
        DBGrid *options = editor->grid("DBOption");
        options->view()->setFocus();
        QVERIFY(editor->FDSOption->locate(QStringLiteral("OPTION_ID"), {1}));
        QVERIFY(!options->isReadOnly());
        QVERIFY(editor->FDSOption->locate(QStringLiteral("OPTION_ID"), {2}));
        // Moving between the options switches the whole grid, so the row must be located before
        // asking: the same grid was writable on option 1.
        QVERIFY(options->isReadOnly());
    };
    ModalLayer::pushDialogAnswer([&](QDialog *) {
        check();
        return int(QDialog::Rejected);
    });
    ModalLayer::execDialog(editor);
    // A failure in the lambda only ended the lambda. Without this line the test would go on to the
    // stored rows as if the checks had passed.
    QVERIFY(!QTest::currentTestFailed());
    // Only the city took its new text; the folder, the read-only field and the row without FOLDER
    // keep x, A1 and y.
    QCOMPARE(programRows(QStringLiteral("SELECT FIELD_ID, CONTENT FROM NEW_ORDER_CLIENT_FIELD WHERE FIELD_ID > 901 ORDER BY ID")),
             (QStringList{"902|Мурманск", "903|x", "904|A1", "905|y"}));
}

// A new order of two goods from the picker (a third already in it and a line that is no goods refused),
// refreshed from the shop, a quantity, a price and a delivery option set: the server holds the version,
// its notices and the order, the cache lists it.
void TestOrderVersions::newOrderEndToEnd()
{
    // The goods are read from the server before the program starts, so the names and prices
    // expected below come from the shop itself and not from the program's copy.
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const QStringList goods = server.query(QStringLiteral("SELECT id, name, price, how FROM store ORDER BY id LIMIT 2"));
    QCOMPARE(goods.size(), 2);
    const auto cell = [](const QString &row, int i) { return row.section(QLatin1Char('|'), i, i); };
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    // Set inside the editor's answer and needed again for the cached total after the action has
    // ended.
    double price1 = 0;
    answerEditor([&](TFOrderManagerNew *e) {
        QCOMPARE(part<QCheckBox>(e, "DBCBResetDateTime")->isChecked(), true);
        QVERIFY(!part<QCheckBox>(e, "DBCBResetDateTime")->isEnabled());
        QVERIFY(part<QPushButton>(e, "BOrderCalc")->isEnabled());
        // The row "5|Cup|20|3" is cut to its first two columns and becomes "5=Cup", the form the
        // picker leaves. The third line has no numeric id and has to be refused with a message.
        pickGoods({goods[0].section('|', 0, 1).replace('|', '='), goods[1].section('|', 0, 1).replace('|', '='),
                   QStringLiteral("x=Не товар")});
        // Answers the message about the refused line. It is queued before the add, because the
        // message comes up inside it.
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        QSignalSpy refreshed(e, &TFOrderManagerNew::storeRefreshed);
        e->AStoreAddExecute();
        // The add waits for the shop's answer itself: the refresh is complete when the call
        // returns, and there was exactly one for both goods.
        QVERIFY(refreshed.count() == 1);
        QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("StoreDublicate")});
        // Adding the first again refreshes nothing: the typed quantity stays.
        FbDataSet *store = e->FDSStore;
        QCOMPARE(store->recordCount(), 2);
        QVERIFY(store->locate(QStringLiteral("STORE_ID"), {cell(goods[0], 0).toLongLong()}));
        QCOMPARE(store->asString(QStringLiteral("NAME")), cell(goods[0], 1));
        QCOMPARE(store->value(QStringLiteral("PRICE")).toDouble(), cell(goods[0], 2).toDouble());
        QCOMPARE(store->value(QStringLiteral("HOW_COUNT")).toInt(), 1);
        QCOMPARE(store->value(QStringLiteral("RECALC")).toInt(), 1);
        // The goods options depend on the current line. Each line gets one row per option of the
        // dictionary, even where no value is chosen.
        e->FDSStoreOption->followMaster();
        QCOMPARE(e->FDSStoreOption->recordCount(), local("SELECT COUNT(*) FROM CUT_STORE_OPTION").toInt());
        DBGrid *grid = e->grid("DBStore");
        grid->view()->setFocus();
        QVERIFY(typeCell(grid, "HOW_COUNT", 3));
        QVERIFY(typeCell(grid, "OUT_PRICE", 100.5));
        price1 = 100.5;
        // The same goods once more: the box reports it, the line count stays 2, and the quantity
        // of 3 typed above must not go back to 1.
        pickGoods({goods[0].section('|', 0, 1).replace('|', '=')});
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        e->AStoreAddExecute();
        QCOMPARE(store->recordCount(), 2);
        QVERIFY(store->locate(QStringLiteral("STORE_ID"), {cell(goods[0], 0).toLongLong()}));
        QCOMPARE(store->value(QStringLiteral("HOW_COUNT")).toInt(), 3);
        // The second line at its price, once.
        QVERIFY(store->locate(QStringLiteral("STORE_ID"), {cell(goods[1], 0).toLongLong()}));
        QVERIFY(typeCell(grid, "OUT_PRICE", cell(goods[1], 2).toDouble()));
        // A goods option in the line's own columns, shown only while one is chosen; the profit's basis.
        auto *optionList = part<DBLookupComboBox>(e, "DBLBStoreOptionList");
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex(), so it
        // is sent by hand; without it the editor would not react.
        const auto chooseOption = [&](int key) {
            optionList->setCurrentIndex(optionList->indexOfKey(key));
            emit optionList->activated(optionList->currentIndex());
        };
        chooseOption(2);
        QVERIFY(e->column(grid, "OPTION_NAME")->isVisible() && e->column(grid, "OPTION_SUM")->isVisible());
        QVERIFY(store->locate(QStringLiteral("STORE_ID"), {cell(goods[0], 0).toLongLong()}));
        QVERIFY(typeCell(grid, "OPTION_NAME", QStringLiteral("Подарочная")));
        // Only the name was typed. The key GIFT and the sum of 150 were filled in from the value
        // that has this name.
        QCOMPARE(programRows(QStringLiteral("SELECT SKEY, NAME, MODIFY_SUM FROM NEW_ORDER_STORE_OPTION "
                                            "WHERE OPTION_ID = 2 AND ORDER_STORE_ID = %1").arg(store->asString(QStringLiteral("ID")))),
                 QStringList{QStringLiteral("GIFT|Подарочная|150")});
        QVERIFY(store->locate(QStringLiteral("STORE_ID"), {cell(goods[0], 0).toLongLong()}));
        QCOMPARE(store->value(QStringLiteral("OPTION_SUM")).toDouble(), 150.0);
        chooseOption(0);
        QVERIFY(!e->column(grid, "OPTION_NAME")->isVisible() && !e->column(grid, "OPTION_SUM")->isVisible());
        auto *basis = part<QComboBox>(e, "DBCBProfitType");
        // With this basis the profit is the selling price less PRICE for one piece: 100.5 minus
        // the price, not multiplied by the quantity of 3.
        basis->setCurrentIndex(1);
        emit basis->activated(1);
        QVERIFY(store->locate(QStringLiteral("STORE_ID"), {cell(goods[0], 0).toLongLong()}));
        QCOMPARE(store->value(QStringLiteral("PROFIT")).toDouble(), 100.5 - cell(goods[0], 2).toDouble());
        // The delivery by courier adds 300 in the first pass.
        DBGrid *options = e->grid("DBOption");
        options->view()->setFocus();
        QVERIFY(e->FDSOption->locate(QStringLiteral("OPTION_ID"), {2}));
        QVERIFY(!options->isReadOnly());
        QVERIFY(typeCell(options, "NAME", QStringLiteral("Курьер")));
        // As with the goods option, the typed name alone brings the value's id and its sum.
        QCOMPARE(e->FDSOption->value(QStringLiteral("MODIFY_SUM")).toDouble(), 300.0);
        QCOMPARE(e->FDSOption->value(QStringLiteral("VALUE_ID")).toInt(), 7);
        // 3 x 100.5 = 301.5 for the first goods, the second at its own price, and 300 for
        // delivery, so 601.5 plus the second price. The 150 of the goods option is not part of it.
        const double total = 3 * 100.5 + cell(goods[1], 2).toDouble() + 300;
        QCOMPARE(part<DBNumberEdit>(e, "DBNETotalOrderSum")->value().toDouble(), total);
        // A text that is no value leaves the option without one.
        QVERIFY(e->FDSOption->locate(QStringLiteral("OPTION_ID"), {1}));
        QVERIFY(typeCell(options, "NAME", QStringLiteral("Нет такого")));
        // The unknown text is not kept: the value is NULL, the name empty and the sum 0, so the
        // total stays as it was.
        QCOMPARE(programRows("SELECT VALUE_ID, NAME, MODIFY_SUM FROM NEW_ORDER_OPTION_SET WHERE OPTION_ID = 1"),
                 QStringList{QStringLiteral("NULL||0")});
    });
    QVERIFY(runAction("AOrderNew"));
    // One message for each of the two adds and nothing else; in particular no question about a
    // zero total.
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("StoreDublicate")} << QStringLiteral("StoreDublicate"));

    const QString order = server.query(QStringLiteral("SELECT MAX(id) FROM orders")).value(0);
    // The demo has orders 1 to 30, so the first one added gets 31.
    QCOMPARE(order, QStringLiteral("31"));
    const QString version = server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 31")).value(0);
    QVERIFY(version.toInt() > 0);
    QCOMPARE(server.query(QStringLiteral("SELECT store_id, how_count, out_price FROM order_store WHERE version_id = %1 ORDER BY pos")
                              .arg(version)),
             (QStringList{cell(goods[0], 0) + QStringLiteral("|3|100.5"),
                          cell(goods[1], 0) + QStringLiteral("|1|") + cell(goods[1], 2)}));
    QCOMPARE(server.query(QStringLiteral("SELECT option_id, value_id, modify_sum FROM order_option_set WHERE version_id = %1 ORDER BY option_id")
                              .arg(version)),
             (QStringList{"1|NULL|0", "2|7|300"}));
    // The second goods has a row for the option as well, with no key and no sum: options without a
    // value are sent too.
    QCOMPARE(server.query(QStringLiteral("SELECT s.store_id, o.skey, o.modify_sum FROM order_store_option o JOIN order_store s "
                                         "ON s.id = o.order_store_id WHERE o.version_id = %1 AND o.option_id = 2 ORDER BY s.pos").arg(version)),
             (QStringList{cell(goods[0], 0) + QStringLiteral("|GIFT|150"), cell(goods[1], 0) + QStringLiteral("|NULL|NULL")}));
    // The default "-" can be told from any stored choice, so this shows that the basis picked in
    // the editor was written to the shop's settings.
    QCOMPARE(f.main()->settings().ReadShopIni(QStringLiteral("OrderManager"), QStringLiteral("ProfitType"), "-"),
             QStringLiteral("1"));
    // A version made in the program notifies both the buyer and the manager.
    QCOMPARE(server.query(QStringLiteral("SELECT recipient FROM order_notice WHERE version_id = %1 ORDER BY recipient").arg(version)),
             (QStringList{"buyer", "manager"}));
    // The cache lists it with its version and rows as the server has them.
    QCOMPARE(local("SELECT CODE || '|' || VERSION_ID FROM ORDERS WHERE ID = 31"), QStringLiteral("1031|") + version);
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM ORDER_STORE WHERE VERSION_ID = ") + version), QStringLiteral("2"));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM ORDER_STORE_OPTION WHERE VERSION_ID = ") + version),
             server.query(QStringLiteral("SELECT COUNT(*) FROM order_store_option WHERE version_id = ") + version).value(0));
    QCOMPARE(local(QStringLiteral("SELECT TOTAL_SUM FROM ORDER_VERSION WHERE ID = ") + version).toDouble(),
             3 * price1 + cell(goods[1], 2).toDouble() + 300);
    QVERIFY(FOrderManager->FDSOrder->locate(QStringLiteral("ID"), {31}));
}

// An older version chosen in the version grid is sent as the new version with the order's date reset; a
// return sends the quantities negated as a new order; three selected orders go with fields "0", "1", "2".
void TestOrderVersions::editReturnAndDelete()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    QVERIFY(fetchAll());
    // Order 2 has three versions; the oldest has more lines than the current one.
    QVERIFY(onOrder(2));
    FbDataSet *versions = FOrderManager->FDSVersion;
    QVERIFY(versions->recordCount() >= 2);
    // The versions are listed newest first, so the last row is the oldest.
    versions->last();
    const QString older = versions->asString(QStringLiteral("ID"));
    const QStringList olderLines = server.query(
        QStringLiteral("SELECT store_id, how_count FROM order_store WHERE version_id = %1 ORDER BY pos").arg(older));
    QVERIFY(!olderLines.isEmpty());
    // With the refresh before an edit on, the version grid's own choice is not refreshed away.
    part<QCheckBox>(FOrderManager, "DBCBAutoRefresh")->setChecked(true);
    // The focus decides which version the action takes: with the version grid focused it is the
    // row chosen there, with the order list focused it is the order's current version.
    FOrderManager->grid(QStringLiteral("DBVersion"))->view()->setFocus();
    RequestLog &log = FLogView->engine()->log();
    // Emptied right before the edit, so that the search below sees only the requests made by this
    // action.
    log.clear();
    answerEditor([&](TFOrderManagerNew *e) {
        QCOMPARE(e->VersionId, older.toLongLong());
        QVERIFY(part<QCheckBox>(e, "DBCBResetDateTime")->isEnabled());
        QVERIFY(!part<QCheckBox>(e, "DBCBResetDateTime")->isChecked());
        auto *to = part<QComboBox>(e, "DBCBToDateTime");
        to->setCurrentIndex(1);
        emit to->activated(1);
        // Choosing a date also ticks the reset box, which was clear a moment ago; the server then
        // moves the order's date to today at midnight.
        QVERIFY(part<QCheckBox>(e, "DBCBResetDateTime")->isChecked());
    });
    QVERIFY(runAction("AOrderEdit"));
    QVERIFY(!log.lines().join('\n').contains(QStringLiteral("PREPARE_EXTEND_ORDERS")));
    const QString newest = server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 2")).value(0);
    // Version ids grow, so a higher number means that a new version was made and the old one was
    // not overwritten.
    QVERIFY(newest.toInt() > older.toInt());
    QCOMPARE(server.query(QStringLiteral("SELECT store_id, how_count FROM order_store WHERE version_id = %1 ORDER BY pos").arg(newest)),
             olderLines);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QCOMPARE(server.query(QStringLiteral("SELECT date_time FROM orders WHERE id = 2")).value(0), today + QStringLiteral(" 00:00:00"));
    QCOMPARE(local("SELECT VERSION_ID FROM ORDERS WHERE ID = 2"), newest);
    QCOMPARE(FOrderManager->FDSOrder->value(QStringLiteral("DATE_TIME")).toDateTime(),
             QDateTime(QDate::currentDate(), QTime(0, 0)));

    // The return of the new current version: a new order with the quantities negated.
    QVERIFY(onOrder(2));
    // Gives the focus back to the order list, so that the return starts from the current version.
    FOrderManager->grid(QStringLiteral("DBOrder"))->view()->setFocus();
    part<QCheckBox>(FOrderManager, "DBCBAutoRefresh")->setChecked(false);
    // Version 0 because the return becomes an order of its own; OrderId still names the order it
    // was made from.
    answerEditor([](TFOrderManagerNew *e) {
        QCOMPARE(e->VersionId, 0);
        QCOMPARE(e->OrderId, 2);
    });
    ModalLayer::clearShown();
    // A return's total is below zero, not zero: no question.
    QVERIFY(runAction("AOrderReturn"));
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    const QString returned = server.query(QStringLiteral("SELECT MAX(id) FROM orders")).value(0);
    QCOMPARE(returned, QStringLiteral("31"));
    // Keeps the goods and flips the quantity: "7|2" becomes "7|-2". The order of the lines must
    // stay the same too.
    QStringList negated;
    for (const QString &line : olderLines)
        negated << line.section('|', 0, 0) + '|' + QString::number(-line.section('|', 1).toInt());
    QCOMPARE(server.query(QStringLiteral("SELECT s.store_id, s.how_count FROM order_store s JOIN orders o ON o.version_id = s.version_id "
                                         "WHERE o.id = 31 ORDER BY s.pos")),
             negated);

    // Three selected orders.
    DBGrid *list = FOrderManager->grid(QStringLiteral("DBOrder"));
    for (qint64 id : {3, 4, 5}) {
        QVERIFY(onOrder(id));
        list->setSelected(FOrderManager->FDSOrder->bookmark(), true);
    }
    // No has to leave the three orders and also their selection, since the Yes below deletes them
    // without selecting again.
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    FOrderManager->action(QStringLiteral("AOrderDelete"))->trigger();
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM orders WHERE id IN (3, 4, 5)")).value(0), QStringLiteral("3"));
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    QVERIFY(runAction("AOrderDelete"));
    QCOMPARE(ModalLayer::shownBoxes().last().key, QStringLiteral("SureOrderDelete"));
    // The server reads the fields "0", "1", ... up to the first missing one: all three were named.
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM orders WHERE id IN (3, 4, 5)")).value(0), QStringLiteral("0"));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM order_version WHERE order_id IN (3, 4, 5)")).value(0),
             QStringLiteral("0"));
    QCOMPARE(local("SELECT COUNT(*) FROM ORDERS WHERE ID IN (3, 4, 5)"), QStringLiteral("0"));
    // 30 demo orders and the return make 31, less the three deleted.
    QCOMPARE(local("SELECT COUNT(*) FROM ORDERS"), QStringLiteral("28"));
    // Nothing selected: the current order only.
    QVERIFY(onOrder(6));
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    QVERIFY(runAction("AOrderDelete"));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM orders")).value(0), QStringLiteral("27"));
    QCOMPARE(local("SELECT COUNT(*) FROM ORDERS"), QStringLiteral("27"));
}

namespace {

// Adds goods through the picker's answer and waits for their refresh.
void addGoods(TFOrderManagerNew *e, const QStringList &lines)
{
    // The picker opens inside the add, so its answer has to be waiting by then.
    pickGoods(lines);
    e->AStoreAddExecute();
}

} // namespace

// A refused upload keeps the version and offers the editor on it again, whose OK sends it; an order made by
// ORDER_ADD whose version is refused is listed without a version; a RESULT that is not "OK" shows its message,
// and the version comes into the cache without becoming the order's current one.
void TestOrderVersions::refusedAndIncompleteVersions()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    QVERIFY(fetchAll());
    const QString before = server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 7")).value(0);
    QVERIFY(onOrder(7));
    // The refusal holds for one request: the second upload below passes although the switch is
    // never cleared.
    QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("ACCESS_DENIED")));
    answerEditor([](TFOrderManagerNew *e) {
        DBGrid *grid = e->grid("DBStore");
        grid->view()->setFocus();
        e->FDSStore->first();
        QVERIFY(typeCell(grid, "NOTICE", QStringLiteral("Срочно")));
    });
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    // Yes to the question about the unsent version opens the editor again; No, used further down,
    // gives up.
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    bool kept = false;
    // The second editor only looks and saves. If the scratch version had been rebuilt from the
    // order, the typed notice would be gone.
    answerEditor([&](TFOrderManagerNew *e) {
        e->FDSStore->first();
        kept = e->FDSStore->asString(QStringLiteral("NOTICE")) == QStringLiteral("Срочно");
    });
    QVERIFY(runAction("AOrderEdit"));
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{"AccessDenied", "VersionNotSent"}));
    QCOMPARE(ModalLayer::shownDialogs().count(QStringLiteral("FOrderManagerNew")), 2);
    QVERIFY(kept);
    const QString after = server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 7")).value(0);
    QVERIFY(after.toInt() > before.toInt());
    QCOMPARE(server.query(QStringLiteral("SELECT notice FROM order_store WHERE version_id = %1 ORDER BY pos LIMIT 1").arg(after)),
             QStringList{QStringLiteral("Срочно")});
    QCOMPARE(local("SELECT VERSION_ID FROM ORDERS WHERE ID = 7"), after);

    // ORDER_ADD passes, the version is refused, the user gives up: the order is listed without a version.
    const QString goods = server.query(QStringLiteral("SELECT id || '=' || name FROM store ORDER BY id LIMIT 1")).value(0);
    ModalLayer::clearShown();
    answerEditor([&](TFOrderManagerNew *e) {
        addGoods(e, {goods});
        // Set inside the editor, after the goods were refreshed, so that the refresh does not use
        // it up. With these arguments ORDER_ADD still passes and the refusal falls on the version
        // that follows.
        QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("ACCESS_DENIED"), 1, 0, 1));
    });
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes); // the total is 0: send all the same
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    QVERIFY(runAction("AOrderNew"));
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{"TotalSumNull", "AccessDenied", "VersionNotSent"}));
    QCOMPARE(server.query(QStringLiteral("SELECT id, version_id FROM orders WHERE id = 31")), QStringList{QStringLiteral("31|NULL")});
    QCOMPARE(programRows(QStringLiteral("SELECT ID, CODE, VERSION_ID FROM ORDERS WHERE ID = 31")),
             QStringList{QStringLiteral("31|1031|NULL")});
    // The scratch version was given the new order's id when ORDER_ADD passed, before the version
    // itself was refused.
    QCOMPARE(local("SELECT ORDER_ID FROM NEW_ORDER_VERSION"), QStringLiteral("31"));

    // Goods the shop removed while the version was made: the server keeps it as no current version.
    ModalLayer::clearShown();
    answerEditor([&](TFOrderManagerNew *e) {
        addGoods(e, {goods});
        // The goods are deleted after the editor refreshed them, so the program sends a line that
        // the shop no longer knows.
        QVERIFY(server.query(QStringLiteral("DELETE FROM store WHERE id = ") + goods.section('=', 0, 0)).isEmpty());
    });
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(runAction("AOrderNew"));
    QCOMPARE(ModalLayer::shownBoxes().size(), 2);
    const ModalLayer::ShownBox result = ModalLayer::shownBoxes().last();
    // Everything after the first '=' is the goods' name, so a name that itself holds an '=' is
    // compared whole. The server's message has to name the goods it could not take.
    QVERIFY2(result.text.contains(goods.section('=', 1)), qPrintable(result.text));
    QCOMPARE(result.style, ModalLayer::MbOk | ModalLayer::MbIconWarning);
    QCOMPARE(result.title, FOrderManager->windowTitle());
    // Order 31 came from the step before, so this one is 32. The version row exists although the
    // order does not point to it.
    const QString incomplete = server.query(QStringLiteral("SELECT MAX(id) FROM order_version WHERE order_id = 32")).value(0);
    QVERIFY(incomplete.toInt() > 0);
    QCOMPARE(server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 32")), QStringList{QStringLiteral("NULL")});
    QCOMPARE(programRows(QStringLiteral("SELECT VERSION_ID FROM ORDERS WHERE ID = 32")), QStringList{QStringLiteral("NULL")});
    QCOMPARE(local(QStringLiteral("SELECT ORDER_ID FROM ORDER_VERSION WHERE ID = ") + incomplete), QStringLiteral("32"));
    // The removed goods was the only line, so the version is cached with no lines.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM ORDER_STORE WHERE VERSION_ID = ") + incomplete), QStringLiteral("0"));
}

// A value picked in the order list's option column goes to the server as a new version at once; one that
// does not reach it leaves the stored value showing; with no option chosen nothing is sent.
void TestOrderVersions::quickOptionChange()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    QVERIFY(fetchAll());
    // The option column belongs to the option chosen here; the values written below are ids of
    // values of option 1.
    QCOMPARE(part<DBLookupComboBox>(FOrderManager, "DBLBOptionList")->keyValue().toInt(), 1);
    const QString before = server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 8")).value(0);
    const QString total = server.query(QStringLiteral("SELECT total_sum FROM order_version WHERE id = ") + before).value(0);
    DBGrid *list = FOrderManager->grid(QStringLiteral("DBOrder"));
    const int column = [&] {
        for (int i = 0; i < list->columnCount(); ++i)
            if (list->column(i)->fieldName() == QLatin1String("OPTION_NEW"))
                return i;
        return -1;
    }();
    // Here the count is not looked at: the upload ends after writeCell() has returned, so the
    // signal always comes during the wait. It is sent for a refused change as well.
    const auto pick = [&](int value) {
        QVERIFY(onOrder(8));
        QSignalSpy done(FOrderManager, &TFOrderManager::orderActionDone);
        QVERIFY(list->writeCell(FOrderManager->FDSOrder->currentRow(), column, value));
        QVERIFY(done.wait(20000));
    };
    pick(3);
    const QString after = server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 8")).value(0);
    QVERIFY(after.toInt() > before.toInt());
    QCOMPARE(server.query(QStringLiteral("SELECT value_id, name FROM order_option_set WHERE version_id = %1 AND option_id = 1").arg(after)),
             QStringList{QStringLiteral("3|Отправлен")});
    // Changing the status has no sum of its own, so the new version keeps the old total.
    QCOMPARE(server.query(QStringLiteral("SELECT total_sum FROM order_version WHERE id = ") + after).value(0), total);
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM order_notice WHERE version_id = ") + after).value(0), QStringLiteral("2"));
    QVERIFY(onOrder(8));
    QCOMPARE(FOrderManager->FDSOrder->asString(QStringLiteral("OPTION_NEW")), QStringLiteral("Отправлен"));

    QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("ACCESS_DENIED")));
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    pick(4);
    // The order still points to the version of the first change, so the refused one left nothing
    // behind.
    QCOMPARE(server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 8")).value(0), after);
    QVERIFY(onOrder(8));
    QCOMPARE(FOrderManager->FDSOrder->asString(QStringLiteral("OPTION_NEW")), QStringLiteral("Отправлен"));
    QCOMPARE(FOrderManager->FDSOrder->value(QStringLiteral("OPTION_ID")).toInt(), 3);

    auto *option = part<DBLookupComboBox>(FOrderManager, "DBLBOptionList");
    // Key 0 stands for no option chosen.
    option->setCurrentIndex(option->indexOfKey(0));
    emit option->activated(option->currentIndex());
    QCOMPARE(option->keyValue().toInt(), 0);
    FOrderManager->DBOrderColumns8UpdateData(4);
    // Nothing should happen, so there is no signal to wait for; the pause gives an upload, if
    // there were one, time to reach the server.
    QTest::qWait(200);
    QCOMPARE(server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 8")).value(0), after);
}

// The program and the manager on another client each make a version of one order: both reach the server,
// and both come into the program's cache and the manager's download after a refresh.
void TestOrderVersions::twoClientsOnOneOrder()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    QVERIFY(fetchAll());
    // Counted before either side writes, since the demo order may have several versions already.
    const int before = server.query(QStringLiteral("SELECT COUNT(*) FROM order_version WHERE order_id = 5")).value(0).toInt();
    QVERIFY(onOrder(5));
    answerEditor([](TFOrderManagerNew *e) {
        DBGrid *grid = e->grid("DBStore");
        e->FDSStore->first();
        QVERIFY(typeCell(grid, "NOTICE", QStringLiteral("от программы")));
    });
    QVERIFY(runAction("AOrderEdit"));
    const QString mine = server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 5")).value(0);

    // The manager's version of the same order, from the version the program made.
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    // Ids inside the body only link its own parts: the line's version_id="1" refers to the version
    // row with id="1". The server gives both new ids when it stores them.
    const QString body =
        QStringLiteral("<DIRERADORA Version=\"1\"><COMMAND TableName=\"version\" Name=\"Init\">"
                       "<ROW id=\"1\" order_id=\"5\" client_id=\"105\" total_sum=\"10\"/></COMMAND>"
                       "<COMMAND TableName=\"store\" Name=\"Init\"><ROW id=\"7\" version_id=\"1\" store_id=\"1\" "
                       "how_count=\"4\" out_price=\"2.5\" notice=\"от менеджера\" pos=\"1\"/></COMMAND></DIRERADORA>");
    QString key;
    QString answer;
    QByteArray xml;
    // The body holds Russian text and is sent in this code page, so it has to be converted to
    // bytes before the request.
    QVERIFY(TextCodec("windows-1251").encode(body, &xml));
    manager.engine.SendRequest(QStringLiteral("/system/core/sc_order_manager.php"), QStringLiteral("ORDER_VERSION_ADD"),
                               QString(), QString(), xml, ExtractRule(),
                               {QStringLiteral("version_id=") + mine, QStringLiteral("order_transport=kManager")}, {}, key,
                               answer);
    // An empty key means that the request itself met no error. Whether the version was taken is
    // told separately by the RESULT inside the answer.
    QVERIFY2(key.isEmpty(), qPrintable(key + answer));
    QVERIFY2(answer.contains(QStringLiteral("value=\"OK\"")), qPrintable(answer));
    const QString theirs = server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 5")).value(0);
    QVERIFY(theirs.toInt() > mine.toInt());
    // Two more than before: the later version became the current one but did not replace the
    // earlier.
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM order_version WHERE order_id = 5")).value(0).toInt(), before + 2);
    // The transport kManager notifies the manager alone, unlike the program's own versions, which
    // also notify the buyer.
    QCOMPARE(server.query(QStringLiteral("SELECT recipient FROM order_notice WHERE version_id = ") + theirs),
             QStringList{QStringLiteral("manager")});

    // The program's refresh of the order brings the manager's version as the current one.
    QVERIFY(onOrder(5));
    QSignalSpy fetched(FOrderManager, &TFOrderManager::fetched);
    // The cache is read right after the call, so the refresh has to be complete when it returns.
    FOrderManager->AOrderVersionGetExecute();
    QCOMPARE(local("SELECT VERSION_ID FROM ORDERS WHERE ID = 5"), theirs);
    // The pattern keeps just the two notices written by this test. Sorting by version puts the
    // program's first, as it was made earlier.
    QCOMPARE(programRows(QStringLiteral("SELECT NOTICE FROM ORDER_STORE WHERE VERSION_ID IN (%1, %2) AND NOTICE LIKE 'от %' "
                                        "ORDER BY VERSION_ID").arg(mine, theirs)),
             (QStringList{"от программы", "от менеджера"}));
    // The manager's download of the order holds both.
    QCOMPARE(manager.send(QStringLiteral("sc_order_manager.php"), QStringLiteral("PREPARE_EXTEND_ORDERS"), QString(),
                          {QStringLiteral("mode=and"), QStringLiteral("?orders:id:int_fix=5")}, &answer),
             QString());
    // This request names no order: it downloads the selection prepared by the request before it,
    // so both must come from the same client and in this order.
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("GET_TABLES"),
                          QStringLiteral("starting=yes&get_command=GET_ORDER_VERSION"), {}, &answer),
             QString());
    for (const QString &id : {mine, theirs})
        QVERIFY2(answer.contains(QStringLiteral("id=\"%1\" order_id=\"5\"").arg(id)), qPrintable(id));
}

void TestOrderVersions::optionWithoutARightKeepsItsRow_data()
{
    // Attributes of the status row in the body, with {was} and {other} replaced by value ids once
    // they are known. An empty text leaves the row out altogether.
    QTest::addColumn<QString>("status");
    // The error the server must answer with; empty means that the version is accepted.
    QTest::addColumn<QString>("key");
    QTest::newRow("left out") << QString() << QString();
    // Sending the unchanged value is allowed, but the sum, operation, key and name beside it
    // differ from the stored ones and must not be taken over.
    QTest::newRow("its value with other columns")
        << QStringLiteral("value_id=\"{was}\" modify_sum=\"999\" oper_num=\"9\" source_num=\"9\" skey=\"X\" name=\"Подмена\"")
        << QString();
    QTest::newRow("another value") << QStringLiteral("value_id=\"{other}\"") << QStringLiteral("AccessDenied");
}

// The manager loses his right to the order's status: a version of his keeps the status row of the current
// version whole, whatever the body holds of it, and takes his delivery; another status is refused.
void TestOrderVersions::optionWithoutARightKeepsItsRow()
{
    QFETCH(QString, status);
    QFETCH(QString, key);
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // Removes the right for everyone before the manager connects, so his request is judged without
    // it.
    server.query(QStringLiteral("DELETE FROM order_right WHERE option_id = 1"));
    const QString current = server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 5")).value(0);
    // All columns of an option's row are read, so a change in any one of them shows in the
    // comparison.
    const QString row = QStringLiteral("SELECT value_id, skey, name, modify_sum, oper_num, source_num, option_name "
                                       "FROM order_option_set WHERE version_id = %1 AND option_id = %2");
    const QStringList before = server.query(row.arg(current).arg(1));
    QCOMPARE(before.size(), 1);
    const QString was = before.at(0).section(QLatin1Char('|'), 0, 0);
    const QString other =
        server.query(QStringLiteral("SELECT id FROM order_option_value WHERE option_id = 1 AND id <> %1 LIMIT 1").arg(was)).value(0);
    // The delivery is sent in every case. When it arrives with the status unchanged, the body was
    // really used and not ignored as a whole.
    QString options = QStringLiteral("<ROW version_id=\"1\" option_id=\"2\" value_id=\"7\" name=\"Курьер\"/>");
    if (!status.isEmpty())
        options += QStringLiteral("<ROW version_id=\"1\" option_id=\"1\" ") + QString(status).replace(QStringLiteral("{was}"), was).replace(QStringLiteral("{other}"), other) + QStringLiteral("/>");
    const QString body =
        QStringLiteral("<DIRERADORA Version=\"1\"><COMMAND TableName=\"version\" Name=\"Init\">"
                       "<ROW id=\"1\" order_id=\"5\" client_id=\"105\" total_sum=\"10\"/></COMMAND>"
                       "<COMMAND TableName=\"option_set\" Name=\"Init\">") +
        options + QStringLiteral("</COMMAND></DIRERADORA>");
    QByteArray xml;
    QVERIFY(TextCodec("windows-1251").encode(body, &xml));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QString got;
    QString answer;
    manager.engine.SendRequest(QStringLiteral("/system/core/sc_order_manager.php"), QStringLiteral("ORDER_VERSION_ADD"),
                               QString(), QString(), xml, ExtractRule(),
                               {QStringLiteral("version_id=") + current, QStringLiteral("order_transport=kSilent")}, {},
                               got, answer);
    QCOMPARE(got, key);
    const QString now = server.query(QStringLiteral("SELECT version_id FROM orders WHERE id = 5")).value(0);
    // A refusal covers the whole version: the delivery sent with it is not stored either, and
    // there is no new version to look at.
    if (!key.isEmpty()) {
        QCOMPARE(now, current);
        return;
    }
    QVERIFY(now.toInt() > current.toInt());
    // The new version's status row equals the old one in full, so neither the 999 nor the other
    // name came in.
    QCOMPARE(server.query(row.arg(now).arg(1)), before);
    QCOMPARE(server.query(row.arg(now).arg(2)).value(0).section(QLatin1Char('|'), 0, 0), QStringLiteral("7"));
}

// A version answer writes only its five cache tables, whatever table an element names; each command is a
// right of its own (the reader has none of them).
void TestOrderVersions::answerTablesAndRights()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    // Remembered before the answer is stored, to show that the staff table is the same afterwards.
    const QStringList staff = programRows(QStringLiteral("SELECT ID, LOGIN FROM CUT_USER_SHOP ORDER BY ID"));
    QDomDocument answer;
    // An element has to name the table that belongs to it. VERSION with the staff table and STORE
    // with ORDERS are passed over. CLIENT with ORDER_STORE is too, although that table is one of
    // the five, so row 902 is not stored. The lower-case order_store shows that case does not
    // matter.
    QVERIFY(answer.setContent(QStringLiteral(
        "<ANSWER><RESULT value=\"OK\" message=\"\"/>"
        "<VERSION Name=\"CUT_USER_SHOP\" Command=\"DeleteBefore\"><ROW id=\"77\" login=\"intruder\"/></VERSION>"
        "<VERSION Name=\"ORDER_VERSION\" Command=\"PartInsert\"><ROW id=\"900\" order_id=\"5\" date_time=\"2026-01-02 10:00:00\"/></VERSION>"
        "<STORE Name=\"ORDERS\" Command=\"DeleteBefore\"><ROW id=\"1\"/></STORE>"
        "<STORE Name=\"order_store\" Command=\"PartInsert\"><ROW id=\"901\" version_id=\"900\" store_id=\"1\"/></STORE>"
        "<CLIENT Name=\"ORDER_STORE\" Command=\"PartInsert\"><ROW id=\"902\" version_id=\"900\"/></CLIENT>"
        "</ANSWER>")));
    const OrderVersions::VersionResult result = OrderVersions::readVersionResult(answer);
    QVERIFY(result.stored);
    QCOMPARE(result.versionId, 900); // of the element that writes the versions
    QVERIFY(OrderVersions::storeVersionAnswer(FServerGo, answer, true));
    // The same answer is stored a second time. The rows are already there, and the counts below
    // still show one of each.
    QVERIFY(OrderVersions::storeVersionAnswer(FServerGo, answer, false));
    QCOMPARE(programRows(QStringLiteral("SELECT ID, LOGIN FROM CUT_USER_SHOP ORDER BY ID")), staff);
    QCOMPARE(local("SELECT COUNT(*) FROM ORDER_VERSION WHERE ID = 900"), QStringLiteral("1"));
    // Row 901 came through its own element; 902, which tried through CLIENT, is absent.
    QCOMPARE(programRows(QStringLiteral("SELECT ID FROM ORDER_STORE WHERE VERSION_ID = 900")), QStringList{QStringLiteral("901")});

    // An account that can log in but has no right to change orders, so a refusal here comes from
    // the command's right and not from the login.
    OtherClient reader(server, QStringLiteral("reader"), QStringLiteral("reader"));
    // Each command is tried by itself, so a right missing from just one of them would not be
    // hidden by the others. The field "0" with the value 1 names an order in the way the deletion
    // expects.
    for (const char *command : {"ORDER_ADD", "ORDER_VERSION_ADD", "ORDER_DELETE", "ORDER_STORE_REFRESH"})
        QCOMPARE(reader.send(QStringLiteral("sc_order_manager.php"), QLatin1String(command), QString(),
                             {QStringLiteral("0=1")}),
                 QStringLiteral("AccessDenied"));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM orders")).value(0), QStringLiteral("30"));
}

// Supplies main() with an application object and runs the slots in the order they are declared.
// The tests do not depend on that order, as each one that needs a server and a program starts its
// own.
QTEST_MAIN(TestOrderVersions)
#include "tst_orderversions.moc"
