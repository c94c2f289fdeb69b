/*
 * Tests a shop program's talk window, first its rules, notice profile, answer parsing and sound
 * player by direct calls, then the running program against a test server, with other clients as
 * colleagues. Requests leave through timers or actions, the window emits answered once it has
 * handled a reply, and the test then inspects the tree, local tables, log and recorded boxes. The
 * window and gateway are globals, so the program must be started before the helpers touch them.
 * Box and dialog answers are queued before the step that opens them, and a server switch is set
 * only when no other request is due to use it up.
 */
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "exchange/NoticeProfile.h"
#include "exchange/RequestLog.h"
#include "exchange/SystemTalkRules.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "exchange/windows/TFSystemTalk.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/os/SoundPlayer.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/NoticeBalloon.h"
#include "platform/zip/ZipArchive.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "shell/TreeRoutines.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// A window the test registers for the strip's topics action, to see the talk window open it.
int topicWindowOpened = 0;
// The initializer runs before main, so the window is registered before a test starts the program.
// Only the side effect of add matters; the constant itself is never read.
[[maybe_unused]] const bool topicRegistered =
    WindowRegistry::add(QStringLiteral("ATopic"), [] { ++topicWindowOpened; });

// Finds the tree by object name on every call, so the window must exist already. A renamed widget
// would show up here as a null pointer, not as a compile error.
QTreeWidget *userTree()
{
    return FSystemTalk->findChild<QTreeWidget *>(QStringLiteral("TVUser"));
}

// Skips top-level items because those are the groups, whose ids could equal a user's. Returns null
// when the user is not listed, which tests also use as a check of its own. After a poll the tests
// call it again instead of keeping the old pointer, so they do not depend on items surviving a
// refresh.
QTreeWidgetItem *userNode(qint64 id)
{
    for (QTreeWidgetItemIterator it(userTree()); *it; ++it)
        if ((*it)->parent() && TreeNodeId(*it) == id)
            return *it;
    return nullptr;
}

// Reads the program's local database, not the server's, and gives the value as text. That is why
// counts are compared with strings such as "3".
QString local(const QString &sql)
{
    return DMMain->SingleValue(sql);
}

// Waits until the window has handled an answer to the command.
bool answered(QSignalSpy &spy, const QString &command, int timeoutMs = 15000)
{
    // qWaitFor keeps the event loop running, so timers and network replies go on meanwhile. An
    // answer already in the spy ends the wait at once: to wait for a new one, create the spy or
    // clear it just before the request.
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &a : std::as_const(spy))
                if (a.value(0).toString() == command)
                    return true;
            return false;
        },
        timeoutMs);
}

// Counts what the spy holds since it was created or last cleared; each comparison adds 1 or 0.
int countAnswers(const QSignalSpy &spy, const QString &command)
{
    int n = 0;
    for (const QList<QVariant> &a : spy)
        n += a.value(0).toString() == command;
    return n;
}

// Asks for a common-data poll soon, as a check-out does, and waits for it.
bool pollNow()
{
    // The spy is connected before the request goes out, so even a very quick answer is recorded.
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    FSystemTalk->AUpdateUserTablesExecute();
    return answered(spy, QStringLiteral("GET_COMMON_DATA"));
}

// Lets the common-data timer run now, as its period would, and waits for the poll.
bool timerPoll()
{
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    // Replaces the running period with 10 ms, so the poll goes the timer's way. The difference
    // from pollNow matters: a timer poll keeps the selected user, while the action moves the
    // selection to the user himself.
    FSystemTalk->TGetUserTable.start(10);
    return answered(spy, QStringLiteral("GET_COMMON_DATA"));
}

// A copy of the log as it stands now. Call it again after further requests, since the list does
// not grow by itself.
QStringList logLines()
{
    return FLogView->engine()->log().lines();
}

// Counts lines, not occurrences: a line holding the text twice adds 1. The match is a plain
// substring, case-sensitive.
int linesWith(const QStringList &lines, const QString &text)
{
    int n = 0;
    for (const QString &l : lines)
        n += l.contains(text);
    return n;
}

// Builds a packed answer as the keyword, a 32-character name and then the archive. The same name
// plus ".xml" is the archive's one entry, so the header and the content agree.
QByteArray zipResult(const QByteArray &xml)
{
    const QByteArray name(32, 'a');
    QByteArray archive;
    ZipArchive::pack({{QString::fromLatin1(name) + QStringLiteral(".xml"), xml}}, &archive);
    return "ZIP_RESULT" + name + archive;
}

// The server has taken the one misbehaving answer the switch was set for.
bool switchUsed(const ShopServer &server)
{
    // The text is matched exactly, without a space after the colon, so it depends on how the
    // server writes the file. A file that cannot be opened at this moment counts as not used yet,
    // which suits callers that ask repeatedly in a wait.
    QFile f(server.dataFolder() + QStringLiteral("/test_switch.json"));
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("\"count\":0");
}

// Periods long enough that the timers do not come round again during a test, against the value 1
// used where polls have to repeat.
const QByteArray kQuietPolls = "TimeUserTable=600\r\nTimeUserChat=600\r\nTimeNotice=600\r\n";

// One whole transfer of the gateway with one command the server answers at once (unless it is told to wait).
bool echoThroughGateway(QWidget *caller)
{
    if (!FServerGo->BeginTransfer(caller))
        return false;
    FServerGo->SelectScript(QStringLiteral("sc_table.php"));
    // The result is kept in a variable so that EndTransfer runs for a failed command too;
    // otherwise the gateway would stay in the transfer. Only a refused BeginTransfer returns
    // without it, as there is nothing to end.
    const bool ok = FServerGo->RunCommand(QStringLiteral("TEST_ECHO"), 0);
    FServerGo->EndTransfer(caller);
    return ok;
}

// The program as the administrator, its polls once at the start and then only when a test asks; returns once
// the first chat poll is over, so the next request the server gets is the test's.
bool startQuiet(TalkProgram &p, ShopServer &server)
{
    if (!p.start(server, ShopServer::demoLogin(), ShopServer::demoPassword(), kQuietPolls))
        return false;
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    // The first chat answer may have come during start, before the spy existed; a non-empty start
    // time tells that. Otherwise the spy catches it. Without both halves the wait could run to its
    // timeout on a fast machine.
    return FSystemTalk->chatStartTime().size() > 0 || answered(spy, QStringLiteral("GET_USER_CHAT"));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows of the one it is named after. The tests up to the sound player need no server;
// the later ones build a server and a program of their own, so that no state passes from one to
// the next.
class TestSystemTalk : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, so a window opened in one test is not
    // counted in the next.
    void cleanup() { topicWindowOpened = 0; }

    void clockDifference_data();
    void clockDifference();
    void usersOnlineAndTheirTexts();
    void noticeProfileAndEvents();
    void answersOfTheTalk_data();
    void answersOfTheTalk();
    void soundThatCannotPlayIsSkipped();

    void commonDataFillsTheTablesAndTheTree();
    void everyPageShowsItsWholeTexts();
    void lockOfAnotherClientShowsWithOneNotice();
    void unreadableNoticeProfileLeavesNoticesOff();
    void chatReachesTheOtherOnce();
    void refusedOrEmptyMessageStaysInTheField();
    void messagesWhileABoxIsOpenJoinIt();
    void slowPollAndGatewayTransferDoNotWaitForEachOther();
    void badAnswersChangeNothingAndTheNextPollWorks();
    void wrongPasswordShowsOnceUntilTheSettingsChange();
    void chatAndNoticesGoOnWhileTheWindowIsClosed();
    void closingKeepsTheChatAndShopSwitchStopsThePolls();
    void lockOpensTheWindowOfItsSet();
};

void TestSystemTalk::clockDifference_data()
{
    QTest::addColumn<QString>("answerTime");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("warned");
    // The rows are made from one moment but checked slightly later, hence the 5 extra seconds. 11
    // min 5 s behind is 665 s, which gives 11 whole minutes and can grow by 54 s before it turns
    // into 12. The row ahead shrinks instead, and has about 5 s before it would drop to 10.
    const QDateTime now = QDateTime::currentDateTime();
    const auto wire = [](const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); };
    QTest::newRow("11 behind") << wire(now.addSecs(-11 * 60 - 5)) << 11 << true;
    QTest::newRow("10 behind") << wire(now.addSecs(-10 * 60 - 5)) << 10 << false;
    QTest::newRow("11 ahead") << wire(now.addSecs(11 * 60 + 5)) << 11 << true;
    QTest::newRow("same") << wire(now) << 0 << false;
    // A time that cannot be read counts as no difference, so it raises no clock warning.
    QTest::newRow("unreadable") << QStringLiteral("yesterday") << 0 << false;
}

