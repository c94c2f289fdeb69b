// The price manager's searches and tools in the program against the stand-in server: the local filter in
// each topic mode, the smart filter's profile from the chooser, the fast search and the related goods as
// the server reads their lines, the count that asks first, the picked related item, the quick topic
// commands and a lock held by another client, the service page and its topic mark, the report run.

#include "PdfTools.h"
#include "PriceManagerFixture.h"
#include "TalkFixture.h"

#include "app/TFMain.h"
#include "catalogue/filters/SmartFilterLines.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/filters/TFrameLocalFilter.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "exchange/TFLogView.h"
#include "platform/db/FbDataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridRowDrag.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ReportRun.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFrameLocalFilter.h"

#include <QAction>
#include <QDialog>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace ModalLayer;
using namespace pricetest;

namespace {

int sentCommands(const QString &command)
{
    int n = 0;
    for (const QString &line : FLogView->engine()->log().lines())
        n += line.contains(command) && !line.contains(QStringLiteral("ZIP_RESULT")) ? 1 : 0;
    return n;
}

// What the server chose for the last search of the demo manager (user 2), in id order.
QStringList found(const ShopServer &server)
{
    return server.query(QStringLiteral("SELECT store_id FROM price_part WHERE user_id = 2 ORDER BY store_id"));
}

QStringList localIds()
{
    return local(QStringLiteral("SELECT ID FROM PRICE_STORE ORDER BY ID"));
}

void search(const QString &text)
{
    auto *edit = part<QLineEdit>("DBESearch");
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

int packIndex(const TFilterPacks &packs, const char *name)
{
    for (int i = 0; i < packs.size(); ++i)
        if (packs[i].Name == QLatin1String(name))
            return i;
    return -1;
}

// The price manager's profile file with one profile of the brand set's ticked items.
void writeBrandProfile(const QString &name, const QStringList &brands, bool clearBefore)
{
    TFilterPack brand = FilterPacks::field(FilterSet, QStringLiteral("brand_id"), QStringLiteral("Бренд"),
                                           QStringLiteral("store"));
    brand.SetCond = brands;
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Profiles"));
    doc.appendChild(root);
    QDomElement p = doc.createElement(QStringLiteral("Profile"));
    p.setAttribute(QStringLiteral("name"), name);
    p.setAttribute(QStringLiteral("Mode"), QStringLiteral("and"));
    p.setAttribute(QStringLiteral("ClearBefore"), clearBefore ? QStringLiteral("True") : QStringLiteral("False"));
    if (!brands.isEmpty())
        p.appendChild(SmartFilter::FilterElement(doc, brand, true));
    root.appendChild(p);
    QFile file(TFSmartFilter::ProfilePath(QStringLiteral("SmartFilterPrice.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(doc.toByteArray());
}

// A goods item without a brand in "Чай зелёный" (3), and goods 41 and 42 related to goods 9.
const QStringList kExtraGoods = {
    QStringLiteral("INSERT INTO store (id, name, code_shop, price, no_visible) VALUES (41, 'Без бренда', 'NB-1', 55, 0)"),
    QStringLiteral("INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (900, 3, 41, 10)"),
    QStringLiteral("UPDATE store SET relate_id = 9 WHERE id = 41"),
    QStringLiteral("INSERT INTO store (id, name, code_shop, price, no_visible, relate_id) VALUES "
                   "(42, 'Сопутствующий', 'REL-2', 70, 0, 9)"),
    QStringLiteral("INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (901, 4, 42, 10)"),
};

} // namespace

class TestPriceSearch : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void localFilterInEachMode();
    void profileFromTheChooser();
    void fastSearchLines_data();
    void fastSearchLines();
    void tooManyAsksFirst();
    void relatedGoods();
    void serverReadsTheFieldList_data();
    void serverReadsTheFieldList();
    void topicCommandsAndLocks();
    void servicePageAndMark();
    void reportRun();
};

void TestPriceSearch::cleanup()
{
    if (FPriceManager) {
        // The next test starts on a fresh shop: nothing of this one is asked about.
        pushBoxAnswer(IdYes);
        FPriceManager->close();
        delete FPriceManager;
        FPriceManager = nullptr;
    }
    clearAnswers();
    clearShown();
}

void TestPriceSearch::localFilterInEachMode()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, kExtraGoods));
    // The window's two lists: the smart one adds the queries and offers the goods picker for ids.
    auto *frame = part<TFrameLocalFilter>("FrameLocalFilter");
    const int brand = packIndex(frame->Packs, "brand_id");
    QVERIFY(brand >= 0);
    QCOMPARE(frame->Packs[brand].SetItems.value(0), QStringLiteral("KORVAN_NULL=(не указан)"));
    QCOMPARE(frame->Packs[brand].TableName, QStringLiteral("S"));
    QCOMPARE(packIndex(frame->Packs, "sql"), -1);
    QCOMPARE(frame->Packs.size(), 35);
    QVERIFY(frame->Packs[packIndex(frame->Packs, "disc_group_id")].SetItems.size() > 1);

