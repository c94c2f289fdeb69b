#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "content/editor/TFEditorHTML.h"
#include "content/files/TFFilesControl.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbScripter.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/GridRowDrag.h"
#include "platform/ui/ModalLayer.h"
#include "prices/adverts/TFAdvert.h"
#include "prices/brands/TFBrand.h"
#include "prices/filtertopics/TFFilterTopic.h"
#include "shell/FileStore.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "ui_TFStoreSelect.h"

#include <QAction>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ModalLayer;
using testsupport::programExec;
using testsupport::programRows;

// The adverts, filter topics and brands windows in the program against the stand-in server's demo: adverts 1
// "Главная страница" (a folder) holding 2 "Весенний чай" (texts 1 with a picture and 2, goods 1 to 3, links 1 to
// a topic and 2 to a goods item) and 3 "Неделя кофе" (text 3, goods 4, link 3), and the folder 4; brands 1 to 3
// with descriptions, brand 1 with a logo; filters 1 to 3 on topic 2 and filter 4 on topic 5.
class TestAdverts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void advertTreeListsAndDrops();
    void advertTextWithFileReachesTheServer();
    void filterTopicsCopiesAndPositions();
    void brandsDialogOrderAndFiles();
    void secondClientSeesTheBrandsReadOnly();
    void readerReadsManagerEdits_data();
    void readerReadsManagerEdits();
};

namespace {

template<typename W> bool openWindow(W *&window, const char *action)
{
    QAction *open = FMain->action(QLatin1String(action));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    return QTest::qWaitFor([&window] { return window && (window->checkedOut() || !window->isVisible()); }, 15000) &&
           window->checkedOut();
}

template<typename W> bool start(ProgramFixture &f, const ShopServer &server, W *&window, const char *action)
{
    f.withSystemTalk = false;
    return f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Adverts")) &&
           openWindow(window, action);
}

QTreeWidgetItem *nodeOf(QTreeWidget *tree, qint64 id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

QStringList column(FbDataSet *d, const char *field)
{
    QStringList out;
    const int f = d->fieldIndex(QLatin1String(field));
    for (int row = 0; row < d->recordCount(); ++row)
        out << d->valueAt(row, f).toString();
    return out;
}

void key(DBGrid *grid, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), k, modifiers);
}

QString lockOf(const ShopServer &server, const char *set)
{
    return server.query(QStringLiteral("SELECT user_id FROM table_locks WHERE name = '%1'").arg(QLatin1String(set)))
        .join(',');
}

// A drag carrying the data entering the tree, moving over the node and dropped there, as the mouse gives it;
// whether the drop was taken.
bool dropOnNode(QTreeWidget *tree, QTreeWidgetItem *node, QMimeData *data)
{
    std::unique_ptr<QMimeData> owned(data);
    const QPoint at = tree->visualItemRect(node).center();
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &drop);
    return drop.isAccepted();
}

// The goods picker fetches the topic and returns the first count goods of it, selected; their "id=name".
void answerGoods(qint64 topic, int count, QStringList *picked)
{
    pushDialogAnswer([=](QDialog *) {
        TFStoreSelect *p = FStoreSelect;
        QTreeWidgetItem *node = nullptr;
        if (!QTest::qWaitFor([&] { return (node = nodeOf(p->form()->TVTopic, topic)) && p->FDSStore->isActive(); },
                             20000))
            return -100;
        p->form()->TVTopic->setCurrentItem(node);
        p->AStoreRefreshExecute();
        if (p->FDSStore->recordCount() < count)
            return -1;
        const int id = p->FDSStore->fieldIndex(QStringLiteral("ID"));
        const int name = p->FDSStore->fieldIndex(QStringLiteral("NAME"));
        // Picked bottom up: the rows come back in the grid's order all the same.
        for (int row = count - 1; row >= 0; --row)
            p->form()->DBStore->setSelected(p->FDSStore->bookmarkAt(row), true);
        for (int row = 0; row < count; ++row)
            *picked << p->FDSStore->valueAt(row, id).toString() + QLatin1Char('=') +
                           p->FDSStore->valueAt(row, name).toString();
        p->form()->BSave->click();
        return p->result();
    });
}

} // namespace

