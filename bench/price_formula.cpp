// Prices computed over many goods rows of the price manager. A working copy of GOODS goods (relation type
// 1 at 30 %, the second price at +10 %) is shown in the window's goods grid (topic mode 2), every row
// selected, and:
//  - the formula "[PPRICE]*1,3+[HOW]/10+[ID]/1000-[MIN_ORDER]" (four placeholders) is applied to the PRICE
//    column through the formula panel: substitution, evaluation and the post of each row with its relation;
//  - the group setup writes three choices (provider, status, relation type 2) into every row.
// Each is measured against a bare update of the Firebird C API (the prepared statement of
// bench/support/BareInsert.h) that writes the same rows with the same values in one transaction: the
// statement the window's goods dataset posts, every column of the row. Also printed: the same against an
// update of the changed columns only, and the heap's growth. Medians of several runs, each on a fresh
// database; the last line holds the formula's run, the bare update and their ratio, then the group setup's.

#include "support/BareInsert.h"
#include "support/Measures.h"
#include "support/ShopDatabase.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "prices/manager/TFPriceManager.h"
#include "prices/manager/TFPriceManagerSetup.h"
#include "shell/GridRoutines.h"
#include "shell/Money.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// Runs the inserts in order and stops at the first that fails, because && skips the rest. Provider
// 2 and status kOrder are used by no goods row yet; the group setup picks them later. The block
// derives each row from its number: goods 7 gets HOW 7, MIN_ORDER 1 + 1 = 2, PPRICE 77 and PRICE
// 107, the inputs of the check in oneRun.
bool fillWorkingCopy(TDMMain &dm, int goods)
{
    return runStatement(
               dm, QStringLiteral("INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) "
                                  "VALUES (1, 'Магазин', 0, 0, 1, 0, 'kGoods')")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_CURRENCY (ID, NAME, MULTIPLEX, DIVISION, POS) "
                                           "VALUES (1, 'руб.', 1, 0, 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_PROVIDER (ID, NAME, POS) VALUES (1, 'Поставщик', 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_PROVIDER (ID, NAME, POS) VALUES (2, 'Другой', 2)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_BRAND (ID, NAME, POS) VALUES (1, 'Бренд', 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) "
                                           "VALUES (1, 'STORE_STATUS_KEY', 'kPresent', 'В наличии', 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) "
                                           "VALUES (2, 'STORE_STATUS_KEY', 'kOrder', 'Под заказ', 2)")) &&
           runStatement(dm, QStringLiteral(
                                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                "INSERT INTO PRICE_STORE (ID, PROVIDER_ID, BRAND_ID, CODE_SHOP, CODE_PROV, NAME, MEAS, "
                                "NO_VISIBLE, STATUS_KEY, KIND_KEY, STATE_KEY, HOW, MIN_ORDER, STEP_ORDER, PPRICE, "
                                "PPRICE_CURR_ID, PRICE, PRICE_CURR_ID, PRICE2, PROC_PRICE2, RELATE_TYPE, RELATE_PROC, "
                                "CREATE_TIME, UPDATE_TIME, WAS_UPDATE) VALUES (:I, 1, 1, 'S-' || :I, 'P-' || :I, "
                                "'Товар номер ' || :I, 'шт.', 0, 'kPresent', 'kDefault', 'kDefault', MOD(:I, 50), "
                                "1 + MOD(:I, 3), 1, 70 + MOD(:I, 300), 1, 100 + MOD(:I, 300), 1, 0, 10, 1, 30, "
                                "'2024-03-05 13:05:00', '2024-03-05 13:05:00', 0); "
                                "INSERT INTO PRICE_TOPIC_STORE (ID, BASE_ID, TOPIC_ID, STORE_ID, POS) "
                                "VALUES (GEN_ID(GEN_PRICE_TOPIC_STORE_ID, 1), :I, 1, :I, :I); "
                                "I = I + 1; END END")
                                .arg(goods));
}

// Every column the goods dataset posts, and the changed ones of each run.
const char *const kFullUpdate =
    "UPDATE PRICE_STORE SET WAS_UPDATE = 1, PROVIDER_ID = ?, BRAND_ID = ?, CODE_SHOP = ?, CODE_PROV = ?, "
    "CODE_MADE = ?, NAME = ?, MEAS = ?, NO_VISIBLE = ?, STATUS_KEY = ?, KIND_KEY = ?, STATE_KEY = ?, CLANN = ?, "
    "RELATE_ID = ?, RATING = ?, DISC_GROUP_ID = ?, HOW = ?, PPRICE = ?, PPRICE_CURR_ID = ?, RPRICE = ?, "
    "RPRICE_CURR_ID = ?, PRICE = ?, PRICE_CURR_ID = ?, PRICE2 = ?, PRICE2_CURR_ID = ?, PRICE3 = ?, "
    "PRICE3_CURR_ID = ?, RELATE_TYPE = ?, RELATE_PROC = ?, PROC_PRICE2 = ?, PROC_PRICE3 = ?, MIN_ORDER = ?, "
    "STEP_ORDER = ?, IN_XML = ?, CREATE_TIME = ?, UPDATE_TIME = ?, EXIST_TIME = ?, AWARD_CNT = ?, AWARD_AVG = ? "
    "WHERE ID = ?";

