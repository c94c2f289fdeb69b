/*
 * Drives the client manager window through fetches, edits, saves and deletions, and compares the
 * server's tables, the program's local database and what the window shows. Apart from the check
 * that only sends commands to the server, a scenario starts a ShopServer, logs the program in with
 * startProgram, opens the window with openWindow and loads clients by giving fetch the condition
 * lines. The helpers work on globals, above all FClientManager, DMMain and the shared smart
 * filter, so those that touch the window need it open. Answers to boxes and dialogs are queued in
 * ModalLayer before the step that raises them, and the keys shown are read afterwards.
 */
#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/filters/SmartFilterLines.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "exchange/RequestEngine.h"
#include "exchange/TFLogView.h"
#include "orders/clients/TFClientManager.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbScripter.h"
#include "platform/db/FbSqlLogger.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/MainServices.h"
#include "shell/ReportRun.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/windows/ServicePanel.h"
#include "platform/report/ReportPreview.h"

#include <QAction>
#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

// The client manager in the program against the stand-in server's fifty demo clients: fetches by profile
// and by the limit, edits and the save, missing values, new and deleted clients, what a new show keeps, the
// dependent value lists, passwords kept out of the logs, and a client another user deleted meanwhile.
class TestClientManager : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, including one that stopped at a failed check.
    // The function's local server and fixture are already destroyed by then.
    void cleanup()
    {
        delete FClientManager;
        // openWindow tests this pointer to learn whether the action produced a window, so an old
        // address left here would pass that test.
        FClientManager = nullptr;
        // Answers and shown keys live outside the test object. An answer left in the queue would
        // be taken by the first box of the next test, and old keys would spoil its comparisons
        // with the whole list.
        ModalLayer::clearAnswers();
        ModalLayer::clearShown();
    }
    // Qt Test runs the slots in the order they are declared, but each one builds its own server,
    // so none depends on what another left behind.
    void serverRefusals();
    void fetchByProfileAndLimit();
    void editAndSave();
    void missingValuesNewAndDeleted();
    void newShowKeepsChangesAndDependentLists();
    void saveOfAClientDeletedElsewhere();
    void reportServicePageAndSettings();
};

