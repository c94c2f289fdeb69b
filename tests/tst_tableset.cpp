/*
 * Runs Qt tests of table sets that are checked out from a server into a local shop database,
 * edited, and checked in, released or cancelled. Some tests drive the whole operations and others
 * single gateway calls, which stand between BeginTransfer and EndTransfer. init builds a new
 * fixture with its own server and database, and cleanup checks that the gateway is idle before the
 * fixture goes. A test queues the dialog answers first, and may arm a switch that replaces chosen
 * server answers. It then compares the commands sent, the dialogs shown, the settings kept for the
 * window, and the rows on both sides.
 */
#include "GatewayFixture.h"
#include "ScriptedServer.h"
#include "TestSupport.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FileStore.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

using ModalLayer::IdCancel;
using ModalLayer::IdNo;
using ModalLayer::IdOk;
using ModalLayer::IdRetry;
using ModalLayer::IdYes;

namespace {

const QString kGet = QStringLiteral("GET_DEMO");
// Also the name of the lock: release and cancel are given this name alone, and
// namedLockRetryAndCancel locks the set by it directly.
const QString kPut = QStringLiteral("PUT_DEMO");

// A file that cannot be opened gives the text "<missing>", so a comparison against it fails with a
// readable value and cannot pass for an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the missing parent folders first, because opening a file for writing does not create
// them. A short write counts as failure, and the file is closed when f goes out of scope.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Qt Test runs the private slots as tests. The exceptions are init and cleanup, which surround
// each test and each data row, and the slots ending in _data, which fill the table for the test of
// the same name. A helper therefore belongs in the plain private section, or it would be run as a
// test.
class TestTableSet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void checkOutEditSendAndRelease();
    void secondUserRefusedThenReadOnly();
    void readerGetsReadOnly();
    void keptCheckOutResumedWithoutServer();
    void checkInWithoutReleaseKeepsTheLock();
    void releaseAndCancel();
    void lockResetIsAFailure();
    void pagingSmallerThanTheSet();
    void largePartIsHeldOnce();
    void slicingIntoDocuments();
    void generatorsGoWithTheirTables();
    void rowUploadsOfAWorkingCopy();
    void insertSlicesKeepTheirPlaces();
    void filesDownloadedByDatasetOnlyWhenInTheStore();
    void folderFilesUploaded();
    void namedLockRetryAndCancel();
    void partWithoutRowsWhileMoreFollow();
    void brokenPartLeavesTheSetAsItWas();
    void failedFilesStepLeavesTheSetAsItWas_data();
    void failedFilesStepLeavesTheSetAsItWas();
    void tableNotInTheLocalSchema();
    void refusedHalfWayLosesNoLocalRow();
    void answerThatIsNotXml();
    void downloadBesideAPendingEdit();
    void tableAnswerBesideAPendingEdit();
    void failedDownloadLeavesTheGenerators();
    void partsWithoutRowsBeforeTheLast();
    void serverThatNeverEndsIsStopped();
    void unexpectedAnswerToADocument_data();
    void unexpectedAnswerToADocument();

private:
    // With the default flag a set that someone else holds may be opened read-only after a
    // question. Tests that expect a plain refusal pass 0.
    bool checkOut(QWidget *form, quint8 flags = TFServerGo::ReadOnlyIfBusy);
    // An enabled button means that the window holds the set for editing, and a disabled one that
    // it is read-only or has no check-out. The result is null if the form has no such child, and
    // callers use it unchecked, so the form has to come from the fixture's window.
    QPushButton *readOnlyButton(QWidget *form) const
    {
        return form->findChild<QPushButton *>(QStringLiteral("BReadOnly"));
    }
    QString ini(const QString &section, QWidget *form) const
    {
        return f->settings.ReadShopIni(section, form->objectName(), QStringLiteral("<none>"));
    }
    // The server's demo rows as a fresh download shows them (into the local tables).
    QStringList serverDemoRows();
    bool testCommand(const QString &command, const QStringList &params = {});
    // nullNameAt is the ID of the one row to be left without a name; -1 means that all rows get
    // one.
    void fillDemo(int rows, int nullNameAt = -1);
    // The demo rows in a dataset of the calling window, its edits kept on the update transaction.
    FbDataSet *demoDataSet();
    // Two rows a download part: the first part comes as it should, the second is cut off.
    bool cutOffSecondPart();

    // Owns the server, database, gateway and windows of the current test. Objects taken from it,
    // such as the datasets made on its form, must not be used after cleanup.
    std::unique_ptr<GatewayFixture> f;
    // Filled in by checkOut with the user id that the check-out belongs to. Some tests set it back
    // to 0 first, to prove that the call writes it.
    int m_userId = 0;
};

void TestTableSet::init()
{
    // Every test gets a fresh server (demo shop, no locks) and a fresh shop database.
    f = std::make_unique<GatewayFixture>();
    QString error;
    QVERIFY2(f->start(&error), qPrintable(error));
    // The queued answers and the record of shown dialogs live in a namespace, not in the fixture,
    // so what one test leaves there would otherwise reach the next.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    ModalLayer::setAnswering(true);
    // Qt Test uses one object for all the tests, so the id of the previous test would still be
    // here.
    m_userId = 0;
}

// These checks hold for every test: no transfer running, the form enabled again, no busy state, no
// database error left. They come before the reset because they read the fixture. A test that
// provokes a database error on purpose has to clear dbErrors itself, as
// tableAnswerBesideAPendingEdit does.
void TestTableSet::cleanup()
{
    ModalLayer::setAnswering(false);
    QVERIFY(!f->gateway->transferRunning());
    QVERIFY(f->form->isEnabled());
    QVERIFY(!f->busy.busy);
    // first() needs a list with an entry, and the message may be built even when the check passes,
    // hence the test for an empty list inside the argument.
    QVERIFY2(f->dbErrors.isEmpty(),
             f->dbErrors.isEmpty() ? "" : qPrintable(f->dbErrors.first().error.message + f->dbErrors.first().sql));
    f.reset();
}

bool TestTableSet::checkOut(QWidget *form, quint8 flags)
{
    return CheckOutTableSet(f->services(), form, kGet, kPut, m_userId, flags);
}

// Runs one command of the table script outside any check-out, with parameters written as
// name=value. The result is kept in ok so that EndTransfer follows a failed command too; without
// it the gateway would stay busy and cleanup would fail. It also returns false when the gateway is
// already taken.
bool TestTableSet::testCommand(const QString &command, const QStringList &params)
{
    if (!f->gateway->BeginTransfer(nullptr))
        return false;
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    f->gateway->AddParams(params);
    const bool ok = f->gateway->RunCommand(command, 0);
    f->gateway->EndTransfer(nullptr);
    return ok;
}

// The rows pass through the local tables and replace what is there, so a test has to compare its
// own local rows before it calls this. A busy gateway or a failed download gives a one-line list
// with a marker, which then shows up in the failed comparison.
QStringList TestTableSet::serverDemoRows()
{
    if (!f->gateway->BeginTransfer(nullptr))
        return {QStringLiteral("<busy>")};
    const bool ok = f->gateway->GetTables(nullptr, kGet, QString(), 0);
    f->gateway->EndTransfer(nullptr);
    if (!ok)
        return {QStringLiteral("<download failed>")};
    return f->rows(QStringLiteral("SELECT ID, NAME, PRICE FROM DEMO ORDER BY ID"));
}

void TestTableSet::fillDemo(int rows, int nullNameAt)
{
    // A failed QVERIFY leaves only this helper. The failure is recorded, but the calling test runs
    // on.
    QVERIFY(f->fillDemo(rows, nullNameAt));
}

// Reads go through one transaction and edits through another, without auto-commit, so a posted
// edit stays pending until something commits the update transaction. The dataset is tied to the
// fixture's form, and check-in posts an edit left open in it. Only NAME is written back, for the
// row whose ID was OLD_ID before the edit.
FbDataSet *TestTableSet::demoDataSet()
{
    auto *ds = new FbDataSet(f->dm->FIBDatabase, f->form.get());
    ds->setTransaction(f->dm->FIBTransaction);
    ds->setUpdateTransaction(f->dm->FIBTransactionUpDate);
    ds->setSelectSql(QStringLiteral("SELECT * FROM DEMO ORDER BY ID"));
    ds->setUpdateSql(QStringLiteral("UPDATE DEMO SET NAME = :NAME WHERE ID = :OLD_ID"));
    return ds;
}

// Arm this right before the check-out, since each request in between would use up one of the
// skipped answers.
bool TestTableSet::cutOffSecondPart()
{
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxGetInstr"), QStringLiteral("2"));
    // The last argument lets two answers through, those to WANT_GET_TABLES and to the first
    // GET_TABLES, and the 1 after the text replaces a single answer. The second part therefore
    // ends in the middle of a ROW tag and cannot be parsed as XML.
    return f->server.setSwitch(QStringLiteral("keyword"),
                               QStringLiteral("RETURN_VALUE:<ANSWER UserID=\"1\"><SYSTEM TotalRows=\"6\" "
                                              "HappyEnd=\"False\"><TABLES><TABLE Name=\"DEMO\"><ROW id=\"3\""),
                               1, 0, 2);
}

