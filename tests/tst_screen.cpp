// What only shows on a real screen: the program under a real window manager (openbox) on a private virtual
// display (Xvfb), its frames, placement and captions as the window manager sees them, and the splash as
// painted. Screenshots go to "screenshots/" in the working folder. Without Xvfb and openbox every case
// skips.

#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "catalogue/TFTopicSelect.h"
#include "catalogue/info/TFInfoManager.h"
#include "catalogue/keys/TFKeyValue.h"
#include "catalogue/topics/TFTopic.h"
#include "catalogue/references/TFCurrency.h"
#include "catalogue/references/TFProvider.h"
#include "content/files/TFFilesControl.h"
#include "content/files/TFFilesControlPreview.h"
#include "exchange/TFLogView.h"
#include "exchange/windows/TFConnectParam.h"
#include "exchange/windows/TFSystemTalk.h"
#include "exchange/windows/TFUserRight.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/LayoutStore.h"
#include "platform/ui/ModalLayer.h"
#include "prices/TFDiscount.h"
#include "prices/TFParam.h"
#include "shell/GridRoutines.h"
#include "shell/KShopApplication.h"
#include "shell/MainGeometry.h"
#include "shell/TDMMain.h"
#include "shell/TFDBSelect.h"
#include "shell/TFToolWindow.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

using testsupport::frameOf;
using testsupport::settled;

// Set once by main before the tests run and owned there: it points at a local of main that
// outlives every case. It is not null even without Xvfb, so cases ask ok() and not the pointer.
VirtualDisplay *display = nullptr;

// An empty probe window for placement and captions. The one name serves as object name and title,
// so a test can compare the title on the screen with the string it passed in. The fixed 420 x 260
// size leaves the position as the thing under test.
class PlainToolWindow : public TFToolWindow
{
public:
    explicit PlainToolWindow(const QString &name)
    {
        setObjectName(name);
        setWindowTitle(name);
        setIconName(QStringLiteral("ATopic"));
        resize(420, 260);
    }
};

QString screenshotFolder()
{
    // The path hangs on the working folder of the run, not on the program's folder. It ends in a
    // slash because callers append the file name directly; mkpath also succeeds when the folder is
    // already there.
    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots/");
    QDir().mkpath(folder);
    return folder;
}

void screenshot(const QString &name)
{
    // Pending paint and move events are handled first, otherwise the picture could show the state
    // before the last change.
    QCoreApplication::processEvents();
    // Window 0 stands for the whole screen, so the picture holds the window manager's frames and
    // the windows of other processes too, which a grab of a widget would leave out.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    shot.save(screenshotFolder() + name + QStringLiteral(".png"));
}

// The title the window manager shows for a window of this program.
QString shownTitle(QWidget *w)
{
    // Asks the X server for the window's property through a separate tool, so the result is what
    // other programs see and not what windowTitle() would answer. An empty string comes back when
    // xprop is missing, times out without output or finds no such property.
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty())
        return QString();
    QProcess p;
    p.start(xprop, {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("_NET_WM_NAME")});
    p.waitForFinished(5000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // The output looks like _NET_WM_NAME(UTF8_STRING) = "[Demo] - Name". The searched text is four
    // characters long (space, equals sign, space, quote), so mid(eq + 4) starts at the title and
    // chopped(1) takes off the closing quote.
    const qsizetype eq = out.indexOf(QStringLiteral(" = \""));
    return eq < 0 ? QString() : out.mid(eq + 4).chopped(1);
}

// A click on the maximise button of the window's title bar (openbox's usual layout: iconify, maximise and
// close at the right end, 16 pixels apart).
bool pressMaximise(QWidget *w)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        return false;
    // The title bar belongs to the window manager, so Qt's own test clicks cannot reach it;
    // xdotool moves the real pointer and presses there. The point is counted from the frame's
    // right edge: with the edge at x = 500 the click lands at x = 474, nine pixels below the top.
    // It is worked out anew on each call, since a maximised window has its button elsewhere.
    const QRect frame = frameOf(w);
    const QPoint button(frame.right() - 26, frame.top() + 9);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(xdotool, {QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()),
                      QStringLiteral("click"), QStringLiteral("1")});
    // False also when xdotool could not be started or took over five seconds. True means only that
    // the click was sent: this wait does not run the program's event loop, so callers must still
    // wait for the window to change.
    const bool done = p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!done)
        qWarning("xdotool: %s", p.readAll().constData());
    return done;
}

QRect workArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

// Qt Test calls initTestCase once, init before each case, and the cases in the order they are
// declared. Cases that need a shop build their own ProgramFixture on the stack, so no shop is
// carried over from one to the next. Program windows are reached through global pointers, and
// several cases delete the ones they opened before they end.
class TestScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void mainWindowFrameStaysOnTheScreen();
    void maximiseFillsTheWorkAreaAndRestores();
    void newWindowsCascade();
    void requestLogOpensAtTheBottomLeft();
    void captionsAfterAShopSwitch();
    void splashIsPaintedDuringTheWait();
    void boxIsWideEnoughForItsCaption();
    void filesPreviewReopensWhereItWasStored();
    void rightsDialogsOpenOverTheirWindow();
    void tableSetWindowsAndTheirCloseQuestion();
    void referenceListWindows();
    void catalogueManagers();

private:
    // Returns false when the database did not connect in time or the strip did not settle; callers
    // wrap it in QVERIFY so that the case ends there.
    bool startShop(ProgramFixture &f);
};

