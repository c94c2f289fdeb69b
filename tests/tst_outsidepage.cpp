#include "GatewayFixture.h"
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "ShopServer.h"

#include "app/StartUp.h"
#include "app/TFMain.h"
#include "exchange/TableSetCheckOut.h"
#include "exchange/windows/TFOutsidePage.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/os/Registry.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"
#include "shell/Md5Hex.h"
#include "shell/PageLogin.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <cstdio>

// The outside page viewer against the stand-in server: the pages the rights give a user, the login post,
// the tabs; the rights' table set sent back whole; the login post's rules.
class TestOutsidePage : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        delete FOutsidePage;
        FOutsidePage = nullptr;
        ModalLayer::clearAnswers();
        ModalLayer::clearShown();
    }
    void loginFields();
    void openingRules_data();
    void openingRules();
    void rightsDecideTheListedPages();
    void newUserOfAGroupSeesItsPages();
    void pagesOpenLoggedInOrPlainInTabs();
    void loginToAnotherHostAsksFirst();
    void failedListIsShownAndNotKept();
    void rightsSetGoesBackWhole();
    void programEndsQuietlyAfterPages();
};

namespace {

// A statement on the server's own database; false when it failed.
bool serverExec(const ShopServer &server, const QString &sql)
{
    return server.query(sql) != QStringList{QStringLiteral("<query failed>")};
}

QTreeWidget *tree()
{
    return FOutsidePage->findChild<QTreeWidget *>(QStringLiteral("TVOutside"));
}

QTabWidget *tabs()
{
    return FOutsidePage->findChild<QTabWidget *>(QStringLiteral("PCPages"));
}

QAction *viewerAction(const char *name)
{
    return FOutsidePage->findChild<QAction *>(QLatin1String(name));
}

QTreeWidgetItem *node(qint64 id)
{
    for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

// The ids of the tree's nodes in their order.
QList<qint64> listed()
{
    QList<qint64> ids;
    for (QTreeWidgetItemIterator it(tree()); *it; ++it)
        ids << TreeNodeId(*it);
    return ids;
}

// Runs a script in the page's own world, as the page's scripts run, and waits for its value.
QVariant inPage(EmbeddedBrowser *browser, const QString &script)
{
    QVariant result;
    bool done = false;
    browser->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 10000);
    return result;
}

// The logged-in user's name the page shows, or "form" for its login form, or what else it holds.
QString pageShows(EmbeddedBrowser *browser)
{
    return inPage(browser, QStringLiteral("document.getElementById('user') ? "
                                          "document.getElementById('user').textContent : "
                                          "document.getElementById('login') ? 'form' : document.body.innerText"))
        .toString();
}

// The program on a fresh server as the given demo user, with the viewer opened from the strip and its first
// list in.
bool openViewer(ProgramFixture &f, const ShopServer &server, const QString &login, const QString &password)
{
    f.withSystemTalk = false;
    if (!f.startOnServer(server, login, password, QStringLiteral("Pages")))
        return false;
    QAction *open = f.main()->action(QStringLiteral("AOutsidePage"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FOutsidePage || !FOutsidePage->isVisible())
        return false;
    QSignalSpy loaded(FOutsidePage, &TFOutsidePage::listLoaded);
    return loaded.wait(10000);
}

void openPage(qint64 id)
{
    tree()->setCurrentItem(node(id));
    viewerAction("AOutsidePageGo")->trigger();
}

} // namespace

void TestOutsidePage::loginFields()
{
    // Login and digest travel in the code page, as the shop's users are kept.
    QByteArray fields;
    QVERIFY(PageLogin::Fields(QStringLiteral("менеджер"), QStringLiteral("пароль"), "windows-1251", &fields));
    const QByteArray digest = Md5Hex(QByteArray("\xEF\xE0\xF0\xEE\xEB\xFC")).toLatin1();
    QCOMPARE(fields, "login=%EC%E5%ED%E5%E4%E6%E5%F0&pass_code=" + digest);
    // An empty password posts the digest of the empty text; blanks and signs are escaped.
    QVERIFY(PageLogin::Fields(QStringLiteral("a b&c"), QString(), "windows-1251", &fields));
    QCOMPARE(fields, QByteArray("login=a+b%26c&pass_code=d41d8cd98f00b204e9800998ecf8427e"));
    // What the code page cannot write is not posted at all.
    fields = "kept";
    QVERIFY(!PageLogin::Fields(QStringLiteral("user"), QStringLiteral("日本"), "windows-1251", &fields));
    QVERIFY(!PageLogin::Fields(QStringLiteral("user"), QStringLiteral("x"), "no-such-page", &fields));
    QCOMPARE(fields, QByteArray("kept"));
}

void TestOutsidePage::openingRules_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("auth");
    QTest::addColumn<int>("opening");
    using O = PageLogin::Opening;
    QTest::newRow("plain page anywhere") << "http://other.example/p" << false << int(O::Plain);
    QTest::newRow("the shop's host, another port") << "http://shop.example:9000/cabinet" << true << int(O::Post);
    QTest::newRow("host in other case") << "http://SHOP.example/cabinet" << true << int(O::Post);
    QTest::newRow("https on the shop's host") << "https://shop.example/cabinet" << true << int(O::Post);
    // https keeps the login from others on the way, not from the host it goes to.
    QTest::newRow("https elsewhere") << "https://pay.example/in" << true << int(O::AskFirst);
    QTest::newRow("plain http elsewhere") << "http://other.example/in" << true << int(O::AskFirst);
    QTest::newRow("a host that only begins like the shop's")
        << "http://shop.example.evil/in" << true << int(O::AskFirst);
    QTest::newRow("local file") << "file:///etc/passwd" << false << int(O::Refused);
    QTest::newRow("script") << "javascript:alert(1)" << true << int(O::Refused);
    QTest::newRow("a new page's address") << "http://" << false << int(O::Refused);
    QTest::newRow("empty") << "" << true << int(O::Refused);
}

