// The removed goods and the store comments windows in the program against the stand-in server: the kept
// list and its fetch, restore into a topic and a topic gone meanwhile, delete for good and its own right,
// the reader; the review search with its limits and questions, saves of edits and of deletion marks, new
// reviews, markup shown as text, two moderators on one server.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"

#include "app/TFMain.h"
#include "catalogue/TFTopicSelect.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "catalogue/store/TFRemoveStore.h"
#include "catalogue/store/TFStoreComment.h"
#include "exchange/ExtractRule.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/ModalLayer.h"
#include "prices/manager/TFPriceManager.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "ui_TFSmartFilter.h"
#include "ui_TFStoreSelect.h"

#include <QAction>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ModalLayer;

namespace {

QStringList local(const QString &sql)
{
    QStringList rows;
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    if (!q->exec())
        return {QStringLiteral("select failed")};
    for (; !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    q->close();
    return rows;
}

// Requests of a command in the request log.
int sent(const QString &command)
{
    int n = 0;
    for (const QString &line : FLogView->engine()->log().lines())
        n += line.contains(command) && !line.contains(QStringLiteral("ZIP_RESULT")) ? 1 : 0;
    return n;
}

QTreeWidgetItem *findNode(QTreeWidget *tree, qint64 id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

// The topic picker chooses a topic and says OK.
void answerTopic(qint64 id)
{
    pushDialogAnswer([id](QDialog *d) {
        auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("TVTopic"));
        QTreeWidgetItem *node = nullptr;
        if (!QTest::qWaitFor([&] { return (node = findNode(tree, id)) != nullptr; }, 15000))
            return int(QDialog::Rejected);
        tree->setCurrentItem(node);
        d->findChild<QPushButton *>(QStringLiteral("BOk"))->click();
        return d->result();
    });
}

// The goods picker fetches a topic and takes its first goods item.
void answerGoods(qint64 topic, qint64 *id, QString *name)
{
    pushDialogAnswer([=](QDialog *) {
        TFStoreSelect *p = FStoreSelect;
        QTreeWidgetItem *node = nullptr;
        QTest::qWait(150);
        if (!QTest::qWaitFor([&] { return (node = findNode(p->form()->TVTopic, topic)) && p->FDSStore->isActive(); },
                             20000))
            return -100;
        p->form()->TVTopic->setCurrentItem(node);
        p->AStoreRefreshExecute();
        if (p->FDSStore->isEmpty())
            return -1;
        p->FDSStore->first();
        *id = p->FDSStore->value(QStringLiteral("ID")).toLongLong();
        *name = p->FDSStore->asString(QStringLiteral("NAME"));
        p->form()->BSave->click();
        return p->result();
    });
}

// The smart filter with the given fields of the list filled in (by their row), or none, and OK.
void answerFilter(const QList<QPair<int, QString>> &texts, QStringList *lines = nullptr)
{
    pushDialogAnswer([=](QDialog *d) {
        auto *f = static_cast<TFSmartFilter *>(d);
        for (const auto &[row, text] : texts) {
            f->form()->CLBFields->setCurrentRow(row);
            f->form()->MStrEnum->setPlainText(text);
        }
        f->form()->BSave->click();
        if (lines)
            *lines = f->QueryLines;
        return f->result();
    });
}

// Rows of the field list: the goods name, the visitor's name.
constexpr int kGoodsNameRow = 3;
constexpr int kUserNameRow = 4;

bool grantRight(const ShopServer &server, const QString &command, int group)
{
    return server.query(QStringLiteral("INSERT INTO oper_right (id, oper_id, group_id, user_id) SELECT "
                                       "(SELECT MAX(id) + 1 FROM oper_right), id, %1, NULL FROM operation "
                                       "WHERE command = '%2'")
                            .arg(group)
                            .arg(command)) != QStringList{QStringLiteral("<query failed>")};
}

QStringList ids(FbDataSet *d)
{
    QStringList list;
    for (int r = 0; d->isActive() && r < d->recordCount(); ++r)
        list << d->valueAt(r, d->fieldIndex(QStringLiteral("ID"))).toString();
    return list;
}

} // namespace

class TestStoreComment : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void removedGoodsRestoredIntoATopic();
    void deleteForGoodNeedsItsOwnRight();
    void readerCannotRestore();
    void searchAsksBeforeItLoses();
    void searchLimits();
    void serverReadsTheReviewLines();
    void saveSendsEditsAndDeletions();
    void newReviewAndMarkupAsText();
    void onlyPositiveAnswersMakeAReview_data();
    void onlyPositiveAnswersMakeAReview();
    void twoModerators();

private:
    bool start(const QString &login = ShopServer::cyrillicLogin(),
               const QString &password = ShopServer::cyrillicPassword(), const QStringList &serverSetup = {});
    bool openRemoved();
    bool openComments();
    // A search by the visitor's name (a line per alternative), answering every box on the way with Yes.
    void searchByUser(const QString &names);
    bool editReview(qint64 id, const QString &field, const QVariant &value);
    void selectReviews(const QList<qint64> &reviews);

