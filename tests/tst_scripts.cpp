#include "ProgramFixture.h"
#include "ShopServer.h"

#include "app/TFMain.h"
#include "exchange/TFServerGo.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxLexers.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/RadioGroup.h"
#include "scripts/ScriptsTreeFill.h"
#include "scripts/ScriptsTreeStore.h"
#include "scripts/TFScripts.h"
#include "scripts/items/TFScriptsFile.h"
#include "scripts/items/TFScriptsHTML.h"
#include "scripts/items/TFScriptsImage.h"
#include "scripts/items/TFScriptsPHP.h"
#include "scripts/items/TFScriptsTempl.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include "exchange/XmlElement.h"
#include "shell/NameDialog.h"
#include "shell/TextRoutines.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <sys/prctl.h>

#include <csignal>
#include <functional>
#include <memory>

// The scripts window on the program's own start-up against the stand-in server's demo site, over the real
// shop database: the tree and its reload with the local texts and marks, loading and saving, the file tabs,
// the items on the server, the preview; a second program saving the same file.
class TestScripts : public QObject
{
    Q_OBJECT
private slots:
    // QTest finds these four by name. The TestCase pair runs once around the whole run, init and
    // cleanup run around each test function and around each of its data rows, so ten rows mean ten
    // servers.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name without the ending;
    // QTest calls it first and then runs the test once for each row.
    void treeAnswers_data();
    void treeAnswers();
    void reloadMergesTheEditableFilesByPath();
    void failedStoreLeavesScriptsAsTheyWere();

    void firstLoadShowsTheSite();
    void selectionShowsTheFile_data();
    void selectionShowsTheFile();
    void typedChangesSurviveReloadAndRestart();
    void rebuildKeepsWhatWasOnView();
    void tabsComeBackFromScriptsIni();
    void loadAskesBeforeDroppingChanges();
    void saveAllStopsAtTheFirstRefusal();
    void saveStopsBeforeSending_data();
    void saveStopsBeforeSending();
    void fileAttributesReachTheServer();

    void renamingATemplateSavesFirst();
    void addedItemsAreSelected();
    void picturesAndTheirFolders();
    void serverKeepsRequestsInsideTheSite();
    void cacheClearing();
    void twoProgramsSaveOneFileInTurn();
    void saveAndPreviewShowsTheSite();

private:
    bool openWindow();
    QTreeWidgetItem *nodeOf(const QString &path, int nth = 0) const;
    bool select(const QString &path, int nth = 0);
    QAction *windowAction(const char *name) const;
    bool trigger(const char *name) const;
    void type(const QString &text);
    QStringList local(const QString &sql) const;
    QString localValue(const QString &sql) const;
    QString siteFile(const QString &path) const;
    void writeSiteFile(const QString &path, const QByteArray &bytes) const;
    bool treeReload();

    // The program is started once and stays, while the server below is replaced in init(). Nothing
    // may keep an address or data folder of the server from one test to the next.
    std::unique_ptr<ProgramFixture> m_program;
    std::unique_ptr<ShopServer> m_server;
};

