// The price manager in the program against the stand-in server: the merge of fetched goods, the save of
// every kind of change, refused steps, one goods item in two topics, drops onto the tree, positions, new
// goods and clans, another user's lock, the reader, and unsent rows at close and after a killed program.
// The kill runs the program as a child process of this test ("--program").

#include "PriceManagerFixture.h"
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/StartUp.h"
#include "app/TFMain.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/os/IniFile.h"
#include "platform/os/Registry.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridRowDrag.h"
#include "platform/ui/ModalLayer.h"
#include "prices/manager/TFPriceManager.h"
#include "prices/manager/TFStoreNameEdit.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/KShopApplication.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"
#include "shell/TWindowBar.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <csignal>
#include <cstdio>

using namespace ModalLayer;

namespace {

using namespace pricetest;

using topicgoods::sentCommands;

// The optional action receives what the tree would do with the drop, move or copy. It keeps the
// caller's value when no pointer is passed on, so a test that checks only acceptance can leave it
// out.
bool dragOver(qint64 topic, Qt::KeyboardModifiers modifiers, const QMimeData *data, Qt::DropAction *action = nullptr)
{
    return topicgoods::dragOver(tree(), topic, modifiers, data, action);
}

// The rows come from the goods grid's current selection, so selectGoods has to run first. Without
// a modifier the drop moves the places out of the topic on show; with Ctrl it copies them and the
// old place stays.
bool dropOn(qint64 topic, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return topicgoods::dropOn(tree(), grid(), topic, modifiers);
}

// Gives the places of one goods item as topic, bar, deletion mark, joined by commas in topic
// order. "3|0,6|1" means a plain place in topic 3 and a place in topic 6 that waits for deletion
// on the server.
QString linksOf(qint64 goods)
{
    return local(QStringLiteral("SELECT TOPIC_ID, WILL_DELETE FROM PRICE_TOPIC_STORE WHERE STORE_ID = %1 "
                                "ORDER BY TOPIC_ID")
                     .arg(goods))
        .join(QLatin1Char(','));
}

// Has to be called before the action that asks for the name, because the dialog is answered while
// it runs modally inside that action. The lambda holds its own copy of the name, since it runs
// after this function has returned.
void answerName(const QString &name)
{
    pushDialogAnswer([name](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("DBEName"))->setText(name);
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
}

// A goods item that stands only in "Новинки" (6).
const QStringList kOnlyNew = {
    QStringLiteral("INSERT INTO store (id, name, price, no_visible) VALUES (41, 'Только в новинках', 55, 0)"),
    QStringLiteral("INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (900, 6, 41, 9)")};

} // namespace

// The slots share no state of their own: each one starts its own fixture and server as locals, so
// they can run alone or in any order. A slot ending in _data feeds the slot of the same name,
// which then runs once for each row with a fresh program and server.
class TestPriceManager : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void loadsTheListsAndTheLandingTableMatches();
    void mergeCases_data();
    void mergeCases();
    void saveSendsEveryKindOfChange();
    void refusedStepsKeepTheirMarks_data();
    void refusedStepsKeepTheirMarks();
    void oneGoodsInTwoTopics_data();
    void oneGoodsInTwoTopics();
    void droppedGoodsComeFirst();
    void movingOntoAPlaceTheGoodsHas_data();
    void movingOntoAPlaceTheGoodsHas();
    void positionsAreOfferedOnce();
    void newGoodsAndClans();
    void onlyPositiveAnswersChangeAnything_data();
    void onlyPositiveAnswersChangeAnything();
    void anotherUsersLockRefusesTheSave();
    void readerFetchesButCannotSave();
    void serverTakesOnlyPriceCommands();
    void unsentRowsAtClose();
    void unsentRowsAfterAKill();
};

// Qt Test runs this after every test function and every data row, also after a check that failed
// and returned early. The window is reached through a global pointer, so it is deleted and reset
// here. Answers and shown boxes left by a broken test are dropped, or the next test would consume
// them.
void TestPriceManager::cleanup()
{
    delete FPriceManager;
    FPriceManager = nullptr;
    clearAnswers();
    clearShown();
}

void TestPriceManager::loadsTheListsAndTheLandingTableMatches()
{
    ProgramFixture f;
    ShopServer server;
    // The extra row gives goods 1 a parameter value, which the lookup check on VALUE_NAME further
    // down expects as "100 г".
    QVERIFY(openWindow(f, server,
                       {QStringLiteral("INSERT INTO store_param (id, store_id, param_id, value_name, pos) "
                                       "VALUES (501, 1, 1, '100 г', 1)")}));
    QVERIFY(FPriceManager->isVisible());
    QCOMPARE(f.main()->TCWindows->windowAt(f.main()->TCWindows->currentIndex()), FPriceManager);
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CUT_CURRENCY")), QStringLiteral("3"));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CUT_BRAND")), QStringLiteral("3"));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = 'STORE_STATUS_KEY'")),
             QStringLiteral("5"));
    QCOMPARE(FPriceManager->FDSDiscGroup->asString(QStringLiteral("MAX_PROC")), QStringLiteral("100"));
    QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("Магазин"));
    QVERIFY(tree()->topLevelItem(0)->isExpanded());
    QVERIFY(!action("AStoreAdd")->isEnabled()); // the shop's root topic takes no new goods
    QVERIFY(!part<QWidget>("PProgress")->isVisible());
    QCOMPARE(part<DBComboBox>("DBCBTopicType")->items(),
             (QStringList{"Только раздел", "Раздел и подразделы", "Все товары"}));
    // The check passes with an empty list; otherwise the failure message prints each cut text on
    // its own line.
    const QStringList cut = testsupport::cutTexts(FPriceManager);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

    // The landing table has the working copy's columns in the same order, so the merge copies whole rows.
    const QString columns = QStringLiteral(
        "SELECT TRIM(RF.RDB$FIELD_NAME) || ':' || F.RDB$FIELD_TYPE || ':' || COALESCE(F.RDB$CHARACTER_LENGTH, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = '%1' ORDER BY RF.RDB$FIELD_POSITION");
    // Each entry is name, type and length, such as "ID:8:0", in column order. Comparing the two
    // lists therefore catches a column that is missing, renamed, moved or of another type or
    // length.
    const QStringList working = local(columns.arg(QStringLiteral("PRICE_STORE")));
    // The fixed size keeps the comparison from passing on two empty lists, for instance after a
    // table was renamed. A column added to both tables has to be counted here as well.
    QCOMPARE(working.size(), 41);
    QCOMPARE(local(columns.arg(QStringLiteral("PART_PRICE_STORE"))), working);

    // A fetched topic lists its goods in their order there, each with the lookups of its row.
    fetch(3);
    QCOMPARE(shownGoods(), (QStringList{"1", "2", "7", "8", "9", "10", "11", "12", "13"}));
    // Makes goods 1 the current row, because asString reads the current row and not the first one.
    QVERIFY(store()->locate(QStringLiteral("ID"), {1}));
    QCOMPARE(store()->asString(QStringLiteral("BRAND_NAME")), QStringLiteral("Зелёное поле"));
    QCOMPARE(store()->asString(QStringLiteral("PRICE_CURR_NAME")), QStringLiteral("руб."));
    QCOMPARE(store()->asString(QStringLiteral("STATUS_NAME")), QStringLiteral("В наличии"));
    QCOMPARE(store()->asString(QStringLiteral("VALUE_NAME")), QStringLiteral("100 г"));
    QVERIFY(action("AStoreAdd")->isEnabled() && action("AStoreUp")->isEnabled());
    // Mode 1 mixes the rows of several topics, so there is no single order in which a row could
    // move up or down.
    setMode(1);
    QVERIFY(!action("AStoreUp")->isEnabled() && !action("AStoreDown")->isEnabled());

    // A topic marked as the place of the current goods gets its own image back with a click on the tree; in
    // mode 2 the click goes back to the topic alone.
    setMode(2);
    // Sets the mark directly, standing in for what the window does in mode 2, so the click below
    // has something to undo. The image number and the drawn icon are checked separately.
    MarkTopicNode(node(3));
    QCOMPARE(TreeNodeImage(node(3)), TopicMarkImage);
    QVERIFY(!node(3)->icon(0).isNull());
    FPriceManager->TVTopicClick();
    QCOMPARE(TreeNodeImage(node(3)), 1);
    QCOMPARE(FPriceManager->topicMode(), 0);
}

