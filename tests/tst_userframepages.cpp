#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "UserFrameFixture.h"

#include "app/TFMain.h"
#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/TFUserFrameFastView.h"
#include "catalogue/frame/TFUserFrameInfo.h"
#include "catalogue/info/TFInfoNameEdit.h"
#include "catalogue/frame/editor/TFUserFrameStore.h"
#include "content/editor/TFEditorHTML.h"
#include "platform/editor/SyntaxEditor.h"
#include "exchange/TFServerGo.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FileStore.h"
#include "shell/GridStyles.h"
#include "shell/MainServices.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFUserFrame.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ModalLayer;
using namespace frametest;

// The user frame's info page and fast view in the program against the stand-in server, the frame checked
// out as the manager (user 2: one goods M-1 in a topic of its own).
class TestUserFramePages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setAnswering(true); }
    void cleanup();
    void infoValuesMadeCancelledDeletedAndPublished();
    void quickInfoCommandsChangeTheShopsTree();
    void quickCommandsStopAtAnotherUsersLockAndRefreshAfterARefusal();
    void topicActionsFollowTheNode();
    void serviceFields_data();
    void serviceFields();
    void servicePageShowsThePostedIds();
    void filesListAndPicture();
    void descriptionPreviewAndFastEdit();
    void topicMarkAndEditorDoubleClicks();
};

