// The adverts, filter topics and brands windows and their dialogs on a real screen, in Russian, whose captions
// are the longest: under a window manager (openbox) on a private virtual display (Xvfb), with the demo's rows,
// the texts whole and the windows on the screen; screenshots go to "screenshots/" in the working folder.
// Without Xvfb and openbox every case skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "content/editor/TFEditorHTML.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "prices/adverts/TFAdvert.h"
#include "prices/brands/TFBrand.h"
#include "prices/filtertopics/TFFilterTopic.h"
#include "shell/KShopApplication.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

namespace {

using testsupport::fitsScreen;
using testsupport::settled;

VirtualDisplay *display = nullptr;

// Finds the row whose stored id matches, visiting the whole tree with parents before their
// children. An id that is not there gives null, and setCurrentItem then leaves no current row.
QTreeWidgetItem *nodeOf(QTreeWidget *tree, qint64 id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

// A dialog as the window shows it: placed, shot, its texts whole; then cancelled.
void answerLooked(const QString &shot, QStringList *cut, bool *placed)
{
    // The answer is queued first and runs when the next dialog opens, so this has to be called
    // before the action that opens it. The pointers are captured by value: the caller's list and
    // flag must outlive the dialog. Callers start the flag at false, so a dialog that never came
    // up fails their check.
    ModalLayer::pushDialogAnswer([=](QDialog *d) {
        *placed = settled(d) && fitsScreen(d);
        // Lets the event loop run so that pending repaints reach the screen before the shot.
        QTest::qWait(100);
        testsupport::saveScreen(shot);
        *cut << testsupport::cutTexts(d);
        return int(QDialog::Rejected);
    });
}

} // namespace

class TestAdvertsScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void adverts();
    void filterTopics();
    void brands();

private:
    template<typename W> bool open(W *&window, const char *action);
    std::unique_ptr<ProgramFixture> m_fixture;
    std::unique_ptr<ShopServer> m_server;
};

void TestAdvertsScreen::init()
{
    // A skip raised in init keeps Qt Test from running the case itself, so no server or program is
    // started without a display.
    if (!display->ok())
        QSKIP(qPrintable(display->whyNot()));
    m_server = std::make_unique<ShopServer>();
    m_fixture = std::make_unique<ProgramFixture>();
    QVERIFY(m_server->start());
    m_fixture->withSystemTalk = false;
    // The last argument names the shop. The adverts case looks for the downloaded picture in the
    // folder of that same name, so the two must change together.
    QVERIFY(m_fixture->startOnServer(*m_server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword(),
                                     QStringLiteral("Экран")));
}

void TestAdvertsScreen::cleanup()
{
    // Answers left over from a case that failed early would otherwise be given to the next case's
    // dialogs, and the shown list would carry old names.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    delete FAdvert;
    delete FFilterTopic;
    delete FBrand;
    // The windows are gone by now. The program is released next and the server it was started on
    // last, so the program does not outlive its server.
    m_fixture.reset();
    m_server.reset();
}

// Triggers a main window action and waits up to 20 seconds for its window to exist and finish its
// check-out. The pointer is taken by reference because the action may set the global after the
// call began; a copy would stay null. A missing or disabled action gives false at once.
template<typename W> bool TestAdvertsScreen::open(W *&window, const char *action)
{
    QAction *a = m_fixture->main()->action(QLatin1String(action));
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return QTest::qWaitFor([&window] { return window && window->checkedOut(); }, 20000) && settled(window);
}

void TestAdvertsScreen::adverts()
{
    QVERIFY(open(FAdvert, "AAdvert"));
    QCOMPARE(FAdvert->windowTitle(), QStringLiteral("Реклама"));
    auto *tree = FAdvert->findChild<QTreeWidget *>(QStringLiteral("TVAdvert"));
    tree->setCurrentItem(nodeOf(tree, 2));
    QTest::qWait(150);
    testsupport::saveScreen(QStringLiteral("adverts"));
    QStringList cut = testsupport::cutTexts(FAdvert);
    // The cut texts are joined into the failure message, one on each line, so a failed run names
    // the captions that do not fit.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    QCOMPARE(testsupport::foldedActions(FAdvert), QStringList());
    QVERIFY(fitsScreen(FAdvert));

    bool placed = false;
    answerLooked(QStringLiteral("adverts_advert"), &cut, &placed);
    // The flag is checked straight after this call, which relies on the dialog having been opened
    // and answered before it returns.
    FAdvert->AAdvertEditExecute();
    QVERIFY(placed);
    // The text dialog, then the HTML editor on the demo text with its picture from the check-out's files.
    QString shownText;
    // The answers are nested because the editor opens from inside the text dialog: its answer is
    // queued just before the button is triggered, and the editor is over before the outer dialog
    // is rejected.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        placed = settled(d) && fitsScreen(d);
        QTest::qWait(100);
        testsupport::saveScreen(QStringLiteral("adverts_text"));
        cut << testsupport::cutTexts(d);
        ModalLayer::pushDialogAnswer([&](QDialog *editor) {
            QTest::qWait(3000);
            testsupport::saveScreen(QStringLiteral("adverts_text_editor"));
            // The text is read before the editor is rejected, while the editor still holds it. It
            // stays empty if the editor never opened, which fails the picture check below.
            shownText = FEditorHTML->HTMLText;
            editor->reject();
            return int(QDialog::Rejected);
        });
        d->findChild<QAction *>(QStringLiteral("DBEDescrEditButtons0"))->trigger();
        return int(QDialog::Rejected);
    });
    FAdvert->AAdvertTextEditExecute();
    QVERIFY(placed);
    QVERIFY(shownText.contains(QStringLiteral("files_advert_text_1_1.jpg")));
    QVERIFY(QFile::exists(m_fixture->shopFolder(QStringLiteral("Экран")) +
                          QStringLiteral("files/2024/04_01/10_00/files_advert_text_1_1.jpg")));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    // Names are listed in the order the dialogs were shown, so the last three prove the path: the
    // advert's dialog, its text dialog, then the editor.
    QCOMPARE(ModalLayer::shownDialogs().mid(ModalLayer::shownDialogs().size() - 3),
             (QStringList{QStringLiteral("FAdvertEdit"), QStringLiteral("FAdvertTextEdit"), QStringLiteral("FEditorHTML")}));
}