void TestAdverts::cleanup()
{
    delete FAdvert;
    FAdvert = nullptr;
    delete FFilterTopic;
    FFilterTopic = nullptr;
    delete FBrand;
    FBrand = nullptr;
    clearAnswers();
    clearShown();
}

// The tree shows folders and adverts; the lists show for an advert only; a new advert keeps its first name when
// its dialog is cancelled, a new text goes; goods come from the picker in its order; the link's buttons follow
// its kinds; goods rows dropped on another advert move there with their places; a deleted advert leaves
// nothing of it on the server.
void TestAdverts::advertTreeListsAndDrops()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(start(f, server, FAdvert, "AAdvert"));
    QTreeWidget *tree = FAdvert->findChild<QTreeWidget *>(QStringLiteral("TVAdvert"));
    QWidget *options = FAdvert->findChild<QWidget *>(QStringLiteral("PAdvertOptions"));
    QAction *folder = FAdvert->action(QStringLiteral("AAdvertFolder"));
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(TreeNodeId(tree->currentItem()), 1);
    // A folder: the button is up and the lists are hidden.
    QVERIFY(!folder->isChecked() && options->isHidden());

    tree->setCurrentItem(nodeOf(tree, 2));
    QVERIFY(folder->isChecked() && !options->isHidden());
    QCOMPARE(column(FAdvert->FDSAdvertText, "NAME"), (QStringList{"Зелёный чай нового урожая", "Скидка на улуны"}));
    QCOMPARE(column(FAdvert->FDSAdvertText, "KIND_NAME"), (QStringList{"Обычный", "Новость"}));
    QCOMPARE(column(FAdvert->FDSAdvertGoods, "ELEM_ID"), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(FAdvert->FDSAdvertLink, "OBJ_NAME"), (QStringList{"Раздел", "Товар"}));

    // The PARAM_ID buttons: the topic picker for a topic by id, the goods picker for goods by id, none else.
    auto *links = FAdvert->findChild<DBGrid *>(QStringLiteral("DBAdvertLink"));
    DBGridColumn *param = links->column(GridColumnIndex(links, QStringLiteral("PARAM_ID")));
    FbDataSet *link = FAdvert->FDSAdvertLink;
    const auto buttons = [param]() {
        return QStringLiteral("%1%2").arg(param->isEditButtonVisible(0) ? 'T' : '-').arg(param->isEditButtonVisible(1) ? 'G' : '-');
    };
    QVERIFY(link->locate(QStringLiteral("ID"), {1}));
    QCOMPARE(buttons(), QStringLiteral("T-"));
    QVERIFY(link->locate(QStringLiteral("ID"), {2}));
    QCOMPARE(buttons(), QStringLiteral("-G"));
    QVERIFY(link->edit() && link->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kSkey")) && link->post());
    QCOMPARE(buttons(), QStringLiteral("--"));
    QVERIFY(!FAdvert->action(QStringLiteral("AAdvertLinkStoreSelect"))->isEnabled());
    QVERIFY(link->edit() && link->setValue(QStringLiteral("OBJ_KEY"), QStringLiteral("kPage")) &&
            link->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kId")) && link->post());
    QCOMPARE(buttons(), QStringLiteral("--"));

    // The folder button up makes the advert a folder and hides its lists; down again shows them.
    folder->trigger();
    QVERIFY(!folder->isChecked() && options->isHidden());
    QCOMPARE(programRows(QStringLiteral("SELECT FOLDER FROM ADVERT WHERE ID = 2")), QStringList{"1"});
    QCOMPARE(TreeNodeImage(tree->currentItem()), 1);
    folder->trigger();
    QVERIFY(folder->isChecked() && !options->isHidden());
    QCOMPARE(programRows(QStringLiteral("SELECT FOLDER FROM ADVERT WHERE ID = 2")), QStringList{"0"});

    // Three goods rows dropped on the other advert go there and keep their places.
    auto *goodsGrid = FAdvert->findChild<DBGrid *>(QStringLiteral("DBAdvertGoods"));
    goodsGrid->selectAllRows();
    QVERIFY(FAdvert->TVAdvertDropRows(goodsGrid, 3));
    QCOMPARE(TreeNodeId(tree->currentItem()), 3);
    QCOMPARE(goodsGrid->selectedCount(), 0);
    QCOMPARE(column(FAdvert->FDSAdvertGoods, "ID"), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(programRows(QStringLiteral("SELECT ID, POS FROM ADVERT_GOODS WHERE ADVERT_ID = 3 ORDER BY ID")),
             (QStringList{"1|1", "2|2", "3|3", "4|4"}));

    // A text dragged onto the other advert: the drop passes the targets of the two other lists on the tree and
    // reaches the text list's.
    auto *textGrid = FAdvert->findChild<DBGrid *>(QStringLiteral("DBAdvertText"));
    QCOMPARE(column(FAdvert->FDSAdvertText, "ID"), QStringList{"3"});
    QVERIFY(dropOnNode(tree, nodeOf(tree, 2), GridRowDrag::mimeData(textGrid)));
    QTRY_COMPARE(TreeNodeId(tree->currentItem()), 2);
    QCOMPARE(programRows(QStringLiteral("SELECT ID FROM ADVERT_TEXT WHERE ADVERT_ID = 2")), (QStringList{"1", "2", "3"}));
    QCOMPARE(programRows(QStringLiteral("SELECT ADVERT_ID FROM ADVERT_LINK WHERE ID = 3")), QStringList{"3"});
    QCOMPARE(programRows(QStringLiteral("SELECT COUNT(*) FROM ADVERT_GOODS WHERE ADVERT_ID = 3")), QStringList{"4"});

    // A new advert under the folder 4: its dialog cancelled, it keeps the name it was given.
    QVERIFY(programExec(QStringLiteral("SET GENERATOR GEN_ADVERT_ID TO 20")));
    tree->setCurrentItem(nodeOf(tree, 4));
    QString focused;
    pushDialogAnswer([&focused](QDialog *d) {
        auto *name = d->findChild<DBEdit *>(QStringLiteral("DBEName"));
        focused = name->hasSelectedText() ? name->selectedText() : QString();
        name->setValueText(QStringLiteral("Не сохранится"));
        return int(QDialog::Rejected);
    });
    FAdvert->action(QStringLiteral("AAdvertAddSub"))->trigger();
    const QString first = LangText(FAdvert->LangMessages, QStringLiteral("NewAdvert")) + QStringLiteral("21");
    QCOMPARE(focused, first);
    QCOMPARE(tree->currentItem()->text(0), first);
    QCOMPARE(TreeNodeId(tree->currentItem()->parent()), 4);
    QCOMPARE(programRows(QStringLiteral("SELECT NAME, FOLDER, KIND_KEY FROM ADVERT WHERE ID = 21")),
             QStringList{first + QStringLiteral("|0|kDefault")});
    QVERIFY(!options->isHidden());

    // A new text whose dialog is cancelled is gone; Delete with no texts asks nothing.
    QVERIFY(programExec(QStringLiteral("SET GENERATOR GEN_ADVERT_TEXT_ID TO 30")));
    pushDialogAnswer([](QDialog *) { return int(QDialog::Rejected); });
    FAdvert->action(QStringLiteral("AAdvertTextAdd"))->trigger();
    QCOMPARE(shownDialogs().last(), QStringLiteral("FAdvertTextEdit"));
    QCOMPARE(programRows(QStringLiteral("SELECT COUNT(*) FROM ADVERT_TEXT WHERE ID = 31 OR ADVERT_ID = 21")),
             QStringList{"0"});
    key(textGrid, Qt::Key_Delete);
    QVERIFY(shownKeys().isEmpty());

    // Goods from the picker, in its order, each at the place of its id.
    QStringList picked;
    answerGoods(3, 2, &picked);
    FAdvert->action(QStringLiteral("AAdvertGoodsAdd"))->trigger();
    QCOMPARE(picked.size(), 2);
    QStringList expected;
    for (const QString &line : std::as_const(picked))
        expected << line.section(QLatin1Char('='), 0, 0) + QLatin1Char('|') + line.section(QLatin1Char('='), 1) +
                        QStringLiteral("|kDefault|1");
    QCOMPARE(programRows(QStringLiteral("SELECT ELEM_ID, COMMENT, KIND_KEY, CASE WHEN POS = ID THEN 1 ELSE 0 END "
                                        "FROM ADVERT_GOODS WHERE ADVERT_ID = 21 ORDER BY ID")),
             expected);

    // The advert 2 goes with its texts, links and the texts' files.
    QCOMPARE(programRows(QStringLiteral("SELECT COUNT(*) FROM FILES_ADVERT_TEXT WHERE ELEM_ID = 1")), QStringList{"1"});
    tree->setCurrentItem(nodeOf(tree, 2));
    pushBoxAnswer(IdYes);
    FAdvert->action(QStringLiteral("AAdvertDel"))->trigger();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureDelAdvert")});
    QVERIFY(!nodeOf(tree, 2));
    QCOMPARE(programRows(QStringLiteral("SELECT (SELECT COUNT(*) FROM ADVERT_TEXT WHERE ADVERT_ID = 2) + "
                                        "(SELECT COUNT(*) FROM ADVERT_LINK WHERE ADVERT_ID = 2) + "
                                        "(SELECT COUNT(*) FROM FILES_ADVERT_TEXT WHERE ELEM_ID IN (1, 2)) FROM RDB$DATABASE")),
             QStringList{"0"});

    FAdvert->findChild<QPushButton *>(QStringLiteral("BSent"))->click();
    QVERIFY(QTest::qWaitFor([] { return !FAdvert->isVisible(); }, 20000));
    QCOMPARE(lockOf(server, "PUT_ADVERT"), QString());
    QCOMPARE(server.query(QStringLiteral("SELECT id, tindex, folder FROM advert ORDER BY id")),
             (QStringList{"1|0|1", "3|1|0", "4|0|1", "21|4|0"}));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM advert_text WHERE advert_id = 2")), QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM advert_link WHERE advert_id = 2")), QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM files_advert_text")), QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT id, pos FROM advert_goods WHERE advert_id = 3 ORDER BY id")),
             (QStringList{"1|1", "2|2", "3|3", "4|4"}));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM advert_goods WHERE advert_id = 21")), QStringList{"2"});
}

