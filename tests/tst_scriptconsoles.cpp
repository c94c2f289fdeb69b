/*
 * Drives the scripts window through its own widgets, and checks the console text, packet and
 * profile classes by direct calls. The program and the server are started once and shared by the
 * whole run; a window test opens FScripts with openWindow, and cleanup closes it. Results are read
 * from the window's datasets and compared with rows fetched another way, through local() for the
 * program's database and serverRows for the server's. An answer for a box or dialog has to be
 * queued in ModalLayer before the action that raises it. Changes to either database carry over
 * into later tests.
 */
#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"

#include "app/TFMain.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/ValueListEditor.h"
#include "scripts/ScriptsTreeFill.h"
#include "scripts/TFScripts.h"
#include "scripts/sql/ConsoleProfile.h"
#include "scripts/sql/QueryPacket.h"
#include "scripts/sql/SqlConsoleText.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QDataStream>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

// The scripts window's two SQL consoles, its search through the site's files and its table statistics, on
// the program's own start-up against the stand-in server's demo site: the texts the consoles build, the
// packet of a server query, "Scripts.xml", and each page driven as a user does.
class TestScriptConsoles : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls these four by name: the first two once around the whole run, init and cleanup
    // around every test function and, for a data-driven one, around every row of its table.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row and reads its columns with QFETCH.
    void variablesAreReplacedInRowOrder_data();
    void variablesAreReplacedInRowOrder();
    void helpTableNames_data();
    void helpTableNames();
    void queryPackets_data();
    void queryPackets();
    void profileKeepsWhatWasReadBeforeAFault();

    // Qt Test runs the slots in the order of their declaration. statisticsSummary drops tables
    // from the server's database and does not restore them, so a test placed after it would find
    // them gone.
    void serverQueryFillsTheGrid();
    void serverRefusesWritesAndPrivateData();
    void userWithoutTheRightIsRefused();
    void tabsAndProfileSurviveReopening();
    void doubleClicksTakeTheVariableMarks();
    void dropsIntoTheEditors();
    void tableTreeAndItsHelp();
    void localConsoleRunsSelectsOnly();
    void localTreeListsUserTablesInFieldOrder();
    void searchSendsAndMarksHits();
    void hitsLeadToTheirFiles();
    void statisticsSummary();

private:
    bool openWindow();
    // Looks through all descendants of the open window by object name. The result is nullptr when
    // no object has both the name and the type, and callers use it without a check, so a renamed
    // widget shows up as a crash here and not as a failed comparison.
    template<typename T>
    T *child(const char *name) const
    {
        return FScripts->findChild<T *>(QLatin1String(name));
    }
    void showPage(const char *name);
    QStringList local(const QString &sql) const;
    QStringList rowsOf(FbDataSet *d) const;
    bool runServer(const QString &sql);

    std::unique_ptr<ProgramFixture> m_program;
    std::unique_ptr<ShopServer> m_server;
};

// The server has to run before startOnServer can take it. A failed check here makes Qt Test skip
// all the test functions.
void TestScriptConsoles::initTestCase()
{
    m_server = std::make_unique<ShopServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_program = std::make_unique<ProgramFixture>();
    m_program->withSystemTalk = false;
    QVERIFY(m_program->startOnServer(*m_server, ShopServer::demoLogin(), ShopServer::demoPassword(),
                                     QStringLiteral("Consoles")));
    ModalLayer::setAnswering(true);
}

void TestScriptConsoles::cleanupTestCase()
{
    delete FScripts;
    FScripts = nullptr;
    // The program goes before the server it was started on. Left to the destructor the order would
    // be the reverse, since members are destroyed from the last declared to the first.
    m_program.reset();
    m_server.reset();
}

void TestScriptConsoles::init()
{
    // Leftovers of an earlier test are dropped: an unused answer would be given to the wrong box,
    // and old entries would spoil the comparisons of shownKeys(), which expect a list that starts
    // empty.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
}

// Runs after a failed test too. A failed QVERIFY leaves the test function at once, often with the
// window still open, so the closing is done here and not at the end of the tests. Tests that never
// open the window leave FScripts null.
void TestScriptConsoles::cleanup()
{
    if (FScripts) {
        FScripts->closeWithoutQuestion();
        delete FScripts;
        FScripts = nullptr;
    }
    ModalLayer::clearAnswers();
}

// Opens the window through the main form's action and waits until its file tree is loaded. False
// means that the action is absent or disabled, that no visible window came up, or that the tree
// failed or took longer than 15 seconds.
bool TestScriptConsoles::openWindow()
{
    QAction *open = FMain->action(QStringLiteral("AScripts"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FScripts || !FScripts->isVisible())
        return false;
    // The spy is made after trigger(), because FScripts does not exist earlier. It catches only a
    // signal sent later from the event loop, which wait() runs. The first argument of treeLoaded
    // is the outcome, so a signal carrying false counts as a failure.
    QSignalSpy loaded(FScripts, &TFScripts::treeLoaded);
    return loaded.wait(15000) && loaded.first().first().toBool();
}

void TestScriptConsoles::showPage(const char *name)
{
    child<QTabWidget>("PCMain")->setCurrentWidget(child<QWidget>(name));
}

// Runs a query on the program's own database and gives one string per row, such as "1|Tea" or
// "2|NULL". A failed query gives the single row "<failed>", so it cannot be mistaken for an empty
// result.
QStringList TestScriptConsoles::local(const QString &sql) const
{
    QStringList out;
    // This is the program's shared query object and not a private one, so its former text and rows
    // are replaced.
    FbQuery &q = *DMMain->QSelect;
    q.setSql(sql);
    if (!q.exec())
        return {QStringLiteral("<failed>")};
    // The first row is read before next() is called, so exec() has to leave the query standing on
    // it. An empty result is at its end straight away and gives an empty list, whose value(0) is
    // an empty string.
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString().trimmed());
        out << cells.join(QLatin1Char('|'));
    }
    q.close();
    return out;
}

