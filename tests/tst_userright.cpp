#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "exchange/UserRights.h"
#include "exchange/windows/TFConnectParam.h"
#include "exchange/windows/TFUserRight.h"
#include "exchange/windows/TFUserRightGroup.h"
#include "exchange/windows/TFUserRightOperTable.h"
#include "exchange/windows/TFUserRightUser.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbSqlLogger.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/Md5Hex.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"
#include "shell/TRusClipboard.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ModalLayer;

// Qt Test runs the private slots: initTestCase once at the start, cleanup after each test function
// and each data row, and the slot ending in _data to supply rows to its namesake. The helpers in
// the plain private section are not slots, so they run only when called.
class TestUserRight : public QObject
{
    Q_OBJECT
private slots:
    // Switched on once for the whole run; cleanup empties the queued answers and the record of
    // what was shown, and does not call this again.
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void exportTextIsWholeAndSafe();
    void userListLeavesOutHoldersOfGroupRights_data();
    void userListLeavesOutHoldersOfGroupRights();
    void tableDialogOffersTheLocalTables();
    void rightsCheckedInAreWhatTheServerRunsOn();
    void ownNewPasswordCarriesTheSendThrough();
    void administratorsAndGroupsAreKept();
    void closedByTheTitleBarAsksHow();
    void secondClientGetsTheSetReadOnly();

private:
    // A database made from the schema script in a folder of its own, as the data module's.
    bool openLocal();
    bool local(const QString &script);
    // The program on a fresh stand-in shop as the given user, with the rights window opened from the strip;
    // loaded unless the check-out is expected to fail.
    bool openWindow(ProgramFixture &f, ShopServer &server, const QString &login = ShopServer::demoLogin(),
                    const QString &password = ShopServer::demoPassword());
    bool reopen(ProgramFixture &f);
    QTreeWidgetItem *operationNode(const QString &command) const;
    void clickAllow(DBGrid *grid, int row, int column);
    // Searches the rights window's descendants by object name and type, and gives null when either
    // does not match. FUserRight must exist. A modal dialog is searched through its own QDialog
    // pointer instead, which its queued answer receives.
    template<typename T> T *child(const char *name) const { return FUserRight->findChild<T *>(QLatin1String(name)); }
    // Goes through the global DMMain and not m_dm, which stays empty in the tests that start the
    // whole program.
    QString value(const QString &sql) const { return DMMain->SingleValue(sql); }

    // Declared before m_dm because members are destroyed in reverse order: the data module has to
    // let go of the database file before the folder holding it is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDMMain> m_dm;
};

// Runs after a failed check too, so it must cope with whatever the test got round to creating;
// deleting a null pointer does nothing. By now the test function has returned and its local
// ProgramFixture and ShopServer are gone.
void TestUserRight::cleanup()
{
    delete FUserRight;
    // Nulled by hand because reopen takes a non-null FUserRight as an existing window and reads
    // its data set; a stale pointer would be followed in the next test.
    FUserRight = nullptr;
    delete FUserRightGroup;
    delete FUserRightUser;
    delete FUserRightOperTable;
    // A test that stops early can leave answers in the queue, and the next test's first dialog
    // would then get one meant for another.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    // Same order as member destruction: first the data module with its open database, then the
    // folder.
    m_dm.reset();
    m_dir.reset();
}

bool TestUserRight::openLocal()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_dm = std::make_unique<TDMMain>();
    // No program is started in these tests, so the global is set here for code that is not handed
    // a data module; LocalTableNames, for one, takes no argument at all.
    DMMain = m_dm.get();
    const QString file = m_dir->filePath(QStringLiteral("DATABASE.FDB"));
    // Creation comes first because the connect opens the same file. Any result but Created ends
    // the expression, so no connect is tried on a database that was not made.
    return m_dm->CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                                    testsupport::programFolder() + QStringLiteral("/Install.sql")) ==
               TDMMain::Created &&
           m_dm->ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8"));
}

// Runs the statements one by one and stops with false at the first that fails; those before it
// have already been run. The text is cut at every semicolon, so a literal or procedure body
// holding one cannot be passed. Blank pieces are skipped, which makes a trailing semicolon
// harmless.
bool TestUserRight::local(const QString &script)
{
    for (const QString &sql : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (sql.trimmed().isEmpty())
            continue;
        m_dm->QAutoCommit->setSql(sql);
        if (!m_dm->QAutoCommit->exec())
            return false;
        m_dm->QAutoCommit->close();
    }
    return true;
}

