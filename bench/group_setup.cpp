// The user frame's group setup over many goods rows. A frame of GOODS goods in one topic is shown in the
// window's goods list (topic mode 2), every row selected, and the group setup writes a brand, a kind, a
// creation date and one info value into each (ApplyGroupSetupToRow: the row edited and posted through the
// goods dataset, the value added unless the goods has it), all in one transaction. It is measured against
// the bare Firebird C API (bench/support/BareInsert.h): a prepared update of the same rows with every column
// the goods dataset posts, then a prepared insert of the same info rows. Also printed: the heap's growth
// over the accept at 10 000 and at GOODS rows. Medians of three runs on fresh databases; the last line holds
// the accept, the bare statements and their ratio.

#include "support/BareInsert.h"
#include "support/Measures.h"
#include "support/ShopDatabase.h"

#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/dialogs/TFUserFrameGroupSetup.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBDateTimeEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// Makes one topic, two brands, two kinds, one info with one value, and the goods with ids 1 to
// GOODS. The goods all start with brand 1 and kind kDefault, so the setup's brand 2 and kNew
// change each of them. One block loops inside the database, which spares a round trip per row; the
// chain stops at the first statement that fails.
bool fillFrame(TDMMain &dm, int goods)
{
    return runStatement(
               dm, QStringLiteral("INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) "
                                  "VALUES (1, 'Магазин', 0, 0, 1, 0, 'kGoods')")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_BRAND (ID, NAME, POS) VALUES (1, 'Бренд', 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_BRAND (ID, NAME, POS) VALUES (2, 'Другой', 2)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) "
                                           "VALUES (1, 'STORE_KIND_KEY', 'kDefault', 'Обычный', 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) "
                                           "VALUES (2, 'STORE_KIND_KEY', 'kNew', 'Новинка', 2)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_INFO (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER) "
                                           "VALUES (1, 'Страна', 0, 0, 1, 0)")) &&
           runStatement(
               dm, QStringLiteral(
                       "INSERT INTO U_INFO_VALUE (ID, USER_ID, INFO_ID, NAME, POS) VALUES (1, 1, 1, 'Китай', 1)")) &&
           runStatement(
               dm, QStringLiteral(
                       "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                       "INSERT INTO U_STORE (ID, USER_ID, BRAND_ID, CODE_SHOP, CODE_PROV, NAME, MEAS, NO_VISIBLE, "
                       "STATUS_KEY, KIND_KEY, STATE_KEY, TEMPL_KEY, CREATE_TIME, UPDATE_TIME, WAS_UPDATE) VALUES "
                       "(:I, 1, 1, 'S-' || :I, 'P-' || :I, 'Товар номер ' || :I, 'шт.', 0, 'kPresent', 'kDefault', "
                       "'kDefault', 'kDefault', '2024-03-05 13:05:00', '2024-03-05 13:05:00', 0); "
                       "INSERT INTO U_TOPIC_STORE (ID, USER_ID, TOPIC_ID, STORE_ID, POS) VALUES (:I, 1, 1, :I, :I); "
                       "I = I + 1; END END")
                       .arg(goods));
}

// Every column the goods dataset's update writes, in its order, with the row's ID last.
const char *const kFullUpdate =
    "UPDATE U_STORE SET WAS_UPDATE = 1, USER_ID = ?, BASE_ID = ?, BRAND_ID = ?, CODE_SHOP = ?, CODE_PROV = ?, "
    "CODE_MADE = ?, MEAS = ?, NAME = ?, INTRO = ?, DESCR = ?, REVIEW = ?, KIND_KEY = ?, STATE_KEY = ?, CLANN = ?, "
    "RELATE_ID = ?, SEO_PSU = ?, SEO_TITLE = ?, SEO_DESCR = ?, SEO_KEYWORDS = ?, SEO_LINK = ?, SEO_ALT = ?, "
    "TEMPL_KEY = ?, CREATE_TIME = ?, UPDATE_TIME = ?, OPTION_CODE = ? WHERE ID = ?";