// Gives the rows of a dataset in the same form as local(), so the two can be compared directly. It
// sees only the rows already fetched, and it leaves the dataset on its last row, which moves
// whatever follows the current row.
QStringList TestScriptConsoles::rowsOf(FbDataSet *d) const
{
    QStringList out;
    // A closed dataset gets a marker of its own, so that it differs from an open one without rows.
    if (!d->isActive())
        return {QStringLiteral("<closed>")};
    for (int r = 0; r < d->recordCount(); ++r) {
        d->setCurrentRow(r);
        QStringList cells;
        for (int i = 0; i < d->fieldCount(); ++i)
            cells << (d->value(i).isNull() ? QStringLiteral("NULL") : d->value(i).toString().trimmed());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Types the query into the server console and runs it with Ctrl+Enter, as a user does.
bool TestScriptConsoles::runServer(const QString &sql)
{
    SyntaxEditor *editor = child<SyntaxEditor>("SMSQLQuery");
    editor->setText(sql);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    // The value says nothing about the query itself. The key press is handled before keyClick
    // returns, so callers look at FCDSQuery and ModalLayer straight afterwards.
    return true;
}

void TestScriptConsoles::variablesAreReplacedInRowOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("variables"); // name=value lines in row order
    QTest::addColumn<QString>("sent");
    QTest::newRow("every occurrence") << "SELECT $id, $id FROM t WHERE x = $id" << QStringList{"$id=7"}
                                      << "SELECT 7, 7 FROM t WHERE x = 7";
    // The first row turns the text into "WHERE a = {b} + 1", and the second then finds {b} in what
    // the first one put there.
    QTest::newRow("a value naming a later variable is replaced again")
        << "WHERE a = {a}" << QStringList{"{a}={b} + 1", "{b}=5"} << "WHERE a = 5 + 1";
    // The rows are gone through once: {a} finds nothing in the text, and when {b} later brings in
    // "{a}" its turn is already over.
    QTest::newRow("an earlier variable is not replaced in a later value")
        << "WHERE b = {b}" << QStringList{"{a}=1", "{b}={a}"} << "WHERE b = {a}";
    // An empty name would match at every position of the text, so such a row has to be passed
    // over.
    QTest::newRow("a nameless row changes nothing") << "SELECT 1" << QStringList{"=2"} << "SELECT 1";
    // The value goes in as it stands, with no quoting or escaping, so its apostrophe ends the
    // literal in the text that is sent.
    QTest::newRow("quotes and semicolons are text like any other")
        << "SELECT ':name'" << QStringList{":name=a'; DROP"} << "SELECT 'a'; DROP'";
}

void TestScriptConsoles::variablesAreReplacedInRowOrder()
{
    QFETCH(QString, text);
    QFETCH(QStringList, variables);
    QFETCH(QString, sent);
    // Only the first "=" separates name from value: "$a=b=c" gives "$a" and "b=c", and "=2" gives
    // an empty name.
    QList<QPair<QString, QString>> rows;
    for (const QString &line : variables)
        rows.append({line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1)});
    QCOMPARE(SqlConsoleText::substitute(text, rows), sent);
}

// The expected name is what follows "ks_" in the caption. An empty one means that the table has no
// help page of its own.
void TestScriptConsoles::helpTableNames_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("prefix and separator dropped") << "ks_store" << "store";
    // Only the underscore right after the prefix is a separator; later ones belong to the name.
    QTest::newRow("a name with underscores") << "ks_user_shop" << "user_shop";
    // The name becomes part of a file name, so one that contains a path separator is turned down
    // whole and not shortened to its last part.
    QTest::newRow("up the folders") << "ks_../FMain" << "";
    QTest::newRow("a slash") << "ks_a/b" << "";
    QTest::newRow("a backslash") << "ks_a\\b" << "";
    QTest::newRow("nothing after the prefix") << "ks_" << "";
}

void TestScriptConsoles::helpTableNames()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QCOMPARE(SqlConsoleText::helpTableName(caption, QStringLiteral("ks")), name);
}

void TestScriptConsoles::queryPackets_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("read"); // titles;rows, or "-" for a refused packet
    // Two columns shared by most rows of the table: a number and a text. A good row of these
    // packets therefore has exactly two cells.
    const QString fields = QStringLiteral("<FIELDS><FIELD name=\"id\" type=\"integer\" size=\"0\"/>"
                                          "<FIELD name=\"name\" type=\"text\" size=\"4\"/></FIELDS>");
    // N stands for a NULL cell and V for a value. The expected string has the titles joined by
    // commas, then each row after a semicolon with its cells joined by "|".
    QTest::newRow("rows with a NULL")
        << "<DIRERADORA>" + fields + "<ROWS><ROW><V>1</V><V>Tea</V></ROW><ROW><V>2</V><N/></ROW></ROWS></DIRERADORA>"
        << "id,name;1|Tea;2|NULL";
    // A result without rows is still a good packet and keeps its titles, unlike a refused one.
    QTest::newRow("no rows") << "<DIRERADORA>" + fields + "<ROWS/></DIRERADORA>" << "id,name";
    QTest::newRow("markup in a cell stays text")
        << "<DIRERADORA>" + fields + "<ROWS><ROW><V>1</V><V>&lt;b&gt;</V></ROW></ROWS></DIRERADORA>"
        << "id,name;1|<b>";
    // One cell against two declared fields: the whole packet is refused, and the row is not filled
    // up with NULL.
    QTest::newRow("a short row") << "<DIRERADORA>" + fields + "<ROWS><ROW><V>1</V></ROW></ROWS></DIRERADORA>"
                                 << "-";
    QTest::newRow("a text in a number column")
        << "<DIRERADORA>" + fields + "<ROWS><ROW><V>one</V><V>x</V></ROW></ROWS></DIRERADORA>" << "-";
    // There is no row to convert here, so the type has to be checked while the fields themselves
    // are read.
    QTest::newRow("an unknown type")
        << "<DIRERADORA><FIELDS><FIELD name=\"a\" type=\"date\" size=\"0\"/></FIELDS><ROWS/></DIRERADORA>" << "-";
    // Both cells are present and correct, so it is the unknown element alone that has the packet
    // refused.
    QTest::newRow("an element of its own")
        << "<DIRERADORA>" + fields + "<ROWS><ROW><V>1</V><V>x</V><X/></ROW></ROWS></DIRERADORA>" << "-";
    QTest::newRow("cut short") << "<DIRERADORA>" + fields + "<ROWS><ROW><V>1</V>" << "-";
    // A bare word in place of a packet must come out as an error and not as an empty result.
    QTest::newRow("not XML") << "SQL_ERROR" << "-";
}