    std::unique_ptr<ShopServer> m_server;
    std::unique_ptr<ProgramFixture> m_fixture;
};

void TestStoreComment::init()
{
    m_server = std::make_unique<ShopServer>();
    m_fixture = std::make_unique<ProgramFixture>();
}

void TestStoreComment::cleanup()
{
    for (QWidget *w : std::initializer_list<QWidget *>{FRemoveStore, FStoreComment, FTopicSelect, FStoreSelect, FSmartFilter})
        delete w;
    FRemoveStore = nullptr;
    FStoreComment = nullptr;
    FTopicSelect = nullptr;
    FStoreSelect = nullptr;
    FSmartFilter = nullptr;
    clearAnswers();
    clearShown();
    m_fixture.reset();
    m_server.reset();
}

bool TestStoreComment::start(const QString &login, const QString &password, const QStringList &serverSetup)
{
    if (!m_server->start())
        return false;
    for (const QString &sql : serverSetup) {
        if (m_server->query(sql) == QStringList{QStringLiteral("<query failed>")})
            return false;
    }
    m_fixture->withSystemTalk = false;
    return m_fixture->startOnServer(*m_server, login, password, QStringLiteral("Reviews"));
}

bool TestStoreComment::openRemoved()
{
    QAction *open = m_fixture->main()->action(QStringLiteral("ARemoveStore"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FRemoveStore)
        return false;
    QSignalSpy loaded(FRemoveStore, &TFRemoveStore::firstLoadDone);
    return loaded.wait(20000);
}

bool TestStoreComment::openComments()
{
    QAction *open = m_fixture->main()->action(QStringLiteral("AStoreComment"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FStoreComment)
        return false;
    QSignalSpy loaded(FStoreComment, &TFStoreComment::firstLoadDone);
    return loaded.wait(20000);
}

void TestStoreComment::searchByUser(const QString &names)
{
    answerFilter({{kUserNameRow, names}});
    FStoreComment->ACommentRequestExecute();
}

bool TestStoreComment::editReview(qint64 id, const QString &field, const QVariant &value)
{
    FbDataSet *d = FStoreComment->FDSComment;
    return d->locate(QStringLiteral("ID"), {id}) && d->edit() && d->setValue(field, value) && d->post();
}

void TestStoreComment::selectReviews(const QList<qint64> &reviews)
{
    auto *grid = FStoreComment->findChild<DBGrid *>(QStringLiteral("DBComment"));
    FbDataSet *d = FStoreComment->FDSComment;
    grid->clearSelectedRows();
    for (qint64 id : reviews) {
        if (d->locate(QStringLiteral("ID"), {id}))
            grid->setSelected(d->bookmark(), true);
    }
}

// An empty list is fetched at once, a kept one shows without a request. Two goods restored into a topic
// are the catalogue's again, placed at its end in the list's order (the price manager fetches them there),
// and leave the list; a topic deleted meanwhile gives
// "NoTopic" and keeps them on both sides.
void TestStoreComment::removedGoodsRestoredIntoATopic()
{
    QVERIFY(start());
    QVERIFY(openRemoved());
    QCOMPARE(ids(FRemoveStore->FDSStore), (QStringList{"9001", "9002", "9003", "9004"}));
    QCOMPARE(sent(QStringLiteral("GET_REMOVE_STORE")), 2); // WANT_GET_TABLES and GET_TABLES
    FRemoveStore->close();
    QVERIFY(openRemoved());
    QCOMPARE(sent(QStringLiteral("GET_REMOVE_STORE")), 2);
    QCOMPARE(ids(FRemoveStore->FDSStore).size(), 4);
    QVERIFY(FRemoveStore->findChild<QAction *>(QStringLiteral("AStoreRestore"))->isEnabled());

    auto *grid = FRemoveStore->findChild<DBGrid *>(QStringLiteral("DBStore"));
    FbDataSet *d = FRemoveStore->FDSStore;
    grid->setSelected(d->bookmarkAt(2), true);
    grid->setSelected(d->bookmarkAt(0), true);
    const QString lastPos = m_server->query(QStringLiteral("SELECT MAX(pos) FROM topic_store WHERE topic_id = 3")).value(0);
    pushBoxAnswer(IdOk);
    answerTopic(3);
    FRemoveStore->AStoreRestoreExecute();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SelectRestoreTopic")});
    QCOMPARE(m_server->query(QStringLiteral("SELECT s.id, s.name, s.price, t.topic_id, t.pos - %1 FROM store s "
                                            "JOIN topic_store t ON t.store_id = s.id WHERE s.id > 9000 ORDER BY t.pos")
                                 .arg(lastPos)),
             (QStringList{QStringLiteral("9001|Чай зелёный с жасмином, 100 г|120|3|1"),
                          QStringLiteral("9003|Печенье овсяное, 300 г|95|3|2")}));
    QCOMPARE(m_server->query(QStringLiteral("SELECT id FROM remove_store ORDER BY id")), (QStringList{"9002", "9004"}));
    QCOMPARE(ids(d), (QStringList{"9002", "9004"}));
    QCOMPARE(local(QStringLiteral("SELECT ID FROM REMOVE_STORE ORDER BY ID")), (QStringList{"9002", "9004"}));
    QCOMPARE(grid->selectedCount(), 0);

    // The price manager has them in the topic.
    QAction *prices = m_fixture->main()->action(QStringLiteral("APriceManager"));
    QVERIFY(prices && prices->isEnabled());
    prices->trigger();
    QVERIFY(FPriceManager);
    QSignalSpy pricesLoaded(FPriceManager, &TFPriceManager::firstLoadDone);
    QVERIFY(pricesLoaded.wait(20000));
    auto *topics = FPriceManager->findChild<QTreeWidget *>(QStringLiteral("TVTopic"));
    topics->expandAll();
    topics->setCurrentItem(findNode(topics, 3));
    FPriceManager->AStoreTopicRequestExecute();
    QVERIFY(ids(FPriceManager->FDSStore).contains(QStringLiteral("9001")));
    QVERIFY(ids(FPriceManager->FDSStore).contains(QStringLiteral("9003")));
    FPriceManager->closeWithoutQuestion();
    delete FPriceManager;
    FPriceManager = nullptr;

    // The picker keeps the tree it fetched; the topic goes on the server meanwhile.
    clearShown();
    QVERIFY(m_server->query(QStringLiteral("DELETE FROM topic WHERE id = 5")) != QStringList{"<query failed>"});
    d->first();
    pushBoxAnswer(IdOk);
    pushBoxAnswer(IdOk);
    answerTopic(5);
    FRemoveStore->AStoreRestoreExecute();
    QCOMPARE(shownKeys(), (QStringList{QStringLiteral("SelectRestoreTopic"), QStringLiteral("NoTopic")}));
    QCOMPARE(ids(d), (QStringList{"9002", "9004"}));
    QCOMPARE(m_server->query(QStringLiteral("SELECT id FROM remove_store ORDER BY id")), (QStringList{"9002", "9004"}));
    QCOMPARE(m_server->query(QStringLiteral("SELECT COUNT(*) FROM store WHERE id = 9002")), QStringList{"0"});
}

// Deleting for good is a right of its own: the managers' group is refused and keeps the rows; given the
// right, the current row goes when none is selected, on the server and here.
void TestStoreComment::deleteForGoodNeedsItsOwnRight()
{
    QVERIFY(start());
    QVERIFY(openRemoved());
    FbDataSet *d = FRemoveStore->FDSStore;
    QVERIFY(d->locate(QStringLiteral("ID"), {9003}));
    pushBoxAnswer(IdYes);
    pushBoxAnswer(IdOk);
    FRemoveStore->AStoreDeleteExecute();
    QCOMPARE(shownKeys().value(0), QStringLiteral("DeleteWarning"));
    QCOMPARE(shownKeys().size(), 2);
    QCOMPARE(ids(d).size(), 4);
    QCOMPARE(m_server->query(QStringLiteral("SELECT COUNT(*) FROM remove_store")), QStringList{"4"});

    // No: nothing is sent.
    clearShown();
    const int before = sent(QStringLiteral("DELETE_REMOVE_STORE"));
    pushBoxAnswer(IdNo);
    FRemoveStore->AStoreDeleteExecute();
    QCOMPARE(sent(QStringLiteral("DELETE_REMOVE_STORE")), before);

    QVERIFY(grantRight(*m_server, QStringLiteral("DELETE_REMOVE_STORE"), 2));
    // The server takes integer ids in numbered fields only, and all of them or none.
    for (const QStringList &fields : {QStringList{"0=9001+OR+1%3D1"}, QStringList{"x=9001"}, QStringList{"0=9001", "1=77"}}) {
        pushBoxAnswer(IdOk);
        QVERIFY(FServerGo->BeginTransfer(m_fixture->main()));
        FServerGo->SelectScript(QStringLiteral("sc_remove_store.php"));
        FServerGo->ClearParams();
        FServerGo->AddParams(fields);
        QVERIFY2(!FServerGo->RunCommand(QStringLiteral("DELETE_REMOVE_STORE"), 0), qPrintable(fields.join(' ')));
        FServerGo->EndTransfer(m_fixture->main());
    }
    QCOMPARE(m_server->query(QStringLiteral("SELECT COUNT(*) FROM remove_store")), QStringList{"4"});
    auto *grid = FRemoveStore->findChild<DBGrid *>(QStringLiteral("DBStore"));
    grid->clearSelectedRows();
    QVERIFY(d->locate(QStringLiteral("ID"), {9003}));
    pushBoxAnswer(IdYes);
    FRemoveStore->AStoreDeleteExecute();
    QCOMPARE(ids(d), (QStringList{"9001", "9002", "9004"}));
    QCOMPARE(m_server->query(QStringLiteral("SELECT id FROM remove_store ORDER BY id")),
             (QStringList{"9001", "9002", "9004"}));
    QCOMPARE(m_server->query(QStringLiteral("SELECT COUNT(*) FROM store WHERE id = 9003")), QStringList{"0"});
}

// The reader sees the list but may not restore: the rows stay on both sides.
void TestStoreComment::readerCannotRestore()
{
    QVERIFY(start(QStringLiteral("reader"), QStringLiteral("reader")));
    QVERIFY(openRemoved());
    QCOMPARE(ids(FRemoveStore->FDSStore).size(), 4);
    pushBoxAnswer(IdOk);
    answerTopic(3);
    pushBoxAnswer(IdOk);
    FRemoveStore->AStoreRestoreExecute();
    QCOMPARE(shownKeys().size(), 2);
    QVERIFY(shownKeys().at(1) != QLatin1String("NoTopic"));
    QCOMPARE(ids(FRemoveStore->FDSStore).size(), 4);
    QCOMPARE(m_server->query(QStringLiteral("SELECT COUNT(*) FROM remove_store")), QStringList{"4"});
    QCOMPARE(m_server->query(QStringLiteral("SELECT COUNT(*) FROM store WHERE id > 9000")), QStringList{"0"});
}

// A fetch replaces the working copy whole: an edit or a deletion mark asks first, and No keeps them;
// a review without marks does not ask. The working copy stays between uses.
void TestStoreComment::searchAsksBeforeItLoses()
{
    QVERIFY(start());
    QVERIFY(openComments());
    QVERIFY(FStoreComment->FDSComment->isEmpty());
    searchByUser(QStringLiteral("Анна\nПётр\nИгорь"));
    QCOMPARE(shownKeys(), QStringList());
    // Newest first.
    QCOMPARE(ids(FStoreComment->FDSComment), (QStringList{"4", "2", "1"}));
    QCOMPARE(local(QStringLiteral("SELECT STORE_CODE, STORE_NAME FROM STORE_COMMENT WHERE ID = 1")),
             m_server->query(QStringLiteral("SELECT s.code_shop, s.name FROM store s JOIN store_comment c "
                                            "ON c.store_id = s.id WHERE c.id = 1")));

    for (const bool mark : {false, true}) {
        clearShown();
        if (mark) {
            selectReviews({2});
            pushBoxAnswer(IdYes);
            FStoreComment->ACommentDeleteExecute();
            QCOMPARE(local(QStringLiteral("SELECT ID, WAS_UPDATE, WILL_DELETE FROM STORE_COMMENT WHERE WILL_DELETE > 0")),
                     QStringList{"2|0|1"});
        } else {
            QVERIFY(editReview(1, QStringLiteral("USER_NAME"), QStringLiteral("Анна К.")));
        }
        clearShown();
        const int prepared = sent(QStringLiteral("PREPARE_EXTEND_STORE_COMMENT"));
        pushBoxAnswer(IdNo);
        FStoreComment->ACommentRequestExecute();
        QCOMPARE(shownKeys(), QStringList{QStringLiteral("UpdateLose")});
        QCOMPARE(sent(QStringLiteral("PREPARE_EXTEND_STORE_COMMENT")), prepared);
        QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM STORE_COMMENT WHERE WAS_UPDATE > 0 OR WILL_DELETE > 0")),
                 QStringList{"1"});
        if (!mark) {
            // Saved: nothing is left unsent, and the next search asks nothing.
            FStoreComment->BSaveClick();
        }
    }
    FStoreComment->close();
    QVERIFY(openComments());
    QCOMPARE(ids(FStoreComment->FDSComment), (QStringList{"4", "2", "1"}));
    QCOMPARE(local(QStringLiteral("SELECT WILL_DELETE FROM STORE_COMMENT WHERE ID = 2")), QStringList{"1"});

    clearShown();
    pushBoxAnswer(IdYes);
    searchByUser(QStringLiteral("Мария"));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("UpdateLose")});
    QCOMPARE(ids(FStoreComment->FDSComment), QStringList{"5"});
    QCOMPARE(m_server->query(QStringLiteral("SELECT user_name FROM store_comment WHERE id IN (1, 2) ORDER BY id")),
             (QStringList{QStringLiteral("Анна К."), QStringLiteral("Пётр")}));
}

