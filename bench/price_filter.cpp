// The price manager's goods grid in "All goods" with a local filter of three conditions: a text contained
// in the name, a range of the price and the brand set with its null entry, the fragment made by the filter
// frame's own routine. LINKS places in topics (two goods in three have a second place) are written into the
// working copy inside the database; the grid opens the mode's query into DBStore (with its lookups), against
// a bare fetch of the same select through the Firebird C API in the same run. Prints the dataset's memory
// per row beside the rows' raw size. The last line holds the grid, the bare fetch and their ratio (medians
// of several runs, each on a fresh database).

#include "support/BareFetch.h"
#include "support/Measures.h"
#include "support/ShopDatabase.h"

#include "catalogue/filters/FilterPack.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "prices/manager/TFPriceManager.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kTopics = 100;

// Goods 1 .. n with one place each and a second place for two in three: links = n + 2n/3. One goods item
// in four has no brand; prices run from 100 to 599.
bool fill(TDMMain &dm, int links)
{
    const int goods = links * 3 / 5;
    return runStatement(dm, QStringLiteral(
                                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                "INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) "
                                "VALUES (:I, 'Раздел ' || :I, IIF(:I = 1, 0, 1), IIF(:I = 1, 0, 1), :I, 0, 'kGoods'); "
                                "I = I + 1; END END")
                                .arg(kTopics)) &&
           runStatement(
               dm, QStringLiteral(
                       "INSERT INTO CUT_CURRENCY (ID, NAME, MULTIPLEX, DIVISION, POS) VALUES (1, 'руб.', 1, 0, 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_PROVIDER (ID, NAME, POS) VALUES (1, 'Поставщик', 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_BRAND (ID, NAME, POS) VALUES (1, 'Бренд', 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_BRAND (ID, NAME, POS) VALUES (2, 'Другой', 2)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) "
                                           "VALUES (1, 'STORE_STATUS_KEY', 'kPresent', 'В наличии', 1)")) &&
           runStatement(dm,
                        QStringLiteral(
                            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                            "INSERT INTO PRICE_STORE (ID, PROVIDER_ID, BRAND_ID, CODE_SHOP, CODE_PROV, NAME, MEAS, "
                            "NO_VISIBLE, STATUS_KEY, KIND_KEY, STATE_KEY, HOW, PPRICE, PPRICE_CURR_ID, PRICE, "
                            "PRICE_CURR_ID, CREATE_TIME, UPDATE_TIME, WAS_UPDATE) VALUES (:I, 1, "
                            "IIF(MOD(:I, 4) = 0, NULL, MOD(:I, 2) + 1), 'S-' || :I, 'P-' || :I, "
                            "IIF(MOD(:I, 3) = 0, 'Чайник номер ', 'Кружка номер ') || :I, 'шт.', 0, 'kPresent', "
                            "'kDefault', 'kDefault', MOD(:I, 50), 70 + MOD(:I, 300), 1, 100 + MOD(:I, 500), 1, "
                            "'2024-03-05 13:05:00', '2024-03-05 13:05:00', 0); "
                            "INSERT INTO PRICE_TOPIC_STORE (ID, BASE_ID, TOPIC_ID, STORE_ID, POS) "
                            "VALUES (GEN_ID(GEN_PRICE_TOPIC_STORE_ID, 1), :I, MOD(:I, %2) + 1, :I, :I); "
                            "IF (MOD(I, 3) > 0) THEN "
                            "INSERT INTO PRICE_TOPIC_STORE (ID, BASE_ID, TOPIC_ID, STORE_ID, POS) "
                            "VALUES (GEN_ID(GEN_PRICE_TOPIC_STORE_ID, 1), 1000000 + :I, MOD(:I * 7, %2) + 1, :I, :I); "
                            "I = I + 1; END END")
                            .arg(goods)
                            .arg(kTopics));
}

