#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/keys/KeySetExport.h"
#include "catalogue/keys/TFKeyValue.h"
#include "catalogue/keys/TFKeyValueProfile.h"
#include "content/picture/PictureFormatXml.h"
#include "content/picture/PictureSettings.h"
#include "content/files/TFFilesControl.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/ModalLayer.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"
#include "shell/TRusClipboard.h"
#include "shell/TreeRoutines.h"
#include "shell/windows/TFUserKey.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ModalLayer;

// The key set editor against the stand-in server's demo sets (key sets 1 PARAM_KIND_KEY with the system key
// kDefault, kMeasure, kText; folders of goods, topic, info and file sets; 21 FILES_MASK with a mask picture,
// 22 FILES_CSS, 23 FILES_PROFILE with the profiles 44 kSmallProfile and 45 kPictureProfile), its user keys (2 "Контакты" granted to the managers'
// group, 3 "Доставка" to the reader; the administrator with access to every key) and stored queries of the
// three places; and the picture profile dialog.
class TestKeyValue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void exportScriptComparedWhole();
    void keysOfPlainAndFileSets();
    void systemModeAndTheSetCode();
    void referenceCopiesOnlyAfterAnAcceptedCheckIn();
    void userKeyRights_data();
    void userKeyRights();
    void userKeyRightClicks();
    void userKeyValuesAndDrops();
    void queriesByPlace();
    void userKeyWindowRefusedWhileTheEditorHoldsTheSet();
    void profileDialogReadsAndWrites();
    void editedProfileReachesTheFilesWindow();
    void maskGivenInTheFilesWindowIsSentAndOffered();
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

bool local(const QString &script)
{
    for (const QString &sql : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        DMMain->QAutoCommit->setSql(sql);
        const bool ok = DMMain->QAutoCommit->exec();
        DMMain->QAutoCommit->close();
        if (!ok)
            return false;
    }
    return true;
}

template<typename T> T *part(const char *name)
{
    return FKeyValue->findChild<T *>(QLatin1String(name));
}

QAction *action(const char *name)
{
    return FKeyValue->action(QLatin1String(name));
}