namespace {

// Decodes the code page in which the site keeps files that are not sent as Unicode. A file saved
// with the Unicode box ticked is UTF-8 and has to be read another way, as
// fileAttributesReachTheServer does.
QString fromCp1251(const QByteArray &bytes)
{
    return TextCodec("windows-1251").decode(bytes);
}

// Answers the next name dialog with a text, or cancels it.
void answerName(const QString &name, bool accept = true)
{
    // The answer runs later, when the dialog opens, so the name and the flag are captured by
    // value. The cast is unchecked: the next dialog to open has to be a NameDialog.
    ModalLayer::pushDialogAnswer([name, accept](QDialog *d) {
        auto *dialog = static_cast<NameDialog *>(d);
        dialog->setName(name);
        return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
}

void answerFile(const QString &file)
{
    // Answers the next dialog, which has to be a QFileDialog, with one existing file. The folder
    // is set first because selectFile gets the bare name, which the dialog looks up in its current
    // folder.
    ModalLayer::pushDialogAnswer([file](QDialog *d) {
        auto *dialog = static_cast<QFileDialog *>(d);
        dialog->setDirectory(QFileInfo(file).path());
        dialog->selectFile(QFileInfo(file).fileName());
        return int(QDialog::Accepted);
    });
}

QStringList captionsOf(const QTreeWidget *tree)
{
    // The iterator walks parents before their children and includes nodes in collapsed branches,
    // so the list gives the tree's full order from the top. The const_cast is there because
    // QTreeWidgetItemIterator takes a non-const tree; nothing is changed through it.
    QStringList all;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        all << (*it)->text(0);
    return all;
}

} // namespace

void TestScripts::initTestCase()
{
    // This server serves the program's login; init() puts another in its place before the first
    // test. It has to be running before startOnServer is called with it.
    m_server = std::make_unique<ShopServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_program = std::make_unique<ProgramFixture>();
    m_program->withSystemTalk = false;
    QVERIFY(m_program->startOnServer(*m_server, ShopServer::demoLogin(), ShopServer::demoPassword(),
                                     QStringLiteral("Scripts")));
    ModalLayer::setAnswering(true);
}

void TestScripts::cleanupTestCase()
{
    // Taken down in the reverse order of their making: the window first, then the program it
    // belongs to, then the server. The global pointer is cleared because openWindow() and
    // cleanup() decide by it whether a window exists.
    delete FScripts;
    FScripts = nullptr;
    m_program.reset();
    m_server.reset();
}

void TestScripts::init()
{
    // Every test has a site of its own, as the server's seed makes it, and no local rows.
    m_server = std::make_unique<ShopServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    // The program is not logged in again for each test. Changing the address in its connection
    // settings is what sends its following requests to the new server.
    FConnectParam->params().connection.url = m_server->baseUrl();
    DMMain->QAutoCommit->setSql(QStringLiteral("DELETE FROM SCRIPTS"));
    QVERIFY(DMMain->QAutoCommit->exec());
    // The window restores its file tabs from this file, so tabs left by an earlier test would
    // otherwise come back and upset the tab counts.
    QFile::remove(FMain->ShopFolder + QStringLiteral("Scripts.ini"));
    // Both the answers waiting to be used and the record of boxes and dialogs shown start empty,
    // since tests compare that record as a whole list.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
}

void TestScripts::cleanup()
{
    // Runs after a failed check too, when files may still be marked as changed. Closing without
    // the question keeps the window from asking about them, and deleting it makes the next test
    // open a new one.
    if (FScripts) {
        FScripts->closeWithoutQuestion();
        delete FScripts;
        FScripts = nullptr;
    }
    // A test that stopped halfway may have left answers in the queue, and these would be given to
    // the wrong question later.
    ModalLayer::clearAnswers();
}

// Opens the window by its main menu action and waits for the first tree. Returns false if the
// action is disabled, the window does not show, the tree does not come within 15 seconds, or
// treeLoaded reports a failure in its first argument.
bool TestScripts::openWindow()
{
    QAction *open = FMain->action(QStringLiteral("AScripts"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FScripts || !FScripts->isVisible())
        return false;
    // The spy can only be attached once the window exists, after trigger(). This relies on the
    // first load ending in a later turn of the event loop; a signal sent inside trigger() would be
    // missed and the wait would run out.
    QSignalSpy loaded(FScripts, &TFScripts::treeLoaded);
    return loaded.wait(15000) && loaded.first().first().toBool();
}

bool TestScripts::treeReload()
{
    // Unlike the first load, a refresh finishes before the call returns. So the spy is set up
    // beforehand, there is no waiting, and exactly one treeLoaded with true is expected.
    QSignalSpy loaded(FScripts, &TFScripts::treeLoaded);
    FScripts->AScriptsRefreshExecute();
    return loaded.count() == 1 && loaded.first().first().toBool();
}

// Goes from path to ID through the local table and from ID to node through the tree. One path can
// stand in several places, so nth counts its rows from the top by ABSINDEX: "/templates/blue" is
// the template itself at 0 and the same template under the page about.php at 1. A reload may
// renumber the rows, so look a node up again after it instead of keeping the pointer. Returns null
// when there is no such row or node.
QTreeWidgetItem *TestScripts::nodeOf(const QString &path, int nth) const
{
    const QStringList ids =
        local(QStringLiteral("SELECT ID FROM SCRIPTS WHERE PATH = '%1' ORDER BY ABSINDEX").arg(path));
    if (nth >= ids.size())
        return nullptr;
    for (QTreeWidgetItemIterator it(FScripts->tree()); *it; ++it)
        if (TreeNodeId(*it) == ids[nth].toLongLong())
            return *it;
    return nullptr;
}

// Makes the node current, which is what loads a file into the editor. QTreeWidget sends no change
// signal for a node that is already current, so choosing the same file again has no effect unless
// another node is selected in between. The final comparison catches a selection that was moved
// elsewhere.
bool TestScripts::select(const QString &path, int nth)
{
    QTreeWidgetItem *node = nodeOf(path, nth);
    if (!node)
        return false;
    FScripts->tree()->setCurrentItem(node);
    return FScripts->tree()->currentItem() == node;
}

QAction *TestScripts::windowAction(const char *name) const
{
    return FScripts->findChild<QAction *>(QLatin1String(name));
}

// QAction::trigger does nothing on a disabled action and gives no sign of it. Returning false for
// a missing or disabled one lets QVERIFY(trigger(...)) check in one step that the command was
// offered and started.
bool TestScripts::trigger(const char *name) const
{
    QAction *a = windowAction(name);
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

// Key presses carrying the characters, as a keyboard of any layout sends them.
static void typeInto(QWidget *widget, const QString &text)
{
    // A letter such as "п" goes as key code 0 with its text, because editors insert the text and
    // not the code. A line break goes as Key_Return without text, since it is handled as a
    // command. Events are sent straight to the widget, so neither focus nor an active window is
    // needed.
    for (const QChar c : text) {
        const int key = c == QLatin1Char('\n') ? int(Qt::Key_Return) : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key ? QString() : QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key ? QString() : QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void TestScripts::type(const QString &text)
{
    SyntaxEditor *memo = FScripts->memo();
    // The caret goes to the end first, so typed text is appended whatever was selected before.
    // Tests count on that when they expect the old text followed by the typed one.
    memo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    typeInto(memo, text);
}

// Reads a query through the program's shared QSelect into one string per row, with cells joined by
// "|". A null cell becomes the word NULL, so it differs from an empty text: a sheet with a mark
// and no description reads "5|a.css|1|NULL". A failed query gives the single row "<failed>", which
// makes the comparison fail with a readable value.
QStringList TestScripts::local(const QString &sql) const
{
    QStringList out;
    FbQuery &q = *DMMain->QSelect;
    q.setSql(sql);
    if (!q.exec())
        return {QStringLiteral("<failed>")};
    // exec() already stands on the first row, so eof is tested before reading and an empty result
    // gives an empty list.
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    q.close();
    return out;
}

QString TestScripts::localValue(const QString &sql) const
{
    // No row at all gives an empty string here, while a row holding a null gives "NULL".
    return local(sql).value(0);
}

// Reads a file from the server's disk, past the program, so it shows what really arrived there.
// The text "<missing>" stands for a file that cannot be opened and keeps it apart from an empty
// one.
QString TestScripts::siteFile(const QString &path) const
{
    QFile f(m_server->dataFolder() + QStringLiteral("/site") + path);
    return f.open(QIODevice::ReadOnly) ? fromCp1251(f.readAll()) : QStringLiteral("<missing>");
}

void TestScripts::writeSiteFile(const QString &path, const QByteArray &bytes) const
{
    // The path is joined to the site folder as it is, so "/../leak.css" lands in the data folder,
    // next to the site and not inside it.
    const QString file = m_server->dataFolder() + QStringLiteral("/site") + path;
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void TestScripts::treeAnswers_data()
{
    // The expected text is the nick followed by one group for each node, parted by ";". The seven
    // values in a group are name, path, level, kind, description, cache switch and cache time.
    // Node "b" sends neither cache attribute and reads ",1,0" at its end: caching on, time 0.
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("read");
    QTest::newRow("nodes with what they carry")
        << "<DIRERADORA DBNick=\"ks\"><NODE name=\"a.php\" path=\"/a.php\" tlevel=\"3\" kind=\"9\" unit_info=\"u\" "
           "cache_on=\"0\" cache_time=\"60\"/><NODE name=\"b\" path=\"/b\" tlevel=\"1\" kind=\"12\"/></DIRERADORA>"
        << true << "ks;a.php,/a.php,3,9,u,0,60;b,/b,1,12,,1,0";
    // Values that are no numbers fall back instead of failing the answer. A missing name becomes
    // "?", the level "two" becomes 0, the cache switch "yes" becomes 1 as if it were absent, and
    // an empty cache time becomes 0.
    QTest::newRow("a node without a name or numbers")
        << "<R DBNick=\"\"><X path=\"/x.css\" kind=\"4\" tlevel=\"two\" cache_on=\"yes\" cache_time=\"\"/></R>" << true
        << ";?,/x.css,0,4,,1,0";
    // The first node here is complete and only the second is cut off, so this row shows that a
    // broken answer is refused whole.
    QTest::newRow("a cut answer") << "<DIRERADORA DBNick=\"ks\"><NODE name=\"a\"/><NODE" << false << QString();
    QTest::newRow("no XML") << "PHP_ERROR" << false << QString();
}

void TestScripts::treeAnswers()
{
    QFETCH(QString, xml);
    QFETCH(bool, ok);
    QFETCH(QString, read);
    ScriptTreeAnswer answer;
    QCOMPARE(ScriptsTreeStore::parse(xml, &answer), ok);
    if (!ok) {
        // After a refusal the answer holds no nodes, not even those read before the break, so a
        // caller cannot store half a tree.
        QVERIFY(answer.nodes.empty());
        return;
    }
    QStringList parts{answer.dbNick};
    for (const ScriptTreeNode &n : answer.nodes)
        parts << QStringList{n.name, n.path, QString::number(n.tlevel), QString::number(n.kind), n.unitInfo,
                             QString::number(n.cacheOn), QString::number(n.cacheTime)}
                     .join(QLatin1Char(','));
    QCOMPARE(parts.join(QLatin1Char(';')), read);
}

void TestScripts::reloadMergesTheEditableFilesByPath()
{
    // Rows as a first load and edits left them: a group, a loaded page nobody changed, a picture, a script, a
    // changed sheet, and a changed module the server has dropped since.
    const QString insert = QStringLiteral(
        "INSERT INTO SCRIPTS (ID, NAME, PATH, TLEVEL, ABSINDEX, KIND, WAS_CHANGE, CONTENT, SAVE_STATE, UNIT_INFO, "
        "CACHE_ON, CACHE_TIME, UNICODE_ON) VALUES (%1)");
    const QStringList rows = {
        "1, 'G', '', 0, 1, 0, NULL, NULL, NULL, NULL, 1, 0, 0",
        "2, 'p.php', '/p.php', 1, 2, 9, 0, '<?php', '3', 'mine', 0, 30, 0",
        "3, 'x.png', '/images/x.png', 1, 3, 13, NULL, NULL, NULL, NULL, 1, 0, 0",
        "4, 'new.js', '/t/new.js', 1, 4, 5, NULL, NULL, NULL, NULL, 1, 0, 0",
        "5, 'a.css', '/t/a.css', 1, 5, 4, 1, 'body {}', '12', NULL, 1, 0, 1",
        "6, 'gone.php', '/modules/gone.php', 1, 6, 2, 1, 'lost', NULL, NULL, 1, 0, 0",
    };
    // The rows are put in directly, with IDs chosen here, because the window is not open in this
    // test and the store is called on its own.
    for (const QString &values : rows) {
        DMMain->QAutoCommit->setSql(insert.arg(values));
        QVERIFY(DMMain->QAutoCommit->exec());
    }
    // The page and the picture change places, the script's cache setting changed on the server.
    ScriptTreeAnswer answer;
    QVERIFY(ScriptsTreeStore::parse(
        "<DIRERADORA DBNick=\"db\"><NODE name=\"G\" path=\"\" tlevel=\"0\" kind=\"0\"/>"
        "<NODE name=\"x.png\" path=\"/images/x.png\" tlevel=\"1\" kind=\"13\"/>"
        "<NODE name=\"p.php\" path=\"/p.php\" tlevel=\"1\" kind=\"9\" unit_info=\"server\" cache_on=\"1\"/>"
        "<NODE name=\"new.js\" path=\"/t/new.js\" tlevel=\"1\" kind=\"5\" cache_time=\"5\"/>"
        "<NODE name=\"a.css\" path=\"/t/a.css\" tlevel=\"1\" kind=\"4\" unit_info=\"server\"/></DIRERADORA>",
        &answer));
    // Asked before the store, while the old rows are still there to compare with. Of the rows,
    // only gone.php is both marked as changed and absent from the answer, so it alone is named,
    // with its path in brackets.
    QCOMPARE(ScriptsTreeStore::goneChangedFiles(DMMain->FIBDatabase, DMMain->FIBTransaction, answer),
             QStringList{QStringLiteral("gone.php (/modules/gone.php)")});
    // IDs are given anew in the order of the answer, and the path ties old rows to new ones: p.php
    // goes from 2 to 3 and x.png from 3 to 2. The page keeps its description "mine" and cache
    // values 0 and 30 although the server sent "server" and 1. The script new.js had neither text
    // nor mark, so it takes the cache time 5 from the server.
    QVERIFY(ScriptsTreeStore::store(DMMain->FIBDatabase, answer, false));
    // Local texts, marks and settings win over what the server sent, at their new places too.
    QCOMPARE(local(QStringLiteral("SELECT ID, ABSINDEX, NAME, WAS_CHANGE, CONTENT, SAVE_STATE, UNIT_INFO, CACHE_ON, "
                                  "CACHE_TIME, UNICODE_ON FROM SCRIPTS ORDER BY ID")),
             (QStringList{"1|1|G|NULL|NULL|NULL|NULL|1|0|0", "2|2|x.png|NULL|NULL|NULL|NULL|1|0|0",
                          "3|3|p.php|0|<?php|3|mine|0|30|0", "4|4|new.js|NULL|NULL|NULL|NULL|1|5|0",
                          "5|5|a.css|1|body {}|12|NULL|1|0|1"}));
    // The store must leave nothing behind in SCRIPTS_BACKUP, after a success here and after a
    // failure in the next test.
    QCOMPARE(localValue(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS_BACKUP")), QStringLiteral("0"));
    // Five rows took the IDs 1 to 5, so 6 shows that the generator goes on behind the numbers the
    // store gave out.
    QCOMPARE(DMMain->GenId(QStringLiteral("GEN_SCRIPTS_ID")), qint64(6));

    // New rows take the Unicode setting; a row already like its node is not written again.
    answer.nodes.push_back({.name = QStringLiteral("b.css"), .path = QStringLiteral("/t/b.css"), .tlevel = 1, .kind = 4});
    // The same answer again with one node more and the Unicode setting on. The picture x.png holds
    // no local text and goes from 0 to 1, a.css had 1 already, and b.css comes in as row 6 with 1.
    QVERIFY(ScriptsTreeStore::store(DMMain->FIBDatabase, answer, true));
    QCOMPARE(local(QStringLiteral("SELECT ID, NAME, UNICODE_ON FROM SCRIPTS WHERE ID IN (2, 5, 6) ORDER BY ID")),
             (QStringList{"2|x.png|1", "5|a.css|1", "6|b.css|1"}));
}

void TestScripts::failedStoreLeavesScriptsAsTheyWere()
{
    DMMain->QAutoCommit->setSql(QStringLiteral("INSERT INTO SCRIPTS (ID, NAME, PATH, TLEVEL, ABSINDEX, KIND, "
                                               "WAS_CHANGE, CONTENT) VALUES (1, 'a.css', '/a.css', 1, 1, 4, 1, 'kept')"));
    QVERIFY(DMMain->QAutoCommit->exec());
    // Every column is kept for the comparison. The answer's first node has the path of this row,
    // so a store that stopped halfway without undoing its work would show up here.
    const QStringList before = local(QStringLiteral("SELECT * FROM SCRIPTS"));
    ScriptTreeAnswer answer;
    answer.nodes.push_back({.name = QStringLiteral("a.css"), .path = QStringLiteral("/a.css"), .kind = 4});
    // A path longer than the table takes: the insert of the second node fails.
    answer.nodes.push_back({.name = QStringLiteral("b.css"), .path = QLatin1Char('/') + QString(300, QLatin1Char('b')),
                            .kind = 4});
    // The failing insert brings up the error report, and this answer closes it. The check on
    // shownDialogs below makes sure the failure was reported and not passed over in silence.
    ModalLayer::pushDialogAnswer([](QDialog *) { return 1; });
    QVERIFY(!ScriptsTreeStore::store(DMMain->FIBDatabase, answer, false));
    QCOMPARE(ModalLayer::shownDialogs(), QStringList{QStringLiteral("FErrorReport")});
    QCOMPARE(local(QStringLiteral("SELECT * FROM SCRIPTS")), before);
    QCOMPARE(localValue(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS_BACKUP")), QStringLiteral("0"));
}

void TestScripts::firstLoadShowsTheSite()
{
    QVERIFY(openWindow());
    QCOMPARE(FScripts->DBNick, QStringLiteral("ks"));
    QTreeWidget *tree = FScripts->tree();
    // The whole tree hangs on one root node, and the first four captions below follow one branch
    // down from it.
    QCOMPARE(tree->topLevelItemCount(), 1);
    const QStringList captions = captionsOf(tree);
    // Groups take their captions from the language set; files and folders show their names.
    QCOMPARE(captions.mid(0, 4),
             (QStringList{QStringLiteral("Сайт"), QStringLiteral("Шаблоны"), QStringLiteral("blue"),
                          QStringLiteral("style.css")}));
    QVERIFY(captions.contains(QStringLiteral("Модули")));
    // With n captions the expected row is "n|1|n|0". So there is one local row for each tree node,
    // the IDs run from 1 to n, and in sum ABSINDEX does not differ from the ID.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*), MIN(ID), MAX(ID), SUM(ABSINDEX - ID) FROM SCRIPTS")).value(0),
             QStringLiteral("%1|1|%1|0").arg(captions.size()));
    // The picture numbers match the KIND values that a module and a picture carry in the rows of
    // reloadMergesTheEditableFilesByPath, 2 and 13.
    QCOMPARE(TreeNodeImage(nodeOf(QStringLiteral("/modules/news.php"))), 2);
    QCOMPARE(TreeNodeImage(nodeOf(QStringLiteral("/images/goods/tea.jpg"))), 13);
    // After the first load the root is current. It is no file, so the editor is disabled, and the
    // one tab present is the browse tab.
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    QVERIFY(!FScripts->memo()->isEnabled());
    QCOMPARE(FScripts->fileTabs()->count(), 1);
}

void TestScripts::selectionShowsTheFile_data()
{
    // Each row names a node, the lexer expected for it and the complete set of AItem actions that
    // may be enabled. An empty lexer marks nodes with no text to edit, for which the editor must
    // stay disabled.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("nth");
    QTest::addColumn<QString>("lexer");
    QTest::addColumn<QString>("panel"); // module panel, parameter description, cache settings: "+" shown / enabled
    QTest::addColumn<QStringList>("items");
    QTest::newRow("module") << "/modules/news.php" << 0 << "PHP" << "+++"
                            << QStringList{"AItemTemplAdd", "AItemPHP", "AItemPHPAdd", "AItemPHPRename",
                                           "AItemPHPRemove", "AItemTempl"};
    QTest::newRow("page") << "/catalog.php" << 0 << "PHP" << "+--"
                          << QStringList{"AItemTemplAdd", "AItemPHP", "AItemPHPAdd", "AItemPHPRename",
                                         "AItemPHPRemove", "AItemTempl"};
    QTest::newRow("HTML page") << "/templates/default/catalog/catalog.htm" << 0 << "HTML documents" << "---"
                               << QStringList{"AItemTemplAdd", "AItemPHP", "AItemPHPAdd", "AItemTempl", "AItemHTML",
                                              "AItemHTMLRename", "AItemHTMLRemove"};
    // The blank at the end belongs to the lexer's name; the comparison is exact and fails without
    // it.
    QTest::newRow("style sheet") << "/templates/blue/style.css" << 0 << "Style sheets " << "---"
                                 << QStringList{"AItemTemplAdd", "AItemPHP", "AItemPHPAdd", "AItemTempl", "AItemFile",
                                                "AItemFileRename", "AItemFileRemove"};
    QTest::newRow("script") << "/templates/default/menu.js" << 0 << "Java Script" << "---"
                            << QStringList{"AItemTemplAdd", "AItemPHP", "AItemPHPAdd", "AItemTempl", "AItemFile",
                                           "AItemFileRename", "AItemFileRemove"};
    QTest::newRow("template") << "/templates/blue" << 0 << QString() << "---"
                              << QStringList{"AItemTemplAdd", "AItemPHP", "AItemPHPAdd", "AItemTempl",
                                             "AItemTemplRename", "AItemTemplRemove", "AItemFile", "AItemFileAdd"};
    // The same path as the row before, but its second place in the tree, below a PHP page. Only
    // there can HTML pages be added, which is why the two AItemHTML actions join the list.
    QTest::newRow("template of a page") << "/templates/blue" << 1 << QString() << "---"
                                        << QStringList{"AItemTemplAdd", "AItemPHP", "AItemPHPAdd", "AItemTempl",
                                                       "AItemTemplRename", "AItemTemplRemove", "AItemFile",
                                                       "AItemFileAdd", "AItemHTML", "AItemHTMLAdd"};
    // The topmost picture folder takes new pictures and folders but offers no renaming or removal,
    // unlike the folder below it in the next row.
    QTest::newRow("the top picture folder")
        << "/images" << 0 << QString() << "---"
        << QStringList{"AItemTemplAdd", "AItemPHP", "AItemPHPAdd", "AItemTempl", "AItemImage", "AItemImageAdd",
                       "AItemImageDirAdd"};
    QTest::newRow("a picture folder") << "/images/goods" << 0 << QString() << "---"
                                      << QStringList{"AItemTemplAdd", "AItemPHP", "AItemPHPAdd", "AItemTempl",
                                                     "AItemImage", "AItemImageAdd", "AItemImageDirAdd",
                                                     "AItemImageDirRename", "AItemImageDirRemove"};
    QTest::newRow("a picture") << "/images/goods/tea.jpg" << 0 << QString() << "---"
                               << QStringList{"AItemTemplAdd", "AItemPHP", "AItemPHPAdd", "AItemTempl", "AItemImage",
                                              "AItemImageRename", "AItemImageRemove"};
}

void TestScripts::selectionShowsTheFile()
{
    QFETCH(QString, path);
    QFETCH(int, nth);
    QFETCH(QString, lexer);
    QFETCH(QString, panel);
    QFETCH(QStringList, items);
    QVERIFY(openWindow());
    // The window is open by now and the spy starts just before the selection, so it counts the
    // content loads caused by this test alone.
    QSignalSpy loads(FScripts, &TFScripts::contentLoaded);
    QVERIFY(select(path, nth));
    SyntaxEditor *memo = FScripts->memo();
    if (lexer.isEmpty()) {
        // A folder or picture must leave the editor empty and send no load at all.
        QVERIFY(!memo->isEnabled());
        QVERIFY(memo->text().isEmpty());
        QCOMPARE(loads.count(), 0);
    } else {
        // An empty local text comes from the server at once.
        QCOMPARE(loads.count(), 1);
        QVERIFY(memo->isEnabled());
        QCOMPARE(memo->text(), siteFile(path));
        // The loaded text is also written to the local row at once, with the mark set to 0. That
        // is how a loaded, unchanged file differs from one not loaded yet, whose mark is NULL.
        QCOMPARE(localValue(QStringLiteral("SELECT CONTENT FROM SCRIPTS WHERE PATH = '%1'").arg(path)), siteFile(path));
        QCOMPARE(localValue(QStringLiteral("SELECT WAS_CHANGE FROM SCRIPTS WHERE PATH = '%1'").arg(path)),
                 QStringLiteral("0"));
        QCOMPARE(SyntaxLexers::current(memo), lexer);
        QVERIFY(!windowAction("AContentUndo")->isEnabled());
        // Selected again, the local text stays: nothing more is asked of the server.
        QVERIFY(select(QStringLiteral("/images")));
        QVERIFY(select(path, nth));
        QCOMPARE(loads.count(), 1);
    }
    // isVisibleTo asks whether the widget would show if the window did, so a widget hidden through
    // one of its parents counts as hidden too.
    const auto shown = [](QWidget *w) { return w->isVisibleTo(FScripts) ? QLatin1Char('+') : QLatin1Char('-'); };
    auto *unit = FScripts->findChild<QWidget *>(QStringLiteral("PUnitParams"));
    auto *param = FScripts->findChild<QWidget *>(QStringLiteral("DBEParamInfo"));
    auto *cache = FScripts->findChild<QWidget *>(QStringLiteral("GBCache"));
    // The three signs are the module panel, the parameter field and the cache box. The field
    // counts only when its panel is shown and the field is enabled: the page row's "+--" means a
    // visible panel, a disabled parameter field and no cache settings.
    QCOMPARE(QString() + shown(unit) + (unit->isVisibleTo(FScripts) && param->isEnabled() ? '+' : '-') + shown(cache),
             panel);
    // The enabled actions are collected from the window and compared as a full set, so an extra
    // one fails just like a missing one. Both lists are sorted because findChildren returns them
    // in the order of the object tree.
    QStringList enabled;
    for (QAction *a : FScripts->findChildren<QAction *>()) {
        if (a->objectName().startsWith(QLatin1String("AItem")) && a->isEnabled())
            enabled << a->objectName();
    }
    enabled.sort();
    items.sort();
    QCOMPARE(enabled, items);
}

void TestScripts::typedChangesSurviveReloadAndRestart()
{
    QVERIFY(openWindow());
    const QString sheet = QStringLiteral("/templates/blue/style.css");
    QVERIFY(select(QStringLiteral("/templates/default/menu.js")));
    QVERIFY(select(sheet));
    // Kept so that the end of the test can show that none of the edits reached the server.
    const QString before = FScripts->memo()->text();
    type(QStringLiteral("/* правка */"));
    QTreeWidgetItem *node = nodeOf(sheet);
    QVERIFY(node->font(0).bold());
    QVERIFY(windowAction("AContentUndo")->isEnabled());
    QCOMPARE(localValue(QStringLiteral("SELECT WAS_CHANGE FROM SCRIPTS WHERE PATH = '%1'").arg(sheet)),
             QStringLiteral("1"));
    // The reload takes the text from the editor first and keeps it through the new rows; the update
    // transaction, held open meanwhile by another window's read, sees them and writes on without a conflict.
    DMMain->QUpdate->setSql(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS"));
    QVERIFY(DMMain->QUpdate->exec());
    DMMain->QUpdate->close();
    QVERIFY(treeReload());
    const QString edited = before + QStringLiteral("/* правка */");
    QCOMPARE(localValue(QStringLiteral("SELECT CONTENT, WAS_CHANGE FROM SCRIPTS WHERE PATH = '%1'").arg(sheet)),
             edited + QStringLiteral("|1"));
    // A file that was loaded but not changed keeps its local text through a plain reload as well;
    // only the restart further down drops it.
    QCOMPARE(localValue(QStringLiteral("SELECT CONTENT FROM SCRIPTS WHERE PATH = '/templates/default/menu.js'")),
             siteFile(QStringLiteral("/templates/default/menu.js")));
    QVERIFY(nodeOf(sheet)->font(0).bold());
    QCOMPARE(FScripts->tree()->currentItem(), nodeOf(sheet));
    QCOMPARE(FScripts->memo()->text(), edited);
    // Takes the mark off without touching the text. Typing one more blank must then set it again,
    // which shows that the mark follows each edit and not just the first one after loading.
    trigger("ASetAsNoChange");
    QVERIFY(!nodeOf(sheet)->font(0).bold());
    type(QStringLiteral(" "));
    QVERIFY(ModalLayer::shownDialogs().isEmpty());
    QCOMPARE(localValue(QStringLiteral("SELECT WAS_CHANGE FROM SCRIPTS WHERE PATH = '%1'").arg(sheet)),
             QStringLiteral("1"));
    // The test does not move the focus out of the editor, so the handler is called directly. The
    // row read after the restart has to hold the text with the added blank.
    FScripts->SyntaxMemoExit();
    const QString edited2 = edited + QLatin1Char(' ');

    // A restart keeps only the changed row; the reload after it brings the tree back around it.
    FScripts->close();
    // After closing, both texts are still there, menu.js and the sheet. The unchanged one goes
    // only when the window is shown again and reloads, after which the sheet's row is the only one
    // with a text.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS WHERE CONTENT IS NOT NULL")).value(0),
             QStringLiteral("2"));
    // Showing the window again starts a load of its own, which ends later just like the first one,
    // so the spy may be attached after the call.
    FScripts->show();
    QSignalSpy loaded(FScripts, &TFScripts::treeLoaded);
    QVERIFY(loaded.wait(15000));
    QCOMPARE(local(QStringLiteral("SELECT PATH, CONTENT FROM SCRIPTS WHERE CONTENT IS NOT NULL")),
             QStringList{sheet + QLatin1Char('|') + edited2});
    QVERIFY(nodeOf(sheet)->font(0).bold());
    QVERIFY(nodeOf(sheet)->parent()->isExpanded());
    // Neither the reload nor the restart has sent anything: the server still has the text as it
    // was before the typing.
    QCOMPARE(siteFile(sheet), before);
}

void TestScripts::rebuildKeepsWhatWasOnView()
{
    QVERIFY(openWindow());
    // The window is made small so that the tree is taller than its view and the scroll position
    // has a value worth keeping.
    FScripts->resize(600, 300);
    QTreeWidget *tree = FScripts->tree();
    // Sets up a known state: only the way down to the selected picture is open, and the branch
    // with news.php stays closed until the rebuild.
    tree->collapseAll();
    tree->topLevelItem(0)->setExpanded(true);
    nodeOf(QStringLiteral("/images"))->setExpanded(true);
    nodeOf(QStringLiteral("/images/goods"))->setExpanded(true);
    QVERIFY(select(QStringLiteral("/images/goods/tea.jpg")));
    // A file changed behind a collapsed branch shows bold with its branch opened.
    DMMain->QAutoCommit->setSql(QStringLiteral("UPDATE SCRIPTS SET WAS_CHANGE = 1 WHERE PATH = '/modules/news.php'"));
    QVERIFY(DMMain->QAutoCommit->exec());
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
    const int scroll = tree->verticalScrollBar()->value();
    QStringList expanded;
    // Open branches are noted by key and not by node pointer, so that the two lists can be
    // compared across the rebuild.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->isExpanded())
            expanded << ScriptsTreeFill::keyOf(*it);
    trigger("AScriptsTree");
    QCOMPARE(tree->currentItem(), nodeOf(QStringLiteral("/images/goods/tea.jpg")));
    QTreeWidgetItem *news = nodeOf(QStringLiteral("/modules/news.php"));
    QVERIFY(news->font(0).bold());
    QVERIFY(news->parent()->isExpanded() && news->parent()->parent()->isExpanded());
    QStringList after;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->isExpanded())
            after << ScriptsTreeFill::keyOf(*it);
    // There must be more open branches than before, because those above the changed module were
    // opened, and the loop below checks that none of the earlier ones was lost.
    QVERIFY(after.size() > expanded.size());
    for (const QString &key : expanded)
        QVERIFY2(after.contains(key), qPrintable(key));
    QCOMPARE(tree->verticalScrollBar()->value(), scroll);
}

void TestScripts::tabsComeBackFromScriptsIni()
{
    QVERIFY(openWindow());
    QTabBar *tabs = FScripts->fileTabs();
    // Tab 0 is the browse tab, which is there from the start. The two files get tabs 1 and 2, and
    // a newly added tab becomes the current one.
    for (const char *path : {"/modules/news.php", "/templates/default/style.css"}) {
        QVERIFY(select(QLatin1String(path)));
        QVERIFY(trigger("AFileTabAdd"));
    }
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->currentIndex(), 2);
    // A file with a tab of its own selects that tab; others go to the browse tab.
    QVERIFY(select(QStringLiteral("/modules/news.php")));
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(select(QStringLiteral("/about.php")));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(0), QStringLiteral("about.php"));
    FScripts->close();
    // The first line, home_special, stands for the browse tab whatever file it shows, here
    // about.php. The tabs with files of their own follow, one path to a line, in tab order.
    QCOMPARE(m_program->readFile(QStringLiteral("Scripts/Scripts.ini")),
             QStringLiteral("home_special\n/modules/news.php\n/templates/default/style.css\n"));

    // A path the server has dropped meanwhile keeps its tab, which then selects nothing.
    QVERIFY(QFile::remove(m_server->dataFolder() + QStringLiteral("/site/templates/default/style.css")));
    FScripts->show();
    QSignalSpy loaded(FScripts, &TFScripts::treeLoaded);
    QVERIFY(loaded.wait(15000));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(1), QStringLiteral("news.php"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("style.css"));
    QCOMPARE(tabs->currentIndex(), 0);
    // Switching the tab works the other way round as well: it selects the file's node in the tree
    // and brings its text into the editor.
    tabs->setCurrentIndex(1);
    QCOMPARE(FScripts->tree()->currentItem(), nodeOf(QStringLiteral("/modules/news.php")));
    QCOMPARE(FScripts->memo()->text(), siteFile(QStringLiteral("/modules/news.php")));
    tabs->setCurrentIndex(2);
    QVERIFY(!FScripts->memo()->isEnabled());
    QVERIFY(FScripts->memo()->text().isEmpty());
    // Closing the last tab makes its left neighbour current, and the tree selection has to follow
    // to that tab's file.
    QVERIFY(trigger("AFileTabClose"));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(FScripts->tree()->currentItem(), nodeOf(QStringLiteral("/modules/news.php")));
}

void TestScripts::loadAskesBeforeDroppingChanges()
{
    QVERIFY(openWindow());
    const QString page = QStringLiteral("/templates/default/about/about.htm");
    QVERIFY(select(page));
    type(QStringLiteral("<p>новое</p>"));
    const QString edited = FScripts->memo()->text();
    // With No the load is given up and the typed text stays. The two answers pushed further down
    // are used in order: Yes to the same question, then OK to the message about the missing path.
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    QVERIFY(trigger("AContentRefresh"));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("ClearContent")});
    QCOMPARE(FScripts->memo()->text(), edited);

    // Gone from the server, the file keeps its text and mark.
    QVERIFY(QFile::remove(m_server->dataFolder() + QStringLiteral("/site") + page));
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(trigger("AContentRefresh"));
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{QStringLiteral("ClearContent"), QStringLiteral("WrongPath")}));
    // The message has to name the path, so that the user can tell which file is gone.
    QVERIFY(ModalLayer::shownBoxes().last().text.contains(page));
    QCOMPARE(localValue(QStringLiteral("SELECT CONTENT, WAS_CHANGE FROM SCRIPTS WHERE PATH = '%1'").arg(page)),
             edited + QStringLiteral("|1"));
    QVERIFY(nodeOf(page)->font(0).bold());
}

void TestScripts::saveAllStopsAtTheFirstRefusal()
{
    QVERIFY(openWindow());
    // The test relies on the files being saved in this order: the switch set below lets the first
    // save through and refuses the next, which has to be index.htm.
    const QStringList files = {QStringLiteral("/templates/blue/style.css"),
                               QStringLiteral("/templates/default/index/index.htm"),
                               QStringLiteral("/modules/news.php")};
    QStringList edited;
    for (const QString &path : files) {
        QVERIFY(select(path));
        type(QStringLiteral("\n// ") + path);
        edited << FScripts->memo()->text();
    }
    // The server takes the first save and refuses the second.
    QVERIFY(m_server->setSwitch(QStringLiteral("keyword"), QStringLiteral("ACCESS_DENIED"), 1, 0, 1));
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(trigger("ASaveAllFiles"));
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{QStringLiteral("AccessDenied"), QStringLiteral("SaveStopped")}));
    QVERIFY(ModalLayer::shownBoxes().last().text.contains(QStringLiteral("index.htm")));
    // The first file did arrive, the other two did not. Even so all three keep their marks: a run
    // that stops clears none of them, so the next run sends the first file again along with the
    // rest.
    QCOMPARE(siteFile(files[0]), edited[0]);
    QVERIFY(siteFile(files[1]) != edited[1]);
    QVERIFY(siteFile(files[2]) != edited[2]);
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS WHERE WAS_CHANGE = 1")).value(0), QStringLiteral("3"));
    for (const QString &path : files)
        QVERIFY(nodeOf(path)->font(0).bold());

    // With the refusal lifted the same command goes through all the files, and only then do the
    // marks and the bold captions disappear.
    QVERIFY(m_server->clearSwitch());
    QVERIFY(trigger("ASaveAllFiles"));
    for (int i = 0; i < files.size(); ++i) {
        QCOMPARE(siteFile(files[i]), edited[i]);
        QVERIFY(!nodeOf(files[i])->font(0).bold());
    }
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS WHERE WAS_CHANGE > 0")).value(0), QStringLiteral("0"));
}

void TestScripts::saveStopsBeforeSending_data()
{
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QStringList>("keys");
    // The text itself is ordinary; the words in the comment are what the check for encoded files
    // reacts to. It shows one box, while a character that windows-1251 cannot hold shows two.
    QTest::newRow("encoded text") << "/* ionCube Loader */" << QStringList{QStringLiteral("EncodeStop")};
    QTest::newRow("a character outside the code page")
        << "/* 日本 */" << QStringList{QStringLiteral("CodePageChar"), QStringLiteral("SaveStopped")};
}

void TestScripts::saveStopsBeforeSending()
{
    QFETCH(QString, middle);
    QFETCH(QStringList, keys);
    QVERIFY(openWindow());
    const QStringList files = {QStringLiteral("/templates/blue/style.css"),
                               QStringLiteral("/templates/default/print.css"),
                               QStringLiteral("/templates/default/style.css")};
    QStringList before;
    // The text under test goes into the second of three files. The first must therefore reach the
    // server and the third must not, which shows that the run stops there instead of skipping the
    // file.
    for (const QString &path : files) {
        before << siteFile(path);
        QVERIFY(select(path));
        type(path == files[1] ? middle : QStringLiteral("/* ok */"));
    }
    // One OK for each box the row expects, pushed before the save starts.
    for (int i = 0; i < keys.size(); ++i)
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(trigger("ASaveAllFiles"));
    QCOMPARE(ModalLayer::shownKeys(), keys);
    QCOMPARE(siteFile(files[0]), before[0] + QStringLiteral("/* ok */"));
    QCOMPARE(siteFile(files[1]), before[1]);
    QCOMPARE(siteFile(files[2]), before[2]);
    // As with a refusal by the server, all three marks stay, the one of the file already sent
    // included.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS WHERE WAS_CHANGE = 1")).value(0), QStringLiteral("3"));
}

void TestScripts::fileAttributesReachTheServer()
{
    QVERIFY(openWindow());
    // A module below the first level sends its descriptions; a page sends its description and no parameters.
    QVERIFY(select(QStringLiteral("/modules/news.php")));
    auto *unit = FScripts->findChild<QLineEdit *>(QStringLiteral("DBEUnitInfo"));
    auto *param = FScripts->findChild<QLineEdit *>(QStringLiteral("DBEParamInfo"));
    QCOMPARE(unit->text(), QStringLiteral("Новости на главной"));
    // end(false) puts the cursor at the end without selecting, so the typed text is added to the
    // old description.
    unit->end(false);
    typeInto(unit, QStringLiteral(" и акции"));
    param->end(false);
    typeInto(param, QStringLiteral(", $topic"));
    // Changing a description alone, with the file's text untouched, is enough to mark the file.
    QVERIFY(nodeOf(QStringLiteral("/modules/news.php"))->font(0).bold());
    auto *unicode = FScripts->findChild<QCheckBox *>(QStringLiteral("DBCBUnicode"));
    unicode->click();
    QVERIFY(select(QStringLiteral("/catalog.php")));
    // The same field now shows the page's description. The edits made for the module have to be
    // kept with its row by then, since the save below sends both files.
    unit->end(false);
    typeInto(unit, QStringLiteral("!"));
    QVERIFY(trigger("ASaveAllFiles"));
    QCOMPARE(ModalLayer::shownKeys(), QStringList());
    // Columns are path, description, parameters and the Unicode flag. The page has an empty third
    // column and 0; the module has both texts with their additions and 1.
    QCOMPARE(m_server->query(QStringLiteral("SELECT path, unit_info, param_info, unicode FROM script_attributes "
                                            "WHERE path IN ('/modules/news.php', '/catalog.php') ORDER BY path")),
             (QStringList{QStringLiteral("/catalog.php|Каталог товаров раздела!||0"),
                          QStringLiteral("/modules/news.php|Новости на главной и акции|$count: сколько новостей, "
                                         "$topic|1")}));
    // Sent as Unicode, the module is UTF-8 on the server.
    QFile module(m_server->dataFolder() + QStringLiteral("/site/modules/news.php"));
    QVERIFY(module.open(QIODevice::ReadOnly));
    // Read as UTF-8 here, because siteFile() would decode the bytes as windows-1251 and give other
    // characters.
    QVERIFY(QString::fromUtf8(module.readAll()).contains(QStringLiteral("Новости на главной.")));
}

void TestScripts::renamingATemplateSavesFirst()
{
    QVERIFY(openWindow());
    const QString sheet = QStringLiteral("/templates/blue/style.css");
    QVERIFY(select(sheet));
    type(QStringLiteral("/* синий */"));
    const QString edited = FScripts->memo()->text();
    // The changed sheet lies inside the template that is about to be renamed, so its text has to
    // be sent before its path changes.
    QVERIFY(select(QStringLiteral("/templates/blue")));
    // Cancel in the question: nothing is saved, asked or renamed.
    ModalLayer::pushBoxAnswer(ModalLayer::IdCancel);
    QVERIFY(trigger("AItemTemplRename"));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("SaveAllContentBefore")});
    // Cancel ends the command at the question, so the name dialog does not open.
    QVERIFY(ModalLayer::shownDialogs().isEmpty());
    QVERIFY(siteFile(sheet) != edited);
    QVERIFY(QDir(m_server->dataFolder() + QStringLiteral("/site/templates/blue")).exists());

    ModalLayer::clearShown();
    // The order follows the command: first the question about saving, then the name dialog.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    answerName(QStringLiteral("sky"));
    QVERIFY(trigger("AItemTemplRename"));
    QCOMPARE(ModalLayer::shownDialogs(), QStringList{QStringLiteral("FScriptsTempl")});
    QCOMPARE(FScriptsTempl->nameEdit()->text(), QStringLiteral("sky"));
    // The edit was typed under the old path and is found on the server under the new one, so it
    // was saved before the folder was moved. The local row has moved too and no longer carries a
    // mark.
    QCOMPARE(siteFile(QStringLiteral("/templates/sky/style.css")), edited);
    QVERIFY(!nodeOf(sheet));
    QTreeWidgetItem *renamed = nodeOf(QStringLiteral("/templates/sky/style.css"));
    QVERIFY(renamed && !renamed->font(0).bold());
    // The page of the old name moved with its template.
    QVERIFY(nodeOf(QStringLiteral("/templates/sky/index/index.htm")));
}

