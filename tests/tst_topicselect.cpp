#include "ProgramFixture.h"
#include "ShopServer.h"

#include "app/TFMain.h"
#include "catalogue/TFProfileNameEdit.h"
#include "catalogue/TFTopicNameEdit.h"
#include "catalogue/TFTopicSelect.h"
#include "exchange/TFLogView.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// The topic picker in the program against the stand-in server: what its shows fetch, the choice it
// returns, and the quick topic commands with their locks; and the two name dialogs.
class TestTopicSelect : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void firstShowFetchesAndSecondDoesNot();
    void addRenameAndDeleteOnTheServer();
    void releaseOfTheLockIsRetriedABoundedNumberOfTimes();
    void nameDialogs();

private:
    bool startProgram(ProgramFixture &f, ShopServer &server);
    // Shows the picker modally; the function acts in it once its tree has the topic and returns the result.
    int showPicker(const std::function<int(TFTopicSelect *)> &act);
    QTreeWidget *tree() const { return FTopicSelect->findChild<QTreeWidget *>(QStringLiteral("TVTopic")); }
    QTreeWidgetItem *node(qint64 id) const;
    QAction *action(const char *name) const { return FTopicSelect->findChild<QAction *>(QLatin1String(name)); }
    // Answers the name dialog with a name, when it showed the starting text expected.
    void answerName(const QString &name, const QString &starting = QString());
    QStringList serverRows(const ShopServer &server, const QString &sql) const;
    int downloads() const;
};

void TestTopicSelect::cleanup()
{
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
}

bool TestTopicSelect::startProgram(ProgramFixture &f, ShopServer &server)
{
    if (!server.start())
        return false;
    // The fault switch counts every request: the talk window's polls would take their share.
    f.withSystemTalk = false;
    return f.startOnServer(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword(),
                           QStringLiteral("Topics"));
}

