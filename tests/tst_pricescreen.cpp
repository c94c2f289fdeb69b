// The price manager on a real screen: under a window manager (openbox) on a private virtual display
// (Xvfb), goods rows dragged with the mouse onto the topic tree, as a move and with Ctrl as a copy, and the
// window and its name dialog as painted. Screenshots go to "screenshots/" in the working folder. Without
// Xvfb, openbox and xdotool every case skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/ModalLayer.h"
#include "prices/manager/TFPriceManager.h"
#include "prices/manager/TFPriceManagerParam.h"
#include "prices/manager/TFPriceManagerSetup.h"
#include "shell/GridRoutines.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "shell/windows/ServicePanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Points at a local of main(), set before any case runs and valid until the run ends; init() asks
// it whether a screen is there.
VirtualDisplay *display = nullptr;

void screenshot(const QString &name)
{
    testsupport::saveScreen(name);
}

// Searches all descendants of the price manager by object name. A base class is enough for T, as
// with QAbstractButton for a tool button, because the match follows inheritance. The result is
// null when the name or the type doesn't fit, and callers use it unchecked, so FPriceManager must
// exist and the name must be exact.
template<typename T> T *part(const char *name)
{
    return FPriceManager->findChild<T *>(QLatin1String(name));
}

// Walks the whole tree, collapsed branches included, and compares the id kept with each node. Null
// means that no node carries the id.
QTreeWidgetItem *node(qint64 id)
{
    for (QTreeWidgetItemIterator it(part<QTreeWidget>("TVTopic")); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

// Reads the topics of one goods row from the program's own database, not from the server, as one
// ascending text: links to topics 6 and 3 come back as "3,6". The inner query sorts because LIST
// promises no order by itself, and the comparisons need a fixed one.
QString links(qint64 goods)
{
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT LIST(TOPIC_ID) FROM (SELECT TOPIC_ID FROM PRICE_TOPIC_STORE WHERE STORE_ID = %1 "
                             "ORDER BY TOPIC_ID)")
                  .arg(goods));
    // A failed query gives "?", which can't equal a list of ids, so a comparison fails visibly
    // instead of passing on an empty text. The value is read before the query is closed.
    const QString value = q->exec() && !q->eof() ? q->value(0).toString() : QStringLiteral("?");
    q->close();
    return value;
}

// The screen point of the middle of a goods row's name cell, and of a topic node's text.
QPoint rowPoint(qint64 goods)
{
    DBGrid *grid = part<DBGrid>("DBStore");
    FbDataSet *d = FPriceManager->FDSStore;
    // The record number in the data set serves as the row number in the view. The loop ends at the
    // first match: for goods in record 2, row stays -1 for r = 0 and 1, becomes 2, and the
    // condition then stops it. Goods that aren't loaded leave -1, which gives an invalid index and
    // no usable point.
    int row = -1;
    for (int r = 0; r < d->recordCount() && row < 0; ++r)
        row = d->valueAt(r, d->fieldIndex(QStringLiteral("ID"))).toLongLong() == goods ? r : -1;
    QTableView *view = grid->view();
    const QModelIndex at = view->model()->index(row, GridColumnIndex(grid, QStringLiteral("NAME")));
    // Scrolling has to come before visualRect(), whose coordinates depend on the scroll position.
    // Without it the point of a hidden row could lie outside the viewport, and the real mouse
    // would press on something else.
    view->scrollTo(at);
    return view->viewport()->mapToGlobal(view->visualRect(at).center());
}

QPoint nodePoint(qint64 topic)
{
    auto *tree = part<QTreeWidget>("TVTopic");
    tree->scrollToItem(node(topic));
    const QRect r = tree->visualItemRect(node(topic));
    // The item's rectangle can reach well past a short text, so the point is taken near its left
    // edge and not in its centre.
    return tree->viewport()->mapToGlobal(QPoint(r.left() + 40, r.center().y()));
}

// A drag with the real mouse (and Ctrl held once it runs, for a copy); the events are handled meanwhile.
bool dragWithTheMouse(const QPoint &from, const QPoint &to, bool copy)
{
    const auto n = [](int v) { return QString::number(v); };
    // All steps go to one xdotool call, which runs them in order. After the press the pointer
    // moves 12 pixels both ways, from (100, 200) to (112, 212) for example. That is a distance of
    // 24 as Qt counts it, above its default drag threshold of 10, so the drag starts while the
    // pointer is still near the row. The pauses give the program time to handle each step.
    QStringList args{QStringLiteral("mousemove"),
                     n(from.x()),
                     n(from.y()),
                     QStringLiteral("mousedown"),
                     QStringLiteral("1"),
                     QStringLiteral("sleep"),
                     QStringLiteral("0.3"),
                     QStringLiteral("mousemove"),
                     n(from.x() + 12),
                     n(from.y() + 12),
                     QStringLiteral("sleep"),
                     QStringLiteral("0.3")};
    // Ctrl goes down only after the drag has begun; held during the press, it would make a
    // Ctrl-click, which views commonly treat as a change of selection.
    if (copy)
        args << QStringLiteral("keydown") << QStringLiteral("ctrl") << QStringLiteral("sleep") << QStringLiteral("0.2");
    // The stop halfway, (200, 300) between (100, 200) and (300, 400), makes the pointer travel
    // instead of jumping, and the rest at the end lets the target answer before the button is
    // released.
    args << QStringLiteral("mousemove") << n((from.x() + to.x()) / 2) << n((from.y() + to.y()) / 2)
         << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mousemove") << n(to.x()) << n(to.y())
         << QStringLiteral("sleep") << QStringLiteral("0.5") << QStringLiteral("mouseup") << QStringLiteral("1");
    // Ctrl is let go after the mouse button, since the keys held at the drop decide between copy
    // and move.
    if (copy)
        args << QStringLiteral("keyup") << QStringLiteral("ctrl");
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), args);
    // The drag is handled by this same process, so its event loop has to run while xdotool works;
    // a blocking wait would freeze the window under the mouse.
    const bool done = QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 15000);
    QTest::qWait(300);
    // True tells only that xdotool ran through in time. Whether the drop had an effect is for the
    // caller to check, here through links().
    return done && p.exitCode() == 0;
}

