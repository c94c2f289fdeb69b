#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "exchange/TFLogView.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/ModalLayer.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "shell/TWindowBar.h"

#include <QAction>
#include <QLineEdit>
#include <QTreeWidgetItemIterator>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "platform/db/FbScripter.h"
#include "shell/KShopApplication.h"
#include "shell/windows/TFUserKey.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTableView>
#include <QTest>

class TestUserKey : public QObject
{
    Q_OBJECT
private slots:
    // The window is made on first use into its global reference; each test starts without it.
    void cleanup()
    {
        // Qt Test calls this after a failed test too, so a window left open by a failed check does
        // not reach the next test. rightsQuery opens no window, and deleting a null pointer does
        // nothing.
        delete FUserKey;
        // openWindow waits on this pointer and looks inside the window once it is not null, so a
        // stale address would be followed there.
        FUserKey = nullptr;
    }
    void rightsQuery_data();
    void rightsQuery();
    void opensDownloadsAndShowsTheAllowedGroups();
    void editedValueIsMarkedSavedAndArrives();
    void refusedSaveKeepsTheMarks();
    void closingWithUnsentValuesAsks();
    void typedValueSurvivesAGroupChange();

private:
    // The program started on a shop that talks to a fresh stand-in server as the given demo user, with the
    // user key window opened from the strip and loaded.
    bool openWindow(ProgramFixture &f, ShopServer &server, const QString &login, const QString &password);
    // Null when no node has the id; needs an open window.
    QTreeWidgetItem *node(qint64 id) const;
    // Goes past the program to the stored row, so it shows what arrived and not what the client
    // believes it sent.
    QString serverValue(const ShopServer &server, int id) const;
    // The result is text, so counts are compared with strings such as "1".
    QString localValue(const QString &sql) const { return DMMain->SingleValue(sql); }
};

// Reports failure by its result, and the caller wraps it in QVERIFY: that macro returns from the
// function it stands in, so used in a helper it would not stop the test.
bool TestUserKey::openWindow(ProgramFixture &f, ShopServer &server, const QString &login, const QString &password)
{
    if (!server.start())
        return false;
    if (!f.startOnServer(server, login, password, QStringLiteral("Keys")))
        return false;
    // Checked before the trigger, so a login without this action fails here and not after the
    // ten-second wait below.
    QAction *open = f.main()->action(QStringLiteral("AUserKey"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    // The first load runs from the window's timer.
    return QTest::qWaitFor([]() { return FUserKey && FUserKey->findChild<QTreeWidget *>()->topLevelItemCount() > 0; },
                           10000);
}

QTreeWidgetItem *TestUserKey::node(qint64 id) const
{
    auto *tree = FUserKey->findChild<QTreeWidget *>(QStringLiteral("TVUserKey"));
    // The iterator also visits children of collapsed nodes, so a node is found whether or not its
    // parent is open.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

QString TestUserKey::serverValue(const ShopServer &server, int id) const
{
    QProcess php;
    // With -r the arguments after the code start at $argv[1]: first the database path, then the
    // id, which is bound as a parameter. A missing row prints nothing.
    php.start(QStringLiteral("php"), {QStringLiteral("-r"),
                                      QStringLiteral("$db = new PDO('sqlite:' . $argv[1]); $q = $db->prepare("
                                                     "'SELECT value_txt FROM user_key_value WHERE id = ?'); "
                                                     "$q->execute([$argv[2]]); echo $q->fetchColumn();"),
                                      server.dataFolder() + QStringLiteral("/shop.sqlite"), QString::number(id)});
    // The output is read after PHP has ended, so it is complete. A run that fails gives an empty
    // text, which does not match the values the tests expect.
    php.waitForFinished(10000);
    return QString::fromUtf8(php.readAllStandardOutput());
}

void TestUserKey::opensDownloadsAndShowsTheAllowedGroups()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword()));
    QVERIFY(FUserKey->isVisible());
    QCOMPARE(f.main()->TCWindows->windowAt(f.main()->TCWindows->currentIndex()), FUserKey);
    QCOMPARE(FUserKey->userId(), 2);
    // Groups 3 and 4 are in the tree although this user may not edit them: missing rights hide the
    // values, not the node.
    QVERIFY(node(2) && node(3) && node(4));
    QVERIFY(node(1)->isExpanded());
    // The managers' group may edit the contacts, nothing else.
    FUserKey->findChild<QTreeWidget *>()->setCurrentItem(node(2));
    QVERIFY(FUserKey->valuesShown());
    QCOMPARE(FUserKey->FDSUserKeyValue->recordCount(), 3);
    QCOMPARE(FUserKey->FDSUserKeyValue->asString(QStringLiteral("CODE")), QStringLiteral("PHONE"));
    FUserKey->findChild<QTreeWidget *>()->setCurrentItem(node(3));
    QVERIFY(!FUserKey->valuesShown());
    FUserKey->findChild<QTreeWidget *>()->setCurrentItem(node(4));
    QVERIFY(!FUserKey->valuesShown());
    // Picking a group without rights is silent; no message box may appear.
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    FUserKey->close();
}

