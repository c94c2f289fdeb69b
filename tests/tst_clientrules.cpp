/*
 * Runs the client rules window as a user would and then reads the outcome from the databases.
 * Apart from the edit mask test, each test starts its own ShopServer and ProgramFixture, opens the
 * window through the main form's action and waits until it has checked its data out. It then works
 * through tree nodes, grid keys, buttons and actions, and compares rows of the program's database
 * (programRows) or of the server (server.query). Answers to dialogs and message boxes are pushed
 * before the step that opens them, since that step returns with the dialog already closed. The
 * helpers reach the window through the global FClientRules, so they need openRules to have
 * succeeded first.
 */
#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "orders/TFOrderManager.h"
#include "orders/clientrules/TFClientRules.h"
#include "orders/clientrules/TFClientRulesFieldEdit.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/EditMask.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/OrderedList.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ModalLayer;
using testsupport::programExec;
using testsupport::programRows;

// The client rules window against the stand-in server's demo profile: folders 1 "Покупатель" (fields 2 to 5)
// and 6 "Доставка" (7 "Город" with four values, 8 "Адрес"), field 9 "Комментарий" at the top; groups 1 to 3;
// rules from 10000 (group 2) and 50000 (group 3). Also the edit masks the profile's fields take.
class TestClientRules : public QObject
{
    Q_OBJECT
private slots:
    // Must be on before the first window opens: the tests push their answers in advance, and no
    // user is there to close a dialog.
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    // Qt Test pairs the two slots by name: editMasks runs once for each row that editMasks_data
    // adds, and newRows likewise.
    void editMasks_data();
    void editMasks();
    void newRows_data();
    void newRows();
    void fieldDialogOffersEveryOtherFieldAsParent();
    void folderButtonHidesTheValueList();
    void rulesComeByOrderSum();
    void checkInClearsWhatPointsAtRemovedRows();
};