// The program on the server's demo shop, opened by the strip's first show as the program does, and the
// price manager loaded.
bool openPriceManager(ProgramFixture &f, ShopServer &server)
{
    const QString shop = f.shopFolder(QStringLiteral("Prices"));
    f.writeFile(QStringLiteral("ShopList.ini"), ("Prices=" + shop + "\r\n").toUtf8());
    f.writeFile(QStringLiteral("KShop.ini"), ("[DBShop]\r\nCurrentDBShop=" + shop + "\r\n").toUtf8());
    f.writeFile(
        QStringLiteral("Prices/Shop.ini"),
        ("[Connect]\r\nURL=" + server.baseUrl() + "\r\nLogin=" + ShopServer::cyrillicLogin() + "\r\n").toUtf8());
    f.withSystemTalk = false;
    f.createWindows();
    // The answer is queued before the strip is shown, because the password dialog is modal and the
    // code after it runs only once it has closed.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EPassword"))->setText(ShopServer::cyrillicPassword());
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    f.main()->showAsStrip();
    if (!QTest::qWaitFor([] { return DMMain->FIBDatabase->isConnected(); }, 20000))
        return false;
    f.main()->action(QStringLiteral("APriceManager"))->trigger();
    // The spy can be attached only once the action has run and FPriceManager is set. This relies
    // on the first load ending later, from the event loop: a signal sent inside trigger() would be
    // missed and the wait would run out.
    QSignalSpy loaded(FPriceManager, &TFPriceManager::firstLoadDone);
    return loaded.wait(30000);
}

} // namespace

// Each case builds its own fixture and server, opens the price manager through openPriceManager(),
// and at its end deletes the window and clears FPriceManager, the global that the helpers above
// read.
class TestPriceScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void rowsDraggedWithTheMouse();
    void formulaPanelAndToolWindows();
    void searchesServicePageAndReport();
};

// Qt Test calls this before each case, and a skip here keeps the body of that case from running.
void TestPriceScreen::init()
{
    if (!display->ok())
        QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
}