// A dialog without a condition asks nothing of the server; above 1000 reviews found the user is asked, at
// 1000 not; No keeps the working copy as it was. The goods name searches through the goods.
void TestStoreComment::searchLimits()
{
    const QString many = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1001) "
        "INSERT INTO store_comment (id, store_id, user_name, award, create_time) "
        "SELECT 1000 + i, 1, 'Массовый', 3, '2025-01-01 10:00:00' FROM n");
    QVERIFY(start(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword(), {many}));
    QVERIFY(openComments());

    QStringList lines;
    answerFilter({}, &lines);
    pushBoxAnswer(IdOk);
    FStoreComment->ACommentRequestExecute();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("NoData")});
    QCOMPARE(sent(QStringLiteral("PREPARE_EXTEND_STORE_COMMENT")), 0);

    const QString goods = m_server->query(QStringLiteral("SELECT name FROM store WHERE id = 2")).value(0);
    answerFilter({{kGoodsNameRow, goods}});
    FStoreComment->ACommentRequestExecute();
    const QStringList ofGoods = m_server->query(QStringLiteral("SELECT id FROM store_comment WHERE store_id = 2 ORDER BY create_time DESC"));
    QVERIFY(!ofGoods.isEmpty());
    QCOMPARE(ids(FStoreComment->FDSComment), ofGoods);

    clearShown();
    pushBoxAnswer(IdNo);
    searchByUser(QStringLiteral("Массовый"));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TooMany")});
    QVERIFY(shownBoxes().at(0).text.contains(QStringLiteral("1001")));
    QCOMPARE(ids(FStoreComment->FDSComment), ofGoods);

    QVERIFY(m_server->query(QStringLiteral("DELETE FROM store_comment WHERE id = 2001")) != QStringList{"<query failed>"});
    clearShown();
    searchByUser(QStringLiteral("Массовый"));
    QCOMPARE(shownKeys(), QStringList());
    QCOMPARE(FStoreComment->FDSComment->recordCount(), 1000);
}