void TestSystemTalk::clockDifference()
{
    QFETCH(QString, answerTime);
    QFETCH(int, minutes);
    QFETCH(bool, warned);
    const qint64 d = SystemTalkRules::clockDifference(answerTime, QDateTime::currentDateTime());
    QCOMPARE(d, minutes);
    // Rows of 10 without a warning and 11 with one pin the limit from both sides. The difference
    // has no sign: a clock ahead gives the same 11 as one behind.
    QCOMPARE(d > SystemTalkRules::ClockWarningMinutes, warned);
}

void TestSystemTalk::usersOnlineAndTheirTexts()
{
    using namespace SystemTalkRules;
    // A fixed moment makes the age limits below exact, with no dependence on how fast the test
    // runs.
    const QDateTime now(QDate(2024, 5, 20), QTime(12, 0, 0));
    // The limit itself is outside: 9 min 59 s ago is online, exactly 10 min is not. A user without
    // a valid last time is offline.
    QVERIFY(isOnline(now.addSecs(-9 * 60 - 59), now, 10));
    QVERIFY(!isOnline(now.addSecs(-10 * 60), now, 10));
    QVERIFY(!isOnline(QDateTime(), now, 10));
    // The trailing space belongs to the text, and the tree tests further down compare it exactly.
    // For a user online no time is added, whatever the last request was.
    QCOMPARE(userNodeText(QStringLiteral("ivan"), QStringLiteral("Иван"), 2, now, true, now),
             QStringLiteral("[ivan] Иван [2] "));
    const QString offline =
        userNodeText(QStringLiteral("ivan"), QStringLiteral("Иван"), 0, now.addDays(-3), false, now);
    // An offline user last seen three days ago gets that time in brackets. Only the frame around
    // it is checked, not how the date is written. After two months, as in the next case, the
    // brackets are left out altogether.
    QVERIFY2(offline.startsWith(QStringLiteral("[ivan] Иван [0]  (")) && offline.endsWith(QLatin1Char(')')),
             qPrintable(offline));
    QCOMPARE(userNodeText(QStringLiteral("ivan"), QStringLiteral("Иван"), 0, now.addMonths(-2), false, now),
             QStringLiteral("[ivan] Иван [0] "));
    // 125 min 30 s gives 2 h 5 min: 125 is 2 * 60 + 5, and the half minute is dropped. An invalid
    // start time gives an empty text instead of a huge age.
    QCOMPARE(lockAgeText(QStringLiteral("%d h %d min"), now.addSecs(-125 * 60 - 30), now), QStringLiteral("2 h 5 min"));
    QCOMPARE(lockAgeText(QStringLiteral("%d h %d min"), QDateTime(), now), QString());
    QCOMPARE(expectedServerVersion(QStringLiteral("6.0.0")), QStringLiteral("Korvan Shop v6.0.0"));
    // The version text is compared as a whole, so a fourth number on the server's side makes it a
    // different version.
    QVERIFY(expectedServerVersion(QStringLiteral("6.0.0")) != QStringLiteral("Korvan Shop v6.0.0.5"));
    QCOMPARE(actionOfOperation(QStringLiteral("PUT_TOPIC")), QStringLiteral("ATopic"));
    // An operation with no window of its own gives an empty action name, which the double click in
    // the last test relies on.
    QCOMPARE(actionOfOperation(QStringLiteral("PUT_DEMO")), QString());
    // Table names match in either letter case. STATUS_TABLE shows that a similar ending is not
    // enough, which matters because an answer can order a table to be emptied.
    QVERIFY(isTalkTable(QStringLiteral("sys_user")) && isTalkTable(QStringLiteral("SYS_TABLE")));
    QVERIFY(!isTalkTable(QStringLiteral("DEMO")) && !isTalkTable(QStringLiteral("STATUS_TABLE")));
}

void TestSystemTalk::noticeProfileAndEvents()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("SysNotice.xml"));
    // Entries 1 and 3 share one key on purpose: the checks below need two candidates for the same
    // event.
    QList<TNoticeRules> entries = {{1, QStringLiteral("kLockTake"), QStringLiteral("Locked"), false, QString()},
                                   {2, QStringLiteral("kПочта"), QStringLiteral("Mail"), false, QString()},
                                   {3, QStringLiteral("kLockTake"), QStringLiteral("Again"), false, QString()}};
    // A KeyId the server no longer offers is passed over; a broken end keeps what was read before it.
    QFile broken(file);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("<Profile><Notice KeyId=\"9\" Active=\"True\"/><Notice KeyId=\"2\" Active=\"True\" "
                 "SoundPlay=\"/s/mail.wav\"/><Notice KeyId=\"1\" Active=\"True\"");
    broken.close();
    // False reports the broken file, yet the entries changed before the break stay changed, so a
    // caller cannot take false to mean that nothing was applied. The entry with id 1 stays off
    // because its tag is never closed.
    QVERIFY(!NoticeProfile::apply(entries, file));
    QVERIFY(!entries[0].active);
    QVERIFY(entries[1].active);
    QCOMPARE(entries[1].sound, QStringLiteral("/s/mail.wav"));
    // The keys are percent-encoded as UTF-8, ready to go into a request: the Latin k stays as it
    // is, while П turns into its two bytes, %D0%9F. Inactive entries are left out.
    QCOMPARE(NoticeProfile::waitEvents(entries), QStringLiteral("k%D0%9F%D0%BE%D1%87%D1%82%D0%B0"));

    entries[0].active = true;
    entries[2].active = true;
    QVERIFY(NoticeProfile::save(entries, file));
    QList<TNoticeRules> again = entries;
    // Clears the active flag and sound but keeps ids and keys, so what the comparison finds
    // afterwards can only have come from the saved file.
    for (TNoticeRules &e : again)
        e = {e.id, e.keyName, e.caption, false, QString()};
    QVERIFY(NoticeProfile::apply(again, file));
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(again[i].active, entries[i].active);
        QCOMPARE(again[i].sound, entries[i].sound);
    }
    // The first active entry of a key, once per event; keys without one are skipped.
    QCOMPARE(NoticeProfile::noticesOf(QStringLiteral("kLockTake;kNone;kLockTake;kПочта"), entries),
             (QList<int>{0, 0, 1}));
    entries[0].active = false;
    // With the first entry off, the next active one with that key takes over: position 2.
    QCOMPARE(NoticeProfile::noticesOf(QStringLiteral("kLockTake"), entries), QList<int>{2});
    QString many;
    for (int i = 0; i < 1200; ++i)
        many += QStringLiteral("kLockTake;");
    // One answer yields at most 1000 notices; of the 1200 events here the last 200 are dropped.
    QCOMPARE(NoticeProfile::noticesOf(many, entries).size(), 1000);
    for (TNoticeRules &e : entries)
        e.active = false;
    // With nothing active the list of events is empty, the state in which the window sends no
    // event request at all.
    QCOMPARE(NoticeProfile::waitEvents(entries), QString());
}

// Each row pairs a raw answer with the value handed on and the text written to the log. Failures
// share an empty value, so it is the log text that tells them apart.
void TestSystemTalk::answersOfTheTalk_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("logged");
    QTest::newRow("value") << QByteArray("RETURN_VALUE:kLockTake;kLockTake") << "kLockTake;kLockTake"
                           << "RETURN_VALUE:kLockTake;kLockTake";
    // A command without data returns its own keyword as the value. A non-empty value therefore
    // means success, which the chat tests use to see that a message was accepted.
    QTest::newRow("done") << QByteArray("QUERY_EXECUTE") << "QUERY_EXECUTE"
                          << "QUERY_EXECUTE";
    // The log gets only the keyword of a packed answer, while the value is the unpacked XML.
    QTest::newRow("xml") << zipResult("<ANSWER UserID=\"1\"/>") << "<ANSWER UserID=\"1\"/>"
                         << "ZIP_RESULT";
    // The keyword and the name are in order here and only the archive is damaged. The value is
    // then empty and the log has a word of its own for it, so it cannot be mistaken for a good
    // packed answer.
    QTest::newRow("broken archive") << QByteArray("ZIP_RESULT" + QByteArray(32, 'a') + "PK not a zip") << ""
                                    << "WRONG_ZIP_RESULT";
    QTest::newRow("sql error") << QByteArray("SQL_ERROR:no table") << ""
                               << "SQL_ERROR:no table";
    QTest::newRow("refused") << QByteArray("ACCESS_DENIED") << ""
                             << "ACCESS_DENIED";
    QTest::newRow("empty") << QByteArray() << ""
                           << "";
    QTest::newRow("junk") << QByteArray("<html>oops</html>") << ""
                          << "<html>oops</html>";
    // A file is not a result the talk can use: no value, and only the keyword is logged, without
    // the bytes that follow it.
    QTest::newRow("file") << QByteArray("ZIP_FILEPK") << ""
                          << "ZIP_FILE";
}