void TestPriceScreen::rowsDraggedWithTheMouse()
{
    ProgramFixture f;
    ShopServer server;
    // The server has to run before the price manager is opened, since its address is written into
    // the shop's settings.
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY(openPriceManager(f, server));
    auto *tree = part<QTreeWidget>("TVTopic");
    tree->expandAll();
    // The current topic decides which goods the request loads, so it is set first.
    tree->setCurrentItem(node(3));
    FPriceManager->findChild<QAction *>(QStringLiteral("AStoreTopicRequest"))->trigger();
    QCOMPARE(FPriceManager->FDSStore->recordCount(), 9);
    FPriceManager->activateWindow();
    QTest::qWait(500);
    screenshot(QStringLiteral("price-manager"));
    const QStringList cut = testsupport::cutTexts(FPriceManager);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

    // A move onto "Кофе", then a copy onto "Новинки".
    QVERIFY(dragWithTheMouse(rowPoint(10), nodePoint(5), false));
    // The drop may be processed a little later, so the comparison is repeated until it holds or
    // times out. A move replaces the link: topic 3 is gone and only 5 is left.
    QTRY_COMPARE(links(10), QStringLiteral("5"));
    QCOMPARE(tree->currentItem(), node(5));
    screenshot(QStringLiteral("price-manager-moved"));
    // The first drop made topic 5 current, so the source topic is chosen again before the next
    // drag.
    tree->setCurrentItem(node(3));
    QVERIFY(dragWithTheMouse(rowPoint(11), nodePoint(6), true));
    // A copy keeps the old link to 3 and adds 6.
    QTRY_COMPARE(links(11), QStringLiteral("3,6"));
    QCOMPARE(tree->currentItem(), node(6));

    // The name dialog of new goods, as painted.
    tree->setCurrentItem(node(3));
    // The starting text makes the check below fail if the dialog never opens; the answer
    // overwrites it with the texts found cut, ideally none.
    QStringList cutDialog{QStringLiteral("not shown")};
    ModalLayer::pushDialogAnswer([&cutDialog](QDialog *d) {
        QTest::qWait(500);
        screenshot(QStringLiteral("store-name-edit"));
        cutDialog = testsupport::cutTexts(d);
        d->findChild<QLineEdit *>(QStringLiteral("DBEName"))->setText(QStringLiteral("Улун"));
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    FPriceManager->findChild<QAction *>(QStringLiteral("AStoreAdd"))->trigger();
    QVERIFY2(cutDialog.isEmpty(), qPrintable(cutDialog.join(QLatin1Char('\n'))));
    QCOMPARE(FPriceManager->FDSStore->asString(QStringLiteral("NAME")), QStringLiteral("Улун"));
    screenshot(QStringLiteral("price-manager-new-goods"));
    part<QPushButton>("BSave")->click();
    // Asks the server's own database, which shows that the move was sent and not just stored
    // locally.
    QCOMPARE(server.query(QStringLiteral("SELECT topic_id FROM topic_store WHERE store_id = 10")), QStringList{"5"});
    // Everything is sent: the window closes without asking.
    QVERIFY(FPriceManager->close());
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    // The window goes while the fixture and the server still exist, and the cleared pointer keeps
    // the next case from reaching a deleted window.
    delete FPriceManager;
    FPriceManager = nullptr;
}

// The formula panel with its help, the formula menu dropped from a column's edit button, the group setup
// and the parameters window beside the price manager, as painted in Russian.
void TestPriceScreen::formulaPanelAndToolWindows()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY(openPriceManager(f, server));
    auto *tree = part<QTreeWidget>("TVTopic");
    tree->expandAll();
    tree->setCurrentItem(node(4));
    FPriceManager->findChild<QAction *>(QStringLiteral("AStoreTopicRequest"))->trigger();
    QVERIFY(FPriceManager->FDSStore->recordCount() > 3);
    FPriceManager->activateWindow();

    FPriceManager->findChild<QAction *>(QStringLiteral("AAutoCalcAdd"))->trigger();
    part<QLineEdit>("DBEComment")->setText(QStringLiteral("Наценка 10 %"));
    // The formula is typed with a decimal comma; it turns a price of 100 into 110, the ten percent
    // named in the comment.
    part<QLineEdit>("DBEFormula")->setText(QStringLiteral("[PRICE]*1,1"));
    part<QAbstractButton>("DBCBMoreInfo")->click();
    QTest::qWait(500);
    QVERIFY(part<QWidget>("GBAutoCalc")->isVisible() && part<QWidget>("MInfo")->isVisible());
    screenshot(QStringLiteral("price-formula-panel"));
    QStringList cut = testsupport::cutTexts(FPriceManager);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    part<QPushButton>("BAutoCalcAdd")->click();
    QVERIFY(!part<QWidget>("GBAutoCalc")->isVisible());

    // The saved formula in the menu under the price column's button.
    DBGrid *grid = part<DBGrid>("DBStore");
    DBGridColumn *price = grid->column(GridColumnIndex(grid, QStringLiteral("PRICE")));
    QTableView *view = grid->view();
    // Row 1 is the second row, which the check for more than three records guarantees.
    const QRect cell = view->visualRect(view->model()->index(1, GridColumnIndex(grid, QStringLiteral("PRICE"))));
    // The button is painted inside the cell and is no widget of its own, so the click goes to the
    // viewport at the centre of the column's first button.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, price->editButtonRect(cell, 0).center());
    QTRY_VERIFY(FPriceManager->PMAutoCalc->isVisible());
    QTest::qWait(300);
    screenshot(QStringLiteral("price-formula-menu"));
    // The menu shows the comment and then the formula in brackets; the formula starts with a
    // bracket itself, hence the two in a row.
    QCOMPARE(FPriceManager->PMAutoCalc->actions().first()->text(), QStringLiteral("Наценка 10 % [[PRICE]*1,1]"));
    FPriceManager->PMAutoCalc->hide();

    for (const char *action : {"AGroupSetup", "AStoreParam"}) {
        FPriceManager->findChild<QAction *>(QLatin1String(action))->trigger();
        // The pointer is read after the trigger, when the window has been shown. The casts give
        // both branches one type, which the conditional expression needs.
        QWidget *tool = QString::fromLatin1(action) == QLatin1String("AGroupSetup") ? static_cast<QWidget *>(FPriceManagerSetup)
                                                                                  : static_cast<QWidget *>(FPriceManagerParam);
        QVERIFY(tool && QTest::qWaitForWindowExposed(tool));
        QTest::qWait(500);
        screenshot(QString::fromLatin1(action) == QLatin1String("AGroupSetup") ? QStringLiteral("price-group-setup")
                                                                              : QStringLiteral("price-parameters"));
        cut = testsupport::cutTexts(tool);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // Both stay on top of the price manager.
        QVERIFY(tool->windowFlags() & Qt::WindowStaysOnTopHint);
    }
    // The same two actions work as switches: triggered a second time, they hide their windows.
    FPriceManager->findChild<QAction *>(QStringLiteral("AGroupSetup"))->trigger();
    FPriceManager->findChild<QAction *>(QStringLiteral("AStoreParam"))->trigger();
    QVERIFY(!FPriceManagerSetup->isVisible() && !FPriceManagerParam->isVisible());
    part<QPushButton>("BClose")->click();
    delete FPriceManager;
    FPriceManager = nullptr;
}

// The filter beside the tree (Ctrl+F), the smart filter over the window, a search by a code, the service
// page at the bottom and at the right, and a report over two goods, as painted in Russian.
void TestPriceScreen::searchesServicePageAndReport()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY(openPriceManager(f, server));
    auto *tree = part<QTreeWidget>("TVTopic");
    tree->expandAll();
    tree->setCurrentItem(node(3));
    FPriceManager->findChild<QAction *>(QStringLiteral("AStoreTopicRequest"))->trigger();
    FPriceManager->activateWindow();
    // The key presses below are shortcuts, and Qt delivers those only to the active window.
    QVERIFY(QTest::qWaitForWindowActive(FPriceManager));
    part<DBGrid>("DBStore")->view()->setFocus();
    QTest::keyClick(part<DBGrid>("DBStore")->view(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(part<QWidget>("GBFilter")->isVisible());
    QTest::qWait(500);
    screenshot(QStringLiteral("price-local-filter"));
    QStringList cut = testsupport::cutTexts(FPriceManager);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    FPriceManager->findChild<QAction *>(QStringLiteral("ALocalFilter"))->trigger();

    // The smart filter with the price manager's fields.
    QStringList cutDialog{QStringLiteral("not shown")};
    ModalLayer::pushDialogAnswer([&cutDialog](QDialog *d) {
        QTest::qWait(500);
        screenshot(QStringLiteral("price-smart-filter"));
        cutDialog = testsupport::cutTexts(d);
        // Rejecting the dialog ends it without applying a filter; only its painting matters here.
        return int(QDialog::Rejected);
    });
    FPriceManager->findChild<QAction *>(QStringLiteral("AStoreRequest"))->trigger();
    QVERIFY2(cutDialog.isEmpty(), qPrintable(cutDialog.join(QLatin1Char('\n'))));

    // A search by a code, after the question whether to clear first.
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    auto *search = part<QLineEdit>("DBESearch");
    search->setText(QStringLiteral("C-1"));
    // The question is asked while the key is being handled, so its answer had to be queued
    // earlier. The rows are checked straight afterwards, without a wait, so the search must be
    // finished when this call returns.
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(FPriceManager->FDSStore->recordCount() > 0);
    QCOMPARE(FPriceManager->topicMode(), 2);

    // The service page under the rows, then at their right.
    QSignalSpy shown(FPriceManager->servicePanel(), &ServicePanel::pageShown);
    QTest::keyClick(part<DBGrid>("DBStore")->view(), Qt::Key_W, Qt::ControlModifier);
    // The page arrives through the event loop, so the screenshot has to wait for it.
    QVERIFY(shown.wait(20000));
    QTest::qWait(500);
    screenshot(QStringLiteral("price-service-bottom"));
    cut = testsupport::cutTexts(FPriceManager);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    part<QAbstractButton>("SBRotate")->click();
    QTest::qWait(800);
    screenshot(QStringLiteral("price-service-right"));
    FPriceManager->findChild<QAction *>(QStringLiteral("AServiceGoods"))->trigger();

    // A report over two goods.
    DBGrid *grid = part<DBGrid>("DBStore");
    // Rows are selected by bookmark, not by position in the view; records 0 and 2 leave an
    // unselected one between them.
    grid->setSelected(FPriceManager->FDSStore->bookmarkAt(0), true);
    grid->setSelected(FPriceManager->FDSStore->bookmarkAt(2), true);
    // Puts the list of reports on the wanted one before Ctrl+P is pressed; if no report has that
    // name, the case stops here.
    QVERIFY(FPriceManager->FDSReport->locate(QStringLiteral("NAME"), {QStringLiteral("Прайс-лист")}));
    QStringList cutPreview{QStringLiteral("not shown")};
    ModalLayer::pushDialogAnswer([&cutPreview](QDialog *d) {
        QTest::qWait(800);
        screenshot(QStringLiteral("price-report-preview"));
        cutPreview = testsupport::cutTexts(d);
        return int(QDialog::Accepted);
    });
    // The preview is modal, so the queued answer has run and cutPreview is filled when this
    // returns.
    QTest::keyClick(grid->view(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY2(cutPreview.isEmpty(), qPrintable(cutPreview.join(QLatin1Char('\n'))));
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    part<QPushButton>("BClose")->click();
    delete FPriceManager;
    FPriceManager = nullptr;
}

int main(int argc, char *argv[])
{
    // Declared before the application, so it is destroyed after it, and the display outlasts the
    // program's connection to it.
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        // Qt reads both variables while the application object is built, so they must be set
        // before that.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        // Without a display the application can still start, which lets init() skip each case with
        // its reason.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    KShopApplication app(argc, argv);
    // A fixed 96 dpi keeps text sizes independent of the resolution the display reports, which
    // matters for the checks for cut texts.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPriceScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_pricescreen.moc"
