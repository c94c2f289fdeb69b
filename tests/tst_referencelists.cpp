#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/references/TFCurrency.h"
#include "catalogue/references/TFProvider.h"
#include "catalogue/references/TFProviderValue.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/ModalLayer.h"
#include "shell/CurrencyAmount.h"
#include "shell/LanguageSet.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <optional>

using namespace ModalLayer;

// The providers and currencies windows against the stand-in server's demo lists (providers 1 "Чайный дом",
// 2 "Coffee Trade", 3 "Сахарный завод"; currencies 1 RUB, 2 USD at 90, 3 KZT divided by 5.25), and the
// base-currency amount.
class TestReferenceLists : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void baseCurrencyAmount_data();
    void baseCurrencyAmount();
    void providersEditedInTheDialogReachTheServer();
    void providerDialogKeys();
    void secondClientGetsTheProvidersReadOnly();
    void currenciesEditedInTheGrid();
};

namespace {

QStringList localRows(const QString &sql)
{
    QStringList out;
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    for (bool ok = q->exec(); ok && !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    q->close();
    return out;
}

bool local(const QString &sql)
{
    DMMain->QAutoCommit->setSql(sql);
    const bool ok = DMMain->QAutoCommit->exec();
    DMMain->QAutoCommit->close();
    return ok;
}

// Shows a window from the strip and waits until its check-out answered; true when it is checked out.
template<typename W> bool showWindow(const char *action, W *&window)
{
    QAction *open = FMain->action(QLatin1String(action));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    return QTest::qWaitFor([&window] { return window && (window->checkedOut() || !window->isVisible()); }, 15000) &&
           window->checkedOut();
}

void key(DBGrid *grid, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), k, modifiers);
}

template<typename T> T *part(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

// Types a text into an edit as the keyboard would (for texts beyond the test keyboard's letters).
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
}

QStringList providerNames(const ShopServer &server)
{
    return server.query(QStringLiteral("SELECT name FROM provider ORDER BY pos, id"));
}

} // namespace

void TestReferenceLists::cleanup()
{
    delete FProvider;
    FProvider = nullptr;
    delete FCurrency;
    FCurrency = nullptr;
    clearAnswers();
    clearShown();
}

void TestReferenceLists::baseCurrencyAmount_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<double>("sum");
    QTest::addColumn<double>("base");
    QTest::newRow("no row") << QString() << 250.0 << 250.0;
    QTest::newRow("division 0 multiplies") << "90.5, 0" << 20.0 << 1810.0;
    QTest::newRow("division 1 divides") << "5.25, 1" << 1050.0 << 200.0;
    QTest::newRow("division 1 by 0 stays") << "0, 1" << 1050.0 << 1050.0;
    QTest::newRow("no division stays") << "90.5, NULL" << 20.0 << 20.0;
    QTest::newRow("no multiplier stays") << "NULL, 0" << 20.0 << 20.0;
    QTest::newRow("another division stays") << "90.5, 2" << 20.0 << 20.0;
    QTest::newRow("rounded to four decimals") << "3, 1" << 10.0 << 3.3333;
    QTest::newRow("halves to the even neighbour") << "1, 0" << 0.00125 << 0.0012;
}

// The amount of a sum in currency 7 as the reference copy's row of it says.
void TestReferenceLists::baseCurrencyAmount()
{
    QFETCH(QString, row);
    QFETCH(double, sum);
    QFETCH(double, base);
    TempDatabase t;
    QVERIFY(t.ok());
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE CUT_CURRENCY (ID INTEGER NOT NULL PRIMARY KEY, SKEY VARCHAR(100), "
                                  "NAME VARCHAR(255), MULTIPLEX DOUBLE PRECISION, DIVISION SMALLINT, POS INTEGER)")));
    QVERIFY(t.exec(QStringLiteral("INSERT INTO CUT_CURRENCY (ID, MULTIPLEX, DIVISION) VALUES (8, 1000, 0)")));
    if (!row.isEmpty())
        QVERIFY(t.exec(QStringLiteral("INSERT INTO CUT_CURRENCY (ID, MULTIPLEX, DIVISION) VALUES (7, %1)").arg(row)));
    FbQuery select(&t.db());
    select.setTransaction(&t.read());
    QCOMPARE(BaseCurrencyAmount(select, 7, sum), base);
    QVERIFY(t.errors.isEmpty());
}

