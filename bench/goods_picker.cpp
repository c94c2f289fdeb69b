// The goods picker's cache on a large subtree: the stand-in server puts GOODS goods with one and a half
// placements each under a topic with 29 subtopics; the picker's fetch (PREPARE_PART_SELECT_STORE, the set
// GET_PART_SELECT_STORE into the landing tables, the merge into the cache) is timed without the time spent
// waiting for the server, against a bare C-API insert of the same rows into the cache tables of a database of
// the same schema.
// Then the grid is opened on the fullest topic with a status and a visibility filter and the picker's six
// lookups, against a bare fetch of the same select. Prints the peak memory after the fetch; run it with
// 10000 and 100000 goods to see that it stays flat. Arguments: GOODS (100000) and the number of runs (3). The last line holds the merge, the bare insert and
// their ratio (medians of several runs).

#include "GatewayFixture.h"
#include "TestSupport.h"
#include "support/BareFetch.h"
#include "support/BareInsert.h"
#include "support/Measures.h"

#include "catalogue/pickers/GoodsCache.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/ProgramPaths.h"
#include "shell/TreeRoutines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeWidgetItem>

#include <ibase.h>

#include <cstdio>

namespace {

// The topic itself comes on top of these, so the code works with 30 topics. Their ids are taken to
// be consecutive, from the top topic's id up to that id plus 29.
constexpr int kSubtopics = 29;

// Gives a Firebird timestamp a number of days after the base date, at a number of seconds after
// midnight. ISC_TIME counts ten-thousandths of a second, hence the factor: stamp(1, 41400) is
// 11:30:00 on 2 May 2024.
ISC_TIMESTAMP stamp(int days, int seconds)
{
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(60431 + days); // 2024-05-01
    ts.timestamp_time = ISC_TIME(seconds) * 10000;
    return ts;
}

// The rows the server made, inserted with one bare prepared statement per table into a fresh database made
// from the shop's schema script, where the fetch puts them in the end: the goods into SELECT_STORE, the
// placements into SELECT_TOPIC_STORE (with its indexes).
double bareInsert(int goods, int places, int firstGoods, int firstTopic)
{
    TempDatabase t;
    QFile script(ProgramPaths::programFolder() + QStringLiteral("Install.sql"));
    // The schema is committed before the timer starts, so making the tables is not part of the
    // result. Failures here and below give -1, which main tests for as a negative time.
    if (!t.ok() || !script.open(QIODevice::ReadOnly) || !t.exec(QString::fromUtf8(script.readAll())) ||
        !t.update().commit())
        return -1;
    QElapsedTimer timer;
    timer.start();
    {
        // The inner block ends this statement's life before the second one is prepared on the same
        // database.
        BareInsert insert(t.db(),
                          "INSERT INTO SELECT_STORE (ID, CODE_SHOP, CODE_PROV, CODE_MADE, NAME, BRAND_ID, "
                          "PROVIDER_ID, PRICE, PRICE_CURR_ID, STATUS_KEY, STATE_KEY, KIND_KEY, NO_VISIBLE, IN_XML, "
                          "CREATE_TIME, UPDATE_TIME) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          16);
        if (!insert.ok())
            return -1;
        for (int i = 0; i < goods; ++i) {
            // The chain stops at the first value that is refused, and the row is then not
            // executed. The values vary with i: the price runs from 100 to 349.75 and starts again
            // after 1000 goods, and goods 0, 7, 14 and so on are marked as not visible.
            const bool ok =
                insert.set(0, ISC_LONG(firstGoods + i)) && insert.setText(1, QByteArray("G-") + QByteArray::number(i)) &&
                insert.setText(2, QByteArray("PG-") + QByteArray::number(i)) &&
                insert.setText(3, QByteArray("MG-") + QByteArray::number(i)) &&
                insert.setText(4, QStringLiteral("Товар для выбора номер %1").arg(i).toUtf8()) &&
                insert.set(5, ISC_LONG(1 + i % 3)) && insert.set(6, ISC_LONG(1)) && insert.set(7, 100 + (i % 1000) / 4.0) &&
                insert.set(8, ISC_LONG(1)) && insert.setText(9, "kPresent") && insert.setText(10, "kDefault") &&
                insert.setText(11, "kDefault") && insert.set(12, short(i % 7 == 0)) && insert.set(13, short(1)) &&
                insert.set(14, stamp(0, 36000)) && insert.set(15, stamp(1, 41400));
            if (!ok || !insert.execute())
                return -1;
        }
        if (!insert.commit())
            return -1;
    }
    BareInsert insert(t.db(), "INSERT INTO SELECT_TOPIC_STORE (ID, TOPIC_ID, STORE_ID, POS) VALUES (?, ?, ?, ?)", 4);
    if (!insert.ok())
        return -1;
    for (int p = 0; p < places; ++p) {
        // Placements go round the goods: with 100000 goods, placement 100005 is the second one of
        // goods 5. Adding p / goods to the topic offset moves it on by one, so goods 5 stands in
        // the topics at offsets 5 and 6 and not twice in the same one.
        const int g = p % goods;
        if (!insert.set(0, ISC_LONG(p + 1)) || !insert.set(1, ISC_LONG(firstTopic + (g + p / goods) % (kSubtopics + 1))) ||
            !insert.set(2, ISC_LONG(firstGoods + g)) || !insert.set(3, ISC_LONG(p + 1)) || !insert.execute())
            return -1;
    }
    if (!insert.commit())
        return -1;
    // Both commits are inside the measured time, as is the preparing of both statements.
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when the application object is made, so this has to come first. The
    // offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int goods = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    // One and a half placements per goods, in whole numbers: 100000 goods give 150000, and 10001
    // give 15001.
    const int places = goods + goods / 2;
    // At least one run is made even for 0 or an argument that is not a number, so the medians at
    // the end have a value to work on.
    const int runs = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 3;
    ModalLayer::setAnswering(true);
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));

