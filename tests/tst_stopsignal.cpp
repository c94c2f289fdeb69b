// SIGTERM and SIGINT while the local database is open, and the display going away. The test library's
// crash handler would take these signals itself, so this file runs without it. Most cases run the program
// as a child process of this test ("--program"), so a signal arrives as it does from outside and a program
// that does not end is seen (and killed) instead of hanging the test.

#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/StartUp.h"
#include "app/TFMain.h"
#include "exchange/TFServerGo.h"
#include "exchange/windows/TFConnectParam.h"
#include "exchange/windows/TFDataExchange.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"
#include "platform/os/Registry.h"
#include "platform/os/StopRequest.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"
#include "shell/TFToolWindow.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kUnsentId = 4711;
// The import's source: long enough that a run still goes when the signal comes.
constexpr int kImportLines = 600000;
constexpr int kReadyAtLine = 150000;

// A tool window with a row written on the shared update transaction and not yet committed, which asks
// before it closes (as a window with unsent rows does).
class UnsentRowsWindow : public TFToolWindow
{
public:
    UnsentRowsWindow()
    {
        setObjectName(QStringLiteral("FUnsent"));
        setWindowTitle(QStringLiteral("Unsent rows"));
        setIconName(QStringLiteral("ATopic"));
        DMMain->FIBTransactionUpDate->ensureStarted();
        DMMain->QUpdate->setSql(QStringLiteral("INSERT INTO SUB_TREE (ID) VALUES (%1)").arg(kUnsentId));
        DMMain->QUpdate->exec();
    }
    bool mayClose = false;

protected:
    bool FormCloseQuery() override
    {
        return mayClose || ModalLayer::messageBox(this, QStringLiteral("Unsent rows will be lost. Close?"),
                                                  windowTitle(), ModalLayer::MbYesNo | ModalLayer::MbIconWarning,
                                                  QStringLiteral("UpdateLose")) == ModalLayer::IdYes;
    }
};

// A dialog that will not close: the program's end must not wait for it for ever.
class StuckDialog : public QDialog
{
public:
    StuckDialog() { setObjectName(QStringLiteral("FStuck")); }
    void reject() override {}
};

// The child's side: brings the program into the state the test names and says "ready" on its output.
class StateProbe : public QObject
{
public:
    StateProbe(const QString &state, const QString &url) : m_state(state), m_url(url)
    {
        if (m_state == QLatin1String("startup"))
            ready();
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
        m_tick.start(50);
    }

private:
    void ready()
    {
        if (m_ready)
            return;
        m_ready = true;
        std::printf("ready\n");
        std::fflush(stdout);
    }

