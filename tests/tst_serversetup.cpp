#include "ProgramFixture.h"
#include "ShopServer.h"

#include "app/TFMain.h"
#include "exchange/ShopBackup.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "exchange/windows/TFServerSetup.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/ModalLayer.h"
#include "platform/zip/ZipArchive.h"
#include "platform/zip/ZipFileReader.h"
#include "shell/FileStore.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

// The server setup window against the stand-in server: its parameters, the database commands, and
// backups and restores of the demo shop.
class TestServerSetup : public QObject
{
    Q_OBJECT
private slots:
    // The modules folder goes to the recycle bin: a trash of the test's own.
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_trash.path())); }
    // Qt Test runs this after each test function and after each data row, also when a check failed
    // and the function returned early.
    void cleanup()
    {
        // By now the fixture and server of the test function are gone, as they were its locals.
        // The pointer must go back to null, because openWindow takes a null pointer to mean that
        // the window is not there yet.
        delete FServerSetup;
        FServerSetup = nullptr;
    }
    void loadChangeAndSave();
    void valuesTheListsAndTimesDoNotHold();
    void databaseCommands();
    void enterAndEscape();
    void onlyWithTheRight();
    void fullBackupAndRestore();
    void dumpOnlyArchiveSendsOnlyTheDatabase();
    void foreignEntriesAreSkipped();
    void failedFilesStepLeavesNothing();
    void backupBesideAKeptCheckOut();
    void restoredDatabaseKeepsTheShopUsable_data();
    void restoredDatabaseKeepsTheShopUsable();

private:
    // The program on a shop named "Demo" that talks to a fresh stand-in server, the window opened from the
    // strip; true once it shows the loaded parameters (or, with loaded false, once it closed again).
    bool openWindow(ProgramFixture &f, ShopServer &server, const QString &login = ShopServer::demoLogin(),
                    const QString &password = ShopServer::demoPassword(), bool loaded = true);
    // Finds a widget of the window by object name and type. It gives null when the name or the
    // type does not match, and the callers use the result unchecked, so a widget renamed in the
    // window crashes the test instead of failing a check. FServerSetup must already exist.
    template<class T> T *w(const char *name) const { return FServerSetup->findChild<T *>(QLatin1String(name)); }
    // The slot runs inside this call, so what it did can be checked on the next line. Qt ignores
    // click() on a disabled button, which then shows up as a missing box or command.
    void click(const char *name) const { w<QPushButton>(name)->click(); }
    // Answers the next file dialog with that file; the name it proposed goes to *proposed.
    static void chooseFile(const QString &path, QString *proposed = nullptr)
    {
        // The answer runs later, when the dialog opens, so the path is captured by value, while
        // the variable behind proposed has to live until then.
        ModalLayer::pushDialogAnswer([path, proposed](QDialog *d) {
            auto *dialog = qobject_cast<QFileDialog *>(d);
            // Read before selectFile below replaces the selection the dialog came with.
            if (proposed)
                *proposed = dialog->selectedFiles().value(0);
            dialog->selectFile(path);
            return int(QDialog::Accepted);
        });
    }
    bool backup(const QString &archive, const QList<const char *> &boxes, QString *proposed = nullptr);
    bool restore(const QString &archive);
    static QStringList sentCommands();
    static void clearLog() { FLogView->engine()->log().clear(); }
    static QJsonObject serverParams(const ShopServer &server);
    static QString sql(const ShopServer &server, const QString &statement);
    static QStringList archiveNames(const QString &archive);
    static QByteArray fileHash(const QString &path);
    // The dump of the demo shop as a backup of the database brings it.
    QByteArray demoDump(const QString &folder);
    static bool writeArchive(const QString &path, const QList<ZipEntry> &entries);
    QString shop() const { return m_shop; }

    QTemporaryDir m_trash;
    // Set by openWindow and empty before it. File names are appended to it directly, so it has to
    // end with a slash.
    QString m_shop;
};

// The order matters: the server has to run before the program connects to it, and the action can
// be triggered only after the login has enabled it. False means that one of these steps failed or
// that the window did not reach the expected state within 15 seconds.
bool TestServerSetup::openWindow(ProgramFixture &f, ShopServer &server, const QString &login, const QString &password,
                                 bool loaded)
{
    if (!server.start())
        return false;
    m_shop = f.shopFolder(QStringLiteral("Demo"));
    f.withSystemTalk = false;
    if (!f.startOnServer(server, login, password))
        return false;
    QAction *open = f.main()->action(QStringLiteral("AServerSetup"));
    if (!open || !open->isEnabled())
        return false;
    // Drops the commands of the login, so that the log afterwards holds just those the window
    // sends.
    clearLog();
    open->trigger();
    // Waits while events are processed, because the parameters may arrive after trigger() has
    // returned.
    return QTest::qWaitFor(
        [&] {
            if (!FServerSetup)
                return false;
            // A host name in the field is the sign that the parameters arrived. For a refused
            // load, being hidden is not enough, since the window is hidden before it is shown too;
            // one logged command proves that the load was tried.
            return loaded ? !w<QLineEdit>("EDBHost")->text().isEmpty()
                          : !FServerSetup->isVisible() && sentCommands().size() == 1;
        },
        15000);
}

