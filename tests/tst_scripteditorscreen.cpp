// The script editor's services on a real screen: a private virtual display (Xvfb) with a window manager
// (openbox), the program on the stand-in server's demo site, in Russian. The module panel with its includes
// and tables, the search panel, a completion list, the replace question and the help window with an imported
// help page are photographed into "screenshots/" and must show their texts whole. Without Xvfb and openbox
// the test skips.

#include "ScriptsProgram.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "platform/browser/EmbeddedBrowser.h"
#include "platform/editor/CompletionPopup.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/ModalLayer.h"
#include "scripts/TFScripts.h"
#include "scripts/doc/TFScriptsDoc.h"
#include "shell/KShopApplication.h"
#include "shell/TextRoutines.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

using testsupport::exposed;

// Filled in by main with the address of its own local before the test object is made; nothing in
// the tests owns or deletes it.
VirtualDisplay *display = nullptr;

void screenshot(const QString &name)
{
    testsupport::saveScreen(name, 300);
}

} // namespace

// Both tests work in the one window that initTestCase opens, and each begins by selecting its
// file, so neither depends on which file the other left open. m_program is destroyed with the test
// object, so cleanupTestCase has only the help window to put away.
class TestScriptEditorScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void editorServicesShowTheirTextsWhole();
    void helpWindowShowsItsPage();

private:
    ScriptsProgram m_program;
};

void TestScriptEditorScreen::initTestCase()
{
    if (!display->ok())
        QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
    QVERIFY(m_program.start());
    QVERIFY(m_program.reset());
    // Removes the help records of earlier runs, so that the search in the help window can find
    // only the pages imported by the test.
    QVERIFY(m_program.localExec(QStringLiteral("DELETE FROM SCRIPTS_DOC")));
    QVERIFY(m_program.openWindow());
    FScripts->resize(1060, 700);
    QVERIFY(exposed(FScripts));
}

void TestScriptEditorScreen::cleanupTestCase()
{
    if (FScriptsDoc)
        FScriptsDoc->hide();
}

void TestScriptEditorScreen::editorServicesShowTheirTextsWhole()
{
    QStringList cut;
    QVERIFY(m_program.select(QStringLiteral("/catalog.php")));
    FScripts->includesList()->item(0)->setCheckState(Qt::Checked);
    m_program.windowAction("AContentSearch")->trigger();
    FScripts->findChild<QLineEdit *>(QStringLiteral("DBESearch"))->setText(QStringLiteral("SqlQuery"));
    // Real key strokes, unlike the setText above: a line edit emits textEdited for typing but not
    // for a text set by the program.
    QTest::keyClicks(FScripts->findChild<QLineEdit *>(QStringLiteral("DBEReplace")), QStringLiteral("SqlSelect"));
    SyntaxEditor *memo = FScripts->memo();
    memo->setFocus();
    // The dollar sign goes in at the end of the text, and Ctrl+Space directly behind it asks for
    // the list of variables. The list must still be open when the photograph is taken, and it is
    // closed before the next step.
    memo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    memo->insertAtCaret(QStringLiteral("$"));
    ScriptsProgram::pressKey(memo, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(FScripts->ACPPhpVars->isShowing());
    screenshot(QStringLiteral("scripts-editor-services"));
    cut << testsupport::cutTexts(FScripts);
    FScripts->ACPPhpVars->close();

    // The replace question over the first match.
    bool shown = false;
    // Queued before the click that opens the dialog, because that click returns only after the
    // dialog has closed. The variables captured by reference therefore still live when the answer
    // runs, and shown tells whether it ran at all.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        shown = exposed(d);
        screenshot(QStringLiteral("scripts-editor-replace"));
        for (const QString &c : testsupport::cutTexts(d))
            cut << d->objectName() + QStringLiteral(": ") + c;
        return int(ModalLayer::IdCancel);
    });
    // The caret was left at the end, so it goes back to the start for the search to meet the first
    // match.
    memo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART);
    FScripts->findChild<QPushButton *>(QStringLiteral("BContentSearch"))->click();
    QVERIFY(shown);

    // A page with its style sheets.
    QVERIFY(m_program.select(QStringLiteral("/templates/default/index/index.htm")));
    screenshot(QStringLiteral("scripts-editor-page"));
    cut << testsupport::cutTexts(FScripts);
    // And in the HTML editor (Ctrl+H), over the scripts window.
    shown = false;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        shown = exposed(d);
        // Gives the editor's page time to be drawn; being exposed only means that the dialog's
        // frame is on the screen.
        QTest::qWait(1500);
        screenshot(QStringLiteral("scripts-editor-html"));
        for (const QString &c : testsupport::cutTexts(d))
            cut << d->objectName() + QStringLiteral(": ") + c;
        return int(QDialog::Rejected);
    });
    m_program.windowAction("AContentHTMLEdit")->trigger();
    QVERIFY(shown);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void TestScriptEditorScreen::helpWindowShowsItsPage()
{
    QVERIFY(m_program.select(QStringLiteral("/modules/news.php")));
    m_program.windowAction("ADocViewer")->trigger();
    TFScriptsDoc *doc = FScriptsDoc;
    QVERIFY(doc && exposed(doc));
    QVERIFY(doc->AChmLoaderExecute(QStringLiteral(KSHOP_FIXTURES_DIR "/help/phpref.chm")));
    // The search for "s" has to open the page of strlen. The address is read only after the
    // browser is ready, as before that it could still be the former page's.
    doc->setSearchText(QStringLiteral("s"));
    QVERIFY(WaitBrowserReady(doc->browser(), 20000));
    QVERIFY(doc->browser()->url().toString().endsWith(QStringLiteral("strlen.htm")));
    screenshot(QStringLiteral("scripts-editor-help"));
    const QStringList cut = testsupport::cutTexts(doc);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    VirtualDisplay screen(true);
    display = &screen;
    // The choice has to be made before the application object is built, since the platform is read
    // from the environment at that point. The offscreen branch exists so that the test can start
    // and then skip itself.
    if (screen.ok()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestScriptEditorScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_scripteditorscreen.moc"