void TestSystemTalk::answersOfTheTalk()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, value);
    QFETCH(QString, logged);
    // classify works on the bytes alone, so no server or window is needed. The rows are plain
    // ASCII, so the code page given here does not affect them.
    const TalkRequester::Outcome o = TalkRequester::classify(answer, "windows-1251");
    QCOMPARE(o.returnValue, value);
    QCOMPARE(o.logText, logged);
}

void TestSystemTalk::soundThatCannotPlayIsSkipped()
{
    QTemporaryDir dir;
    SoundPlayer player;
    player.play(dir.filePath(QStringLiteral("missing.wav")));
    // A missing file is given up at once, so this is checked without waiting. The junk file below
    // exists and may fail only once it is being decoded, hence the wait there.
    QCOMPARE(player.playing(), QString());
    QFile junk(dir.filePath(QStringLiteral("junk.wav")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("RIFF but not a sound at all");
    junk.close();
    player.play(junk.fileName());
    QVERIFY(QTest::qWaitFor([&] { return player.playing().isEmpty(); }, 10000));
    player.stop();
}

void TestSystemTalk::commonDataFillsTheTablesAndTheTree()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                          QStringLiteral("for_command=PUT_DEMO")),
             QString());
    // The times are set after the manager's own request, so nothing that request does to his row
    // can undo them. At 9 minutes he has a minute in hand before he would count as offline; the
    // reader, at 10, is already past the limit and only moves further from it.
    serverRows(server, QStringLiteral("UPDATE users SET last_request = datetime('now', 'localtime', '-9 minutes') "
                                      "WHERE id = 2"));
    serverRows(server, QStringLiteral("UPDATE users SET last_request = datetime('now', 'localtime', '-10 minutes') "
                                      "WHERE id = 3"));
    TalkProgram p;
    QVERIFY(p.start(server, ShopServer::demoLogin(), ShopServer::demoPassword(), kQuietPolls));

    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SYS_USER WHERE ID > 0")), QStringLiteral("3"));
    // The set PUT_DEMO covers two tables, so it makes two rows here. The tree text and the lock
    // list below count it once, since they go by set and not by table.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SYS_TABLE WHERE USER_ID = 2 AND OPER_COMM = 'PUT_DEMO'")),
             QStringLiteral("2"));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SYS_KEY_NOTICE")), QStringLiteral("3"));
    QCOMPARE(FSystemTalk->ownUserId(), 1);

    QTreeWidget *tree = userTree();
    QCOMPARE(tree->topLevelItemCount(), 3);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Менеджеры"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(tree->topLevelItem(i)->isExpanded());
    QTreeWidgetItem *admin = userNode(1);
    QTreeWidgetItem *manager2 = userNode(2);
    QTreeWidgetItem *reader = userNode(3);
    QVERIFY(admin && manager2 && reader);
    // The pictures run 3 for the user himself, 2 for another who is online and 1 for one who is
    // offline. Bold goes with being online, the user himself included.
    QCOMPARE(TreeNodeImage(admin), 3);
    QVERIFY(admin->font(0).bold());
    QCOMPARE(tree->currentItem(), admin);
    // Active 9 minutes ago: online, with its one locked set; 10 minutes ago: offline, with the last time.
    QCOMPARE(manager2->text(0), QStringLiteral("[менеджер] Менеджер магазина [1] "));
    QCOMPARE(TreeNodeImage(manager2), 2);
    QVERIFY(manager2->font(0).bold());
    QCOMPARE(TreeNodeImage(reader), 1);
    QVERIFY(!reader->font(0).bold());
    QVERIFY2(reader->text(0).startsWith(QStringLiteral("[reader] Reader [0]  (")), qPrintable(reader->text(0)));

    auto *recipients = FSystemTalk->findChild<QComboBox *>(QStringLiteral("DBCBUser"));
    // One entry for everybody, whose data is the text NULL as the server expects it in to_user,
    // and two for colleagues.
    QCOMPARE(recipients->count(), 3);
    QCOMPARE(recipients->itemData(0).toString(), QStringLiteral("NULL"));
    QCOMPARE(recipients->itemText(1), QStringLiteral("менеджер"));
    QCOMPARE(recipients->itemData(1).toString(), QStringLiteral("2"));
    QVERIFY(!FSystemTalk->findChild<QGroupBox *>(QStringLiteral("GBWarning"))->isVisibleTo(FSystemTalk));

    // Selecting a user in the tree drives three other places: the chat recipient, the caption over
    // the locks and the list of locks itself.
    tree->setCurrentItem(manager2);
    QCOMPARE(recipients->currentData().toString(), QStringLiteral("2"));
    QCOMPARE(FSystemTalk->findChild<QLabel *>(QStringLiteral("PUserLock"))->text(), manager2->text(0));
    FbDataSet *locks = FSystemTalk->FDSTables;
    QCOMPARE(locks->recordCount(), 1);
    QCOMPARE(locks->asString(QStringLiteral("OPER_NAME")), QStringLiteral("Демо-набор"));
    DBGrid *grid = FSystemTalk->findChild<DBGrid *>(QStringLiteral("DBTables"));
    // The field holds the time the lock was taken, and the grid column turns it into an age when
    // it draws. The lock is seconds old, so both numbers are 0.
    QCOMPARE(grid->column(1)->displayText(locks->value(QStringLiteral("FROM_TIME"))), QStringLiteral("0 ч 0 мин"));

    // The user who was selected stays selected; a group closed by hand stays closed, unless all are.
    tree->topLevelItem(2)->setExpanded(false);
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("UNLOCK_TABLES"),
                          QStringLiteral("for_command=PUT_DEMO")),
             QString());
    // This poll has to go through the timer: the action would move the selection to the user
    // himself and the next check would fail.
    QVERIFY(timerPoll());
    QCOMPARE(tree->currentItem(), userNode(2));
    QCOMPARE(userNode(2)->text(0), QStringLiteral("[менеджер] Менеджер магазина [0] "));
    QCOMPARE(locks->recordCount(), 0);
    QVERIFY(tree->topLevelItem(0)->isExpanded() && !tree->topLevelItem(2)->isExpanded());
    tree->collapseAll();
    QVERIFY(timerPoll());
    for (int i = 0; i < 3; ++i)
        QVERIFY(tree->topLevelItem(i)->isExpanded());
    QCOMPARE(tree->currentItem(), userNode(2));
    // A refresh asked for by a check-out shows the user himself.
    QVERIFY(pollNow());
    QCOMPARE(tree->currentItem(), userNode(1));
    const QStringList lines = logLines();
    // The start and the three polls asked for above make four. The bound is 3, so the check does
    // not hang on the exact number.
    QVERIFY(linesWith(lines, QStringLiteral("Request => Command: [GET_COMMON_DATA]")) >= 3);
    QVERIFY(linesWith(lines, QStringLiteral("Answer => ZIP_RESULT")) >= 3);
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestSystemTalk::everyPageShowsItsWholeTexts()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    TalkProgram p;
    QVERIFY(p.start(server, ShopServer::demoLogin(), ShopServer::demoPassword(), kQuietPolls));
    // The side window is narrow: the option captions are long in Russian, the program's own language.
    auto *pages = FSystemTalk->findChild<QTabWidget *>(QStringLiteral("PCSystemTalk"));
    QVERIFY(pages);
    // Guards the sense of the test: in a wide window nothing would be cut, and the loop below
    // would pass without proving anything.
    QVERIFY(FSystemTalk->width() <= 300);
    for (int i = 0; i < pages->count(); ++i) {
        // A page is made current and given 50 ms before it is measured, because a hidden page may
        // not have been laid out to its final size yet.
        pages->setCurrentIndex(i);
        QTest::qWait(50);
        const QStringList cut = testsupport::cutTexts(pages->widget(i));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
}