// The review search's lines as the server's reader takes them: address ranges (either end open), periods,
// the goods' columns through the goods; a line it cannot read refuses the search.
void TestStoreComment::serverReadsTheReviewLines()
{
    QVERIFY(start());
    const struct
    {
        QStringList lines;
        QString count; // empty: refused
    } cases[] = {
        {{"mode=and", "?store_comment:user_ip:ip_from_to=192.168.10.1/192.168.10.50"}, "2"},
        {{"mode=and", "?store_comment:user_ip:ip_from_to=/10.0.0.20"}, "1"},
        {{"mode=and", "?store_comment:user_ip:ip_from_to=203.0.113.0/"}, "1"},
        {{"mode=and", "?store_comment:create_time:dt_from_to=2025-06-01+00:00:00/2025-12-31+23:59:59"}, "3"},
        {{"mode=or", "?store_comment:award:int_fix=1", "?store_comment:award:int_fix=2"}, "2"},
        {{"mode=and", "?store:code_shop:like=T-002", "?store_comment:award:from_to=5/5"}, "1"},
        {{"mode=and", "?store_comment:user_ip:ip_from_to=1.2.3/"}, ""},
        {{"mode=and", "?store_comment:user_ip:ip_from_to=/"}, ""},
        {{"mode=and", "?users:login:like=a"}, ""},
    };
    for (const auto &c : cases) {
        if (c.count.isEmpty())
            pushBoxAnswer(IdOk);
        QVERIFY(FServerGo->BeginTransfer(m_fixture->main()));
        FServerGo->SelectScript(QStringLiteral("sc_store_comment.php"));
        FServerGo->ClearParams();
        FServerGo->AddParams(c.lines);
        const bool ok = FServerGo->RunCommand(QStringLiteral("PREPARE_EXTEND_STORE_COMMENT"), 0);
        const QString answer = FServerGo->AnswerText;
        FServerGo->EndTransfer(m_fixture->main());
        QVERIFY2(ok == !c.count.isEmpty(), qPrintable(c.lines.join(QLatin1Char(' '))));
        if (ok)
            QCOMPARE(answer, c.count);
    }
    QCOMPARE(shownKeys().size(), 3);
}