void TestScripts::addedItemsAreSelected()
{
    QVERIFY(openWindow());
    // A page in the template "blue" of the PHP page "about".
    QVERIFY(select(QStringLiteral("/templates/blue"), 1));
    // Makes sure that nth 1 really is the place below about.php, as the new page's folder depends
    // on it.
    QCOMPARE(FScripts->tree()->currentItem()->parent()->text(0), QStringLiteral("about.php"));
    answerName(QStringLiteral("contacts"));
    QVERIFY(trigger("AItemHTMLAdd"));
    // The node is taken from the tree after the command, since adding an item brings in a new
    // tree. The name was given without an extension and ".htm" is added; the path is made of the
    // template, the PHP page and the name: /templates/blue/about/contacts.htm.
    QTreeWidgetItem *page = FScripts->tree()->currentItem();
    QCOMPARE(page->text(0), QStringLiteral("contacts.htm"));
    QCOMPARE(page->parent()->text(0), QStringLiteral("blue"));
    QCOMPARE(page->parent()->parent()->text(0), QStringLiteral("about.php"));
    QVERIFY(QFile::exists(m_server->dataFolder() + QStringLiteral("/site/templates/blue/about/contacts.htm")));
    QVERIFY(FScripts->memo()->isEnabled());

    // A new PHP file starts as a page at the top levels; the name label follows the kind chosen.
    QVERIFY(select(QStringLiteral("/templates/blue")));
    // The checks sit inside the answer because the dialog is only open at that moment. QVERIFY
    // cannot be used in a function that returns a value, so a wrong state cancels the dialog; no
    // file is then made and the checks after it fail.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        auto *dialog = static_cast<TFScriptsPHP *>(d);
        auto *kind = dialog->findChild<RadioGroup *>(QStringLiteral("RGType"));
        // With a template selected the dialog starts on choice 1 with the label for a module name.
        if (kind->itemIndex() != 1 || dialog->findChild<QLabel *>(QStringLiteral("LName"))->text() != "Имя модуля")
            return int(QDialog::Rejected);
        // Clicking the button instead of setting an index goes the way a user does, so the
        // dialog's own reaction has to change the label to the page's name.
        kind->findChildren<QRadioButton *>().value(0)->click();
        if (dialog->findChild<QLabel *>(QStringLiteral("LName"))->text() != QStringLiteral("Имя страницы"))
            return int(QDialog::Rejected);
        dialog->setName(QStringLiteral("shop"));
        return int(QDialog::Accepted);
    });
    QVERIFY(trigger("AItemPHPAdd"));
    QCOMPARE(FScripts->tree()->currentItem(), nodeOf(QStringLiteral("/shop.php")));
    QCOMPARE(FScripts->tree()->currentItem()->parent()->text(0), QStringLiteral("Страницы"));
    QVERIFY(QFile::exists(m_server->dataFolder() + QStringLiteral("/site/shop.php")));

    // A removed page leaves its parent selected.
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    // The page just added is still selected, so the removal applies to it without another
    // selection.
    QVERIFY(trigger("AItemPHPRemove"));
    QCOMPARE(FScripts->tree()->currentItem()->text(0), QStringLiteral("Страницы"));
    QVERIFY(!QFile::exists(m_server->dataFolder() + QStringLiteral("/site/shop.php")));

    // A style sheet: the extension chosen in the dialog.
    QVERIFY(select(QStringLiteral("/templates/default")));
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        // Entry 1 of the list gives the extension "js": the name "cart" becomes cart.js, and the
        // editor takes the Java Script lexer for it.
        d->findChild<QComboBox *>(QStringLiteral("DBCBExt"))->setCurrentIndex(1);
        static_cast<NameDialog *>(d)->setName(QStringLiteral("cart"));
        return int(QDialog::Accepted);
    });
    QVERIFY(trigger("AItemFileAdd"));
    QCOMPARE(FScripts->tree()->currentItem(), nodeOf(QStringLiteral("/templates/default/cart.js")));
    QCOMPARE(SyntaxLexers::current(FScripts->memo()), QStringLiteral("Java Script"));
}