// A text written in the HTML editor with a picture attached in the files window reaches the server with the
// check-in as the editor gave it, with its file.
void TestAdverts::advertTextWithFileReachesTheServer()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(start(f, server, FAdvert, "AAdvert"));
    QTreeWidget *tree = FAdvert->findChild<QTreeWidget *>(QStringLiteral("TVAdvert"));
    tree->setCurrentItem(nodeOf(tree, 3));
    QTemporaryDir sources;
    const QString picture = sources.filePath(QStringLiteral("cup.png"));
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QVERIFY(image.save(picture));

    QString filesWindow, stored, handedIn, html, editorRow;
    pushDialogAnswer([&](QDialog *d) {
        pushDialogAnswer([&](QDialog *files) {
            auto *control = static_cast<TFFilesControl *>(files);
            filesWindow = QStringLiteral("%1 %2 %3").arg(control->FilesTable).arg(control->ElementId).arg(control->UserId);
            const AddedFile added = AddFileRecord(*DMMain->QAutoCommit, MainServices::instance()->shopFolder(),
                                                  {.sourceFile = picture,
                                                   .table = control->FilesTable,
                                                   .userId = control->UserId,
                                                   .elemId = control->ElementId,
                                                   .kindKey = QStringLiteral("kPicture")});
            stored = added.ok() ? added.path : QString();
            return int(QDialog::Accepted);
        });
        d->findChild<QPushButton *>(QStringLiteral("BBFilesControl"))->click();
        d->findChild<DBEdit *>(QStringLiteral("DBEName"))->setValueText(QStringLiteral("Кофе с пенкой"));
        html = QStringLiteral("<p>Капучино &amp; латте</p><p><img src=\"%1\" alt='чашка'></p>").arg(stored);
        pushDialogAnswer([&](QDialog *) {
            handedIn = FEditorHTML->HTMLText;
            editorRow = QStringLiteral("%1 %2 %3 %4")
                            .arg(FEditorHTML->FilesTable)
                            .arg(FEditorHTML->ElementId)
                            .arg(FEditorHTML->UserId)
                            .arg(FEditorHTML->StartVisual ? "visual" : "code");
            FEditorHTML->HTMLText = html;
            return int(QDialog::Accepted);
        });
        d->findChild<QAction *>(QStringLiteral("DBEDescrEditButtons0"))->trigger();
        return int(QDialog::Accepted);
    });
    FAdvert->action(QStringLiteral("AAdvertTextAdd"))->trigger();
    FbDataSet *texts = FAdvert->FDSAdvertText;
    const int id = texts->asInt(QStringLiteral("ID"));
    QVERIFY(id > 3);
    QCOMPARE(filesWindow, QStringLiteral("files_advert_text %1 %2").arg(id).arg(FAdvert->userId()));
    QVERIFY(!stored.isEmpty());
    // The editor opened in its visual mode on the new text's row.
    QCOMPARE(handedIn, QString());
    QCOMPARE(editorRow, QStringLiteral("files_advert_text %1 %2 visual").arg(id).arg(FAdvert->userId()));
    QCOMPARE(texts->asString(QStringLiteral("DESCR")), html);
    QCOMPARE(texts->asString(QStringLiteral("NAME")), QStringLiteral("Кофе с пенкой"));
    QCOMPARE(texts->asInt(QStringLiteral("POS")), id);

    FAdvert->findChild<QPushButton *>(QStringLiteral("BAccept"))->click();
    QVERIFY(QTest::qWaitFor([] { return FAdvert->isEnabled(); }, 20000));
    QVERIFY(FAdvert->isVisible());
    QCOMPARE(server.query(QStringLiteral("SELECT advert_id, name, descr, kind_key FROM advert_text WHERE id = %1").arg(id)),
             QStringList{QStringLiteral("3|Кофе с пенкой|") + html + QStringLiteral("|kDefault")});
    QCOMPARE(server.query(QStringLiteral("SELECT elem_id, kind_key FROM files_advert_text WHERE elem_id = %1").arg(id)),
             QStringList{QStringLiteral("%1|kPicture").arg(id)});
    FAdvert->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
    QVERIFY(QTest::qWaitFor([] { return !FAdvert->isVisible(); }, 20000));
}