// Quotes doubled, backslashes and line breaks escaped, NULL as '' except the bare ids of the rights, the
// generator line after each table (an empty table too), a blank line between tables, CR LF after every line.
void TestUserRight::exportTextIsWholeAndSafe()
{
    QVERIFY(openLocal());
    // The rows are chosen to meet the export's rules. Group 1's SKEY and user 1's PHONE are filled
    // although the export has no column for them. The user generator is set to 7 with a single
    // user of id 1, which shows that the exported number comes from the generator and not from the
    // highest id. OPER_TABLE gets neither rows nor a generator value.
    QVERIFY(local(QStringLiteral(
        "INSERT INTO OPERATION (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, COMMAND) VALUES (1, 'Sets', 0, 0, 1, 1, "
        "NULL);"
        "INSERT INTO OPERATION (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, COMMAND) "
        "VALUES (2, 'It''s a\\'' trap', 1, 1, 2, 0, 'GET_X');"
        "INSERT INTO USER_SHOP (ID, GROUP_ID, LOGIN, PASS_CODE, NAME, PHONE) "
        "VALUES (1, 1, 'admin', '21232f297a57a5a743894a0e4a801fc3', NULL, '555');"
        "INSERT INTO USER_GROUP (ID, SKEY, NAME, POS) VALUES (1, 'ADM', 'Admins', 1);"
        "INSERT INTO USER_GROUP (ID, NAME, POS) VALUES (2, 'Two' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'lines', 2);"
        "INSERT INTO OPER_RIGHT (ID, OPER_ID, GROUP_ID, USER_ID) VALUES (5, 2, 2, NULL);"
        "INSERT INTO OPER_RIGHT (ID, OPER_ID, GROUP_ID, USER_ID) VALUES (6, 2, NULL, 1);"
        "SET GENERATOR GEN_OPERATION_ID TO 2; SET GENERATOR GEN_USER_SHOP_ID TO 7;"
        "SET GENERATOR GEN_USER_GROUP_ID TO 2; SET GENERATOR GEN_OPER_RIGHT_ID TO 6")));
    QString text;
    QVERIFY(UserRights::exportSql(*m_dm->QSelect, m_dm->FIBDatabase, &text));
    // Worked cases: the name stored as It's a\' trap comes out with its quotes and its backslash
    // doubled, and the line break in group 2's name becomes the four characters \r\n. The rights
    // list the user before the group, so right 5 of group 2 ends in NULL, 2 and right 6 of user 1
    // in 1, NULL. No blank line follows the last table.
    const QString expected = QStringLiteral(
        "INSERT INTO {DBNICK}_operation (id, name, tindex, tlevel, absindex, folder, command) VALUES "
        "('1', 'Sets', '0', '0', '1', '1', '');\r\n"
        "INSERT INTO {DBNICK}_operation (id, name, tindex, tlevel, absindex, folder, command) VALUES "
        "('2', 'It''s a\\\\'' trap', '1', '1', '2', '0', 'GET_X');\r\n"
        "UPDATE {DBNICK}_generator SET gen_value = 2 WHERE table_name = 'operation';\r\n"
        "\r\n"
        "UPDATE {DBNICK}_generator SET gen_value = 0 WHERE table_name = 'oper_table';\r\n"
        "\r\n"
        "INSERT INTO {DBNICK}_user_shop (id, group_id, login, pass_code, name) VALUES "
        "('1', '1', 'admin', '21232f297a57a5a743894a0e4a801fc3', '');\r\n"
        "UPDATE {DBNICK}_generator SET gen_value = 7 WHERE table_name = 'user_shop';\r\n"
        "\r\n"
        "INSERT INTO {DBNICK}_user_group (id, name, pos) VALUES ('1', 'Admins', '1');\r\n"
        "INSERT INTO {DBNICK}_user_group (id, name, pos) VALUES ('2', 'Two\\r\\nlines', '2');\r\n"
        "UPDATE {DBNICK}_generator SET gen_value = 2 WHERE table_name = 'user_group';\r\n"
        "\r\n"
        "INSERT INTO {DBNICK}_oper_right (id, oper_id, user_id, group_id) VALUES ('5', '2', NULL, 2);\r\n"
        "INSERT INTO {DBNICK}_oper_right (id, oper_id, user_id, group_id) VALUES ('6', '2', 1, NULL);\r\n"
        "UPDATE {DBNICK}_generator SET gen_value = 6 WHERE table_name = 'oper_right';\r\n");
    QCOMPARE(text, expected);
    // Reading the generators did not step them.
    QCOMPARE(m_dm->FIBDatabase->genId(QStringLiteral("GEN_OPER_RIGHT_ID"), 0), 6);
    QCOMPARE(UserRights::sqlText(QStringLiteral("\\")), QStringLiteral("'\\\\'"));
    // sqlBare writes its value without quotes, so text that is more than a number would change the
    // statement; it turns into NULL instead.
    QCOMPARE(UserRights::sqlBare(QStringLiteral("2 OR 1=1")), QStringLiteral("NULL"));
}

// A right is written as its holder and, after an @, its operation: G2 is group 2, U3 is user 3,
// and without the @ the operation is 7. The expected list holds name and USER_SET joined by a bar,
// in the order the query returns them.
void TestUserRight::userListLeavesOutHoldersOfGroupRights_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QStringList>("listed");
    // Users: 1 Ann in group 1 (additional group 2), 2 Bob in group 2, 3 Cid in group 2. Operation 7.
    QTest::newRow("no rights") << "" << QStringList{"Ann|0", "Bob|0", "Cid|0"};
    QTest::newRow("own right") << "U3" << QStringList{"Ann|0", "Bob|0", "Cid|1"};
    // Bob and Cid have group 2 as their main group and so already hold the right through it; only
    // Ann is left to be given one of her own.
    QTest::newRow("main group holds it") << "G2" << QStringList{"Ann|0"};
    // Bob's own right does not bring him back: the right of his main group decides.
    QTest::newRow("main group and own right") << "G2,U2" << QStringList{"Ann|0"};
    // Ann has group 2 merely as additional group, so she stays listed, and her own right sets her
    // flag to 1.
    QTest::newRow("additional group does not count") << "G2,U1" << QStringList{"Ann|1"};
    // Each user's main group is 1 or 2, so nobody is left.
    QTest::newRow("both groups") << "G1,G2" << QStringList{};
    // Rights on operation 8 must neither hide a user nor set a flag in the list for operation 7.
    QTest::newRow("right of another operation") << "G2@8,U1@8" << QStringList{"Ann|0", "Bob|0", "Cid|0"};
}

