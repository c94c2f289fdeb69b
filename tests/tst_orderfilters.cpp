#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/filters/FilterEditors.h"
#include "catalogue/filters/SmartFilterLines.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/filters/TFrameLocalFilter.h"
#include "orders/TFOrderManager.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFSmartFilter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

// The order manager's filters and service page in the program against the stand-in server's demo orders:
// what the two filters are given, each kind of condition answered by the server, the profiles, the local
// filter over the cache and the bodies the service pages get.
class TestOrderFilters : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void localFilterFields();
    void smartFilterFields();
    void conditionsOnTheServer();
    void manyMatchesAskFirst();
    void profiles();
    void smartFilterDialog();
    void localFilterOverTheCache();
    void servicePages();

private:
    bool start();
    std::unique_ptr<ShopServer> m_server;
    std::unique_ptr<ProgramFixture> m_program;
};

namespace {

template<class T> T *part(const char *name)
{
    return FOrderManager->findChild<T *>(QLatin1String(name));
}

QStringList localColumn(const QString &sql)
{
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(sql);
    if (!q.exec())
        return {QStringLiteral("<query failed>")};
    QStringList rows;
    for (; !q.eof(); q.next())
        rows << q.value(0).toString();
    q.close();
    return rows;
}

// The ids of the cached orders, in order.
QStringList cachedOrders()
{
    return localColumn(QStringLiteral("SELECT ID FROM ORDERS ORDER BY ID"));
}

void emptyCache()
{
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransactionUpDate);
    for (const char *table :
         {"ORDERS", "ORDER_VERSION", "ORDER_CLIENT_FIELD", "ORDER_STORE", "ORDER_STORE_OPTION", "ORDER_OPTION_SET"}) {
        q.setSql(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        QVERIFY(q.exec());
    }
    QVERIFY(DMMain->FIBTransactionUpDate->commit());
}

void pick(const char *picker, int key)
{
    auto *combo = part<DBLookupComboBox>(picker);
    const int index = combo->indexOfKey(key);
    QVERIFY2(index >= 0, picker);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// "alias.field caption" of every entry (a heading as "- caption").
QStringList described(const TFilterPacks &packs)
{
    QStringList out;
    for (const TFilterPack &p : packs)
        out << (p.Kind == FilterHeading ? QStringLiteral("- ") + p.Caption
                                        : p.TableName + QLatin1Char('.') + p.Name + QLatin1Char(' ') + p.Caption);
    return out;
}

int indexOf(const TFilterPacks &packs, const QString &table, const QString &name, int keyId = 0)
{
    for (int i = 0; i < packs.size(); ++i) {
        if (packs.at(i).TableName == table && packs.at(i).Name == name && packs.at(i).KeyId == keyId)
            return i;
    }
    return -1;
}

// The ids a server select gives, in order.
QStringList serverIds(const ShopServer &server, const QString &sql)
{
    return server.query(sql);
}

// Runs the fetch of the window's smart filter request with these lines, waiting for it to end.
void fetchBy(const QStringList &lines)
{
    TFSmartFilter::instance()->QueryLines = lines;
    QSignalSpy done(FOrderManager, &TFOrderManager::fetched);
    FOrderManager->AOrderServerRequestExecute();
    QVERIFY(done.count() > 0);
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

// The profile file of the orders with one profile per (name, [(pack, checked)]).
void writeProfiles(const QList<QPair<QString, TFilterPacks>> &profiles)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Profiles"));
    doc.appendChild(root);
    for (const auto &[name, packs] : profiles) {
        QDomElement p = doc.createElement(QStringLiteral("Profile"));
        p.setAttribute(QStringLiteral("name"), name);
        p.setAttribute(QStringLiteral("Mode"), QStringLiteral("and"));
        for (const TFilterPack &pack : packs)
            p.appendChild(SmartFilter::FilterElement(doc, pack, true));
        root.appendChild(p);
    }
    QFile file(TFSmartFilter::ProfilePath(TFOrderManager::ProfileFile));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(doc.toByteArray());
}

} // namespace

void TestOrderFilters::init()
{
    m_server = std::make_unique<ShopServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
}

void TestOrderFilters::cleanup()
{
    delete FOrderManager;
    FOrderManager = nullptr;
    m_program.reset();
    m_server.reset();
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
}

// The program on a fresh shop as the administrator (every right), the window open and loaded.
bool TestOrderFilters::start()
{
    m_program = std::make_unique<ProgramFixture>();
    m_program->withSystemTalk = false;
    if (!m_program->startOnServer(*m_server, ShopServer::demoLogin(), ShopServer::demoPassword(),
                                  QStringLiteral("Orders")))
        return false;
    QAction *open = m_program->main()->action(QStringLiteral("AOrderManager"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FOrderManager)
        return false;
    QSignalSpy loaded(FOrderManager, &TFOrderManager::loaded);
    return loaded.wait(20000) && FOrderManager->isVisible();
}

// The local filter offers what the list shows: a chosen option or buyer's field under its heading, the
// goods lines' seventeen fields only while goods names show.
void TestOrderFilters::localFilterFields()
{
    QVERIFY(start());
    struct Case
    {
        const char *name;
        int option, optionPlus, field, fieldPlus;
        bool goods;
        QStringList between; // the entries after "f_order_option"'s heading, before the goods heading
        int goodsFields;
    };
    const QList<Case> cases = {
        {"nothing chosen", 0, 0, 0, 0, false, {"- Покупатель заказа"}, 0},
        {"an option", 1, 0, 0, 0, false, {"O_S.value_id Состояние", "- Покупатель заказа"}, 0},
        {"both options and a field", 1, 2, 2, 0, false,
         {"O_S.value_id Состояние", "O_S_PLUS.value_id Доставка", "- Покупатель заказа", "C_F.content Фамилия"}, 0},
        {"two fields", 0, 0, 7, 2, false, {"- Покупатель заказа", "C_F.content Город", "C_F_PLUS.content Фамилия"}, 0},
        {"goods names", 0, 0, 0, 0, true, {"- Покупатель заказа"}, 17},
        {"goods names again off", 0, 0, 0, 0, false, {"- Покупатель заказа"}, 0},
    };
    for (const Case &c : cases) {
        pick("DBLBOptionList", c.option);
        pick("DBLBOptionPlusList", c.optionPlus);
        pick("DBLBClientFieldList", c.field);
        pick("DBLBClientFieldPlusList", c.fieldPlus);
        auto *goods = part<QCheckBox>("DBCBStoreName");
        if (goods->isChecked() != c.goods)
            goods->click();
        const QStringList all = described(FOrderManager->localFilter()->Packs);
        const QStringList head = {"O.id Код заказа", "O.code Номер заказа", "O.date_time Дата заказа",
                                  "O_V.user_id Сотрудник", "O_V.total_sum Сумма заказа", "- Опции заказа"};
        QCOMPARE(all.mid(0, head.size()), head);
        const int store = all.indexOf(QStringLiteral("- Товары заказа"));
        QVERIFY2(store > 0, c.name);
        QVERIFY2(all.mid(head.size(), store - head.size()) == c.between, qPrintable(all.join(QLatin1Char(';'))));
        QVERIFY2(all.size() - store - 1 == c.goodsFields, c.name);
        if (c.goods) {
            QCOMPARE(all.at(store + 1), QStringLiteral("S.store_id Код товара"));
            QCOMPARE(all.last(), QStringLiteral("S.price3 Цена 3"));
        }
        // A chosen option's values follow the null choice.
        const int option = indexOf(FOrderManager->localFilter()->Packs, QStringLiteral("O_S"), QStringLiteral("value_id"));
        if (c.option > 0) {
            const QStringList items = FOrderManager->localFilter()->Packs.at(option).SetItems;
            QCOMPARE(items.value(0), QStringLiteral("KORVAN_NULL=(не задано)"));
            QCOMPARE(items.size(), 1 + m_server->query(QStringLiteral("SELECT id FROM order_option_value WHERE option_id = 1")).size());
        }
    }
}

// The smart filter gets every field of the orders: the profile's folders as headings and its fields indented
// by level with their ids as keys, every option by its id with the null choice first, the goods picker on the
// goods ids, and the stored queries of the orders.
void TestOrderFilters::smartFilterFields()
{
    QVERIFY(start());
    TFSmartFilter *f = TFSmartFilter::instance();
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->reject();
        return int(QDialog::Rejected);
    });
    FOrderManager->AOrderRequestExecute();
    const TFilterPacks &packs = f->Packs;
    QVERIFY(!f->ShowFilterMode && !f->ShowGoodsMode);
    QCOMPARE(f->ProfileFile, QStringLiteral("SmartFilterOrder.xml"));
    const int buyer = indexOf(packs, QStringLiteral("order_client_field"), QStringLiteral("content"), 1);
    QVERIFY(buyer > 0);
    QCOMPARE(packs.at(buyer).Kind, quint8(FilterHeading));
    QCOMPARE(packs.at(buyer).Caption, QStringLiteral("Покупатель"));
    const int lastName = indexOf(packs, QStringLiteral("order_client_field"), QStringLiteral("content"), 2);
    QCOMPARE(lastName, buyer + 1);
    QCOMPARE(packs.at(lastName).Kind, quint8(FilterText));
    QCOMPARE(packs.at(lastName).Caption, QStringLiteral("  Фамилия"));
    const int state = indexOf(packs, QStringLiteral("order_option_set"), QStringLiteral("value_id"), 1);
    QVERIFY(state > 0);
    QCOMPARE(packs.at(state).SetItems.value(0), QStringLiteral("KORVAN_NULL=(не задано)"));
    QCOMPARE(packs.at(state).SetItems.mid(1),
             m_server->query(QStringLiteral("SELECT id || '=' || name FROM order_option_value WHERE option_id = 1 ORDER BY pos")));
    QVERIFY(indexOf(packs, QStringLiteral("order_option_set"), QStringLiteral("value_id"), 2) == state + 1);
    const int goods = indexOf(packs, QStringLiteral("order_store"), QStringLiteral("store_id"));
    QVERIFY(goods > 0 && packs.at(goods).IntCond.GoodsPicker);
    QCOMPARE(packs.at(goods - 1).Caption, QStringLiteral("Товары заказа"));
    const int query = indexOf(packs, QStringLiteral("KORVAN_QUERY"), QStringLiteral("query"));
    QCOMPARE(packs.at(query).SetItems,
             m_server->query(QStringLiteral("SELECT id || '=' || name FROM smart_filter WHERE place = 1 ORDER BY pos")));
    QCOMPARE(packs.at(query - 1).Kind, quint8(FilterSql));
    QCOMPARE(packs.last().Name, QStringLiteral("query"));
}