void TestSystemTalk::lockOfAnotherClientShowsWithOneNotice()
{
    ShopServer server;
    TalkProgram p;
    // KeyId 99 is not among the server's notices, and the sound of the other entry does not exist.
    // Both are put to use below: the unknown entry is gone from the saved profile, and the missing
    // sound does not hold back the notice.
    QVERIFY(p.start(server, ShopServer::demoLogin(), ShopServer::demoPassword(), "TimeNotice=1\r\nTimeUserTable=1\r\n",
                    "<Profile><Notice KeyId=\"99\" Active=\"True\" SoundPlay=\"\"/>"
                    "<Notice KeyId=\"1\" Active=\"True\" SoundPlay=\"/no/such/sound.wav\"/></Profile>"));
    // The list of notices comes with the common data, so the profile can be judged only once the
    // three entries are there.
    QVERIFY(QTest::qWaitFor([] { return FSystemTalk->NoticeRules.size() == 3; }, 5000));
    QVERIFY(FSystemTalk->NoticeRules[0].active && !FSystemTalk->NoticeRules[1].active);
    auto *list = FSystemTalk->findChild<QListWidget *>(QStringLiteral("CLBNotice"));
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    QVERIFY(answered(spy, QStringLiteral("GET_EVENT_NOTIFICATION")));
    // Only the keys of active notices are asked for, so the two that are off do not appear in the
    // request.
    QVERIFY(linesWith(logLines(), QStringLiteral("Options: [wait_events=kLockTake]")) > 0);

    // A lock the user takes himself is no news to him.
    OtherClient self(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    // The same login as the program's, from a second client. Whether this lock stayed silent is
    // settled further down, where the log may hold just one lock event although two locks were
    // taken.
    QCOMPARE(self.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                       QStringLiteral("for_command=UPDATE_USER_KEY")),
             QString());
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                          QStringLiteral("for_command=PUT_DEMO")),
             QString());
    NoticeBalloon *balloon = FSystemTalk->balloon();
    QVERIFY(QTest::qWaitFor([&] { return balloon->isShown(); }, 10000));
    QCOMPARE(balloon->shownTitle(), QStringLiteral("Talk"));
    QCOMPARE(balloon->shownText(), QStringLiteral("Сотрудник заблокировал таблицы для правки"));
    QVERIFY(!balloon->usesTray());
    QVERIFY(FSystemTalk->findChild<QFrame *>(QStringLiteral("PNotice"))->isVisibleTo(FSystemTalk));
    // The sound that cannot be played is skipped; the notice stops on request.
    QVERIFY(FSystemTalk->sound()->playing().isEmpty());
    FSystemTalk->ANoticeStopExecute();
    QVERIFY(!balloon->isShown());

    // One event, one notice; a release nobody subscribed to raises none.
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("UNLOCK_TABLES"),
                          QStringLiteral("for_command=PUT_DEMO")),
             QString());
    const int polls = countAnswers(spy, QStringLiteral("GET_EVENT_NOTIFICATION"));
    // Three more answers are needed because one request may have been under way when the count was
    // taken. The later ones were surely sent after the release, so an event for it would have
    // arrived by now.
    QVERIFY(QTest::qWaitFor([&] { return countAnswers(spy, QStringLiteral("GET_EVENT_NOTIFICATION")) >= polls + 3; },
                            10000));
    QVERIFY(!balloon->isShown());
    QCOMPARE(FSystemTalk->noticesWaiting(), 0);
    // Exactly one event for two locks: the user's own was not reported, and the colleague's was
    // not sent again by the later polls.
    QCOMPARE(linesWith(logLines(), QStringLiteral("Answer => RETURN_VALUE:kLockTake")), 1);

    // Meanwhile the lock and its release showed in the user list.
    QVERIFY(linesWith(logLines(), QStringLiteral("Command: [GET_COMMON_DATA]")) > 0);
    // The node is checked for null first because the condition runs again and again while polls
    // refresh the tree.
    QVERIFY(QTest::qWaitFor([] { return userNode(2) && userNode(2)->text(0).contains(QStringLiteral("[0]")); }, 5000));
    QVERIFY(ModalLayer::shownKeys().isEmpty());

    // The choice of notices is kept in the shop folder when the window closes.
    QVERIFY(FSystemTalk->close());
    const QString profile = p.program.readFile(QStringLiteral("Talk/SysNotice.xml"));
    QVERIFY2(profile.contains(QStringLiteral("KeyId=\"1\" Active=\"True\" SoundPlay=\"/no/such/sound.wav\"")),
             qPrintable(profile));
    QVERIFY(!profile.contains(QStringLiteral("KeyId=\"99\"")));
}

void TestSystemTalk::unreadableNoticeProfileLeavesNoticesOff()
{
    ShopServer server;
    TalkProgram p;
    QVERIFY(p.start(server, ShopServer::demoLogin(), ShopServer::demoPassword(), "TimeNotice=1\r\n",
                    QByteArray("\x00\x01 not a profile <<<", 20)));
    QVERIFY(QTest::qWaitFor([] { return FSystemTalk->NoticeRules.size() == 3; }, 5000));
    for (const TNoticeRules &e : std::as_const(FSystemTalk->NoticeRules))
        QVERIFY(!e.active && e.sound.isEmpty());
    QVERIFY(pollNow());
    // Longer than the notice period of 1, so the timer has had its chance and the absence of a
    // request means something.
    QTest::qWait(1500);
    QCOMPARE(linesWith(logLines(), QStringLiteral("GET_EVENT_NOTIFICATION")), 0);
    // Ticking a notice is enough to have it asked for.
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    // The spy is already connected when the box is ticked, since the change alone starts the
    // request. The third entry is the one whose key is kTableSetSent.
    FSystemTalk->findChild<QListWidget *>(QStringLiteral("CLBNotice"))->item(2)->setCheckState(Qt::Checked);
    QVERIFY(answered(spy, QStringLiteral("GET_EVENT_NOTIFICATION")));
    QVERIFY(linesWith(logLines(), QStringLiteral("Options: [wait_events=kTableSetSent]")) > 0);
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestSystemTalk::chatReachesTheOtherOnce()
{
    ShopServer server;
    TalkProgram p;
    QVERIFY(p.start(server, ShopServer::demoLogin(), ShopServer::demoPassword(), "TimeUserChat=1\r\n"));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    OtherClient reader(server, QStringLiteral("reader"), QStringLiteral("reader"));
    QString managerFrom;
    QString readerFrom;
    // An empty from_time opens the chat: no messages come, but the answer carries the time to
    // continue from. Both clients need that time before anything is posted, or the later requests
    // would have no starting point.
    QCOMPARE(OtherClient::chatMessages(manager.talk(QStringLiteral("GET_USER_CHAT"), QStringLiteral("from_time=")),
                                       &managerFrom),
             QStringList());
    OtherClient::chatMessages(reader.talk(QStringLiteral("GET_USER_CHAT"), QStringLiteral("from_time=")), &readerFrom);
    QVERIFY(!managerFrom.isEmpty());

    // From the window to the manager alone, two lines and non-Latin letters.
    auto *text = FSystemTalk->findChild<QPlainTextEdit *>(QStringLiteral("MSendText"));
    auto *recipients = FSystemTalk->findChild<QComboBox *>(QStringLiteral("DBCBUser"));
    text->setPlainText(QStringLiteral("Привет, менеджер!\nВторая строка"));
    recipients->setCurrentIndex(recipients->findData(QStringLiteral("2")));
    // Return sends the message and does not add a line. The field is locked until the server
    // answers, so the text cannot be changed or sent twice meanwhile; it is emptied only after
    // success.
    QTest::keyClick(text, Qt::Key_Return);
    QVERIFY(!text->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return text->isEnabled(); }, 10000));
    QCOMPARE(text->toPlainText(), QString());
    QVERIFY(linesWith(logLines(), QStringLiteral("to_user=2")) > 0);
    QString next;
    QCOMPARE(OtherClient::chatMessages(
                 manager.talk(QStringLiteral("GET_USER_CHAT"), QStringLiteral("from_time=") + UrlEncode(managerFrom)),
                 &next),
             QStringList{QStringLiteral("admin: Привет, менеджер!\nВторая строка")});
    // Asking again from the time the last answer gave brings nothing, so the message is delivered
    // once and the returned time already lies past it.
    QCOMPARE(OtherClient::chatMessages(
                 manager.talk(QStringLiteral("GET_USER_CHAT"), QStringLiteral("from_time=") + UrlEncode(next))),
             QStringList());
    // The reader asks from before the message was posted and still gets nothing, because it was
    // addressed to user 2 alone.
    QCOMPARE(OtherClient::chatMessages(
                 reader.talk(QStringLiteral("GET_USER_CHAT"), QStringLiteral("from_time=") + UrlEncode(readerFrom))),
             QStringList());

    // From the manager to everybody, with markup and a character outside the code page: shown once, as text.
    const QString hello = QStringLiteral("Всем: <b>жирный</b> & \U0001F600");
    // Queued before the message is posted, because the box may open at any moment once the next
    // poll has run.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QCOMPARE(manager.talk(QStringLiteral("POST_USER_CHAT"),
                          QStringLiteral("mess_text=") + UrlEncode(hello) + QStringLiteral("&to_user=NULL")),
             QStringLiteral("QUERY_EXECUTE"));
    // And one to the reader alone, which the window never sees.
    QCOMPARE(manager.talk(QStringLiteral("POST_USER_CHAT"), QStringLiteral("mess_text=secret&to_user=3")),
             QStringLiteral("QUERY_EXECUTE"));
    QVERIFY(QTest::qWaitFor([] { return ModalLayer::shownKeys().contains(QStringLiteral("HaveMessage")); }, 10000));
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    // Three more chat answers after the box give a repeated message, or the one meant for the
    // reader, time to show up. The list of boxes must still hold just the first.
    QVERIFY(QTest::qWaitFor([&] { return countAnswers(spy, QStringLiteral("GET_USER_CHAT")) >= 3; }, 10000));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("HaveMessage")});
    const ModalLayer::ShownBox box = ModalLayer::shownBoxes().constFirst();
    QCOMPARE(box.style, 64);
    QVERIFY2(box.text.contains(QStringLiteral("менеджер")) && box.text.contains(hello), qPrintable(box.text));
    QCOMPARE(FSystemTalk->announcementsWaiting(), 0);

    // The options page: showing it wrote nothing; a period the user sets is kept and used at once.
    const QString ini = QStringLiteral("Talk/Shop.ini");
    QVERIFY(!p.program.readFile(ini).contains(QStringLiteral("UserTimeOnline")));
    FSystemTalk->findChild<QSpinBox *>(QStringLiteral("EUserTimeOnline"))->setValue(5);
    FSystemTalk->findChild<QSpinBox *>(QStringLiteral("ETimeUserChat"))->setValue(30);
    QCOMPARE(FSystemTalk->UserTimeOnline, 5);
    QVERIFY(p.program.readFile(ini).contains(QStringLiteral("UserTimeOnline=5")));
    QVERIFY(p.program.readFile(ini).contains(QStringLiteral("TimeUserChat=30")));
    QVERIFY(QTest::qWaitFor([] { return FSystemTalk->TGetUserChat.isActive(); }, 5000));
    // With the old period of 1 no more than 1000 ms could be left, so over 2000 proves the new
    // period is in force. The wait before it is needed because remainingTime gives -1 for a
    // stopped timer.
    QVERIFY(FSystemTalk->TGetUserChat.remainingTime() > 2000);
}