// The whole round trip: download, local edits of each kind, upload with release, and a second
// user's download that proves what the server stored.
void TestTableSet::checkOutEditSendAndRelease()
{
    QWidget *form = f->form.get();
    QVERIFY(checkOut(form));
    QCOMPARE(m_userId, 1);
    QCOMPARE(f->gateway->ServerUserId, 1);
    QCOMPARE(ini(QStringLiteral("Timeout"), form), QStringLiteral("True"));
    QCOMPARE(ini(QStringLiteral("UserID"), form), QStringLiteral("1"));
    QCOMPARE(ini(QStringLiteral("ReadOnly"), form), QStringLiteral("False"));
    QVERIFY(readOnlyButton(form)->isEnabled());
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    // The order matters: leave to take the set is asked first, then the rows come, and the files
    // last, since the rows name the files to fetch.
    QCOMPARE(f->sentCommands(), (QStringList{"WANT_GET_TABLES", "GET_TABLES", "DOWNLOAD_FILES"}));

    // Rows, generators and files as the server holds them.
    QCOMPARE(f->rows(QStringLiteral("SELECT ID, NAME, PRICE, MADE, NOTE FROM DEMO ORDER BY ID")),
             (QStringList{QStringLiteral("1|Чай зелёный|120.5|2024-03-05T13:05:00.000|Две\nстроки"),
                          QStringLiteral("2|Кофе|NULL|2024-03-05T00:00:00.000|NULL"),
                          QStringLiteral("3|Сахар \"Белый\" & <сладкий>|45|2023-12-31T23:59:59.000|примечание")}));
    // GEN_ID with a step of 0 reads the generator without moving it, so the check does not use up
    // an id.
    QCOMPARE(f->value(QStringLiteral("SELECT GEN_ID(GEN_DEMO_ID, 0) FROM RDB$DATABASE")), QStringLiteral("10"));
    QCOMPARE(f->rows(QStringLiteral("SELECT ID, BASE_ID, UPLOAD_OK, FILE_NAME FROM FILES_DEMO ORDER BY ID")),
             (QStringList{QStringLiteral("1|1|1|files_demo_1_1.jpg"), QStringLiteral("2|2|1|files_demo_1_2.txt"),
                          QStringLiteral("3|3|1|files_demo_1_3.pdf")}));
    // The folder is derived from the upload time as year, month_day and hour_minute: a file
    // uploaded on 2024-03-05 at 13:05 lies in files/2024/03_05/13_05.
    QCOMPARE(readFile(f->shop.filePath(QStringLiteral("files/2024/03_05/13_05/files_demo_1_2.txt"))),
             QByteArray("about tea"));
    QCOMPARE(readFile(f->shop.filePath(QStringLiteral("files/2024/01_02/08_30/files_demo_1_3.pdf"))),
             QByteArray("%PDF sugar"));

    // Local edits: a changed row, a deleted row, a new row with an attached file.
    QVERIFY(f->exec(QStringLiteral("UPDATE DEMO SET PRICE = 99.25, NOTE = NULL WHERE ID = 1")));
    QVERIFY(f->exec(QStringLiteral("DELETE FROM DEMO WHERE ID = 3")));
    // The download set the generator to the server's 10, so the new row gets 11 and cannot collide
    // with an id the server has already given out.
    const qint64 newId = f->dm->GenId(QStringLiteral("GEN_DEMO_ID"));
    QCOMPARE(newId, 11);
    QVERIFY(f->exec(QStringLiteral("INSERT INTO DEMO (ID, NAME, PRICE) VALUES (:ID, 'Мёд', 300)"), {{"ID", newId}}));
    const QString source = f->shop.filePath(QStringLiteral("honey.png"));
    QVERIFY(writeFile(source, "PNG honey"));
    NewFileRecord file;
    file.sourceFile = source;
    file.table = QStringLiteral("FILES_DEMO");
    file.userId = m_userId;
    // Ties the file to the new row, which is why the row's id had to be drawn before the file
    // record is made.
    file.elemId = newId;
    file.kindKey = QStringLiteral("kPicture");
    const AddedFile added = AddFileRecord(*f->dm->QAutoCommit, f->settings.shopFolder(), file);
    QVERIFY(added.ok());

    // Drops the commands of the check-out, so that the list below holds the check-in alone.
    f->clearLog();
    QVERIFY(CheckInTableSet(f->services(), form, kPut, TFServerGo::ReleaseLocks));
    // Permission, the rows, the new file, then the document with the dependent data and last the
    // one that releases the lock. The release comes at the end so that nobody else can take the
    // set while parts of it are still on their way.
    QCOMPARE(f->sentCommands(),
             (QStringList{"WANT_PUT_TABLES", "PUT_TABLES", "UPLOAD_FILES", "PUT_TABLES", "PUT_TABLES"}));
    QCOMPARE(ini(QStringLiteral("Timeout"), form), QStringLiteral("False"));
    QCOMPARE(f->value(QStringLiteral("SELECT UPLOAD_OK FROM FILES_DEMO WHERE ID = %1").arg(added.id)),
             QStringLiteral("1"));
    // The server keeps the file under the same relative path as the local record has in
    // added.path.
    QCOMPARE(readFile(f->server.dataFolder() + QLatin1Char('/') + added.path), QByteArray("PNG honey"));

    // The lock is gone: another user may take the set for editing now.
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    auto other = GatewayFixture::editWindow(QStringLiteral("FOther"));
    QVERIFY(checkOut(other.get()));
    QCOMPARE(m_userId, 2);
    QVERIFY(readOnlyButton(other.get())->isEnabled());
    QCOMPARE(f->rows(QStringLiteral("SELECT ID, NAME, PRICE, NOTE FROM DEMO ORDER BY ID")),
             (QStringList{QStringLiteral("1|Чай зелёный|99.25|NULL"), QStringLiteral("2|Кофе|NULL|NULL"),
                          QStringLiteral("11|Мёд|300|NULL")}));
    // The deleted row's files went with it (dependent data); the new file is there with its row.
    QCOMPARE(f->rows(QStringLiteral("SELECT ID, ELEM_ID, UPLOAD_OK FROM FILES_DEMO ORDER BY ID")),
             (QStringList{QStringLiteral("1|1|1"), QStringLiteral("2|1|1"), QStringLiteral("%1|11|1").arg(added.id)}));
    // Gives the second user's lock back.
    QVERIFY(CancelTableSet(f->services(), other.get(), kPut));
}

void TestTableSet::secondUserRefusedThenReadOnly()
{
    QVERIFY(checkOut(f->form.get()));
    // Only the login changes here. The first user's lock stays on the server, and that is what the
    // second window runs into.
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    auto other = GatewayFixture::editWindow(QStringLiteral("FOther"));

    // Without the read-only flag: refused, with the holder's name.
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(!checkOut(other.get(), 0));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("TablesBusyFull")});
    QCOMPARE(ModalLayer::shownBoxes().last().text,
             QStringLiteral("Administrator is editing this data right now. Try again later."));
    QVERIFY(!readOnlyButton(other.get())->isEnabled());
    // A refused check-out must leave no trace in the settings, or the next attempt would take it
    // for one that is still open and resume it.
    QCOMPARE(ini(QStringLiteral("Timeout"), other.get()), QStringLiteral("<none>"));

    // With it the user is asked: No refuses, Yes opens the set read-only.
    ModalLayer::pushBoxAnswer(IdNo);
    QVERIFY(!checkOut(other.get()));
    QCOMPARE(ModalLayer::shownBoxes().last().key, QStringLiteral("TablesBusy"));
    QCOMPARE(ModalLayer::shownBoxes().last().style, ModalLayer::MbYesNo | ModalLayer::MbIconWarning);
    // Empties the local table, so that the three rows counted below can only have come from the
    // read-only download.
    QVERIFY(f->exec(QStringLiteral("DELETE FROM DEMO")));
    ModalLayer::pushBoxAnswer(IdYes);
    QVERIFY(checkOut(other.get()));
    QCOMPARE(ModalLayer::shownBoxes().last().text,
             QStringLiteral("Administrator is editing this data right now. Open it read-only?"));
    QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM DEMO")), QStringLiteral("3"));
    QVERIFY(!readOnlyButton(other.get())->isEnabled());
    QVERIFY(!other->findChild<QPushButton *>(QStringLiteral("BSent"))->isEnabled());
    QCOMPARE(ini(QStringLiteral("ReadOnly"), other.get()), QStringLiteral("True"));
    QCOMPARE(ini(QStringLiteral("Timeout"), other.get()), QStringLiteral("True"));
    QCOMPARE(m_userId, 2);

    // A read-only check-out is given up without a request.
    f->clearLog();
    // Success without a request is right here, since a read-only check-out holds no lock that the
    // server would have to release.
    QVERIFY(CancelTableSet(f->services(), other.get(), kPut));
    QVERIFY(f->sentCommands().isEmpty());
    QCOMPARE(ini(QStringLiteral("Timeout"), other.get()), QStringLiteral("False"));
}

// A user without the right to lock the set gets it read-only straight away. Unlike a busy set,
// this brings up no question, so no answer is queued before the check-out.
void TestTableSet::readerGetsReadOnly()
{
    f->login(QStringLiteral("reader"), QStringLiteral("reader"));
    QVERIFY(checkOut(f->form.get()));
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    QVERIFY(!readOnlyButton(f->form.get())->isEnabled());
    QCOMPARE(ini(QStringLiteral("ReadOnly"), f->form.get()), QStringLiteral("True"));
    QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM DEMO")), QStringLiteral("3"));
    // The reader can neither lock nor send the set.
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(!CheckInTableSet(f->services(), f->form.get(), kPut, TFServerGo::ReleaseLocks));
    QCOMPARE(ModalLayer::shownKeys().last(), QStringLiteral("AccessDenied"));
    QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM DEMO")), QStringLiteral("3"));
}

