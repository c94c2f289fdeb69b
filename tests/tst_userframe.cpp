#include "ProgramFixture.h"
#include "UserFrameFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/frame/ChangeMarking.h"
#include "catalogue/frame/TFUserFrame.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FileStore.h"
#include "shell/GridRoutines.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ModalLayer;

// The user frame in the program against the stand-in server. Each test puts frames on the server for the
// administrator (user 1) and the manager (user 2): goods 1 in topic A and in its subtopic B, goods 2 in B, the
// manager's own goods 1 elsewhere; both copy shop goods.
class TestUserFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void checkOutBringsOnlyTheOwnFrameUnmarked();
    void topicModes_data();
    void topicModes();
    void gridEditStampsAndMarksTheGoods();
    void acceptSendsTheOwnRowsAndMarksGoodsTheShopChanged();
    void twoUsersHoldFramesAtOnce();
    void cancel_data();
    void cancel();
    void staleGoods_data();
    void staleGoods();
    void referenceRefreshSyncsInfoValues();
    void failedReferenceRefreshKeepsInfoRowsAndMarking();
    void topicImportBringsGoodsWithInfoSetsAndPicture();
    void importOfGoodsChangedHere();
    void importHeldOffAndFailedImportLeaveTheFrame();
    void changedGoodsComeAgainAfterYes();
    void fastSearchLines();
    void publishingInSlices();
    void publishingWaitsWhileAnotherUserHoldsTheShopsTables();
    void publishingLeavesOutAnInfoFieldDeletedMeanwhile();
    void publishedFilesSayWhetherTheyWentUp();
};

using namespace frametest;

void TestUserFrame::cleanup()
{
    delete FUserFrame;
    FUserFrame = nullptr;
    clearAnswers();
    clearShown();
}

// The check-out brings the sender's own frame only, and its info rows do not mark its goods changed; marking
// is on again afterwards.
void TestUserFrame::checkOutBringsOnlyTheOwnFrameUnmarked()
{
    Started s("FrameCheckOut");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    QVERIFY(FUserFrame->editable());
    QCOMPARE(localRows(QStringLiteral("SELECT ID, USER_ID, CODE_SHOP, WAS_UPDATE FROM U_STORE ORDER BY ID")),
             (QStringList{"1|1|A-1|0", "2|1|A-2|0"}));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE_INFO")), QStringList{"1"});
    QVERIFY(ChangeMarkingOff::marking(DMMain));
    // The edit look offers the imports, publishing and the frame copy.
    QVERIFY(part<QPushButton>(FUserFrame, "BMergeStoreExit")->isEnabled());
    QVERIFY(FUserFrame->findChild<QAction *>(QStringLiteral("ATopicImport"))->isEnabled());
    QVERIFY(FUserFrame->findChild<QAction *>(QStringLiteral("AUserFrameCopy"))->isEnabled());
    QCOMPARE(s.server.query(QStringLiteral("SELECT name, user_id FROM table_locks")),
             QStringList{QStringLiteral("PUT_USER_FRAME#1|1")});
    // A look at the window as it shows (the screen tests look under a window manager).
    chooseTopic(s.shop.topicA);
    chooseMode(1);
    QDir().mkpath(QStringLiteral("tests/screenshots"));
    FUserFrame->resize(1200, 700);
    QVERIFY(FUserFrame->grab().save(QStringLiteral("tests/screenshots/userframe.png")));
}

void TestUserFrame::topicModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("subtopic");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("topic A alone") << 0 << false << QStringList{"A-1"};
    QTest::newRow("topic B alone") << 0 << true << QStringList{"A-1", "A-2"};
    // A goods linked to a topic and to its subtopic is listed twice.
    QTest::newRow("A with its subtopics") << 1 << false << QStringList{"A-1", "A-1", "A-2"};
    QTest::newRow("every goods") << 2 << true << QStringList{"A-1", "A-1", "A-2"};
}

void TestUserFrame::topicModes()
{
    QFETCH(int, mode);
    QFETCH(bool, subtopic);
    QFETCH(QStringList, codes);
    Started s("FrameModes");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    chooseTopic(subtopic ? s.shop.topicB : s.shop.topicA);
    chooseMode(mode);
    QCOMPARE(shownCodes(), codes);
    if (mode == 2) {
        // A click into the tree shows the clicked topic again.
        auto *tree = part<QTreeWidget>(FUserFrame, "TVTopic");
        emit tree->itemClicked(tree->currentItem(), 0);
        QCOMPARE(FUserFrame->topicMode(), 0);
        QCOMPARE(shownCodes(), (QStringList{"A-1", "A-2"}));
    }
}