// The rows go in before the window opens, so that it finds them. In them TINDEX holds the parent's
// ID, with 0 at the root, TLEVEL the depth and ABSINDEX the running order: topic 3 has TINDEX 2
// and TLEVEL 2, so it lies under topic 2, which lies under topic 1.
void TestAdvertsScreen::filterTopics()
{
    // The topics and info fields another window would have fetched.
    QVERIFY(testsupport::programExec(QStringLiteral(
        "INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) VALUES (1, 'Магазин', 0, 0, 0, 0, 'kGoods');"
        "INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) VALUES (2, 'Чай', 1, 1, 1, 0, 'kGoods');"
        "INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) VALUES (3, 'Зелёный чай', 2, 2, 2, 0, 'kGoods');"
        "INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) VALUES (5, 'Кофе', 1, 1, 3, 0, 'kGoods');"
        "INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) VALUES (8, 'Архив', 1, 1, 4, 1, 'kGoods');"
        "INSERT INTO CUT_INFO (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER) VALUES (1, 'Общие', 0, 0, 1, 1);"
        "INSERT INTO CUT_INFO (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER) VALUES (2, 'Страна', 1, 1, 2, 0);"
        "INSERT INTO CUT_INFO (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER) VALUES (3, 'Вес, г', 1, 1, 3, 0);"
        "INSERT INTO CUT_INFO (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER) VALUES (4, 'Чай', 0, 0, 4, 1);"
        "INSERT INTO CUT_INFO (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER) VALUES (5, 'Сорт чая', 4, 1, 5, 0)")));
    QVERIFY(open(FFilterTopic, "AFilterTopic"));
    QCOMPARE(FFilterTopic->windowTitle(), QStringLiteral("Фильтры разделов"));
    auto *tree = FFilterTopic->findChild<QTreeWidget *>(QStringLiteral("TVTopic"));
    tree->expandAll();
    tree->setCurrentItem(nodeOf(tree, 2));
    // Read with no wait after the selection, so choosing a topic has to load its filters at once.
    // Topic 2 has three in the demo's rows.
    QCOMPARE(FFilterTopic->FDSFilter->recordCount(), 3);
    QTest::qWait(150);
    testsupport::saveScreen(QStringLiteral("filter_topics"));
    const QStringList cut = testsupport::cutTexts(FFilterTopic);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    QCOMPARE(testsupport::foldedActions(FFilterTopic), QStringList());
    QVERIFY(fitsScreen(FFilterTopic));
}

void TestAdvertsScreen::brands()
{
    QVERIFY(open(FBrand, "ABrand"));
    QCOMPARE(FBrand->windowTitle(), QStringLiteral("Бренды"));
    QCOMPARE(FBrand->FDSBrand->recordCount(), 3);
    QTest::qWait(150);
    testsupport::saveScreen(QStringLiteral("brands"));
    // Not const, unlike the list in filterTopics: answerLooked adds the dialog's cut texts to it,
    // and the second check at the end covers those.
    QStringList cut = testsupport::cutTexts(FBrand);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    QCOMPARE(testsupport::foldedActions(FBrand), QStringList());
    QVERIFY(fitsScreen(FBrand));
    bool placed = false;
    answerLooked(QStringLiteral("brands_brand"), &cut, &placed);
    FBrand->ABrandEditExecute();
    QVERIFY(placed);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    // Declared before the application, so it is destroyed after it and the display outlasts the
    // program's windows.
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        // Qt picks its platform plugin while the application object is constructed, so both
        // variables must be set before that. Without a display the offscreen plugin still lets the
        // program start and report its skips.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    // A fixed 96 DPI keeps font sizes, and with them the cut text checks, independent of the
    // resolution the display reports.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestAdvertsScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_advertsscreen.moc"
