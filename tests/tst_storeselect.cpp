/*
 * Drives the goods picker through the real program windows, while a local ShopServer answers its
 * requests. Each test calls startProgram, lets showPicker open the modal window and act in it
 * through a function, then compares the grid, the local cache, the request log and the server's
 * own tables. The picker is reached through the global FStoreSelect, and dialog and message box
 * answers must be queued in ModalLayer before the step that opens them. The function's return
 * value comes back as the dialog result, so negative codes tell which check inside the window
 * failed.
 */
#include "ProgramFixture.h"
#include "ShopServer.h"

#include "app/TFMain.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "catalogue/filters/FilterEditors.h"
#include "catalogue/filters/SmartFilterLines.h"
#include "exchange/windows/TFConnectParam.h"
#include "exchange/TFServerGo.h"
#include "ui_TFSmartFilter.h"
#include "shell/TextRoutines.h"
#include "exchange/TFLogView.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "shell/TDMMain.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFStoreSelect.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWebEnginePage>

// The goods picker in the program against the stand-in server: what its shows fetch, the goods of a subtree
// in the cache, the search, the filters, the rows OK returns and the service page.
class TestStoreSelect : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this by its name after each test function, also after a failed one; the other
    // slots are the tests and run in the order they are declared.
    void cleanup();
    void firstShowEmptiesTheCacheAndFetchesOnce();
    void subtreesInTheCache();
    void searchAndItsMark();
    void filtersTakeKeysAsValues();
    void okReturnsThePickedRows();
    void servicePage();
    void smartFilterTakesPickedGoods();
    void searchLinesReadByTheServer();

private:
    // A false result is meant for QVERIFY, which ends the test before it touches windows that were
    // not created.
    bool startProgram(const QString &login = ShopServer::cyrillicLogin(),
                      const QString &password = ShopServer::cyrillicPassword());
    // Shows the picker; the function acts in it once its tree is there and returns the result.
    int showPicker(const std::function<int(TFStoreSelect *)> &act);
    QTreeWidgetItem *node(qint64 id) const;
    void choose(qint64 topic) const;
    QList<qint64> gridIds() const;
    // The count covers the whole log since the program started, so a test that fetches twice
    // expects 2, not 1.
    int logged(const QString &command, const QString &what = QString()) const;
    // The value is compared as text, which is why the expected counts are written as strings such
    // as "3".
    QString local(const QString &sql) const { return DMMain->SingleValue(sql); }
    QList<qint64> serverIds(const QString &sql) const;
    // Usable only while FStoreSelect points to a living picker, so after its first show in a test
    // and before it is deleted.
    Ui::TFStoreSelect *ui() const { return FStoreSelect->form(); }

    // Both are made anew by startProgram and dropped in cleanup, so no rows, settings objects or
    // log lines are carried from one test to the next through them.
    std::unique_ptr<ProgramFixture> m_fixture;
    std::unique_ptr<ShopServer> m_server;
};

// Unused answers are dropped first, so that one left by a failed test cannot answer a dialog of
// the next. Then the teardown goes from the user to the used: the picker before the program whose
// database it reads, and the program before the server it talks to.
void TestStoreSelect::cleanup()
{
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    delete FStoreSelect;
    m_fixture.reset();
    m_server.reset();
}

// The server must be running before the fixture gets it, as startOnServer connects to it. On a
// failed start both objects stay in their members and cleanup releases them.
bool TestStoreSelect::startProgram(const QString &login, const QString &password)
{
    m_server = std::make_unique<ShopServer>();
    m_fixture = std::make_unique<ProgramFixture>();
    if (!m_server->start())
        return false;
    m_fixture->withSystemTalk = false;
    return m_fixture->startOnServer(*m_server, login, password, QStringLiteral("Picker"));
}

// Walks the whole tree depth first and compares the id kept with each node. Null means that the
// topic is not in the tree, which showPicker uses to see whether the tree is filled yet.
QTreeWidgetItem *TestStoreSelect::node(qint64 id) const
{
    for (QTreeWidgetItemIterator it(ui()->TVTopic); *it; ++it)
        if (TreeNodeId(*it) == id)
            return *it;
    return nullptr;
}

// Only moves the current item, as a click would; it fetches nothing. With an unknown topic node()
// gives null, which leaves the tree without a current item.
void TestStoreSelect::choose(qint64 topic) const
{
    ui()->TVTopic->setCurrentItem(node(topic));
}

// Returns the ids in the order of the grid's rows, so comparing two lists checks the sorting as
// well as the content. A dataset that is not open gives an empty list, just as an open one without
// rows does.
QList<qint64> TestStoreSelect::gridIds() const
{
    QList<qint64> ids;
    FbDataSet *d = FStoreSelect->FDSStore;
    const int id = d->fieldIndex(QStringLiteral("ID"));
    for (int row = 0; d->isActive() && row < d->recordCount(); ++row)
        ids << d->valueAt(row, id).toLongLong();
    return ids;
}

