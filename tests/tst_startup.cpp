/*
 * Plays the program's start-up inside the test process and checks the windows, ini files and
 * database it leaves. A test writes its ini files into the ProgramFixture folder, calls
 * createWindows(), queues the answers to expected dialogs and boxes, and then calls FormShow(),
 * whose result says whether the program goes on. Ini files that steer creation must exist before
 * createWindows(), and answers must be queued before the call that opens their window. Several
 * tests call FormShow() again on the same windows to stand for a restart, clearing the record of
 * shown windows in between.
 */
#include "ProgramFixture.h"
#include "SecretService.h"

#include "app/TFMain.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbLockHolder.h"
#include "platform/db/FbQuery.h"
#include "platform/os/IniFile.h"
#include "platform/os/Registry.h"
#include "platform/ui/DisplayFormat.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/LanguageSet.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"
#include "shell/TFDBSelect.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>

class TestStartUp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void creationSetsVersionsLanguageAndBrowserValue();
    void standardButtonsSpeakTheProgramsLanguage_data();
    void standardButtonsSpeakTheProgramsLanguage();
    void formatsFollowTheProgramsLanguage_data();
    void formatsFollowTheProgramsLanguage();
    void firstStartWithoutShopList();
    void missingStoredFolderAndCancelEndsTheProgram();
    void captionTakesTheLastLineWithTheFolder();
    void versionCheck_data();
    void versionCheck();
    void unreadableShopIniIsNoNewVersion_data();
    void unreadableShopIniIsNoNewVersion();
    void databaseThatCannotBeCreated_data();
    void databaseThatCannotBeCreated();
    void databaseThatCannotBeOpened();
    void databaseHeldByAHungProgram();
    void forcedWritesOnlyForExactlyTrue();
    void savedPasswordSkipsTheConnectionQuestion();
    void withoutSecretServiceThePasswordIsAskedAgain();

private:
    // Started once in initTestCase and shared by the tests, so saved passwords have a place to go
    // while this object lives.
    SecretService m_secrets;
    // KShop.ini and ShopList.ini naming one shop, so the start-up asks nothing about the shop.
    QString prepareShop(ProgramFixture &f, const QString &name = QStringLiteral("Demo"));
    static void answerConnectionDialog();
    // Plain joining, so shop must end with a slash, as the paths from shopFolder() do.
    static QString dbFile(const QString &shop) { return shop + QStringLiteral("DATABASE.FDB"); }
};

QString TestStartUp::prepareShop(ProgramFixture &f, const QString &name)
{
    const QString shop = f.shopFolder(name);
    f.writeFile(QStringLiteral("ShopList.ini"), (name + QLatin1Char('=') + shop + QStringLiteral("\r\n")).toUtf8());
    // The current shop is stored with the same spelling as in the list, so the folder exists and
    // is also found by name for the caption.
    f.writeFile(QStringLiteral("KShop.ini"), ("[DBShop]\r\nCurrentDBShop=" + shop + "\r\n").toUtf8());
    return shop;
}

// Closes the connection settings without a password. The start-up still succeeds after that, so
// tests that are about something else use it; one call answers one showing.
void TestStartUp::answerConnectionDialog()
{
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->reject();
        return int(QDialog::Rejected);
    });
}

void TestStartUp::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs without the
    // service.
    QVERIFY2(m_secrets.start(), qPrintable(m_secrets.error()));
}

