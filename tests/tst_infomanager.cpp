#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/info/TFInfoManager.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ModalLayer;

// The info fields manager against the stand-in server's demo fields: folders 1 "Общие" and 4 "Чай"; listed
// field 2 "Страна" with values 1 Китай, 2 Индия, 3 Кения, 4 Бразилия (goods use 1, 2 and 4), decimal field 3,
// listed field 5 "Сорт чая" with values 5 to 7, text field 6.
class TestInfoManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void answerIds_data();
    void answerIds();
    void dialogsPositionsAndMoves();
    void unusedSearchAndTheSetSent();
    void unusedSearchTakesANumberOnly();
    void secondClientGetsTheFieldsReadOnly();
};

namespace {

QStringList localRows(const QString &sql)
{
    QStringList out;
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    for (bool ok = q->exec(); ok && !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    q->close();
    return out;
}

template<typename T> T *part(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

bool showManager()
{
    QAction *open = FMain->action(QStringLiteral("AInfoManager"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    return QTest::qWaitFor([] { return FInfoManager && (FInfoManager->checkedOut() || !FInfoManager->isVisible()); },
                           15000) &&
           FInfoManager->checkedOut();
}

QTreeWidget *tree()
{
    return FInfoManager->findChild<QTreeWidget *>(QStringLiteral("TVInfo"));
}

DBGrid *grid()
{
    return FInfoManager->findChild<DBGrid *>(QStringLiteral("DBInfoValue"));
}

QTreeWidgetItem *node(qint64 id)
{
    for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

QPoint labelPoint(qint64 id)
{
    const QRect r = tree()->visualItemRect(node(id));
    return QPoint(r.left() + 4, r.center().y());
}

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    grid()->view()->setFocus();
    QTest::keyClick(grid()->view(), k, modifiers);
}

// The value rows of the ids given become the grid's selection.
void selectValues(const QList<qint64> &ids)
{
    FbDataSet *d = FInfoManager->FDSInfoValue;
    grid()->clearSelectedRows();
    for (int row = 0; row < d->recordCount(); ++row) {
        if (ids.contains(d->valueAt(row, d->fieldIndex(QStringLiteral("ID"))).toLongLong()))
            grid()->setSelected(d->bookmarkAt(row), true);
    }
}

QList<qint64> selectedValues()
{
    FbDataSet *d = FInfoManager->FDSInfoValue;
    QList<qint64> ids;
    for (FbDataSet::Bookmark b : grid()->selectedRows())
        ids << d->valueAt(d->rowOfBookmark(b), d->fieldIndex(QStringLiteral("ID"))).toLongLong();
    std::sort(ids.begin(), ids.end());
    return ids;
}

QStringList shownNames()
{
    FbDataSet *d = FInfoManager->FDSInfoValue;
    QStringList names;
    for (int row = 0; row < d->recordCount(); ++row)
        names << d->valueAt(row, d->fieldIndex(QStringLiteral("NAME"))).toString();
    return names;
}

// Answers a row dialog: a name typed, then OK or Cancel.
void answerRow(const QString &name, bool ok)
{
    pushDialogAnswer([name, ok](QDialog *d) {
        auto *edit = d->findChild<DBEdit *>(QStringLiteral("DBEName"));
        edit->selectAll();
        edit->insert(name);
        d->findChild<QPushButton *>(ok ? QStringLiteral("BSave") : QStringLiteral("BClose"))->click();
        return d->result();
    });
}

} // namespace

void TestInfoManager::cleanup()
{
    delete FInfoManager;
    FInfoManager = nullptr;
    clearAnswers();
    clearShown();
}

void TestInfoManager::answerIds_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("empty") << QString() << QList<qint64>{};
    QTest::newRow("two") << "12;15" << QList<qint64>{12, 15};
    QTest::newRow("blanks and repeats") << " 3 ;4;3;" << QList<qint64>{3, 4};
    QTest::newRow("no words or signs") << "7;x;-2;1e3;8 OR 1=1;9" << QList<qint64>{7, 9};
    QTest::newRow("a page instead") << "<html><body>5</body></html>" << QList<qint64>{};
    QTest::newRow("beyond 18 digits") << "1234567890123456789;6" << QList<qint64>{6};
}

// Only the numbers of the unused-value search's answer reach the grid's selection.
void TestInfoManager::answerIds()
{
    QFETCH(QString, answer);
    QFETCH(QList<qint64>, ids);
    QCOMPARE(TFInfoManager::answerIds(answer), ids);
}

// A new field stays when its dialog is cancelled, a new value does not; moved values keep their POS when the
// user says No before another field shows; a title click's order is what the positions' save writes; value
// rows go onto another field, never onto a folder or their own field.
void TestInfoManager::dialogsPositionsAndMoves()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Info")));
    QVERIFY(showManager());
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM INFO")), QStringList{"6"});
    QVERIFY(node(1) && node(5) && node(5)->parent() == node(4));

    // A field added under "Общие" whose dialog is cancelled stays, named by the window.
    tree()->setCurrentItem(node(1));
    clearShown();
    answerRow(QStringLiteral("Забытое"), false);
    FInfoManager->action(QStringLiteral("AInfoAddSub"))->trigger();
    QCOMPARE(shownDialogs(), QStringList{QStringLiteral("FInfoManagerInfo")});
    const QString newName = LangText(FInfoManager->LangMessages, QStringLiteral("NewInfo"));
    QCOMPARE(localRows(QStringLiteral("SELECT ID, NAME, FOLDER FROM INFO WHERE ID > 6")),
             QStringList{QStringLiteral("7|") + newName + QStringLiteral("7|0")});
    QCOMPARE(tree()->currentItem()->parent(), node(1));
    QCOMPARE(tree()->currentItem()->text(0), newName + QStringLiteral("7"));

    // A value whose dialog is cancelled is gone; one accepted stays.
    tree()->setCurrentItem(node(2));
    QCOMPARE(shownNames(), (QStringList{"Китай", "Индия", "Кения", "Бразилия"}));
    answerRow(QStringLiteral("Не нужна"), false);
    key(Qt::Key_Insert);
    QCOMPARE(FInfoManager->FDSInfoValue->recordCount(), 4);
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM INFO_VALUE WHERE INFO_ID = 2")), QStringList{"4"});
    answerRow(QStringLiteral("Вьетнам"), true);
    key(Qt::Key_Insert);
    QCOMPARE(localRows(QStringLiteral("SELECT NAME FROM INFO_VALUE WHERE INFO_ID = 2 AND ID > 7")),
             QStringList{"Вьетнам"});
    QCOMPARE(FInfoManager->FDSInfoValue->recordCount(), 5);

    // Moves, then another field: "SaveValuePos", and No leaves POS as it was.
    const QStringList stored = localRows(QStringLiteral("SELECT ID, POS FROM INFO_VALUE WHERE INFO_ID = 2 ORDER BY ID"));
    QVERIFY(FInfoManager->FDSInfoValue->locate(QStringLiteral("ID"), {1}));
    grid()->clearSelectedRows();
    key(Qt::Key_Down, Qt::ControlModifier);
    QVERIFY(FInfoManager->valuesMoved());
    clearShown();
    pushBoxAnswer(IdNo);
    tree()->setCurrentItem(node(5));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SaveValuePos")});
    QCOMPARE(localRows(QStringLiteral("SELECT ID, POS FROM INFO_VALUE WHERE INFO_ID = 2 ORDER BY ID")), stored);
    QVERIFY(!FInfoManager->valuesMoved());
    // Nothing moved: no question.
    clearShown();
    tree()->setCurrentItem(node(2));
    QCOMPARE(shownKeys(), QStringList());

    // A title click sorts by name; the save writes that order.
    QHeaderView *header = grid()->view()->horizontalHeader();
    int nameColumn = -1;
    for (int i = 0; i < header->count(); ++i) {
        if (grid()->column(i)->fieldName() == QLatin1String("NAME"))
            nameColumn = i;
    }
    QVERIFY(nameColumn >= 0);
    emit header->sectionClicked(nameColumn);
    QCOMPARE(shownNames(), (QStringList{"Бразилия", "Вьетнам", "Индия", "Кения", "Китай"}));
    FInfoManager->action(QStringLiteral("AValueSavePos"))->trigger();
    QCOMPARE(localRows(QStringLiteral("SELECT NAME FROM INFO_VALUE WHERE INFO_ID = 2 ORDER BY POS")),
             (QStringList{"Бразилия", "Вьетнам", "Индия", "Кения", "Китай"}));
    QCOMPARE(localRows(QStringLiteral("SELECT MIN(POS), MAX(POS) FROM INFO_VALUE WHERE INFO_ID = 2")),
             QStringList{"1|5"});

    // Three values onto "Сорт чая": they move there and that field shows them. A folder or the rows' own
    // field takes none.
    QVERIFY(!FInfoManager->acceptsValues(node(4)));
    QVERIFY(!FInfoManager->acceptsValues(node(2)));
    QVERIFY(FInfoManager->acceptsValues(node(5)));
    selectValues({1, 2, 3});
    QVERIFY(!FInfoManager->moveValuesTo(node(4)));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM INFO_VALUE WHERE INFO_ID = 2")), QStringList{"5"});
    QVERIFY(FInfoManager->moveValuesTo(node(5)));
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM INFO_VALUE WHERE INFO_ID = 5 ORDER BY ID")),
             (QStringList{"1", "2", "3", "5", "6", "7"}));
    QCOMPARE(tree()->currentItem(), node(5));
    QCOMPARE(FInfoManager->FDSInfoValue->recordCount(), 6);

    // A node dropped on its own descendant stays where it is.
    tree()->setCurrentItem(node(4));
    QVERIFY(!TreeDragDrop(tree(), tree(), labelPoint(5)));
    QCOMPARE(node(5)->parent(), node(4));
    part<QPushButton>(FInfoManager, "BCancel")->click();
}

// The search names the values no goods item uses and selects them; a sent set comes back in a new check-out
// with its tree order, and the values of a removed field are gone on the server with what used them.
void TestInfoManager::unusedSearchAndTheSetSent()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Info")));
    QVERIFY(showManager());
    tree()->setCurrentItem(node(2));
    pushBoxAnswer(IdOk);
    FInfoManager->action(QStringLiteral("ASearchUnusedInfoValue"))->trigger();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("Unused")});
    QCOMPARE(selectedValues(), QList<qint64>{3});
    // Every value of "Сорт чая" but oolong is in use.
    tree()->setCurrentItem(node(5));
    clearShown();
    pushBoxAnswer(IdOk);
    FInfoManager->action(QStringLiteral("ASearchUnusedInfoValue"))->trigger();
    QCOMPARE(selectedValues(), QList<qint64>{7});

    // "Вес, г" to the end of "Чай", "Сорт чая" removed; the set sent.
    tree()->setCurrentItem(node(3));
    QVERIFY(TreeDragDrop(tree(), tree(), labelPoint(4)));
    QCOMPARE(node(3)->parent(), node(4));
    tree()->setCurrentItem(node(5));
    pushBoxAnswer(IdYes);
    FInfoManager->action(QStringLiteral("AInfoDel"))->trigger();
    QVERIFY(!node(5));
    part<QPushButton>(FInfoManager, "BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FInfoManager->isVisible(); }, 15000));
    QCOMPARE(server.query(QStringLiteral("SELECT id, tindex, tlevel FROM info ORDER BY absindex")),
             (QStringList{"1|0|0", "2|1|1", "4|0|0", "6|4|1", "3|4|1"}));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM info_value WHERE info_id = 5")), QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM store_info WHERE info_id = 5")), QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM info_value")), QStringList{"4"});

    QVERIFY(showManager());
    QCOMPARE(node(3)->parent(), node(4));
    QCOMPARE(tree()->indexOfTopLevelItem(node(4)), 1);
    QCOMPARE(node(4)->indexOfChild(node(3)), 1);
    part<QPushButton>(FInfoManager, "BCancel")->click();
}