    void tick()
    {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (m_state == QLatin1String("dialog") && modal->objectName() == QLatin1String("FConnectParam"))
                ready();
            else if (m_state == QLatin1String("question") && qobject_cast<QMessageBox *>(modal))
                ready();
            else if (modal->objectName() == QLatin1String("FConnectParam") && !m_ready)
                static_cast<QDialog *>(modal)->reject(); // as the user would, to reach the main window
            else if (m_ready && !m_asked && qobject_cast<QMessageBox *>(modal)) {
                m_asked = true;
                std::printf("asked\n");
                std::fflush(stdout);
            }
            return;
        }
        if (!FMain || !FMain->isVisible() || !DMMain || !DMMain->FIBDatabase->isConnected())
            return;
        if (m_state == QLatin1String("idle")) {
            ready();
        } else if (m_state == QLatin1String("unsent") && !m_window) {
            m_window = new UnsentRowsWindow;
            m_window->show();
            ready();
        } else if (m_state == QLatin1String("stuck") && !m_window) {
            m_window = new UnsentRowsWindow;
            m_window->show();
            QTimer::singleShot(0, m_window, [this] {
                StuckDialog stuck;
                QTimer::singleShot(100, this, [this] { ready(); });
                ModalLayer::execDialog(&stuck);
            });
        } else if (m_state == QLatin1String("transfer") && !m_window) {
            m_window = new UnsentRowsWindow;
            m_window->show();
            FConnectParam->params().connection.url = m_url;
            FConnectParam->params().connection.login = ShopServer::demoLogin();
            FConnectParam->params().connection.password = ShopServer::demoPassword();
            QTimer::singleShot(0, m_window, [w = m_window] {
                if (!FServerGo->BeginTransfer(w))
                    return;
                FServerGo->SelectScript(QStringLiteral("sc_table.php"));
                FServerGo->RunCommand(QStringLiteral("TEST_ECHO"), TFServerGo::RepeatOnNoAnswer);
                FServerGo->EndTransfer(w);
            });
        } else if (m_state == QLatin1String("transfer") && FServerGo->isVisible()) {
            ready();
        } else if (m_state == QLatin1String("import") && !m_window) {
            auto *window = new UnsentRowsWindow;
            window->mayClose = true;
            window->show();
            m_window = window;
            // An earlier result, which a run that does not end keeps.
            DMMain->QAutoCommit->setSql(
                QStringLiteral("INSERT INTO DATA_IMP_FINAL (ID, WAS_UPDATE, NAME) VALUES (1, 0, 'old')"));
            DMMain->QAutoCommit->exec();
            FConnectParam->params().connection.url = m_url;
            FConnectParam->params().connection.login = ShopServer::demoLogin();
            FConnectParam->params().connection.password = ShopServer::demoPassword();
            FMain->action(QStringLiteral("ADataExchange"))->trigger();
        } else if (m_state == QLatin1String("import") && !m_importStarted && FDataExchange &&
                   FDataExchange->findChild<DBComboBox *>(QStringLiteral("DBCBImpProvider"))->count() == 4) {
            m_importStarted = true;
            QTimer::singleShot(0, FDataExchange, [this] { startImport(); });
        } else if (m_state == QLatin1String("import") && FDataExchange &&
                   FDataExchange->findChild<QProgressBar *>(QStringLiteral("PBProgress"))->value() >= kReadyAtLine) {
            ready();
        } else if (m_state == QLatin1String("statement") && !m_window) {
            auto *window = new UnsentRowsWindow;
            window->mayClose = true;
            window->show();
            m_window = window;
            // The main thread inside one statement that runs on: it never looks up.
            QTimer::singleShot(0, m_window, [this] {
                ready();
                FbQuery q(DMMain->FIBDatabase);
                q.setSql(QStringLiteral("SELECT COUNT(*) FROM RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D"));
                q.exec();
                std::printf("statement ended\n");
                std::fflush(stdout);
            });
        }
    }

    // The import window's run over the program folder's source file, as the user starts it.
    void startImport()
    {
        FDataExchange->findChild<QLineEdit *>(QStringLiteral("DBEImpFile"))
            ->setText(ProgramPaths::programFolder() + QStringLiteral("goods.txt"));
        FDataExchange->findChild<QPushButton *>(QStringLiteral("BImpReload"))->click();
        FbDataSet *rules = FDataExchange->FDSImpFields;
        const QStringList fields{QStringLiteral("CODE_SHOP"), QStringLiteral("NAME"), QStringLiteral("PRICE")};
        for (int id = 1; id <= 3; ++id) {
            rules->locate(QStringLiteral("ID"), {id});
            rules->setValue(QStringLiteral("FIELD_NAME"), fields.at(id - 1));
            rules->post();
        }
        FDataExchange->findChild<QSpinBox *>(QStringLiteral("DBNEImpFromLine"))->setValue(2);
        FDataExchange->findChild<DBComboBox *>(QStringLiteral("DBCBImpCodeType"))
            ->setValue(QStringLiteral("CODE_SHOP"));
        FDataExchange->findChild<QPushButton *>(QStringLiteral("BImpStart"))->click();
        std::printf("import ended\n");
        std::fflush(stdout);
    }

    QString m_state;
    QString m_url;
    QTimer m_tick;
    bool m_ready = false;
    bool m_asked = false;
    bool m_importStarted = false;
    TFToolWindow *m_window = nullptr;
};

int runProgram(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Korvan Shop 6"));
    KShopApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(2);
    ProgramPaths::setProgramFolder(folder);
    ProgramPaths::setSettingsFolder(folder);
    Registry::setFileName(folder + QStringLiteral("registry.ini"));
    StateProbe probe(args.value(3), args.value(4));
    return RunProgram(app, args.value(3) == QLatin1String("startup") ? 3 : 0);
}