// Each kind of condition, as the smart filter writes its line, fetches what the server's own data say.
void TestOrderFilters::conditionsOnTheServer()
{
    // A stored query of the orders that this server can run.
    QVERIFY(m_server->query(QStringLiteral("INSERT INTO smart_filter (id, place, name, sql_txt, pos) VALUES (20, 1, "
                                           "'Заказы дороже 2000', 'SELECT o.id FROM {DBNICK}_orders o JOIN "
                                           "{DBNICK}_order_version v ON v.id = o.version_id WHERE v.total_sum > 2000', 5)"))
                .isEmpty());
    QVERIFY(start());
    // Fixtures on the server: order 5 has no delivery chosen, order 3 was placed yesterday.
    QVERIFY(m_server->query(QStringLiteral("UPDATE order_option_set SET value_id = NULL WHERE option_id = 2 AND "
                                           "version_id = (SELECT version_id FROM orders WHERE id = 5)"))
                .isEmpty());
    QVERIFY(m_server->query(QStringLiteral("UPDATE orders SET date_time = datetime('now', 'localtime', '-1 day', "
                                           "'start of day', '+10 hours') WHERE id = 3"))
                .isEmpty());
    TFSmartFilter *f = TFSmartFilter::instance();
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->reject();
        return int(QDialog::Rejected);
    });
    FOrderManager->AOrderRequestExecute();
    const TFilterPacks fields = f->Packs;
    const QString current = QStringLiteral("SELECT o.id FROM orders o JOIN order_version v ON v.id = o.version_id ");

    struct Case
    {
        const char *name;
        QString table, field;
        int key;
        std::function<void(TFilterPack &)> set;
        QString expected; // the server's select of the ids
    };
    const QList<Case> cases = {
        {"a buyer's city", "order_client_field", "content", 7, [](TFilterPack &p) { p.StrCond.StrVal = "казань"; },
         current + "JOIN order_client_field c ON c.version_id = o.version_id AND c.field_id = 7 "
                   "WHERE c.content = 'Казань' ORDER BY o.id"},
        {"no delivery chosen", "order_option_set", "value_id", 2,
         [](TFilterPack &p) { p.SetCond = {QStringLiteral("KORVAN_NULL")}; }, "SELECT 5"},
        {"yesterday", "orders", "date_time", 0,
         [](TFilterPack &p) {
             p.FromTempl = 2;
             p.ToTempl = 2;
         },
         "SELECT 3"},
        {"a range of totals", "order_version", "total_sum", 0,
         [](TFilterPack &p) {
             Money::parse(QStringLiteral("1000"), &p.CurrFrom);
             Money::parse(QStringLiteral("2500.5"), &p.CurrTo);
         },
         current + "WHERE v.total_sum BETWEEN 1000 AND 2500.5 ORDER BY o.id"},
        {"a list of goods", "order_store", "store_id", 0,
         [](TFilterPack &p) {
             p.IntCond.Kind = 2;
             p.IntCond.EnumVal = QStringLiteral("1\n3");
         },
         "SELECT DISTINCT o.id FROM orders o JOIN order_store s ON s.version_id = o.version_id "
         "WHERE s.store_id IN (1, 3) ORDER BY o.id"},
        {"a stored query", "KORVAN_QUERY", "query", 0,
         [this](TFilterPack &p) {
             p.SetCond = {m_server->query(QStringLiteral("SELECT id FROM smart_filter WHERE name = 'Заказы дороже 2000'")).value(0)};
         },
         current + "WHERE v.total_sum > 2000 ORDER BY o.id"},
        {"an SQL condition", "KORVAN_SQL", "sql", 0, [](TFilterPack &p) { p.SqlTxt = QStringLiteral("r.code = '1012'"); },
         "SELECT 12"},
    };
    for (const Case &c : cases) {
        const int at = indexOf(fields, c.table, c.field, c.key);
        QVERIFY2(at >= 0, c.name);
        TFilterPack pack = fields.at(at);
        c.set(pack);
        emptyCache();
        fetchBy({QStringLiteral("mode=and"), SmartFilter::QueryLine(pack)});
        const QStringList expected = serverIds(*m_server, c.expected);
        QVERIFY2(!expected.isEmpty(), c.name);
        QVERIFY2(cachedOrders() == expected,
                 qPrintable(QStringLiteral("%1: %2 / %3").arg(QLatin1String(c.name), cachedOrders().join(','), expected.join(','))));
        QCOMPARE(FOrderManager->FDSOrder->recordCount(), expected.size());
    }
    // Without a condition nothing is asked for.
    emptyCache();
    ModalLayer::clearShown();
    TFSmartFilter::instance()->QueryLines = {QStringLiteral("mode=and")};
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    FOrderManager->AOrderServerRequestExecute();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("NoData")});
    QVERIFY(cachedOrders().isEmpty());
}

