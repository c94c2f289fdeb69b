/*
 * Drives the main window of the program through Qt Test and checks what a user would meet: where
 * windows are placed, which input gets through while it is busy, how tabs follow tool windows, and
 * what closing or switching shops leaves behind. Tests that need the running program build their
 * own ProgramFixture, and most of these start a shop through startShop before touching the global
 * windows and the database. ProbeWindow stands in for a real tool window, so that a close can be
 * allowed, refused or made to throw. Dialogs are either answered from functions queued in
 * ModalLayer before the call that opens them, or, with answering switched off, shown for real and
 * operated by timers.
 */
#include "ProgramFixture.h"

#include "app/TFMain.h"
#include "exchange/windows/TFSystemTalk.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/MainGeometry.h"
#include "shell/ProgramIcons.h"
#include "shell/TDMMain.h"
#include "shell/TFDBSelect.h"
#include "shell/TFToolWindow.h"
#include "shell/TWindowBar.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTabWidget>
#include <QTableWidget>
#include <QWheelEvent>

#include <functional>
#include <stdexcept>

namespace {

// Input as the window system delivers it: to the window first, which hands it to the widget under the
// pointer or with the focus.
void clickAsAPerson(QWidget *w, QPoint at = QPoint())
{
    // A null point means the centre. QPoint(0, 0) is null too, so the top left pixel cannot be
    // asked for.
    if (at.isNull())
        at = w->rect().center();
    // The click goes to the native window, so the widget's window must have been shown, and the
    // point has to be mapped from widget to window coordinates.
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), at));
}

// The widget serves just to find the window. Which widget gets the key is decided by the focus
// inside that window, so set it first.
void keyAsAPerson(QWidget *w, Qt::Key key)
{
    QTest::keyClick(w->window()->windowHandle(), key);
}