void TestUserRight::userListLeavesOutHoldersOfGroupRights()
{
    QFETCH(QString, rights);
    QFETCH(QStringList, listed);
    QVERIFY(openLocal());
    QVERIFY(local(QStringLiteral("INSERT INTO USER_GROUP (ID, NAME, POS) VALUES (1, 'Admins', 2);"
                                 "INSERT INTO USER_GROUP (ID, NAME, POS) VALUES (2, 'Staff', 1);"
                                 "INSERT INTO USER_SHOP (ID, GROUP_ID, NAME, ADD_GROUP_ID) VALUES (1, 1, 'Ann', 2);"
                                 "INSERT INTO USER_SHOP (ID, GROUP_ID, NAME) VALUES (2, 2, 'Bob');"
                                 "INSERT INTO USER_SHOP (ID, GROUP_ID, NAME) VALUES (3, 2, 'Cid')")));
    int id = 0;
    // Gathers the groups given a right on operation 7, from which the expected group flags are
    // worked out below.
    QSet<QString> groupsAllowed;
    // G2@8, for example, gives holder G2 and operation 8 and becomes a row with OPER_ID 8 and
    // GROUP_ID 2. The holder column not named in the insert stays null, so each row belongs to a
    // group or a user, not both.
    for (const QString &r : rights.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString holder = r.section(QLatin1Char('@'), 0, 0);
        const QString oper = r.contains(QLatin1Char('@')) ? r.section(QLatin1Char('@'), 1) : QStringLiteral("7");
        const QString column =
            holder.startsWith(QLatin1Char('G')) ? QStringLiteral("GROUP_ID") : QStringLiteral("USER_ID");
        QVERIFY(local(QStringLiteral("INSERT INTO OPER_RIGHT (ID, OPER_ID, %1) VALUES (%2, %3, %4)")
                          .arg(column)
                          .arg(++id)
                          .arg(oper, holder.mid(1))));
        if (oper == QLatin1String("7") && holder.startsWith(QLatin1Char('G')))
            groupsAllowed << holder.mid(1);
    }
    // Runs one of the two list queries for operation 7 and joins two of its columns per row, such
    // as Ann|0. The query object is shared, so it is closed before the second list uses it.
    const auto rows = [this](const QString &sql, const QString &a, const QString &b) {
        QStringList out;
        FbQuery *q = m_dm->QSelect;
        q->setSql(sql);
        q->setParam(QStringLiteral("ID"), 7);
        for (bool ok = q->exec(); ok && !q->eof(); q->next())
            out << q->asString(a) + QLatin1Char('|') + q->asString(b);
        q->close();
        return out;
    };
    QCOMPARE(rows(UserRights::operUserSql(), QStringLiteral("NAME"), QStringLiteral("USER_SET")), listed);
    const QStringList groups =
        rows(UserRights::operGroupSql(), QStringLiteral("GROUP_ID"), QStringLiteral("GROUP_SET"));
    // Staff has POS 1 and Admins POS 2, so group 2 is expected before group 1 despite its higher
    // id. Unlike the users, both groups are listed whatever rights they hold.
    QCOMPARE(groups, (QStringList{QStringLiteral("2|%1").arg(groupsAllowed.contains(QStringLiteral("2")) ? 1 : 0),
                                  QStringLiteral("1|%1").arg(groupsAllowed.contains(QStringLiteral("1")) ? 1 : 0)}));
}

// The local table is one of the local database's tables, lower-cased; an unknown one becomes the first
// table, a view the row already names (a row upload's) stays.
void TestUserRight::tableDialogOffersTheLocalTables()
{
    QVERIFY(openLocal());
    QVERIFY(local(QStringLiteral(
        "INSERT INTO OPER_TABLE (ID, OPER_ID, SERVER_TABLE, LOCAL_TABLE) VALUES (1, 1, 'a', 'NO_SUCH');"
        "INSERT INTO OPER_TABLE (ID, OPER_ID, SERVER_TABLE, LOCAL_TABLE) VALUES (2, 1, 'b', 'V_USER_KEY_UPDATE');"
        "INSERT INTO OPER_TABLE (ID, OPER_ID, SERVER_TABLE, LOCAL_TABLE) VALUES (3, 1, 'c', 'DEMO_WORK')")));
    const QStringList names = TFUserRightOperTable::LocalTableNames();
    // One name is enough to show that tables of the schema are offered in lower case; the next two
    // checks show that views and Firebird's system tables are not.
    QVERIFY(names.contains(QStringLiteral("oper_table")) && names.contains(QStringLiteral("cut_provider")));
    QVERIFY(!names.contains(QStringLiteral("v_user_key_update")));
    QVERIFY(!names.contains(QStringLiteral("rdb$relations")));
    // Declared before the dialog so that it is destroyed after it: the data set and data source
    // the dialog points to belong to this owner.
    QObject owner;
    FbDataSet *tables =
        NewDataSet(&owner, "FDSOperTable",
                   {.select = "SELECT ID, SERVER_TABLE, LOCAL_TABLE, FIELDS_LIST FROM OPER_TABLE ORDER BY ID",
                    .update = "UPDATE OPER_TABLE SET LOCAL_TABLE = :LOCAL_TABLE WHERE ID = :OLD_ID"});
    QVERIFY(tables->open());
    TFUserRightOperTable dialog;
    dialog.setDataSource(NewDataSource(&owner, "DSOperTable", tables));
    QStringList chosen;
    // The queued answer accepts at once without touching a field, so the LOCAL_TABLE read
    // afterwards is what the dialog itself chose for the row. Cancelling then drops the edit, so
    // moving to the next row has nothing pending to post.
    for (int row = 0; row < 3; ++row) {
        QVERIFY(tables->setCurrentRow(row));
        pushDialogAnswer([](QDialog *) { return int(QDialog::Accepted); });
        ModalLayer::execDialog(&dialog);
        chosen << tables->asString(QStringLiteral("LOCAL_TABLE"));
        tables->cancel();
    }
    QCOMPARE(chosen, (QStringList{names.first(), QStringLiteral("v_user_key_update"), QStringLiteral("demo_work")}));
}