bool showKeyValue()
{
    QAction *open = FMain->action(QStringLiteral("AKeyValue"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    return QTest::qWaitFor([] { return FKeyValue && (FKeyValue->checkedOut() || !FKeyValue->isVisible()); }, 15000) &&
           FKeyValue->checkedOut();
}

bool openKeyValue(ProgramFixture &f, const ShopServer &server)
{
    f.withSystemTalk = false;
    return f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Keys")) &&
           showKeyValue();
}

QTreeWidgetItem *node(const char *tree, qint64 id)
{
    for (QTreeWidgetItemIterator it(part<QTreeWidget>(tree)); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

void key(const char *grid, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTableView *view = part<DBGrid>(grid)->view();
    view->setFocus();
    QTest::keyClick(view, k, modifiers);
}

// A column of a dataset in the order its grid shows the rows.
QStringList column(FbDataSet *d, const char *field)
{
    QStringList out;
    const int f = d->fieldIndex(QLatin1String(field));
    for (int row = 0; row < d->recordCount(); ++row)
        out << d->valueAt(row, f).toString();
    return out;
}

QStringList rightLines(FbDataSet *d, const char *value)
{
    QStringList out;
    for (int row = 0; row < d->recordCount(); ++row)
        out << d->valueAt(row, d->fieldIndex(QStringLiteral("NAME"))).toString() + QLatin1Char('=') +
                   d->valueAt(row, d->fieldIndex(QLatin1String(value))).toString();
    return out;
}

// A point on a node's icon and text, where a drop makes the dragged node its child.
QPoint labelPoint(const char *tree, qint64 id)
{
    const QRect r = part<QTreeWidget>(tree)->visualItemRect(node(tree, id));
    return QPoint(r.left() + 4, r.center().y());
}

int gridColumn(const char *grid, const char *field)
{
    return GridColumnIndex(part<DBGrid>(grid), QLatin1String(field));
}

void choose(const char *tree, qint64 id)
{
    part<QTreeWidget>(tree)->setCurrentItem(node(tree, id));
}

} // namespace

void TestKeyValue::cleanup()
{
    delete FKeyValue;
    FKeyValue = nullptr;
    delete FUserKey;
    FUserKey = nullptr;
    clearAnswers();
    clearShown();
}

// Two sets and three keys (a quote, a backslash, a NULL among their values): the script whole, every value in
// quotes with its quotes and backslashes escaped.
void TestKeyValue::exportScriptComparedWhole()
{
    TempDatabase t;
    QVERIFY(t.ok());
    QVERIFY(t.exec(QStringLiteral(
        "CREATE TABLE KEY_SET (ID INTEGER NOT NULL, NAME VARCHAR(255), TINDEX INTEGER, TLEVEL INTEGER, "
        "ABSINDEX INTEGER, FOLDER SMALLINT, CODE VARCHAR(50));"
        "CREATE TABLE KEY_VALUE (ID INTEGER NOT NULL, KEY_SET_CODE VARCHAR(50), KEY_NAME VARCHAR(50), "
        "VALUE_TXT BLOB SUB_TYPE 1, SYS_KEY SMALLINT, POS INTEGER);"
        "CREATE GENERATOR GEN_KEY_SET_ID; CREATE GENERATOR GEN_KEY_VALUE_ID;"
        "SET GENERATOR GEN_KEY_SET_ID TO 12; SET GENERATOR GEN_KEY_VALUE_ID TO 40;"
        "INSERT INTO KEY_SET VALUES (7, 'Kinds', 0, 0, 2, 0, 'STORE_KIND_KEY');"
        "INSERT INTO KEY_SET VALUES (3, 'Goods', 0, 0, 1, 1, NULL);"
        "INSERT INTO KEY_VALUE VALUES (31, 'STORE_KIND_KEY', 'kDefault', 'Shop''s goods', 1, 1);"
        "INSERT INTO KEY_VALUE VALUES (30, 'STORE_KIND_KEY', 'kPath', 'C:\\files\\''x''', 0, 2);"
        "INSERT INTO KEY_VALUE VALUES (33, 'STORE_KIND_KEY', 'kNone', NULL, 0, 3)")));
    FbQuery select(&t.db());
    select.setTransaction(&t.read());
    QString text;
    QVERIFY(KeySetExport::script(select, &t.db(), &text));
    QCOMPARE(text,
             QStringLiteral(
                 "INSERT INTO {DBNICK}_key_set (id, code, name, tindex, tlevel, absindex, folder) VALUES ('3', '', "
                 "'Goods', '0', '0', '1', '1');\r\n"
                 "INSERT INTO {DBNICK}_key_set (id, code, name, tindex, tlevel, absindex, folder) VALUES ('7', "
                 "'STORE_KIND_KEY', 'Kinds', '0', '0', '2', '0');\r\n"
                 "UPDATE {DBNICK}_generator SET gen_value = 12 WHERE table_name = 'key_set';\r\n"
                 "\r\n"
                 "INSERT INTO {DBNICK}_key_value (id, key_set_code, key_name, value_txt, sys_key, pos) VALUES ('30', "
                 "'STORE_KIND_KEY', 'kPath', 'C:\\\\files\\\\\\'x\\'', '0', '2');\r\n"
                 "INSERT INTO {DBNICK}_key_value (id, key_set_code, key_name, value_txt, sys_key, pos) VALUES ('31', "
                 "'STORE_KIND_KEY', 'kDefault', 'Shop\\'s goods', '1', '1');\r\n"
                 "INSERT INTO {DBNICK}_key_value (id, key_set_code, key_name, value_txt, sys_key, pos) VALUES ('33', "
                 "'STORE_KIND_KEY', 'kNone', '', '0', '3');\r\n"
                 "UPDATE {DBNICK}_generator SET gen_value = 40 WHERE table_name = 'key_value';"));
    QVERIFY(t.errors.isEmpty());
}

// The first set (not a folder) shows its keys, system keys in bold maroon with names that stay outside the
// system mode; a new key of a plain set is "kNewKey" with its text, of a profile set without text; a
// selection with a system key deletes the others; a files set shows the files button, a profile set the
// profile button, and neither edits its texts in the grid. The export goes to the clipboard.
void TestKeyValue::keysOfPlainAndFileSets()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openKeyValue(f, server));
    QVERIFY(FKeyValue->editable());
    QCOMPARE(part<QTabWidget>("PCMain")->currentWidget(), part<QWidget>("TSKeyValue"));
    QCOMPARE(TreeNodeId(part<QTreeWidget>("TVKeySet")->currentItem()), 1);
    QVERIFY(part<QGroupBox>("GBKeyValue")->isVisibleTo(FKeyValue));
    FbDataSet *keys = FKeyValue->FDSKeyValue;
    QCOMPARE(column(keys, "KEY_NAME"), (QStringList{"kDefault", "kMeasure", "kText"}));
    auto *grid = part<DBGrid>("DBKeyValue");
    const int name = gridColumn("DBKeyValue", "KEY_NAME");
    const int value = gridColumn("DBKeyValue", "VALUE_TXT");
    const DBGridCellParams system = grid->cellParams(0, name);
    QVERIFY(system.font.bold() && system.fontColor == QColor(128, 0, 0));
    QVERIFY(!grid->cellParams(1, name).font.bold());
    QVERIFY(!grid->isCellEditable(0, name) && grid->isCellEditable(1, name) && grid->isCellEditable(0, value));
    const DBGridColumn *values = grid->column(value);
    QVERIFY(!values->isEditButtonVisible(0) && !values->isEditButtonVisible(1));

    // A new key: its name, its text and its place from its id.
    QVERIFY(local(QStringLiteral("SET GENERATOR GEN_KEY_VALUE_ID TO 99")));
    key("DBKeyValue", Qt::Key_Insert);
    const QString text = LangText(FKeyValue->LangMessages, QStringLiteral("NewKeyValue"));
    QCOMPARE(localRows(QStringLiteral("SELECT KEY_SET_CODE, KEY_NAME, VALUE_TXT, SYS_KEY, POS FROM KEY_VALUE "
                                      "WHERE ID = 100")),
             QStringList{QStringLiteral("PARAM_KIND_KEY|kNewKey100|") + text + QStringLiteral(" 100|0|100")});

    // Three keys, one of them a system key, selected and deleted: two go.
    grid->clearSelectedRows();
    for (int row : {0, 1, 2})
        grid->setSelected(keys->bookmarkAt(row), true);
    pushBoxAnswer(IdYes);
    key("DBKeyValue", Qt::Key_Delete);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureDelValue")});
    QCOMPARE(column(keys, "KEY_NAME"), (QStringList{"kDefault", "kNewKey100"}));
    QCOMPARE(grid->selectedCount(), 0);
    // The system key alone stays too.
    QVERIFY(keys->locate(QStringLiteral("KEY_NAME"), {QStringLiteral("kDefault")}));
    pushBoxAnswer(IdYes);
    action("AValueDel")->trigger();
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM KEY_VALUE WHERE KEY_SET_CODE = 'PARAM_KIND_KEY'")),
             QStringList{"2"});

    // The files set: its texts are not edited here, its keys' files are.
    choose("TVKeySet", 21);
    QCOMPARE(column(keys, "KEY_NAME"), QStringList{"kLogoMask"});
    QVERIFY(values->isEditButtonVisible(0) && !values->isEditButtonVisible(1));
    QVERIFY(values->isReadOnly() && !grid->isCellEditable(0, value));
    QVERIFY(action("AValueFiles")->isEnabled() && !action("AValueProfile")->isEnabled());
    key("DBKeyValue", Qt::Key_Insert);
    QCOMPARE(localRows(QStringLiteral("SELECT KEY_NAME, VALUE_TXT FROM KEY_VALUE WHERE ID = 101")),
             QStringList{QStringLiteral("kNewKey101|NULL")});

    // The profile set: the profile button, and a new key without text.
    choose("TVKeySet", 23);
    QVERIFY(!values->isEditButtonVisible(0) && values->isEditButtonVisible(1));
    QVERIFY(values->isReadOnly());
    QVERIFY(!action("AValueFiles")->isEnabled() && action("AValueProfile")->isEnabled());
    key("DBKeyValue", Qt::Key_Insert);
    QCOMPARE(localRows(QStringLiteral("SELECT KEY_NAME, VALUE_TXT, POS FROM KEY_VALUE WHERE ID = 102")),
             QStringList{QStringLiteral("kNewKey102|NULL|102")});

    // A folder shows no keys.
    choose("TVKeySet", 18);
    QVERIFY(!part<QGroupBox>("GBKeyValue")->isVisibleTo(FKeyValue));
    QVERIFY(!action("AValueAdd")->isEnabled());

    clearShown();
    TRusClipboard::instance().Open();
    TRusClipboard::instance().Clear();
    TRusClipboard::instance().Close();
    pushBoxAnswer(IdOk);
    action("AKeyExport")->trigger();
    QCOMPARE(shownBoxes().size(), 1);
    QCOMPARE(shownBoxes().at(0).title, QStringLiteral("Ready"));
    QCOMPARE(shownBoxes().at(0).text, QStringLiteral("Data was copied to clipboard"));
    const QStringList lines = TRusClipboard::instance().AsText().split(QStringLiteral("\r\n"));
    // Every set and every key of the checked-out set (the demo's with three added and two deleted), each set's
    // generator line and the blank line between them.
    const int setRows = localRows(QStringLiteral("SELECT COUNT(*) FROM KEY_SET")).value(0).toInt();
    const int keyRows = localRows(QStringLiteral("SELECT COUNT(*) FROM KEY_VALUE")).value(0).toInt();
    QVERIFY(setRows >= 24 && keyRows >= 49);
    QCOMPARE(lines.size(), setRows + 1 + 1 + keyRows + 1);
    QVERIFY(lines.contains(QStringLiteral(
        "INSERT INTO {DBNICK}_key_value (id, key_set_code, key_name, value_txt, sys_key, pos) VALUES ('102', "
        "'FILES_PROFILE', 'kNewKey102', '', '0', '102');")));
    QCOMPARE(TRusClipboard::ClipboardLocale(), 1049u);
    part<QPushButton>("BCancel")->click();
}