// A tool window whose answer to a close can be set by the test.
class ProbeWindow : public TFToolWindow
{
public:
    enum Close { Allow, Refuse, Throw };
    // Reads DMMain->FIBDatabase, so the data module must exist before a probe is built; the tests
    // declare the fixture first. The data set is a child of the window and goes with it.
    explicit ProbeWindow(const QString &caption)
    {
        setWindowTitle(caption);
        setIconName(QStringLiteral("ATopic"));
        dataSet = new FbDataSet(DMMain->FIBDatabase, this);
        dataSet->setSelectSql(QStringLiteral("SELECT ID FROM SUB_TREE"));
    }
    Close answer = Allow;
    FbDataSet *dataSet;

protected:
    // The exception leaves from inside the close query, which lets a test see whether a throwing
    // window is treated like one that refuses.
    bool FormCloseQuery() override
    {
        if (answer == Throw)
            throw std::runtime_error("close failed");
        return answer == Allow;
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here and takes the rows of a test from the
// slot of the same name with _data added. The class lives in a source file, so its moc output has
// to be included at the end.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void placeChildRect_data();
    void placeChildRect();
    void cascadePlace_data();
    void cascadePlace();
    void busySwallows();
    void whileBusyStopControlsAndNewBoxesTakeInput_data();
    void whileBusyStopControlsAndNewBoxesTakeInput();
    void stripHoldsEveryActionAndDisablesMissingWindows();
    void toolWindowTabProtocol();
    void formDataSetsOpenAndClose();
    void closingStopsAtAWindowThatStaysOpen_data();
    void closingStopsAtAWindowThatStaysOpen();
    void shopSwitchCancelledReconnectsTheSameShop();
    void shopSwitchToAnotherShop();
    void exceptionsReachTheErrorBoxUnlessTheReportShows();

private:
    bool startShop(ProgramFixture &f, const QString &name = QStringLiteral("Demo"));
};

// The shop must be prepared before FormShow, which opens it. The result is handed back instead of
// checked here because a failing QVERIFY would leave just this helper and let the test run on.
bool TestMainWindow::startShop(ProgramFixture &f, const QString &name)
{
    f.prepareShop(name);
    return f.main()->FormShow();
}

// The child starts 3 pixels below the main window: 0 + 155 + 3 = 158, leaving 800 - 158 = 642 of
// height. Beside the talk window the same gap applies: at the left x is 300 + 3 = 303 and the
// width 1280 - 303 = 977; at the right the width is 980 - 3 = 977.
void TestMainWindow::placeChildRect_data()
{
    QTest::addColumn<QRect>("talk");
    QTest::addColumn<QRect>("expected");
    const QRect none;
    QTest::newRow("no talk window") << none << QRect(0, 158, 1280, 642);
    QTest::newRow("talk window at the left") << QRect(0, 158, 300, 642) << QRect(303, 158, 977, 642);
    QTest::newRow("talk window in the right half") << QRect(980, 158, 300, 642) << QRect(0, 158, 977, 642);
    // The talk window spans 489 to 789, so its centre is 639, one short of the middle at 640. It
    // still counts as left, and the child gets the rest: 489 + 300 + 3 = 792, width 1280 - 792 =
    // 488.
    QTest::newRow("talk window just left of the middle") << QRect(489, 158, 300, 642) << QRect(792, 158, 488, 642);
}

void TestMainWindow::placeChildRect()
{
    QFETCH(QRect, talk);
    QFETCH(QRect, expected);
    const QRect work(0, 0, 1280, 800);
    // A row without a talk window carries a null rectangle, which is turned into an empty optional
    // here.
    const std::optional<QRect> t = talk.isNull() ? std::nullopt : std::optional<QRect>(talk);
    QCOMPARE(MainGeometry::placeChildRect(work, 0, 155, t), expected);
}

void TestMainWindow::cascadePlace_data()
{
    QTest::addColumn<QList<QPoint>>("taken");
    QTest::addColumn<QPoint>("expected");
    const QPoint first(0, 183);
    const QPoint step(20, 20);
    QTest::newRow("nothing there") << QList<QPoint>{} << first;
    QTest::newRow("one at the first place") << QList<QPoint>{first} << first + step;
    QTest::newRow("two in a row") << QList<QPoint>{first, first + step} << first + 2 * step;
    QTest::newRow("the first place free") << QList<QPoint>{first + step} << first;
    // A window the user nudged slightly still occupies its place, so the comparison must have some
    // tolerance.
    QTest::newRow("a few pixels off counts") << QList<QPoint>{first + QPoint(3, -2)} << first + step;
    QTest::newRow("elsewhere does not count") << QList<QPoint>{QPoint(600, 400)} << first;
    // Thirty places are more than fit. A window 280 high starting at 183 + 16 * 20 = 503 ends at
    // 783, but the next one would end at 803, past the work area of 800.
    QList<QPoint> column;
    for (int i = 0; i < 30; ++i)
        column << first + i * step;
    QTest::newRow("the work area full: back to the first") << column << first;
}

void TestMainWindow::cascadePlace()
{
    QFETCH(QList<QPoint>, taken);
    QFETCH(QPoint, expected);
    QCOMPARE(MainGeometry::cascadePlace(QPoint(0, 183), 20, QSize(420, 280), QRect(0, 0, 1280, 800), taken), expected);
}

void TestMainWindow::busySwallows()
{
    QPushButton stop, other;
    // The function under test is told by this predicate which objects stay usable, so it needs no
    // knowledge of the gateway window.
    const auto isStop = [&](const QObject *o) { return o == &stop; };
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent leftDouble(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QEvent paint(QEvent::Paint);
    QVERIFY(MainGeometry::busySwallows(&key, &other, isStop));
    QVERIFY(MainGeometry::busySwallows(&left, &other, isStop));
    QVERIFY(MainGeometry::busySwallows(&leftDouble, &other, isStop));
    // Right clicks, the wheel and painting pass even for an ordinary widget; swallowing paint
    // events would leave windows blank during a long operation.
    QVERIFY(!MainGeometry::busySwallows(&right, &other, isStop));
    QVERIFY(!MainGeometry::busySwallows(&wheel, &other, isStop));
    QVERIFY(!MainGeometry::busySwallows(&paint, &other, isStop));
    QVERIFY(!MainGeometry::busySwallows(&left, &stop, isStop));
    QVERIFY(!MainGeometry::busySwallows(&key, &stop, isStop));

    // The real gateway's stop button takes a click while the main window is busy.
    ProgramFixture f;
    QVERIFY(startShop(f));
    f.main()->Busy = true;
    auto *terminate = FServerGo->findChild<QPushButton *>(QStringLiteral("BTerminate"));
    QVERIFY(terminate);
    // Here the gateway is asked whether it recognises its own button; a real click on one of its
    // controls during a transfer is made in the next test.
    QVERIFY(FServerGo->isStopControl(terminate));
    QVERIFY(!FServerGo->isStopControl(&other));
    f.main()->Busy = false;
}

void TestMainWindow::whileBusyStopControlsAndNewBoxesTakeInput_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");
    QTest::newRow("click on No") << "No" << int(ModalLayer::IdNo);
    QTest::newRow("click on Yes") << "Yes" << int(ModalLayer::IdYes);
    QTest::newRow("Enter") << "Enter" << int(ModalLayer::IdYes);
    QTest::newRow("Escape") << "Escape" << int(ModalLayer::IdNo);
}

void TestMainWindow::whileBusyStopControlsAndNewBoxesTakeInput()
{
    QFETCH(QString, action);
    QFETCH(int, expected);
    ProgramFixture f;
    QVERIFY(startShop(f));
    ProbeWindow caller(QStringLiteral("Caller"));
    caller.show();
    QPushButton behind(QStringLiteral("Behind"));
    behind.show();
    // BeginTransfer is what makes the main window busy, and EndTransfer with the same caller must
    // follow to release it.
    QVERIFY(FServerGo->BeginTransfer(&caller));
    QVERIFY(f.main()->Busy);

    // Real clicks, through the window as a person's: the stop control takes them, other windows not.
    auto *wantAbort = FServerGo->findChild<QCheckBox *>(QStringLiteral("DBCBWantAbort"));
    QVERIFY(wantAbort);
    // Six pixels from the left edge lies on the box itself; the centre of a wide check box may be
    // empty space that does not react.
    clickAsAPerson(wantAbort, QPoint(6, wantAbort->height() / 2));
    QVERIFY(wantAbort->isChecked());
    wantAbort->setChecked(false);
    int behindClicks = 0;
    connect(&behind, &QPushButton::clicked, this, [&] { ++behindClicks; });
    clickAsAPerson(&behind);
    // Space presses a button that has the focus, so without these two lines a count of zero would
    // prove nothing about the key.
    behind.activateWindow();
    behind.setFocus();
    keyAsAPerson(&behind, Qt::Key_Space);
    QCOMPARE(behindClicks, 0);

    // A question of the transfer answers mouse and keys; the wrong answer comes if its input is swallowed.
    ModalLayer::setAnswering(false);
    // Tries again every 20 ms until the box is up. It is a std::function so that it can call
    // itself, and it is captured by reference, which holds because messageBox does not return
    // before the answer.
    std::function<void()> answer = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(20, this, [&] { answer(); });
            return;
        }
        // If the input is swallowed, the opposite button is pressed after two seconds, so the
        // comparison fails instead of the test hanging. For Enter, which expects Yes, this would
        // be No. The box is the timer's context, so the timer dies with it.
        QTimer::singleShot(2000, box, [box, expected] {
            box->button(expected == ModalLayer::IdYes ? QMessageBox::No : QMessageBox::Yes)->click();
        });
        if (action == QLatin1String("No") || action == QLatin1String("Yes"))
            clickAsAPerson(box->button(action == QLatin1String("No") ? QMessageBox::No : QMessageBox::Yes));
        else
            keyAsAPerson(box, action == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Escape);
    };
    // Must be queued before messageBox, which blocks; the timer then fires inside the event loop
    // of the box.
    QTimer::singleShot(0, this, answer);
    const int result =
        ModalLayer::messageBox(FServerGo, QStringLiteral("No answer. Send again?"), FServerGo->windowTitle(),
                               ModalLayer::MbYesNo | ModalLayer::MbIconQuestion);
    QCOMPARE(result, expected);

    // A dialog shown meanwhile takes typing and its button.
    QDialog dialog;
    auto *edit = new QLineEdit(&dialog);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // There is no layout, so both children would start at the top left corner and the buttons
    // would cover the edit field.
    buttons->move(0, 40);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QTimer::singleShot(0, this, [&] {
        // Ends the dialog as rejected if the click on OK does not arrive, so a failure shows in
        // the result below.
        QTimer::singleShot(2000, &dialog, &QDialog::reject);
        edit->setFocus();
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C})
            keyAsAPerson(edit, key);
        clickAsAPerson(buttons->button(QDialogButtonBox::Ok));
    });
    QCOMPARE(ModalLayer::execDialog(&dialog), int(QDialog::Accepted));
    // The keys are sent without Shift, hence the lower case letters.
    QCOMPARE(edit->text(), QStringLiteral("abc"));
    ModalLayer::setAnswering(true);

    FServerGo->EndTransfer(&caller);
    QVERIFY(!f.main()->Busy);
}