// Gives the command names in the order the log has them, so a test can compare the whole sequence
// and notice an extra or a missing request.
QStringList TestServerSetup::sentCommands()
{
    // A line holding "Request => Command: [SAVE_SERVER_PARAMS]" yields SAVE_SERVER_PARAMS. Lines
    // of another form are passed over.
    static const QRegularExpression command(QStringLiteral("Request => Command: \\[([A-Z_]+)\\]"));
    QStringList out;
    for (const QString &line : FLogView->engine()->log().lines()) {
        const QRegularExpressionMatch m = command.match(line);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

// Reads the file the server keeps, so a test sees what was really stored and not what the window
// shows. A file that cannot be opened or parsed gives an empty object, whose values then read as
// empty strings and fail the comparison.
QJsonObject TestServerSetup::serverParams(const ShopServer &server)
{
    QFile f(server.dataFolder() + QStringLiteral("/server_params.json"));
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

// Goes to the server's database directly, past the program and the server's own checks. A query
// gives the first column of its first row as text; an UPDATE or DELETE has no columns and prints
// nothing.
QString TestServerSetup::sql(const ShopServer &server, const QString &statement)
{
    QProcess php;
    // The file and the statement are passed as separate arguments without a shell, so quotes and
    // Cyrillic letters in the statement need no escaping.
    php.start(QStringLiteral("php"), {QStringLiteral("-r"),
                                      QStringLiteral("$db = new PDO('sqlite:' . $argv[1]); $q = $db->query($argv[2]); "
                                                     "echo $q->columnCount() ? $q->fetchColumn() : '';"),
                                      server.dataFolder() + QStringLiteral("/shop.sqlite"), statement});
    // The result of the wait is not looked at: if php does not start, the output is empty, just as
    // after an UPDATE.
    php.waitForFinished(10000);
    return QString::fromUtf8(php.readAllStandardOutput());
}

// Lists the entry names of an archive on disk, sorted, so that comparisons do not depend on the
// order in which they were packed.
QStringList TestServerSetup::archiveNames(const QString &archive)
{
    ZipFileReader reader;
    if (!reader.open(archive))
        return {QStringLiteral("<unreadable>")};
    QStringList names;
    for (const ZipFileEntry &e : reader.entries())
        names << e.name;
    names.sort();
    return names;
}

// Gives an empty array when the file cannot be opened. Two missing files would therefore compare
// as equal, so a test that needs the file to exist has to check the first hash for content.
QByteArray TestServerSetup::fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

// Runs one backup through the window and returns true if the success box was the sole box shown.
// The log and the list of shown boxes are cleared just before the click, so afterwards both
// describe this backup alone.
bool TestServerSetup::backup(const QString &archive, const QList<const char *> &boxes, QString *proposed)
{
    w<QTabWidget>("PCMain")->setCurrentWidget(w<QWidget>("TSBackup"));
    // Boxes are ticked here but never unticked: what an earlier step in the same window left
    // ticked is backed up as well.
    for (const char *name : boxes)
        w<QCheckBox>(name)->setChecked(true);
    // Both answers are queued before the click, as the file dialog and the closing box open while
    // click() is still running. A test that expects a second box has to push one more answer
    // itself.
    chooseFile(archive, proposed);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    clearLog();
    ModalLayer::clearShown();
    click("BBackup");
    return ModalLayer::shownKeys() == QStringList{QStringLiteral("BackupOK")};
}

// The counterpart of backup, with the same clearing and the same strict result. A box about
// skipped entries makes it return false even if the restore then succeeds, so the test with such
// entries does these steps by hand.
bool TestServerSetup::restore(const QString &archive)
{
    w<QTabWidget>("PCMain")->setCurrentWidget(w<QWidget>("TSRestore"));
    // The restore button stays disabled until this consent is ticked, and a click on a disabled
    // button would do nothing.
    w<QCheckBox>("DBCBRestoreAgree")->setChecked(true);
    chooseFile(archive);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    clearLog();
    ModalLayer::clearShown();
    click("BRestore");
    return ModalLayer::shownKeys() == QStringList{QStringLiteral("RestoreOK")};
}

void TestServerSetup::loadChangeAndSave()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    // Opening the window costs exactly one request, and nothing is saved by merely showing it.
    QCOMPARE(sentCommands(), QStringList{QStringLiteral("LOAD_SERVER_PARAMS")});
    QCOMPARE(w<QLineEdit>("EDBUser")->text(), QStringLiteral("kshop"));
    QCOMPARE(w<QLineEdit>("EDBPass")->text(), QStringLiteral("kshop"));
    // The password is loaded into the field but masked on the screen.
    QCOMPARE(w<QLineEdit>("EDBPass")->echoMode(), QLineEdit::Password);
    QCOMPARE(w<QComboBox>("CBStartTmpl")->count(), 3);
    QCOMPARE(w<QComboBox>("CBStartTmpl")->currentText(), QStringLiteral("default"));
    QCOMPARE(w<QTimeEdit>("DBDTBegin")->time(), QTime(3, 0));
    QVERIFY(w<QCheckBox>("DBCBUserLog")->isChecked());
    QVERIFY(!w<QWidget>("LAdminHere")->isVisible());
    QVERIFY(!w<QWidget>("PProgress")->isVisible());
    // Nobody has agreed to a restore yet, so the button starts disabled.
    QVERIFY(!w<QPushButton>("BRestore")->isEnabled());

    // The server's view of this workstation, twice on a list that was empty.
    click("BMineIP");
    // The first address goes in without a leading comma. The second click adds to the list and
    // does not look for duplicates.
    QCOMPARE(w<QLineEdit>("EIPList")->text(), QStringLiteral("127.0.0.1"));
    click("BMineIP");
    QCOMPARE(w<QLineEdit>("EIPList")->text(), QStringLiteral("127.0.0.1,127.0.0.1"));
    w<QLineEdit>("ETimeZone")->setText(QStringLiteral("+5"));
    w<QLineEdit>("ESecMaxDay")->setText(QStringLiteral("777"));
    // The two lines are joined by a bare line feed here; the saved value checked below has a
    // carriage return before it.
    w<QPlainTextEdit>("MDBCommand")->setPlainText(QStringLiteral("SET NAMES utf8\nSET time_zone = '+05:00'"));
    w<QComboBox>("CBStartTmpl")->setCurrentIndex(2);
    w<QTimeEdit>("DBDTEnd")->setTime(QTime(4, 15, 30));
    w<QCheckBox>("DBCBUserLog")->setChecked(false);
    clearLog();
    click("BSave");
    // A successful save is silent and just hides the window.
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    QCOMPARE(sentCommands(), QStringList{QStringLiteral("SAVE_SERVER_PARAMS")});
    QVERIFY(!FServerSetup->isVisible());
    // The begin time was not touched and must come back as loaded, 3:00 written as "03:00:00". The
    // check box is stored as the text "False", and list index 2 is stored by its name, "winter".
    const QJsonObject saved = serverParams(server);
    QCOMPARE(saved.value(QStringLiteral("SHOP_GMT")).toString(), QStringLiteral("+5"));
    QCOMPARE(saved.value(QStringLiteral("SEC_MAX_DAY")).toString(), QStringLiteral("777"));
    QCOMPARE(saved.value(QStringLiteral("IP_LIST")).toString(), QStringLiteral("127.0.0.1,127.0.0.1"));
    QCOMPARE(saved.value(QStringLiteral("DB_COMMAND")).toString(),
             QStringLiteral("SET NAMES utf8\r\nSET time_zone = '+05:00'"));
    QCOMPARE(saved.value(QStringLiteral("TEMPLATE")).toString(), QStringLiteral("winter"));
    QCOMPARE(saved.value(QStringLiteral("BACKUP_TIME_BEGIN")).toString(), QStringLiteral("03:00:00"));
    QCOMPARE(saved.value(QStringLiteral("BACKUP_TIME_END")).toString(), QStringLiteral("04:15:30"));
    QCOMPARE(saved.value(QStringLiteral("USER_LOG")).toString(), QStringLiteral("False"));
    QCOMPARE(saved.value(QStringLiteral("DB_USER_PASS")).toString(), QStringLiteral("kshop"));
    // The parameters are written as fields; the log names the command and the fields, never a value.
    QVERIFY(FLogView->engine()->log().text().contains(QLatin1String("DB_USER_PASS")));
    // "kshop" is both the database user and its password here, so a value written to the log from
    // either field would be found.
    QVERIFY(!FLogView->engine()->log().text().contains(QLatin1String("kshop")));

    // Shown again, the window reads what the server now has.
    f.main()->action(QStringLiteral("AServerSetup"))->trigger();
    QVERIFY(QTest::qWaitFor([&] { return w<QLineEdit>("ETimeZone")->text() == QLatin1String("+5"); }, 10000));
    // The line break comes back in the editor as a bare line feed, so loading undoes what saving
    // did and repeated saves do not pile up carriage returns.
    QCOMPARE(w<QPlainTextEdit>("MDBCommand")->toPlainText(),
             QStringLiteral("SET NAMES utf8\nSET time_zone = '+05:00'"));
    QVERIFY(!w<QCheckBox>("DBCBUserLog")->isChecked());
    FServerSetup->close();
}

// Covers stored parameters that the widgets cannot represent: a template missing from the list, a
// word in place of a time, and a time out of range.
void TestServerSetup::valuesTheListsAndTimesDoNotHold()
{
    ProgramFixture f;
    ShopServer server;
    // The server is started here already, because its data folder has to take the prepared file
    // before the program loads it. openWindow calls start() once more on the running server.
    QVERIFY(server.start());
    QFile params(server.dataFolder() + QStringLiteral("/server_params.json"));
    QVERIFY(params.open(QIODevice::WriteOnly));
    params.write(R"({"TEMPLATE": "autumn", "BACKUP_TIME_BEGIN": "soon", "BACKUP_TIME_END": "25:61:00",
                     "ADMIN_HERE": "True"})");
    params.close();
    // Taken before the window opens, so that the current time shown in the fields can be compared
    // with it; the 20 seconds leave room for start and login.
    const QTime before = QTime::currentTime();
    QVERIFY(openWindow(f, server));
    // Not in the list: nothing selected, and the text stays what the server has.
    QCOMPARE(w<QComboBox>("CBStartTmpl")->currentIndex(), -1);
    QCOMPARE(w<QComboBox>("CBStartTmpl")->currentText(), QStringLiteral("autumn"));
    // Unreadable times show the current time.
    const QTime shown = w<QTimeEdit>("DBDTBegin")->time();
    QVERIFY(qAbs(before.secsTo(shown)) <= 20);
    QVERIFY(qAbs(before.secsTo(w<QTimeEdit>("DBDTEnd")->time())) <= 20);
    // A stored notice is the server's own answer, never the file's: nobody else is here.
    QVERIFY(!w<QWidget>("LAdminHere")->isVisible());
    click("BSave");
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    const QJsonObject saved = serverParams(server);
    // Saving without touching the list keeps the unknown name. Taking the value from the list
    // selection would have lost it, as the index is -1.
    QCOMPARE(saved.value(QStringLiteral("TEMPLATE")).toString(), QStringLiteral("autumn"));
    // The replacement time that was shown becomes the stored one, so the unreadable word is gone
    // after a save.
    QCOMPARE(saved.value(QStringLiteral("BACKUP_TIME_BEGIN")).toString(), shown.toString(QStringLiteral("HH:mm:ss")));
}

void TestServerSetup::databaseCommands()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    // The test, repair and install commands are tried one after the other in the same window.
    // Before each click the list of shown boxes is cleared, so the expected keys belong to that
    // click alone.
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    click("BDBTest");
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("DBConnectOK")});
    QCOMPARE(ModalLayer::shownBoxes().at(0).style, 64);

    // Wrong fields: the server's error keyword, shown by the gateway, and no success box.
    const struct
    {
        const char *field;
        QString value;
        QString text;
    } wrong[] = {{"EDBPass", QStringLiteral("guess"), QStringLiteral("Access denied")},
                 {"EDBName", QStringLiteral("other"), QStringLiteral("Unknown database")},
                 {"EDBHost", QStringLiteral("db.example.org"), QStringLiteral("connect")}};
    for (const auto &c : wrong) {
        // Kept and put back at the end of the round, so that exactly one field is wrong at a time
        // and the error can be tied to it.
        const QString right = w<QLineEdit>(c.field)->text();
        w<QLineEdit>(c.field)->setText(c.value);
        ModalLayer::clearShown();
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        click("BDBTest");
        QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("SqlError")});
        QVERIFY2(ModalLayer::shownBoxes().at(0).text.contains(c.text), qPrintable(ModalLayer::shownBoxes().at(0).text));
        // The mistyped password must not be echoed in an error box. This is checked in the rounds
        // for the other fields too.
        QVERIFY(!ModalLayer::shownBoxes().at(0).text.contains(QLatin1String("guess")));
        w<QLineEdit>(c.field)->setText(right);
    }
    // The repair sends the extra commands along, and the server refuses one that drops a table.
    // The SET NAMES that follows passes, so the refusal came from the command and not from the
    // repair itself.
    w<QPlainTextEdit>("MDBCommand")->setPlainText(QStringLiteral("DROP TABLE users"));
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    click("BDBRepair");
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("SqlError")});
    w<QPlainTextEdit>("MDBCommand")->setPlainText(QStringLiteral("SET NAMES utf8"));
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    click("BDBRepair");
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("DBRepairOK")});

    // A stray Enter on the real question answers No: nothing is sent and the server's data stays.
    sql(server, QStringLiteral("UPDATE demo SET name = 'changed' WHERE id = 1"));
    clearLog();
    ModalLayer::clearShown();
    const bool answering = ModalLayer::answering();
    // With automatic answers off, the box really opens and waits, and a key press can reach its
    // default button.
    ModalLayer::setAnswering(false);
    QString asked;
    // click() below does not return while the box is open. The timer fires inside the box's own
    // event loop, which is why the key press is scheduled before the click.
    QTimer::singleShot(0, this, [&] {
        QWidget *box = nullptr;
        if (QTest::qWaitFor([&] { return (box = QApplication::activeModalWidget()) != nullptr; }, 5000)) {
            asked = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Return);
        }
        // Closes a box the key did not close, or the box never found in time; otherwise click()
        // would hang.
        ModalLayer::closeOpen();
        // A box that follows an install the key started is answered, not waited for.
        ModalLayer::setAnswering(true);
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    });
    click("BDBInstall");
    // An answer left in the queue would be taken by the next box, and the old answering mode has
    // to be back before the second install below.
    ModalLayer::clearAnswers();
    ModalLayer::setAnswering(answering);
    // An empty string here would mean that no box came up for the key.
    QCOMPARE(asked, FServerSetup->windowTitle());
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("WarningInstall")});
    QCOMPARE(ModalLayer::shownBoxes().at(0).result, int(ModalLayer::IdNo));
    QVERIFY(sentCommands().isEmpty());
    QCOMPARE(sql(server, QStringLiteral("SELECT name FROM demo WHERE id = 1")), QStringLiteral("changed"));
    // Yes makes the shop's tables anew.
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    click("BDBInstall");
    // The question is answered with Yes and the report with OK, in the order they were pushed.
    QCOMPARE(ModalLayer::shownKeys(), QStringList({QStringLiteral("WarningInstall"), QStringLiteral("DBInstallOK")}));
    QCOMPARE(sentCommands(), QStringList{QStringLiteral("SERVER_INSTALL")});
    QCOMPARE(sql(server, QStringLiteral("SELECT name FROM demo WHERE id = 1")), QStringLiteral("Чай зелёный"));
    FServerSetup->close();
}