// Outside the system mode the key set tree is only read; Ctrl+S brings its tool bar, its code box, the
// renaming of system keys and of nodes; a set's new code takes its keys along; a tree of folders only shows
// no key list.
void TestKeyValue::systemModeAndTheSetCode()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openKeyValue(f, server));
    auto *tree = part<QTreeWidget>("TVKeySet");
    auto *grid = part<DBGrid>("DBKeyValue");
    const int name = gridColumn("DBKeyValue", "KEY_NAME");
    QVERIFY(!FKeyValue->systemMode());
    QVERIFY(!part<QToolBar>("TBKeySet")->isVisibleTo(FKeyValue) &&
            !part<QGroupBox>("GBKeySetCode")->isVisibleTo(FKeyValue));
    QVERIFY(!tree->dragEnabled() && tree->viewport()->contextMenuPolicy() == Qt::NoContextMenu);
    QVERIFY(!action("AKeySetAdd")->isEnabled() && !action("AKeySetDel")->isEnabled());
    QVERIFY(!(tree->currentItem()->flags() & Qt::ItemIsEditable));
    QVERIFY(!grid->isCellEditable(0, name));

    tree->setFocus();
    QTest::keyClick(FKeyValue, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(FKeyValue->systemMode());
    QVERIFY(part<QToolBar>("TBKeySet")->isVisibleTo(FKeyValue) &&
            part<QGroupBox>("GBKeySetCode")->isVisibleTo(FKeyValue));
    QVERIFY(tree->dragEnabled() && tree->viewport()->contextMenuPolicy() == Qt::CustomContextMenu);
    QVERIFY(action("AKeySetAdd")->isEnabled() && action("AKeySetDel")->isEnabled());
    QVERIFY(tree->currentItem()->flags() & Qt::ItemIsEditable);
    QVERIFY(grid->isCellEditable(0, name));

    // A new code of the set: its keys follow it, in the table and in the list.
    auto *code = part<DBEdit>("DBEKeySetCode");
    QCOMPARE(code->text(), QStringLiteral("PARAM_KIND_KEY"));
    code->setFocus();
    code->selectAll();
    QTest::keyClicks(code, QStringLiteral("GOODS_PARAM_KIND"));
    emit code->editingFinished();
    QCOMPARE(localRows(QStringLiteral("SELECT CODE FROM KEY_SET WHERE ID = 1")), QStringList{"GOODS_PARAM_KIND"});
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM KEY_VALUE WHERE KEY_SET_CODE = 'GOODS_PARAM_KIND'")),
             QStringList{"3"});
    QCOMPARE(FKeyValue->FDSKeyValue->recordCount(), 3);
    key("DBKeyValue", Qt::Key_Insert);
    QCOMPARE(FKeyValue->FDSKeyValue->asString(QStringLiteral("KEY_SET_CODE")), QStringLiteral("GOODS_PARAM_KIND"));

    // A new set is named by "NewKeySet" and its id, at once a set with no code: no key can be added yet.
    // Past the demo's sets, however many the shop's areas made.
    const int newSet = localRows(QStringLiteral("SELECT MAX(ID) FROM KEY_SET")).value(0).toInt() + 11;
    const QString newId = QString::number(newSet);
    QVERIFY(local(QStringLiteral("SET GENERATOR GEN_KEY_SET_ID TO %1").arg(newSet - 1)));
    action("AKeySetAdd")->trigger();
    QCOMPARE(TreeNodeId(tree->currentItem()), newSet);
    QCOMPARE(tree->currentItem()->text(0), LangText(FKeyValue->LangMessages, QStringLiteral("NewKeySet")) + newId);
    QVERIFY(action("AKeySetFolder")->isChecked() && !action("AValueAdd")->isEnabled());
    // Renamed in place.
    tree->currentItem()->setText(0, QStringLiteral("Валюты сайта"));
    QCOMPARE(localRows(QStringLiteral("SELECT NAME, FOLDER FROM KEY_SET WHERE ID = ") + newId),
             QStringList{QStringLiteral("Валюты сайта|0")});

    QTest::keyClick(FKeyValue, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!FKeyValue->systemMode() && !grid->isCellEditable(0, name));
    part<QPushButton>("BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FKeyValue->isVisible(); }, 15000));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM key_value WHERE key_set_code = 'GOODS_PARAM_KIND'")),
             QStringList{"4"});
    QCOMPARE(server.query(QStringLiteral("SELECT name, code FROM key_set WHERE id = ") + newId),
             QStringList{QStringLiteral("Валюты сайта|NULL")});

    // Only folders: no set to show.
    QVERIFY(server.query(QStringLiteral("UPDATE key_set SET folder = 1")).isEmpty());
    QVERIFY(showKeyValue());
    QVERIFY(!tree->currentItem());
    QVERIFY(!part<QGroupBox>("GBKeyValue")->isVisibleTo(FKeyValue));
    part<QPushButton>("BCancel")->click();
}

