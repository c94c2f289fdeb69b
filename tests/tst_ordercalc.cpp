#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "exchange/TFServerGo.h"
#include "orders/TFOrderManager.h"
#include "orders/editor/OrderCalc.h"
#include "orders/editor/TFOrderManagerNew.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNumberEdit.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/windows/ServicePanel.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>

using testsupport::programExec;
using testsupport::programRows;

// The order editor's server calculation, its buyer tools and its three service panels, in the program
// against the stand-in server's demo shop.
class TestOrderCalc : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        delete FOrderManager;
        FOrderManager = nullptr;
        ModalLayer::clearAnswers();
        ModalLayer::clearShown();
    }
    void calculation();
    void calculationAnswers();
    void buyerTools();
    void serviceBodies();
    void servicePanels();
};

namespace {

QString local(const QString &sql)
{
    return DMMain->SingleValue(sql);
}

template<class T> T *part(QObject *in, const char *name)
{
    return in->findChild<T *>(QLatin1String(name));
}

bool openWindow(ProgramFixture &f, ShopServer &server)
{
    f.withSystemTalk = false;
    if (!f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Orders")))
        return false;
    QAction *open = f.main()->action(QStringLiteral("AOrderManager"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FOrderManager)
        return false;
    QSignalSpy loaded(FOrderManager, &TFOrderManager::loaded);
    return loaded.wait(20000);
}

// Runs an order action with the editor answered by the steps (Cancel afterwards unless the steps closed it).
bool inEditor(const char *action, std::function<void(TFOrderManagerNew *)> steps)
{
    ModalLayer::pushDialogAnswer([steps](QDialog *d) {
        auto *editor = qobject_cast<TFOrderManagerNew *>(d);
        if (!editor)
            return int(QDialog::Rejected);
        steps(editor);
        return int(QDialog::Rejected);
    });
    QSignalSpy done(FOrderManager, &TFOrderManager::orderActionDone);
    FOrderManager->action(QLatin1String(action))->trigger();
    return done.count() > 0 || done.wait(20000);
}

// Every row of the five scratch tables and the four generators, to see that nothing changed.
QStringList scratchState()
{
    QStringList all;
    for (const char *t : {"NEW_ORDER_VERSION", "NEW_ORDER_CLIENT_FIELD", "NEW_ORDER_STORE", "NEW_ORDER_STORE_OPTION",
                          "NEW_ORDER_OPTION_SET"})
        all << QLatin1String(t) << programRows(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(QLatin1String(t)));
    for (const char *g : {"GEN_NEW_ORDER_CLIENT_FIELD_ID", "GEN_NEW_ORDER_STORE_ID", "GEN_NEW_ORDER_STORE_OPTION_ID",
                          "GEN_NEW_ORDER_OPTION_SET_ID"})
        all << local(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QLatin1String(g)));
    return all;
}

QVariant inPage(EmbeddedBrowser *browser, const QString &script)
{
    QVariant result;
    bool done = false;
    browser->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 10000);
    return result;
}

QString bodyValue(const QByteArray &body, const QString &name)
{
    const QUrlQuery q(QString::fromLatin1(body));
    return q.hasQueryItem(name) ? q.queryItemValue(name) : QStringLiteral("<none>");
}

} // namespace