// Checks the keys that a dialog normally takes for itself: in the multi-line field Enter has to
// make a new line, elsewhere it saves, and Escape leaves without saving.
void TestServerSetup::enterAndEscape()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    auto *memo = w<QPlainTextEdit>("MDBCommand");
    memo->setPlainText(QStringLiteral("SET NAMES utf8"));
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    // From here the log is not cleared again, so the later checks count from this point on.
    clearLog();
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("SET x = 1"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("SET NAMES utf8\nSET x = 1"));
    QVERIFY(sentCommands().isEmpty());
    QVERIFY(FServerSetup->isVisible());

    // Escape closes without saving.
    w<QLineEdit>("ETimeZone")->setText(QStringLiteral("+9"));
    QTest::keyClick(w<QLineEdit>("ETimeZone"), Qt::Key_Escape);
    QVERIFY(!FServerSetup->isVisible());
    QVERIFY(sentCommands().isEmpty());

    // Enter elsewhere saves.
    f.main()->action(QStringLiteral("AServerSetup"))->trigger();
    // Nothing was sent up to here, so one entry in the log is the load of the reopened window.
    QVERIFY(QTest::qWaitFor([&] { return sentCommands().size() == 1; }, 10000));
    w<QLineEdit>("ETimeZone")->setText(QStringLiteral("+7"));
    QTest::keyClick(w<QLineEdit>("ETimeZone"), Qt::Key_Enter);
    // The list holds no save from before the Escape, and "+7" is what was stored, not the "+9"
    // that was given up.
    QCOMPARE(sentCommands(), QStringList({QStringLiteral("LOAD_SERVER_PARAMS"), QStringLiteral("SAVE_SERVER_PARAMS")}));
    QVERIFY(!FServerSetup->isVisible());
    QCOMPARE(serverParams(server).value(QStringLiteral("SHOP_GMT")).toString(), QStringLiteral("+7"));
}

