// The order options and client rules windows with their dialogs on a real screen: under a window manager
// (openbox) on a private virtual display (Xvfb), on the demo shop, in Russian, whose captions are the
// longest. Screenshots go to "screenshots/" in the working folder. Without Xvfb and openbox the test skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "orders/clientrules/TFClientRules.h"
#include "orders/options/TFOrderOption.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

namespace {

// Set in main() before the tests run and read by init(). It points to a local of main(), which
// outlives the test run.
VirtualDisplay *display = nullptr;

void screenshot(const QString &name)
{
    testsupport::saveScreen(name, 300);
}

// The texts of a window that do not fit, and the tool bar actions it folds away out of sight.
QStringList faults(QWidget *window)
{
    QStringList out = testsupport::cutTexts(window);
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        // The buttons of a hidden bar are invisible too, and would each be reported as folded
        // away.
        if (!bar->isVisible())
            continue;
        for (QAction *a : bar->actions()) {
            QWidget *button = bar->widgetForAction(a);
            // A tool bar that is too narrow hides the button and leaves the action itself visible,
            // so the two disagreeing is the sign of folding.
            if (a->isVisible() && (!button || !button->isVisible()))
                out << bar->objectName() + QStringLiteral(": ") + a->text() + QStringLiteral(" folded away");
        }
    }
    return out;
}

// A dialog shown from the window: its screenshot and what does not fit in it, then its cancel.
std::function<int(QDialog *)> lookAt(const QString &name, QStringList &found)
{
    // The name is copied but the list is held by reference, so it must still exist when the dialog
    // is answered; the test keeps it for its whole length.
    return [name, &found](QDialog *d) {
        // Without this wait the screenshot could be taken before the dialog is on the screen.
        QTest::qWaitForWindowExposed(d);
        screenshot(name);
        found << faults(d);
        return int(QDialog::Rejected);
    };
}

// An id alone does not settle the node, as a parent and a child may share one; child tells whether
// the node must have a parent. The first match becomes current, and without a match the selection
// stays as it was.
void selectNode(QTreeWidget *tree, qint64 id, bool child)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id && ((*it)->parent() != nullptr) == child) {
            tree->setCurrentItem(*it);
            return;
        }
    }
}

} // namespace

class TestOptionsScreen : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // QTest calls init() before each test function, and a skip here keeps the function itself
        // from running.
        if (!display->ok())
            QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
    }
    void windowsAndDialogs();
};

void TestOptionsScreen::windowsAndDialogs()
{
    // Declared before the fixture, so it is destroyed after it and the program never outlives its
    // server.
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    f.prepareServerShop(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Options"));
    f.main()->showAsStrip();
    QVERIFY(QTest::qWaitFor([] { return DMMain->FIBDatabase->isConnected(); }, 20000));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QStringList found;

    f.main()->action(QStringLiteral("AOrderOption"))->trigger();
    // The window pointer may still be null after the trigger, so the wait tests it before asking
    // for checkedOut().
    QVERIFY(QTest::qWaitFor([] { return FOrderOption && FOrderOption->checkedOut(); }, 20000));
    QWidget *options = FOrderOption;
    QVERIFY(QTest::qWaitForWindowExposed(options));
    // The frame geometry includes the title bar and borders the window manager adds, so it is read
    // after the window is exposed. A window whose contents fit the work area can still fail here
    // by its frame.
    QVERIFY(work.contains(options->windowHandle()->frameGeometry()));
    auto *pages = options->findChild<QTabWidget *>(QStringLiteral("PCMain"));
    screenshot(QStringLiteral("options-goods"));
    found << faults(options);
    pages->setCurrentIndex(1);
    QVERIFY(FOrderOption->FDSOption->locate(QStringLiteral("ID"), {2}));
    screenshot(QStringLiteral("options-order"));
    found << faults(options);
    // Queued before the trigger, so that the answer is ready when the dialog opens.
    ModalLayer::pushDialogAnswer(lookAt(QStringLiteral("options-option-dialog"), found));
    FOrderOption->action(QStringLiteral("AOptionEdit"))->trigger();
    QVERIFY(FOrderOption->FDSOptionValue->locate(QStringLiteral("ID"), {7}));
    ModalLayer::pushDialogAnswer(lookAt(QStringLiteral("options-value-dialog"), found));
    FOrderOption->action(QStringLiteral("AOptValueEdit"))->trigger();
    pages->setCurrentIndex(2);
    // Option 2 and value 7 are the rows edited on the previous page; in this tree the option is a
    // top-level node and the value a child.
    selectNode(options->findChild<QTreeWidget *>(QStringLiteral("TVOrder")), 2, false);
    screenshot(QStringLiteral("options-rights-option"));
    found << faults(options);
    selectNode(options->findChild<QTreeWidget *>(QStringLiteral("TVOrder")), 7, true);
    screenshot(QStringLiteral("options-rights-value"));
    found << faults(options);
    options->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
    QVERIFY(!options->isVisible());

    f.main()->action(QStringLiteral("AClientRules"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FClientRules && FClientRules->checkedOut(); }, 20000));
    QWidget *rules = FClientRules;
    QVERIFY(QTest::qWaitForWindowExposed(rules));
    QVERIFY(work.contains(rules->windowHandle()->frameGeometry()));
    selectNode(rules->findChild<QTreeWidget *>(QStringLiteral("TVField")), 7, true);
    screenshot(QStringLiteral("rules-fields"));
    found << faults(rules);
    ModalLayer::pushDialogAnswer(lookAt(QStringLiteral("rules-field-dialog"), found));
    FClientRules->action(QStringLiteral("AFieldEdit"))->trigger();
    pages = rules->findChild<QTabWidget *>(QStringLiteral("PCMain"));
    pages->setCurrentIndex(1);
    screenshot(QStringLiteral("rules-groups"));
    found << faults(rules);
    pages->setCurrentIndex(2);
    screenshot(QStringLiteral("rules-rules"));
    found << faults(rules);
    rules->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
    // Checked once at the end, so that one run takes the whole set of screenshots and a failure
    // lists the faults of both windows together, one to a line.
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char(10))));
}

int main(int argc, char *argv[])
{
    // The display and its window manager come first: the application connects to them.
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        // Qt picks its platform plugin and connects to the display while the application object is
        // constructed, so both variables must be set before that.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        // Without a display the application can still start on this platform, which lets init()
        // report a skip instead of the program failing at startup.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Constructed after the display and therefore destroyed before it, so the connection is closed
    // while the display still exists.
    KShopApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestOptionsScreen t;
    const int result = QTest::qExec(&t, argc, argv);
    // Widgets must be gone before the application object is, so the windows are deleted here and
    // not left to static cleanup. Deleting a null pointer does nothing.
    delete FOrderOption;
    delete FClientRules;
    return result;
}

#include "tst_optionsscreen.moc"