// The answer 0 means that no question is expected. The price 240 is the server's and 999 the local
// edit, so the expected price tells which side won the merge. The links use the form of linksOf,
// and orphanKept says whether goods 41 is still in the working copy.
void TestPriceManager::mergeCases_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("topicGone");
    QTest::addColumn<qint64>("second");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("links");
    QTest::addColumn<bool>("orphanKept");
    // Goods 7 stands in topics 3 and 6; goods 41 only in 6. Topic 6 is fetched first.
    QTest::newRow("a topic fetched twice") << false << false << 0 << false << qint64(6) << "240"
                                           << "0"
                                           << "3|0,6|0" << true;
    QTest::newRow("an edited goods item, Yes keeps it") << true << false << int(IdYes) << false << qint64(6) << "999"
                                                        << "1"
                                                        << "3|0,6|0" << true;
    QTest::newRow("an edited goods item, No gives it up") << true << false << int(IdNo) << false << qint64(6) << "240"
                                                          << "0"
                                                          << "3|0,6|0" << true;
    // A place still to be deleted on the server is unsent work of its goods item too.
    QTest::newRow("a place marked for deletion, Yes keeps the mark")
        << false << true << int(IdYes) << false << qint64(6) << "240"
        << "0"
        << "3|0,6|1" << true;
    QTest::newRow("a place in a topic gone, a goods item left without one")
        << false << false << 0 << true << qint64(4) << "240"
        << "0"
        << "3|0" << false;
}

// Each row runs the same path: fetch topic 6, make an optional local or server change, fetch a
// second topic, then compare the working copy. The optional steps are independent flags, so a new
// case needs a data row and no new code.
void TestPriceManager::mergeCases()
{
    QFETCH(bool, edited);
    QFETCH(bool, removed);
    QFETCH(int, answer);
    QFETCH(bool, topicGone);
    QFETCH(qint64, second);
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, kOnlyNew));
    fetch(6);
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE")), QStringLiteral("6"));
    // Only topic 6 was fetched, yet the place in topic 3 is here too. A fetch brings all the
    // places of its goods, and the later checks depend on that.
    QCOMPARE(linksOf(7), QStringLiteral("3|0,6|0"));
    // Remembers which server places the local rows stand for, to show after a Yes that the merge
    // left the rows of the kept goods item alone.
    const QString bases = one(QStringLiteral("SELECT LIST(BASE_ID) FROM PRICE_TOPIC_STORE WHERE STORE_ID = 7"));
    if (edited)
        QVERIFY(edit(7, QStringLiteral("PRICE"), 999));
    // The fetch left topic 6 on show, so the deletion takes the place there and leaves the one in
    // topic 3. The shown boxes are cleared because the deletion asks its own question, which would
    // spoil the later check for EditingLose.
    if (removed) {
        selectGoods({7});
        pushBoxAnswer(IdYes);
        action("AStoreDel")->trigger();
        clearShown();
    }
    // The topic disappears on the server behind the program's back. The refresh rereads the tree,
    // and the node must be gone before the second fetch, so that the merge meets places of a topic
    // it no longer knows.
    if (topicGone) {
        QVERIFY(serverExec(server, QStringLiteral("DELETE FROM topic_store WHERE topic_id = 6")));
        QVERIFY(serverExec(server, QStringLiteral("DELETE FROM topic WHERE id = 6")));
        action("ATopicRefresh")->trigger();
        QVERIFY(!node(6));
    }
    if (answer)
        pushBoxAnswer(answer);
    fetch(second);
    // The question has to appear exactly once when there is unsent work and not at all otherwise.
    // A plain second fetch of topic 6 must overwrite the local rows silently.
    QCOMPARE(shownKeys(), answer ? QStringList{QStringLiteral("EditingLose")} : QStringList());
    QTEST(one(QStringLiteral("SELECT PRICE FROM PRICE_STORE WHERE ID = 7")), "price");
    QTEST(one(QStringLiteral("SELECT WAS_UPDATE FROM PRICE_STORE WHERE ID = 7")), "mark");
    QTEST(linksOf(7), "links");
    // Goods 41 stands only in topic 6. With that topic gone it has no place left, so the merge
    // must remove its goods row, while goods 7 survives through topic 3.
    QTEST(one(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE WHERE ID = 41")) == QLatin1String("1"), "orphanKept");
    // No place twice, none without its goods, and the local rows of a kept goods item are the ones it had.
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT BASE_ID) FROM PRICE_TOPIC_STORE")),
             QStringLiteral("0"));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM PRICE_TOPIC_STORE T WHERE NOT EXISTS "
                                "(SELECT 1 FROM PRICE_STORE S WHERE S.ID = T.STORE_ID)")),
             QStringLiteral("0"));
    if (answer == IdYes)
        QCOMPARE(one(QStringLiteral("SELECT LIST(BASE_ID) FROM PRICE_TOPIC_STORE WHERE STORE_ID = 7")), bases);
}

