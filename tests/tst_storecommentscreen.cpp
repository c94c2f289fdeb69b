// The removed goods and the reviews on a real screen, in Russian, whose captions are the longest: each window
// with its rows under a window manager (openbox) on a private virtual display (Xvfb), the smart filter with
// the reviews' fields, the texts whole and the window on the screen; screenshots go to "screenshots/" in the
// working folder. Without Xvfb and openbox every case skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "catalogue/TFTopicSelect.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/store/TFRemoveStore.h"
#include "catalogue/store/TFStoreComment.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "ui_TFSmartFilter.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

using testsupport::fitsScreen;
using testsupport::settled;

// Points to the VirtualDisplay that lives in main. It must be set before QTest::qExec runs,
// because init reads it without a null check.
VirtualDisplay *display = nullptr;

void screenshot(const QString &name)
{
    testsupport::saveScreen(name);
}

} // namespace

// Each case gets its own server and program from init, so edits and deletion marks made in one
// case do not reach the other.
class TestStoreCommentScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void removedGoods();
    void reviews();

private:
    // Triggers a main window action and returns true once the window it opened has loaded and
    // settled. A missing or disabled action, no window, or no load within 20 seconds gives false.
    bool open(const char *action);
    std::unique_ptr<ProgramFixture> m_fixture;
    std::unique_ptr<ShopServer> m_server;
};

void TestStoreCommentScreen::init()
{
    // QSKIP leaves init at once, so on a machine without a display neither the server nor the
    // program is created.
    if (!display->ok())
        QSKIP(qPrintable(display->whyNot()));
    m_server = std::make_unique<ShopServer>();
    m_fixture = std::make_unique<ProgramFixture>();
    QVERIFY(m_server->start());
    m_fixture->withSystemTalk = false;
    QVERIFY(m_fixture->startOnServer(*m_server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword(),
                                     QStringLiteral("Экран")));
}

void TestStoreCommentScreen::cleanup()
{
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    delete FRemoveStore;
    delete FStoreComment;
    delete FSmartFilter;
    delete FTopicSelect;
    // The program goes before the server it was started on, and its windows have already gone by
    // then.
    m_fixture.reset();
    m_server.reset();
}

bool TestStoreCommentScreen::open(const char *action)
{
    QAction *a = m_fixture->main()->action(QLatin1String(action));
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    TFToolWindow *w = FRemoveStore ? static_cast<TFToolWindow *>(FRemoveStore) : FStoreComment;
    if (!w)
        return false;
    // The signal is looked up by name because w has the base type and may be either window. The
    // spy starts after trigger, so this relies on the load finishing later, from the event loop; a
    // signal sent inside trigger would be missed and the wait would time out.
    QSignalSpy loaded(w, SIGNAL(firstLoadDone()));
    return loaded.wait(20000) && settled(w);
}

void TestStoreCommentScreen::removedGoods()
{
    QVERIFY(open("ARemoveStore"));
    QCOMPARE(FRemoveStore->FDSStore->recordCount(), 4);
    auto *grid = FRemoveStore->findChild<DBGrid *>(QStringLiteral("DBStore"));
    grid->setSelected(FRemoveStore->FDSStore->bookmarkAt(1), true);
    grid->setSelected(FRemoveStore->FDSStore->bookmarkAt(2), true);
    // Lets the event loop paint the two selected rows before the screen is captured.
    QTest::qWait(100);
    screenshot(QStringLiteral("removed_goods"));
    const QStringList cut = testsupport::cutTexts(FRemoveStore);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    QVERIFY(fitsScreen(FRemoveStore));
    QCOMPARE(FRemoveStore->windowTitle(), QStringLiteral("Удалённые товары"));
}

void TestStoreCommentScreen::reviews()
{
    QVERIFY(open("AStoreComment"));
    QStringList cut;
    bool placed = false;
    // Queued before the search, which runs the dialog inside its own call, so the captured locals
    // are still alive. The results are only recorded here and checked afterwards, since QVERIFY
    // cannot return from a lambda that yields a value.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        auto *f = static_cast<TFSmartFilter *>(d);
        placed = settled(f) && fitsScreen(f);
        // The panels of a text, an integer, an address range and a date.
        for (int row : {14, 6, 1, 4}) {
            f->form()->CLBFields->setCurrentRow(row);
            QTest::qWait(50);
            if (row == 6)
                screenshot(QStringLiteral("reviews_smart_filter"));
            cut << testsupport::cutTexts(f);
        }
        // The loop ends on row 4, the visitor's name, so these lines go to that field. Each line
        // is an alternative: four names find the four reviews expected below.
        f->form()->MStrEnum->setPlainText(QStringLiteral("Игорь\nАнна\nПётр\nOlga"));
        f->form()->BSave->click();
        return f->result();
    });
    FStoreComment->ACommentRequestExecute();
    QVERIFY(placed);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    QCOMPARE(FStoreComment->FDSComment->recordCount(), 4);

    // One review edited, one marked for deletion, the one with markup current.
    FbDataSet *d = FStoreComment->FDSComment;
    // The steps stop at the first failure, and post is what completes the edit.
    QVERIFY(d->locate(QStringLiteral("ID"), {2}) && d->edit() && d->setValue(QStringLiteral("AWARD"), 3) && d->post());
    auto *grid = FStoreComment->findChild<DBGrid *>(QStringLiteral("DBComment"));
    QVERIFY(d->locate(QStringLiteral("ID"), {3}));
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    // This only marks review 3. Removal on the server waits for BSaveClick, which is not called
    // here, so the row stays in the grid for the screenshot.
    FStoreComment->ACommentDeleteExecute();
    // The text panes follow the current review, so the check of DBMPositive below depends on this
    // move.
    QVERIFY(d->locate(QStringLiteral("ID"), {4}));
    grid->clearSelectedRows();
    QTest::qWait(100);
    screenshot(QStringLiteral("reviews"));
    QCOMPARE(FStoreComment->findChild<DBMemo *>(QStringLiteral("DBMPositive"))->toPlainText(),
             QStringLiteral("<b>Лучший</b> в магазине!"));
    const QStringList windowCut = testsupport::cutTexts(FStoreComment);
    QVERIFY2(windowCut.isEmpty(), qPrintable(windowCut.join(QLatin1Char('\n'))));
    QVERIFY(fitsScreen(FStoreComment));
}

int main(int argc, char *argv[])
{
    // Declared before the application so that it is destroyed after it, and the display outlasts
    // its client.
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        // Qt picks its platform plugin while the application object is constructed, so both
        // variables must be set before that.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        // Lets the application start without a display, so the cases can report a skip instead of
        // the process aborting.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    // Fixes the font resolution at 96 DPI, so text widths, and with them the cut text checks, do
    // not vary with the DPI the display reports.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestStoreCommentScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_storecommentscreen.moc"
