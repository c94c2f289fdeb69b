// The user frame's dialogs on a real screen, in Russian, whose captions are the longest: the group setup
// beside the frame, the goods picker of the frame and the frame copy, under a window manager (openbox) on a
// private virtual display (Xvfb), their texts whole and on the screen; screenshots go to "screenshots/" in
// the working folder. Without Xvfb and openbox every case skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/dialogs/TFUserFrameCopy.h"
#include "catalogue/frame/dialogs/TFUserFrameGroupSetup.h"
#include "catalogue/frame/dialogs/TFUserFrameStoreSelect.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

namespace {

using testsupport::fitsScreen;
using testsupport::settled;

// Set by main() before the case runs and owned there; the case only reads it.
VirtualDisplay *display = nullptr;

} // namespace

class TestFrameDialogsScreen : public QObject
{
    Q_OBJECT
private slots:
    void dialogs();
};

// Takes the three dialogs one after another in a single start of the program. For each it checks
// the place on the screen, saves a picture and collects the texts that do not fit.
void TestFrameDialogsScreen::dialogs()
{
    if (!display->ok())
        QSKIP(qPrintable(display->whyNot()));
    ShopServer server;
    QVERIFY(server.start());
    const QStringList pair = server.query(QStringLiteral(
        "SELECT p.id, c.id FROM topic p JOIN topic c ON c.tindex = p.id WHERE p.id > 1 ORDER BY p.id, c.id LIMIT 1"));
    QVERIFY(!pair.isEmpty());
    const qint64 topic = pair.at(0).section(QLatin1Char('|'), 1, 1).toLongLong();
    // Long names, to give the list and the picker realistic widths. Both goods go into one
    // subtopic.
    server.query(QStringLiteral("INSERT INTO u_store (id, user_id, base_id, code_shop, code_prov, name, brand_id) VALUES "
                                "(1, 1, NULL, 'ЧАЙ-001', 'П-17', 'Чай зелёный с жасмином, 100 г', 1), "
                                "(2, 1, NULL, 'ЧАЙ-002', 'П-18', 'Чай чёрный цейлонский крупнолистовой', 1)"));
    server.query(QStringLiteral("INSERT INTO u_topic_store (id, user_id, topic_id, store_id, pos) VALUES "
                                "(1, 1, %1, 1, 1), (2, 1, %1, 2, 2)")
                     .arg(topic));
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Экран")));
    QAction *open = f.main()->action(QStringLiteral("AUserFrame"));
    QVERIFY(open && open->isEnabled());
    open->trigger();
    // The frame opens and is checked out in the background, so the pointer is tested for null
    // before it is asked.
    QVERIFY(QTest::qWaitFor([] { return FUserFrame && FUserFrame->checkedOut(); }, 20000));
    QVERIFY(settled(FUserFrame));
    auto *mode = FUserFrame->findChild<DBComboBox *>(QStringLiteral("DBCBTopicType"));
    mode->setCurrentIndex(2);
    FUserFrame->DBCBTopicTypeChange();

    // The group setup stays over the frame, with a kind and an info field chosen.
    FUserFrame->AStoreGroupSetup->trigger();
    TFUserFrameGroupSetup *setup = FUserFrameGroupSetup;
    QVERIFY(setup && settled(setup) && fitsScreen(setup));
    auto *kind = setup->findChild<DBComboBox *>(QStringLiteral("DBCBKindKey"));
    // The last entry is a real kind, not the "no change" that stands first, so the screenshot
    // shows a field with a change.
    kind->setCurrentIndex(kind->count() - 1);
    auto *info = setup->findChild<DBComboBox *>(QStringLiteral("DBCBInfo"));
    info->setCurrentIndex(info->findText(QStringLiteral("Страна"), Qt::MatchContains));
    QTest::qWait(100);
    testsupport::saveScreen(QStringLiteral("frame_group_setup"));
    QCOMPARE(setup->windowTitle(), QStringLiteral("Групповая настройка"));
    // Lists the texts that are cut off. On a failure they are joined into the message, one to a
    // row, so the log names each of them.
    QStringList cut = testsupport::cutTexts(setup);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    // Closes the setup again, so that it does not cover the dialogs that follow.
    FUserFrame->AStoreGroupSetup->trigger();

    // The picker on the topic with the goods.
    bool placed = false;
    // The measuring has to happen while the dialog is open, so it is done in the answer. The
    // results go into captured variables and are verified after execDialog returns; Rejected
    // closes the picker without a choice.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        placed = settled(d) && fitsScreen(d);
        auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("TVTopic"));
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if (TreeNodeId(*it) == topic)
                tree->setCurrentItem(*it);
        }
        QTest::qWait(100);
        testsupport::saveScreen(QStringLiteral("frame_goods_picker"));
        cut = testsupport::cutTexts(d);
        return int(QDialog::Rejected);
    });
    ModalLayer::execDialog(TFUserFrameStoreSelect::instance());
    QVERIFY(placed);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

    // The frame copy with the users of the manager's group.
    placed = false;
    QColor warning;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        placed = settled(d) && fitsScreen(d);
        auto *copy = static_cast<TFUserFrameCopy *>(d);
        copy->FDSUserGroup->locate(QStringLiteral("ID"), {2});
        QTest::qWait(100);
        testsupport::saveScreen(QStringLiteral("frame_copy"));
        cut = testsupport::cutTexts(d);
        auto *label = d->findChild<QLabel *>(QStringLiteral("LWarning"));
        // A label that is not bold yields an invalid colour, so the one comparison below checks
        // both the weight and the dark red.
        warning = label->font().bold() ? label->palette().color(QPalette::WindowText) : QColor();
        return int(QDialog::Rejected);
    });
    FUserFrame->AUserFrameCopyExecute();
    QVERIFY(placed);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    QCOMPARE(warning, QColor(0x80, 0, 0));
    // Deleted here while the fixture and the server still exist, the dialogs before their frame.
    delete FUserFrameGroupSetup;
    delete FUserFrameStoreSelect;
    delete FUserFrameCopy;
    delete FUserFrame;
}

// Written out in place of QTEST_MAIN because the display must be running and the environment set
// before the application object exists: Qt picks its platform plugin while that is being built.
// The screen is declared first and so outlives the application.
int main(int argc, char *argv[])
{
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        // Without a display the program still has to start, so that the case can report its skip
        // and the reason.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Comes before the application object is built, as a preparation of the whole process.
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ModalLayer::setAnswering(true);
    TestFrameDialogsScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_framedialogsscreen.moc"