    fetch(3);
    QVERIFY(rowOf(41) >= 0);
    const int all = store()->recordCount();
    QVERIFY(all > 1);
    // The brand's null entry alone keeps the goods without a brand.
    action("ALocalFilter")->trigger();
    QVERIFY(action("ALocalFilter")->isChecked() && part<QWidget>("GBFilter")->isVisible());
    frame->form()->CLBFields->setFocus();
    frame->form()->CLBFields->setCurrentRow(brand);
    frame->form()->CLBSet->setFocus();
    frame->form()->CLBSet->item(0)->setCheckState(Qt::Checked);
    frame->AAcceptFilterExecute();
    QVERIFY(FPriceManager->FilterText.contains(QStringLiteral("S.brand_id")));
    for (int mode : {0, 1, 2}) {
        setMode(mode);
        QCOMPARE(shownGoods(), QStringList{"41"});
    }
    setMode(0);
    // Off again: every row of the mode.
    action("ALocalFilter")->trigger();
    QVERIFY(FPriceManager->FilterText.isEmpty() && part<QWidget>("GBFilter")->isHidden());
    QCOMPARE(store()->recordCount(), all);
}

void TestPriceSearch::profileFromTheChooser()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    writeBrandProfile(QStringLiteral("Highland"), {QStringLiteral("2")}, true);
    FPriceManager->AStoreProfileInitExecute();
    auto *chooser = part<DBComboBox>("DBCBProfile");
    QCOMPARE(chooser->count(), 2);
    QVERIFY(!action("AStoreRefresh")->isEnabled());

    // A topic's goods with an unsent edit: the profile clears first, and No to "UpdateLose" fetches nothing.
    fetch(3);
    QVERIFY(edit(9, QStringLiteral("PRICE"), 300));
    const QStringList before = localIds();
    pushBoxAnswer(IdNo);
    chooser->setFocus();
    chooser->setCurrentIndex(1);
    QCOMPARE(shownKeys(), QStringList{"UpdateLose"});
    QCOMPARE(sentCommands(QStringLiteral("PREPARE_EXTEND_PRICE_STORE")), 0);
    QCOMPARE(localIds(), before);
    QCOMPARE(FPriceManager->topicMode(), 0);

    // Yes: the copy is emptied and the brand's goods fill "All goods".
    clearShown();
    pushBoxAnswer(IdYes);
    action("AStoreRefresh")->trigger();
    QCOMPARE(shownKeys(), QStringList{"UpdateLose"});
    const QStringList highland =
        server.query(QStringLiteral("SELECT id FROM store WHERE brand_id = 2 ORDER BY id"));
    QVERIFY(highland.size() >= 2);
    QCOMPARE(localIds(), highland);
    QCOMPARE(FPriceManager->topicMode(), 2);
    QCOMPARE(store()->recordCount(),
             server.query(QStringLiteral("SELECT COUNT(*) FROM topic_store ts JOIN store s ON s.id = ts.store_id "
                                         "WHERE s.brand_id = 2")).value(0).toInt());

    // A profile without a condition asks the server nothing.
    writeBrandProfile(QStringLiteral("Пустой"), {}, false);
    FPriceManager->AStoreProfileInitExecute();
    clearShown();
    pushBoxAnswer(IdOk);
    chooser->setFocus();
    chooser->setCurrentIndex(1);
    QCOMPARE(shownKeys(), QStringList{"NoData"});
    QCOMPARE(sentCommands(QStringLiteral("PREPARE_EXTEND_PRICE_STORE")), 1);
}

