// The user frame's fast view while the user walks through the goods. A frame of GOODS goods (four info rows,
// two files and one set row each) is shown in the window's goods list (topic mode 2); the current row moves
// to MOVES rows spread over the list, and each move reopens the fast view's three detail lists (files, info
// values, sets) with what follows them (the picture preview, the topic mark). It is measured against the
// bare Firebird C API (bench/support/BareFetch.h): the same three selects prepared once and run for the same
// goods, each fetched whole. Also printed: the three lists reopened alone. Medians of the moves; the last line
// holds the median move, the bare fetch and their ratio.

#include "support/BareFetch.h"
#include "support/Measures.h"
#include "support/ShopDatabase.h"

#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/TFUserFrameFastView.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool fillFrame(TDMMain &dm, int goods)
{
    QStringList sql = {
        "INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) VALUES "
        "(1, 'Магазин', 0, 0, 1, 0, 'kGoods')",
        "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (1, 'FILES_STORE', 'kPicture', "
        "'Картинка', 1)",
        "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (2, 'FILES_STORE', 'kDefault', "
        "'Файл', 2)",
        "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (3, 'STORE_SET_KIND_KEY', "
        "'kDefault', "
        "'С этим покупают', 1)",
    };
    for (int i = 1; i <= 4; ++i) {
        sql << QStringLiteral("INSERT INTO CUT_INFO (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, TYPE_KEY) VALUES "
                              "(%1, 'Поле %1', 0, 0, %1, 0, '%2')")
                   .arg(i)
                   .arg(i % 2 ? QStringLiteral("kSet") : QStringLiteral("kDecimal"));
        sql << QStringLiteral(
                   "INSERT INTO U_INFO_VALUE (ID, USER_ID, INFO_ID, NAME, POS) VALUES (%1, 1, %1, 'Значение %1', %1)")
                   .arg(i);
    }
    for (const QString &s : sql) {
        if (!runStatement(dm, s))
            return false;
    }
    // Marking is off for the load: the rows come as a check-out brings them.
    return runStatement(
        dm,
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE X INTEGER; BEGIN "
            "X = RDB$SET_CONTEXT('USER_SESSION', 'U_MARK_OFF', '1'); WHILE (I <= %1) DO BEGIN "
            "INSERT INTO U_STORE (ID, USER_ID, BASE_ID, CODE_SHOP, NAME, DESCR, KIND_KEY, CREATE_TIME, "
            "WAS_UPDATE) VALUES (:I, 1, :I, 'S-' || :I, 'Товар номер ' || :I, '<p>Описание ' || :I || "
            "'</p>', 'kDefault', '2024-03-05 13:05:00', 0); "
            "INSERT INTO U_TOPIC_STORE (ID, USER_ID, TOPIC_ID, STORE_ID, POS) VALUES (:I, 1, 1, :I, :I); "
            "INSERT INTO U_STORE_INFO (ID, USER_ID, STORE_ID, INFO_ID, VALUE_ID) VALUES (4 * :I - 3, 1, :I, 1, 1); "
            "INSERT INTO U_STORE_INFO (ID, USER_ID, STORE_ID, INFO_ID, VALUE_DEC) VALUES (4 * :I - 2, 1, :I, 2, 2.5); "
            "INSERT INTO U_STORE_INFO (ID, USER_ID, STORE_ID, INFO_ID, VALUE_ID) VALUES (4 * :I - 1, 1, :I, 3, 3); "
            "INSERT INTO U_STORE_INFO (ID, USER_ID, STORE_ID, INFO_ID, VALUE_DEC) VALUES (4 * :I, 1, :I, 4, :I); "
            "INSERT INTO U_FILES_STORE (ID, BASE_ID, USER_ID, ELEM_ID, KIND_KEY, FILE_NAME, UPLOAD_TIME, "
            "REAL_NAME, POS) VALUES (2 * :I - 1, 2 * :I - 1, 1, :I, 'kPicture', 'u_files_store_1_' || :I || "
            "'.jpg', '2024-03-05 13:06:00', 'picture.jpg', 1); "
            "INSERT INTO U_FILES_STORE (ID, BASE_ID, USER_ID, ELEM_ID, KIND_KEY, FILE_NAME, UPLOAD_TIME, "
            "REAL_NAME, POS) VALUES (2 * :I, 2 * :I, 1, :I, 'kDefault', 'u_files_store_2_' || :I || '.pdf', "
            "'2024-03-05 13:06:00', 'manual.pdf', 2); "
            "INSERT INTO U_STORE_SET (ID, USER_ID, STORE_ID, KIND_KEY, ELEM_ID, COMMENT, POS) VALUES "
            "(:I, 1, :I, 'kDefault', MOD(:I, %1) + 1, 'Вместе дешевле', 1); "
            "I = I + 1; END END")
            .arg(goods));
}

