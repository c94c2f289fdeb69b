/*
 * Runs the program's goods screens end to end: a test function builds a Started object, which
 * seeds a ShopServer and logs the program in, then works the widgets and actions and compares rows
 * read from the local database by SQL. Answers to modal dialogs and message boxes are queued
 * before the trigger that opens them, because the trigger does not come back until the dialog is
 * closed. goTo, fastEditorOn, chooseInfo and chooseTopic set the current goods, field or topic
 * that the next action works on, so they come first. The frame, the fast editor and the value
 * dialog are globals shared by all tests, and cleanup deletes them between tests.
 */
#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "UserFrameFixture.h"

#include "app/TFMain.h"
#include "catalogue/TFTopicSelect.h"
#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/TFUserFrameGoods.h"
#include "catalogue/frame/dialogs/TFUserFrameStoreSelect.h"
#include "catalogue/frame/editor/TFUserFrameStore.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "catalogue/frame/editor/TFUserFrameInfoValueEdit.h"
#include "content/editor/TFEditorHTML.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBNumberEdit.h"
#include "shell/GridRoutines.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ModalLayer;

// The goods editor, the info value dialog and the user frame's goods actions, in the program against the
// stand-in server, on the administrator's frame: goods 1 in topic A, goods 2 in topic B.
class TestGoodsEditor : public QObject
{
    Q_OBJECT
private slots:
    // Answering is switched on once, before the first program start; the queued dialog and box
    // answers in the tests below depend on it.
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void infoValueDialogKeepsShopValues();
    void infoTreeNodesAndPanels();
    void infoValueEdits();
    void storeSetsKeepTheirOrder();
    void fastEditMarksOnlyWhatWasChanged();
    void newGoodsAndCancel();
    void clones();
    void deleteTakesEveryLineOfTheGoods();
    void newClann();
    void detachAndModalKeys();
    void inGridInfoValues();
};

namespace {

using frametest::local;
using frametest::localRows;
using frametest::part;
using frametest::showFrame;

// For results whose order cannot be known in advance, such as rows sorted by a generated id. Equal
// rows collapse in a set, so a comparison shows which rows exist, not how often.
QSet<QString> rowSet(const QString &sql)
{
    const QStringList rows = localRows(sql);
    return QSet<QString>(rows.begin(), rows.end());
}

// Ids as the server knows them. goods1 and goods2 are the shop's own ids, which the frame's goods
// 1 and 2 carry as base_id; do not mix the two. Zero means the id was not found.
struct Shop
{
    qint64 topicA = 0;
    qint64 topicB = 0;
    qint64 goods1 = 0;
    qint64 goods2 = 0;
    qint64 info = 0;
};

// Topics A and B, two frame goods copying shop goods 1 and 2, and an info field of the shop.
Shop seedFrame(const ShopServer &server)
{
    Shop s;
    // value() gives an empty string past the end of the list and toLongLong() turns that into 0.
    // The rows fill from the front, so Started needs to test topicB alone to know that both topics
    // were found.
    const QStringList topics = server.query(QStringLiteral("SELECT id FROM topic WHERE id > 1 ORDER BY id LIMIT 2"));
    s.topicA = topics.value(0).toLongLong();
    s.topicB = topics.value(1).toLongLong();
    const QStringList goods = server.query(QStringLiteral("SELECT id FROM store ORDER BY id LIMIT 2"));
    s.goods1 = goods.value(0).toLongLong();
    s.goods2 = goods.value(1).toLongLong();
    s.info = server.query(QStringLiteral("SELECT id FROM info WHERE folder = 0 ORDER BY id LIMIT 1")).value(0).toLongLong();
    // The frame ids 1 and 2 are fixed so that tests can write them literally. Both marks,
    // was_update and was_edit, start at 0, which lets a later was_update of 1 be put down to the
    // action under test.
    server.query(QStringLiteral("INSERT INTO u_store (id, user_id, base_id, was_update, was_edit, code_shop, code_prov, "
                                "code_made, name) VALUES (1, 1, %1, 0, 0, 'A-1', 'P-1', 'M-1', 'Первый'), "
                                "(2, 1, %2, 0, 0, 'A-2', 'P-2', 'M-2', 'Второй')")
                     .arg(goods.value(0), goods.value(1)));
    server.query(QStringLiteral("INSERT INTO u_topic_store (id, user_id, topic_id, store_id, pos) VALUES "
                                "(1, 1, %1, 1, 1), (2, 1, %2, 2, 2)")
                     .arg(s.topicA)
                     .arg(s.topicB));
    // A folder with a listed field, a decimal one and one that takes both, after the shop's fields.
    server.query(QStringLiteral("INSERT INTO info (id, name, tindex, tlevel, absindex, folder, type_key) VALUES "
                                "(9000, 'Group', 0, 0, 90000, 1, NULL), (9001, 'Colour', 9000, 1, 90001, 0, 'kSetList'), "
                                "(9002, 'Weight', 9000, 1, 90002, 0, 'kDecimal'), (9003, 'Notes', 9000, 1, 90003, 0, 'kText')"));
    return s;
}

// Members are destroyed in reverse order, so the program fixture goes while its server still
// exists. A failed QVERIFY in a constructor would not end the calling test, hence the ok flag,
// which each test checks first.
struct Started
{
    ShopServer server;
    ProgramFixture f;
    Shop shop;
    bool ok = false;
    explicit Started(const char *name)
    {
        // If the server does not start, nothing is seeded and ok stays false.
        if (!server.start())
            return;
        // The rows go into the server before the program starts, so they reach the local database
        // through the program's own start and not by a direct insert.
        shop = seedFrame(server);
        f.withSystemTalk = false;
        // The conditions are evaluated left to right: without a second topic and an info field
        // there is no login, and the frame is shown only after a successful one.
        ok = shop.topicB > 0 && shop.info > 0 &&
             f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QLatin1String(name)) &&
             showFrame();
    }
};

} // namespace