void TestPriceSearch::fastSearchLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Goods 7771 by its id and goods 124 by its code; "abc" is id 0 and any text holding it, in any case.
    QTest::newRow("a number") << "7771" << QStringList{"124", "7771"};
    QTest::newRow("a text") << "abc" << QStringList{"125", "126"};
}

void TestPriceSearch::fastSearchLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server,
                       {QStringLiteral("INSERT INTO store (id, name, code_shop) VALUES (7771, 'Семь тысяч', 'X-1'), "
                                       "(124, 'Другой', 'K-7771-Z'), (125, 'Набор ABC', 'S-5'), (126, 'Иной', 'zabcz')"),
                        QStringLiteral("INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (910, 2, 7771, 1), "
                                       "(911, 2, 124, 2), (912, 2, 125, 3), (913, 2, 126, 4)")}));
    // Answering No to "ClearBefore" keeps the copy and merges the goods found into it.
    fetch(4);
    const QStringList topic = localIds();
    QVERIFY(!topic.isEmpty());
    pushBoxAnswer(IdNo);
    search(text);
    QCOMPARE(shownKeys(), QStringList{"ClearBefore"});
    QCOMPARE(found(server), expected);
    QStringList all = topic + expected;
    std::sort(all.begin(), all.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    QCOMPARE(localIds(), all);
    QCOMPARE(FPriceManager->topicMode(), 2);
    // Yes empties it first.
    clearShown();
    pushBoxAnswer(IdYes);
    search(text);
    QCOMPARE(shownKeys(), QStringList{"ClearBefore"});
    QCOMPARE(localIds(), expected);
}

