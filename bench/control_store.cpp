// The control store on a large working copy. A copy of LINKS links (one goods item each, over 100 topics,
// all fetched) shows every link in the window's grid; 10 000 selected rows are moved by a drop onto a topic
// (the lookups in the target, the updates, the renumbering of the target, the changed rows of the list read
// back and checked against a reopen), against a bare C-API update of the same rows (bench/support/BareInsert.h). Then LINKS fetched links land with a bare insert and are
// merged as the window merges a fetch. Prints the peak memory after the first drop; run it with 10000 and
// 100000 links to see it stay flat. The last line holds the drop, its bare update and their ratio, then the
// merge against the bare insert (medians of several runs, each on a fresh database).

#include "support/BareInsert.h"
#include "support/Measures.h"
#include "support/ShopDatabase.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "prices/manager/TopicPlacement.h"
#include "prices/control/TFControlStore.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int kTopics = 100;
constexpr int kMoved = 10000;

bool fillWorkingCopy(TDMMain &dm, int links)
{
    return fillTopics(dm, kTopics) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_BRAND (ID, NAME, POS) VALUES (1, 'Бренд', 1)")) &&
           runStatement(dm, QStringLiteral("INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) "
                                           "VALUES (1, 'STORE_STATUS_KEY', 'kPresent', 'В наличии', 1)")) &&
           runStatement(dm, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                           "INSERT INTO CONTROL_STORE (ID, BRAND_ID, CODE_SHOP, NAME, NO_VISIBLE, "
                                           "STATUS_KEY, HOW, PRICE) VALUES (:I, 1, 'S-' || :I, 'Товар номер ' || :I, "
                                           "0, 'kPresent', MOD(:I, 50), 100 + MOD(:I, 300)); "
                                           "INSERT INTO CONTROL_TOPIC_STORE (BASE_ID, TOPIC_ID, STORE_ID, POS) "
                                           "VALUES (:I, MOD(:I, %2 - 1) + 2, :I, :I); "
                                           "I = I + 1; END END")
                            .arg(links)
                            .arg(kTopics));
}

// The links of the list with their topics, positions and marks, by link; empty when the rows are not in
// position order.
QList<QString> listed(FbDataSet *rows)
{
    const int link = rows->fieldIndex(QStringLiteral("TS_ID")), topic = rows->fieldIndex(QStringLiteral("TOPIC_ID")),
              pos = rows->fieldIndex(QStringLiteral("POS")), mark = rows->fieldIndex(QStringLiteral("WAS_UPDATE"));
    std::vector<std::pair<qint64, QString>> lines;
    qint64 last = std::numeric_limits<qint64>::min();
    for (int r = 0; r < rows->recordCount(); ++r) {
        const qint64 p = rows->valueAt(r, pos).toLongLong();
        if (p < last)
            return {};
        last = p;
        lines.emplace_back(rows->valueAt(r, link).toLongLong(), QStringLiteral("%1|%2|%3").arg(
                               rows->valueAt(r, topic).toString(), QString::number(p), rows->valueAt(r, mark).toString()));
    }
    std::sort(lines.begin(), lines.end());
    QList<QString> out;
    for (const auto &[id, line] : lines)
        out << QString::number(id) + QLatin1Char('|') + line;
    return out;
}

// The same change of the moved links as the drop's, with one bare prepared update.
double bareUpdate(FbDatabase &db, const QList<qint64> &ids, int topic)
{
    QElapsedTimer timer;
    timer.start();
    BareInsert update(db, "UPDATE CONTROL_TOPIC_STORE SET WAS_UPDATE = 1, TOPIC_ID = ?, POS = ? WHERE ID = ?", 3);
    for (int i = 0; i < ids.size(); ++i) {
        if (!update.set(0, ISC_LONG(topic)) || !update.set(1, ISC_LONG(i + 1)) || !update.set(2, ISC_LONG(ids[i])) ||
            !update.execute()) {
            update.printError();
            return -1;
        }
    }
    return update.commit() ? msSince(timer) : -1;
}

