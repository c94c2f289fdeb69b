#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/ModalLayer.h"
#include "prices/TFDiscount.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace ModalLayer;

// The discounts window against the stand-in server's demo groups: group 1 "Постоянные покупатели" with the
// rates 3000 (3 %), 5000 (100 %, delivery), 10000 (5 %) in currency 1; group 2 "Оптовые покупатели" with 500
// (7.5 %) and 2000 (12 %) in currency 2.
class TestDiscount : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void ratesOnlyWithAGroup();
    void deletedGroupLeavesNoRateOnTheServer();
    void rateGridKeepsTheUserSort();
};

namespace {

template<typename T> T *part(const char *name)
{
    return FDiscount->findChild<T *>(QLatin1String(name));
}

QAction *action(const char *name)
{
    return FDiscount->action(QLatin1String(name));
}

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

bool local(const QString &script)
{
    for (const QString &sql : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        DMMain->QAutoCommit->setSql(sql);
        if (!DMMain->QAutoCommit->exec())
            return false;
        DMMain->QAutoCommit->close();
    }
    return true;
}

// The program as the administrator with the reference copies another window would have fetched (the kinds
// and the currencies), and the discounts window checked out.
bool openDiscounts(ProgramFixture &f, const ShopServer &server)
{
    f.withSystemTalk = false;
    if (!f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Discounts")) ||
        !local(QStringLiteral(
            "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (1, 'DISC_KIND_KEY', "
            "'kGoods', 'На товары', 1);"
            "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (2, 'DISC_KIND_KEY', "
            "'kDelivery', 'На доставку', 2);"
            "INSERT INTO CUT_CURRENCY (ID, NAME, MULTIPLEX, DIVISION, POS) VALUES (1, 'Рубль', 1, 0, 1);"
            "INSERT INTO CUT_CURRENCY (ID, NAME, MULTIPLEX, DIVISION, POS) VALUES (2, 'Доллар', 90, 0, 2)")))
        return false;
    f.main()->action(QStringLiteral("ADiscount"))->trigger();
    return QTest::qWaitFor([] { return FDiscount && (FDiscount->checkedOut() || !FDiscount->isVisible()); }, 15000) &&
           FDiscount->checkedOut();
}

void key(const char *grid, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTableView *view = part<DBGrid>(grid)->view();
    view->setFocus();
    QTest::keyClick(view, k, modifiers);
}

// A column of the rate list in the order the grid shows the rows.
QStringList rateColumn(const char *field)
{
    FbDataSet *rates = FDiscount->FDSDiscRate;
    QStringList out;
    const int f = rates->fieldIndex(QLatin1String(field));
    for (int row = 0; row < rates->recordCount(); ++row)
        out << rates->valueAt(row, f).toString();
    return out;
}

void clickTitle(const char *grid, const char *field)
{
    DBGrid *g = part<DBGrid>(grid);
    int column = -1;
    for (int i = 0; i < g->columnCount(); ++i) {
        if (g->column(i)->fieldName() == QLatin1String(field))
            column = i;
    }
    QHeaderView *header = g->view()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

} // namespace

void TestDiscount::cleanup()
{
    delete FDiscount;
    FDiscount = nullptr;
    clearAnswers();
    clearShown();
}

// A new rate belongs to the current group, applies to goods and is valid from now for ten years; without a
// group no rate can be added, and deleting the groups takes their rates with them.
void TestDiscount::ratesOnlyWithAGroup()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openDiscounts(f, server));
    FbDataSet *groups = FDiscount->FDSDiscGroup;
    FbDataSet *rates = FDiscount->FDSDiscRate;
    QCOMPARE(groups->recordCount(), 2);
    QCOMPARE(groups->asInt(QStringLiteral("ID")), 1);
    QCOMPARE(rateColumn("FROM_SUM"), (QStringList{"3000", "5000", "10000"}));
    QCOMPARE(rateColumn("KIND_NAME"), (QStringList{"На товары", "На доставку", "На товары"}));
    QCOMPARE(rateColumn("SUM_CURR_NAME"), (QStringList{"Рубль", "Рубль", "Рубль"}));
    for (const char *name : {"ADiscGroupAdd", "ADiscGroupDel", "ADiscGroupUp", "ADiscGroupDown", "ADiscRateAdd",
                             "ADiscRateDel"})
        QVERIFY2(action(name)->isEnabled(), name);

    QVERIFY(groups->locate(QStringLiteral("ID"), {2}));
    QCOMPARE(rateColumn("SUM_CURR_NAME"), (QStringList{"Доллар", "Доллар"}));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    key("DBDiscRate", Qt::Key_Insert);
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(rates->state(), FbDataSet::dsBrowse);
    QCOMPARE(rates->recordCount(), 3);
    QCOMPARE(rates->asInt(QStringLiteral("GROUP_ID")), 2);
    QCOMPARE(rates->asString(QStringLiteral("KIND_KEY")), QStringLiteral("kGoods"));
    QCOMPARE(rates->asString(QStringLiteral("KIND_NAME")), QStringLiteral("На товары"));
    const QDateTime begin = rates->value(QStringLiteral("BEGIN_TIME")).toDateTime();
    QVERIFY2(begin >= before && begin <= after, qPrintable(begin.toString(Qt::ISODate)));
    QCOMPARE(rates->value(QStringLiteral("END_TIME")).toDateTime(), begin.addYears(10));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM DISC_RATE WHERE GROUP_ID = 2")), QStringList{"3"});

    // Every group deleted, with its rates: no rate is left to add to.
    key("DBDiscGroup", Qt::Key_A, Qt::ControlModifier);
    pushBoxAnswer(IdYes);
    key("DBDiscGroup", Qt::Key_Delete);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureDelValue")});
    QCOMPARE(groups->recordCount(), 0);
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM DISC_RATE")), QStringList{"0"});
    QVERIFY(!action("ADiscRateAdd")->isEnabled() && !action("ADiscRateDel")->isEnabled());
    QVERIFY(!action("ADiscGroupDel")->isEnabled() && action("ADiscGroupAdd")->isEnabled());
    key("DBDiscRate", Qt::Key_Insert);
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM DISC_RATE")), QStringList{"0"});

    // A new group is named by "NewDiscGroup" and its id, in the place of its id.
    QVERIFY(local(QStringLiteral("SET GENERATOR GEN_DISC_GROUP_ID TO 6")));
    key("DBDiscGroup", Qt::Key_Insert);
    QCOMPARE(localRows(QStringLiteral("SELECT ID, NAME, POS FROM DISC_GROUP")),
             QStringList{QStringLiteral("7|") + LangText(FDiscount->LangMessages, QStringLiteral("NewDiscGroup")) +
                         QStringLiteral(" 7|7")});
    QVERIFY(action("ADiscRateAdd")->isEnabled() && !action("ADiscRateDel")->isEnabled());
    QVERIFY(!action("ADiscGroupUp")->isEnabled() && !action("ADiscGroupDown")->isEnabled());
    part<QPushButton>("BCancel")->click();
    QVERIFY(!FDiscount->isVisible());
}