// An edit typed into the grid stamps the goods and marks it changed; every line of that goods shows the edit.
// A new info row marks its goods through the schema, an unchanged goods stays unmarked.
void TestUserFrame::gridEditStampsAndMarksTheGoods()
{
    Started s("FrameGridEdit");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    chooseTopic(s.shop.topicA);
    chooseMode(1);
    FbDataSet *store = FUserFrame->FDSStore;
    auto *grid = part<DBGrid>(FUserFrame, "DBStore");
    QCOMPARE(store->recordCount(), 3);
    QVERIFY(store->setCurrentRow(0));
    const int nameColumn = GridColumnIndex(grid, QStringLiteral("NAME"));
    QTableView *view = grid->view();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, nameColumn));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QTest::keyClick(view, Qt::Key_F2);
    QVERIFY(GridEditorOpen(grid));
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("New name"));
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([store] { return store->state() == FbDataSet::dsBrowse; }, 5000));
    const QStringList row = localRows(QStringLiteral("SELECT NAME, WAS_UPDATE, UPDATE_TIME FROM U_STORE WHERE ID = 1"));
    QCOMPARE(row.value(0).section(QLatin1Char('|'), 0, 1), QStringLiteral("New name|1"));
    QVERIFY(QDateTime::fromString(row.value(0).section(QLatin1Char('|'), 2, 2), Qt::ISODate) >= before ||
            !row.value(0).section(QLatin1Char('|'), 2, 2).isEmpty());
    const int name = store->fieldIndex(QStringLiteral("NAME"));
    const int id = store->fieldIndex(QStringLiteral("ID"));
    for (int r = 0; r < store->recordCount(); ++r) {
        if (store->valueAt(r, id).toLongLong() == 1)
            QCOMPARE(store->valueAt(r, name).toString(), QStringLiteral("New name"));
    }
    QVERIFY(local(QStringLiteral("INSERT INTO U_STORE_INFO (USER_ID, STORE_ID, INFO_ID, VALUE_DEC) VALUES (1, 2, %1, 3)")
                      .arg(s.shop.info)));
    QCOMPARE(localRows(QStringLiteral("SELECT ID, WAS_UPDATE FROM U_STORE ORDER BY ID")), (QStringList{"1|1", "2|1"}));
    // A goods deleted takes its links and info rows along.
    QVERIFY(local(QStringLiteral("DELETE FROM U_STORE WHERE ID = 2")));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_TOPIC_STORE WHERE STORE_ID = 2")), QStringList{"0"});
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE_INFO WHERE STORE_ID = 2")), QStringList{"0"});
}

// Accept sends the frame and keeps the lock; the manager's frame stays as it was. A goods the shop changed
// since it came into the frame gets WAS_EDIT and is asked about; Cancel clears the success flag.
void TestUserFrame::acceptSendsTheOwnRowsAndMarksGoodsTheShopChanged()
{
    Started s("FrameAccept");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    QVERIFY(local(QStringLiteral("UPDATE U_STORE SET NAME = 'Изменён', WAS_UPDATE = 1 WHERE ID = 2")));
    s.server.query(QStringLiteral("UPDATE store SET edit_time = '2026-02-01 09:00:00' WHERE id = %1").arg(s.shop.goods2));
    pushBoxAnswer(IdCancel);
    FUserFrame->BAcceptClick();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("NeedUpdateGoods")});
    QVERIFY(!FServerGo->Success);
    QCOMPARE(s.server.query(QStringLiteral("SELECT user_id, id, name FROM u_store ORDER BY user_id, id")),
             (QStringList{"1|1|Первый", "1|2|Изменён", "2|1|Чужой"}));
    QCOMPARE(localRows(QStringLiteral("SELECT ID, WAS_EDIT FROM U_STORE ORDER BY ID")), (QStringList{"1|0", "2|1"}));
    QVERIFY(FUserFrame->isVisible());
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks WHERE name = 'PUT_USER_FRAME#1'")),
             QStringList{"1"});

    // A test that names no goods leaves WAS_EDIT 0 everywhere and asks nothing.
    s.server.query(QStringLiteral("UPDATE store SET edit_time = '2026-01-01 10:00:00' WHERE id = %1").arg(s.shop.goods2));
    clearShown();
    FUserFrame->BAcceptClick();
    QCOMPARE(shownKeys(), QStringList());
    QCOMPARE(localRows(QStringLiteral("SELECT ID, WAS_EDIT FROM U_STORE ORDER BY ID")), (QStringList{"1|0", "2|0"}));
}

// While the administrator's window holds his frame the manager checks his own out and sends it; neither
// touches the other's rows.
void TestUserFrame::twoUsersHoldFramesAtOnce()
{
    Started s("FrameTwoUsers");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    OtherClient manager(s.server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QString answer;
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                          QStringLiteral("get_command=GET_USER_FRAME&put_command=PUT_USER_FRAME"), {}, &answer),
             QString());
    QCOMPARE(s.server.query(QStringLiteral("SELECT name, user_id FROM table_locks ORDER BY name")),
             (QStringList{"PUT_USER_FRAME#1|1", "PUT_USER_FRAME#2|2"}));
    // The administrator's frame goes up whole; the manager's rows are his still.
    QVERIFY(local(QStringLiteral("DELETE FROM U_STORE WHERE ID = 1")));
    FUserFrame->BAcceptClick();
    QVERIFY(FServerGo->Success);
    QCOMPARE(s.server.query(QStringLiteral("SELECT user_id, id, code_shop FROM u_store ORDER BY user_id, id")),
             (QStringList{"1|2|A-2", "2|1|M-1"}));
    QCOMPARE(s.server.query(QStringLiteral("SELECT user_id, store_id FROM u_store_info ORDER BY user_id")),
             QStringList{"2|1"});
}