double bareInsertLanding(FbDatabase &db, int first, int links)
{
    QElapsedTimer timer;
    timer.start();
    {
        BareInsert insert(db, "INSERT INTO PART_CONTROL_TOPIC_STORE (ID, TOPIC_ID, STORE_ID, POS) VALUES (?, ?, ?, ?)",
                          4);
        for (int i = first + 1; i <= first + links; ++i) {
            if (!insert.set(0, ISC_LONG(i)) || !insert.set(1, ISC_LONG(i % (kTopics - 1) + 2)) ||
                !insert.set(2, ISC_LONG(i)) || !insert.set(3, ISC_LONG(i)) || !insert.execute()) {
                insert.printError();
                return -1;
            }
        }
        if (!insert.commit())
            return -1;
    }
    {
        const QByteArray name = QStringLiteral("Товар из магазина").toUtf8();
        BareInsert insert(db, "INSERT INTO PART_CONTROL_STORE (ID, NAME, NO_VISIBLE, PRICE) VALUES (?, ?, 0, ?)", 3);
        for (int i = first + 1; i <= first + links; ++i) {
            if (!insert.set(0, ISC_LONG(i)) || !insert.setText(1, name) || !insert.set(2, double(100 + i % 300)) ||
                !insert.execute()) {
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
    double drop = 0, reload = 0, bare = 0, merge = 0, insert = 0;
};

bool oneRun(int links, Figures &f, long *peakAfterDrop)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DATABASE.FDB"));
    TDMMain dm;
    if (!openShopDatabase(dm, file) || !fillWorkingCopy(dm, links)) {
        std::fprintf(stderr, "the working copy cannot be made\n");
        return false;
    }
    const int moved = qMin(kMoved, links / 2);
    {
        TFControlStore window;
        window.resize(1200, 800);
        window.show();
        window.TGetData.stop();
        for (FbDataSet *lookup : {window.FDSProvider, window.FDSBrand, window.FDSKeyValueStatusKey,
                                  window.FDSKeyValueKindKey, window.FDSKeyValueStateKey, window.FDSCurrency})
            lookup->open();
        window.FDSTopic->open();
        bool filling = false;
        auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("TVTopic"));
        FillTreeFromTable(*dm.QSelect, QStringLiteral("CUT_TOPIC"), tree, TopicTree, filling);
        window.findChild<DBComboBox *>(QStringLiteral("DBCBTopicType"))->setCurrentIndex(2);
        window.DBCBTopicTypeChange();
        QApplication::processEvents();
        DBGrid *grid = window.findChild<DBGrid *>(QStringLiteral("DBStore"));
        FbDataSet *rows = window.FDSStore;
        if (rows->recordCount() != links) {
            std::fprintf(stderr, "the grid shows %d links\n", rows->recordCount());
            return false;
        }
        // Every other row of the first 2 * moved, none of them in topic 1's target already.
        QList<qint64> ids;
        const int link = rows->fieldIndex(QStringLiteral("TS_ID"));
        for (int r = 0; r < 2 * moved; r += 2) {
            grid->setSelected(rows->bookmarkAt(r), true);
            ids << rows->valueAt(r, link).toLongLong();
        }
        QElapsedTimer timer;
        timer.start();
        // As the tree takes it: the drop, then its topic made current.
        window.TVTopicDragDrop(1, false);
        const bool dropped = rows->isActive() && rows->recordCount() == links;
        f.drop = msSince(timer);
        if (peakAfterDrop)
            *peakAfterDrop = peakKilobytes();
        if (!dropped || TreeNodeId(tree->currentItem()) != 1 || dm.SingleValue(QStringLiteral("SELECT COUNT(*) FROM CONTROL_TOPIC_STORE WHERE TOPIC_ID = 1"))
                                .toInt() != moved) {
            std::fprintf(stderr, "the drop went wrong\n");
            return false;
        }
        // The drop reads back only the rows it changed; the list must be what a reopen shows, which is timed
        // alone for comparison.
        const QList<QString> shown = listed(rows);
        timer.restart();
        window.placement()->reload();
        f.reload = msSince(timer);
        if (shown.isEmpty() || shown != listed(rows)) {
            std::fprintf(stderr, "the list after the drop is not the list reopened\n");
            return false;
        }
        rows->close();
        // The bare update of the same links, moved back to where they were not.
        f.bare = bareUpdate(*dm.FIBDatabase, ids, 2);
        if (f.bare < 0)
            return false;
    }
    // Half the fetched links are new, half the copy has already (their goods rows are replaced).
    f.insert = bareInsertLanding(*dm.FIBDatabase, links / 2, links);
    if (f.insert < 0)
        return false;
    QElapsedTimer timer;
    timer.start();
    const bool merged = TFControlStore::MergeFetched();
    f.merge = msSince(timer);
    if (!merged || dm.SingleValue(QStringLiteral("SELECT COUNT(*) FROM CONTROL_TOPIC_STORE")).toInt() !=
                       links + links / 2) {
        std::fprintf(stderr, "the merge went wrong\n");
        return false;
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

    const long before = peakKilobytes();
    long afterDrop = 0;
    QList<double> drops, bares, ratios, merges, inserts, mergeRatios;
    for (int r = 0; r < runs; ++r) {
        Figures f;
        if (!oneRun(links, f, r == 0 ? &afterDrop : nullptr))
            return 1;
        std::printf("run %d: drop %.0f ms (a full reopen of the list alone: %.0f ms), bare update %.0f ms; merge %.0f ms, "
                    "bare insert %.0f ms\n",
                    r + 1, f.drop, f.reload, f.bare, f.merge, f.insert);
        drops << f.drop;
        bares << f.bare;
        ratios << f.drop / f.bare;
        merges << f.merge;
        inserts << f.insert;
        mergeRatios << f.merge / f.insert;
    }
    std::printf("peak memory: %ld KB before, %ld KB after the first drop (+%ld KB)\n", before, afterDrop,
                afterDrop - before);
    std::printf("%d of %d links dropped: drop %.0f ms, bare update %.0f ms, ratio %.2f (the list shown "
                "again included); %d links merged: merge %.0f ms, bare insert %.0f ms, ratio %.2f\n",
                qMin(kMoved, links / 2), links, median(drops), median(bares), median(ratios), links,
                median(merges), median(inserts), median(mergeRatios));
    return 0;
}