void TestScreen::initTestCase()
{
    // A failure in initTestCase stops all cases. It is raised only when the display works but its
    // helper is missing; with no display at all the function passes and init skips the cases one
    // by one with the reason.
    if (display->ok() && QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QFAIL("xdotool is needed beside Xvfb and openbox");
}

void TestScreen::init()
{
    // QSKIP in init leaves out the case that was about to run, so no case body needs a check of
    // its own for the display.
    if (!display->ok())
        QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
}

bool TestScreen::startShop(ProgramFixture &f)
{
    f.prepareShop();
    // Its first show opens the shop.
    f.main()->showAsStrip();
    // The shop is opened by the first show and the connection may come up later, so the database
    // is polled for up to ten seconds while events go on. Only then is the strip's frame worth
    // measuring.
    return QTest::qWaitFor([] { return DMMain->FIBDatabase->isConnected(); }, 10000) && settled(f.main());
}

void TestScreen::mainWindowFrameStaysOnTheScreen()
{
    ProgramFixture f;
    QVERIFY(startShop(f));
    screenshot(QStringLiteral("main-window"));
    const QRect frame = frameOf(f.main());
    const QRect work = workArea();
    // The corner and the width must match the work area exactly; the height is left open, as the
    // main window is a strip. The containment check after it then catches a strip that hangs over
    // the bottom.
    QCOMPARE(frame.topLeft(), work.topLeft());
    QCOMPARE(frame.width(), work.width());
    QVERIFY2(
        work.contains(frame),
        qPrintable(
            QStringLiteral("frame %1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
}

void TestScreen::maximiseFillsTheWorkAreaAndRestores()
{
    ProgramFixture f;
    QVERIFY(startShop(f));
    PlainToolWindow w(QStringLiteral("FProbe"));
    w.show();
    QVERIFY(settled(&w));
    // Kept to prove the way back: the second press on the button must bring the window to exactly
    // this frame.
    const QRect before = frameOf(&w);
    // The talk window, which the start-up opened, holds the first place under the strip; the probe cascades.
    QCOMPARE(frameOf(FSystemTalk).topLeft(), QPoint(0, frameOf(f.main()).bottom() + 4));
    QCOMPARE(frameOf(FSystemTalk).bottom(), workArea().bottom());
    // Greater top and left than the talk window's show that the probe was moved on from the first
    // place and not laid over it.
    QVERIFY(before.top() > frameOf(FSystemTalk).top() && before.left() > 0);
    const QRect mainFrame = frameOf(f.main());
    // Beside the system talk window, which the start-up opened.
    QVERIFY(FSystemTalk && FSystemTalk->isVisible());
    // The target comes from the program's own geometry routine, fed with the frames measured on
    // the screen. The case therefore proves that the window ends up where that routine says, not
    // that the routine's arithmetic is right. It must be computed before the click, while the talk
    // window stands where it was measured.
    const QRect expected =
        MainGeometry::placeChildRect(workArea(), mainFrame.top(), mainFrame.height(), frameOf(FSystemTalk));

    screenshot(QStringLiteral("before-maximise"));
    QVERIFY(pressMaximise(&w));
    // The press travels through the X server, the window manager and back to the program, so the
    // frame is polled. The second comparison after settling catches a window that passes through
    // the right place and then moves on.
    QTRY_COMPARE_WITH_TIMEOUT(frameOf(&w), expected, 10000);
    QVERIFY(settled(&w));
    screenshot(QStringLiteral("maximised"));
    QCOMPARE(frameOf(&w), expected);
    // The window fills its place without being in the maximised state, so the next press on the
    // same button arrives as another maximise request, which has to restore the old frame.
    QVERIFY(!w.isMaximized());

    QVERIFY(pressMaximise(&w));
    QTRY_COMPARE_WITH_TIMEOUT(frameOf(&w), before, 10000);
    QVERIFY(settled(&w));
    screenshot(QStringLiteral("restored"));
    QCOMPARE(frameOf(&w), before);

    // Asked by the program, the window manager answers with a maximise of its own: the same place.
    w.showMaximized();
    QTRY_COMPARE_WITH_TIMEOUT(frameOf(&w), expected, 10000);
    QVERIFY(settled(&w));
    QCOMPARE(frameOf(&w), expected);
}

void TestScreen::newWindowsCascade()
{
    ProgramFixture f;
    QVERIFY(startShop(f));
    // All three stay open together, as each new place is judged against the windows before it. The
    // loop lets one settle before the next is shown, so the order of the places is the order of
    // the list.
    PlainToolWindow a(QStringLiteral("FFirst")), b(QStringLiteral("FSecond")), c(QStringLiteral("FThird"));
    for (PlainToolWindow *w : {&a, &b, &c}) {
        w->show();
        QVERIFY(settled(w));
    }
    screenshot(QStringLiteral("cascade"));
    const QRect strip = frameOf(f.main());
    QVERIFY(frameOf(&a).top() > strip.bottom());
    // Only the direction is checked, strictly to the right and down from window to window; the
    // size of the step is left free.
    QVERIFY(frameOf(&b).left() > frameOf(&a).left());
    QVERIFY(frameOf(&b).top() > frameOf(&a).top());
    QVERIFY(frameOf(&c).left() > frameOf(&b).left());
    QVERIFY(frameOf(&c).top() > frameOf(&b).top());
    for (PlainToolWindow *w : {&a, &b, &c})
        QVERIFY(workArea().contains(frameOf(w)));

    // Larger than the room under the strip: made to fit it, its buttons at the bottom within reach.
    PlainToolWindow tall(QStringLiteral("FTall"));
    // Deliberately too large in both directions, so that containment in the work area can hold
    // only if the program or the window manager shrinks the window.
    tall.resize(1600, 1400);
    tall.show();
    QVERIFY(settled(&tall));
    screenshot(QStringLiteral("cascade-large"));
    QVERIFY(frameOf(&tall).top() > strip.bottom());
    QVERIFY(workArea().contains(frameOf(&tall)));
}

void TestScreen::requestLogOpensAtTheBottomLeft()
{
    ProgramFixture f;
    QVERIFY(startShop(f));
    // Shown for the first time in the shop, where the start-up put it; not cascaded as a new window.
    FLogView->show();
    QVERIFY(settled(FLogView));
    screenshot(QStringLiteral("request-log"));
    const QRect frame = frameOf(FLogView);
    // Left and bottom edges are compared and the size is not. A cascaded window would stand
    // further right or higher and miss one of the two.
    QCOMPARE(frame.left(), workArea().left());
    QCOMPARE(frame.bottom(), workArea().bottom());
    FLogView->close();
}

void TestScreen::captionsAfterAShopSwitch()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        QSKIP("needs xprop to read the shown titles");
    ProgramFixture f;
    QVERIFY(startShop(f));
    TFMain *m = f.main();
    // Read before the switch, because the same product name must follow the new shop's name in
    // brackets afterwards: "[Demo] - X" becomes "[Second] - X".
    const QString product = m->MainCaption;
    QTRY_COMPARE(shownTitle(m), QStringLiteral("[Demo] - ") + product);

    const QString second = f.shopFolder(QStringLiteral("Second"));
    // The order of the lines matters: Demo is first and Second comes next, so Second is row 1 in
    // the list that the first answer below picks from.
    f.writeFile(QStringLiteral("ShopList.ini"), ("Demo=" + f.folder() + "Demo/\r\nSecond=" + second + "\r\n").toUtf8());
    QString dialogTitle;
    // Both answers are queued before the switch is started, since the switch opens its dialogs
    // modally and does not return until they are closed. The first serves the shop list, the
    // second the connection parameters that follow it; pushed the other way round, the cast to
    // TFDBSelect would be applied to the wrong dialog.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        auto *list = static_cast<TFDBSelect *>(d);
        list->VLEShop()->setCurrentCell(1, 0);
        list->findChild<QPushButton *>(QStringLiteral("BOK"))->click();
        return d->result();
    });
    ModalLayer::pushDialogAnswer([&dialogTitle](QDialog *d) {
        // The title has to be read while the dialog is open, as its X window holds the property.
        // The short wait runs the event loop so that the title reaches the X server before xprop
        // asks for it.
        QTest::qWait(300);
        dialogTitle = shownTitle(d);
        d->reject();
        return int(QDialog::Rejected);
    });
    // Runs the whole switch, with both queued dialogs inside this call.
    m->AShopReestrExecute();
    QTRY_COMPARE(shownTitle(m), QStringLiteral("[Second] - ") + product);
    QCOMPARE(KShopApplication::title(), QStringLiteral("[Second] - ") + product);
    QCOMPARE(dialogTitle, FConnectParam->windowTitle());
    // Qt can add the application's display name to a native title without showing it in
    // windowTitle(), which is why the title is taken from the screen. A dialog and a tool window
    // must carry their own name alone; the shop and product belong to the main window.
    QVERIFY(!dialogTitle.contains(product));
    PlainToolWindow tool(QStringLiteral("FTool"));
    tool.show();
    QVERIFY(settled(&tool));
    QCOMPARE(shownTitle(&tool), QStringLiteral("FTool"));
    screenshot(QStringLiteral("caption-after-switch"));
}

void TestScreen::splashIsPaintedDuringTheWait()
{
    ProgramFixture f;
    // The program is started from the fixture's folder and not from where it was built. A hard
    // link gives it a path of its own there, where a symbolic link would resolve back to the build
    // folder. Linking fails across file systems, for example, and then the file is copied.
    const QString program = f.folder() + QStringLiteral("kshop");
    const QByteArray from = QFile::encodeName(testsupport::programFolder() + QStringLiteral("/kshop"));
    if (::link(from.constData(), QFile::encodeName(program).constData()) != 0)
        QVERIFY(QFile::copy(QString::fromLocal8Bit(from), program));
    ProgramProcess p;
    // The child is a process of its own, so the platform and the display are handed to it by name;
    // it shares nothing with this program but the screen.
    p.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setEnvironment(QStringLiteral("DISPLAY"), display->name());
    QVERIFY(p.start(program, {}));

    // The splash is centred, 530 x 300, and shows the logo: blue-green with white lettering.
    const QRect splash(QRect(0, 0, 530, 300).translated(workArea().center() - QPoint(265, 150)));
    bool painted = false;
    QElapsedTimer t;
    t.start();
    // The splash is visible only for a while, so the screen is sampled over and over, with 100 ms
    // between pictures. The loop ends with the first painted picture, after six seconds, or as
    // soon as the program has ended.
    while (!painted && t.elapsed() < 6000 && p.running()) {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        int logo = 0, white = 0;
        // Every seventh pixel is looked at, ten pixels in from the edges. For 530 x 300 this gives
        // 73 columns and 40 rows, 2920 samples in all.
        for (int y = splash.top() + 10; y < splash.bottom() - 10; y += 7) {
            for (int x = splash.left() + 10; x < splash.right() - 10; x += 7) {
                const QColor c = shot.pixelColor(x, y);
                // Blue-green means that both blue and green exceed red by more than 20: (0, 139,
                // 139) counts, while white (255, 255, 255) and greys do not and fall through to
                // the test for white.
                if (c.blue() > c.red() + 20 && c.green() > c.red() + 20)
                    ++logo;
                else if (c.red() > 230 && c.green() > 230 && c.blue() > 230)
                    ++white;
            }
        }
        // Over 1000 of the 2920 samples, about a third, must be blue-green and more than ten
        // white. An empty window of one colour fails one of the two conditions, so a splash that
        // is mapped but not painted does not pass.
        painted = logo > 1000 && white > 10;
        // The very picture that was judged is saved; a new grab might come after the splash has
        // gone.
        if (painted)
            shot.save(screenshotFolder() + QStringLiteral("splash.png"));
        QTest::qWait(100);
    }
    if (!painted)
        screenshot(QStringLiteral("splash-not-painted"));
    QVERIFY2(painted, "the splash was never painted");
    // The program has no reason to end by itself, so it is told to, and the case then requires it
    // to be gone within 15 seconds.
    p.sendSignal(SIGTERM);
    QVERIFY(p.waitForEnd(15000));
}

void TestScreen::boxIsWideEnoughForItsCaption()
{
    // A short text under a longer caption, as the server setup's "restored" box.
    const QString caption = QStringLiteral("Настройка сервера");
    // Filled in by the timer below while the box is open. If the box never settles, the width
    // stays 0 and the last check fails, as 0 is less than 0 + 94.
    QRect frame;
    int captionWidth = 0;
    // messageBox does not return until the box is answered, so the measuring is queued beforehand
    // and runs inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = QApplication::activeModalWidget()) != nullptr, 10000);
        if (settled(box)) {
            screenshot(QStringLiteral("box-caption"));
            frame = frameOf(box);
            // The caption is measured in the box's own font made bold, which stands in for the
            // title bar's lettering. The check below adds 4 * 16 + 6 * 5 = 94 pixels for icon,
            // buttons and gaps: a caption 150 pixels wide needs a frame of at least 244.
            QFont bold = box->font();
            bold.setBold(true);
            captionWidth = QFontMetrics(bold).horizontalAdvance(caption);
        }
        // Clicked whether or not the box settled, because without the click messageBox would never
        // return.
        box->findChild<QPushButton *>()->click();
    });
    QCOMPARE(ModalLayer::messageBox(nullptr, QStringLiteral("Магазин восстановлен."), caption,
                                    ModalLayer::MbIconInformation),
             int(ModalLayer::IdOk));
    // The title bar holds the caption beside the window's icon and its three buttons, 16 pixels or more each,
    // with the gaps around them.
    QVERIFY2(frame.width() >= captionWidth + 4 * 16 + 6 * 5,
             qPrintable(QStringLiteral("box %1 wide, caption %2").arg(frame.width()).arg(captionWidth)));
}