// The shop's database after the program ended: it opens (nobody holds it); and whether the row of the
// window with unsent rows was committed.
bool openAfterTheEnd(const QString &file, bool *unsentRowKept, QString *error, QString *importResult = nullptr)
{
    FbDatabase db;
    db.setFileName(file);
    db.setUser(QStringLiteral("KSHOP"));
    db.setPassword(QStringLiteral("QUILT"));
    db.setErrorHandler([](const FbErrorEvent &) {}); // a database without the table has no such row
    FbTransaction read(&db, FbTransaction::ReadCommitted);
    db.setDefaultTransaction(&read);
    if (!db.connect()) {
        *error = db.lastError().message;
        return false;
    }
    {
        FbQuery q(&db);
        q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM SUB_TREE WHERE ID = %1").arg(kUnsentId));
        *unsentRowKept = q.exec() && q.asInt(QStringLiteral("N")) == 1;
    }
    if (importResult) {
        FbQuery q(&db);
        q.setSql(QStringLiteral("SELECT COUNT(*) AS N, MIN(NAME) AS NAME FROM DATA_IMP_FINAL"));
        *importResult = q.exec() ? QString::number(q.asInt(QStringLiteral("N"))) + QLatin1Char('|') +
                                       q.asString(QStringLiteral("NAME"))
                                 : QStringLiteral("not read");
    }
    db.disconnect();
    return true;
}

} // namespace

class TestStopSignal : public QObject
{
    Q_OBJECT
private slots:
    void signalReachesTheHandlerAndKeepsTheDatabase();
    void signalEndsTheProgramWithoutAskingWhenNoDisplay();
    void programEndsOnSignal_data();
    void programEndsOnSignal();
    void lostDisplayEndsTheProgram_data();
    void lostDisplayEndsTheProgram();

private:
    // The shop "Demo" of a program folder, with its settings files; returns its folder.
    static QString prepareShop(ProgramFixture &f);
    static void startChild(ProgramProcess &p, ProgramFixture &f, const QString &state, const QString &url = {});
};

QString TestStopSignal::prepareShop(ProgramFixture &f)
{
    const QString shop = f.shopFolder(QStringLiteral("Demo"));
    f.writeFile(QStringLiteral("ShopList.ini"), ("Demo=" + shop + "\r\n").toUtf8());
    f.writeFile(QStringLiteral("KShop.ini"), ("[DBShop]\r\nCurrentDBShop=" + shop + "\r\n").toUtf8());
    return shop;
}