// The rows as the window left them, in the parameter order of kFullUpdate (the ID last).
struct Row
{
    // The int-like columns share ISC_LONG; bareUpdate narrows relateType to short when it binds
    // it.
    ISC_LONG id, provider, brand, how, minOrder, step, relateType, priceCurr, ppriceCurr;
    // Text is kept as UTF-8 bytes, converted once in readRows, so that the timed loops of
    // bareUpdate do no conversion.
    QByteArray shop, prov, name, meas, status, kind, state;
    double pprice, price, price2, relateProc, procPrice2;
    // Both hold the moment of reading, not the times stored in the row.
    ISC_TIMESTAMP created, updated;
};

// Loads the whole table into memory before any bare update starts its timer, so reading is not
// part of the measured time. The result is empty when the select fails.
std::vector<Row> readRows(TDMMain &dm)
{
    std::vector<Row> rows;
    FbQuery &q = *dm.QSelect;
    // The order of the columns is the contract with the indexes 0 to 20 below: a column added in
    // the middle shifts each one after it. The two time columns are left out, as a common stamp
    // stands in for them.
    q.setSql(
        QStringLiteral("SELECT ID, PROVIDER_ID, BRAND_ID, HOW, MIN_ORDER, STEP_ORDER, RELATE_TYPE, PRICE_CURR_ID, "
                       "PPRICE_CURR_ID, CODE_SHOP, CODE_PROV, NAME, MEAS, STATUS_KEY, KIND_KEY, STATE_KEY, PPRICE, "
                       "PRICE, PRICE2, RELATE_PROC, PROC_PRICE2 FROM PRICE_STORE ORDER BY ID"));
    if (!q.exec())
        return rows;
    // The stamp is made once and shared by all rows. The lambda runs on the spot, so the encoding
    // happens a single time.
    const auto stamp = [] {
        ISC_TIMESTAMP t{};
        const QDateTime now = QDateTime::currentDateTime();
        struct tm tm
        {
        };
        // The tm structure counts years from 1900 and months from 0: March 2024 is stored as 124
        // and 2.
        tm.tm_year = now.date().year() - 1900;
        tm.tm_mon = now.date().month() - 1;
        tm.tm_mday = now.date().day();
        tm.tm_hour = now.time().hour();
        tm.tm_min = now.time().minute();
        tm.tm_sec = now.time().second();
        isc_encode_timestamp(&tm, &t);
        return t;
    }();
    // The query stands on its first row after exec, so the end is tested before each read and an
    // empty table gives no rows.
    for (; !q.eof(); q.next()) {
        Row r;
        r.id = q.value(0).toInt();
        r.provider = q.value(1).toInt();
        r.brand = q.value(2).toInt();
        r.how = q.value(3).toInt();
        r.minOrder = q.value(4).toInt();
        r.step = q.value(5).toInt();
        r.relateType = q.value(6).toInt();
        r.priceCurr = q.value(7).toInt();
        r.ppriceCurr = q.value(8).toInt();
        r.shop = q.value(9).toString().toUtf8();
        r.prov = q.value(10).toString().toUtf8();
        r.name = q.value(11).toString().toUtf8();
        r.meas = q.value(12).toString().toUtf8();
        r.status = q.value(13).toString().toUtf8();
        r.kind = q.value(14).toString().toUtf8();
        r.state = q.value(15).toString().toUtf8();
        r.pprice = q.value(16).toDouble();
        r.price = q.value(17).toDouble();
        r.price2 = q.value(18).toDouble();
        r.relateProc = q.value(19).toDouble();
        r.procPrice2 = q.value(20).toDouble();
        r.created = stamp;
        r.updated = stamp;
        rows.push_back(r);
    }
    // QSelect belongs to the data module and is used again by oneRun and by the next call, so it
    // is closed once the rows are copied.
    q.close();
    return rows;
}