// A check-in the server refused leaves the reference copies as they were; one it took rebuilds them from the
// set, and every key combo filled afterwards offers the new keys.
void TestKeyValue::referenceCopiesOnlyAfterAnAcceptedCheckIn()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openKeyValue(f, server));
    QVERIFY(local(QStringLiteral(
        "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (900, 'OLD', 'kOld', 'Old', 1)")));
    const QStringList before = localRows(QStringLiteral("SELECT ID, KEY_NAME FROM CUT_KEY_VALUE ORDER BY ID"));
    choose("TVKeySet", 23);
    key("DBKeyValue", Qt::Key_Insert);
    const QString added = FKeyValue->FDSKeyValue->asString(QStringLiteral("KEY_NAME"));
    QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("SQL_ERROR:database is locked")));
    pushBoxAnswer(IdOk);
    part<QPushButton>("BAccept")->click();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SqlError")});
    QCOMPARE(localRows(QStringLiteral("SELECT ID, KEY_NAME FROM CUT_KEY_VALUE ORDER BY ID")), before);
    QVERIFY(server.clearSwitch());

    part<QPushButton>("BAccept")->click();
    QVERIFY(FKeyValue->isVisible() && FKeyValue->editable());
    QCOMPARE(localRows(QStringLiteral("SELECT * FROM CUT_KEY_VALUE ORDER BY ID")),
             localRows(QStringLiteral("SELECT * FROM KEY_VALUE ORDER BY ID")));
    QCOMPARE(localRows(QStringLiteral("SELECT ID, ELEM_ID, FILE_NAME FROM CUT_FILES_KEY_VALUE ORDER BY ID")),
             (QStringList{"1|42|files_key_value_1_1.png", "2|43|files_key_value_1_2.css"}));
    DBComboBox profiles;
    FillKeyValueCombo(1, &profiles, QStringLiteral("FILES_PROFILE"));
    QCOMPARE(profiles.items(), (QStringList{"kSmallProfile", "kPictureProfile", added}));
    part<QPushButton>("BCancel")->click();
}

void TestKeyValue::userKeyRights_data()
{
    QTest::addColumn<qint64>("userKey");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("users");
    // Groups by POS: managers, administrators, guests; users by name.
    QTest::newRow("granted to the managers' group") << qint64(2) << QString()
        << QStringList{"Менеджеры=1", "Администраторы=0", "Гости=0"}
        << QStringList{"Administrator=2", "Reader=0"};
    QTest::newRow("granted to the reader") << qint64(3) << QString()
        << QStringList{"Менеджеры=0", "Администраторы=0", "Гости=0"}
        << QStringList{"Administrator=2", "Reader=1", "Менеджер магазина=0"};
    QTest::newRow("guests with access to every key") << qint64(3)
        << QStringLiteral("INSERT INTO USER_KEY_RIGHT (ID, USER_KEY_ID, GROUP_ID) VALUES (50, 0, 3)")
        << QStringList{"Менеджеры=0", "Администраторы=0", "Гости=2"}
        << QStringList{"Administrator=2", "Менеджер магазина=0"};
    QTest::newRow("another key's right counts for none") << qint64(4)
        << QStringLiteral("INSERT INTO USER_KEY_RIGHT (ID, USER_KEY_ID, USER_ID) VALUES (50, 2, 3)")
        << QStringList{"Менеджеры=0", "Администраторы=0", "Гости=0"}
        << QStringList{"Administrator=2", "Reader=0", "Менеджер магазина=0"};
}

// Who the rights grids of a user key show with what: full access (the set's rights of key 0), a right of the
// line's own on the key, none; users of a granted group are left out.
void TestKeyValue::userKeyRights()
{
    QFETCH(qint64, userKey);
    QFETCH(QString, extra);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, users);
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openKeyValue(f, server));
    if (!extra.isEmpty())
        QVERIFY(local(extra));
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSUserKey"));
    QVERIFY(!part<QWidget>("PUserKeyOptions")->isVisibleTo(FKeyValue));
    QVERIFY(!action("AUserKeyDel")->isEnabled());
    choose("TVUserKey", userKey);
    QVERIFY(part<QWidget>("PUserKeyOptions")->isVisibleTo(FKeyValue));
    QCOMPARE(rightLines(FKeyValue->FDSUserKeyGroup, "GROUP_SET"), groups);
    QCOMPARE(rightLines(FKeyValue->FDSUserKeyUser, "USER_SET"), users);
    part<QPushButton>("BCancel")->click();
}