// Collects one change of each kind in the working copy before a single save: goods 9 gets a price,
// 10 moves to topic 4, 11 is copied to topic 5, 12 loses its place, and one goods item is new.
// After the save both the server's rows and the local marks are compared.
void TestPriceManager::saveSendsEveryKindOfChange()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(3);
    QVERIFY(edit(9, QStringLiteral("PRICE"), 1234.5));
    selectGoods({10});
    QVERIFY(dropOn(4));
    QCOMPARE(tree()->currentItem(), node(4));
    // Topic 4 was never fetched, so the working copy knows just the goods item dropped there,
    // although the server has more goods in that topic.
    QCOMPARE(shownGoods(), QStringList{"10"});
    // A drop leaves the target topic selected. Topic 3 has to be chosen again before the next
    // goods can be picked from it.
    selectTopic(3);
    selectGoods({11});
    QVERIFY(dropOn(5, Qt::ControlModifier));
    selectTopic(3);
    selectGoods({12});
    pushBoxAnswer(IdYes);
    action("AStoreDel")->trigger();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("DeleteWarning")});
    QCOMPARE(linksOf(12), QStringLiteral("3|1")); // on the server: marked until the save
    answerName(QStringLiteral("Пуэр «Новый»"));
    action("AStoreAdd")->trigger();
    const QString added = shownGoods().constLast();
    // The server's goods end at 40, so a higher number shows that the id was given out there and
    // is not a local one.
    QVERIFY(added.toInt() > 40);
    // The goods item exists on the server already, but its place does not. An empty BASE_ID is how
    // the working copy tells a place that still has to be inserted from one that needs an update
    // or a deletion.
    QCOMPARE(one(QStringLiteral("SELECT BASE_ID FROM PRICE_TOPIC_STORE WHERE STORE_ID = ") + added),
             QStringLiteral("NULL"));

    clearShown();
    part<QPushButton>("BSave")->click();
    QVERIFY(shownKeys().isEmpty());
    QCOMPARE(server.query(QStringLiteral("SELECT price FROM store WHERE id = 9")), QStringList{"1234.5"});
    QCOMPARE(server.query(QStringLiteral("SELECT topic_id, pos FROM topic_store WHERE store_id = 10")),
             QStringList{"4|1"});
    // The copy leaves the old place as it was, seventh in topic 3, and adds a new one at the head
    // of topic 5.
    QCOMPARE(
        server.query(QStringLiteral("SELECT topic_id, pos FROM topic_store WHERE store_id = 11 ORDER BY topic_id")),
        (QStringList{"3|7", "5|1"}));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic_store WHERE store_id = 12")), QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT s.name, s.no_visible, s.status_key, t.topic_id FROM store s "
                                         "JOIN topic_store t ON t.store_id = s.id WHERE s.id = ") +
                          added),
             QStringList{"Пуэр «Новый»|1|kAbsent|3"});
    // The goods of topic 4 that the working copy did not hold keep their places after the moved one.
    QCOMPARE(server.query(QStringLiteral("SELECT MIN(pos) FROM topic_store WHERE topic_id = 4 AND store_id <> 10")),
             QStringList{"3"});
    // After a full save every place knows its server row and carries no mark. A place left without
    // BASE_ID would count as new and be inserted a second time.
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM PRICE_TOPIC_STORE WHERE BASE_ID IS NULL OR WAS_UPDATE > 0 "
                                "OR WILL_DELETE > 0")),
             QStringLiteral("0"));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE WHERE WAS_UPDATE = 1")), QStringLiteral("0"));

    // Nothing left to send: no request.
    const int sent = sentCommands(QStringLiteral("PUT_TABLES"));
    // The count is taken after the first save and compared again after the second click. The lower
    // bound shows that the counter really sees the save requests, since a counter stuck at zero
    // would also be equal.
    QVERIFY(sent >= 4);
    pushBoxAnswer(IdOk);
    part<QPushButton>("BSave")->click();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("EmptyUpdate")});
    QCOMPARE(sentCommands(QStringLiteral("PUT_TABLES")), sent);
}

// The number in skip is how far the save gets before the server refuses. With 1 the goods change
// passes and the new place is refused; with 2 the place passes too and the deletion is refused.
// The word "sent" stands for any server id, which cannot be known in advance.
void TestPriceManager::refusedStepsKeepTheirMarks_data()
{
    QTest::addColumn<int>("skip");
    QTest::addColumn<QString>("newPlace");
    QTest::addColumn<QString>("goodsMark");
    // The save sends the changed goods, the new place, then the deletion.
    QTest::newRow("a refused insert of a place ends the save") << 1 << "NULL"
                                                               << "1";
    QTest::newRow("a refused deletion keeps its mark, the rest goes") << 2 << "sent"
                                                                      << "0";
}

// Checks that a save cut short loses nothing: what the server did not take stays marked, and the
// next save completes it. The three changes are made in one go so that each kind of step has
// something to send.
void TestPriceManager::refusedStepsKeepTheirMarks()
{
    QFETCH(int, skip);
    QFETCH(QString, newPlace);
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(3);
    QVERIFY(edit(9, QStringLiteral("PRICE"), 77.25));
    selectGoods({11});
    QVERIFY(dropOn(5, Qt::ControlModifier));
    selectTopic(3);
    selectGoods({12});
    pushBoxAnswer(IdYes);
    action("AStoreDel")->trigger();

    QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("ACCESS_DENIED"), 1, 0, skip));
    // One answer is enough for both rows: a refusal shows a single box, even where the save goes
    // on with the other changes.
    pushBoxAnswer(IdOk);
    clearShown();
    part<QPushButton>("BSave")->click();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    QCOMPARE(server.query(QStringLiteral("SELECT price FROM store WHERE id = 9")), QStringList{"77.25"});
    const QString base =
        one(QStringLiteral("SELECT BASE_ID FROM PRICE_TOPIC_STORE WHERE STORE_ID = 11 AND TOPIC_ID = 5"));
    // Any real id is reduced to "sent", while an empty one keeps the text NULL, so that one
    // comparison serves both rows.
    QCOMPARE(base == QLatin1String("NULL") ? base : QStringLiteral("sent"), newPlace);
    // When the save ends at the refused place, goods 9 is still marked although the server already
    // has 77.25. The mark is cleared in the row where the save runs on to its end.
    QTEST(one(QStringLiteral("SELECT WAS_UPDATE FROM PRICE_STORE WHERE ID = 9")), "goodsMark");
    QCOMPARE(linksOf(12), QStringLiteral("3|1"));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic_store WHERE store_id = 12")), QStringList{"1"});

    // The next save sends what is left, once.
    QVERIFY(server.clearSwitch());
    clearShown();
    part<QPushButton>("BSave")->click();
    QVERIFY(shownKeys().isEmpty());
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic_store WHERE store_id = 12")), QStringList{"0"});
    // Two places, the old one in topic 3 and the copy in topic 5. A third would mean that the copy
    // had been inserted again by the second save.
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic_store WHERE store_id = 11")), QStringList{"2"});
    QCOMPARE(FPriceManager->FDSStore->isActive(), true);
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM PRICE_TOPIC_STORE WHERE BASE_ID IS NULL OR WILL_DELETE > 0")),
             QStringLiteral("0"));
}

