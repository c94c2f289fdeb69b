// The order manager over a large cache: ORDERS rows (100 000 by default, an argument sets it), each with two
// versions, every version with eight buyer's fields, three goods lines and two option values. The window
// (on the program's own start-up against the stand-in server) opens and shows its list with two buyer's
// fields and two options chosen, without and with goods names, and refreshes one order among them; a bare
// fetch of the same list select through the Firebird C API, in the same run, is the baseline. Prints the
// list's memory per row, and the refresh split into the server's part, the replacement of the order in the
// cache and the list read again. The last line holds the list's open and show, the bare fetch and their
// ratio, the memory per listed row and the replacement of one order (medians of several runs).

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "support/BareInsert.h"
#include "support/Measures.h"

#include "app/TFMain.h"
#include "exchange/TFServerGo.h"
#include "orders/OrderCache.h"
#include "orders/TFOrderManager.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <ibase.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The cache's own ids start above the stand-in server's, so its orders stay apart.
constexpr int kBase = 1000000;

// Turns Unix seconds into Firebird's own timestamp: days counted from 17 November 1858, which puts
// 1 January 1970 at day 40587, and the time of day in units of 1/10000 second. For 1700000000 that
// is day 19675 + 40587 = 60262 and 80000 seconds, stored as 800000000 (22:13:20).
ISC_TIMESTAMP stamp(qint64 secs)
{
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(secs / 86400 + 40587);
    ts.timestamp_time = ISC_TIME(secs % 86400) * 10000;
    return ts;
}