void TestStartUp::creationSetsVersionsLanguageAndBrowserValue()
{
    ProgramFixture f;
    f.writeFile(QStringLiteral("KShop.ini"), "[Primary]\r\nLanguage=English\r\n");
    f.createWindows();
    TFMain *m = f.main();
    // Two dots mean three parts, and the full version must begin with exactly these.
    QVERIFY(m->VersionShort.count(QLatin1Char('.')) == 2);
    QCOMPARE(m->VersionFull.left(m->VersionShort.size()), m->VersionShort);
    QCOMPARE(m->MainCaption, QStringLiteral("Korvan Shop v") + m->VersionFull);
    QCOMPARE(m->windowTitle(), m->MainCaption);
    QCOMPARE(m->LanguageName, QStringLiteral("English"));
    QCOMPARE(LangText(m->LangMessages, QStringLiteral("charset")), QStringLiteral("UTF8"));
    QCOMPARE(m->PCMenu->currentIndex(), 0);
    QCOMPARE(m->PCMenu->tabText(0), QStringLiteral("Business"));
    // The fallback 0 differs from the expected value, so a missing registry entry fails the
    // comparison instead of passing unnoticed.
    QCOMPARE(Registry::readInteger(Registry::LocalMachine,
                                   QStringLiteral("\\SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\"
                                                  "FEATURE_BROWSER_EMULATION"),
                                   QStringLiteral("KShop.exe"), 0),
             11000);
    // No box at all also means that the language files were found; missing ones are reported in
    // boxes.
    QVERIFY(ModalLayer::shownBoxes().isEmpty());
}

void TestStartUp::standardButtonsSpeakTheProgramsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("Russian") << "Russian" << QStringLiteral("&Да") << QStringLiteral("Отмена");
    QTest::newRow("English") << "English"
                             << "&Yes"
                             << "Cancel";
    // A language Qt has no texts for keeps Qt's own.
    QTest::newRow("no texts") << "Klingon"
                              << "&Yes"
                              << "Cancel";
}

void TestStartUp::standardButtonsSpeakTheProgramsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, yes);
    QFETCH(QString, cancel);
    // Whatever the desktop's language.
    const QLocale desktop = QLocale();
    // German matches none of the expected texts, so a button that followed the desktop would be
    // noticed. The old default is put back after the inner block, when the fixture and its windows
    // are gone.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        ProgramFixture f;
        f.writeFile(QStringLiteral("KShop.ini"), ("[Primary]\r\nLanguage=" + language + "\r\n").toUtf8());
        if (language == QLatin1String("Klingon")) {
            for (int i = 0; i < 12; ++i)
                ModalLayer::pushBoxAnswer(ModalLayer::IdOk); // its language files are missing too
        }
        f.createWindows();
        // Built after createWindows(), when the language is known. The buttons get their texts on
        // construction, so the box need not be shown.
        QMessageBox box(QMessageBox::Question, QStringLiteral("T"), QStringLiteral("Q"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), yes);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), cancel);
    }
    QLocale::setDefault(desktop);
}

void TestStartUp::formatsFollowTheProgramsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("message");
    // Money is grouped, here with a no-break space, while a number in a message takes the decimal
    // sign of the language but no grouping: 1130,50 and not 1 130,50.
    QTest::newRow("Russian") << "Russian" << QStringLiteral("27.12.2026") << QStringLiteral("1\u00a0130,00")
                             << QStringLiteral("1130,50");
    QTest::newRow("English") << "English" << QStringLiteral("12/27/26") << QStringLiteral("1,130.00")
                             << QStringLiteral("1130.50");
}

// Dates, numbers and money in a window speak the program's language, whatever the desktop's, also in a
// window made before the language was read.
void TestStartUp::formatsFollowTheProgramsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, date);
    QFETCH(QString, money);
    QFETCH(QString, message);
    const QLocale desktop = QLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        ProgramFixture f;
        f.writeFile(QStringLiteral("KShop.ini"), ("[Primary]\r\nLanguage=" + language + "\r\n").toUtf8());
        // Made while German is still the default locale, to see whether an existing window is
        // brought over to the new one.
        QWidget early;
        f.createWindows();
        // The editor takes its locale from its parent, so a parent left at German would show the
        // date in the German form.
        auto *edit = new QDateEdit(QDate(2026, 12, 27), &early);
        QCOMPARE(edit->text(), date);
        QCOMPARE(early.locale(), QLocale());
        // The format "ddddd" yields the short date alone; the time 9:05 must not appear in the
        // result.
        QCOMPARE(DisplayFormat::formatDateTime(QStringLiteral("ddddd"), QDateTime(QDate(2026, 12, 27), QTime(9, 5))),
                 date);
        QCOMPARE(DisplayFormat::formatFloat(QStringLiteral(",0.00"), 1130.0), money);
        QCOMPARE(FormatMessage(QStringLiteral("%.2f"), {1130.5}), message);
    }
    QLocale::setDefault(desktop);
}