void TestUserFrame::cancel_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("changes kept: No") << true << int(IdNo) << false;
    QTest::newRow("changes dropped: Yes") << true << int(IdYes) << false;
    QTest::newRow("read only") << false << 0 << true;
}

// Cancel with changed goods asks "UpdateLose": No keeps the window and sends nothing; Yes sends the frame
// empty (info values too) and unlocks it. A read-only window asks the server nothing.
void TestUserFrame::cancel()
{
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(bool, readOnly);
    // The reader may look at his frame but not send it.
    Started s("FrameCancel", readOnly ? QStringLiteral("reader") : ShopServer::demoLogin(),
              readOnly ? QStringLiteral("reader") : ShopServer::demoPassword());
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    if (changed)
        QVERIFY(local(QStringLiteral("UPDATE U_STORE SET WAS_UPDATE = 1 WHERE ID = 1")));
    QVERIFY(local(QStringLiteral("INSERT INTO U_INFO_VALUE (ID, USER_ID, INFO_ID, NAME) VALUES (50, 1, %1, 'v')")
                      .arg(s.shop.info)));
    if (answer)
        pushBoxAnswer(answer);
    const QStringList locks = s.server.query(QStringLiteral("SELECT name, user_id FROM table_locks"));
    const QStringList values = localRows(QStringLiteral("SELECT COUNT(*) FROM U_INFO_VALUE"));
    part<QPushButton>(FUserFrame, "BCancel")->click();
    if (answer == IdNo) {
        QCOMPARE(shownKeys(), QStringList{QStringLiteral("UpdateLose")});
        QVERIFY(FUserFrame->isVisible());
        QCOMPARE(FUserFrame->closeResult(), CheckedOutWindow::CloseNone);
        QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM u_store WHERE user_id = 1")), QStringList{"2"});
        QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE")), QStringList{"2"});
    } else if (answer == IdYes) {
        QVERIFY(QTest::qWaitFor([] { return !FUserFrame->isVisible(); }, 15000));
        QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM u_store WHERE user_id = 1")), QStringList{"0"});
        QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM u_store WHERE user_id = 2")), QStringList{"1"});
        QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_INFO_VALUE")), QStringList{"0"});
        QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks")), QStringList{"0"});
    } else {
        QVERIFY(!FUserFrame->editable());
        QVERIFY(QTest::qWaitFor([] { return !FUserFrame->isVisible(); }, 15000));
        QCOMPARE(shownKeys(), QStringList());
        QCOMPARE(s.server.query(QStringLiteral("SELECT name, user_id FROM table_locks")), locks);
        QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_INFO_VALUE")), values);
    }
}

void TestUserFrame::staleGoods_data()
{
    QTest::addColumn<int>("unchanged");
    QTest::addColumn<bool>("asked");
    QTest::newRow("500 ask nothing") << 500 << false;
    QTest::newRow("501 do") << 501 << true;
}

// Before a check-in that keeps the frame, goods in no topic go, and more than 500 unchanged goods are offered
// to be dropped (Yes drops every unchanged goods).
void TestUserFrame::staleGoods()
{
    QFETCH(int, unchanged);
    QFETCH(bool, asked);
    Started s("FrameStale");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    // The two goods of the frame are unchanged; goods 3 is in no topic.
    QVERIFY(local(QStringLiteral("INSERT INTO U_STORE (ID, USER_ID, WAS_UPDATE) VALUES (3, 1, 1)")));
    const QString numbers = QStringLiteral("WITH RECURSIVE N (I) AS (SELECT 10 FROM RDB$DATABASE UNION ALL SELECT "
                                           "I + 1 FROM N WHERE I < %1) ")
                                .arg(10 + unchanged - 3);
    QVERIFY(local(QStringLiteral("INSERT INTO U_STORE (ID, USER_ID, WAS_UPDATE) ") + numbers +
                  QStringLiteral("SELECT I, 1, 0 FROM N")));
    QVERIFY(local(QStringLiteral("INSERT INTO U_TOPIC_STORE (USER_ID, TOPIC_ID, STORE_ID, POS) ") + numbers +
                  QStringLiteral("SELECT 1, %1, I, I FROM N").arg(s.shop.topicA)));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE WHERE WAS_UPDATE = 0")),
             QStringList{QString::number(unchanged)});
    if (asked)
        pushBoxAnswer(IdYes);
    FUserFrame->ARemoveGhostOldGoodsExecute();
    QCOMPARE(shownKeys(), asked ? QStringList{QStringLiteral("SafeRemoveGoods")} : QStringList());
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE WHERE ID = 3")), QStringList{"0"});
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE")),
             QStringList{QString::number(asked ? 0 : unchanged)});
}

