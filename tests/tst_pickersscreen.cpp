// The filters and the goods picker on a real screen: the local filter frame in a host window, the smart filter
// with a goods window's fields, and the goods picker with the goods of a topic and its service page, under a
// window manager (openbox) on a private virtual display (Xvfb), in Russian, whose captions are the longest.
// Each window fits the screen and shows its texts whole; screenshots go to "screenshots/" in the working
// folder. Without Xvfb and openbox every case skips.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "catalogue/filters/FilterEditors.h"
#include "catalogue/filters/FilterPack.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "catalogue/filters/TFrameLocalFilter.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TreeRoutines.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFSmartFilter.h"
#include "ui_TFStoreSelect.h"
#include "ui_TFrameLocalFilter.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QWindow>

namespace {

using testsupport::fitsScreen;
using testsupport::settled;

// Points at the display that main() keeps on its stack for the whole run, so nothing here owns or
// deletes it. init() reads it before each case, and main() therefore sets it before the tests
// start.
VirtualDisplay *display = nullptr;

void screenshot(const QString &name)
{
    testsupport::saveScreen(name);
}

// The number and date editors whose value does not show whole, beside the labels and buttons cut.
QStringList cutTextsOrValues(QWidget *root)
{
    // The result is one list of readable lines, and an empty list means that nothing is cut. The
    // callers join the list into the failure message.
    QStringList cut = testsupport::cutTexts(root);
    for (QAbstractSpinBox *box : root->findChildren<QAbstractSpinBox *>()) {
        const QLineEdit *edit = box->findChild<QLineEdit *>();
        // isVisibleTo(root) leaves out the boxes on panels that are not in front, whose widths say
        // nothing about what the user sees. Every entry therefore has to be brought forward and
        // measured in turn.
        if (!box->isVisibleTo(root) || !edit)
            continue;
        const QMargins m = edit->textMargins();
        // A line edit keeps two pixels of its own on each side of the text.
        const int room = edit->contentsRect().width() - m.left() - m.right() - 4;
        // With a contents width of 80 and no margins the room is 76, so a value 76 wide passes and
        // one 77 wide is reported.
        if (edit->fontMetrics().horizontalAdvance(edit->text()) > room)
            cut << box->objectName() + QStringLiteral(": ") + edit->text();
    }
    return cut;
}

} // namespace

class TestPickersScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void localFilterFrame();
    void smartFilter();
    void goodsPicker();

private:
    std::unique_ptr<ProgramFixture> m_fixture;
    std::unique_ptr<ShopServer> m_server;
};

void TestPickersScreen::init()
{
    if (!display->ok())
        QSKIP(qPrintable(display->whyNot()));
    // The server is made and started before the program, because startOnServer() needs it running.
    // A failed QVERIFY here leaves init() at once, so the program is never started against a
    // server that did not come up.
    m_server = std::make_unique<ShopServer>();
    m_fixture = std::make_unique<ProgramFixture>();
    QVERIFY(m_server->start());
    m_fixture->withSystemTalk = false;
    QVERIFY(m_fixture->startOnServer(*m_server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword(),
                                     QStringLiteral("Экран")));
}

void TestPickersScreen::cleanup()
{
    // Drops answers that a case pushed but never used, for instance because it failed before its
    // dialog ran. Otherwise they could answer a dialog of the next case.
    ModalLayer::clearAnswers();
    // Both windows go while the program they were opened in is still up. Deleting a null pointer
    // does nothing, so a case that opened neither window needs no check.
    delete FSmartFilter;
    delete FStoreSelect;
    // The program goes before the server it talks to. Left to the destructor the order would be
    // the reverse, since m_server is declared last and members are destroyed from the last to the
    // first.
    m_fixture.reset();
    m_server.reset();
}