namespace {

// Finds a child at any depth by object name and type. A wrong name or a type that does not fit
// gives null, which most callers use unchecked.
template<typename T> T *part(const char *name)
{
    return FClientRules->findChild<T *>(QLatin1String(name));
}

QAction *action(const char *name)
{
    return FClientRules->action(QLatin1String(name));
}

// The key goes to the table view inside the grid, not to the DBGrid around it. The grid's page
// should be in front first, as a hidden view cannot take the focus.
void key(const char *grid, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTableView *view = part<DBGrid>(grid)->view();
    view->setFocus();
    QTest::keyClick(view, k, modifiers);
}

// Returns a bool because a QVERIFY in here would leave just this helper and let the test run on.
// Callers wrap the call in QVERIFY.
bool openRules(ProgramFixture &f, const ShopServer &server)
{
    f.withSystemTalk = false;
    if (!f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Rules")))
        return false;
    QAction *open = f.main()->action(QStringLiteral("AClientRules"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    // The wait ends on success or as soon as the window has closed itself, so a failed check-out
    // need not use up the 15 seconds. The second checkedOut() tells the two endings apart; after a
    // timeout it is not reached, so a null FClientRules does no harm.
    return QTest::qWaitFor([] { return FClientRules && (FClientRules->checkedOut() || !FClientRules->isVisible()); },
                           15000) &&
           FClientRules->checkedOut();
}

// Walks the whole tree, nested nodes included, and compares the id kept with each node. Gives null
// when no node has the id.
QTreeWidgetItem *fieldNode(qint64 id)
{
    for (QTreeWidgetItemIterator it(part<QTreeWidget>("TVField")); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

// Changing the current node is what moves the rest of the window: the folder button, the value
// list and the field actions follow it.
void selectField(qint64 id)
{
    part<QTreeWidget>("TVField")->setCurrentItem(fieldNode(id));
}

// Reads by row number, in the order the data set holds its rows, so the result shows sorting as
// well as content. An empty value comes out as "".
QStringList column(const FbDataSet *d, const char *field)
{
    QStringList out;
    const int f = d->fieldIndex(QLatin1String(field));
    for (int row = 0; row < d->recordCount(); ++row)
        out << d->valueAt(row, f).toString();
    return out;
}

} // namespace

// Qt Test calls this after each test and after each data row, also when one has failed. The test's
// local fixture and server are already destroyed by then. The pointers go back to null so that the
// next openRules cannot take a deleted window for an open one, and answers left unused do not
// reach the next test.
void TestClientRules::cleanup()
{
    delete FClientRules;
    FClientRules = nullptr;
    delete FOrderManager;
    FOrderManager = nullptr;
    clearAnswers();
    clearShown();
}

// A shop mask has up to three parts: the mask, 1 or 0 for keeping the literals, and the blank
// character. Parts left out count as 1 and "_". An empty expected input means that the text is no
// mask.
void TestClientRules::editMasks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("keepLiterals");
    QTest::newRow("phone, literals kept") << "!+7 000 000-00-00;1;_"
                                          << "+7 999 999-99-99;_" << true;
    // The digits swap meaning: 0 is a required digit in the shop's form but an optional one in
    // Qt's, and 9 the other way round. So 99/99/0000 turns into 00/00/9999, and the middle 0 gives
    // keepLiterals false.
    QTest::newRow("date, literals left out") << "!99/99/0000;0;_"
                                             << "00/00/9999;_" << false;
    QTest::newRow("letters and case") << ">LL<ll"
                                      << ">AA<aa;_" << true;
    // The pair <> ends case conversion, which Qt writes as "!". C and c, a required and an
    // optional character, turn into X and x.
    QTest::newRow("case as typed, any character") << "<>Cc"
                                                  << "!Xx;_" << true;
    // A and a take letters or digits here but letters alone in Qt, so they must change to N and n.
    // The # means the same in both.
    QTest::newRow("digits or signs, letters or digits") << "##Aa"
                                                        << "##Nn;_" << true;
    // The escaped A stays escaped, and the escaped semicolon does not split the parts. The plain H
    // is a literal in the shop's form but a hexadecimal digit in Qt's, so it gains a backslash.
    // The last 9 becomes 0 as usual.
    QTest::newRow("escaped and Qt's own characters") << "\\A-H\\;9"
                                                     << "\\A-\\H\\;0;_" << true;
    // An underscore inside the mask stands for a space, whatever the blank character is; here the
    // blank is "*".
    QTest::newRow("a blank of its own") << "000_000;1;*"
                                        << "999 999;*" << true;
    QTest::newRow("no mask") << ""
                             << "" << true;
    // One bad spot rejects the whole text: the three valid digits before the backslash are not
    // kept as a shorter mask.
    QTest::newRow("a lone escape at the end") << "000\\"
                                              << "" << true;
    QTest::newRow("a flag that is no flag") << "000;2"
                                            << "" << true;
    QTest::newRow("a blank of two characters") << "000;1;__"
                                               << "" << true;
    QTest::newRow("too many parts") << "000;1;_;x"
                                    << "" << true;
    // The 7 is a literal, as in the phone mask above, so this text is made of literals alone and
    // leaves no position to fill.
    QTest::newRow("nowhere to type") << "+7 (-)"
                                     << "" << true;
}

// The shop's masks in Qt's form; a text that is no mask gives none, and an edit given it stays free.
void TestClientRules::editMasks()
{
    QFETCH(QString, mask);
    QFETCH(QString, input);
    QFETCH(bool, keepLiterals);
    const EditMask parsed = EditMask::parse(mask);
    QCOMPARE(parsed.inputMask, input);
    QCOMPARE(parsed.isMask(), !input.isEmpty());
    // Without a mask the flag has no meaning, so it is compared for real masks only.
    if (parsed.isMask())
        QCOMPARE(parsed.keepLiterals, keepLiterals);
    QLineEdit edit;
    // The edit starts with a mask of its own, so the rows without a mask prove that ApplyEditMask
    // removes the old one. Were "999" still there, the letters of "ab-12" would be refused.
    edit.setInputMask(QStringLiteral("999"));
    QCOMPARE(ApplyEditMask(&edit, mask), !input.isEmpty());
    if (input.isEmpty()) {
        QVERIFY(edit.inputMask().isEmpty());
        QTest::keyClicks(&edit, QStringLiteral("ab-12"));
        QCOMPARE(edit.text(), QStringLiteral("ab-12"));
    }
}

// TLEVEL is the depth in the tree and TINDEX the id of the folder around the field, 0 at the top.
// With folder 1 selected, AFieldAdd puts the field beside it (0 and 0) and AFieldAddSub inside it
// (1 and 1). Groups and values get their own id as POS.
void TestClientRules::newRows_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("dialog");    // -1 none, else the field dialog's result
    QTest::addColumn<QString>("typed"); // a name typed in the dialog
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("row"); // {NAME} stands for the message's text
    QTest::newRow("field, dialog cancelled") << "AFieldAdd"
                                             << "CLIENT_FIELD" << 15 << int(QDialog::Rejected) << ""
                                             << "NAME, FOLDER, TLEVEL, TINDEX"
                                             << "{NewField}15|0|0|0";
    QTest::newRow("field inside a folder, a name typed") << "AFieldAddSub"
                                                         << "CLIENT_FIELD" << 15 << int(QDialog::Accepted) << "Отчество"
                                                         << "NAME, FOLDER, TLEVEL, TINDEX"
                                                         << "Отчество|0|1|1";
    QTest::newRow("group") << "DBGroup"
                           << "CLIENT_GROUP" << 4 << -1 << ""
                           << "NAME, POS"
                           << "{NewGroup} 4|4";
    QTest::newRow("value") << "DBFieldSet"
                           << "CLIENT_FIELD_SET" << 10 << -1 << ""
                           << "NAME, KIND_KEY, POS, FIELD_ID"
                           << "NULL|kDefault|10|7";
}

// A field is named by "NewField" directly followed by its id (its dialog's cancel keeps it so, in the tree
// too), a group by "NewGroup", a blank and its id, a value has no name; each in the place of its id.
void TestClientRules::newRows()
{
    QFETCH(QString, actionName);
    QFETCH(QString, table);
    QFETCH(int, id);
    QFETCH(int, dialog);
    QFETCH(QString, typed);
    QFETCH(QString, columns);
    QFETCH(QString, row);
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openRules(f, server));
    // The generator hands out its next number, so it is set one below the id wanted: 14 makes the
    // new field 15.
    QVERIFY(programExec(QStringLiteral("SET GENERATOR GEN_%1_ID TO %2").arg(table).arg(id - 1)));
    // The message texts depend on the language in use, so the expected row gets them at run time
    // instead of holding fixed words.
    for (const char *message : {"NewField", "NewGroup"})
        row.replace(QStringLiteral("{%1}").arg(QLatin1String(message)),
                    LangText(FClientRules->LangMessages, QLatin1String(message)));
    // A value belongs to the selected field, so that row needs field 7, which has a value list;
    // its expected FIELD_ID is 7. The other rows start from folder 1.
    selectField(table == QLatin1String("CLIENT_FIELD_SET") ? 7 : 1);
    QString shownName;
    if (dialog >= 0) {
        pushDialogAnswer([&shownName, dialog, typed](QDialog *d) {
            // The name is read before it is typed over, so shownName holds the one proposed by the
            // program even in the row that types another.
            auto *name = d->findChild<DBEdit *>(QStringLiteral("DBEName"));
            shownName = name->text();
            if (!typed.isEmpty())
                name->setValueText(typed);
            return dialog;
        });
    }
    // A name that begins with "DB" is a grid, where Insert adds the row; any other is an action to
    // trigger.
    if (actionName.startsWith(QLatin1String("DB"))) {
        part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>(table == "CLIENT_GROUP" ? "TSGroup" : "TSField"));
        key(actionName.toLatin1(), Qt::Key_Insert);
    } else {
        action(actionName.toLatin1())->trigger();
    }
    QCOMPARE(programRows(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3").arg(columns, table).arg(id)),
             QStringList{row});
    if (table != QLatin1String("CLIENT_FIELD"))
        return;
    QCOMPARE(shownName, LangText(FClientRules->LangMessages, QStringLiteral("NewField")) + QString::number(id));
    QTreeWidgetItem *node = part<QTreeWidget>("TVField")->currentItem();
    QCOMPARE(TreeNodeId(node), id);
    QCOMPARE(node->text(0), row.section(QLatin1Char('|'), 0, 0));
    QCOMPARE(TreeNodeImage(node), 0);
}

// The parent picker lists every field but the one edited, indented by level; the chosen parent, the
// read-only box and the mask reach the row; the test edit takes each mask typed, a broken one as none.
void TestClientRules::fieldDialogOffersEveryOtherFieldAsParent()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openRules(f, server));
    QStringList offered;
    QString tabName;
    QStringList trials;
    selectField(8);
    pushDialogAnswer([&](QDialog *d) {
        // The cast is unchecked: it relies on AFieldEdit opening a TFClientRulesFieldEdit as the
        // next dialog.
        auto *fields = static_cast<TFClientRulesFieldEdit *>(d)->FDSFieldParent;
        offered = column(fields, "ID");
        if (fields->locate(QStringLiteral("ID"), {7}))
            tabName = fields->asString(QStringLiteral("TAB_NAME"));
        auto *parent = d->findChild<DBLookupComboBox *>(QStringLiteral("DBLCBParent"));
        const int at = parent->indexOfKey(7);
        parent->setCurrentIndex(at);
        // A combo box does not send activated when its index is set from code, only when a user
        // picks an item. Without this line the choice would not count as made by the user.
        emit parent->activated(at);
        d->findChild<DBCheckBox *>(QStringLiteral("DBCBReadOnly"))->click();
        auto *mask = d->findChild<DBEdit *>(QStringLiteral("DBEMaskEdit"));
        auto *trial = d->findChild<QLineEdit *>(QStringLiteral("DBETryMask"));
        // Each mask replaces the one before, and the same keys then go to the trial edit. "000\"
        // is no mask, so all of "1a234" stays. "00-00" becomes "99-99;_", which refuses the a and
        // places the digits as 12-34. The last mask typed is the one expected in the row.
        for (const QString &text : {QStringLiteral("000\\"), QStringLiteral("00-00")}) {
            mask->setFocus();
            mask->selectAll();
            QTest::keyClicks(mask, text);
            trial->clear();
            QTest::keyClicks(trial, QStringLiteral("1a234"));
            trials << trial->inputMask() + QLatin1Char('=') + trial->text();
        }
        return int(QDialog::Accepted);
    });
    action("AFieldEdit")->trigger();
    // The demo's country (10) stands above the city.
    QCOMPARE(offered, (QStringList{"1", "2", "3", "4", "5", "6", "10", "7", "9"}));
    // The two leading spaces are the indent of one level, as the city lies inside a folder.
    QCOMPARE(tabName, QStringLiteral("  Город"));
    QCOMPARE(trials, (QStringList{"=1a234", "99-99;_=12-34"}));
    QCOMPARE(programRows("SELECT PARENT_ID, READ_ONLY, MASK_EDIT FROM CLIENT_FIELD WHERE ID = 8"),
             QStringList{"7|1|00-00"});
    // The closed dialog object still exists as a child of the window, but its picker's data set
    // must not stay open.
    QVERIFY(!FClientRules->findChild<TFClientRulesFieldEdit *>()->FDSFieldParent->isActive());