// Filters come from the local topic copy (none until another window fetched it); filters dropped on a topic
// are copied there with their places, on their own topic too; filters moved are written when another topic
// is chosen; the info fields show their level.
void TestAdverts::filterTopicsCopiesAndPositions()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(start(f, server, FFilterTopic, "AFilterTopic"));
    QTreeWidget *tree = FFilterTopic->findChild<QTreeWidget *>(QStringLiteral("TVTopic"));
    QCOMPARE(tree->topLevelItemCount(), 0);
    QVERIFY(!FFilterTopic->action(QStringLiteral("AFilterAdd"))->isEnabled());
    FFilterTopic->findChild<QPushButton *>(QStringLiteral("BTimeOut"))->click();
    QVERIFY(!FFilterTopic->isVisible());

    // The copies another window would have fetched: topics, and info fields on three levels.
    QVERIFY(programExec(QStringLiteral(
        "INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) VALUES (1, 'Магазин', 0, 0, 0, 0, 'kGoods');"
        "INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) VALUES (2, 'Чай', 1, 1, 1, 0, 'kGoods');"
        "INSERT INTO CUT_TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) VALUES (5, 'Кофе', 1, 1, 2, 0, 'kGoods');"
        "INSERT INTO CUT_INFO (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER) VALUES (1, 'Общие', 0, 0, 1, 1);"
        "INSERT INTO CUT_INFO (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER) VALUES (2, 'Страна', 1, 1, 2, 0);"
        "INSERT INTO CUT_INFO (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER) VALUES (3, 'Вес, г', 2, 2, 3, 0);"
        "INSERT INTO CUT_INFO (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER) VALUES (5, 'Сорт чая', 0, 0, 4, 0)")));
    // Shown again, the kept check-out resumes with the topics.
    QVERIFY(openWindow(FFilterTopic, "AFilterTopic"));
    QCOMPARE(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(nodeOf(tree, 2));
    FbDataSet *filters = FFilterTopic->FDSFilter;
    QCOMPARE(column(filters, "ID"), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(filters, "INFO_NAME"), (QStringList{"  Страна", "Сорт чая", "    Вес, г"}));
    QCOMPARE(column(filters, "KIND_NAME"), (QStringList{"Список", "Флажки", "Диапазон"}));

    // Dropped on their own topic, the filters are there twice, the copies at the same places.
    auto *grid = FFilterTopic->findChild<DBGrid *>(QStringLiteral("DBFilter"));
    grid->selectAllRows();
    QVERIFY(FFilterTopic->TVTopicDropFilters(2));
    QCOMPARE(filters->recordCount(), 6);
    QCOMPARE(programRows(QStringLiteral("SELECT INFO_ID, POS, COUNT(*) FROM FILTER_TOPIC WHERE TOPIC_ID = 2 "
                                        "GROUP BY INFO_ID, POS ORDER BY POS")),
             (QStringList{"2|1|2", "5|2|2", "3|3|2"}));

    // Two filters copied to the coffee: they keep their places beside its own filter at place 1.
    grid->clearSelectedRows();
    QVERIFY(filters->locate(QStringLiteral("ID"), {2}));
    grid->setSelected(filters->bookmark(), true);
    QVERIFY(filters->locate(QStringLiteral("ID"), {3}));
    grid->setSelected(filters->bookmark(), true);
    QVERIFY(FFilterTopic->TVTopicDropFilters(5));
    QCOMPARE(TreeNodeId(tree->currentItem()), 5);
    QCOMPARE(column(filters, "POS"), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(filters, "NAME"), (QStringList{"Страна", "Сорт", "Вес"}));
    QCOMPARE(programRows(QStringLiteral("SELECT COUNT(*) FROM FILTER_TOPIC WHERE TOPIC_ID = 2")), QStringList{"6"});

    // Moved and then another topic chosen: the coffee's order is written.
    QVERIFY(filters->locate(QStringLiteral("NAME"), {QStringLiteral("Вес")}));
    grid->clearSelectedRows();
    key(grid, Qt::Key_Up, Qt::ControlModifier);
    key(grid, Qt::Key_Up, Qt::ControlModifier);
    QVERIFY(FFilterTopic->filters()->moved());
    QCOMPARE(programRows(QStringLiteral("SELECT NAME FROM FILTER_TOPIC WHERE TOPIC_ID = 5 AND POS = 1")),
             QStringList{"Страна"});
    tree->setCurrentItem(nodeOf(tree, 2));
    QCOMPARE(programRows(QStringLiteral("SELECT NAME, POS FROM FILTER_TOPIC WHERE TOPIC_ID = 5 ORDER BY POS")),
             (QStringList{"Вес|1", "Страна|2", "Сорт|3"}));
    QVERIFY(!FFilterTopic->filters()->moved());

    // A new filter of the topic, at the place of its id; then the set goes back.
    QVERIFY(programExec(QStringLiteral("SET GENERATOR GEN_FILTER_TOPIC_ID TO 40")));
    key(grid, Qt::Key_Insert);
    QCOMPARE(programRows(QStringLiteral("SELECT TOPIC_ID, KIND_KEY, POS FROM FILTER_TOPIC WHERE ID = 41")),
             QStringList{"2|kDefault|41"});
    // A copy refused half-way leaves the target as it was.
    DMMain->FIBScripter->setScript(
        QStringLiteral("CREATE EXCEPTION E_REFUSED 'refused';"
                       "SET TERM ^ ;"
                       "CREATE TRIGGER FILTER_TOPIC_REFUSE FOR FILTER_TOPIC BEFORE INSERT AS BEGIN "
                       "IF (NEW.NAME = 'Вес') THEN EXCEPTION E_REFUSED; END^"
                       "SET TERM ; ^"));
    QVERIFY(DMMain->FIBScripter->run());
    grid->selectAllRows();
    pushDialogAnswer([](QDialog *d) {
        d->findChild<QPushButton *>(QStringLiteral("BIgnore"))->click();
        return d->result();
    });
    QVERIFY(!FFilterTopic->TVTopicDropFilters(5));
    QCOMPARE(shownDialogs().last(), QStringLiteral("FErrorReport"));
    QCOMPARE(programRows(QStringLiteral("SELECT COUNT(*) FROM FILTER_TOPIC WHERE TOPIC_ID = 5")), QStringList{"3"});
    QCOMPARE(filters->recordCount(), 3);

    FFilterTopic->findChild<QPushButton *>(QStringLiteral("BSent"))->click();
    QVERIFY(QTest::qWaitFor([] { return !FFilterTopic->isVisible(); }, 20000));
    QCOMPARE(server.query(QStringLiteral("SELECT topic_id, COUNT(*) FROM filter_topic GROUP BY topic_id ORDER BY topic_id")),
             (QStringList{"2|7", "5|3"}));
    QCOMPARE(server.query(QStringLiteral("SELECT name, pos FROM filter_topic WHERE topic_id = 5 ORDER BY pos")),
             (QStringList{"Вес|1", "Страна|2", "Сорт|3"}));
}