void TestPickersScreen::localFilterFrame()
{
    // The file carries the object name given to the host below, and it must be on disk before
    // LoadLanguageSet() runs for that host.
    m_fixture->writeFile(QStringLiteral("Language/Russian/FScreenHost.xml"),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><LANGUAGE><ELEMENT>"
                         "<ITEM type=\"TForm\" name=\"\" value=\"Окно с фильтром\"/></ELEMENT></LANGUAGE>");
    QWidget host;
    host.setObjectName(QStringLiteral("FScreenHost"));
    // The host is the parent and lives on the stack, so it deletes the frame and the layout at the
    // end of the case.
    auto *frame = new TFrameLocalFilter(&host);
    (new QVBoxLayout(&host))->addWidget(frame);
    QStringList messages;
    LoadLanguageSet(&host, messages, MainServices::language());
    const QString s = QStringLiteral("S");
    TFilterPack name = FilterPacks::field(FilterText, QStringLiteral("name"), QStringLiteral("Наименование"), s);
    TFilterPack brand = FilterPacks::field(FilterSet, QStringLiteral("brand_id"), QStringLiteral("Бренд"), s);
    brand.SetItems = {FilterPacks::nullItem(QStringLiteral("(без бренда)")), QStringLiteral("1=Зелёное поле"),
                      QStringLiteral("2=Highland")};
    // The position in this list is the row used below: 0 is the number, 1 the heading, 2 the text,
    // 3 the set, 4 the money and 5 the date. Packs has to be filled before AInitExecute() is
    // called.
    frame->Packs = {FilterPacks::field(FilterInteger, QStringLiteral("id"), QStringLiteral("Код товара"), s),
                    FilterPacks::field(FilterHeading, QString(), QStringLiteral("Общие")),
                    name,
                    brand,
                    FilterPacks::field(FilterMoney, QStringLiteral("price"), QStringLiteral("Цена"), s),
                    FilterPacks::field(FilterDate, QStringLiteral("create_time"), QStringLiteral("Создан"), s)};
    frame->AInitExecute();
    host.resize(300, 560);
    host.show();
    QVERIFY(settled(&host));
    // Each panel in turn: none cuts its texts.
    for (int entry : {0, 3, 4, 5}) {
        frame->form()->CLBFields->setCurrentRow(entry);
        // Runs the event loop for a moment so that the panel of the new row is laid out before its
        // texts are measured.
        QTest::qWait(50);
        QVERIFY2(cutTextsOrValues(&host).isEmpty(), qPrintable(cutTextsOrValues(&host).join(QLatin1Char('\n'))));
    }
    frame->form()->CLBFields->setCurrentRow(5);
    screenshot(QStringLiteral("local_filter_frame"));
    QVERIFY(fitsScreen(&host));
}