void TestStopSignal::startChild(ProgramProcess &p, ProgramFixture &f, const QString &state, const QString &url)
{
    QVERIFY(p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--program"), f.folder(), state, url}));
    QVERIFY2(p.waitForLine(QStringLiteral("ready"), 60000), qPrintable(QStringLiteral("not ready: ") + p.output()));
}

void TestStopSignal::signalReachesTheHandlerAndKeepsTheDatabase()
{
    int calls = 0;
    bool onMainThread = true;
    FbDatabase::setStopSignalHandler([&] {
        ++calls;
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    // The database opens after the handler was set, as in the program.
    TempDatabase t;
    QVERIFY(t.ok());
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE T (N INTEGER);INSERT INTO T VALUES (7);")));
    QVERIFY(t.update().commit());
    QVERIFY(std::raise(SIGTERM) == 0);
    QTRY_COMPARE(calls, 1);
    // From outside, while the main thread waits for events.
    QTimer::singleShot(100, [] { ::kill(::getpid(), SIGINT); });
    QTRY_COMPARE(calls, 2);
    QVERIFY(onMainThread);
    FbDatabase::setStopSignalHandler({});
    // The long runs of this process saw the request; they go on for the cases after this one.
    QVERIFY(StopRequest::requested());
    StopRequest::clear();

    FbQuery q(&t.db());
    q.setSql(QStringLiteral("SELECT N FROM T"));
    QVERIFY(q.exec());
    QCOMPARE(q.asInt(QStringLiteral("N")), 7);
}

void TestStopSignal::signalEndsTheProgramWithoutAskingWhenNoDisplay()
{
    ProgramFixture f;
    f.prepareShop();
    // The first show opens the shop's database.
    f.main()->show();
    QTRY_VERIFY(DMMain->FIBDatabase->isConnected());
    QSignalSpy ended(f.main(), &TFMain::programEnds);
    UnsentRowsWindow w;
    w.show();

    // The close button asks, and a window that stays keeps the program.
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    QVERIFY(!f.main()->close());
    QVERIFY(w.isVisible());
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("UpdateLose")});

    // A signal, with no display to ask on, closes every window without a question and keeps its rows.
    QVERIFY(std::raise(SIGTERM) == 0);
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(!f.main()->isVisible());
    QVERIFY(!w.isVisible());
    QCOMPARE(ModalLayer::shownKeys().size(), 1);
    QVERIFY(!DMMain->FIBTransactionUpDate->isActive());
    FbQuery q(DMMain->FIBDatabase);
    q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM SUB_TREE WHERE ID = %1").arg(kUnsentId));
    QVERIFY(q.exec());
    QCOMPARE(q.asInt(QStringLiteral("N")), 1);
    StopRequest::clear();
}

void TestStopSignal::programEndsOnSignal_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("display");
    for (const bool display : {false, true}) {
        const char *where = display ? "display" : "no display";
        QTest::addRow("start-up, SIGTERM, %s", where) << "startup" << SIGTERM << display;
        QTest::addRow("connection dialog, SIGTERM, %s", where) << "dialog" << SIGTERM << display;
        QTest::addRow("connection dialog, SIGINT, %s", where) << "dialog" << SIGINT << display;
        QTest::addRow("version question, SIGTERM, %s", where) << "question" << SIGTERM << display;
        QTest::addRow("idle, SIGTERM, %s", where) << "idle" << SIGTERM << display;
        QTest::addRow("idle, SIGINT, %s", where) << "idle" << SIGINT << display;
        QTest::addRow("unsent rows, SIGTERM, %s", where) << "unsent" << SIGTERM << display;
        QTest::addRow("transfer waiting, SIGTERM, %s", where) << "transfer" << SIGTERM << display;
        QTest::addRow("goods import running, SIGTERM, %s", where) << "import" << SIGTERM << display;
    }
    // The main thread never comes back to take the signal: it is ended from outside.
    QTest::addRow("inside one long statement, SIGTERM") << "statement" << SIGTERM << false;
    // What does not let go is left behind after a few seconds; the rows of the windows are kept.
    QTest::addRow("a dialog that will not close, SIGTERM") << "stuck" << SIGTERM << false;
}