void TestStartUp::firstStartWithoutShopList()
{
    // Neither KShop.ini nor ShopList.ini is written, so the start-up has to ask for a shop.
    ProgramFixture f;
    f.createWindows();
    QString offered;
    // Dialog answers are used in the order queued: first the shop list, then the connection
    // settings. The cast relies on the shop list coming first.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        auto *list = static_cast<TFDBSelect *>(d);
        // value(0) returns an empty entry if there are no rows, so an empty list fails the later
        // comparison instead of stopping the run inside the dialog.
        offered = list->rows().value(0).folder;
        list->findChild<QPushButton *>(QStringLiteral("BOK"))->click();
        return d->result();
    });
    answerConnectionDialog();
    QVERIFY(f.main()->FormShow());

    const QString sample = ProgramPaths::sampleShopFolder();
    QCOMPARE(offered, QDir::cleanPath(sample));
    // The window keeps the folder with its closing slash, ready for appending file names, while
    // the ini file gets the path as the dialog gave it, without one.
    QCOMPARE(f.main()->ShopFolder, sample);
    QCOMPARE(IniFile(ProgramPaths::appIniFile()).readString(QStringLiteral("DBShop"), QStringLiteral("CurrentDBShop")),
             QDir::cleanPath(sample));
    const QString shopName = LangText(f.main()->shopListDialog()->LangMessages, QStringLiteral("TestShop"));
    // Without this check an absent text would make the file and caption comparisons below agree on
    // an empty name.
    QVERIFY(!shopName.isEmpty());
    QCOMPARE(f.readFile(QStringLiteral("ShopList.ini")),
             shopName + QLatin1Char('=') + QDir::cleanPath(sample) + "\r\n");
    QCOMPARE(f.main()->windowTitle(), QLatin1Char('[') + shopName + QStringLiteral("] - ") + f.main()->MainCaption);
    QCOMPARE(f.main()->ShopName, shopName);

    // A new database filled from the schema script, its version recorded, the log started afresh.
    QVERIFY(QFile::exists(dbFile(sample)));
    QVERIFY(DMMain->FIBDatabase->isConnected());
    QVERIFY(DMMain->FIBDatabase->hasTable(QStringLiteral("SUB_TREE")));
    QCOMPARE(f.main()->ReadShopIni(QStringLiteral("System"), QStringLiteral("DBVersion"), QString()),
             f.main()->VersionFull);
    QVERIFY(QFile::exists(sample + QStringLiteral("LocalDB.log")));
    // The empty password brought up the connection settings.
    QCOMPARE(ModalLayer::shownDialogs(), (QStringList{QStringLiteral("FDBSelect"), QStringLiteral("FConnectParam")}));
}

void TestStartUp::missingStoredFolderAndCancelEndsTheProgram()
{
    ProgramFixture f;
    // The path is only composed, never created, so the stored shop counts as missing and the list
    // is shown.
    const QString gone = f.folder() + QStringLiteral("gone");
    f.writeFile(QStringLiteral("ShopList.ini"), ("Old=" + gone + "\r\n").toUtf8());
    f.writeFile(QStringLiteral("KShop.ini"), ("[DBShop]\r\nCurrentDBShop=" + gone + "\r\n").toUtf8());
    f.createWindows();
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
        return d->result();
    });
    QVERIFY(!f.main()->FormShow());
    // Cancel gave back the folder it was given, which is stored again.
    QCOMPARE(IniFile(ProgramPaths::appIniFile()).readString(QStringLiteral("DBShop"), QStringLiteral("CurrentDBShop")),
             gone);
    QVERIFY(!DMMain->FIBDatabase->isConnected());
    // The connection settings do not appear: the start-up stops at the shop choice, before it gets
    // to a database.
    QCOMPARE(ModalLayer::shownDialogs(), QStringList{QStringLiteral("FDBSelect")});
}