// Shows that an open check-out is restored from the shop settings alone: Timeout says that it is
// open, UserID whose it is, and ReadOnly how the window shows it.
void TestTableSet::keptCheckOutResumedWithoutServer()
{
    QVERIFY(checkOut(f->form.get()));
    // A restart: new windows and gateway over the same shop, and no server to talk to.
    f->params->connection.url = QStringLiteral("http://127.0.0.1:1");
    LanguageContext english;
    english.languageName = QStringLiteral("English");
    f->gateway.reset();
    f->gateway = std::make_unique<TFServerGo>(f->log.get(), english);
    // The gateway is new and knows no shop until it is given one.
    f->gateway->setShopSettings(&f->settings);
    f->clearLog();
    // The object name has to be the one used before, because the kept state is looked up by it.
    auto reopened = GatewayFixture::editWindow(QStringLiteral("FDemo"));
    // The button is disabled and the user id cleared by hand, so that the checks after the
    // check-out prove that resuming sets both.
    readOnlyButton(reopened.get())->setEnabled(false);
    m_userId = 0;
    QVERIFY(checkOut(reopened.get()));
    QCOMPARE(m_userId, 1);
    QVERIFY(f->sentCommands().isEmpty());
    QVERIFY(readOnlyButton(reopened.get())->isEnabled());
    QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM DEMO")), QStringLiteral("3"));

    // A kept read-only check-out comes back read-only.
    f->settings.WriteShopIni(QStringLiteral("ReadOnly"), QStringLiteral("FDemo"), QStringLiteral("True"));
    QVERIFY(checkOut(reopened.get()));
    QVERIFY(!readOnlyButton(reopened.get())->isEnabled());

    // Without a user id the check-out is not resumed: the set is asked for again.
    f->settings.WriteShopIni(QStringLiteral("UserID"), QStringLiteral("FDemo"), QStringLiteral("0"));
    ModalLayer::pushBoxAnswer(IdNo);
    QVERIFY(!checkOut(reopened.get()));
    QCOMPARE(f->sentCommands(), QStringList{QStringLiteral("WANT_GET_TABLES")});
    reopened->setEnabled(true);
}

// An upload without ReleaseLocks stores the data on the server but leaves the check-out open:
// Timeout stays "True", and a second user is still refused.
void TestTableSet::checkInWithoutReleaseKeepsTheLock()
{
    QVERIFY(checkOut(f->form.get()));
    // An edit the window has not posted yet goes with the upload.
    FbDataSet *ds = demoDataSet();
    QVERIFY(ds->open());
    // The edit is left open on purpose. The state dsBrowse after the check-in shows that it was
    // posted on the way, and the server's first row shows that it was sent.
    QVERIFY(ds->edit());
    QVERIFY(ds->setValue(QStringLiteral("NAME"), QStringLiteral("Зелёный чай")));
    f->clearLog();
    QVERIFY(CheckInTableSet(f->services(), f->form.get(), kPut, 0));
    QCOMPARE(ds->state(), FbDataSet::dsBrowse);
    ds->close();
    QCOMPARE(ini(QStringLiteral("Timeout"), f->form.get()), QStringLiteral("True"));
    // The final document goes out without Unlock commands, so the lock stays.
    QCOMPARE(f->sentCommands().count(QStringLiteral("PUT_TABLES")), 3);
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    auto other = GatewayFixture::editWindow(QStringLiteral("FOther"));
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(!checkOut(other.get(), 0));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("TablesBusyFull")});
    f->login(ShopServer::demoLogin(), ShopServer::demoPassword());
    QCOMPARE(serverDemoRows().first(), QStringLiteral("1|Зелёный чай|120.5"));
}

void TestTableSet::releaseAndCancel()
{
    QWidget *form = f->form.get();
    // Counts the calls of the refresh callback. The services are copied so that only calls made
    // through this copy are counted: one for the check-out and one for the release make 2.
    int refreshed = 0;
    TableSetServices services = f->services();
    services.refreshSystemTalk = [&] { ++refreshed; };
    QVERIFY(CheckOutTableSet(services, form, kGet, kPut, m_userId, TFServerGo::ReadOnlyIfBusy));
    // A release gives up the lock but not the window's copy: the button goes off and ReadOnly
    // turns "True", while Timeout stays "True" because the set is still open.
    QVERIFY(ReleaseTableSet(services, form, kPut));
    QCOMPARE(refreshed, 2);
    QVERIFY(!readOnlyButton(form)->isEnabled());
    QCOMPARE(ini(QStringLiteral("ReadOnly"), form), QStringLiteral("True"));
    QCOMPARE(ini(QStringLiteral("Timeout"), form), QStringLiteral("True"));
    QCOMPARE(f->sentCommands().last(), QStringLiteral("UNLOCK_TABLES"));

    // An editable check-out is cancelled by releasing its lock first.
    QVERIFY(checkOut(form));
    f->settings.WriteShopIni(QStringLiteral("Timeout"), form->objectName(), QStringLiteral("False"));
    QVERIFY(checkOut(form));
    QVERIFY(readOnlyButton(form)->isEnabled());
    f->clearLog();
    QVERIFY(CancelTableSet(f->services(), form, kPut));
    QCOMPARE(f->sentCommands(), QStringList{QStringLiteral("UNLOCK_TABLES")});
    QCOMPARE(ini(QStringLiteral("Timeout"), form), QStringLiteral("False"));

    // A busy gateway: nothing happens, and the system talk window is not asked to refresh.
    QVERIFY(f->gateway->BeginTransfer(nullptr));
    ModalLayer::pushBoxAnswer(IdOk);
    refreshed = 0;
    QVERIFY(!ReleaseTableSet(services, form, kPut));
    QCOMPARE(refreshed, 0);
    QCOMPARE(ModalLayer::shownKeys().last(), QStringLiteral("ServerBusy"));
    QVERIFY(form->isEnabled());
    f->gateway->EndTransfer(nullptr);
}

// When the server has dropped the lock, a check-in must send no rows, because another user may
// have taken the set since. The local rows stay, and the window turns read-only.
void TestTableSet::lockResetIsAFailure()
{
    QWidget *form = f->form.get();
    QVERIFY(checkOut(form));
    QVERIFY(f->exec(QStringLiteral("UPDATE DEMO SET NAME = 'local edit' WHERE ID = 2")));
    // The holder was away longer than a lock lives.
    QVERIFY(testCommand(QStringLiteral("TEST_AGE_LOCKS")));
    // Taken after the local edit, so the later comparison also proves that the edit itself
    // survived.
    const QStringList before = f->rows(QStringLiteral("SELECT * FROM DEMO ORDER BY ID"));
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(!CheckInTableSet(f->services(), form, kPut, TFServerGo::ReleaseLocks));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("TablesReset")});
    QCOMPARE(f->gateway->AnswerText, QStringLiteral("TABLES_RESET"));
    // The check-out is over, and the local rows are just as they were.
    QCOMPARE(ini(QStringLiteral("Timeout"), form), QStringLiteral("False"));
    QCOMPARE(f->rows(QStringLiteral("SELECT * FROM DEMO ORDER BY ID")), before);
    QVERIFY(form->isEnabled());
    QCOMPARE(f->sentCommands().last(), QStringLiteral("WANT_PUT_TABLES"));
    // This download replaces the local rows, so it has to come after they were compared with
    // before.
    QCOMPARE(serverDemoRows().at(1), QStringLiteral("2|Кофе|NULL"));
    // The window shows what it held, read-only, and closes without asking the server anything.
    QVERIFY(!readOnlyButton(form)->isEnabled());
    QCOMPARE(ini(QStringLiteral("ReadOnly"), form), QStringLiteral("True"));
    // The count is taken here, as the download above has added requests of its own. An unchanged
    // count after the cancel means that no unlock was sent for a lock that no longer exists.
    const qsizetype sent = f->sentCommands().size();
    QVERIFY(CancelTableSet(f->services(), form, kPut));
    QCOMPARE(f->sentCommands().size(), sent);

    // Accepting without the release ends the check-out the same way: the lock is gone either way.
    QVERIFY(checkOut(form));
    QVERIFY(readOnlyButton(form)->isEnabled());
    QVERIFY(testCommand(QStringLiteral("TEST_AGE_LOCKS")));
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(!CheckInTableSet(f->services(), form, kPut, 0));
    QCOMPARE(f->gateway->AnswerText, QStringLiteral("TABLES_RESET"));
    QCOMPARE(ini(QStringLiteral("Timeout"), form), QStringLiteral("False"));
    QVERIFY(!readOnlyButton(form)->isEnabled());
}