// One goods row in the form the C API takes, UTF-8 bytes and Firebird timestamps, so that no
// conversion is left for the timed part.
struct Row
{
    ISC_LONG id, brand;
    QByteArray shop, prov, name, meas, kind, state, templ;
    ISC_TIMESTAMP created, updated;
};

// Converts through struct tm, which counts years from 1900 and months from 0: 5 March 2024 goes in
// as year 124, month 2, day 5. Fractions of a second are dropped.
ISC_TIMESTAMP stampOf(const QDateTime &when)
{
    ISC_TIMESTAMP t{};
    // The empty braces zero the fields that are not set below.
    struct tm tm
    {
    };
    tm.tm_year = when.date().year() - 1900;
    tm.tm_mon = when.date().month() - 1;
    tm.tm_mday = when.date().day();
    tm.tm_hour = when.time().hour();
    tm.tm_min = when.time().minute();
    tm.tm_sec = when.time().second();
    isc_encode_timestamp(&tm, &t);
    return t;
}

// Reads the goods back into memory in ID order. It is called after the group setup, so the brand,
// kind and creation date are already the new ones and the bare update writes what the dataset
// wrote.
std::vector<Row> readRows(TDMMain &dm)
{
    std::vector<Row> rows;
    FbQuery &q = *dm.QSelect;
    q.setSql(QStringLiteral("SELECT ID, BRAND_ID, CODE_SHOP, CODE_PROV, NAME, MEAS, KIND_KEY, STATE_KEY, TEMPL_KEY, "
                            "CREATE_TIME FROM U_STORE ORDER BY ID"));
    if (!q.exec())
        return rows;
    // Taken once, so the rows share one update time and the clock is not asked for each of them.
    const ISC_TIMESTAMP now = stampOf(QDateTime::currentDateTime());
    for (; !q.eof(); q.next()) {
        Row r;
        r.id = q.value(0).toInt();
        r.brand = q.value(1).toInt();
        r.shop = q.value(2).toString().toUtf8();
        r.prov = q.value(3).toString().toUtf8();
        r.name = q.value(4).toString().toUtf8();
        r.meas = q.value(5).toString().toUtf8();
        r.kind = q.value(6).toString().toUtf8();
        r.state = q.value(7).toString().toUtf8();
        r.templ = q.value(8).toString().toUtf8();
        r.created = stampOf(q.value(9).toDateTime());
        r.updated = now;
        rows.push_back(r);
    }
    q.close();
    return rows;
}

// The same rows written with the same values, then their info rows, each in one transaction.
double bareUpdateAndInsert(FbDatabase &db, const std::vector<Row> &rows)
{
    QElapsedTimer timer;
    timer.start();
    {
        // The 26 parameters are 25 columns and the ID. WAS_UPDATE is a constant in the statement
        // and takes no number, so parameter 0 is USER_ID and 25 is the ID in the WHERE clause.
        BareInsert u(db, kFullUpdate, 26);
        for (const Row &r : rows) {
            const bool ok = u.set(0, ISC_LONG(1)) && u.set(2, r.brand) && u.setText(3, r.shop) &&
                            u.setText(4, r.prov) && u.setText(5, QByteArray()) && u.setText(6, r.meas) &&
                            u.setText(7, r.name) && u.setText(11, r.kind) && u.setText(12, r.state) &&
                            u.setText(15, QByteArray()) && u.setText(16, QByteArray()) && u.setText(17, QByteArray()) &&
                            u.setText(18, QByteArray()) && u.setText(19, QByteArray()) && u.setText(20, QByteArray()) &&
                            u.setText(21, r.templ) && u.set(22, r.created) && u.set(23, r.updated) &&
                            u.setText(24, QByteArray()) && u.set(25, r.id);
            // BASE_ID, INTRO, DESCR, REVIEW, CLANN and RELATE_ID are written as null, unlike the
            // texts above, which are written empty. A column added to the statement shifts these
            // numbers and those above.
            for (int nulled : {1, 8, 9, 10, 13, 14})
                u.setNull(nulled);
            if (!ok || !u.execute()) {
                u.printError();
                return -1;
            }
        }
        // The updates are committed, and their statement is gone at the end of the block, before
        // the info rows are begun.
        if (!u.commit())
            return -1;
    }
    // Info 1 with value 1 is the pair the group setup is told to add, so both sides write the same
    // info rows.
    BareInsert ins(db, "INSERT INTO U_STORE_INFO (USER_ID, STORE_ID, INFO_ID, VALUE_ID) VALUES (?, ?, ?, ?)", 4);
    for (const Row &r : rows) {
        if (!ins.set(0, ISC_LONG(1)) || !ins.set(1, r.id) || !ins.set(2, ISC_LONG(1)) || !ins.set(3, ISC_LONG(1)) ||
            !ins.execute()) {
            ins.printError();
            return -1;
        }
    }
    // The clock is read after the commit, which therefore counts. A failed commit gives -1 like
    // the other failures.
    return ins.commit() ? msSince(timer) : -1;
}