// Looked up on every call, since cleanup deletes the frame and the next test has a new one. The
// search is recursive, so the object may sit at any depth below the frame.
UserFrameGoods *goods()
{
    return FUserFrame->findChild<UserFrameGoods *>();
}

// Shows every goods (one line per link) and makes the line of that goods current.
bool goTo(qint64 id)
{
    auto *mode = part<DBComboBox>(FUserFrame, "DBCBTopicType");
    // The change handler is called by hand after the index is set. If the mode is already right
    // both steps are skipped, and a repeated call only moves the current row.
    if (mode->currentIndex() != 2) {
        mode->setCurrentIndex(2);
        FUserFrame->DBCBTopicTypeChange();
    }
    // A goods linked to two topics has two lines here, and this makes just one of them current.
    // False means the goods is not in the list.
    return FUserFrame->FDSStore->locate(QStringLiteral("ID"), {id});
}

// The fast editor shown on that goods.
TFUserFrameStore *fastEditorOn(qint64 id)
{
    // Null when the goods has no line, so callers test the result before using the editor.
    if (!goTo(id))
        return nullptr;
    UserFrameGoods *g = goods();
    // The action is a toggle: triggering it with the editor open would close it, so it is
    // triggered only when the editor is hidden.
    if (!g->editor()->isVisible())
        g->AStoreFastEdit->trigger();
    return FUserFrameStore;
}

// Walks the nodes at all depths of the fast editor's tree, so the editor must exist already.
// Callers look a node up again after each edit and do not keep the pointer.
QTreeWidgetItem *infoNode(qint64 id)
{
    for (QTreeWidgetItemIterator it(part<QTreeWidget>(FUserFrameStore, "TVInfo")); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

// Making the node current is what moves the editor to that field; the value edits then apply to
// it. Returns false, with the current node unchanged, when the field is not in the tree.
bool chooseInfo(qint64 id)
{
    QTreeWidgetItem *node = infoNode(id);
    if (node)
        part<QTreeWidget>(FUserFrameStore, "TVInfo")->setCurrentItem(node);
    return node != nullptr;
}

// Mode 0 is set even if it is current already, and the tree is searched after the handler has run.
// An unknown id leaves the current topic as it is and is not reported.
void chooseTopic(qint64 id)
{
    auto *mode = part<DBComboBox>(FUserFrame, "DBCBTopicType");
    mode->setCurrentIndex(0);
    FUserFrame->DBCBTopicTypeChange();
    auto *tree = part<QTreeWidget>(FUserFrame, "TVTopic");
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id)
            tree->setCurrentItem(*it);
    }
}

// Ids and positions count up together: three names from 9201 give 9201, 9202 and 9203 at pos 1, 2
// and 3. base_id repeats the id, so these count as values of the shop, not of the frame. Names go
// into the SQL unescaped and must hold no apostrophe or percent marker. Stops at the first insert
// that fails.
bool addValues(qint64 info, const QStringList &names, qint64 firstId)
{
    for (int i = 0; i < names.size(); ++i) {
        if (!local(QStringLiteral("INSERT INTO u_info_value (id, base_id, user_id, info_id, name, kind_key, pos) "
                                  "VALUES (%1, %1, 1, %2, '%3', 'kDefault', %4)")
                       .arg(firstId + i)
                       .arg(info)
                       .arg(names[i])
                       .arg(i + 1)))
            return false;
    }
    return true;
}

// Qt Test calls this after each test function, also after a failed check has returned early. The
// local Started object is already destroyed by then. The editor and the dialog, which was given
// FUserFrame at construction, go before the frame; deleting a null pointer does nothing, so tests
// that never made the dialog need no special case.
void TestGoodsEditor::cleanup()
{
    delete FUserFrameStore;
    delete FUserFrameInfoValueEdit;
    delete FUserFrame;
}