void TestStartUp::captionTakesTheLastLineWithTheFolder()
{
    ProgramFixture f;
    const QString shop = f.shopFolder(QStringLiteral("Both"));
    const QString bare = QDir::cleanPath(shop);
    // Two lines name the same folder, one with and one without the closing slash. Both match the
    // current shop, and the later one gives the name.
    f.writeFile(QStringLiteral("ShopList.ini"), ("Other=/x\r\nFirst=" + shop + "\r\nSecond=" + bare + "\r\n").toUtf8());
    f.writeFile(QStringLiteral("KShop.ini"), ("[DBShop]\r\nCurrentDBShop=" + bare + "\r\n").toUtf8());
    f.createWindows();
    answerConnectionDialog();
    QVERIFY(f.main()->FormShow());
    QCOMPARE(f.main()->ShopFolder, shop);
    QCOMPARE(f.main()->ShopName, QStringLiteral("Second"));
    QCOMPARE(f.main()->windowTitle(), QStringLiteral("[Second] - ") + f.main()->MainCaption);
    // The list file is not rewritten by the start-up.
    QVERIFY(f.readFile(QStringLiteral("ShopList.ini")).contains(QStringLiteral("Second=") + bare + "\r\n"));
}

void TestStartUp::versionCheck_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("old version, keep it") << "1.0.0.0" << int(ModalLayer::IdNo) << false;
    // The answer belongs to the second box, the question about rebuilding; the first box gets a
    // plain OK.
    QTest::newRow("old version, rebuild") << "1.0.0.0" << int(ModalLayer::IdYes) << true;
    QTest::newRow("no version stored") << "" << int(ModalLayer::IdNo) << false;
}

void TestStartUp::versionCheck()
{
    QFETCH(QString, stored);
    QFETCH(int, answer);
    QFETCH(bool, rebuilt);
    ProgramFixture f;
    const QString shop = prepareShop(f);
    f.createWindows();
    answerConnectionDialog();
    // The first start creates a real database and records the current version. The second one
    // below then meets a database that already exists.
    QVERIFY(f.main()->FormShow());
    // Mark the database, then pretend an earlier version built it.
    DMMain->QAutoCommit->setSql(QStringLiteral("CREATE TABLE OLD_MARK (X INTEGER)"));
    QVERIFY(DMMain->QAutoCommit->exec());
    // Closed as at the end of a run, so that the next FormShow() has to open the database again.
    DMMain->FIBDatabase->disconnect();
    IniFile shopIni(shop + QStringLiteral("Shop.ini"));
    // An empty value stands for a missing key, so the key is removed instead of being written
    // empty.
    if (stored.isEmpty())
        shopIni.deleteKey(QStringLiteral("System"), QStringLiteral("DBVersion"));
    else
        shopIni.writeString(QStringLiteral("System"), QStringLiteral("DBVersion"), stored);

    ModalLayer::clearShown();
    // Box answers are taken in order: OK for GetNewVersion, then the row's answer for RecreateDB.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    ModalLayer::pushBoxAnswer(answer);
    answerConnectionDialog();
    QVERIFY(f.main()->FormShow());
    QCOMPARE(ModalLayer::shownKeys().mid(0, 2),
             (QStringList{QStringLiteral("GetNewVersion"), QStringLiteral("RecreateDB")}));
    QCOMPARE(ModalLayer::shownBoxes()[0].style, 64);
    QCOMPARE(ModalLayer::shownBoxes()[1].style, int(ModalLayer::MbDestructiveWarning)); // a stray Enter keeps it
    QVERIFY(DMMain->FIBDatabase->isConnected());
    QCOMPARE(DMMain->FIBDatabase->hasTable(QStringLiteral("OLD_MARK")), !rebuilt);
    // Holds in both cases: a kept database still has the table, and a rebuilt one got it from the
    // script.
    QVERIFY(DMMain->FIBDatabase->hasTable(QStringLiteral("SUB_TREE")));
    QCOMPARE(shopIni.readString(QStringLiteral("System"), QStringLiteral("DBVersion")),
             rebuilt ? f.main()->VersionFull : stored);
}

void TestStartUp::unreadableShopIniIsNoNewVersion_data()
{
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("a folder in its place") << false;
    QTest::newRow("far too large") << true;
}