void TestTableSet::pagingSmallerThanTheSet()
{
    QVERIFY(testCommand(QStringLiteral("TEST_DEMO_ROWS"), {QStringLiteral("rows=25")}));
    // MaxGetInstr limits the rows of one part. 7 × 4 = 28 is exactly the 25 rows and 3 file rows
    // together, so the fourth part ends full and no empty fifth one may follow.
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxGetInstr"), QStringLiteral("7"));
    f->clearLog();
    QVERIFY(checkOut(f->form.get()));
    // 25 rows and 3 files, 7 rows a part: four parts, each continuing where the last stopped.
    QCOMPARE(f->sentCommands().count(QStringLiteral("GET_TABLES")), 4);
    QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM DEMO")), QStringLiteral("25"));
    QCOMPARE(f->value(QStringLiteral("SELECT MIN(ID) || '-' || MAX(ID) FROM DEMO")), QStringLiteral("1-25"));
    QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM FILES_DEMO WHERE UPLOAD_OK = 1")), QStringLiteral("3"));

    // Files already in the store are not asked for again, unless every file is to be sent again.
    QVERIFY(CancelTableSet(f->services(), f->form.get(), kPut));
    f->clearLog();
    QVERIFY(checkOut(f->form.get()));
    QVERIFY(!f->sentCommands().contains(QStringLiteral("DOWNLOAD_FILES")));
    QVERIFY(CancelTableSet(f->services(), f->form.get(), kPut));
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("FileReSend"), QStringLiteral("True"));
    f->clearLog();
    QVERIFY(checkOut(f->form.get()));
    QCOMPARE(f->sentCommands().count(QStringLiteral("DOWNLOAD_FILES")), 1);
    QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM FILES_DEMO WHERE UPLOAD_OK = 1")), QStringLiteral("3"));
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("FileReSend"), QStringLiteral("False"));

    // A paged table answer: the same parameters with every page.
    QVERIFY(f->exec(QStringLiteral("DELETE FROM DEMO")));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->clearLog();
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    f->gateway->AddParam(QStringLiteral("set"), kGet);
    f->gateway->AddParam(QStringLiteral("table"), QStringLiteral("demo"));
    // The script and the two parameters are set once, and LoadServerTable has to repeat them with
    // every page it asks for.
    QVERIFY(f->gateway->LoadServerTable(QStringLiteral("TEST_LOAD_TABLE"), TFServerGo::RepeatOnNoAnswer));
    f->gateway->EndTransfer(f->form.get());
    QCOMPARE(f->sentCommands().size(), 4);
    // Three pages of 7 rows make 21, so the fourth page starts at row 22.
    QVERIFY(f->log->engine()->log().text().contains(QStringLiteral("Options: [start=22]")));
    QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM DEMO")), QStringLiteral("25"));
}

// A part of some 45 MB of XML is unpacked, decoded and stored as it comes: the download's memory grows by
// less than the size of its text (whole copies of it took seven times that).
void TestTableSet::largePartIsHeldOnce()
{
    const int rows = 150000;
    QVERIFY(testCommand(QStringLiteral("TEST_DEMO_ROWS"), {QStringLiteral("rows=%1").arg(rows)}));
    // zeroblob(60) is 120 zeros in hex, and each of the 60 pairs becomes four characters. That
    // gives 240 characters, of which 170 are kept, so the notes are long and made mostly of
    // characters that take two bytes in UTF-8.
    QCOMPARE(f->server.query(QStringLiteral("UPDATE demo SET note = 'примечание ' || id || ' ' || "
                                            "substr(replace(hex(zeroblob(60)), '00', 'чай '), 1, 170)")),
             QStringList());
    // One more than the number of demo rows, so that a single part can hold all of them.
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxGetInstr"), QString::number(rows + 1));
    QVERIFY(testsupport::resetPeak());
    const long before = testsupport::residentKilobytes();
    QVERIFY(f->gateway->BeginTransfer(nullptr));
    QVERIFY(f->gateway->GetTables(nullptr, kGet, QString(), 0));
    f->gateway->EndTransfer(nullptr);
    const long growth = testsupport::peakKilobytes() - before;
    QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM DEMO")), QString::number(rows));
    // The first 19 characters reach past the row's number into the repeated text, which shows that
    // the Cyrillic text came through the decoding whole.
    QCOMPARE(f->value(QStringLiteral("SELECT NOTE FROM DEMO WHERE ID = 7")).left(19),
             QStringLiteral("примечание 7 чай ча"));

    // The same part taken whole, for its size.
    QString key;
    QString text;
    // Asks for the part through the engine, which returns the whole text in one string. Its size
    // is needed for the comparison below.
    f->log->engine()->SendRequest(QStringLiteral("/system/core/sc_table.php"), QStringLiteral("GET_TABLES"),
                                  QStringLiteral("starting=yes&get_command=GET_DEMO"), QString(), QByteArray(),
                                  ExtractRule(), {}, {}, key, text);
    QCOMPARE(key, QString());
    QVERIFY2(text.size() > 40'000'000, qPrintable(QString::number(text.size())));
    // The growth is in kilobytes, hence the factor 1024. size() counts UTF-16 units of two bytes
    // each, so the limit is about half the memory that one QString with the whole text would take.
    QVERIFY2(growth * 1024 < text.size(),
             qPrintable(QStringLiteral("%1 kB for %2 bytes").arg(growth).arg(text.size())));
}

// Rows of several tables share one numbering when they are cut into documents, so a document may
// hold the end of one table and the start of the next.
void TestTableSet::slicingIntoDocuments()
{
    QVERIFY(checkOut(f->form.get()));
    fillDemo(1500);
    // The ten rows that replace the old ones name a file the server already has and are marked as
    // uploaded. That keeps UPLOAD_FILES out of the list of commands below.
    QVERIFY(f->exec(QStringLiteral("DELETE FROM FILES_DEMO")));
    for (int i = 1; i <= 10; ++i)
        QVERIFY(
            f->exec(QStringLiteral("INSERT INTO FILES_DEMO (ID, BASE_ID, ELEM_ID, FILE_NAME, UPLOAD_TIME, "
                                   "UPLOAD_OK) VALUES (:ID, :ID, 1, 'files_demo_1_2.txt', '2024-03-05 13:05:00', 1)"),
                    {{"ID", i}}));
    f->clearLog();
    QVERIFY(CheckInTableSet(f->services(), f->form.get(), kPut, TFServerGo::ReleaseLocks));
    // 1000 rows a document: the first 1000 rows, then the other 500 with the 10 files rows; then the
    // dependent data and the release.
    QCOMPARE(f->sentCommands(),
             (QStringList{"WANT_PUT_TABLES", "PUT_TABLES", "PUT_TABLES", "PUT_TABLES", "PUT_TABLES"}));
    QVERIFY(f->exec(QStringLiteral("DELETE FROM DEMO")));
    const QStringList rows = serverDemoRows();
    QCOMPARE(rows.size(), 1500);
    // This row was in the second document, so it shows that the cut at 1000 lost nothing. Its
    // price follows the pattern of the filled rows, half the id: 1500 / 2 = 750.
    QCOMPARE(rows.at(1499), QStringLiteral("1500|row 1500|750"));
    QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM FILES_DEMO")), QStringLiteral("10"));
}

// The upload carries the generators along with the rows. They are set to 0 locally afterwards, so
// the 500 and 900 read at the end can only have come back from the server.
void TestTableSet::generatorsGoWithTheirTables()
{
    QVERIFY(checkOut(f->form.get()));
    QVERIFY(f->exec(QStringLiteral("SET GENERATOR GEN_DEMO_ID TO 500")));
    QVERIFY(f->exec(QStringLiteral("SET GENERATOR GEN_FILES_DEMO_ID TO 900")));
    QVERIFY(CheckInTableSet(f->services(), f->form.get(), kPut, TFServerGo::ReleaseLocks));
    QVERIFY(f->exec(QStringLiteral("SET GENERATOR GEN_DEMO_ID TO 0")));
    QVERIFY(f->exec(QStringLiteral("SET GENERATOR GEN_FILES_DEMO_ID TO 0")));
    QVERIFY(checkOut(f->form.get()));
    QCOMPARE(f->value(QStringLiteral("SELECT GEN_ID(GEN_DEMO_ID, 0) FROM RDB$DATABASE")), QStringLiteral("500"));
    QCOMPARE(f->value(QStringLiteral("SELECT GEN_ID(GEN_FILES_DEMO_ID, 0) FROM RDB$DATABASE")), QStringLiteral("900"));
    QVERIFY(CancelTableSet(f->services(), f->form.get(), kPut));
}