// A new brand cancelled is gone; a brand removed takes its files (goods naming it keep theirs); the order of
// a title sort becomes the stored one; moves are offered before a check-in, and No sends the old positions.
void TestAdverts::brandsDialogOrderAndFiles()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(start(f, server, FBrand, "ABrand"));
    FbDataSet *brands = FBrand->FDSBrand;
    auto *grid = FBrand->findChild<DBGrid *>(QStringLiteral("DBBrand"));
    QCOMPARE(column(brands, "NAME"), (QStringList{"Зелёное поле", "Highland", "Сладкий край"}));
    QCOMPARE(programRows(QStringLiteral("SELECT ELEM_ID, KIND_KEY FROM FILES_BRAND")), QStringList{"1|kLogo"});

    // A new brand: named with a blank before its id, at the place of its id; cancelled, it is gone.
    QVERIFY(programExec(QStringLiteral("SET GENERATOR GEN_BRAND_ID TO 10")));
    QString named, kind;
    bool escaped = false;
    pushDialogAnswer([&](QDialog *d) {
        named = d->findChild<DBEdit *>(QStringLiteral("DBEName"))->text();
        kind = d->findChild<QComboBox *>(QStringLiteral("DBCBKindKey"))->currentText();
        // Escape presses Cancel.
        QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
        escaped = !d->isVisible();
        return d->result();
    });
    key(grid, Qt::Key_Insert);
    QCOMPARE(named, LangText(FBrand->LangMessages, QStringLiteral("NewBrand")) + QStringLiteral(" 11"));
    QCOMPARE(kind, QStringLiteral("Обычный"));
    QVERIFY(escaped);
    QCOMPARE(programRows(QStringLiteral("SELECT COUNT(*) FROM BRAND")), QStringList{"3"});
    // Accepted, the next one stays.
    pushDialogAnswer([](QDialog *d) {
        auto *name = d->findChild<DBEdit *>(QStringLiteral("DBEName"));
        name->setValueText(QStringLiteral("Arabica Hills"));
        // Enter presses OK.
        QTest::keyClick(name, Qt::Key_Return);
        return d->result();
    });
    key(grid, Qt::Key_Insert);
    QCOMPARE(programRows(QStringLiteral("SELECT ID, NAME, KIND_KEY, POS FROM BRAND WHERE ID > 3")),
             QStringList{"12|Arabica Hills|kDefault|12"});

    // The brand with the logo goes with its file.
    QVERIFY(brands->locate(QStringLiteral("ID"), {1}));
    grid->clearSelectedRows();
    pushBoxAnswer(IdYes);
    key(grid, Qt::Key_Delete);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureDelValue")});
    QCOMPARE(programRows(QStringLiteral("SELECT COUNT(*) FROM FILES_BRAND")), QStringList{"0"});

    // Sorted by name and written: that order is stored, the selection kept.
    const int nameColumn = GridColumnIndex(grid, QStringLiteral("NAME"));
    QHeaderView *header = grid->view()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(nameColumn) + 5, header->height() / 2));
    // The order of the program's language's collation: the grid's sort, whichever it puts first.
    const QStringList sorted = column(brands, "NAME");
    QCOMPARE(sorted.size(), 3);
    QVERIFY(sorted != (QStringList{"Highland", "Сладкий край", "Arabica Hills"}));
    QVERIFY(brands->locate(QStringLiteral("ID"), {3}));
    grid->setSelected(brands->bookmark(), true);
    QVERIFY(FBrand->ASavePosBrandExecute());
    QCOMPARE(programRows(QStringLiteral("SELECT NAME FROM BRAND ORDER BY POS")), sorted);
    QCOMPARE(programRows(QStringLiteral("SELECT POS FROM BRAND ORDER BY POS")), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(brands, "NAME"), sorted);
    QCOMPARE(grid->selectedCount(), 1);
    QCOMPARE(brands->valueAt(brands->rowOfBookmark(grid->selectedRows().at(0)), brands->fieldIndex("ID")).toInt(), 3);

    // Moved, then Accept changes: "SavePos" first, No sends the positions as they were.
    const QStringList stored = programRows(QStringLiteral("SELECT ID || '|' || POS FROM BRAND ORDER BY POS"));
    brands->first();
    grid->clearSelectedRows();
    key(grid, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(column(brands, "NAME"), (QStringList{sorted.at(1), sorted.at(0), sorted.at(2)}));
    pushBoxAnswer(IdNo);
    FBrand->findChild<QPushButton *>(QStringLiteral("BAccept"))->click();
    QVERIFY(QTest::qWaitFor([] { return FBrand->isEnabled(); }, 20000));
    QCOMPARE(shownKeys(), (QStringList{QStringLiteral("SureDelValue"), QStringLiteral("SavePos")}));
    QCOMPARE(server.query(QStringLiteral("SELECT id, pos FROM brand ORDER BY pos")), stored);
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM files_brand")), QStringList{"0"});
    QVERIFY(server.query(QStringLiteral("SELECT COUNT(*) FROM store WHERE brand_id = 1")).value(0).toInt() > 0);
    // Asked once: the mark went with the answer.
    QVERIFY(!FBrand->brands()->moved());
    clearShown();
    FBrand->findChild<QPushButton *>(QStringLiteral("BSent"))->click();
    QVERIFY(QTest::qWaitFor([] { return !FBrand->isVisible(); }, 20000));
    QVERIFY(shownKeys().isEmpty());
    QCOMPARE(lockOf(server, "PUT_BRAND"), QString());
}