// The cache filled with bare inserts, table by table, each in one transaction.
bool fill(FbDatabase &db, int orders)
{
    // All dates are derived from this fixed start, so every run fills the cache with the same
    // rows. Orders follow one another at 97-second steps.
    const qint64 start = 1700000000;
    {
        // The block ends the insert's life before the next table starts. The last argument is the
        // number of question marks, which set() and setText() address from 0.
        BareInsert o(db, "INSERT INTO ORDERS (ID, CODE, VERSION_ID, DATE_TIME) VALUES (?, ?, ?, ?)", 4);
        for (int n = 1; n <= orders && o.ok(); ++n) {
            // VERSION_ID names the second of the order's two versions. Order n owns versions kBase
            // + 2n - 1 and kBase + 2n, so for n = 3 the order points to 1000006. The version loop
            // below must keep to this numbering.
            if (!o.set(0, ISC_LONG(kBase + n)) || !o.setText(1, QByteArray::number(100000 + n)) ||
                !o.set(2, ISC_LONG(kBase + 2 * n)) || !o.set(3, stamp(start + qint64(n) * 97)) || !o.execute())
                return false;
        }
        if (!o.commit())
            return false;
    }
    {
        BareInsert v(db,
                     "INSERT INTO ORDER_VERSION (ID, ORDER_ID, USER_ID, CLIENT_ID, DATE_TIME, TOTAL_SUM) VALUES "
                     "(?, ?, ?, ?, ?, ?)",
                     6);
        for (int n = 1; n <= orders && v.ok(); ++n) {
            for (int k = 1; k <= 2; ++k) {
                // Version ids run without gaps from kBase + 1 to kBase + 2 * orders: n = 3 gives
                // 1000005 and 1000006. The three fills that follow rely on this, as they count
                // versions with a single v and never look at the orders. Version k is dated k *
                // 600 seconds after its order.
                if (!v.set(0, ISC_LONG(kBase + 2 * n - 2 + k)) || !v.set(1, ISC_LONG(kBase + n)) ||
                    !v.set(2, ISC_LONG(k)) || !v.set(3, ISC_LONG(5000 + n % 7000)) ||
                    !v.set(4, stamp(start + qint64(n) * 97 + k * 600)) || !v.set(5, 100.0 + n % 900 + k) ||
                    !v.execute())
                    return false;
            }
        }
        if (!v.commit())
            return false;
    }
    static const char *fieldNames[] = {"Фамилия",  "Имя",   "Телефон", "E-mail",
                                       "Доставка", "Город", "Адрес",   "Комментарий"};
    {
        BareInsert f(db,
                     "INSERT INTO ORDER_CLIENT_FIELD (ID, VERSION_ID, FIELD_ID, SKEY, NAME, TINDEX, TLEVEL, ABSINDEX, "
                     "FOLDER, KIND_KEY, SPEC_KEY, CONTENT) VALUES (?, ?, ?, NULL, ?, 0, 1, ?, 0, 'kDefault', "
                     "'kDefault', ?)",
                     6);
        // Raised before each use, so the first row gets kBase + 1, and carried on across versions,
        // which keeps the key unique over the whole table.
        ISC_LONG id = kBase;
        for (int v = 1; v <= 2 * orders && f.ok(); ++v) {
            for (int i = 0; i < 8; ++i) {
                // The version number is part of the text, so the contents differ from version to
                // version and the list's rows don't all carry one repeated string.
                const QByteArray content =
                    QStringLiteral("%1 %2").arg(QString::fromUtf8(fieldNames[i])).arg(v).toUtf8();
                // Field ids run from 2 to 9 in the order of fieldNames. The two fields chosen
                // later, 2 and 4, are therefore the first and third names. Parameter numbers count
                // question marks only: CONTENT is the twelfth column but parameter 5, the rest
                // being literals in the SQL.
                if (!f.set(0, ++id) || !f.set(1, ISC_LONG(kBase + v)) || !f.set(2, ISC_LONG(2 + i)) ||
                    !f.setText(3, fieldNames[i]) || !f.set(4, ISC_LONG(i + 1)) || !f.setText(5, content) ||
                    !f.execute())
                    return false;
            }
        }
        if (!f.commit())
            return false;
    }
    {
        BareInsert s(
            db,
            "INSERT INTO ORDER_STORE (ID, VERSION_ID, STORE_ID, PPRICE, PRICE, OUT_PRICE, HOW_COUNT, CODE_SHOP, "
            "NAME, STATUS_KEY, POS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'kDefault', ?)",
            10);
        ISC_LONG id = kBase;
        for (int v = 1; v <= 2 * orders && s.ok(); ++v) {
            for (int i = 1; i <= 3; ++i) {
                const QByteArray name = QStringLiteral("Товар номер %1").arg(v % 5000 + i).toUtf8();
                // The goods number v % 5000 + i stays between 1 and 5002 and is used alike for
                // STORE_ID, the code and the name, so one number means the same goods in every
                // version. Version 5000 gets goods 1, 2 and 3, version 4999 gets 5000, 5001 and
                // 5002.
                if (!s.set(0, ++id) || !s.set(1, ISC_LONG(kBase + v)) || !s.set(2, ISC_LONG(v % 5000 + i)) ||
                    !s.set(3, 70.0 + i) || !s.set(4, 100.0 + i) || !s.set(5, 100.0 + i) || !s.set(6, ISC_LONG(i)) ||
                    !s.setText(7, QByteArray("G-") + QByteArray::number(v % 5000 + i)) || !s.setText(8, name) ||
                    !s.set(9, ISC_LONG(i)) || !s.execute())
                    return false;
            }
        }
        if (!s.commit())
            return false;
    }
    {
        BareInsert o(
            db,
            "INSERT INTO ORDER_OPTION_SET (ID, VERSION_ID, OPTION_ID, OPTION_NAME, OPTION_POS, VALUE_ID, NAME, "
            "MODIFY_SUM, OPER_NUM, SOURCE_NUM) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 1, 1)",
            7);
        ISC_LONG id = kBase;
        static const char *values[] = {"Новый",   "В работе",  "Отправлен", "Выполнен",
                                       "Отменён", "Самовывоз", "Курьер",    "Почта"};
        for (int v = 1; v <= 2 * orders && o.ok(); ++v) {
            for (int option = 1; option <= 2; ++option) {
                // Option 1 takes value ids 1 to 5 and option 2 takes 6 to 8, so the two sets never
                // overlap and value - 1 indexes the names directly. For v = 7 they are 3 and 7,
                // the third and seventh names. A change to the names array must keep this split.
                const int value = option == 1 ? 1 + v % 5 : 6 + v % 3;
                if (!o.set(0, ++id) || !o.set(1, ISC_LONG(kBase + v)) || !o.set(2, ISC_LONG(option)) ||
                    !o.setText(3, option == 1 ? QByteArray("Состояние") : QByteArray("Доставка")) ||
                    !o.set(4, ISC_LONG(option)) || !o.set(5, ISC_LONG(value)) || !o.setText(6, values[value - 1]) ||
                    !o.execute())
                    return false;
            }
        }
        if (!o.commit())
            return false;
    }
    return true;
}