bool TestUserRight::openWindow(ProgramFixture &f, ShopServer &server, const QString &login, const QString &password)
{
    f.withSystemTalk = false;
    // The server has to be running before the program is started on it; if either fails, the
    // window is not opened and the caller gets false.
    if (!server.start() || !f.startOnServer(server, login, password, QStringLiteral("Rights")))
        return false;
    return reopen(f);
}

// Triggers the same action for the first opening and for later ones, and gives false when the
// action is absent or disabled. A window kept from an earlier opening still has its pointer, so
// the wait also asks for the group data set to be active, which a close undoes. It gives up after
// 15 seconds.
bool TestUserRight::reopen(ProgramFixture &f)
{
    QAction *open = f.main()->action(QStringLiteral("AUserRight"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    return QTest::qWaitFor([] { return FUserRight && FUserRight->FDSUserGroup->isActive(); }, 15000);
}

// The nodes are matched by id against the local OPERATION table, with one query per node, so a
// command typed but not yet posted is not found. The result is null when no operation has the
// command.
QTreeWidgetItem *TestUserRight::operationNode(const QString &command) const
{
    auto *tree = child<QTreeWidget>("TVOperate");
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (value(QStringLiteral("SELECT COMMAND FROM OPERATION WHERE ID = %1").arg(TreeNodeId(*it))) == command)
            return *it;
    }
    return nullptr;
}

// Clicks as a user would, so that the grid's own mouse handling changes the right. The event goes
// to the viewport because visualRect is in its coordinates; the cell must be scrolled into view
// for the click to reach it.
void TestUserRight::clickAllow(DBGrid *grid, int row, int column)
{
    QTableView *view = grid->view();
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// Through the window: a group, a user with a password, an operation of its own with a table, the group's
// right on it; sent and released. The server then lets that user in with that password and serves the new
// set without code, and refuses it once the right is taken away again.
void TestUserRight::rightsCheckedInAreWhatTheServerRunsOn()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    QCOMPARE(FUserRight->userId(), 1);
    QCOMPARE(FUserRight->FDSUserGroup->recordCount(), 3);
    QVERIFY(FUserRight->editable());

    // Cancel on a new user leaves no row.
    const QString usersBefore = value(QStringLiteral("SELECT COUNT(*) FROM USER_SHOP"));
    pushDialogAnswer([](QDialog *) { return int(QDialog::Rejected); });
    FUserRight->AUserAddExecute();
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM USER_SHOP")), usersBefore);

    // The answer presses the dialog's own OK button and hands back its result instead of plain
    // Accepted, so whatever the dialog does on OK is run as well.
    pushDialogAnswer([](QDialog *d) {
        d->findChild<DBEdit *>(QStringLiteral("DBEName"))->setValueText(QStringLiteral("Кассиры"));
        d->findChild<QPushButton *>(QStringLiteral("BOk"))->click();
        return d->result();
    });
    FUserRight->AGroupAddExecute();
    // The add leaves the new group as the current row, which is how its id is read here. The user
    // added next goes into this group, as the GROUP_ID check further down confirms.
    const qint64 group = FUserRight->FDSUserGroup->value(QStringLiteral("ID")).toLongLong();
    QCOMPARE(FUserRight->FDSUserGroup->asString(QStringLiteral("NAME")), QStringLiteral("Кассиры"));
    QCOMPARE(FUserRight->FDSUserGroup->asInt(QStringLiteral("POS")), group);

    // QVERIFY returns without a value and so cannot stand in a lambda that returns a number; the
    // finding is carried out in a flag and checked after the dialog.
    bool passwordMasked = false;
    pushDialogAnswer([&](QDialog *d) {
        auto *pass = d->findChild<QLineEdit *>(QStringLiteral("DBEPass"));
        passwordMasked = pass->echoMode() == QLineEdit::Password && pass->text().isEmpty();
        d->findChild<DBEdit *>(QStringLiteral("DBELogin"))->setValueText(QStringLiteral("kassir"));
        d->findChild<DBEdit *>(QStringLiteral("DBEName"))->setValueText(QStringLiteral("Кассир"));
        pass->setText(QStringLiteral("секрет 1"));
        d->findChild<QPushButton *>(QStringLiteral("BOk"))->click();
        return d->result();
    });
    FUserRight->AUserAddExecute();
    QVERIFY(passwordMasked);
    QByteArray wire;
    // The stored digest is taken over the Windows-1251 bytes and not over UTF-8. This password has
    // 8 bytes in the first and 14 in the second, so digests made from different encodings would
    // not match.
    QVERIFY(TextCodec("windows-1251").encode(QStringLiteral("секрет 1"), &wire));
    QCOMPARE(value(QStringLiteral("SELECT GROUP_ID || '|' || PASS_CODE FROM USER_SHOP WHERE LOGIN = 'kassir'")),
             QString::number(group) + QLatin1Char('|') + Md5Hex(wire));
    // The SQL log has the rows of the download and the new user, but none of the digests.
    QFile sqlLog(DMMain->FIBSQLLogger->fileName());
    QVERIFY(sqlLog.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(sqlLog.readAll());
    // The lines that must be in the log are checked first: in an empty or wrong file, the absence
    // of the digests would prove nothing.
    QVERIFY(logged.contains(QStringLiteral("INSERT INTO USER_SHOP")));
    QVERIFY(logged.contains(QStringLiteral("PASS_CODE = ***")));
    QVERIFY(logged.contains(QStringLiteral("LOGIN = kassir")));
    QVERIFY(!logged.contains(Md5Hex(wire)));
    QVERIFY(!logged.contains(Md5Hex(QByteArrayLiteral("admin"))));

    // System mode: a new operation with one table, its command typed.
    FUserRight->ASystemOperateExecute();
    // isHidden tells whether the box itself was hidden, without depending on its parents being
    // shown, as isVisible would.
    QVERIFY(!child<QWidget>("GBOperTable")->isHidden());
    child<QTreeWidget>("TVOperate")->setCurrentItem(operationNode(QStringLiteral("GET_DEMO")));
    FUserRight->AOperAddExecute(false);
    // A new operation shows the operation's icon, as the tree shows those it was filled with.
    QTreeWidgetItem *added = child<QTreeWidget>("TVOperate")->currentItem();
    QVERIFY(added && added->data(0, TreeImageRole).isValid() && !added->icon(0).isNull());
    // Equal cache keys mean that both items show the very same icon, not just that each has one.
    QCOMPARE(added->icon(0).cacheKey(), operationNode(QStringLiteral("GET_DEMO"))->icon(0).cacheKey());
    child<DBEdit>("DBECommand")->setValueText(QStringLiteral("GET_SHOP_PROVIDERS"));
    QVERIFY(FUserRight->FDSOperate->post());
    QVERIFY(FUserRight->action(QStringLiteral("AOperFolder"))->isChecked());
    pushDialogAnswer([](QDialog *d) {
        d->findChild<DBEdit *>(QStringLiteral("DBEServerTable"))->setValueText(QStringLiteral("provider"));
        auto *local = d->findChild<DBComboBox *>(QStringLiteral("DBCBLocalTable"));
        // Choosing the value sets the combo box; writeValue then carries the choice into the data
        // row before OK is pressed.
        local->setValue(QStringLiteral("cut_provider"));
        local->writeValue();
        d->findChild<QPushButton *>(QStringLiteral("BOk"))->click();
        return d->result();
    });
    FUserRight->AOperTableAddExecute();
    QCOMPARE(FUserRight->FDSOperTable->recordCount(), 1);
    QCOMPARE(FUserRight->FDSOperTable->asString(QStringLiteral("LOCAL_TABLE")), QStringLiteral("cut_provider"));

    // The export of system mode: the whole set on the clipboard, digests with it, and the box says so.
    pushBoxAnswer(IdOk);
    FUserRight->action(QStringLiteral("AOperExport"))->trigger();
    QCOMPARE(ModalLayer::shownBoxes().last().title, QStringLiteral("Ready"));
    QVERIFY(ModalLayer::shownBoxes().last().text.contains(QStringLiteral("password digest")));
    const QString exported = TRusClipboard::instance().AsText();
    QVERIFY(exported.startsWith(QStringLiteral("INSERT INTO {DBNICK}_operation ")));
    QVERIFY(exported.contains(QStringLiteral("'kassir', '") + Md5Hex(wire) + QStringLiteral("', 'Кассир');\r\n")));
    QCOMPARE(TRusClipboard::ClipboardLocale(), 1049u);
    // Cleared so that the empty list checked after the send speaks for the send alone, without the
    // export's box.
    ModalLayer::clearShown();

    // The group's right, given by a click in its "Allow" cell: its users leave the user list.
    child<QTabWidget>("PCMain")->setCurrentWidget(child<QWidget>("TSUserRight"));
    // This pointer is used again after the window has been closed and reopened, so the window has
    // to be hidden on closing and not destroyed.
    FbDataSet *groups = FUserRight->FDSOperGroup;
    QVERIFY(groups->locate(QStringLiteral("GROUP_ID"), {group}));
    const int row = groups->currentRow();
    // Counted before the click, so that the user's absence afterwards can only come from the
    // group's right. Reading by row number leaves the data set's current row where it is.
    const int kassirRows = [&] {
        int n = 0;
        for (int r = 0; r < FUserRight->FDSOperUser->recordCount(); ++r)
            n += FUserRight->FDSOperUser->valueAt(r, FUserRight->FDSOperUser->fieldIndex(QStringLiteral("NAME")))
                     .toString() == QStringLiteral("Кассир");
        return n;
    }();
    QCOMPARE(kassirRows, 1);
    clickAllow(child<DBGrid>("DBOperGroup"), row, 0);
    // The click refreshes what the lists show, yet the current row must stay on the clicked group,
    // since the next check reads GROUP_SET from it.
    QCOMPARE(groups->currentRow(), row);
    QCOMPARE(groups->asInt(QStringLiteral("GROUP_SET")), 1);
    QVERIFY(!FUserRight->FDSOperUser->locate(QStringLiteral("NAME"), {QStringLiteral("Кассир")}));

    child<QPushButton>("BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FUserRight->isVisible(); }, 10000));
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    QCOMPARE(serverRows(server, QStringLiteral("SELECT g.name FROM user_shop u JOIN user_group g ON g.id = u.group_id "
                                               "WHERE u.login = 'kassir'")),
             QStringList{QStringLiteral("Кассиры")});
    // The send also has to give up the lock on the set; a row left here would keep the set checked
    // out.
    QVERIFY(serverRows(server, QStringLiteral("SELECT * FROM table_locks WHERE name = 'PUT_USERS'")).isEmpty());

    // A separate client logs in with the password typed in the dialog. Its send returns the error
    // key, empty on success, and puts the reply body in the last argument; a table is first asked
    // for with WANT_GET_TABLES and then fetched.
    OtherClient kassir(server, QStringLiteral("kassir"), QStringLiteral("секрет 1"));
    const QString want = QStringLiteral("get_command=GET_SHOP_PROVIDERS&put_command=");
    QCOMPARE(kassir.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"), want), QString());
    QString answer;
    QCOMPARE(kassir.send(QStringLiteral("sc_table.php"), QStringLiteral("GET_TABLES"),
                         QStringLiteral("starting=yes&get_command=GET_SHOP_PROVIDERS"), {}, &answer),
             QString());
    // The reply carries the rows of the server's table under the local name chosen in the dialog,
    // so the pairing of the two names reached the server as well.
    QVERIFY2(answer.contains(QStringLiteral("Чайный дом")) && answer.contains(QStringLiteral("Name=\"cut_provider\"")),
             qPrintable(answer.left(400)));
    // The user's group was given just the one right, so another existing operation is refused with
    // the correct password.
    QCOMPARE(kassir.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                         QStringLiteral("get_command=GET_DEMO&put_command=")),
             QStringLiteral("AccessDenied"));
    OtherClient wrong(server, QStringLiteral("kassir"), QStringLiteral("секрет 2"));
    QCOMPARE(wrong.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"), want),
             QStringLiteral("WrongPassword"));

    // The right taken away again: the next request is refused.
    QVERIFY(reopen(f));
    // Waited for separately because reopen returns once the groups are active, which does not yet
    // say that the operation tree is filled.
    QVERIFY(QTest::qWaitFor([&] { return operationNode(QStringLiteral("GET_SHOP_PROVIDERS")) != nullptr; }, 5000));
    child<QTreeWidget>("TVOperate")->setCurrentItem(operationNode(QStringLiteral("GET_SHOP_PROVIDERS")));
    child<QTabWidget>("PCMain")->setCurrentWidget(child<QWidget>("TSUserRight"));
    QVERIFY(groups->locate(QStringLiteral("GROUP_ID"), {group}));
    // The same click works as a switch: GROUP_SET goes from 1 back to 0, and the user returns to
    // the user list.
    clickAllow(child<DBGrid>("DBOperGroup"), groups->currentRow(), 0);
    QCOMPARE(groups->asInt(QStringLiteral("GROUP_SET")), 0);
    QVERIFY(FUserRight->FDSOperUser->locate(QStringLiteral("NAME"), {QStringLiteral("Кассир")}));
    child<QPushButton>("BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FUserRight->isVisible(); }, 10000));
    QCOMPARE(kassir.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"), want),
             QStringLiteral("AccessDenied"));
}

// The user's own password changed in the set: the server takes the set with the old one, then refuses it;
// the send goes on with the new one, releases the lock, and the connection settings keep the new one.
void TestUserRight::ownNewPasswordCarriesTheSendThrough()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    QVERIFY(FUserRight->editable());
    // The group is made current before the user is looked for, as the user list is read for the
    // chosen group; user 1 belongs to group 1.
    QVERIFY(FUserRight->FDSUserGroup->locate(QStringLiteral("ID"), {1}));
    QVERIFY(FUserRight->FDSUsers->locate(QStringLiteral("ID"), {FUserRight->userId()}));
    pushDialogAnswer([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("DBEPass"))->setText(QStringLiteral("новый пароль"));
        d->findChild<QPushButton *>(QStringLiteral("BOk"))->click();
        return d->result();
    });
    FUserRight->AUserEditExecute();
    // Cleared so that the check after the send proves it went through without any box, a password
    // question included.
    ModalLayer::clearShown();
    child<QPushButton>("BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FUserRight->isVisible(); }, 15000));
    QCOMPARE(ModalLayer::shownKeys(), QStringList());
    QCOMPARE(FConnectParam->params().connection.password, QStringLiteral("новый пароль"));
    QVERIFY(serverRows(server, QStringLiteral("SELECT * FROM table_locks WHERE name = 'PUT_USERS'")).isEmpty());
    // A fresh client shows that the server really took the new password, apart from what this
    // program remembers.
    OtherClient renewed(server, ShopServer::demoLogin(), QStringLiteral("новый пароль"));
    QCOMPARE(renewed.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                          QStringLiteral("get_command=GET_DEMO&put_command=")),
             QString());
}

// Group 1 and user 1 stay whatever the selection holds, a group with users or rights stays, user 1 stays in
// group 1; and the server refuses a set that breaks these rules, sent by a client that skips them.
void TestUserRight::administratorsAndGroupsAreKept()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    // Adds two groups with nothing but OK pressed, bringing the three at the start to five. Just
    // the second gets a right, so the first is the one group without users or rights.
    for (int i = 0; i < 2; ++i) {
        pushDialogAnswer([](QDialog *d) {
            d->findChild<QPushButton *>(QStringLiteral("BOk"))->click();
            return d->result();
        });
        FUserRight->AGroupAddExecute();
    }
    // The last new group holds a right and no user.
    QVERIFY(
        UserRights::setGroupRight(DMMain, 2, FUserRight->FDSUserGroup->value(QStringLiteral("ID")).toLongLong(), true));
    QCOMPARE(FUserRight->FDSUserGroup->recordCount(), 5);

    auto *groupGrid = child<DBGrid>("DBUserGroup");
    groupGrid->selectAllRows();
    // The first answer confirms the deletion, and the other four close the refusals: five groups
    // are selected and one may go.
    for (int answer : {IdYes, IdOk, IdOk, IdOk, IdOk})
        pushBoxAnswer(answer);
    FUserRight->AGroupDelExecute();
    // The keys come in the order the groups are tried, after the opening question. One of five
    // groups is deleted, so four remain, and the refused ones must not stop the pass over the
    // rest.
    QCOMPARE(ModalLayer::shownKeys(),
             (QStringList{"SureGroupDelete", "GroupNotEmpty", "AdminGroupDelete", "GroupNotEmpty", "GroupNotEmpty"}));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM USER_GROUP")), QStringLiteral("4"));
    // Box 0 is the question, so index 3 is the third refusal; its text has to name the group it is
    // about.
    QVERIFY(ModalLayer::shownBoxes().at(3).text.contains(QStringLiteral("«Гости»")));
    QCOMPARE(groupGrid->selectedCount(), 0);

    // User 1: not deleted, and its main group is fixed in the dialog and refused on the row.
    QVERIFY(FUserRight->FDSUserGroup->locate(QStringLiteral("ID"), {1}));
    QVERIFY(FUserRight->FDSUsers->locate(QStringLiteral("ID"), {1}));
    bool groupFixed = false;
    pushDialogAnswer([&](QDialog *d) {
        groupFixed = !d->findChild<QWidget *>(QStringLiteral("DBLBGroup"))->isEnabled();
        return int(QDialog::Rejected);
    });
    FUserRight->AUserEditExecute();
    QVERIFY(groupFixed);
    ModalLayer::clearShown();
    pushBoxAnswer(IdOk);
    // Sets the group on the row itself, past the dialog where the field is disabled. The value is
    // accepted into the edit, and the post is what refuses it; the cancel then drops the edit so
    // it is not left pending.
    QVERIFY(FUserRight->FDSUsers->setValue(QStringLiteral("GROUP_ID"), 2));
    QVERIFY(!FUserRight->FDSUsers->post());
    FUserRight->FDSUsers->cancel();
    for (int answer : {IdYes, IdOk})
        pushBoxAnswer(answer);
    FUserRight->AUserDelExecute();
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{"AdminGroupChange", "SureUsersDelete", "AdminGroupDelete"}));
    QCOMPARE(value(QStringLiteral("SELECT GROUP_ID FROM USER_SHOP WHERE ID = 1")), QStringLiteral("1"));

    // What the window refuses, written past it, the server refuses: nothing of it arrives. Each case is
    // given up afterwards and the set checked out anew.
    const QStringList before = serverRows(server, QStringLiteral("SELECT id, group_id FROM user_shop ORDER BY id"));
    // Each pair holds a statement run straight on the local database and the key of the box that
    // the server's refusal brings up. The two touching user 1 or group 1 are answered with
    // AccessDenied, the other two with PHPError.
    const QStringList cases[] = {
        {QStringLiteral("UPDATE USER_SHOP SET GROUP_ID = 2 WHERE ID = 1"), QStringLiteral("AccessDenied")},
        {QStringLiteral("DELETE FROM USER_GROUP WHERE ID = 1"), QStringLiteral("AccessDenied")},
        {QStringLiteral("DELETE FROM USER_GROUP WHERE ID = 3"), QStringLiteral("PHPError")},
        {QStringLiteral("UPDATE OPER_TABLE SET SERVER_TABLE = 'table_locks' WHERE ID = 1"), QStringLiteral("PHPError")},
    };
    for (const QStringList &c : cases) {
        DMMain->QAutoCommit->setSql(c.at(0));
        QVERIFY2(DMMain->QAutoCommit->exec(), qPrintable(c.at(0)));
        DMMain->QAutoCommit->close();
        ModalLayer::clearShown();
        pushBoxAnswer(IdOk);
        // BAccept sends and leaves the window open, unlike BSent, so the test can see that the set
        // is still editable after a refusal.
        child<QPushButton>("BAccept")->click();
        QCOMPARE(ModalLayer::shownKeys(), QStringList{c.at(1)});
        QCOMPARE(serverRows(server, QStringLiteral("SELECT id, group_id FROM user_shop ORDER BY id")), before);
        // The first case still carries a group added above that was never sent, so a count of
        // three also shows that no other part of a refused set gets in.
        QCOMPARE(serverRows(server, QStringLiteral("SELECT COUNT(*) FROM user_group")), QStringList{"3"});
        QVERIFY(FUserRight->isVisible() && FUserRight->editable());
        // Giving the set up and opening it again fetches a fresh copy; otherwise the change of one
        // case would be sent along with the next.
        child<QPushButton>("BCancel")->click();
        QVERIFY(!FUserRight->isVisible());
        QVERIFY(reopen(f));
    }

    // Who has no right to the set is refused it by the server, the window or not.
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                          QStringLiteral("get_command=GET_USERS&put_command=PUT_USERS")),
             QStringLiteral("AccessDenied"));
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_PUT_TABLES"),
                          QStringLiteral("for_command=PUT_USERS")),
             QStringLiteral("AccessDenied"));
    child<QPushButton>("BCancel")->click();
    QVERIFY(!FUserRight->isVisible());
}