void TestMainWindow::stripHoldsEveryActionAndDisablesMissingWindows()
{
    ProgramFixture f;
    // The windows are built without starting a shop; the actions have to be right before any
    // database is open.
    f.createWindows();
    TFMain *m = f.main();
    // Adding or removing an action or a page of the strip means changing these counts.
    QCOMPARE(m->actionNames().size(), 33);
    QCOMPARE(m->PCMenu->count(), 5);
    for (const QString &name : m->actionNames())
        QVERIFY2(!ProgramIcons::icon(name).isNull(), qPrintable(name));
    QVERIFY(m->action(QStringLiteral("AShopReestr"))->isEnabled());
    QVERIFY(m->action(QStringLiteral("AAbout"))->isEnabled());
    QVERIFY(m->action(QStringLiteral("AConnectParam"))->isEnabled());
    // An action is enabled exactly when its window (or the main window) opens it: a window not built has none.
    for (const QString &name : m->actionNames())
        QVERIFY2(m->action(name)->isEnabled() ==
                     (name == QLatin1String("AShopReestr") || bool(WindowRegistry::opener(name))),
                 qPrintable(name));
    QVERIFY(m->action(QStringLiteral("ASystemTalk"))->isEnabled());
    // Windows register their own actions: the strip opens what it never included.
    for (const QString &name : WindowRegistry::actions())
        QVERIFY2(m->action(name) && m->action(name)->isEnabled(), qPrintable(name));
    QVERIFY(WindowRegistry::actions().contains(QStringLiteral("AUserKey")));
    m->action(QStringLiteral("ALogView"))->trigger();
    QVERIFY(FLogView->isVisible());
    FLogView->close();
    QVERIFY(m->TBSystemTalk);
    // Captions and hints come from the language file.
    QAction *shops = m->action(QStringLiteral("AShopReestr"));
    // A text equal to the action's own name would mean that no caption had been found for it.
    QVERIFY(shops->text() != QStringLiteral("AShopReestr"));
    QCOMPARE(shops->toolTip(), shops->text());
}