// Shop.ini holds the recorded version. If a failed read were taken for "no version", the user
// would be asked to rebuild a good database, so the test checks that a different message comes and
// the data stays.
void TestStartUp::unreadableShopIniIsNoNewVersion()
{
    QFETCH(bool, tooLarge);
    ProgramFixture f;
    const QString shop = prepareShop(f);
    f.createWindows();
    answerConnectionDialog();
    QVERIFY(f.main()->FormShow());
    DMMain->QAutoCommit->setSql(QStringLiteral("CREATE TABLE OLD_MARK (X INTEGER)"));
    QVERIFY(DMMain->QAutoCommit->exec());
    DMMain->FIBDatabase->disconnect();
    const QString ini = shop + QStringLiteral("Shop.ini");
    if (tooLarge) {
        QFile big(ini);
        // Append keeps the present contents, which WriteOnly alone would cut off. Growing the file
        // then leaves the real entries at its start and changes just the size, to 209715200 bytes.
        QVERIFY(big.open(QIODevice::WriteOnly | QIODevice::Append));
        QVERIFY(big.resize(200LL * 1024 * 1024));
    } else {
        // The file has to go first, because a folder cannot be made under a name that a file
        // holds.
        QVERIFY(QFile::remove(ini));
        QVERIFY(QDir().mkpath(ini));
    }

    ModalLayer::clearShown();
    // One OK is enough: the rebuild question must not come, and the exact comparison of the keys
    // below confirms it.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    answerConnectionDialog();
    QVERIFY(f.main()->FormShow());
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("ShopIniUnreadable")});
    QCOMPARE(ModalLayer::shownBoxes()[0].style, 48);
    QVERIFY(ModalLayer::shownBoxes()[0].text.contains(ini));
    QVERIFY(DMMain->FIBDatabase->isConnected());
    QVERIFY(DMMain->FIBDatabase->hasTable(QStringLiteral("OLD_MARK")));
    // The unreadable item itself is also left in place, neither replaced by a fresh file nor
    // shortened.
    QCOMPARE(QFileInfo(ini).isDir(), !tooLarge);
    if (tooLarge)
        QCOMPARE(QFileInfo(ini).size(), 200LL * 1024 * 1024);
}

void TestStartUp::databaseThatCannotBeCreated_data()
{
    QTest::addColumn<QByteArray>("kshopExtra");
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("page size not a number") << QByteArray("DBPageSize=big\r\n") << QByteArray();
    QTest::newRow("character set that is no name") << QByteArray("DBCharSet=UTF8 x\r\n") << QByteArray();
    // The first statement is valid and the second names an unknown type, so the failure comes
    // after the database file exists and has been partly filled.
    QTest::newRow("broken schema script")
        << QByteArray() << QByteArray("CREATE TABLE A (X INTEGER);\nCREATE TABLE B (X NOSUCH);\n");
}

void TestStartUp::databaseThatCannotBeCreated()
{
    QFETCH(QByteArray, kshopExtra);
    QFETCH(QByteArray, script);
    ProgramFixture f;
    const QString shop = f.shopFolder();
    f.writeFile(QStringLiteral("ShopList.ini"), ("Demo=" + shop + "\r\n").toUtf8());
    // The extra line follows CurrentDBShop directly and so falls into the [DBShop] section.
    f.writeFile(QStringLiteral("KShop.ini"), "[DBShop]\r\nCurrentDBShop=" + shop.toUtf8() + "\r\n" + kshopExtra);
    // Rows without a script leave Install.sql alone; their failure comes from the database
    // settings.
    if (!script.isEmpty()) {
        f.writeFile(QStringLiteral("Install.sql"), script);
        // The failed statement shows in the error report first.
        ModalLayer::pushDialogAnswer([](QDialog *d) {
            d->findChild<QPushButton *>(QStringLiteral("BIgnore"))->click();
            return d->result();
        });
    }
    f.createWindows();
    // No answer for the connection settings is queued, since the start-up ends before it would ask
    // for them.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(!f.main()->FormShow());
    QCOMPARE(ModalLayer::shownKeys().last(), QStringLiteral("CannotCreateDB"));
    QCOMPARE(ModalLayer::shownBoxes().last().style, 16);
    QVERIFY(ModalLayer::shownBoxes().last().text.contains(dbFile(shop)));
    // A failed creation takes its file away again. A leftover, half-filled database would
    // otherwise be met as an existing one by the next start.
    QVERIFY(!QFile::exists(dbFile(shop)));
    QVERIFY(!DMMain->FIBDatabase->isConnected());
}