void TestOutsidePage::openingRules()
{
    QFETCH(QString, page);
    QFETCH(bool, auth);
    QFETCH(int, opening);
    const QUrl shop(QStringLiteral("http://Shop.Example:8080/base"));
    QCOMPARE(int(PageLogin::OpeningFor(QUrl(page), auth, shop)), opening);
}

void TestOutsidePage::rightsDecideTheListedPages()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // The demo pages: folder 1 with pages 2 and 3, folder 4 with page 5, page 6 at the top. The manager is
    // user 2 in group 2; the administrator user 1 in group 1. Rights are set on the server as the rights
    // window would leave them.
    QVERIFY(serverExec(server, QStringLiteral("DELETE FROM outside_right")));
    QVERIFY(serverExec(server, QStringLiteral("DELETE FROM outside_access")));
    ProgramFixture f;
    QVERIFY(openViewer(f, server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword()));
    QCOMPARE(listed(), QList<qint64>{});
    QVERIFY(!viewerAction("AOutsidePageGo")->isEnabled());

    struct Case
    {
        const char *name;
        QStringList rights;
        QList<qint64> pages;
    };
    const QList<Case> cases = {
        {"a right of the user's group: the page with its folder",
         {"INSERT INTO outside_right (id, outside_id, group_id) VALUES (1, 2, 2)"},
         {1, 2}},
        {"a right of the user's own, beside the group's",
         {"INSERT INTO outside_right (id, outside_id, user_id) VALUES (2, 5, 2)"},
         {1, 2, 4, 5}},
        {"rights of another user and another group are not the user's",
         {"DELETE FROM outside_right", "INSERT INTO outside_right (id, outside_id, user_id) VALUES (3, 3, 1)",
          "INSERT INTO outside_right (id, outside_id, group_id) VALUES (4, 6, 1)",
          "INSERT INTO outside_access (id, group_id) VALUES (1, 1)"},
         {}},
        {"full access of the user's group: every page and folder",
         {"INSERT INTO outside_access (id, group_id) VALUES (2, 2)"},
         {1, 2, 3, 4, 5, 6}},
        {"full access of the user alone",
         {"DELETE FROM outside_access", "INSERT INTO outside_access (id, user_id) VALUES (3, 2)"},
         {1, 2, 3, 4, 5, 6}},
    };
    for (const Case &c : cases) {
        for (const QString &sql : c.rights)
            QVERIFY2(serverExec(server, sql), qPrintable(sql));
        viewerAction("AOutsideLoad")->trigger();
        QVERIFY2(listed() == c.pages, c.name);
    }
    // Folders cannot be opened, pages can; the whole tree is open.
    QVERIFY(node(1)->isExpanded() && node(4)->isExpanded());
    tree()->setCurrentItem(node(4));
    QVERIFY(!viewerAction("AOutsidePageGo")->isEnabled());
    tree()->setCurrentItem(node(5));
    QVERIFY(viewerAction("AOutsidePageGo")->isEnabled());
    QCOMPARE(FOutsidePage->FDSOutside->asString(QStringLiteral("NAME")), QStringLiteral("Остатки"));
    QVERIFY(!viewerAction("AOutsideRefresh")->isEnabled() && !viewerAction("AClosePage")->isEnabled());
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestOutsidePage::newUserOfAGroupSeesItsPages()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // A user the rights window added to the guests' group, which is given the help page: no right of his own.
    QVERIFY(serverExec(server, QStringLiteral("INSERT INTO user_shop (id, group_id, login, pass_code, name) "
                                              "VALUES (4, 3, 'guest', '%1', 'Гость')")
                                   .arg(Md5Hex("guest"))));
    ProgramFixture f;
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(openViewer(f, server, QStringLiteral("guest"), QStringLiteral("guest")));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{});
    QCOMPARE(listed(), QList<qint64>{6});
}