namespace {

// Gives one string per record with the columns joined by '|', for example "102|changed" for an id
// and a login. It reads through the program's own database and transaction, so it sees what that
// transaction sees. A failed query gives one marker row, which keeps it apart from an empty
// result.
QStringList localRows(const QString &sql)
{
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(sql);
    if (!q.exec())
        return {QStringLiteral("<query failed>")};
    QStringList rows;
    // The end is tested before the first read, so a query without records gives an empty list.
    for (; !q.eof(); q.next()) {
        QStringList cells;
        // NULL is written out as a word because an empty string would look the same as a missing
        // value. The check of a BASE_ID not yet filled relies on this.
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    q.close();
    return rows;
}

// The value comes back as text, so counts are compared with strings such as "0" or converted by
// the caller.
QString local(const QString &sql)
{
    return DMMain->SingleValue(sql);
}

// Finds a control by its object name. The result is null unless the type argument is the widget's
// class or one of its bases, so both have to fit the window.
template<class T> T *part(const char *name)
{
    return FClientManager->findChild<T *>(QLatin1String(name));
}

// The server must already be running. The optional ini text holds the shop settings the program
// starts with, which is how a test supplies choices stored earlier.
bool startProgram(ProgramFixture &f, ShopServer &server, const QByteArray &shopIni = {})
{
    f.withSystemTalk = false;
    return f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Clients"),
                           shopIni);
}

// True only once the window has reported its data loaded. A missing or disabled action, no window,
// or 20 seconds without the signal all give false.
bool openWindow(ProgramFixture &f)
{
    QAction *open = f.main()->action(QStringLiteral("AClientManager"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FClientManager)
        return false;
    // The spy is attached after the trigger has returned, because the window may not exist before.
    // This relies on the loaded signal coming later from the event loop; one emitted inside the
    // trigger would not be counted.
    QSignalSpy loaded(FClientManager, &TFClientManager::loaded);
    return loaded.wait(20000);
}

// The descriptor of the window's smart filter of that name (and profile field id), ticked with the value.
TFilterPack pack(const QString &name, int keyId = 0)
{
    // The name alone is not enough for profile values: the city, for instance, is "content" with
    // field id 7, so both parts have to match.
    for (const TFilterPack &p : FClientManager->clientPacks())
        if (p.Name == name && p.KeyId == keyId)
            return p;
    // An unknown filter gives a default descriptor with an empty Name, which a caller can test
    // before using it.
    return {};
}

// A fetch by lines the smart filter would send.
void fetch(const QStringList &conditions)
{
    // This replaces whatever lines an earlier profile or fetch left in the shared filter. With an
    // empty list only the mode line remains, which the window treats as no condition at all.
    TFSmartFilter::instance()->QueryLines = QStringList{QStringLiteral("mode=and")} + conditions;
    // Callers read the local tables straight afterwards without waiting, so the call has to return
    // only when the download is stored.
    FClientManager->AClientServerRequestExecute();
}

// Builds the condition for an explicit set of clients from the window's own id filter. For 101,
// 102 and 103 the descriptor carries "101,102,103", and QueryLine turns it into the line for the
// server.
QString idsLine(const QList<int> &ids)
{
    TFilterPack p = pack(QStringLiteral("id"));
    // Kind 2 goes with the list in EnumVal, while the limit test uses Kind 1 with FromVal and
    // ToVal.
    p.IntCond.Kind = 2;
    QStringList items;
    for (int id : ids)
        items << QString::number(id);
    p.IntCond.EnumVal = items.join(QLatin1Char(','));
    return SmartFilter::QueryLine(p);
}

// A failed statement comes back from the server helper as one marker row, and anything else counts
// as success. The result says that the statement ran, not that it touched a row: a DELETE matching
// nothing is still true.
bool serverExec(const ShopServer &server, const QString &sql)
{
    return server.query(sql) != QStringList{QStringLiteral("<query failed>")};
}

// Whether the password matches the server's digest of it.
bool passwordMatches(const QString &password, const QString &digest)
{
    // The digest is salted, so hashing the password again would give another string; PHP's
    // password_verify has to judge it. Both values go as separate process arguments without a
    // shell, so the '$' signs of the digest arrive intact. If php is not found, crashes or takes
    // over 20 seconds, the answer is false.
    QProcess php;
    php.start(QStringLiteral("php"), {QStringLiteral("-r"),
                                      QStringLiteral("exit(password_verify($argv[1], $argv[2]) ? 0 : 1);"),
                                      password, digest});
    return php.waitForFinished(20000) && php.exitStatus() == QProcess::NormalExit && php.exitCode() == 0;
}

// Moves the value list to the row of that field. The list holds the rows of one client, so the
// wanted client must be current and the list must have followed him first. False means he has no
// such row.
bool locateValue(int fieldId)
{
    return FClientManager->FDSClientFieldValue->locate(QStringLiteral("FIELD_ID"), {fieldId});
}

// Changes one profile value the way the value grid does: find the row, edit, set CONTENT, post,
// then wait for the window to finish. The change lands on the client the value list currently
// follows.
bool editValue(int fieldId, const QString &text)
{
    FbDataSet *values = FClientManager->FDSClientFieldValue;
    if (!locateValue(fieldId)) {
        // The caller's check would show only "false", so each failing step names itself in the
        // test output.
        qWarning("no value row of field %d", fieldId);
        return false;
    }
    if (!values->edit() || !values->setValue(QStringLiteral("CONTENT"), text)) {
        qWarning("no edit");
        return false;
    }
    QSignalSpy done(FClientManager, &TFClientManager::done);
    if (!values->post()) {
        qWarning("no post");
        return false;
    }
    // Only a signal that arrives during the wait counts. The done for an edited value therefore
    // has to come from the event loop after post has returned, and within five seconds.
    return done.wait(5000);
}

// A report over the chosen clients, as a shop would keep one: the last of the report tree, in a folder of its
// own, which the managers may run.
bool addClientReport(const ShopServer &server)
{
    // The dataset starts from SELECT_ITEMS, the local table holding the ids of the selected
    // clients, so the report covers just those. The last name is field 2 and is joined with LEFT
    // JOIN, so a client without that value still gets a line. The Data band repeats for each
    // record, and the Summary band counts the clients and adds up their order sums.
    const QByteArray templ =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<report format=\"kshop-report\" version=\"1\">\n"
    " <variable name=\"client_id\">0</variable>\n"
    " <dataset name=\"Clients\">SELECT C.ID, C.LOGIN, C.DISCOUNT, C.ORDER_SUM, V.CONTENT AS LAST_NAME\n"
    "FROM SELECT_ITEMS I\n"
    "JOIN CLIENT C ON C.ID = I.ID\n"
    "LEFT JOIN CLIENT_FIELD_VALUE V ON V.CLIENT_ID = C.ID AND V.FIELD_ID = 2\n"
    "ORDER BY C.ID</dataset>\n"
    " <band kind=\"PageHeader\" name=\"Head\" height=\"16\">\n"
    "  <text name=\"Title\" left=\"0\" top=\"0\" width=\"130\" height=\"8\" size=\"14\" bold=\"1\">Список клиентов</text>\n"
    "  <text name=\"Made\" left=\"130\" top=\"0\" width=\"60\" height=\"8\" align=\"right\" format=\"date\" mask=\"dd.mm.yyyy hh:nn\">[NOW]</text>\n"
    "  <text name=\"HId\" left=\"0\" top=\"10\" width=\"20\" height=\"5\" size=\"8\" bold=\"1\" frame=\"bottom\">Код</text>\n"
    "  <text name=\"HName\" left=\"20\" top=\"10\" width=\"60\" height=\"5\" size=\"8\" bold=\"1\" frame=\"bottom\">Фамилия</text>\n"
    "  <text name=\"HLogin\" left=\"80\" top=\"10\" width=\"50\" height=\"5\" size=\"8\" bold=\"1\" frame=\"bottom\">Логин</text>\n"
    "  <text name=\"HDiscount\" left=\"130\" top=\"10\" width=\"25\" height=\"5\" size=\"8\" bold=\"1\" align=\"right\" frame=\"bottom\">Скидка</text>\n"
    "  <text name=\"HSum\" left=\"155\" top=\"10\" width=\"35\" height=\"5\" size=\"8\" bold=\"1\" align=\"right\" frame=\"bottom\">Сумма заказов</text>\n"
    " </band>\n"
    " <band kind=\"Data\" name=\"Line\" dataset=\"Clients\" height=\"5\">\n"
    "  <text name=\"Id\" left=\"0\" top=\"0\" width=\"20\" height=\"5\" size=\"9\">[Clients.ID]</text>\n"
    "  <text name=\"Name\" left=\"20\" top=\"0\" width=\"60\" height=\"5\" size=\"9\">[Clients.LAST_NAME]</text>\n"
    "  <text name=\"Login\" left=\"80\" top=\"0\" width=\"50\" height=\"5\" size=\"9\">[Clients.LOGIN]</text>\n"
    "  <text name=\"Discount\" left=\"130\" top=\"0\" width=\"25\" height=\"5\" size=\"9\" align=\"right\" format=\"number\" mask=\"#,##0.00\">[Clients.DISCOUNT]</text>\n"
    "  <text name=\"Sum\" left=\"155\" top=\"0\" width=\"35\" height=\"5\" size=\"9\" align=\"right\" format=\"number\" mask=\"#,##0.00\">[Clients.ORDER_SUM]</text>\n"
    " </band>\n"
    " <band kind=\"Summary\" name=\"Total\" height=\"10\">\n"
    "  <text name=\"Count\" left=\"0\" top=\"2\" width=\"90\" height=\"6\" bold=\"1\">Клиентов: [COUNT(Clients.ID)]</text>\n"
    "  <text name=\"AllSum\" left=\"90\" top=\"2\" width=\"100\" height=\"6\" bold=\"1\" align=\"right\" format=\"number\" mask=\"#,##0.00\">Всего: [SUM(Clients.ORDER_SUM)]</text>\n"
    " </band>\n"
    "</report>\n";
    QStringList lines;
    const QByteArray base64 = templ.toBase64();
    // Cuts the Base64 text into lines of 76 characters, the last one shorter: 200 characters
    // become 76, 76 and 48. The Base64 alphabet has no quote, so the text can stand inside the SQL
    // literal below without escaping.
    for (int at = 0; at < base64.size(); at += 76)
        lines << QString::fromLatin1(base64.mid(at, 76));
    const QString stored = lines.join(QStringLiteral("\r\n"));
    // Row 4 is the folder and has no report file. Row 5 is the report itself, tied to the folder
    // by tindex 4 and one level deeper. Id 5 is also what the stored Report setting of the last
    // test refers to.
    return serverExec(server, QStringLiteral("INSERT INTO report (id, name, tindex, tlevel, absindex, folder, report_file) "
                                             "VALUES (4, 'Клиенты', 0, 0, 4, 1, NULL), "
                                             "(5, 'Список клиентов', 4, 1, 5, 0, '%1')").arg(stored));
}

// The clients' service page of the demo site, with login, for the administrators' group.
bool addServicePage(const ShopServer &server)
{
    // The right names page 30, so the page is inserted first, and the right only if that
    // succeeded.
    return serverExec(server, QStringLiteral("INSERT INTO inside (id, skey, place, name, url, auth, pos) VALUES "
                                             "(30, 'CLIENT', 2, 'Клиент на сайте', '{SHOP}/outside/page.php?view=client', 1, 1)")) &&
           serverExec(server, QStringLiteral("INSERT INTO inside_right (id, inside_id, group_id, user_id) "
                                             "VALUES (300, 30, 1, NULL)"));
}

} // namespace

// The server's own checks, as another client sends the commands: lines the client search cannot read, a
// reader's deletion, a deletion without ids.
void TestClientManager::serverRefusals()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // Both sessions talk to the server directly, without the program or its window, so the
    // refusals seen here come from the server and not from a disabled action.
    OtherClient admin(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    OtherClient reader(server, QStringLiteral("reader"), QStringLiteral("reader"));
    const QString script = QStringLiteral("sc_client_manager.php");
    QString answer;
    // send returns an empty string on success and the error key otherwise; the server's answer
    // comes back through the last argument.
    QCOMPARE(admin.send(script, QStringLiteral("PREPARE_EXTEND_CLIENT"), QString(),
                        {QStringLiteral("mode=and"), QStringLiteral("?client:login:exact=client101")}, &answer),
             QString());
    // The answer is the number of matches, and one client has the login client101.
    QCOMPARE(answer, QStringLiteral("1"));
    // The password digest is no search column, nor is another table.
    for (const QString &line : {QStringLiteral("?client:pass:like=%24"), QStringLiteral("?user_shop:login:like=a"),
                                QStringLiteral("?client_field_value:content:like:0=a")})
        QCOMPARE(admin.send(script, QStringLiteral("PREPARE_EXTEND_CLIENT"), QString(), {QStringLiteral("mode=and"), line}),
                 QStringLiteral("PHPError"));
    // The line has the same form as the deletion the manager is allowed in a later test, so the
    // refusal is about the reader's rights and not about the data.
    QCOMPARE(reader.send(script, QStringLiteral("CLIENT_DELETE"), QString(), {QStringLiteral("0=101")}),
             QStringLiteral("AccessDenied"));
    QCOMPARE(reader.send(script, QStringLiteral("CLIENT_CREATE"), QString()), QStringLiteral("AccessDenied"));
    // This user may delete, so here it is the content of the line that is refused.
    QCOMPARE(admin.send(script, QStringLiteral("CLIENT_DELETE"), QString(), {QStringLiteral("0=101;1")}),
             QStringLiteral("PHPError"));
    // The demo data has 50 clients. The same number afterwards shows that neither the refused
    // deletions nor the refused creation left a trace.
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM client")).value(0), QStringLiteral("50"));
}

// First fetches through a profile file written by hand, then checks the limit on both sides, with
// exactly 100 and with 101 matches.
void TestClientManager::fetchByProfileAndLimit()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));

    // A stored profile with one ticked condition: the city of Kazan.
    QDomDocument doc;
    // A Profiles root holds one Profile element per profile, with its name and mode as attributes
    // and its conditions as children.
    QDomElement root = doc.appendChild(doc.createElement(QStringLiteral("Profiles"))).toElement();
    QDomElement profile = root.appendChild(doc.createElement(QStringLiteral("Profile"))).toElement();
    profile.setAttribute(QStringLiteral("name"), QStringLiteral("Казань"));
    profile.setAttribute(QStringLiteral("Mode"), QStringLiteral("and"));
    TFilterPack city = pack(QStringLiteral("content"), 7);
    // An empty name would mean the window has no such filter, and the profile would be written
    // with a blank condition.
    QVERIFY(!city.Name.isEmpty());
    city.StrCond.StrVal = QStringLiteral("Казань");
    // Exact matching makes the result comparable with the plain "content = ..." of the SQL further
    // down.
    city.StrCond.Exact = true;
    profile.appendChild(SmartFilter::FilterElement(doc, city, true));
    // The last argument is the tick. This condition is stored unticked, so it must not reach the
    // server.
    profile.appendChild(SmartFilter::FilterElement(doc, pack(QStringLiteral("login")), false));
    QFile file(TFSmartFilter::ProfilePath(QLatin1String(TFClientManager::ProfileFile)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(doc.toByteArray());
    // Closing writes the buffered text out before the window opens the file for itself.
    file.close();

    // The window was opened before the file was written, so its profile list has to be read again.
    FClientManager->AClientProfileInitExecute();
    auto *profiles = part<QComboBox>("DBCBProfile");
    // Two entries: index 0 is the state without a chosen profile, in which refreshing is disabled,
    // and index 1 is the stored one.
    QCOMPARE(profiles->count(), 2);
    QVERIFY(!FClientManager->action(QStringLiteral("AClientRefresh"))->isEnabled());
    profiles->setCurrentIndex(1);
    QVERIFY(FClientManager->action(QStringLiteral("AClientRefresh"))->isEnabled());
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex. The test
    // emits it itself, and that is what fills the query lines and fetches the clients.
    emit profiles->activated(1);
    // One line for the mode and one for the ticked city; a third would mean that the unticked
    // login had been sent.
    QCOMPARE(TFSmartFilter::instance()->QueryLines.size(), 2);
    // The expected ids are asked of the server, so the test does not depend on how many demo
    // clients live there. The check for an empty list keeps two empty results from passing as
    // equal.
    const QStringList kazan = server.query(QStringLiteral(
        "SELECT client_id FROM client_field_value WHERE field_id = 7 AND content = 'Казань' ORDER BY client_id"));
    QVERIFY(!kazan.isEmpty());
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM CLIENT ORDER BY ID")), kazan);
    // Value rows are numbered from 1, the server's ids kept beside, and new rows go above them all.
    QCOMPARE(local(QStringLiteral("SELECT MIN(ID) FROM CLIENT_FIELD_VALUE")), QStringLiteral("1"));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT_FIELD_VALUE WHERE BASE_ID IS NULL")), QStringLiteral("0"));
    // An increment of 0 reads the generator without moving it. If the highest row has id 400, the
    // generator must stand at 400 or more, or the next new row would collide with a fetched one.
    QVERIFY(DMMain->GenId(QStringLiteral("GEN_CLIENT_FIELD_VALUE_ID"), 0) >=
            local(QStringLiteral("SELECT MAX(ID) FROM CLIENT_FIELD_VALUE")).toLongLong());

    // No condition: nothing asked of the server.
    ModalLayer::pushBoxAnswer(1);
    fetch({});
    QCOMPARE(ModalLayer::shownKeys().value(0), QStringLiteral("NoData"));

    // A hundred matches come without a question, a hundred and one only after it.
    QVERIFY(serverExec(server, QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 151 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
        "INSERT INTO client (id, login, discount, order_sum) SELECT i, 'bulk' || i, 0, 0 FROM n")));
    TFilterPack ids = pack(QStringLiteral("id"));
    // A range over ids from 1 to 1000000 takes in every client here and still counts as a
    // condition, so the question about missing conditions does not come up.
    ids.IntCond.Kind = 1;
    ids.IntCond.FromVal = 1;
    ids.IntCond.ToVal = 1000000;
    // The earlier NoData key is still in the list and would fail the check that no box appeared.
    ModalLayer::clearShown();
    fetch({SmartFilter::QueryLine(ids)});
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    // The 50 demo clients and the 50 added ones, ids 151 to 200, make exactly 100, the largest
    // number that comes unasked.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT")), QStringLiteral("100"));
    QVERIFY(serverExec(server, QStringLiteral("INSERT INTO client (id, login) VALUES (201, 'bulk201')")));
    // 7 declines the question. The local table then keeps the 100 clients of the fetch before.
    ModalLayer::pushBoxAnswer(7);
    fetch({SmartFilter::QueryLine(ids)});
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("TooMany")});
    QVERIFY(ModalLayer::shownBoxes().value(0).text.contains(QStringLiteral("101")));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT")), QStringLiteral("100"));
    // The same fetch with answer 6, which accepts, replaces them with all 101.
    ModalLayer::pushBoxAnswer(6);
    fetch({SmartFilter::QueryLine(ids)});
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT")), QStringLiteral("101"));
}