// The preview of the site files window opens where it was stored, frame and all, and stores the place it
// shows: closed and opened again it stays put.
void TestScreen::filesPreviewReopensWhereItWasStored()
{
    ProgramFixture f;
    QVERIFY(startShop(f));
    // The folders spell out the upload time given in the row below, 17 May 2024 at 10:30, without
    // the seconds. File and row have to agree for the preview to find its picture.
    const QString picture = f.shopFolder(QStringLiteral("Demo")) + QStringLiteral("files/2024/05_17/10_30/p.png");
    QDir().mkpath(QFileInfo(picture).path());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(picture));
    FbQuery *q = DMMain->QAutoCommit;
    // ELEM_ID 42 and USER_ID 7 are the same numbers that the window is opened with further down;
    // with others this row would not be the one asked for.
    q->setSql(QStringLiteral("INSERT INTO U_FILES_STORE (ID, ELEM_ID, USER_ID, KIND_KEY, FILE_NAME, UPLOAD_TIME, "
                             "UPLOAD_OK, REAL_NAME, POS) VALUES (1, 42, 7, 'kBase', 'p.png', :T, 1, 'p.png', 1)"));
    q->setParam(QStringLiteral("T"), QDateTime(QDate(2024, 5, 17), QTime(10, 30, 12)));
    QVERIFY(q->exec());
    q->close();
    const QString section = QStringLiteral("FFilesControlPreview");
    // Reads the layout file anew at each call, so the comparison is with what was really written
    // and not with a value kept in memory.
    const auto stored = [&] {
        const IniFile ini(LayoutStore::fileName());
        return QRect(ini.readString(section, QStringLiteral("Left")).toInt(),
                     ini.readString(section, QStringLiteral("Top")).toInt(),
                     ini.readString(section, QStringLiteral("Width")).toInt(),
                     ini.readString(section, QStringLiteral("Height")).toInt());
    };
    // One list takes the frame at each opening, the other the frame after a trip to another page
    // and back. Nothing is added when the preview does not appear, so the sizes of the lists tell
    // how many openings were measured.
    QList<QRect> shown;
    QList<QRect> shownAgain;
    // Queues the answer first and then opens the window modally; the answer runs inside
    // ShowFilesControl, does the measuring and rejects the window, which lets the call return.
    // Both lists are therefore complete when open() comes back.
    const auto open = [&](const QString &shot) {
        ModalLayer::pushDialogAnswer([&, shot](QDialog *d) {
            auto *w = static_cast<TFFilesControl *>(d);
            if (QTest::qWaitFor([&] { return w->previewShown(); }, 5000) && settled(w->preview())) {
                screenshot(shot);
                shown << frameOf(w->preview());
                // Another page hides it; back on the list it shows where it was.
                auto *pages = w->findChild<QTabWidget *>(QStringLiteral("PCFiles"));
                // Leaving the list page hides the preview and returning shows it again without
                // closing the window, which is a second way for it to lose its place.
                pages->setCurrentIndex(TFFilesControl::PageImage);
                pages->setCurrentIndex(TFFilesControl::PageFiles);
                if (QTest::qWaitFor([&] { return w->previewShown(); }, 5000) && settled(w->preview()))
                    shownAgain << frameOf(w->preview());
            }
            w->reject();
            return w->result();
        });
        return ShowFilesControl(QStringLiteral("u_files_store"), 42, 7);
    };
    // Placed by the window manager at its first show.
    QVERIFY(open(QStringLiteral("files-preview-first")));
    QCOMPARE(shownAgain, shown);
    // The stored rectangle equals the outer frame, title bar and borders included, and not the
    // client area.
    QCOMPARE(stored(), shown.at(0));
    // Emptied so that the indexes below count the openings with a prepared place: 0 is the first,
    // 1 the repeat, 2 the one off the screen.
    shown.clear();
    shownAgain.clear();
    {
        // Written between two openings, while no window is up that could store its own place over
        // it. The braces end the IniFile before the next opening reads the file.
        IniFile ini(LayoutStore::fileName());
        ini.writeString(section, QStringLiteral("Left"), QStringLiteral("620"));
        ini.writeString(section, QStringLiteral("Top"), QStringLiteral("347"));
        ini.writeString(section, QStringLiteral("Width"), QStringLiteral("320"));
        ini.writeString(section, QStringLiteral("Height"), QStringLiteral("260"));
    }
    QVERIFY(open(QStringLiteral("files-preview")));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0), QRect(620, 347, 320, 260));
    QCOMPARE(shownAgain, shown);
    QCOMPARE(stored(), shown.at(0));
    // Nothing is written in between, so this opening lives on what the previous one stored. If the
    // client position were stored and then used as the frame's, the window would creep by the
    // height of its title bar each time.
    QVERIFY(open(QStringLiteral("files-preview-again")));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1), shown.at(0));
    QCOMPARE(stored(), shown.at(0));

    // A place half off the screen (a smaller screen than the one it was stored on) comes back onto it.
    {
        IniFile ini(LayoutStore::fileName());
        // Only the corner is changed; the size stays 320 x 260 from before. The window would reach
        // to x = 1560 and y = 955. It must come back by moving alone, which the size check proves.
        ini.writeString(section, QStringLiteral("Left"), QStringLiteral("1240"));
        ini.writeString(section, QStringLiteral("Top"), QStringLiteral("695"));
    }
    QVERIFY(open(QStringLiteral("files-preview-off-screen")));
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(2).size(), QSize(320, 260));
    QVERIFY2(workArea().contains(shown.at(2)),
             qPrintable(QStringLiteral("%1,%2").arg(shown.at(2).x()).arg(shown.at(2).y())));
    // The corrected place is stored, not the one asked for, so the next opening starts from a
    // place on the screen.
    QCOMPARE(stored(), shown.at(2));
    // The window is a global and would outlive the fixture, so it is deleted while the fixture
    // still exists; the null keeps the pointer from being used afterwards.
    delete FFilesControl;
    FFilesControl = nullptr;
}