void TestGoodsEditor::infoValueDialogKeepsShopValues()
{
    Started s("InfoValue");
    QVERIFY(s.ok);
    // The kind list is reduced to one entry, so the first kind is known to be kBold. A value that
    // had an empty kind and now has kBold must have got it from the dialog.
    QVERIFY(local(QStringLiteral("DELETE FROM cut_key_value WHERE key_set_code = 'INFO_VALUE_KIND_KEY'")));
    QVERIFY(local(QStringLiteral("INSERT INTO cut_key_value (id, key_set_code, key_name, value_txt, pos) VALUES "
                                 "(9001, 'INFO_VALUE_KIND_KEY', 'kBold', 'Bold', 1)")));
    // Each literal fills the first three columns: id, base_id and name. The base_id is the one
    // difference that matters: 55 makes a value of the shop, NULL one of the frame.
    for (const char *row : {"9101, 55, 'Shop'", "9102, NULL, 'Mine'"})
        QVERIFY(local(QStringLiteral("INSERT INTO u_info_value (id, base_id, name, user_id, info_id, kind_key, params, "
                                     "pos) VALUES (%1, 1, %2, '', 'p', 1)")
                          .arg(QLatin1String(row))
                          .arg(s.shop.info)));
    // The two test rows get their own data set, so the dialog can be run without the fast editor.
    // With autoCommit a post is visible to localRows straight away, and :OLD_ID keeps the update
    // on the row that was opened.
    FbDataSet *values = NewDataSet(
        FUserFrame, "FDSTestValue",
        {.select = "SELECT ID, BASE_ID, NAME, DESCR, KIND_KEY, PARAMS, SEO_CODE FROM U_INFO_VALUE WHERE ID > 9100 "
                   "ORDER BY ID",
         .update = "UPDATE U_INFO_VALUE SET NAME = :NAME, DESCR = :DESCR, KIND_KEY = :KIND_KEY, PARAMS = :PARAMS, "
                   "SEO_CODE = :SEO_CODE WHERE ID = :OLD_ID",
         .autoCommit = true});
    QVERIFY(values->open());
    // Stored in the global so that cleanup deletes it.
    FUserFrameInfoValueEdit = new TFUserFrameInfoValueEdit(NewDataSource(FUserFrame, "DSTestValue", values), FUserFrame);

    // Each row: the parameters typed, the name given by the HTML editor, OK.
    for (int row = 0; row < 2; ++row) {
        QVERIFY(values->setCurrentRow(row));
        // The dialog works on a record already being edited; opening the edit before it and
        // posting after OK is left to the test.
        QVERIFY(values->edit());
        // Starts as true although row 0 expects false, so an answer that never ran would fail the
        // check on the first row.
        bool filesEnabled = true;
        pushDialogAnswer([&](QDialog *dialog) {
            // Real key presses go through the field's own key handling, so a read-only field
            // ignores them and keeps 'p'. Setting the text from code would get past that.
            auto *params = part<DBEdit>(dialog, "DBEParams");
            params->selectAll();
            QTest::keyClicks(params, QStringLiteral("typed"));
            filesEnabled = part<QPushButton>(dialog, "BFilesControl")->isEnabled();
            // Queued inside the outer answer, because the HTML editor is opened by the trigger
            // below while this dialog is still running.
            pushDialogAnswer([](QDialog *) {
                FEditorHTML->HTMLText = QStringLiteral("<b>New</b>");
                return int(QDialog::Accepted);
            });
            dialog->findChild<QAction *>(QStringLiteral("DBENameEditButtons0"))->trigger();
            return int(QDialog::Accepted);
        });
        QCOMPARE(execDialog(FUserFrameInfoValueEdit), int(QDialog::Accepted));
        QVERIFY(values->post());
        // Row 0 is the shop's value 9101 and row 1 the frame's own 9102; the files button is
        // enabled for the second alone.
        QCOMPARE(filesEnabled, row == 1);
    }
    // The shop's value is as it was (no first kind either); the frame's own took every change.
    QCOMPARE(localRows(QStringLiteral("SELECT id, name, kind_key, params FROM u_info_value WHERE id > 9100 ORDER BY id")),
             (QStringList{QStringLiteral("9101|Shop||p"), QStringLiteral("9102|<b>New</b>|kBold|typed")}));
}

void TestGoodsEditor::infoTreeNodesAndPanels()
{
    Started s("InfoTree");
    QVERIFY(s.ok);
    // The tree cuts a name to 20 characters and adds three dots, so these 25 become "Twenty-five
    // characte...". The length check guards the example against later rewording.
    const QString longName = QStringLiteral("Twenty-five characters ok");
    QCOMPARE(longName.size(), 25);
    // Red has the lower id but the higher pos, so the expected "Blue => Red" can come from sorting
    // by pos and not from sorting by id.
    QVERIFY(local(QStringLiteral("INSERT INTO u_info_value (id, base_id, user_id, info_id, name, pos) VALUES "
                                 "(9101, 9101, 1, 9001, 'Red', 2)")));
    QVERIFY(local(QStringLiteral("INSERT INTO u_info_value (id, base_id, user_id, info_id, name, pos) VALUES "
                                 "(9102, NULL, 1, 9001, 'Blue', 1)")));
    QVERIFY(local(QStringLiteral("INSERT INTO u_info_value (id, base_id, user_id, info_id, name, pos) VALUES "
                                 "(9103, 9103, 1, 9001, '%1', 3)")
                      .arg(longName)));
    QVERIFY(local(QStringLiteral("INSERT INTO u_info_value (id, base_id, user_id, info_id, name, pos) VALUES "
                                 "(9104, 9104, 1, 9001, 'ACCESS_DENIED', 4)")));
    // All four values are linked to goods 1 in the same way, so ACCESS_DENIED is left out of the
    // node text because of its name and not for want of a link.
    for (int value : {9101, 9102, 9103, 9104})
        QVERIFY(local(QStringLiteral("INSERT INTO u_store_info (user_id, store_id, info_id, value_id) VALUES "
                                     "(1, 1, 9001, %1)")
                          .arg(value)));
    QVERIFY(local(QStringLiteral("INSERT INTO u_store_info (user_id, store_id, info_id, value_dec) VALUES "
                                 "(1, 1, 9002, 12.5)")));
    // Opened after the inserts, which go past the editor by plain SQL; it has to read them when it
    // comes up on the goods.
    QVERIFY(fastEditorOn(1));

    // Values in their POS order, a long name cut, the shop's hidden value left out, the decimal as money.
    const QString dec = QStringLiteral("12") + QLocale().decimalPoint() + QStringLiteral("5");
    // The last number is the node image: 1 for a folder, 2 for a field with something set on this
    // goods, 0 for a field with nothing set. Notes has no rows in u_store_info and so expects 0.
    const QList<std::tuple<qint64, QString, int>> nodes = {
        {9000, QStringLiteral("Group"), 1},
        {9001, QStringLiteral("Colour => Blue => Red => ") + longName.left(20) + QStringLiteral("..."), 2},
        {9002, QStringLiteral("Weight => ") + dec, 2},
        {9003, QStringLiteral("Notes"), 0},
    };
    for (const auto &[id, text, image] : nodes) {
        QTreeWidgetItem *node = infoNode(id);
        QVERIFY2(node, qPrintable(QString::number(id)));
        QCOMPARE(node->text(0), text);
        QCOMPARE(TreeNodeImage(node), image);
    }
    // The parent comes from tindex, which is 9000 for this field.
    QVERIFY(infoNode(9001)->parent() == infoNode(9000));

    // The value panel per type: folder none, listed only the list, decimal only the number, other both.
    const QList<std::tuple<qint64, bool, bool, bool>> panels = {
        {9000, false, false, false}, {9001, true, true, false}, {9002, true, false, true}, {9003, true, true, true}};
    QWidget *e = FUserFrameStore;
    for (const auto &[id, panel, list, number] : panels) {
        QVERIFY(chooseInfo(id));
        // isHidden() reads the widget's own flag. isVisible() would also be false when some
        // ancestor is not shown, and would say nothing about the choice made for this field.
        QCOMPARE(!part<QWidget>(e, "PValue")->isHidden(), panel);
        // With the whole panel hidden the flags of the boxes inside it have no visible effect, so
        // they are not checked.
        if (!panel)
            continue;
        QCOMPARE(!part<QWidget>(e, "DBInfoValue")->isHidden(), list);
        QCOMPARE(!part<QWidget>(e, "GBValueDec")->isHidden(), number);
    }
    // The decimal box shows the stored number; the list stands on the first value set.
    QVERIFY(chooseInfo(9002));
    QCOMPARE(part<DBNumberEdit>(e, "DBNEValueDec")->value().toDouble(), 12.5);
    QVERIFY(chooseInfo(9001));
    // 9102 is Blue, which has pos 1 among the values set on the goods.
    QCOMPARE(FUserFrameStore->FDSInfoValue->asInt(QStringLiteral("VALUE_ID")), 9102);
}