// Changes three clients in three different ways, saves them together, and then checks the server's
// rows, the cleared marks and where the password can be found.
void TestClientManager::editAndSave()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // Client 103 has no address row on the server.
    QVERIFY(serverExec(server, QStringLiteral("DELETE FROM client_field_value WHERE client_id = 103 AND field_id = 8")));
    // Taken before the program starts, so the comparison after the save shows whether the digest
    // was rewritten.
    const QString oldDigest102 = server.query(QStringLiteral("SELECT pass FROM client WHERE id = 102")).value(0);
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    fetch({idsLine({101, 102, 103})});
    FbDataSet *clients = FClientManager->FDSClient;
    QCOMPARE(clients->recordCount(), 3);
    // The digests stay on the server: the download brings one marker for every kept password.
    const QString kept = local(QStringLiteral("SELECT PASS FROM CLIENT WHERE ID = 102"));
    // Bcrypt digests begin with "$2", so the last condition rules out that any such digest was
    // downloaded, not just that of client 102.
    QVERIFY(!kept.isEmpty() && kept != oldDigest102 && !kept.startsWith(QStringLiteral("$2")));
    QCOMPARE(localRows(QStringLiteral("SELECT DISTINCT PASS FROM CLIENT")), QStringList{kept});

    // Client 101: group, login, discount and a new password.
    const QString password = QStringLiteral("Секрет-42");
    QVERIFY(clients->locate(QStringLiteral("ID"), {101}));
    QVERIFY(clients->edit());
    clients->setValue(QStringLiteral("GROUP_ID"), 2);
    clients->setValue(QStringLiteral("LOGIN"), QStringLiteral("petrov"));
    clients->setValue(QStringLiteral("DISCOUNT"), 7.5);
    // Only client 101 gets a new password. Client 102 is saved with the marker still in PASS, so
    // one save covers both the changed and the kept password.
    clients->setValue(QStringLiteral("PASS"), password);
    QVERIFY(clients->post());
    // The test never sets this mark: posting the row does. The save goes by it.
    QCOMPARE(clients->value(QStringLiteral("WAS_UPDATE")).toInt(), 1);
    // Only GROUP_ID was set, so the name shows that the posted row was read again with its group.
    QCOMPARE(clients->value(QStringLiteral("GROUP_NAME")).toString(), QStringLiteral("Постоянные покупатели"));
    // The grid shows a mask for it, and copies the mask.
    DBGridColumn *pass = FClientManager->clientColumn(QStringLiteral("PASS"));
    QCOMPARE(pass->displayText(clients->value(QStringLiteral("PASS"))), DBGridColumn::secretMask());

    // Client 102: only a profile value, in the value grid; the client counts as changed with it.
    QVERIFY(clients->locate(QStringLiteral("ID"), {102}));
    // Moving to another client does not bring the value list along at once. Without this call the
    // edit could land on a row of client 101.
    FClientManager->FDSClientFieldValue->followMaster();
    QVERIFY(editValue(7, QStringLiteral("Казань")));
    QCOMPARE(local(QStringLiteral("SELECT WAS_UPDATE FROM CLIENT WHERE ID = 102")), QStringLiteral("1"));

    // Client 103: an address typed in the client list where he has no row of the field.
    auto *fields = part<DBLookupComboBox>("DBLBClientFieldList");
    // The list is searched by field id, 8 being the address, and not by position.
    fields->setCurrentIndex(fields->indexOfKey(8));
    emit fields->activated(fields->currentIndex());
    QVERIFY(FClientManager->clientColumn(QStringLiteral("F_CONTENT"))->isVisible());
    QVERIFY(clients->locate(QStringLiteral("ID"), {103}));
    // A null id confirms that he has no row for the field, so the edit below has to create one
    // instead of changing one.
    QVERIFY(clients->value(QStringLiteral("F_ID")).isNull());
    DBGrid *grid = FClientManager->grid(QStringLiteral("DBClient"));
    const int column = FClientManager->clientColumn(QStringLiteral("F_CONTENT"))->index();
    QAbstractItemModel *model = grid->view()->model();
    // Written through the view's model, as a cell editor does it, so the window's own handling of
    // the column takes part.
    QVERIFY(model->setData(model->index(clients->currentRow(), column), QStringLiteral("ул. Новая, 5"), Qt::EditRole));
    // setData leaves the row in editing; posting it is what stores the new value row and marks the
    // client.
    QVERIFY(clients->postPending());
    // BASE_ID is the server's number of the value row, so it stays NULL until a save has sent the
    // row.
    QCOMPARE(localRows(QStringLiteral("SELECT CONTENT, BASE_ID, C.WAS_UPDATE FROM CLIENT_FIELD_VALUE V "
                                      "JOIN CLIENT C ON C.ID = V.CLIENT_ID WHERE V.CLIENT_ID = 103 AND V.FIELD_ID = 8")),
             QStringList{QStringLiteral("ул. Новая, 5|NULL|1")});

    QSignalSpy done(FClientManager, &TFClientManager::done);
    part<QPushButton>("BSave")->click();
    // The spy exists before the click, and done may already be emitted during it. The count is
    // therefore tested first; a wait alone would miss that signal and run into its time limit.
    QVERIFY(done.count() > 0 || done.wait(20000));
    QCOMPARE(server.query(QStringLiteral("SELECT group_id, login, discount FROM client WHERE id = 101")),
             QStringList{QStringLiteral("2|petrov|7.5")});
    QCOMPARE(server.query(QStringLiteral("SELECT content FROM client_field_value WHERE client_id = 102 AND field_id = 7")),
             QStringList{QStringLiteral("Казань")});
    const QStringList added =
        server.query(QStringLiteral("SELECT id, content FROM client_field_value WHERE client_id = 103 AND field_id = 8"));
    QCOMPARE(added.size(), 1);
    // The row reads like "900|ул. Новая, 5": the part from section 1 on is the text, and section 0
    // is the server's id.
    QCOMPARE(added[0].section(QLatin1Char('|'), 1), QStringLiteral("ул. Новая, 5"));
    // The save has written the server's new id back into the local row, which no longer counts as
    // new.
    QCOMPARE(local(QStringLiteral("SELECT BASE_ID FROM CLIENT_FIELD_VALUE WHERE CLIENT_ID = 103 AND FIELD_ID = 8")),
             added[0].section(QLatin1Char('|'), 0, 0));
    // Every mark is cleared.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE WAS_UPDATE > 0")), QStringLiteral("0"));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT_FIELD_VALUE WHERE WAS_UPDATE > 0 OR BASE_ID IS NULL")),
             QStringLiteral("0"));

    // The server keeps only a digest of the new password; the digest sent back unchanged stays as it was.
    const QString digest = server.query(QStringLiteral("SELECT pass FROM client WHERE id = 101")).value(0);
    QVERIFY(digest != password);
    QVERIFY(passwordMatches(password, digest));
    // Client 102 was part of the save because of his city. The old digest shows that the marker
    // was not taken for a new password and hashed.
    QCOMPARE(server.query(QStringLiteral("SELECT pass FROM client WHERE id = 102")).value(0), oldDigest102);
    // The new password does not stay in the local database either.
    QCOMPARE(localRows(QStringLiteral("SELECT DISTINCT PASS FROM CLIENT")), QStringList{kept});
    // Neither the request log nor the local database's log holds the password.
    QVERIFY(!FLogView->engine()->log().text().contains(password));
    QVERIFY(!FLogView->engine()->log().text().contains(oldDigest102));
    // The logger may still hold lines in memory; they have to be in the file before it is read.
    DMMain->FIBSQLLogger->flush();
    QFile log(DMMain->FIBSQLLogger->fileName());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    // Shows that the log does record these updates. Without it an empty log would pass the checks
    // for the absent password.
    QVERIFY(logText.contains(QStringLiteral("UPDATE CLIENT SET")));
    QVERIFY(!logText.contains(password));
    QVERIFY(!logText.contains(oldDigest102));

    // Nothing left to send.
    ModalLayer::pushBoxAnswer(1);
    part<QPushButton>("BSave")->click();
    // No box came up earlier in this test, so the first key belongs to this second save.
    QCOMPARE(ModalLayer::shownKeys().value(0), QStringLiteral("EmptyUpdate"));
}