void TestScriptConsoles::queryPackets()
{
    QFETCH(QString, xml);
    QFETCH(QString, read);
    QueryPacket packet;
    QString error;
    const bool ok = QueryPacket::read(xml, &packet, &error);
    QCOMPARE(ok, read != QLatin1String("-"));
    // A refused packet has nothing to compare, but it must say why it was refused.
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QStringList parts{packet.titles.join(QLatin1Char(','))};
    for (const QVector<QVariant> &row : packet.rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        parts << cells.join(QLatin1Char('|'));
    }
    QCOMPARE(parts.join(QLatin1Char(';')), read);
}

// The twenty texts and both lists come back; a file broken in the middle leaves what was read before it.
void TestScriptConsoles::profileKeepsWhatWasReadBeforeAFault()
{
    // The file name is appended directly, so shopFolder has to return a path that ends in a
    // separator.
    const QString file = m_program->shopFolder(QStringLiteral("Profile")) + QStringLiteral("Scripts.xml");
    ConsoleProfile written;
    written.serverVars = {QStringLiteral("$id=1"), QStringLiteral("{t}=store")};
    written.localVars = {QStringLiteral(":ID=5")};
    // The texts hold quotes, markup characters and a line break, all of which have to survive the
    // XML. The number makes every slot different, so two slots exchanged on the way would be
    // noticed.
    for (int i = 0; i < ConsoleProfile::Slots; ++i)
        written.queries[i] = QStringLiteral("SELECT %1 \"quoted\" <&>\nFROM t").arg(i);
    QVERIFY(written.save(file));
    ConsoleProfile read;
    QVERIFY(read.load(file));
    QCOMPARE(read.serverVars, written.serverVars);
    QCOMPARE(read.localVars, written.localVars);
    QCOMPARE(read.queries, written.queries);

    // The saved file is read back as bytes and cut 40 bytes after the start of "<LocalSQL>". The
    // tag takes 10 of them, so the break falls 30 bytes into that part, while everything written
    // before it stays whole.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // Cut inside the local console's texts.
    bytes.truncate(bytes.indexOf("<LocalSQL>") + 40);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ConsoleProfile broken;
    // The last slot belongs to the local console and lies beyond the cut. Its preset text shows
    // that load() does not clear what it never reached.
    broken.queries[ConsoleProfile::Slots - 1] = QStringLiteral("kept");
    // Loading reports failure although part of the data was taken over, so the result alone does
    // not tell whether the profile is empty.
    QVERIFY(!broken.load(file));
    QCOMPARE(broken.serverVars, written.serverVars);
    QCOMPARE(broken.queries.mid(0, ConsoleProfile::Tabs), written.queries.mid(0, ConsoleProfile::Tabs));
    QCOMPARE(broken.queries.last(), QStringLiteral("kept"));
}

// A select with a variable fills the grid with the server's rows; from and how pick them; "EMPTY" says so;
// a failing query keeps the rows shown.
void TestScriptConsoles::serverQueryFillsTheGrid()
{
    QVERIFY(openWindow());
    showPage("TSSQL");
    QCOMPARE(child<QSpinBox>("DBNESQLFrom")->value(), 0);
    QCOMPARE(child<QSpinBox>("DBNESQLHow")->value(), 1000);
    ValueListEditor *vars = child<ValueListEditor>("VLEVars");
    vars->setStrings({QStringLiteral("$min=1")});

    // The same question put to the server's database directly: there the table is "topic", while
    // the console writes ks_topic, and the variable is replaced by its value 1.
    const QStringList topics = serverRows(*m_server, QStringLiteral("SELECT id, name FROM topic WHERE id >= 1 ORDER BY id"));
    QVERIFY(topics.size() >= 3);
    runServer(QStringLiteral("SELECT id, name FROM ks_topic WHERE id >= $min ORDER BY id"));
    QCOMPARE(ModalLayer::shownKeys(), QStringList());
    QCOMPARE(rowsOf(FScripts->FCDSQuery), topics);
    DBGrid *grid = child<DBGrid>("DBQuery");
    QCOMPARE(grid->columnCount(), 2);
    // Row 0, column 1 of the view is the name, which is the second part of a string such as
    // "1|Tea".
    QCOMPARE(grid->view()->model()->index(0, 1).data().toString(), topics[0].section(QLatin1Char('|'), 1));
    QVERIFY(FScripts->FCDSQuery->isReadOnly());

    // The second row alone.
    child<QSpinBox>("DBNESQLFrom")->setValue(1);
    // From counts from zero and how is a number of rows, so 1 and 1 give topics[1]. With at least
    // three topics a mistake in either shows: without from the row would be topics[0], without how
    // more than one row would come. The button runs the text still in the editor, with $min as
    // before.
    child<QSpinBox>("DBNESQLHow")->setValue(1);
    child<QPushButton>("BSQLRun")->click();
    QCOMPARE(rowsOf(FScripts->FCDSQuery), QStringList{topics[1]});

    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    runServer(QStringLiteral("SELECT id FROM ks_topic WHERE id < 0"));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("QueryEmpty")});
    QCOMPARE(rowsOf(FScripts->FCDSQuery), QStringList{topics[1]});

    // The record of shown boxes grows until it is cleared; without this the QueryEmpty box would
    // be counted with the next one.
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    runServer(QStringLiteral("SELECT no_such_column FROM ks_topic"));
    QCOMPARE(ModalLayer::shownBoxes().size(), 1);
    // The box has to carry the server's own message, so the test looks for the faulty column's
    // name in it.
    QVERIFY(ModalLayer::shownBoxes().first().text.contains(QStringLiteral("no_such_column")));
    QCOMPARE(rowsOf(FScripts->FCDSQuery), QStringList{topics[1]});
}