// Nothing marked: "EmptyUpdate" and no request. Only deletion marks: the reviews go and no update is sent.
// An edit reaches the server by every column it changed; the text panes edit the current review.
void TestStoreComment::saveSendsEditsAndDeletions()
{
    QVERIFY(start());
    QVERIFY(openComments());
    searchByUser(QStringLiteral("Анна\nПётр\nOlga\nИгорь"));
    QCOMPARE(ids(FStoreComment->FDSComment).size(), 4);

    const int puts = sent(QStringLiteral("PUT_TABLES"));
    pushBoxAnswer(IdOk);
    FStoreComment->BSaveClick();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("EmptyUpdate")});
    QCOMPARE(sent(QStringLiteral("PUT_TABLES")), puts);

    clearShown();
    selectReviews({2, 3});
    pushBoxAnswer(IdYes);
    FStoreComment->ACommentDeleteExecute();
    FStoreComment->BSaveClick();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureCommentDelete")});
    QCOMPARE(sent(QStringLiteral("PUT_TABLES")), puts + 1);
    QCOMPARE(m_server->query(QStringLiteral("SELECT id FROM store_comment WHERE id <= 4 ORDER BY id")),
             (QStringList{"1", "4"}));
    QCOMPARE(ids(FStoreComment->FDSComment), (QStringList{"4", "1"}));

    // A review both edited and marked is only deleted.
    QVERIFY(editReview(1, QStringLiteral("AWARD"), 2));
    auto *memo = FStoreComment->findChild<DBMemo *>(QStringLiteral("DBMSummary"));
    memo->setPlainText(QStringLiteral("Исправлено модератором"));
    QVERIFY(FStoreComment->FDSComment->post());
    QVERIFY(editReview(4, QStringLiteral("USER_EMAIL"), QStringLiteral("x@example.org")));
    selectReviews({4});
    pushBoxAnswer(IdYes);
    FStoreComment->ACommentDeleteExecute();
    FStoreComment->BSaveClick();
    QCOMPARE(m_server->query(QStringLiteral("SELECT id, award, summary, user_name FROM store_comment WHERE id <= 4")),
             QStringList{QStringLiteral("1|2|Исправлено модератором|Анна")});
    QCOMPARE(local(QStringLiteral("SELECT ID, WAS_UPDATE, WILL_DELETE FROM STORE_COMMENT")), QStringList{"1|0|0"});
}