namespace {

Ui::TFUserFrame *ui()
{
    return FUserFrame->form();
}

struct Manager : Started
{
    explicit Manager(const char *name) : Started(name, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword()) {}
};

QTreeWidgetItem *node(QTreeWidget *tree, qint64 id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

// The colours a grid row is drawn with.
QColor rowColour(DBGrid *grid, int row)
{
    DBGridCellParams p;
    p.dataSet = grid->dataSource()->dataSet();
    p.row = row;
    p.fontColor = Qt::black;
    p.background = Qt::white;
    grid->onGetCellParams(p);
    return p.background;
}

QColor styleColour(const QString &style)
{
    QFont font;
    QColor text = Qt::black;
    QColor background = Qt::white;
    ApplySpecialRow(font, text, background, style, MainServices::instance()->gridOptions());
    return background;
}

// The name and type dialog answered with a name (and a type key where it is enabled).
void answerName(const QString &name, const QString &type = QString(), bool *typeEnabled = nullptr)
{
    pushDialogAnswer([name, type, typeEnabled](QDialog *d) {
        auto *edit = static_cast<TFInfoNameEdit *>(d);
        if (typeEnabled)
            *typeEnabled = edit->typeCombo()->isEnabled();
        edit->nameEdit()->setText(name);
        if (!type.isEmpty())
            edit->typeCombo()->setValue(type);
        return int(QDialog::Accepted);
    });
}

// The info value dialog answered with a name typed, then OK or Cancel.
void answerValue(const QString &name, bool ok)
{
    pushDialogAnswer([name, ok](QDialog *d) {
        d->findChild<DBEdit *>(QStringLiteral("DBEName"))->setValueText(name);
        if (ok)
            d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        else
            d->reject();
        return d->result();
    });
}

// The manager's goods M-1 as the current row of the goods list ("every goods").
FbDataSet *managersGoods()
{
    chooseMode(2);
    FbDataSet *store = FUserFrame->FDSStore;
    store->setCurrentRow(0);
    return store;
}

} // namespace

void TestUserFramePages::cleanup()
{
    delete FUserFrame;
    FUserFrame = nullptr;
    clearAnswers();
    clearShown();
}

// A value added and cancelled leaves no row; one made is drawn "HasntBase" until publishing gives it its
// shop id; deleting a value takes the goods info rows that chose it.
void TestUserFramePages::infoValuesMadeCancelledDeletedAndPublished()
{
    Manager s("FramePagesValues");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    UserFrameInfoPage *page = FUserFrame->infoPage();
    ui()->TVInfo->setCurrentItem(node(ui()->TVInfo, s.shop.info));
    QCOMPARE(page->FDSInfo->value(QStringLiteral("ID")).toLongLong(), s.shop.info);
    QVERIFY(ui()->AInfoValueAdd->isEnabled());
    const QString countSql = QStringLiteral("SELECT COUNT(*) FROM U_INFO_VALUE WHERE INFO_ID = %1").arg(s.shop.info);
    const QString before = localRows(countSql).value(0);

    answerValue(QStringLiteral("Отменённое"), false);
    ui()->AInfoValueAdd->trigger();
    QCOMPARE(localRows(countSql).value(0), before);

    answerValue(QStringLiteral("Синий"), true);
    // Insert in the grid adds as the action does.
    int key = Qt::Key_Insert;
    ui()->DBInfoValue->onKeyDown(key, Qt::NoModifier);
    QCOMPARE(key, 0);
    const QStringList made = localRows(
        QStringLiteral("SELECT ID, BASE_ID, USER_ID, POS FROM U_INFO_VALUE WHERE NAME = 'Синий' AND INFO_ID = %1").arg(s.shop.info));
    QCOMPARE(made.size(), 1);
    const QStringList cells = made.first().split(QLatin1Char('|'));
    QCOMPARE(cells.at(1), QStringLiteral("NULL"));
    QCOMPARE(cells.at(2), QStringLiteral("2"));
    QCOMPARE(cells.at(3), cells.at(0));
    const int row = page->FDSInfoValue->currentRow();
    QCOMPARE(page->FDSInfoValue->asString(QStringLiteral("NAME")), QStringLiteral("Синий"));
    QCOMPARE(rowColour(ui()->DBInfoValue, row), styleColour(QStringLiteral("HasntBase")));

    // The goods takes the value and is published: the value gets its shop id and its usual look.
    QVERIFY(local(QStringLiteral("UPDATE U_STORE_INFO SET VALUE_ID = %1 WHERE STORE_ID = 1").arg(cells.at(0))));
    FUserFrame->AMergeStoreExecute();
    QVERIFY(FUserFrame->MergeDone);
    const QString shopId =
        localRows(QStringLiteral("SELECT BASE_ID FROM U_INFO_VALUE WHERE ID = %1").arg(cells.at(0))).value(0);
    QCOMPARE(s.server.query(QStringLiteral("SELECT name FROM info_value WHERE id = %1").arg(shopId)),
             QStringList{QStringLiteral("Синий")});
    QVERIFY(page->FDSInfoValue->locate(QStringLiteral("ID"), {cells.at(0).toLongLong()}));
    QVERIFY(rowColour(ui()->DBInfoValue, page->FDSInfoValue->currentRow()) != styleColour(QStringLiteral("HasntBase")));

    // Delete asks first; No keeps it, Yes takes it with the goods info row that chose it.
    pushBoxAnswer(IdNo);
    key = Qt::Key_Delete;
    ui()->DBInfoValue->onKeyDown(key, Qt::NoModifier);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureDelInfoValue")});
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE_INFO WHERE VALUE_ID = %1").arg(cells.at(0))),
             QStringList{"1"});
    pushBoxAnswer(IdYes);
    ui()->AInfoValueDel->trigger();
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_INFO_VALUE WHERE ID = %1").arg(cells.at(0))), QStringList{"0"});
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE_INFO WHERE VALUE_ID = %1").arg(cells.at(0))),
             QStringList{"0"});
    QCOMPARE(localRows(QStringLiteral("SELECT WAS_UPDATE FROM U_STORE WHERE ID = 1")), QStringList{"1"});
}