// Clicks in the value columns: none gives a right, a right is taken away, a group's right hides its users,
// full access without a row of its own stays. The rights sent are the server's.
void TestKeyValue::userKeyRightClicks()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openKeyValue(f, server));
    FbDataSet *groups = FKeyValue->FDSUserKeyGroup;
    FbDataSet *users = FKeyValue->FDSUserKeyUser;
    choose("TVUserKey", 3);
    QVERIFY(local(QStringLiteral("SET GENERATOR GEN_USER_KEY_RIGHT_ID TO 20")));
    const auto click = [](const char *grid, int row) {
        QTableView *view = part<DBGrid>(grid)->view();
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    };
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSUserKey"));
    QVERIFY(QTest::qWaitFor([] { return part<DBGrid>("DBUserKeyUser")->view()->isVisible(); }, 2000));
    QTest::qWait(20);
    click("DBUserKeyGroup", 2);
    QCOMPARE(rightLines(groups, "GROUP_SET"), (QStringList{"Менеджеры=0", "Администраторы=0", "Гости=1"}));
    QCOMPARE(rightLines(users, "USER_SET"), (QStringList{"Administrator=2", "Менеджер магазина=0"}));
    QCOMPARE(localRows(QStringLiteral("SELECT ID, USER_KEY_ID, GROUP_ID, USER_ID FROM USER_KEY_RIGHT WHERE ID > 3")),
             QStringList{"21|3|3|NULL"});
    click("DBUserKeyGroup", 2);
    QCOMPARE(rightLines(users, "USER_SET"), (QStringList{"Administrator=2", "Reader=1", "Менеджер магазина=0"}));
    click("DBUserKeyUser", 1);
    click("DBUserKeyUser", 0);
    QCOMPARE(rightLines(users, "USER_SET"), (QStringList{"Administrator=2", "Reader=0", "Менеджер магазина=0"}));
    click("DBUserKeyUser", 2);
    QCOMPARE(localRows(QStringLiteral("SELECT USER_KEY_ID, GROUP_ID, USER_ID FROM USER_KEY_RIGHT ORDER BY ID")),
             (QStringList{"0|NULL|1", "2|2|NULL", "3|NULL|2"}));
    part<QPushButton>("BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FKeyValue->isVisible(); }, 15000));
    QCOMPARE(server.query(QStringLiteral("SELECT user_key_id, group_id, user_id FROM user_key_right ORDER BY id")),
             (QStringList{"0|NULL|1", "2|2|NULL", "3|NULL|2"}));
}

// A new value's code and name; values moved keep their order when another key is chosen; selected values
// dropped on a key go to it, a node dropped while values are selected moves only the node.
void TestKeyValue::userKeyValuesAndDrops()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openKeyValue(f, server));
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSUserKey"));
    FbDataSet *values = FKeyValue->FDSUserKeyValue;
    auto *grid = part<DBGrid>("DBUserKeyValue");
    choose("TVUserKey", 2);
    QCOMPARE(column(values, "CODE"), (QStringList{"PHONE", "EMAIL", "ADDRESS"}));
    QVERIFY(local(QStringLiteral("SET GENERATOR GEN_USER_KEY_VALUE_ID TO 30")));
    key("DBUserKeyValue", Qt::Key_Insert);
    QCOMPARE(localRows(QStringLiteral("SELECT USER_KEY_ID, CODE, NAME, POS FROM USER_KEY_VALUE WHERE ID = 31")),
             QStringList{QStringLiteral("2|CONSTANT_CODE_31|") +
                         LangText(FKeyValue->LangMessages, QStringLiteral("NewKeyValue")) + QStringLiteral(" 31|31")});
    // The last value to the top; another key chosen writes the order first.
    grid->clearSelectedRows();
    key("DBUserKeyValue", Qt::Key_Up, Qt::ControlModifier);
    key("DBUserKeyValue", Qt::Key_Up, Qt::ControlModifier);
    key("DBUserKeyValue", Qt::Key_Up, Qt::ControlModifier);
    choose("TVUserKey", 4);
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM USER_KEY_VALUE WHERE USER_KEY_ID = 2 ORDER BY POS")),
             (QStringList{"31", "1", "2", "3"}));

    // Two contacts dropped on "Цены".
    choose("TVUserKey", 2);
    grid->setSelected(values->bookmarkAt(1), true);
    grid->setSelected(values->bookmarkAt(2), true);
    auto *tree = part<QTreeWidget>("TVUserKey");
    FKeyValue->TVUserKeyDropValues(4);
    QCOMPARE(TreeNodeId(tree->currentItem()), 4);
    QCOMPARE(column(values, "CODE"), (QStringList{"CURRENCY", "PHONE", "EMAIL"}));
    QCOMPARE(grid->selectedCount(), 0);

    // A node dragged onto another while values are selected: only the node moves.
    choose("TVUserKey", 3);
    grid->setSelected(values->bookmarkAt(0), true);
    QVERIFY(TreeDragDrop(tree, tree, labelPoint("TVUserKey", 4)));
    QCOMPARE(node("TVUserKey", 3)->parent(), node("TVUserKey", 4));
    part<QPushButton>("BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FKeyValue->isVisible(); }, 15000));
    QCOMPARE(server.query(QStringLiteral("SELECT id, user_key_id FROM user_key_value ORDER BY id")),
             (QStringList{"1|4", "2|4", "3|2", "4|3", "5|3", "6|4", "31|2"}));
    QCOMPARE(server.query(QStringLiteral("SELECT tindex, tlevel FROM user_key WHERE id = 3")), QStringList{"4|1"});
}