void TestPriceManager::oneGoodsInTwoTopics_data()
{
    QTest::addColumn<qint64>("edited");
    QTest::addColumn<qint64>("removed");
    // Goods 8 stands in topic 2 and in its subtopic 3; topic 2 with its subtopics shows both places.
    QTest::newRow("edit the subtopic's row, remove the topic's") << qint64(3) << qint64(2);
    QTest::newRow("edit the topic's row, remove the subtopic's") << qint64(2) << qint64(3);
}

// The same goods row is joined to two places and so appears twice in the grid. The test edits
// through one row and removes through the other, to show that a price belongs to the goods item
// and a deletion to the single place.
void TestPriceManager::oneGoodsInTwoTopics()
{
    QFETCH(qint64, edited);
    QFETCH(qint64, removed);
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(2);
    setMode(1);
    QVERIFY(rowOf(8, 2) >= 0 && rowOf(8, 3) >= 0);
    // Remembers the place of the edited row. The goods id alone cannot tell the two rows apart, so
    // after the post the dataset could come back to the wrong one unnoticed.
    const QString linkOfEdited =
        store()->valueAt(rowOf(8, edited), store()->fieldIndex(QStringLiteral("TS_ID"))).toString();
    QVERIFY(edit(8, QStringLiteral("PRICE"), 777, edited));
    // The row read back after the post is its own place's.
    QCOMPARE(store()->asString(QStringLiteral("TS_ID")), linkOfEdited);
    QCOMPARE(store()->asInt(QStringLiteral("TOPIC_ID")), int(edited));
    QCOMPARE(store()->asInt(QStringLiteral("WAS_UPDATE")), 1);

    // Without a selection the deletion works on the current row. Selecting by goods id would be
    // ambiguous here, because both rows belong to goods 8.
    grid()->clearSelectedRows();
    QVERIFY(store()->setCurrentRow(rowOf(8, removed)));
    pushBoxAnswer(IdYes);
    action("AStoreDel")->trigger();
    QCOMPARE(linksOf(8), removed == 2 ? QStringLiteral("2|1,3|0") : QStringLiteral("2|0,3|1"));
    // Both rows show the one goods row.
    QCOMPARE(store()->valueAt(rowOf(8, removed), store()->fieldIndex(QStringLiteral("PRICE"))).toDouble(), 777.0);

    // The save sends the price and the deletion together, and the server is left with the one
    // place that was not removed.
    part<QPushButton>("BSave")->click();
    QCOMPARE(server.query(QStringLiteral("SELECT topic_id FROM topic_store WHERE store_id = 8")),
             QStringList{QString::number(edited)});
    QCOMPARE(server.query(QStringLiteral("SELECT price FROM store WHERE id = 8")), QStringList{"777"});
}

// Covers which drags the tree accepts, then a move of three goods into a topic that already has
// goods, with the new numbering checked both locally and on the server.
void TestPriceManager::droppedGoodsComeFirst()
{
    ProgramFixture f;
    ShopServer server;
    // Topic 9 holds goods 3 (first) and 5.
    QVERIFY(
        openWindow(f, server,
                   {QStringLiteral("INSERT INTO topic (id, name, tindex, tlevel, absindex, no_visible, kind_key) "
                                   "VALUES (9, 'Акции', 1, 1, 8, 0, 'kGoods')"),
                    QStringLiteral("INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (901, 9, 3, 1)"),
                    QStringLiteral("INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (902, 9, 5, 2)")}));
    // Topic 9 is fetched first so that its goods 3 and 5 are in the working copy and can be
    // renumbered. Topic 3 is fetched last so that it is the one on show when the rows are dragged.
    fetch(9);
    fetch(3);

    // Only the goods grid's rows, and only onto a node below the root; Ctrl copies.
    std::unique_ptr<QMimeData> rows(GridRowDrag::mimeData(grid()));
    Qt::DropAction shown = Qt::IgnoreAction;
    // Node 1 is the shop's root, which holds no goods, so even the right rows are refused there.
    QVERIFY(!dragOver(1, Qt::NoModifier, rows.get()));
    QVERIFY(dragOver(9, Qt::NoModifier, rows.get(), &shown));
    QCOMPARE(shown, Qt::MoveAction);
    QVERIFY(dragOver(9, Qt::ControlModifier, rows.get(), &shown));
    QCOMPARE(shown, Qt::CopyAction);
    QMimeData text;
    text.setText(QStringLiteral("9"));
    QVERIFY(!dragOver(9, Qt::NoModifier, &text));
    // Data made by the same helper from another grid has the right format but the wrong source.
    // The tree must tell them apart by the grid and not by the format.
    DBGrid other;
    std::unique_ptr<QMimeData> foreign(GridRowDrag::mimeData(&other));
    QVERIFY(!dragOver(9, Qt::NoModifier, foreign.get()));
    QVERIFY(!GridRowDrag::isFrom(foreign.get(), grid()));

    selectGoods({7, 9, 11});
    QVERIFY(dropOn(9));
    QCOMPARE(tree()->currentItem(), node(9));
    // The dropped goods keep their order among themselves and push the present ones back: 7, 9, 11
    // take places 1 to 3, and goods 3 and 5 go from 1 and 2 to 4 and 5.
    QCOMPARE(shownGoods(), (QStringList{"7", "9", "11", "3", "5"}));
    // Goods 3 and 5 are marked as well, since their numbers changed. Without those marks the save
    // would leave them at 1 and 2 on the server, level with the dropped goods.
    QCOMPARE(local(QStringLiteral("SELECT STORE_ID, POS, WAS_UPDATE FROM PRICE_TOPIC_STORE WHERE TOPIC_ID = 9 "
                                  "ORDER BY POS")),
             (QStringList{"7|1|1", "9|2|1", "11|3|1", "3|4|1", "5|5|1"}));
    // Their own places moved: goods 7 keeps its place in "Новинки".
    QCOMPARE(linksOf(7), QStringLiteral("6|0,9|0"));
    QVERIFY(grid()->selectedRows().isEmpty());
    // A move reuses the place row itself, so topic 3 keeps no row for these goods, not even one
    // marked for deletion. That differs from a move onto a topic where the goods item already
    // stands.
    QCOMPARE(
        one(QStringLiteral("SELECT COUNT(*) FROM PRICE_TOPIC_STORE WHERE TOPIC_ID = 3 AND STORE_ID IN (7, 9, 11)")),
        QStringLiteral("0"));

    part<QPushButton>("BSave")->click();
    QCOMPARE(server.query(QStringLiteral("SELECT store_id FROM topic_store WHERE topic_id = 9 ORDER BY pos")),
             (QStringList{"7", "9", "11", "3", "5"}));
}