void TestPriceSearch::tooManyAsksFirst()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(
        f, server,
        {QStringLiteral("INSERT INTO store (id, name, no_visible) WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                        "FROM n WHERE i < 1001) SELECT 5000 + i, 'Пакет ' || i, 0 FROM n")}));
    clearShown();
    pushBoxAnswer(IdNo);
    search(QStringLiteral("Пакет"));
    QCOMPARE(shownKeys(), QStringList{"TooMany"});
    QVERIFY(shownBoxes().constFirst().text.contains(QStringLiteral("1001")));
    QCOMPARE(sentCommands(QStringLiteral("GET_EXTEND_PRICE_STORE")), 0);
    QCOMPARE(localIds(), QStringList());
    // 1000 are fetched without a question.
    QVERIFY(serverExec(server, QStringLiteral("DELETE FROM store WHERE id = 6001")));
    clearShown();
    search(QStringLiteral("Пакет"));
    QCOMPARE(shownKeys(), QStringList());
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE")), QStringList{"1000"});
}

void TestPriceSearch::relatedGoods()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, kExtraGoods));
    // A row without a related item: the goods itself and those relating to it (41 and 42).
    fetch(3);
    QVERIFY(store()->setCurrentRow(rowOf(9)));
    QVERIFY(store()->value(QStringLiteral("RELATE_ID")).isNull());
    QVERIFY(action("AStoreGetRelate")->isEnabled());
    pushBoxAnswer(IdYes);
    action("AStoreGetRelate")->trigger();
    QCOMPARE(found(server), (QStringList{"9", "41", "42"}));
    QCOMPARE(localIds(), (QStringList{"9", "41", "42"}));
    // With one: the item it relates to as well.
    QVERIFY(store()->setCurrentRow(rowOf(42)));
    pushBoxAnswer(IdYes);
    action("AStoreGetRelate")->trigger();
    QCOMPARE(found(server), (QStringList{"9", "42"}));

    // The related item chosen in the goods picker marks the row changed.
    QVERIFY(store()->setCurrentRow(rowOf(9)));
    pushDialogAnswer([](QDialog *d) {
        auto *picker = qobject_cast<TFStoreSelect *>(d);
        if (!picker)
            return int(QDialog::Rejected);
        picker->SelectedId = 42;
        return int(QDialog::Accepted);
    });
    action("ARelateSelect")->trigger();
    QCOMPARE(one(QStringLiteral("SELECT RELATE_ID, WAS_UPDATE FROM PRICE_STORE WHERE ID = 9")), QStringLiteral("42|1"));
    // A cancelled picker changes nothing.
    QVERIFY(store()->setCurrentRow(rowOf(42)));
    pushDialogAnswer([](QDialog *) { return int(QDialog::Rejected); });
    action("ARelateSelect")->trigger();
    QCOMPARE(one(QStringLiteral("SELECT RELATE_ID, WAS_UPDATE FROM PRICE_STORE WHERE ID = 42")), QStringLiteral("9|0"));

    // Fast editing: the cell editor opens on every cell moved to, and rows are not dragged meanwhile.
    auto *drag = grid()->findChild<GridRowDrag *>();
    QVERIFY(drag && drag->isEnabled());
    QCOMPARE(action("AFastEdit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    action("AFastEdit")->trigger();
    QVERIFY(grid()->alwaysShowEditor() && !drag->isEnabled());
    QVERIFY(grid()->view()->editTriggers() & QAbstractItemView::CurrentChanged);
    action("AFastEdit")->trigger();
    QVERIFY(!grid()->alwaysShowEditor() && drag->isEnabled());
    QVERIFY(!(grid()->view()->editTriggers() & QAbstractItemView::CurrentChanged));
}

// The price manager's own fields as the server reads them, by what a search finds of the demo's goods.
void TestPriceSearch::serverReadsTheFieldList_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("sql");
    const QString refused = QStringLiteral("refused");
    QTest::newRow("purchase price range") << QStringList{"?store:pprice:from_to=100/150"}
                                          << "SELECT COUNT(*) FROM store WHERE pprice >= 100 AND pprice <= 150";
    QTest::newRow("discount group or none") << QStringList{"?store:disc_group_id:enum='KORVAN_NULL'"}
                                            << "SELECT COUNT(*) FROM store WHERE disc_group_id IS NULL OR disc_group_id = 0";
    QTest::newRow("state keys") << QStringList{"?store:state_key:enum='kNew','kSale'"}
                                << "SELECT COUNT(*) FROM store WHERE state_key IN ('kNew', 'kSale')";
    QTest::newRow("either of two, within a topic") << QStringList{"mode=or", "sub_topic_id=2", "?store:id:int_fix=9",
                                                                  "?store:code_shop:like=B-1"}
                                                   << "SELECT COUNT(DISTINCT s.id) FROM store s JOIN topic_store ts ON "
                                                      "ts.store_id = s.id JOIN topic t ON t.id = ts.topic_id WHERE "
                                                      "(t.id = 2 OR t.tindex = 2) AND (s.id = 9 OR s.code_shop LIKE '%B-1%')";
    QTest::newRow("only empty ids") << QStringList{"?store:id:int_enum=''"} << "SELECT 0";
    QTest::newRow("a column the goods lack") << QStringList{"?store:password:like=a"} << refused;
    QTest::newRow("a number with more in it") << QStringList{"?store:how:int_fix=1 OR 1=1"} << refused;
    QTest::newRow("a stored query") << QStringList{"?KORVAN_QUERY:query:query=50"}
                                    << "SELECT COUNT(*) FROM store WHERE brand_id = 2";
}