// DEMO_WORK is a working copy whose BASE_ID holds the id of the server's row and is empty for a
// new one. Three views pick the rows to insert, update and delete, and each kind goes out with its
// own call.
void TestTableSet::rowUploadsOfAWorkingCopy()
{
    const QString op = QStringLiteral("UPDATE_DEMO");
    for (int i = 1; i <= 3; ++i)
        QVERIFY(f->exec(QStringLiteral("INSERT INTO DEMO_WORK (ID, NAME, PRICE) VALUES (:ID, :NAME, 1)"),
                        {{"ID", 100 + i}, {"NAME", QStringLiteral("new %1").arg(i)}}));
    // An existing server row changed and one marked for deletion.
    QVERIFY(f->exec(QStringLiteral("INSERT INTO DEMO_WORK (ID, BASE_ID, NAME, PRICE, WAS_UPDATE) VALUES "
                                   "(201, 1, 'Чай', NULL, 1)")));
    QVERIFY(f->exec(QStringLiteral("INSERT INTO DEMO_WORK (ID, BASE_ID, NAME, WILL_DELETE) VALUES (202, 3, 'x', 1)")));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->clearLog();
    // The answer brings the ids the server gave the new rows, and they are written to BASE_ID.
    // From then on these rows count as known to the server.
    QVERIFY(f->gateway->PutInsertedRows(op, QStringLiteral("V_DEMO_WORK_INSERT"), QStringLiteral("demo"), 0));
    QVERIFY(f->gateway->PutUpdatedRows(op, QStringLiteral("V_DEMO_WORK_UPDATE"), QStringLiteral("demo"), 0));
    QVERIFY(f->gateway->PutDeletedRows(op, QStringLiteral("V_DEMO_WORK_DELETE"), QStringLiteral("demo"), 0));
    QCOMPARE(f->sentCommands(), (QStringList{"PUT_TABLES", "PUT_TABLES", "PUT_TABLES"}));
    // Nothing to send: no request, and success.
    QVERIFY(f->exec(QStringLiteral("DELETE FROM DEMO_WORK WHERE WILL_DELETE = 1")));
    QVERIFY(f->gateway->PutDeletedRows(op, QStringLiteral("V_DEMO_WORK_DELETE"), QStringLiteral("demo"), 0));
    QCOMPARE(f->sentCommands().size(), 3);
    // A view the schema lacks is refused before anything is sent.
    ModalLayer::pushBoxAnswer(IdOk);
    // The name is checked against the local schema first. The count of commands would not show
    // this by itself, but the dialog's key does: UnknownTable is the local refusal.
    QVERIFY(!f->gateway->PutUpdatedRows(op, QStringLiteral("V_NO_SUCH"), QStringLiteral("demo"), 0));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("UnknownTable")});
    f->gateway->EndTransfer(f->form.get());

    // The new rows carry their server ids, after the server's generator (10).
    QCOMPARE(f->rows(QStringLiteral("SELECT ID, BASE_ID FROM DEMO_WORK WHERE ID < 200 ORDER BY ID")),
             (QStringList{"101|11", "102|12", "103|13"}));
    QCOMPARE(serverDemoRows(), (QStringList{"1|Чай|NULL", "2|Кофе|NULL", "11|new 1|1", "12|new 2|1", "13|new 3|1"}));

    // An operation the user has no right to is refused by the server.
    f->login(QStringLiteral("reader"), QStringLiteral("reader"));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    ModalLayer::pushBoxAnswer(IdOk);
    // Uses the table itself, which still has rows. A view without rows would end in success with
    // no request, and the server's refusal would not be seen.
    QVERIFY(!f->gateway->PutUpdatedRows(op, QStringLiteral("DEMO_WORK"), QStringLiteral("demo"), 0));
    QCOMPARE(ModalLayer::shownKeys().last(), QStringLiteral("AccessDenied"));
    f->gateway->EndTransfer(f->form.get());
}

// Five rows at two a document go out as 2 + 2 + 1. A row leaves the insert view once it has its
// BASE_ID, so the view shrinks while it is being sent. Rows picked by a growing offset into it
// would be passed over; the ids 11 to 15 in order show that each answer reached its own rows.
void TestTableSet::insertSlicesKeepTheirPlaces()
{
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxPostInstr"), QStringLiteral("2"));
    for (int i = 1; i <= 5; ++i)
        QVERIFY(f->exec(QStringLiteral("INSERT INTO DEMO_WORK (ID, NAME) VALUES (:ID, :NAME)"),
                        {{"ID", i}, {"NAME", QStringLiteral("n%1").arg(i)}}));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->clearLog();
    QVERIFY(f->gateway->PutInsertedRows(QStringLiteral("UPDATE_DEMO"), QStringLiteral("V_DEMO_WORK_INSERT"),
                                        QStringLiteral("demo"), 0));
    f->gateway->EndTransfer(f->form.get());
    QCOMPARE(f->sentCommands().size(), 3);
    QCOMPARE(f->rows(QStringLiteral("SELECT ID, BASE_ID FROM DEMO_WORK ORDER BY ID")),
             (QStringList{"1|11", "2|12", "3|13", "4|14", "5|15"}));
    QCOMPARE(f->gateway->CountRows(QStringLiteral("V_DEMO_WORK_INSERT")), 0);
}

