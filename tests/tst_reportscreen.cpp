// The report window, the designer and the preview on a real screen: under a window manager (openbox) on a
// private virtual display (Xvfb), against the stand-in server's demo templates, in Russian, whose captions
// are the longest. Screenshots go to "screenshots/" in the working folder, with the first page of the PDF
// file the preview writes. Without Xvfb and openbox the test skips.

#include "PdfTools.h"
#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "orders/TFOrderManager.h"
#include "orders/TFReport.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

namespace {

VirtualDisplay *display = nullptr;

using testsupport::screenshotFolder;

void screenshot(const QString &name)
{
    testsupport::saveScreen(name, 300);
}

// Every action of the bar has its button on view: nothing folded into the bar's extension.
QStringList foldedActions(QToolBar *bar)
{
    QStringList folded;
    for (QAction *a : bar->actions()) {
        QWidget *button = bar->widgetForAction(a);
        if (!a->isSeparator() && (!button || !button->isVisible()))
            folded << a->objectName();
    }
    return folded;
}

void selectReport(qint64 id)
{
    auto *tree = FReport->findChild<QTreeWidget *>(QStringLiteral("TVReport"));
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id)
            tree->setCurrentItem(*it);
    }
}

} // namespace

class TestReportScreen : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!display->ok())
            QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
    }
    void windowDesignerAndPreview();
};

void TestReportScreen::windowDesignerAndPreview()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    f.prepareServerShop(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Reports"));
    f.main()->showAsStrip();
    QVERIFY(QTest::qWaitFor([] { return DMMain->FIBDatabase->isConnected(); }, 20000));

    f.main()->action(QStringLiteral("AReport"))->trigger();
    QVERIFY(FReport);
    QVERIFY(QTest::qWaitFor([] { return FReport->FDSReport->isActive(); }, 20000));
    QVERIFY(QTest::qWaitForWindowExposed(FReport));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(work.contains(FReport->windowHandle()->frameGeometry()));
    selectReport(2);
    screenshot(QStringLiteral("reports-window"));
    QCOMPARE(testsupport::cutTexts(FReport), QStringList());
    QCOMPARE(foldedActions(FReport->findChild<QToolBar *>(QStringLiteral("TBReport"))), QStringList());
    QVERIFY(FReport->findChild<QWidget *>(QStringLiteral("PReportOptions"))->isVisible());

    // The designer on the order list, its page and its data.
    QStringList designerCut;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        auto *designer = qobject_cast<ReportDesigner *>(d);
        if (!designer || !QTest::qWaitForWindowExposed(designer))
            return 0;
        designer->resize(work.size() * 0.95);
        designer->move(work.topLeft());
        designer->select({2, 0});
        screenshot(QStringLiteral("reports-designer"));
        designerCut << testsupport::cutTexts(designer);
        designer->findChild<QTabWidget *>(QStringLiteral("PCDesigner"))->setCurrentIndex(1);
        designer->refreshFields();
        screenshot(QStringLiteral("reports-designer-data"));
        designerCut << testsupport::cutTexts(designer);
        return int(QDialog::Rejected);
    });
    FReport->action(QStringLiteral("AReportShow"))->trigger();
    QCOMPARE(designerCut, QStringList());
    FReport->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
    QVERIFY(!FReport->isVisible());

    // The order manager's list over six orders, in the preview and in a PDF file.
    f.main()->action(QStringLiteral("AOrderManager"))->trigger();
    QSignalSpy loaded(FOrderManager, &TFOrderManager::loaded);
    QVERIFY(loaded.wait(20000));
    auto *search = FOrderManager->findChild<QLineEdit *>(QStringLiteral("DBESearch"));
    search->setText(QStringLiteral("10"));
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([] { return FOrderManager->FDSOrder->recordCount() == 30; }, 20000));
    auto *grid = FOrderManager->grid(QStringLiteral("DBOrder"));
    for (int row = 0; row < 6; ++row)
        grid->setSelected(FOrderManager->FDSOrder->bookmarkAt(row), true);
    // The order list, chosen in the picker.
    auto *picker = FOrderManager->findChild<DBLookupComboBox *>(QStringLiteral("DBLBReport"));
    picker->setCurrentIndex(picker->indexOfKey(2));
    emit picker->keyValueChanged(picker->currentKey());
    QVERIFY(FOrderManager->action(QStringLiteral("AReportStart"))->isEnabled());
    screenshot(QStringLiteral("reports-order-manager"));
    const QString pdf = screenshotFolder() + QStringLiteral("reports-list.pdf");
    const QString printed = screenshotFolder() + QStringLiteral("reports-printed.pdf");
    QFile::remove(printed);
    QStringList previewCut;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        auto *preview = qobject_cast<ReportPreview *>(d);
        if (!preview || !QTest::qWaitForWindowExposed(preview))
            return 0;
        preview->resize(work.size() * 0.95);
        preview->move(work.topLeft());
        screenshot(QStringLiteral("reports-preview"));
        previewCut << testsupport::cutTexts(preview);
        previewCut << foldedActions(preview->findChild<QToolBar *>(QStringLiteral("TBPreview")));
        preview->exportTo(pdf);
        // Printed through the print dialog into a file, as a desk without a printer does.
        ModalLayer::pushDialogAnswer([&](QDialog *dialog) {
            auto *print = qobject_cast<QPrintDialog *>(dialog);
            if (!print || !QTest::qWaitForWindowExposed(print))
                return 0;
            screenshot(QStringLiteral("reports-print-dialog"));
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(printed);
            return int(QDialog::Accepted);
        });
        preview->APreviewPrintExecute();
        return int(QDialog::Accepted);
    });
    FOrderManager->action(QStringLiteral("AReportStart"))->trigger();
    QCOMPARE(previewCut, QStringList());
    const QImage page = pdftools::page(pdf, 1, 80);
    QVERIFY(!page.isNull());
    page.save(screenshotFolder() + QStringLiteral("reports-list-page1.png"));
    QVERIFY(pdftools::text(printed).contains(QStringLiteral("Всего:")));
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
    TestReportScreen t;
    const int result = QTest::qExec(&t, argc, argv);
    delete FReport;
    delete FOrderManager;
    return result;
}

#include "tst_reportscreen.moc"