void TestStopSignal::programEndsOnSignal()
{
    QFETCH(QString, state);
    QFETCH(int, signal);
    QFETCH(bool, display);
    std::unique_ptr<VirtualDisplay> screen;
    if (display) {
        screen = std::make_unique<VirtualDisplay>(false);
        if (!screen->ok())
            QSKIP(qPrintable(QStringLiteral("no virtual display: ") + screen->whyNot()));
    }
    ProgramFixture f;
    const QString shop = prepareShop(f);
    ShopServer server;
    if (state == QLatin1String("transfer")) {
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY(server.setSwitch(QStringLiteral("delay"), QString(), -1, 30000));
    }
    if (state == QLatin1String("import")) {
        QVERIFY2(server.start(), qPrintable(server.error()));
        QByteArray source = "Code\tName\tPrice\r\n";
        source.reserve(kImportLines * 32);
        for (int i = 1; i < kImportLines; ++i)
            source += "G-" + QByteArray::number(i) + "\tGoods number " + QByteArray::number(i) + "\t" +
                      QByteArray::number(i % 997) + ",50\r\n";
        f.writeFile(QStringLiteral("goods.txt"), source);
    }
    if (state == QLatin1String("question")) {
        // A database of another version: the start-up tells so first.
        FbDatabase db;
        db.setFileName(shop + QStringLiteral("DATABASE.FDB"));
        db.setUser(QStringLiteral("KSHOP"));
        db.setPassword(QStringLiteral("QUILT"));
        QVERIFY(db.createDatabase(4096, QStringLiteral("UTF8")));
        f.writeFile(QStringLiteral("Demo/Shop.ini"), "[System]\r\nDBVersion=0.0.0.1\r\n");
    }
    ProgramProcess p;
    p.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), display ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    if (display)
        p.setEnvironment(QStringLiteral("DISPLAY"), screen->name());
    // The import's slice on a loaded machine may take longer than the five seconds of the hard end, which
    // would end the program before the run gives way; the bound itself is tried with the statement.
    if (state == QLatin1String("import"))
        p.setEnvironment(QStringLiteral("KSHOP_HARD_END_MS"), QStringLiteral("30000"));
    startChild(p, f, state, server.isRunning() ? server.baseUrl() : QString());
    if (QTest::currentTestFailed())
        return;
    if (state == QLatin1String("startup"))
        QTest::qWait(800); // inside the splash's minimum time

    QElapsedTimer timer;
    timer.start();
    p.sendSignal(signal);
    if (display && state == QLatin1String("unsent")) {
        // Someone may be there to answer: the window asks once; a second signal ends without more.
        QVERIFY2(p.waitForLine(QStringLiteral("asked"), 10000), qPrintable(p.output()));
        timer.start();
        p.sendSignal(signal);
    }
    QVERIFY2(p.waitForEnd(10000), qPrintable(QStringLiteral("still running: ") + p.output()));
    const qint64 took = timer.elapsed();
    qInfo("ended %lld ms after the signal", took);
    QCOMPARE(p.exitCode(), 0);
    if (state == QLatin1String("startup"))
        return;
    bool kept = false;
    QString error;
    QString importResult;
    QVERIFY2(openAfterTheEnd(shop + QStringLiteral("DATABASE.FDB"), &kept, &error, &importResult), qPrintable(error));
    if (state == QLatin1String("unsent") || state == QLatin1String("transfer") || state == QLatin1String("stuck"))
        QVERIFY(kept);
    if (state == QLatin1String("import")) {
        // The run gave way at its next line (a run to its end takes far longer) and the program ended as a close
        // does, not by its hard end: the windows' rows kept, the earlier result as it was.
        QVERIFY2(p.output().contains(QStringLiteral("import ended")), qPrintable(p.output()));
        QVERIFY(kept);
        QCOMPARE(importResult, QStringLiteral("1|old"));
    }
    if (state == QLatin1String("statement")) {
        QVERIFY(!p.output().contains(QStringLiteral("statement ended")));
        QVERIFY2(took >= 4500, qPrintable(QString::number(took)));
    }
}

void TestStopSignal::lostDisplayEndsTheProgram_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("idle") << "idle";
    QTest::newRow("connection dialog") << "dialog";
    QTest::newRow("unsent rows") << "unsent";
}

void TestStopSignal::lostDisplayEndsTheProgram()
{
    QFETCH(QString, state);
    VirtualDisplay display(false);
    if (!display.ok())
        QSKIP(qPrintable(QStringLiteral("no virtual display: ") + display.whyNot()));
    ProgramFixture f;
    const QString shop = prepareShop(f);
    ProgramProcess p;
    p.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setEnvironment(QStringLiteral("DISPLAY"), display.name());
    startChild(p, f, state);
    if (QTest::currentTestFailed())
        return;

    QElapsedTimer timer;
    timer.start();
    display.stopServer();
    QVERIFY2(p.waitForEnd(10000), qPrintable(QStringLiteral("still running: ") + p.output()));
    qInfo("ended %lld ms after the display went away", timer.elapsed());
    bool kept = false;
    QString error;
    QVERIFY2(openAfterTheEnd(shop + QStringLiteral("DATABASE.FDB"), &kept, &error), qPrintable(error));
    if (state == QLatin1String("unsent"))
        QVERIFY(kept);
}

int main(int argc, char *argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "--program") == 0)
        return runProgram(argc, argv);
    KShopApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    app.setQuitOnLastWindowClosed(false);
    TestStopSignal t;
    QStringList args = app.arguments();
    args.append(QStringLiteral("-nocrashhandler"));
    return QTest::qExec(&t, args);
}

#include "tst_stopsignal.moc"
