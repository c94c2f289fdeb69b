#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "exchange/OutsideRights.h"
#include "exchange/windows/TFOutsidePage.h"
#include "exchange/windows/TFOutsideRight.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ModalLayer;
using OutsideRights::Area;

// The outside rights window against the stand-in server, and the rights grids' rule on a local database.
class TestOutsideRight : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void gridValues_data();
    void gridValues();
    void aClickFollowsTheShownValue();
    void rightsCheckedInDecideAnotherUsersViewer();
    void pagesTreeEditsReachTheServer();
    void newLinksGetDefaultsAndPositions();
    void rightIdsNeverCollideOnTheServer();
    void onlyTheAdministratorChecksItOut();

private:
    bool openLocal();
    bool local(const QString &script);
    QStringList localRows(const QString &sql, const QVariantMap &params = {});
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDMMain> m_dm;
};

namespace {

QStringList serverRows(const ShopServer &server, const QString &sql)
{
    return server.query(sql);
}

bool serverExec(const ShopServer &server, const QString &sql)
{
    return server.query(sql) != QStringList{QStringLiteral("<query failed>")};
}

template<typename T> T *part(const char *name)
{
    return FOutsideRight->findChild<T *>(QLatin1String(name));
}

QTreeWidgetItem *pageNode(qint64 id)
{
    for (QTreeWidgetItemIterator it(part<QTreeWidget>("TVOutside")); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

void selectPage(qint64 id)
{
    part<QTreeWidget>("TVOutside")->setCurrentItem(pageNode(id));
}

// The program as that user on the server, with the rights window opened from the strip and checked out.
bool openRights(ProgramFixture &f, const ShopServer &server, const QString &login = ShopServer::demoLogin(),
                const QString &password = ShopServer::demoPassword())
{
    f.withSystemTalk = false;
    if (!f.startOnServer(server, login, password, QStringLiteral("Rights")))
        return false;
    QAction *open = f.main()->action(QStringLiteral("AOutsideRight"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    return QTest::qWaitFor([] { return FOutsideRight && FOutsideRight->FDSOutside->isActive(); }, 15000);
}

// Sends the set back, releases it and waits for the window to close.
bool sendAndClose()
{
    part<QPushButton>("BSent")->click();
    return QTest::qWaitFor([] { return !FOutsideRight->isVisible(); }, 15000);
}

// A click in the value column of a rights grid, on the line of that holder.
bool clickValue(const char *grid, const char *idField, qint64 holder)
{
    auto *g = part<DBGrid>(grid);
    FbDataSet *d = g->dataSet();
    if (!d->locate(QLatin1String(idField), {holder}))
        return false;
    QTableView *view = g->view();
    const QRect cell = view->visualRect(view->model()->index(d->currentRow(), 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    return true;
}

// What a rights grid shows: "name|value" per line.
QStringList shown(FbDataSet *d, const char *value)
{
    QStringList lines;
    const int name = d->fieldIndex(QStringLiteral("NAME"));
    const int v = d->fieldIndex(QLatin1String(value));
    for (int row = 0; row < d->recordCount(); ++row)
        lines << d->valueAt(row, name).toString() + QLatin1Char('|') + d->valueAt(row, v).toString();
    return lines;
}

// The pages the user's viewer lists, opened from the strip of a program of its own.
QList<qint64> viewerPages(ProgramFixture &f, const ShopServer &server, const QString &login, const QString &password)
{
    f.withSystemTalk = false;
    if (!f.startOnServer(server, login, password, QStringLiteral("Pages")))
        return {-1};
    f.main()->action(QStringLiteral("AOutsidePage"))->trigger();
    QSignalSpy loaded(FOutsidePage, &TFOutsidePage::listLoaded);
    if (!loaded.wait(15000))
        return {-2};
    QList<qint64> ids;
    for (QTreeWidgetItemIterator it(FOutsidePage->findChild<QTreeWidget *>(QStringLiteral("TVOutside"))); *it; ++it)
        ids << TreeNodeId(*it);
    return ids;
}

void dropWindows()
{
    delete FOutsideRight;
    FOutsideRight = nullptr;
    delete FOutsidePage;
    FOutsidePage = nullptr;
}

} // namespace

void TestOutsideRight::cleanup()
{
    dropWindows();
    clearAnswers();
    clearShown();
    m_dm.reset();
    m_dir.reset();
}

bool TestOutsideRight::openLocal()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_dm = std::make_unique<TDMMain>();
    DMMain = m_dm.get();
    const QString file = m_dir->filePath(QStringLiteral("DATABASE.FDB"));
    return m_dm->CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                                    testsupport::programFolder() + QStringLiteral("/Install.sql")) ==
               TDMMain::Created &&
           m_dm->ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8"));
}

bool TestOutsideRight::local(const QString &script)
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

QStringList TestOutsideRight::localRows(const QString &sql, const QVariantMap &params)
{
    QStringList out;
    FbQuery *q = m_dm->QSelect;
    q->setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q->setParam(it.key(), it.value());
    for (bool ok = q->exec(); ok && !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    q->close();
    return out;
}

void TestOutsideRight::gridValues_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("users");
    // Groups: 1 Admins (POS 2), 2 Staff (POS 1), 3 Guests (no POS yet). Users: 1 Ann of group 1, 2 Bob and
    // 3 Cid of group 2, 4 Dan without a group. The page or link asked about is 7. Rows: G<group>, U<user>
    // for a right on 7 (@<id> on another one), AG<group>, AU<user> for full access.
    const QStringList everyone = {"Ann|0", "Bob|0", "Cid|0", "Dan|0"};
    QTest::newRow("nothing") << "" << QStringList{"Guests|0", "Staff|0", "Admins|0"} << everyone;
    QTest::newRow("a group's right hides its users")
        << "G2" << QStringList{"Guests|0", "Staff|1", "Admins|0"} << QStringList{"Ann|0", "Dan|0"};
    QTest::newRow("a user's own right") << "U3" << QStringList{"Guests|0", "Staff|0", "Admins|0"}
                                        << QStringList{"Ann|0", "Bob|0", "Cid|1", "Dan|0"};
    QTest::newRow("full access of a group: 2, its users hidden without a right")
        << "AG1" << QStringList{"Guests|0", "Staff|0", "Admins|2"} << QStringList{"Bob|0", "Cid|0", "Dan|0"};
    QTest::newRow("full access outweighs a right of its own")
        << "AG2,G2" << QStringList{"Guests|0", "Staff|2", "Admins|0"} << QStringList{"Ann|0", "Dan|0"};
    QTest::newRow("full access of a user") << "AU2,U2" << QStringList{"Guests|0", "Staff|0", "Admins|0"}
                                           << QStringList{"Ann|0", "Bob|2", "Cid|0", "Dan|0"};
    QTest::newRow("a user with full access in a granted group is the group's")
        << "AU2,G2" << QStringList{"Guests|0", "Staff|1", "Admins|0"} << QStringList{"Ann|0", "Dan|0"};
    QTest::newRow("rights on another page or link")
        << "G2@8,U1@8" << QStringList{"Guests|0", "Staff|0", "Admins|0"} << everyone;
}

// The grids' value (2 full access, else 1 a right row, else 0) and who the user grid leaves out, the same
// for pages and links, and neither area sees the other's rights.
void TestOutsideRight::gridValues()
{
    QFETCH(QString, rows);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, users);
    QVERIFY(openLocal());
    QVERIFY(local(QStringLiteral("INSERT INTO CUT_USER_GROUP (ID, NAME, POS) VALUES (1, 'Admins', 2);"
                                 "INSERT INTO CUT_USER_GROUP (ID, NAME, POS) VALUES (2, 'Staff', 1);"
                                 "INSERT INTO CUT_USER_GROUP (ID, NAME, POS) VALUES (3, 'Guests', NULL);"
                                 "INSERT INTO CUT_USER_SHOP (ID, GROUP_ID, NAME) VALUES (1, 1, 'Ann');"
                                 "INSERT INTO CUT_USER_SHOP (ID, GROUP_ID, NAME) VALUES (2, 2, 'Bob');"
                                 "INSERT INTO CUT_USER_SHOP (ID, GROUP_ID, NAME) VALUES (3, 2, 'Cid');"
                                 "INSERT INTO CUT_USER_SHOP (ID, GROUP_ID, NAME) VALUES (4, NULL, 'Dan')")));
    for (const Area area : {Area::Pages, Area::Links}) {
        const QString table = area == Area::Pages ? QStringLiteral("OUTSIDE_RIGHT") : QStringLiteral("INSIDE_RIGHT");
        const QString item = area == Area::Pages ? QStringLiteral("OUTSIDE_ID") : QStringLiteral("INSIDE_ID");
        const QString other = area == Area::Pages ? QStringLiteral("INSIDE_RIGHT (ID, INSIDE_ID")
                                                  : QStringLiteral("OUTSIDE_RIGHT (ID, OUTSIDE_ID");
        QVERIFY(
            local(QStringLiteral("DELETE FROM OUTSIDE_RIGHT; DELETE FROM INSIDE_RIGHT; DELETE FROM V_OUTSIDE_ACCESS")));
        int id = 0;
        for (const QString &r : rows.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString holder = r.section(QLatin1Char('@'), 0, 0);
            const QString on = r.contains(QLatin1Char('@')) ? r.section(QLatin1Char('@'), 1) : QStringLiteral("7");
            const bool access = holder.startsWith(QLatin1Char('A'));
            const QString kind = access ? holder.mid(1, 1) : holder.left(1);
            const QString column = kind == QLatin1String("G") ? QStringLiteral("GROUP_ID") : QStringLiteral("USER_ID");
            const QString number = holder.mid(access ? 2 : 1);
            ++id;
            QVERIFY(access ? local(QStringLiteral("INSERT INTO V_OUTSIDE_ACCESS (ID, %1) VALUES (%2, %3)")
                                       .arg(column)
                                       .arg(id)
                                       .arg(number))
                           : local(QStringLiteral("INSERT INTO %1 (ID, %2, %3) VALUES (%4, %5, %6)")
                                       .arg(table, item, column)
                                       .arg(id)
                                       .arg(on, number)));
            // The same right in the other area, on the same id: never counted here.
            if (!access && on == QLatin1String("7"))
                QVERIFY(local(QStringLiteral("INSERT INTO %1, %2) VALUES (%3, 9, %4)")
                                  .arg(other, column)
                                  .arg(100 + id)
                                  .arg(number)));
        }
        const QVariantMap page{{QStringLiteral("ID"), 7}};
        QStringList groupLines;
        for (const QString &line : localRows(RightsGrids::groupSql(OutsideRights::area(area)), page))
            groupLines << line.section(QLatin1Char('|'), 2, 3);
        QCOMPARE(groupLines, groups);
        QStringList userLines;
        for (const QString &line : localRows(RightsGrids::userSql(OutsideRights::area(area)), page))
            userLines << line.section(QLatin1Char('|'), 2, 2) + QLatin1Char('|') + line.section(QLatin1Char('|'), 5, 5);
        QCOMPARE(userLines, users);
    }
}

// A line showing 0 gets a right row from the rights' one generator; one showing 1 loses its rows; one showing 2
// loses only a row of its own, and without one nothing changes.
void TestOutsideRight::aClickFollowsTheShownValue()
{
    QVERIFY(openLocal());
    QVERIFY(local(QStringLiteral("SET GENERATOR GEN_OUTSIDE_RIGHT_ID TO 40; SET GENERATOR GEN_INSIDE_RIGHT_ID TO 3")));
    QVERIFY(RightsGrids::toggleGroupRight(m_dm.get(), OutsideRights::area(Area::Pages), 7, 2, RightsGrids::NoRight));
    QVERIFY(RightsGrids::toggleUserRight(m_dm.get(), OutsideRights::area(Area::Links), 5, 3, RightsGrids::NoRight));
    QCOMPARE(localRows(QStringLiteral("SELECT ID, OUTSIDE_ID, GROUP_ID, USER_ID FROM OUTSIDE_RIGHT")),
             QStringList{QStringLiteral("41|7|2|NULL")});
    QCOMPARE(localRows(QStringLiteral("SELECT ID, INSIDE_ID, GROUP_ID, USER_ID FROM INSIDE_RIGHT")),
             QStringList{QStringLiteral("42|5|NULL|3")});
    QVERIFY(RightsGrids::toggleGroupRight(m_dm.get(), OutsideRights::area(Area::Pages), 7, 3, RightsGrids::FullAccess));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM OUTSIDE_RIGHT")), QStringList{"1"});
    QVERIFY(RightsGrids::toggleGroupRight(m_dm.get(), OutsideRights::area(Area::Pages), 7, 2, RightsGrids::FullAccess));
    QVERIFY(RightsGrids::toggleUserRight(m_dm.get(), OutsideRights::area(Area::Links), 5, 3, RightsGrids::Granted));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM OUTSIDE_RIGHT")), QStringList{"0"});
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM INSIDE_RIGHT")), QStringList{"0"});
    QCOMPARE(localRows(QStringLiteral("SELECT GEN_ID(GEN_INSIDE_RIGHT_ID, 0) FROM RDB$DATABASE")), QStringList{"3"});
}

// The demo shop: folder 1 with pages 2 (login post) and 3, folder 4 with page 5, page 6 at the top; the
// manager is user 2 of the managers' group 2, the administrators' group 1 has full access. Rights given in
// the window and sent decide what the manager's own viewer lists, and the page opens logged in.
void TestOutsideRight::rightsCheckedInDecideAnotherUsersViewer()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY(serverExec(server, QStringLiteral("DELETE FROM outside_right")));
    const QString manager = ShopServer::cyrillicLogin();
    const QString password = ShopServer::cyrillicPassword();
    {
        ProgramFixture f;
        QVERIFY(openRights(f, server));
        QVERIFY(FOutsideRight->editable());
        QCOMPARE(FOutsideRight->userId(), 1);
        // A folder takes no rights: its options, the grids with them, are not shown.
        selectPage(1);
        QVERIFY(!FOutsideRight->action(QStringLiteral("AOutsideFolder"))->isChecked());
        QVERIFY(part<QWidget>("POutsideOptions")->isHidden());
        selectPage(2);
        QVERIFY(!part<QWidget>("POutsideOptions")->isHidden());
        QCOMPARE(shown(FOutsideRight->FDSOutsideGroup, "GROUP_SET"),
                 (QStringList{"Менеджеры|0", "Администраторы|2", "Гости|0"}));
        QCOMPARE(shown(FOutsideRight->FDSOutsideUser, "USER_SET"), (QStringList{"Reader|0", "Менеджер магазина|0"}));
        QVERIFY(clickValue("DBOutsideGroup", "GROUP_ID", 2));
        QCOMPARE(FOutsideRight->FDSOutsideGroup->asInt(QStringLiteral("GROUP_ID")), 2);
        QCOMPARE(shown(FOutsideRight->FDSOutsideGroup, "GROUP_SET"),
                 (QStringList{"Менеджеры|1", "Администраторы|2", "Гости|0"}));
        QCOMPARE(shown(FOutsideRight->FDSOutsideUser, "USER_SET"), QStringList{"Reader|0"});
        QVERIFY(sendAndClose());
        QVERIFY(shownKeys().isEmpty());
        dropWindows();
    }
    {
        ProgramFixture f;
        QCOMPARE(viewerPages(f, server, manager, password), (QList<qint64>{1, 2}));
        // Opened from the viewer, the page has the manager logged in.
        auto *tree = FOutsidePage->findChild<QTreeWidget *>(QStringLiteral("TVOutside"));
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if (TreeNodeId(*it) == 2)
                tree->setCurrentItem(*it);
        }
        FOutsidePage->findChild<QAction *>(QStringLiteral("AOutsidePageGo"))->trigger();
        EmbeddedBrowser *page = FOutsidePage->pageBrowser(2);
        QVERIFY(page);
        QVariant who;
        bool done = false;
        page->page()->runJavaScript(QStringLiteral("document.getElementById('user') ? "
                                                   "document.getElementById('user').textContent : ''"),
                                    [&](const QVariant &v) {
                                        who = v;
                                        done = true;
                                    });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        QCOMPARE(who.toString(), QStringLiteral("Менеджер магазина"));
        dropWindows();
    }
    {
        // The group's right taken back, the manager's own right on page 5 given instead.
        ProgramFixture f;
        QVERIFY(openRights(f, server));
        selectPage(2);
        QVERIFY(clickValue("DBOutsideGroup", "GROUP_ID", 2));
        QCOMPARE(shown(FOutsideRight->FDSOutsideUser, "USER_SET"), (QStringList{"Reader|0", "Менеджер магазина|0"}));
        selectPage(5);
        QVERIFY(clickValue("DBOutsideUser", "USER_ID", 2));
        QCOMPARE(shown(FOutsideRight->FDSOutsideUser, "USER_SET"), (QStringList{"Reader|0", "Менеджер магазина|1"}));
        QVERIFY(sendAndClose());
        dropWindows();
    }
    {
        ProgramFixture f;
        QCOMPARE(viewerPages(f, server, manager, password), (QList<qint64>{4, 5}));
        dropWindows();
    }
    QVERIFY(serverExec(server, QStringLiteral("INSERT INTO outside_access (id, group_id) VALUES (2, 2)")));
    {
        // Full access of the managers' group shows 2 and keeps the manager out of the user list; a click on
        // it changes nothing.
        ProgramFixture f;
        QVERIFY(openRights(f, server));
        selectPage(3);
        QCOMPARE(shown(FOutsideRight->FDSOutsideGroup, "GROUP_SET"),
                 (QStringList{"Менеджеры|2", "Администраторы|2", "Гости|0"}));
        QCOMPARE(shown(FOutsideRight->FDSOutsideUser, "USER_SET"), QStringList{"Reader|0"});
        QVERIFY(clickValue("DBOutsideGroup", "GROUP_ID", 2));
        QCOMPARE(shown(FOutsideRight->FDSOutsideGroup, "GROUP_SET"),
                 (QStringList{"Менеджеры|2", "Администраторы|2", "Гости|0"}));
        QVERIFY(sendAndClose());
        dropWindows();
    }
    {
        ProgramFixture f;
        QCOMPARE(viewerPages(f, server, manager, password), (QList<qint64>{1, 2, 3, 4, 5, 6}));
        dropWindows();
    }
    QCOMPARE(serverRows(server, QStringLiteral("SELECT outside_id, group_id, user_id FROM outside_right")),
             QStringList{QStringLiteral("5|NULL|2")});
}

// A new page inside a folder, renamed, given an address with the login post and a key, and moved up; a page
// deleted with its rights; a folder made of a page. Sent, the server holds that tree.
void TestOutsideRight::pagesTreeEditsReachTheServer()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openRights(f, server));
    auto *tree = part<QTreeWidget>("TVOutside");
    QCOMPARE(tree->currentItem(), pageNode(1));
    QCOMPARE(part<QTabWidget>("PCMain")->currentWidget(), part<QWidget>("TSOutside"));

    selectPage(3);
    FOutsideRight->AOutsideAddExecute(false);
    const qint64 id = TreeNodeId(tree->currentItem());
    QCOMPARE(tree->currentItem()->parent(), pageNode(1));
    const QString prefix = LangText(FOutsideRight->LangMessages, QStringLiteral("NewOutside"));
    QVERIFY(!prefix.isEmpty());
    QCOMPARE(tree->currentItem()->text(0), prefix + QString::number(id));
    QCOMPARE(FOutsideRight->FDSOutside->asString(QStringLiteral("URL")), QStringLiteral("http://"));
    QVERIFY(FOutsideRight->action(QStringLiteral("AOutsideFolder"))->isChecked());
    QVERIFY(!part<QWidget>("POutsideOptions")->isHidden());

    // Renamed in the tree; the fields post when they are left.
    FOutsideRight->AOutsideEditExecute();
    auto *label = tree->findChild<QLineEdit *>();
    QVERIFY(label);

    label->setText(QStringLiteral("Касса"));
    QTest::keyClick(label, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return tree->currentItem()->text(0) == QStringLiteral("Касса"); }, 5000));
    QCOMPARE(FOutsideRight->FDSOutside->asString(QStringLiteral("NAME")), QStringLiteral("Касса"));
    part<DBEdit>("DBEUrl")->setFocus();
    part<DBEdit>("DBEUrl")->setValueText(QStringLiteral("https://pay.example/in"));
    part<DBEdit>("DBESkey")->setFocus();
    QCOMPARE(FOutsideRight->FDSOutside->state(), FbDataSet::dsBrowse);
    part<DBEdit>("DBESkey")->setValueText(QStringLiteral("PAY"));
    part<DBCheckBox>("DBCBAuth")->click();
    QCOMPARE(FOutsideRight->FDSOutside->state(), FbDataSet::dsBrowse);
    FOutsideRight->action(QStringLiteral("AOutsideUp"))->trigger();
    QCOMPARE(pageNode(1)->indexOfChild(tree->currentItem()), 1);

    // Page 6 becomes a folder: no options then.
    selectPage(6);
    FOutsideRight->action(QStringLiteral("AOutsideFolder"))->trigger();
    QVERIFY(!FOutsideRight->action(QStringLiteral("AOutsideFolder"))->isChecked());
    QVERIFY(part<QWidget>("POutsideOptions")->isHidden());
    QCOMPARE(TreeNodeImage(pageNode(6)), 1);

    // Page 3 deleted after the question; No keeps it.
    selectPage(3);
    pushBoxAnswer(IdNo);
    FOutsideRight->action(QStringLiteral("AOutsideDel"))->trigger();
    QVERIFY(pageNode(3));
    pushBoxAnswer(IdYes);
    FOutsideRight->action(QStringLiteral("AOutsideDel"))->trigger();
    QCOMPARE(shownKeys(), (QStringList{"SureDelOutside", "SureDelOutside"}));
    QVERIFY(!pageNode(3));

    QVERIFY(sendAndClose());
    QCOMPARE(shownKeys().size(), 2);
    QCOMPARE(
        serverRows(server, QStringLiteral("SELECT id, name, tindex, tlevel, folder FROM outside ORDER BY absindex")),
        (QStringList{"1|Сайт магазина|0|0|1", "2|Личный кабинет|1|1|0", QStringLiteral("%1|Касса|1|1|0").arg(id),
                     "4|Склад|0|0|1", "5|Остатки|4|1|0", "6|Справка|0|0|1"}));
    QCOMPARE(serverRows(server, QStringLiteral("SELECT skey, url, auth FROM outside WHERE id = %1").arg(id)),
             QStringList{QStringLiteral("PAY|https://pay.example/in|1")});
    QCOMPARE(serverRows(server, QStringLiteral("SELECT COUNT(*) FROM outside_right WHERE outside_id = 3")),
             QStringList{"0"});
    QCOMPARE(serverRows(server, QStringLiteral("SELECT COUNT(*) FROM table_locks")), QStringList{"0"});

    // Shown again, the window checks out anew and asks how to close by the title bar; its cancel closes
    // without a question.
    f.main()->action(QStringLiteral("AOutsideRight"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FOutsideRight->FDSOutside->isActive(); }, 15000));
    QVERIFY(pageNode(id));
    clearShown();
    pushDialogAnswer([](QDialog *) { return 0; });
    FOutsideRight->close();
    QVERIFY(FOutsideRight->isVisible());
    QCOMPARE(shownDialogs(), QStringList{QStringLiteral("FWindowCloseType")});
    part<QPushButton>("BCancel")->click();
    QVERIFY(!FOutsideRight->isVisible());
    QCOMPARE(shownDialogs().size(), 1);
    QCOMPARE(serverRows(server, QStringLiteral("SELECT COUNT(*) FROM table_locks")), QStringList{"0"});
}