// The queries of a place; a new one is named by "NewFilter" and its id; positions moved are written before
// another place shows; the text typed is written when the memo is left.
void TestKeyValue::queriesByPlace()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openKeyValue(f, server));
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSSmartFilter"));
    FbDataSet *queries = FKeyValue->FDSSmartFilter;
    auto *memo = part<SyntaxEditor>("SMSQLQuery");
    QCOMPARE(FKeyValue->queryPlace(), 0);
    QCOMPARE(column(queries, "NAME"), (QStringList{"Дорогие товары", "Без поставщика"}));
    QCOMPARE(memo->text(), QStringLiteral("SELECT id FROM {DBNICK}_store WHERE price > 1000"));

    QVERIFY(queries->locate(QStringLiteral("ID"), {2}));
    QCOMPARE(memo->text(), queries->asString(QStringLiteral("SQL_TXT")));
    memo->setFocus();
    memo->selectAll();
    memo->removeSelectedText();
    QTest::keyClicks(memo, QStringLiteral("SELECT id FROM {DBNICK}_store WHERE provider_id = 3"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(memo, &out);
    QCOMPARE(localRows(QStringLiteral("SELECT SQL_TXT FROM SMART_FILTER WHERE ID = 2")),
             QStringList{QStringLiteral("SELECT id FROM {DBNICK}_store WHERE provider_id = 3")});
    // Typed and not left, the text goes with its row when another one is added.
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral(" AND price > 0"));
    FKeyValue->action(QStringLiteral("AFilterAdd"))->trigger();
    QCOMPARE(localRows(QStringLiteral("SELECT SQL_TXT FROM SMART_FILTER WHERE ID = 2")),
             QStringList{QStringLiteral("SELECT id FROM {DBNICK}_store WHERE provider_id = 3 AND price > 0")});
    QCOMPARE(memo->text(), QString());
    pushBoxAnswer(IdYes);
    FKeyValue->action(QStringLiteral("AFilterDel"))->trigger();
    QCOMPARE(queries->recordCount(), 2);
    clearShown();
    QVERIFY(queries->locate(QStringLiteral("ID"), {2}));
    part<DBGrid>("DBSmartFilter")->clearSelectedRows();
    key("DBSmartFilter", Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(column(queries, "ID"), (QStringList{"2", "1"}));
    QCOMPARE(localRows(QStringLiteral("SELECT ID, POS FROM SMART_FILTER WHERE PLACE = 0 ORDER BY ID")),
             (QStringList{"1|1", "2|2"}));

    auto *place = part<DBComboBox>("DBCBSmartFilterPlace");
    QCOMPARE(place->items(), (QStringList{"товаров", "заказов", "клиентов"}));
    place->setCurrentIndex(2);
    QCOMPARE(FKeyValue->queryPlace(), 2);
    QCOMPARE(localRows(QStringLiteral("SELECT ID, POS FROM SMART_FILTER WHERE PLACE = 0 ORDER BY ID")),
             (QStringList{"1|2", "2|1"}));
    QCOMPARE(column(queries, "NAME"), QStringList{"Клиенты без заказов"});

    QVERIFY(local(QStringLiteral("SET GENERATOR GEN_SMART_FILTER_ID TO 8")));
    key("DBSmartFilter", Qt::Key_Insert);
    QCOMPARE(localRows(QStringLiteral("SELECT PLACE, NAME, SQL_TXT, POS FROM SMART_FILTER WHERE ID = 9")),
             QStringList{QStringLiteral("2|") + LangText(FKeyValue->LangMessages, QStringLiteral("NewFilter")) +
                         QStringLiteral("9|NULL|9")});
    QCOMPARE(memo->text(), QString());
    pushBoxAnswer(IdYes);
    key("DBSmartFilter", Qt::Key_Delete);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureDelFilter")});
    QCOMPARE(queries->recordCount(), 1);
    part<QPushButton>("BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FKeyValue->isVisible(); }, 15000));
    QCOMPARE(server.query(QStringLiteral("SELECT id, place, pos FROM smart_filter ORDER BY place, pos")),
             (QStringList{"2|0|1", "1|0|2", "3|1|1", "4|2|1"}));
}

// While the administrator holds the key sets, the manager's user key values are refused with the holder's
// name and stay as they were on the server.
void TestKeyValue::userKeyWindowRefusedWhileTheEditorHoldsTheSet()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    OtherClient editor(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    QCOMPARE(editor.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                         QStringLiteral("get_command=GET_KEY_VALUE&put_command=PUT_KEY_VALUE")),
             QString());
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword(), QStringLiteral("Keys")));
    FMain->action(QStringLiteral("AUserKey"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FUserKey && FUserKey->FDSUserKey->recordCount() > 0; }, 15000));
    QVERIFY(local(QStringLiteral("UPDATE CUT_USER_KEY_VALUE SET WAS_UPDATE = 1, VALUE_TXT = 'new' WHERE ID = 1")));
    pushBoxAnswer(IdOk);
    FUserKey->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TablesBusyFull")});
    QVERIFY(shownBoxes().at(0).text.contains(QStringLiteral("Administrator")));
    QCOMPARE(server.query(QStringLiteral("SELECT value_txt FROM user_key_value WHERE id = 1")),
             QStringList{QStringLiteral("+7 495 000-00-00")});

    // Given back, the same values go.
    QCOMPARE(editor.send(QStringLiteral("sc_table.php"), QStringLiteral("UNLOCK_TABLES"),
                         QStringLiteral("for_command=PUT_KEY_VALUE")),
             QString());
    clearShown();
    FUserKey->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
    QVERIFY(shownKeys().isEmpty());
    QCOMPARE(server.query(QStringLiteral("SELECT value_txt FROM user_key_value WHERE id = 1")), QStringList{"new"});
}

