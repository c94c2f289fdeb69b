// The order editor on a real screen: under a window manager (openbox) on a private virtual display (Xvfb),
// on a demo order of three lines, in Russian, whose captions are the longest: both pages, the goods panel
// at the right and below, the buyers found with the buyer panel, and the service page. Screenshots go to
// "screenshots/" in the working folder. Without Xvfb and openbox the test skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "orders/TFOrderManager.h"
#include "orders/editor/TFOrderManagerNew.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/windows/ServicePanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

namespace {

// Points at the VirtualDisplay on main's stack. main sets it before qExec, so init can use it
// without a null check.
VirtualDisplay *display = nullptr;

} // namespace

class TestOrderEditorScreen : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // QTest calls init before the test function, and a skip here keeps that function from
        // running.
        if (!display->ok())
            QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
    }
    void bothPages();
};

void TestOrderEditorScreen::bothPages()
{
    // Declared before the fixture, so it is destroyed after it and the program never outlives its
    // server.
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    f.prepareServerShop(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Orders"));
    f.main()->showAsStrip();
    QVERIFY(QTest::qWaitFor([] { return DMMain->FIBDatabase->isConnected(); }, 20000));
    f.main()->action(QStringLiteral("AOrderManager"))->trigger();
    QVERIFY(FOrderManager);
    // wait() counts only emissions after it begins, so "loaded" has to come from the event loop
    // once trigger() has returned.
    QSignalSpy loaded(FOrderManager, &TFOrderManager::loaded);
    QVERIFY(loaded.wait(20000));
    auto *edit = FOrderManager->findChild<QLineEdit *>(QStringLiteral("DBESearch"));
    edit->setText(QStringLiteral("1002"));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(FOrderManager->FDSOrder->locate(QStringLiteral("ID"), {2}));
    FOrderManager->FDSVersion->followMaster();

    // The dialog handler only fills these locals and the checks follow once it is done: QVERIFY
    // and QCOMPARE return without a value, which a lambda returning int cannot do.
    QStringList cut;
    bool searchVisible = false;
    bool browserShown = false;
    QString takenId;
    QString calculated;
    QString title;
    QRect frame;
    // Queued before the edit action is triggered, since the handler has to be waiting when the
    // dialog opens. It works the open editor, and its return value is the dialog's answer.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        // The cast is unchecked, so the next dialog to take this answer must be the order editor.
        auto *editor = static_cast<TFOrderManagerNew *>(d);
        (void)QTest::qWaitForWindowExposed(d);
        QTest::qWait(300);
        title = d->windowTitle();
        // The frame includes the window manager's title bar and borders, so it is read only after
        // the window is exposed and has had time to settle.
        frame = d->windowHandle()->frameGeometry();
        testsupport::saveScreen(QStringLiteral("order-editor-buyer"), 300);
        // Each later call appends to the same list, so one cut caption on a checked page is enough
        // to fail the comparison at the end.
        cut << testsupport::cutTexts(d);
        auto *pages = d->findChild<QTabWidget *>(QStringLiteral("PCMain"));
        pages->setCurrentWidget(editor->page("TSStore"));
        editor->FDSStoreOption->followMaster();
        QTest::qWait(300);
        testsupport::saveScreen(QStringLiteral("order-editor-goods"), 300);
        cut << testsupport::cutTexts(d);
        // The goods panel beside the lines, then under them.
        ServicePanel *store = editor->storeServicePanel();
        // The spy is connected before the click so that it sees the page arrive. The wait only
        // lets the page load before the screenshot.
        QSignalSpy storeShown(store, &ServicePanel::pageShown);
        editor->findChild<QAbstractButton *>(QStringLiteral("TBStoreService"))->click();
        (void)storeShown.wait(20000);
        QTest::qWait(300);
        testsupport::saveScreen(QStringLiteral("order-editor-goods-panel"), 300);
        cut << testsupport::cutTexts(d);
        editor->findChild<QAbstractButton *>(QStringLiteral("SBStoreRotate"))->click();
        QTest::qWait(300);
        testsupport::saveScreen(QStringLiteral("order-editor-goods-panel-below"), 300);
        // The buyer page: buyers found by a text, and the buyer panel beside the fields.
        pages->setCurrentWidget(editor->page("TSClient"));
        auto *search = d->findChild<QLineEdit *>(QStringLiteral("DBEClientSearch"));
        search->setText(QStringLiteral("client10"));
        QTest::keyClick(search, Qt::Key_Return);
        ServicePanel *client = editor->clientServicePanel();
        QSignalSpy clientShown(client, &ServicePanel::pageShown);
        editor->findChild<QAbstractButton *>(QStringLiteral("SBClientService"))->click();
        (void)clientShown.wait(20000);
        QTest::qWait(300);
        testsupport::saveScreen(QStringLiteral("order-editor-buyer-search"), 300);
        cut << testsupport::cutTexts(d);
        // Visibility is read while the dialog is open, because children of a closed dialog report
        // false.
        searchVisible = d->findChild<QWidget *>(QStringLiteral("GBClientSearch"))->isVisible();
        browserShown = client->browser() && client->browser()->isVisible();
        // A found buyer taken, and the version calculated on the server.
        d->findChild<QPushButton *>(QStringLiteral("BClientSelect"))->click();
        // Read straight after the click with no wait, so the choice must have reached the field by
        // the time click() returns.
        takenId = d->findChild<QLineEdit *>(QStringLiteral("DBEClientID"))->text();
        d->findChild<QPushButton *>(QStringLiteral("BOrderCalc"))->click();
        pages->setCurrentWidget(editor->page("TSStore"));
        QTest::qWait(300);
        testsupport::saveScreen(QStringLiteral("order-editor-calculated"), 300);
        calculated = DMMain->SingleValue(QStringLiteral("SELECT TOTAL_SUM FROM NEW_ORDER_VERSION"));
        // The service page.
        ServicePanel *service = editor->servicePanel();
        QSignalSpy serviceShown(service, &ServicePanel::pageShown);
        pages->setCurrentWidget(editor->page("TSService"));
        (void)serviceShown.wait(20000);
        QTest::qWait(300);
        testsupport::saveScreen(QStringLiteral("order-editor-service"), 300);
        cut << testsupport::cutTexts(d);
        return int(QDialog::Rejected);
    });
    QSignalSpy done(FOrderManager, &TFOrderManager::orderActionDone);
    FOrderManager->action(QStringLiteral("AOrderEdit"))->trigger();
    QVERIFY(done.wait(20000));
    // Only the start is compared, as the date after it may vary. An empty title, left if the
    // handler never ran, fails too.
    QVERIFY2(title.startsWith(QStringLiteral("Заказ № 1002 от ")), qPrintable(title));
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(frame));
    QCOMPARE(cut, QStringList());
    QVERIFY(searchVisible);
    QVERIFY(browserShown);
    QCOMPARE(takenId, QStringLiteral("109"));
    QVERIFY2(calculated.toDouble() > 0, qPrintable(calculated));
}

int main(int argc, char *argv[])
{
    // The display and its window manager come first: the application connects to them.
    EmbeddedBrowser::prepareProcess();
    // Declared before the application, so it is destroyed after it and the display outlasts its
    // client.
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        // Qt reads the platform name while the application object is constructed, so both
        // variables must be set by then.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        // Lets the application start without a display, so that init can report a skip instead of
        // the process aborting.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    KShopApplication app(argc, argv);
    // Text is laid out at 96 DPI whatever the display reports, which keeps caption widths
    // comparable between machines.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestOrderEditorScreen t;
    const int result = QTest::qExec(&t, argc, argv);
    // Widgets must be destroyed while the application object still exists, and that goes when main
    // returns.
    delete FOrderManager;
    return result;
}

#include "tst_ordereditorscreen.moc"