    // The picker of the parent itself lacks it and offers the field just pointed at it.
    selectField(7);
    pushDialogAnswer([&](QDialog *d) {
        offered = column(static_cast<TFClientRulesFieldEdit *>(d)->FDSFieldParent, "ID");
        return int(QDialog::Rejected);
    });
    action("AFieldEdit")->trigger();
    QCOMPARE(offered, (QStringList{"1", "2", "3", "4", "5", "6", "10", "8", "9"}));
    part<QPushButton>("BCancel")->click();
}

// Pressed up, the folder button makes the field a folder (FOLDER 1), its image a folder's and its value list
// gone from view; down again, a field with its list. A folder mark left empty reads as a field's.
void TestClientRules::folderButtonHidesTheValueList()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openRules(f, server));
    selectField(7);
    auto *folder = part<QToolButton>("TBFieldFolder");
    // The button reads inverted: checked (down) means an ordinary field, unchecked (up) means a
    // folder.
    QVERIFY(folder && folder->isChecked());
    QVERIFY(part<QGroupBox>("GBFieldSet")->isVisibleTo(FClientRules));
    // The demo's cities of two countries.
    QCOMPARE(FClientRules->FDSFieldSet->recordCount(), 7);
    QVERIFY(action("AFieldSetAdd")->isEnabled());
    folder->click();
    // The click alone writes the row in the program's database; no further save is needed.
    QCOMPARE(programRows("SELECT FOLDER FROM CLIENT_FIELD WHERE ID = 7"), QStringList{"1"});
    QVERIFY(!part<QGroupBox>("GBFieldSet")->isVisibleTo(FClientRules));
    QVERIFY(!action("AFieldSetAdd")->isEnabled());
    QCOMPARE(TreeNodeImage(fieldNode(7)), 1);
    folder->click();
    QCOMPARE(programRows("SELECT FOLDER FROM CLIENT_FIELD WHERE ID = 7"), QStringList{"0"});
    QVERIFY(part<QGroupBox>("GBFieldSet")->isVisibleTo(FClientRules));
    QCOMPARE(TreeNodeImage(fieldNode(7)), 0);
    selectField(1);
    QVERIFY(!folder->isChecked() && !part<QGroupBox>("GBFieldSet")->isVisibleTo(FClientRules));

    QVERIFY(programExec("UPDATE CLIENT_FIELD SET FOLDER = NULL WHERE ID = 9"));
    // programRows shows an empty column as NULL, as the value row of newRows expects, so the 0 is
    // really what the table gives back.
    QCOMPARE(programRows("SELECT FOLDER FROM CLIENT_FIELD WHERE ID = 9"), QStringList{"0"});
    part<QPushButton>("BCancel")->click();
}