// A close by the title bar asks; its close box keeps the window; "Timeout" keeps the check-out, and the next
// show resumes it from the local tables without a request.
void TestUserRight::closedByTheTitleBarAsksHow()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    // Zero stands for the question being closed without a choice, which must count as not closing
    // the window.
    pushDialogAnswer([](QDialog *) { return 0; });
    FUserRight->close();
    QVERIFY(FUserRight->isVisible());
    QCOMPARE(ModalLayer::shownDialogs().last(), QStringLiteral("FWindowCloseType"));
    pushDialogAnswer([](QDialog *) { return int(IdIgnore); });
    FUserRight->close();
    QVERIFY(!FUserRight->isVisible());
    QVERIFY(!FUserRight->FDSUserGroup->isActive());
    // The flag kept in the shop's settings, together with the lock still held by user 1 on the
    // server, marks the check-out as suspended and not given up.
    QCOMPARE(f.main()->settings().ReadShopIni(QStringLiteral("Timeout"), QStringLiteral("FUserRight"), QString()),
             QStringLiteral("True"));
    QCOMPARE(serverRows(server, QStringLiteral("SELECT user_id FROM table_locks WHERE name = 'PUT_USERS'")),
             QStringList{"1"});
    const QString stopped = QStringLiteral("http://127.0.0.1:1");
    // The shop's URL now points where no server answers, so any request made on reopening would
    // fail; the full group list and the absence of boxes show that none was needed.
    f.main()->settings().WriteShopIni(QStringLiteral("Connect"), QStringLiteral("URL"), stopped);
    QVERIFY(reopen(f));
    QCOMPARE(FUserRight->FDSUserGroup->recordCount(), 3);
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    // The set is still checked out after being resumed, so this last close asks as well and needs
    // its answer.
    pushDialogAnswer([](QDialog *) { return int(IdIgnore); });
    FUserRight->close();
}