// Writes, a second statement, the server's own tables and the password digests are refused, and the
// server's database is as it was.
void TestScriptConsoles::serverRefusesWritesAndPrivateData()
{
    QVERIFY(openWindow());
    showPage("TSSQL");
    // Both tables are read before any attempt, so that the comparison at the end covers everything
    // the refused queries might have changed.
    const QStringList topics = serverRows(*m_server, QStringLiteral("SELECT id, name FROM topic ORDER BY id"));
    const QStringList users = serverRows(*m_server, QStringLiteral("SELECT id, pass_code FROM user_shop ORDER BY id"));
    // This one row serves as a marker: after every refused query it must still be in the grid.
    runServer(QStringLiteral("SELECT 1 AS one"));
    QCOMPARE(rowsOf(FScripts->FCDSQuery), QStringList{QStringLiteral("1")});
    // Both spellings are tried, ks_topic as the console's user writes it and topic as the database
    // names it, since a check on only one of them would let the other through.
    const QStringList refused = {
        QStringLiteral("UPDATE ks_topic SET name = 'changed'"),
        QStringLiteral("UPDATE topic SET name = 'changed'"),
        QStringLiteral("SELECT 1; DELETE FROM topic"),
        QStringLiteral("SELECT pass_code FROM user_shop"),
        QStringLiteral("SELECT pass_code FROM ks_user_shop"),
        QStringLiteral("SELECT * FROM users"),
        QStringLiteral("ATTACH DATABASE '/tmp/x.db' AS x"),
    };
    for (const QString &sql : refused) {
        ModalLayer::clearShown();
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        runServer(sql);
        // The query is given as the failure message, because the line number is the same for the
        // whole list.
        QVERIFY2(ModalLayer::shownBoxes().size() == 1, qPrintable(sql));
        QCOMPARE(rowsOf(FScripts->FCDSQuery), QStringList{QStringLiteral("1")});
    }
    QCOMPARE(serverRows(*m_server, QStringLiteral("SELECT id, name FROM topic ORDER BY id")), topics);
    QCOMPARE(serverRows(*m_server, QStringLiteral("SELECT id, pass_code FROM user_shop ORDER BY id")), users);
    // The listed columns of the users' table leave the digest out.
    runServer(QStringLiteral("SELECT * FROM ks_user_shop"));
    // The marker row had a single column, so more than one proves that this query was answered and
    // the grid filled anew. Only then does the absence of PASS_CODE mean anything.
    QVERIFY(FScripts->FCDSQuery->fieldCount() > 1);
    QCOMPARE(FScripts->FCDSQuery->fieldIndex(QStringLiteral("PASS_CODE")), -1);
}

void TestScriptConsoles::userWithoutTheRightIsRefused()
{
    // A second client with another login talks to the server by itself, so this test needs no
    // window.
    OtherClient manager(*m_server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QString answer;
    const QStringList params = {QStringLiteral("SQL=SELECT 1"), QStringLiteral("from=0"), QStringLiteral("how=10")};
    // send returns an error text, empty when the request was accepted. Besides the error there
    // must be no packet in the answer.
    QVERIFY(!manager.send(QStringLiteral("sc_scripts.php"), QStringLiteral("TEST_QUERY_EXECUTE"), QString(), params,
                          &answer)
                 .isEmpty());
    QVERIFY(!answer.contains(QStringLiteral("DIRERADORA")));
    // The tree is the managers' too.
    QCOMPARE(manager.send(QStringLiteral("sc_scripts.php"), QStringLiteral("LOAD_TABLE_TREE"), QString(), {}, &answer),
             QString());
    // The same login does get the table tree, so the refusal above concerns running queries and
    // not the login as such.
    QVERIFY(answer.contains(QStringLiteral("ks_topic")));
}

// Each tab keeps its text; the window closed and opened again brings back the twenty texts and both lists.
void TestScriptConsoles::tabsAndProfileSurviveReopening()
{
    // A profile left by an earlier test would otherwise fill the tabs and the variable lists.
    QFile::remove(FMain->ShopFolder + QStringLiteral("Scripts.xml"));
    QVERIFY(openWindow());
    for (bool local : {false, true}) {
        auto *tabs = child<QTabBar>(local ? "TCLocalQuery" : "TCQuery");
        SyntaxEditor *editor = child<SyntaxEditor>(local ? "SMLocalSQL" : "SMSQLQuery");
        QCOMPARE(tabs->count(), 10);
        QCOMPARE(tabs->tabText(9), QStringLiteral("Запрос 10"));
        for (int i = 0; i < 10; ++i) {
            tabs->setCurrentIndex(i);
            // Number and letter make each of the twenty texts different: tab 3 of the local
            // console holds "SELECT 3 FROM L". A text that lands in the wrong tab or console is
            // then seen.
            editor->setText(QStringLiteral("SELECT %1 FROM %2").arg(i).arg(local ? "L" : "S"));
        }
        // There is one editor for all ten tabs, so going back shows that the text was put away on
        // leaving the tab and fetched again on return.
        tabs->setCurrentIndex(3);
        QCOMPARE(editor->text(), QStringLiteral("SELECT 3 FROM %1").arg(local ? "L" : "S"));
    }
    child<ValueListEditor>("VLEVars")->setStrings({QStringLiteral("$a=1"), QStringLiteral("$b=2")});
    child<ValueListEditor>("VLELocalVars")->setStrings({QStringLiteral(":ID=3")});
    child<QTabBar>("TCLocalQuery")->setCurrentIndex(9);
    FScripts->closeWithoutQuestion();
    // The pointer has to be cleared along with the object: openWindow tests it to see whether a
    // window came up, and cleanup would delete the window a second time.
    delete FScripts;
    FScripts = nullptr;
    QVERIFY(QFile::exists(FMain->ShopFolder + QStringLiteral("Scripts.xml")));

    QVERIFY(openWindow());
    QCOMPARE(child<ValueListEditor>("VLEVars")->strings(), (QStringList{"$a=1", "$b=2"}));
    QCOMPARE(child<ValueListEditor>("VLELocalVars")->strings(), QStringList{":ID=3"});
    for (bool local : {false, true}) {
        auto *tabs = child<QTabBar>(local ? "TCLocalQuery" : "TCQuery");
        SyntaxEditor *editor = child<SyntaxEditor>(local ? "SMLocalSQL" : "SMSQLQuery");
        // Going from the last tab to the first and then to the middle also shows that switching
        // right after loading does not overwrite the stored texts.
        for (int i : {9, 0, 5}) {
            tabs->setCurrentIndex(i);
            QCOMPARE(editor->text(), QStringLiteral("SELECT %1 FROM %2").arg(i).arg(local ? "L" : "S"));
        }
    }
}

// A double click takes "$", "{" and "}" around a word of the server console, ":" before one of the local
// console, which also becomes a variable.
void TestScriptConsoles::doubleClicksTakeTheVariableMarks()
{
    QVERIFY(openWindow());
    // The memo's own double-click notice at the word (its position in bytes: the texts here are ASCII).
    const auto doubleClick = [](SyntaxEditor *editor, const QString &word) {
        // One past the start puts the caret inside the word and not on its edge. In the server
        // text "name" begins at 26, so the click is reported at 27.
        const int at = int(editor->text().indexOf(word)) + 1;
        editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, at);
        emit editor->SCN_DOUBLECLICK(at, 0, 0);
        // Lets work that the click has posted to the event loop finish before the selection is
        // read.
        QCoreApplication::processEvents();
        return editor->selectedText();
    };
    showPage("TSSQL");
    SyntaxEditor *server = child<SyntaxEditor>("SMSQLQuery");
    server->setText(QStringLiteral("SELECT * FROM t WHERE a = name AND b = $other + {third}"));
    QCOMPARE(doubleClick(server, QStringLiteral("name")), QStringLiteral("name"));
    QCOMPARE(doubleClick(server, QStringLiteral("other")), QStringLiteral("$other"));
    QCOMPARE(doubleClick(server, QStringLiteral("third")), QStringLiteral("{third}"));
    child<QPushButton>("BVarClear")->click();
    QCOMPARE(child<ValueListEditor>("VLEVars")->rows(), 0);
    // The last double click left "{third}" selected, and the button makes a variable of the
    // selection. Pressing it twice must still give one row.
    child<QPushButton>("BVarAdd")->click();
    child<QPushButton>("BVarAdd")->click();
    QCOMPARE(child<ValueListEditor>("VLEVars")->strings(), QStringList{QStringLiteral("{third}=")});

    showPage("TSLocalSQL");
    SyntaxEditor *local = child<SyntaxEditor>("SMLocalSQL");
    child<QPushButton>("BLocalVarClear")->click();
    local->setText(QStringLiteral("SELECT * FROM SCRIPTS WHERE ID = :ID AND KIND = :KIND"));
    // The search text "ID AND" picks the ID after the colon; plain "ID" would find the field name
    // before the equals sign.
    QCOMPARE(doubleClick(local, QStringLiteral("ID AND")), QStringLiteral(":ID"));
    QCOMPARE(doubleClick(local, QStringLiteral("KIND")), QStringLiteral("KIND"));
    // A second double click on a word already listed must not add another row. KIND, found first
    // as a field name without a colon, is listed without one.
    QCOMPARE(doubleClick(local, QStringLiteral("ID AND")), QStringLiteral(":ID"));
    QCOMPARE(child<ValueListEditor>("VLELocalVars")->strings(),
             (QStringList{QStringLiteral(":ID="), QStringLiteral("KIND=")}));
}