// An empty profile shows the defaults; a profile without JPEG keeps what it has before it; OK writes the
// whole profile in its order; a broken text keeps what was read up to the fault.
void TestKeyValue::profileDialogReadsAndWrites()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openKeyValue(f, server));
    choose("TVKeySet", 23);
    FbDataSet *keys = FKeyValue->FDSKeyValue;
    const QString mask = QStringLiteral("files/2024/03_05/13_05/files_key_value_1_1.png");
    struct Shown
    {
        QString mask, pos, alpha, sharpen, width, height, colour, border, quality, kind;
        bool smart = false;
    };
    const auto read = [](QDialog *d) {
        Shown s;
        s.mask = d->findChild<DBComboBox *>(QStringLiteral("DBCBFilesMask"))->value().toString();
        s.pos = QString::number(d->findChild<QComboBox *>(QStringLiteral("DBCBMaskPos"))->currentIndex());
        s.alpha = d->findChild<QLineEdit *>(QStringLiteral("DBEAlpha"))->text();
        s.sharpen = d->findChild<QLineEdit *>(QStringLiteral("DBESharpen"))->text();
        s.width = d->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalW"))->text();
        s.height = d->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalH"))->text();
        s.colour = d->findChild<QLineEdit *>(QStringLiteral("CBImgBack"))->text();
        s.border = d->findChild<QSpinBox *>(QStringLiteral("DBEImgBorder"))->text();
        s.quality = d->findChild<QSpinBox *>(QStringLiteral("DBEImgCompress"))->text();
        s.kind = d->findChild<QLineEdit *>(QStringLiteral("DBEFileKindKey"))->text();
        s.smart = d->findChild<QCheckBox *>(QStringLiteral("DBCBImgFinalSmart"))->isChecked();
        return s;
    };
    const auto open = [&](const QString &text, const std::function<int(QDialog *)> &answer) {
        FbQuery *q = DMMain->QAutoCommit;
        q->setSql(QStringLiteral("UPDATE KEY_VALUE SET VALUE_TXT = :TEXT WHERE ID = 44"));
        q->setParam(QStringLiteral("TEXT"), text.isNull() ? QVariant() : QVariant(text));
        QVERIFY(q->exec());
        q->close();
        QVERIFY(keys->fullRefresh() && keys->locate(QStringLiteral("ID"), {44}));
        pushDialogAnswer(answer);
        action("AValueProfile")->trigger();
    };

    // Empty: the defaults, the first mask.
    Shown s;
    bool focused = false;
    open(QString(), [&](QDialog *d) {
        s = read(d);
        focused = d->focusWidget() == d->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalW"));
        return int(QDialog::Rejected);
    });
    QVERIFY(focused);
    QCOMPARE((QStringList{s.mask, s.pos, s.alpha, s.sharpen, s.width, s.height, s.colour, s.border, s.quality, s.kind}),
             (QStringList{mask, "0", "0", "1", "100", "100", "#FFFFFF", "0", "80", "kDefault"}));
    QVERIFY(s.smart);

    // No JPEG: mask, sharpening and canvas as the text has them, the rest at the defaults.
    open(QStringLiteral("<DIRERADORA ShopVersion=\"x\"><MASK File=\"%1\" Pos=\"3\" Alpha=\"40\"/>"
                        "<SHARPEN Alpha=\"2000\"/><CANVAS Color=\"255\" Border=\"7\"/>"
                        "<FILE KindKey=\"kSmall\"/></DIRERADORA>")
             .arg(mask),
         [&](QDialog *d) {
             s = read(d);
             return int(QDialog::Rejected);
         });
    QCOMPARE((QStringList{s.mask, s.pos, s.alpha, s.sharpen, s.width, s.height, s.colour, s.border, s.quality, s.kind}),
             (QStringList{mask, "3", "40", "1000", "100", "100", "#FF0000", "7", "80", "kDefault"}));

    // A mask the list lacks is no mask; a broken text keeps what came before the fault.
    open(QStringLiteral("<DIRERADORA><MASK File=\"files/none.png\" Pos=\"2\" Alpha=\"9\"/><SHARPEN Alpha=\"x\"/>"
                        "<CANVAS Color=\"0\" Border=\"3\"/></DIRERADORA>"),
         [&](QDialog *d) {
             s = read(d);
             return int(QDialog::Rejected);
         });
    QCOMPARE((QStringList{s.mask, s.pos, s.alpha, s.sharpen, s.colour, s.border}),
             (QStringList{QString(), "2", "9", "1", "#FFFFFF", "0"}));

    // Cancel writes nothing; OK writes the whole profile.
    QCOMPARE(localRows(QStringLiteral("SELECT VALUE_TXT FROM KEY_VALUE WHERE ID = 44")).value(0).left(11),
             QStringLiteral("<DIRERADORA"));
    open(QString(), [&](QDialog *d) {
        d->findChild<QSlider *>(QStringLiteral("TBAlpha"))->setValue(64);
        s = read(d);
        d->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalW"))->setValue(640);
        d->findChild<QComboBox *>(QStringLiteral("DBCBMaskPos"))->setCurrentIndex(4);
        auto *kind = d->findChild<QLineEdit *>(QStringLiteral("DBEFileKindKey"));
        kind->setText(QStringLiteral("kPicture"));
        QTest::keyClick(kind, Qt::Key_Return);
        return d->result();
    });
    QCOMPARE(s.alpha, QStringLiteral("64"));
    QCOMPARE(localRows(QStringLiteral("SELECT VALUE_TXT FROM KEY_VALUE WHERE ID = 44")),
             QStringList{QStringLiteral("<?xml version=\"1.0\"?>\n"
                                        "<DIRERADORA ShopVersion=\"%1\">\n"
                                        "    <MASK File=\"%2\" Pos=\"4\" Alpha=\"64\"/>\n"
                                        "    <SHARPEN Alpha=\"1\"/>\n"
                                        "    <CANVAS Color=\"16777215\" Border=\"0\"/>\n"
                                        "    <JPEG Compress=\"80\" Width=\"640\" Hight=\"100\" Smart=\"True\"/>\n"
                                        "    <FILE KindKey=\"kPicture\"/>\n"
                                        "</DIRERADORA>\n")
                             .arg(FMain->mainCaption(), mask)});
    part<QPushButton>("BCancel")->click();
}