// A new review has award 5, the goods name and the time, comes first and is the only selected row; visitors'
// texts with markup show as text in the grid and the panes.
void TestStoreComment::newReviewAndMarkupAsText()
{
    QVERIFY(start(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword(),
                  {QStringLiteral("UPDATE store_comment SET user_name = '<i>Игорь</i>' WHERE id = 4")}));
    QVERIFY(openComments());
    searchByUser(QStringLiteral("Игорь\nАнна"));
    QCOMPARE(ids(FStoreComment->FDSComment), (QStringList{"4", "1"}));

    auto *grid = FStoreComment->findChild<DBGrid *>(QStringLiteral("DBComment"));
    QVERIFY(FStoreComment->FDSComment->locate(QStringLiteral("ID"), {4}));
    QCOMPARE(FStoreComment->findChild<DBMemo *>(QStringLiteral("DBMPositive"))->toPlainText(),
             QStringLiteral("<b>Лучший</b> в магазине!"));
    QCOMPARE(FStoreComment->findChild<DBMemo *>(QStringLiteral("DBMNegative"))->toPlainText(),
             QStringLiteral("<script>alert(1)</script>"));
    QAbstractItemModel *model = grid->view()->model();
    bool shownAsText = false;
    for (int c = 0; c < model->columnCount(); ++c)
        shownAsText |= model->index(0, c).data(Qt::DisplayRole).toString() == QStringLiteral("<i>Игорь</i>");
    QVERIFY(shownAsText);

    qint64 goods = 0;
    QString name;
    selectReviews({1});
    answerGoods(3, &goods, &name);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    FStoreComment->ACommentNewExecute();
    QVERIFY(goods > 0 && !name.isEmpty());
    const QString id = m_server->query(QStringLiteral("SELECT MAX(id) FROM store_comment")).value(0);
    QCOMPARE(m_server->query(QStringLiteral("SELECT store_id, award FROM store_comment WHERE id = %1").arg(id)),
             QStringList{QStringLiteral("%1|5").arg(goods)});
    FbDataSet *d = FStoreComment->FDSComment;
    QCOMPARE(ids(d).value(0), id);
    QCOMPARE(d->asString(QStringLiteral("ID")), id);
    QCOMPARE(d->asString(QStringLiteral("STORE_NAME")), name);
    QCOMPARE(d->value(QStringLiteral("AWARD")).toInt(), 5);
    QVERIFY(d->value(QStringLiteral("CREATE_TIME")).toDateTime() >= before);
    QCOMPARE(d->value(QStringLiteral("WAS_UPDATE")).toInt(), 0);
    QCOMPARE(grid->selectedRows(), QList<FbDataSet::Bookmark>{d->bookmark()});
}