// Two lines of goods at the shop's prices, one with a goods option whose sum is in a currency at twice the
// base, and an order option that multiplies by 0.9: the server's total, the computed rows in the scratch
// tables and the editor's own total agree; a line added afterwards takes the next id.
void TestOrderCalc::calculation()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const QStringList goods = server.query(QStringLiteral("SELECT id, name FROM store ORDER BY id LIMIT 2"));
    QCOMPARE(goods.size(), 2);
    const QString a = goods[0].section('|', 0, 0), b = goods[1].section('|', 0, 0);
    const QString option = server.query(QStringLiteral("SELECT id FROM store_option ORDER BY pos, id LIMIT 1")).value(0);
    const QString value = server.query(QStringLiteral("SELECT id || '|' || name FROM store_option_value WHERE option_id = ")
                                       + option + QStringLiteral(" ORDER BY pos, id LIMIT 1")).value(0);
    const QString orderOption = server.query(QStringLiteral("SELECT id FROM order_option ORDER BY pos, id DESC LIMIT 1")).value(0);
    const QString orderValue = server.query(QStringLiteral("SELECT id FROM order_option_value WHERE option_id = ")
                                            + orderOption + QStringLiteral(" ORDER BY pos, id LIMIT 1")).value(0);
    QVERIFY(!option.isEmpty() && !value.isEmpty() && !orderValue.isEmpty());
    for (const QString &sql :
         {QStringLiteral("INSERT INTO currency (id, skey, name, multiplex, division, pos) VALUES (901, 'TWO', 'Two', 2, 0, 99)"),
          QStringLiteral("UPDATE store SET price = 100, price_curr_id = NULL WHERE id = ") + a,
          QStringLiteral("UPDATE store SET price = 250.5, price_curr_id = NULL WHERE id = ") + b,
          QStringLiteral("UPDATE store_option_value SET value_sum = 10, sum_curr_id = 901 WHERE id = ") + value.section('|', 0, 0),
          QStringLiteral("UPDATE order_option_value SET modify_sum = 0.9, sum_curr_id = NULL, oper_num = 2, source_num = 1 "
                         "WHERE id = ") + orderValue,
          QStringLiteral("UPDATE order_option_value SET oper_num = 0 WHERE id <> ") + orderValue})
        QVERIFY2(server.query(sql).isEmpty(), qPrintable(sql));
    ProgramFixture f;
    QVERIFY(openWindow(f, server));

    double shown = 0;
    QStringList lines, lineOptions;
    QString total, nextLine;
    QVERIFY(inEditor("AOrderNew", [&](TFOrderManagerNew *e) {
        QVERIFY(part<QPushButton>(e, "BOrderCalc")->isEnabled());
        QVERIFY(programExec(QStringLiteral(
            "INSERT INTO NEW_ORDER_STORE (ID, VERSION_ID, STORE_ID, RECALC, PRICE, OUT_PRICE, HOW_COUNT, NAME, POS) "
            "VALUES (7, 1, %1, 1, 1, 1, 2, 'A', 1);"
            "INSERT INTO NEW_ORDER_STORE (ID, VERSION_ID, STORE_ID, RECALC, PRICE, OUT_PRICE, HOW_COUNT, NAME, POS) "
            "VALUES (9, 1, %2, 1, 1, 1, 1, 'B', 2);"
            "INSERT INTO NEW_ORDER_STORE_OPTION (ID, VERSION_ID, ORDER_STORE_ID, OPTION_ID, NAME, MODIFY_SUM) "
            "VALUES (5, 1, 7, %3, '%4', 0);"
            "UPDATE NEW_ORDER_OPTION_SET SET VALUE_ID = %5 WHERE OPTION_ID = %6")
                                .arg(a, b, option, value.section('|', 1), orderValue, orderOption)));
        e->BOrderCalcClick();
        lines = programRows(QStringLiteral("SELECT ID, STORE_ID, PRICE, OUT_PRICE, HOW_COUNT FROM NEW_ORDER_STORE ORDER BY ID"));
        lineOptions = programRows(QStringLiteral("SELECT ID, ORDER_STORE_ID, MODIFY_SUM FROM NEW_ORDER_STORE_OPTION ORDER BY ID"));
        total = local(QStringLiteral("SELECT TOTAL_SUM FROM NEW_ORDER_VERSION"));
        shown = part<DBNumberEdit>(e, "DBNETotalOrderSum")->value().toDouble();
        QCOMPARE(e->FDSStore->recordCount(), 2);
        QVERIFY(e->FDSStore->append());
        nextLine = e->FDSStore->asString(QStringLiteral("ID"));
        e->FDSStore->cancel();
    }));
    QCOMPARE(ModalLayer::shownKeys(), QStringList());
    // Renumbered from 1; the line with the option: 100 + 10 at twice the base.
    QCOMPARE(lines, (QStringList{QStringLiteral("1|%1|100|120|2").arg(a), QStringLiteral("2|%1|250.5|250.5|1").arg(b)}));
    QCOMPARE(lineOptions, QStringList{QStringLiteral("1|1|20")});
    // (240 + 250.5) * 0.9
    QCOMPARE(total, QStringLiteral("441.45"));
    QCOMPARE(shown, 441.45);
    QCOMPARE(nextLine, QStringLiteral("3"));
    // Nothing was stored on the server.
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM orders")).value(0), QStringLiteral("30"));
}