// UPLOAD_OK is 1 for a file that is present, 0 for one that is missing and 2 for a local file
// still waiting to be sent. The download has to correct the first two by what is really in the
// store and leave the third alone.
void TestTableSet::filesDownloadedByDatasetOnlyWhenInTheStore()
{
    QVERIFY(checkOut(f->form.get()));
    // Ends the check-out but leaves the downloaded rows and files, which the rest of the test
    // works on.
    QVERIFY(CancelTableSet(f->services(), f->form.get(), kPut));
    // One file gone locally, one the server no longer has, one new local file waiting for upload.
    QVERIFY(QFile::remove(f->shop.filePath(QStringLiteral("files/2024/03_05/13_05/files_demo_1_1.jpg"))));
    QVERIFY(f->exec(QStringLiteral("UPDATE FILES_DEMO SET FILE_NAME = 'gone.txt', UPLOAD_OK = 1 WHERE ID = 3")));
    QVERIFY(f->exec(QStringLiteral("INSERT INTO FILES_DEMO (ID, ELEM_ID, FILE_NAME, FILE_SIZE, UPLOAD_TIME, UPLOAD_OK) "
                                   "VALUES (9, 1, 'pending.txt', 5, '2024-03-05 13:05:00', 2)")));
    FbDataSet ds(f->dm->FIBDatabase);
    ds.setTransaction(f->dm->FIBTransaction);
    ds.setUpdateTransaction(f->dm->FIBTransactionUpDate);
    // The marks are written through this dataset. With auto-commit the query further down sees
    // them without a commit by the test.
    ds.setAutoCommit(true);
    ds.setSelectSql(QStringLiteral("SELECT * FROM FILES_DEMO ORDER BY ID"));
    ds.setUpdateSql(QStringLiteral("UPDATE FILES_DEMO SET UPLOAD_OK = :UPLOAD_OK WHERE ID = :OLD_ID"));
    QVERIFY(ds.open());
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->clearLog();
    QVERIFY(f->gateway->DownloadTableFiles(&ds, 0));
    f->gateway->EndTransfer(f->form.get());
    QCOMPARE(f->sentCommands(), QStringList{QStringLiteral("DOWNLOAD_FILES")});
    // The demo set's picture, as the server ships it.
    QFile shipped(QStringLiteral(KSHOP_SOURCE_DIR "/server/schema/pictures/tea.jpg"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QCOMPARE(readFile(f->shop.filePath(QStringLiteral("files/2024/03_05/13_05/files_demo_1_1.jpg"))),
             shipped.readAll());
    // Present only when the file really came; the waiting row is left as it is.
    QCOMPARE(f->rows(QStringLiteral("SELECT ID, UPLOAD_OK FROM FILES_DEMO ORDER BY ID")),
             (QStringList{"1|1", "2|1", "3|0", "9|2"}));
    // The download walks over all the rows, so it has to put the dataset back on the row where the
    // caller had it.
    QCOMPARE(ds.currentRow(), 0);

    // Everything present: no request, every row marked present.
    QVERIFY(f->exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ID = 3")));
    // The row was deleted by a separate statement, which the open dataset does not notice until it
    // is read again.
    QVERIFY(ds.fullRefresh());
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->clearLog();
    QVERIFY(f->gateway->DownloadTableFiles(&ds, 0));
    f->gateway->EndTransfer(f->form.get());
    QVERIFY(f->sentCommands().isEmpty());
    ds.close();
}

// Uploads whatever lies in the file store, without any records, and keeps each file's relative
// path on the server.
void TestTableSet::folderFilesUploaded()
{
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxFileSize"), QStringLiteral("1"));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    // An empty file store sends nothing.
    QVERIFY(f->gateway->UploadFolderFiles(QStringLiteral("SHOP_UPLOAD"), 0));
    QVERIFY(f->sentCommands().isEmpty());
    // 700 bytes are below the limit of 1024, so a second file is added. With it the batch has 1400
    // bytes and is closed, and c.txt starts the next one.
    QVERIFY(writeFile(f->shop.filePath(QStringLiteral("files/2025/01_02/03_04/a.bin")), QByteArray(700, 'a')));
    QVERIFY(writeFile(f->shop.filePath(QStringLiteral("files/2025/01_02/03_04/b.bin")), QByteArray(700, 'b')));
    QVERIFY(writeFile(f->shop.filePath(QStringLiteral("files/2025/01_03/c.txt")), "c"));
    QVERIFY(f->gateway->UploadFolderFiles(QStringLiteral("SHOP_UPLOAD"), 0));
    f->gateway->EndTransfer(f->form.get());
    // One kilobyte a batch, the file that crosses it included: a+b, then c.
    QCOMPARE(f->sentCommands(), (QStringList{"UPLOAD_FILES", "UPLOAD_FILES"}));
    const QString store = f->server.dataFolder() + QStringLiteral("/files/");
    QCOMPARE(readFile(store + QStringLiteral("2025/01_02/03_04/b.bin")), QByteArray(700, 'b'));
    QCOMPARE(readFile(store + QStringLiteral("2025/01_03/c.txt")), QByteArray("c"));
}

void TestTableSet::namedLockRetryAndCancel()
{
    // A command lock of an operation no demo group has a right to.
    const QString lock = QStringLiteral("SEARCH_SQL");
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    QVERIFY(f->gateway->LockTables(lock, 0));
    f->gateway->EndTransfer(f->form.get());

    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    // The manager has no right to this lock at all.
    ModalLayer::pushBoxAnswer(IdOk);
    // The first user holds the lock at this moment, yet the answer is AccessDenied and not that
    // the set is busy: the right is checked before the lock.
    QVERIFY(!f->gateway->LockTables(lock, 0));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    f->gateway->EndTransfer(f->form.get());

    // Another administrator session: busy, Retry asks again, Cancel gives up.
    f->login(ShopServer::demoLogin(), ShopServer::demoPassword());
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    QVERIFY(f->gateway->LockTables(lock, 0)); // the holder may take it again
    f->gateway->EndTransfer(f->form.get());
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    // The administrator now holds the set's own lock, which the two users that follow try to take.
    QVERIFY(f->gateway->LockTables(QStringLiteral("PUT_DEMO"), 0));
    f->gateway->EndTransfer(f->form.get());
    f->login(QStringLiteral("reader"), QStringLiteral("reader"));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(!f->gateway->LockTables(QStringLiteral("PUT_DEMO"), 0));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    f->gateway->EndTransfer(f->form.get());

    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    ModalLayer::clearShown();
    f->clearLog();
    // The answers are used in the order they are queued: Retry at the first dialog sends
    // LOCK_TABLES again, and Cancel at the second ends the call. That makes two dialogs and two
    // commands.
    ModalLayer::pushBoxAnswer(IdRetry);
    ModalLayer::pushBoxAnswer(IdCancel);
    QVERIFY(!f->gateway->LockTables(QStringLiteral("PUT_DEMO"), 0));
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{"TablesBusyFull", "TablesBusyFull"}));
    QCOMPARE(ModalLayer::shownBoxes().first().style, ModalLayer::MbRetryCancel | ModalLayer::MbIconWarning);
    QCOMPARE(f->sentCommands(), (QStringList{"LOCK_TABLES", "LOCK_TABLES"}));
    QVERIFY(!f->gateway->Success);
    f->gateway->EndTransfer(f->form.get());

    // Released by its holder, it is free for the next one.
    f->login(ShopServer::demoLogin(), ShopServer::demoPassword());
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    // The login before it matters, as the lock belongs to the user who took it.
    QVERIFY(f->gateway->UnlockTables(QStringLiteral("PUT_DEMO"), 0));
    f->gateway->EndTransfer(f->form.get());
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    QVERIFY(f->gateway->LockTables(QStringLiteral("PUT_DEMO"), 0));
    f->gateway->EndTransfer(f->form.get());
}

void TestTableSet::partWithoutRowsWhileMoreFollow()
{
    fillDemo(4);
    const QStringList before = f->rows(QStringLiteral("SELECT * FROM DEMO ORDER BY ID"));
    // The -1 keeps the switch on for every answer until another one is set or it is cleared.
    // CommandOptions tells the client how to go on, and here it is the same each time.
    QVERIFY(f->server.setSwitch(
        QStringLiteral("keyword"),
        QStringLiteral("RETURN_VALUE:<ANSWER UserID=\"1\"><SYSTEM TotalRows=\"50\" HappyEnd=\"False\" "
                       "CommandOptions=\"get_command=GET_DEMO&amp;part_table=0&amp;part_offset=0\"><TABLES/>"
                       "</SYSTEM></ANSWER>"),
        -1));
    ModalLayer::pushBoxAnswer(IdOk);
    f->clearLog();
    // A part without rows is taken; the same continuation asked for again is a server going round in circles.
    QVERIFY(!checkOut(f->form.get()));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("EmptyPart")});
    QCOMPARE(f->sentCommands(), (QStringList{"WANT_GET_TABLES", "GET_TABLES", "GET_TABLES"}));
    QCOMPARE(f->rows(QStringLiteral("SELECT * FROM DEMO ORDER BY ID")), before);
    QCOMPARE(ini(QStringLiteral("Timeout"), f->form.get()), QStringLiteral("<none>"));

    // The same guard for paged tables.
    QVERIFY(f->server.setSwitch(QStringLiteral("keyword"),
                                QStringLiteral("RETURN_VALUE:<A><TABLE Name=\"DEMO\" RowsCount=\"50\"/></A>"), -1));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->clearLog();
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    ModalLayer::pushBoxAnswer(IdOk);
    // The page announces 50 rows but brings none, so asking for the next one would start at the
    // same place. The call gives up after a single request.
    QVERIFY(!f->gateway->LoadServerTable(QStringLiteral("TEST_LOAD_TABLE"), 0));
    f->gateway->EndTransfer(f->form.get());
    QCOMPARE(f->sentCommands().size(), 1);
    QCOMPARE(f->rows(QStringLiteral("SELECT * FROM DEMO ORDER BY ID")), before);

    // A page that announces no count is stored, and is the last.
    QVERIFY(f->server.setSwitch(QStringLiteral("keyword"),
                                QStringLiteral("RETURN_VALUE:<A><TABLE Name=\"DEMO\" Command=\"PartInsert\" "
                                               "RowsCount=\"0\"><ROW id=\"2\" name=\"page\"/></TABLE></A>"),
                                -1));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->clearLog();
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    QVERIFY(f->gateway->LoadServerTable(QStringLiteral("TEST_LOAD_TABLE"), 0));
    f->gateway->EndTransfer(f->form.get());
    QCOMPARE(f->sentCommands().size(), 1);
    // PartInsert replaces the row that has the same id, so the name changes while the count below
    // stays at 4.
    QCOMPARE(f->value(QStringLiteral("SELECT NAME FROM DEMO WHERE ID = 2")), QStringLiteral("page"));
    QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM DEMO")), QStringLiteral("4"));
    QVERIFY(f->server.clearSwitch());
}

// The parts of a download are taken back together: the first one arrives complete and is stored,
// but it must not remain when the second cannot be read.
void TestTableSet::brokenPartLeavesTheSetAsItWas()
{
    fillDemo(4);
    const QStringList before = f->rows(QStringLiteral("SELECT * FROM DEMO ORDER BY ID"));
    QVERIFY(cutOffSecondPart());
    // No turns down the question about the answer. Only two GET_TABLES in the list below show that
    // the part is not asked for again.
    ModalLayer::pushBoxAnswer(IdNo);
    f->clearLog();
    QVERIFY(!checkOut(f->form.get()));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("UnknowAnswer")});
    QCOMPARE(f->sentCommands(), (QStringList{"WANT_GET_TABLES", "GET_TABLES", "GET_TABLES"}));
    // The first part's rows went with the failed download: the set is as it was.
    QCOMPARE(f->rows(QStringLiteral("SELECT * FROM DEMO ORDER BY ID")), before);
    QVERIFY(!readOnlyButton(f->form.get())->isEnabled());
}

// Each row names the server's fault, the button pressed at the dialog, and the dialog expected.
// The button differs because the second fault asks whether to send the request again.
void TestTableSet::failedFilesStepLeavesTheSetAsItWas_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("key");
    QTest::newRow("a broken archive") << QStringLiteral("corrupt_zip") << int(IdOk) << QStringLiteral("WrongZip");
    QTest::newRow("no answer, not sent again")
        << QStringLiteral("empty") << int(IdNo) << QStringLiteral("NoAnswerRepeat");
}

void TestTableSet::failedFilesStepLeavesTheSetAsItWas()
{
    QFETCH(QString, mode);
    QFETCH(int, answer);
    QFETCH(QString, key);
    fillDemo(4);
    // Matches the generator to the four filled rows, so that the insert at the end gets a free id
    // if the failed download leaves it alone.
    QVERIFY(f->exec(QStringLiteral("SET GENERATOR GEN_DEMO_ID TO 4")));
    QVERIFY(f->exec(QStringLiteral("INSERT INTO FILES_DEMO (ID, ELEM_ID, FILE_NAME, FILE_SIZE, UPLOAD_TIME, UPLOAD_OK) "
                                   "VALUES (7, 1, 'old.txt', 3, '2023-01-01 10:00:00', 1)")));
    QVERIFY(f->exec(QStringLiteral("INSERT INTO FILES_CACHE (ID, TABLE_NAME, UPLOAD_TIME) "
                                   "VALUES (7, 'FILES_DEMO', '2023-01-01 10:00:00')")));
    // Adds the rows of FILES_CACHE to the compared state, because the files step can change them
    // as well and they must be restored with the rest.
    const auto state = [this] {
        return f->localState() + f->rows(QStringLiteral("SELECT * FROM FILES_CACHE ORDER BY ID"));
    };
    const QStringList before = state();
    // The rows come whole; the first batch of their files fails.
    QVERIFY(f->server.setSwitch(mode, mode == QLatin1String("corrupt_zip") ? QStringLiteral("ZIP_FILE") : QString(), 1,
                                0, 2));
    ModalLayer::pushBoxAnswer(answer);
    f->clearLog();
    QVERIFY(!checkOut(f->form.get()));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{key});
    QCOMPARE(f->sentCommands(), (QStringList{"WANT_GET_TABLES", "GET_TABLES", "DOWNLOAD_FILES"}));
    QCOMPARE(state(), before);
    QCOMPARE(ini(QStringLiteral("Timeout"), f->form.get()), QStringLiteral("<none>"));
    QVERIFY(f->nextInsertSucceeds());
    QVERIFY(f->server.clearSwitch());
}