// The manager holds the brands: the administrator is told who and may look at them read-only.
void TestAdverts::secondClientSeesTheBrandsReadOnly()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                          QStringLiteral("get_command=GET_BRAND&put_command=PUT_BRAND")),
             QString());
    QCOMPARE(lockOf(server, "PUT_BRAND"), QStringLiteral("2"));
    ProgramFixture f;
    pushBoxAnswer(IdYes);
    QVERIFY(start(f, server, FBrand, "ABrand"));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TablesBusy")});
    QVERIFY(shownBoxes().at(0).text.contains(QStringLiteral("Менеджер магазина")));
    QVERIFY(!FBrand->editable());
    QCOMPARE(FBrand->FDSBrand->recordCount(), 3);
    for (const char *name : {"BReadOnly", "BAccept", "BSent"})
        QVERIFY(!FBrand->findChild<QPushButton *>(QLatin1String(name))->isEnabled());
    FBrand->close();
    QVERIFY(!FBrand->isVisible());
    QCOMPARE(lockOf(server, "PUT_BRAND"), QStringLiteral("2"));
}

void TestAdverts::readerReadsManagerEdits_data()
{
    QTest::addColumn<QString>("get");
    QTest::addColumn<QString>("put");
    QTest::newRow("adverts") << QStringLiteral("GET_ADVERT") << QStringLiteral("PUT_ADVERT");
    QTest::newRow("filter topics") << QStringLiteral("GET_FILTER_TOPIC") << QStringLiteral("PUT_FILTER_TOPIC");
    QTest::newRow("brands") << QStringLiteral("GET_BRAND") << QStringLiteral("PUT_BRAND");
}

// The demo's rights on the three sets: the reader gets a set read-only and may not lock it; the manager locks it.
void TestAdverts::readerReadsManagerEdits()
{
    QFETCH(QString, get);
    QFETCH(QString, put);
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const QString options = QStringLiteral("get_command=%1&put_command=%2").arg(get, put);
    OtherClient reader(server, QStringLiteral("reader"), QStringLiteral("reader"));
    QString answer;
    QCOMPARE(reader.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"), options, {}, &answer),
             QString());
    QCOMPARE(answer, QStringLiteral("READ_ONLY"));
    QCOMPARE(reader.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"), QStringLiteral("for_command=") + put),
             QStringLiteral("AccessDenied"));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"), options, {}, &answer),
             QString());
    QCOMPARE(answer, QStringLiteral("ALLOW"));
    QCOMPARE(lockOf(server, put.toLatin1().constData()), QStringLiteral("2"));
    // Both languages name the operations.
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM operation_captions WHERE name IN ('%1', '%2') "
                                         "AND caption <> '' AND english <> ''")
                              .arg(get, put)),
             QStringList{"2"});
}

QTEST_MAIN(TestAdverts)
#include "tst_adverts.moc"