void TestOutsidePage::pagesOpenLoggedInOrPlainInTabs()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openViewer(f, server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword()));
    QCOMPARE(listed(), (QList<qint64>{1, 2, 3, 6}));

    // AUTH 1: the login post logs the user in; the page shows the user's name.
    openPage(2);
    QCOMPARE(tabs()->count(), 1);
    EmbeddedBrowser *cabinet = FOutsidePage->pageBrowser(2);
    QVERIFY(cabinet);
    QCOMPARE(cabinet->objectName(), QStringLiteral("MyWebBrowser2"));
    QCOMPARE(tabs()->tabText(0), QStringLiteral("Личный кабинет"));
    QCOMPARE(cabinet->url().toString(), server.baseUrl() + QStringLiteral("/outside/page.php"));
    QCOMPARE(pageShows(cabinet), QStringLiteral("Менеджер магазина"));
    QVERIFY(viewerAction("AOutsideRefresh")->isEnabled() && viewerAction("AClosePage")->isEnabled());

    // AUTH 0: the same script opened plainly shows its login form.
    openPage(3);
    QCOMPARE(tabs()->count(), 2);
    EmbeddedBrowser *entry = FOutsidePage->pageBrowser(3);
    QCOMPARE(pageShows(entry), QStringLiteral("form"));
    QCOMPARE(FOutsidePage->currentPageId(), 3);

    // Opened again, a page reuses its tab; a click on its node selects the tab, a tab its node.
    openPage(2);
    QCOMPARE(tabs()->count(), 2);
    QCOMPARE(FOutsidePage->currentPageId(), 2);
    QCOMPARE(FOutsidePage->pageBrowser(2), cabinet);
    FOutsidePage->TVOutsideClick(node(3));
    QCOMPARE(FOutsidePage->currentPageId(), 3);
    tabs()->setCurrentWidget(cabinet);
    QCOMPARE(TreeNodeId(tree()->currentItem()), 2);
    QCOMPARE(FOutsidePage->FDSOutside->asInt(QStringLiteral("ID")), 2);

    // The page's scripts run, but open no windows, do not reach the program and read no local files.
    QCOMPARE(inPage(cabinet, QStringLiteral("1 + 1")).toInt(), 2);
    QCOMPARE(inPage(cabinet, QStringLiteral("window.open('page.php') === null")).toBool(), true);
    QCOMPARE(inPage(cabinet, QStringLiteral("typeof qt")).toString(), QStringLiteral("undefined"));
    inPage(cabinet, QStringLiteral("window.fileRead = 'waiting'; fetch('file:///etc/hostname').then("
                                   "() => { window.fileRead = 'read'; }, () => { window.fileRead = 'refused'; })"));
    QVERIFY(QTest::qWaitFor([&] { return inPage(cabinet, QStringLiteral("window.fileRead")) != QVariant("waiting"); },
                            10000));
    QCOMPARE(inPage(cabinet, QStringLiteral("window.fileRead")).toString(), QStringLiteral("refused"));
    QSignalSpy moved(cabinet, &QWebEngineView::urlChanged);
    inPage(cabinet, QStringLiteral("location.href = 'file:///etc/hostname'"));
    QVERIFY(!moved.wait(2000));
    QCOMPARE(cabinet->url().scheme(), QStringLiteral("http"));
    QCOMPARE(tabs()->count(), 2);

    // A refresh posts the login again (the page's own form has been left behind meanwhile).
    inPage(cabinet, QStringLiteral("document.body.innerHTML = 'gone'"));
    viewerAction("AOutsideRefresh")->trigger();
    QCOMPARE(pageShows(cabinet), QStringLiteral("Менеджер магазина"));

    // Closing a tab releases its browser; the tree follows the tab that is current now.
    viewerAction("AClosePage")->trigger();
    QCOMPARE(tabs()->count(), 1);
    QVERIFY(!FOutsidePage->pageBrowser(2));
    QCOMPARE(FOutsidePage->currentPageId(), 3);
    QCOMPARE(TreeNodeId(tree()->currentItem()), 3);

    // The window closed and shown again keeps its tabs and fetches the list anew.
    FOutsidePage->close();
    QVERIFY(serverExec(server, QStringLiteral("DELETE FROM outside_right WHERE outside_id = 6")));
    QSignalSpy loaded(FOutsidePage, &TFOutsidePage::listLoaded);
    f.main()->action(QStringLiteral("AOutsidePage"))->trigger();
    QVERIFY(loaded.wait(10000));
    QCOMPARE(listed(), (QList<qint64>{1, 2, 3}));
    QCOMPARE(tabs()->count(), 1);
    viewerAction("AClosePage")->trigger();
    QCOMPARE(tabs()->count(), 0);
    QVERIFY(!viewerAction("AOutsideRefresh")->isEnabled() && !viewerAction("AClosePage")->isEnabled());
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestOutsidePage::loginToAnotherHostAsksFirst()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // The same page script reached by another host name than the shop's address, over plain http; and an
    // address that is no web page.
    QVERIFY(serverExec(server, QStringLiteral("UPDATE outside SET url = 'http://localhost:%1/outside/page.php' "
                                              "WHERE id = 2")
                                   .arg(server.port())));
    QVERIFY(serverExec(server, QStringLiteral("UPDATE outside SET url = 'file:///etc/hostname' WHERE id = 6")));
    ProgramFixture f;
    QVERIFY(openViewer(f, server, ShopServer::demoLogin(), ShopServer::demoPassword()));

    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    openPage(2);
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("LoginPostAsk")});
    QVERIFY(ModalLayer::shownBoxes().constFirst().text.contains(QStringLiteral("localhost")));
    QCOMPARE(pageShows(FOutsidePage->pageBrowser(2)), QStringLiteral("form"));
    // The answer holds for the tab.
    viewerAction("AOutsideRefresh")->trigger();
    QCOMPARE(ModalLayer::shownKeys().size(), 1);
    QCOMPARE(pageShows(FOutsidePage->pageBrowser(2)), QStringLiteral("form"));

    // In a new tab it is asked again; Yes logs in.
    viewerAction("AClosePage")->trigger();
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    openPage(2);
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("LoginPostAsk")});
    QCOMPARE(pageShows(FOutsidePage->pageBrowser(2)), QStringLiteral("Administrator"));

    // A local file is not opened at all.
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    openPage(6);
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("PageAddressRefused")});
    QVERIFY(!FOutsidePage->pageBrowser(6));
    QCOMPARE(tabs()->count(), 1);
}