// The rows written again with the same values in one transaction: every column, or the changed ones.
double bareUpdate(FbDatabase &db, const std::vector<Row> &rows, bool full, bool groupSetup)
{
    // The timer starts before the statement object is built and is read after the commit, so both
    // are inside the figure. A failed step gives -1, which oneRun turns into a failed run.
    QElapsedTimer timer;
    timer.start();
    // The full statement is tested first and serves both runs: with full set, groupSetup has no
    // effect. It only picks between the two narrow statements further down.
    if (full) {
        // 39 is the number of question marks in kFullUpdate: 38 columns and the ID. WAS_UPDATE is
        // a literal 1 and takes no parameter.
        BareInsert u(db, kFullUpdate, 39);
        for (const Row &r : rows) {
            // The indexes are places in kFullUpdate counted from 0, so PRICE is 20 and the ID is
            // 38. These 24 and the 15 nulled below cover 0 to 38 with no overlap; a column added
            // to the statement moves the later numbers in both lists.
            bool ok = u.set(0, r.provider) && u.set(1, r.brand) && u.setText(2, r.shop) && u.setText(3, r.prov) &&
                      u.setText(5, r.name) && u.setText(6, r.meas) && u.set(7, short(0)) && u.setText(8, r.status) &&
                      u.setText(9, r.kind) && u.setText(10, r.state) && u.set(15, r.how) && u.set(16, r.pprice) &&
                      u.set(17, r.ppriceCurr) && u.set(20, r.price) && u.set(21, r.priceCurr) && u.set(22, r.price2) &&
                      u.set(26, short(r.relateType)) && u.set(27, r.relateProc) && u.set(28, r.procPrice2) &&
                      u.set(30, r.minOrder) && u.set(31, r.step) && u.set(33, r.created) && u.set(34, r.updated) &&
                      u.set(38, r.id);
            // These are the columns fillWorkingCopy leaves out of its insert, such as CODE_MADE
            // (4) and AWARD_AVG (37).
            for (int nulled : {4, 11, 12, 13, 14, 18, 19, 23, 24, 25, 29, 32, 35, 36, 37})
                u.setNull(nulled);
            if (!ok || !u.execute()) {
                u.printError();
                return -1;
            }
        }
        // One commit after the last row keeps all updates in a single transaction. The time is
        // taken only when it succeeds.
        return u.commit() ? msSince(timer) : -1;
    }
    if (groupSetup) {
        // Besides the three choices this writes RELATE_PROC and the update time.
        BareInsert u(db,
                     "UPDATE PRICE_STORE SET WAS_UPDATE = 1, PROVIDER_ID = ?, STATUS_KEY = ?, RELATE_TYPE = ?, "
                     "RELATE_PROC = ?, UPDATE_TIME = ? WHERE ID = ?",
                     6);
        for (const Row &r : rows) {
            if (!u.set(0, r.provider) || !u.setText(1, r.status) || !u.set(2, short(r.relateType)) ||
                !u.set(3, r.relateProc) || !u.set(4, r.updated) || !u.set(5, r.id) || !u.execute()) {
                u.printError();
                return -1;
            }
        }
        return u.commit() ? msSince(timer) : -1;
    }
    // A formula on PRICE moves two more prices through the row's relation, so PPRICE and PRICE2
    // belong to the changed columns too.
    BareInsert u(
        db, "UPDATE PRICE_STORE SET WAS_UPDATE = 1, PRICE = ?, PPRICE = ?, PRICE2 = ?, UPDATE_TIME = ? WHERE ID = ?",
        5);
    for (const Row &r : rows) {
        if (!u.set(0, r.price) || !u.set(1, r.pprice) || !u.set(2, r.price2) || !u.set(3, r.updated) ||
            !u.set(4, r.id) || !u.execute()) {
            u.printError();
            return -1;
        }
    }
    return u.commit() ? msSince(timer) : -1;
}

// Times are in milliseconds. For each measured action, Bare is the update of every column and
// Narrow that of the changed ones. The heap figures can be negative when memory was given back.
struct Figures
{
    double formula = 0, formulaBare = 0, formulaNarrow = 0;
    double setup = 0, setupBare = 0, setupNarrow = 0;
    double formulaHeapMb = 0, setupHeapMb = 0;
};