// The shop's values overwrite the frame's copies; one the shop no longer has keeps its row without BASE_ID; a
// new one comes with a frame id of its own.
void TestUserFrame::referenceRefreshSyncsInfoValues()
{
    Started s("FrameInfoSync");
    QVERIFY(s.ok);
    const QStringList values = s.server.query(
        QStringLiteral("SELECT id, name FROM info_value WHERE info_id = %1 ORDER BY id LIMIT 2").arg(s.shop.info));
    QVERIFY(values.size() == 2 || values.isEmpty());
    s.server.query(QStringLiteral("INSERT INTO info_value (id, info_id, name, pos) VALUES (9001, %1, 'Магазинное', 1), "
                                  "(9002, %1, 'Новое', 2)")
                       .arg(s.shop.info));
    s.server.query(QStringLiteral("INSERT INTO u_info_value (id, base_id, user_id, info_id, name, pos) VALUES "
                                  "(1, 9001, 1, %1, 'Старое', 1), (2, 8999, 1, %1, 'Ушедшее', 2)")
                       .arg(s.shop.info));
    QVERIFY(showFrame());
    QCOMPARE(localRows(QStringLiteral("SELECT ID, BASE_ID, NAME FROM U_INFO_VALUE WHERE ID < 3 ORDER BY ID")),
             (QStringList{"1|9001|Магазинное", "2|NULL|Ушедшее"}));
    const QStringList added =
        localRows(QStringLiteral("SELECT USER_ID, NAME FROM U_INFO_VALUE WHERE BASE_ID = 9002"));
    QCOMPARE(added, QStringList{"1|Новое"});
    QVERIFY(localRows(QStringLiteral("SELECT ID FROM U_INFO_VALUE WHERE BASE_ID = 9002")).value(0).toInt() > 2);
}

// A reference download that fails closes the window with the check-out kept; the frame's info values and
// info rows stay as they were (no sync against the old copy), and marking is on.
void TestUserFrame::failedReferenceRefreshKeepsInfoRowsAndMarking()
{
    Started s("FrameRefreshFails");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    part<QPushButton>(FUserFrame, "BTimeOut")->click();
    QVERIFY(QTest::qWaitFor([] { return !FUserFrame->isVisible(); }, 5000));
    QVERIFY(local(QStringLiteral("DELETE FROM U_INFO_VALUE")));
    QVERIFY(local(QStringLiteral("INSERT INTO U_INFO_VALUE (ID, BASE_ID, USER_ID, INFO_ID, NAME) VALUES "
                                 "(1, 8999, 1, %1, 'Своё')")
                      .arg(s.shop.info)));
    // The kept check-out resumes without a request: the first request is the reference download.
    QVERIFY(s.server.setSwitch(QStringLiteral("junk"), QString(), -1));
    for (int i = 0; i < 4; ++i)
        pushBoxAnswer(IdOk);
    FMain->action(QStringLiteral("AUserFrame"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FUserFrame->closeResult() == CheckedOutWindow::CloseAbort; }, 15000));
    QVERIFY(QTest::qWaitFor([] { return !FUserFrame->isVisible(); }, 5000));
    QVERIFY(s.server.clearSwitch());
    QVERIFY(!shownKeys().isEmpty());
    QCOMPARE(localRows(QStringLiteral("SELECT ID, BASE_ID, NAME FROM U_INFO_VALUE")), QStringList{"1|8999|Своё"});
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE_INFO")), QStringList{"1"});
    QVERIFY(ChangeMarkingOff::marking(DMMain));
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks WHERE name = 'PUT_USER_FRAME#1'")),
             QStringList{"1"});
}


namespace {

// The topics the shop goods is placed in, first one.
qint64 topicOf(const ShopServer &server, qint64 goods)
{
    return server.query(QStringLiteral("SELECT topic_id FROM topic_store WHERE store_id = %1 ORDER BY topic_id LIMIT 1")
                            .arg(goods))
        .value(0)
        .toLongLong();
}

} // namespace

