// The control store in the program against the stand-in server: the fetch and its merge, drops as a table
// of cases, removal and positions, the save read back on the server with a refused step, another user's
// lock and a second client's fetch, a working copy left by an earlier run, the filter and the service page.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"
#include "TopicGoodsFixture.h"

#include "app/TFMain.h"
#include "catalogue/filters/TFrameLocalFilter.h"
#include "exchange/TFLogView.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridRowDrag.h"
#include "platform/ui/ModalLayer.h"
#include "prices/manager/TopicPlacement.h"
#include "prices/control/TFControlStore.h"
#include "shell/TDMMain.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFrameLocalFilter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <limits>

using namespace ModalLayer;

namespace {

// Null when the window is not open or has no child of that type and name. The tests use the result
// directly, so they count on openWindow having succeeded.
template<typename T> T *part(const char *name)
{
    return FControlStore ? FControlStore->findChild<T *>(QLatin1String(name)) : nullptr;
}

QAction *action(const char *name)
{
    return part<QAction>(name);
}

QTreeWidget *tree()
{
    return part<QTreeWidget>("TVTopic");
}

DBGrid *grid()
{
    return part<DBGrid>("DBStore");
}

FbDataSet *store()
{
    return FControlStore->FDSStore;
}

// Null when the tree has no such topic, which topicActions uses to see that a deleted topic is
// gone.
QTreeWidgetItem *node(qint64 id)
{
    return topicgoods::node(tree(), id);
}

using topicgoods::local;
using topicgoods::one;
using topicgoods::sentCommands;

bool localExec(const QString &sql)
{
    // The semicolon is added here, so callers pass a single statement without one.
    return testsupport::programExec(sql + QLatin1Char(';'));
}

// Brings the program up to an open control store with its first load done, and returns false at
// the first step that fails. The order matters: the server's rows are changed before the program
// starts, so the first load sees them. The local rows go in once the program has its database but
// before the window opens, so the window meets them as an earlier run's leftovers.
bool openWindow(ProgramFixture &f, ShopServer &server, const QStringList &serverSetup = {},
                const QStringList &localSetup = {})
{
    if (!server.start())
        return false;
    for (const QString &sql : serverSetup) {
        if (server.query(sql) == QStringList{QStringLiteral("<query failed>")})
            return false;
    }
    f.withSystemTalk = false;
    if (!f.startOnServer(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword(),
                         QStringLiteral("Placement")))
        return false;
    for (const QString &sql : localSetup) {
        if (!localExec(sql))
            return false;
    }
    QAction *open = f.main()->action(QStringLiteral("AControlStore"));
    // A disabled action ignores its trigger, so that case is reported here instead of showing up
    // later as a missing window.
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FControlStore)
        return false;
    QSignalSpy loaded(FControlStore, &TFControlStore::firstLoadDone);
    return (loaded.count() > 0 || loaded.wait(30000)) && tree()->topLevelItemCount() > 0;
}

void selectTopic(qint64 id)
{
    tree()->expandAll();
    tree()->setCurrentItem(node(id));
}

// Refreshes the topic together with its subtopics. Callers read the grid right afterwards, so the
// merge is finished when the trigger returns. With unsent links in that subtree a question comes
// up, and its answer must be queued before.
void fetch(qint64 topic)
{
    selectTopic(topic);
    action("AStoreRefresh")->trigger();
}

// Gives the first row with these goods, or -1. In the list of all goods the same goods can stand
// in several rows, one for each link.
int rowOf(qint64 goods)
{
    FbDataSet *d = store();
    for (int r = 0; r < d->recordCount(); ++r) {
        if (d->valueAt(r, d->fieldIndex(QStringLiteral("ID"))).toLongLong() == goods)
            return r;
    }
    return -1;
}

// Replaces the earlier selection. The goods must be listed in the grid, and the order of the
// argument does not matter: a drop takes the rows in the grid's order.
void selectGoods(const QList<qint64> &goods)
{
    grid()->clearSelectedRows();
    for (qint64 id : goods)
        grid()->setSelected(store()->bookmarkAt(rowOf(id)), true);
}

QStringList shownGoods()
{
    QStringList ids;
    for (int r = 0; r < store()->recordCount(); ++r)
        ids << store()->valueAt(r, store()->fieldIndex(QStringLiteral("ID"))).toString();
    return ids;
}

bool dragOver(qint64 topic, Qt::KeyboardModifiers modifiers, const QMimeData *data)
{
    return topicgoods::dragOver(tree(), topic, modifiers, data);
}

// Drags the selected grid rows onto the topic. Without a modifier the links are moved, with Ctrl
// they are copied. Afterwards the target is the current topic, so a test that goes on with the
// source must select it again.
bool dropOn(qint64 topic, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return topicgoods::dropOn(tree(), grid(), topic, modifiers);
}