// A table dropped into an empty editor makes a select of it; a field or a result cell goes in at the caret;
// what the other console's tree gives is refused.
void TestScriptConsoles::dropsIntoTheEditors()
{
    QVERIFY(openWindow());
    showPage("TSLocalSQL");
    SyntaxEditor *editor = child<SyntaxEditor>("SMLocalSQL");
    editor->setText(QString());
    // Sends a drag and a drop to the editor and tells whether both were accepted. Image 0 marks a
    // table and 3 a field, as in the local tree, while the text dropped with -1 goes in as it
    // stands.
    const auto drop = [editor](bool local, int image, const QString &text) {
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        // The order and the types must match what the editor reads from the stream, hence the
        // fixed-width qint32 for the image.
        out << local << qint32(image) << text;
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-kshop-console-drop"), data);
        // Near the lower right corner, beyond these short texts, so that each drop lands at the
        // end and the next one continues it.
        const QPointF at(editor->viewport()->width() - 5, editor->viewport()->height() - 5);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor->viewport(), &enter);
        // A drop follows only an accepted entry, as in a real drag, so a refusal at this point
        // ends the helper.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor->viewport(), &dropped);
        return dropped.isAccepted();
    };
    QVERIFY(drop(true, 0, QStringLiteral("SCRIPTS")));
    QCOMPARE(editor->text(), QStringLiteral("SELECT * FROM SCRIPTS"));
    QVERIFY(drop(true, 3, QStringLiteral(" WHERE ID")));
    QCOMPARE(editor->text(), QStringLiteral("SELECT * FROM SCRIPTS WHERE ID"));
    QVERIFY(drop(true, -1, QStringLiteral("=1")));
    // The editor is no longer empty, so a table now goes in as plain text and makes no second
    // select.
    QVERIFY(drop(true, 0, QStringLiteral(" ADVERT")));
    QCOMPARE(editor->text(), QStringLiteral("SELECT * FROM SCRIPTS WHERE ID=1 ADVERT"));
    QVERIFY(!drop(false, 0, QStringLiteral("ks_store")));
    QCOMPARE(editor->text(), QStringLiteral("SELECT * FROM SCRIPTS WHERE ID=1 ADVERT"));
}

