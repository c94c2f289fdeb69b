#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/TFTopicSelect.h"
#include "catalogue/topics/TFTopic.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/ModalLayer.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

using namespace ModalLayer;

// The topic manager against the stand-in server's demo tree: 1 "Магазин" with 2 "Чай" (3 "Зелёный чай",
// 4 "Чёрный чай"), 5 "Кофе", 6 "Новинки", 7 "Статьи" (a link), 8 "Архив" (hidden); the alternative tree of
// kind kGift; the managers' rights on topics 1 to 7, the reader's own on 5, the administrators' full access.
class TestTopicManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void treeOptionsAndTheSetSent();
    void alternativeTrees();
    void rightsGrids();
    void pickerShowsTheManagersTree();
    void refusedTreeLeavesTheCopy();
    void secondClientGetsTheTopicsReadOnly();
};

namespace {

QStringList localRows(const QString &sql)
{
    QStringList out;
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    for (bool ok = q->exec(); ok && !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    q->close();
    return out;
}

bool local(const QString &sql)
{
    DMMain->QAutoCommit->setSql(sql);
    const bool ok = DMMain->QAutoCommit->exec();
    DMMain->QAutoCommit->close();
    return ok;
}

template<typename T> T *part(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

bool showManager()
{
    QAction *open = FMain->action(QStringLiteral("ATopic"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    return QTest::qWaitFor([] { return FTopic && (FTopic->checkedOut() || !FTopic->isVisible()); }, 15000) &&
           FTopic->checkedOut();
}

QTreeWidget *tree(const char *name = "TVTopic")
{
    return part<QTreeWidget>(FTopic, name);
}

QTreeWidgetItem *node(qint64 id, const char *name = "TVTopic")
{
    for (QTreeWidgetItemIterator it(tree(name)); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

// A tree's shape by its labels: "A(B,C),D".
QString shape(QTreeWidgetItem *parent, QTreeWidget *t)
{
    QStringList parts;
    const int n = parent ? parent->childCount() : t->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem *c = parent ? parent->child(i) : t->topLevelItem(i);
        parts << c->text(0) + (c->childCount() ? QStringLiteral("(") + shape(c, t) + QStringLiteral(")") : QString());
    }
    return parts.join(QLatin1Char(','));
}

void act(const char *name)
{
    FTopic->action(QLatin1String(name))->trigger();
}

// The rights grid's lines as "holder|frame|price|ctrl".
QStringList gridLines(FbDataSet *d, const QString &holder)
{
    QStringList out;
    for (int row = 0; row < d->recordCount(); ++row) {
        QStringList cells{d->valueAt(row, d->fieldIndex(holder)).toString()};
        for (const char *c : {"FOR_FRAME", "FOR_PRICE", "FOR_CTRL"})
            cells << d->valueAt(row, d->fieldIndex(QLatin1String(c))).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

int rowOf(FbDataSet *d, const QString &field, qint64 id)
{
    for (int row = 0; row < d->recordCount(); ++row) {
        if (d->valueAt(row, d->fieldIndex(field)).toLongLong() == id)
            return row;
    }
    return -1;
}

bool startAdmin(ProgramFixture &f, ShopServer &server)
{
    if (!server.start())
        return false;
    f.withSystemTalk = false;
    return f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Topics"));
}

} // namespace

void TestTopicManager::cleanup()
{
    delete FTopic;
    FTopic = nullptr;
    clearAnswers();
    clearShown();
}

// Runs the step once the topic manager shows checked out (inside its modal show); false when it never did.
void whenCheckedOut(const std::function<void()> &step, bool *ran)
{
    auto *poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step, ran] {
        if (!FTopic || !FTopic->isVisible() || !FTopic->checkedOut())
            return;
        poll->stop();
        poll->deleteLater();
        *ran = true;
        step();
    });
    poll->start();
    QTimer::singleShot(20000, poll, [poll] { poll->deleteLater(); });
}

// A subtopic takes its parent's options (a hidden link under a hidden link) and rights; the root is never
// deleted and nothing goes beside it; a "+" copies an option and the icons to the subtree; a drop below all
// nodes lands under the root; the set sent reaches the server.
void TestTopicManager::treeOptionsAndTheSetSent()
{
    ShopServer server;
    ProgramFixture f;
    QVERIFY(startAdmin(f, server));
    QVERIFY(showManager());
    QCOMPARE(shape(nullptr, tree()), QStringLiteral("Магазин(Чай(Зелёный чай,Чёрный чай),Кофе,Новинки,Статьи,Архив)"));

    // Topic 7 hidden with its box; its new subtopic is a hidden link with the managers' rights on 7.
    tree()->setCurrentItem(node(7));
    part<QCheckBox>(FTopic, "DBCBNoVisible")->click();
    QCOMPARE(localRows(QStringLiteral("SELECT NO_VISIBLE FROM TOPIC WHERE ID = 7")), QStringList{"1"});
    QCOMPARE(TreeNodeImage(node(7)), 5);
    act("ATopicAddSub");
    QTreeWidgetItem *added = tree()->currentItem();
    QCOMPARE(added->parent(), node(7));
    const qint64 addedId = TreeNodeId(added);
    QCOMPARE(localRows(QStringLiteral("SELECT KIND_KEY, NO_VISIBLE, TEMPL_KEY, ORDER_KEY, IN_XML FROM TOPIC WHERE ID = %1")
                           .arg(addedId)),
             QStringList{"kLink|1|kDefault|kDefault|1"});
    QCOMPARE(TreeNodeImage(added), 5);
    QCOMPARE(localRows(QStringLiteral("SELECT GROUP_ID, USER_ID, FOR_FRAME, FOR_PRICE, FOR_CTRL FROM TOPIC_RIGHT "
                                      "WHERE TOPIC_ID = %1").arg(addedId)),
             QStringList{"2|NULL|1|1|0"});
    QCOMPARE(gridLines(FTopic->FDSTopicGroup, QStringLiteral("GROUP_ID")), (QStringList{"2|1|1|0", "1|2|2|2", "3|0|0|0"}));
    // Under the home page a subtopic starts plain.
    tree()->setCurrentItem(node(1));
    act("ATopicAddSub");
    QCOMPARE(localRows(QStringLiteral("SELECT KIND_KEY, NO_VISIBLE FROM TOPIC WHERE ID = %1")
                           .arg(TreeNodeId(tree()->currentItem()))),
             QStringList{"kGoods|0"});

    // The root: no topic beside it, and no delete.
    tree()->setCurrentItem(node(1));
    QVERIFY(!FTopic->action(QStringLiteral("ATopicAdd"))->isEnabled());
    QVERIFY(!part<QCheckBox>(FTopic, "DBCBNoVisible")->isEnabled());
    clearShown();
    pushBoxAnswer(IdOk);
    act("ATopicDel");
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("DelHomePage")});
    QVERIFY(node(1));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM TOPIC")), QStringList{"10"});
    tree()->setCurrentItem(node(6));
    clearShown();
    pushBoxAnswer(IdYes);
    act("ATopicDel");
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureDelTopic")});
    QVERIFY(!node(6));

    // Tea becomes an article kind, then hidden; both go to its subtopics with their icons.
    tree()->setCurrentItem(node(2));
    QVERIFY(FTopic->FDSTopic->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kText")) && FTopic->FDSTopic->post());
    act("ASubTopicKindKey");
    QCOMPARE(localRows(QStringLiteral("SELECT ID, KIND_KEY FROM TOPIC WHERE ID IN (2, 3, 4, 5) ORDER BY ID")),
             (QStringList{"2|kText", "3|kText", "4|kText", "5|kGoods"}));
    QCOMPARE(TreeNodeImage(node(3)), 3);
    part<QCheckBox>(FTopic, "DBCBNoVisible")->click();
    act("ASubTopicNoVisible");
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM TOPIC WHERE NO_VISIBLE = 1 ORDER BY ID")).mid(0, 3),
             (QStringList{"2", "3", "4"}));
    QCOMPARE(TreeNodeImage(node(4)), 6);
    QCOMPARE(TreeNodeImage(node(5)), 1);

    // Renamed with its label; a drop below every node makes the last child of the root.
    tree()->setCurrentItem(node(5));
    node(5)->setText(0, QStringLiteral("Кофе и какао"));
    QCOMPARE(localRows(QStringLiteral("SELECT NAME FROM TOPIC WHERE ID = 5")), QStringList{"Кофе и какао"});
    tree()->setCurrentItem(node(3));
    tree()->collapseAll();
    const QRect root = tree()->visualItemRect(node(1));
    QVERIFY(TreeDragDrop(tree(), tree(), QPoint(10, root.bottom() + 40), true));
    QCOMPARE(tree()->topLevelItemCount(), 1);
    QCOMPARE(node(3)->parent(), node(1));
    QCOMPARE(node(1)->indexOfChild(node(3)), node(1)->childCount() - 1);
    // The root itself does not move.
    tree()->setCurrentItem(node(1));
    QVERIFY(!TreeDragOver(tree(), tree(), QPoint(10, root.bottom() + 40), true));

    part<QPushButton>(FTopic, "BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FTopic->isVisible(); }, 15000));
    QCOMPARE(server.query(QStringLiteral("SELECT id FROM topic WHERE tlevel = 0")), QStringList{"1"});
    QCOMPARE(server.query(QStringLiteral("SELECT tindex, kind_key, no_visible FROM topic WHERE id = %1").arg(addedId)),
             QStringList{"7|kLink|1"});
    QCOMPARE(server.query(QStringLiteral("SELECT tindex FROM topic WHERE id = 3")), QStringList{"1"});
    QCOMPARE(server.query(QStringLiteral("SELECT name FROM topic WHERE id = 5")), QStringList{"Кофе и какао"});
    // What pointed at topic 6 went with it.
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic_right WHERE topic_id = 6")), QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic_store WHERE topic_id = 6")), QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic WHERE id = 6")), QStringList{"0"});
}

// A kind shows its own tree; a topic with subtopics copied in with Yes brings them in their shape, with No
// alone; entries move and are removed within the tree, and the positions reach the server.
void TestTopicManager::alternativeTrees()
{
    ShopServer server;
    ProgramFixture f;
    QVERIFY(startAdmin(f, server));
    QVERIFY(showManager());
    auto *pages = part<QTabWidget>(FTopic, "PCTopic");
    auto *kinds = part<DBComboBox>(FTopic, "DBCBAltTopicKindKey");
    QCOMPARE(kinds->currentIndex(), -1);
    pages->setCurrentWidget(part<QWidget>(FTopic, "TSAltTopic"));
    QCOMPARE(kinds->currentIndex(), 0);
    QCOMPARE(tree("TVAltTopic")->topLevelItemCount(), 0);
    kinds->setCurrentIndex(kinds->findData(QStringLiteral("kGift")) >= 0 ? kinds->findData(QStringLiteral("kGift"))
                                                                          : 1);
    QCOMPARE(kinds->value().toString(), QStringLiteral("kGift"));
    // Labelled with the topics' own names.
    QCOMPARE(shape(nullptr, tree("TVAltTopic")), QStringLiteral("Чай(Зелёный чай,Чёрный чай),Кофе"));
    QCOMPARE(TreeNodeImage(tree("TVAltTopic")->topLevelItem(0)), 26);

    // Tea with its subtopics under "Кофе" (Yes), then tea alone below every entry (No).
    const QRect coffee = tree("TVAltTopic")->visualItemRect(node(4, "TVAltTopic"));
    clearShown();
    pushBoxAnswer(IdYes);
    QVERIFY(FTopic->copyTopicToAlt(2, QPoint(coffee.left() + 4, coffee.center().y())));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("CopySubTopic")});
    QCOMPARE(shape(nullptr, tree("TVAltTopic")),
             QStringLiteral("Чай(Зелёный чай,Чёрный чай),Кофе(Чай(Зелёный чай,Чёрный чай))"));
    pushBoxAnswer(IdNo);
    QVERIFY(FTopic->copyTopicToAlt(2, QPoint(10, tree("TVAltTopic")->viewport()->height() - 2)));
    QCOMPARE(shape(nullptr, tree("TVAltTopic")),
             QStringLiteral("Чай(Зелёный чай,Чёрный чай),Кофе(Чай(Зелёный чай,Чёрный чай)),Чай"));
    // A topic without subtopics asks nothing; the root is never copied.
    clearShown();
    QVERIFY(FTopic->copyTopicToAlt(5, QPoint(10, tree("TVAltTopic")->viewport()->height() - 2)));
    QCOMPARE(shownKeys(), QStringList());
    QVERIFY(!FTopic->copyTopicToAlt(1, QPoint(10, 10)));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM ALT_TOPIC WHERE KIND_KEY = 'kGift'")), QStringList{"9"});
    QVERIFY(FTopic->altMoved());