void TestUserKey::editedValueIsMarkedSavedAndArrives()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword()));
    FUserKey->findChild<QTreeWidget *>()->setCurrentItem(node(2));
    FbDataSet *values = FUserKey->FDSUserKeyValue;
    QVERIFY(values->locate(QStringLiteral("CODE"), {QStringLiteral("EMAIL")}));
    QVERIFY(values->setValue(QStringLiteral("VALUE_TXT"), QStringLiteral("почта@пример.рф")));
    QVERIFY(values->post());
    // The test sets just the text; the mark comes from the program when the row is posted.
    QCOMPARE(values->asInt(QStringLiteral("WAS_UPDATE")), 1);
    QCOMPARE(localValue(QStringLiteral("SELECT COUNT(*) FROM V_USER_KEY_UPDATE")), QStringLiteral("1"));

    FUserKey->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    QCOMPARE(serverValue(server, 2), QStringLiteral("почта@пример.рф"));
    // A successful save clears the mark, otherwise the next Save would find the same row to send
    // again.
    QCOMPARE(localValue(QStringLiteral("SELECT COUNT(*) FROM CUT_USER_KEY_VALUE WHERE WAS_UPDATE > 0")),
             QStringLiteral("0"));
    // Nothing changed now: "EmptyUpdate", and nothing goes to the server.
    const QStringList sentBefore = FLogView->engine()->log().lines();
    // Queued before the click, as the box opens while the click is still being handled.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    FUserKey->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("EmptyUpdate")});
    QCOMPARE(ModalLayer::shownBoxes()[0].style, 64);
    // The exchange log has to stay exactly as it was, line for line, which shows that no request
    // was made.
    QCOMPARE(FLogView->engine()->log().lines(), sentBefore);
    // Closing asks nothing once everything went out.
    QVERIFY(FUserKey->close());
    // The list of shown boxes keeps growing through the test: the one entry is the "EmptyUpdate"
    // from above, so closing added none.
    QCOMPARE(ModalLayer::shownKeys().size(), 1);
}

void TestUserKey::refusedSaveKeepsTheMarks()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword()));
    // A value of the contacts, which the manager may change, and one of the delivery terms, which only
    // another user may: as a client that skipped its own check would send them.
    DMMain->QAutoCommit->setSql(
        QStringLiteral("UPDATE CUT_USER_KEY_VALUE SET WAS_UPDATE = 1, VALUE_TXT = 'changed' WHERE ID IN (1, 4)"));
    // Written by SQL straight into the local table, so the window's own hiding of forbidden groups
    // does not get in the way and the server has to refuse.
    QVERIFY(DMMain->QAutoCommit->exec());
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    FUserKey->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    QCOMPARE(serverValue(server, 4), QStringLiteral("5000"));
    // Value 1 alone would have been allowed. It stays unchanged because the refusal covers the
    // whole batch: one forbidden value stops the rest.
    QCOMPARE(serverValue(server, 1), QStringLiteral("+7 495 000-00-00"));
    // Both rows are still marked, so the edits remain known as unsent after the refusal.
    QCOMPARE(localValue(QStringLiteral("SELECT COUNT(*) FROM CUT_USER_KEY_VALUE WHERE WAS_UPDATE = 1")),
             QStringLiteral("2"));
    // A failed save must leave both windows usable.
    QVERIFY(f.main()->isEnabled() && FUserKey->isEnabled());
    // The marks are still there, so closing may ask about unsent values; Yes lets the window go.
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    QVERIFY(FUserKey->close());
}