void TestStoreComment::onlyPositiveAnswersMakeAReview_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("zero") << "RETURN_VALUE:0";
    QTest::newRow("negative") << "RETURN_VALUE:-3";
    QTest::newRow("not a number") << "RETURN_VALUE:7; DROP";
}

// "STORE_COMMENT_CREATE" answered with anything but a positive number makes no local review.
void TestStoreComment::onlyPositiveAnswersMakeAReview()
{
    QFETCH(QString, reply);
    QVERIFY(start());
    QVERIFY(openComments());
    // The picker's first show fetches its lists and a topic; the next one asks the server nothing.
    qint64 goods = 0;
    QString name;
    answerGoods(3, &goods, &name);
    QCOMPARE(execDialog(TFStoreSelect::instance()), int(QDialog::Accepted));
    QVERIFY(goods > 0);
    pushDialogAnswer([](QDialog *d) {
        auto *p = static_cast<TFStoreSelect *>(d);
        if (!QTest::qWaitFor([p] { return p->FDSStore->isActive() && !p->FDSStore->isEmpty(); }, 10000))
            return -1;
        p->form()->BSave->click();
        return p->result();
    });
    QVERIFY(m_server->setSwitch(QStringLiteral("keyword"), reply, 1));
    FStoreComment->ACommentNewExecute();
    QVERIFY(sent(QStringLiteral("STORE_COMMENT_CREATE")) > 0);
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM STORE_COMMENT")), QStringList{"0"});
    QVERIFY(FStoreComment->FDSComment->isEmpty());
}