void TestMainWindow::toolWindowTabProtocol()
{
    ProgramFixture f;
    QVERIFY(startShop(f));
    TFMain *m = f.main();
    // The start-up opened the system talk window, the one tab so far.
    QCOMPARE(m->TCWindows->count(), 1);
    // Closing the talk window removes its tab, so the probes below start at index 0.
    QVERIFY(FSystemTalk->close());
    ProbeWindow a(QStringLiteral("First")), b(QStringLiteral("Second"));
    a.show();
    b.show();
    QCOMPARE(m->TCWindows->count(), 2);
    QCOMPARE(m->TCWindows->tabText(0), QStringLiteral("First"));
    // The window shown last becomes the current tab.
    QCOMPARE(m->TCWindows->currentIndex(), 1);
    QVERIFY(!m->TCWindows->tabIcon(0).isNull());
    QVERIFY(m->TCWindows->nextIcon().isNull()); // the one-shot slot was used up
    a.show();                                   // showing again adds no second tab
    QCOMPARE(m->TCWindows->count(), 2);
    a.setWindowTitle(QStringLiteral("Renamed"));
    QCOMPARE(m->TCWindows->tabText(0), QStringLiteral("Renamed"));
    QVERIFY(a.close());
    QCOMPARE(m->TCWindows->count(), 1);
    // With the first tab gone the second window moves down to index 0, so an index must not be
    // kept across a close.
    QCOMPARE(m->TCWindows->windowAt(0), &b);
    b.answer = ProbeWindow::Refuse;
    QVERIFY(!b.close());
    QCOMPARE(m->TCWindows->count(), 1);
    b.answer = ProbeWindow::Allow;
    m->PlaceChildWindow(&b);
    // Frames, title bars included.
    QCOMPARE(b.frameGeometry().top(), m->frameGeometry().bottom() + 1 + 3);
}