// The search's field id reaches the server's query as a number or not at all.
void TestInfoManager::unusedSearchTakesANumberOnly()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    OtherClient admin(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    QString answer;
    QCOMPARE(admin.send(QStringLiteral("sc_universal.php"), QStringLiteral("SEARCH_UNUSED_INFO_VALUE"),
                        QString(), {QStringLiteral("info_id=2")}, &answer),
             QString());
    QCOMPARE(answer, QStringLiteral("3"));
    QVERIFY(!admin
                 .send(QStringLiteral("sc_universal.php"), QStringLiteral("SEARCH_UNUSED_INFO_VALUE"),
                       QString(), {QStringLiteral("info_id=2 OR 1=1")}, &answer)
                 .isEmpty());
    QVERIFY(!admin
                 .send(QStringLiteral("sc_universal.php"), QStringLiteral("SEARCH_UNUSED_INFO_VALUE"), QString(), {},
                       &answer)
                 .isEmpty());
}

// While the manager holds the fields, the administrator gets them read-only with the holder's name.
void TestInfoManager::secondClientGetsTheFieldsReadOnly()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                          QStringLiteral("get_command=GET_INFO_VALUE&put_command=PUT_INFO_VALUE")),
             QString());
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Info")));
    pushBoxAnswer(IdYes);
    QVERIFY(showManager());
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TablesBusy")});
    QVERIFY(shownBoxes().at(0).text.contains(QStringLiteral("Менеджер магазина")));
    QVERIFY(!FInfoManager->editable());
    QVERIFY(!part<QPushButton>(FInfoManager, "BSent")->isEnabled());
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM INFO_VALUE")), QStringList{"7"});
    FInfoManager->close();
}

QTEST_MAIN(TestInfoManager)
#include "tst_infomanager.moc"