    // The first entry removed with its subtree.
    tree("TVAltTopic")->setCurrentItem(node(1, "TVAltTopic"));
    act("AAltTopicDel");
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM ALT_TOPIC WHERE KIND_KEY = 'kGift'")), QStringList{"6"});

    part<QPushButton>(FTopic, "BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FTopic->isVisible(); }, 15000));
    QCOMPARE(server.query(QStringLiteral("SELECT topic_id, tlevel FROM alt_topic WHERE kind_key = 'kGift' "
                                         "ORDER BY absindex")),
             (QStringList{"5|0", "2|1", "3|2", "4|2", "2|0", "5|0"}));
}

// The grids' values: 2 for full access, else the line's right row; a click toggles one right; a line's rights
// go to the subtree (a shown 2 as 1, all 0 removing the rows); rows granting nothing are not sent.
void TestTopicManager::rightsGrids()
{
    ShopServer server;
    ProgramFixture f;
    QVERIFY(startAdmin(f, server));
    QVERIFY(showManager());
    FbDataSet *groups = FTopic->FDSTopicGroup;
    FbDataSet *users = FTopic->FDSTopicUser;
    const QString G = QStringLiteral("GROUP_ID");
    const QString U = QStringLiteral("USER_ID");
    part<QTabWidget>(FTopic, "PCTopic")->setCurrentWidget(part<QWidget>(FTopic, "TSTopicRight"));

    struct Case
    {
        qint64 topic;
        QStringList groups;
        QStringList users;
    };
    // Managers, administrators (full access), guests; the reader, the manager (whose group has no full access).
    for (const Case &c : {Case{2, {"2|1|1|0", "1|2|2|2", "3|0|0|0"}, {"3|0|0|0", "2|0|0|0"}},
                          Case{5, {"2|1|1|0", "1|2|2|2", "3|0|0|0"}, {"3|1|0|0", "2|0|0|0"}},
                          Case{1, {"2|1|1|1", "1|2|2|2", "3|0|0|0"}, {"3|0|0|0", "2|0|0|0"}},
                          Case{8, {"2|0|0|0", "1|2|2|2", "3|0|0|0"}, {"3|0|0|0", "2|0|0|0"}}}) {
        tree()->setCurrentItem(node(c.topic));
        QCOMPARE(gridLines(groups, G), c.groups);
        QCOMPARE(gridLines(users, U), c.users);
    }

    // A click into the managers' control-store cell of topic 2, as the mouse gives it; then the guests' frame.
    tree()->setCurrentItem(node(2));
    auto *groupGrid = part<DBGrid>(FTopic, "DBTopicGroup");
    QTableView *view = groupGrid->view();
    int ctrlColumn = -1;
    for (int i = 0; i < view->model()->columnCount(); ++i) {
        if (groupGrid->column(i)->fieldName() == QLatin1String("FOR_CTRL"))
            ctrlColumn = i;
    }
    QVERIFY(ctrlColumn >= 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, ctrlColumn)).center());
    QCOMPARE(gridLines(groups, G).at(0), QStringLiteral("2|1|1|1"));
    FTopic->DBTopicGroupCellClick(rowOf(groups, G, 3), QStringLiteral("FOR_FRAME"));
    QCOMPARE(gridLines(groups, G).at(2), QStringLiteral("3|1|0|0"));
    QCOMPARE(localRows(QStringLiteral("SELECT FOR_FRAME, FOR_PRICE, FOR_CTRL FROM TOPIC_RIGHT WHERE TOPIC_ID = 2 "
                                      "AND GROUP_ID = 3")),
             QStringList{"1|0|0"});
    // Not a right's column: nothing.
    FTopic->DBTopicGroupCellClick(rowOf(groups, G, 3), QStringLiteral("NAME"));
    QCOMPARE(gridLines(groups, G).at(2), QStringLiteral("3|1|0|0"));

    // The managers' line to tea's subtree: one row each with their values.
    QVERIFY(groups->setCurrentRow(rowOf(groups, G, 2)));
    part<QPushButton>(FTopic, "BAutoTopicGroup")->click();
    QCOMPARE(localRows(QStringLiteral("SELECT TOPIC_ID, FOR_FRAME, FOR_PRICE, FOR_CTRL FROM TOPIC_RIGHT "
                                      "WHERE GROUP_ID = 2 AND TOPIC_ID IN (2, 3, 4) ORDER BY TOPIC_ID")),
             (QStringList{"2|1|1|1", "3|1|1|1", "4|1|1|1"}));
    // The administrators' shown 2 is written as 1.
    QVERIFY(groups->setCurrentRow(rowOf(groups, G, 1)));
    part<QPushButton>(FTopic, "BAutoTopicGroup")->click();
    QCOMPARE(localRows(QStringLiteral("SELECT TOPIC_ID, FOR_FRAME, FOR_PRICE, FOR_CTRL FROM TOPIC_RIGHT "
                                      "WHERE GROUP_ID = 1 ORDER BY TOPIC_ID")),
             (QStringList{"2|1|1|1", "3|1|1|1", "4|1|1|1"}));
    // The guests' frame taken back: all 0, and the subtree apply removes their rows.
    FTopic->DBTopicGroupCellClick(rowOf(groups, G, 3), QStringLiteral("FOR_FRAME"));
    QCOMPARE(gridLines(groups, G).at(2), QStringLiteral("3|0|0|0"));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM TOPIC_RIGHT WHERE GROUP_ID = 3")), QStringList{"1"});
    QVERIFY(groups->setCurrentRow(rowOf(groups, G, 3)));
    part<QPushButton>(FTopic, "BAutoTopicGroup")->click();
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM TOPIC_RIGHT WHERE GROUP_ID = 3")), QStringList{"0"});

    // The reader's frame on coffee to its subtree (coffee alone), then taken back: a row of zeros stays
    // locally until the save step drops it.
    tree()->setCurrentItem(node(5));
    FTopic->DBTopicUserCellClick(rowOf(users, U, 3), QStringLiteral("FOR_PRICE"));
    QCOMPARE(gridLines(users, U).at(0), QStringLiteral("3|1|1|0"));
    QVERIFY(users->setCurrentRow(rowOf(users, U, 3)));
    part<QPushButton>(FTopic, "BAutoTopicUser")->click();
    QCOMPARE(localRows(QStringLiteral("SELECT FOR_FRAME, FOR_PRICE FROM TOPIC_RIGHT WHERE USER_ID = 3")),
             QStringList{"1|1"});
    FTopic->DBTopicUserCellClick(rowOf(users, U, 3), QStringLiteral("FOR_FRAME"));
    FTopic->DBTopicUserCellClick(rowOf(users, U, 3), QStringLiteral("FOR_PRICE"));
    QCOMPARE(localRows(QStringLiteral("SELECT FOR_FRAME, FOR_PRICE, FOR_CTRL FROM TOPIC_RIGHT WHERE USER_ID = 3")),
             QStringList{"0|0|0"});

    part<QPushButton>(FTopic, "BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FTopic->isVisible(); }, 15000));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic_right WHERE for_frame = 0 AND for_price = 0 "
                                         "AND for_ctrl = 0")),
             QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic_right WHERE user_id = 3")), QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT topic_id FROM topic_right WHERE group_id = 1 ORDER BY topic_id")),
             (QStringList{"2", "3", "4"}));
}