// The list's select with its choices written in, prepared with the C API alone, every row fetched into its
// buffers.
double bareFetch(FbDatabase &db, const QString &select, int &rows, QString *plan = nullptr)
{
    // Started before the transaction, so the measured time covers preparing and describing the
    // select as well as executing and fetching it.
    QElapsedTimer timer;
    timer.start();
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    const QByteArray sql = select.toUtf8();
    // One column slot is enough for the first prepare: the API still reports the real number of
    // columns in sqld, and the descriptor is then made again at that size.
    std::vector<char> daBuffer(XSQLDA_LENGTH(1));
    auto *da = reinterpret_cast<XSQLDA *>(daBuffer.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 1;
    // Each call returns zero on success, so the chain stops at the first failure. The caller gets
    // -1 in place of a time, and rows is left as it was.
    if (isc_start_transaction(st, &tr, 1, db.handle(), 0, nullptr) ||
        isc_dsql_allocate_statement(st, db.handle(), &stmt) ||
        isc_dsql_prepare(st, &tr, &stmt, 0, sql.constData(), 1, da)) {
        isc_print_status(st);
        return -1;
    }
    // Read before the buffer is assigned anew, because da points into that buffer and the count
    // would be wiped with it.
    const int columns = da->sqld;
    daBuffer.assign(XSQLDA_LENGTH(columns), 0);
    da = reinterpret_cast<XSQLDA *>(daBuffer.data());
    da->version = SQLDA_VERSION1;
    da->sqln = short(columns);
    if (isc_dsql_describe(st, &stmt, 1, da))
        return -1;
    std::vector<std::vector<char>> buffers(static_cast<size_t>(columns));
    std::vector<short> nulls(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        XSQLVAR &v = da->sqlvar[i];
        // A VARCHAR value starts with a two-byte length that sqllen doesn't count, hence the two
        // extra bytes. The outer vectors already have their final size, so the addresses handed to
        // the descriptor stay valid through the fetch.
        buffers[size_t(i)].assign(size_t(v.sqllen) + 2, 0);
        v.sqldata = buffers[size_t(i)].data();
        v.sqlind = &nulls[size_t(i)];
    }
    if (plan) {
        // Asked for only in the warming calls, so the timed runs don't pay for it. The reply is
        // one item byte, a two-byte length and then the text, which therefore begins at offset 3.
        // If the reply doesn't start with the plan item, *plan is left unchanged.
        const char items[] = {isc_info_sql_get_plan};
        std::vector<char> info(4096);
        if (!isc_dsql_sql_info(st, &stmt, sizeof(items), items, short(info.size()), info.data()) &&
            info[0] == isc_info_sql_get_plan) {
            const int length = isc_vax_integer(info.data() + 1, 2);
            *plan = QString::fromUtf8(info.data() + 3, length).simplified();
        }
    }
    if (isc_dsql_execute(st, &tr, &stmt, 1, nullptr))
        return -1;
    rows = 0;
    // Fetch gives 0 for a row and 100 after the last one. Any other code ends the loop too, so the
    // count is what tells whether the whole list was read, and main compares it with the window's.
    while (isc_dsql_fetch(st, &stmt, 1, da) == 0)
        ++rows;
    // Taken before the statement is dropped and the transaction committed, so the clean-up stays
    // out of the baseline.
    const double ms = msSince(timer);
    isc_dsql_free_statement(st, &stmt, DSQL_drop);
    isc_commit_transaction(st, &tr);
    return ms;
}

// The values must be the keys that main picks in the window, or the bare fetch and the grid would
// read different lists. The colon is part of the text searched for, which leaves plain column
// names such as FIELD_ID alone. An empty {FILTER} lists the orders unfiltered.
QString withChoices(bool storeNames)
{
    QString sql = ReplaceAll(OrderCache::orderListSql(storeNames), QStringLiteral("{FILTER}"), QString());
    for (const auto &[name, value] : {std::pair{"FIELD_PLUS_ID", "4"}, std::pair{"FIELD_ID", "2"},
                                      std::pair{"OPTION_PLUS_ID", "2"}, std::pair{"OPTION_ID", "1"}})
        sql = ReplaceAll(sql, QLatin1Char(':') + QLatin1String(name), QLatin1String(value));
    return sql;
}

// A Qt combo box doesn't emit activated when its index is set from code, only when a user chooses.
// It is emitted here by hand so that the window's handlers run as they would after a real choice.
void pick(const char *picker, int key)
{
    auto *combo = FOrderManager->findChild<DBLookupComboBox *>(QLatin1String(picker));
    const int index = combo->indexOfKey(key);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The list read and shown as the window's apply step does it; the milliseconds, the rows and the heap the
// rows took.
double openAndShow(int &rows, double &bytesPerRow)
{
    FbDataSet *list = FOrderManager->FDSOrder;
    DBGrid *grid = FOrderManager->grid(QStringLiteral("DBOrder"));
    // Closed before the heap is read, so the rows of the previous opening are not counted in the
    // starting figure.
    list->close();
    const size_t before = heapInUse();
    QElapsedTimer timer;
    timer.start();
    FOrderManager->AApplyFilterExecute();
    // repaint() draws at once, where update() would only queue the work, so painting the visible
    // rows falls inside the measured time. The events handled next take in what the opening left
    // queued.
    grid->view()->viewport()->repaint();
    QCoreApplication::processEvents();
    const double ms = msSince(timer);
    rows = list->recordCount();
    // The growth of the whole heap divided by the rows, so it includes whatever else the opening
    // allocated and kept. An empty list gives 0 and avoids a division by zero.
    bytesPerRow = rows > 0 ? double(heapInUse() - before) / rows : 0;
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object is made, since Qt chooses its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    KShopApplication app(argc, argv);
    const int orders = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = 5;

    ShopServer server;
    if (!server.start()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.error()));
        return 1;
    }
    ProgramFixture f;
    f.withSystemTalk = false;
    // The settings text carries the same four keys as the picks below and as withChoices: fields 2
    // and 4, options 1 and 2.
    if (!f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Bench"),
                         "[OrderManager]\r\nClientField=2\r\nClientFieldPlus=4\r\nOptionField=1\r\n"
                         "OptionFieldPlus=2\r\n")) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    QElapsedTimer fillTimer;
    fillTimer.start();
    if (!fill(*DMMain->FIBDatabase, orders)) {
        std::fprintf(stderr, "the cache could not be filled\n");
        return 1;
    }
    std::printf("cache: %d orders, %d versions, %d buyer's fields, %d lines, %d option values filled in %.0f s\n",
                orders, 2 * orders, 16 * orders, 6 * orders, 4 * orders, msSince(fillTimer) / 1000);

    f.main()->action(QStringLiteral("AOrderManager"))->trigger();
    // The window is reached through FOrderManager only after the action has run, so the spy can't
    // be attached earlier. This works because loaded arrives later from the event loop; emitted
    // inside trigger() it would be missed and the wait would run out after two minutes.
    QSignalSpy loaded(FOrderManager, &TFOrderManager::loaded);
    if (!loaded.wait(120000) || !FOrderManager->isVisible()) {
        std::fprintf(stderr, "the window did not load\n");
        return 1;
    }
    // A fixed size keeps the number of rows painted, and with it the cost of showing, the same
    // from run to run.
    FOrderManager->resize(1200, 760);
    // The demo order to refresh comes into the cache among the others.
    auto *edit = FOrderManager->findChild<QLineEdit *>(QStringLiteral("DBESearch"));
    edit->setText(QStringLiteral("1002"));
    QTest::keyClick(edit, Qt::Key_Return);
    pick("DBLBClientFieldList", 2);
    pick("DBLBClientFieldPlusList", 4);
    pick("DBLBOptionList", 1);
    pick("DBLBOptionPlusList", 2);
    auto *storeNames = FOrderManager->findChild<QCheckBox *>(QStringLiteral("DBCBStoreName"));

    int bareRows = 0;
    QString plan;
    bareFetch(*DMMain->FIBDatabase, withChoices(false), bareRows, &plan); // the pages into the cache for both
    std::printf("plan of the list: %s\n", qPrintable(plan));
    bareFetch(*DMMain->FIBDatabase, withChoices(true), bareRows, &plan);
    std::printf("plan with goods names: %s\n", qPrintable(plan));
    QList<double> opens, bares, ratios, goodsOpens, goodsBares, memory, refreshes, serverParts, replaces;
    for (int run = 0; run < runs; ++run) {
        storeNames->setChecked(false);
        int rows = 0;
        double perRow = 0;
        const double bare = bareFetch(*DMMain->FIBDatabase, withChoices(false), bareRows);
        const double open = openAndShow(rows, perRow);
        // The list must hold the filled orders plus the demo order, 100001 rows by default, and
        // the bare fetch must agree. Times of two different row sets would make the ratio
        // meaningless.
        if (bare < 0 || rows != orders + 1 || bareRows != rows) {
            std::fprintf(stderr, "run %d: %d rows listed, %d fetched bare\n", run + 1, rows, bareRows);
            return 1;
        }
        storeNames->setChecked(true);
        int goodsRows = 0, goodsBareRows = 0;
        double goodsPerRow = 0;
        const double goodsBare = bareFetch(*DMMain->FIBDatabase, withChoices(true), goodsBareRows);
        const double goodsOpen = openAndShow(goodsRows, goodsPerRow);
        // With goods names each filled order gives at least its three goods lines, so 100000
        // orders need 300000 rows or more. This is a lower bound because the demo order adds lines
        // of its own; equality is asked only between the two readings.
        if (goodsBare < 0 || goodsRows != goodsBareRows || goodsRows < 3 * orders) {
            std::fprintf(stderr, "run %d: %d rows with goods listed, %d fetched bare\n", run + 1, goodsRows,
                         goodsBareRows);
            return 1;
        }
        storeNames->setChecked(false);

        // The refresh of the demo order as the window runs it, then its replacement step alone on a landing
        // of the same order.
        FbDataSet *list = FOrderManager->FDSOrder;
        // The refresh below takes no argument and works from the list's current row, so the cursor
        // has to stand on order 2 first.
        if (!list->locate(QStringLiteral("ID"), {2})) {
            std::fprintf(stderr, "the demo order is not in the list\n");
            return 1;
        }
        // Zeroed just before the refresh and read straight after it, so the figure holds this
        // refresh's waiting alone and not the transfers made further down.
        FServerGo->resetServerWait();
        QElapsedTimer timer;
        timer.start();
        FOrderManager->AOrderVersionGetExecute();
        const double refresh = msSince(timer);
        const double serverPart = double(FServerGo->serverWaitMs());
        FServerGo->BeginTransfer(FOrderManager);
        FServerGo->SelectScript(QStringLiteral("sc_order_manager.php"));
        FServerGo->ClearParams();
        FServerGo->AddParam(QStringLiteral("?orders:id:int_fix"), QStringLiteral("2"));
        // The order of the steps matters: the server prepares the order, the landing tables are
        // emptied, and only then are the new rows received into them. A failure skips the
        // remaining steps, while EndTransfer is called either way.
        const bool landed = FServerGo->RunCommand(QStringLiteral("PREPARE_EXTEND_ORDERS"), 0) &&
                            OrderCache::emptyLanding(DMMain->FIBDatabase, DMMain->FIBTransactionUpDate) &&
                            FServerGo->GetTables(FOrderManager, QStringLiteral("GET_ORDER_VERSION"), QString(), 0);
        FServerGo->EndTransfer(FOrderManager);
        // Restarted once the landing is complete, so the network and the receiving of the tables
        // are not counted in the replacement.
        timer.restart();
        const bool replaced = landed && OrderCache::replaceOrder(DMMain->FIBDatabase, DMMain->FIBTransactionUpDate, 2);
        const double replace = msSince(timer);
        // The demo order has three versions. Checking the count shows that the repeated
        // replacement neither lost versions nor added a second set, which would give 6.
        if (!replaced || DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM ORDER_VERSION WHERE ORDER_ID = 2")) !=
                             QLatin1String("3")) {
            std::fprintf(stderr, "run %d: the refresh failed\n", run + 1);
            return 1;
        }
        std::printf("run %d: list %d rows open and show %.0f ms (bare fetch %.0f ms), with goods %d rows %.0f ms "
                    "(bare %.0f ms); %.0f bytes a listed row; refresh %.0f ms (server %.0f ms), replacement %.1f ms\n",
                    run + 1, rows, open, bare, goodsRows, goodsOpen, goodsBare, perRow, refresh, serverPart, replace);
        opens << open;
        bares << bare;
        // Each ratio pairs two times from the same run, and the last line prints the median of
        // these. The goods line instead divides one median by another, so the two ratios are not
        // formed alike.
        ratios << open / bare;
        goodsOpens << goodsOpen;
        goodsBares << goodsBare;
        memory << perRow;
        refreshes << refresh;
        serverParts << serverPart;
        replaces << replace;
    }
    std::printf("with goods names: open and show %.0f ms, bare fetch %.0f ms, ratio %.2f\n", median(goodsOpens),
                median(goodsBares), median(goodsOpens) / median(goodsBares));
    std::printf("refresh of one order: %.0f ms in all (the server %.0f ms, the list read again after it)\n",
                median(refreshes), median(serverParts));
    std::printf("list open and show %.0f ms, bare fetch %.0f ms, ratio %.2f; %.0f bytes a listed row; "
                "replacement of one order %.1f ms\n",
                median(opens), median(bares), median(ratios), median(memory), median(replaces));
    // Deleted by hand while the application, the fixture and the server still exist, as these
    // locals are destroyed only when main returns.
    delete FOrderManager;
    return 0;
}