// In the first row goods 7 goes from 3 to 6, where it already is: the place in 6 stays and the one
// in 3 is marked. In the second, goods 9 is copied from 3 to 6 and moved back; the copy was never
// sent, so its row simply disappears and "3|0" is left.
void TestPriceManager::movingOntoAPlaceTheGoodsHas_data()
{
    QTest::addColumn<qint64>("goods");
    QTest::addColumn<bool>("copyFirst");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("links");
    // Goods 7 stands in topics 3 and 6 on the server; goods 9 only in 3.
    QTest::newRow("a place the server has is marked for deletion")
        << qint64(7) << false << qint64(3) << qint64(6) << "3|1,6|0";
    QTest::newRow("a new place goes at once") << qint64(9) << true << qint64(6) << qint64(3) << "3|0";
}

// A goods item may stand only once in a topic, so a move onto an existing place cannot just change
// the topic of the row. What becomes of the old place depends on whether the server knows it.
void TestPriceManager::movingOntoAPlaceTheGoodsHas()
{
    QFETCH(qint64, goods);
    QFETCH(bool, copyFirst);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(3);
    if (copyFirst) {
        selectGoods({goods});
        QVERIFY(dropOn(from, Qt::ControlModifier));
        // Confirms that the copy is still unsent, which is the condition the second data row is
        // about.
        QCOMPARE(one(QStringLiteral("SELECT BASE_ID FROM PRICE_TOPIC_STORE WHERE TOPIC_ID = %1 AND STORE_ID = %2")
                         .arg(from)
                         .arg(goods)),
                 QStringLiteral("NULL"));
    }
    selectTopic(from);
    selectGoods({goods});
    QVERIFY(dropOn(to));
    QTEST(linksOf(goods), "links");
    QCOMPARE(tree()->currentItem(), node(to));
}

// A changed order lives in the grid alone until the question is answered. The test moves one row,
// leaves by topic and answers Yes, then moves another, leaves by mode and answers No.
void TestPriceManager::positionsAreOfferedOnce()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(3);
    QVERIFY(store()->setCurrentRow(rowOf(8)));
    // The key is a variable because the handler takes it by reference and sets it to 0 once it has
    // used it, which keeps the grid from also moving its cursor.
    int key = Qt::Key_Down;
    grid()->onKeyDown(key, Qt::ControlModifier);
    QCOMPARE(key, 0);
    QCOMPARE(shownGoods(), (QStringList{"1", "2", "7", "9", "8", "10", "11", "12", "13"}));
    // Leaving the topic offers the order once; Yes writes it.
    pushBoxAnswer(IdYes);
    selectTopic(4);
    // Coming back must not ask again. A second question would add another key to the list checked
    // below.
    selectTopic(3);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SaveStorePos")});
    QCOMPARE(shownGoods(), (QStringList{"1", "2", "7", "9", "8", "10", "11", "12", "13"}));
    // Goods 8 and 9 stood at 4 and 5 and have changed places, so the rows read 5 and 4. Both are
    // marked for the next save.
    QCOMPARE(
        local(QStringLiteral("SELECT POS, WAS_UPDATE FROM PRICE_TOPIC_STORE WHERE TOPIC_ID = 3 AND STORE_ID IN (8, 9) "
                             "ORDER BY STORE_ID")),
        (QStringList{"5|1", "4|1"}));

    // Changing the mode offers it too; No leaves the positions.
    clearShown();
    QVERIFY(store()->setCurrentRow(rowOf(1)));
    action("AStoreDown")->trigger();
    pushBoxAnswer(IdNo);
    // Two changes of mode follow, but the question may come just once: the first No has to drop
    // the pending order, or the second change would ask again.
    setMode(2);
    setMode(0);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SaveStorePos")});
    QCOMPARE(one(QStringLiteral("SELECT POS FROM PRICE_TOPIC_STORE WHERE TOPIC_ID = 3 AND STORE_ID = 1")),
             QStringLiteral("1"));
}

// Follows one new goods item and one clan from creation to save, watching the row colours on the
// way: the colour for an unsent change has to give way to the clan's colour once the save is done.
void TestPriceManager::newGoodsAndClans()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(3);
    const QString count = one(QStringLiteral("SELECT COUNT(*) FROM PRICE_TOPIC_STORE WHERE TOPIC_ID = 3"));
    answerName(QStringLiteral("Улун"));
    int key = Qt::Key_Insert;
    grid()->onKeyDown(key, Qt::NoModifier);
    QCOMPARE(key, 0);
    // New goods are placed last in the topic, so the last row shown is the one just made.
    const qint64 id = shownGoods().constLast().toLongLong();
    QCOMPARE(store()->currentRow(), store()->recordCount() - 1);
    QCOMPARE(store()->asString(QStringLiteral("NAME")), QStringLiteral("Улун"));
    QCOMPARE(store()->asInt(QStringLiteral("NO_VISIBLE")), 1);
    QCOMPARE(store()->asInt(QStringLiteral("POS")), count.toInt() + 1); // after the last, which has place 9
    // The goods row came from the server as it is and has nothing to send. Only its place is
    // unsent, which is why the colour check below cannot rest on this mark.
    QCOMPARE(store()->asInt(QStringLiteral("WAS_UPDATE")), 0);
    QCOMPARE(
        server.query(QStringLiteral("SELECT name, no_visible, kind_key, state_key FROM store WHERE id = %1").arg(id)),
        QStringList{"Улун|1|kDefault|kDefault"});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic_store WHERE store_id = %1").arg(id)),
             QStringList{"0"});
    // Its place is not on the server yet: the row has the look of an unsent change.
    const int name = GridColumnIndex(grid(), QStringLiteral("NAME"));
    // Works out the background the program's own options give a style, so the test does not depend
    // on fixed colours. The font and text colour are filled in too but not used.
    const auto look = [&f](const char *style) {
        QFont font;
        QColor colour;
        QColor background;
        ApplySpecialRow(font, colour, background, QLatin1String(style), f.main()->gridOptions());
        return background;
    };
    const QColor unsent = look("WasUpdate");
    const QColor clan = look("ItsClann");
    QVERIFY(unsent.isValid() && clan.isValid() && unsent != clan);
    QVERIFY(store()->setCurrentRow(0)); // the current row is drawn highlighted
    QCOMPARE(grid()->cellParams(rowOf(id), name).background, unsent);
    // Goods 13 has no change, which shows that the colour marks single rows and is not given to
    // the whole grid.
    QVERIFY(grid()->cellParams(rowOf(13), name).background != unsent);

    // A clan for three goods: one number from the server, the rows changed.
    selectGoods({7, 8, 9});
    action("ANewClann")->trigger();
    // DISTINCT folds the three goods into one line such as "5|1" when they share both the clan
    // number and the mark. Two lines would mean that one of them was missed.
    const QStringList clans =
        local(QStringLiteral("SELECT DISTINCT CLANN, WAS_UPDATE FROM PRICE_STORE WHERE ID IN (7, 8, 9)"));
    QCOMPARE(clans.size(), 1);
    const qint64 clann = clans.first().section(QLatin1Char('|'), 0, 0).toLongLong();
    QVERIFY(clann > 0);
    QCOMPARE(clans.first().section(QLatin1Char('|'), 1), QStringLiteral("1"));
    QVERIFY(grid()->selectedRows().isEmpty());
    QVERIFY(store()->setCurrentRow(0));
    // Goods 8 now has a clan and an unsent change at once. The unsent colour has to win, so that
    // the user can see what is still to be saved.
    QCOMPARE(grid()->cellParams(rowOf(8), name).background, unsent);
    // Another client asking before the save gets another clan.
    OtherClient admin(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    QString answer;
    QCOMPARE(admin.send(QStringLiteral("sc_universal.php"), QStringLiteral("NEW_CLANN"), QString(), {}, &answer),
             QString());
    // The first number is not in any goods row on the server yet, so the server must remember the
    // numbers it gave out and not just look for the highest one stored.
    QCOMPARE(answer.toLongLong(), clann + 1);

    part<QPushButton>("BSave")->click();
    QCOMPARE(server.query(QStringLiteral("SELECT DISTINCT clann FROM store WHERE id IN (7, 8, 9)")),
             QStringList{QString::number(clann)});
    QVERIFY(store()->setCurrentRow(0));
    QCOMPARE(grid()->cellParams(rowOf(8), name).background, clan);
    QVERIFY(grid()->cellParams(rowOf(13), name).background != clan);
    QCOMPARE(server.query(QStringLiteral("SELECT pos FROM topic_store WHERE topic_id = 3 AND store_id = %1").arg(id)),
             QStringList{QString::number(count.toInt() + 1)});
    // A clan is above every clan in use.
    QCOMPARE(admin.send(QStringLiteral("sc_universal.php"), QStringLiteral("NEW_CLANN"), QString(), {}, &answer),
             QString());
    // Two numbers have been given out before this request, the manager's and the administrator's,
    // so the third is two above the first.
    QCOMPARE(answer.toLongLong(), clann + 2);
}