// A new link takes the place chosen, the address "http://", the name and the position of its id; links moved
// and then left for another place keep their order as POS 1, 2, 3.
void TestOutsideRight::newLinksGetDefaultsAndPositions()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openRights(f, server));
    auto *place = part<DBComboBox>("DBCBInsidePlace");
    auto *links = part<DBGrid>("DBInside");
    FbDataSet *inside = FOutsideRight->FDSInside;
    QCOMPARE(place->value().toString(), QStringLiteral("0"));
    QCOMPARE(inside->recordCount(), 1);
    QVERIFY(!FOutsideRight->action(QStringLiteral("AInsideUp"))->isEnabled());

    place->setCurrentIndex(2);
    QCOMPARE(FOutsideRight->insidePlace(), 2);
    QCOMPARE(inside->recordCount(), 0);
    QVERIFY(part<QWidget>("PInsideOptions")->isHidden());
    QVERIFY(!FOutsideRight->action(QStringLiteral("AInsideDel"))->isEnabled());

    place->setCurrentIndex(1);
    QCOMPARE(inside->recordCount(), 1);
    const QString prefix = LangText(FOutsideRight->LangMessages, QStringLiteral("NewOutside"));
    QList<qint64> added;
    for (int i = 0; i < 3; ++i) {
        // Insert in the list adds a link; the selection goes.
        links->setSelected(inside->bookmark(), true);
        links->view()->setFocus();
        QTest::keyClick(links->view(), Qt::Key_Insert);
        QCOMPARE(links->selectedCount(), 0);
        const qint64 id = inside->value(QStringLiteral("ID")).toLongLong();
        added << id;
        QCOMPARE(inside->state(), FbDataSet::dsBrowse);
        QCOMPARE(inside->asString(QStringLiteral("NAME")), prefix + QString::number(id));
        QCOMPARE(inside->asInt(QStringLiteral("PLACE")), 1);
        QCOMPARE(inside->asString(QStringLiteral("URL")), QStringLiteral("http://"));
        QCOMPARE(inside->asInt(QStringLiteral("POS")), id);
        QCOMPARE(inside->asInt(QStringLiteral("AUTH")), 0);
    }
    QVERIFY(added.at(0) > 2 && added.at(1) == added.at(0) + 1);
    QVERIFY(!part<QWidget>("PInsideOptions")->isHidden());
    QVERIFY(FOutsideRight->action(QStringLiteral("AInsideUp"))->isEnabled());

    // The last one to the top, Ctrl+Up twice; then another place.
    QTest::keyClick(links->view(), Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(links->view(), Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(links->view(), Qt::Key_Up, Qt::ControlModifier);
    place->setCurrentIndex(0);
    QCOMPARE(DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM INSIDE WHERE PLACE = 1")), QStringLiteral("4"));
    QStringList order;
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT ID, POS FROM INSIDE WHERE PLACE = 1 ORDER BY POS"));
    for (bool ok = q->exec(); ok && !q->eof(); q->next())
        order << q->asString(QStringLiteral("ID")) + QLatin1Char('|') + q->asString(QStringLiteral("POS"));
    q->close();
    QCOMPARE(order, (QStringList{QStringLiteral("%1|1").arg(added.at(2)), "2|2",
                                 QStringLiteral("%1|3").arg(added.at(0)), QStringLiteral("%1|4").arg(added.at(1))}));

    // Delete in the list asks first, and removes the selected links.
    place->setCurrentIndex(1);
    QCOMPARE(inside->recordCount(), 4);
    QVERIFY(inside->locate(QStringLiteral("ID"), {added.at(0)}));
    links->setSelected(inside->bookmark(), true);
    QVERIFY(inside->locate(QStringLiteral("ID"), {added.at(1)}));
    links->setSelected(inside->bookmark(), true);
    pushBoxAnswer(IdYes);
    QTest::keyClick(links->view(), Qt::Key_Delete);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureDelOutside")});
    QCOMPARE(inside->recordCount(), 2);

    // The link's own fields; sent, the server has the links of place 1 in that order.
    QVERIFY(inside->locate(QStringLiteral("ID"), {added.at(2)}));
    part<DBEdit>("DBEInsideUrl")->setFocus();
    part<DBEdit>("DBEInsideUrl")->setValueText(QStringLiteral("{SHOP}/outside/page.php?view=pay"));
    part<DBCheckBox>("DBCBInsideAuth")->setFocus();
    QCOMPARE(inside->state(), FbDataSet::dsBrowse);
    QVERIFY(sendAndClose());
    QCOMPARE(serverRows(server, QStringLiteral("SELECT id, place, url, pos FROM inside WHERE place = 1 ORDER BY pos")),
             (QStringList{QStringLiteral("%1|1|{SHOP}/outside/page.php?view=pay|1").arg(added.at(2)),
                          "2|1|{SHOP}/outside/page.php?view=order|2"}));
}

// Page rights and link rights take their ids from one sequence that starts above both tables' ids; sent back,
// the server's sequence stays above both, so the next check-out goes on without a clash.
void TestOutsideRight::rightIdsNeverCollideOnTheServer()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // A link right beyond every page right, made on the server.
    QVERIFY(serverExec(server, QStringLiteral("INSERT INTO inside_right (id, inside_id, group_id) VALUES (40, 2, 3)")));
    ProgramFixture f;
    QVERIFY(openRights(f, server));
    const auto rightIds = [&] {
        return serverRows(server, QStringLiteral("SELECT id FROM outside_right UNION ALL SELECT id FROM inside_right "
                                                 "ORDER BY 1"));
    };
    for (int pass = 0; pass < 2; ++pass) {
        part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSOutside"));
        // A new page with a group's right, a user's right on another page, a link right.
        selectPage(6);
        FOutsideRight->AOutsideAddExecute(false);
        QVERIFY(clickValue("DBOutsideGroup", "GROUP_ID", 3));
        selectPage(pass == 0 ? 5 : 3);
        QVERIFY(clickValue("DBOutsideUser", "USER_ID", pass == 0 ? 2 : 3));
        part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSInside"));
        FOutsideRight->AInsideAddExecute();
        QVERIFY(clickValue("DBInsideUser", "USER_ID", 3 - pass));
        part<QPushButton>("BAccept")->click();
        QVERIFY(shownKeys().isEmpty());
        QVERIFY(FOutsideRight->isVisible() && FOutsideRight->editable());
    }
    // Given in turn from one sequence: 41 to 46, beside the server's own 1 to 7 and 40.
    const QStringList ids = rightIds();
    QCOMPARE(ids, (QStringList{"1", "2", "3", "4", "5", "6", "7", "40", "41", "42", "43", "44", "45", "46"}));
    QCOMPARE(serverRows(server, QStringLiteral("SELECT table_name, value FROM generators WHERE table_name LIKE "
                                               "'%side_right' ORDER BY table_name")),
             (QStringList{"inside_right|46", "outside_right|46"}));
    QVERIFY(sendAndClose());

    // A right the server adds meanwhile to either table raises the sequence the next check-out starts from.
    QVERIFY(
        serverExec(server, QStringLiteral("INSERT INTO outside_right (id, outside_id, group_id) VALUES (60, 6, 3)")));
    DMMain->QAutoCommit->setSql(QStringLiteral("SET GENERATOR GEN_OUTSIDE_RIGHT_ID TO 0"));
    QVERIFY(DMMain->QAutoCommit->exec());
    f.main()->action(QStringLiteral("AOutsideRight"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FOutsideRight->FDSOutside->isActive(); }, 15000));
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSInside"));
    QVERIFY(clickValue("DBInsideGroup", "GROUP_ID", 3));
    QVERIFY(sendAndClose());
    QCOMPARE(serverRows(server, QStringLiteral("SELECT id FROM inside_right WHERE inside_id = 1 AND group_id = 3")),
             QStringList{"61"});
    const QStringList all = rightIds();
    QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), all.size());
}