void TestSystemTalk::refusedOrEmptyMessageStaysInTheField()
{
    ShopServer server;
    TalkProgram p;
    // The quiet start matters here: the switches set below work for one answer, and a stray poll
    // would use them up instead of the message.
    QVERIFY(startQuiet(p, server));
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    auto *text = FSystemTalk->findChild<QPlainTextEdit *>(QStringLiteral("MSendText"));
    auto *send = FSystemTalk->findChild<QPushButton *>(QStringLiteral("BChatSend"));

    // Blanks and line breaks alone count as empty. This is decided before anything is sent, so the
    // box is there as soon as click returns and no wait is needed.
    text->setPlainText(QStringLiteral("  \n "));
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    send->click();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("EmptyMess")});
    QCOMPARE(ModalLayer::shownBoxes().constLast().style, 48);
    QVERIFY(text->isEnabled());

    // Refused by the server: the box says why (a message too long, one refused outright); no answer at all
    // says only that it did not go.
    const QList<QPair<QString, QString>> refusals = {
        {QString(4001, QLatin1Char('x')), QStringLiteral("4000")},
        {QStringLiteral("Отказано"), QStringLiteral("Доступ запрещён")},
        {QStringLiteral("Ещё раз"), QString()},
    };
    for (const auto &[message, reason] : refusals) {
        if (message == QStringLiteral("Отказано"))
            QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("ACCESS_DENIED"), 1));
        else if (reason.isEmpty())
            QVERIFY(server.setSwitch(QStringLiteral("empty"), QString(), 1));
        ModalLayer::clearShown();
        text->setPlainText(message);
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        send->click();
        QVERIFY(QTest::qWaitFor([] { return !ModalLayer::shownKeys().isEmpty(); }, 10000));
        QCOMPARE(ModalLayer::shownKeys(),
                 QStringList{reason.isEmpty() ? QStringLiteral("ChatNotSent") : QStringLiteral("ChatRefused")});
        // A text always contains the empty string, so for the third message this check passes by
        // itself, and the key compared above carries the test.
        QVERIFY2(ModalLayer::shownBoxes().constFirst().text.contains(reason),
                 qPrintable(ModalLayer::shownBoxes().constFirst().text));
        QCOMPARE(text->toPlainText(), message);
        QVERIFY(text->isEnabled() && send->isEnabled());
    }
    // The same text that was refused before goes through once the switch is cleared, so the
    // refusal did not depend on its wording.
    text->setPlainText(QStringLiteral("Отказано"));
    QVERIFY(server.clearSwitch());
    send->click();
    QVERIFY(QTest::qWaitFor([&] { return text->isEnabled() && text->toPlainText().isEmpty(); }, 10000));
    // The table holds one row, so none of the refused messages was stored. Sent to everybody, it
    // has NULL as its recipient.
    QCOMPARE(serverRows(server, QStringLiteral("SELECT message_txt, to_user_id FROM chat_messages")),
             QStringList{QStringLiteral("Отказано|NULL")});

    // Past the server's bound on a sender's messages the box names the bound.
    serverRows(server, QStringLiteral("UPDATE server_settings SET value = '1' WHERE name = 'chat_rate_messages'"));
    ModalLayer::clearShown();
    text->setPlainText(QStringLiteral("Ещё одно"));
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    send->click();
    QVERIFY(QTest::qWaitFor([] { return !ModalLayer::shownKeys().isEmpty(); }, 10000));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("ChatRefused")});
    QVERIFY2(ModalLayer::shownBoxes().constFirst().text.contains(
                 LangText(FServerGo->LangMessages, QStringLiteral("SecurityLimit"))),
             qPrintable(ModalLayer::shownBoxes().constFirst().text));
    QCOMPARE(text->toPlainText(), QStringLiteral("Ещё одно"));
}

