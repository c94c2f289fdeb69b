// The goods editor and the info value dialog on a real screen, in Russian, whose captions are the longest:
// each page of the editor over the user frame under a window manager (openbox) on a private virtual display
// (Xvfb), the texts whole and the window on the screen; screenshots go to "screenshots/" in the working
// folder. Without Xvfb and openbox every case skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/TFUserFrameGoods.h"
#include "catalogue/frame/editor/TFUserFrameInfoValueEdit.h"
#include "catalogue/frame/editor/TFUserFrameStore.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

namespace {

using testsupport::fitsScreen;
using testsupport::settled;

// Set in main before the cases run and pointing at an object on main's stack, so init can use it
// without a null check.
VirtualDisplay *display = nullptr;

// Runs one statement through the program's own auto-commit query and gives back whether it
// succeeded. The query is shared, so it is closed after a failure too and the next call can set
// new text.
bool local(const QString &sql)
{
    DMMain->QAutoCommit->setSql(sql);
    const bool ok = DMMain->QAutoCommit->exec();
    DMMain->QAutoCommit->close();
    return ok;
}

} // namespace

// Each case gets its own server and its own running program. init seeds the server, logs in and
// opens the user frame; a case then adds its rows with local, queues an answer for the modal
// dialog and opens it.
class TestGoodsEditorScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void editorPages();
    void infoValueDialog();

private:
    // Implicit destruction runs in reverse order and would drop the server under a live program,
    // which is why cleanup resets the two by hand, program first.
    std::unique_ptr<ProgramFixture> m_fixture;
    std::unique_ptr<ShopServer> m_server;
};

void TestGoodsEditorScreen::init()
{
    if (!display->ok())
        QSKIP(qPrintable(display->whyNot()));
    m_server = std::make_unique<ShopServer>();
    m_fixture = std::make_unique<ProgramFixture>();
    QVERIFY(m_server->start());
    const QString goods = m_server->query(QStringLiteral("SELECT id FROM store ORDER BY id LIMIT 1")).value(0);
    const QString topic = m_server->query(QStringLiteral("SELECT id FROM topic WHERE id > 1 ORDER BY id LIMIT 1")).value(0);
    // Product 1 of user 1 is built over the first shop product through base_id. Its captions are
    // long Cyrillic texts, and editorPages later finds it by ID 1.
    m_server->query(QStringLiteral("INSERT INTO u_store (id, user_id, base_id, was_update, code_shop, code_prov, code_made, "
                                   "meas, name, kind_key, state_key, templ_key) VALUES (1, 1, %1, 0, 'КВ-100', 'П-7', "
                                   "'М-3', 'шт.', 'Чайник электрический со свистком', 'kDefault', 'kDefault', 'kDefault')")
                        .arg(goods));
    m_server->query(QStringLiteral("INSERT INTO u_topic_store (id, user_id, topic_id, store_id, pos) VALUES (1, 1, %1, 1, 1)")
                        .arg(topic));
    // Folder 9000 holds three properties, one each of list, decimal and text kind. The cases refer
    // to 9001 and 9002 by number, so these ids must stay in step with the rows inserted there.
    m_server->query(QStringLiteral(
        "INSERT INTO info (id, name, tindex, tlevel, absindex, folder, type_key) VALUES (9000, 'Характеристики', 0, 0, "
        "90000, 1, NULL), (9001, 'Цвет корпуса', 9000, 1, 90001, 0, 'kSetList'), (9002, 'Объём, л', 9000, 1, 90002, 0, "
        "'kDecimal'), (9003, 'Особенности', 9000, 1, 90003, 0, 'kText')"));
    m_fixture->withSystemTalk = false;
    QVERIFY(m_fixture->startOnServer(*m_server, ShopServer::demoLogin(), ShopServer::demoPassword(),
                                     QStringLiteral("Экран")));
    QAction *open = FMain->action(QStringLiteral("AUserFrame"));
    QVERIFY(open && open->isEnabled());
    open->trigger();
    // The frame may still be checking out when the trigger returns, so the wait polls for up to 20
    // seconds. The lambda tests the pointer first because the frame may not exist yet.
    QVERIFY(QTest::qWaitFor([] { return FUserFrame && FUserFrame->checkedOut(); }, 20000));
    QVERIFY(settled(FUserFrame));
}

void TestGoodsEditorScreen::cleanup()
{
    // Answers and records live in static state and would leak from a failed case into the next
    // one.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    // The dialog was built on the frame, so it goes first, and both go while the program and the
    // server still run. Deleting a null pointer does nothing.
    delete FUserFrameInfoValueEdit;
    delete FUserFrame;
    m_fixture.reset();
    m_server.reset();
}