// Follows one set of clients through several steps: filling in missing values, creating, deleting,
// declining, saving, and at last a creation the local database rejects. Each step builds on the
// state the one before left.
void TestClientManager::missingValuesNewAndDeleted()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY(serverExec(server, QStringLiteral("DELETE FROM client_field_value WHERE client_id IN (101, 102, 103) "
                                              "AND field_id IN (4, 8)")));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    fetch({idsLine({101, 102, 103, 104})});
    // The number of profile fields, which is the number of value rows a complete client has.
    const QString fields = local(QStringLiteral("SELECT COUNT(*) FROM CUT_CLIENT_FIELD"));
    DBGrid *grid = FClientManager->grid(QStringLiteral("DBClient"));
    FbDataSet *clients = FClientManager->FDSClient;

    // The missing values of three selected clients, in one go; the fourth is left alone.
    grid->clearSelectedRows();
    for (int id : {101, 102, 103}) {
        // A row is selected by its bookmark, which is taken from the current record, so the client
        // has to be located first.
        QVERIFY(clients->locate(QStringLiteral("ID"), {id}));
        grid->setSelected(clients->bookmark(), true);
    }
    FClientManager->AClientFieldUpdateExecute();
    // The exact count per client shows both that nothing is missing and that fields already
    // present were not added twice.
    QCOMPARE(localRows(QStringLiteral("SELECT CLIENT_ID, COUNT(*) FROM CLIENT_FIELD_VALUE GROUP BY CLIENT_ID "
                                      "ORDER BY CLIENT_ID")),
             (QStringList{QStringLiteral("101|") + fields, QStringLiteral("102|") + fields,
                          QStringLiteral("103|") + fields, QStringLiteral("104|") + fields}));
    // Client 104 had all his values, got no new row and so carries no mark.
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM CLIENT WHERE WAS_UPDATE = 1 ORDER BY ID")),
             (QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")}));
    // The new rows took ids above the fetched ones.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM CLIENT_FIELD_VALUE")),
             local(QStringLiteral("SELECT COUNT(*) FROM CLIENT_FIELD_VALUE")));

    // A new client: made on the server, here with a row per field, changed and the only one selected.
    QSignalSpy done(FClientManager, &TFClientManager::done);
    FClientManager->AClientNewExecute();
    const QString newId = server.query(QStringLiteral("SELECT MAX(id) FROM client")).value(0);
    // The demo ids run up to 150, so the server's next one is 151.
    QCOMPARE(newId, QStringLiteral("151"));
    QCOMPARE(clients->value(QStringLiteral("ID")).toString(), newId);
    // The three clients selected before are no longer selected, so a following command would
    // concern only the new one.
    QCOMPARE(grid->selectedCount(), 1);
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT_FIELD_VALUE WHERE CLIENT_ID = ") + newId), fields);
    // Marked without any edit, so the next save sends his value rows.
    QCOMPARE(local(QStringLiteral("SELECT WAS_UPDATE FROM CLIENT WHERE ID = ") + newId), QStringLiteral("1"));

    // Three deleted at once, with their values, here and there.
    grid->clearSelectedRows();
    // A mixed choice: 101 and 102 have unsaved changes, 104 has none, and all three must go alike.
    for (int id : {101, 102, 104}) {
        QVERIFY(clients->locate(QStringLiteral("ID"), {id}));
        grid->setSelected(clients->bookmark(), true);
    }
    ModalLayer::pushBoxAnswer(6);
    FClientManager->AClientDeleteExecute();
    QCOMPARE(ModalLayer::shownKeys().last(), QStringLiteral("SureClientDelete"));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM client WHERE id IN (101, 102, 104)")).value(0),
             QStringLiteral("0"));
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM client_field_value WHERE client_id IN (101, 102, 104)"))
                 .value(0),
             QStringLiteral("0"));
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM CLIENT ORDER BY ID")),
             (QStringList{QStringLiteral("103"), newId}));

    // Declined: nothing goes.
    QVERIFY(clients->locate(QStringLiteral("ID"), {103}));
    // Nothing is selected now and only the current row points to client 103; answer 7 declines.
    grid->clearSelectedRows();
    ModalLayer::pushBoxAnswer(7);
    FClientManager->AClientDeleteExecute();
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM client WHERE id = 103")).value(0), QStringLiteral("1"));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT")), QStringLiteral("2"));

    // The deleted clients' values went with them, so the rest saves: the missing values of 103 and the new
    // client's rows reach the server.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT_FIELD_VALUE WHERE CLIENT_ID IN (101, 102, 104)")),
             QStringLiteral("0"));
    QSignalSpy saved(FClientManager, &TFClientManager::done);
    part<QPushButton>("BSave")->click();
    QVERIFY(saved.count() > 0 || saved.wait(20000));
    // The failure message is the text of the last box. With no box at all the index is -1, for
    // which value gives a default entry instead of failing.
    QVERIFY2(!ModalLayer::shownKeys().contains(QStringLiteral("PHPError")),
             qPrintable(ModalLayer::shownBoxes().value(ModalLayer::shownBoxes().size() - 1).text));
    for (const QString &id : {QStringLiteral("103"), newId})
        QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM client_field_value WHERE client_id = ") + id).value(0),
                 fields);
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE WAS_UPDATE > 0")), QStringLiteral("0"));

    // A new client the local copy refuses is on the server all the same: the user is told which.
    DMMain->FIBScripter->setScript(
        QStringLiteral("CREATE EXCEPTION E_REFUSED 'refused';"
                       "SET TERM ^ ;"
                       "CREATE TRIGGER CLIENT_REFUSE FOR CLIENT BEFORE INSERT AS BEGIN EXCEPTION E_REFUSED; END^"
                       "SET TERM ; ^"));
    // The trigger makes every insert into the local CLIENT table fail while the server still
    // accepts new clients. SET TERM changes the end mark of a statement, so the semicolon inside
    // the trigger body does not cut it short.
    QVERIFY(DMMain->FIBScripter->run());
    ModalLayer::clearShown();
    // Two things come up in turn: the dialog about the failed insert, left here through its
    // BIgnore button, and then the box naming the client. Dialogs and boxes are answered through
    // separate calls.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->findChild<QPushButton *>(QStringLiteral("BIgnore"))->click();
        return d->result();
    });
    ModalLayer::pushBoxAnswer(1);
    FClientManager->AClientNewExecute();
    const QString refused = server.query(QStringLiteral("SELECT MAX(id) FROM client")).value(0);
    // One above the client made before: the server creates the client first, and only then is he
    // inserted locally.
    QCOMPARE(refused, QStringLiteral("152"));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("NewClientNotListed")});
    QVERIFY(ModalLayer::shownBoxes().value(0).text.contains(refused));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE ID = ") + refused), QStringLiteral("0"));
}