// Runs the window under two accounts with fewer rights than the administrator. In both cases the
// server refuses, and the window has to pass the refusal on and leave no trace.
void TestServerSetup::onlyWithTheRight()
{
    {
        // The reader may not even look: the load fails and the window closes.
        ProgramFixture f;
        ShopServer server;
        // Queued before the window opens, because the refusal box comes up during the load.
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        QVERIFY(openWindow(f, server, QStringLiteral("reader"), QStringLiteral("reader"), false));
        QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("AccessDenied")});
        QVERIFY(w<QLineEdit>("EDBHost")->text().isEmpty());
        // Called by hand, as Qt Test calls it only after the whole function. Without it the second
        // openWindow would find the old window still there.
        cleanup();
    }
    // The manager may look, without the database password, and change nothing.
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword()));
    QVERIFY(w<QLineEdit>("EDBPass")->text().isEmpty());
    // The whole parameter file is compared before and after, so a change to a single field would
    // be noticed.
    const QByteArray before = QJsonDocument(serverParams(server)).toJson();
    const QStringList buttons = {QStringLiteral("BSave"), QStringLiteral("BDBTest"), QStringLiteral("BDBRepair")};
    for (const QString &button : buttons) {
        // Filled in before each button, so that a refusal cannot be put down to an empty password.
        w<QLineEdit>("EDBPass")->setText(QStringLiteral("kshop"));
        ModalLayer::clearShown();
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        FServerSetup->findChild<QPushButton *>(button)->click();
        QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    }
    // A save that succeeds hides the window; a refused one has to leave it open, with what was
    // typed.
    QVERIFY(FServerSetup->isVisible());
    QCOMPARE(QJsonDocument(serverParams(server)).toJson(), before);
    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("b.zip"));
    ModalLayer::clearShown();
    chooseFile(archive);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    w<QCheckBox>("DBCBBackupModules")->setChecked(true);
    click("BBackup");
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    // The file name was already chosen when the server refused, and still no archive may be left
    // there.
    QVERIFY(!QFileInfo::exists(archive));

    // A restore the server refuses leaves this workstation's settings as they were.
    QByteArray bytes;
    QVERIFY(ZipArchive::pack(
        {{QStringLiteral("modules/m.txt"), "module"}, {QStringLiteral("Shop.ini"), "[Connect]\r\nLogin=admin\r\n"}},
        &bytes));
    const QString other = out.filePath(QStringLiteral("other.zip"));
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const QByteArray settingsBefore = fileHash(shop() + QStringLiteral("Shop.ini"));
    ModalLayer::clearShown();
    QVERIFY(!restore(other));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    QCOMPARE(fileHash(shop() + QStringLiteral("Shop.ini")), settingsBefore);
    // The modules unpacked for the upload are removed again after the refusal.
    QVERIFY(!QFileInfo::exists(shop() + QStringLiteral("modules")));
    FServerSetup->close();
}