// A provider whose dialog was cancelled is gone again; one added and one edited in the dialog, moved and
// sent come back in a new check-out and reach the reference copy the goods import reads.
void TestReferenceLists::providersEditedInTheDialogReachTheServer()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Providers")));
    QVERIFY(showWindow("AProvider", FProvider));
    FbDataSet *providers = FProvider->FDSProvider;
    auto *grid = part<DBGrid>(FProvider, "DBProvider");
    QCOMPARE(providers->recordCount(), 3);
    QVERIFY(FProvider->action(QStringLiteral("AProvEdit"))->isEnabled());
    QVERIFY(local(QStringLiteral("SET GENERATOR GEN_PROVIDER_ID TO 9")));
    clearShown();

    // Cancelled: the new row is gone from the list and the table.
    pushDialogAnswer([](QDialog *d) {
        type(part<DBEdit>(d, "DBEName"), QStringLiteral("Забытый"));
        return int(QDialog::Rejected);
    });
    key(grid, Qt::Key_Insert);
    QCOMPARE(shownDialogs(), QStringList{QStringLiteral("FProviderValue")});
    QCOMPARE(providers->recordCount(), 3);
    QCOMPARE(providers->state(), FbDataSet::dsBrowse);
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM PROVIDER")), QStringList{"3"});

    // Added: named by "NewProvider" and its id until the dialog names it, in the place of its id.
    QString shownName;
    pushDialogAnswer([&shownName](QDialog *d) {
        auto *name = part<DBEdit>(d, "DBEName");
        shownName = name->text();
        type(name, QStringLiteral("Молочная ферма"));
        type(part<DBEdit>(d, "DBEManager"), QStringLiteral("Ольга"));
        return int(QDialog::Accepted);
    });
    key(grid, Qt::Key_Insert);
    QCOMPARE(shownName, LangText(FProvider->LangMessages, QStringLiteral("NewProvider")) + QStringLiteral(" 11"));
    QCOMPARE(localRows(QStringLiteral("SELECT ID, NAME, MANAGER, POS FROM PROVIDER WHERE ID = 11")),
             QStringList{QStringLiteral("11|Молочная ферма|Ольга|11")});

    // Edited with Enter: OK posts what the dialog changed, Cancel drops it.
    QVERIFY(providers->locate(QStringLiteral("ID"), {2}));
    pushDialogAnswer([](QDialog *d) {
        auto *phones = part<DBEdit>(d, "DBEPhones");
        QTest::keyClick(phones, Qt::Key_End);
        QTest::keyClicks(phones, QStringLiteral(", +44 20 1111 1111"));
        return int(QDialog::Accepted);
    });
    key(grid, Qt::Key_Return);
    pushDialogAnswer([](QDialog *d) {
        type(part<DBEdit>(d, "DBEName"), QStringLiteral("Не то"));
        return int(QDialog::Rejected);
    });
    emit grid->doubleClicked();
    QCOMPARE(localRows(QStringLiteral("SELECT NAME, PHONES FROM PROVIDER WHERE ID = 2")),
             QStringList{QStringLiteral("Coffee Trade|+44 20 0000 0000, +44 20 1111 1111")});

    // The new provider two places up, and the list sent.
    QVERIFY(providers->locate(QStringLiteral("ID"), {11}));
    grid->clearSelectedRows();
    key(grid, Qt::Key_Up, Qt::ControlModifier);
    key(grid, Qt::Key_Up, Qt::ControlModifier);
    QVERIFY(FProvider->providers()->moved());
    part<QPushButton>(FProvider, "BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FProvider->isVisible(); }, 15000));
    const QStringList sent{"Чайный дом", "Молочная ферма", "Coffee Trade", "Сахарный завод"};
    QCOMPARE(providerNames(server), sent);
    QCOMPARE(server.query(QStringLiteral("SELECT manager, phones FROM provider WHERE id = 11")),
             QStringList{QStringLiteral("Ольга|NULL")});
    QCOMPARE(shownKeys(), QStringList());

    // A new check-out brings them back; the goods import's lists carry them too.
    QVERIFY(local(QStringLiteral("DELETE FROM PROVIDER")));
    QVERIFY(showWindow("AProvider", FProvider));
    QCOMPARE(localRows(QStringLiteral("SELECT NAME FROM PROVIDER ORDER BY POS")), sent);
    part<QPushButton>(FProvider, "BCancel")->click();
    QVERIFY(FServerGo->BeginTransfer(FMain));
    QVERIFY(FServerGo->GetTables(FMain, QStringLiteral("GET_DATA_EXCHANGE_RELATIVE"), QString(), 0));
    FServerGo->EndTransfer(FMain);
    QCOMPARE(localRows(QStringLiteral("SELECT NAME FROM CUT_PROVIDER ORDER BY POS, ID")), sent);
}