// The links of a topic as "goods:position:was_update:will_delete:new" in their order.
QString linksOfTopic(qint64 topic)
{
    // A link without BASE_ID is one the server does not know yet, hence 'new'. The rows come with
    // "|" between the cells: "8|1|0|0|new" becomes "8:1:0:0:new", and the rows are joined by
    // commas.
    return local(QStringLiteral("SELECT STORE_ID, POS, WAS_UPDATE, WILL_DELETE, IIF(BASE_ID IS NULL, 'new', 'old') "
                                "FROM CONTROL_TOPIC_STORE WHERE TOPIC_ID = %1 ORDER BY POS, ID")
                     .arg(topic))
        .join(QLatin1Char(','))
        .replace(QLatin1Char('|'), QLatin1Char(':'));
}

// The grid's links as "link:topic:position:was_update:will_delete", by link; empty when the rows are not in
// position order (as a reopen shows them).
QStringList listedLinks()
{
    FbDataSet *d = store();
    QStringList lines;
    // The lowest possible value, so that the first row passes the order check whatever its
    // position.
    qint64 last = std::numeric_limits<qint64>::min();
    for (int r = 0; r < d->recordCount(); ++r) {
        QStringList cells;
        for (const char *name : {"TS_ID", "TOPIC_ID", "POS", "WAS_UPDATE", "WILL_DELETE"})
            cells << d->valueAt(r, d->fieldIndex(QLatin1String(name))).toString();
        // A position below the previous one means the list is out of order. The empty result then
        // fails the caller's check that something was listed.
        if (cells[2].toLongLong() < last)
            return {};
        last = cells[2].toLongLong();
        lines << cells.join(QLatin1Char(':'));
    }
    // Rows of equal position may come in either order, so sorting by link number makes two
    // listings comparable. The numbers are compared as numbers: as text, link 10 would stand
    // before link 9.
    std::sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char(':'), 0, 0).toLongLong() < b.section(QLatin1Char(':'), 0, 0).toLongLong();
    });
    return lines;
}

QStringList serverLinks(const ShopServer &server, qint64 topic)
{
    // Gives "goods:position" as the server holds it, for example "9:1".
    return server.query(QStringLiteral("SELECT store_id || ':' || pos FROM topic_store WHERE topic_id = %1 "
                                       "ORDER BY pos, id")
                            .arg(topic));
}

// "Новинки" (6) holds goods 7 and 14 only.
const QStringList kTwoNew = {QStringLiteral("DELETE FROM topic_store WHERE topic_id = 6 AND store_id NOT IN (7, 14)")};

} // namespace

class TestControlStore : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void fetchReplacesItsSubtree();
    void drops_data();
    void drops();
    void removalAndPositions();
    void saveReadBackAndRefusals();
    void anotherUsersLockAndASecondClient();
    void earlierWorkingCopyIsRenumbered();
    void filterAndServicePage();
    void topicActions();
};

// Runs after each test and each row of drops, also when a check failed half-way, so no window,
// queued answer or recorded box reaches the next one.
void TestControlStore::cleanup()
{
    delete FControlStore;
    FControlStore = nullptr;
    clearAnswers();
    clearShown();
}