// The three selects of the fast view, as its lists read them, the goods' id their parameter.
const char *const kBareSelects[] = {
    "SELECT F.ID, F.BASE_ID, F.ELEM_ID, F.KIND_KEY, F.FILE_NAME, F.FILE_SIZE, F.UPLOAD_OK, F.UPLOAD_TIME, "
    "F.REAL_NAME, KV.VALUE_TXT AS KIND_NAME FROM U_FILES_STORE F JOIN CUT_KEY_VALUE KV ON KV.KEY_SET_CODE = "
    "'FILES_STORE' AND KV.KEY_NAME = F.KIND_KEY WHERE F.ELEM_ID = ? ORDER BY F.POS, F.ID",
    "SELECT SI.ID, LPAD('', I.TLEVEL*2, '       ')||I.NAME AS NAME, CASE WHEN COALESCE(SI.VALUE_ID, 0) <> 0 "
    "THEN IV.NAME END AS VALUE_TXT, SI.VALUE_DEC FROM U_STORE_INFO SI JOIN CUT_INFO I ON I.ID = SI.INFO_ID LEFT "
    "JOIN U_INFO_VALUE IV ON IV.ID = SI.VALUE_ID WHERE SI.STORE_ID = ? ORDER BY I.ABSINDEX, SI.ID",
    "SELECT SS.ID, SS.KIND_KEY, SS.ELEM_ID, SS.PARAMS, SS.COMMENT, KV.VALUE_TXT AS KIND_NAME FROM U_STORE_SET SS "
    "JOIN CUT_KEY_VALUE KV ON KV.KEY_SET_CODE = 'STORE_SET_KIND_KEY' AND KV.KEY_NAME = SS.KIND_KEY WHERE "
    "SS.STORE_ID = ? ORDER BY SS.POS, SS.ID",
};

template<typename T> T *part(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int goods = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int moves = argc > 2 ? QByteArray(argv[2]).toInt() : 400;
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/"));
    ModalLayer::setAnswering(true);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DATABASE.FDB"));
    TDMMain dm;
    DMMain = &dm;
    if (dm.CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                              ProgramPaths::programFolder() + QStringLiteral("Install.sql")) != TDMMain::Created ||
        !dm.ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8")) ||
        !fillFrame(dm, goods)) {
        std::fprintf(stderr, "the frame cannot be made\n");
        return 1;
    }
    auto *window = new TFUserFrame;
    window->resize(1200, 800);
    window->show();
    // The window's own first load checks the frame out from the server; here its rows stand as they are.
    window->TGetData.stop();
    for (const char *name :
         {"FDSTopic", "FDSBrand", "FDSProvider", "FDSKeyValueStatusKey", "FDSKeyValueKindKey", "FDSKeyValueStateKey",
          "FDSKeyValueTemplKey", "FDSCurrency", "FDSValueName", "FDSInfoValueList"})
        part<FbDataSet>(window, name)->open();
    QElapsedTimer opening;
    opening.start();
    part<DBComboBox>(window, "DBCBTopicType")->setCurrentIndex(2);
    window->DBCBTopicTypeChange();
    FbDataSet *store = window->FDSStore;
    std::printf("%d goods listed in %.0f ms\n", store->recordCount(), msSince(opening));
    if (store->recordCount() != goods)
        return 1;
    UserFrameFastView *fast = window->fastView();
    // The program opens every dataset of the window after its check-out; the details follow the goods from here.
    for (FbDataSet *d : {fast->FDSStoreFiles, fast->FDSStoreInfo, fast->FDSStoreSet})
        d->open();

    // Rows spread over the whole list, the same for both ways.
    QRandomGenerator random(36);
    QList<int> rows;
    for (int i = 0; i < moves; ++i)
        rows << int(random.bounded(goods));
    BarePreparedFetch files(*dm.FIBDatabase, kBareSelects[0]);
    BarePreparedFetch info(*dm.FIBDatabase, kBareSelects[1]);
    BarePreparedFetch sets(*dm.FIBDatabase, kBareSelects[2]);
    if (!files.ok() || !info.ok() || !sets.ok())
        return 1;
    QList<double> moveMs, bareMs, reopenMs;
    const int idField = store->fieldIndex(QStringLiteral("ID"));
    int shown = 0;
    for (int row : rows) {
        QElapsedTimer timer;
        timer.start();
        store->setCurrentRow(row);
        moveMs << msSince(timer);
        shown +=
            fast->FDSStoreFiles->recordCount() + fast->FDSStoreInfo->recordCount() + fast->FDSStoreSet->recordCount();
        const qint64 id = store->valueAt(row, idField).toLongLong();
        timer.restart();
        const int fetched = files.fetch(id) + info.fetch(id) + sets.fetch(id);
        bareMs << msSince(timer);
        // The three lists read again on their own, without the goods grid's move.
        timer.restart();
        for (FbDataSet *d : {fast->FDSStoreFiles, fast->FDSStoreInfo, fast->FDSStoreSet}) {
            d->close();
            d->open();
        }
        reopenMs << msSince(timer);
        if (fetched != 7) {
            std::fprintf(stderr, "the bare selects read %d rows for goods %lld\n", fetched, id);
            return 1;
        }
    }
    if (shown != 7 * moves) {
        std::fprintf(stderr, "the fast view showed %d rows for %d moves\n", shown, moves);
        return 1;
    }
    std::printf("the three lists reopened alone (datasets and their grids): %.3f ms\n", median(reopenMs));
    std::printf("peak memory %ld KB\n", peakKilobytes());
    std::printf("%d goods, %d moves: fast view move %.3f ms, bare fetch of its three selects %.3f ms, ratio %.2f\n",
                goods, moves, median(moveMs), median(bareMs), median(moveMs) / median(bareMs));
    store->close();
    delete window;
    DMMain = nullptr;
    return 0;
}