void TestScripts::picturesAndTheirFolders()
{
    QVERIFY(openWindow());
    QVERIFY(select(QStringLiteral("/images")));
    QVERIFY(!windowAction("AItemImageDirRename")->isEnabled());
    QVERIFY(!windowAction("AItemImageDirRemove")->isEnabled());
    // A Cyrillic name on purpose: it has to come out the same in the local paths and in the folder
    // names on the server's disk.
    answerName(QStringLiteral("новинки"));
    QVERIFY(trigger("AItemImageDirAdd"));
    const QString folder = QStringLiteral("/images/новинки");
    QVERIFY(nodeOf(folder));
    QVERIFY(QDir(m_server->dataFolder() + QStringLiteral("/site") + folder).exists());

    // A picture goes up as the request's data file into the folder of the selected node.
    QTemporaryDir sources;
    const QString png = sources.filePath(QStringLiteral("chai.png"));
    // A real picture is written by Qt itself, because the server looks at the bytes and refuses
    // what is not one.
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(png));
    QVERIFY(select(folder));
    answerFile(png);
    QVERIFY(trigger("AItemImageAdd"));
    QFile stored(m_server->dataFolder() + QStringLiteral("/site") + folder + QStringLiteral("/chai.png"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QFile sent(png);
    QVERIFY(sent.open(QIODevice::ReadOnly));
    // Compared byte for byte, so the picture must be stored exactly as sent and not drawn or
    // packed anew.
    QCOMPARE(stored.readAll(), sent.readAll());
    QVERIFY(nodeOf(folder + QStringLiteral("/chai.png")));

    // Bytes that are no picture are refused, and the tree is not loaded again.
    const QString fake = sources.filePath(QStringLiteral("fake.png"));
    QFile f(fake);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The extension says PNG but the bytes do not, so the refusal has to come from looking at the
    // content.
    f.write("<?php echo 'no picture'; ?>");
    // Closed before the upload so that the bytes are on disk and not still in the file object's
    // buffer.
    f.close();
    QVERIFY(select(folder));
    answerFile(fake);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QSignalSpy loaded(FScripts, &TFScripts::treeLoaded);
    QVERIFY(trigger("AItemImageAdd"));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("PHPError")});
    QCOMPARE(loaded.count(), 0);
    QVERIFY(!QFile::exists(m_server->dataFolder() + QStringLiteral("/site") + folder + QStringLiteral("/fake.png")));

    QVERIFY(select(folder + QStringLiteral("/chai.png")));
    answerName(QStringLiteral("tea.png"));
    QVERIFY(trigger("AItemImageRename"));
    QVERIFY(nodeOf(folder + QStringLiteral("/tea.png")));
    QVERIFY(select(folder));
    // The folder still holds tea.png at this point, so the removal also covers a folder that is
    // not empty.
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    QVERIFY(trigger("AItemImageDirRemove"));
    QVERIFY(!nodeOf(folder));
    QVERIFY(!QDir(m_server->dataFolder() + QStringLiteral("/site") + folder).exists());
}