// The tree comes from the server into TABLE_LIST; a table shows its help page, one without a page and one
// whose name would leave the help folder show the blank page.
void TestScriptConsoles::tableTreeAndItsHelp()
{
    QVERIFY(openWindow());
    showPage("TSSQL");
    auto *tree = child<QTreeWidget>("TVTables");
    // The tree is filled when the server's answer arrives, so the check is repeated while the
    // event loop runs, for 15 seconds at most.
    QTRY_VERIFY_WITH_TIMEOUT(tree->topLevelItemCount() > 5, 15000);
    // The ids start at 1 and the differences between ABSINDEX and ID add up to 0. With 40 tables
    // the row would read "40|1|0".
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*), MIN(ID), SUM(ABSINDEX - ID) FROM TABLE_LIST")).value(0),
             QStringLiteral("%1|1|0").arg(local(QStringLiteral("SELECT COUNT(*) FROM TABLE_LIST")).value(0)));
    // GEN_ID with a step of 0 reads the generator without moving it. Its value equals the number
    // of rows, so numbering began anew for this load.
    QCOMPARE(local(QStringLiteral("SELECT GEN_ID(GEN_TABLE_LIST_ID, 0) - COUNT(*) FROM TABLE_LIST")).value(0),
             QStringLiteral("0"));
    QStringList tables;
    QTreeWidgetItem *store = nullptr;
    QTreeWidgetItem *demo = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *t = tree->topLevelItem(i);
        tables << t->text(0);
        if (t->text(0) == QLatin1String("ks_store"))
            store = t;
        if (t->text(0) == QLatin1String("ks_demo"))
            demo = t;
    }
    QVERIFY(store && demo);
    QVERIFY(!tables.contains(QStringLiteral("ks_users")));
    QVERIFY(!tables.contains(QStringLiteral("ks_upload_parts")));
    // The key folder and keys take the window's texts; the key column is bold.
    QStringList under;
    bool boldKey = false;
    // The iterator goes through the whole tree in depth-first order. Items below the store have a
    // parent and the next table has none, so the loop ends there.
    for (QTreeWidgetItemIterator it(store); *it && (*it == store || (*it)->parent()); ++it) {
        under << (*it)->text(0);
        if ((*it)->text(0) == QLatin1String("id"))
            boldKey = (*it)->font(0).bold();
    }
    QVERIFY(under.contains(QStringLiteral("Ключи")));
    QVERIFY(std::any_of(under.begin(), under.end(),
                        [](const QString &s) { return s.startsWith(QStringLiteral("Первичный ключ: ")); }));
    QVERIFY(boldKey);
    QVERIFY(!under.contains(QStringLiteral("pass_code")));

    EmbeddedBrowser *help = FScripts->tableHelpBrowser();
    // Without a browser the name is empty, so the comparison fails and nothing is dereferenced.
    const auto shown = [help] { return help ? help->url().fileName() : QString(); };
    // A node below a table leads to the page of that table.
    tree->setCurrentItem(store->child(0));
    QCOMPARE(shown(), QStringLiteral("store.htm"));
    tree->setCurrentItem(demo);
    QCOMPARE(shown(), QStringLiteral("blank.htm"));
    // The demo table is current already, and selecting it again would change nothing. Going back
    // to the store first makes the next selection a real change and puts another page in between.
    tree->setCurrentItem(store);
    demo->setText(0, QStringLiteral("ks_../FScripts"));
    tree->setCurrentItem(demo);
    QCOMPARE(shown(), QStringLiteral("blank.htm"));
}

void TestScriptConsoles::localConsoleRunsSelectsOnly()
{
    QVERIFY(openWindow());
    showPage("TSLocalSQL");
    const QStringList scripts = local(QStringLiteral("SELECT ID, PATH FROM SCRIPTS ORDER BY ID"));
    QVERIFY(scripts.size() > 5);
    child<ValueListEditor>("VLELocalVars")->setStrings({QStringLiteral(":MIN=2")});
    SyntaxEditor *editor = child<SyntaxEditor>("SMLocalSQL");
    editor->setText(QStringLiteral("SELECT ID, PATH FROM SCRIPTS WHERE ID >= :MIN ORDER BY ID"));
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(ModalLayer::shownKeys(), QStringList());
    FbDataSet *rows = FScripts->FDSLocalTable;
    // Opening a select reads only part of its rows, and rowsOf sees only those, so the rest is
    // fetched before comparing.
    rows->fetchMore(-1);
    QCOMPARE(rowsOf(rows), scripts.mid(1));
    QCOMPARE(child<DBGrid>("DBLocalQuery")->columnCount(), 2);

    // A plain write, a select that asks for locks and a block of statements: each has to be
    // stopped by the console's own check, before the database gets it.
    for (const QString &sql : {QStringLiteral("DELETE FROM SCRIPTS"),
                               QStringLiteral("SELECT ID FROM SCRIPTS FOR UPDATE"),
                               QStringLiteral("EXECUTE BLOCK AS BEGIN DELETE FROM SCRIPTS; END")}) {
        ModalLayer::clearShown();
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        editor->setText(sql);
        child<QPushButton>("BLocalSQLRun")->click();
        QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("LocalSelectOnly")});
        QCOMPARE(local(QStringLiteral("SELECT ID, PATH FROM SCRIPTS ORDER BY ID")), scripts);
        // The rows of the last select stay.
        QCOMPARE(rows->recordCount(), scripts.size() - 1);
    }
    // A query that does not prepare goes to the error report and runs nothing.
    ModalLayer::clearShown();
    // The error report is a dialog and not a message box, so its answer is a function that
    // receives the dialog and returns its result.
    ModalLayer::pushDialogAnswer([](QDialog *) { return int(QDialog::Accepted); });
    editor->setText(QStringLiteral("SELECT NO_SUCH FROM SCRIPTS"));
    child<QPushButton>("BLocalSQLRun")->click();
    QCOMPARE(ModalLayer::shownDialogs(), QStringList{QStringLiteral("FErrorReport")});
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS")).value(0), QString::number(scripts.size()));

    // A lock that only the fetch asks for fails in the console's read-only transaction.
    ModalLayer::clearShown();
    // Unlike FOR UPDATE, this text passes the select-only check, so what appears is the error
    // report and not the LocalSelectOnly box.
    ModalLayer::pushDialogAnswer([](QDialog *) { return int(QDialog::Accepted); });
    editor->setText(QStringLiteral("SELECT ID FROM SCRIPTS WITH LOCK"));
    child<QPushButton>("BLocalSQLRun")->click();
    QCOMPARE(ModalLayer::shownDialogs(), QStringList{QStringLiteral("FErrorReport")});
    QCOMPARE(local(QStringLiteral("SELECT ID, PATH FROM SCRIPTS ORDER BY ID")), scripts);
}

