// The order manager on a real screen: under a window manager (openbox) on a private virtual display (Xvfb),
// with the demo orders fetched and the display choices made, in Russian, whose captions are the longest.
// Screenshots go to "screenshots/" in the working folder. Without Xvfb and openbox the test skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "catalogue/filters/FilterEditors.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/filters/TFrameLocalFilter.h"
#include "orders/TFOrderManager.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFSmartFilter.h"
#include "ui_TFrameLocalFilter.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "platform/db/FbDatabase.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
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
    return FOrderManager->findChild<T *>(QLatin1String(name));
}

void pick(const char *picker, int key)
{
    auto *combo = part<DBLookupComboBox>(picker);
    const int index = combo->indexOfKey(key);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

class TestOrderScreen : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!display->ok())
            QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
    }
    void listWithItsChoices();
};

void TestOrderScreen::listWithItsChoices()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    // The shop on the server, its strip shown as the program shows it (its first show opens the shop).
    f.prepareServerShop(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Orders"));
    f.main()->showAsStrip();
    QVERIFY(QTest::qWaitFor([] { return DMMain->FIBDatabase->isConnected(); }, 20000));
    f.main()->action(QStringLiteral("AOrderManager"))->trigger();
    QVERIFY(FOrderManager);
    QSignalSpy loaded(FOrderManager, &TFOrderManager::loaded);
    QVERIFY(loaded.wait(20000));
    QVERIFY(QTest::qWaitForWindowExposed(FOrderManager));
    // The window fits the work area under the strip.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(work.contains(FOrderManager->windowHandle()->frameGeometry()));
    screenshot(QStringLiteral("orders-empty"));
    QCOMPARE(testsupport::cutTexts(FOrderManager), QStringList());

    auto *edit = part<QLineEdit>("DBESearch");
    edit->setText(QStringLiteral("10"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(FOrderManager->FDSOrder->recordCount(), 30);
    pick("DBLBClientFieldList", 2);
    pick("DBLBClientFieldPlusList", 4);
    pick("DBLBOptionList", 1);
    pick("DBLBOptionPlusList", 2);
    FOrderManager->FDSOrder->setCurrentRow(3);
    QTest::qWait(300);
    screenshot(QStringLiteral("orders-choices"));
    QCOMPARE(testsupport::cutTexts(FOrderManager), QStringList());
    // The buyer's group names the buyer of the version shown.
    QVERIFY(part<QGroupBox>("GBClient")->title().startsWith(QStringLiteral("Покупатель № 1")));

    part<QCheckBox>("DBCBStoreName")->click();
    screenshot(QStringLiteral("orders-goods"));
    part<DBLookupComboBox>("DBLBOptionList")->showPopup();
    screenshot(QStringLiteral("orders-option-picker"));
    part<DBLookupComboBox>("DBLBOptionList")->hidePopup();

    // The local filter beside the list, with the goods lines' fields; a buyer's city as its condition.
    pick("DBLBClientFieldList", 7);
    FOrderManager->action(QStringLiteral("ALocalFilter"))->trigger();
    TFrameLocalFilter *frame = FOrderManager->localFilter();
    QVERIFY(frame->isVisible());
    int city = -1;
    for (int i = 0; i < frame->Packs.size(); ++i) {
        if (frame->Packs.at(i).TableName == QLatin1String("C_F"))
            city = i;
    }
    QVERIFY(city > 0);
    frame->Packs[city].StrCond.StrVal = QStringLiteral("Казань");
    frame->editors()->setTicked(city, true);
    frame->form()->CLBFields->setCurrentRow(city);
    frame->CLBFieldsClick();
    frame->AAcceptFilterExecute();
    QVERIFY(FOrderManager->FDSOrder->recordCount() > 0 && FOrderManager->FDSOrder->recordCount() < 30);
    screenshot(QStringLiteral("orders-filter"));
    QCOMPARE(testsupport::cutTexts(FOrderManager), QStringList());

    // The service page of two selected orders, at the right and then under the rows.
    part<QCheckBox>("DBCBStoreName")->click();
    FOrderManager->action(QStringLiteral("AService"))->trigger();
    QCOMPARE(part<QComboBox>("DBLBService")->currentText(), QStringLiteral("Заказ на сайте"));
    DBGrid *grid = part<DBGrid>("DBOrder");
    FbDataSet *orders = FOrderManager->FDSOrder;
    grid->setSelected(orders->bookmarkAt(0), true);
    grid->setSelected(orders->bookmarkAt(1), true);
    QSignalSpy shown(FOrderManager->servicePanel(), &ServicePanel::pageShown);
    orders->setCurrentRow(1);
    QVERIFY(shown.wait(20000));
    QVERIFY(FOrderManager->servicePanel()->lastBody().contains("&order_set="));
    screenshot(QStringLiteral("orders-service"));
    QCOMPARE(testsupport::cutTexts(FOrderManager), QStringList());
    part<QAbstractButton>("SBRotate")->click();
    screenshot(QStringLiteral("orders-service-bottom"));
    QCOMPARE(testsupport::cutTexts(FOrderManager), QStringList());

    // The smart filter with the orders' fields, on an option's values.
    QStringList cut;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        auto *f = static_cast<TFSmartFilter *>(d);
        (void)QTest::qWaitForWindowExposed(d);
        for (int i = 0; i < f->Packs.size(); ++i) {
            if (f->Packs.at(i).TableName == QLatin1String("order_option_set")) {
                f->form()->CLBFields->setCurrentRow(i);
                f->CLBFieldsClick();
                break;
            }
        }
        screenshot(QStringLiteral("orders-smart-filter"));
        cut = testsupport::cutTexts(d);
        d->reject();
        return int(QDialog::Rejected);
    });
    FOrderManager->action(QStringLiteral("AOrderRequest"))->trigger();
    QCOMPARE(cut, QStringList());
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
    TestOrderScreen t;
    const int result = QTest::qExec(&t, argc, argv);
    delete FOrderManager;
    return result;
}

#include "tst_orderscreen.moc"