void TestStartUp::databaseThatCannotBeOpened()
{
    ProgramFixture f;
    const QString shop = prepareShop(f);
    // Demo is the default name in prepareShop(), so this text lands exactly where the shop's
    // database is expected.
    f.writeFile(QStringLiteral("Demo/DATABASE.FDB"), "this is no database");
    f.createWindows();
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk); // GetNewVersion: nothing recorded yet
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo); // keep it
    // Answers the third box, CannotConnectDB, which comes after the two version boxes because the
    // file exists but cannot be opened.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(!f.main()->FormShow());
    QCOMPARE(ModalLayer::shownKeys().last(), QStringLiteral("CannotConnectDB"));
    QVERIFY(ModalLayer::shownBoxes().last().text.contains(dbFile(shop)));
}

// A stopped program holding the database engine's start-up lock: the start gives up in time and says who blocks.
void TestStartUp::databaseHeldByAHungProgram()
{
    // True for an unset variable as well as an empty one. The test blocks a lock that other
    // programs using the same folder would wait for, so it runs just with a folder of its own.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        QSKIP("needs a lock folder of its own, which ctest gives it (FIREBIRD_LOCK)");
    ProgramFixture f;
    const QString shop = prepareShop(f);
    f.createWindows();
    answerConnectionDialog();
    // A normal start first, so that the database exists and its version is recorded. The second
    // start then has no version question and gets straight to connecting.
    QVERIFY(f.main()->FormShow());
    DMMain->FIBDatabase->disconnect();
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fblockholder"),
                 {QStringLiteral("init"), FbLockHolder::lockFolder() + QStringLiteral("/fb_init")});
    // Output from the helper is the sign to go on. Without this wait the second start could
    // connect before the helper holds the lock.
    QVERIFY(holder.waitForReadyRead(10000));
    DMMain->FIBDatabase->setConnectTimeout(1500);
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!f.main()->FormShow());
    // The limit is 1500 ms for the connection; the wider bound of 6000 ms leaves room for a slow
    // machine and still catches a start that hangs.
    QVERIFY(timer.elapsed() < 6000);
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("CannotConnectDB")});
    const QString text = ModalLayer::shownBoxes().last().text;
    // The message has to name the database as well as the blocking process by number and program
    // name, so the user knows what to end.
    QVERIFY2(text.contains(dbFile(shop)) &&
                 text.contains(QStringLiteral("process %1 (fblockholder)").arg(holder.processId())),
             qPrintable(text));
    // Ending the holder frees the lock, which lets the connection attempt that was given up come
    // to its end.
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    // Polls for up to 10 seconds until no abandoned attempt is left, so none of them reaches into
    // the tests that follow.
    QTRY_COMPARE_WITH_TIMEOUT(FbDatabase::abandonedConnects(), 0, 10000);
}

void TestStartUp::forcedWritesOnlyForExactlyTrue()
{
    for (const char *value : {"True", "true"}) {
        // A fixture per value gives each pass its own folder, windows and new database, so the
        // first setting cannot carry over.
        ProgramFixture f;
        const QString shop = prepareShop(f);
        IniFile(f.folder() + QStringLiteral("KShop.ini"))
            .writeString(QStringLiteral("DBShop"), QStringLiteral("ForceWrite"), QString::fromLatin1(value));
        f.createWindows();
        answerConnectionDialog();
        QVERIFY(f.main()->FormShow());
        // The comparison is case-sensitive: "True" expects forced writes, "true" expects none.
        QCOMPARE(DMMain->FIBDatabase->forceWrite(), qstrcmp(value, "True") == 0);
    }
}