// More than a hundred matches are fetched only when the user agrees.
void TestOrderFilters::manyMatchesAskFirst()
{
    QVERIFY(m_server->query(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 101 UNION ALL SELECT i + 1 FROM n WHERE i < 171) "
                                           "INSERT INTO orders (id, code, version_id, date_time) "
                                           "SELECT i, 'X' || i, NULL, '2025-08-01 10:00:00' FROM n"))
                .isEmpty());
    QVERIFY(start());
    const QString all = QStringLiteral("?orders:id:from_to=1%2F1000");
    emptyCache();
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    fetchBy({QStringLiteral("mode=and"), all});
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("TooMany")});
    QVERIFY(ModalLayer::shownBoxes().last().text.contains(QStringLiteral("101")));
    QVERIFY(cachedOrders().isEmpty());
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    fetchBy({QStringLiteral("mode=and"), all});
    QCOMPARE(cachedOrders().size(), 101);
}

// The profile combo follows the file: only "SelectProfile" without one; a name the file has fetches that
// profile's orders; a name the file no longer has sends nothing.
void TestOrderFilters::profiles()
{
    QVERIFY(start());
    auto *combo = part<QComboBox>("DBCBProfile");
    QAction *refresh = FOrderManager->action(QStringLiteral("AOrderRefresh"));
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("(выберите профиль)"));
    QCOMPARE(combo->itemData(0).toString(), QStringLiteral("nil"));
    QVERIFY(!refresh->isEnabled());

    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->reject();
        return int(QDialog::Rejected);
    });
    FOrderManager->AOrderRequestExecute();
    const TFilterPacks fields = TFSmartFilter::instance()->Packs;
    TFilterPack february = fields.at(indexOf(fields, QStringLiteral("orders"), QStringLiteral("date_time")));
    february.DateFrom = QDateTime(QDate(2025, 2, 1), QTime(0, 0));
    february.DateTo = QDateTime(QDate(2025, 2, 28), QTime(23, 59, 59));
    TFilterPack order7 = fields.at(indexOf(fields, QStringLiteral("orders"), QStringLiteral("id")));
    order7.IntCond.FixVal = 7;
    writeProfiles({{QStringLiteral("Февраль"), {february}}, {QStringLiteral("Седьмой"), {order7}}});
    FOrderManager->AOrderProfileInitExecute();
    QCOMPARE(combo->count(), 3);
    QVERIFY(!refresh->isEnabled());

    // Chosen by the user: the profile's orders come.
    emptyCache();
    combo->setCurrentIndex(1);
    QVERIFY(refresh->isEnabled());
    QSignalSpy done(FOrderManager, &TFOrderManager::fetched);
    emit combo->activated(1);
    QVERIFY(done.count() == 1);
    const QStringList expected = m_server->query(
        QStringLiteral("SELECT id FROM orders WHERE date_time BETWEEN '2025-02-01' AND '2025-02-28 23:59:59' ORDER BY id"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(cachedOrders(), expected);

    // The file changed meanwhile: a name it no longer has fetches nothing.
    writeProfiles({{QStringLiteral("Февраль"), {february}}});
    emptyCache();
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    QCOMPARE(done.count(), 1);
    QVERIFY(cachedOrders().isEmpty());
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

// Through the dialog: one ticked condition is a request of two lines; the window's combo then shows the
// profile the dialog had chosen.
void TestOrderFilters::smartFilterDialog()
{
    QVERIFY(start());
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->reject();
        return int(QDialog::Rejected);
    });
    FOrderManager->AOrderRequestExecute();
    const TFilterPacks fields = TFSmartFilter::instance()->Packs;
    TFilterPack order7 = fields.at(indexOf(fields, QStringLiteral("orders"), QStringLiteral("id")));
    order7.IntCond.FixVal = 7;
    TFilterPack client = fields.at(indexOf(fields, QStringLiteral("order_version"), QStringLiteral("client_id")));
    writeProfiles({{QStringLiteral("Седьмой"), {order7}}, {QStringLiteral("Покупатель 4"), {}}});

    // The second profile chosen in the dialog, the buyer ticked there, OK.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        auto *f = static_cast<TFSmartFilter *>(d);
        f->form()->DBCBProfile->setCurrentIndex(2);
        f->DBCBProfileChange();
        const int id = indexOf(f->Packs, client.TableName, client.Name);
        f->Packs[id].IntCond.FixVal = 4;
        f->editors()->setTicked(id, true);
        f->form()->BSave->click();
        return d->result();
    });
    emptyCache();
    QSignalSpy done(FOrderManager, &TFOrderManager::fetched);
    FOrderManager->action(QStringLiteral("AOrderRequest"))->trigger();
    QCOMPARE(done.count(), 1);
    QCOMPARE(TFSmartFilter::instance()->QueryLines,
             (QStringList{QStringLiteral("mode=and"), QStringLiteral("?order_version:client_id:int_fix=4")}));
    QCOMPARE(cachedOrders(), m_server->query(QStringLiteral(
                                 "SELECT o.id FROM orders o JOIN order_version v ON v.id = o.version_id "
                                 "WHERE v.client_id = 4 ORDER BY o.id")));
    auto *combo = part<QComboBox>("DBCBProfile");
    QCOMPARE(combo->currentText(), QStringLiteral("Покупатель 4"));
    QVERIFY(FOrderManager->action(QStringLiteral("AOrderRefresh"))->isEnabled());
    // The dialog kept what it sent in the profile: the window's refresh of it asks the same again.
    emptyCache();
    FOrderManager->AOrderRefreshExecute();
    QCOMPARE(done.count(), 2);
    QCOMPARE(TFSmartFilter::instance()->QueryLines.value(1), QStringLiteral("?order_version:client_id:int_fix=4"));
}