// Changes one of four fetched clients, closes and reopens the window, and then uses the client
// that remains for the lists of countries and cities.
void TestClientManager::newShowKeepsChangesAndDependentLists()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    fetch({idsLine({101, 102, 103, 104})});
    FbDataSet *clients = FClientManager->FDSClient;
    QVERIFY(clients->locate(QStringLiteral("ID"), {102}));
    QVERIFY(clients->edit());
    clients->setValue(QStringLiteral("LOGIN"), QStringLiteral("changed"));
    QVERIFY(clients->post());

    // The next show drops what is unchanged, values included.
    FClientManager->close();
    QVERIFY(openWindow(f));
    // Four clients were fetched and only 102 was edited, so 101, 103 and 104 are gone after
    // reopening.
    QCOMPARE(localRows(QStringLiteral("SELECT ID, LOGIN FROM CLIENT")), QStringList{QStringLiteral("102|changed")});
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT_FIELD_VALUE WHERE CLIENT_ID <> 102")), QStringLiteral("0"));
    QVERIFY(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT_FIELD_VALUE WHERE CLIENT_ID = 102")).toInt() > 0);

    // A fetch would replace it: the user is asked first, and No keeps it.
    ModalLayer::pushBoxAnswer(7);
    // This is the command in front of the fetch, the one that asks about unsaved changes. The
    // fetch helper starts at the server request behind it.
    FClientManager->AClientRequestExecute();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("UpdateLose")});
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CLIENT")), QStringLiteral("1"));

    // The city offers the cities of the chosen country, in the value grid and in the client list.
    const QString country = server.query(QStringLiteral("SELECT id FROM client_field WHERE skey = 'COUNTRY'")).value(0);
    QVERIFY(clients->locate(QStringLiteral("ID"), {102}));
    FClientManager->FDSClientFieldValue->followMaster();
    DBGridColumn *content = FClientManager->valueColumn(QStringLiteral("CONTENT"));
    // The lists are compared as a whole, so the order of the cities counts as well as their names.
    const QStringList belarus{QStringLiteral("Минск"), QStringLiteral("Гомель"), QStringLiteral("Брест")};
    const QStringList russia{QStringLiteral("Москва"), QStringLiteral("Санкт-Петербург"), QStringLiteral("Казань"),
                             QStringLiteral("Екатеринбург")};
    QVERIFY(editValue(country.toInt(), QStringLiteral("Беларусь")));
    // The list in the column belongs to the current value row. After the country has been edited
    // the city's row must be made current again, or the column would still offer what belongs to
    // the country.
    QVERIFY(locateValue(7));
    QCOMPARE(content->pickList(), belarus);
    // Changed a second time to show that the list is worked out anew and not kept from the first
    // choice.
    QVERIFY(editValue(country.toInt(), QStringLiteral("Россия")));
    QVERIFY(locateValue(7));
    QCOMPARE(content->pickList(), russia);
    // The country itself has no parent: its whole list.
    QVERIFY(locateValue(country.toInt()));
    QCOMPARE(content->pickList(), (QStringList{QStringLiteral("Россия"), QStringLiteral("Беларусь")}));
    auto *fields = part<DBLookupComboBox>("DBLBClientFieldList");
    fields->setCurrentIndex(fields->indexOfKey(7));
    emit fields->activated(fields->currentIndex());
    QVERIFY(clients->locate(QStringLiteral("ID"), {102}));
    // The same list for the column in the client grid, which takes the country of the client in
    // the current row.
    QCOMPARE(FClientManager->clientColumn(QStringLiteral("F_CONTENT"))->pickList(), russia);
    // Without a chosen field the value column hides and its edits change nothing.
    fields->setCurrentIndex(0);
    // Entry 0 means that no field is chosen.
    emit fields->activated(0);
    QVERIFY(!FClientManager->clientColumn(QStringLiteral("F_CONTENT"))->isVisible());
}

