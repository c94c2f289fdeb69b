// The scripts window's SQL consoles, site search and statistics on a real screen: a private virtual display
// (Xvfb) with a window manager (openbox), the program on the stand-in server's demo site, in Russian. Each page
// is photographed into "screenshots/" in the working folder after a user's steps and must show its texts
// whole. Without Xvfb and openbox the test skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/ValueListEditor.h"
#include "platform/ui/ModalLayer.h"
#include "scripts/TFScripts.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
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

// Points at the VirtualDisplay that main holds as a local, so it is valid while QTest::qExec runs.
// main sets it before the test object exists, and initTestCase reads it without a null check.
VirtualDisplay *display = nullptr;

void screenshot(const QString &name)
{
    testsupport::saveScreen(name, 300);
}

} // namespace

// initTestCase brings up the server, the program and the scripts window once; the single test then
// walks four pages of that window, and cleanupTestCase takes everything down. Cut texts are
// gathered in m_cut on the way and judged after the last page, so one failing run names them for
// all four pages and leaves all four photographs.
class TestScriptConsolesScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void consolesSearchAndStatistics();

private:
    // Finds a widget of the scripts window by type and object name. findChild gives null when
    // nothing matches, so the names passed here have to follow the object names of the form.
    template<typename T>
    T *child(const char *name) const
    {
        return FScripts->findChild<T *>(QLatin1String(name));
    }
    void look(const char *page, const QString &name);

    // Declared before m_program and so destroyed after it: the program must not outlive the server
    // it is connected to. cleanupTestCase resets the two in the same order.
    std::unique_ptr<ShopServer> m_server;
    std::unique_ptr<ProgramFixture> m_program;
    QStringList m_cut;
};

void TestScriptConsolesScreen::initTestCase()
{
    // A skip here keeps the test function from running at all. It comes before the server and the
    // program are started, since on the offscreen platform there would be nothing to photograph.
    if (!display->ok())
        QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
    m_server = std::make_unique<ShopServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_program = std::make_unique<ProgramFixture>();
    m_program->withSystemTalk = false;
    QVERIFY(m_program->startOnServer(*m_server, ShopServer::demoLogin(), ShopServer::demoPassword(),
                                     QStringLiteral("Consoles")));
    ModalLayer::setAnswering(true);
    FMain->action(QStringLiteral("AScripts"))->trigger();
    QVERIFY(FScripts);
    // The spy sees only signals emitted after it is connected, and wait() succeeds only for one
    // that arrives while it waits. The check therefore relies on the tree still being loaded when
    // the action's trigger returns.
    QSignalSpy loaded(FScripts, &TFScripts::treeLoaded);
    QVERIFY(loaded.wait(15000));
    // A fixed size, because whether a text fits depends on the width the window gives it.
    FScripts->resize(1060, 700);
    QVERIFY(exposed(FScripts));
}

void TestScriptConsolesScreen::cleanupTestCase()
{
    // FScripts is null when initTestCase skipped or failed before the window opened, hence the
    // check. The pointer is cleared after the delete so that nothing later in the shutdown meets a
    // dangling window.
    if (FScripts)
        FScripts->closeWithoutQuestion();
    delete FScripts;
    FScripts = nullptr;
    m_program.reset();
    m_server.reset();
}

void TestScriptConsolesScreen::look(const char *page, const QString &name)
{
    auto *pages = child<QTabWidget>("PCMain");
    screenshot(QStringLiteral("scripts-") + name);
    // With a null page the current tab is examined instead. Each cut text is kept under the name
    // of its photograph, as in "statistics: ...", so a failure shows which picture to open.
    for (const QString &cut : testsupport::cutTexts(page ? child<QWidget>(page) : pages->currentWidget()))
        m_cut << name + QStringLiteral(": ") + cut;
}

void TestScriptConsolesScreen::consolesSearchAndStatistics()
{
    auto *pages = child<QTabWidget>("PCMain");
    pages->setCurrentWidget(child<QWidget>("TSSQL"));
    auto *tables = child<QTreeWidget>("TVTables");
    // The table list is filled some time after the page is shown. The macro keeps the event loop
    // running and asks again until more than 5 tables are there or 15 seconds have passed.
    QTRY_VERIFY_WITH_TIMEOUT(tables->topLevelItemCount() > 5, 15000);
    for (int i = 0; i < tables->topLevelItemCount(); ++i) {
        if (tables->topLevelItem(i)->text(0) == QLatin1String("ks_store")) {
            tables->setCurrentItem(tables->topLevelItem(i));
            tables->expandItem(tables->topLevelItem(i));
        }
    }
    QVERIFY(FScripts->tableHelpBrowser());
    QVERIFY(WaitBrowserReady(FScripts->tableHelpBrowser(), 20000));
    // The variable is given as a name=value line with its dollar sign, so the query below asks for
    // topics with id >= 2. The check needs just one row back, not particular ones.
    child<ValueListEditor>("VLEVars")->setStrings({QStringLiteral("$min=2")});
    child<SyntaxEditor>("SMSQLQuery")->setText(QStringLiteral("SELECT id, name FROM ks_topic WHERE id >= $min"));
    child<QPushButton>("BSQLRun")->click();
    QVERIFY(FScripts->FCDSQuery->recordCount() > 0);
    look("TSSQL", QStringLiteral("server-console"));

    pages->setCurrentWidget(child<QWidget>("TSLocalSQL"));
    child<SyntaxEditor>("SMLocalSQL")->setText(QStringLiteral("SELECT ID, NAME, PATH FROM SCRIPTS WHERE ID > :ID"));
    // The local console marks its variables with a colon instead of a dollar sign; with 3 for :ID
    // the query asks for rows with an ID above 3.
    child<ValueListEditor>("VLELocalVars")->setStrings({QStringLiteral(":ID=3")});
    child<QPushButton>("BLocalSQLRun")->click();
    QVERIFY(FScripts->FDSLocalTable->recordCount() > 0);
    look("TSLocalSQL", QStringLiteral("local-console"));

    pages->setCurrentWidget(child<QWidget>("TSScripts"));
    // Triggering a checkable action toggles it, so it is triggered only while unchecked; a trigger
    // on a checked one would switch the content search off.
    for (QAction *a : FScripts->findChildren<QAction *>())
        if (a->objectName() == QLatin1String("AContentSearch") && !a->isChecked())
            a->trigger();
    child<QLineEdit>("EScriptsSearch")->setText(QStringLiteral("KORVAN"));
    child<QPushButton>("BScriptsSearch")->click();
    QVERIFY(FScripts->FDSScriptsSearch->recordCount() > 0);
    look("TSScripts", QStringLiteral("search"));

    pages->setCurrentWidget(child<QWidget>("TSStatistic"));
    // The figures arrive later than the page, so the test waits until the list holds exactly 7
    // rows before it takes the photograph.
    QTRY_VERIFY_WITH_TIMEOUT(child<ValueListEditor>("VLEStat")->rows() == 7, 15000);
    look("TSStatistic", QStringLiteral("statistics"));
    QVERIFY2(m_cut.isEmpty(), qPrintable(m_cut.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    // Created before the application object, because Qt picks its platform plugin and display from
    // the environment while that object is constructed. As the first local it is also destroyed
    // last, after the application has let go of the display.
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        // Without a display the xcb plugin would end the process at start. The offscreen one lets
        // the application come up so that initTestCase can report the skip with its reason.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    // Makes font sizes come out the same whatever resolution the virtual display reports, so that
    // texts do not fit on one machine and get cut on another.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestScriptConsolesScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_scriptconsolesscreen.moc"