// Rows come as the grid needs them: an opening reads a part, the rest follows.
void TestScriptConsoles::localTreeListsUserTablesInFieldOrder()
{
    QVERIFY(openWindow());
    showPage("TSLocalSQL");
    auto *tree = child<QTreeWidget>("TVLocalTable");
    // Needs no waiting, unlike the server's tree: this one is already filled when openWindow
    // returns.
    QVERIFY(tree->topLevelItemCount() > 5);
    QStringList tables;
    QTreeWidgetItem *scripts = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        tables << tree->topLevelItem(i)->text(0);
        if (tables.last() == QLatin1String("SCRIPTS_SEARCH"))
            scripts = tree->topLevelItem(i);
        QCOMPARE(TreeNodeImage(tree->topLevelItem(i)), 0);
    }
    QVERIFY(!std::any_of(tables.begin(), tables.end(), [](const QString &t) { return t.startsWith("RDB$"); }));
    QVERIFY(tables.contains(QStringLiteral("TABLE_LIST")));
    QVERIFY(scripts);
    QStringList fields;
    for (int i = 0; i < scripts->childCount(); ++i) {
        fields << scripts->child(i)->text(0);
        QCOMPARE(TreeNodeImage(scripts->child(i)), 3);
    }
    // The order is that of the table's own fields; sorted by name, CONTENT would come first.
    QCOMPARE(fields, (QStringList{"ID", "NAME", "KIND", "PATH", "CONTENT"}));
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
}

// Two characters are refused before anything is sent, three are sent; the case box travels; the text found
// is bold and the passage lines red.
void TestScriptConsoles::searchSendsAndMarksHits()
{
    QVERIFY(openWindow());
    auto *edit = child<QLineEdit>("EScriptsSearch");
    auto *button = child<QPushButton>("BScriptsSearch");
    auto *matchCase = child<QCheckBox>("CBScriptsSearchCase");
    // The site search is asked from the editor's search panel (Ctrl+F).
    auto *panel = child<QWidget>("PSearch");
    for (QWidget *w : std::initializer_list<QWidget *>{edit, button, matchCase})
        QCOMPARE(w->parentWidget(), panel);
    QAction *searchPanel = nullptr;
    // The action is picked by its object name from all those in the window. If none has it the
    // pointer stays null and the check below fails.
    for (QAction *a : FScripts->findChildren<QAction *>())
        if (a->objectName() == QLatin1String("AContentSearch"))
            searchPanel = a;
    QVERIFY(searchPanel);
    QVERIFY(!searchPanel->isChecked());
    searchPanel->trigger();
    QVERIFY(panel->isVisible());

    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    edit->setText(QStringLiteral("KO"));
    button->click();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("MinSearch")});
    // No stored hits means that the short text was stopped before a search took place.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS_SEARCH")).value(0), QStringLiteral("0"));
    edit->setText(QStringLiteral("KOR"));
    button->click();
    // The record was not cleared, so the one entry is still that of the two-letter attempt and
    // three letters raised no box.
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("MinSearch")});
    QVERIFY(local(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS_SEARCH")).value(0).toInt() > 0);

    // A word of the demo site's modules in capitals.
    edit->setText(QStringLiteral("KORVAN"));
    matchCase->setChecked(false);
    button->click();
    const int anyCase = local(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS_SEARCH")).value(0).toInt();
    QVERIFY(anyCase > 0);
    edit->setText(QStringLiteral("korvan"));
    matchCase->setChecked(true);
    button->click();
    const int inCase = local(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS_SEARCH")).value(0).toInt();
    // A search that minds the case can find only some of what the other finds, and the word stands
    // in capitals in at least one place, so the count has to drop.
    QVERIFY(inCase < anyCase);
    // The previous search stored more hits than this one. The generator equals the new count only
    // if the old rows were cleared and the numbering began anew.
    QCOMPARE(local(QStringLiteral("SELECT GEN_ID(GEN_SCRIPTS_SEARCH_ID, 0) FROM RDB$DATABASE")).value(0),
             QString::number(inCase));

    // Only the site's own files are read: not a link in it to a file outside.
    const QString outside = m_server->dataFolder() + QStringLiteral("/secret.php");
    QFile secret(outside);
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("<?php // KORVAN outside the site\n");
    secret.close();
    // The file lies beside the site's folder and is reached only through the link, so a search
    // that followed links would find its words.
    QVERIFY(QFile::link(outside, m_server->dataFolder() + QStringLiteral("/site/modules/linked.php")));
    matchCase->setChecked(false);
    edit->setText(QStringLiteral("KORVAN"));
    button->click();
    QVERIFY(child<QWidget>("PScriptSearch")->isVisible());
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS_SEARCH WHERE PATH CONTAINING 'linked' "
                                  "OR CONTENT CONTAINING 'outside the site'")).value(0),
             QStringLiteral("0"));
    FbDataSet *hits = FScripts->FDSScriptsSearch;
    // The same word as in the first search gives the same number of hits, so the link added none.
    QCOMPARE(hits->recordCount(), anyCase);
    // A hit with more than one passage has its separator line red; every "korvan" is bold, whatever its case.
    int withSeparator = -1;
    // Finds the first hit whose text has a line of 40 dashes, the mark between two passages. If
    // there is none, the colour check is passed over.
    for (int r = 0; r < hits->recordCount() && withSeparator < 0; ++r) {
        hits->setCurrentRow(r);
        if (hits->asString(QStringLiteral("CONTENT")).contains(QString(40, QLatin1Char('-'))))
            withSeparator = r;
    }
    auto *text = child<QTextEdit>("DBREFile");
    if (withSeparator >= 0) {
        hits->setCurrentRow(withSeparator);
        bool red = false;
        for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next())
            if (b.text() == QString(40, QLatin1Char('-')))
                red = QTextCursor(b).block().begin().fragment().charFormat().foreground().color() == Qt::red;
        QVERIFY(red);
    }
    hits->setCurrentRow(0);
    const QString content = text->toPlainText();
    QCOMPARE(content, hits->asString(QStringLiteral("CONTENT")));
    const int at = content.indexOf(QStringLiteral("korvan"), 0, Qt::CaseInsensitive);
    QVERIFY(at >= 0);
    QTextCursor c(text->document());
    // A cursor reports the format of the character before it. With the word at 10, position 12
    // reads its second letter, which must be bold, and position 10 reads the character just in
    // front, which must not be.
    c.setPosition(at + 2);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    c.setPosition(at == 0 ? content.size() : at);
    if (at > 0)
        QVERIFY(c.charFormat().fontWeight() != int(QFont::Bold));

    // Closing the search panel takes the hits away with it.
    searchPanel->trigger();
    QVERIFY(!searchPanel->isChecked());
    QVERIFY(!panel->isVisible());
    QVERIFY(!child<QWidget>("PScriptSearch")->isVisible());
}