// A line counts when it is a request, names the command in square brackets and contains the given
// text, all three in the same line. An empty text is contained in every line, so leaving it out
// counts all requests of that command.
int TestStoreSelect::logged(const QString &command, const QString &what) const
{
    int n = 0;
    for (const QString &line : FLogView->engine()->log().lines())
        n += line.contains(QStringLiteral("Request =>")) && line.contains(QLatin1Char('[') + command + QLatin1Char(']')) &&
             line.contains(what);
    return n;
}

// Asks the server's database directly, past the program, so that expected lists follow the test
// data instead of being written out here. The query should select one numeric column; text that is
// no number would become 0.
QList<qint64> TestStoreSelect::serverIds(const QString &sql) const
{
    QList<qint64> ids;
    for (const QString &row : m_server->query(sql))
        ids << row.toLongLong();
    return ids;
}

// The answer is queued before execDialog, because that call blocks until the window is done.
// QVERIFY and QCOMPARE cannot be used in the function: they leave with a plain return, which does
// not fit a function returning int. Hence the codes, checked by the caller.
int TestStoreSelect::showPicker(const std::function<int(TFStoreSelect *)> &act)
{
    TFStoreSelect *picker = TFStoreSelect::instance();
    ModalLayer::pushDialogAnswer([this, act, picker](QDialog *) {
        // Waiting this way keeps the event loop running, so the window can go on loading while the
        // test stands still.
        QTest::qWait(150);
        // Topic 1 in the tree and an open goods dataset together mean that the show has finished
        // loading. If that takes over 20 seconds the result is -100, a code the tests use for
        // nothing else.
        if (!QTest::qWaitFor([this] { return node(1) != nullptr && FStoreSelect->FDSStore->isActive(); }, 20000))
            return -100;
        return act(picker);
    });
    return ModalLayer::execDialog(picker);
}

void TestStoreSelect::firstShowEmptiesTheCacheAndFetchesOnce()
{
    QVERIFY(startProgram());
    // What a former run left in the cache goes at the first show.
    QVERIFY(DMMain->FIBDatabase->isConnected());
    // Checked before the first show, so the 3 brands found later can only have come from that
    // show.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CUT_BRAND")), QStringLiteral("0"));
    const int r = showPicker([](TFStoreSelect *p) {
        p->form()->BClose->click();
        return p->result();
    });
    QCOMPARE(r, int(QDialog::Rejected));
    // One request for the related tables and one for the topics: the first show fetches each of
    // them once.
    QCOMPARE(logged(QStringLiteral("GET_TABLES"), QStringLiteral("GET_SELECT_STORE_RELATIVE")), 1);
    QCOMPARE(logged(QStringLiteral("GET_TABLES"), QStringLiteral("GET_SELECT_TOPIC")), 1);
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CUT_BRAND")), QStringLiteral("3"));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = 'STORE_STATUS_KEY'")),
             QStringLiteral("5"));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CUT_TOPIC")), QStringLiteral("8"));
    // The manager's pages, one of the goods place, with only the rights that grant them to him.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CUT_INSIDE WHERE PLACE = 0")), QStringLiteral("1"));
    // Counts the rights that belong neither to group 2 nor to user 2; zero means that no right of
    // others reached the cache.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CUT_INSIDE_RIGHT WHERE GROUP_ID <> 2 OR USER_ID <> 2")),
             QStringLiteral("0"));

    // Rows in the cache survive later shows of the run; nothing is fetched again.
    QVERIFY(DMMain->QAutoCommit);
    // A row the server does not know serves as a marker: it would vanish if the next show emptied
    // the cache again.
    DMMain->QAutoCommit->setSql(QStringLiteral("INSERT INTO SELECT_STORE (ID, NAME) VALUES (999, 'kept')"));
    QVERIFY(DMMain->QAutoCommit->exec());
    showPicker([](TFStoreSelect *p) {
        p->reject();
        return p->result();
    });
    // Still 1 after the second show, since the log keeps the request of the first one.
    QCOMPARE(logged(QStringLiteral("GET_TABLES"), QStringLiteral("GET_SELECT_STORE_RELATIVE")), 1);
    QCOMPARE(logged(QStringLiteral("GET_TABLES"), QStringLiteral("GET_SELECT_TOPIC")), 1);
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SELECT_STORE")), QStringLiteral("1"));

    // A new picker of a new run starts empty.
    delete FStoreSelect;
    // With the old picker deleted, instance() has to make a new one, and that one's first show
    // empties the cache: the marker row is gone and the topics are requested a second time.
    showPicker([](TFStoreSelect *p) {
        p->reject();
        return p->result();
    });
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SELECT_STORE")), QStringLiteral("0"));
    QCOMPARE(logged(QStringLiteral("GET_TABLES"), QStringLiteral("GET_SELECT_TOPIC")), 2);
}