void TestMainWindow::formDataSetsOpenAndClose()
{
    ProgramFixture f;
    QVERIFY(startShop(f));
    ProbeWindow w(QStringLiteral("Data"));
    f.main()->OpenFormDataSets(&w);
    QVERIFY(w.dataSet->isActive());
    // Started by hand so that CloseFormDataSets has an open update transaction to end, besides the
    // data set.
    DMMain->FIBTransactionUpDate->start();
    f.main()->CloseFormDataSets(&w);
    QVERIFY(!w.dataSet->isActive());
    QVERIFY(!DMMain->FIBTransactionUpDate->isActive());
}

void TestMainWindow::closingStopsAtAWindowThatStaysOpen_data()
{
    QTest::addColumn<int>("second");
    QTest::newRow("refuses") << int(ProbeWindow::Refuse);
    QTest::newRow("throws") << int(ProbeWindow::Throw);
}

void TestMainWindow::closingStopsAtAWindowThatStaysOpen()
{
    QFETCH(int, second);
    ProgramFixture f;
    QVERIFY(startShop(f));
    TFMain *m = f.main();
    // Shown in this order, the first closes, the second stops the run and the third is never
    // asked. With the talk window that leaves three tabs, and B moves up to index 1.
    ProbeWindow a(QStringLiteral("A")), b(QStringLiteral("B")), c(QStringLiteral("C"));
    b.answer = ProbeWindow::Close(second);
    // The start-up's talk window has the first tab.
    QCOMPARE(m->TCWindows->windowAt(0), FSystemTalk);
    a.show();
    b.show();
    c.show();
    // Also for the throwing row the outcome must be a plain false; the exception may not leave
    // CloseToolWindows.
    QVERIFY(!m->CloseToolWindows());
    // The talk window goes last, so it stays with the window that refused and the ones after it.
    QCOMPARE(m->TCWindows->count(), 3);
    QCOMPARE(m->TCWindows->windowAt(0), FSystemTalk);
    QVERIFY(FSystemTalk->isVisible());
    QCOMPARE(m->TCWindows->windowAt(1), &b);
    QVERIFY(c.isVisible());

    // The shop switch is abandoned the same way: no shop list, the database stays open.
    ModalLayer::clearShown();
    m->AShopReestrExecute();
    QVERIFY(ModalLayer::shownDialogs().isEmpty());
    QVERIFY(DMMain->FIBDatabase->isConnected());

    b.answer = ProbeWindow::Allow;
    QVERIFY(m->close());
    QCOMPARE(m->TCWindows->count(), 0);
    QVERIFY(!c.isVisible());
}

void TestMainWindow::shopSwitchCancelledReconnectsTheSameShop()
{
    ProgramFixture f;
    QVERIFY(startShop(f));
    TFMain *m = f.main();
    const QString before = m->ShopFolder;
    // The switch has to end a transaction that is still running, even when the user cancels and
    // the same shop is connected again.
    DMMain->FIBTransactionUpDate->start();
    // Answers are used in the order they are pushed: first the shop list, then the password
    // dialog.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
        return d->result();
    });
    ModalLayer::pushDialogAnswer([](QDialog *d) { // the password was not saved, so it is asked again
        d->reject();
        return int(QDialog::Rejected);
    });
    m->AShopReestrExecute();
    QCOMPARE(m->ShopFolder, before);
    QVERIFY(DMMain->FIBDatabase->isConnected());
    QVERIFY(!DMMain->FIBTransactionUpDate->isActive());
    QCOMPARE(f.main()->ReadAppIni(QStringLiteral("DBShop"), QStringLiteral("CurrentDBShop"), QString()), before);
}