// The frame's conditions over the cached orders: a period and an option's null choice give their rows, and
// the reset shows every order again.
void TestOrderFilters::localFilterOverTheCache()
{
    QVERIFY(start());
    emptyCache();
    fetchBy({QStringLiteral("mode=and"), QStringLiteral("?orders:id:from_to=1%2F1000")});
    QCOMPARE(FOrderManager->FDSOrder->recordCount(), 30);
    // Order 5's current version has no delivery chosen here.
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransactionUpDate);
    q.setSql(QStringLiteral("UPDATE ORDER_OPTION_SET SET VALUE_ID = NULL WHERE OPTION_ID = 2 AND "
                            "VERSION_ID = (SELECT VERSION_ID FROM ORDERS WHERE ID = 5)"));
    QVERIFY(q.exec() && DMMain->FIBTransactionUpDate->commit());
    pick("DBLBOptionList", 2);

    FOrderManager->action(QStringLiteral("ALocalFilter"))->trigger();
    QVERIFY(part<QGroupBox>("GBFilter")->isVisible());
    TFrameLocalFilter *frame = FOrderManager->localFilter();
    const auto listedIds = [] {
        QStringList ids;
        FbDataSet *d = FOrderManager->FDSOrder;
        for (int r = 0; r < d->recordCount(); ++r)
            ids << d->valueAt(r, d->fieldIndex(QStringLiteral("ID"))).toString();
        ids.sort();
        return ids;
    };
    const auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    struct Case
    {
        const char *name;
        std::function<void(TFilterPack &)> set;
        QString field;
        QString expected;
    };
    const QList<Case> cases = {
        {"February", [](TFilterPack &p) {
             p.DateFrom = QDateTime(QDate(2025, 2, 1), QTime(0, 0));
             p.DateTo = QDateTime(QDate(2025, 2, 28), QTime(23, 59, 59));
         },
         "date_time", "SELECT ID FROM ORDERS WHERE DATE_TIME BETWEEN '2025-02-01' AND '2025-02-28 23:59:59'"},
        {"no delivery or the courier", [](TFilterPack &p) {
             p.SetCond = {QStringLiteral("KORVAN_NULL"), QStringLiteral("7")};
         },
         "value_id", "SELECT O.ID FROM ORDERS O LEFT JOIN ORDER_OPTION_SET S ON S.VERSION_ID = O.VERSION_ID AND "
                     "S.OPTION_ID = 2 WHERE S.VALUE_ID IS NULL OR S.VALUE_ID IN (0, 7)"},
    };
    for (const Case &c : cases) {
        const int at = indexOf(frame->Packs, c.field == QLatin1String("value_id") ? QStringLiteral("O_S") : QStringLiteral("O"),
                               c.field);
        QVERIFY2(at > 0, c.name);
        frame->editors()->untickAll();
        c.set(frame->Packs[at]);
        frame->editors()->setTicked(at, true);
        frame->AAcceptFilterExecute();
        const QStringList expected = sorted(localColumn(c.expected));
        QVERIFY2(!expected.isEmpty() && expected.size() < 30, c.name);
        QVERIFY2(listedIds() == expected, qPrintable(listedIds().join(',') + " / " + expected.join(',')));
    }
    QVERIFY(listedIds().contains(QStringLiteral("5")));
    frame->AResetFilterExecute();
    QCOMPARE(FOrderManager->FDSOrder->recordCount(), 30);
    // Switched off, the list shows all with no condition at all; so it is after the close.
    frame->editors()->setTicked(indexOf(frame->Packs, QStringLiteral("O"), QStringLiteral("date_time")), true);
    frame->AAcceptFilterExecute();
    QVERIFY(FOrderManager->FDSOrder->recordCount() < 30);
    FOrderManager->action(QStringLiteral("ALocalFilter"))->trigger();
    QVERIFY(!part<QGroupBox>("GBFilter")->isVisible());
    QCOMPARE(FOrderManager->FDSOrder->recordCount(), 30);
    QVERIFY(FOrderManager->FilterText.isEmpty());
}