// Finds a control or dataset by its object name. The result is null when no child has that name
// and type, and the callers use it at once, so the names here have to follow those in the window.
template<typename T> T *part(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

// The results of one run: two times in milliseconds, and the heap's growth in units of 1048576
// bytes, which can be negative.
struct Figures
{
    double accept = 0, bare = 0, heapMb = 0;
};

// Makes a new database, runs the group setup through the window, checks the stored rows, then
// times the bare statements on the same database. False means that the figures must not be used.
bool oneRun(int goods, Figures &f)
{
    // Declared before the data module, so it is destroyed after it, and the folder is removed only
    // once the module is gone.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DATABASE.FDB"));
    TDMMain dm;
    // Set before the window is made. The global points at a local of this function, so it is valid
    // only while the function runs.
    DMMain = &dm;
    if (dm.CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                              ProgramPaths::programFolder() + QStringLiteral("Install.sql")) != TDMMain::Created ||
        !dm.ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8")) ||
        !fillFrame(dm, goods)) {
        std::fprintf(stderr, "the frame cannot be made\n");
        return false;
    }
    // A wrong result is noted here instead of returning at once, so the window is still closed and
    // deleted in the usual way.
    bool good = true;
    {
        auto *window = new TFUserFrame;
        window->resize(1200, 800);
        window->show();
        // The window's own first load checks the frame out from the server; here its rows stand as they are.
        window->TGetData.stop();
        // With the first load stopped, the datasets behind the tree, the combo boxes and the info
        // values are opened by hand.
        for (const char *name :
             {"FDSTopic", "FDSBrand", "FDSProvider", "FDSKeyValueStatusKey", "FDSKeyValueKindKey",
              "FDSKeyValueStateKey", "FDSKeyValueTemplKey", "FDSCurrency", "FDSValueName", "FDSInfoValueList"})
            part<FbDataSet>(window, name)->open();
        part<DBComboBox>(window, "DBCBTopicType")->setCurrentIndex(2);
        // The handler is called outright, so the list has taken on topic mode 2 before its rows
        // are counted.
        window->DBCBTopicTypeChange();
        // The setup works on the selected rows of this list, so a list that does not show all the
        // goods would measure less work than the bare statements do.
        if (window->FDSStore->recordCount() != goods) {
            std::fprintf(stderr, "the list shows %d rows\n", window->FDSStore->recordCount());
            return false;
        }
        window->AStoreGroupSetup->trigger();
        TFUserFrameGroupSetup *setup = FUserFrameGroupSetup;
        // Chooses by the stored key and not by the text shown. A key missing from the list gives
        // the index -1; the count after the accept is there to show that a choice did not reach
        // the rows.
        const auto choose = [setup](const char *name, const QString &key) {
            auto *c = part<DBComboBox>(setup, name);
            c->setCurrentIndex(int(c->keyItems().indexOf(key)));
        };
        // These values differ from the ones the goods were made with, so rows left untouched
        // cannot pass the check below.
        choose("DBCBBrandID", QStringLiteral("2"));
        choose("DBCBKindKey", QStringLiteral("kNew"));
        choose("DBCBDateType", QStringLiteral("CREATE_TIME"));
        part<DBDateTimeEdit>(setup, "DBDTDateValue")->setDateTime(QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9)));
        choose("DBCBInfo", QStringLiteral("1"));
        choose("DBCBInfoValue", QStringLiteral("1"));
        // The selection is made before the heap and the clock are read, so neither figure includes
        // it.
        part<DBGrid>(window, "DBStore")->selectAllRows();
        const size_t heap = heapInUse();
        QElapsedTimer timer;
        timer.start();
        setup->BAcceptClick();
        f.accept = msSince(timer);
        // Both sizes become doubles before the subtraction. They are unsigned, and a heap that had
        // shrunk would otherwise wrap round to a huge number.
        f.heapMb = (double(heapInUse()) - double(heap)) / 1048576.0;
        // A row counts only if it has the brand, the kind, the update mark, the date and the info
        // value together. With 100000 goods, one row lacking just its info value gives 99999 and
        // fails the run.
        const QString changed = dm.SingleValue(QStringLiteral(
            "SELECT COUNT(*) FROM U_STORE S WHERE S.BRAND_ID = 2 AND S.KIND_KEY = 'kNew' AND S.WAS_UPDATE = 1 AND "
            "S.CREATE_TIME = '2025-05-06 07:08:09' AND EXISTS (SELECT 1 FROM U_STORE_INFO I WHERE I.STORE_ID = S.ID "
            "AND I.VALUE_ID = 1)"));
        if (changed.toInt() != goods) {
            std::fprintf(stderr, "the group setup changed %s rows\n", qPrintable(changed));
            good = false;
        }
        window->AStoreGroupSetup->trigger();
        // The list is closed and the window deleted before the bare statements, so they run
        // without a grid or dataset on the same rows.
        window->FDSStore->close();
        delete window;
        // The bare statements write the same rows again, and the same info rows anew.
        runStatement(dm, QStringLiteral("DELETE FROM U_STORE_INFO"));
        // The rows are read as an argument, so that is finished before the function starts its
        // timer.
        f.bare = bareUpdateAndInsert(*dm.FIBDatabase, readRows(dm));
    }
    // The module is destroyed on return, so the global must not go on pointing at it.
    DMMain = nullptr;
    // The bare time is -1 when a statement or a commit failed, which makes the run fail too.
    return good && f.bare > 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A platform already set from outside is kept, so the window can also be watched on a real
    // display. This must come before the application object, which reads the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int goods = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = 3;
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/"));
    // A message box in the measured runs is a fault: it ends the run instead of waiting for a person.
    ModalLayer::setAnswering(true);

    // The run at 10000 rows gives the heap growth that the growth at GOODS rows is printed
    // against. It is left out of the medians.
    Figures small;
    if (!oneRun(10000, small))
        return 1;
    std::printf("10000 rows: group setup %.0f ms (heap %+.1f MB), bare update and insert %.0f ms\n", small.accept,
                small.heapMb, small.bare);
    // Read after the small run, so the growth printed at the end is what the runs at GOODS rows
    // add to a peak that already holds the start-up and 10000 rows.
    const long before = peakKilobytes();
    QList<double> accepts, bares, ratios, heaps;
    for (int r = 0; r < runs; ++r) {
        Figures f;
        if (!oneRun(goods, f))
            return 1;
        std::printf("run %d: group setup %.0f ms (heap %+.1f MB), bare update and insert %.0f ms\n", r + 1, f.accept,
                    f.heapMb, f.bare);
        accepts << f.accept;
        bares << f.bare;
        // Each run is compared with the bare statements on its own database, and the median is
        // taken over these ratios.
        ratios << f.accept / f.bare;
        heaps << f.heapMb;
    }
    std::printf("peak memory: %ld KB before, %ld KB after (+%ld KB); heap growth %+.1f MB at 10000 rows, %+.1f MB "
                "at %d\n",
                before, peakKilobytes(), peakKilobytes() - before, small.heapMb, median(heaps), goods);
    std::printf("%d rows: group setup of a brand, a kind, a date and an info value %.0f ms, bare update and insert "
                "%.0f ms, ratio %.2f\n",
                goods, median(accepts), median(bares), median(ratios));
    return 0;
}