void TestSystemTalk::messagesWhileABoxIsOpenJoinIt()
{
    ShopServer server;
    TalkProgram p;
    QVERIFY(p.start(server, ShopServer::demoLogin(), ShopServer::demoPassword(), "TimeUserChat=1\r\n"));
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    // The first chat answer sets the time to continue from. Messages posted after it count as new,
    // which the rest of the test builds on.
    QVERIFY(answered(spy, QStringLiteral("GET_USER_CHAT")));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    const auto post = [](const QString &text) {
        return QStringLiteral("mess_text=") + UrlEncode(text) + QStringLiteral("&to_user=NULL");
    };

    // Messages posted while the chat poll waits all come with its next answer (a poll that finds messages
    // waiting to be shown waits itself).
    const auto holdChatPolls = [] {
        // The timer is stopped twice because a poll that is under way may start it again when it
        // finishes. Only after the requester is idle does the second stop hold.
        FSystemTalk->TGetUserChat.stop();
        const bool idle = QTest::qWaitFor([] { return !FSystemTalk->requester().busy(); }, 15000);
        FSystemTalk->TGetUserChat.stop();
        return idle;
    };

    // Two messages come while a transfer holds the program: they wait, and then show in one box.
    p.program.main()->setBusy(true);
    QVERIFY(holdChatPolls());
    for (const char *text : {"первое", "второе"})
        QCOMPARE(manager.talk(QStringLiteral("POST_USER_CHAT"), post(QString::fromUtf8(text))),
                 QStringLiteral("QUERY_EXECUTE"));
    // One poll started by hand fetches both messages together, so they are waiting side by side
    // when the program is released.
    FSystemTalk->TGetUserChat.start(10);
    QVERIFY(QTest::qWaitFor([] { return FSystemTalk->announcementsWaiting() == 2; }, 10000));

    // The box is a real one; a third message, sent while it is open, joins it.
    ModalLayer::setAnswering(false);
    // A failed check returns from the test at once. The guard still puts the automatic answers
    // back, so a later test does not stop at a box nobody closes.
    const auto answering = qScopeGuard([] { ModalLayer::setAnswering(true); });
    QList<QMessageBox *> opened;
    QStringList texts;
    bool thirdSent = false;
    QElapsedTimer open;
    QTimer watch;
    // An open box runs an event loop of its own, and this timer goes on firing in it. It is how
    // the test can look at the box, post and finally press OK while the program is held by it.
    connect(&watch, &QTimer::timeout, &watch, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!opened.contains(box)) {
            opened << box;
            open.start();
            // Sent without waiting for the reply: a blocking call here would run inside the
            // timer's handler, on top of the open box. It is sent once per box, when the box is
            // first seen.
            manager.requester.start(QStringLiteral("/system/core/sc_systalk.php"), QStringLiteral("POST_USER_CHAT"),
                                    post(QStringLiteral("третье")),
                                    [&](const QString &v) { thirdSent = !v.isEmpty(); });
        }
        // Keeps each change of the text once, so the list shows the box before and after the third
        // message joined.
        if (texts.isEmpty() || texts.constLast() != box->text())
            texts << box->text();
        // Never left open for ever, whatever comes.
        if (box->text().contains(QStringLiteral("третье")) || open.elapsed() > 15000)
            box->button(QMessageBox::Ok)->click();
    });
    watch.start(50);
    p.program.main()->setBusy(false);
    QVERIFY(QTest::qWaitFor([&] { return !opened.isEmpty() && !QApplication::activeModalWidget(); }, 20000));
    watch.stop();
    QVERIFY(thirdSent);
    // One box for three messages: the third changed the open box and did not open another. At
    // least two texts must have been seen, or it was there from the beginning.
    QCOMPARE(opened.size(), 1);
    QVERIFY2(texts.size() >= 2, qPrintable(texts.join(QStringLiteral(" | "))));
    const QString first = texts.constFirst();
    QVERIFY2(first.indexOf(QStringLiteral("первое")) < first.indexOf(QStringLiteral("второе")) &&
                 first.contains(QStringLiteral("менеджер")) && !first.contains(QStringLiteral("третье")),
             qPrintable(first));
    const QString last = texts.constLast();
    QVERIFY2(last.indexOf(QStringLiteral("второе")) < last.indexOf(QStringLiteral("третье")), qPrintable(last));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("HaveMessage")});
    // The sender is named once for each message, hence three times.
    QCOMPARE(ModalLayer::shownBoxes().constFirst().text.count(QStringLiteral("менеджер")), 3);
    QCOMPARE(FSystemTalk->announcementsWaiting(), 0);

    // A flood in one box, from a server that lets it through (its bound on a sender's messages off): the
    // newest messages in its text, every one in its details.
    serverRows(server, QStringLiteral("UPDATE server_settings SET value = '0' WHERE name = 'chat_rate_messages'"));
    ModalLayer::setAnswering(true);
    ModalLayer::clearShown();
    p.program.main()->setBusy(true);
    QVERIFY(holdChatPolls());
    for (int i = 1; i <= 25; ++i)
        QCOMPARE(manager.talk(QStringLiteral("POST_USER_CHAT"), post(QStringLiteral("№%1.").arg(i))),
                 QStringLiteral("QUERY_EXECUTE"));
    FSystemTalk->TGetUserChat.start(10);
    QVERIFY(QTest::qWaitFor([] { return FSystemTalk->announcementsWaiting() == 25; }, 10000));
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    p.program.main()->setBusy(false);
    QVERIFY(QTest::qWaitFor([] { return ModalLayer::shownKeys().size() == 1; }, 10000));
    const ModalLayer::ShownBox flood = ModalLayer::shownBoxes().constFirst();
    // The text shows the last five of the 25, numbers 21 to 25, and names how many were left out:
    // 25 - 5 = 20.
    QVERIFY2(flood.text.contains(QStringLiteral("№21.")) && flood.text.contains(QStringLiteral("№25.")) &&
                 !flood.text.contains(QStringLiteral("№20.")) && flood.text.contains(QStringLiteral("20")),
             qPrintable(flood.text));
    QVERIFY2(flood.details.contains(QStringLiteral("№1.")) && flood.details.contains(QStringLiteral("№25.")),
             qPrintable(flood.details));

    // One message too long for a box: cut short in its text, whole in its details.
    ModalLayer::clearShown();
    // 9 characters 300 times make 2700: below the server's bound of 4000, so it is accepted, but
    // well above what the box puts in its text.
    const QString longText = QStringLiteral("Длинное. ").repeated(300);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QCOMPARE(manager.talk(QStringLiteral("POST_USER_CHAT"), post(longText)), QStringLiteral("QUERY_EXECUTE"));
    QVERIFY(QTest::qWaitFor([] { return ModalLayer::shownKeys().size() == 1; }, 10000));
    const ModalLayer::ShownBox cut = ModalLayer::shownBoxes().constFirst();
    // The shortened text stays under 1500 characters with the sender included, and an ellipsis
    // marks the cut.
    QVERIFY2(cut.text.size() < 1500 && cut.text.endsWith(QChar(0x2026)), qPrintable(cut.text.right(40)));
    QVERIFY(cut.details.contains(longText.trimmed()));
}

