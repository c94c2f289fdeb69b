// The scripts window's options on a real screen: a private virtual display (Xvfb) with a window manager
// (openbox), the program in Russian on the stand-in server's demo site. The options dialog's two pages, the
// lexer and key editors it opens, and the window's search panel with the site search are photographed into
// "screenshots/" and must show their texts whole. Without Xvfb and openbox the test skips.

#include "ScriptsProgram.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/ModalLayer.h"
#include "scripts/TFScripts.h"
#include "platform/editor/SyntaxEditor.h"
#include "shell/KShopApplication.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

namespace {

using testsupport::exposed;

// Set by main before the tests run and read in initTestCase. It points at an object on main's
// stack, which outlives the whole run, so nothing here deletes it.
VirtualDisplay *display = nullptr;

} // namespace

class TestScriptOptionsScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void optionsShowTheirTextsWhole();
    void searchPanelHoldsTheSiteSearch();
    void encodedAndRestored();

private:
    ScriptsProgram m_program;
    // Cut texts gathered by look() as "objectName: text". They are checked at the end of a test,
    // so one failure lists them all instead of stopping at the first.
    QStringList m_cut;
    void look(QWidget *w, const QString &name);
};

void TestScriptOptionsScreen::initTestCase()
{
    // A skip in initTestCase skips every test of the class, so the tests below can rely on a
    // working display.
    if (!display->ok())
        QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
    QVERIFY(m_program.start());
    QVERIFY(m_program.reset());
    QVERIFY(m_program.openWindow());
    // Whether a text fits depends on the window's width, so a fixed size keeps the results
    // comparable between runs.
    FScripts->resize(1060, 700);
    QVERIFY(exposed(FScripts));
}

// A failed QVERIFY in here records the failure but leaves only this helper; the calling test or
// dialog answer carries on. Cut texts fail nothing here, they only go into m_cut.
void TestScriptOptionsScreen::look(QWidget *w, const QString &name)
{
    QVERIFY(exposed(w));
    QTest::qWait(300);
    testsupport::saveScreen(name, 300);
    for (const QString &c : testsupport::cutTexts(w))
        m_cut << w->objectName() + QStringLiteral(": ") + c;
}

void TestScriptOptionsScreen::optionsShowTheirTextsWhole()
{
    QVERIFY(m_program.select(QStringLiteral("/catalog.php")));
    // Each answer is pushed before the action or click that opens its dialog, because a modal
    // dialog would hold up the code after it. The lexer's answer is used up by the first click
    // before the one for the keys is pushed. Rejected closes each dialog without accepting it.
    ModalLayer::pushDialogAnswer([this](QDialog *d) {
        auto *pages = d->findChild<QTabWidget *>(QStringLiteral("PCOptions"));
        look(d, QStringLiteral("scripts-options-editor"));
        ModalLayer::pushDialogAnswer([this](QDialog *lexer) {
            look(lexer, QStringLiteral("scripts-options-templates"));
            lexer->findChild<QTabWidget *>(QStringLiteral("PCLexer"))->setCurrentIndex(1);
            look(lexer, QStringLiteral("scripts-options-styles"));
            return int(QDialog::Rejected);
        });
        d->findChild<QPushButton *>(QStringLiteral("BLexerEdit"))->click();
        ModalLayer::pushDialogAnswer([this](QDialog *keys) {
            look(keys, QStringLiteral("scripts-options-keys"));
            return int(QDialog::Rejected);
        });
        d->findChild<QPushButton *>(QStringLiteral("BMapKeyEdit"))->click();
        // Pages count from 0, so this is the second one. It comes after the nested editors, whose
        // buttons are clicked before the page changes.
        pages->setCurrentIndex(1);
        look(d, QStringLiteral("scripts-options-encode"));
        return int(QDialog::Rejected);
    });
    // Runs the whole chain above before it returns, so m_cut is complete on the next line.
    m_program.windowAction("AScriptsOptions")->trigger();
    QVERIFY2(m_cut.isEmpty(), qPrintable(m_cut.join(QLatin1Char('\n'))));
}

void TestScriptOptionsScreen::searchPanelHoldsTheSiteSearch()
{
    m_cut.clear();
    m_program.windowAction("AContentSearch")->trigger();
    FScripts->findChild<QLineEdit *>(QStringLiteral("EScriptsSearch"))->setText(QStringLiteral("KORVAN"));
    FScripts->findChild<QPushButton *>(QStringLiteral("BScriptsSearch"))->click();
    // Checked straight after the click with no wait, so the search has to finish inside the click.
    QVERIFY(FScripts->FDSScriptsSearch->recordCount() > 0);
    look(FScripts, QStringLiteral("scripts-search-panel"));
    QVERIFY2(m_cut.isEmpty(), qPrintable(m_cut.join(QLatin1Char('\n'))));
}

// The stand-in encoder of the demo: the file encoded, its source restored, both on view.
void TestScriptOptionsScreen::encodedAndRestored()
{
    ShopSettings &settings = MainServices::instance()->settings();
    // Both settings are written before the encoding action is triggered. The path is one literal,
    // joined at compile time from the fixtures directory macro and the rest.
    settings.WriteShopIni(QStringLiteral("Scripts"), QStringLiteral("EncodePath"),
                          QStringLiteral(KSHOP_FIXTURES_DIR "/encoder/php-encoder"));
    settings.WriteShopIni(QStringLiteral("Scripts"), QStringLiteral("EncodeWarn"), QStringLiteral("False"));
    QVERIFY(m_program.select(QStringLiteral("/catalog.php")));
    m_program.windowAction("AContentEncoder")->trigger();
    QVERIFY(FScripts->memo()->text().startsWith(QStringLiteral("<?php /* ionCube Loader */ ?>")));
    look(FScripts, QStringLiteral("scripts-encoded"));
    m_program.windowAction("AContentFromOriginal")->trigger();
    // Looks for the loader's name anywhere in the text, a stricter check than a different first
    // line.
    QVERIFY(!FScripts->memo()->text().contains(QStringLiteral("ionCube Loader")));
    QVERIFY(FScripts->tree()->currentItem()->font(0).bold());
    look(FScripts, QStringLiteral("scripts-restored"));
    QVERIFY2(m_cut.isEmpty(), qPrintable(m_cut.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    // Declared before the application, so it is destroyed after it and the windows never outlive
    // their display.
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        // Qt picks its platform and display when the application is constructed, so both variables
        // must be set before that.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        // Lets the application start without a display, so the run ends in a skip and not in an
        // abort.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    // Font points become pixels at 96 dpi whatever the screen reports: 9 points are 9 * 96 / 72 =
    // 12 pixels. Text widths, and so the cut checks, depend on it.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestScriptOptionsScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_scriptoptionsscreen.moc"