void TestGoodsEditor::infoValueEdits()
{
    Started s("InfoValues");
    QVERIFY(s.ok);
    QVERIFY(addValues(9003, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}, 9201));
    // Goods 2 holds Three and no decimal, so after the later copy nothing that goods 1 had before
    // can be mistaken for a copied row.
    QVERIFY(local(QStringLiteral("INSERT INTO u_store_info (user_id, store_id, info_id, value_id) VALUES "
                                 "(1, 2, 9003, 9203)")));
    TFUserFrameStore *e = fastEditorOn(1);
    QVERIFY(e);
    QVERIFY(chooseInfo(9003));
    // A decimal row has no value_id and reads "0|4"; a row for a listed value reads "9202|NULL".
    // The ordered comparisons expect the decimal row first, its null sorted ahead of real ids.
    const QString rowsSql =
        QStringLiteral("SELECT COALESCE(value_id, 0), value_dec FROM u_store_info WHERE store_id = 1 AND info_id = 9003 "
                       "ORDER BY value_id");

    // A decimal stored twice is one row.
    auto *dec = part<DBNumberEdit>(e, "DBNEValueDec");
    // 3.25 is stored first and 4 then takes its place; a second insert would leave two rows.
    for (double v : {3.25, 4.0}) {
        dec->setValue(v);
        e->AValueDecSetExecute();
    }
    QCOMPARE(localRows(rowsSql), QStringList{QStringLiteral("0|4")});

    // A name typed: an existing value is set, a new name makes a value of the frame and sets it, a set
    // value's name clears it.
    auto *memo = part<QPlainTextEdit>(e, "MNewValue");
    // Works as a toggle on the typed name, so the number of calls with the same text matters for
    // the state that follows.
    const auto type = [&](const char *text) {
        memo->setPlainText(QLatin1String(text));
        e->ASetNewInfoValueExecute();
    };
    type("Two");
    type("Fresh");
    // The new value's id is generated, so it is read back and used in the later expectations.
    const QStringList fresh = localRows(QStringLiteral("SELECT id, base_id, kind_key, pos FROM u_info_value WHERE "
                                                       "info_id = 9003 AND name = 'Fresh'"));
    QCOMPARE(fresh.size(), 1);
    const QString freshId = fresh.first().section(QLatin1Char('|'), 0, 0);
    // base_id is NULL because the value belongs to the frame, and pos equals the id: both %1
    // markers are filled by the one arg().
    QCOMPARE(fresh.first(), QStringLiteral("%1|NULL|kDefault|%1").arg(freshId));
    // Compared as a set, because it is not known whether the generated id sorts before or after
    // 9202.
    QCOMPARE(rowSet(rowsSql),
             (QSet<QString>{QStringLiteral("0|4"), QStringLiteral("9202|NULL"), freshId + QStringLiteral("|NULL")}));
    // 9202 is set by now, so the same name takes its row away and leaves the decimal and Fresh.
    type("Two");
    QCOMPARE(localRows(rowsSql), (QStringList{QStringLiteral("0|4"), freshId + QStringLiteral("|NULL")}));
    // The node text puts the decimal ahead of the listed values.
    QCOMPARE(infoNode(9003)->text(0), QStringLiteral("Notes => 4 => Fresh"));

    // Every value of the field, and the decimal row stays.
    e->AInfoValueSetAllExecute();
    QCOMPARE(rowSet(rowsSql), (QSet<QString>{QStringLiteral("0|4"), QStringLiteral("9201|NULL"),
                                             QStringLiteral("9202|NULL"), QStringLiteral("9203|NULL"),
                                             freshId + QStringLiteral("|NULL")}));

    // Copying from the goods itself changes nothing; from another takes its rows.
    const QStringList before = localRows(QStringLiteral("SELECT id, info_id, value_id FROM u_store_info WHERE store_id = 1 ORDER BY id"));
    // The comparison covers the row ids too, so deleting the rows and inserting equal ones would
    // be noticed.
    e->InfoGetFrom(1);
    QCOMPARE(localRows(QStringLiteral("SELECT id, info_id, value_id FROM u_store_info WHERE store_id = 1 ORDER BY id")), before);
    // Stands in for a user choosing goods 2 in the picker. It captures nothing and serves both
    // dialogs below.
    const auto pickFrameGoods = [](QDialog *) {
        TFUserFrameStoreSelect::instance()->SelectedId = 2;
        return int(QDialog::Accepted);
    };
    pushDialogAnswer(pickFrameGoods);
    part<QAction>(e, "AInfoGetFrom")->trigger();
    // The copy replaces and does not merge: the decimal and the four values of goods 1 are gone,
    // and the single row of goods 2 has come in.
    QCOMPARE(localRows(rowsSql), QStringList{QStringLiteral("9203|NULL")});
    QCOMPARE(infoNode(9003)->text(0), QStringLiteral("Notes => Three"));
    // The number's reset removes only the decimal row.
    dec->setValue(7.0);
    e->AValueDecSetExecute();
    e->BValueDecResetClick();
    QCOMPARE(localRows(rowsSql), QStringList{QStringLiteral("9203|NULL")});
    // The description and intro of another frame goods.
    QVERIFY(local(QStringLiteral("UPDATE u_store SET descr = '<p>D2</p>', intro = 'I2' WHERE id = 2")));
    pushDialogAnswer(pickFrameGoods);
    part<QAction>(e, "ADescrGetFrom")->trigger();
    // Read from the edits and not from the table, since this test does not post the record.
    QCOMPARE(part<DBEdit>(e, "DBEDescr")->text(), QStringLiteral("<p>D2</p>"));
    QCOMPARE(part<DBEdit>(e, "DBEIntro")->text(), QStringLiteral("I2"));
}