// The service pages of the orders: the ids of the current rows, the selection only when it is more than one
// order, an empty goods line of an order without lines, the login only for a page marked AUTH; the page
// without login shows what it was posted.
void TestOrderFilters::servicePages()
{
    QVERIFY(start());
    emptyCache();
    fetchBy({QStringLiteral("mode=and"), QStringLiteral("?orders:id:from_to=1%2F1000")});
    ServicePanel *service = FOrderManager->servicePanel();
    auto *pages = part<QComboBox>("DBLBService");
    QCOMPARE(pages->count(), 1);
    QCOMPARE(pages->currentText(), QStringLiteral("Заказ на сайте"));
    FOrderManager->action(QStringLiteral("AService"))->trigger();
    QVERIFY(part<QGroupBox>("GBService")->isVisible());
    QSignalSpy shown(service, &ServicePanel::pageShown);
    FbDataSet *orders = FOrderManager->FDSOrder;
    const auto goTo = [&](qint64 id) {
        QVERIFY(orders->locate(QStringLiteral("ID"), {id}));
        QVERIFY(shown.wait(20000));
    };
    const auto value = [&](const QString &name) {
        const QString body = QString::fromLatin1(service->lastBody());
        const int at = body.indexOf(QLatin1Char('&') + name + QLatin1Char('='));
        return at < 0 ? QStringLiteral("<none>") : body.mid(at + name.size() + 2).section(QLatin1Char('&'), 0, 0);
    };

    // The page marked AUTH: the login, and the current rows' ids.
    goTo(2);
    QVERIFY(service->lastBody().startsWith("korvan&login="));
    QCOMPARE(value(QStringLiteral("order_id")), QStringLiteral("2"));
    QCOMPARE(value(QStringLiteral("order_version_id")), FOrderManager->FDSVersion->asString(QStringLiteral("ID")));
    QCOMPARE(value(QStringLiteral("order_version_client_id")),
             FOrderManager->FDSVersion->asString(QStringLiteral("CLIENT_ID")));
    QCOMPARE(value(QStringLiteral("order_store_id")), FOrderManager->FDSStore->asString(QStringLiteral("ID")));
    QCOMPARE(value(QStringLiteral("order_option_id")), FOrderManager->FDSOption->asString(QStringLiteral("ID")));
    QCOMPARE(value(QStringLiteral("order_set")), QStringLiteral("<none>"));

    // Without AUTH: no login; an order without goods lines; one order selected is no set.
    QVERIFY(m_server->query(QStringLiteral("UPDATE inside SET auth = 0 WHERE id = 2")).isEmpty());
    QVERIFY(FOrderManager->AOrderRelativeRefreshExecute());
    DBGrid *grid = part<DBGrid>("DBOrder");
    grid->setSelected(orders->bookmark(), true);
    goTo(30);
    QVERIFY(!service->lastBody().contains("login=") && !service->lastBody().contains("pass_code="));
    QCOMPARE(value(QStringLiteral("order_id")), QStringLiteral("30"));
    QCOMPARE(value(QStringLiteral("order_store_id")), QString());
    QCOMPARE(value(QStringLiteral("order_set")), QStringLiteral("<none>"));

    // Three selected: their ids joined by ";"; the page shows them.
    grid->clearSelectedRows();
    for (qint64 id : {12, 3, 7}) {
        QVERIFY(orders->locate(QStringLiteral("ID"), {id}));
        grid->setSelected(orders->bookmark(), true);
    }
    QVERIFY(shown.wait(20000));
    // In the list's order (the newest first), as the grid keeps its selection.
    QStringList inList;
    for (int r = 0; r < orders->recordCount(); ++r) {
        const QString id = orders->valueAt(r, orders->fieldIndex(QStringLiteral("ID"))).toString();
        if (id == QLatin1String("12") || id == QLatin1String("3") || id == QLatin1String("7"))
            inList << id;
    }
    QCOMPARE(value(QStringLiteral("order_set")), inList.join(QStringLiteral("%3B")));
    const QString posted =
        inPage(service->browser(), QStringLiteral("document.getElementById('posted').textContent")).toString();
    QVERIFY2(posted.contains(QStringLiteral("order_id=7")) &&
                 posted.contains(QStringLiteral("order_set=") + inList.join(QLatin1Char(';'))),
             qPrintable(posted));
    QVERIFY(!posted.contains(QStringLiteral("login")));
    // An empty list posts nothing and hides the page.
    emptyCache();
    FOrderManager->AApplyFilterExecute();
    const QByteArray before = service->lastBody();
    service->restart();
    QTest::qWait(600);
    QCOMPARE(service->lastBody(), before);
    QVERIFY(!service->browser()->isVisible());
    // The chosen page is the one the next first load takes.
    const QString chosen = QString::number(service->pageId());
    FOrderManager->close();
    QCOMPARE(m_program->main()->settings().ReadShopIni(QStringLiteral("OrderManager"), QStringLiteral("Service"), QString()),
             chosen);
}

int main(int argc, char *argv[])
{
    KShopApplication app(argc, argv);
    TestOrderFilters t;
    const int result = QTest::qExec(&t, argc, argv);
    delete FOrderManager;
    return result;
}

#include "tst_orderfilters.moc"