void TestScripts::serverKeepsRequestsInsideTheSite()
{
    QVERIFY(openWindow());
    QVERIFY(select(QStringLiteral("/templates/default")));
    const QStringList before = captionsOf(FScripts->tree());
    answerName(QStringLiteral("../x"));
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(trigger("AItemTemplAdd"));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("PHPError")});
    QVERIFY(!QDir(m_server->dataFolder() + QStringLiteral("/site/x")).exists());
    QVERIFY(!QDir(m_server->dataFolder() + QStringLiteral("/x")).exists());
    // A refused name changes nothing: no folder appears in either place, and the tree has the same
    // captions in the same order.
    QCOMPARE(captionsOf(FScripts->tree()), before);

    // Loads of paths outside the site, through a link placed in it, or of another kind, find no file; writes
    // are refused, and the tree does not show what the link leads to.
    const QString data = m_server->dataFolder();
    // The file lies next to the site folder. Its text is read once more at the end to show that no
    // request has changed it.
    writeSiteFile(QStringLiteral("/../leak.css"), "secret");
    QVERIFY(QFile::link(data, data + QStringLiteral("/site/templates/evil")));
    QVERIFY(treeReload());
    QVERIFY(!captionsOf(FScripts->tree()).contains(QStringLiteral("evil")));
    struct Case
    {
        QString command;
        QString path;
    };
    // The first four lead to leak.css by dots, by the link and by backslashes. The next three ask
    // for a file by the command of another kind, for example a module by the command for style
    // sheets, and the last starts with a double slash.
    const QList<Case> loads = {
        {"SCRIPTS_FILE_LOAD", "/../leak.css"},
        {"SCRIPTS_FILE_LOAD", "/templates/../../leak.css"},
        {"SCRIPTS_FILE_LOAD", "/templates/evil/leak.css"},
        {"SCRIPTS_FILE_LOAD", "/templates/x/..\\..\\..\\leak.css"},
        {"SCRIPTS_FILE_LOAD", "/modules/news.php"},
        {"SCRIPTS_PHP_LOAD", "/templates/default/style.css"},
        {"SCRIPTS_HTML_LOAD", "/templates/default/../../index.php"},
        {"SCRIPTS_PHP_LOAD", "//etc/passwd.php"},
    };
    for (const Case &c : loads) {
        // Each request runs between BeginTransfer and EndTransfer. The answer is copied and the
        // transfer ended before the check, because a failing QVERIFY2 leaves the function at once
        // and would leave the transfer open.
        QVERIFY(FServerGo->BeginTransfer(FScripts));
        FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
        FServerGo->AddParam(QStringLiteral("path"), c.path);
        const bool ok = FServerGo->RunCommand(c.command, 0);
        const QString answer = FServerGo->AnswerText;
        FServerGo->EndTransfer(FScripts);
        // For a load, WRONG_PATH is an ordinary answer: the command itself succeeds and shows no
        // box. The refused writes below differ, as RunCommand returns false there.
        QVERIFY2(ok && answer == QLatin1String("WRONG_PATH"), qPrintable(c.path));
    }
    // Two paths lead outside the site. The third lies in a normal template folder but ends in
    // .php, which the command for plain files must not write.
    for (const QString &path : {QStringLiteral("/../leak.css"), QStringLiteral("/templates/evil/leak.css"),
                                QStringLiteral("/templates/default/style.php")}) {
        QVERIFY(FServerGo->BeginTransfer(FScripts));
        FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
        FServerGo->BeginXml();
        XmlElement *file = FServerGo->RootNode()->appendChild(QStringLiteral("FILE"));
        file->setAttribute(QStringLiteral("path"), path);
        file->setAttribute(QStringLiteral("content"), QStringLiteral("overwritten"));
        FServerGo->EndXml();
        // Queued for the message that a refused command shows.
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        const bool ok = FServerGo->RunCommand(QStringLiteral("SCRIPTS_FILE_SAVE"), 0);
        FServerGo->EndTransfer(FScripts);
        QVERIFY2(!ok, qPrintable(path));
    }
    // The topmost picture folders stay, whatever a client asks.
    for (const auto &[command, folder] : {std::pair{"SCRIPTS_IMAGE_DIR_RENAME", "/images"},
                                          std::pair{"SCRIPTS_IMAGE_DIR_REMOVE", "/templates/default/images"}}) {
        QVERIFY(FServerGo->BeginTransfer(FScripts));
        FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
        FServerGo->AddParam(QStringLiteral("folder"), QLatin1String(folder));
        FServerGo->AddParam(QStringLiteral("new_name"), QStringLiteral("pictures"));
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        const bool ok = FServerGo->RunCommand(QLatin1String(command), 0);
        FServerGo->EndTransfer(FScripts);
        QVERIFY2(!ok, command);
        QVERIFY(QDir(data + QStringLiteral("/site") + QLatin1String(folder)).exists());
    }
    QCOMPARE(siteFile(QStringLiteral("/../leak.css")), QStringLiteral("secret"));
    QVERIFY(!QFile::exists(data + QStringLiteral("/site/templates/default/style.php")));
}