// Enter and Escape close the provider dialog as OK and Cancel, except in the notes, where Enter is a line
// break and the dialog stays.
void TestReferenceLists::providerDialogKeys()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Providers")));
    QVERIFY(showWindow("AProvider", FProvider));
    bool stayed = false;
    bool focusedName = false;
    pushDialogAnswer([&](QDialog *d) {
        focusedName = d->focusWidget() == part<DBEdit>(d, "DBEName");
        auto *notice = part<DBMemo>(d, "DBMNotice");
        notice->setFocus();
        QTest::keyClicks(notice, QStringLiteral("first"));
        QTest::keyClick(notice, Qt::Key_Return);
        QTest::keyClicks(notice, QStringLiteral("second"));
        QTest::keyClick(notice, Qt::Key_Escape);
        stayed = d->isVisible();
        auto *store = part<DBEdit>(d, "DBEStore");
        store->setFocus();
        QTest::keyClick(store, Qt::Key_Return);
        return d->result();
    });
    QVERIFY(FProvider->FDSProvider->locate(QStringLiteral("ID"), {3}));
    FProvider->action(QStringLiteral("AProvEdit"))->trigger();
    QVERIFY(focusedName);
    QVERIFY(stayed);
    QCOMPARE(localRows(QStringLiteral("SELECT NOTICE FROM PROVIDER WHERE ID = 3")),
             QStringList{QStringLiteral("first\nsecond")});

    pushDialogAnswer([](QDialog *d) {
        auto *name = part<DBEdit>(d, "DBEName");
        type(name, QStringLiteral("Не тот"));
        QTest::keyClick(name, Qt::Key_Escape);
        return d->result();
    });
    FProvider->action(QStringLiteral("AProvEdit"))->trigger();
    QCOMPARE(localRows(QStringLiteral("SELECT NAME FROM PROVIDER WHERE ID = 3")), QStringList{"Сахарный завод"});
    part<QPushButton>(FProvider, "BCancel")->click();
}

// While another user holds the providers, the administrator may open them read-only, with the holder's name
// in the question; nothing of his reaches the server.
void TestReferenceLists::secondClientGetsTheProvidersReadOnly()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                          QStringLiteral("get_command=GET_PROVIDER&put_command=PUT_PROVIDER")),
             QString());
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Providers")));
    pushBoxAnswer(IdYes);
    QVERIFY(showWindow("AProvider", FProvider));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TablesBusy")});
    QVERIFY(shownBoxes().at(0).text.contains(QStringLiteral("Менеджер магазина")));
    QVERIFY(!FProvider->editable());
    QCOMPARE(FProvider->FDSProvider->recordCount(), 3);
    QVERIFY(!part<QPushButton>(FProvider, "BSent")->isEnabled());
    FProvider->close();
    QVERIFY(!FProvider->isVisible());
    QCOMPARE(server.query(QStringLiteral("SELECT user_id FROM table_locks WHERE name = 'PUT_PROVIDER'")),
             QStringList{"2"});
}