// Two moderators on one server: each saves a different review, and each finds the other's change.
void TestStoreComment::twoModerators()
{
    QVERIFY(start());
    QVERIFY(openComments());
    searchByUser(QStringLiteral("Анна\nПётр"));
    QCOMPARE(ids(FStoreComment->FDSComment), (QStringList{"2", "1"}));

    OtherClient other(*m_server, ShopServer::demoLogin(), ShopServer::demoPassword());
    const QByteArray body = "<DIRERADORA Version=\"1\"><COMMAND TableName=\"store_comment\" Name=\"Update\">"
                            "<ROW id=\"2\" user_name=\"Second moderator\" award=\"1\"/></COMMAND></DIRERADORA>";
    QString key;
    QString answer;
    other.engine.SendRequest(QStringLiteral("/system/core/sc_table.php"), QStringLiteral("PUT_TABLES"),
                             QStringLiteral("for_command=UPDATE_STORE_COMMENT"), QString(), body, ExtractRule(), {}, {},
                             key, answer);
    QCOMPARE(key, QString());

    QVERIFY(editReview(1, QStringLiteral("USER_NAME"), QStringLiteral("First moderator")));
    FStoreComment->BSaveClick();
    QCOMPARE(m_server->query(QStringLiteral("SELECT id, user_name, award FROM store_comment WHERE id IN (1, 2) ORDER BY id")),
             (QStringList{QStringLiteral("1|First moderator|5"), QStringLiteral("2|Second moderator|1")}));

    searchByUser(QStringLiteral("First moderator\nSecond moderator"));
    QCOMPARE(local(QStringLiteral("SELECT ID, USER_NAME, AWARD FROM STORE_COMMENT ORDER BY ID")),
             (QStringList{QStringLiteral("1|First moderator|5"), QStringLiteral("2|Second moderator|1")}));
    QCOMPARE(other.send(QStringLiteral("sc_store_comment.php"), QStringLiteral("PREPARE_EXTEND_STORE_COMMENT"), QString(),
                        {QStringLiteral("mode=and"), QStringLiteral("?store_comment:user_name:exact=First+moderator")},
                        &answer),
             QString());
    QCOMPARE(answer, QStringLiteral("1"));
}

QTEST_MAIN(TestStoreComment)
#include "tst_storecomment.moc"