// Makes a backup with everything ticked, changes something in each part of the shop, restores, and
// then restores once more with the last step failing.
void TestServerSetup::fullBackupAndRestore()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("Demo backup.zip"));
    QList<int> bar;
    // Records the values the bar passes through, because by the time backup returns the progress
    // panel is hidden again.
    connect(w<QProgressBar>("QPBProgress"), &QProgressBar::valueChanged, this, [&](int v) { bar << v; });
    // This button ticks the boxes, so the list given to backup is empty.
    click("BBackupAll");
    QString proposed;
    QVERIFY2(backup(archive, {}, &proposed), qPrintable(ModalLayer::shownKeys().join(QLatin1Char(' '))));
    // The proposed name is the shop and the date with the day before the month: 5 March 2024 gives
    // "Demo 2024-05-03.zip".
    QVERIFY2(proposed.endsWith(QStringLiteral("/Demo ") + QDate::currentDate().toString(QStringLiteral("yyyy-dd-MM")) +
                               QStringLiteral(".zip")),
             qPrintable(proposed));
    // The steps in their order: the dump, the files, the modules.
    const QStringList sent = sentCommands();
    QCOMPARE(sent.first(), QStringLiteral("SHOP_DOWNLOAD"));
    QCOMPARE(sent.mid(1, 3), QStringList({QStringLiteral("WANT_GET_TABLES"), QStringLiteral("GET_TABLES"),
                                          QStringLiteral("DOWNLOAD_FILES")}));
    QCOMPARE(sent.last(), QStringLiteral("SHOP_DOWNLOAD"));
    const QStringList names = archiveNames(archive);
    for (const char *name : {"dump.sql", "files/2024/03_05/13_05/files_demo_1_1.jpg",
                             "files/2024/03_05/13_05/files_demo_1_2.txt", "files/2024/01_02/08_30/files_demo_1_3.pdf",
                             "modules/news/news.php", "modules/news/config.xml", "modules/поиск/поиск.php", "Shop.ini"})
        QVERIFY2(names.contains(QString::fromUtf8(name)), name);
    // The local database and its log stay out even of a full backup.
    QVERIFY(!names.contains(QStringLiteral("DATABASE.FDB")));
    QVERIFY(!names.contains(QStringLiteral("LocalDB.log")));
    // The archive's progress drove the bar to its end; then it hid.
    QVERIFY(!bar.isEmpty() && bar.last() == 100);
    QVERIFY(!w<QWidget>("PProgress")->isVisible());
    // What the backup brought in for its time is gone, and no temporary file is left beside the archive.
    QVERIFY(!QFileInfo::exists(shop() + QStringLiteral("dump.sql")));
    QVERIFY(!QFileInfo::exists(shop() + QStringLiteral("modules")));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("Demo backup.zip")});

    // The shop changes on the server and here.
    const QString data = server.dataFolder();
    // Each change is one that a certain part of the restore has to undo: a changed and a deleted
    // row for the dump, one file for the modules, one for the files, and an added section for the
    // settings.
    sql(server, QStringLiteral("UPDATE demo SET name = 'changed' WHERE id = 1"));
    sql(server, QStringLiteral("DELETE FROM demo WHERE id = 3"));
    QVERIFY(QFile::remove(data + QStringLiteral("/modules/news/news.php")));
    QVERIFY(QFile::remove(data + QStringLiteral("/files/2024/03_05/13_05/files_demo_1_2.txt")));
    QFile ini(shop() + QStringLiteral("Shop.ini"));
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("[Later]\r\nKey=after the backup\r\n");
    ini.close();

    QVERIFY(restore(archive));
    // The files go first, then the modules, and the database last. The dump and the modules share
    // SHOP_UPLOAD, so it appears twice.
    QCOMPARE(sentCommands(), QStringList({QStringLiteral("UPLOAD_FILES"), QStringLiteral("SHOP_UPLOAD"),
                                          QStringLiteral("SHOP_UPLOAD")}));
    QCOMPARE(sql(server, QStringLiteral("SELECT name FROM demo WHERE id = 1")), QStringLiteral("Чай зелёный"));
    // Three rows again: the deleted one came back, and restoring over existing data left no
    // duplicates.
    QCOMPARE(sql(server, QStringLiteral("SELECT COUNT(*) FROM demo")), QStringLiteral("3"));
    QVERIFY(QFileInfo::exists(data + QStringLiteral("/modules/news/news.php")));
    QVERIFY(QFileInfo::exists(data + QStringLiteral("/modules/поиск/поиск.php")));
    QFile restored(data + QStringLiteral("/files/2024/03_05/13_05/files_demo_1_2.txt"));
    QVERIFY(restored.open(QIODevice::ReadOnly));
    QCOMPARE(restored.readAll(), QByteArray("about tea"));
    QVERIFY(!f.readFile(QStringLiteral("Demo/Shop.ini")).contains(QLatin1String("after the backup")));
    for (const char *left : {"dump.sql", "modules", "modules.zip", "dump.zip"})
        QVERIFY2(!QFileInfo::exists(shop() + QLatin1String(left)), left);

    // The database step refused after the files and the modules went: the user is told what the server has
    // now, and this workstation's settings stay.
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("[Later]\r\nKey=after the restore\r\n");
    ini.close();
    // The 2 lets two requests through: UPLOAD_FILES and the first SHOP_UPLOAD pass, and the third
    // request, with the database, gets the error.
    QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("SQL_ERROR:broken"), 1, 0, 2));
    // Two boxes will follow, the error and the summary. restore pushes one answer and this is the
    // other.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(!restore(archive));
    QCOMPARE(ModalLayer::shownKeys(), QStringList({QStringLiteral("SqlError"), QStringLiteral("RestorePartial")}));
    const QString partial = ModalLayer::shownBoxes().at(1).text;
    // The summary names the parts by the captions of the check boxes, so the captions are read
    // from the window and the test does not depend on the language.
    QVERIFY2(partial.contains(w<QCheckBox>("DBCBBackupFiles")->text()) &&
                 partial.contains(w<QCheckBox>("DBCBBackupModules")->text()) &&
                 !partial.contains(w<QCheckBox>("DBCBBackupDb")->text()),
             qPrintable(partial));
    // The settings in the archive may be applied only once the server has taken all the rest, so
    // the section added above is still there.
    QVERIFY(f.readFile(QStringLiteral("Demo/Shop.ini")).contains(QLatin1String("after the restore")));
    FServerSetup->close();
}