// A new currency is worth one base unit and leaves the way open; the rate is kept to four decimals and
// shown with them (in the program's language, Russian: a decimal comma); the list goes to the server in the
// order shown.
void TestReferenceLists::currenciesEditedInTheGrid()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Currencies")));
    QVERIFY(showWindow("ACurrency", FCurrency));
    FbDataSet *currencies = FCurrency->FDSCurrency;
    auto *grid = part<DBGrid>(FCurrency, "DBCurrency");
    QCOMPARE(currencies->recordCount(), 3);
    const DBGridColumn *multiplex = grid->column(3);
    const DBGridColumn *division = grid->column(4);
    QCOMPARE(division->fieldName(), QStringLiteral("DIVISION"));
    QCOMPARE(division->keyList(), (QStringList{"0", "1"}));
    QCOMPARE(division->pickList(), (QStringList{"Умножить на курс", "Разделить на курс"}));
    QVERIFY(currencies->locate(QStringLiteral("ID"), {3}));
    QCOMPARE(division->displayText(currencies->value(QStringLiteral("DIVISION"))), QStringLiteral("Разделить на курс"));

    QVERIFY(local(QStringLiteral("SET GENERATOR GEN_CURRENCY_ID TO 11")));
    key(grid, Qt::Key_Insert);
    QCOMPARE(currencies->asInt(QStringLiteral("ID")), 12);
    QCOMPARE(localRows(QStringLiteral("SELECT NAME, MULTIPLEX, DIVISION, POS FROM CURRENCY WHERE ID = 12")),
             QStringList{LangText(FCurrency->LangMessages, QStringLiteral("NewCurrency")) + QStringLiteral(" 12|1|NULL|12")});
    QCOMPARE(multiplex->displayText(currencies->value(QStringLiteral("MULTIPLEX"))), QStringLiteral("1,0000"));
    QCOMPARE(division->displayText(currencies->value(QStringLiteral("DIVISION"))), QString());
    // The new row's name is where the typing goes.
    QCOMPARE(grid->view()->currentIndex().column(), 2);
    QCOMPARE(grid->view()->currentIndex().row(), currencies->currentRow());

    const int row = currencies->currentRow();
    QVERIFY(grid->writeCell(row, 3, 12.345678));
    QVERIFY(grid->writeCell(row, 4, QStringLiteral("1")));
    QVERIFY(currencies->post());
    QCOMPARE(localRows(QStringLiteral("SELECT MULTIPLEX, DIVISION FROM CURRENCY WHERE ID = 12")),
             QStringList{QStringLiteral("12.3457|1")});
    QCOMPARE(multiplex->displayText(currencies->value(QStringLiteral("MULTIPLEX"))), QStringLiteral("12,3457"));

    // The first currency to the end, and the list sent.
    QVERIFY(currencies->locate(QStringLiteral("ID"), {1}));
    grid->clearSelectedRows();
    for (int i = 0; i < 3; ++i)
        key(grid, Qt::Key_Down, Qt::ControlModifier);
    part<QPushButton>(FCurrency, "BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FCurrency->isVisible(); }, 15000));
    QCOMPARE(server.query(QStringLiteral("SELECT id, multiplex, division, pos FROM currency ORDER BY pos")),
             (QStringList{"2|90|0|1", "3|5.25|1|2", "12|12.3457|1|3", "1|1|0|4"}));
}

QTEST_MAIN(TestReferenceLists)
#include "tst_referencelists.moc"