void TestControlStore::fetchReplacesItsSubtree()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    // The first load has already brought the brands, before any topic is fetched.
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CUT_BRAND")), QStringLiteral("3"));
    fetch(3);
    QCOMPARE(store()->recordCount(), 9);
    fetch(6);
    // The grid shows only the chosen topic, although the goods of topic 3 are still in the working
    // copy.
    QCOMPARE(shownGoods(), (QStringList{"7", "14", "21", "28", "1"}));
    // Goods 7 stands in both: one goods row, two links.
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CONTROL_STORE WHERE ID = 7")), QStringLiteral("1"));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CONTROL_TOPIC_STORE WHERE STORE_ID = 7")), QStringLiteral("2"));

    // Goods 8 moves out of topic 3 into topic 5 (not fetched): the server still has it in 3, and a fetch of 3
    // does not take that link a second time.
    selectTopic(3);
    selectGoods({8});
    QVERIFY(dropOn(5));
    // A moved link keeps its BASE_ID, which ties it to the server's link still standing in topic
    // 3. A copy would have none.
    const QString moved =
        one(QStringLiteral("SELECT BASE_ID FROM CONTROL_TOPIC_STORE WHERE STORE_ID = 8 AND TOPIC_ID = 5"));
    QVERIFY(moved != QStringLiteral("NULL") && !moved.isEmpty());
    // The server renamed goods 9 meanwhile: the fetch brings the fresh row.
    server.query(QStringLiteral("UPDATE store SET name = 'Свежий' WHERE id = 9"));
    // Forgets earlier boxes, so the next check speaks of this fetch alone.
    clearShown();
    fetch(3);
    // No question comes, since the moved link now belongs to topic 5 and the subtree of topic 3
    // has nothing unsent to lose.
    QVERIFY(shownKeys().isEmpty());
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CONTROL_TOPIC_STORE WHERE BASE_ID = %1").arg(moved)),
             QStringLiteral("1"));
    // The nine goods of the topic without goods 8.
    QCOMPARE(store()->recordCount(), 8);
    QCOMPARE(one(QStringLiteral("SELECT NAME FROM CONTROL_STORE WHERE ID = 9")), QStringLiteral("Свежий"));
    // Topic 6's links stayed.
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CONTROL_TOPIC_STORE WHERE TOPIC_ID = 6")), QStringLiteral("5"));

    // Unsent links in the subtree: the question comes first, and No sends nothing.
    selectTopic(5);
    const int before = sentCommands(QStringLiteral("PREPARE_CONTROL_STORE"));
    // The box is modal, so its answer has to wait in the queue before the action is triggered.
    pushBoxAnswer(IdNo);
    action("AStoreRefresh")->trigger();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("UpdateLose")});
    // An unchanged count of sent commands proves that No stopped the fetch before it reached the
    // server.
    QCOMPARE(sentCommands(QStringLiteral("PREPARE_CONTROL_STORE")), before);
    QCOMPARE(one(QStringLiteral("SELECT TOPIC_ID FROM CONTROL_TOPIC_STORE WHERE BASE_ID = %1").arg(moved)),
             QStringLiteral("5"));

    // Closing with unsent links asks the same; Yes empties the working copy.
    clearShown();
    pushBoxAnswer(IdNo);
    // No refuses the close itself: the window stays open with its links.
    QVERIFY(!FControlStore->close());
    QVERIFY(FControlStore->isVisible());
    pushBoxAnswer(IdYes);
    QVERIFY(FControlStore->close());
    QCOMPARE(shownKeys(), (QStringList{QStringLiteral("UpdateLose"), QStringLiteral("UpdateLose")}));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CONTROL_TOPIC_STORE")), QStringLiteral("0"));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CONTROL_STORE")), QStringLiteral("0"));
}

void TestControlStore::drops_data()
{
    QTest::addColumn<qint64>("from");
    // The order here need not be the grid's: 10, 8, 9 are dropped as 8, 9, 10.
    QTest::addColumn<QList<qint64>>("selected");
    QTest::addColumn<bool>("copy");
    // The links of topic 6 after the drop, in the form linksOfTopic gives. Dropped goods go to the
    // front, and the links behind them get new positions and the changed mark.
    QTest::addColumn<QString>("target");
    // The goods of the links still stored for the source topic. Links marked for deletion are
    // included, which is why goods 7 stays in this list after a move onto a topic that already has
    // it.
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("allGoods");
    QTest::addColumn<bool>("removedThere");

    // Topic 3 holds 1, 2, 7 ... 13; topic 6 holds 7 and 14.
    QTest::newRow("three moved onto A and B, in the grid's order")
        << qint64(3) << QList<qint64>{10, 8, 9} << false
        << "8:1:1:0:old,9:2:1:0:old,10:3:1:0:old,7:4:1:0:old,14:5:1:0:old"
        << "1,2,7,11,12,13" << false << false;
    // Topic 6 already has goods 7, so no second link appears there. The link it has takes the
    // first place, and the dragged one stays in topic 3 marked for deletion.
    QTest::newRow("moved onto a topic holding the goods")
        << qint64(3) << QList<qint64>{7} << false << "7:1:1:0:old,14:2:1:0:old"
        << "1,2,7,8,9,10,11,12,13" << false << false;
    // The target ends up the same as after the move, and no new link is made.
    QTest::newRow("copied onto a topic holding the goods")
        << qint64(3) << QList<qint64>{7} << true << "7:1:1:0:old,14:2:1:0:old"
        << "1,2,7,8,9,10,11,12,13" << false << false;
    // Goods 8 gets a link of its own at position 1. Goods 7 and 14 shift to 2 and 3, so both are
    // marked as changed, while the source keeps all nine links.
    QTest::newRow("copied: a new link first")
        << qint64(3) << QList<qint64>{8} << true << "8:1:0:0:new,7:2:1:0:old,14:3:1:0:old"
        << "1,2,7,8,9,10,11,12,13" << false << false;
    // Every link listed: the list stays open and takes the changed rows.
    QTest::newRow("all goods: three moved") << qint64(3) << QList<qint64>{10, 8, 9} << false
                                            << "8:1:1:0:old,9:2:1:0:old,10:3:1:0:old,7:4:1:0:old,14:5:1:0:old"
                                            << "1,2,7,11,12,13" << true << false;
    // The same result as for the copy in the single-topic view: the mode of the list must not
    // change what is stored.
    QTest::newRow("all goods: copied") << qint64(3) << QList<qint64>{8} << true
                                       << "8:1:0:0:new,7:2:1:0:old,14:3:1:0:old"
                                       << "1,2,7,8,9,10,11,12,13" << true << false;
    // The goods' place in the target was removed first: the moved link takes its place again, the removed one
    // stays marked, and the goods is left in a topic.
    QTest::newRow("moved onto a topic whose place of the goods was removed")
        << qint64(3) << QList<qint64>{7} << false << "7:1:1:0:old,7:2:1:1:old,14:3:1:0:old"
        << "1,2,8,9,10,11,12,13" << false << true;
}