void TestGoodsEditor::storeSetsKeepTheirOrder()
{
    Started s("StoreSets");
    QVERIFY(s.ok);
    // Each literal fills id, pos and comment. Steps of ten make the renumbering visible: untouched
    // rows keep 10, 20 and 30, rewritten ones get 1, 2 and 3.
    for (const char *r : {"9301, 10, 'a'", "9302, 20, 'b'", "9303, 30, 'c'"})
        QVERIFY(local(QStringLiteral("INSERT INTO u_store_set (id, pos, comment, user_id, store_id, kind_key, elem_id) "
                                     "VALUES (%1, 1, 1, 'kDefault', 5)")
                          .arg(QLatin1String(r))));
    const QString order = QStringLiteral("SELECT comment, pos FROM u_store_set WHERE store_id = 1 ORDER BY pos");
    TFUserFrameStore *e = fastEditorOn(1);
    QVERIFY(e);
    FbDataSet *sets = e->FDSStoreSet;
    QCOMPARE(sets->recordCount(), 3);
    // Row 2 is c. One step up gives a, c, b, and closing then numbers them 1, 2, 3 in that order.
    QVERIFY(sets->setCurrentRow(2));
    part<QAction>(e, "AStoreSetUp")->trigger();
    // Closing the fast editor hides it, unchecks fast edit and writes the order.
    e->close();
    QVERIFY(!e->isVisible());
    QVERIFY(!goods()->AStoreFastEdit->isChecked());
    QCOMPARE(localRows(order), (QStringList{QStringLiteral("a|1"), QStringLiteral("c|2"), QStringLiteral("b|3")}));

    // Two picked goods appended; no move, no new order.
    QVERIFY(fastEditorOn(1));
    pushDialogAnswer([](QDialog *) {
        // Picked goods come as "id=name": 77=Alpha ends up as elem_id 77 with the comment Alpha.
        TFStoreSelect::instance()->SelectedList = {QStringLiteral("77=Alpha"), QStringLiteral("78=Beta")};
        return int(QDialog::Accepted);
    });
    part<QAction>(e, "AStoreSetAdd")->trigger();
    e->close();
    QCOMPARE(localRows(QStringLiteral("SELECT comment, pos FROM u_store_set WHERE id > 9300 ORDER BY id")),
             (QStringList{QStringLiteral("a|1"), QStringLiteral("b|3"), QStringLiteral("c|2")}));
    // Seeded rows have ids above 9300 and added ones generated ids below it, which is how the two
    // queries part them. An added row takes its own id as pos, so the difference is 0; a
    // renumbering on close would have given 4 and 5.
    QCOMPARE(localRows(QStringLiteral("SELECT comment, kind_key, elem_id, pos - id FROM u_store_set WHERE store_id = 1 "
                                      "AND id < 9300 ORDER BY id")),
             (QStringList{QStringLiteral("Alpha|kDefault|77|0"), QStringLiteral("Beta|kDefault|78|0")}));

    // The kind and the parameters of the selected rows.
    QVERIFY(local(QStringLiteral("INSERT INTO cut_key_value (id, key_set_code, key_name, value_txt, pos) VALUES "
                                 "(9401, 'STORE_SET_KIND_KEY', 'kGift', 'Gift', 1)")));
    QVERIFY(fastEditorOn(1));
    auto *grid = part<DBGrid>(e, "DBStoreSet");
    // Rows are found by comment, as their places have changed. locate() has to come before
    // bookmark(), which is taken from the current row. A failed QVERIFY leaves just this lambda;
    // the failure is recorded but the test goes on.
    const auto select = [&] {
        for (const char *comment : {"c", "Alpha"}) {
            QVERIFY(sets->locate(QStringLiteral("COMMENT"), {QLatin1String(comment)}));
            grid->setSelected(sets->bookmark(), true);
        }
    };
    select();
    part<DBLookupComboBox>(e, "DBLBStoreSetKind")->setKeyValue(QStringLiteral("kGift"));
    part<QAction>(e, "AStoreSetKind")->trigger();
    // Selected afresh, so the second action does not lean on the selection outliving the first.
    select();
    part<QLineEdit>(e, "DBEStoreSetParams")->setText(QStringLiteral("size=2"));
    // Enter in the field applies the parameters to the selected rows, with no trigger of
    // AStoreSetParams.
    QTest::keyClick(part<QLineEdit>(e, "DBEStoreSetParams"), Qt::Key_Return);
    QCOMPARE(localRows(QStringLiteral("SELECT comment, kind_key, params FROM u_store_set WHERE store_id = 1 AND "
                                      "kind_key = 'kGift' ORDER BY comment")),
             (QStringList{QStringLiteral("Alpha|kGift|size=2"), QStringLiteral("c|kGift|size=2")}));

    // With one row left only delete stays enabled.
    for (int r = 0; r < 4; ++r)
        grid->setSelected(sets->bookmarkAt(r), true);
    pushBoxAnswer(IdYes);
    part<QAction>(e, "AStoreSetDel")->trigger();
    QCOMPARE(shownKeys().last(), QStringLiteral("SureDelStoreSet"));
    // Three seeded and two added rows make five; four were selected, so one remains.
    QCOMPARE(sets->recordCount(), 1);
    QVERIFY(part<QAction>(e, "AStoreSetDel")->isEnabled());
    for (const char *name : {"AStoreSetUp", "AStoreSetDown", "AStoreSetKind", "AStoreSetParams"})
        QVERIFY2(!part<QAction>(e, name)->isEnabled(), name);
}