void TestOutsidePage::failedListIsShownAndNotKept()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openViewer(f, server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword()));
    QCOMPARE(listed(), (QList<qint64>{1, 2, 3, 6}));
    openPage(2);
    QCOMPARE(tabs()->count(), 1);

    QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("SQL_ERROR:no such table: outside")));
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    viewerAction("AOutsideLoad")->trigger();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("SqlError")});
    QVERIFY(ModalLayer::shownBoxes().constFirst().text.contains(QStringLiteral("no such table: outside")));
    QCOMPARE(listed(), QList<qint64>{});
    QVERIFY(!viewerAction("AOutsidePageGo")->isEnabled());
    // The open page stays; the next load brings the list back.
    QCOMPARE(tabs()->count(), 1);
    QVERIFY(server.clearSwitch());
    viewerAction("AOutsideLoad")->trigger();
    QCOMPARE(listed(), (QList<qint64>{1, 2, 3, 6}));
    QCOMPARE(ModalLayer::shownKeys().size(), 1);
}

void TestOutsidePage::rightsSetGoesBackWhole()
{
    GatewayFixture g;
    QString error;
    QVERIFY2(g.start(&error), qPrintable(error));
    ModalLayer::setAnswering(true);
    auto form = GatewayFixture::editWindow(QStringLiteral("FOutsideRight"));
    const QString get = QStringLiteral("GET_OUTSIDE_RIGHT");
    const QString put = QStringLiteral("PUT_OUTSIDE_RIGHT");
    // A link right made on the server beyond every page right: the rights' one sequence starts above it.
    QVERIFY(
        serverExec(g.server, QStringLiteral("INSERT INTO inside_right (id, inside_id, group_id) VALUES (40, 2, 3)")));
    int userId = 0;
    QVERIFY(CheckOutTableSet(g.services(), form.get(), get, put, userId, 0));
    QCOMPARE(userId, 1);
    QCOMPARE(g.rows(QStringLiteral("SELECT ID, SKEY, NAME, TINDEX, TLEVEL, FOLDER, URL, AUTH FROM OUTSIDE "
                                   "WHERE ID IN (1, 2) ORDER BY ABSINDEX")),
             (QStringList{QStringLiteral("1|NULL|Сайт магазина|0|0|1|NULL|0"),
                          QStringLiteral("2|CABINET|Личный кабинет|1|1|0|{SHOP}/outside/page.php|1")}));
    QCOMPARE(g.value(QStringLiteral("SELECT COUNT(*) FROM OUTSIDE_RIGHT")), QStringLiteral("5"));
    QCOMPARE(g.rows(QStringLiteral("SELECT ID, PLACE, NAME, AUTH, POS FROM INSIDE ORDER BY ID")),
             (QStringList{QStringLiteral("1|0|Товар на сайте|1|1"), QStringLiteral("2|1|Заказ на сайте|1|1")}));
    QCOMPARE(g.rows(QStringLiteral("SELECT ID, INSIDE_ID, GROUP_ID FROM INSIDE_RIGHT ORDER BY ID")),
             (QStringList{QStringLiteral("6|1|2"), QStringLiteral("7|2|2"), QStringLiteral("40|2|3")}));
    QCOMPARE(
        g.rows(QStringLiteral("SELECT ID, NAME FROM CUT_USER_GROUP ORDER BY ID")),
        (QStringList{QStringLiteral("1|Администраторы"), QStringLiteral("2|Менеджеры"), QStringLiteral("3|Гости")}));
    QCOMPARE(g.rows(QStringLiteral("SELECT ID, GROUP_ID, NAME FROM CUT_USER_SHOP ORDER BY ID")),
             (QStringList{QStringLiteral("1|1|Administrator"), QStringLiteral("2|2|Менеджер магазина"),
                          QStringLiteral("3|3|Reader")}));
    QCOMPARE(g.rows(QStringLiteral("SELECT ID, GROUP_ID, USER_ID FROM V_OUTSIDE_ACCESS")),
             QStringList{QStringLiteral("1|1|NULL")});
    QCOMPARE(g.value(QStringLiteral("SELECT GEN_ID(GEN_OUTSIDE_RIGHT_ID, 0) FROM RDB$DATABASE")), QStringLiteral("40"));

    // Edits as the rights window makes them: a page right and a link right from the one sequence, a removed
    // page (its rights go with it on the server), a changed address.
    const qint64 pageRight = g.dm->GenId(QStringLiteral("GEN_OUTSIDE_RIGHT_ID"));
    const qint64 linkRight = g.dm->GenId(QStringLiteral("GEN_OUTSIDE_RIGHT_ID"));
    QCOMPARE(pageRight, 41);
    QCOMPARE(linkRight, 42);
    QVERIFY(g.exec(QStringLiteral("INSERT INTO OUTSIDE_RIGHT (ID, OUTSIDE_ID, USER_ID) VALUES (:ID, 5, 2)"),
                   {{QStringLiteral("ID"), pageRight}}));
    QVERIFY(g.exec(QStringLiteral("INSERT INTO INSIDE_RIGHT (ID, INSIDE_ID, USER_ID) VALUES (:ID, 1, 3)"),
                   {{QStringLiteral("ID"), linkRight}}));
    QVERIFY(g.exec(QStringLiteral("DELETE FROM OUTSIDE WHERE ID = 3")));
    QVERIFY(g.exec(QStringLiteral("UPDATE OUTSIDE SET URL = 'https://help.example/shop', AUTH = 1 WHERE ID = 6")));
    // Documents of two rows: the upload in parts as well.
    g.settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxPostInstr"), QStringLiteral("2"));
    QVERIFY(CheckInTableSet(g.services(), form.get(), put, TFServerGo::ReleaseLocks));
    QVERIFY(ModalLayer::shownKeys().isEmpty());

    QCOMPARE(g.server.query(QStringLiteral("SELECT id, outside_id, group_id, user_id FROM outside_right ORDER BY id")),
             (QStringList{QStringLiteral("1|2|2|NULL"), QStringLiteral("3|5|NULL|3"), QStringLiteral("4|6|2|NULL"),
                          QStringLiteral("5|6|3|NULL"), QStringLiteral("41|5|NULL|2")}));
    QCOMPARE(g.server.query(QStringLiteral("SELECT id, inside_id, user_id FROM inside_right WHERE id = 42")),
             QStringList{QStringLiteral("42|1|3")});
    QCOMPARE(g.server.query(QStringLiteral("SELECT url, auth FROM outside WHERE id = 6")),
             QStringList{QStringLiteral("https://help.example/shop|1")});
    QCOMPARE(g.server.query(QStringLiteral("SELECT COUNT(*) FROM outside WHERE id = 3")), QStringList{"0"});
    QCOMPARE(g.server.query(QStringLiteral("SELECT table_name, value FROM generators WHERE table_name LIKE "
                                           "'%side_right' ORDER BY table_name")),
             (QStringList{QStringLiteral("inside_right|42"), QStringLiteral("outside_right|42")}));
    QCOMPARE(g.server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks")), QStringList{"0"});

    // Checked out anew, the sequence goes on above both tables.
    QVERIFY(g.exec(QStringLiteral("SET GENERATOR GEN_OUTSIDE_RIGHT_ID TO 0")));
    QVERIFY(CheckOutTableSet(g.services(), form.get(), get, put, userId, 0));
    QCOMPARE(g.value(QStringLiteral("SELECT GEN_ID(GEN_OUTSIDE_RIGHT_ID, 0) FROM RDB$DATABASE")), QStringLiteral("42"));
    QVERIFY(CancelTableSet(g.services(), form.get(), put));

    // The rights are the administrator's: the manager may neither check them out nor send them.
    g.login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    auto other = GatewayFixture::editWindow(QStringLiteral("FOutsideRightOther"));
    QVERIFY(!CheckOutTableSet(g.services(), other.get(), get, put, userId, 0));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    QVERIFY(g.dbErrors.isEmpty());
    ModalLayer::setAnswering(false);
}

namespace {

// The child's side: the program as a user runs it; the password typed when asked, a page opened in the
// viewer, and the program closed once the page is in.
class PageProbe : public QObject
{
public:
    explicit PageProbe(const QString &password) : m_password(password)
    {
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
        m_tick.start(50);
    }

private:
    void tick()
    {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            if (modal->objectName() == QLatin1String("FConnectParam")) {
                modal->findChild<QLineEdit *>(QStringLiteral("EPassword"))->setText(m_password);
                modal->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
            }
            return;
        }
        if (!FMain || !FMain->isVisible() || !DMMain || !DMMain->FIBDatabase->isConnected())
            return;
        if (!FOutsidePage) {
            FMain->action(QStringLiteral("AOutsidePage"))->trigger();
        } else if (!m_opened && node(2)) {
            m_opened = true;
            openPage(2);
        } else if (m_opened && !m_closing) {
            EmbeddedBrowser *page = FOutsidePage->pageBrowser(2);
            if (page && page->isReady() && page->lastLoadOk() &&
                page->url().path().endsWith(QLatin1String("page.php"))) {
                m_closing = true;
                std::printf("ready\n");
                std::fflush(stdout);
                QTimer::singleShot(0, FMain, [] { FMain->close(); });
            }
        }
    }

    QString m_password;
    QTimer m_tick;
    bool m_opened = false;
    bool m_closing = false;
};

int runProgram(int argc, char *argv[])
{
    EmbeddedBrowser::prepareProcess();
    QCoreApplication::setApplicationName(QStringLiteral("Korvan Shop 6"));
    KShopApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(2);
    ProgramPaths::setProgramFolder(folder);
    ProgramPaths::setSettingsFolder(folder);
    Registry::setFileName(folder + QStringLiteral("registry.ini"));
    PageProbe probe(args.value(3));
    return RunProgram(app, 0);
}

} // namespace