void TestUserKey::closingWithUnsentValuesAsks()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, ShopServer::demoLogin(), ShopServer::demoPassword()));
    // The administrator has every group.
    FUserKey->findChild<QTreeWidget *>()->setCurrentItem(node(4));
    QVERIFY(FUserKey->valuesShown());
    // Set but not posted: the row is still being edited when the window is asked to close.
    QVERIFY(FUserKey->FDSUserKeyValue->setValue(QStringLiteral("VALUE_TXT"), QStringLiteral("EUR")));
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    QVERIFY(!FUserKey->close());
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("UpdateLose")});
    QCOMPARE(ModalLayer::shownBoxes()[0].style, int(ModalLayer::MbDestructiveWarning));
    QVERIFY(FUserKey->isVisible());
    QVERIFY(f.main()->TCWindows->indexOfWindow(FUserKey) >= 0);
    // The open edit reached the local table even though the close was turned down, so closing
    // writes it first and then asks.
    QCOMPARE(localValue(QStringLiteral("SELECT VALUE_TXT FROM CUT_USER_KEY_VALUE WHERE ID = 6")),
             QStringLiteral("EUR"));
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    QVERIFY(FUserKey->close());
    QCOMPARE(f.main()->TCWindows->indexOfWindow(FUserKey), -1);
}

// A value typed into the grid, its editor still open, is written when the user picks another group; when it
// cannot be written the error shows and the window stays on the group and the value.
void TestUserKey::typedValueSurvivesAGroupChange()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, ShopServer::demoLogin(), ShopServer::demoPassword()));
    auto *tree = FUserKey->findChild<QTreeWidget *>(QStringLiteral("TVUserKey"));
    QTableView *view = FUserKey->findChild<DBGrid *>(QStringLiteral("DBUserKeyValue"))->view();
    FbDataSet *values = FUserKey->FDSUserKeyValue;
    // Types into the value column of the first row and leaves the editor open, with nothing
    // confirmed. For "GBP" the view gets "G", which opens the editor, and the editor gets "BP".
    // Returns false when focus stayed on the grid, that is, when no editor opened.
    const auto typeValue = [&](const QString &text) {
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 1));
        QTest::keyClicks(view, text.left(1)); // a key opens the cell editor
        QWidget *editor = QApplication::focusWidget();
        if (!editor || editor == view)
            return false;
        QTest::keyClicks(editor, text.mid(1));
        return true;
    };
    tree->setCurrentItem(node(4));
    QVERIFY(FUserKey->valuesShown());
    // Remembered now, because the data set moves to other rows once another group is picked.
    const int id = values->asInt(QStringLiteral("ID"));
    QVERIFY(typeValue(QStringLiteral("GBP")));
    tree->setCurrentItem(node(2));
    QCOMPARE(localValue(QStringLiteral("SELECT VALUE_TXT FROM CUT_USER_KEY_VALUE WHERE ID = %1").arg(id)),
             QStringLiteral("GBP"));
    QCOMPARE(localValue(QStringLiteral("SELECT WAS_UPDATE FROM CUT_USER_KEY_VALUE WHERE ID = %1").arg(id)),
             QStringLiteral("1"));
    // After the successful write the data set has moved on to the values of group 2.
    QCOMPARE(values->asInt(QStringLiteral("USER_KEY_ID")), 2);
    // Save takes what the open editor holds too.
    tree->setCurrentItem(node(4));
    QVERIFY(typeValue(QStringLiteral("CHF")));
    FUserKey->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
    QCOMPARE(serverValue(server, id), QStringLiteral("CHF"));

    // The local table now refuses the value.
    DMMain->FIBScripter->setScript(
        QStringLiteral("CREATE EXCEPTION E_REFUSED 'refused';"
                       "SET TERM ^ ;"
                       "CREATE TRIGGER CUT_USER_KEY_VALUE_REFUSE FOR CUT_USER_KEY_VALUE BEFORE UPDATE AS BEGIN "
                       "IF (NEW.VALUE_TXT STARTING WITH 'refused') THEN EXCEPTION E_REFUSED; END^"
                       "SET TERM ; ^"));
    // SET TERM makes ^ the terminator for a while, so the semicolons inside the trigger body do
    // not end the statement early. The trigger stops updates whose text starts with 'refused' and
    // lets others through.
    QVERIFY(DMMain->FIBScripter->run());
    tree->setCurrentItem(node(4));
    QVERIFY(typeValue(QStringLiteral("refused")));
    const QStringList dialogsBefore = ModalLayer::shownDialogs();
    // The error report is a dialog, not a message box, so its answer is a function that presses a
    // button in it and hands back the result.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->findChild<QPushButton *>(QStringLiteral("BIgnore"))->click();
        return d->result();
    });
    tree->setCurrentItem(node(2));
    QCOMPARE(ModalLayer::shownDialogs(), dialogsBefore + QStringList{QStringLiteral("FErrorReport")});
    // The selection went back to group 4, so the tree and the grid still agree.
    QCOMPARE(tree->currentItem(), node(4));
    // The edit is still open with the typed text, so the user can correct it or give it up.
    QCOMPARE(values->state(), FbDataSet::dsEdit);
    QCOMPARE(values->asInt(QStringLiteral("ID")), id);
    QCOMPARE(values->asString(QStringLiteral("VALUE_TXT")), QStringLiteral("refused"));
    // The table keeps the last value it accepted, CHF from the save above.
    QCOMPARE(localValue(QStringLiteral("SELECT VALUE_TXT FROM CUT_USER_KEY_VALUE WHERE ID = %1").arg(id)),
             QStringLiteral("CHF"));
    // Closing writes an open edit, and the trigger would refuse this one again, so it is dropped
    // first.
    values->cancel();
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    QVERIFY(FUserKey->close());
}