void TestStoreSelect::subtreesInTheCache()
{
    QVERIFY(startProgram());
    // Ordered by pos, as the grid is expected to show the goods of a topic.
    const QList<qint64> inTea = serverIds(QStringLiteral("SELECT store_id FROM topic_store WHERE topic_id = 2 ORDER BY pos"));
    const QList<qint64> inNew = serverIds(QStringLiteral("SELECT store_id FROM topic_store WHERE topic_id = 6 ORDER BY pos"));
    const QList<qint64> inGreen = serverIds(QStringLiteral("SELECT store_id FROM topic_store WHERE topic_id = 3 ORDER BY pos"));
    // The test rests on goods 7 being placed in both topic 3 and topic 6; if the test data
    // changes, this stops it here rather than at a puzzling count below.
    QVERIFY(inTea.size() >= 2 && inGreen.contains(7) && inNew.contains(7));
    const int r = showPicker([&](TFStoreSelect *p) {
        // "Чай" with its two subtopics: one field per topic; the grid shows the goods placed in it itself.
        choose(2);
        // Choosing a topic that was never fetched shows nothing; the goods come only with the
        // refresh.
        if (!gridIds().isEmpty())
            return -1;
        p->AStoreRefreshExecute();
        // The topic and its subtopics 3 and 4 go to the server in one request, not in three.
        if (logged(QStringLiteral("PREPARE_PART_SELECT_STORE"), QStringLiteral("[2, 3, 4]")) != 1)
            return -2;
        if (gridIds() != inTea)
            return -3;
        // No refresh here: topic 3 came along with topic 2, so its goods must already be in the
        // cache.
        choose(3);
        if (gridIds() != inGreen)
            return -4;
        // "Новинки" shares goods 7 with "Зелёный чай": fetching it again keeps 7 for the other placement.
        choose(6);
        p->AStoreRefreshExecute();
        p->AStoreRefreshExecute();
        if (gridIds() != inNew)
            return -5;
        p->reject();
        return p->result();
    });
    QCOMPARE(r, int(QDialog::Rejected));
    // After topics 2, 3 and 4 and then 6 were prepared, the server holds only 6 for this user, so
    // each request replaces the user's former list.
    QCOMPARE(m_server->query(QStringLiteral("SELECT topic_id FROM select_part WHERE user_id = 2 ORDER BY topic_id")),
             QStringList{QStringLiteral("6")});
    // Two placements but a single goods row. Dropping topic 6 before its second fetch must
    // therefore not take the row that topic 3 still needs.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SELECT_TOPIC_STORE WHERE STORE_ID = 7")), QStringLiteral("2"));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SELECT_STORE WHERE ID = 7")), QStringLiteral("1"));

    // A fetch that fails leaves the subtree's goods out of the cache until the next one; the others stay.
    m_server->setSwitch(QStringLiteral("keyword"), QStringLiteral("SQL_ERROR:disk I/O error"));
    // The failed request reports itself in a message box; without a queued answer the test would
    // have nobody to close it.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    showPicker([&](TFStoreSelect *p) {
        choose(6);
        p->AStoreRefreshExecute();
        p->reject();
        return p->result();
    });
    // Switched off before the checks, so that the failure stays limited to this one show.
    m_server->clearSwitch();
    // The placements of topic 6 are gone, which takes goods 7 from two placements to one. Its
    // goods row stays because topic 3 still refers to it.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SELECT_TOPIC_STORE WHERE TOPIC_ID = 6")), QStringLiteral("0"));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SELECT_TOPIC_STORE WHERE STORE_ID = 7")), QStringLiteral("1"));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SELECT_STORE WHERE ID = 7")), QStringLiteral("1"));
}

void TestStoreSelect::searchAndItsMark()
{
    QVERIFY(startProgram());
    const int r = showPicker([&](TFStoreSelect *p) {
        Ui::TFStoreSelect *u = p->form();
        // One letter is too little, unless it is a goods id.
        u->DBESearch->setText(QStringLiteral("7"));
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        QTest::keyClick(u->DBESearch, Qt::Key_Return);
        // Three things must hold: the right message was shown, no search went to the server, and
        // the picker is still open.
        if (ModalLayer::shownKeys() != QStringList{QStringLiteral("TooSmall")} ||
            logged(QStringLiteral("PREPARE_SEARCH_SELECT_STORE")) != 0 || !p->isVisible())
            return -1;
        // The same text "7" is accepted now, because the box makes it an id instead of a piece of
        // a name.
        u->DBCBStoreIds->setChecked(true);
        QTest::keyClick(u->DBESearch, Qt::Key_Return);
        // A search result belongs to no single topic, so the tree must have lost its current item.
        if (gridIds() != QList<qint64>{7} || u->TVTopic->currentItem())
            return -2;
        // The goods' topic carries the mark; a click into the tree takes it away.
        if (TreeNodeImage(node(3)) != TopicMarkImage)
            return -3;
        // A text search of names in any case.
        u->DBCBStoreIds->setChecked(false);
        // Typed in capitals while the names are written otherwise, so only a search that ignores
        // the case of Cyrillic letters finds them.
        u->DBESearch->setText(QStringLiteral("КОФЕ"));
        QTest::keyClick(u->DBESearch, Qt::Key_Return);
        return int(gridIds().size());
    });
    // The second LIKE finds names with a capital first letter even where the database's lower()
    // changes Latin letters only.
    const QList<qint64> coffee =
        serverIds(QStringLiteral("SELECT id FROM store WHERE lower(name) LIKE '%кофе%' OR name LIKE '%Кофе%' ORDER BY id"));
    QCOMPARE(r, int(coffee.size()));
    // Two searches reached the server, the one by id and the one by text; the refused one must not
    // be counted.
    QCOMPARE(logged(QStringLiteral("PREPARE_SEARCH_SELECT_STORE"), QStringLiteral("start=1")), 2);
    // Exactly the goods of the last search: the row found by id before it has been replaced, not
    // added to.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SEARCH_STORE")), QString::number(coffee.size()));
    // Positions run from 1 without regard to the goods ids: with three goods found the text is
    // "1-3". At least one must be found, as MIN and MAX of no rows give null.
    QCOMPARE(local(QStringLiteral("SELECT MIN(POS) || '-' || MAX(POS) FROM SEARCH_STORE")),
             QStringLiteral("1-") + QString::number(coffee.size()));
}

