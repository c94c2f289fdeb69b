// The price manager's merge and grid on a large working copy. A working copy of GOODS goods (one and a half
// places and half a parameter value per goods item, 1 % of the goods changed) gets GOODS fetched goods with
// their places and values in the landing tables, half of them goods it holds already: the landing rows are
// written with a bare insert of the Firebird C API (bench/support/BareInsert.h), then merged as the window
// merges them (the changed goods keep their local rows). Then the whole working copy is shown in the
// window's goods grid (topic mode 2, with its lookups), against a bare fetch of the same select.
// Prints the peak memory after the first merge; run it with 10000 and with 100000 goods to see it stay
// flat. The last line holds the merge, the bare insert and their ratio, then the grid against its fetch
// (medians of several runs, each on a fresh database).

#include "support/BareFetch.h"
#include "support/BareInsert.h"
#include "support/Measures.h"
#include "support/ShopDatabase.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "prices/manager/PriceWorkingCopy.h"
#include "prices/manager/TFPriceManager.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTopics = 100;

// The reference lists, the topics and the working copy, written inside the database.
bool fillWorkingCopy(TDMMain &dm, int goods)
{
    return fillTopics(dm, kTopics) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_CURRENCY (ID, NAME, MULTIPLEX, DIVISION, POS) "
                                           "VALUES (1, 'руб.', 1, 0, 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_CURRENCY (ID, NAME, MULTIPLEX, DIVISION, POS) "
                                           "VALUES (2, 'USD', 90, 0, 2)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_PROVIDER (ID, NAME, POS) VALUES (1, 'Поставщик', 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_BRAND (ID, NAME, POS) VALUES (1, 'Бренд', 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) "
                                           "VALUES (1, 'STORE_STATUS_KEY', 'kPresent', 'В наличии', 1)")) &&
           runStatement(dm,
                        QStringLiteral(
                            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                            "INSERT INTO PRICE_STORE (ID, PROVIDER_ID, BRAND_ID, CODE_SHOP, CODE_PROV, NAME, "
                            "MEAS, NO_VISIBLE, STATUS_KEY, KIND_KEY, STATE_KEY, HOW, PPRICE, PPRICE_CURR_ID, "
                            "PRICE, PRICE_CURR_ID, CREATE_TIME, UPDATE_TIME, WAS_UPDATE) VALUES (:I, 1, 1, "
                            "'S-' || :I, 'P-' || :I, 'Товар номер ' || :I, 'шт.', 0, 'kPresent', 'kDefault', "
                            "'kDefault', MOD(:I, 50), 70 + MOD(:I, 300), 1, 100 + MOD(:I, 300), 1, "
                            "'2024-03-05 13:05:00', '2024-03-05 13:05:00', IIF(MOD(:I, 100) = 0, 1, 0)); "
                            "INSERT INTO PRICE_TOPIC_STORE (ID, BASE_ID, TOPIC_ID, STORE_ID, POS) "
                            "VALUES (GEN_ID(GEN_PRICE_TOPIC_STORE_ID, 1), :I, MOD(:I, %2) + 1, :I, :I); "
                            "IF (MOD(I, 2) = 1) THEN BEGIN "
                            "INSERT INTO PRICE_TOPIC_STORE (ID, BASE_ID, TOPIC_ID, STORE_ID, POS) "
                            "VALUES (GEN_ID(GEN_PRICE_TOPIC_STORE_ID, 1), 1000000 + :I, MOD(:I * 7, %2) + 1, :I, :I); "
                            "END ELSE "
                            "INSERT INTO PRICE_STORE_PARAM (ID, BASE_ID, STORE_ID, PARAM_ID, VALUE_NAME, POS) "
                            "VALUES (GEN_ID(GEN_PRICE_STORE_PARAM_ID, 1), :I, :I, 1, :I || ' г', 1); "
                            "I = I + 1; END END")
                            .arg(goods)
                            .arg(kTopics));
}

// The fetched rows, written as a bare insert writes them: goods first + 1 .. first + goods, with the
// places and values the server has for them.
double bareInsertLanding(FbDatabase &db, int first, int goods)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray text = QStringLiteral("Товар номер (из магазина)").toUtf8();
    {
        BareInsert insert(db,
                          "INSERT INTO PART_PRICE_STORE (ID, PROVIDER_ID, BRAND_ID, CODE_SHOP, CODE_PROV, NAME, MEAS, "
                          "NO_VISIBLE, STATUS_KEY, KIND_KEY, STATE_KEY, HOW, PPRICE, PPRICE_CURR_ID, PRICE, "
                          "PRICE_CURR_ID, WAS_UPDATE) VALUES (?, 1, 1, ?, ?, ?, 'шт.', 0, 'kPresent', 'kDefault', "
                          "'kDefault', ?, ?, 1, ?, 1, 0)",
                          7);
        for (int i = first + 1; i <= first + goods; ++i) {
            if (!insert.set(0, ISC_LONG(i)) || !insert.setText(1, "S-" + QByteArray::number(i)) ||
                !insert.setText(2, "P-" + QByteArray::number(i)) || !insert.setText(3, text) ||
                !insert.set(4, ISC_LONG(i % 50)) || !insert.set(5, double(75 + i % 300)) ||
                !insert.set(6, double(110 + i % 300)) || !insert.execute()) {
                insert.printError();
                return -1;
            }
        }
        if (!insert.commit())
            return -1;
    }
    {
        BareInsert insert(db, "INSERT INTO PART_PRICE_TOPIC_STORE (ID, TOPIC_ID, STORE_ID, POS) VALUES (?, ?, ?, ?)",
                          4);
        for (int i = first + 1; i <= first + goods; ++i) {
            const int places = i % 2 == 1 ? 2 : 1;
            for (int p = 0; p < places; ++p) {
                const int topic = (p == 0 ? i : i * 7) % kTopics + 1;
                if (!insert.set(0, ISC_LONG(p * 1000000 + i)) || !insert.set(1, ISC_LONG(topic)) ||
                    !insert.set(2, ISC_LONG(i)) || !insert.set(3, ISC_LONG(i)) || !insert.execute()) {
                    insert.printError();
                    return -1;
                }
            }
        }
        if (!insert.commit())
            return -1;
    }
    {
        BareInsert insert(db,
                          "INSERT INTO PART_PRICE_STORE_PARAM (ID, STORE_ID, PARAM_ID, VALUE_NAME, POS) "
                          "VALUES (?, ?, 1, ?, 1)",
                          3);
        for (int i = first + 2; i <= first + goods; i += 2) {
            if (!insert.set(0, ISC_LONG(i)) || !insert.set(1, ISC_LONG(i)) ||
                !insert.setText(2, QByteArray::number(i) + " г") || !insert.execute()) {
                insert.printError();
                return -1;
            }
        }
        if (!insert.commit())
            return -1;
    }
    return msSince(timer);
}