// Each quick info command goes to the server under its own lock, which is given back; the tree shows the
// server's answer after the follow-up. A rename keeps the type (the combo is off and no key is sent).
void TestUserFramePages::quickInfoCommandsChangeTheShopsTree()
{
    Manager s("FramePagesQuickInfo");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    QTreeWidget *tree = ui()->TVInfo;
    QVERIFY(!ui()->AInfoAddSub->isEnabled() || tree->currentItem());
    tree->setCurrentItem(node(tree, s.shop.info));
    QVERIFY(ui()->AInfoAddSub->isEnabled());

    bool typeEnabled = false;
    answerName(QStringLiteral("Материал"), QStringLiteral("kSet"), &typeEnabled);
    ui()->AInfoAddSub->trigger();
    QVERIFY(typeEnabled);
    const QStringList added = s.server.query(
        QStringLiteral("SELECT id, tindex, type_key FROM info WHERE name = 'Материал'"));
    QCOMPARE(added.size(), 1);
    const qint64 field = added.first().section(QLatin1Char('|'), 0, 0).toLongLong();
    QCOMPARE(added.first().section(QLatin1Char('|'), 1), QStringLiteral("%1|kSet").arg(s.shop.info));
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks WHERE name LIKE '%FAST_INFO%'")),
             QStringList{"0"});
    // The reference copy and the tree have it; the first child of the parent is selected.
    QCOMPARE(localRows(QStringLiteral("SELECT NAME, TYPE_KEY FROM CUT_INFO WHERE ID = %1").arg(field)),
             QStringList{QStringLiteral("Материал|kSet")});
    QTreeWidgetItem *parent = node(tree, s.shop.info);
    QVERIFY(parent && parent->childCount() > 0);
    QCOMPARE(tree->currentItem(), parent->child(0));

    tree->setCurrentItem(node(tree, field));
    answerName(QStringLiteral("Ткань"), QString(), &typeEnabled);
    ui()->AInfoEdit->trigger();
    QVERIFY(!typeEnabled);
    QCOMPARE(s.server.query(QStringLiteral("SELECT name, type_key FROM info WHERE id = %1").arg(field)),
             QStringList{QStringLiteral("Ткань|kSet")});
    QCOMPARE(node(tree, field)->text(0), QStringLiteral("Ткань"));

    // A value and a goods of the shop use the field: both go with it.
    s.server.query(QStringLiteral("INSERT INTO info_value (id, info_id, name, pos) VALUES (9200, %1, 'Лён', 1)").arg(field));
    s.server.query(QStringLiteral("INSERT INTO store_info (id, store_id, info_id, value_id) VALUES (9200, %1, %2, 9200)")
                       .arg(s.shop.goods1)
                       .arg(field));
    tree->setCurrentItem(node(tree, field));
    pushBoxAnswer(IdNo);
    ui()->AInfoDel->trigger();
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM info WHERE id = %1").arg(field)), QStringList{"1"});
    pushBoxAnswer(IdYes);
    ui()->AInfoDel->trigger();
    QCOMPARE(shownKeys(), (QStringList{QStringLiteral("SureInfoDel"), QStringLiteral("SureInfoDel")}));
    QCOMPARE(s.server.query(QStringLiteral("SELECT (SELECT COUNT(*) FROM info WHERE id = %1) + (SELECT COUNT(*) FROM "
                                           "info_value WHERE id = 9200) + (SELECT COUNT(*) FROM store_info WHERE id = 9200)")
                                .arg(field)),
             QStringList{"0"});
    QVERIFY(!node(tree, field));
    QCOMPARE(TreeNodeId(tree->currentItem()), s.shop.info);
    // The tree is numbered again without a gap.
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) = MAX(absindex) + 1 FROM info")), QStringList{"1"});
}

// Another user holding the info manager's set keeps the quick info commands from running: nothing is sent
// and nothing is refreshed. A command the server refuses still refreshes the copy.
void TestUserFramePages::quickCommandsStopAtAnotherUsersLockAndRefreshAfterARefusal()
{
    Manager s("FramePagesQuickLock");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    QTreeWidget *tree = ui()->TVInfo;
    tree->setCurrentItem(node(tree, s.shop.info));
    s.server.query(QStringLiteral("INSERT INTO table_locks (name, user_id, locked_at) VALUES ('PUT_INFO_VALUE', 1, "
                                  "CAST(strftime('%s', 'now') AS INTEGER))"));
    // Meanwhile the shop renames the field: a refresh would show it.
    s.server.query(QStringLiteral("UPDATE info SET name = 'Переименовано в магазине' WHERE id = %1").arg(s.shop.info));
    const QString shown = node(tree, s.shop.info)->text(0);
    answerName(QStringLiteral("Новое"));
    pushBoxAnswer(IdCancel);
    ui()->AInfoAddSub->trigger();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TablesBusyFull")});
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM info WHERE name = 'Новое'")), QStringList{"0"});
    QCOMPARE(node(tree, s.shop.info)->text(0), shown);
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks WHERE user_id = 2 AND name LIKE '%INFO%'")),
             QStringList{"0"});

    // A name of blanks is refused by the server; the follow-up brings the shop's rename all the same.
    s.server.query(QStringLiteral("DELETE FROM table_locks WHERE name = 'PUT_INFO_VALUE'"));
    clearShown();
    answerName(QStringLiteral("   "));
    pushBoxAnswer(IdOk);
    ui()->AInfoEdit->trigger();
    QCOMPARE(shownKeys().size(), 1);
    QCOMPARE(s.server.query(QStringLiteral("SELECT name FROM info WHERE id = %1").arg(s.shop.info)),
             QStringList{QStringLiteral("Переименовано в магазине")});
    QCOMPARE(node(tree, s.shop.info)->text(0), QStringLiteral("Переименовано в магазине"));
    QCOMPARE(s.server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks WHERE user_id = 2 AND name LIKE '%INFO%'")),
             QStringList{"0"});
}