// Each reply replaces the server's answer to both a new goods item and a new clan. The box is the
// message expected for each of the two, and an empty one means that the program stays silent.
void TestPriceManager::onlyPositiveAnswersChangeAnything_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("box");
    QTest::newRow("zero") << "RETURN_VALUE:0"
                          << "";
    QTest::newRow("negative") << "RETURN_VALUE:-4"
                              << "";
    QTest::newRow("not a number") << "RETURN_VALUE:12x"
                                  << "";
    QTest::newRow("a refusal") << "PHP_ERROR:no"
                               << "PHPError";
}

void TestPriceManager::onlyPositiveAnswersChangeAnything()
{
    QFETCH(QString, reply);
    QFETCH(QString, box);
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(3);
    // The goods and the places are put into one list, so a single comparison at the end shows that
    // neither table changed.
    const QStringList before = local(QStringLiteral("SELECT ID, CLANN, WAS_UPDATE FROM PRICE_STORE ORDER BY ID")) +
                               local(QStringLiteral("SELECT ID, STORE_ID FROM PRICE_TOPIC_STORE ORDER BY ID"));
    // The switch has to last for two requests, one from adding goods and one from asking for a
    // clan. With one, the second action would get a real number and change the rows.
    QVERIFY(server.setSwitch(QStringLiteral("keyword"), reply, 2));
    if (!box.isEmpty()) {
        pushBoxAnswer(IdOk);
        pushBoxAnswer(IdOk);
    }
    answerName(QStringLiteral("Ничей"));
    action("AStoreAdd")->trigger();
    selectGoods({7, 8});
    action("ANewClann")->trigger();
    const QStringList boxes = box.isEmpty() ? QStringList() : QStringList{box, box};
    QCOMPARE(shownKeys(), boxes);
    QCOMPARE(local(QStringLiteral("SELECT ID, CLANN, WAS_UPDATE FROM PRICE_STORE ORDER BY ID")) +
                 local(QStringLiteral("SELECT ID, STORE_ID FROM PRICE_TOPIC_STORE ORDER BY ID")),
             before);
}

// Another client locks the tables while the manager has an unsent price. The save and the new
// goods must both be refused without losing the edit, and the same edit must go through once the
// lock is released.
void TestPriceManager::anotherUsersLockRefusesTheSave()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(3);
    QVERIFY(edit(9, QStringLiteral("PRICE"), 1234.5));
    // The administrator holds a set with the goods table.
    OtherClient admin(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                        QStringLiteral("for_command=GET_PART_PRICE_STORE")),
             QString());
    pushBoxAnswer(IdOk);
    part<QPushButton>("BSave")->click();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TablesBusyFull")});
    // The box has to name the holder of the lock, so that the user knows whom to wait for.
    QVERIFY2(shownBoxes().constFirst().text.contains(QStringLiteral("Administrator")),
             qPrintable(shownBoxes().constFirst().text));
    QCOMPARE(one(QStringLiteral("SELECT WAS_UPDATE FROM PRICE_STORE WHERE ID = 9")), QStringLiteral("1"));
    QCOMPARE(server.query(QStringLiteral("SELECT price FROM store WHERE id = 9")), QStringList{"260"});
    // New goods wait as well.
    clearShown();
    pushBoxAnswer(IdOk);
    answerName(QStringLiteral("Подождёт"));
    action("AStoreAdd")->trigger();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TablesBusyFull")});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM store")), QStringList{"40"});
    // The refused goods item must not appear locally either: topic 3 still has its nine rows.
    QCOMPARE(store()->recordCount(), 9);

    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("UNLOCK_TABLES"),
                        QStringLiteral("for_command=GET_PART_PRICE_STORE")),
             QString());
    clearShown();
    // The price is not typed again. It is saved from the row that kept its mark through the
    // refusal.
    part<QPushButton>("BSave")->click();
    QVERIFY(shownKeys().isEmpty());
    // The administrator's next fetch of the topic has the manager's price.
    QString answer;
    // The first request prepares the part for topic 3 and answers with the number of goods, here
    // 9; the second one fetches the rows. The order matters, since the fetch delivers what was
    // prepared.
    QCOMPARE(admin.send(QStringLiteral("sc_price_manager.php"), QStringLiteral("PREPARE_PART_PRICE_STORE"), QString(),
                        {QStringLiteral("3=")}, &answer),
             QString());
    QCOMPARE(answer, QStringLiteral("9"));
    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("GET_TABLES"),
                        QStringLiteral("starting=yes&get_command=GET_PART_PRICE_STORE"), {}, &answer),
             QString());
    QVERIFY2(answer.contains(QStringLiteral("id=\"9\"")) && answer.contains(QStringLiteral("price=\"1234.5\"")),
             qPrintable(answer.left(2000)));
}