struct Figures
{
    double merge = 0, bare = 0, grid = 0, fetch = 0;
    int rows = 0;
};

bool oneRun(int goods, Figures &f, long *peakAfterMerge)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DATABASE.FDB"));
    TDMMain dm;
    if (!openShopDatabase(dm, file) || !fillWorkingCopy(dm, goods)) {
        std::fprintf(stderr, "the working copy cannot be made\n");
        return false;
    }
    f.bare = bareInsertLanding(*dm.FIBDatabase, goods / 2, goods);
    if (f.bare < 0)
        return false;
    int asked = 0;
    QElapsedTimer timer;
    timer.start();
    const bool merged = PriceWorkingCopy::Merge(&dm, [&asked](int changed) {
        asked = changed;
        return true;
    });
    f.merge = msSince(timer);
    if (peakAfterMerge)
        *peakAfterMerge = peakKilobytes();
    // The goods not fetched again, the fetched ones, and the changed local ones among them kept.
    const int expected = goods / 2 + goods;
    if (!merged || dm.SingleValue(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE")).toInt() != expected ||
        asked != goods / 200) {
        std::fprintf(stderr, "the merge went wrong (%d changed goods asked about)\n", asked);
        return false;
    }

    {
        TFPriceManager window;
        window.resize(1200, 800);
        window.show();
        // The window's own first load fetches from the server; here only its grid is measured.
        window.TGetData.stop();
        for (FbDataSet *lookup :
             {window.FDSProvider, window.FDSBrand, window.FDSKeyValueStatusKey, window.FDSKeyValueKindKey,
              window.FDSKeyValueStateKey, window.FDSCurrency, window.FDSDiscGroup, window.FDSParamList})
            lookup->open();
        window.FDSStore->setParam(QStringLiteral("PARAM_ID"), 1);
        window.findChild<DBComboBox *>(QStringLiteral("DBCBTopicType"))->setCurrentIndex(2);
        QApplication::processEvents();
        const QByteArray select = TFPriceManager::StoreSelectSql(2, QString())
                                      .replace(QStringLiteral(":PARAM_ID"), QStringLiteral("1"))
                                      .toUtf8();
        f.fetch = BareFetch(*dm.FIBDatabase, select.constData(), f.rows);
        DBGrid *grid = window.findChild<DBGrid *>(QStringLiteral("DBStore"));
        timer.restart();
        window.DBCBTopicTypeChange();
        grid->view()->viewport()->repaint();
        f.grid = msSince(timer);
        if (f.fetch < 0 || window.FDSStore->recordCount() != f.rows) {
            std::fprintf(stderr, "the grid shows %d rows, the select %d\n", window.FDSStore->recordCount(), f.rows);
            return false;
        }
        window.FDSStore->close();
    }
    DMMain = nullptr;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int goods = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = 3;
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/"));

    const long before = peakKilobytes();
    long afterMerge = 0;
    QList<double> merges, bares, ratios, grids, fetches, gridRatios;
    int rows = 0;
    for (int r = 0; r < runs; ++r) {
        Figures f;
        if (!oneRun(goods, f, r == 0 ? &afterMerge : nullptr))
            return 1;
        std::printf("run %d: merge %.0f ms, bare insert of the landing rows %.0f ms; grid of %d rows %.0f ms, "
                    "bare fetch %.0f ms\n",
                    r + 1, f.merge, f.bare, f.rows, f.grid, f.fetch);
        merges << f.merge;
        bares << f.bare;
        ratios << f.merge / f.bare;
        grids << f.grid;
        fetches << f.fetch;
        gridRatios << f.grid / f.fetch;
        rows = f.rows;
    }
    std::printf("peak memory: %ld KB before, %ld KB after the first merge (+%ld KB)\n", before, afterMerge,
                afterMerge - before);
    std::printf("%d goods (%d places, %d values) merged into %d: merge %.0f ms, bare insert %.0f ms, ratio %.2f; "
                "grid of %d rows %.0f ms, bare fetch %.0f ms, ratio %.2f\n",
                goods, goods + goods / 2, goods / 2, goods, median(merges), median(bares), median(ratios), rows,
                median(grids), median(fetches), median(gridRatios));
    return 0;
}