void TestSystemTalk::slowPollAndGatewayTransferDoNotWaitForEachOther()
{
    ShopServer server;
    TalkProgram p;
    QVERIFY(startQuiet(p, server));
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    QWidget caller;
    caller.setObjectName(QStringLiteral("FCaller"));

    // A poll the server holds longer than the limit; a transfer started meanwhile is answered at once.
    QVERIFY(server.setSwitch(QStringLiteral("delay"), QString(), 1, 15000));
    spy.clear();
    QElapsedTimer poll;
    poll.start();
    FSystemTalk->AUpdateUserTablesExecute();
    // The transfer starts only after the server has taken the switch. Otherwise the delay could
    // fall on the transfer's command, and the test would measure the wrong request.
    QVERIFY(QTest::qWaitFor([&] { return switchUsed(server); }, 5000));
    QVERIFY(echoThroughGateway(&caller));
    // Counted from the start of the poll, so it also covers up to 5 seconds of waiting for the
    // switch. The poll is still running at this point, which shows that the two were open at the
    // same time.
    QVERIFY2(poll.elapsed() < 6000, qPrintable(QString::number(poll.elapsed())));
    QVERIFY(FSystemTalk->requester().busy());
    QVERIFY(answered(spy, QStringLiteral("GET_COMMON_DATA"), 14000));
    // The poll ends after 11 to 14.5 seconds, before the held answer is due at 15. It still emits
    // answered, so a waiting caller is released also when the limit strikes.
    QVERIFY2(poll.elapsed() >= 11000 && poll.elapsed() < 14500, qPrintable(QString::number(poll.elapsed())));
    QVERIFY(linesWith(logLines(), QStringLiteral("Answer => TERMINATED")) == 1);
    QCOMPARE(FSystemTalk->requester().slotIndex(), 2);
    // The list from the last good poll stays in the tree after one that was cut off.
    QCOMPARE(userTree()->topLevelItemCount(), 3);
    QVERIFY(!FSystemTalk->busy());
    QVERIFY(pollNow());

    // A transfer the server holds: the window's poll runs and ends while it waits.
    QVERIFY(server.setSwitch(QStringLiteral("delay"), QString(), 1, 4000));
    bool polledDuringTransfer = false;
    // The handler writes to a variable of this test, so it is tied to caller, which ends the
    // connection together with the test. The running transfer is checked inside the handler, since
    // afterwards it could no longer be told.
    connect(FSystemTalk, &TFSystemTalk::answered, &caller, [&](const QString &command) {
        if (command == QLatin1String("GET_COMMON_DATA") && FServerGo->transferRunning())
            polledDuringTransfer = true;
    });
    // The 300 ms let the transfer's command reach the server first and take the delay; the poll
    // then runs while the gateway is waiting for its held answer.
    QTimer::singleShot(300, &caller, [] { FSystemTalk->AUpdateUserTablesExecute(); });
    QVERIFY(echoThroughGateway(&caller));
    QVERIFY(polledDuringTransfer);
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestSystemTalk::badAnswersChangeNothingAndTheNextPollWorks()
{
    ShopServer server;
    TalkProgram p;
    QVERIFY(startQuiet(p, server));
    QSignalSpy chat(FSystemTalk, &TFSystemTalk::answered);
    // A row in a table that is not the talk's, as a marker: an answer further down orders that
    // table to be emptied.
    DMMain->QAutoCommit->setSql(QStringLiteral("INSERT INTO DEMO (ID, NAME) VALUES (1, 'kept')"));
    QVERIFY(DMMain->QAutoCommit->exec());
    const QString users = local(QStringLiteral("SELECT COUNT(*) FROM SYS_USER"));
    QVERIFY(users.toInt() >= 3);

    // Each entry breaks a different stage: XML that cannot be parsed behind a good keyword, no
    // bytes at all, a database error, a damaged archive and a page with no keyword.
    const QList<QPair<QString, QString>> bad = {
        {QStringLiteral("junk"), QStringLiteral("RETURN_VALUE:this is <not xml")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("keyword"), QStringLiteral("SQL_ERROR:no such table")},
        {QStringLiteral("corrupt_zip"), QStringLiteral("ZIP_RESULT")},
        {QStringLiteral("junk"), QStringLiteral("<html>Server error</html>")},
    };
    for (const auto &[mode, value] : bad) {
        QVERIFY(server.setSwitch(mode, value, 1));
        // A bad answer still counts as handled, so this wait succeeds; what is tested is that the
        // tables and tree keep their content and the window is free for the next poll.
        QVERIFY2(pollNow(), qPrintable(mode));
        QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SYS_USER")), users);
        QCOMPARE(userTree()->topLevelItemCount(), 3);
        QVERIFY(userNode(2));
        QVERIFY(!FSystemTalk->busy());
    }
    // Tables the talk does not own and columns it does not know are passed over.
    QVERIFY(server.setSwitch(QStringLiteral("keyword"),
                             QStringLiteral("RETURN_VALUE:<ANSWER UserID=\"1\" Version=\"Korvan Shop v6.0.0\">"
                                            "<TABLE Name=\"DEMO\" Command=\"DeleteBefore\"/>"
                                            "<TABLE Name=\"sys_user\" Command=\"DeleteBefore\">"
                                            "<ROW id=\"7\" group_id=\"9\" group_name=\"Чужие\" login=\"x\" name=\"X\" "
                                            "colour=\"red\"/></TABLE></ANSWER>"),
                             1));
    QVERIFY(pollNow());
    QCOMPARE(local(QStringLiteral("SELECT NAME FROM DEMO WHERE ID = 1")), QStringLiteral("kept"));
    QCOMPARE(local(QStringLiteral("SELECT LOGIN FROM SYS_USER")), QStringLiteral("x"));
    QCOMPARE(userTree()->topLevelItemCount(), 1);
    QVERIFY(userNode(7));

    // A chat answer without data changes nothing either.
    const QString from = FSystemTalk->chatStartTime();
    QVERIFY(server.setSwitch(QStringLiteral("empty"), QString(), 1));
    // Clears the answers gathered during the polls above, so the wait below cannot end on an older
    // chat answer.
    chat.clear();
    FSystemTalk->TGetUserChat.start(10);
    QVERIFY(answered(chat, QStringLiteral("GET_USER_CHAT")));
    QCOMPARE(FSystemTalk->chatStartTime(), from);
    QCOMPARE(FSystemTalk->announcementsWaiting(), 0);

    QVERIFY(server.clearSwitch());
    // An ordinary poll replaces the single foreign user with the server's full list, so one odd
    // answer has no lasting effect.
    QVERIFY(pollNow());
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM SYS_USER")), users);
    QCOMPARE(userTree()->topLevelItemCount(), 3);
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestSystemTalk::wrongPasswordShowsOnceUntilTheSettingsChange()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    TalkProgram p;
    QVERIFY(p.program.startOnServer(server, ShopServer::demoLogin(), QStringLiteral("not the password"),
                                    QStringLiteral("Talk"),
                                    "[SystemTalk]\r\nTimeUserTable=1\r\nTimeUserChat=1\r\nTimeNotice=1\r\n"));
    auto *warning = FSystemTalk->findChild<QGroupBox *>(QStringLiteral("GBWarning"));
    auto *label = FSystemTalk->findChild<QLabel *>(QStringLiteral("LWork"));
    QVERIFY(QTest::qWaitFor([&] { return warning->isVisibleTo(FSystemTalk); }, 10000));
    QCOMPARE(label->text(), LangText(FSystemTalk->LangMessages, QStringLiteral("LoginRefused")));
    QVERIFY(!label->text().isEmpty());
    QVERIFY(FSystemTalk->loginRefused());

    // Said once: the server is not asked again with the login it refused, and no box comes.
    QTest::qWait(500);
    const int refused = linesWith(logLines(), QStringLiteral("Answer => WRONG_PASSWORD"));
    // Two are allowed because a second request may already be under way when the first refusal is
    // handled. From then on the number must not move.
    QVERIFY(refused >= 1 && refused <= 2);
    // With periods of 1 several polls would fall into this time if the timers still asked.
    QTest::qWait(2500);
    QCOMPARE(linesWith(logLines(), QStringLiteral("Answer => WRONG_PASSWORD")), refused);
    QVERIFY(warning->isVisibleTo(FSystemTalk));
    QCOMPARE(userTree()->topLevelItemCount(), 0);
    QVERIFY(ModalLayer::shownKeys().isEmpty());

    // Closed and opened again with the same settings, it still says so.
    QAction *talk = p.program.main()->action(QStringLiteral("ASystemTalk"));
    // The first trigger closes the window and the second opens it again. The unchanged number of
    // refusals below shows that the warning is kept from before and not learned from a new
    // request.
    talk->trigger();
    talk->trigger();
    QTest::qWait(1500);
    QVERIFY(warning->isVisibleTo(FSystemTalk));
    QCOMPARE(linesWith(logLines(), QStringLiteral("Answer => WRONG_PASSWORD")), refused);

    // The right password in the connection settings: the warning goes and the lists come.
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    // The dialog is modal, so trigger returns only after it closes. The steps that fill it in and
    // save have to be queued beforehand.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EPassword"))->setText(ShopServer::demoPassword());
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    p.program.main()->action(QStringLiteral("AConnectParam"))->trigger();
    QVERIFY(answered(spy, QStringLiteral("GET_COMMON_DATA")));
    QVERIFY(!warning->isVisibleTo(FSystemTalk));
    QVERIFY(!FSystemTalk->loginRefused());
    QCOMPARE(userTree()->topLevelItemCount(), 3);
    QVERIFY(answered(spy, QStringLiteral("GET_USER_CHAT")));
    QVERIFY(!FSystemTalk->chatStartTime().isEmpty());
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestSystemTalk::chatAndNoticesGoOnWhileTheWindowIsClosed()
{
    ShopServer server;
    TalkProgram p;
    QVERIFY(p.start(server, ShopServer::demoLogin(), ShopServer::demoPassword(), "TimeUserChat=1\r\nTimeNotice=1\r\n",
                    "<Profile><Notice KeyId=\"1\" Active=\"True\" SoundPlay=\"\"/></Profile>"));
    QVERIFY(QTest::qWaitFor([] { return FSystemTalk->NoticeRules.size() == 3; }, 5000));
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    QVERIFY(answered(spy, QStringLiteral("GET_EVENT_NOTIFICATION")));
    // The chat's first answer may come after the notices' on a busy machine.
    QVERIFY(QTest::qWaitFor([] { return !FSystemTalk->chatStartTime().isEmpty(); }, 10000));
    QAction *talk = p.program.main()->action(QStringLiteral("ASystemTalk"));
    // The action works as a switch: with the window open, this closes it.
    talk->trigger();
    QVERIFY(!FSystemTalk->isVisible());

    // The other program's message and lock, while the window is closed, reach this one.
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QCOMPARE(manager.talk(QStringLiteral("POST_USER_CHAT"), QStringLiteral("mess_text=") +
                                                                UrlEncode(QStringLiteral("Пока окно закрыто")) +
                                                                QStringLiteral("&to_user=NULL")),
             QStringLiteral("QUERY_EXECUTE"));
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                          QStringLiteral("for_command=PUT_DEMO")),
             QString());
    QVERIFY(QTest::qWaitFor([] { return ModalLayer::shownKeys().contains(QStringLiteral("HaveMessage")); }, 10000));
    QVERIFY(ModalLayer::shownBoxes().constFirst().text.contains(QStringLiteral("Пока окно закрыто")));
    QVERIFY(QTest::qWaitFor([] { return FSystemTalk->balloon()->isShown(); }, 10000));
    QCOMPARE(FSystemTalk->balloon()->shownText(), QStringLiteral("Сотрудник заблокировал таблицы для правки"));
    QVERIFY(!FSystemTalk->isVisible() && !talk->isChecked());
    // Only the list of users waits for the window.
    QVERIFY(!FSystemTalk->TGetUserTable.isActive());
    spy.clear();
    // Long enough for the chat to poll again at a period of 1. The chat answers counted below show
    // that polling as such went on, so the absence of user polls is due to the closed window.
    QTest::qWait(1500);
    QCOMPARE(countAnswers(spy, QStringLiteral("GET_COMMON_DATA")), 0);
    QVERIFY(countAnswers(spy, QStringLiteral("GET_USER_CHAT")) >= 1);

    // Opened again, the chat goes on from where it was: nothing comes twice, what is new comes once.
    const QString from = FSystemTalk->chatStartTime();
    talk->trigger();
    QVERIFY(FSystemTalk->isVisible());
    spy.clear();
    QVERIFY(answered(spy, QStringLiteral("GET_USER_CHAT")));
    QVERIFY(linesWith(logLines(), QStringLiteral("from_time=") + UrlEncode(from)) > 0);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QCOMPARE(manager.talk(QStringLiteral("POST_USER_CHAT"), QStringLiteral("mess_text=again&to_user=NULL")),
             QStringLiteral("QUERY_EXECUTE"));
    QVERIFY(QTest::qWaitFor([] { return ModalLayer::shownKeys().size() == 2; }, 10000));
    // The second box is already there; this extra time would let a repeated message bring up a
    // third.
    QTest::qWait(1500);
    QCOMPARE(ModalLayer::shownKeys().size(), 2);
    QVERIFY(ModalLayer::shownBoxes().constLast().text.contains(QStringLiteral("again")));
    QVERIFY(!ModalLayer::shownBoxes().constLast().text.contains(QStringLiteral("Пока окно закрыто")));
}