    GatewayFixture f;
    QString error;
    if (!f.start(&error)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    // The goods are made once, ahead of the runs. Later runs start the fixture again but go on
    // using the same topic and goods ids, so the server's rows have to outlast such a start.
    f.gateway->BeginTransfer(nullptr);
    f.gateway->SelectScript(QStringLiteral("sc_universal.php"));
    f.gateway->AddParam(QStringLiteral("goods"), QString::number(goods));
    f.gateway->AddParam(QStringLiteral("places"), QString::number(places));
    f.gateway->AddParam(QStringLiteral("topics"), QString::number(kSubtopics));
    const bool made = f.gateway->RunCommand(QStringLiteral("TEST_PICKER_GOODS"), 0);
    // The command answers with the id of the top topic. Text that is not a number becomes 0 and is
    // caught by the check below.
    const int topic = f.gateway->AnswerText.toInt();
    f.gateway->EndTransfer(nullptr);
    // The lowest goods id in the top topic is taken as the start of the whole block of goods. The
    // bare insert numbers its rows upwards from it.
    const QStringList firstGoodsRow = f.server.query(QStringLiteral("SELECT MIN(store_id) FROM topic_store WHERE topic_id = %1").arg(topic));
    if (!made || topic <= 0 || firstGoodsRow.isEmpty()) {
        std::fprintf(stderr, "the server's goods could not be made\n");
        return 1;
    }
    const int firstGoods = firstGoodsRow.first().toInt();
    // The tree stands in for the picker's topic tree and carries just the ids. The root is a local
    // that owns its child items, so they go when it does.
    QTreeWidgetItem root;
    root.setData(0, TreeIdRole, topic);
    for (int t = 1; t <= kSubtopics; ++t)
        (new QTreeWidgetItem(&root))->setData(0, TreeIdRole, topic + t);

    const long before = peakKilobytes();
    long after = 0;
    QList<double> merges, bares, ratios, opens, fetches, openRatios;
    int shownRows = 0;
    for (int run = 0; run < runs; ++run) {
        // The first run uses the fixture started above. Each later one starts it again, so that
        // its fetch does not find the cache the run before has filled.
        if (run > 0 && !f.start(&error)) {
            std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
            return 1;
        }
        // Both are looked up after the start and inside the loop, so no run works with a pointer
        // kept from an earlier one.
        TFServerGo *g = f.gateway.get();
        FbQuery &update = *f.dm->QUpdate;
        // The lists the grid's lookups read, as the picker's first show fetches them (not timed).
        if (!g->BeginTransfer(nullptr))
            return 1;
        // The result is kept and tested only after EndTransfer, so a failed fetch still closes its
        // transfer. The timed fetch below does the same.
        const bool lists = g->GetTables(nullptr, QStringLiteral("GET_SELECT_STORE_RELATIVE"), QString(), 0);
        g->EndTransfer(nullptr);
        if (!lists) {
            std::fprintf(stderr, "the lists could not be fetched\n");
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        if (!FillSubTree(update, &root) || !g->BeginTransfer(nullptr))
            return 1;
        // Waiting done for the lists above must not be taken off the timed fetch, so the count
        // starts again here.
        g->resetServerWait();
        g->SelectScript(QStringLiteral("sc_universal.php"));
        GoodsCache::dropSubtree(update);
        g->ClearParams();
        // The topics are sent as parameter names with empty values, 30 in all, beginning with the
        // top topic at t = 0. The parameters are cleared first so that none of an earlier command
        // go along.
        for (int t = 0; t <= kSubtopics; ++t)
            g->AddParam(QString::number(topic + t), QString());
        bool ok = g->RunCommand(QStringLiteral("PREPARE_PART_SELECT_STORE"), 0) &&
                  g->GetTables(nullptr, QStringLiteral("GET_PART_SELECT_STORE"), QString(), 0);
        // Read before EndTransfer, while the clock is read after it: whatever closing the transfer
        // takes stays in the measured time.
        const double serverMs = double(g->serverWaitMs());
        g->EndTransfer(nullptr);
        const double fetchedMs = msSince(timer) - serverMs;
        ok = ok && GoodsCache::merge(update);
        // Counted from the same start as fetchedMs, so it holds the fetch and the merge together.
        // With 900 ms at the first reading and 1200 ms here, the line below prints 900 stored and
        // 300 merged.
        const double mergeMs = msSince(timer) - serverMs;
        std::printf("  stored %.0f ms, merged %.0f ms\n", fetchedMs, mergeMs - fetchedMs);
        const QString cached = f.value(QStringLiteral("SELECT COUNT(*) FROM SELECT_STORE"));
        const QString placed = f.value(QStringLiteral("SELECT COUNT(*) FROM SELECT_TOPIC_STORE"));
        // Both counts have to match exactly. A fetch that lost rows, or a cache that held others
        // beforehand, would make the comparison with the bare insert meaningless.
        if (!ok || cached.toInt() != goods || placed.toInt() != places) {
            std::fprintf(stderr, "fetch failed: %s goods, %s placements cached\n", qPrintable(cached), qPrintable(placed));
            return 1;
        }
        // Taken in the first run only and before the grid is opened. A peak never falls, so a
        // later reading would also hold the grid and the bare insert.
        if (run == 0)
            after = peakKilobytes();

        // The grid on the fullest topic, kept to the goods of one status that show.
        const QString fullest = f.value(QStringLiteral(
            "SELECT FIRST 1 TOPIC_ID FROM SELECT_TOPIC_STORE GROUP BY TOPIC_ID ORDER BY COUNT(*) DESC"));
        GoodsCache::Filter filter;
        filter.status = QStringLiteral("kPresent");
        filter.visible = 1;
        QWidget form;
        DMMain = f.dm.get();
        FbDataSet *lookups[6];
        const char *lookupSql[6] = {
            "SELECT ID, KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = 'STORE_STATUS_KEY' ORDER BY POS",
            "SELECT ID, KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = 'STORE_STATE_KEY' ORDER BY POS",
            "SELECT ID, KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = 'STORE_KIND_KEY' ORDER BY POS",
            "SELECT ID, NAME, MULTIPLEX, DIVISION, POS FROM CUT_CURRENCY ORDER BY POS",
            "SELECT ID, NAME, POS FROM CUT_BRAND ORDER BY POS",
            "SELECT ID, NAME, POS FROM CUT_PROVIDER ORDER BY POS"};
        // The lookup lists are opened ahead of the grid's timer, so reading them does not count in
        // its opening time.
        for (int i = 0; i < 6; ++i) {
            lookups[i] = NewDataSet(&form, "FDSLookup", {.select = QString::fromLatin1(lookupSql[i])});
            lookups[i]->open();
        }
        FbDataSet *store = NewDataSet(&form, "FDSStore", {.select = GoodsCache::gridSql(true, filter)});
        // The number is an index into lookups. The first three match a key name and show its text,
        // the others match an ID and show the name: a row with BRAND_ID 2 shows the NAME of the
        // row with ID 2 in lookups[4].
        const QList<std::tuple<const char *, const char *, int, const char *, const char *>> fields = {
            {"STATUS_NAME", "STATUS_KEY", 0, "KEY_NAME", "VALUE_TXT"}, {"STATE_NAME", "STATE_KEY", 1, "KEY_NAME", "VALUE_TXT"},
            {"KIND_NAME", "KIND_KEY", 2, "KEY_NAME", "VALUE_TXT"},     {"PRICE_CURR_NAME", "PRICE_CURR_ID", 3, "ID", "NAME"},
            {"BRAND_NAME", "BRAND_ID", 4, "ID", "NAME"},               {"PROVIDER_NAME", "PROVIDER_ID", 5, "ID", "NAME"}};
        for (const auto &[name, key, lookup, lookupKey, result] : fields)
            store->addLookupField(QLatin1String(name), QLatin1String(key), lookups[lookup], QLatin1String(lookupKey),
                                  QLatin1String(result));
        DataSource *source = NewDataSource(&form, "DSStore", store);
        // The grid is a local with a parent, so it must be declared after the form. It is then
        // destroyed first and leaves its parent; the other way round the form would delete an
        // object on the stack.
        DBGrid grid(&form);
        grid.setDataSource(source);
        for (const char *column : {"CODE_SHOP", "CODE_PROV", "CODE_MADE", "BRAND_NAME", "PROVIDER_NAME", "NAME", "PRICE",
                                   "PRICE_CURR_NAME", "STATUS_NAME", "NO_VISIBLE", "UPDATE_TIME"})
            grid.addColumn(QLatin1String(column));
        form.resize(1200, 800);
        grid.resize(1200, 800);
        // Shown while the dataset is still closed, so the time below covers filling a visible grid
        // and not the window's first appearance.
        form.show();
        QElapsedTimer open;
        open.start();
        // The topic and the filter's values are set before the open, which runs the select with
        // them.
        store->setParam(QStringLiteral("ID"), fullest.toInt());
        GoodsCache::bindFilter(store, filter);
        if (!store->open())
            return 1;
        // Painting waits in the event queue, so the events are handled before the clock is read.
        QApplication::processEvents();
        const double openMs = msSince(open);
        shownRows = store->recordCount();
        int bareRows = 0;
        // The same select with its two values written in.
        QByteArray bareSql = GoodsCache::gridSql(true, filter).toUtf8();
        bareSql.replace(":ID", fullest.toUtf8()).replace(":STATUS_KEY", "'kPresent'");
        const double fetchMs = BareFetch(*f.dm->FIBDatabase, bareSql.constData(), bareRows);
        // A different number of rows would mean that the grid and the bare fetch did not read the
        // same thing, and their ratio would say nothing.
        if (fetchMs < 0 || bareRows != shownRows) {
            std::fprintf(stderr, "bare fetch failed (%d rows, the grid %d)\n", bareRows, shownRows);
            return 1;
        }
        const double bareMs = bareInsert(goods, places, firstGoods, topic);
        if (bareMs < 0) {
            std::fprintf(stderr, "bare insert failed\n");
            return 1;
        }
        std::printf("run %d: fetch and merge %.0f ms (server %.0f ms), bare insert %.0f ms; grid of %d rows %.1f ms, "
                    "bare fetch %.1f ms\n",
                    run + 1, mergeMs, serverMs, bareMs, shownRows, openMs, fetchMs);
        merges << mergeMs;
        bares << bareMs;
        // The ratio is formed within each run and the median taken over the ratios, so the printed
        // one can differ slightly from the quotient of the two printed medians.
        ratios << mergeMs / bareMs;
        opens << openMs;
        fetches << fetchMs;
        openRatios << openMs / fetchMs;
        store->close();
    }
    std::printf("goods: %d, placements: %d, in %d topics\n", goods, places, kSubtopics + 1);
    std::printf("peak memory: %ld kB before the fetch, %ld kB after it\n", before, after);
    std::printf("grid open %.1f ms, bare fetch %.1f ms, ratio %.2f (%d rows)\n", median(opens), median(fetches),
                median(openRatios), shownRows);
    std::printf("merge %.0f ms, bare insert %.0f ms, ratio %.2f\n", median(merges), median(bares), median(ratios));
    return 0;
}