// A group deleted takes its rates with it here, so the set sent leaves no rate of it on the server; the other
// group's rates, a new one among them, arrive with their period.
void TestDiscount::deletedGroupLeavesNoRateOnTheServer()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openDiscounts(f, server));
    FbDataSet *groups = FDiscount->FDSDiscGroup;
    QVERIFY(groups->locate(QStringLiteral("ID"), {2}));
    action("ADiscRateAdd")->trigger();
    const qint64 added = FDiscount->FDSDiscRate->value(QStringLiteral("ID")).toLongLong();
    const QDateTime begin = FDiscount->FDSDiscRate->value(QStringLiteral("BEGIN_TIME")).toDateTime();
    QVERIFY(added > 5);
    QVERIFY(groups->locate(QStringLiteral("ID"), {1}));
    pushBoxAnswer(IdYes);
    action("ADiscGroupDel")->trigger();
    QCOMPARE(localRows(QStringLiteral("SELECT GROUP_ID, COUNT(*) FROM DISC_RATE GROUP BY GROUP_ID")),
             QStringList{"2|3"});
    part<QPushButton>("BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FDiscount->isVisible(); }, 15000));
    QVERIFY(shownKeys() == QStringList{QStringLiteral("SureDelValue")});
    QCOMPARE(server.query(QStringLiteral("SELECT id FROM disc_group")), QStringList{"2"});
    QCOMPARE(server.query(QStringLiteral("SELECT id, group_id FROM disc_rate ORDER BY id")),
             (QStringList{"4|2", "5|2", QStringLiteral("%1|2").arg(added)}));
    const QString wire = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    QCOMPARE(server.query(QStringLiteral("SELECT kind_key, begin_time, end_time FROM disc_rate WHERE id = %1")
                              .arg(added)),
             QStringList{QStringLiteral("kGoods|") + begin.toString(wire) + QLatin1Char('|') +
                         begin.addYears(10).toString(wire)});
    QCOMPARE(server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks")), QStringList{"0"});
}

// A sort chosen by a title click holds when a row is written, when a rate is added and when the list is read
// again for another group.
void TestDiscount::rateGridKeepsTheUserSort()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openDiscounts(f, server));
    FbDataSet *rates = FDiscount->FDSDiscRate;
    clickTitle("DBDiscRate", "DISC_PROC");
    clickTitle("DBDiscRate", "DISC_PROC");
    QCOMPARE(rateColumn("DISC_PROC"), (QStringList{"100", "5", "3"}));

    // The 3 % rate becomes 50 %: written, it takes its place.
    QVERIFY(rates->locate(QStringLiteral("FROM_SUM"), {3000}));
    QVERIFY(rates->setValue(QStringLiteral("DISC_PROC"), 50));
    QVERIFY(rates->post());
    QTest::qWait(50);
    QCOMPARE(rateColumn("DISC_PROC"), (QStringList{"100", "50", "5"}));
    QCOMPARE(rates->asDouble(QStringLiteral("FROM_SUM")), 3000.0);
    QCOMPARE(localRows(QStringLiteral("SELECT DISC_PROC FROM DISC_RATE WHERE FROM_SUM = 3000")), QStringList{"50"});

    // A new rate with a percent of its own.
    action("ADiscRateAdd")->trigger();
    QVERIFY(rates->setValue(QStringLiteral("DISC_PROC"), 70));
    QVERIFY(rates->post());
    QTest::qWait(50);
    QCOMPARE(rateColumn("DISC_PROC"), (QStringList{"100", "70", "50", "5"}));

    // Another group and back: the list is read again, sorted the same way.
    FbDataSet *groups = FDiscount->FDSDiscGroup;
    QVERIFY(groups->locate(QStringLiteral("ID"), {2}));
    QCOMPARE(rateColumn("DISC_PROC"), (QStringList{"12", "7.5"}));
    QVERIFY(groups->locate(QStringLiteral("ID"), {1}));
    QCOMPARE(rateColumn("DISC_PROC"), (QStringList{"100", "70", "50", "5"}));
    QCOMPARE(part<DBGrid>("DBDiscRate")->sortFields(), (QList<QPair<QString, bool>>{{"DISC_PROC", false}}));
    part<QPushButton>("BCancel")->click();
}

QTEST_MAIN(TestDiscount)
#include "tst_discount.moc"