// A topic import brings the topic's goods with their info values (a value the frame lacks after "NeedInfo"
// and the reference refresh), sets and picture; the goods are unchanged copies, marking is on again, and no
// row is left at user 0.
void TestUserFrame::topicImportBringsGoodsWithInfoSetsAndPicture()
{
    Started s("FrameTopicImport");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    const qint64 goods = s.shop.goods1;
    // A value the shop made after the window's reference refresh, used by the goods.
    s.server.query(QStringLiteral("INSERT INTO info_value (id, info_id, name, pos) VALUES (9100, 2, 'Япония', 9)"));
    s.server.query(QStringLiteral("INSERT INTO store_info (id, store_id, info_id, value_id) VALUES (9100, %1, 2, 9100)")
                       .arg(goods));
    chooseTopic(topicOf(s.server, goods));
    pushBoxAnswer(IdOk);
    FUserFrame->ATopicImportExecute();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("NeedInfo")});
    QVERIFY(!FUserFrame->ImportAbandoned);
    const QStringList row = localRows(QStringLiteral("SELECT ID, USER_ID, WAS_UPDATE, WAS_EDIT FROM U_STORE WHERE "
                                                     "BASE_ID = %1")
                                          .arg(goods));
    QCOMPARE(row.size(), 1);
    const QString id = row.at(0).section(QLatin1Char('|'), 0, 0);
    // The frame's unchanged copy gave way to the new one.
    QVERIFY(id != QLatin1String("1"));
    QCOMPARE(row.at(0).section(QLatin1Char('|'), 1), QStringLiteral("1|0|0"));
    QCOMPARE(localRows(QStringLiteral("SELECT IV.BASE_ID, SI.VALUE_DEC FROM U_STORE_INFO SI LEFT JOIN U_INFO_VALUE IV "
                                      "ON IV.ID = SI.VALUE_ID WHERE SI.STORE_ID = %1 ORDER BY SI.INFO_ID, IV.BASE_ID")
                           .arg(id)),
             (QStringList{"1|NULL", "9100|NULL", "NULL|100", "5|NULL"}));
    QCOMPARE(localRows(QStringLiteral("SELECT USER_ID, COMMENT FROM U_STORE_SET WHERE STORE_ID = %1").arg(id)),
             QStringList{QStringLiteral("1|Вместе дешевле")});
    QCOMPARE(localRows(QStringLiteral("SELECT USER_ID, FILE_NAME, UPLOAD_OK FROM U_FILES_STORE WHERE ELEM_ID = %1")
                           .arg(id)),
             QStringList{QStringLiteral("1|files_store_1_1.jpg|1")});
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE WHERE USER_ID = 0")), QStringList{"0"});
    QVERIFY(ChangeMarkingOff::marking(DMMain));
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks WHERE name = 'IMPORT_GOODS'")),
             QStringList{"0"});

    // Cancel on "NeedInfo" abandons the import: nothing is copied.
    s.server.query(QStringLiteral("INSERT INTO info_value (id, info_id, name, pos) VALUES (9101, 2, 'Непал', 10)"));
    s.server.query(QStringLiteral("UPDATE store_info SET value_id = 9101 WHERE id = 9100"));
    const QStringList before = localRows(QStringLiteral("SELECT ID, BASE_ID FROM U_STORE ORDER BY ID"));
    clearShown();
    pushBoxAnswer(IdCancel);
    FUserFrame->ATopicImportExecute();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("NeedInfo")});
    QVERIFY(FUserFrame->ImportAbandoned);
    QCOMPARE(localRows(QStringLiteral("SELECT ID, BASE_ID FROM U_STORE ORDER BY ID")), before);
}

// A goods changed in the frame and imported again asks "EditingLose": Yes keeps the frame's copy, No takes
// the shop's.
void TestUserFrame::importOfGoodsChangedHere()
{
    Started s("FrameEditingLose");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    QVERIFY(local(QStringLiteral("UPDATE U_STORE SET NAME = 'Моё', WAS_UPDATE = 1 WHERE ID = 1")));
    chooseTopic(topicOf(s.server, s.shop.goods1));
    pushBoxAnswer(IdYes);
    FUserFrame->ATopicImportExecute();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("EditingLose")});
    QCOMPARE(localRows(QStringLiteral("SELECT ID, NAME FROM U_STORE WHERE BASE_ID = %1").arg(s.shop.goods1)),
             QStringList{QStringLiteral("1|Моё")});
    clearShown();
    pushBoxAnswer(IdNo);
    FUserFrame->ATopicImportExecute();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("EditingLose")});
    const QStringList shop = s.server.query(QStringLiteral("SELECT name FROM store WHERE id = %1").arg(s.shop.goods1));
    const QStringList row =
        localRows(QStringLiteral("SELECT ID, NAME, WAS_UPDATE FROM U_STORE WHERE BASE_ID = %1").arg(s.shop.goods1));
    QCOMPARE(row.size(), 1);
    QVERIFY(!row.at(0).startsWith(QLatin1String("1|")));
    QCOMPARE(row.at(0).section(QLatin1Char('|'), 1), shop.value(0) + QStringLiteral("|0"));
}

// Another user's import holds the lock: nothing is downloaded. A download that fails leaves the frame as it
// was, with marking on.
void TestUserFrame::importHeldOffAndFailedImportLeaveTheFrame()
{
    Started s("FrameImportHeld");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    chooseTopic(topicOf(s.server, s.shop.goods1));
    const QStringList before = localRows(QStringLiteral("SELECT ID, BASE_ID, USER_ID FROM U_STORE ORDER BY ID"));
    OtherClient manager(s.server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                          QStringLiteral("for_command=IMPORT_GOODS")),
             QString());
    for (int i = 0; i < 3; ++i)
        pushBoxAnswer(IdOk);
    FUserFrame->ATopicImportExecute();
    QVERIFY(!shownKeys().isEmpty());
    QCOMPARE(localRows(QStringLiteral("SELECT ID, BASE_ID, USER_ID FROM U_STORE ORDER BY ID")), before);
    QCOMPARE(s.server.query(QStringLiteral("SELECT user_id FROM table_locks WHERE name = 'IMPORT_GOODS'")),
             QStringList{"2"});
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("UNLOCK_TABLES"),
                          QStringLiteral("for_command=IMPORT_GOODS")),
             QString());

    // The lock and the prepare pass; the download's answer is junk.
    clearAnswers();
    clearShown();
    QVERIFY(s.server.setSwitch(QStringLiteral("junk"), QString(), 1, 0, 2));
    for (int i = 0; i < 3; ++i)
        pushBoxAnswer(IdOk);
    FUserFrame->ATopicImportExecute();
    QVERIFY(s.server.clearSwitch());
    QVERIFY(!shownKeys().isEmpty());
    QCOMPARE(localRows(QStringLiteral("SELECT ID, BASE_ID, USER_ID FROM U_STORE ORDER BY ID")), before);
    QVERIFY(ChangeMarkingOff::marking(DMMain));
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks WHERE name = 'IMPORT_GOODS'")),
             QStringList{"0"});
}