// Looks the widget up by object name at any depth below w. A wrong name or type gives null, and
// the callers use the result directly, so the names here must follow those in the window.
template<typename T> T *part(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

// Makes a fresh database, drives the window as a user would, checks the stored result of each
// action and then times the bare updates on the rows it left. False means a step failed or a
// result was wrong.
bool oneRun(int goods, Figures &f)
{
    // Declared before dm, so it is destroyed after it: the folder is removed once the data module
    // is gone.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DATABASE.FDB"));
    TDMMain dm;
    DMMain = &dm;
    // The order matters, as each step needs the one before: the file is created, then connected,
    // then filled. The first failure skips the others.
    if (dm.CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                              ProgramPaths::programFolder() + QStringLiteral("Install.sql")) != TDMMain::Created ||
        !dm.ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8")) ||
        !fillWorkingCopy(dm, goods)) {
        std::fprintf(stderr, "the working copy cannot be made\n");
        return false;
    }
    // A wrong result only clears this flag, so the remaining figures are still taken and the run
    // is refused at the end.
    bool good = true;
    {
        TFPriceManager window;
        window.resize(1200, 800);
        window.show();
        // The window's own first load fetches from the server; here the lists are read as they stand.
        window.TGetData.stop();
        // Opened ahead of the timers, so that reading these lists is not counted in either action.
        for (FbDataSet *lookup : {window.FDSTopic, window.FDSProvider, window.FDSBrand, window.FDSKeyValueStatusKey,
                                  window.FDSKeyValueKindKey, window.FDSKeyValueStateKey, window.FDSCurrency,
                                  window.FDSDiscGroup, window.FDSParamList})
            lookup->open();
        part<DBComboBox>(&window, "DBCBTopicType")->setCurrentIndex(2);
        // The handler is called directly after the index is set, to load the goods for mode 2.
        window.DBCBTopicTypeChange();
        DBGrid *grid = window.storeGrid();
        QTableView *view = grid->view();
        // A partly filled grid would make both actions look faster than they are, so the run stops
        // here.
        if (window.FDSStore->recordCount() != goods) {
            std::fprintf(stderr, "the grid shows %d rows\n", window.FDSStore->recordCount());
            return false;
        }

        // The formula on every row.
        grid->selectAllRows();
        // The current cell is placed in the PRICE column, where the formula's result is expected
        // below.
        view->setCurrentIndex(view->model()->index(0, GridColumnIndex(grid, QStringLiteral("PRICE"))));
        window.AAutoCalcAddExecute();
        part<QLineEdit>(&window, "DBEFormula")->setText(QStringLiteral("[PPRICE]*1,3+[HOW]/10+[ID]/1000-[MIN_ORDER]"));
        // Taken before the timer starts, and compared only after the time is read, so that heap
        // counting stays out of the figure.
        size_t heap = heapInUse();
        QElapsedTimer timer;
        timer.start();
        // click() runs the connected slots before it returns, so the next line reads the time of
        // the finished work.
        part<QPushButton>(&window, "BAutoCalcGo")->click();
        f.formula = msSince(timer);
        // Each size is turned into double before the subtraction: with the unsigned sizes a
        // shrunken heap would wrap to a huge number instead of going negative.
        f.formulaHeapMb = (double(heapInUse()) - double(heap)) / 1048576.0;
        // Goods 7: 77 * 1,3 + 0,7 + 0,007 - 2 = 98,807; the purchase price follows at 30 %, the second price
        // at 10 %.
        QString seven;
        {
            FbQuery &q = *dm.QSelect;
            q.setSql(QStringLiteral("SELECT PRICE, PPRICE, PRICE2 FROM PRICE_STORE WHERE ID = 7"));
            // With fewer than 7 goods there is no such row; the text stays empty and the
            // comparison fails, so the benchmark needs at least 7.
            if (q.exec() && !q.eof())
                seven = Money::fromDouble(q.value(0).toDouble()).toWire() + QLatin1Char(' ') +
                        Money::fromDouble(q.value(1).toDouble()).toWire() + QLatin1Char(' ') +
                        Money::fromDouble(q.value(2).toDouble()).toWire();
            q.close();
        }
        // 98,807 less 30 % is 98,807 * 0,7 = 69,1649, and plus 10 % is 98,807 * 1,1 = 108,6877.
        // Passing through Money gives exact texts to compare, free of the noise of doubles.
        if (seven != QLatin1String("98.807 69.1649 108.6877")) {
            std::fprintf(stderr, "the formula gave %s\n", qPrintable(seven));
            good = false;
        }
        // Read after the formula has run, so the bare updates write the prices it produced.
        std::vector<Row> rows = readRows(dm);
        f.formulaBare = bareUpdate(*dm.FIBDatabase, rows, true, false);
        f.formulaNarrow = bareUpdate(*dm.FIBDatabase, rows, false, false);

        // The group setup's three choices on every row.
        window.AGroupSetupExecute();
        TFPriceManagerSetup *setup = FPriceManagerSetup;
        // Picks an entry by its key, not by the text shown. indexOf gives -1 for a key that is not
        // in the list.
        const auto choose = [setup](const char *name, const QString &key) {
            auto *c = part<DBComboBox>(setup, name);
            c->setCurrentIndex(int(c->keyItems().indexOf(key)));
        };
        // All three differ from what fillWorkingCopy wrote (1, kPresent, 1), so every row has to
        // change.
        choose("DBCBProviderID", QStringLiteral("2"));
        choose("DBCBStatusKey", QStringLiteral("kOrder"));
        choose("DBCBRelateType", QStringLiteral("2"));
        grid->selectAllRows();
        heap = heapInUse();
        timer.restart();
        setup->BAcceptClick();
        f.setup = msSince(timer);
        f.setupHeapMb = (double(heapInUse()) - double(heap)) / 1048576.0;
        // No row met these three conditions before, so the count equals goods only when each row
        // received all three choices.
        const QString changed = dm.SingleValue(
            QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE WHERE PROVIDER_ID = 2 AND STATUS_KEY = 'kOrder' AND "
                           "RELATE_TYPE = 2"));
        if (changed.toInt() != goods) {
            std::fprintf(stderr, "the group setup changed %s rows\n", qPrintable(changed));
            good = false;
        }
        // The rows have to be read again: the earlier copy still holds provider 1 and would put
        // the old values back.
        rows = readRows(dm);
        f.setupBare = bareUpdate(*dm.FIBDatabase, rows, true, true);
        f.setupNarrow = bareUpdate(*dm.FIBDatabase, rows, false, true);
        window.AGroupSetupExecute();
        window.FDSStore->close();
    }
    // Cleared after the block above has destroyed the window, since dm itself ends with this
    // function.
    DMMain = nullptr;
    // A failed bare update is -1, so asking for more than 0 rejects it before it can reach a
    // ratio.
    return good && f.formulaBare > 0 && f.formulaNarrow > 0 && f.setupBare > 0 && f.setupNarrow > 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, because its constructor chooses the platform plugin. A
    // value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An argument that is not a number becomes 0 goods, and the check on goods 7 then ends the
    // program with an error.
    const int goods = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = 3;
    // Needs the application object for its path, and must precede the runs, which read Install.sql
    // from there. The closing slash is required, as the file name is appended as it is.
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/"));
    // A message box in the measured runs is a fault: it ends the run instead of waiting for a person.
    ModalLayer::setAnswering(true);

    // Peak memory never falls, so the growth printed at the end spans all the runs together, not
    // one of them.
    const long before = peakKilobytes();
    QList<double> formulas, bares, narrows, ratios, setups, setupBares, setupNarrows, setupRatios;
    for (int r = 0; r < runs; ++r) {
        Figures f;
        // One failed run ends the program with code 1, and no medians are printed.
        if (!oneRun(goods, f))
            return 1;
        std::printf("run %d: formula %.0f ms (heap %+.1f MB), bare update %.0f ms, of the changed columns %.0f ms; "
                    "group setup %.0f ms (heap %+.1f MB), bare update %.0f ms, of the changed columns %.0f ms\n",
                    r + 1, f.formula, f.formulaHeapMb, f.formulaBare, f.formulaNarrow, f.setup, f.setupHeapMb,
                    f.setupBare, f.setupNarrow);
        formulas << f.formula;
        bares << f.formulaBare;
        narrows << f.formulaNarrow;
        // The ratio is taken within each run, so both times come from the same database. Its
        // median can differ from the ratio of the medians: formulas of 100, 200, 300 over bares of
        // 100, 100, 300 give ratios 1, 2, 1 and a median of 1, while the medians give 200 / 100 =
        // 2.
        ratios << f.formula / f.formulaBare;
        setups << f.setup;
        setupBares << f.setupBare;
        setupNarrows << f.setupNarrow;
        setupRatios << f.setup / f.setupBare;
    }
    std::printf("peak memory: %ld KB before, %ld KB after (+%ld KB)\n", before, peakKilobytes(),
                peakKilobytes() - before);
    // Unlike the last line, this one divides the medians, as no ratio to the narrow updates is
    // kept per run.
    std::printf("against the update of the changed columns only: formula ratio %.2f, group setup ratio %.2f\n",
                median(formulas) / median(narrows), median(setups) / median(setupNarrows));
    std::printf("%d rows: formula %.0f ms, bare update %.0f ms, ratio %.2f; group setup of three choices %.0f ms, "
                "bare update %.0f ms, ratio %.2f\n",
                goods, median(formulas), median(bares), median(ratios), median(setups), median(setupBares),
                median(setupRatios));
    return 0;
}