void TestScripts::cacheClearing()
{
    QVERIFY(openWindow());
    const QString cache = m_server->dataFolder() + QStringLiteral("/site_cache/");
    // Showing the start page fills the cache of its modules that cache their output.
    QNetworkAccessManager net;
    // Fetched over plain HTTP, as a visitor's browser would, and not through the program, because
    // it is the site itself that writes the cache.
    QNetworkReply *page = net.get(QNetworkRequest(QUrl(m_server->baseUrl() + QStringLiteral("/"))));
    // The reply finishes through the event loop, so a spy attached right after get() cannot miss
    // the signal.
    QSignalSpy done(page, &QNetworkReply::finished);
    QVERIFY(done.wait(10000));
    QVERIFY(page->readAll().contains("Новости на главной"));
    QVERIFY(QFile::exists(cache + QStringLiteral("news.php.html")));
    // An empty file stands in for the cached output of a second module. Clearing the cache of
    // news.php must leave it alone, and clearing the whole cache must take it away.
    QFile other(cache + QStringLiteral("topics.php.html"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    QVERIFY(select(QStringLiteral("/modules/news.php")));
    QVERIFY(trigger("ACacheClearModule"));
    QVERIFY(!QFile::exists(cache + QStringLiteral("news.php.html")));
    QVERIFY(QFile::exists(cache + QStringLiteral("topics.php.html")));
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    QVERIFY(trigger("ACacheClear"));
    QVERIFY(QFile::exists(cache + QStringLiteral("topics.php.html")));
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    QVERIFY(trigger("ACacheClear"));
    // Two questions for two runs of the full clearing, one answered No and one Yes. Clearing the
    // cache of a single module asks nothing.
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{QStringLiteral("SureClearCache"), QStringLiteral("SureClearCache")}));
    QVERIFY(!QFile::exists(cache + QStringLiteral("topics.php.html")));
    // The cache button is offered for modules only.
    QVERIFY(select(QStringLiteral("/catalog.php")));
    QVERIFY(!windowAction("ACacheClearModule")->isEnabled());
}