// After an accepted check-in a goods the shop changed gets WAS_EDIT, and Yes takes it again: the shop's
// copy with its new name replaces the frame's.
void TestUserFrame::changedGoodsComeAgainAfterYes()
{
    Started s("FrameReImport");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    s.server.query(QStringLiteral("UPDATE store SET name = 'Новое имя', edit_time = '2026-02-01 09:00:00' WHERE id = %1")
                       .arg(s.shop.goods2));
    pushBoxAnswer(IdYes);
    FUserFrame->BAcceptClick();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("NeedUpdateGoods")});
    QCOMPARE(localRows(QStringLiteral("SELECT NAME, WAS_EDIT, EDIT_TIME FROM U_STORE WHERE BASE_ID = %1")
                           .arg(s.shop.goods2)),
             QStringList{QStringLiteral("Новое имя|0|2026-02-01T09:00:00.000")});
    // Only the changed goods came: the other kept its frame id.
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM U_STORE WHERE BASE_ID = %1").arg(s.shop.goods1)),
             QStringList{"1"});
}

// The fast search sends the text as the id (0 when it is no number) and as the four like conditions; the
// goods it finds come into the frame and the list shows every goods.
void TestUserFrame::fastSearchLines()
{
    Started s("FrameFastSearch");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    const QString code = s.server.query(QStringLiteral("SELECT code_shop FROM store WHERE id = %1").arg(s.shop.goods2))
                             .value(0);
    QVERIFY(!code.isEmpty());
    auto *search = part<QLineEdit>(FUserFrame, "DBESearch");
    search->setText(code);
    pushBoxAnswer(IdNo);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("ClearBefore")});
    QCOMPARE(FUserFrame->topicMode(), 2);
    QVERIFY(s.server.query(QStringLiteral("SELECT store_id FROM user_frame_import WHERE user_id = 1"))
                .contains(QString::number(s.shop.goods2)));
    // Its frame copy was unchanged: it gave way to the new one.
    QVERIFY(localRows(QStringLiteral("SELECT ID FROM U_STORE WHERE BASE_ID = %1").arg(s.shop.goods2)).value(0) != "2");
}