void TestServerSetup::dumpOnlyArchiveSendsOnlyTheDatabase()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("db.zip"));
    QVERIFY(backup(archive, {"DBCBBackupDb"}));
    QCOMPARE(sentCommands(), QStringList{QStringLiteral("SHOP_DOWNLOAD")});
    // The whole list is compared, which also shows that no other box is ticked when the window
    // opens.
    QCOMPARE(archiveNames(archive), QStringList{QStringLiteral("dump.sql")});
    sql(server, QStringLiteral("UPDATE demo SET price = 1 WHERE id = 1"));
    QVERIFY(restore(archive));
    // What is sent follows from what the archive contains: with neither files nor modules in it,
    // one request is enough.
    QCOMPARE(sentCommands(), QStringList{QStringLiteral("SHOP_UPLOAD")});
    QCOMPARE(sql(server, QStringLiteral("SELECT price FROM demo WHERE id = 1")), QStringLiteral("120.5"));

    // A backup of nothing is an archive of nothing.
    w<QCheckBox>("DBCBBackupDb")->setChecked(false);
    const QString empty = out.filePath(QStringLiteral("empty.zip"));
    QVERIFY(backup(empty, {}));
    QVERIFY(sentCommands().isEmpty());
    // An archive that could not be read would give the marker name and fail here, so this is a
    // real archive with no entries.
    QVERIFY(archiveNames(empty).isEmpty());
    FServerSetup->close();
}

// Restores an archive in which one entry out of five belongs there. The others must be named to
// the user and never written, whatever the answer is.
void TestServerSetup::foreignEntriesAreSkipped()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("foreign.zip"));
    QByteArray bytes;
    // The third entry starts with an accepted folder but climbs out of it: after files/sub, two
    // steps up reach the shop folder and the third leaves it, ending at ../up.txt. A check of the
    // first folder alone would let it through.
    QVERIFY(ZipArchive::pack({{QStringLiteral("../outside.txt"), "out"},
                              {QStringLiteral("DATABASE.FDB"), "not a database"},
                              {QStringLiteral("files/sub/../../../up.txt"), "up"},
                              {QStringLiteral("files/new/ok.txt"), "ok"},
                              {QStringLiteral("run.sh"), "rm -rf ~"}},
                             &bytes));
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const QString database = shop() + QStringLiteral("DATABASE.FDB");
    const QByteArray databaseHash = fileHash(database);
    // Without a database file both hashes would be empty and the comparison at the end would prove
    // nothing.
    QVERIFY(!databaseHash.isEmpty());
    // Compared again at the end, to catch a new name left there by an entry that climbed out.
    const QStringList outsideBefore = QDir(f.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // Shown by name; No restores nothing.
    w<QCheckBox>("DBCBRestoreAgree")->setChecked(true);
    chooseFile(archive);
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    clearLog();
    ModalLayer::clearShown();
    click("BRestore");
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("RestoreSkipped")});
    for (const char *name : {"../outside.txt", "DATABASE.FDB", "files/sub/../../../up.txt", "run.sh"})
        QVERIFY2(ModalLayer::shownBoxes().at(0).text.contains(QLatin1String(name)), name);
    QVERIFY(!ModalLayer::shownBoxes().at(0).text.contains(QLatin1String("ok.txt")));
    QVERIFY(!QFileInfo::exists(shop() + QStringLiteral("files/new/ok.txt")));
    QVERIFY(sentCommands().isEmpty());

    // Yes restores the rest alone.
    chooseFile(archive);
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    ModalLayer::clearShown();
    click("BRestore");
    QCOMPARE(ModalLayer::shownKeys(), QStringList({QStringLiteral("RestoreSkipped"), QStringLiteral("RestoreOK")}));
    QCOMPARE(sentCommands(), QStringList{QStringLiteral("UPLOAD_FILES")});
    // Files belong to the shop on both sides, so the restored one stays in the local folder as
    // well as on the server.
    QVERIFY(QFileInfo::exists(shop() + QStringLiteral("files/new/ok.txt")));
    QVERIFY(QFileInfo::exists(server.dataFolder() + QStringLiteral("/files/new/ok.txt")));
    QCOMPARE(fileHash(database), databaseHash);
    QVERIFY(!QFileInfo::exists(shop() + QStringLiteral("run.sh")));
    QCOMPARE(QDir(f.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
    FServerSetup->close();
}

void TestServerSetup::failedFilesStepLeavesNothing()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("broken.zip"));
    // The dump arrives, then the files step is refused.
    QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("SQL_ERROR:broken"), 1, 0, 1));
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(!backup(archive, {"DBCBBackupDb", "DBCBBackupFiles", "DBCBBackupModules", "DBCBBackupIni"}));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("SqlError")});
    // The backup stops at the first error: the files list is asked for and nothing after it, so
    // the modules are not requested.
    QCOMPARE(sentCommands(), QStringList({QStringLiteral("SHOP_DOWNLOAD"), QStringLiteral("WANT_GET_TABLES")}));
    QVERIFY(!QFileInfo::exists(archive));
    // Covers a half-written archive under a temporary name as well, which the check for the final
    // name would miss.
    QVERIFY(QDir(out.path()).isEmpty());
    QVERIFY(!QFileInfo::exists(shop() + QStringLiteral("dump.sql")));
    QVERIFY(!QFileInfo::exists(shop() + QStringLiteral("modules")));
    // The choices are usable again after a failure, so the user can try once more without
    // reopening the window.
    QVERIFY(w<QWidget>("GBBackupData")->isEnabled());
    // The test and backup each queued an answer and one box was shown, so one answer is left over.
    // It would otherwise be given to the first box of the next test.
    ModalLayer::clearAnswers();
    FServerSetup->close();
}