void TestControlStore::drops()
{
    QFETCH(qint64, from);
    QFETCH(QList<qint64>, selected);
    QFETCH(bool, copy);
    QFETCH(QString, target);
    QFETCH(QString, source);
    QFETCH(bool, allGoods);
    QFETCH(bool, removedThere);
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, kTwoNew));
    // The target is fetched first, so that its links are in the working copy when the drop looks
    // for goods it already has.
    fetch(6);
    if (removedThere) {
        selectGoods({7});
        pushBoxAnswer(IdYes);
        action("AStoreDel")->trigger();
        QCOMPARE(one(QStringLiteral("SELECT WILL_DELETE FROM CONTROL_TOPIC_STORE WHERE TOPIC_ID = 6 AND STORE_ID = 7")),
                 QStringLiteral("1"));
    }
    // Fetching another subtree leaves topic 6 alone, including a deletion mark just set there.
    fetch(from);
    if (allGoods) {
        // Index 2 lists the links of all topics. The handler is then called directly, so the list
        // has changed before the goods are selected.
        part<DBComboBox>("DBCBTopicType")->setCurrentIndex(2);
        FControlStore->DBCBTopicTypeChange();
    }
    selectGoods(selected);
    // The root takes no drop.
    std::unique_ptr<QMimeData> data(GridRowDrag::mimeData(grid()));
    QVERIFY(!dragOver(1, Qt::NoModifier, data.get()));
    // Counts from here on, after the list has been opened in its final mode, so only an opening
    // caused by the drop would be seen.
    QSignalSpy reopened(store(), &FbDataSet::opened);
    QVERIFY(dropOn(6, copy ? Qt::ControlModifier : Qt::NoModifier));
    QCOMPARE(tree()->currentItem(), node(6));
    if (allGoods) {
        // The list read back only what the drop changed, and shows what a reopen shows.
        QCOMPARE(reopened.count(), 0);
        const QStringList dropped = listedLinks();
        // An empty list would mean rows out of position order, and two empty lists would compare
        // as equal below.
        QVERIFY(!dropped.isEmpty());
        // Reads the whole list anew. It comes after the listing was taken, so the partly refreshed
        // rows are compared with a full reading.
        FControlStore->placement()->reload();
        QCOMPARE(dropped, listedLinks());
    }
    // A copied link is new: its WAS_UPDATE is cleared by the save's clean-up, so only its BASE_ID counts.
    QString got = linksOfTopic(6);
    if (copy)
        got.replace(QStringLiteral(":1:0:new"), QStringLiteral(":0:0:new"));
    QCOMPARE(got, target);
    QStringList left;
    for (const QString &row : local(QStringLiteral("SELECT STORE_ID FROM CONTROL_TOPIC_STORE WHERE TOPIC_ID = %1 "
                                                   "ORDER BY STORE_ID")
                                        .arg(from)))
        left << row;
    QCOMPARE(left.join(QLatin1Char(',')), source);
    // A move onto a topic that has the goods marks the dragged link for deletion.
    if (!copy && selected == QList<qint64>{7} && !removedThere)
        QCOMPARE(one(QStringLiteral("SELECT WILL_DELETE FROM CONTROL_TOPIC_STORE WHERE TOPIC_ID = 3 AND STORE_ID = 7")),
                 QStringLiteral("1"));
}