// One save carries a client the server still has and one it has lost, so the test shows that the
// two are accepted or refused together.
void TestClientManager::saveOfAClientDeletedElsewhere()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(startProgram(f, server));
    QVERIFY(openWindow(f));
    fetch({idsLine({101, 105})});
    FbDataSet *clients = FClientManager->FDSClient;
    for (int id : {101, 105}) {
        QVERIFY(clients->locate(QStringLiteral("ID"), {id}));
        QVERIFY(clients->edit());
        clients->setValue(QStringLiteral("LOGIN"), QStringLiteral("edited") + QString::number(id));
        QVERIFY(clients->post());
    }
    // Meanwhile the manager deletes client 105.
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    // Sent from another user's session, so the program learns nothing of it and its local copy
    // still lists client 105 as changed.
    QCOMPARE(manager.send(QStringLiteral("sc_client_manager.php"), QStringLiteral("CLIENT_DELETE"), QString(),
                          {QStringLiteral("0=105")}),
             QString());

    ModalLayer::pushBoxAnswer(1);
    QSignalSpy done(FClientManager, &TFClientManager::done);
    part<QPushButton>("BSave")->click();
    // done is emitted after a refused save too, so it tells that the save has ended and not that
    // it succeeded.
    QVERIFY(done.count() > 0 || done.wait(20000));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("PHPError")});
    QVERIFY2(ModalLayer::shownBoxes().value(0).text.contains(QStringLiteral("Client 105 is no longer on the server")),
             qPrintable(ModalLayer::shownBoxes().value(0).text));
    // Nothing of the step was written, and both keep their marks for a later save.
    QCOMPARE(server.query(QStringLiteral("SELECT login FROM client WHERE id = 101")), QStringList{QStringLiteral("client101")});
    // The marks decide what a later save sends. Clearing that of client 101 would lose his edit,
    // since the server did not store it.
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM CLIENT WHERE WAS_UPDATE = 1 ORDER BY ID")),
             (QStringList{QStringLiteral("101"), QStringLiteral("105")}));
}