void TestGoodsEditor::fastEditMarksOnlyWhatWasChanged()
{
    Started s("FastEdit");
    QVERIFY(s.ok);
    for (int id = 903; id <= 910; ++id) {
        QVERIFY(local(QStringLiteral("INSERT INTO u_store (id, user_id, was_update, code_shop, name) VALUES (%1, 1, 0, "
                                     "'C-%1', 'Goods %1')")
                          .arg(id)));
        QVERIFY(local(QStringLiteral("INSERT INTO u_topic_store (user_id, topic_id, store_id, pos) VALUES (1, %1, %2, %2)")
                          .arg(s.shop.topicA)
                          .arg(id)));
    }
    // Clears the marks after the inserts, so any mark found below was made by the editor.
    QVERIFY(local(QStringLiteral("UPDATE u_store SET was_update = 0, update_time = NULL")));
    TFUserFrameStore *e = fastEditorOn(1);
    QVERIFY(e);
    FbDataSet *store = FUserFrame->FDSStore;
    // Eight goods from 903 to 910 plus the seeded 1 and 2.
    QCOMPARE(store->recordCount(), 10);
    // Walks the current row through every goods with the editor open. The editor must follow each
    // move, and filling its fields must not count as an edit.
    for (int row = 0; row < store->recordCount(); ++row) {
        QVERIFY(store->setCurrentRow(row));
        QCOMPARE(part<DBEdit>(e, "DBEID")->text(), store->asString(QStringLiteral("ID")));
    }
    goods()->AStoreFastEdit->trigger();
    QVERIFY(!e->isVisible());
    // OR catches a goods with either the mark or the time stamp; the check after the typed code
    // uses AND and wants both.
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM u_store WHERE was_update = 1 OR update_time IS NOT NULL")),
             QStringList{QStringLiteral("0")});

    // A typed code stamps and marks that goods alone.
    QVERIFY(fastEditorOn(907));
    auto *code = part<DBEdit>(e, "DBECodeShop");
    code->setFocus();
    code->selectAll();
    QTest::keyClicks(code, QStringLiteral("NEW"));
    // No Enter and no change of focus comes between typing and closing, so the close itself has to
    // store the pending text.
    goods()->AStoreFastEdit->trigger();
    QCOMPARE(localRows(QStringLiteral("SELECT id, code_shop FROM u_store WHERE was_update = 1 AND update_time IS NOT NULL")),
             QStringList{QStringLiteral("907|NEW")});
    // The fast editor goes with the frame.
    QVERIFY(fastEditorOn(907));
    FUserFrame->hide();
    QVERIFY(!e->isVisible());
    QVERIFY(!goods()->AStoreFastEdit->isChecked());
}

void TestGoodsEditor::newGoodsAndCancel()
{
    Started s("NewGoods");
    QVERIFY(s.ok);
    QVERIFY(local(QStringLiteral("DELETE FROM u_store")));
    // Chosen after the delete, so the list is read empty, and the new goods gets its link in this
    // topic.
    chooseTopic(s.shop.topicA);
    QVERIFY(FUserFrame->FDSStore->isEmpty());
    UserFrameGoods *g = goods();
    QVERIFY(g->AStoreAdd->isEnabled());
    const QString links = QStringLiteral("SELECT s.kind_key, s.no_visible, s.status_key, s.was_update, ts.topic_id, "
                                         "ts.pos FROM u_store s JOIN u_topic_store ts ON ts.store_id = s.id ORDER BY ts.pos");
    pushDialogAnswer([](QDialog *d) {
        part<DBEdit>(d, "DBEName")->setValueText(QStringLiteral("Made here"));
        return int(QDialog::Accepted);
    });
    g->AStoreAdd->trigger();
    const QString topic = QString::number(s.shop.topicA);
    // Fields follow the SELECT above: a new goods starts with no_visible 1 and status kAbsent and
    // is already marked was_update.
    QCOMPARE(localRows(links), QStringList{QStringLiteral("kDefault|1|kAbsent|1|%1|2").arg(topic)});
    QCOMPARE(localRows(QStringLiteral("SELECT name FROM u_store")), QStringList{QStringLiteral("Made here")});
    // A cancelled new goods leaves neither its row nor its link.
    pushDialogAnswer([](QDialog *) { return int(QDialog::Rejected); });
    g->AStoreAdd->trigger();
    QCOMPARE(localRows(links), QStringList{QStringLiteral("kDefault|1|kAbsent|1|%1|2").arg(topic)});
    // Counted on the bare link table, because the join above would not show a link whose goods is
    // gone. The count of 1 also shows that the seeded links went with their goods.
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM u_topic_store")), QStringList{QStringLiteral("1")});
    QCOMPARE(FUserFrame->FDSStore->recordCount(), 1);
}