// The group and user dialogs of the rights window open over it, wherever it stands, not over the strip at
// the top of the screen.
void TestScreen::rightsDialogsOpenOverTheirWindow()
{
    // Declared before the fixture, so it is destroyed after it: locals go in reverse order, and
    // the program's windows may talk to the server until the end.
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    const QString shop = f.shopFolder(QStringLiteral("Rights"));
    // The shop is set up by hand through three files: the list, the current shop, and the shop's
    // own address and login. No password is written, so the program has to ask for it, and the
    // answer below types it in.
    f.writeFile(QStringLiteral("ShopList.ini"), ("Rights=" + shop + "\r\n").toUtf8());
    f.writeFile(QStringLiteral("KShop.ini"), ("[DBShop]\r\nCurrentDBShop=" + shop + "\r\n").toUtf8());
    f.writeFile(QStringLiteral("Rights/Shop.ini"),
                ("[Connect]\r\nURL=" + server.baseUrl() + "\r\nLogin=" + ShopServer::demoLogin() + "\r\n").toUtf8());
    f.createWindows();
    // Must be queued before showAsStrip, since the first show opens the shop and with it the
    // password question.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EPassword"))->setText(ShopServer::demoPassword());
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    f.main()->showAsStrip();
    QVERIFY(QTest::qWaitFor([] { return DMMain->FIBDatabase->isConnected(); }, 10000) && settled(f.main()));
    f.main()->action(QStringLiteral("AUserRight"))->trigger();
    // The window exists before its data has arrived from the server. An active group data set is
    // the sign that there is a group and a user to edit.
    QVERIFY(QTest::qWaitFor([] { return FUserRight && FUserRight->FDSUserGroup->isActive(); }, 15000));
    // Put well away from the strip and the screen's corner, so that a dialog centred on either
    // would not pass for one centred on this window. The frame's centre is at 799,549.
    MainGeometry::setFrameGeometry(FUserRight, QRect(420, 330, 760, 440), f.main());
    QVERIFY(settled(FUserRight));
    const QRect window = frameOf(FUserRight);
    QList<QRect> dialogs;
    const auto look = [&](const QString &shot) {
        // The name is copied into the answer: look() returns at once, and its argument is gone by
        // the time the dialog opens. The other captures live in the test function and may stay
        // references.
        ModalLayer::pushDialogAnswer([&, shot](QDialog *d) {
            if (settled(d)) {
                screenshot(shot);
                dialogs << frameOf(d);
            }
            // Rejected, so neither dialog changes a group or a user.
            return int(QDialog::Rejected);
        });
    };
    look(QStringLiteral("rights-group-dialog"));
    FUserRight->AGroupEditExecute();
    look(QStringLiteral("rights-user-dialog"));
    FUserRight->AUserEditExecute();
    // A dialog that did not open or settle adds nothing, so this count has to be checked before
    // the loop, which would pass on an empty list.
    QCOMPARE(dialogs.size(), 2);
    for (const QRect &d : dialogs) {
        // Centres are compared, which leaves the dialogs free in size. With the window's centre at
        // 799,549 a dialog centred at 820,560 passes, being 21 and 11 pixels off, and one at
        // 830,549 fails.
        const QPoint off = d.center() - window.center();
        QVERIFY2(window.contains(d.center()) && qAbs(off.x()) < 30 && qAbs(off.y()) < 30,
                 qPrintable(QStringLiteral("dialog at %1,%2 over the window at %3,%4")
                                .arg(d.x())
                                .arg(d.y())
                                .arg(window.x())
                                .arg(window.y())));
    }
    // Cancel need not hide the window at once, hence the wait.
    FUserRight->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
    QVERIFY(QTest::qWaitFor([] { return !FUserRight->isVisible(); }, 10000));
}