// New names and deletes are for goods topics hidden from the site, the delete only without subtopics; any
// node takes a subtopic, which the tree then selects as the parent's first child.
void TestUserFramePages::topicActionsFollowTheNode()
{
    Manager s("FramePagesTopics");
    QVERIFY(s.ok);
    s.server.query(QStringLiteral("UPDATE topic SET no_visible = 1, kind_key = 'kGoods' WHERE id IN (%1, %2)")
                       .arg(s.shop.topicA)
                       .arg(s.shop.topicB));
    s.server.query(QStringLiteral("DELETE FROM topic WHERE tindex = %1").arg(s.shop.topicB));
    s.server.query(QStringLiteral("UPDATE topic SET no_visible = 0 WHERE id = %1").arg(s.shop.other));
    QVERIFY(showFrame());
    QTreeWidget *tree = ui()->TVTopic;
    struct Case
    {
        qint64 topic;
        bool edit;
        bool del;
    };
    for (const Case &c : {Case{s.shop.topicA, true, false}, Case{s.shop.topicB, true, true}, Case{s.shop.other, false, false}}) {
        QTreeWidgetItem *n = node(tree, c.topic);
        QVERIFY(n);
        tree->setCurrentItem(n);
        QCOMPARE(ui()->ATopicAddSub->isEnabled(), true);
        QCOMPARE(ui()->ATopicEdit->isEnabled(), c.edit);
        QCOMPARE(ui()->ATopicDel->isEnabled(), c.del);
        QCOMPARE(TreeNodeImage(n) == HiddenGoodsTopicImage, c.edit);
    }
    tree->setCurrentItem(node(tree, s.shop.other));
    pushDialogAnswer([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("DBEName"))->setText(QStringLiteral("Подраздел"));
        return int(QDialog::Accepted);
    });
    ui()->ATopicAddSub->trigger();
    const qint64 made =
        s.server.query(QStringLiteral("SELECT id FROM topic WHERE name = 'Подраздел' AND tindex = %1").arg(s.shop.other))
            .value(0)
            .toLongLong();
    QVERIFY(made > 0);
    QTreeWidgetItem *parent = node(tree, s.shop.other);
    QVERIFY(parent && node(tree, made) && node(tree, made)->parent() == parent);
    QCOMPARE(tree->currentItem(), parent->child(0));
    // The subtopic is visible as its parent is: it can take subtopics only.
    tree->setCurrentItem(node(tree, made));
    QVERIFY(!ui()->ATopicDel->isEnabled());
}

void TestUserFramePages::serviceFields_data()
{
    QTest::addColumn<QStringList>("shopIds");   // the three lines' BASE_ID ("" for none)
    QTest::addColumn<QList<int>>("selected");  // the grid's selection, in order
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("after");        // the fields after "&topic_id=..."
    QTest::newRow("one row") << QStringList{"12", "", "15"} << QList<int>{} << 0 << "&store_id=12";
    QTest::newRow("three rows") << QStringList{"12", "", "15"} << QList<int>{0, 1, 2} << 2
                                << "&store_id=15&store_set=12;;15";
    QTest::newRow("never published") << QStringList{"12", "", "15"} << QList<int>{0, 1, 2} << 1 << "";
}