void TestPriceSearch::serverReadsTheFieldList()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, sql);
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY(serverExec(server, QStringLiteral("INSERT INTO smart_filter (id, place, name, sql_txt, pos) VALUES (50, 0, "
                                              "'Highland', 'SELECT id FROM {DBNICK}_store WHERE brand_id = 2', 50)")));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QString answer;
    const QString key =
        manager.send(QStringLiteral("sc_price_manager.php"), QStringLiteral("PREPARE_EXTEND_PRICE_STORE"), QString(),
                     lines, &answer);
    if (sql == QLatin1String("refused")) {
        QVERIFY2(!key.isEmpty(), qPrintable(answer));
        QVERIFY2(answer.contains(QStringLiteral("Search refused")), qPrintable(answer));
        return;
    }
    QVERIFY2(key.isEmpty(), qPrintable(key + QLatin1Char(' ') + answer));
    const QString expected = server.query(sql).value(0);
    QVERIFY(expected.toInt() > 0 || sql == QLatin1String("SELECT 0"));
    QCOMPARE(answer, expected);
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM price_part WHERE user_id = 2")).value(0), expected);
}

void TestPriceSearch::topicCommandsAndLocks()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    // Rename and delete only a hidden goods topic ("Архив", 8).
    selectTopic(2);
    QVERIFY(action("ATopicAddSub")->isEnabled() && !action("ATopicEdit")->isEnabled());
    selectTopic(8);
    QVERIFY(action("ATopicEdit")->isEnabled() && action("ATopicDel")->isEnabled());

    // Another client holds the command's lock: Cancel ends the action without the command.
    OtherClient admin(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                        QStringLiteral("for_command=RENAME_FAST_TOPIC")),
             QString());
    pushDialogAnswer([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("DBEName"))->setText(QStringLiteral("Старое"));
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    pushBoxAnswer(IdCancel);
    action("ATopicEdit")->trigger();
    QCOMPARE(shownKeys(), QStringList{"TablesBusyFull"});
    QCOMPARE(server.query(QStringLiteral("SELECT name FROM topic WHERE id = 8")), QStringList{"Архив"});

    // Free again: the rename goes through under its lock, which is given back, and the tree shows it.
    QCOMPARE(admin.send(QStringLiteral("sc_table.php"), QStringLiteral("UNLOCK_TABLES"),
                        QStringLiteral("for_command=RENAME_FAST_TOPIC")),
             QString());
    clearShown();
    pushDialogAnswer([](QDialog *d) {
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("DBEName"));
        if (name->text() != QStringLiteral("Архив"))
            return int(QDialog::Rejected);
        name->setText(QStringLiteral("Старое"));
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    action("ATopicEdit")->trigger();
    QCOMPARE(shownKeys(), QStringList());
    QCOMPARE(server.query(QStringLiteral("SELECT name FROM topic WHERE id = 8")), QStringList{"Старое"});
    QCOMPARE(node(8)->text(0), QStringLiteral("Старое"));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks")), QStringList{"0"});

    // A new subtopic under it is selected after the refresh; the hidden topic then keeps its delete off.
    selectTopic(8);
    pushDialogAnswer([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("DBEName"))->setText(QStringLiteral("Черновики"));
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    action("ATopicAddSub")->trigger();
    QVERIFY(tree()->currentItem() && tree()->currentItem()->text(0) == QStringLiteral("Черновики"));
    selectTopic(8);
    QVERIFY(!action("ATopicDel")->isEnabled());
}

void TestPriceSearch::servicePageAndMark()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(3);
    ServicePanel *service = FPriceManager->servicePanel();
    QSignalSpy shown(service, &ServicePanel::pageShown);
    action("AServiceGoods")->trigger();
    QVERIFY(part<QWidget>("GBServiceGoods")->isVisible());
    QVERIFY(shown.wait(20000));
    QVERIFY(service->lastBody().startsWith("korvan&login="));
    // Quick scrolls: one load, 300 ms after the last of them, about the row the grid is on.
    shown.clear();
    grid()->clearSelectedRows();
    for (int r = 1; r <= 4; ++r) {
        store()->setCurrentRow(r);
        QTest::qWait(60);
    }
    QVERIFY(shown.wait(20000));
    QTest::qWait(600);
    QCOMPARE(shown.count(), 1);
    const QByteArray id = store()->value(QStringLiteral("ID")).toByteArray();
    QVERIFY2(service->lastBody().endsWith("&topic_id=3&store_id=" + id), service->lastBody().constData());
    // One selected row names no set; three name theirs.
    selectGoods({9});
    shown.clear();
    service->restart();
    QVERIFY(shown.wait(20000));
    QVERIFY(!service->lastBody().contains("&store_set="));
    selectGoods({12, 7, 9});
    shown.clear();
    service->restart();
    QVERIFY(shown.wait(20000));
    QVERIFY2(service->lastBody().endsWith("&store_set=7;9;12"), service->lastBody().constData());

    // "All goods": the current row's topic carries the mark; a click on it takes it away and shows one topic.
    grid()->clearSelectedRows();
    fetch(6);
    setMode(2);
    FPriceManager->activateWindow();
    grid()->view()->setFocus();
    QVERIFY(store()->setCurrentRow(rowOf(9)));
    const qint64 topic = store()->value(QStringLiteral("TOPIC_ID")).toLongLong();
    service->timer()->stop();
    service->fire();
    QCOMPARE(TreeNodeImage(node(topic)), TopicMarkImage);
    emit tree()->itemClicked(node(topic), 0);
    QVERIFY(TreeNodeImage(node(topic)) != TopicMarkImage);
    QCOMPARE(FPriceManager->topicMode(), 0);
    action("AServiceGoods")->trigger();
}

void TestPriceSearch::reportRun()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(3);
    selectTopic(3);
    auto *picker = part<QComboBox>("DBLBReport");
    QStringList entries;
    for (int i = 0; i < picker->count(); ++i)
        entries << picker->itemText(i);
    const int priceList = entries.indexOf(QStringLiteral("  - Прайс-лист"));
    QVERIFY2(priceList >= 0, qPrintable(entries.join(QLatin1Char(','))));
    QVERIFY(FPriceManager->FDSReport->locate(QStringLiteral("NAME"), {QStringLiteral("Прайс-лист")}));
    QCOMPARE(picker->currentIndex(), priceList);
    QVERIFY(action("AReportStart")->isEnabled());
    QCOMPARE(action("AReportStart")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("goods.pdf"));
    const auto preview = [&](QStringList *seen) {
        pushDialogAnswer([&, seen](QDialog *d) {
            auto *shown = qobject_cast<ReportPreview *>(d);
            if (!shown)
                return 0;
            *seen << shown->windowTitle() << QString::number(shown->exportTo(pdf));
            return int(QDialog::Accepted);
        });
    };
    // Two selected goods, in the grid's order, under the chosen topic.
    selectGoods({12, 9});
    QStringList seen;
    preview(&seen);
    action("AReportStart")->trigger();
    QCOMPARE(seen, (QStringList{"Прайс-лист", "1"}));
    QCOMPARE(local(QStringLiteral("SELECT ID FROM SELECT_ITEMS")), (QStringList{"9", "12"}));
    QCOMPARE(FPriceManager->reports()->frxReport->variable(QStringLiteral("topic_id")), QStringLiteral("3"));
    const QString text = pdftools::text(pdf);
    QVERIFY2(text.contains(QStringLiteral("Прайс-лист: ") + node(3)->text(0)), qPrintable(text));
    for (qint64 goods : {9, 12})
        QVERIFY(text.contains(one(QStringLiteral("SELECT NAME FROM PRICE_STORE WHERE ID = %1").arg(goods))));
    QVERIFY(text.contains(QStringLiteral("Товаров: 2")));
    // Nothing selected: SELECT_ITEMS empty, and the report still runs.
    grid()->clearSelectedRows();
    seen.clear();
    preview(&seen);
    action("AReportStart")->trigger();
    QCOMPARE(seen, (QStringList{"Прайс-лист", "1"}));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SELECT_ITEMS")), QStringList{"0"});
}

QTEST_MAIN(TestPriceSearch)
#include "tst_pricesearch.moc"
