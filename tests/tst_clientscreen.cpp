// The client manager on a real screen: under a window manager (openbox) on a private virtual display (Xvfb),
// with demo clients fetched, a profile field chosen, the service page shown and the smart filter with the
// clients' fields, in Russian, whose captions are the longest. Screenshots go to "screenshots/" in the working
// folder. Without Xvfb and openbox the test skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "orders/clients/TFClientManager.h"
#include "platform/ui/DBGridColumn.h"
#include "shell/windows/ServicePanel.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "platform/db/FbDatabase.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QWindow>

namespace {

VirtualDisplay *display = nullptr;

void screenshot(const QString &name)
{
    testsupport::saveScreen(name, 300);
}

template<class T> T *part(const char *name)
{
    return FClientManager->findChild<T *>(QLatin1String(name));
}

} // namespace

class TestClientScreen : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!display->ok())
            QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
    }
    void clientsWithTheirProfile();
};

void TestClientScreen::clientsWithTheirProfile()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // The clients' service page of the demo site, with login.
    for (const char *sql : {"INSERT INTO inside (id, skey, place, name, url, auth, pos) VALUES (30, 'CLIENT', 2, "
                            "'Клиент на сайте', '{SHOP}/outside/page.php?view=client', 1, 1)",
                            "INSERT INTO inside_right (id, inside_id, group_id, user_id) VALUES (300, 30, 1, NULL)"})
        QVERIFY(server.query(QString::fromUtf8(sql)) != QStringList{QStringLiteral("<query failed>")});
    ProgramFixture f;
    f.withSystemTalk = false;
    f.prepareServerShop(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Clients"),
                        "[ClientManager]\r\nClientFieldList=7\r\n");
    f.main()->showAsStrip();
    QVERIFY(QTest::qWaitFor([] { return DMMain->FIBDatabase->isConnected(); }, 20000));
    f.main()->action(QStringLiteral("AClientManager"))->trigger();
    QVERIFY(FClientManager);
    QSignalSpy loaded(FClientManager, &TFClientManager::loaded);
    QVERIFY(loaded.wait(20000));
    QVERIFY(QTest::qWaitForWindowExposed(FClientManager));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(work.contains(FClientManager->windowHandle()->frameGeometry()));
    screenshot(QStringLiteral("clients-empty"));
    QCOMPARE(testsupport::cutTexts(FClientManager), QStringList());

    // The smart filter with the clients' fields and their profile.
    QStringList fields;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        QTest::qWaitForWindowExposed(d);
        screenshot(QStringLiteral("clients-smart-filter"));
        fields = testsupport::cutTexts(d);
        return int(QDialog::Rejected);
    });
    FClientManager->action(QStringLiteral("AClientRequest"))->trigger();
    QCOMPARE(fields, QStringList());

    TFSmartFilter::instance()->QueryLines = {QStringLiteral("mode=and"),
                                            QStringLiteral("?client:id:from_to=101%2F112")};
    FClientManager->AClientServerRequestExecute();
    QCOMPARE(FClientManager->FDSClient->recordCount(), 12);
    QVERIFY(FClientManager->clientColumn(QStringLiteral("F_CONTENT"))->isVisible());
    FClientManager->FDSClient->setCurrentRow(2);
    FClientManager->FDSClientFieldValue->followMaster();
    FbDataSet *values = FClientManager->FDSClientFieldValue;
    QVERIFY(values->locate(QStringLiteral("FIELD_ID"), {7}));
    QVERIFY(values->edit());
    values->setValue(QStringLiteral("CONTENT"), QStringLiteral("Казань"));
    QVERIFY(values->post());
    QTest::qWait(300);
    screenshot(QStringLiteral("clients-list"));
    QCOMPARE(testsupport::cutTexts(FClientManager), QStringList());

    // The service page of the current client, logged in.
    QSignalSpy shown(FClientManager->servicePanel(), &ServicePanel::pageShown);
    FClientManager->action(QStringLiteral("AService"))->trigger();
    QVERIFY(shown.wait(20000));
    QVERIFY(FClientManager->servicePanel()->lastBody().contains("client_id="));
    screenshot(QStringLiteral("clients-service"));
    QCOMPARE(testsupport::cutTexts(FClientManager), QStringList());
}

int main(int argc, char *argv[])
{
    // The display and its window manager come first: the application connects to them.
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    KShopApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestClientScreen t;
    const int result = QTest::qExec(&t, argc, argv);
    delete FClientManager;
    return result;
}

#include "tst_clientscreen.moc"