// The report over the chosen clients, the service page's fields, and the choices a close keeps.
void TestClientManager::reportServicePageAndSettings()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // The report and the page are put on the server before the program starts, so it finds them
    // when it reads its lists.
    QVERIFY(addClientReport(server));
    QVERIFY(addServicePage(server));
    ProgramFixture f;
    // Settings as if kept from an earlier run: report 5, field 7, and a service page that is no
    // number.
    QVERIFY(startProgram(f, server, "[ClientManager]\r\nReport=5\r\nClientFieldList=7\r\nService=x\r\n"));
    QVERIFY(openWindow(f));
    auto *reports = part<DBLookupComboBox>("DBLBReport");
    // The leading spaces and dash show the report's depth in the tree, one level below its folder.
    QCOMPARE(reports->currentText(), QStringLiteral("  - Список клиентов"));
    QVERIFY(FClientManager->action(QStringLiteral("AReportStart"))->isEnabled());
    QCOMPARE(part<DBLookupComboBox>("DBLBClientFieldList")->keyValue().toInt(), 7);
    // A stored page that is no number counts as the first page.
    ServicePanel *service = FClientManager->servicePanel();
    QCOMPARE(service->pagesDataSet()->recordCount(), 1);
    const qint64 page = service->pageId();
    QVERIFY(page > 0);

    fetch({idsLine({101, 102, 103, 104})});
    FbDataSet *clients = FClientManager->FDSClient;
    DBGrid *grid = FClientManager->grid(QStringLiteral("DBClient"));
    // Selected out of order on purpose of the check below: the body has to list them as
    // 101;103;104.
    for (int id : {103, 101, 104}) {
        QVERIFY(clients->locate(QStringLiteral("ID"), {id}));
        grid->setSelected(clients->bookmark(), true);
    }
    QVERIFY(clients->locate(QStringLiteral("ID"), {101}));
    // The body also carries the id of the current value row, so the value list must follow client
    // 101 before that id is read.
    FClientManager->FDSClientFieldValue->followMaster();
    const QString valueId = FClientManager->FDSClientFieldValue->value(QStringLiteral("ID")).toString();
    // With value row 12 current, the body would be
    // "&client_id=101&client_field_value_id=12&client_set=101;103;104".
    QCOMPARE(FClientManager->serviceBody(),
             ("&client_id=101&client_field_value_id=" + valueId + "&client_set=101;103;104").toLatin1());
    grid->clearSelectedRows();
    // Without a selection the client_set part is left out altogether and not sent empty.
    QCOMPARE(FClientManager->serviceBody(), ("&client_id=101&client_field_value_id=" + valueId).toLatin1());

    for (int id : {101, 103, 104}) {
        QVERIFY(clients->locate(QStringLiteral("ID"), {id}));
        grid->setSelected(clients->bookmark(), true);
    }
    QStringList seen;
    // Runs when a dialog opens and notes the title only if it is a report preview. It writes to
    // the local list by reference, so that list has to live until the dialog has been answered.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        if (auto *preview = qobject_cast<ReportPreview *>(d))
            seen << preview->windowTitle();
        return int(QDialog::Accepted);
    });
    // Pressing Ctrl+P in the grid checks the shortcut along with the report. The title is read
    // straight afterwards, so the preview has to open and close within the key press.
    QTest::keyClick(grid->view(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(seen, QStringList{QStringLiteral("Список клиентов")});
    // Running the report has put the selected ids into the table its dataset starts from; client
    // 102 was not selected and is absent.
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM SELECT_ITEMS")),
             (QStringList{QStringLiteral("101"), QStringLiteral("103"), QStringLiteral("104")}));

    auto *fields = part<DBLookupComboBox>("DBLBClientFieldList");
    // Another field than the stored 7, so the value read after closing shows that the setting was
    // really written.
    fields->setCurrentIndex(fields->indexOfKey(2));
    emit fields->activated(fields->currentIndex());
    FClientManager->close();
    const ShopSettings &s = MainServices::instance()->settings();
    QCOMPARE(s.ReadShopIni(QStringLiteral("ClientManager"), QStringLiteral("ClientFieldList"), QString()),
             QStringLiteral("2"));
    QCOMPARE(s.ReadShopIni(QStringLiteral("ClientManager"), QStringLiteral("Report"), QString()), QStringLiteral("5"));
    // The unusable "x" has been replaced by the id of the page that was shown.
    QCOMPARE(s.ReadShopIni(QStringLiteral("ClientManager"), QStringLiteral("Service"), QString()),
             QString::number(page));
}

// Supplies main with an application object and runs the slots. The moc output is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestClientManager)
#include "tst_clientmanager.moc"