namespace {

void say(const QString &line)
{
    // Standard output is a pipe to the first program here, and a pipe is buffered in blocks.
    // Flushing sends the line off at once, even if the process ends badly afterwards.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Role "second": another program on the same server opens the scripts window, puts a text into one file and
// saves it, then says how that went.
int secondProgram()
{
    ProgramFixture program;
    program.withSystemTalk = false;
    // Logs in as another user than the tests do and gives its fixture another name, so the two
    // programs can run side by side against one server.
    if (!program.startOnServer(qEnvironmentVariable("KSHOP_SCRIPTS_URL"), ShopServer::cyrillicLogin(),
                               ShopServer::cyrillicPassword(), QStringLiteral("Second"))) {
        say(QStringLiteral("NOT STARTED"));
        return 1;
    }
    ModalLayer::setAnswering(true);
    FMain->action(QStringLiteral("AScripts"))->trigger();
    QSignalSpy loaded(FScripts, &TFScripts::treeLoaded);
    if (!loaded.wait(15000) || !loaded.first().first().toBool()) {
        say(QStringLiteral("NO TREE"));
        return 1;
    }
    const QString path = qEnvironmentVariable("KSHOP_SCRIPTS_PATH");
    FbQuery &q = *DMMain->QSelect;
    q.setSql(QStringLiteral("SELECT ID FROM SCRIPTS WHERE PATH = :PATH"));
    q.setParam(QStringLiteral("PATH"), path);
    const qint64 id = q.exec() && !q.eof() ? q.value(0).toLongLong() : 0;
    q.close();
    for (QTreeWidgetItemIterator it(FScripts->tree()); *it; ++it)
        if (TreeNodeId(*it) == id)
            FScripts->tree()->setCurrentItem(*it);
    FScripts->memo()->selectAll();
    // Replaces the text through the editor and not in the table, so the change is noticed and
    // marked as if it had been typed.
    FScripts->memo()->replaceSelectedText(qEnvironmentVariable("KSHOP_SCRIPTS_TEXT"));
    FScripts->ASaveCurrentFileExecute();
    // A save counts as done when the file's mark is back at 0 and no box was shown. Otherwise the
    // keys of the boxes go into the printed line, where the first program's comparison makes them
    // visible.
    const bool saved = DMMain->SingleValue(QStringLiteral("SELECT WAS_CHANGE FROM SCRIPTS WHERE ID = %1").arg(id)) ==
                           QLatin1String("0") &&
                       ModalLayer::shownKeys().isEmpty();
    say(saved ? QStringLiteral("SAVED") : QStringLiteral("NOT SAVED ") + ModalLayer::shownKeys().join(QLatin1Char(',')));
    FScripts->closeWithoutQuestion();
    return saved ? 0 : 1;
}

} // namespace

void TestScripts::twoProgramsSaveOneFileInTurn()
{
    QVERIFY(openWindow());
    const QString sheet = QStringLiteral("/templates/default/print.css");
    QVERIFY(select(sheet));
    type(QStringLiteral("/* первый */"));
    QVERIFY(trigger("ASaveCurrentFile"));
    QVERIFY(siteFile(sheet).endsWith(QStringLiteral("/* первый */")));

    // The second client is a process of its own because the window, the data module and the main
    // form are globals, of which one process has a single set.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KSHOP_SCRIPTS_ROLE"), QStringLiteral("second"));
    env.insert(QStringLiteral("KSHOP_SCRIPTS_URL"), m_server->baseUrl());
    env.insert(QStringLiteral("KSHOP_SCRIPTS_PATH"), sheet);
    env.insert(QStringLiteral("KSHOP_SCRIPTS_TEXT"), QStringLiteral("/* второй */\n"));
    second.setProcessEnvironment(env);
    // Error output goes straight to the test's own, which keeps warnings out of the standard
    // output that is read for the result.
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs in the child between fork and exec. It asks Linux to kill the child when its parent
    // dies, so that a test run broken off halfway leaves no second program behind.
    second.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    second.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(second.waitForStarted(10000));
    QVERIFY(second.waitForFinished(60000));
    // Only the last line counts, as other output may come before it.
    QCOMPARE(QString::fromUtf8(second.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).last(),
             QStringLiteral("SAVED"));
    // The second program replaced the whole text, so what the first one had saved is gone: the
    // later save wins and nothing is merged.
    QCOMPARE(siteFile(sheet), QStringLiteral("/* второй */\n"));

    // The first program's next load shows what the second one saved.
    QSignalSpy loads(FScripts, &TFScripts::contentLoaded);
    // The first program has saved its own edit, so the file carries no mark and the load goes
    // ahead without the question about dropping changes.
    QVERIFY(trigger("AContentRefresh"));
    QCOMPARE(loads.count(), 1);
    QCOMPARE(FScripts->memo()->text(), QStringLiteral("/* второй */\n"));
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestScripts::saveAndPreviewShowsTheSite()
{
    QVERIFY(openWindow());
    const QString page = QStringLiteral("/templates/default/index/index.htm");
    QVERIFY(select(page));
    FScripts->memo()->selectAll();
    // The placeholder in braces calls the news module. In the preview its output has to stand in
    // its place, so the page must have passed through the server and not been shown from the
    // editor.
    FScripts->memo()->replaceSelectedText(QStringLiteral("<html><head><title>Проба</title></head><body><h1 id=\"h\">"
                                                         "Привет {KORVAN:news(1)}</h1></body></html>"));
    // One command saves the page, switches to the preview tab and starts loading the site, so the
    // browser is fetched only after it.
    QVERIFY(trigger("ASaveAndPreview"));
    EmbeddedBrowser *browser = FScripts->previewBrowser();
    QVERIFY(browser);
    QCOMPARE(FScripts->findChild<QTabWidget *>(QStringLiteral("PCMain"))->currentWidget()->objectName(),
             QStringLiteral("TSPreview"));
    QVERIFY(WaitBrowserReady(browser, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(FScripts->findChild<QLabel *>(QStringLiteral("PPreviewTitle"))->text(),
                              QStringLiteral("Проба"), 10000);
    QString shown;
    bool done = false;
    // The script's result comes later through the callback, which writes into the two locals by
    // reference. So the test has to stay in the function and run the event loop until done is set.
    browser->page()->runJavaScript(QStringLiteral("document.getElementById('h').innerText"), [&](const QVariant &v) {
        shown = v.toString();
        done = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
    // simplified() turns line breaks and runs of blanks from the module's output into single
    // blanks, so its layout does not matter.
    QCOMPARE(shown.simplified(), QStringLiteral("Привет Новости на главной"));
    QCOMPARE(FScripts->findChild<QLineEdit *>(QStringLiteral("DBEPreviewURL"))->text(), m_server->baseUrl() + "/");

    // A picture's double click shows it from the shop's address.
    FScripts->findChild<QTabWidget *>(QStringLiteral("PCMain"))->setCurrentIndex(0);
    QTreeWidgetItem *tea = nodeOf(QStringLiteral("/images/goods/tea.jpg"));
    // The signal is sent by hand in place of a mouse event, which would need the node to be
    // scrolled into view.
    emit FScripts->tree()->itemDoubleClicked(tea, 0);
    QVERIFY(WaitBrowserReady(browser, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(browser->url().toString(), m_server->baseUrl() + QStringLiteral("/images/goods/tea.jpg"),
                              10000);
    QVERIFY(browser->lastLoadOk());
}

int main(int argc, char *argv[])
{
    // The browser's preparation has to come before the application object exists.
    EmbeddedBrowser::prepareProcess();
    QApplication app(argc, argv);
    // Decided before a test object is made. The second program needs the QApplication as well,
    // since it opens the same windows.
    if (qEnvironmentVariable("KSHOP_SCRIPTS_ROLE") == QLatin1String("second"))
        return secondProgram();
    TestScripts test;
    // Passing the arguments on lets a single test or data row be run from the command line, such
    // as selectionShowsTheFile:module.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scripts.moc"