// The service page's fields for the rows: the shop ids of the current and the selected goods.
void TestUserFramePages::serviceFields()
{
    QFETCH(QStringList, shopIds);
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(QString, after);
    Started s("FramePagesFields");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    QVERIFY(local(QStringLiteral("INSERT INTO U_STORE (ID, USER_ID, CODE_SHOP, NAME, WAS_UPDATE) VALUES (3, 1, 'A-3', 'Третий', 0)")));
    QVERIFY(local(QStringLiteral("DELETE FROM U_TOPIC_STORE")));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(local(QStringLiteral("INSERT INTO U_TOPIC_STORE (ID, USER_ID, TOPIC_ID, STORE_ID, POS) VALUES (%1, 1, %2, %1, %1)")
                          .arg(i + 1)
                          .arg(s.shop.topicA)));
        QVERIFY(local(QStringLiteral("UPDATE U_STORE SET BASE_ID = %1 WHERE ID = %2")
                          .arg(shopIds.at(i).isEmpty() ? QStringLiteral("NULL") : shopIds.at(i))
                          .arg(i + 1)));
    }
    chooseTopic(s.shop.topicA);
    chooseMode(0);
    FbDataSet *store = FUserFrame->FDSStore;
    QCOMPARE(shownCodes(), (QStringList{"A-1", "A-2", "A-3"}));
    for (int row : selected)
        ui()->DBStore->setSelected(store->bookmarkAt(row), true);
    store->setCurrentRow(current);
    QCOMPARE(QString::fromLatin1(FUserFrame->fastView()->serviceFields()),
             QStringLiteral("&topic_id=%1").arg(s.shop.topicA) + after);
}

// On its page the service page is posted with the login and shows the goods' shop id.
void TestUserFramePages::servicePageShowsThePostedIds()
{
    Manager s("FramePagesService");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    FbDataSet *store = managersGoods();
    UserFrameFastView *fast = FUserFrame->fastView();
    QCOMPARE(ui()->DBLBServiceGoods->count(), 1);
    QSignalSpy shown(fast->service(), &ServicePanel::pageShown);
    ui()->PCFastView->setCurrentWidget(ui()->TSServiceGoods);
    QVERIFY(shown.wait(20000));
    const QString body = QString::fromLatin1(fast->service()->lastBody());
    QVERIFY2(body.startsWith(QStringLiteral("korvan&login=")) && body.contains(QStringLiteral("&pass_code=")),
             qPrintable(body));
    const QString shopId = store->asString(QStringLiteral("BASE_ID"));
    QVERIFY(body.endsWith(QStringLiteral("&store_id=") + shopId));
    QCOMPARE(testsupport::pageElementText(fast->service()->browser(), QStringLiteral("store_id")), shopId);
    QCOMPARE(testsupport::pageElementText(fast->service()->browser(), QStringLiteral("store_set")), QStringLiteral("—"));
}

// The files list shows only kinds of "FILES_STORE"; a picture is previewed from the shop's file store, a
// missing file or a name leading out of the store shows none, and nothing is read outside it.
void TestUserFramePages::filesListAndPicture()
{
    Manager s("FramePagesFiles");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    const QDateTime uploaded(QDate(2026, 3, 5), QTime(13, 6));
    const QString folder = MainServices::instance()->shopFolder() + FileStoreFolder(uploaded);
    QVERIFY(QDir().mkpath(folder));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(folder + QStringLiteral("/u_files_store_2_1.png")));
    // A picture beside the store that a "../" name would reach.
    QVERIFY(picture.save(MainServices::instance()->shopFolder() + FileStoreFolder(uploaded).section(QLatin1Char('/'), 0, -2) +
                         QStringLiteral("/outside.png")));
    for (const char *row : {"1, 'kPicture', 'u_files_store_2_1.png', 'red.png', 1", "2, 'kNoSuchKind', 'u_files_store_2_1.png', 'other.png', 2",
                            "3, 'kDefault', '../outside.png', 'out.png', 3", "4, 'kDefault', 'missing.png', 'missing.png', 4"}) {
        const QStringList v = QString::fromUtf8(row).split(QStringLiteral(", "));
        QVERIFY(local(QStringLiteral("INSERT INTO U_FILES_STORE (ID, USER_ID, ELEM_ID, KIND_KEY, FILE_NAME, UPLOAD_TIME, "
                                     "REAL_NAME, POS) VALUES (%1, 2, 1, %2, %3, '2026-03-05 13:06:00', %4, %5)")
                          .arg(v.at(0), v.at(1), v.at(2), v.at(3), v.at(4))));
    }
    FbDataSet *store = managersGoods();
    store->fullRefresh();
    store->setCurrentRow(0);
    UserFrameFastView *fast = FUserFrame->fastView();
    FbDataSet *files = fast->FDSStoreFiles;
    QCOMPARE(files->recordCount(), 3);
    QStringList names;
    for (int row = 0; row < files->recordCount(); ++row)
        names << files->valueAt(row, files->fieldIndex(QStringLiteral("REAL_NAME"))).toString();
    QCOMPARE(names, (QStringList{"red.png", "out.png", "missing.png"}));
    QCOMPARE(files->asString(QStringLiteral("KIND_NAME")), QStringLiteral("Картинка"));
    QVERIFY(!ui()->IPreview->isHidden());
    QCOMPARE(ui()->IPreview->property("picturePath").toString(), folder + QStringLiteral("/u_files_store_2_1.png"));
    // Not uploaded yet: drawn so.
    QCOMPARE(rowColour(ui()->DBStoreFile, 0), styleColour(QStringLiteral("HasntBase")));
    files->setCurrentRow(1);
    QVERIFY(fast->picturePath().isEmpty());
    files->setCurrentRow(2);
    QVERIFY(fast->picturePath().endsWith(QStringLiteral("/missing.png")));
    // A goods without a loadable picture shows none.
    QVERIFY(local(QStringLiteral("UPDATE U_FILES_STORE SET FILE_NAME = '../outside.png' WHERE ID = 1")));
    store->fullRefresh();
    QVERIFY(ui()->IPreview->isHidden());
    // The info and set lists of the goods.
    QCOMPARE(fast->FDSStoreInfo->recordCount(), 1);
    QCOMPARE(ui()->DBStoreInfo->column(1)->onGetRowText(0, fast->FDSStoreInfo->value(QStringLiteral("VALUE_TXT"))),
             QStringLiteral("7"));
}