namespace {

using testsupport::foldedActions;

// The colour the screen shows in the middle of a widget.
QColor shownColor(QWidget *w)
{
    // One pixel is taken from the real screen and not from the widget, so the answer includes
    // whatever covers the widget at its centre. Pending paints are handled first for the same
    // reason as in screenshot().
    QCoreApplication::processEvents();
    const QPoint at = w->mapToGlobal(w->rect().center());
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
}

bool fitsTheWorkArea(QWidget *w)
{
    // Prints the frame when it does not fit, as QVERIFY would report no more than a false
    // condition. It returns a plain bool, which lets the dialog answers use it where a QVERIFY
    // could not end the test.
    const QRect frame = frameOf(w);
    if (!workArea().contains(frame))
        qWarning("%s: frame %d,%d %dx%d", qPrintable(w->objectName()), frame.x(), frame.y(), frame.width(),
                 frame.height());
    return workArea().contains(frame);
}

} // namespace

// The params window (editable: the red strip) and its close question, then the discounts window that
// another user holds (read-only): each framed inside the work area, its Russian texts whole.
void TestScreen::tableSetWindowsAndTheirCloseQuestion()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // A second client takes the discount tables before the program starts, under another login,
    // and holds them for the whole case. The empty string says that the server reported no error;
    // if the take failed, the later read-only part would have nothing to show.
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                          QStringLiteral("get_command=GET_DISCOUNT&put_command=PUT_DISCOUNT")),
             QString());
    ProgramFixture f;
    f.withSystemTalk = false;
    f.prepareServerShop(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Screen"));
    f.main()->showAsStrip();
    QVERIFY(QTest::qWaitFor([] { return DMMain && DMMain->FIBDatabase->isConnected(); }, 10000));
    QVERIFY(settled(f.main()));
    // The kinds and currencies as the windows that fetch them leave them.
    for (const char *sql :
         {"INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (1, 'PARAM_KIND_KEY', "
          "'kDefault', 'Обычный', 1)",
          "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (2, 'PARAM_KIND_KEY', "
          "'kMeasure', 'Мера (вес, объём)', 2)",
          "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (3, 'DISC_KIND_KEY', "
          "'kGoods', 'На товары', 1)",
          "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (4, 'DISC_KIND_KEY', "
          "'kDelivery', 'На доставку', 2)",
          "INSERT INTO CUT_CURRENCY (ID, NAME, POS) VALUES (1, 'Рубль', 1)",
          "INSERT INTO CUT_CURRENCY (ID, NAME, POS) VALUES (2, 'Доллар США', 2)"}) {
        // The statements hold Russian text in UTF-8, so they are converted explicitly. The query
        // is shared by the program, and each round closes it before the next statement is set.
        DMMain->QAutoCommit->setSql(QString::fromUtf8(sql));
        QVERIFY(DMMain->QAutoCommit->exec());
        DMMain->QAutoCommit->close();
    }

    f.main()->action(QStringLiteral("AParam"))->trigger();
    // The window appears before the server has given out its tables; checkedOut() is the state in
    // which its rows can be edited.
    QVERIFY(QTest::qWaitFor([] { return FParam && FParam->checkedOut(); }, 15000));
    QVERIFY(settled(FParam));
    // Adds a row, which leaves an unsaved change. Without one the close further down would have no
    // reason to ask.
    FParam->action(QStringLiteral("AParamAdd"))->trigger();
    screenshot(QStringLiteral("params"));
    QVERIFY(fitsTheWorkArea(FParam));
    QCOMPARE(testsupport::cutTexts(FParam), QStringList());
    QCOMPARE(foldedActions(FParam), QStringList());
    QCOMPARE(shownColor(FParam->findChild<QWidget *>(QStringLiteral("PRed"))), QColor(Qt::red));

    // Stays false if no question comes up, so the check after close() also proves that the
    // question was asked.
    bool asked = false;
    QStringList cut;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        asked = settled(d) && fitsTheWorkArea(d);
        screenshot(QStringLiteral("params-close-question"));
        cut = testsupport::cutTexts(d);
        // Ignore gives up the change and lets the close go through; the window must be hidden
        // afterwards.
        return int(ModalLayer::IdIgnore);
    });
    FParam->close();
    QVERIFY(asked);
    QCOMPARE(cut, QStringList());
    QVERIFY(!FParam->isVisible());

    // Answers the box that names the other holder of the tables. Yes goes on to open the window
    // read-only; the box has to be answered in advance because it comes up while the window is
    // being opened.
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    f.main()->action(QStringLiteral("ADiscount"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FDiscount && FDiscount->checkedOut(); }, 15000));
    // The holder is named by the account's display name and not by its login, so the text proves
    // that the program learned from the server who has the tables.
    QVERIFY(ModalLayer::shownBoxes().last().text.contains(QStringLiteral("Менеджер магазина")));
    QVERIFY(settled(FDiscount));
    screenshot(QStringLiteral("discounts-read-only"));
    QVERIFY(fitsTheWorkArea(FDiscount));
    QCOMPARE(testsupport::cutTexts(FDiscount), QStringList());
    QCOMPARE(foldedActions(FDiscount), QStringList());
    QVERIFY(!FDiscount->editable());
    // The red strip marks a window that may be edited, so for the read-only one any other colour
    // will do.
    QVERIFY(shownColor(FDiscount->findChild<QWidget *>(QStringLiteral("PRed"))) != QColor(Qt::red));
    FDiscount->close();
    QVERIFY(!FDiscount->isVisible());
    // Deleted while the fixture and the server are still alive; both are destroyed only when the
    // function ends.
    delete FParam;
    delete FDiscount;
}