void TestUserKey::rightsQuery_data()
{
    QTest::addColumn<QString>("rights"); // rows of CUT_USER_KEY_RIGHT: "key:group:user", empty parts NULL
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("allowed");
    // User 7 is in staff group 3; user 8 in group 4; the key groups are 1 and 2.
    QTest::newRow("the user's own right") << "1::7" << 1 << true;
    QTest::newRow("own right on another group") << "2::7" << 1 << false;
    // The query is asked about user 7 alone, so this right counts through the user's row in
    // CUT_USER_SHOP, which puts 7 in group 3.
    QTest::newRow("a right of the user's group") << "1:3:" << 1 << true;
    QTest::newRow("a right of another group") << "1:4:" << 1 << false;
    QTest::newRow("no right at all") << "" << 1 << false;
    // Key 0 in a right stands for every key group, so it also answers for group 2, which no right
    // names here.
    QTest::newRow("the user's group has every group") << "0:3:" << 2 << true;
    QTest::newRow("another group has every group") << "0:4:" << 2 << false;
    QTest::newRow("the user has every group") << "0::7" << 2 << true;
}

void TestUserKey::rightsQuery()
{
    QFETCH(QString, rights);
    QFETCH(int, group);
    QFETCH(bool, allowed);
    // A new database for each data row, so rights inserted for one case cannot affect another.
    TempDatabase t;
    FbScripter schema(&t.db());
    // The program's real schema script, expected next to the test executable.
    QVERIFY(schema.loadFromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/Install.sql")));
    QVERIFY(schema.run());
    QVERIFY(t.exec(QStringLiteral("INSERT INTO CUT_USER_KEY (ID, NAME) VALUES (1, 'Contacts');"
                                  "INSERT INTO CUT_USER_KEY (ID, NAME) VALUES (2, 'Delivery');"
                                  "INSERT INTO CUT_USER_SHOP (ID, GROUP_ID) VALUES (7, 3);"
                                  "INSERT INTO CUT_USER_SHOP (ID, GROUP_ID) VALUES (8, 4);")));
    int id = 0;
    FbQuery ins(&t.db());
    ins.setTransaction(&t.update());
    // Each insert commits by itself, because the query below is not given this transaction and
    // Firebird shows other transactions committed rows only.
    ins.setAutoCommit(true);
    ins.setSql(
        QStringLiteral("INSERT INTO CUT_USER_KEY_RIGHT (ID, USER_KEY_ID, GROUP_ID, USER_ID) VALUES (:ID, :K, :G, :U)"));
    for (const QString &row : rights.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Empty parts are kept here, so there are three parts even when the last is blank: "1:3:"
        // gives key 1, group 3 and a NULL user.
        const QStringList p = row.split(QLatin1Char(':'));
        ins.setParam(QStringLiteral("ID"), ++id);
        ins.setParam(QStringLiteral("K"), p[0].toInt());
        // An empty part has to become NULL; toInt would turn it into 0, a different value in the
        // table.
        ins.setParam(QStringLiteral("G"), p[1].isEmpty() ? QVariant() : QVariant(p[1].toInt()));
        ins.setParam(QStringLiteral("U"), p[2].isEmpty() ? QVariant() : QVariant(p[2].toInt()));
        QVERIFY(ins.exec());
    }
    FbQuery select(&t.db());
    QCOMPARE(TFUserKey::CountRights(select, group, 7) > 0, allowed);
    QVERIFY(t.errors.isEmpty());
}

int main(int argc, char *argv[])
{
    KShopApplication app(argc, argv);
    TestUserKey t;
    const int result = QTest::qExec(&t, argc, argv);
    // Widgets must be gone before the application object, which is destroyed when main returns;
    // hence the result is kept first. After cleanup the pointer is normally null already.
    delete FUserKey;
    return result;
}
#include "tst_userkey.moc"
