// The user frame on a real screen: under a window manager (openbox) on a private virtual display (Xvfb), in
// Russian, checked out as the manager: the goods page with every page of the fast view (under the grid and at
// the right), the info page, and the layout kept from one opening to the next. Screenshots go to
// "screenshots/" in the working folder; no text may be cut. Without Xvfb and openbox it skips.

#include "TestSupport.h"
#include "UserFrameFixture.h"
#include "VirtualDisplay.h"

#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/TFUserFrameFastView.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFUserFrame.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>

using namespace frametest;

namespace {

VirtualDisplay *display = nullptr;

void expectWhole(QWidget *window)
{
    const QStringList cut = testsupport::cutTexts(window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

} // namespace

class TestUserFrameScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void pagesAsPainted();
};

void TestUserFrameScreen::init()
{
    if (!display->ok())
        QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
    ModalLayer::setAnswering(true);
}

void TestUserFrameScreen::pagesAsPainted()
{
    Started s("FrameScreen", ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    Ui::TFUserFrame *ui = FUserFrame->form();
    FUserFrame->showMaximized();
    FUserFrame->activateWindow();
    chooseMode(2);
    FUserFrame->FDSStore->setCurrentRow(0);
    ui->DBStore->view()->setFocus();
    testsupport::saveScreen(QStringLiteral("userframe-goods"), 500);
    expectWhole(FUserFrame);

    UserFrameFastView *fast = FUserFrame->fastView();
    ui->PCFastView->setCurrentWidget(ui->TSDescrView);
    QVERIFY(QTest::qWaitFor([fast] { return fast->descriptionBrowser() && fast->descriptionBrowser()->isVisible(); }, 10000));
    testsupport::saveScreen(QStringLiteral("userframe-description"), 300);
    ui->PCFastView->setCurrentWidget(ui->TSStoreSet);
    testsupport::saveScreen(QStringLiteral("userframe-sets"), 300);
    expectWhole(FUserFrame);

    QSignalSpy shown(fast->service(), &ServicePanel::pageShown);
    ui->PCFastView->setCurrentWidget(ui->TSServiceGoods);
    QVERIFY(shown.wait(20000));
    testsupport::saveScreen(QStringLiteral("userframe-service"), 500);
    expectWhole(FUserFrame);
    ui->SBRotate->click();
    QCOMPARE(ui->SFastView->orientation(), Qt::Horizontal);
    // The window manager takes a moment to lay the turned panel out.
    testsupport::saveScreen(QStringLiteral("userframe-service-right"), 1500);
    expectWhole(FUserFrame);

    ui->PCMain->setCurrentWidget(ui->TSInfo);
    ui->TVInfo->expandAll();
    testsupport::saveScreen(QStringLiteral("userframe-info"), 300);
    expectWhole(FUserFrame);

    // The layout comes back at the next opening: the panel at the right, the tree as wide as it was.
    ui->PCMain->setCurrentWidget(ui->TSTopicStore);
    ui->SPMain->setSizes({330, 0, 0, ui->SPMain->width() - 330});
    const int tree = ui->SPMain->sizes().value(0);
    // Timeout keeps the check-out: the next opening resumes it.
    ui->BTimeOut->click();
    QVERIFY(QTest::qWaitFor([] { return !FUserFrame->isVisible(); }, 5000));
    delete FUserFrame;
    FUserFrame = nullptr;
    QVERIFY(showFrame());
    FUserFrame->showMaximized();
    QTest::qWait(300);
    ui = FUserFrame->form();
    QCOMPARE(ui->SFastView->orientation(), Qt::Horizontal);
    QVERIFY2(qAbs(ui->SPMain->sizes().value(0) - tree) <= 2,
             qPrintable(QStringLiteral("%1 against %2").arg(ui->SPMain->sizes().value(0)).arg(tree)));
    ui->BTimeOut->click();
    delete FUserFrame;
    FUserFrame = nullptr;
}

int main(int argc, char *argv[])
{
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestUserFrameScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_userframescreen.moc"