// Answers the server might give, as the test switch makes it answer: the next line's id follows the larger
// of RowsCount and the highest id; an element missing is skipped; an element naming another table, a
// RowsCount that is no number, or a third element that fails half-way leaves the scratch version as it was.
void TestOrderCalc::calculationAnswers()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openWindow(f, server));
    const QString version = QStringLiteral("<VERSION Name=\"NEW_ORDER_VERSION\" Command=\"DeleteBefore\">"
                                           "<ROW id=\"1\" total_sum=\"5\"/></VERSION>");
    const QString client = QStringLiteral("<CLIENT Name=\"NEW_ORDER_CLIENT_FIELD\" Command=\"DeleteBefore\" RowsCount=\"0\"/>");
    const auto store = [](const QString &name, const QString &count, const QString &rows) {
        return QStringLiteral("<STORE Name=\"%1\" Command=\"DeleteBefore\" RowsCount=\"%2\">%3</STORE>").arg(name, count, rows);
    };
    const QString line1 = QStringLiteral("<ROW id=\"1\" version_id=\"1\" store_id=\"1\" how_count=\"1\" out_price=\"5\"/>");
    const QString line5 = QStringLiteral("<ROW id=\"5\" version_id=\"1\" store_id=\"2\" how_count=\"1\" out_price=\"5\"/>");
    const QString rest = QStringLiteral("<STORE_OPTION Name=\"NEW_ORDER_STORE_OPTION\" Command=\"DeleteBefore\" RowsCount=\"0\"/>"
                                        "<OPTION Name=\"NEW_ORDER_OPTION_SET\" Command=\"DeleteBefore\" RowsCount=\"0\"/>");
    struct Case
    {
        const char *what;
        QString elements;
        QString nextLine; // empty: refused, nothing changed
        bool errorReport = false;
    };
    const QList<Case> cases = {
        {"RowsCount 3 above the highest id", version + client + store("NEW_ORDER_STORE", "3", line1) + rest, "4"},
        {"the highest id above RowsCount", version + client + store("NEW_ORDER_STORE", "1", line1 + line5) + rest, "6"},
        {"no option elements: the options stay", version + client + store("NEW_ORDER_STORE", "2", line1), "3"},
        {"an element naming the order cache", version + client + store("ORDERS", "1", line1) + rest, ""},
        {"RowsCount no number", version + client + store("NEW_ORDER_STORE", "1 - 1", line1) + rest, ""},
        {"the third element fails", version + client + store("NEW_ORDER_STORE", "2", line1 + line1) + rest, "", true},
    };
    QVERIFY(inEditor("AOrderNew", [&](TFOrderManagerNew *e) {
        for (const Case &c : cases) {
            QVERIFY(programExec(QStringLiteral(
                "DELETE FROM NEW_ORDER_STORE;"
                "INSERT INTO NEW_ORDER_STORE (ID, VERSION_ID, STORE_ID, HOW_COUNT, OUT_PRICE, POS) VALUES (2, 1, 3, 1, 7, 1)")));
            const QStringList before = scratchState();
            const QString options = local(QStringLiteral("SELECT COUNT(*) FROM NEW_ORDER_OPTION_SET"));
            QVERIFY(server.setSwitch(QStringLiteral("keyword"),
                                     QStringLiteral("RETURN_VALUE:<ANSWER><RESULT value=\"OK\" message=\"\"/>%1</ANSWER>")
                                         .arg(c.elements)));
            ModalLayer::clearShown();
            if (c.errorReport)
                ModalLayer::pushDialogAnswer([](QDialog *d) {
                    d->findChild<QPushButton *>(QStringLiteral("BIgnore"))->click();
                    return d->result();
                });
            if (c.nextLine.isEmpty())
                ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
            e->BOrderCalcClick();
            QVERIFY(server.clearSwitch());
            if (c.nextLine.isEmpty()) {
                QVERIFY2(scratchState() == before, c.what);
                QVERIFY2(ModalLayer::shownKeys().contains(QStringLiteral("CalcAnswerBad")), c.what);
                continue;
            }
            QCOMPARE(local(QStringLiteral("SELECT TOTAL_SUM FROM NEW_ORDER_VERSION")), QStringLiteral("5"));
            QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM NEW_ORDER_OPTION_SET")),
                     c.elements.contains(QLatin1String("<OPTION")) ? QStringLiteral("0") : options);
            QVERIFY(e->FDSStore->append());
            QVERIFY2(e->FDSStore->asString(QStringLiteral("ID")) == c.nextLine, c.what);
            e->FDSStore->cancel();
        }
    }));
}