// The rights are checked by the server and not in the grid: a reader can change the working copy,
// and the refusal comes with the save. The edit stays marked and the server keeps 260.
void TestPriceManager::readerFetchesButCannotSave()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, {}, QStringLiteral("reader"), QStringLiteral("reader")));
    fetch(3);
    QCOMPARE(store()->recordCount(), 9);
    QVERIFY(edit(9, QStringLiteral("PRICE"), 1.5));
    pushBoxAnswer(IdOk);
    part<QPushButton>("BSave")->click();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    QCOMPARE(one(QStringLiteral("SELECT WAS_UPDATE FROM PRICE_STORE WHERE ID = 9")), QStringLiteral("1"));
    QCOMPARE(server.query(QStringLiteral("SELECT price FROM store WHERE id = 9")), QStringList{"260"});
    // Nor may the reader make goods.
    clearShown();
    pushBoxAnswer(IdOk);
    answerName(QStringLiteral("Чужой"));
    action("AStoreAdd")->trigger();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM store")), QStringList{"40"});
}

// Talks to the server directly, without the price manager's window, because the window would not
// send most of these requests. It shows that the limits hold on the server's side too.
void TestPriceManager::serverTakesOnlyPriceCommands()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    // Sends one set of commands as a price save and returns the message key. An empty key means
    // that the server accepted it.
    const auto put = [&](const QByteArray &commands) {
        QString key;
        QString answer;
        manager.engine.SendRequest(QStringLiteral("/system/core/sc_table.php"), QStringLiteral("PUT_TABLES"),
                                   QStringLiteral("for_command=UPDATE_PRICE_STORE"), QString(),
                                   "<DIRERADORA Version=\"6\">" + commands + "</DIRERADORA>", ExtractRule(), {}, {},
                                   key, answer);
        return key;
    };
    // A price save changes goods; it never makes or removes them, nor touches another table.
    QCOMPARE(put("<COMMAND TableName=\"store\" Name=\"Update\"><ROW id=\"9\" price=\"5\"/></COMMAND>"), QString());
    QCOMPARE(server.query(QStringLiteral("SELECT price FROM store WHERE id = 9")), QStringList{"5"});
    QCOMPARE(put("<COMMAND TableName=\"store\" Name=\"Delete\" ID=\"9\"/>"), QStringLiteral("AccessDenied"));
    QCOMPARE(put("<COMMAND TableName=\"store\" Name=\"InsertAutoGen\"><ROW id=\"1\" name=\"x\"/></COMMAND>"),
             QStringLiteral("AccessDenied"));
    QCOMPARE(put("<COMMAND TableName=\"topic\" Name=\"Update\"><ROW id=\"3\" name=\"x\"/></COMMAND>"),
             QStringLiteral("AccessDenied"));
    // Places, unlike goods, may be deleted by a price save, since removing goods from a topic is
    // part of it. The two counts below show that the place is gone and goods 9 is not.
    QCOMPARE(put("<COMMAND TableName=\"topic_store\" Name=\"Delete\" ID=\"1\"/>"), QString());
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM store WHERE id = 9")), QStringList{"1"});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic_store WHERE id = 1")), QStringList{"0"});

    // Ids and names arrive as parameters: a name with quotes is stored as written, a topic id that is not
    // a number is refused.
    QString answer;
    // The values are form encoded: %27 is an apostrophe, %22 a double quote, %3B a semicolon and a
    // plus sign a space. The stored name has to equal the decoded text character by character.
    QCOMPARE(manager.send(QStringLiteral("sc_price_manager.php"), QStringLiteral("ADD_PRICE_STORE"), QString(),
                          {QStringLiteral("topic_id=3"), QStringLiteral("name=O%27Brien%22%3B+DROP+TABLE+store")},
                          &answer),
             QString());
    QCOMPARE(server.query(QStringLiteral("SELECT name FROM store WHERE id = ") + answer),
             QStringList{"O'Brien\"; DROP TABLE store"});
    // Decoded, the topic id reads "3 OR 1=1". It begins with a valid number, so a check that only
    // read the leading digits would let it pass.
    QCOMPARE(manager.send(QStringLiteral("sc_price_manager.php"), QStringLiteral("ADD_PRICE_STORE"), QString(),
                          {QStringLiteral("topic_id=3+OR+1%3D1"), QStringLiteral("name=x")}),
             QStringLiteral("PHPError"));
    QCOMPARE(manager.send(QStringLiteral("sc_price_manager.php"), QStringLiteral("ADD_PRICE_STORE"), QString(),
                          {QStringLiteral("topic_id=99"), QStringLiteral("name=x")}, &answer),
             QString());
    // An unknown topic is not an error of the request: the key stays empty and the answer says so
    // in words. It is not a number, so a caller must not take any successful answer for a new id.
    QCOMPARE(answer, QStringLiteral("NO_TOPIC"));
    // The reader may fetch, but neither make goods nor clans.
    OtherClient reader(server, QStringLiteral("reader"), QStringLiteral("reader"));
    QCOMPARE(reader.send(QStringLiteral("sc_price_manager.php"), QStringLiteral("PREPARE_PART_PRICE_STORE"), QString(),
                         {QStringLiteral("4=")}, &answer),
             QString());
    QCOMPARE(answer, QStringLiteral("8"));
    QCOMPARE(reader.send(QStringLiteral("sc_universal.php"), QStringLiteral("NEW_CLANN"), QString()),
             QStringLiteral("AccessDenied"));
    QCOMPARE(reader.send(QStringLiteral("sc_price_manager.php"), QStringLiteral("ADD_PRICE_STORE"), QString(),
                         {QStringLiteral("topic_id=3"), QStringLiteral("name=x")}),
             QStringLiteral("AccessDenied"));
}