QTreeWidgetItem *TestTopicSelect::node(qint64 id) const
{
    for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

int TestTopicSelect::showPicker(const std::function<int(TFTopicSelect *)> &act)
{
    TFTopicSelect *picker = TFTopicSelect::instance();
    ModalLayer::pushDialogAnswer([this, act, picker](QDialog *) {
        // The first load runs 100 ms after the show.
        QTest::qWait(150);
        if (!QTest::qWaitFor([this]() { return node(1) != nullptr; }, 10000))
            return int(QDialog::Rejected);
        return act(picker);
    });
    return ModalLayer::execDialog(picker);
}

void TestTopicSelect::answerName(const QString &name, const QString &starting)
{
    ModalLayer::pushDialogAnswer([name, starting](QDialog *d) {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("DBEName"));
        if (edit->text() != starting)
            return int(QDialog::Rejected);
        edit->setText(name);
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
}

QStringList TestTopicSelect::serverRows(const ShopServer &server, const QString &sql) const
{
    QProcess php;
    php.start(
        QStringLiteral("php"),
        {QStringLiteral("-r"),
         QStringLiteral("$db = new PDO('sqlite:' . $argv[1]); foreach ($db->query($argv[2], PDO::FETCH_NUM) as $r) "
                        "echo implode('|', $r), \"\\n\";"),
         server.dataFolder() + QStringLiteral("/shop.sqlite"), sql});
    php.waitForFinished(10000);
    return QString::fromUtf8(php.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int TestTopicSelect::downloads() const
{
    int n = 0;
    for (const QString &line : FLogView->engine()->log().lines())
        n += line.contains(QStringLiteral("[GET_TABLES]")) && line.contains(QStringLiteral("GET_SELECT_TOPIC"));
    return n;
}

void TestTopicSelect::firstShowFetchesAndSecondDoesNot()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(startProgram(f, server));
    QCOMPARE(DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM CUT_TOPIC")), QStringLiteral("0"));
    // OK without a node keeps the window open; with one it returns the topic, its name and its subtree.
    const int chosen = showPicker([this](TFTopicSelect *picker) {
        tree()->setCurrentItem(nullptr);
        picker->findChild<QPushButton *>(QStringLiteral("BOk"))->click();
        if (!picker->isVisible())
            return -1;
        tree()->setCurrentItem(node(2));
        picker->findChild<QPushButton *>(QStringLiteral("BOk"))->click();
        return picker->result();
    });
    QCOMPARE(chosen, int(QDialog::Accepted));
    QCOMPARE(downloads(), 1);
    QCOMPARE(FTopicSelect->SelectedId, 2);
    QCOMPARE(FTopicSelect->SelectedName, QStringLiteral("Чай"));
    QCOMPARE(FTopicSelect->SelectedIds, (QList<qint64>{2, 3, 4}));
    QCOMPARE(DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM CUT_TOPIC")), QStringLiteral("8"));
    QVERIFY(node(1)->isExpanded());
    // A hidden goods topic and a link topic.
    QCOMPARE(TreeNodeImage(node(8)), 4);
    QCOMPARE(TreeNodeImage(node(7)), 2);

    // The second show uses the local copy and forgets the last choice; Cancel leaves it at 0.
    const int cancelled = showPicker([](TFTopicSelect *picker) {
        if (picker->SelectedId != 0)
            return -1;
        picker->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
        return picker->result();
    });
    QCOMPARE(cancelled, int(QDialog::Rejected));
    QCOMPARE(FTopicSelect->SelectedId, 0);
    QCOMPARE(downloads(), 1);
    // The refresh action asks the server again.
    showPicker([this](TFTopicSelect *picker) {
        action("ATopicRefresh")->trigger();
        picker->reject();
        return picker->result();
    });
    QCOMPARE(downloads(), 2);
    QVERIFY(action("ATopicManager")->isEnabled());
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestTopicSelect::addRenameAndDeleteOnTheServer()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(startProgram(f, server));
    showPicker([this](TFTopicSelect *picker) {
        // A subtopic of "Чай": made on the server, the tree refreshed, the parent opened and its first child
        // selected (the new topic comes last).
        tree()->setCurrentItem(node(2));
        answerName(QStringLiteral("Улун"));
        action("ATopicAddSub")->trigger();
        picker->reject();
        return picker->result();
    });
    QCOMPARE(serverRows(server, QStringLiteral("SELECT id, name, tindex, tlevel FROM topic WHERE id = 9")),
             QStringList{"9|Улун|2|2"});
    QCOMPARE(serverRows(server, QStringLiteral("SELECT id FROM topic ORDER BY absindex")),
             (QStringList{"1", "2", "3", "4", "9", "5", "6", "7", "8"}));
    QVERIFY(node(9));
    QCOMPARE(node(9)->parent(), node(2));
    QCOMPARE(tree()->currentItem(), node(3));
    QVERIFY(node(2)->isExpanded());

    showPicker([this](TFTopicSelect *picker) {
        tree()->setCurrentItem(node(9));
        answerName(QStringLiteral("Улун молочный"), QStringLiteral("Улун"));
        action("ATopicEdit")->trigger();
        picker->reject();
        return picker->result();
    });
    QCOMPARE(serverRows(server, QStringLiteral("SELECT name FROM topic WHERE id = 9")), QStringList{"Улун молочный"});
    QCOMPARE(node(9)->text(0), QStringLiteral("Улун молочный"));

    // Delete asks first; No keeps the topic, Yes deletes it with its subtopics and leaves the parent
    // selected.
    showPicker([this](TFTopicSelect *picker) {
        tree()->setCurrentItem(node(2));
        ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
        action("ATopicDel")->trigger();
        tree()->setCurrentItem(node(4));
        ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
        action("ATopicDel")->trigger();
        picker->reject();
        return picker->result();
    });
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{"SureTopicDel", "SureTopicDel"}));
    QCOMPARE(serverRows(server, QStringLiteral("SELECT COUNT(*) FROM topic WHERE id IN (2, 4)")), QStringList{"1"});
    QCOMPARE(serverRows(server, QStringLiteral("SELECT COUNT(*) FROM topic_store WHERE topic_id = 4")),
             QStringList{"0"});
    // And what pointed at it: its rights and its alternative entry.
    QCOMPARE(serverRows(server, QStringLiteral("SELECT (SELECT COUNT(*) FROM topic_right WHERE topic_id = 4) + "
                                               "(SELECT COUNT(*) FROM alt_topic WHERE topic_id = 4)")),
             QStringList{"0"});
    QCOMPARE(serverRows(server, QStringLiteral("SELECT COUNT(*) FROM alt_topic WHERE topic_id = 3")), QStringList{"1"});
    QVERIFY(!node(4));
    QCOMPARE(tree()->currentItem(), node(2));
    // Every command released its lock.
    QCOMPARE(serverRows(server, QStringLiteral("SELECT COUNT(*) FROM table_locks")), QStringList{"0"});
    QCOMPARE(DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM CUT_TOPIC")), QStringLiteral("8"));
}

void TestTopicSelect::releaseOfTheLockIsRetriedABoundedNumberOfTimes()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(startProgram(f, server));
    showPicker([&](TFTopicSelect *picker) {
        tree()->setCurrentItem(node(5));
        answerName(QStringLiteral("Кофе в капсулах"), QStringLiteral("Кофе"));
        // The lock and the command pass; every release is refused.
        server.setSwitch(QStringLiteral("keyword"), QStringLiteral("ACCESS_DENIED"), TFTopicSelect::ReleaseAttempts, 0,
                         2);
        for (int i = 0; i <= TFTopicSelect::ReleaseAttempts; ++i)
            ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        action("ATopicEdit")->trigger();
        picker->reject();
        return picker->result();
    });
    QStringList expected(TFTopicSelect::ReleaseAttempts, QStringLiteral("AccessDenied"));
    expected << QStringLiteral("LockNotReleased");
    QCOMPARE(ModalLayer::shownKeys(), expected);
    QCOMPARE(serverRows(server, QStringLiteral("SELECT name FROM topic WHERE id = 5")), QStringList{"Кофе в капсулах"});
    QCOMPARE(serverRows(server, QStringLiteral("SELECT name FROM table_locks")), QStringList{"RENAME_FAST_TOPIC"});
    QVERIFY(f.main()->isEnabled());
}

void TestTopicSelect::nameDialogs()
{
    // Both name dialogs: the edit has the focus, Enter is OK with the typed text, Escape is Cancel.
    for (NameDialog *d :
         {static_cast<NameDialog *>(new TFTopicNameEdit), static_cast<NameDialog *>(new TFProfileNameEdit)}) {
        d->setName(QStringLiteral("Старое"));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QCOMPARE(QApplication::focusWidget(), d->nameEdit());
        d->nameEdit()->setText(QStringLiteral("Новое"));
        QTest::keyClick(d->nameEdit(), Qt::Key_Return);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(d->name(), QStringLiteral("Новое"));
        d->show();
        QTest::keyClick(d->nameEdit(), Qt::Key_Escape);
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(!d->isVisible());
        delete d;
    }
}

int main(int argc, char *argv[])
{
    KShopApplication app(argc, argv);
    TestTopicSelect t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_topicselect.moc"