// A profile edited and a mask key's files, sent: the site files window opened from the mask key offers the
// profile and the mask in its combos and prepares with what the profile says.
void TestKeyValue::editedProfileReachesTheFilesWindow()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openKeyValue(f, server));
    const QString mask = QStringLiteral("files/2024/03_05/13_05/files_key_value_1_1.png");
    QVERIFY(QFile::exists(FMain->ShopFolder + mask));
    choose("TVKeySet", 23);
    FbDataSet *keys = FKeyValue->FDSKeyValue;
    QVERIFY(keys->locate(QStringLiteral("ID"), {44}));
    pushDialogAnswer([](QDialog *d) {
        d->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalW"))->setValue(320);
        d->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalH"))->setValue(240);
        d->findChild<QSlider *>(QStringLiteral("TBSharpen"))->setValue(30);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BSave")), Qt::LeftButton);
        return d->result();
    });
    // The profile key's button in the value column opens the dialog.
    auto *grid = part<DBGrid>("DBKeyValue");
    const int value = gridColumn("DBKeyValue", "VALUE_TXT");
    const QModelIndex cell = grid->view()->model()->index(keys->currentRow(), value);
    const QRect button = grid->column(value)->editButtonRect(grid->view()->visualRect(cell), 1);
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, button.center());
    QVERIFY(QTest::qWaitFor([] { return shownDialogs().contains(QStringLiteral("FKeyValueProfile")); }, 2000));
    const QString profile = keys->asString(QStringLiteral("VALUE_TXT"));
    QVERIFY(profile.contains(QStringLiteral("Width=\"320\" Hight=\"240\"")));
    part<QPushButton>("BAccept")->click();
    QVERIFY(shownKeys().isEmpty());
    // The set shown keeps its buttons.
    QVERIFY(grid->column(value)->isEditButtonVisible(1) && action("AValueProfile")->isEnabled());
    QCOMPARE(keys->value(QStringLiteral("ID")).toLongLong(), 44);
    QCOMPARE(server.query(QStringLiteral("SELECT instr(value_txt, 'Width=\"320\" Hight=\"240\"') > 0, "
                                         "length(value_txt) FROM key_value WHERE id = 44")),
             QStringList{QStringLiteral("1|%1").arg(profile.toUtf8().size())});

    choose("TVKeySet", 21);
    PictureSettings applied;
    QStringList masks, profiles;
    pushDialogAnswer([&](QDialog *d) {
        auto *w = static_cast<TFFilesControl *>(d);
        masks = w->findChild<DBComboBox *>(QStringLiteral("DBCBFilesMask"))->keyItems();
        auto *combo = w->findChild<DBComboBox *>(QStringLiteral("DBCBImgProfile"));
        profiles = combo->items();
        combo->setCurrentIndex(combo->items().indexOf(QStringLiteral("kSmallProfile")));
        w->ApplyProfileXML(combo->value().toString());
        applied = w->pageSettings();
        return int(QDialog::Rejected);
    });
    action("AValueFiles")->trigger();
    QCOMPARE(shownDialogs().last(), QStringLiteral("FFilesControl"));
    QCOMPARE(masks, QStringList{mask});
    QCOMPARE(profiles, (QStringList{"kSmallProfile", "kPictureProfile"}));
    QCOMPARE((QList<int>{applied.finalWidth, applied.finalHeight, applied.sharpen, applied.maskPos}),
             (QList<int>{320, 240, 30, 3}));
    QCOMPARE(applied.maskFile, mask);
    part<QPushButton>("BCancel")->click();
}

// A new mask key given its picture in the site files window: the picture goes with the set to the server,
// and the masks offered afterwards (the profile dialog's, the files window's) name it.
void TestKeyValue::maskGivenInTheFilesWindowIsSentAndOffered()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openKeyValue(f, server));
    QTemporaryDir sources;
    const QString picture = sources.filePath(QStringLiteral("corner.png"));
    QImage corner(60, 30, QImage::Format_ARGB32);
    corner.fill(QColor(200, 0, 0, 120));
    QVERIFY(corner.save(picture));
    choose("TVKeySet", 21);
    key("DBKeyValue", Qt::Key_Insert);
    FbDataSet *keys = FKeyValue->FDSKeyValue;
    const qint64 added = keys->value(QStringLiteral("ID")).toLongLong();
    const QString keyName = keys->asString(QStringLiteral("KEY_NAME"));
    QCOMPARE(keys->asString(QStringLiteral("KEY_SET_CODE")), QStringLiteral("FILES_MASK"));
    pushDialogAnswer([&picture](QDialog *d) {
        static_cast<TFFilesControl *>(d)->addFiles({picture});
        return int(QDialog::Rejected);
    });
    action("AValueFiles")->trigger();
    QCOMPARE(shownDialogs().last(), QStringLiteral("FFilesControl"));
    const QStringList file = localRows(
        QStringLiteral("SELECT FILE_NAME, UPLOAD_TIME, UPLOAD_OK FROM FILES_KEY_VALUE WHERE ELEM_ID = %1").arg(added));
    QCOMPARE(file.size(), 1);
    QVERIFY(file.at(0).endsWith(QStringLiteral("|2")));
    const QString stored = file.at(0).section(QLatin1Char('|'), 0, 0);
    QVERIFY(shownKeys().isEmpty());

    part<QPushButton>("BAccept")->click();
    QVERIFY(shownKeys().isEmpty());
    // The list stays on the key it showed.
    QCOMPARE(keys->value(QStringLiteral("ID")).toLongLong(), added);
    QCOMPARE(server.query(QStringLiteral("SELECT file_name FROM files_key_value WHERE elem_id = %1").arg(added)),
             QStringList{stored});
    const QString folder = server.query(QStringLiteral("SELECT upload_time FROM files_key_value WHERE elem_id = %1")
                                            .arg(added))
                               .value(0);
    const QString onServer = server.dataFolder() + QStringLiteral("/files/") +
                             QDateTime::fromString(folder, QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                 .toString(QStringLiteral("yyyy/MM_dd/hh_mm/")) +
                             stored;
    QVERIFY2(QFile::exists(onServer), qPrintable(onServer));

    DBComboBox offered;
    FillKeyValueCombo(2, &offered, QString());
    QCOMPARE(offered.items(), (QStringList{"kLogoMask", keyName}));
    QVERIFY(offered.keyItems().at(1).endsWith(QLatin1Char('/') + stored));
    choose("TVKeySet", 23);
    QStringList masks;
    pushDialogAnswer([&masks](QDialog *d) {
        masks = d->findChild<DBComboBox *>(QStringLiteral("DBCBFilesMask"))->keyItems();
        return int(QDialog::Rejected);
    });
    action("AValueProfile")->trigger();
    QCOMPARE(masks, offered.keyItems());
    part<QPushButton>("BCancel")->click();
}

QTEST_MAIN(TestKeyValue)
#include "tst_keyvalue.moc"