namespace {

// Runs xdotool with the arguments while the program goes on handling events (a drag runs a loop of its own).
bool xdotoolWhileRunning(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments);
    QElapsedTimer t;
    t.start();
    // A drag runs inside this program's event loop, so the wait has to keep handling events: a
    // blocking waitForFinished would leave the mouse moves unread until the button was up again.
    // After 15 seconds the process counts as failed, and QProcess kills it when it is destroyed.
    while (p.state() != QProcess::NotRunning && t.elapsed() < 15000)
        QTest::qWait(20);
    const bool done = p.state() == QProcess::NotRunning && p.exitCode() == 0;
    if (!done)
        qWarning("xdotool: %s", p.readAll().constData());
    return done;
}

QTreeWidgetItem *treeNode(QTreeWidget *tree, qint64 id)
{
    // Walks the whole tree, children included, and returns null when the id is not there. Callers
    // hand the result straight to setCurrentItem or visualItemRect, so they must ask for ids that
    // the demo shop has.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

} // namespace

// The providers and currencies windows, the provider dialog, the key set editor's three pages in and out of
// the system mode and the picture profile dialog, each inside the work area with its Russian texts whole;
// user key values dragged with the mouse onto another key of the tree go to it.
void TestScreen::referenceListWindows()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    f.prepareServerShop(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Screen"));
    f.main()->showAsStrip();
    QVERIFY(QTest::qWaitFor([] { return DMMain && DMMain->FIBDatabase->isConnected(); }, 10000));
    QVERIFY(settled(f.main()));
    // The tool bars of the pages not shown have nothing on the screen.
    const auto folded = [](QWidget *w) {
        QStringList out;
        for (const QString &a : foldedActions(w)) {
            auto *bar = w->findChild<QToolBar *>(a.section(QLatin1Char(':'), 0, 0));
            if (bar && bar->isVisible())
                out << a;
        }
        return out;
    };
    // QVERIFY and QCOMPARE return from the function they stand in, which is this lambda and not
    // the test. The test itself would run on after a failure, so callers look at
    // currentTestFailed() after the call and return.
    const auto looks = [&folded](QWidget *w, const QString &name) {
        QVERIFY(settled(w));
        screenshot(name);
        QVERIFY(fitsTheWorkArea(w));
        QCOMPARE(testsupport::cutTexts(w), QStringList());
        QCOMPARE(folded(w).join(QLatin1Char(',')), QString());
    };

    f.main()->action(QStringLiteral("AProvider"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FProvider && FProvider->checkedOut(); }, 15000));
    looks(FProvider, QStringLiteral("providers"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(shownColor(FProvider->findChild<QWidget *>(QStringLiteral("PRed"))), QColor(Qt::red));
    // Written by the queued answer. It stays false if the action opens no dialog, so the check
    // covers that as well.
    bool dialogFits = false;
    QStringList dialogCut;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        dialogFits = settled(d) && fitsTheWorkArea(d);
        screenshot(QStringLiteral("provider-dialog"));
        dialogCut = testsupport::cutTexts(d);
        return int(QDialog::Rejected);
    });
    FProvider->action(QStringLiteral("AProvEdit"))->trigger();
    QVERIFY(dialogFits);
    QCOMPARE(dialogCut, QStringList());
    FProvider->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();

    f.main()->action(QStringLiteral("ACurrency"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FCurrency && FCurrency->checkedOut(); }, 15000));
    looks(FCurrency, QStringLiteral("currencies"));
    if (QTest::currentTestFailed())
        return;
    FCurrency->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();

    f.main()->action(QStringLiteral("AKeyValue"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FKeyValue && FKeyValue->checkedOut(); }, 15000));
    looks(FKeyValue, QStringLiteral("key-sets"));
    if (QTest::currentTestFailed())
        return;
    auto *sets = FKeyValue->findChild<QTreeWidget *>(QStringLiteral("TVKeySet"));
    sets->setFocus();
    // Ctrl+S is what switches the system mode on in this window. The focus is put on the key set
    // tree first, and the mode is then asked of the window itself.
    QTest::keyClick(FKeyValue, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(FKeyValue->systemMode());
    // The node is chosen after the switch to the system mode. Its values fill the grid whose first
    // row is examined below.
    sets->setCurrentItem(treeNode(sets, 23));
    looks(FKeyValue, QStringLiteral("key-sets-system-mode"));
    if (QTest::currentTestFailed())
        return;
    // The profile button is painted in the value column's cells.
    auto *keys = FKeyValue->findChild<DBGrid *>(QStringLiteral("DBKeyValue"));
    const DBGridColumn *value = keys->column(GridColumnIndex(keys, QStringLiteral("VALUE_TXT")));
    const QRect cell = keys->view()->visualRect(keys->view()->model()->index(0, value->index()));
    // Computed from the cell's rectangle in row 0. An empty rectangle would mean that the cell has
    // no such button, and the colour comparison below would then say nothing.
    const QRect button = value->editButtonRect(cell, 1);
    QVERIFY(!button.isEmpty());
    // Grabbed from the viewport and not from the screen, because visualRect gives viewport
    // coordinates and the pixels can then be addressed without conversion.
    const QImage shot = keys->view()->viewport()->grab().toImage();
    // The cell's background is sampled two pixels from its left edge. The button counts as painted
    // if its centre or its left edge differs from that; two points are tried since one of them may
    // happen to have the background's colour.
    QVERIFY(shot.pixelColor(button.center()) != shot.pixelColor(cell.left() + 2, cell.center().y()) ||
            shot.pixelColor(button.left() + 1, button.center().y()) != shot.pixelColor(cell.left() + 2, cell.center().y()));
    bool profileFits = false;
    QStringList profileCut;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        profileFits = settled(d) && fitsTheWorkArea(d);
        screenshot(QStringLiteral("picture-profile"));
        profileCut = testsupport::cutTexts(d);
        return int(QDialog::Rejected);
    });
    FKeyValue->action(QStringLiteral("AValueProfile"))->trigger();
    QVERIFY(profileFits);
    QCOMPARE(profileCut, QStringList());

    auto *pages = FKeyValue->findChild<QTabWidget *>(QStringLiteral("PCMain"));
    pages->setCurrentWidget(FKeyValue->findChild<QWidget *>(QStringLiteral("TSUserKey")));
    auto *userKeys = FKeyValue->findChild<QTreeWidget *>(QStringLiteral("TVUserKey"));
    userKeys->setCurrentItem(treeNode(userKeys, 2));
    looks(FKeyValue, QStringLiteral("user-keys"));
    if (QTest::currentTestFailed())
        return;

    // Two values selected and dragged with the mouse onto "Цены".
    auto *values = FKeyValue->findChild<DBGrid *>(QStringLiteral("DBUserKeyValue"));
    FbDataSet *valueRows = FKeyValue->FDSUserKeyValue;
    // Two rows are selected by bookmark, so the drag has to carry a selection and not just the row
    // under the pointer.
    values->setSelected(valueRows->bookmarkAt(0), true);
    values->setSelected(valueRows->bookmarkAt(1), true);
    QTableView *view = values->view();
    // The press lands on row 1, which is one of the two selected rows. Points are converted to
    // screen coordinates because xdotool moves the pointer over the whole screen.
    const QPoint from = view->viewport()->mapToGlobal(view->visualRect(view->model()->index(1, 1)).center());
    const QRect target = userKeys->visualItemRect(treeNode(userKeys, 4));
    const QPoint to = userKeys->viewport()->mapToGlobal(QPoint(target.left() + 6, target.center().y()));
    const QPoint halfway = (from + to) / 2;
    // The gesture goes in steps: press, a small move of 20,5 to get past the distance at which Qt
    // starts a drag (10 pixels by default), a stop halfway, then the target. The pauses give the
    // program time to handle each step. The longer one before the release lets the tree see the
    // pointer over the target; a drop sent too early could be missed.
    QVERIFY(xdotoolWhileRunning({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                                 QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                                 QStringLiteral("0.3"), QStringLiteral("mousemove"), QString::number(from.x() + 20),
                                 QString::number(from.y() + 5), QStringLiteral("sleep"), QStringLiteral("0.3"),
                                 QStringLiteral("mousemove"), QString::number(halfway.x()),
                                 QString::number(halfway.y()), QStringLiteral("sleep"), QStringLiteral("0.3"),
                                 QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
                                 QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("mouseup"),
                                 QStringLiteral("1")}));
    // The dropped values' new key becomes the current node, which shows that the drop was handled.
    // Only then is the table counted.
    QVERIFY(QTest::qWaitFor([userKeys] { return TreeNodeId(userKeys->currentItem()) == 4; }, 5000));
    QVERIFY(settled(FKeyValue));
    screenshot(QStringLiteral("user-keys-values-dropped"));
    // Three rows: the two dropped ones and one more under that key. The value comes back as text
    // and is compared as text.
    QCOMPARE(DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM USER_KEY_VALUE WHERE USER_KEY_ID = 4")),
             QStringLiteral("3"));

    pages->setCurrentWidget(FKeyValue->findChild<QWidget *>(QStringLiteral("TSSmartFilter")));
    looks(FKeyValue, QStringLiteral("queries"));
    if (QTest::currentTestFailed())
        return;
    // Cancel leaves the moved values unsent, and the window must be hidden as soon as the click
    // returns, with no question left open.
    FKeyValue->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
    QVERIFY(!FKeyValue->isVisible());
    delete FProvider;
    delete FCurrency;
    delete FKeyValue;
}