// The buyer tools on a new order: a search by a text many buyers share (bands alternate between buyers),
// a found buyer taken (a field the buyer has no value for stays NULL, a field outside the version is not
// added), a new buyer, clearing, the fields refreshed after the definitions changed, a field search on an
// empty field, and the buyer's orders, which close the editor.
void TestOrderCalc::buyerTools()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const QString buyer = server.query(
        QStringLiteral("SELECT v.client_id FROM orders o JOIN order_version v ON v.id = o.version_id WHERE o.id = 2")).value(0);
    QVERIFY(buyer.toInt() >= 101 && buyer.toInt() <= 109);
    const QString phone = server.query(QStringLiteral("SELECT id FROM client_field WHERE skey = 'PHONE'")).value(0);
    QVERIFY(server.query(QStringLiteral("DELETE FROM client_field_value WHERE client_id = %1 AND field_id = %2")
                             .arg(buyer, phone)).isEmpty());
    ProgramFixture f;
    QVERIFY(openWindow(f, server));
    const QString note = local(QStringLiteral("SELECT ID FROM CUT_CLIENT_FIELD WHERE SKEY = 'NOTE'"));
    QVERIFY(!note.isEmpty());
    const auto fields = [] { return programRows(QStringLiteral("SELECT FIELD_ID, CONTENT FROM NEW_ORDER_CLIENT_FIELD ORDER BY ID")); };
    const auto versionClient = [] { return programRows(QStringLiteral("SELECT CLIENT_ID FROM NEW_ORDER_VERSION")).value(0); };
    QStringList ordersOfBuyer;

    QVERIFY(inEditor("AOrderNew", [&](TFOrderManagerNew *e) {
        auto *id = part<QLineEdit>(e, "DBEClientID");
        auto *orders = part<QPushButton>(e, "BClientOrders");
        auto *search = part<QLineEdit>(e, "DBEClientSearch");
        auto *found = part<QGroupBox>(e, "GBClientSearch");
        QCOMPARE(id->text(), QStringLiteral("Новый"));
        QVERIFY(!orders->isEnabled() && !found->isVisible());
        // A field outside the version is not added by taking a buyer.
        QVERIFY(programExec(QStringLiteral("DELETE FROM NEW_ORDER_CLIENT_FIELD WHERE FIELD_ID = ") + note));
        const int rows = local(QStringLiteral("SELECT COUNT(*) FROM NEW_ORDER_CLIENT_FIELD")).toInt();

        search->setText(QStringLiteral("client10"));
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(e->isVisible());
        QVERIFY(found->isVisible());
        FbDataSet *s = e->FDSClientSearch;
        QCOMPARE(local(QStringLiteral("SELECT COUNT(DISTINCT CLIENT_ID) FROM SEARCH_CLIENT_FIELD")), QStringLiteral("9"));
        // One colour per buyer, neighbours alternate; folders bold.
        DBGrid *grid = e->grid("DBClientSearch");
        QList<QPair<qint64, QColor>> bands;
        bool bold = false;
        for (int r = 0; r < s->recordCount(); ++r) {
            DBGridCellParams p;
            p.dataSet = s;
            p.row = r;
            grid->onGetCellParams(p);
            bands << qMakePair(s->valueAt(r, s->fieldIndex(QStringLiteral("CLIENT_ID"))).toLongLong(), p.background);
            if (s->valueAt(r, s->fieldIndex(QStringLiteral("FOLDER"))).toInt() == 1)
                bold = p.font.bold();
        }
        QVERIFY(bold);
        for (int r = 1; r < bands.size(); ++r)
            QVERIFY2((bands[r].first == bands[r - 1].first) == (bands[r].second == bands[r - 1].second), qPrintable(QString::number(r)));

        const QStringList taken = programRows(QStringLiteral(
            "SELECT N.FIELD_ID, S.CONTENT FROM NEW_ORDER_CLIENT_FIELD N LEFT JOIN SEARCH_CLIENT_FIELD S "
            "ON S.FIELD_ID = N.FIELD_ID AND S.CLIENT_ID = %1 ORDER BY N.ID").arg(buyer));
        QVERIFY(taken.contains(phone + QStringLiteral("|NULL")));
        QStringList emptied;
        for (const QString &r : taken)
            emptied << r.section('|', 0, 0) + QStringLiteral("|");
        struct Step
        {
            const char *what;
            std::function<void()> run;
            QString client;       // NEW_ORDER_VERSION.CLIENT_ID, "NULL" for none
            QString shown;        // DBEClientID
            QStringList contents; // FIELD_ID|CONTENT of the version's fields
        };
        const QList<Step> steps = {
            {"take the buyer",
             [&] {
                 QVERIFY(s->locate(QStringLiteral("CLIENT_ID"), {buyer.toLongLong()}));
                 emit grid->doubleClicked();
             },
             buyer, buyer, taken},
            {"a new buyer keeps the fields", [&] { part<QPushButton>(e, "BClientNew")->click(); }, "NULL", "Новый", taken},
            {"clear keeps the buyer",
             [&] {
                 search->setText(QStringLiteral("client10"));
                 QTest::keyClick(search, Qt::Key_Return);
                 QVERIFY(found->isVisible() && s->locate(QStringLiteral("CLIENT_ID"), {buyer.toLongLong()}));
                 part<QPushButton>(e, "BClientSelect")->click();
                 part<QPushButton>(e, "BClientClear")->click();
             },
             buyer, buyer, emptied},
        };
        for (const Step &step : steps) {
            step.run();
            QVERIFY2(versionClient() == step.client, step.what);
            QVERIFY2(fields() == step.contents, step.what);
            QVERIFY2(!found->isVisible(), step.what);
            QVERIFY2(local(QStringLiteral("SELECT COUNT(*) FROM NEW_ORDER_CLIENT_FIELD")).toInt() == rows, step.what);
            QVERIFY2(id->text() == step.shown, step.what);
            QVERIFY2(orders->isEnabled() == (step.shown != QStringLiteral("Новый")), step.what);
        }

        // The definitions changed: one removed, one added; the rows that stay keep their values.
        QVERIFY(programExec(QStringLiteral(
            "UPDATE NEW_ORDER_CLIENT_FIELD SET CONTENT = 'kept' WHERE FIELD_ID = %1;"
            "INSERT INTO CUT_CLIENT_FIELD (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER) VALUES (950, 'Новое поле', 1, 0, 999, 0);"
            "DELETE FROM CUT_CLIENT_FIELD WHERE ID = %2").arg(taken.first().section('|', 0, 0), phone)));
        part<QPushButton>(e, "BClientRefresh")->click();
        const QStringList refreshed = fields();
        for (const QString &r : refreshed)
            QVERIFY2(r.section('|', 0, 0) != phone, qPrintable(r));
        QVERIFY(refreshed.contains(QStringLiteral("950|NULL")));
        QVERIFY(refreshed.contains(taken.first().section('|', 0, 0) + QStringLiteral("|kept")));
        // The removed field was the only one outside: the other definition absent before came back.
        QVERIFY(refreshed.contains(note + QStringLiteral("|NULL")));
        QCOMPARE(e->FDSClient->recordCount(), local(QStringLiteral("SELECT COUNT(*) FROM CUT_CLIENT_FIELD")).toInt());

        // A field search on an empty field sends nothing: the switch would refuse any request.
        QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("ACCESS_DENIED")));
        QVERIFY(e->FDSClient->locate(QStringLiteral("FIELD_ID"), {950}));
        e->grid("DBClient")->view()->setFocus();
        QTest::keyClick(e->grid("DBClient")->view(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(search->text(), QString());
        QVERIFY(!found->isVisible());
        QVERIFY(server.clearSwitch());
        // Ctrl+F on a field with a value searches it.
        QVERIFY(e->FDSClient->locate(QStringLiteral("FIELD_ID"), {taken.first().section('|', 0, 0).toLongLong()}));
        QTest::keyClick(e->grid("DBClient")->view(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(search->text(), QStringLiteral("kept"));

        // The buyer's orders: the editor closes as with Cancel and the window fetches them.
        QVERIFY(programExec(QStringLiteral("UPDATE NEW_ORDER_VERSION SET CLIENT_ID = ") + buyer));
        id->setText(buyer);
        QVERIFY(orders->isEnabled());
        QSignalSpy fetched(FOrderManager, &TFOrderManager::fetched);
        orders->click();
        QVERIFY(!e->isVisible());
        QVERIFY(fetched.count() > 0);
        ordersOfBuyer = programRows(QStringLiteral("SELECT O.ID FROM ORDERS O JOIN ORDER_VERSION V ON V.ID = O.VERSION_ID "
                                                   "WHERE V.CLIENT_ID = %1 ORDER BY O.ID").arg(buyer));
    }));
    const QStringList onServer = server.query(QStringLiteral(
        "SELECT o.id FROM orders o JOIN order_version v ON v.id = o.version_id WHERE v.client_id = %1 ORDER BY o.id").arg(buyer));
    QVERIFY(!onServer.isEmpty());
    QCOMPARE(ordersOfBuyer, onServer);
    QCOMPARE(FOrderManager->ClientOrdersId, buyer.toInt());
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM orders")).value(0), QStringLiteral("30"));
}

// The ten fields of the service pages, each value encoded.
void TestOrderCalc::serviceBodies()
{
    struct Case
    {
        const char *what;
        OrderCalc::ServiceIds ids;
        QByteArray body;
    };
    const QList<Case> cases = {
        {"a new order without a buyer or rows", {"0", "0", "0", "0", "", "", "", "", "", ""},
         "&order_id=0&order_version_id=0&order_version_client_id=0&order_version_user_id=0&order_client_field_id="
         "&client_field_id=&order_store_id=&store_id=&store_option_id=&order_option_id="},
        {"an edited version, values encoded", {"2", "15", "104", "1", "3", "7", "12", "40", "1", "a&b=c"},
         "&order_id=2&order_version_id=15&order_version_client_id=104&order_version_user_id=1&order_client_field_id=3"
         "&client_field_id=7&order_store_id=12&store_id=40&store_option_id=1&order_option_id=a%26b%3Dc"},
    };
    for (const Case &c : cases)
        QVERIFY2(OrderCalc::serviceBody(c.ids) == c.body, c.what);
}

// The panels in the editor: hidden ones post nothing, the buyer panel posts a new order's zeros and its
// rows, a page without AUTH gets no login and one with it does, the echo page shows the ids, Ctrl+R restarts
// only the current page's panel, a page chosen while the editor closes starts nothing, and the choices are
// kept in Shop.ini for the next show.
void TestOrderCalc::servicePanels()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // Two more order pages beside the demo's: one without the login post, one with it.
    for (const QString &sql :
         {QStringLiteral("INSERT INTO inside (id, skey, place, name, url, auth, pos) VALUES (901, 'ORDER_BUYER', 1, "
                         "'Покупатель заказа', '{SHOP}/outside/page.php?view=order_client', 0, 2)"),
          QStringLiteral("INSERT INTO inside (id, skey, place, name, url, auth, pos) VALUES (902, 'ORDER_GOODS', 1, "
                         "'Товары заказа', '{SHOP}/outside/page.php?view=order_goods', 1, 3)"),
          QStringLiteral("INSERT INTO inside_right (id, inside_id, group_id) VALUES (901, 901, 1), (902, 902, 1)")})
        QVERIFY2(server.query(sql).isEmpty(), qPrintable(sql));
    ProgramFixture f;
    QVERIFY(openWindow(f, server));
    const QStringList pages = server.query(QStringLiteral("SELECT name FROM inside WHERE place = 1 ORDER BY pos, id"));
    QCOMPARE(pages, (QStringList{"Заказ на сайте", "Покупатель заказа", "Товары заказа"}));
    bool timerAfterClose = true;
    QString user;
    QVERIFY(inEditor("AOrderNew", [&](TFOrderManagerNew *e) {
        ServicePanel *client = e->clientServicePanel();
        ServicePanel *store = e->storeServicePanel();
        auto *clientPages = part<QComboBox>(e, "DBLBClientService");
        QCOMPARE(clientPages->count(), 3);
        QCOMPARE(part<QComboBox>(e, "DBLBService")->count(), 3);
        // Hidden: the timer's tick posts nothing.
        QVERIFY(!part<QWidget>(e, "PClientService")->isVisible());
        client->restart();
        QTest::qWait(300);
        QVERIFY(client->lastBody().isEmpty() && !client->browser());

        // Shown (Ctrl+W on the buyer page) on the page without AUTH.
        clientPages->setCurrentIndex(clientPages->findText(QStringLiteral("Покупатель заказа")));
        QSignalSpy shown(client, &ServicePanel::pageShown);
        QTest::keyClick(e, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(part<QWidget>(e, "PClientService")->isVisible());
        QVERIFY(shown.wait(20000));
        const QByteArray body = client->lastBody();
        QVERIFY2(!body.contains("login=") && !body.contains("pass_code="), body.constData());
        for (const char *zero : {"order_id", "order_version_id", "order_version_client_id", "order_version_user_id"})
            QVERIFY2(bodyValue(body, QLatin1String(zero)) == QLatin1String("0"), zero);
        QCOMPARE(bodyValue(body, QStringLiteral("order_client_field_id")), e->FDSClient->asString(QStringLiteral("ID")));
        QCOMPARE(bodyValue(body, QStringLiteral("client_field_id")), e->FDSClient->asString(QStringLiteral("FIELD_ID")));
        QCOMPARE(bodyValue(body, QStringLiteral("order_store_id")), QString());
        QCOMPARE(client->browser()->browserMenu(), nullptr);
        const QString posted =
            inPage(client->browser(), QStringLiteral("document.getElementById('posted').textContent")).toString();
        QVERIFY2(posted.contains(QStringLiteral("order_id=0")) &&
                     posted.contains(QStringLiteral("client_field_id=") + e->FDSClient->asString(QStringLiteral("FIELD_ID"))),
                 qPrintable(posted));

        // The page with AUTH posts the login; rotating puts the panel under the fields.
        clientPages->setCurrentIndex(clientPages->findText(QStringLiteral("Товары заказа")));
        emit clientPages->activated(clientPages->currentIndex());
        QVERIFY(shown.wait(20000));
        QVERIFY(client->lastBody().startsWith("korvan&login="));
        QVERIFY(client->lastBody().contains("&pass_code="));
        auto *splitter = part<QSplitter>(e, "SClientService");
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        part<QAbstractButton>(e, "SBClientRotate")->click();
        QCOMPARE(splitter->orientation(), Qt::Vertical);

        // Ctrl+R on the goods page restarts the goods panel only (shown by its tool button).
        part<QTabWidget>(e, "PCMain")->setCurrentWidget(e->page("TSStore"));
        part<QAbstractButton>(e, "TBStoreService")->click();
        QVERIFY(part<QWidget>(e, "PStoreService")->isVisible());
        QSignalSpy storeShown(store, &ServicePanel::pageShown);
        QVERIFY(storeShown.wait(20000));
        QTest::keyClick(e, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(store->timer()->isActive());
        QVERIFY(!client->timer()->isActive());
        QVERIFY(storeShown.wait(20000));
        // The service page posts only while it shows.
        ServicePanel *service = e->servicePanel();
        service->restart();
        QTest::qWait(300);
        QVERIFY(service->lastBody().isEmpty());
        QSignalSpy serviceShown(service, &ServicePanel::pageShown);
        part<QTabWidget>(e, "PCMain")->setCurrentWidget(e->page("TSService"));
        QVERIFY(serviceShown.wait(20000));
        QCOMPARE(bodyValue(service->lastBody(), QStringLiteral("order_id")), QStringLiteral("0"));

        // A page chosen while the editor closes starts no timer.
        connect(e, &QDialog::finished, e, [&, e] {
            emit part<QComboBox>(e, "DBLBStoreService")->activated(0);
            timerAfterClose = e->storeServicePanel()->timer()->isActive();
        });
        part<QPushButton>(e, "BClose")->click();
    }));
    QVERIFY(!timerAfterClose);
    ShopSettings &settings = f.main()->settings();
    const auto stored = [&](const char *key) {
        return settings.ReadShopIni(QStringLiteral("OrderManager"), QLatin1String(key), QString());
    };
    const QString goodsPage = server.query(QStringLiteral("SELECT id FROM inside WHERE skey = 'ORDER_GOODS'")).value(0);
    QCOMPARE(stored("ClientServiceOrder"), goodsPage);
    QCOMPARE(stored("ServiceOrder"), server.query(QStringLiteral("SELECT id FROM inside WHERE place = 1 ORDER BY pos, id LIMIT 1")).value(0));

    // The next show: the stored choices, a value that is no number taking the page of id 1 (absent: the first).
    settings.WriteShopIni(QStringLiteral("OrderManager"), QStringLiteral("StoreServiceOrder"), QStringLiteral("x"));
    QVERIFY(inEditor("AOrderNew", [&](TFOrderManagerNew *e) {
        QCOMPARE(part<QComboBox>(e, "DBLBClientService")->currentText(), QStringLiteral("Товары заказа"));
        QCOMPARE(part<QComboBox>(e, "DBLBStoreService")->currentText(), QStringLiteral("Заказ на сайте"));
        user = QString::number(e->CurrentUserId);
    }));
    QCOMPARE(user, QString::number(FOrderManager->CurrentUserId));
}

int main(int argc, char *argv[])
{
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    TestOrderCalc t;
    const int result = QTest::qExec(&t, argc, argv);
    delete FOrderManager;
    return result;
}

#include "tst_ordercalc.moc"