void TestMainWindow::shopSwitchToAnotherShop()
{
    ProgramFixture f;
    QVERIFY(startShop(f));
    TFMain *m = f.main();
    const QString second = f.shopFolder(QStringLiteral("Second"));
    // The order of the lines gives the rows of the list: Demo is row 0 and Second is row 1, the
    // one selected below.
    f.writeFile(QStringLiteral("ShopList.ini"), ("Demo=" + f.folder() + "Demo/\r\nSecond=" + second + "\r\n").toUtf8());
    FConnectParam->params().connection.password = QStringLiteral("x");
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        // The cast relies on the shop list being the first dialog to open; a dialog coming before
        // it would receive this answer and make the cast invalid.
        auto *list = static_cast<TFDBSelect *>(d);
        list->VLEShop()->setCurrentCell(1, 0);
        list->findChild<QPushButton *>(QStringLiteral("BOK"))->click();
        return d->result();
    });
    ModalLayer::pushDialogAnswer([](QDialog *d) { // the new shop has no saved password
        d->reject();
        return int(QDialog::Rejected);
    });
    m->AShopReestrExecute();
    // Refusing the password dialog does not undo the switch: folder, name and database file are
    // already those of the new shop.
    QCOMPARE(m->ShopFolder, second);
    QCOMPARE(m->ShopName, QStringLiteral("Second"));
    QCOMPARE(DMMain->FIBDatabase->fileName(), second + QStringLiteral("DATABASE.FDB"));
    QVERIFY(DMMain->FIBDatabase->isConnected());
    // Shop.ini of the new shop is addressed at once.
    m->WriteShopIni(QStringLiteral("Test"), QStringLiteral("Key"), QStringLiteral("1"));
    QVERIFY(f.readFile(QStringLiteral("Second/Shop.ini")).contains(QStringLiteral("Key=1")));
}

void TestMainWindow::exceptionsReachTheErrorBoxUnlessTheReportShows()
{
    // The cast holds because main() creates a KShopApplication as the application object.
    auto *app = static_cast<KShopApplication *>(QCoreApplication::instance());
    ProgramFixture f;
    QVERIFY(startShop(f));
    QPushButton thrower;
    QObject::connect(&thrower, &QPushButton::clicked, []() { throw std::runtime_error("Unable to write to X"); });
    // Queued before the click, because the error box opens while the click is still being handled.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    // The button was never shown and has no native window, so the click is sent to the widget
    // directly and not through clickAsAPerson.
    QTest::mouseClick(&thrower, Qt::LeftButton);
    QCOMPARE(app->lastError(), QStringLiteral("Unable to write to X"));
    QCOMPARE(ModalLayer::shownBoxes().last().text, QStringLiteral("Unable to write to X"));
    QCOMPARE(ModalLayer::shownBoxes().last().style, 16);

    // While the main window is busy a left click does not reach the button at all.
    f.main()->Busy = true;
    // The same click as above would add one box if it reached the button, so an unchanged count
    // shows that it was swallowed.
    const int boxes = int(ModalLayer::shownBoxes().size());
    QTest::mouseClick(&thrower, Qt::LeftButton);
    QCOMPARE(int(ModalLayer::shownBoxes().size()), boxes);
    f.main()->Busy = false;
}

int main(int argc, char *argv[])
{
    KShopApplication app(argc, argv);
    // Fixes the font resolution at 96 dpi, so that sizes do not depend on the screen of the
    // machine running the tests.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMainWindow t;
    // The number of failed tests becomes the exit code, so zero means success.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_mainwindow.moc"