void TestStoreSelect::filtersTakeKeysAsValues()
{
    QVERIFY(startProgram());
    // A status key with a quote in it, given to one goods of "Чёрный чай".
    const QList<qint64> black = serverIds(QStringLiteral("SELECT store_id FROM topic_store WHERE topic_id = 4 ORDER BY pos"));
    // The second goods gets the odd key, and at least two others must remain for the filters to
    // leave out.
    QVERIFY(black.size() >= 3);
    // The doubled quote is SQL's way to write one, so the stored key is k'Odd" OR 1=1. A filter
    // that pasted it into its SQL as it stands would break or change the condition.
    m_server->query(QStringLiteral("INSERT INTO key_value (id, key_set_code, key_name, value_txt, pos) "
                                   "VALUES (900, 'STORE_STATUS_KEY', 'k''Odd\" OR 1=1', 'Странный', 9)"));
    // The same goods is also hidden, so it serves for the status filter and for the visibility
    // filter.
    m_server->query(QStringLiteral("UPDATE store SET status_key = 'k''Odd\" OR 1=1', no_visible = 1 WHERE id = %1")
                        .arg(black.at(1)));
    const int r = showPicker([&](TFStoreSelect *p) {
        Ui::TFStoreSelect *u = p->form();
        choose(4);
        p->AStoreRefreshExecute();
        if (gridIds() != black)
            return -1;
        // Index 0 is the entry for all statuses, so the key has to be found behind it; -1 would
        // mean that it never reached the combo.
        const int odd = u->DBCBFilterStatus->keyItems().indexOf(QStringLiteral("k'Odd\" OR 1=1"));
        if (odd <= 0 || u->DBCBFilterStatus->itemText(0) != QStringLiteral("(все)"))
            return -2;
        u->DBCBFilterStatus->setCurrentIndex(odd);
        // Setting the index from code does not emit activated in Qt, which reports choices of the
        // user only. The test emits it so that the picker filters as after a real choice.
        emit u->DBCBFilterStatus->activated(odd);
        if (gridIds() != QList<qint64>{black.at(1)})
            return -3;
        // Back to all statuses; the hidden goods alone.
        u->DBCBFilterStatus->setCurrentIndex(0);
        u->DBCBFilterVisible->setCurrentIndex(2);
        emit u->DBCBFilterVisible->activated(2);
        if (gridIds() != QList<qint64>{black.at(1)})
            return -4;
        u->DBCBFilterVisible->setCurrentIndex(1);
        emit u->DBCBFilterVisible->activated(1);
        // All goods but the hidden one. This also shows that the status filter is really off
        // again: with it still on, the grid would be empty here.
        if (gridIds().contains(black.at(1)) || gridIds().size() != black.size() - 1)
            return -5;
        p->reject();
        return p->result();
    });
    QCOMPARE(r, int(QDialog::Rejected));
    // The combos are kept for the next show.
    QCOMPARE(FMain->settings().ReadShopIni(QStringLiteral("StoreSelect"), QStringLiteral("FilterVisible"), QString()),
             QStringLiteral("1"));
    // Puts two numbers into one result: index 1 with 4 goods gives 104. The goods are there
    // without a refresh, as the former show left them in the cache.
    const int again = showPicker([&](TFStoreSelect *p) {
        choose(4);
        return p->form()->DBCBFilterVisible->currentIndex() * 100 + int(gridIds().size());
    });
    QCOMPARE(again, 100 + int(black.size()) - 1);
}