void TestPickersScreen::smartFilter()
{
    TFSmartFilter *f = TFSmartFilter::instance();
    TFilterPack id = FilterPacks::field(FilterInteger, QStringLiteral("id"), QStringLiteral("Код товара"),
                                        QStringLiteral("store"));
    id.IntCond.GoodsPicker = true;
    TFilterPack date = FilterPacks::field(FilterDate, QStringLiteral("create_time"), QStringLiteral("Создан"),
                                          QStringLiteral("store"));
    TFilterPack sql = FilterPacks::field(FilterSql, QStringLiteral("sql"), QStringLiteral("Условие SQL"),
                                         QLatin1String(FilterPacks::SqlTable));
    // Row 1 is the heading, so the rows visited below are 0, 2, 3 and 4, and row 3 is the date
    // entry.
    f->Packs = {id, FilterPacks::field(FilterHeading, QString(), QStringLiteral("Общие")),
                FilterPacks::field(FilterText, QStringLiteral("name"), QStringLiteral("Наименование"),
                                   QStringLiteral("store")),
                date, sql};
    f->ShowFilterMode = true;
    f->ShowGoodsMode = true;
    f->ProfileFile = QStringLiteral("SmartFilterScreen.xml");
    QStringList cut;
    bool placed = false;
    // This runs inside execDialog(), while the window is open. QVERIFY cannot be used in a
    // function that returns a value, so the findings go into "placed" and "cut" and are checked
    // once the dialog is over.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        auto *smart = static_cast<TFSmartFilter *>(d);
        placed = settled(smart) && fitsScreen(smart);
        smart->form()->CLBFields->setFocus();
        for (int entry : {0, 2, 3, 4}) {
            smart->form()->CLBFields->setCurrentRow(entry);
            QTest::qWait(50);
            cut << cutTextsOrValues(smart);
        }
        // Showing entries ticks none of them.
        if (!smart->editors()->ticked().isEmpty())
            cut << QStringLiteral("ticked by showing: %1").arg(smart->editors()->ticked().first());
        smart->form()->CLBFields->setCurrentRow(3);
        smart->form()->DBCBDateFromTemplate->setFocus();
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user.
        // The signal is emitted by hand on the next line so that the filter sees a user's choice.
        smart->form()->DBCBDateFromTemplate->setCurrentIndex(4);
        emit smart->form()->DBCBDateFromTemplate->activated(4);
        QTest::qWait(50);
        // Exactly the date entry must be ticked, so a tick on another row fails as much as a
        // missing one.
        if (smart->editors()->ticked() != QList<int>{3})
            cut << QStringLiteral("a chosen period does not tick its entry");
        screenshot(QStringLiteral("smart_filter_dates"));
        // cutTextsOrValues() measures the spin boxes but not the text of a combo box, so this one
        // is compared with its own size hint.
        const int choice = smart->form()->DBCBDateFromTemplate->width();
        if (choice < smart->form()->DBCBDateFromTemplate->sizeHint().width())
            cut << QStringLiteral("DBCBDateFromTemplate: %1 < %2").arg(choice).arg(smart->form()->DBCBDateFromTemplate->sizeHint().width());
        smart->form()->CLBFields->setCurrentRow(0);
        smart->form()->MIntEnum->setPlainText(QStringLiteral("7\n12"));
        screenshot(QStringLiteral("smart_filter"));
        smart->form()->BClose->click();
        return smart->result();
    });
    ModalLayer::execDialog(f);
    QVERIFY(placed);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void TestPickersScreen::goodsPicker()
{
    TFStoreSelect *picker = TFStoreSelect::instance();
    QStringList cut;
    bool placed = false;
    bool pageShown = false;
    bool loaded = false;
    ModalLayer::pushDialogAnswer([&](QDialog *) {
        Ui::TFStoreSelect *ui = picker->form();
        // The topics and the goods need not be there when the window opens. The wait keeps the
        // event loop running and gives up after 20 seconds, leaving "loaded" false.
        loaded = QTest::qWaitFor([&] { return ui->TVTopic->topLevelItemCount() > 0 && picker->FDSStore->isActive(); }, 20000);
        placed = settled(picker) && fitsScreen(picker);
        // The iterator also visits items under collapsed parents, so the topic is found before the
        // tree is expanded.
        for (QTreeWidgetItemIterator it(ui->TVTopic); *it; ++it)
            if (TreeNodeId(*it) == 2)
                ui->TVTopic->setCurrentItem(*it);
        ui->TVTopic->expandAll();
        picker->AStoreRefreshExecute();
        // The bookmarks are taken after the refresh, so they belong to the rows now in the grid.
        picker->form()->DBStore->setSelected(picker->FDSStore->bookmarkAt(1), true);
        picker->form()->DBStore->setSelected(picker->FDSStore->bookmarkAt(2), true);
        cut << cutTextsOrValues(picker);
        screenshot(QStringLiteral("goods_picker"));
        // The spy is connected before the action is triggered. Its wait() counts only signals that
        // arrive once it has begun, so the page has to be announced from the event loop.
        QSignalSpy shown(picker->servicePanel(), &ServicePanel::pageShown);
        ui->AServiceGoods->trigger();
        pageShown = shown.wait(20000);
        QTest::qWait(300);
        screenshot(QStringLiteral("goods_picker_service"));
        picker->servicePanel()->rotate();
        QTest::qWait(300);
        screenshot(QStringLiteral("goods_picker_service_right"));
        ui->BClose->click();
        return picker->result();
    });
    ModalLayer::execDialog(picker);
    QVERIFY(loaded);
    QVERIFY(placed);
    QVERIFY(pageShown);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    // Qt reads the platform and the display name when the application object is built, so both are
    // set before it. Locals are destroyed in reverse order, which keeps the display alive until
    // the application is gone.
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        // Without the virtual display the application still starts on Qt's offscreen platform, and
        // init() can then skip each case with the reason.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EmbeddedBrowser::prepareProcess();
    KShopApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPickersScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_pickersscreen.moc"