// The frame's fragment of the three conditions, as the window gets it.
QString filterText()
{
    TFilterPack name =
        FilterPacks::field(FilterText, QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("S"));
    name.StrCond.StrVal = QStringLiteral("Чайник");
    TFilterPack price =
        FilterPacks::field(FilterMoney, QStringLiteral("price"), QStringLiteral("Price"), QStringLiteral("S"));
    Money::parse(QStringLiteral("150"), &price.CurrFrom);
    Money::parse(QStringLiteral("450"), &price.CurrTo);
    TFilterPack brand =
        FilterPacks::field(FilterSet, QStringLiteral("brand_id"), QStringLiteral("Brand"), QStringLiteral("S"));
    brand.SetItems = {FilterPacks::nullItem(QStringLiteral("(none)")), QStringLiteral("1=Бренд"),
                      QStringLiteral("2=Другой")};
    brand.SetCond = {QStringLiteral("KORVAN_NULL"), QStringLiteral("1")};
    return LocalFilterText({name, price, brand}, {0, 1, 2}, false);
}

struct Figures
{
    double grid = 0, fetch = 0, raw = 0, bytesPerRow = 0;
    int rows = 0, links = 0;
};

bool oneRun(int links, Figures &f)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DATABASE.FDB"));
    TDMMain dm;
    DMMain = &dm;
    if (dm.CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                              ProgramPaths::programFolder() + QStringLiteral("Install.sql")) != TDMMain::Created ||
        !dm.ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8")) || !fill(dm, links)) {
        std::fprintf(stderr, "the working copy cannot be made\n");
        return false;
    }
    f.links = dm.SingleValue(QStringLiteral("SELECT COUNT(*) FROM PRICE_TOPIC_STORE")).toInt();
    const QString filter = filterText();
    if (filter.isEmpty()) {
        std::fprintf(stderr, "no filter fragment\n");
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
        window.FDSStore->setParam(QStringLiteral("PARAM_ID"), 0);
        window.findChild<DBComboBox *>(QStringLiteral("DBCBTopicType"))->setCurrentIndex(2);
        window.FilterText = filter;
        QApplication::processEvents();
        const QByteArray select = TFPriceManager::StoreSelectSql(2, filter)
                                      .replace(QStringLiteral(":PARAM_ID"), QStringLiteral("0"))
                                      .toUtf8();
        f.fetch = BareFetch(*dm.FIBDatabase, select.constData(), f.rows, &f.raw);
        DBGrid *grid = window.findChild<DBGrid *>(QStringLiteral("DBStore"));
        window.FDSStore->close();
        const size_t heapBefore = heapInUse();
        QElapsedTimer timer;
        timer.start();
        window.DBCBTopicTypeChange();
        const size_t heapAfter = heapInUse();
        grid->view()->viewport()->repaint();
        f.grid = msSince(timer);
        if (f.fetch < 0 || f.rows == 0 || window.FDSStore->recordCount() != f.rows) {
            std::fprintf(stderr, "the grid shows %d rows, the select %d\n", window.FDSStore->recordCount(), f.rows);
            return false;
        }
        f.bytesPerRow = double(heapAfter - heapBefore) / f.rows;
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
    const int links = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = 3;
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/"));

    QList<double> grids, fetches, ratios;
    Figures last;
    for (int r = 0; r < runs; ++r) {
        Figures f;
        if (!oneRun(links, f))
            return 1;
        std::printf("run %d: %d links, %d shown: grid %.0f ms, bare fetch %.0f ms\n", r + 1, f.links, f.rows, f.grid,
                    f.fetch);
        grids << f.grid;
        fetches << f.fetch;
        ratios << f.grid / f.fetch;
        last = f;
    }
    std::printf("raw data %.0f bytes a row; the dataset holds %.0f bytes a row (%.2f times)\n", last.raw / last.rows,
                last.bytesPerRow, last.bytesPerRow / (last.raw / last.rows));
    std::printf("%d links, filter of three conditions, %d rows: grid %.0f ms, bare fetch %.0f ms, ratio %.2f\n",
                last.links, last.rows, median(grids), median(fetches), median(ratios));
    return 0;
}