void TestControlStore::removalAndPositions()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, kTwoNew));
    fetch(6);
    fetch(3);
    selectGoods({8});
    QVERIFY(dropOn(6, Qt::ControlModifier));
    // Topic 6: new 8, server 7 and 14. Removing 8 and 7: 7 is marked, 8 goes at once.
    selectGoods({8, 7});
    pushBoxAnswer(IdYes);
    action("AStoreDel")->trigger();
    // One question covers both goods, although one link is only marked and the other is deleted.
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureDelStore")});
    QCOMPARE(local(QStringLiteral("SELECT STORE_ID, WILL_DELETE FROM CONTROL_TOPIC_STORE WHERE TOPIC_ID = 6 ORDER BY "
                                  "STORE_ID")),
             (QStringList{"7|1", "14|0"}));
    // Goods 8 is still in topic 3, so losing its link in topic 6 must not take the goods row away.
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CONTROL_STORE WHERE ID = 8")), QStringLiteral("1"));
    // No to the question removes nothing.
    clearShown();
    selectGoods({14});
    pushBoxAnswer(IdNo);
    action("AStoreDel")->trigger();
    QCOMPARE(one(QStringLiteral("SELECT WILL_DELETE FROM CONTROL_TOPIC_STORE WHERE TOPIC_ID = 6 AND STORE_ID = 14")),
             QStringLiteral("0"));

    // Up, then another topic: the order is offered; No keeps the positions as they were.
    selectTopic(3);
    // The change mark is recorded too, so a No that restored the positions but left the links
    // marked would be caught.
    const QStringList order = local(QStringLiteral("SELECT ID, POS, WAS_UPDATE FROM CONTROL_TOPIC_STORE WHERE TOPIC_ID "
                                                   "= 3 ORDER BY ID"));
    QVERIFY(action("AStoreUp")->isEnabled());
    // Rows count from 0, so this is the third goods of the topic.
    store()->setCurrentRow(2);
    // With no row selected, the move applies to the current row.
    grid()->clearSelectedRows();
    action("AStoreUp")->trigger();
    // The new order exists only in the list so far. The database gets it when the topic is left
    // and the question is answered with Yes.
    QVERIFY(FControlStore->placement()->positionsChanged());
    clearShown();
    // Leaving the topic brings up the question, so the answer is queued before the next topic is
    // chosen.
    pushBoxAnswer(IdNo);
    selectTopic(4);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SaveStorePos")});
    QCOMPARE(
        local(QStringLiteral("SELECT ID, POS, WAS_UPDATE FROM CONTROL_TOPIC_STORE WHERE TOPIC_ID = 3 ORDER BY ID")),
        order);
    // Yes writes the shown order.
    selectTopic(3);
    // Noted before the move: one step up takes the third goods to the second row, which is stored
    // as position 2, since positions count from 1.
    const QString third = shownGoods().at(2);
    store()->setCurrentRow(2);
    action("AStoreUp")->trigger();
    clearShown();
    pushBoxAnswer(IdYes);
    selectTopic(4);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SaveStorePos")});
    QCOMPARE(one(QStringLiteral("SELECT POS FROM CONTROL_TOPIC_STORE WHERE TOPIC_ID = 3 AND STORE_ID = %1").arg(third)),
             QStringLiteral("2"));
    // Up and down are for one topic only.
    part<DBComboBox>("DBCBTopicType")->setCurrentIndex(2);
    FControlStore->DBCBTopicTypeChange();
    QVERIFY(!action("AStoreUp")->isEnabled() && !action("AStoreDown")->isEnabled());
    // Topic 6 gives two rows, the marked goods 7 and goods 14, and topic 3 gives nine. The removed
    // copy of goods 8 is gone, while a link marked for deletion is still listed.
    QCOMPARE(store()->recordCount(), 2 + 9);
}