void TestGoodsEditor::clones()
{
    Started s("Clones");
    QVERIFY(s.ok);
    // This name already fills 255 characters, so the prefix and the codes put before it force a
    // cut. Having no base_id, the goods also covers the copy of one the shop does not know.
    QVERIFY(local(QStringLiteral("INSERT INTO u_store (id, user_id, was_update, code_shop, code_prov, code_made, name) "
                                 "VALUES (903, 1, 0, 'A-3', 'P-3', 'M-3', '%1')")
                      .arg(QString(300, QLatin1Char('x')).left(255))));
    QVERIFY(local(QStringLiteral("INSERT INTO u_topic_store (user_id, topic_id, store_id, pos) VALUES (1, %1, 903, 3)")
                      .arg(s.shop.topicA)));
    QVERIFY(goTo(1));
    auto *grid = part<DBGrid>(FUserFrame, "DBStore");
    FbDataSet *store = FUserFrame->FDSStore;
    for (int r = 0; r < store->recordCount(); ++r)
        grid->setSelected(store->bookmarkAt(r), true);
    const qint64 target = s.shop.topicB;
    const auto pickTopic = [target](QDialog *) {
        TFTopicSelect::instance()->SelectedId = target;
        return int(QDialog::Accepted);
    };
    pushDialogAnswer(pickTopic);
    // Only the dialogs shown from here on are compared, whatever was shown during the start.
    const int dialogsBefore = int(shownDialogs().size());
    goods()->AStoreClone->trigger();
    // Three copies in the picked topic, named and related, and no editor.
    QCOMPARE(shownDialogs().mid(dialogsBefore), QStringList{QStringLiteral("FTopicSelect")});
    // Copies are told from originals by relate_id, which is NULL on the originals.
    const QString copies = QStringLiteral("SELECT s.name, s.relate_id, ts.topic_id FROM u_store s JOIN u_topic_store ts "
                                          "ON ts.store_id = s.id WHERE s.relate_id IS NOT NULL ORDER BY s.id");
    const QString copy = LangText(FUserFrame->LangMessages, QStringLiteral("GoodsCopy"));
    const QString topic = QString::number(target);
    const QStringList rows = localRows(copies);
    QCOMPARE(rows.size(), 3);
    // A copy's name is the prefix, the three codes and the old name; relate_id is the shop's id of
    // the source, not its frame id 1.
    QCOMPARE(rows.value(0), copy + QStringLiteral("A-1 P-1 M-1 Первый|%1|%2").arg(s.shop.goods1).arg(topic));
    QCOMPARE(rows.value(2).section(QLatin1Char('|'), 0, 0).size(), 255);
    // For a source without a shop id relate_id is 0 and not NULL, so the copies query still finds
    // it.
    QCOMPARE(rows.value(2).section(QLatin1Char('|'), 1), QStringLiteral("0|") + topic);
    QCOMPARE(store->value(QStringLiteral("TOPIC_ID")).toLongLong(), target);

    // One copy opens the editor on it; a cancel keeps the copy.
    QVERIFY(store->locate(QStringLiteral("ID"), {2}));
    // Answers are taken in the order they are queued: the topic picker first, then the editor.
    pushDialogAnswer(pickTopic);
    QString edited;
    pushDialogAnswer([&edited](QDialog *d) {
        edited = part<DBEdit>(d, "DBEName")->text();
        return int(QDialog::Rejected);
    });
    goods()->AStoreClone->trigger();
    QCOMPARE(edited, copy + QStringLiteral("A-2 P-2 M-2 Второй"));
    // Three copies from before plus this one. Here a cancel drops just the edits, unlike a
    // cancelled new goods, which is removed altogether.
    QCOMPARE(localRows(copies).size(), 4);
}

void TestGoodsEditor::deleteTakesEveryLineOfTheGoods()
{
    Started s("Delete");
    QVERIFY(s.ok);
    // A second link for goods 1, so the list has three lines: goods 1 twice and goods 2 once.
    QVERIFY(local(QStringLiteral("INSERT INTO u_topic_store (user_id, topic_id, store_id, pos) VALUES (1, %1, 1, 5)")
                      .arg(s.shop.topicB)));
    QVERIFY(goTo(1));
    FbDataSet *store = FUserFrame->FDSStore;
    QCOMPARE(store->recordCount(), 3);
    pushBoxAnswer(IdNo);
    goods()->AStoreDel->trigger();
    QCOMPARE(store->recordCount(), 3);
    pushBoxAnswer(IdYes);
    // One line of goods 1 is current, yet both of its lines go, taking the count from 3 to 1.
    goods()->AStoreDel->trigger();
    QCOMPARE(shownKeys().last(), QStringLiteral("SureDelStore"));
    QCOMPARE(store->recordCount(), 1);
    QCOMPARE(store->asInt(QStringLiteral("ID")), 2);
    QCOMPARE(localRows(QStringLiteral("SELECT store_id FROM u_topic_store ORDER BY store_id")), QStringList{QStringLiteral("2")});
}

void TestGoodsEditor::newClann()
{
    Started s("Clann");
    QVERIFY(s.ok);
    QVERIFY(goTo(1));
    auto *grid = part<DBGrid>(FUserFrame, "DBStore");
    FbDataSet *store = FUserFrame->FDSStore;
    const QString clans = QStringLiteral("SELECT id, COALESCE(clann, 0) FROM u_store ORDER BY id");
    // A junk answer changes nothing, and says so.
    QVERIFY(s.server.setSwitch(QStringLiteral("keyword"), QStringLiteral("RETURN_VALUE:abc")));
    pushBoxAnswer(IdOk);
    goods()->ANewClann->trigger();
    QCOMPARE(shownKeys().last(), QStringLiteral("BadClann"));
    QCOMPARE(localRows(clans), (QStringList{QStringLiteral("1|0"), QStringLiteral("2|0")}));
    // Cleared before the second run, which needs a real answer from the server.
    QVERIFY(s.server.clearSwitch());
    for (int r = 0; r < store->recordCount(); ++r)
        grid->setSelected(store->bookmarkAt(r), true);
    goods()->ANewClann->trigger();
    const QStringList rows = localRows(clans);
    // The number is given out during the run, so it is read from the first row and then expected
    // on both goods.
    const qint64 clann = rows.value(0).section(QLatin1Char('|'), 1).toLongLong();
    QVERIFY(clann > 0);
    QCOMPARE(rows, (QStringList{QStringLiteral("1|%1").arg(clann), QStringLiteral("2|%1").arg(clann)}));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM u_store WHERE was_update = 1")), QStringList{QStringLiteral("2")});
}

