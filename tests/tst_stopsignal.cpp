// SIGTERM and SIGINT while the local database is open. The test library's crash handler would take these
// signals itself, so this file runs without it.

#include "ProgramFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"
#include "shell/TFToolWindow.h"

#include <QTest>
#include <QThread>

#include <csignal>

namespace {

class HoldingWindow : public TFToolWindow
{
public:
    bool mayClose = false;

protected:
    bool FormCloseQuery() override { return mayClose; }
};

} // namespace

class TestStopSignal : public QObject
{
    Q_OBJECT
private slots:
    void signalReachesTheHandlerAndKeepsTheDatabase();
    void signalClosesTheProgramAsItsCloseButtonDoes();
};

void TestStopSignal::signalReachesTheHandlerAndKeepsTheDatabase()
{
    TempDatabase t;
    QVERIFY(t.ok());
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE T (N INTEGER);INSERT INTO T VALUES (7);")));
    QVERIFY(t.update().commit());
    int calls = 0;
    bool onMainThread = true;
    FbDatabase::setStopSignalHandler([&] {
        ++calls;
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    QVERIFY(std::raise(SIGTERM) == 0);
    QTRY_COMPARE(calls, 1);
    QVERIFY(std::raise(SIGINT) == 0);
    QTRY_COMPARE(calls, 2);
    QVERIFY(onMainThread);
    FbDatabase::setStopSignalHandler({});

    FbQuery q(&t.db());
    q.setSql(QStringLiteral("SELECT N FROM T"));
    QVERIFY(q.exec());
    QCOMPARE(q.asInt(QStringLiteral("N")), 7);
}

void TestStopSignal::signalClosesTheProgramAsItsCloseButtonDoes()
{
    ProgramFixture f;
    f.prepareShop();
    // The first show opens the shop's database.
    f.main()->show();
    QTRY_VERIFY(DMMain->FIBDatabase->isConnected());
    HoldingWindow w;
    w.setWindowTitle(QStringLiteral("Held"));
    w.setIconName(QStringLiteral("ATopic"));
    w.show();

    // A window that stays open keeps the program open, as it would for the close button.
    QVERIFY(std::raise(SIGTERM) == 0);
    QTest::qWait(300);
    QVERIFY(f.main()->isVisible());
    QVERIFY(w.isVisible());

    w.mayClose = true;
    QVERIFY(std::raise(SIGTERM) == 0);
    QTRY_VERIFY(!f.main()->isVisible());
    QVERIFY(!w.isVisible());
    QVERIFY(DMMain->FIBDatabase->isConnected());
    FbQuery q(DMMain->FIBDatabase);
    q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM RDB$RELATIONS"));
    QVERIFY(q.exec());
    QVERIFY(q.asInt(QStringLiteral("N")) > 0);
}

int main(int argc, char *argv[])
{
    KShopApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    app.setQuitOnLastWindowClosed(false);
    TestStopSignal t;
    QStringList args = app.arguments();
    args.append(QStringLiteral("-nocrashhandler"));
    return QTest::qExec(&t, args);
}

#include "tst_stopsignal.moc"