void TestControlStore::saveReadBackAndRefusals()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, kTwoNew));
    // Nothing to send.
    pushBoxAnswer(IdOk);
    // With no unsent link the save only shows a message, for which the answer was queued.
    part<QPushButton>("BSave")->click();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("EmptyUpdate")});
    fetch(6);
    fetch(3);
    // Created: 8 copied into 6. Changed: 9 moved into 6. Deleted: 10 removed from 3.
    selectGoods({8});
    QVERIFY(dropOn(6, Qt::ControlModifier));
    // The drop made topic 6 current, so the source topic must be chosen again before its goods can
    // be selected.
    selectTopic(3);
    selectGoods({9});
    QVERIFY(dropOn(6));
    selectTopic(3);
    selectGoods({10});
    pushBoxAnswer(IdYes);
    action("AStoreDel")->trigger();
    clearShown();
    part<QPushButton>("BSave")->click();
    QVERIFY2(shownKeys().isEmpty(), qPrintable(shownKeys().join(',')));
    // Each drop goes to the front: 8 first pushes 7 and 14 down, then 9 goes before 8, which gives
    // 9, 8, 7, 14.
    QCOMPARE(serverLinks(server, 6), (QStringList{"9:1", "8:2", "7:3", "14:4"}));
    // Goods 10 stood in topic 3 alone, so after the deletion the server has no link to it at all.
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic_store WHERE store_id = 10")), QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT topic_id FROM topic_store WHERE store_id = 9")), QStringList{"6"});
    QCOMPARE(TFControlStore::UnsentCount(false), 0);
    // After the save the copied link has the server's number. Without it, the next save would take
    // the link for a new one again.
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CONTROL_TOPIC_STORE WHERE STORE_ID = 8 AND TOPIC_ID = 6 AND "
                                "BASE_ID IS NOT NULL")),
             QStringLiteral("1"));

    // A link to goods the shop does not have is refused at the insert step: every mark stays.
    QVERIFY(localExec(QStringLiteral("INSERT INTO CONTROL_STORE (ID, NAME) VALUES (9999, 'Нет на сервере')")));
    // No BASE_ID is given, so the save takes this link for a new one and tries to create it on the
    // server.
    QVERIFY(localExec(QStringLiteral("INSERT INTO CONTROL_TOPIC_STORE (TOPIC_ID, STORE_ID, POS) VALUES (3, 9999, 1)")));
    selectTopic(6);
    selectGoods({14});
    pushBoxAnswer(IdYes);
    action("AStoreDel")->trigger();
    clearShown();
    pushBoxAnswer(IdOk);
    part<QPushButton>("BSave")->click();
    QCOMPARE(shownKeys().size(), 1);
    // The refused link is still new and goods 14 is still marked, so a later save can send both
    // again.
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CONTROL_TOPIC_STORE WHERE STORE_ID = 9999 AND BASE_ID IS NULL")),
             QStringLiteral("1"));
    QCOMPARE(one(QStringLiteral("SELECT WILL_DELETE FROM CONTROL_TOPIC_STORE WHERE STORE_ID = 14")),
             QStringLiteral("1"));
    // The one link counted is that of goods 14: the refusal of the insert also kept the requested
    // deletion from taking effect on the server.
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic_store WHERE store_id = 9999 OR "
                                         "(store_id = 14 AND topic_id = 6)")),
             QStringList{"1"});
}

void TestControlStore::anotherUsersLockAndASecondClient()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(3);
    selectGoods({11});
    QVERIFY(dropOn(5));
    OtherClient admin(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    // An empty string is the answer for success.
    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                        QStringLiteral("for_command=GET_CONTROL_STORE")),
             QString());
    pushBoxAnswer(IdOk);
    part<QPushButton>("BSave")->click();
    // The save stops at the foreign lock, and the box names the user who holds it.
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TablesBusyFull")});
    QVERIFY2(shownBoxes().constFirst().text.contains(QStringLiteral("Administrator")),
             qPrintable(shownBoxes().constFirst().text));
    // Nothing is lost by the refused save: the move is still waiting here, and the server still
    // has the goods in topic 3.
    QVERIFY(TFControlStore::UnsentCount(false) > 0);
    QCOMPARE(server.query(QStringLiteral("SELECT topic_id FROM topic_store WHERE store_id = 11")), QStringList{"3"});

    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("UNLOCK_TABLES"),
                        QStringLiteral("for_command=GET_CONTROL_STORE")),
             QString());
    clearShown();
    // No answer is queued this time, since with the lock gone the save goes through without a box.
    part<QPushButton>("BSave")->click();
    QVERIFY(shownKeys().isEmpty());
    // The administrator's fetch of topic 5 has the goods the manager placed there.
    QString answer;
    // The first command names topic 5, and the second, which names no topic, brings the rows, so
    // they must go in this order.
    QCOMPARE(admin.send(QStringLiteral("sc_control_store.php"), QStringLiteral("PREPARE_CONTROL_STORE"), QString(),
                        {QStringLiteral("5=")}, &answer),
             QString());
    QCOMPARE(answer, QStringLiteral("10"));
    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("GET_TABLES"),
                        QStringLiteral("starting=yes&get_command=GET_CONTROL_STORE"), {}, &answer),
             QString());
    // Only the start of the answer is printed on a failure, to keep the message readable.
    QVERIFY2(answer.contains(QStringLiteral("store_id=\"11\"")), qPrintable(answer.left(2000)));
}