void TestOutsidePage::programEndsQuietlyAfterPages()
{
    // The whole program in a process of its own, as it runs and ends: the engine has nothing to warn of.
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    const QString shop = f.shopFolder(QStringLiteral("Pages"));
    f.writeFile(QStringLiteral("ShopList.ini"), ("Pages=" + shop + "\r\n").toUtf8());
    f.writeFile(QStringLiteral("KShop.ini"), ("[DBShop]\r\nCurrentDBShop=" + shop + "\r\n").toUtf8());
    f.writeFile(
        QStringLiteral("Pages/Shop.ini"),
        ("[Connect]\r\nURL=" + server.baseUrl() + "\r\nLogin=" + ShopServer::cyrillicLogin() + "\r\n").toUtf8());
    ProgramProcess p;
    p.readErrors();
    QVERIFY(p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--program"), f.folder(), ShopServer::cyrillicPassword()}));
    QVERIFY2(p.waitForLine(QStringLiteral("ready"), 60000), qPrintable(p.output()));
    QVERIFY2(p.waitForEnd(30000), qPrintable(QStringLiteral("still running: ") + p.output()));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(!p.output().contains(QStringLiteral("Release of profile requested")), qPrintable(p.output()));
    QVERIFY2(!p.output().contains(QStringLiteral("still not deleted")), qPrintable(p.output()));
}

int main(int argc, char *argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "--program") == 0)
        return runProgram(argc, argv);
    EmbeddedBrowser::prepareProcess();
    QApplication app(argc, argv);
    TestOutsidePage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outsidepage.moc"