// Rules take their place by order sum as they are written, and read back so.
void TestClientRules::rulesComeByOrderSum()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openRules(f, server));
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSRules"));
    FbDataSet *rules = FClientRules->FDSRules;
    QCOMPARE(column(rules, "ORDER_SUM"), (QStringList{"10000", "50000"}));
    QCOMPARE(column(rules, "SET_GROUP_NAME"), (QStringList{"Постоянные покупатели", "Оптовые покупатели"}));
    // 20000 belongs between the two rules present and 500 before them all, so neither may simply
    // stay where it was inserted.
    for (int sum : {20000, 500}) {
        key("DBRules", Qt::Key_Insert);
        QVERIFY(rules->edit() && rules->setValue(QStringLiteral("ORDER_SUM"), sum) && rules->post());
        // Lets pending events run first, so that the next line shows the new rule still current
        // after it has been moved to its place.
        QTest::qWait(20);
        QCOMPARE(rules->asInt(QStringLiteral("ORDER_SUM")), sum);
    }
    QCOMPARE(column(rules, "ORDER_SUM"), (QStringList{"500", "10000", "20000", "50000"}));
    // Opening the data set again reads the rows afresh, which shows that the order also comes from
    // the query and not just from the rows held in memory.
    QVERIFY(rules->close() && rules->open());
    QCOMPARE(column(rules, "ORDER_SUM"), (QStringList{"500", "10000", "20000", "50000"}));
    part<QPushButton>("BCancel")->click();
}