void TestGoodsEditor::detachAndModalKeys()
{
    Started s("Detach");
    QVERIFY(s.ok);
    QVERIFY(local(QStringLiteral("INSERT INTO u_store (id, user_id, was_update, code_shop, name) VALUES (903, 1, 0, "
                                 "'N-3', 'Never sent')")));
    QVERIFY(local(QStringLiteral("INSERT INTO u_topic_store (user_id, topic_id, store_id, pos) VALUES (1, %1, 903, 3)")
                      .arg(s.shop.topicA)));
    // Called for the full list it brings up; the current row is moved again right below.
    QVERIFY(goTo(903));
    auto *grid = part<DBGrid>(FUserFrame, "DBStore");
    FbDataSet *store = FUserFrame->FDSStore;
    // The two goods are selected one by one, leaving goods 2 out as the control: it must keep its
    // base_id and a was_update of 0.
    QVERIFY(store->locate(QStringLiteral("ID"), {1}));
    grid->setSelected(store->bookmark(), true);
    QVERIFY(store->locate(QStringLiteral("ID"), {903}));
    grid->setSelected(store->bookmark(), true);
    pushBoxAnswer(IdYes);
    goods()->AStoreRemoveBaseId->trigger();
    QCOMPARE(shownKeys().last(), QStringLiteral("SureRemoveBase"));
    // A goods never sent stays without a shop id and is marked too.
    QCOMPARE(localRows(QStringLiteral("SELECT id, COALESCE(base_id, 0), was_update FROM u_store ORDER BY id")),
             (QStringList{QStringLiteral("1|0|1"), QStringLiteral("2|%1|0").arg(s.shop.goods2),
                          QStringLiteral("903|0|1")}));

    // In a modal edit Enter saves and Escape cancels; Enter in the new-value memo does not save.
    QVERIFY(store->locate(QStringLiteral("ID"), {2}));
    // Builds the answer for one run of the modal editor. The text is kept as a bare pointer, so
    // pass string literals, which outlive the queue.
    const auto typed = [](int key, const char *text) {
        return [key, text](QDialog *d) {
            // -1 is neither Accepted nor Rejected, so any other result after Enter in the memo
            // means that key closed the dialog. The 99 then returned marks that case.
            d->setResult(-1);
            auto *memo = part<QPlainTextEdit>(d, "MNewValue");
            memo->setFocus();
            QTest::keyClick(memo, Qt::Key_Return);
            if (d->result() != -1)
                return 99;
            auto *code = part<DBEdit>(d, "DBECodeShop");
            code->setFocus();
            code->selectAll();
            QTest::keyClicks(code, QLatin1String(text));
            QTest::keyClick(code, Qt::Key(key));
            // The result comes from the dialog's own handling of the key, so the test does not
            // decide whether the edit is saved.
            return d->result();
        };
    };
    pushDialogAnswer(typed(Qt::Key_Escape, "ESC"));
    goods()->AStoreEdit->trigger();
    // The typed "ESC" is dropped with the cancel and the seeded code stays.
    QCOMPARE(localRows(QStringLiteral("SELECT code_shop FROM u_store WHERE id = 2")), QStringList{QStringLiteral("A-2")});
    pushDialogAnswer(typed(Qt::Key_Return, "SAVED"));
    goods()->AStoreEdit->trigger();
    QCOMPARE(localRows(QStringLiteral("SELECT code_shop, was_update FROM u_store WHERE id = 2")),
             QStringList{QStringLiteral("SAVED|1")});
}

void TestGoodsEditor::inGridInfoValues()
{
    Started s("GridInfo");
    QVERIFY(s.ok);
    auto *chooser = part<DBComboBox>(FUserFrame, "DBLBInfoValueList");
    // Sets the field that the grid's VALUE_DEC column reads and writes. As in goTo, the change
    // handler is called by hand after the value is set.
    chooser->setValue(QStringLiteral("9002"));
    FUserFrame->DBLBInfoValueListChange();
    QCOMPARE(FUserFrame->infoId(), 9002);
    QVERIFY(goTo(1));
    auto *grid = part<DBGrid>(FUserFrame, "DBStore");
    FbDataSet *store = FUserFrame->FDSStore;
    const int column = GridColumnIndex(grid, QStringLiteral("VALUE_DEC"));
    const QString rows = QStringLiteral("SELECT store_id, value_dec FROM u_store_info WHERE info_id = 9002");
    // Three writes to the same cell cover the life of the row: 12.5 inserts it, 20 changes it in
    // place, and 0 deletes it, so no row with a zero is kept.
    QVERIFY(grid->writeCell(store->currentRow(), column, 12.5));
    QVERIFY(store->post());
    QCOMPARE(localRows(rows), QStringList{QStringLiteral("1|12.5")});
    QVERIFY(grid->writeCell(store->currentRow(), column, 20));
    QVERIFY(store->post());
    QCOMPARE(localRows(rows), QStringList{QStringLiteral("1|20")});
    // Still one line per link after a value has been added and changed.
    QCOMPARE(store->recordCount(), 2);
    QVERIFY(grid->writeCell(store->currentRow(), column, 0));
    QVERIFY(store->post());
    QCOMPARE(localRows(rows), QStringList());
    // The value lives in u_store_info, but an edit of it in the grid marks the goods itself as
    // changed.
    QCOMPARE(localRows(QStringLiteral("SELECT was_update FROM u_store WHERE id = 1")), QStringList{QStringLiteral("1")});
}

// Supplies main() with the application object that widgets need. The class with Q_OBJECT is
// declared in a source file, so its moc output has to be included here, after the class.
QTEST_MAIN(TestGoodsEditor)
#include "tst_goodseditor.moc"