// Table names come from the server and end up in SQL, so they are looked up in the local schema
// first. The second name would empty DEMO if it were put into a statement as it stands; the two
// rows counted in the loop show that neither name got that far.
void TestTableSet::tableNotInTheLocalSchema()
{
    fillDemo(2);
    for (const QString &name : {QStringLiteral("NO_SUCH"), QStringLiteral("DEMO; DELETE FROM DEMO")}) {
        QVERIFY(f->server.setSwitch(
            QStringLiteral("keyword"),
            QStringLiteral("RETURN_VALUE:<ANSWER UserID=\"1\"><SYSTEM TotalRows=\"1\" HappyEnd=\"True\"><TABLES>"
                           "<TABLE Name=\"%1\" Command=\"DeleteBefore\"><ROW id=\"1\"/></TABLE></TABLES></SYSTEM>"
                           "</ANSWER>")
                .arg(name),
            -1));
        ModalLayer::clearShown();
        ModalLayer::pushBoxAnswer(IdOk);
        QVERIFY(!checkOut(f->form.get(), 0));
        QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("UnknownTable")});
        QCOMPARE(ModalLayer::shownBoxes().first().text, QStringLiteral("The local database has no table ") + name);
        QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM DEMO")), QStringLiteral("2"));
    }
    // A set whose upload names a local table the schema lacks: refused before anything is cleared.
    QVERIFY(f->server.setSwitch(QStringLiteral("keyword"),
                                QStringLiteral("RETURN_VALUE:<A><SYSTEM><TABLES><TABLE LocalTable=\"NO_SUCH\" "
                                               "ServerTable=\"demo\"/></TABLES></SYSTEM></A>"),
                                1));
    // Marks a check-out as open without making one, so the check-in gets as far as asking the
    // server.
    f->settings.WriteShopIni(QStringLiteral("Timeout"), QStringLiteral("FDemo"), QStringLiteral("True"));
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(IdOk);
    f->clearLog();
    QVERIFY(!CheckInTableSet(f->services(), f->form.get(), kPut, TFServerGo::ReleaseLocks));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("UnknownTable")});
    QCOMPARE(f->sentCommands(), QStringList{QStringLiteral("WANT_PUT_TABLES")});
    QCOMPARE(ini(QStringLiteral("Timeout"), f->form.get()), QStringLiteral("True"));
    // The server still has its three rows, so the refused upload did not clear its table.
    QCOMPARE(serverDemoRows().size(), 3);
}

void TestTableSet::refusedHalfWayLosesNoLocalRow()
{
    QVERIFY(checkOut(f->form.get()));
    // The server refuses the second document: row 1200 has no name, which the server requires.
    fillDemo(1500, 1200);
    const QStringList before = f->rows(QStringLiteral("SELECT * FROM DEMO ORDER BY ID"));
    // Two answers, for the server's error and for the warning about the incomplete upload that
    // follows it.
    ModalLayer::pushBoxAnswer(IdOk);
    ModalLayer::pushBoxAnswer(IdOk);
    f->clearLog();
    QVERIFY(!CheckInTableSet(f->services(), f->form.get(), kPut, TFServerGo::ReleaseLocks));
    // The first document was taken: the user learns that the server's copy is not whole.
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{"SqlError", "IncompleteUpload"}));
    QCOMPARE(ModalLayer::shownBoxes().last().style, ModalLayer::MbOk | ModalLayer::MbIconWarning);
    QCOMPARE(f->sentCommands(), (QStringList{"WANT_PUT_TABLES", "PUT_TABLES", "PUT_TABLES"}));
    QCOMPARE(f->rows(QStringLiteral("SELECT * FROM DEMO ORDER BY ID")), before);
    // The check-out stays open and locked, so the user can mend the row and send again.
    QCOMPARE(ini(QStringLiteral("Timeout"), f->form.get()), QStringLiteral("True"));
    // This mark is kept in the settings, and the cancel below asks its question because of it. A
    // complete check-in sets it back to "False".
    QCOMPARE(ini(QStringLiteral("Incomplete"), f->form.get()), QStringLiteral("True"));

    // Giving the check-out up now would leave only the server's part: asked first, No keeps everything.
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(IdNo);
    f->clearLog();
    QVERIFY(!CancelTableSet(f->services(), f->form.get(), kPut));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("CancelIncomplete")});
    QCOMPARE(ModalLayer::shownBoxes().first().style, int(ModalLayer::MbDestructiveWarning));
    QVERIFY(f->sentCommands().isEmpty());
    QCOMPARE(ini(QStringLiteral("Timeout"), f->form.get()), QStringLiteral("True"));
    QVERIFY(readOnlyButton(f->form.get())->isEnabled());

    QVERIFY(f->exec(QStringLiteral("UPDATE DEMO SET NAME = 'mended' WHERE ID = 1200")));
    QVERIFY(CheckInTableSet(f->services(), f->form.get(), kPut, TFServerGo::ReleaseLocks));
    QCOMPARE(ini(QStringLiteral("Incomplete"), f->form.get()), QStringLiteral("False"));
    // Index 1199 is the row with ID 1200, and its price of 600 is half its id.
    QCOMPARE(serverDemoRows().at(1199), QStringLiteral("1200|mended|600"));
}

// An answer that breaks off inside a tag must end the check-out before any local row is touched.
void TestTableSet::answerThatIsNotXml()
{
    fillDemo(2);
    QVERIFY(f->server.setSwitch(QStringLiteral("keyword"), QStringLiteral("RETURN_VALUE:<ANSWER><SYSTEM"), -1));
    ModalLayer::pushBoxAnswer(IdNo);
    QVERIFY(!checkOut(f->form.get(), 0));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("UnknowAnswer")});
    QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM DEMO")), QStringLiteral("2"));
    QVERIFY(f->server.clearSwitch());
}

void TestTableSet::downloadBesideAPendingEdit()
{
    fillDemo(4);
    QVERIFY(f->exec(QStringLiteral("SET GENERATOR GEN_DEMO_ID TO 4")));
    // A window keeps an edit of a row the download replaces, pending on the shared update transaction.
    FbDataSet *ds = demoDataSet();
    QVERIFY(ds->open());
    // Index 1 is the second row in ID order, the one with ID 2.
    ds->setCurrentRow(1);
    QVERIFY(ds->edit());
    QVERIFY(ds->setValue(QStringLiteral("NAME"), QStringLiteral("pending")));
    // Posting sends the UPDATE but does not commit it, so the transaction is active from here on.
    QVERIFY(ds->post());
    QVERIFY(f->dm->FIBTransactionUpDate->isActive());
    const QStringList before = f->localState();

    // The download fails on its second part and is taken back whole, but the window's edit is still
    // pending, to be kept or dropped by the window.
    QVERIFY(cutOffSecondPart());
    ModalLayer::pushBoxAnswer(IdNo);
    QVERIFY(!checkOut(f->form.get()));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("UnknowAnswer")});
    QVERIFY(f->dbErrors.isEmpty());
    QVERIFY(f->dm->FIBTransactionUpDate->isActive());
    QCOMPARE(f->localState(), before);
    QVERIFY(f->dm->FIBTransactionUpDate->commit());
    QCOMPARE(f->value(QStringLiteral("SELECT NAME FROM DEMO WHERE ID = 2")), QStringLiteral("pending"));
    QStringList edited = before;
    // before was read without the pending edit. Once that is committed, entry 1, the row with ID
    // 2, has to be exchanged before the two states can be compared.
    edited[1] = f->rows(QStringLiteral("SELECT * FROM DEMO WHERE ID = 2")).first();
    QCOMPARE(f->localState(), edited);
    QVERIFY(f->nextInsertSucceeds());

    // A whole download beside a pending edit replaces the rows without a conflict.
    QVERIFY(ds->edit());
    QVERIFY(ds->setValue(QStringLiteral("NAME"), QStringLiteral("pending again")));
    QVERIFY(ds->post());
    ModalLayer::clearShown();
    QVERIFY(checkOut(f->form.get()));
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    QCOMPARE(f->rows(QStringLiteral("SELECT ID, NAME FROM DEMO ORDER BY ID")),
             (QStringList{"1|Чай зелёный", "2|Кофе", "3|Сахар \"Белый\" & <сладкий>"}));
    QVERIFY(CancelTableSet(f->services(), f->form.get(), kPut));
    ds->close();
}