void TestStoreSelect::okReturnsThePickedRows()
{
    QVERIFY(startProgram());
    QStringList names;
    const int r = showPicker([&](TFStoreSelect *p) {
        choose(5);
        // OK on an empty grid keeps the window open.
        p->form()->BSave->click();
        if (!p->isVisible())
            return -1;
        p->AStoreRefreshExecute();
        const QList<qint64> ids = gridIds();
        // Rows 0, 2 and 3 are selected and row 1 is made current, so four rows are needed.
        if (ids.size() < 4)
            return -2;
        FbDataSet *d = p->FDSStore;
        DBGrid *grid = p->form()->DBStore;
        // Selected out of order; the current row is another one.
        for (int row : {3, 0, 2})
            grid->setSelected(d->bookmarkAt(row), true);
        d->setCurrentRow(1);
        // Collected in the grid's order and not in the order of selecting, in the form id=name
        // that SelectedList uses.
        for (int row : {0, 2, 3})
            names << QString::number(ids.at(row)) + QLatin1Char('=') + d->valueAt(row, d->fieldIndex(QStringLiteral("NAME"))).toString();
        // The fourth entry is the bare id of the current row, kept to compare with SelectedId
        // below.
        names << QString::number(ids.at(1));
        p->form()->BSave->click();
        return p->result();
    });
    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(FStoreSelect->SelectedList, names.mid(0, 3));
    QCOMPARE(QString::number(FStoreSelect->SelectedId), names.at(3));
    QVERIFY(!FStoreSelect->SelectedName.isEmpty());
    // Without a selection the current row is the one picked.
    const int one = showPicker([](TFStoreSelect *p) {
        // Return in the grid must work like the OK button. That the list has one entry afterwards
        // also shows that the selection of the former show is not carried over.
        p->FDSStore->setCurrentRow(2);
        QTest::keyClick(p->form()->DBStore->view(), Qt::Key_Return);
        return p->result();
    });
    QCOMPARE(one, int(QDialog::Accepted));
    QCOMPARE(FStoreSelect->SelectedList.size(), 1);
    // The part before the first equals sign is the id, so the one entry and SelectedId must name
    // the same goods.
    QCOMPARE(FStoreSelect->SelectedList.first().section(QLatin1Char('='), 0, 0), QString::number(FStoreSelect->SelectedId));
}

namespace {

// The page runs the script in its own time and hands the value to the callback, so the event loop
// has to run until it arrives. Waiting ends after ten seconds.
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

// Both places of the script take the same id, since arg() fills every %1. An element that is
// missing gives an empty text rather than a script error.
QString pageText(EmbeddedBrowser *browser, const char *id)
{
    return inPage(browser, QStringLiteral("document.getElementById('%1') ? document.getElementById('%1').textContent : ''")
                               .arg(QLatin1String(id)))
        .toString();
}

} // namespace

void TestStoreSelect::servicePage()
{
    QVERIFY(startProgram());
    // What the page shows of the data it got: the topic and the current goods, without the login
    // fields.
    const QString posted = QStringLiteral("korvan=&topic_id=5&store_id=%1");
    QString firstPost;
    QString asked;
    const int r = showPicker([&](TFStoreSelect *p) {
        ServicePanel *service = p->servicePanel();
        choose(5);
        p->AStoreRefreshExecute();
        p->form()->AServiceGoods->trigger();
        // Exactly one page is offered, the one of the goods place that the first test finds in the
        // cache.
        if (!p->form()->GBServiceGoods->isVisible() || p->form()->DBLBServiceGoods->count() != 1)
            return -1;
        // A page marked AUTH on the shop's own host logs in; its body names the topic and the goods.
        QSignalSpy shown(service, &ServicePanel::pageShown);
        if (!shown.wait(20000))
            return -2;
        const qint64 current = p->FDSStore->value(QStringLiteral("ID")).toLongLong();
        firstPost = QString::fromLatin1(service->lastBody());
        // The user's name on the page shows that the login sent along was accepted by the server,
        // not merely posted.
        if (pageText(service->browser(), "user") != QStringLiteral("Менеджер магазина") ||
            pageText(service->browser(), "posted") != posted.arg(current))
            return -3;
        // Several rows selected: the set follows, in the grid's order; moving in the grid posts again.
        p->form()->DBStore->setSelected(p->FDSStore->bookmarkAt(2), true);
        p->form()->DBStore->setSelected(p->FDSStore->bookmarkAt(0), true);
        // Moving to another row is what triggers the new post; the two selected rows are 0 and 2,
        // the current one is 1.
        p->FDSStore->setCurrentRow(1);
        if (!shown.wait(20000))
            return -4;
        // Row 2 was selected first but comes second in the set, and the ids are joined by a
        // semicolon: goods 11 and 14 would give &store_set=11;14.
        const QString set = QStringLiteral("&store_set=%1;%2").arg(gridIds().at(0)).arg(gridIds().at(2));
        if (!QString::fromLatin1(service->lastBody()).endsWith(set))
            return -5;
        // Not marked AUTH: no login.
        m_server->query(QStringLiteral("UPDATE inside SET auth = 0 WHERE id = 1"));
        // The change was made on the server only. The refresh has to bring it into the cache
        // before the page is restarted, or the old mark would still apply.
        p->ARelativeRefreshExecute();
        service->restart();
        if (!shown.wait(20000) || service->lastBody().contains("login=") ||
            pageText(service->browser(), "login").isEmpty())
            return -6;
        // On another host the login goes only when the user says so.
        m_server->query(QStringLiteral("UPDATE inside SET auth = 1, url = 'http://localhost:%1/outside/page.php?view=goods' "
                                       "WHERE id = 1")
                            .arg(m_server->port()));
        p->ARelativeRefreshExecute();
        // Queued before the restart, since the question comes up while the page is being opened.
        // With No as the answer the page is still shown, only without the login.
        ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
        service->restart();
        if (!shown.wait(20000) || service->lastBody().contains("login=") || ModalLayer::shownKeys().isEmpty())
            return -7;
        // The text is kept and checked after the show, where QVERIFY can be used.
        asked = ModalLayer::shownBoxes().last().text;
        p->reject();
        return p->result();
    });
    QCOMPARE(r, int(QDialog::Rejected));
    // The first post carried the login in front of the other fields; the later checks look for its
    // absence.
    QVERIFY(firstPost.startsWith(QStringLiteral("korvan&login=")));
    QVERIFY(firstPost.contains(QStringLiteral("&pass_code=")));
    QCOMPARE(ModalLayer::shownKeys().last(), QStringLiteral("LoginPostAsk"));
    QVERIFY(asked.contains(QStringLiteral("localhost")));
    QCOMPARE(FMain->settings().ReadShopIni(QStringLiteral("StoreSelect"), QStringLiteral("ServiceGoods"), QString()),
             QStringLiteral("1"));
}

