// The user frame's import transfer on a large import: GOODS goods (three info rows, one link each, a file for
// every other goods item) wait in the IMP_ tables, as a download leaves them, and the window moves them into
// the frame (its checks, the clearing, the steps, one transaction with change marking off), against the same
// statements run bare through the C API in one transaction on a fresh copy of the same database. Runs take
// turns on fresh files and the medians count; prints the peak memory after the first import, so a run with
// 10000 and one with 100000 goods show it stays flat. After the import the frame's goods grid opens "All goods"
// with a local filter of four conditions (a text in the name, the brand set with its null entry, the status
// set and a range of the creation time, the fragment made by the filter frame's own routine) through the
// window's own mode change, against a bare fetch of the same select through the C API on the same database.
// The last line holds the import, the bare run and their ratio.

#include "support/BareFetch.h"
#include "support/Measures.h"
#include "support/ShopDatabase.h"

#include "catalogue/filters/FilterPack.h"
#include "catalogue/frame/TFUserFrame.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"

#include <ibase.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kTopics = 100;
constexpr int kValues = 1000;

bool fillImport(TDMMain &dm, int goods)
{
    const QString block = QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN %2 "
                                         "I = I + 1; END END");
    return runStatement(
               dm, block.arg(kTopics).arg(QStringLiteral(
                       "INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) VALUES (:I, "
                       "'Раздел ' || :I, IIF(:I = 1, 0, 1), IIF(:I = 1, 0, 1), :I, 0, 'kGoods');"))) &&
           runStatement(dm,
                        block.arg(kValues).arg(QStringLiteral(
                            "INSERT INTO U_INFO_VALUE (ID, BASE_ID, USER_ID, INFO_ID, NAME, POS) VALUES (:I, :I, 7, "
                            "MOD(:I, 10) + 1, 'Значение ' || :I, :I);"))) &&
           runStatement(
               dm,
               block.arg(goods).arg(QStringLiteral(
                   "INSERT INTO IMP_STORE (ID, BRAND_ID, PROVIDER_ID, CODE_SHOP, NAME, INTRO, NO_VISIBLE, "
                   "STATUS_KEY, PRICE, PRICE_CURR_ID, CREATE_TIME, UPDATE_TIME, EDIT_TIME) VALUES (:I, 1, 1, "
                   "'S-' || :I, 'Товар номер ' || :I, 'Краткое описание товара ' || :I, 0, 'kPresent', "
                   "100 + MOD(:I, 300), 1, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP); "
                   "INSERT INTO IMP_TOPIC_STORE (ID, TOPIC_ID, STORE_ID, POS) VALUES (:I, MOD(:I, 99) + 2, :I, :I); "
                   "INSERT INTO IMP_STORE_INFO (ID, STORE_ID, INFO_ID, VALUE_ID, VALUE_DEC) VALUES "
                   "(3 * :I - 2, :I, 1, MOD(:I, 1000) + 1, NULL); "
                   "INSERT INTO IMP_STORE_INFO (ID, STORE_ID, INFO_ID, VALUE_ID, VALUE_DEC) VALUES "
                   "(3 * :I - 1, :I, 2, MOD(:I + 7, 1000) + 1, NULL); "
                   "INSERT INTO IMP_STORE_INFO (ID, STORE_ID, INFO_ID, VALUE_ID, VALUE_DEC) VALUES "
                   "(3 * :I, :I, 3, NULL, :I * 0.5); "
                   "IF (MOD(:I, 2) = 0) THEN INSERT INTO IMP_FILES_STORE (ID, ELEM_ID, KIND_KEY, FILE_NAME, "
                   "FILE_SIZE, UPLOAD_OK, REAL_NAME, POS) VALUES (:I / 2, :I, 'kPicture', 'goods' || :I || "
                   "'.jpg', 1000 + :I, 1, 'goods' || :I || '.jpg', 1);")));
}

bool openCopy(TDMMain &dm, const QString &file, int goods)
{
    if (dm.CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                              ProgramPaths::programFolder() + QStringLiteral("Install.sql")) != TDMMain::Created ||
        !dm.ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8")) ||
        !fillImport(dm, goods)) {
        std::fprintf(stderr, "the import cannot be made\n");
        return false;
    }
    return true;
}

// The same statements as the window's, with change marking off, in one transaction of the C API.
double bareImport(FbDatabase &db, qint64 user)
{
    QStringList statements{QStringLiteral(
        "EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN X = RDB$SET_CONTEXT('USER_SESSION', 'U_MARK_OFF', '1'); "
        "END")};
    statements << TFUserFrame::ImportClearing() << TFUserFrame::ImportSteps(user);
    QElapsedTimer timer;
    timer.start();
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, db.handle(), 0, nullptr))
        return -1;
    for (const QString &sql : statements) {
        const QByteArray text = sql.toUtf8();
        if (isc_dsql_execute_immediate(status, db.handle(), &tr, 0, text.constData(), 1, nullptr)) {
            isc_print_status(status);
            isc_rollback_transaction(status, &tr);
            return -1;
        }
    }
    return isc_commit_transaction(status, &tr) ? -1 : msSince(timer);
}

// A window that was never checked out imports for user 0; so does the bare run.
constexpr qint64 window_user = 0;