// A set kept checked out with a new file waiting for upload and a files row deleted: a backup with the files
// brings the server's files and the new one into the archive, leaves the set's local rows and generators as
// they were, and the check-in afterwards sends them.
void TestServerSetup::backupBesideAKeptCheckOut()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    // A bare form with named buttons takes the place of a document window. The same form is used
    // for the check-out and the check-in, so it has to live until the end.
    QWidget form;
    form.setObjectName(QStringLiteral("FDemo"));
    new QWidget(&form);
    for (const char *name : {"PRed", "BReadOnly", "BAccept", "BSent"})
        (new QPushButton(&form))->setObjectName(QLatin1String(name));
    int userId = 0;
    QVERIFY(f.main()->CheckOutTableSet(&form, QStringLiteral("GET_DEMO"), QStringLiteral("PUT_DEMO"), userId,
                                       TFServerGo::ReadOnlyIfBusy));
    QTemporaryDir source;
    const QString picture = source.filePath(QStringLiteral("new picture.txt"));
    QFile file(picture);
    // 13 is the length of "a new picture"; a short write would fail here and not later on the
    // server.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("a new picture") == 13);
    file.close();
    NewFileRecord record;
    record.sourceFile = picture;
    record.table = QStringLiteral("FILES_DEMO");
    record.userId = userId;
    record.elemId = 1;
    const AddedFile added = AddFileRecord(*DMMain->QAutoCommit, shop(), record);
    QVERIFY(added.ok());
    // The row is deleted in the local database alone; the server learns of it at the check-in.
    DMMain->QAutoCommit->setSql(QStringLiteral("DELETE FROM FILES_DEMO WHERE ID = 2"));
    QVERIFY(DMMain->QAutoCommit->exec());
    // Puts the local state into a list of text lines that can be compared in one step: a line per
    // files row, then the current value of the id generator.
    const auto localRows = [] {
        QStringList rows;
        FbQuery q(DMMain->FIBDatabase);
        q.setTransaction(DMMain->FIBTransaction);
        q.setSql(QStringLiteral("SELECT ID, BASE_ID, FILE_NAME, UPLOAD_TIME, UPLOAD_OK FROM FILES_DEMO ORDER BY ID"));
        for (q.exec(); !q.eof(); q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString()}
                        .join(QLatin1Char('|'));
        // The query is closed and its transaction committed at once, so that this reading leaves
        // nothing open while the backup works on the same table.
        q.close();
        DMMain->FIBTransaction->commit();
        // GEN_ID with a step of 0 reads the generator without moving it, so taking the picture
        // twice changes nothing.
        return rows << DMMain->SingleValue(QStringLiteral("SELECT GEN_ID(GEN_FILES_DEMO_ID, 0) FROM RDB$DATABASE"));
    };
    const QStringList before = localRows();
    QVERIFY(before.join(QLatin1Char(' ')).contains(QStringLiteral("|2")));

    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("kept.zip"));
    QVERIFY2(backup(archive, {"DBCBBackupFiles"}), qPrintable(ModalLayer::shownKeys().join(QLatin1Char(' '))));
    // The backup fetches the server's files rows while the local ones hold unsent changes. If it
    // replaced them or moved the generator, the upload and the deletion would be lost or the ids
    // would clash.
    QCOMPARE(localRows(), before);
    const QStringList names = archiveNames(archive);
    // The path of the record is relative to the shop folder, and the same text serves as the entry
    // name here and as the place on the server below.
    QVERIFY2(names.contains(added.path), qPrintable(added.path));
    QVERIFY(names.contains(QStringLiteral("files/2024/03_05/13_05/files_demo_1_1.jpg")));

    ModalLayer::clearShown();
    QVERIFY(f.main()->CheckInTableSet(&form, QStringLiteral("PUT_DEMO"), TFServerGo::ReleaseLocks));
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    QFile sent(server.dataFolder() + QLatin1Char('/') + added.path);
    QVERIFY(sent.open(QIODevice::ReadOnly));
    QCOMPARE(sent.readAll(), QByteArray("a new picture"));
    // Both waiting changes arrived with the check-in: row 2 is gone on the server and the new row
    // is there once.
    QCOMPARE(sql(server, QStringLiteral("SELECT COUNT(*) FROM files_demo WHERE id = 2")), QStringLiteral("0"));
    QCOMPARE(sql(server, QStringLiteral("SELECT COUNT(*) FROM files_demo WHERE id = %1").arg(added.id)),
             QStringLiteral("1"));
    FServerSetup->close();
}

// Makes a real backup through the window and takes the dump out of it, so the tests edit what the
// server itself produces. It leaves demo.zip in the folder and the database box ticked, and gives
// an empty array if a step fails.
QByteArray TestServerSetup::demoDump(const QString &folder)
{
    const QString archive = folder + QStringLiteral("/demo.zip");
    if (!backup(archive, {"DBCBBackupDb"}))
        return QByteArray();
    QFile file(archive);
    QByteArray dump;
    return file.open(QIODevice::ReadOnly) && ZipArchive::readEntry(file.readAll(), QStringLiteral("dump.sql"), &dump)
               ? dump
               : QByteArray();
}

// Packs first, so entries that cannot be packed leave no file behind. The file is closed when the
// function ends, so the archive is complete on disk before the caller restores it.
bool TestServerSetup::writeArchive(const QString &path, const QList<ZipEntry> &entries)
{
    QByteArray bytes;
    QFile file(path);
    return ZipArchive::pack(entries, &bytes) && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A row gives the edit made to the dump, an optional bound for the server as NAME=value, the key
// of the first box expected, and a part of its text. An empty text is contained in any string, so
// those rows check the key alone.
void TestServerSetup::restoredDatabaseKeepsTheShopUsable_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("told");
    QTest::newRow("no users") << "no users"
                              << ""
                              << "PHPError"
                              << "user 1 must be in group 1";
    QTest::newRow("one login twice") << "login twice"
                                     << ""
                                     << "PHPError"
                                     << "login of his own";
    QTest::newRow("user 1 without a password") << "no password"
                                               << ""
                                               << "PHPError"
                                               << "user 1 has no login or password";
    QTest::newRow("a query among the rows") << "query"
                                            << ""
                                            << "PHPError"
                                            << "a query";
    QTest::newRow("past the time bound") << "slow"
                                         << "KSHOP_SERVER_RESTORE_SECONDS=1"
                                         << "SecurityLimit"
                                         << "";
    QTest::newRow("past the growth bound") << "large"
                                           << "KSHOP_SERVER_RESTORE_MB=1"
                                           << "SecurityLimit"
                                           << "";
    QTest::newRow("a trigger and a view, passed over") << "trigger"
                                                       << ""
                                                       << "RestoreOK"
                                                       << "";
}

