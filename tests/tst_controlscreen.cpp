// The control store on a real screen: under a window manager (openbox) on a private virtual display (Xvfb),
// in Russian, with a topic fetched, the filter box and the service page shown at the bottom and at the right.
// Screenshots go to "screenshots/" in the working folder; no text may be cut. Without Xvfb and openbox it
// skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/ModalLayer.h"
#include "prices/control/TFControlStore.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "shell/windows/ServicePanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Points to a local object of main, which sets it before the tests run and keeps it alive until
// they end.
VirtualDisplay *display = nullptr;

void screenshot(const QString &name)
{
    testsupport::saveScreen(name);
}

} // namespace

class TestControlScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void windowAsPainted();
};

void TestControlScreen::init()
{
    // A skip in init skips the test function that would follow, so windowAsPainted never runs
    // without a display.
    if (!display->ok())
        QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
}

void TestControlScreen::windowAsPainted()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const QString shop = f.shopFolder(QStringLiteral("Placement"));
    // The list and the current shop are written before createWindows, so the program finds its
    // shop when it starts.
    f.writeFile(QStringLiteral("ShopList.ini"), ("Placement=" + shop + "\r\n").toUtf8());
    f.writeFile(QStringLiteral("KShop.ini"), ("[DBShop]\r\nCurrentDBShop=" + shop + "\r\n").toUtf8());
    f.writeFile(
        QStringLiteral("Placement/Shop.ini"),
        ("[Connect]\r\nURL=" + server.baseUrl() + "\r\nLogin=" + ShopServer::cyrillicLogin() + "\r\n").toUtf8());
    f.withSystemTalk = false;
    f.createWindows();
    // Shop.ini has a login but no password. The answer is queued before the strip is shown,
    // because a modal dialog would otherwise hold up the test with nobody to fill it in.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EPassword"))->setText(ShopServer::cyrillicPassword());
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    f.main()->showAsStrip();
    QVERIFY(QTest::qWaitFor([] { return DMMain->FIBDatabase->isConnected(); }, 20000));
    f.main()->action(QStringLiteral("AControlStore"))->trigger();
    // The window exists only after the trigger, so the spy cannot be made earlier.
    QSignalSpy loaded(FControlStore, &TFControlStore::firstLoadDone);
    QVERIFY(loaded.wait(30000));
    auto *tree = FControlStore->findChild<QTreeWidget *>(QStringLiteral("TVTopic"));
    tree->expandAll();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == 3)
            tree->setCurrentItem(*it);
    }
    FControlStore->findChild<QAction *>(QStringLiteral("AStoreRefresh"))->trigger();
    QCOMPARE(FControlStore->FDSStore->recordCount(), 9);
    FControlStore->activateWindow();
    // Leaves the window manager and the window half a second to paint before the picture is taken.
    QTest::qWait(500);
    screenshot(QStringLiteral("control-store"));
    QStringList cut = testsupport::cutTexts(FControlStore);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

    FControlStore->findChild<QAction *>(QStringLiteral("ALocalFilter"))->trigger();
    // Made before the trigger, so a page that arrives quickly is not missed.
    QSignalSpy shown(FControlStore->servicePanel(), &ServicePanel::pageShown);
    FControlStore->findChild<QAction *>(QStringLiteral("AServiceGoods"))->trigger();
    QVERIFY(shown.wait(20000));
    QTest::qWait(500);
    screenshot(QStringLiteral("control-store-filter-service"));
    FControlStore->findChild<QAbstractButton *>(QStringLiteral("SBRotate"))->click();
    QTest::qWait(500);
    screenshot(QStringLiteral("control-store-service-right"));
    cut = testsupport::cutTexts(FControlStore);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    QVERIFY(FControlStore->close());
    // The window goes while the program of the fixture still stands, and the global is cleared so
    // that nothing reaches a deleted window.
    delete FControlStore;
    FControlStore = nullptr;
}

int main(int argc, char *argv[])
{
    // Declared before the application, so it is destroyed after it: the application's connection
    // closes while the display still runs.
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        // The platform and the display are read when the application object is made, so both must
        // be set before it. This is why the test has its own main.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        // The application can start without any display, which lets init report a skip instead of
        // the program ending with an error.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    KShopApplication app(argc, argv);
    // A fixed 96 dpi keeps font sizes, and with them the check for cut texts, independent of the
    // screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestControlScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_controlscreen.moc"