int frameRows(TDMMain &dm, const char *table)
{
    return dm
        .SingleValue(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE USER_ID = %2").arg(QLatin1String(table)).arg(window_user))
        .toInt();
}

bool sameFrame(TDMMain &dm, int goods)
{
    return frameRows(dm, "U_STORE") == goods && frameRows(dm, "U_STORE_INFO") == 3 * goods &&
           frameRows(dm, "U_TOPIC_STORE") == goods && frameRows(dm, "U_FILES_STORE") == goods / 2;
}

// The filter frame's fragment of the four conditions over the frame's goods (alias S), as the window gets it.
QString filterText()
{
    TFilterPack name =
        FilterPacks::field(FilterText, QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("S"));
    name.StrCond.StrVal = QStringLiteral("1");
    TFilterPack brand =
        FilterPacks::field(FilterSet, QStringLiteral("brand_id"), QStringLiteral("Brand"), QStringLiteral("S"));
    brand.SetItems = {FilterPacks::nullItem(QStringLiteral("(none)")), QStringLiteral("1=Бренд")};
    brand.SetCond = {QStringLiteral("KORVAN_NULL"), QStringLiteral("1")};
    TFilterPack status =
        FilterPacks::field(FilterSet, QStringLiteral("status_key"), QStringLiteral("Status"), QStringLiteral("S"));
    status.SetItems = {QStringLiteral("kPresent=В наличии"), QStringLiteral("kAbsent=Нет")};
    status.SetCond = {QStringLiteral("kPresent")};
    TFilterPack created =
        FilterPacks::field(FilterDate, QStringLiteral("create_time"), QStringLiteral("Created"), QStringLiteral("S"));
    created.DateFrom = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    created.DateTo = QDateTime(QDate(2100, 1, 1), QTime(0, 0));
    return LocalFilterText({name, brand, status, created}, {0, 1, 2, 3}, false);
}

struct GridFigures
{
    double grid = 0, fetch = 0, raw = 0, bytesPerRow = 0;
    int rows = 0;
};

// The window's goods grid in "All goods" with the filter, after its import; the bare fetch of the same select
// runs first on the same database.
bool openGrid(TDMMain &dm, TFUserFrame &window, GridFigures &f)
{
    const QString filter = filterText();
    if (filter.isEmpty()) {
        std::fprintf(stderr, "no filter fragment\n");
        return false;
    }
    window.resize(1200, 800);
    window.show();
    // The tree and the lookups, as the window's refresh after a download opens them.
    for (FbDataSet *d : window.findChildren<FbDataSet *>())
        if (d != window.FDSStore && !d->isActive())
            d->open();
    window.FDSStore->setParam(QStringLiteral("INFO_ID"), 0);
    window.findChild<DBComboBox *>(QStringLiteral("DBCBTopicType"))->setCurrentIndex(2);
    window.FilterText = filter;
    QApplication::processEvents();
    const QByteArray select =
        TFUserFrame::StoreSelectSql(2, filter).replace(QStringLiteral(":INFO_ID"), QStringLiteral("0")).toUtf8();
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
    ModalLayer::setAnswering(true);

    const long before = peakKilobytes();
    long afterImport = 0;
    QList<double> imports, bares, ratios, grids, fetches, gridRatios;
    GridFigures lastGrid;
    for (int r = 0; r < runs; ++r) {
        double imported = 0, bare = 0;
        GridFigures g;
        {
            QTemporaryDir dir;
            TDMMain dm;
            DMMain = &dm;
            if (!openCopy(dm, dir.filePath(QStringLiteral("DATABASE.FDB")), goods))
                return 1;
            TFUserFrame window;
            window.TGetData.stop();
            QElapsedTimer timer;
            timer.start();
            const bool done = window.ALoadStoreExecute();
            imported = msSince(timer);
            if (r == 0)
                afterImport = peakKilobytes();
            if (!done || !sameFrame(dm, goods)) {
                std::fprintf(stderr, "the import went wrong\n");
                return 1;
            }
            if (!openGrid(dm, window, g))
                return 1;
            DMMain = nullptr;
        }
        {
            QTemporaryDir dir;
            TDMMain dm;
            DMMain = &dm;
            if (!openCopy(dm, dir.filePath(QStringLiteral("DATABASE.FDB")), goods))
                return 1;
            bare = bareImport(*dm.FIBDatabase, window_user);
            if (bare < 0 || !sameFrame(dm, goods)) {
                std::fprintf(stderr, "the bare import went wrong\n");
                return 1;
            }
            DMMain = nullptr;
        }
        std::printf("run %d: import %.0f ms, bare %.0f ms; %d shown: grid %.0f ms, bare fetch %.0f ms\n", r + 1,
                    imported, bare, g.rows, g.grid, g.fetch);
        grids << g.grid;
        fetches << g.fetch;
        gridRatios << g.grid / g.fetch;
        lastGrid = g;
        imports << imported;
        bares << bare;
        ratios << imported / bare;
    }
    std::printf("peak memory: %ld KB before, %ld KB after the first import (+%ld KB)\n", before, afterImport,
                afterImport - before);
    std::printf("raw data %.0f bytes a row; the dataset holds %.0f bytes a row (%.2f times)\n",
                lastGrid.raw / lastGrid.rows, lastGrid.bytesPerRow,
                lastGrid.bytesPerRow / (lastGrid.raw / lastGrid.rows));
    std::printf("%d goods, all goods with a filter of four conditions, %d rows: grid %.0f ms, bare fetch %.0f ms, "
                "ratio %.2f (limit 1.5)\n",
                goods, lastGrid.rows, median(grids), median(fetches), median(gridRatios));
    std::printf("%d goods imported (%d info rows, %d links, %d files): import %.0f ms, bare %.0f ms, ratio %.2f "
                "(limit 1.3)\n",
                goods, 3 * goods, goods, goods / 2, median(imports), median(bares), median(ratios));
    return 0;
}