// The info fields manager with its two dialogs and the topic manager's three pages, as the administrator sees
// them: on the screen, nothing cut.
void TestScreen::catalogueManagers()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    f.prepareServerShop(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Screen"));
    f.main()->showAsStrip();
    QVERIFY(QTest::qWaitFor([] { return DMMain && DMMain->FIBDatabase->isConnected(); }, 10000));
    QVERIFY(settled(f.main()));
    const auto looks = [](QWidget *w, const QString &name) {
        QVERIFY(settled(w));
        screenshot(name);
        QVERIFY(fitsTheWorkArea(w));
        QCOMPARE(testsupport::cutTexts(w), QStringList());
    };
    // Captures by value, since the answer runs after this lambda has returned: the name is copied,
    // and so are the two pointers. The variables they point to must live until the dialog has been
    // shown.
    const auto dialogLooks = [](const QString &name, bool *fits, QStringList *cut) {
        ModalLayer::pushDialogAnswer([=](QDialog *d) {
            *fits = settled(d) && fitsTheWorkArea(d);
            screenshot(name);
            *cut = testsupport::cutTexts(d);
            return int(QDialog::Rejected);
        });
    };

    f.main()->action(QStringLiteral("AInfoManager"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FInfoManager && FInfoManager->checkedOut(); }, 15000));
    auto *fields = FInfoManager->findChild<QTreeWidget *>(QStringLiteral("TVInfo"));
    fields->setCurrentItem(treeNode(fields, 5));
    looks(FInfoManager, QStringLiteral("info-fields"));
    if (QTest::currentTestFailed())
        return;
    bool fits = false;
    QStringList cut;
    dialogLooks(QStringLiteral("info-field-dialog"), &fits, &cut);
    FInfoManager->action(QStringLiteral("AInfoEdit"))->trigger();
    QVERIFY(fits);
    QCOMPARE(cut, QStringList());
    // Reset before the second dialog; otherwise the first one's true would hide a dialog that
    // never opened.
    fits = false;
    dialogLooks(QStringLiteral("info-value-dialog"), &fits, &cut);
    FInfoManager->action(QStringLiteral("AValueEdit"))->trigger();
    QVERIFY(fits);
    QCOMPARE(cut, QStringList());
    // Two values of "Сорт чая" dragged with the mouse onto "Страна" go to it, which then shows them.
    auto *values = FInfoManager->findChild<DBGrid *>(QStringLiteral("DBInfoValue"));
    // Rows may still be selected from the dialog before, so the selection is emptied to make sure
    // that exactly the first two are dragged.
    values->clearSelectedRows();
    values->setSelected(FInfoManager->FDSInfoValue->bookmarkAt(0), true);
    values->setSelected(FInfoManager->FDSInfoValue->bookmarkAt(1), true);
    QTableView *valueView = values->view();
    const QPoint from = valueView->viewport()->mapToGlobal(valueView->visualRect(valueView->model()->index(1, 1)).center());
    const QRect country = fields->visualItemRect(treeNode(fields, 2));
    const QPoint to = fields->viewport()->mapToGlobal(QPoint(country.left() + 6, country.center().y()));
    const QPoint halfway = (from + to) / 2;
    QVERIFY(xdotoolWhileRunning({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                                 QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                                 QStringLiteral("0.3"), QStringLiteral("mousemove"), QString::number(from.x() + 20),
                                 QString::number(from.y() + 5), QStringLiteral("sleep"), QStringLiteral("0.3"),
                                 QStringLiteral("mousemove"), QString::number(halfway.x()),
                                 QString::number(halfway.y()), QStringLiteral("sleep"), QStringLiteral("0.3"),
                                 QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
                                 QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("mouseup"),
                                 QStringLiteral("1")}));
    // As with the user keys, the receiving node becomes current once the drop is done, so this is
    // the signal to count. The six rows under it include the two that were dropped.
    QVERIFY(QTest::qWaitFor([fields] { return TreeNodeId(fields->currentItem()) == 2; }, 5000));
    QCOMPARE(DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM INFO_VALUE WHERE INFO_ID = 2")),
             QStringLiteral("6"));
    QVERIFY(settled(FInfoManager));
    screenshot(QStringLiteral("info-values-dropped"));
    FInfoManager->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();

    f.main()->action(QStringLiteral("ATopic"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FTopic && FTopic->checkedOut(); }, 15000));
    auto *topics = FTopic->findChild<QTreeWidget *>(QStringLiteral("TVTopic"));
    topics->setCurrentItem(treeNode(topics, 2));
    looks(FTopic, QStringLiteral("topics-options"));
    if (QTest::currentTestFailed())
        return;
    // The same stepwise gesture as above, for any two widgets. Points are given in each widget's
    // own coordinates and turned into screen coordinates, so the source and the target may be
    // different trees. It returns when xdotool has ended, and the drop's effect still has to be
    // waited for.
    const auto drag = [](QWidget *fromView, const QPoint &fromAt, QWidget *toView, const QPoint &toAt) {
        const QPoint from = fromView->mapToGlobal(fromAt);
        const QPoint to = toView->mapToGlobal(toAt);
        const QPoint halfway = (from + to) / 2;
        return xdotoolWhileRunning(
            {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.3"),
             QStringLiteral("mousemove"), QString::number(from.x() + 20), QString::number(from.y() + 5),
             QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousemove"), QString::number(halfway.x()),
             QString::number(halfway.y()), QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousemove"),
             QString::number(to.x()), QString::number(to.y()), QStringLiteral("sleep"), QStringLiteral("0.5"),
             QStringLiteral("mouseup"), QStringLiteral("1")});
    };
    // "Кофе" dropped with the mouse below every topic: the last subtopic of the home page, not a second top.
    topics->setCurrentItem(treeNode(topics, 5));
    const QRect coffee = topics->visualItemRect(treeNode(topics, 5));
    // The grip is six pixels into the item's text row. The release is 20 pixels above the bottom
    // of the viewport, in the empty area under the last topic, so no item lies beneath the
    // pointer.
    QVERIFY(drag(topics->viewport(), QPoint(coffee.left() + 6, coffee.center().y()), topics->viewport(),
                 QPoint(40, topics->viewport()->height() - 20)));
    // Index 4 makes it the fifth child of node 1. Both nodes are looked up anew at each poll, so
    // the check does not hold on to items that a rebuilt tree might have replaced.
    QVERIFY(QTest::qWaitFor([topics] { return treeNode(topics, 1)->indexOfChild(treeNode(topics, 5)) == 4; }, 5000));
    QCOMPARE(topics->topLevelItemCount(), 1);
    auto *pages = FTopic->findChild<QTabWidget *>(QStringLiteral("PCTopic"));
    pages->setCurrentWidget(FTopic->findChild<QWidget *>(QStringLiteral("TSAltTopic")));
    auto *kinds = FTopic->findChild<QComboBox *>(QStringLiteral("DBCBAltTopicKindKey"));
    kinds->setCurrentIndex(kinds->count() - 1);
    looks(FTopic, QStringLiteral("topics-alternative"));
    if (QTest::currentTestFailed())
        return;
    // "Новинки" dragged with the mouse into the alternative tree, below its entries: a new entry at its top.
    auto *alt = FTopic->findChild<QTreeWidget *>(QStringLiteral("TVAltTopic"));
    // Counted beforehand so that the check does not depend on how many entries the demo shop has.
    // With three entries the drop must give four, and the new one stands at index 3.
    const int entries = alt->topLevelItemCount();
    topics->setCurrentItem(treeNode(topics, 6));
    const QRect news = topics->visualItemRect(treeNode(topics, 6));
    QVERIFY(drag(topics->viewport(), QPoint(news.left() + 6, news.center().y()), alt->viewport(),
                 QPoint(40, alt->viewport()->height() - 20)));
    QVERIFY(QTest::qWaitFor([alt, entries] { return alt->topLevelItemCount() == entries + 1; }, 5000));
    QCOMPARE(alt->topLevelItem(entries)->text(0), QStringLiteral("Новинки"));
    screenshot(QStringLiteral("topics-alternative-dropped"));
    pages->setCurrentWidget(FTopic->findChild<QWidget *>(QStringLiteral("TSTopicRight")));
    looks(FTopic, QStringLiteral("topics-rights"));
    if (QTest::currentTestFailed())
        return;
    FTopic->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();

    // From the topic picker the manager comes modally over it, in front and active, and goes back to it.
    TFTopicSelect *picker = TFTopicSelect::instance();
    bool inFront = false;
    bool backToPicker = false;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        auto *pickerTree = d->findChild<QTreeWidget *>(QStringLiteral("TVTopic"));
        if (!QTest::qWaitFor([pickerTree] { return pickerTree->topLevelItemCount() > 0; }, 10000))
            return int(QDialog::Rejected);
        // The timer is set before the action is triggered, because the trigger does not return
        // while the manager is open over the picker. It fires inside the manager's event loop,
        // checks the manager there and cancels it, which lets the trigger return.
        QTimer::singleShot(0, d, [&] {
            if (QTest::qWaitFor([] { return FTopic && FTopic->isVisible() && FTopic->checkedOut(); }, 15000)) {
                // All three must hold: settled, the active window and modal. A manager hidden
                // behind the picker or open beside it fails.
                inFront = settled(FTopic) && QTest::qWaitForWindowActive(FTopic) && FTopic->isModal();
                screenshot(QStringLiteral("topic-manager-over-picker"));
                FTopic->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
            }
        });
        d->findChild<QAction *>(QStringLiteral("ATopicManager"))->trigger();
        // Evaluated after the manager has closed: it must be gone while the picker still stands,
        // so closing the one has not closed the other.
        backToPicker = !FTopic->isVisible() && d->isVisible();
        return int(QDialog::Rejected);
    });
    // Opens the picker and runs the whole exchange above; both flags are final when it returns.
    ModalLayer::execDialog(picker);
    QVERIFY(inFront);
    QVERIFY(backToPicker);
    delete FInfoManager;
    delete FTopic;
}

int main(int argc, char *argv[])
{
    // The display and its window manager come first: the application connects to them.
    VirtualDisplay screen(true);
    // Must be set before qExec, as init reads it ahead of each case.
    display = &screen;
    if (screen.ok()) {
        // Qt reads the platform when the application object is built, so both variables have to be
        // set before that.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        // Lets the application start without any X server, so that the run reports skipped cases
        // with their reason and does not end on a failed connection.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Built after the display and therefore destroyed before it, so the application lets go of the
    // X server while the server is still running.
    KShopApplication app(argc, argv);
    // Fixes the resolution that font sizes are worked out from, so text widths in pixels do not
    // depend on what the virtual display reports.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_screen.moc"