void TestGoodsEditorScreen::editorPages()
{
    // Each fragment supplies id, name and position and is pasted whole over %1, giving property
    // 9001 three values to list.
    for (const char *row : {"9101, 'Белый', 1", "9102, 'Нержавеющая сталь матовая', 2", "9103, 'Чёрный', 3"})
        QVERIFY(local(QStringLiteral("INSERT INTO u_info_value (id, name, pos, user_id, info_id, base_id) VALUES (%1, "
                                     "1, 9001, NULL)")
                          .arg(QString::fromUtf8(row))));
    // Property 9001 gets two of its three values, by value_id, while 9002 has no value_id and
    // carries 1.7 in value_dec.
    for (const char *row : {"1, 9001, 9101, NULL", "1, 9001, 9102, NULL", "1, 9002, NULL, 1.7"})
        QVERIFY(local(QStringLiteral("INSERT INTO u_store_info (user_id, store_id, info_id, value_id, value_dec) "
                                     "VALUES (1, %1)")
                          .arg(QString::fromUtf8(row))));
    QVERIFY(local(QStringLiteral("INSERT INTO u_store_set (user_id, store_id, kind_key, elem_id, comment, pos) VALUES "
                                 "(1, 1, 'kDefault', 5, 'Подставка для чайника', 1)")));
    QVERIFY(local(QStringLiteral("INSERT INTO u_store_set (user_id, store_id, kind_key, elem_id, comment, pos) VALUES "
                                 "(1, 1, 'kDefault', 6, 'Фильтр от накипи', 2)")));
    auto *mode = FUserFrame->findChild<DBComboBox *>(QStringLiteral("DBCBTopicType"));
    mode->setCurrentIndex(2);
    // The change handler is called directly, so the frame has taken up the new mode before the
    // product is looked for.
    FUserFrame->DBCBTopicTypeChange();
    QVERIFY(FUserFrame->FDSStore->locate(QStringLiteral("ID"), {1}));
    UserFrameGoods *goods = FUserFrame->findChild<UserFrameGoods *>();
    QStringList cut;
    bool placed = false;
    QStringList seen;
    // The answer must be queued before the action is triggered, since it runs while the editor is
    // open. It records into locals captured by reference and leaves the checks to the code after
    // the trigger.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        placed = settled(d) && fitsScreen(d);
        auto *pages = d->findChild<QTabWidget *>(QStringLiteral("PCMain"));
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            // The property page shows its values for the selected node, so the list property 9001
            // is selected before the picture is taken.
            if (pages->currentWidget()->objectName() == QLatin1String("TSStoreInfo")) {
                auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("TVInfo"));
                for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                    if (TreeNodeId(*it) == 9001)
                        tree->setCurrentItem(*it);
                }
            }
            // Runs the event loop for a moment so that the new page is laid out and painted before
            // it is saved and measured.
            QTest::qWait(150);
            seen << pages->currentWidget()->objectName();
            testsupport::saveScreen(QStringLiteral("goods_editor_") + pages->currentWidget()->objectName());
            cut << testsupport::cutTexts(d);
        }
        return int(QDialog::Rejected);
    });
    goods->AStoreEdit->trigger();
    // Comparing names pins the order and number of pages, and it also proves that the answer ran:
    // an editor that never opened would leave cut empty and pass that check.
    QCOMPARE(seen, (QStringList{QStringLiteral("TSCommon"), QStringLiteral("TSStoreInfo"), QStringLiteral("TSStoreSet"),
                                QStringLiteral("TSSEO")}));
    QVERIFY(placed);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

    // The fast editor beside the frame.
    goods->AStoreFastEdit->trigger();
    QVERIFY(settled(FUserFrameStore));
    QVERIFY(fitsScreen(FUserFrameStore));
    QCOMPARE(FUserFrameStore->windowTitle(), QStringLiteral("Товар: быстрая правка"));
    testsupport::saveScreen(QStringLiteral("goods_editor_fast"));
    // A modal window of another (a picker) opens over it: the editor leaves the top meanwhile.
    QDialog picker(FMain);
    picker.setWindowTitle(QStringLiteral("Выбор товара"));
    picker.resize(500, 400);
    bool pickerOver = false;
    // The zero timer fires inside the event loop of picker.exec. The lambda has to reject the
    // picker, or exec would not return.
    QTimer::singleShot(0, &picker, [&] {
        // The window flag is read only once the picker has settled, because the editor gives up
        // its place on top after the picker appears.
        pickerOver = settled(&picker) &&
                     !(FUserFrameStore->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        testsupport::saveScreen(QStringLiteral("goods_editor_picker_over"));
        picker.reject();
    });
    picker.exec();
    QVERIFY(pickerOver);
    QVERIFY(FUserFrameStore->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    // The same action works as a switch, so a second trigger hides the fast editor.
    goods->AStoreFastEdit->trigger();
    QVERIFY(!FUserFrameStore->isVisible());
}

void TestGoodsEditorScreen::infoValueDialog()
{
    QVERIFY(local(QStringLiteral("INSERT INTO u_info_value (id, base_id, user_id, info_id, name, kind_key, pos) VALUES "
                                 "(9201, 44, 1, 9001, 'Нержавеющая сталь', 'kDefault', 1)")));
    // The dialog edits the current record of this set, so the set is opened on row 9201 before the
    // dialog is built over it.
    FbDataSet *values = NewDataSet(FUserFrame, "FDSScreenValue",
                                   {.select = "SELECT ID, BASE_ID, NAME, DESCR, KIND_KEY, PARAMS, SEO_CODE FROM "
                                              "U_INFO_VALUE WHERE ID = 9201"});
    QVERIFY(values->open());
    FUserFrameInfoValueEdit = new TFUserFrameInfoValueEdit(NewDataSource(FUserFrame, "DSScreenValue", values), FUserFrame);
    FUserFrameInfoValueEdit->setUserId(1);
    QStringList cut;
    bool placed = false;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        placed = settled(d) && fitsScreen(d);
        testsupport::saveScreen(QStringLiteral("goods_editor_info_value"));
        cut = testsupport::cutTexts(d);
        return int(QDialog::Rejected);
    });
    ModalLayer::execDialog(FUserFrameInfoValueEdit);
    QVERIFY(placed);
    // Row 9201 was inserted with base_id 44, and the dialog must report such a value as the
    // shop's.
    QVERIFY(FUserFrameInfoValueEdit->shopValue());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// Qt picks its platform plugin when the application object is built, so both variables are set
// before that. The display is declared first and therefore outlives the application.
int main(int argc, char *argv[])
{
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        // Without a display the application still has to start, so that init can report the reason
        // for each skip.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    // A fixed 96 DPI keeps text widths independent of the resolution the display reports.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestGoodsEditorScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_goodseditorscreen.moc"