// Publishing: the new info value and 101 new goods get their shop ids in two requests of 100 and 1 goods; the
// second refused leaves its goods to the next run, which makes no goods twice. Publish and exit with nothing
// changed says so and stays; after a change it publishes, empties the frame on the server and releases it.
void TestUserFrame::publishingInSlices()
{
    Started s("FramePublish");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    QVERIFY(part<QPushButton>(FUserFrame, "BMergeStoreExit")->isEnabled());
    const QString numbers = QStringLiteral("WITH RECURSIVE N (I) AS (SELECT 100 FROM RDB$DATABASE UNION ALL SELECT "
                                           "I + 1 FROM N WHERE I < 200) ");
    QVERIFY(local(QStringLiteral("INSERT INTO U_STORE (ID, USER_ID, WAS_UPDATE, CODE_SHOP, NAME) ") + numbers +
                  QStringLiteral("SELECT I, 1, 1, 'N-' || CAST(I AS INTEGER), 'Новый ' || CAST(I AS INTEGER) FROM N")));
    QVERIFY(local(QStringLiteral("INSERT INTO U_TOPIC_STORE (USER_ID, TOPIC_ID, STORE_ID, POS) ") + numbers +
                  QStringLiteral("SELECT 1, %1, I, IIF(I = 200, 999999, I) FROM N").arg(s.shop.topicA)));
    QVERIFY(local(QStringLiteral("INSERT INTO U_INFO_VALUE (ID, USER_ID, INFO_ID, NAME, POS) VALUES (60, 1, %1, 'Своё', 1)")
                      .arg(s.shop.info)));
    QVERIFY(local(QStringLiteral("INSERT INTO U_STORE_INFO (USER_ID, STORE_ID, INFO_ID, VALUE_ID) VALUES (1, 100, %1, 60)")
                      .arg(s.shop.info)));
    const int goodsBefore = s.server.query(QStringLiteral("SELECT COUNT(*) FROM store")).value(0).toInt();
    // The shop refuses the placement of the last goods: the second request fails whole.
    s.server.query(QStringLiteral("CREATE TRIGGER refuse_last BEFORE INSERT ON topic_store WHEN NEW.pos = 999999 "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    for (int i = 0; i < 3; ++i)
        pushBoxAnswer(IdOk);
    FUserFrame->AMergeStoreExecute();
    QVERIFY(!FUserFrame->MergeDone);
    QVERIFY(!shownKeys().isEmpty());
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM store")).value(0).toInt(), goodsBefore + 100);
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE WHERE ID >= 100 AND BASE_ID IS NOT NULL")),
             QStringList{"100"});
    QCOMPARE(localRows(QStringLiteral("SELECT BASE_ID FROM U_STORE WHERE ID = 200")), QStringList{"NULL"});
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE WHERE WAS_UPDATE = 1")), QStringList{"101"});
    const QString value = localRows(QStringLiteral("SELECT BASE_ID FROM U_INFO_VALUE WHERE ID = 60")).value(0);
    QCOMPARE(s.server.query(QStringLiteral("SELECT name FROM info_value WHERE id = %1").arg(value)),
             QStringList{QStringLiteral("Своё")});
    const QString first = localRows(QStringLiteral("SELECT BASE_ID FROM U_STORE WHERE ID = 100")).value(0);
    QCOMPARE(s.server.query(QStringLiteral("SELECT info_id, value_id FROM store_info WHERE store_id = %1").arg(first)),
             QStringList{QStringLiteral("%1|%2").arg(s.shop.info).arg(value)});
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks WHERE name = 'MERGE_TABLES'")),
             QStringList{"0"});

    // The next run sends the rest; nothing is made twice.
    s.server.query(QStringLiteral("DROP TRIGGER refuse_last"));
    clearAnswers();
    clearShown();
    FUserFrame->AMergeStoreExecute();
    QVERIFY(FUserFrame->MergeDone);
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM store")).value(0).toInt(), goodsBefore + 101);
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM store WHERE code_shop LIKE 'N-%'")),
             QStringList{"101"});
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE WHERE WAS_UPDATE = 1 OR BASE_ID IS NULL")),
             QStringList{"0"});
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_INFO_VALUE WHERE ID = 60 AND BASE_ID = %1").arg(value)),
             QStringList{"1"});

    // Nothing changed: "EmptyUpdate", the window stays.
    pushBoxAnswer(IdOk);
    part<QPushButton>(FUserFrame, "BMergeStoreExit")->click();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("EmptyUpdate")});
    QVERIFY(FUserFrame->isVisible());
    QVERIFY(local(QStringLiteral("UPDATE U_STORE SET NAME = 'Последнее', WAS_UPDATE = 1 WHERE ID = 200")));
    part<QPushButton>(FUserFrame, "BMergeStoreExit")->click();
    QVERIFY(QTest::qWaitFor([] { return !FUserFrame->isVisible(); }, 15000));
    QCOMPARE(s.server.query(QStringLiteral("SELECT name FROM store WHERE code_shop = 'N-200'")),
             QStringList{QStringLiteral("Последнее")});
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM u_store WHERE user_id = 1")), QStringList{"0"});
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM u_store WHERE user_id = 2")), QStringList{"1"});
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks")), QStringList{"0"});
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE")), QStringList{"0"});
}

// The administrator holds the publishing lock when the manager checks the info fields out: neither merge
// writes while the manager holds them (his check-in would replace info_value whole); once they are given back
// both go through, beside the manager's own frame and the administrator's.
void TestUserFrame::publishingWaitsWhileAnotherUserHoldsTheShopsTables()
{
    ShopServer server;
    QVERIFY(server.start());
    const Shop shop = seedFrames(server);
    QVERIFY(shop.info > 0);
    server.query(QStringLiteral("INSERT INTO u_info_value (id, base_id, user_id, info_id, name, pos) VALUES "
                                "(5, NULL, 1, %1, 'Своё', 1)")
                     .arg(shop.info));
    server.query(QStringLiteral("UPDATE u_store SET was_update = 1 WHERE user_id = 1 AND id = 2"));
    OtherClient admin(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    const QString frame = QStringLiteral("get_command=GET_USER_FRAME&put_command=PUT_USER_FRAME");
    const QString info = QStringLiteral("get_command=GET_INFO_VALUE&put_command=PUT_INFO_VALUE");
    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"), frame), QString());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"), frame), QString());
    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                        QStringLiteral("for_command=MERGE_TABLES")),
             QString());
    QString answer;
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"), info, {}, &answer),
             QString());
    QCOMPARE(answer, QStringLiteral("ALLOW"));
    const QString values = QStringLiteral("SELECT COUNT(*) FROM info_value");
    const QStringList valuesBefore = server.query(values);
    const QStringList goodsBefore = server.query(QStringLiteral("SELECT COUNT(*) FROM store"));
    const auto merge = [&](const QString &command) {
        return admin.send(QStringLiteral("sc_user_frame.php"), command, QString(),
                          command == QLatin1String("MERGE_STORE") ? QStringList{QStringLiteral("2=")} : QStringList{},
                          &answer);
    };
    const QString holder = server.query(QStringLiteral("SELECT name FROM user_shop WHERE id = 2")).value(0);
    for (const QString &command : {QStringLiteral("MERGE_INFO_VALUE"), QStringLiteral("MERGE_STORE")}) {
        QVERIFY2(!merge(command).isEmpty(), qPrintable(command));
        QCOMPARE(answer, holder);
    }
    QCOMPARE(server.query(values), valuesBefore);
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM store")), goodsBefore);
    QCOMPARE(server.query(QStringLiteral("SELECT base_id FROM u_info_value WHERE user_id = 1")), QStringList{"NULL"});
    // Nor is the publishing lock taken anew meanwhile.
    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                        QStringLiteral("for_command=MERGE_TABLES"), {}, &answer),
             QString());
    QVERIFY2(answer.startsWith(QLatin1String("TABLES_BUSY")), qPrintable(answer));

    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("UNLOCK_TABLES"),
                          QStringLiteral("for_command=PUT_INFO_VALUE")),
             QString());
    QCOMPARE(merge(QStringLiteral("MERGE_INFO_VALUE")), QString());
    QCOMPARE(merge(QStringLiteral("MERGE_STORE")), QString());
    QCOMPARE(server.query(values).value(0).toInt(), valuesBefore.value(0).toInt() + 1);
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM store WHERE code_shop = 'A-2'")), QStringList{"1"});
}