void TestStartUp::savedPasswordSkipsTheConnectionQuestion()
{
    ProgramFixture f;
    prepareShop(f);
    f.createWindows();
    // Acts as the user does: type the password, tick saving, press the save button. Saving is part
    // of the button's work, so setting the fields alone would not be enough.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EPassword"))->setText(QStringLiteral("secret"));
        d->findChild<QCheckBox *>(QStringLiteral("CBPassSave"))->setChecked(true);
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    QVERIFY(f.main()->FormShow());
    // The password must not stand in the shop's ini file as readable text; that file lies next to
    // the database and may be copied with it.
    QVERIFY(!f.readFile(QStringLiteral("Demo/Shop.ini")).contains(QStringLiteral("secret")));

    // The next first show (a restart or a shop switch) finds the saved password and asks nothing.
    ModalLayer::clearShown();
    // No dialog answer is queued here, so the password has to come from where the first start
    // saved it.
    QVERIFY(f.main()->FormShow());
    QCOMPARE(FConnectParam->params().connection.password, QStringLiteral("secret"));
    QVERIFY(ModalLayer::shownDialogs().isEmpty());

    // With saving switched off the password is not read back, so the start-up asks again.
    IniFile(f.main()->ShopFolder + QStringLiteral("Shop.ini"))
        .writeString(QStringLiteral("Connect"), QStringLiteral("PassSave"), QStringLiteral("False"));
    answerConnectionDialog();
    QVERIFY(f.main()->FormShow());
    QCOMPARE(ModalLayer::shownDialogs(), QStringList{QStringLiteral("FConnectParam")});
    QVERIFY(FConnectParam->params().connection.password.isEmpty());
}

void TestStartUp::withoutSecretServiceThePasswordIsAskedAgain()
{
    // Declared before the fixture and therefore destroyed after it, so the service stays away for
    // the whole life of the windows.
    const SecretService::Absent absent;
    ProgramFixture f;
    prepareShop(f);
    // The file asks for saving, so a cleared box in the dialog must be due to the absent service
    // and not to the setting.
    f.writeFile(QStringLiteral("Demo/Shop.ini"), "[Connect]\r\nPassSave=True\r\n");
    f.createWindows();
    QString tip;
    // Both start as true, the opposite of what is expected, so the checks below fail if the
    // handler never ran.
    bool enabled = true, checked = true;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        auto *box = d->findChild<QCheckBox *>(QStringLiteral("CBPassSave"));
        enabled = box->isEnabled();
        checked = box->isChecked();
        tip = box->toolTip();
        d->findChild<QLineEdit *>(QStringLiteral("EPassword"))->setText(QStringLiteral("secret"));
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    QVERIFY(f.main()->FormShow());
    QVERIFY(!enabled);
    QVERIFY(!checked);
    QCOMPARE(tip, LangText(FConnectParam->LangMessages, QStringLiteral("NoSecretService")));
    // Rules out that the hint and the language text match just because both are missing.
    QVERIFY(!tip.isEmpty());
    // The typed password serves this run; nothing keeps it, and the wish stays in Shop.ini.
    QCOMPARE(FConnectParam->params().connection.password, QStringLiteral("secret"));
    QVERIFY(f.readFile(QStringLiteral("Demo/Shop.ini")).contains(QStringLiteral("PassSave=True")));

    ModalLayer::clearShown();
    // A second start in the same process still has to ask: the password typed before is not
    // carried over, and with this dialog cancelled it ends up empty.
    answerConnectionDialog();
    QVERIFY(f.main()->FormShow());
    QCOMPARE(ModalLayer::shownDialogs(), QStringList{QStringLiteral("FConnectParam")});
    QVERIFY(FConnectParam->params().connection.password.isEmpty());
}

// Written out in place of QTEST_MAIN, which would create a plain QApplication.
int main(int argc, char *argv[])
{
    // The program's own application object, which keeps Qt's texts in the program's language.
    KShopApplication app(argc, argv);
    // QTEST_MAIN sets the same attribute. Fonts are then measured at 96 dpi whatever the screen,
    // so window sizes do not vary with the machine.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Created after the application and destroyed before it, together with the secret service it
    // holds.
    TestStartUp t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_startup.moc"