void TestControlStore::earlierWorkingCopyIsRenumbered()
{
    // What a program that ended with the window open left behind: a sent link, a changed one, a new one.
    ProgramFixture f;
    ShopServer server;
    // The links have the numbers 40, 55 and 90, with gaps between them, and stand for the three
    // states a link can be left in. They are there before the window opens, as opening it is what
    // renumbers them.
    QVERIFY(
        openWindow(f, server, {},
                   {QStringLiteral("INSERT INTO CONTROL_STORE (ID, NAME) VALUES (7, 'Семь')"),
                    QStringLiteral("INSERT INTO CONTROL_TOPIC_STORE (ID, BASE_ID, TOPIC_ID, STORE_ID, POS, WAS_UPDATE, "
                                   "WILL_DELETE) VALUES (40, 500, 3, 7, 1, 0, 0)"),
                    QStringLiteral("INSERT INTO CONTROL_TOPIC_STORE (ID, BASE_ID, TOPIC_ID, STORE_ID, POS, WAS_UPDATE, "
                                   "WILL_DELETE) VALUES (55, 501, 6, 7, 2, 1, 0)"),
                    QStringLiteral("INSERT INTO CONTROL_TOPIC_STORE (ID, BASE_ID, TOPIC_ID, STORE_ID, POS, WAS_UPDATE, "
                                   "WILL_DELETE) VALUES (90, NULL, 5, 7, 3, 0, 0)")}));
    // Numbered from 1 in the order of the old numbers: 40, 55, 90 become 1, 2, 3. The server's
    // numbers, the topics and the change marks stay as they were.
    QCOMPARE(local(QStringLiteral("SELECT ID, BASE_ID, TOPIC_ID, WAS_UPDATE FROM CONTROL_TOPIC_STORE ORDER BY ID")),
             (QStringList{"1|500|3|0", "2|501|6|1", "3|NULL|5|0"}));
    // The generator goes on from n.
    selectTopic(3);
    selectGoods({7});
    QVERIFY(dropOn(4, Qt::ControlModifier));
    // Three links were renumbered, so the next one gets 4. A generator still behind them would
    // give out a number already in use.
    QCOMPARE(one(QStringLiteral("SELECT ID FROM CONTROL_TOPIC_STORE WHERE TOPIC_ID = 4")), QStringLiteral("4"));
    part<DBComboBox>("DBCBTopicType")->setCurrentIndex(2);
    FControlStore->DBCBTopicTypeChange();
    // The three links left behind and the copy just made.
    QCOMPARE(store()->recordCount(), 4);
}

void TestControlStore::filterAndServicePage()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(
        openWindow(f, server,
                   {QStringLiteral("INSERT INTO store (id, name, price, no_visible) VALUES (41, 'Без бренда', 55, 0)"),
                    QStringLiteral("INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (900, 3, 41, 10)")}));
    fetch(3);
    // The nine goods of the topic and the one added on the server.
    QCOMPARE(store()->recordCount(), 10);
    // The brand's null entry alone: only the goods without a brand.
    auto *frame = part<TFrameLocalFilter>("FrameLocalFilter");
    action("ALocalFilter")->trigger();
    QVERIFY(part<QWidget>("GBFilter")->isVisible());
    // Stays -1 when no field has this name, which the check after the loop turns into a clear
    // failure.
    int brand = -1;
    for (int i = 0; i < frame->Packs.size(); ++i)
        brand = frame->Packs[i].Name == QLatin1String("brand_id") ? i : brand;
    QVERIFY(brand >= 0);
    // An entry has the form "key=caption", and the null key comes first, so ticking item 0 below
    // asks for goods without a brand.
    QCOMPARE(frame->Packs[brand].SetItems.value(0).section(QLatin1Char('='), 0, 0), QStringLiteral("KORVAN_NULL"));
    QCOMPARE(frame->Packs.size(), 24);
    frame->form()->CLBFields->setFocus();
    // The field is chosen before the value is ticked, because the second list shows the values of
    // the current field.
    frame->form()->CLBFields->setCurrentRow(brand);
    frame->form()->CLBSet->setFocus();
    frame->form()->CLBSet->item(0)->setCheckState(Qt::Checked);
    frame->AAcceptFilterExecute();
    QVERIFY2(!FControlStore->FilterText.isEmpty(), "no filter");
    QCOMPARE(shownGoods(), QStringList{"41"});
    // Hidden: every row again.
    action("ALocalFilter")->trigger();
    // Hiding the box also drops the filter, so no row stays hidden by a condition the user can no
    // longer see.
    QVERIFY(FControlStore->FilterText.isEmpty());
    QCOMPARE(store()->recordCount(), 10);

    // The service page: one post 300 ms after the last of quick scrolls.
    ServicePanel *service = FControlStore->servicePanel();
    QSignalSpy shown(service, &ServicePanel::pageShown);
    action("AServiceGoods")->trigger();
    QVERIFY(part<QWidget>("GBServiceGoods")->isVisible());
    QVERIFY(shown.wait(20000));
    QVERIFY(service->lastBody().startsWith("korvan&login="));
    QVERIFY(service->lastBody().contains("&pass_code="));
    // Forgets the first page, so the next wait ends only with a page asked for by the scrolling.
    shown.clear();
    grid()->clearSelectedRows();
    for (int r = 1; r <= 4; ++r) {
        store()->setCurrentRow(r);
        // 60 ms is shorter than the delay of 300 ms, so each new row starts the wait again and
        // only row 4 lasts long enough to be posted.
        QTest::qWait(60);
    }
    QVERIFY(shown.wait(20000));
    // Twice the delay: a second post would have had time to start, so a count of 1 means that
    // there was none.
    QTest::qWait(600);
    QCOMPARE(shown.count(), 1);
    const QByteArray id = store()->value(QStringLiteral("ID")).toByteArray();
    // A single row is sent as its topic and its goods.
    QVERIFY2(service->lastBody().endsWith("&topic_id=3&store_id=" + id), service->lastBody().constData());
    // Three selected rows: the set in the grid's order.
    shown.clear();
    const QList<qint64> three{12, 7, 9};
    selectGoods(three);
    // Starts the delay anew for the changed selection.
    service->restart();
    QVERIFY(shown.wait(20000));
    // With several rows selected the body ends with a set instead of one topic and goods. The
    // selection was given as 12, 7, 9 and arrives as 7, 9, 12.
    QVERIFY2(service->lastBody().endsWith("&store_set=7;9;12"), service->lastBody().constData());

    // "All goods": the current row's topic carries the mark; a click on it takes it away and shows one topic.
    fetch(6);
    part<DBComboBox>("DBCBTopicType")->setCurrentIndex(2);
    FControlStore->DBCBTopicTypeChange();
    FControlStore->activateWindow();
    grid()->view()->setFocus();
    // Goods 41 was placed in topic 3 alone, so there is only one row to find, and the mark must
    // appear on that topic although topic 6 was current.
    store()->setCurrentRow(rowOf(41));
    // The waiting timer is stopped and its work is done directly, so the mark can be checked at
    // once and no second run follows.
    service->timer()->stop();
    service->fire();
    QCOMPARE(TreeNodeImage(node(3)), TopicMarkImage);
    // The signal is sent by hand in place of a mouse click. The click goes to the marked topic,
    // which returns the list from all goods to that single topic.
    emit tree()->itemClicked(node(3), 0);
    QVERIFY(TreeNodeImage(node(3)) != TopicMarkImage);
    QCOMPARE(FControlStore->topicMode(), 0);
    action("AServiceGoods")->trigger();
}