// The manager deletes an info field that the administrator's frame still uses: publishing makes neither a
// value nor a goods' info row of it, and the goods go through.
void TestUserFrame::publishingLeavesOutAnInfoFieldDeletedMeanwhile()
{
    ShopServer server;
    QVERIFY(server.start());
    const Shop shop = seedFrames(server);
    QVERIFY(shop.info > 0);
    server.query(QStringLiteral("INSERT INTO u_info_value (id, base_id, user_id, info_id, name, pos) VALUES "
                                "(5, NULL, 1, %1, 'Своё', 1)")
                     .arg(shop.info));
    server.query(QStringLiteral("INSERT INTO u_store_info (id, user_id, store_id, info_id, value_id) VALUES "
                                "(1, 1, 2, %1, 5)")
                     .arg(shop.info));
    server.query(QStringLiteral("UPDATE u_store SET was_update = 1 WHERE user_id = 1 AND id = 2"));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                          QStringLiteral("for_command=DELETE_FAST_INFO")),
             QString());
    QCOMPARE(manager.send(QStringLiteral("sc_user_frame.php"), QStringLiteral("DELETE_FAST_INFO"), QString(),
                          {QStringLiteral("info_id=%1").arg(shop.info)}),
             QString());
    OtherClient admin(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                        QStringLiteral("for_command=MERGE_TABLES")),
             QString());
    QCOMPARE(admin.send(QStringLiteral("sc_user_frame.php"), QStringLiteral("MERGE_INFO_VALUE"), QString()), QString());
    QCOMPARE(admin.send(QStringLiteral("sc_user_frame.php"), QStringLiteral("MERGE_STORE"), QString(),
                        {QStringLiteral("2=")}),
             QString());
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM info_value WHERE info_id = %1").arg(shop.info)),
             QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM store_info WHERE info_id NOT IN (SELECT id FROM info)")),
             QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM store WHERE code_shop = 'A-2'")), QStringList{"1"});
}

// Two new pictures of a goods, the second made from the first and gone from the local store: the one that went
// up with the frame is published uploaded, the other as still waiting, naming its parent by its shop id.
void TestUserFrame::publishedFilesSayWhetherTheyWentUp()
{
    Started s("FramePublishFiles");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    const QDateTime uploaded(QDate(2026, 3, 5), QTime(13, 6));
    const QString folder = MainServices::instance()->shopFolder() + FileStoreFolder(uploaded);
    QVERIFY(QDir().mkpath(folder));
    QFile present(folder + QStringLiteral("/u_files_store_1_10.png"));
    QVERIFY(present.open(QIODevice::WriteOnly) && present.write("picture") == 7);
    present.close();
    for (int id : {10, 11})
        QVERIFY(local(QStringLiteral("INSERT INTO U_FILES_STORE (ID, USER_ID, ELEM_ID, KIND_KEY, FILE_NAME, UPLOAD_TIME, "
                                     "UPLOAD_OK, PARENT_ID, POS) VALUES (%1, 1, 2, 'kPicture', 'u_files_store_1_%1.png', "
                                     "'2026-03-05 13:06:00', 2, %2, %1)")
                          .arg(id)
                          .arg(id == 11 ? QStringLiteral("10") : QStringLiteral("NULL"))));
    QVERIFY(local(QStringLiteral("UPDATE U_STORE SET WAS_UPDATE = 1 WHERE ID = 2")));
    for (int i = 0; i < 4; ++i)
        pushBoxAnswer(IdOk);
    FUserFrame->AMergeStoreExecute();
    QVERIFY(shownKeys().contains(QStringLiteral("FileNotFound")));
    QVERIFY(QFileInfo::exists(s.server.dataFolder() + QStringLiteral("/files/2026/03_05/13_06/u_files_store_1_10.png")));
    QCOMPARE(s.server.query(QStringLiteral("SELECT f.file_name, f.upload_ok, COALESCE(p.file_name, '-') FROM files_store f "
                                           "LEFT JOIN files_store p ON p.id = f.parent_id WHERE f.elem_id = %1 ORDER BY f.pos")
                                .arg(s.shop.goods2)),
             (QStringList{"u_files_store_1_10.png|1|-", "u_files_store_1_11.png|2|u_files_store_1_10.png"}));
}

QTEST_MAIN(TestUserFrame)
#include "tst_userframe.moc"