void TestSystemTalk::closingKeepsTheChatAndShopSwitchStopsThePolls()
{
    ShopServer server;
    TalkProgram p;
    QVERIFY(p.start(server, ShopServer::demoLogin(), ShopServer::demoPassword()));
    QAction *talk = p.program.main()->action(QStringLiteral("ASystemTalk"));
    QVERIFY(talk->isChecked());
    // Every answer is handled with the database open.
    QList<bool> connected;
    connect(FSystemTalk, &TFSystemTalk::answered, FSystemTalk,
            [&] { connected << DMMain->FIBDatabase->isConnected(); });

    // A poll of the users in flight when the window closes is dropped; the chat and the notices go on.
    QSignalSpy first(FSystemTalk, &TFSystemTalk::answered);
    // The first chat poll must be over before the delay is set, or it could take the delay meant
    // for the poll of the users.
    QVERIFY(!FSystemTalk->chatStartTime().isEmpty() || answered(first, QStringLiteral("GET_USER_CHAT")));
    QVERIFY(server.setSwitch(QStringLiteral("delay"), QString(), 1, 2000));
    FSystemTalk->AUpdateUserTablesExecute();
    QVERIFY(QTest::qWaitFor([] { return FSystemTalk->requester().busy(); }, 5000));
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    talk->trigger();
    QVERIFY(!FSystemTalk->isVisible());
    QVERIFY(!talk->isChecked());
    // Closing drops the request at once, without waiting for the held answer.
    QVERIFY(!FSystemTalk->requester().busy() && !FSystemTalk->busy());
    QVERIFY(!FSystemTalk->TGetUserTable.isActive());
    QVERIFY(FSystemTalk->polling() && FSystemTalk->TGetUserChat.isActive() && FSystemTalk->TGetNotice.isActive());
    // Longer than the 2-second delay, so a late answer would have arrived by now if it were still
    // listened for.
    QTest::qWait(3000);
    QCOMPARE(countAnswers(spy, QStringLiteral("GET_COMMON_DATA")), 0);

    // Shown again, it polls the users again.
    talk->trigger();
    QVERIFY(FSystemTalk->isVisible() && talk->isChecked());
    QVERIFY(answered(spy, QStringLiteral("GET_COMMON_DATA")));
    QCOMPARE(userTree()->topLevelItemCount(), 3);

    // A shop switch stops every poll before the database closes, also with the window closed, and the next
    // shop starts them afresh (the same one after Cancel, which asks for the password again).
    talk->trigger();
    QVERIFY(FSystemTalk->polling());
    // While the shop list shows, nothing of the old shop is asked for.
    bool pollsDuringTheList = true;
    // Dialog answers are used in the order they are queued: the shop list first, rejected here,
    // and then the connection settings with the password.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        // Waiting inside the open dialog gives a timer left running the chance to fire while the
        // old shop is being put away.
        QTest::qWait(1500);
        pollsDuringTheList = FSystemTalk->polling() || FSystemTalk->requester().busy() ||
                             FSystemTalk->TGetUserChat.isActive() || FSystemTalk->TGetNotice.isActive();
        d->reject();
        return int(QDialog::Rejected);
    });
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EPassword"))->setText(ShopServer::demoPassword());
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    const QString from = FSystemTalk->chatStartTime();
    spy.clear();
    p.program.main()->AShopReestrExecute();
    QVERIFY(!pollsDuringTheList);
    // The window was closed before the switch and is open after it, with its polls running again.
    QVERIFY(FSystemTalk->isVisible() && FSystemTalk->polling());
    QVERIFY(answered(spy, QStringLiteral("GET_COMMON_DATA")));
    QCOMPARE(userTree()->topLevelItemCount(), 3);
    QVERIFY(answered(spy, QStringLiteral("GET_USER_CHAT")));
    QVERIFY(FSystemTalk->chatStartTime() != from);
    // An empty from_time marks a chat begun anew: once at the first start and once after the
    // switch, so the old shop's time is not carried over.
    QVERIFY(linesWith(logLines(), QStringLiteral("Options: [from_time=]")) >= 2);
    QVERIFY(!connected.isEmpty() && !connected.contains(false));
    QVERIFY(ModalLayer::shownKeys().isEmpty());

    // The program's end stops them too.
    QVERIFY(p.program.main()->close());
    QVERIFY(!FSystemTalk->polling());
    QVERIFY(!FSystemTalk->TGetUserChat.isActive() && !FSystemTalk->TGetNotice.isActive());
}

void TestSystemTalk::lockOpensTheWindowOfItsSet()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // Three sets, one of two tables: a lock count of three.
    OtherClient self(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    // The locks are taken before the program starts, so its first poll already brings them and no
    // further one is needed.
    for (const char *set : {"PUT_DEMO", "PUT_TOPIC", "PUT_BRAND"})
        QCOMPARE(self.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                           QStringLiteral("for_command=") + QLatin1String(set)),
                 QString());
    TalkProgram p;
    QVERIFY(p.start(server, ShopServer::demoLogin(), ShopServer::demoPassword(), kQuietPolls));
    QVERIFY(userNode(1)->text(0).startsWith(QStringLiteral("[admin] Administrator [3] ")));
    FbDataSet *locks = FSystemTalk->FDSTables;
    QCOMPARE(locks->recordCount(), 3);
    QVERIFY(p.program.main()->action(QStringLiteral("ATopic"))->isEnabled());
    // A window not in this build has its action disabled: the brands' stands for one here.
    p.program.main()->action(QStringLiteral("ABrand"))->setEnabled(false);
    for (const char *set : {"PUT_DEMO", "PUT_BRAND"}) {
        // The double click acts on the current record of the lock list, so the record has to be
        // found first.
        QVERIFY(locks->locate(QStringLiteral("OPER_COMM"), {QLatin1String(set)}));
        FSystemTalk->DBTablesDblClick();
    }
    QCOMPARE(topicWindowOpened, 0);
    QVERIFY(locks->locate(QStringLiteral("OPER_COMM"), {QStringLiteral("PUT_TOPIC")}));
    // Goes through the grid's signal and not the handler, so it also proves that the two are
    // connected.
    emit FSystemTalk->findChild<DBGrid *>(QStringLiteral("DBTables"))->doubleClicked();
    QCOMPARE(topicWindowOpened, 1);
}

// Supplies main with an application object. The moc file is included because the test class, with
// its Q_OBJECT, is defined in this source and not in a header.
QTEST_MAIN(TestSystemTalk)
#include "tst_systalk.moc"