void TestControlStore::topicActions()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    // Renamed and deleted are only hidden goods topics ("Архив"), deleted only without subtopics.
    selectTopic(2);
    QVERIFY(action("ATopicAddSub")->isEnabled());
    // Topic 2 can take a subtopic, but it can be neither renamed nor deleted here.
    QVERIFY(!action("ATopicEdit")->isEnabled() && !action("ATopicDel")->isEnabled());
    selectTopic(8);
    QVERIFY(action("ATopicEdit")->isEnabled() && action("ATopicDel")->isEnabled());

    // The answer is queued before the action, because the dialog holds up the trigger until it is
    // closed.
    pushDialogAnswer([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("DBEName"))->setText(QStringLiteral("Черновики"));
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    action("ATopicAddSub")->trigger();
    // The new topic is stored under topic 8, which was current when the action was triggered.
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic WHERE name = 'Черновики' AND tindex = 8")),
             QStringList{"1"});
    QVERIFY(tree()->currentItem() && tree()->currentItem()->text(0) == QStringLiteral("Черновики"));
    // The server chose this number, so it is read from the tree, where the new topic has become
    // the current one.
    const qint64 added = TreeNodeId(tree()->currentItem());
    QVERIFY(!node(8)->isHidden() && node(8)->childCount() == 1);
    selectTopic(8);
    // Topic 8 could be deleted a moment ago; the new subtopic alone takes that away.
    QVERIFY(!action("ATopicDel")->isEnabled());

    // A new subtopic shows on the site: it is not deleted here until it is hidden.
    selectTopic(added);
    QVERIFY(!action("ATopicDel")->isEnabled());
    // Changed directly on the server, so the program learns of it only through the refresh below.
    server.query(QStringLiteral("UPDATE topic SET no_visible = 1 WHERE id = %1").arg(added));
    action("ATopicRefresh")->trigger();
    // Going to topic 8 first makes the return to the new topic a real change of the current item,
    // after which its actions are judged by the refreshed state.
    selectTopic(8);
    selectTopic(added);
    QVERIFY(action("ATopicDel")->isEnabled());
    clearShown();
    pushBoxAnswer(IdYes);
    action("ATopicDel")->trigger();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureTopicDel")});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic WHERE name = 'Черновики'")), QStringList{"0"});
    // The topic is gone from the tree as well as from the server, and the selection falls back to
    // its parent.
    QVERIFY(!node(added));
    QCOMPARE(tree()->currentItem(), node(8));
}

QTEST_MAIN(TestControlStore)
#include "tst_controlstore.moc"