// From the picker: after the manager's set was accepted the picker shows the new tree; after Cancel the
// server's, although the local table held the edits.
void TestTopicManager::pickerShowsTheManagersTree()
{
    ShopServer server;
    ProgramFixture f;
    QVERIFY(startAdmin(f, server));
    TFTopicSelect *picker = TFTopicSelect::instance();
    const auto pickerNode = [](qint64 id) -> QTreeWidgetItem * {
        for (QTreeWidgetItemIterator it(part<QTreeWidget>(FTopicSelect, "TVTopic")); *it; ++it) {
            if (TreeNodeId(*it) == id)
                return *it;
        }
        return nullptr;
    };
    const auto inPicker = [&](const std::function<void()> &inManager) {
        bool ran = false;
        pushDialogAnswer([&](QDialog *) {
            if (!QTest::qWaitFor([&] { return pickerNode(1) != nullptr; }, 10000))
                return int(QDialog::Rejected);
            whenCheckedOut(inManager, &ran);
            part<QAction>(FTopicSelect, "ATopicManager")->trigger();
            picker->reject();
            return picker->result();
        });
        ModalLayer::execDialog(picker);
        return ran;
    };
    QString shownAfter;
    QVERIFY(inPicker([] {
        tree()->setCurrentItem(node(6));
        node(6)->setText(0, QStringLiteral("Новинки весны"));
        part<QPushButton>(FTopic, "BSent")->click();
    }));
    QCOMPARE(pickerNode(6)->text(0), QStringLiteral("Новинки весны"));
    QCOMPARE(localRows(QStringLiteral("SELECT NAME FROM CUT_TOPIC WHERE ID = 6")), QStringList{"Новинки весны"});
    QCOMPARE(server.query(QStringLiteral("SELECT name FROM topic WHERE id = 6")), QStringList{"Новинки весны"});

    QVERIFY(inPicker([] {
        tree()->setCurrentItem(node(6));
        node(6)->setText(0, QStringLiteral("Не отправлено"));
        part<QPushButton>(FTopic, "BCancel")->click();
    }));
    QCOMPARE(localRows(QStringLiteral("SELECT NAME FROM TOPIC WHERE ID = 6")), QStringList{"Не отправлено"});
    QCOMPARE(pickerNode(6)->text(0), QStringLiteral("Новинки весны"));
    QCOMPARE(localRows(QStringLiteral("SELECT NAME FROM CUT_TOPIC WHERE ID = 6")), QStringList{"Новинки весны"});
}