// The smart filter's goods button fills its list of ids from the picker.
void TestStoreSelect::smartFilterTakesPickedGoods()
{
    QVERIFY(startProgram());
    TFSmartFilter *f = TFSmartFilter::instance();
    TFilterPack id = FilterPacks::field(FilterInteger, QStringLiteral("id"), QStringLiteral("id"), QStringLiteral("store"));
    // Marks the field as one whose ids can be picked, which brings up the goods button tested
    // below.
    id.IntCond.GoodsPicker = true;
    f->Packs = {FilterPacks::field(FilterText, QStringLiteral("name"), QStringLiteral("name"), QStringLiteral("store")), id};
    f->ProfileFile = QStringLiteral("SmartFilterPicker.xml");
    QStringList picked;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        auto *smart = static_cast<TFSmartFilter *>(d);
        // Row 1 is the id field, the second of the two packs set above.
        smart->form()->CLBFields->setCurrentRow(1);
        if (!smart->form()->BStoreSelect->isVisible())
            return -1;
        // An id typed beforehand, to see that picked ones are added to the list and do not replace
        // it.
        smart->form()->MIntEnum->setPlainText(QStringLiteral("1"));
        // The picker opens from within the filter window, so its answer is queued inside the
        // answer of the outer dialog, just before the click that opens it.
        ModalLayer::pushDialogAnswer([&](QDialog *) {
            QTest::qWait(150);
            // The button opens the picker without showPicker, so the same wait for a filled tree
            // and an open dataset is repeated here.
            if (!QTest::qWaitFor([this] { return node(1) != nullptr && FStoreSelect->FDSStore->isActive(); }, 20000))
                return -100;
            choose(5);
            FStoreSelect->AStoreRefreshExecute();
            FStoreSelect->form()->DBStore->setSelected(FStoreSelect->FDSStore->bookmarkAt(0), true);
            FStoreSelect->form()->DBStore->setSelected(FStoreSelect->FDSStore->bookmarkAt(1), true);
            picked = gridIds().mid(0, 2).size() == 2
                         ? QStringList{QString::number(gridIds().at(0)), QString::number(gridIds().at(1))}
                         : QStringList();
            FStoreSelect->form()->BSave->click();
            return FStoreSelect->result();
        });
        smart->form()->BStoreSelect->click();
        // Picking goods must also switch the field to the list of ids and tick it, otherwise the
        // ids would not become part of the filter.
        if (!smart->form()->RBIntEnum->isChecked() || !smart->editors()->isTicked(1))
            return -2;
        smart->form()->BSave->click();
        return smart->result();
    });
    QCOMPARE(ModalLayer::execDialog(f), int(QDialog::Accepted));
    QCOMPARE(picked.size(), 2);
    // Picking goods 11 and 14 gives the list '1','11','14', which is then encoded as a whole for
    // the request.
    QCOMPARE(f->QueryLines.last(), QStringLiteral("?store:id:int_enum=") +
                                       UrlEncode(QStringLiteral("'1','") + picked.join(QStringLiteral("','")) +
                                                 QLatin1Char('\'')));
    // The common cleanup knows only the picker, so the filter window is deleted here while the
    // program still exists.
    delete FSmartFilter;
}

namespace {

// Same form as the server's answer, such as "3,7"; no ids give an empty text.
QString joined(const QList<qint64> &ids)
{
    QStringList list;
    for (qint64 id : ids)
        list << QString::number(id);
    return list.join(QLatin1Char(','));
}

TFilterPack storeField(quint8 kind, const char *name)
{
    return FilterPacks::field(kind, QLatin1String(name), QLatin1String(name), QStringLiteral("store"));
}

} // namespace