// A field added inside the delivery folder, depending on the city, with its values; the comment field with
// its value list removed; the wholesale group removed. Sent back: the server holds the new field and its
// values, nothing of the comment's list and no rule of the removed group; the order window's reference
// download brings the new field and its list.
void TestClientRules::checkInClearsWhatPointsAtRemovedRows()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // Must be on the server before the window opens, so that the check-out brings it along. A
    // failed statement is told by the "<query failed>" row.
    QVERIFY(server.query("INSERT INTO client_field_set (id, field_id, code, name, kind_key, pos) "
                         "VALUES (50, 9, 'CALL', 'Позвонить', 'kDefault', 1)") != QStringList{"<query failed>"});
    ProgramFixture f;
    QVERIFY(openRules(f, server));

    // The new field goes beside the selected one, so starting from 8 puts it into folder 6. The
    // parent 7 chosen in the dialog is a separate link, stored in PARENT_ID.
    selectField(8);
    pushDialogAnswer([](QDialog *d) {
        d->findChild<DBEdit *>(QStringLiteral("DBEName"))->setValueText(QStringLiteral("Район"));
        auto *parent = d->findChild<DBLookupComboBox *>(QStringLiteral("DBLCBParent"));
        const int at = parent->indexOfKey(7);
        parent->setCurrentIndex(at);
        emit parent->activated(at);
        return int(QDialog::Accepted);
    });
    action("AFieldAdd")->trigger();
    const qint64 district = TreeNodeId(part<QTreeWidget>("TVField")->currentItem());
    QVERIFY(district > 9);
    // The tree still stands on the new field, so both values are filed under it. Insert already
    // stores a row without a name; the edit then fills in its code and name.
    for (const auto &[code, name] : {std::pair{"01-1", "Центральный"}, std::pair{"01-2", "Северный"}}) {
        key("DBFieldSet", Qt::Key_Insert);
        FbDataSet *values = FClientRules->FDSFieldSet;
        QVERIFY(values->edit() && values->setValue(QStringLiteral("CODE"), QString::fromUtf8(code)) &&
                values->setValue(QStringLiteral("NAME"), QString::fromUtf8(name)) && values->post());
    }

    selectField(9);
    pushBoxAnswer(IdYes);
    action("AFieldDel")->trigger();
    // Deleting the field leaves its value behind in the program's database. It must be gone from
    // the server after sending, which is checked further down.
    QCOMPARE(programRows("SELECT COUNT(*) FROM CLIENT_FIELD_SET WHERE FIELD_ID = 9"), QStringList{"1"});

    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSGroup"));
    // Delete acts on the current row, so the wholesale group has to be made current first.
    QVERIFY(FClientRules->FDSGroup->locate(QStringLiteral("ID"), {3}));
    pushBoxAnswer(IdYes);
    key("DBGroup", Qt::Key_Delete);
    QCOMPARE(shownKeys(), (QStringList{"SureDelField", "SureDelGroup"}));
    // The rule of the removed group stays here, its group's name gone.
    QCOMPARE(column(FClientRules->FDSRules, "SET_GROUP_NAME"), (QStringList{"Постоянные покупатели", ""}));

    // The window hides itself once the sending is through, and that is the sign waited for before
    // the server is queried.
    part<QPushButton>("BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FClientRules->isVisible(); }, 15000));
    // No lock may be left once the window has sent its data back.
    QCOMPARE(server.query("SELECT COUNT(*) FROM table_locks"), QStringList{"0"});
    QCOMPARE(
        server.query(QStringLiteral("SELECT name, folder, parent_id, tindex, tlevel FROM client_field WHERE id = %1")
                         .arg(district)),
        QStringList{"Район|0|7|6|1"});
    QCOMPARE(
        server.query(
            QStringLiteral("SELECT code, name FROM client_field_set WHERE field_id = %1 ORDER BY pos").arg(district)),
        (QStringList{"01-1|Центральный", "01-2|Северный"}));
    QCOMPARE(server.query("SELECT COUNT(*) FROM client_field WHERE id = 9"), QStringList{"0"});
    QCOMPARE(server.query("SELECT COUNT(*) FROM client_field_set WHERE field_id = 9"), QStringList{"0"});
    QCOMPARE(server.query("SELECT id FROM client_group ORDER BY id"), (QStringList{"1", "2"}));
    // Of the two rules just the one for group 2 is left; the rule for group 3 went with its group.
    QCOMPARE(server.query("SELECT id, set_group_id FROM client_rules ORDER BY id"), QStringList{"1|2"});
    QCOMPARE(server.query("SELECT COUNT(*) FROM client_field WHERE folder IS NULL OR folder NOT IN (0, 1)"),
             QStringList{"0"});

    f.main()->action(QStringLiteral("AOrderManager"))->trigger();
    // The order window fills its tables after it opens, so the CUT_ tables are not read until its
    // option list is active.
    QVERIFY(QTest::qWaitFor([] { return FOrderManager && FOrderManager->FDSOptionList->isActive(); }, 15000));
    QCOMPARE(
        programRows(QStringLiteral("SELECT NAME, PARENT_ID, FOLDER FROM CUT_CLIENT_FIELD WHERE ID = %1").arg(district)),
        QStringList{"Район|7|0"});
    QCOMPARE(programRows(QStringLiteral("SELECT COUNT(*) FROM CUT_CLIENT_FIELD_SET WHERE FIELD_ID = %1").arg(district)),
             QStringList{"2"});
    QCOMPARE(programRows("SELECT COUNT(*) FROM CUT_CLIENT_FIELD WHERE ID = 9"), QStringList{"0"});
}

// Builds the application object and runs the class. The moc file is included below because a class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestClientRules)
#include "tst_clientrules.moc"