// A tree with a second topmost topic is refused by the server; the show answers false and CUT_TOPIC stays.
void TestTopicManager::refusedTreeLeavesTheCopy()
{
    ShopServer server;
    ProgramFixture f;
    QVERIFY(startAdmin(f, server));
    QVERIFY(local(QStringLiteral("INSERT INTO CUT_TOPIC (ID, NAME, TLEVEL, ABSINDEX) VALUES (1, 'Магазин', 0, 0)")));
    bool ran = false;
    QStringList shown;
    whenCheckedOut(
        [&] {
            QVERIFY(local(QStringLiteral("INSERT INTO TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, KIND_KEY) "
                                         "VALUES (99, 'Второй корень', 0, 0, 99, 'kGoods')")));
            part<QPushButton>(FTopic, "BSent")->click();
            QTest::qWaitFor([] { return !shownKeys().isEmpty() || !FTopic->isVisible(); }, 15000);
            shown = shownKeys();
            if (FTopic->isVisible())
                part<QPushButton>(FTopic, "BCancel")->click();
        },
        &ran);
    pushBoxAnswer(IdOk);
    QVERIFY(!ShowTopicManager());
    QVERIFY(ran);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM topic WHERE id = 99")), QStringList{"0"});
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM CUT_TOPIC")), QStringList{"1"});
}

// While the manager holds the topics, the administrator gets them read-only with the holder's name.
void TestTopicManager::secondClientGetsTheTopicsReadOnly()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                          QStringLiteral("get_command=GET_TOPIC&put_command=PUT_TOPIC")),
             QString());
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Topics")));
    pushBoxAnswer(IdYes);
    QVERIFY(showManager());
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TablesBusy")});
    QVERIFY(shownBoxes().at(0).text.contains(QStringLiteral("Менеджер магазина")));
    QVERIFY(!FTopic->editable());
    QVERIFY(!part<QPushButton>(FTopic, "BSent")->isEnabled());
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM TOPIC")), QStringList{"8"});
    FTopic->close();
}

QTEST_MAIN(TestTopicManager)
#include "tst_topicmanager.moc"
