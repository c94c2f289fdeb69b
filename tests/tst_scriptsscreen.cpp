// The scripts window, its name dialogs and its preview on a real screen: a private virtual display (Xvfb)
// with a window manager (openbox), the program on the stand-in server's demo site, in Russian. Every page and
// dialog is photographed into "screenshots/" in the working folder and must show its texts whole. Without
// Xvfb and openbox the test skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/ModalLayer.h"
#include "scripts/TFScripts.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <memory>

namespace {

using testsupport::exposed;

// Points at an object on main's stack, set before the tests run; initTestCase reads it to decide
// whether to skip.
VirtualDisplay *display = nullptr;

void screenshot(const QString &name)
{
    testsupport::saveScreen(name, 300);
}

} // namespace

class TestScriptsScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowAndDialogsShowTheirTextsWhole();
    void previewAndHelpShowTheirPages();

private:
    // Makes the nth tree item with this path current, counting from 0, because several rows may
    // share one path; false when there is no such item.
    bool select(const QString &path, int nth = 0);
    // Runs the action whose dialog then shows: photographed, its texts checked, cancelled.
    void photographDialog(const char *action, const QString &name);

    std::unique_ptr<ShopServer> m_server;
    std::unique_ptr<ProgramFixture> m_program;
    // Cut texts gathered from the window and its dialogs and checked once at the end, so one
    // failure lists them all and the later screenshots are still taken.
    QStringList m_cut;
};

void TestScriptsScreen::initTestCase()
{
    if (!display->ok())
        QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
    m_server = std::make_unique<ShopServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_program = std::make_unique<ProgramFixture>();
    m_program->withSystemTalk = false;
    QVERIFY(m_program->startOnServer(*m_server, ShopServer::demoLogin(), ShopServer::demoPassword(),
                                     QStringLiteral("Scripts")));
    ModalLayer::setAnswering(true);
    FMain->action(QStringLiteral("AScripts"))->trigger();
    QVERIFY(FScripts);
    // The spy is set up after the trigger, so the tree has to finish loading from the event loop,
    // not inside the action itself.
    QSignalSpy loaded(FScripts, &TFScripts::treeLoaded);
    QVERIFY(loaded.wait(15000));
    FScripts->resize(1060, 700);
    QVERIFY(exposed(FScripts));
}

void TestScriptsScreen::cleanupTestCase()
{
    // The window may never have been made, as when the run was skipped. Teardown then goes
    // backwards: window, program, and last the server the program was started on.
    if (FScripts)
        FScripts->closeWithoutQuestion();
    delete FScripts;
    FScripts = nullptr;
    m_program.reset();
    m_server.reset();
}

// Asks the database for the ids stored under the path and looks for the chosen id in the tree, so
// items sharing a path are told apart by their ABSINDEX order.
bool TestScriptsScreen::select(const QString &path, int nth)
{
    FbQuery &q = *DMMain->QSelect;
    q.setSql(QStringLiteral("SELECT ID FROM SCRIPTS WHERE PATH = :PATH ORDER BY ABSINDEX"));
    q.setParam(QStringLiteral("PATH"), path);
    QList<qint64> ids;
    if (q.exec())
        for (; !q.eof(); q.next())
            ids << q.value(0).toLongLong();
    q.close();
    // A failed query or too few rows leaves nth outside the list; the loop then never starts and
    // ids[nth] is not read.
    for (QTreeWidgetItemIterator it(FScripts->tree()); *it && nth < ids.size(); ++it) {
        if (TreeNodeId(*it) == ids[nth]) {
            FScripts->tree()->setCurrentItem(*it);
            FScripts->tree()->scrollToItem(*it);
            return true;
        }
    }
    return false;
}

void TestScriptsScreen::photographDialog(const char *action, const QString &name)
{
    bool shown = false;
    // Queued before the trigger because the dialog is answered while trigger() is still running.
    // That also keeps the captured locals alive for the lambda, and shown is checked right after.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        shown = exposed(d);
        screenshot(QStringLiteral("scripts-dialog-") + name);
        for (const QString &cut : testsupport::cutTexts(d))
            m_cut << d->objectName() + QStringLiteral(": ") + cut;
        return int(QDialog::Rejected);
    });
    QAction *a = FScripts->findChild<QAction *>(QLatin1String(action));
    QVERIFY(a && a->isEnabled());
    a->trigger();
    QVERIFY2(shown, action);
}

void TestScriptsScreen::windowAndDialogsShowTheirTextsWhole()
{
    QVERIFY(select(QStringLiteral("/modules/news.php")));
    screenshot(QStringLiteral("scripts-module"));
    m_cut << testsupport::cutTexts(FScripts);
    QVERIFY(select(QStringLiteral("/templates/default/index/index.htm")));
    screenshot(QStringLiteral("scripts-page"));
    m_cut << testsupport::cutTexts(FScripts);

    // Opened with the page selected above still current; the later dialogs select their own nodes
    // first.
    photographDialog("AItemTemplAdd", QStringLiteral("template"));
    QVERIFY(select(QStringLiteral("/templates/blue")));
    photographDialog("AItemFileAdd", QStringLiteral("file"));
    photographDialog("AItemPHPAdd", QStringLiteral("php"));
    // The second row stored under this path, in ABSINDEX order; with just one such row select
    // returns false and the test stops here.
    QVERIFY(select(QStringLiteral("/templates/blue"), 1));
    photographDialog("AItemHTMLAdd", QStringLiteral("html"));
    QVERIFY(select(QStringLiteral("/images")));
    photographDialog("AItemImageDirAdd", QStringLiteral("image"));
    QVERIFY2(m_cut.isEmpty(), qPrintable(m_cut.join(QLatin1Char('\n'))));
}

void TestScriptsScreen::previewAndHelpShowTheirPages()
{
    auto *pages = FScripts->findChild<QTabWidget *>(QStringLiteral("PCMain"));
    pages->setCurrentIndex(0);
    QAction *preview = FScripts->findChild<QAction *>(QStringLiteral("ASaveAndPreview"));
    preview->trigger();
    QVERIFY(FScripts->previewBrowser());
    QVERIFY(WaitBrowserReady(FScripts->previewBrowser(), 20000));
    screenshot(QStringLiteral("scripts-preview"));
    // Read before the tab changes, since currentWidget() would then be another page.
    QStringList cut = testsupport::cutTexts(pages->currentWidget());
    pages->setCurrentWidget(FScripts->findChild<QWidget *>(QStringLiteral("TSHelp")));
    QVERIFY(FScripts->helpBrowser());
    QVERIFY(WaitBrowserReady(FScripts->helpBrowser(), 20000));
    // The ending of the address shows that the help page of the Russian interface was loaded.
    QVERIFY(FScripts->helpBrowser()->url().toString().endsWith(QStringLiteral("Russian/Help/ScriptsHelp.htm")));
    screenshot(QStringLiteral("scripts-help"));
    cut << testsupport::cutTexts(pages);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// Written out instead of using a QTest main macro, because the display and the environment must be
// ready before the application object: Qt picks its platform plugin while constructing it.
int main(int argc, char *argv[])
{
    // Declared first so that it is destroyed last, after the application has let go of the
    // display.
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        // Lets the application start without a display, so that initTestCase can report the skip.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    // Fixes the font resolution, so whether a text fits does not depend on the DPI the display
    // reports.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestScriptsScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_scriptsscreen.moc"