// The rights are the administrator's: another user's window shows the server's refusal and closes, with
// nothing checked out or locked.
void TestOutsideRight::onlyTheAdministratorChecksItOut()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(
        f.startOnServer(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword(), QStringLiteral("Rights")));
    clearShown();
    pushBoxAnswer(IdOk);
    f.main()->action(QStringLiteral("AOutsideRight"))->trigger();
    QVERIFY(FOutsideRight);
    QVERIFY(QTest::qWaitFor([] { return !FOutsideRight->isVisible(); }, 15000));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    QVERIFY(!FOutsideRight->FDSOutside->isActive() && !FOutsideRight->FDSInside->isActive());
    QVERIFY(!FOutsideRight->editable());
    QCOMPARE(DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM OUTSIDE")), QStringLiteral("0"));
    QVERIFY(f.main()->settings().ReadShopIni(QStringLiteral("Timeout"), QStringLiteral("FOutsideRight"), QString()) !=
            QStringLiteral("True"));
    QCOMPARE(serverRows(server, QStringLiteral("SELECT COUNT(*) FROM table_locks")), QStringList{"0"});
    QVERIFY(shownDialogs().isEmpty());
}

int main(int argc, char *argv[])
{
    EmbeddedBrowser::prepareProcess();
    QApplication app(argc, argv);
    TestOutsideRight test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outsideright.moc"