void TestServerSetup::restoredDatabaseKeepsTheShopUsable()
{
    QFETCH(QString, change);
    QFETCH(QString, limit);
    QFETCH(QString, shown);
    QFETCH(QString, told);
    ProgramFixture f;
    ShopServer server;
    // Has to come before openWindow, because that starts the server and the environment is given
    // to a process at its start. "KSHOP_SERVER_RESTORE_MB=1" is split at the sign into the name
    // and "1".
    if (!limit.isEmpty())
        server.setEnvironment(limit.section(QLatin1Char('='), 0, 0), limit.section(QLatin1Char('='), 1));
    QVERIFY(openWindow(f, server));
    QTemporaryDir out;
    QByteArray dump = demoDump(out.path());
    // The edits below rely on this exact form of the administrator's row. If the dump were written
    // differently, they would change nothing and the test would prove nothing.
    QVERIFY(dump.contains("INSERT INTO \"user_shop\" VALUES(1,1,'admin','"));
    // The inner query sorts the names before they are joined, so the two readings can be compared
    // as plain text.
    const QString objects = QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                           "WHERE type IN ('view', 'trigger') ORDER BY name)");
    const QString ownObjects = sql(server, objects);
    QVERIFY(ownObjects.contains(QLatin1String("users_update")));
    // The dump has no triggers or views of its own, so any in the archive were added by this test.
    QVERIFY(!dump.contains("CREATE TRIGGER") && !dump.contains("CREATE VIEW"));
    static const QRegularExpression userRows(QStringLiteral("^INSERT INTO \"user_shop\" .*\\n"),
                                             QRegularExpression::MultilineOption);
    if (change == QLatin1String("no users")) {
        // The pattern takes whole lines, as the multiline option lets it match at each line start
        // and the dot stops at the line end. Statements for other tables stay.
        dump = QString::fromUtf8(dump).remove(userRows).toUtf8();
    } else if (change == QLatin1String("login twice")) {
        // A new id, but a login that already belongs to the reader. The 32 zeros merely have the
        // length of a stored password.
        dump += "INSERT INTO \"user_shop\" VALUES(4,2,'reader','" + QByteArray(32, '0') +
                "','Other',NULL,NULL,NULL,NULL);\n";
    } else if (change == QLatin1String("no password")) {
        // Blanks the stored password, 32 hexadecimal digits, and leaves the rest of the
        // administrator's row alone.
        dump = QString::fromUtf8(dump)
                   .replace(QRegularExpression(QStringLiteral("VALUES\\(1,1,'admin','[0-9a-f]{32}'")),
                            QStringLiteral("VALUES(1,1,'admin',''"))
                   .toUtf8();
    } else if (change == QLatin1String("query")) {
        // An INSERT fed by a SELECT instead of plain values. The added 100 keeps the new ids apart
        // from the existing ones, so the query is what gets refused and not a duplicate key.
        dump += "INSERT INTO \"demo\" SELECT id + 100, name, price, made, note, pos FROM \"demo\";\n";
    } else if (change == QLatin1String("slow")) {
        // Some seconds of work without the bound: many rows, indexed again and again.
        dump += "CREATE TABLE bulk (x, y);\n";
        for (int i = 0; i < 200000; ++i)
            dump += "INSERT INTO bulk VALUES(" + QByteArray::number(i) + ",'row " + QByteArray::number(i) + "');\n";
        // 60 indexes over 200000 rows come to 12 million index entries, far more work than the one
        // second allowed in this case.
        for (int i = 0; i < 60; ++i)
            dump += "CREATE INDEX bulk_" + QByteArray::number(i) + " ON bulk (y, x);\n";
    } else if (change == QLatin1String("large")) {
        dump += "CREATE TABLE bulk (x);\n";
        // 40 rows of 200000 characters are about 8 MB of data against a bound of 1 MB. The letter
        // changes from row to row.
        for (int i = 0; i < 40; ++i)
            dump += "INSERT INTO bulk VALUES('" + QByteArray(200000, char('a' + i % 26)) + "');\n";
    } else if (change == QLatin1String("trigger")) {
        // Both would put the reader among the administrators at his next request.
        dump += "CREATE TRIGGER promote AFTER UPDATE ON user_activity BEGIN UPDATE user_shop SET group_id = 1 "
                "WHERE id = 3; END;\n"
                "CREATE VIEW everybody AS SELECT * FROM user_shop;\n"
                "CREATE TRIGGER promote_too INSTEAD OF INSERT ON everybody BEGIN SELECT 1; END;\n";
    }
    const QString archive = out.filePath(QStringLiteral("changed.zip"));
    QVERIFY(writeArchive(archive, {{QStringLiteral("dump.sql"), dump}}));
    // Done after the dump was taken, so this name shows later which database is in place: it
    // survives a refusal and is replaced by a restore.
    sql(server, QStringLiteral("UPDATE demo SET name = 'after the backup' WHERE id = 1"));

    // One answer more than restore queues itself, for a second box after a refusal.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    const bool restored = restore(archive);
    // The trigger case is the single one that has to succeed. The message on failure lists the
    // boxes, as the row's name alone does not say what went wrong.
    QVERIFY2(restored == (shown == QLatin1String("RestoreOK")),
             qPrintable(ModalLayer::shownKeys().join(QLatin1Char(' ')) + QLatin1Char(' ') +
                        ModalLayer::shownBoxes().value(0).text));
    QCOMPARE(ModalLayer::shownKeys().value(0), shown);
    QVERIFY2(ModalLayer::shownBoxes().value(0).text.contains(told), qPrintable(ModalLayer::shownBoxes().value(0).text));
    // The uploaded archive and what was unpacked from it are removed on the server, after a
    // refusal as well as after a success.
    QCOMPARE(QDir(server.dataFolder()).entryList({QStringLiteral("upload-*")}, QDir::AllEntries), QStringList{});
    // Refused: the database as it was. Restored: the backup's rows with the server's own views and triggers.
    QCOMPARE(sql(server, QStringLiteral("SELECT name FROM demo WHERE id = 1")),
             restored ? QStringLiteral("Чай зелёный") : QStringLiteral("after the backup"));
    // Three users in both outcomes: the dump without users did not empty the table, and the fourth
    // user with the doubled login did not get in.
    QCOMPARE(sql(server, QStringLiteral("SELECT COUNT(*) FROM user_shop")), QStringLiteral("3"));
    // The added triggers and the view are not there, and the server's own ones are, even after the
    // tables were replaced.
    QCOMPARE(sql(server, objects), ownObjects);
    // The administrator still gets in, and the reader stays where he was after a request of his.
    ModalLayer::clearShown();
    // The connection test needs an administrator the server still accepts, so it fails if the
    // restore damaged his account or his session.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    click("BDBTest");
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("DBConnectOK")});
    // Does by hand what a request of the reader does to his activity row. If the promote trigger
    // had been taken over, this update would fire it and the group read next would be 1, not 3.
    QVERIFY(!sql(server, QStringLiteral("UPDATE user_activity SET last_request = '2030-01-01' WHERE user_id = 3"))
                 .contains(QLatin1String("Error")));
    QCOMPARE(sql(server, QStringLiteral("SELECT group_id FROM user_shop WHERE id = 3")), QStringLiteral("3"));
    FServerSetup->close();
}

int main(int argc, char *argv[])
{
    // Created first, because widgets need a running application object, and therefore destroyed
    // last.
    KShopApplication app(argc, argv);
    TestServerSetup t;
    const int result = QTest::qExec(&t, argc, argv);
    // cleanup leaves the pointer null, and deleting null does nothing. A window still left would
    // have to go here, while the application exists.
    delete FServerSetup;
    return result;
}
#include "tst_serversetup.moc"