// The smart filter's lines as a goods window sends them, read by the server's one reader of search lines
// into the goods they find; what it cannot read, and SQL without its right, is refused.
void TestStoreSelect::searchLinesReadByTheServer()
{
    QVERIFY(startProgram());
    // The space in the name checks that a text value survives the encoding of the line.
    m_server->query(QStringLiteral("UPDATE store SET name = 'Чай ab c' WHERE id = 9"));
    // One day before the date taken as today below, and at 14:00, so the condition has to cover
    // the day and not just midnight.
    m_server->query(QStringLiteral("UPDATE store SET create_time = '2025-03-11 14:00:00' WHERE id = 5"));
    // A fixed date handed to QueryLine keeps the relative dates independent of the day the test is
    // run.
    const QDate today(2025, 3, 12);
    // Sends one set of lines as a request of its own. BeginTransfer and EndTransfer must enclose
    // it, and when the transfer cannot begin, nothing is sent and the answer stays as it was.
    const auto ask = [&](const QStringList &lines, QString *answer) {
        if (!FServerGo->BeginTransfer(FMain))
            return false;
        FServerGo->SelectScript(QStringLiteral("sc_universal.php"));
        // Parameters of the former request must go, or its conditions would be joined to these.
        FServerGo->ClearParams();
        FServerGo->AddParams(lines);
        const bool ok = FServerGo->RunCommand(QStringLiteral("TEST_SEARCH_LINES"), 0);
        *answer = FServerGo->AnswerText;
        FServerGo->EndTransfer(FMain);
        return ok;
    };
    TFilterPack name = storeField(FilterText, "name");
    name.StrCond.StrVal = QStringLiteral("ab c");
    TFilterPack ids = storeField(FilterInteger, "id");
    ids.IntCond = {2, 0, 0, 0, QStringLiteral("3,7")};
    TFilterPack price = storeField(FilterMoney, "price");
    Money::parse(u"250", &price.CurrFrom);
    Money::parse(u"260.5", &price.CurrTo);
    TFilterPack made = storeField(FilterDate, "create_time");
    made.FromTempl = made.ToTempl = 2; // yesterday
    TFilterPack brand = storeField(FilterSet, "brand_id");
    // The first value stands for goods without a brand. The expected ids count both a null and a 0
    // as such, besides brand 2.
    brand.SetCond = {QStringLiteral("KORVAN_NULL"), QStringLiteral("2")};
    TFilterPack status = storeField(FilterSet, "status_key");
    status.SetCond = {QStringLiteral("kAbsent")};
    TFilterPack keyed = storeField(FilterText, "name");
    keyed.StrCond = {QStringLiteral("x"), true};
    // A text condition tied to a key is built properly here but refused for goods, which have no
    // such key.
    keyed.KeyId = 12;
    TFilterPack query = FilterPacks::field(FilterSet, QStringLiteral("query"), QString(), QLatin1String(FilterPacks::QueryTable));
    query.SetCond = {QStringLiteral("1")};
    TFilterPack sql = FilterPacks::field(FilterSql, QStringLiteral("sql"), QString(), QLatin1String(FilterPacks::SqlTable));
    sql.SqlTxt = QStringLiteral("price > 1000 AND no_visible = 0");
    const QString noSql = QStringLiteral("needs the right SEARCH_SQL");

    struct Case
    {
        const char *name;
        QStringList lines;
        QString expected; // ids, or the start of the refusal
    };
    // Both ends of the range belong to it: a price of exactly 250 or 260.5 is found.
    const QString priceIds = joined(serverIds(QStringLiteral("SELECT id FROM store WHERE price >= 250 AND price <= 260.5 ORDER BY id")));
    // Each case gives the lines of one request. Where the result depends on the test data it is
    // asked from the server's tables with plain SQL; lines that QueryLine would not produce are
    // written out by hand.
    const QList<Case> cases = {
        {"text", {QStringLiteral("mode=and"), SmartFilter::QueryLine(name, today)}, QStringLiteral("9")},
        {"integer list", {QStringLiteral("mode=and"), SmartFilter::QueryLine(ids, today)}, QStringLiteral("3,7")},
        {"money range", {QStringLiteral("mode=and"), SmartFilter::QueryLine(price, today)}, priceIds},
        {"a day before today", {QStringLiteral("mode=and"), SmartFilter::QueryLine(made, today)}, QStringLiteral("5")},
        {"any of two", {QStringLiteral("mode=or"), SmartFilter::QueryLine(name, today), SmartFilter::QueryLine(made, today)},
         QStringLiteral("5,9")},
        {"no brand or the second",
         {QStringLiteral("mode=and"), SmartFilter::QueryLine(brand, today)},
         joined(serverIds(QStringLiteral("SELECT id FROM store WHERE brand_id IS NULL OR brand_id IN (0, 2) ORDER BY id")))},
        {"a key, within a topic",
         {QStringLiteral("mode=and"), SmartFilter::QueryLine(status, today), QStringLiteral("sub_topic_id=2")},
         joined(serverIds(QStringLiteral("SELECT DISTINCT s.id FROM store s JOIN topic_store t ON t.store_id = s.id "
                                         "WHERE s.status_key = 'kAbsent' AND t.topic_id IN (2, 3, 4) ORDER BY s.id")))},
        {"stored query", {QStringLiteral("mode=and"), SmartFilter::QueryLine(query, today)},
         joined(serverIds(QStringLiteral("SELECT id FROM store WHERE price > 1000 ORDER BY id")))},
        {"a key the goods have not", {QStringLiteral("mode=and"), SmartFilter::QueryLine(keyed, today)},
         QStringLiteral("PHP_ERROR:Search refused: the key")},
        {"a column the goods have not", {QStringLiteral("mode=and"), QStringLiteral("?store:pass_code:like=a")},
         QStringLiteral("PHP_ERROR:Search refused: the field store.pass_code")},
        {"a table of another host", {QStringLiteral("mode=and"), QStringLiteral("?user_shop:login:like=a")},
         QStringLiteral("PHP_ERROR:Search refused: the field")},
        {"a list that is no list", {QStringLiteral("mode=and"), QStringLiteral("?store:id:int_enum=3) OR (1=1")},
         QStringLiteral("PHP_ERROR:Search refused: the list")},
        {"sql without its right", {QStringLiteral("mode=and"), SmartFilter::QueryLine(sql, today)},
         QStringLiteral("PHP_ERROR:Search refused: an SQL condition ") + noSql},
        {"the mode line alone", {QStringLiteral("mode=and")}, QStringLiteral("PHP_ERROR:Search refused: no condition")},
    };
    for (const Case &c : cases) {
        QString answer;
        const bool refused = c.expected.startsWith(QLatin1String("PHP_ERROR"));
        // A refusal comes up as a message box during the request, so its answer has to be ready.
        // It is queued for refusals only, as one left over would answer the box of a later case.
        if (refused)
            ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        const bool ok = ask(c.lines, &answer);
        if (refused) {
            QVERIFY2(!ok, c.name);
            // The first ten characters, PHP_ERROR and the colon, mark a refusal in the table and
            // are cut off before the rest is looked for in the message.
            QVERIFY2(ModalLayer::shownBoxes().last().text.contains(c.expected.mid(10)),
                     qPrintable(ModalLayer::shownBoxes().last().text));
        } else {
            QVERIFY2(ok, c.name);
            // The ids are compared as one text, so their order counts too.
            QCOMPARE(answer, c.expected);
        }
    }
    // The administrators may give a condition of their own; it runs on a connection that cannot write.
    FConnectParam->params().connection.login = ShopServer::demoLogin();
    // Login and password are changed in the running program, so the next request goes out as
    // another user. The SQL line refused in the loop is accepted from him.
    FConnectParam->params().connection.password = ShopServer::demoPassword();
    QString answer;
    QVERIFY(ask({QStringLiteral("mode=and"), SmartFilter::QueryLine(sql, today)}, &answer));
    QCOMPARE(answer, joined(serverIds(QStringLiteral("SELECT id FROM store WHERE price > 1000 AND no_visible = 0 ORDER BY id"))));
    // Subqueries, even on another table, are allowed to this user; only the success of the request
    // is checked.
    sql.SqlTxt = QStringLiteral("id IN (SELECT id FROM store WHERE 1) AND (SELECT COUNT(*) FROM user_shop) > 0");
    QVERIFY(ask({QStringLiteral("mode=and"), SmartFilter::QueryLine(sql, today)}, &answer));
    // This text would close the condition and begin further statements. The request is refused as
    // a whole.
    sql.SqlTxt = QStringLiteral("1); DELETE FROM store; SELECT (1");
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(!ask({QStringLiteral("mode=and"), SmartFilter::QueryLine(sql, today)}, &answer));
    sql.SqlTxt = QStringLiteral("id = (SELECT 1 FROM no_such_table)");
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(!ask({QStringLiteral("mode=and"), SmartFilter::QueryLine(sql, today)}, &answer));
    // The user learns that the condition cannot be run, but the database's own words about the
    // missing table are kept out of the message.
    QVERIFY(ModalLayer::shownBoxes().last().text.contains(QStringLiteral("cannot be run")));
    QVERIFY(!ModalLayer::shownBoxes().last().text.contains(QStringLiteral("no such table")));
    // All 40 goods are still there, so none of the conditions above changed the table.
    QCOMPARE(m_server->query(QStringLiteral("SELECT COUNT(*) FROM store")), QStringList{QStringLiteral("40")});
}

// Written out instead of using QTEST_MAIN, because the browser's preparation has to come before
// the application object is made. The exit code is that of qExec, which is not zero when a test
// fails.
int main(int argc, char *argv[])
{
    EmbeddedBrowser::prepareProcess();
    QApplication app(argc, argv);
    TestStoreSelect test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storeselect.moc"