// Moving through the hits loads each file as a tree selection does; a hit whose file is gone hides the editor.
void TestScriptConsoles::hitsLeadToTheirFiles()
{
    QVERIFY(openWindow());
    child<QLineEdit>("EScriptsSearch")->setText(QStringLiteral("KORVAN"));
    child<QPushButton>("BScriptsSearch")->click();
    FbDataSet *hits = FScripts->FDSScriptsSearch;
    QVERIFY(hits->recordCount() >= 2);
    for (int r = 0; r < 2; ++r) {
        hits->setCurrentRow(r);
        // The tree follows the hit at once, so the current node can be read without waiting; only
        // the file's text comes later.
        QTreeWidgetItem *node = FScripts->tree()->currentItem();
        QVERIFY(node);
        const QString path = hits->asString(QStringLiteral("PATH"));
        QCOMPARE(local(QStringLiteral("SELECT PATH FROM SCRIPTS WHERE ID = %1").arg(TreeNodeId(node))).value(0), path);
        QVERIFY(FScripts->memo()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(FScripts->memo()->text().contains(QStringLiteral("KORVAN"), Qt::CaseInsensitive),
                                 10000);
    }
    // The second hit's file is no longer in the tree.
    hits->setCurrentRow(1);
    const QString gone = hits->asString(QStringLiteral("PATH"));
    // Hits are numbered from 1, so ID 2 is the hit in row 1. Only the stored path is changed, to
    // one that no node of the tree has.
    DMMain->QAutoCommit->setSql(QStringLiteral("UPDATE SCRIPTS_SEARCH SET PATH = '/gone.php' WHERE ID = 2"));
    QVERIFY(DMMain->QAutoCommit->exec());
    hits->fullRefresh();
    // Stepping to the first hit and back makes the move to the changed one a real change of row,
    // which is what loads a file.
    hits->setCurrentRow(0);
    QVERIFY(FScripts->memo()->isVisible());
    hits->setCurrentRow(1);
    QCOMPARE(hits->asString(QStringLiteral("PATH")), QStringLiteral("/gone.php"));
    // No other file in its place: the editor is empty and closed, as for a node without a file.
    QVERIFY(!FScripts->memo()->isEnabled());
    QCOMPARE(FScripts->memo()->text(), QString());
    QVERIFY(!FScripts->memo()->text().contains(QStringLiteral("KORVAN"), Qt::CaseInsensitive));
    // The closed editor must open again for the next hit that has a file.
    hits->setCurrentRow(0);
    QVERIFY(FScripts->memo()->isEnabled());
    Q_UNUSED(gone);
}

// The seven lines from the server's counts; without a "files" table the files line has no value.
void TestScriptConsoles::statisticsSummary()
{
    QVERIFY(openWindow());
    showPage("TSStatistic");
    auto *summary = child<ValueListEditor>("VLEStat");
    QTRY_VERIFY_WITH_TIMEOUT(summary->rows() >= 7, 15000);
    const QString goods = serverRows(*m_server, QStringLiteral("SELECT COUNT(*) FROM store")).value(0);
    // There are several such tables, and the files line gives their sum: with 3 and 4 rows in two
    // tables it would read 7.
    const QStringList fileTables = serverRows(
        *m_server, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'files%'"));
    QVERIFY(fileTables.size() >= 2);
    int fileRows = 0;
    for (const QString &t : fileTables)
        fileRows += serverRows(*m_server, QStringLiteral("SELECT COUNT(*) FROM ") + t).value(0).toInt();
    const QString files = QString::number(fileRows);
    QCOMPARE(summary->rows(), 7);
    QCOMPARE(summary->name(0), QStringLiteral("Товаров: ") + goods);
    QCOMPARE(summary->name(6), QStringLiteral("Файлов: ") + files);
    // The statistics name the tables without the prefix, so "store" is there and no name begins
    // with "ks_".
    QCOMPARE(local(QStringLiteral("SELECT HOW_ROWS FROM SYS_TABLE_STAT WHERE NAME = 'store'")).value(0), goods);
    QVERIFY(local(QStringLiteral("SELECT COUNT(*) FROM SYS_TABLE_STAT WHERE NAME STARTING WITH 'ks_'")).value(0) ==
            QStringLiteral("0"));
    QCOMPARE(FScripts->FDSTableStat->recordCount(),
             local(QStringLiteral("SELECT COUNT(*) FROM SYS_TABLE_STAT")).value(0).toInt());

    // serverRows is used here only to run the statement, and its result is ignored. The query that
    // follows confirms that the tables are gone.
    for (const QString &t : fileTables)
        serverRows(*m_server, QStringLiteral("DROP TABLE ") + t);
    QVERIFY(serverRows(*m_server, QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'files%'")).isEmpty());
    child<QPushButton>("BStatRefresh")->click();
    // The label stays, with nothing after it and not a zero, while the goods line still has its
    // count: the absent tables do not spoil the rest of the summary.
    QCOMPARE(summary->name(6), QStringLiteral("Файлов: "));
    QCOMPARE(summary->name(0), QStringLiteral("Товаров: ") + goods);
}

// Supplies main() with an application object and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestScriptConsoles)
#include "tst_scriptconsoles.moc"