// One table answer, unlike a whole check-out, ends with a commit of the shared update transaction
// when it succeeds. When it fails, only its own changes are undone and the edits of others stay
// pending.
void TestTableSet::tableAnswerBesideAPendingEdit()
{
    fillDemo(3);
    QVERIFY(f->exec(QStringLiteral("SET GENERATOR GEN_DEMO_ID TO 3")));
    QVERIFY(f->exec(QStringLiteral("INSERT INTO DEMO_WORK (ID, NAME) VALUES (1, 'work')")));
    // A pending edit of a row the answer replaces, and one of a table it does not touch.
    FbQuery pending(f->dm->FIBDatabase);
    pending.setTransaction(f->dm->FIBTransactionUpDate);
    pending.setSql(QStringLiteral("UPDATE DEMO SET NAME = 'pending' WHERE ID = 2"));
    QVERIFY(pending.exec());
    pending.setSql(QStringLiteral("UPDATE DEMO_WORK SET NAME = 'pending' WHERE ID = 1"));
    QVERIFY(pending.exec());
    const QStringList before = f->localState();
    // Loads one page made up by the test. The switch replaces a single answer, so each call has to
    // arm it anew.
    auto load = [&](const QString &page) {
        if (!f->server.setSwitch(QStringLiteral("keyword"), QStringLiteral("RETURN_VALUE:") + page, 1) ||
            !f->gateway->BeginTransfer(f->form.get()))
            return false;
        f->gateway->SelectScript(QStringLiteral("sc_table.php"));
        const bool ok = f->gateway->LoadServerTable(QStringLiteral("TEST_LOAD_TABLE"), 0);
        f->gateway->EndTransfer(f->form.get());
        return ok;
    };

    // A page whose second row cannot be stored (its id is taken) is taken back alone.
    QVERIFY(!load(QStringLiteral("<A><TABLE Name=\"DEMO\" Command=\"DeleteBefore\" RowsCount=\"0\"><ROW id=\"7\"/>"
                                 "<ROW id=\"7\"/></TABLE></A>")));
    QCOMPARE(f->dbErrors.size(), 1);
    // The error was expected. Left in the list, it would make cleanup fail.
    f->dbErrors.clear();
    QVERIFY(f->dm->FIBTransactionUpDate->isActive());
    QCOMPARE(f->localState(), before);

    // A page that replaces the edited row is stored beside the edits, and commits them with it.
    QVERIFY(load(QStringLiteral("<A><TABLE Name=\"DEMO\" Command=\"PartInsert\" RowsCount=\"0\"><ROW id=\"2\" "
                                "name=\"page\"/></TABLE></A>")));
    QVERIFY(!f->dm->FIBTransactionUpDate->isActive());
    QCOMPARE(f->rows(QStringLiteral("SELECT ID, NAME FROM DEMO ORDER BY ID")),
             (QStringList{"1|row 1", "2|page", "3|row 3"}));
    // This edit belongs to a table the page never named, and it was stored with the same commit.
    QCOMPARE(f->value(QStringLiteral("SELECT NAME FROM DEMO_WORK")), QStringLiteral("pending"));
    QVERIFY(f->nextInsertSucceeds());
}

void TestTableSet::failedDownloadLeavesTheGenerators()
{
    // More rows locally than the server's generator (10) counts: a generator set back to it would hand out
    // ids that are taken.
    fillDemo(20);
    QVERIFY(f->exec(QStringLiteral("SET GENERATOR GEN_DEMO_ID TO 20")));
    const QStringList before = f->localState();
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxGetInstr"), QStringLiteral("2"));
    // Skips two answers, so the error comes in place of the second part, when the first has
    // already been taken in.
    QVERIFY(f->server.setSwitch(QStringLiteral("keyword"), QStringLiteral("SQL_ERROR:the server gave up"), 1, 0, 2));
    ModalLayer::pushBoxAnswer(IdOk);
    f->clearLog();
    QVERIFY(!checkOut(f->form.get()));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("SqlError")});
    QCOMPARE(f->sentCommands(), (QStringList{"WANT_GET_TABLES", "GET_TABLES", "GET_TABLES"}));
    QCOMPARE(f->localState(), before);
    QVERIFY(f->nextInsertSucceeds());
    // The insert that nextInsertSucceeds made got 21, the generator's 20 plus one. A generator set
    // back to 10 would have given 11, which is taken.
    QCOMPARE(f->value(QStringLiteral("SELECT MAX(ID) FROM DEMO")), QStringLiteral("21"));
}

void TestTableSet::partsWithoutRowsBeforeTheLast()
{
    fillDemo(2);
    // The first part brings the generators alone; the rows follow in the server's own parts.
    QVERIFY(f->server.setSwitch(
        QStringLiteral("keyword"),
        QStringLiteral("RETURN_VALUE:<ANSWER UserID=\"1\"><SYSTEM TotalRows=\"6\" HappyEnd=\"False\" "
                       "CommandOptions=\"get_command=GET_DEMO&amp;part_table=0&amp;part_offset=0\"><GENERATORS>"
                       "<GENERATOR Table=\"DEMO\" Value=\"42\"/></GENERATORS></SYSTEM></ANSWER>"),
        1, 0, 1));
    f->clearLog();
    QVERIFY(checkOut(f->form.get()));
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    QCOMPARE(f->sentCommands(), (QStringList{"WANT_GET_TABLES", "GET_TABLES", "GET_TABLES"}));
    QCOMPARE(f->rows(QStringLiteral("SELECT ID FROM DEMO ORDER BY ID")), (QStringList{"1", "2", "3"}));
    // The value is the one from the first part, not the server's own 10, so a part without rows
    // still has its generators applied.
    QCOMPARE(f->value(QStringLiteral("SELECT GEN_ID(GEN_DEMO_ID, 0) FROM RDB$DATABASE")), QStringLiteral("42"));
    QVERIFY(f->nextInsertSucceeds());
    QVERIFY(CancelTableSet(f->services(), f->form.get(), kPut));
}

void TestTableSet::serverThatNeverEndsIsStopped()
{
    fillDemo(3);
    QVERIFY(f->exec(QStringLiteral("SET GENERATOR GEN_DEMO_ID TO 3")));
    const QStringList before = f->localState();
    // Every part is empty, never the last, and asks to go on somewhere new.
    ScriptedServer server([](const QString &command, int call) -> QByteArray {
        if (command == QLatin1String("WANT_GET_TABLES"))
            return "RETURN_VALUE:ALLOW";
        return QStringLiteral("RETURN_VALUE:<ANSWER UserID=\"1\"><SYSTEM TotalRows=\"5\" HappyEnd=\"False\" "
                              "CommandOptions=\"part=%1\"><TABLES/></SYSTEM></ANSWER>")
            .arg(call)
            .toUtf8();
    });
    QVERIFY(server.listen());
    f->params->connection.url = server.baseUrl();
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(!checkOut(f->form.get()));
    // Goes back to the fixture's server, as the scripted one lives only until the end of this
    // test.
    f->params->connection.url = f->server.baseUrl();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("EmptyPart")});
    // A hundred parts beyond the five rows announced.
    QCOMPARE(server.commands().count(QStringLiteral("GET_TABLES")), 106);
    QCOMPARE(f->localState(), before);
    QVERIFY(f->nextInsertSucceeds());
}

// skip is the number of answers let through before the wrong one, key the dialog expected, and
// incomplete whether the server is then left with only part of the set.
void TestTableSet::unexpectedAnswerToADocument_data()
{
    QTest::addColumn<int>("skip");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("incomplete");
    const QString unknown = QStringLiteral("UnknowAnswer");
    // The upload: WANT_PUT_TABLES, the rows, the dependent data, the release.
    QTest::newRow("a value for the rows") << 1 << QStringLiteral("RETURN_VALUE:12") << unknown << true;
    QTest::newRow("a huge answer for the dependent data")
        << 2 << QStringLiteral("RETURN_VALUE:") + QString(300000, QLatin1Char('x')) << unknown << true;
    // With three answers skipped, the rows and the dependent data are already stored. The server's
    // copy is whole and only the release failed, so there is no warning about an incomplete
    // upload.
    QTest::newRow("a value for the release") << 3 << QStringLiteral("RETURN_VALUE:1") << unknown << false;
    // A lock reset with part of the set on the server keeps the check-out: the local rows are the whole copy.
    QTest::newRow("a reset after the rows")
        << 2 << QStringLiteral("TABLES_RESET") << QStringLiteral("TablesReset") << true;
}

void TestTableSet::unexpectedAnswerToADocument()
{
    QFETCH(int, skip);
    QFETCH(QString, answer);
    QFETCH(QString, key);
    QFETCH(bool, incomplete);
    QVERIFY(checkOut(f->form.get()));
    QVERIFY(f->server.setSwitch(QStringLiteral("keyword"), answer, 1, 0, skip));
    ModalLayer::pushBoxAnswer(IdNo);
    // An incomplete upload brings up a second dialog, which needs an answer of its own.
    if (incomplete)
        ModalLayer::pushBoxAnswer(IdOk);
    f->clearLog();
    QVERIFY(!CheckInTableSet(f->services(), f->form.get(), kPut, TFServerGo::ReleaseLocks));
    // The skipped requests and the one with the wrong answer, for example 1 + 1 = 2 when the rows
    // get it. Nothing may be sent after that.
    QCOMPARE(f->sentCommands().size(), skip + 1);
    QStringList shown{key};
    if (incomplete)
        shown << QStringLiteral("IncompleteUpload");
    QCOMPARE(ModalLayer::shownKeys(), shown);
    QCOMPARE(ini(QStringLiteral("Timeout"), f->form.get()), QStringLiteral("True"));
    QCOMPARE(ini(QStringLiteral("Incomplete"), f->form.get()),
             incomplete ? QStringLiteral("True") : QStringLiteral("<none>"));
    // Sent again as it should be, it goes through.
    QVERIFY(CheckInTableSet(f->services(), f->form.get(), kPut, TFServerGo::ReleaseLocks));
    QCOMPARE(ini(QStringLiteral("Timeout"), f->form.get()), QStringLiteral("False"));
    QCOMPARE(ini(QStringLiteral("Incomplete"), f->form.get()),
             incomplete ? QStringLiteral("False") : QStringLiteral("<none>"));
}

// The tests use widgets, so they need the application object that this macro creates before it
// runs them. The class is declared in a source file, so the moc output has to be included below
// it.
QTEST_MAIN(TestTableSet)
#include "tst_tableset.moc"