// Another administrator holds the set: it opens read-only with the holder's name, and a close gives it up
// without a question.
void TestUserRight::secondClientGetsTheSetReadOnly()
{
    ProgramFixture f;
    ShopServer server;
    // Set up by hand and not through openWindow, because the other client has to hold the lock
    // before the rights window is opened.
    f.withSystemTalk = false;
    QVERIFY(server.start());
    serverRows(server, QStringLiteral("INSERT INTO user_shop (id, group_id, login, pass_code, name) "
                                      "VALUES (10, 1, 'second', '%1', 'Второй администратор')")
                           .arg(Md5Hex("second")));
    OtherClient second(server, QStringLiteral("second"), QStringLiteral("second"));
    QCOMPARE(second.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                         QStringLiteral("for_command=PUT_USERS")),
             QString());
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Rights")));
    // The busy box is a question, and Yes goes on to open the set for reading. The answer is
    // queued first because the box appears while reopen is running.
    pushBoxAnswer(IdYes);
    QVERIFY(reopen(f));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("TablesBusy")});
    QVERIFY(ModalLayer::shownBoxes().at(0).text.contains(QStringLiteral("Второй администратор")));
    QCOMPARE(FUserRight->FDSUserGroup->recordCount(), 3);
    QVERIFY(!FUserRight->editable());
    for (const char *name : {"BReadOnly", "BAccept", "BSent"})
        QVERIFY(!child<QPushButton>(name)->isEnabled());
    ModalLayer::clearShown();
    // No answer is queued: there is nothing of this client's to keep or give up, so the close must
    // go through without a dialog.
    FUserRight->close();
    QVERIFY(!FUserRight->isVisible());
    QVERIFY(ModalLayer::shownDialogs().isEmpty());
    QCOMPARE(f.main()->settings().ReadShopIni(QStringLiteral("Timeout"), QStringLiteral("FUserRight"), QString()),
             QStringLiteral("False"));
    // The lock still belongs to user 10, so closing a read-only view must not release what another
    // client holds.
    QCOMPARE(serverRows(server, QStringLiteral("SELECT user_id FROM table_locks WHERE name = 'PUT_USERS'")),
             QStringList{"10"});
}

// Supplies main with an application object fit for widgets. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestUserRight)
#include "tst_userright.moc"