// Closing with unsent rows asks first. No cancels the close and keeps the edit; Yes closes and
// empties the working copy. Afterwards the window must open and close again without a question.
void TestPriceManager::unsentRowsAtClose()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(3);
    QVERIFY(edit(9, QStringLiteral("PRICE"), 10));
    pushBoxAnswer(IdNo);
    QVERIFY(!FPriceManager->close());
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("UpdateLose")});
    QVERIFY(FPriceManager->isVisible());
    QCOMPARE(one(QStringLiteral("SELECT PRICE FROM PRICE_STORE WHERE ID = 9")), QStringLiteral("10"));
    pushBoxAnswer(IdYes);
    QVERIFY(FPriceManager->close());
    QVERIFY(!FPriceManager->isVisible());
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE")), QStringLiteral("0"));
    // The chosen mode is written to the shop's settings when the window closes.
    QCOMPARE(f.main()->settings().ReadShopIni(QStringLiteral("PriceManager"), QStringLiteral("TopicType"), {}),
             QStringLiteral("0"));
    // Nothing unsent: the window closes without asking.
    clearShown();
    f.main()->action(QStringLiteral("APriceManager"))->trigger();
    // The lists load after the action has returned, so the check is repeated until the dataset is
    // open.
    QTRY_VERIFY(FPriceManager->FDSStore->isActive());
    QVERIFY(FPriceManager->close());
    QVERIFY(shownKeys().isEmpty());
}

namespace {

// The child program: the manager logs in, opens the price manager, changes a price of topic 3, says
// "ready" and waits to be killed.
class KillProbe : public QObject
{
public:
    explicit KillProbe(QString password) : m_password(std::move(password))
    {
        connect(&m_tick, &QTimer::timeout, this, &KillProbe::look);
        m_tick.start(50);
    }

private:
    void look()
    {
        // The timer also ticks inside the event loop of a modal dialog, which is how the login can
        // be filled in. While any dialog is open nothing else is tried.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // The flag keeps a later tick from pressing the button again while the dialog is still
            // up waiting for the server.
            if (modal->objectName() == QLatin1String("FConnectParam") && !m_logged) {
                m_logged = true;
                modal->findChild<QLineEdit *>(QStringLiteral("EPassword"))->setText(m_password);
                modal->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
            }
            return;
        }
        // These objects appear one after another during the start, so each is tested before it is
        // used. A tick that comes too early does nothing and the next one tries again.
        if (m_opened || !FMain || !FMain->isVisible() || !DMMain || !DMMain->FIBDatabase->isConnected())
            return;
        QAction *open = FMain->action(QStringLiteral("APriceManager"));
        if (!open || !open->isEnabled())
            return;
        // Set before the action runs, because a tick that arrives while the window opens would
        // otherwise trigger it a second time.
        m_opened = true;
        open->trigger();
        // The window exists only after the action, so the signal can be connected no earlier. This
        // relies on the first load finishing later, from the event loop.
        connect(FPriceManager, &TFPriceManager::firstLoadDone, this, [] {
            fetch(3);
            std::printf(edit(9, QStringLiteral("PRICE"), 4321) ? "ready\n" : "failed\n");
            // Output to a pipe is held back in a buffer, and a killed process never writes it out.
            // Without the flush the parent would wait for "ready" until its time ran out.
            std::fflush(stdout);
        });
    }

    QString m_password;
    QTimer m_tick;
    // Both flags go from false to true once and are never reset, so the login and the opening each
    // happen a single time per process.
    bool m_logged = false;
    bool m_opened = false;
};

// Expects the folder as the second argument and the password as the third. The folder must end
// with a separator, because the file name is appended to it directly.
int runProgram(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Korvan Shop 6"));
    KShopApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(2);
    // The paths have to be set before the program starts, so that the child reads and writes the
    // fixture's folder and not the settings of the user who runs the tests.
    ProgramPaths::setProgramFolder(folder);
    ProgramPaths::setSettingsFolder(folder);
    Registry::setFileName(folder + QStringLiteral("registry.ini"));
    // Created after the application, which its timer needs, and before RunProgram, which blocks
    // until the program ends.
    KillProbe probe(args.value(3));
    return RunProgram(app, 0);
}

} // namespace

// Two programs work on the same shop folder in turn. The child edits a price and is killed; then
// this process opens the shop, is asked about the leftover row, keeps it and saves it.
void TestPriceManager::unsentRowsAfterAKill()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    const QString shop = f.shopFolder(QStringLiteral("Prices"));
    f.writeFile(QStringLiteral("ShopList.ini"), ("Prices=" + shop + "\r\n").toUtf8());
    f.writeFile(QStringLiteral("KShop.ini"), ("[DBShop]\r\nCurrentDBShop=" + shop + "\r\n").toUtf8());
    // The file holds the address and the login but no password, so the child shows the connect
    // dialog that the probe fills in.
    f.writeFile(
        QStringLiteral("Prices/Shop.ini"),
        ("[Connect]\r\nURL=" + server.baseUrl() + "\r\nLogin=" + ShopServer::cyrillicLogin() + "\r\n").toUtf8());
    {
        ProgramProcess child;
        QVERIFY(child.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--program"), f.folder(), ShopServer::cyrillicPassword()}));
        QVERIFY2(child.waitForLine(QStringLiteral("ready"), 90000), qPrintable(child.output()));
        // This signal cannot be caught, so the child gets no chance to ask its closing question,
        // empty the working copy or close the database. What remains is what the edit itself had
        // committed.
        child.sendSignal(SIGKILL);
        // The child must be gone before this process opens the same database, or the two would
        // hold it at once.
        QVERIFY(child.waitForEnd(10000));
    }
    // The next show of the window asks about the rows the killed program left; No keeps them. The shop's
    // database is the one the killed program built.
    const QString version =
        IniFile(shop + QStringLiteral("Shop.ini")).readString(QStringLiteral("System"), QStringLiteral("DBVersion"));
    QVERIFY(!version.isEmpty());
    f.withSystemTalk = false;
    // The version read from the child's settings is handed on to the new start. Without it the
    // shop would not be known as one whose database is already built.
    QVERIFY(f.startOnServer(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword(),
                            QStringLiteral("Prices"), ("[System]\r\nDBVersion=" + version + "\r\n").toUtf8()));
    pushBoxAnswer(IdNo);
    f.main()->action(QStringLiteral("APriceManager"))->trigger();
    // The spy can be made only after the action has created the window. The answer to the question
    // was queued before that, since the box appears during the load.
    QSignalSpy loaded(FPriceManager, &TFPriceManager::firstLoadDone);
    QVERIFY(loaded.wait(30000));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("UpdateLose")});
    // The price and the mark both survived the kill, so the row is still recognised as unsent and
    // the save below sends it like any fresh edit.
    QCOMPARE(one(QStringLiteral("SELECT PRICE, WAS_UPDATE FROM PRICE_STORE WHERE ID = 9")), QStringLiteral("4321|1"));
    part<QPushButton>("BSave")->click();
    QCOMPARE(server.query(QStringLiteral("SELECT price FROM store WHERE id = 9")), QStringList{"4321"});
}

int main(int argc, char *argv[])
{
    // The child branch comes before the test's own application object, because a process may have
    // just one and runProgram creates its own kind. The arguments are checked here so that Qt Test
    // never sees them.
    if (argc > 2 && qstrcmp(argv[1], "--program") == 0)
        return runProgram(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPriceManager t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_pricemanager.moc"