// The description page shows DESCR with the shop's first style sheet; a double click in it edits DESCR
// through the HTML editor, and nothing while the goods editor shows.
void TestUserFramePages::descriptionPreviewAndFastEdit()
{
    Manager s("FramePagesDescr");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    FbDataSet *store = managersGoods();
    QVERIFY(local(QStringLiteral("UPDATE U_STORE SET DESCR = '<p id=\"text\">Чай <b>зелёный</b></p><script>document.title=\"ran\"</script>' "
                                 "WHERE ID = 1")));
    store->fullRefresh();
    FUserFrame->StyleSheetPath = QDir::toNativeSeparators(MainServices::instance()->shopFolder() + QStringLiteral("site.css"));
    QFile css(MainServices::instance()->shopFolder() + QStringLiteral("site.css"));
    QVERIFY(css.open(QIODevice::WriteOnly));
    css.write("#text { color: rgb(1, 2, 3); }");
    css.close();
    UserFrameFastView *fast = FUserFrame->fastView();
    FUserFrame->resize(1100, 700);
    FUserFrame->show();
    ui()->PCFastView->setCurrentWidget(ui()->TSDescrView);
    EmbeddedBrowser *browser = fast->descriptionBrowser();
    QVERIFY(browser);
    QVERIFY(QTest::qWaitFor([browser] { return browser->isVisible(); }, 10000));
    QFile file(fast->previewFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    QVERIFY(page.indexOf(QStringLiteral("site.css")) < page.indexOf(QStringLiteral("<p id=")));
    QCOMPARE(testsupport::pageElementText(browser, QStringLiteral("text")), QStringLiteral("Чай зелёный"));
    // Shown, never run.
    QVERIFY(browser->page()->title() != QLatin1String("ran"));

    // The goods editor shows: a double click does nothing.
    bool editorShows = true;
    fast->editor.shows = [&] { return editorShows; };
    QWidget *target = browser->focusProxy() ? browser->focusProxy() : browser;
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(store->state(), FbDataSet::dsBrowse);
    editorShows = false;
    pushDialogAnswer([](QDialog *d) {
        auto *editor = static_cast<TFEditorHTML *>(d);
        editor->action(QStringLiteral("ACodeEditor"))->trigger();
        editor->memo()->setText(QStringLiteral("<p id=\"text\">Чай чёрный</p>"));
        editor->action(QStringLiteral("ASave"))->trigger();
        return editor->result();
    });
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(QTest::qWaitFor([] { return localRows(QStringLiteral("SELECT DESCR FROM U_STORE WHERE ID = 1")).value(0).contains(
                                             QStringLiteral("чёрный")); },
                            10000));
    QCOMPARE(localRows(QStringLiteral("SELECT WAS_UPDATE FROM U_STORE WHERE ID = 1")), QStringList{"1"});
    QCOMPARE(store->state(), FbDataSet::dsBrowse);
    QVERIFY(QTest::qWaitFor([&] { return testsupport::pageElementText(browser, QStringLiteral("text")) == QStringLiteral("Чай чёрный"); },
                            10000));

    // A move does not wait for the page, and one made while a page still loads is not lost: the last
    // goods' description is the one shown.
    QVERIFY(local(QStringLiteral("INSERT INTO U_STORE (ID, USER_ID, NAME, WAS_UPDATE) VALUES (9001, %1, 'Кофе', 0)")
                      .arg(FUserFrame->userId())));
    QVERIFY(local(QStringLiteral("INSERT INTO U_TOPIC_STORE (ID, USER_ID, TOPIC_ID, STORE_ID, POS) VALUES (9001, %1, %2, 9001, 9001)")
                      .arg(FUserFrame->userId())
                      .arg(store->value(QStringLiteral("TOPIC_ID")).toLongLong())));
    QVERIFY(local(QStringLiteral("UPDATE U_STORE SET DESCR = '<p id=\"text\">Товар ' || ID || '</p>'")));
    store->fullRefresh();
    const int idField = store->fieldIndex(QStringLiteral("ID"));
    const auto goodsAt = [&](int row) { return store->valueAt(row, idField).toLongLong(); };
    const int third = store->currentRow();
    int second = -1;
    for (int row = 0; row < store->recordCount() && second < 0; ++row) {
        if (goodsAt(row) != goodsAt(third))
            second = row;
    }
    QVERIFY(second >= 0);
    QTimer::singleShot(0, store, [store, third] { store->setCurrentRow(third); });
    QVERIFY(store->setCurrentRow(second));
    QVERIFY(!browser->isVisible());
    const QString last = QStringLiteral("Товар %1").arg(goodsAt(third));
    QVERIFY(QTest::qWaitFor([&] {
        return store->currentRow() == third && browser->isVisible() &&
               testsupport::pageElementText(browser, QStringLiteral("text")) == last;
    }, 10000));
}

// In "every goods" the current link's topic carries the mark while the grid has the focus, and a click on the
// tree takes it off. A double click on the info grid opens the goods editor at its info page, none while it
// shows; the sets grid at its sets page.
void TestUserFramePages::topicMarkAndEditorDoubleClicks()
{
    Manager s("FramePagesMark");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    FUserFrame->show();
    FbDataSet *store = managersGoods();
    ui()->DBStore->view()->setFocus();
    QVERIFY(QTest::qWaitFor([] { return ui()->DBStore->view()->hasFocus(); }, 2000));
    store->fullRefresh();
    QTreeWidgetItem *topic = node(ui()->TVTopic, store->value(QStringLiteral("TOPIC_ID")).toLongLong());
    QVERIFY(topic);
    QCOMPARE(TreeNodeImage(topic), TopicMarkImage);
    emit ui()->TVTopic->itemClicked(topic, 0);
    QVERIFY(TreeNodeImage(topic) != TopicMarkImage);

    UserFrameFastView *fast = FUserFrame->fastView();
    QStringList opened;
    const auto recordPage = [&opened](QDialog *d) {
        opened << d->findChild<QTabWidget *>(QStringLiteral("PCMain"))->currentWidget()->objectName();
        d->reject();
        return d->result();
    };
    managersGoods();
    pushDialogAnswer(recordPage);
    fast->DBStoreInfoDblClick();
    pushDialogAnswer(recordPage);
    fast->DBStoreSetDblClick();
    QCOMPARE(opened, (QStringList{"TSStoreInfo", "TSStoreSet"}));
    QCOMPARE(store->state(), FbDataSet::dsBrowse);
    // The fast editor shows: the double click opens nothing.
    FUserFrame->findChild<QAction *>(QStringLiteral("AStoreFastEdit"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FUserFrameStore && FUserFrameStore->isVisible(); }, 5000));
    fast->DBStoreInfoDblClick();
    QCOMPARE(opened.size(), 2);
    FUserFrame->findChild<QAction *>(QStringLiteral("AStoreFastEdit"))->trigger();
}

int main(int argc, char *argv[])
{
    EmbeddedBrowser::prepareProcess();
    QApplication app(argc, argv);
    TestUserFramePages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userframepages.moc"
