/*
 * Checks how filter packs turn into search text of two kinds: an SQL fragment that a host puts
 * into its own WHERE clause, and coded lines such as ?store:id:int_fix=42. The builders at the top
 * make the packs, and the data tests hand them straight to LocalFilterText and
 * SmartFilter::QueryLine. Other tests open a prepared shop, run fragments on real rows, work the
 * local filter frame by keys and clicks, and take profiles through the smart filter dialog and its
 * XML file. Dialogs and message boxes are answered from a queue in ModalLayer, so an answer has to
 * be pushed before the step that opens the dialog.
 */
#include "ProgramFixture.h"

#include "app/TFMain.h"
#include "catalogue/filters/FilterEditors.h"
#include "catalogue/filters/FilterPack.h"
#include "catalogue/filters/SmartFilterLines.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/filters/TFSmartFilterOrder.h"
#include "catalogue/filters/TFrameLocalFilter.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBNumberEdit.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/Money.h"
#include "shell/ProfileDocument.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "ui_TFSmartFilter.h"
#include "ui_TFrameLocalFilter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

// QVariant carries the columns of a data test, and it can hold a pack only if the type is declared
// to it.
Q_DECLARE_METATYPE(TFilterPack)

namespace {

// A pack with no condition set, the start for the builders below. Headings pass an empty table.
TFilterPack pack(quint8 kind, const QString &table, const QString &name)
{
    return FilterPacks::field(kind, name, name, table);
}

// exact asks for equality; without it the value is searched for inside the field. A key other than
// 0 ends up in the search line after the mode, as in :exact:12=x.
TFilterPack text(const QString &table, const QString &name, const QString &value, bool exact, int key = 0)
{
    TFilterPack p = pack(FilterText, table, name);
    p.StrCond = {value, exact};
    p.KeyId = key;
    return p;
}

// mode decides which values count: 0 the single value a, 1 the range from a to b, 2 the
// comma-separated list. As a fills both FixVal and FromVal, only the mode tells the first two
// apart.
TFilterPack integer(const QString &table, const QString &name, quint8 mode, qint32 a, qint32 b = 0,
                    const QString &list = QString())
{
    TFilterPack p = pack(FilterInteger, table, name);
    p.IntCond.Kind = mode;
    p.IntCond.FixVal = a;
    p.IntCond.FromVal = a;
    p.IntCond.ToVal = b;
    p.IntCond.EnumVal = list;
    return p;
}

// Both amounts must be well-formed decimals with a point, since the results of parse are not
// looked at here.
TFilterPack money(const QString &table, const QString &name, const QString &from, const QString &to)
{
    TFilterPack p = pack(FilterMoney, table, name);
    Money::parse(from, &p.CurrFrom);
    Money::parse(to, &p.CurrTo);
    return p;
}

// Offers the same three items whatever the field. ticked holds the keys, the part before the
// equals sign, so "5" ticks "5=Five"; KORVAN_NULL is the key of the "(none)" item.
TFilterPack set(const QString &table, const QString &name, const QStringList &ticked)
{
    TFilterPack p = pack(FilterSet, table, name);
    p.SetItems = {FilterPacks::nullItem(QStringLiteral("(none)")), QStringLiteral("5=Five"), QStringLiteral("7=Seven")};
    p.SetCond = ticked;
    return p;
}

// A key of 0 means that the date given counts. A key with a known period, such as 2 for yesterday,
// replaces that end by a date worked out from the day of the search.
TFilterPack dates(const QString &table, const QString &name, const QDateTime &from, const QDateTime &to, int fromKey = 0,
                  int toKey = 0)
{
    TFilterPack p = pack(FilterDate, table, name);
    p.DateFrom = from;
    p.DateTo = to;
    p.FromTempl = fromKey;
    p.ToTempl = toKey;
    return p;
}

// The text needs every part, milliseconds included; anything shorter gives an invalid time.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}


} // namespace

// The local filter frame and the smart filter: the local fragments to the character and on real rows, the
// frame in a host of the test's own, the search lines and date choices, and the smart filter's profiles.
class TestFilters : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void moneyRounding_data();
    void moneyRounding();
    void localFragments_data();
    void localFragments();
    void localFragmentsOnRows();
    void frameInAHost();
    void queryLines_data();
    void queryLines();
    void profileLinesAndValues();
    void profilesThroughTheDialog();
    void unreadableProfileFileIsKeptAside();

private:
    bool openShop();
    QList<qint64> ids(const QString &sql);
    int showFilter(const std::function<int(TFSmartFilter *)> &act);
    QString profileText() const;

    // Made by openShop; it stays empty in the tests that need no shop.
    std::unique_ptr<ProgramFixture> m_fixture;
};

void TestFilters::init()
{
    ModalLayer::clearAnswers();
    // The record of shown boxes is cleared here, so that shownKeys lists only the boxes of the
    // running test.
    ModalLayer::clearShown();
}

void TestFilters::cleanup()
{
    ModalLayer::setAnswering(false);
    ModalLayer::clearAnswers();
    // The dialog goes first, while the fixture's program and database still stand.
    delete FSmartFilter;
    m_fixture.reset();
}

// Starts the program on a prepared shop. Callers must stop on false, since the steps after it use
// DMMain without asking whether it is there.
bool TestFilters::openShop()
{
    m_fixture = std::make_unique<ProgramFixture>();
    m_fixture->prepareShop(QStringLiteral("Filters"));
    if (!m_fixture->main()->FormShow())
        return false;
    // Queued answers take effect from here on, once the program has shown its main form.
    ModalLayer::setAnswering(true);
    return DMMain && DMMain->FIBDatabase->isConnected();
}

// A failed statement gives a list with -1, an ID that none of the test's rows has, so a fragment
// that breaks the SQL cannot pass for one that finds nothing.
QList<qint64> TestFilters::ids(const QString &sql)
{
    QList<qint64> list;
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(sql);
    if (!q.exec())
        return {-1};
    for (; !q.eof(); q.next())
        list << q.asInt64(QStringLiteral("ID"));
    q.close();
    return list;
}

void TestFilters::moneyRounding_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("wire");
    // One unit is a ten-thousandth, so 10 is 100000 units. An empty wire text marks input that
    // parse must refuse; the units of such a row are not compared.
    QTest::newRow("whole") << "10" << qint64(100000) << "10";
    QTest::newRow("one decimal") << "20.5" << qint64(205000) << "20.5";
    QTest::newRow("comma") << "20,5" << qint64(205000) << "20.5";
    // Half a unit goes to the even neighbour: 0.5 units becomes 0, while 1.5 units in the next row
    // becomes 2.
    QTest::newRow("tie to even down") << "0.00005" << qint64(0) << "0";
    QTest::newRow("tie to even up") << "0.00015" << qint64(2) << "0.0002";
    // This is 0.50001 units, just over the half. A parser that dropped the digits after the fifth
    // would see a tie and give 0.
    QTest::newRow("past the tie") << "0.000050001" << qint64(1) << "0.0001";
    // The tie lies at -10002.5 units, and the even neighbour is -10002.
    QTest::newRow("negative tie") << "-1.00025" << qint64(-10002) << "-1.0002";
    // The largest amount is the largest 64-bit number of units; one unit more, in the next row,
    // has to be refused and must not wrap round.
    QTest::newRow("largest") << "922337203685477.5807" << std::numeric_limits<qint64>::max() << "922337203685477.5807";
    QTest::newRow("too large") << "922337203685477.5808" << qint64(-1) << "";
    QTest::newRow("not a number") << "12a" << qint64(-1) << "";
    QTest::newRow("two points") << "1.2.3" << qint64(-1) << "";
}

void TestFilters::moneyRounding()
{
    QFETCH(QString, typed);
    QFETCH(qint64, units);
    QFETCH(QString, wire);
    Money m;
    // The comma is named as a further decimal sign; the point is accepted beside it, so "20.5" and
    // "20,5" mean the same.
    const bool ok = Money::parse(typed, &m, QLatin1Char(','));
    QCOMPARE(ok, !wire.isEmpty());
    if (!ok)
        return;
    QCOMPARE(m.units(), units);
    QCOMPARE(m.toWire(), wire);
    // A double read back as the decimal it was written as, products and quotients rounded the same way.
    QCOMPARE(Money::fromDouble(0.1 + 0.2).toWire(), QStringLiteral("0.3"));
    Money r;
    QVERIFY(Money::multiply(Money::fromUnits(15), Money::fromUnits(5000), &r)); // 0.0015 * 0.5 = 0.00075
    // The product is 7.5 units, a tie between 7 and 8, and 8 is even.
    QCOMPARE(r.units(), qint64(8));
    QVERIFY(Money::divide(Money::fromInteger(1), Money::fromInteger(3), &r));
    QCOMPARE(r.toWire(), QStringLiteral("0.3333"));
    // Money() is zero, and dividing by it has to be reported as a failure.
    QVERIFY(!Money::divide(Money::fromInteger(1), Money(), &r));
}

// ticked lists positions in packs; packs that are not ticked add nothing. A fragment opens with
// AND, so the host needs a condition in front of it, and it is empty when no condition remains.
void TestFilters::localFragments_data()
{
    QTest::addColumn<TFilterPacks>("packs");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<bool>("orMode");
    QTest::addColumn<QString>("fragment");
    const TFilterPack name = text(QStringLiteral("S"), QStringLiteral("name"), QStringLiteral("abc"), false);
    const TFilterPack heading = pack(FilterHeading, QString(), QStringLiteral("common"));
    QTest::newRow("nothing ticked") << TFilterPacks{name} << QList<int>{} << false << "";
    QTest::newRow("text contains") << TFilterPacks{name} << QList<int>{0} << false
                                   << " AND ((S.name  CONTAINING 'abc' ))";
    // A quote inside the value is doubled, or it would end the SQL text early.
    QTest::newRow("text exact with a quote")
        << TFilterPacks{text(QStringLiteral("S"), QStringLiteral("name"), QStringLiteral("it's"), true)} << QList<int>{0}
        << false << " AND ((S.name  = 'it''s' ))";
    // The heading at position 1 is ticked too, yet it adds neither a condition nor an OR.
    QTest::newRow("two in or mode") << TFilterPacks{name, heading, integer(QStringLiteral("S"), QStringLiteral("id"), 0, 4)}
                                    << QList<int>{0, 1, 2} << true
                                    << " AND ((S.name  CONTAINING 'abc' ) OR (S.id=4))";
    QTest::newRow("two in and mode") << TFilterPacks{name, integer(QStringLiteral("S"), QStringLiteral("id"), 1, 3, 9)}
                                     << QList<int>{0, 1} << false
                                     << " AND ((S.name  CONTAINING 'abc' ) AND ((S.id>=3) AND (S.id<=9)))";
    QTest::newRow("integer list") << TFilterPacks{integer(QStringLiteral("S"), QStringLiteral("id"), 2, 0, 0,
                                                          QStringLiteral("3,7"))}
                                  << QList<int>{0} << false << " AND ((S.id IN ('3','7') ))";
    // SQL does not allow an empty IN (), so an empty list is searched as '0'.
    QTest::newRow("empty integer list") << TFilterPacks{integer(QStringLiteral("S"), QStringLiteral("id"), 2, 0)}
                                        << QList<int>{0} << false << " AND ((S.id IN ('0') ))";
    // The middle entry is not a whole number and is left out; 3 and 7 stay.
    QTest::newRow("integer list keeps whole numbers")
        << TFilterPacks{integer(QStringLiteral("S"), QStringLiteral("id"), 2, 0, 0, QStringLiteral("3,x') OR 1=1 --,7"))}
        << QList<int>{0} << false << " AND ((S.id IN ('3','7') ))";
    // The empty choice stands for two things in the data, so it adds '0' to the list and an IS
    // NULL beside it.
    QTest::newRow("set with the empty choice")
        << TFilterPacks{set(QStringLiteral("S"), QStringLiteral("brand_id"),
                            {QStringLiteral("KORVAN_NULL"), QStringLiteral("5")})}
        << QList<int>{0} << false << " AND ((S.brand_id IN ('0','5') OR S.brand_id IS NULL ))";
    QTest::newRow("set without a choice") << TFilterPacks{set(QStringLiteral("S"), QStringLiteral("brand_id"), {})}
                                          << QList<int>{0} << false << " AND ((S.brand_id IN ('0') ))";
    QTest::newRow("money range")
        << TFilterPacks{money(QStringLiteral("S"), QStringLiteral("price"), QStringLiteral("10"), QStringLiteral("20.5"))}
        << QList<int>{0} << false << " AND (((S.price >= '10' ) AND (S.price <= '20.5' ) ) )";
    // Midnight is written as the date alone, and the end loses its milliseconds: 23:59:59.999
    // becomes 23:59:59.
    QTest::newRow("date range")
        << TFilterPacks{dates(QStringLiteral("S"), QStringLiteral("create_time"), at("2024-03-05 00:00:00.000"),
                              at("2024-03-05 23:59:59.999"))}
        << QList<int>{0} << false
        << " AND (((S.create_time >= '2024-03-05' ) AND (S.create_time <= '2024-03-05 23:59:59' ) ) )";
    QTest::newRow("heading alone") << TFilterPacks{heading} << QList<int>{0} << false << "";
}

void TestFilters::localFragments()
{
    QFETCH(TFilterPacks, packs);
    QFETCH(QList<int>, ticked);
    QFETCH(bool, orMode);
    QFETCH(QString, fragment);
    QCOMPARE(LocalFilterText(packs, ticked, orMode), fragment);
}

// Each kind of condition in a host's statement over real rows of the goods cache.
void TestFilters::localFragmentsOnRows()
{
    QVERIFY(openShop());
    FbQuery insert(DMMain->FIBDatabase);
    insert.setTransaction(DMMain->FIBTransactionUpDate);
    // The ids method reads in another transaction, which sees the rows only after their commit.
    insert.setAutoCommit(true);
    insert.setSql(QStringLiteral("INSERT INTO SELECT_STORE (ID, NAME, BRAND_ID, PRICE, STATUS_KEY, CREATE_TIME) "
                                 "VALUES (:ID, :NAME, :BRAND_ID, :PRICE, :STATUS_KEY, :CREATE_TIME)"));
    // brand is a QVariant because one row needs a NULL there, which an int could not express.
    struct Row
    {
        int id;
        const char *name;
        QVariant brand;
        double price;
        const char *status;
        const char *made;
    };
    // The rows lie on the edges of the searches below. Row 3 costs 0.01 more than the upper price
    // and is dated one second after the searched day ends; row 4 costs 0.01 less than the lower
    // price and is dated one second before that day. Brand NULL and brand 0 stand in separate
    // rows.
    const QList<Row> rows = {{1, "Чай зелёный", 5, 10, "kPresent", "2024-03-05 00:00:00.000"},
                             {2, "It's tea", 7, 20.5, "kAbsent", "2024-03-05 23:59:59.000"},
                             {3, "Кофе", QVariant(), 20.51, "kPresent", "2024-03-06 00:00:00.000"},
                             {4, "Зелёный кофе", 0, 9.99, "kOrder", "2024-03-04 23:59:59.000"}};
    for (const Row &r : rows) {
        insert.setParam(QStringLiteral("ID"), r.id);
        insert.setParam(QStringLiteral("NAME"), QString::fromUtf8(r.name));
        insert.setParam(QStringLiteral("BRAND_ID"), r.brand);
        insert.setParam(QStringLiteral("PRICE"), r.price);
        insert.setParam(QStringLiteral("STATUS_KEY"), QString::fromLatin1(r.status));
        insert.setParam(QStringLiteral("CREATE_TIME"), at(QString::fromLatin1(r.made)));
        QVERIFY(insert.exec());
    }
    // S.ID > 0 holds for all four rows; it is there to give the fragment's leading AND something
    // to follow.
    const QString host = QStringLiteral("SELECT S.ID FROM SELECT_STORE S WHERE S.ID > 0 {FILTER} ORDER BY S.ID");
    // Ticks all the packs it is given, puts their fragment into the host's statement and returns
    // the IDs found.
    const auto run = [&](const TFilterPacks &packs, bool orMode = false) {
        QList<int> all;
        for (int i = 0; i < packs.size(); ++i)
            all << i;
        return ids(QString(host).replace(QStringLiteral("{FILTER}"), LocalFilterText(packs, all, orMode)));
    };
    const QString s = QStringLiteral("S");
    QCOMPARE(run({}), (QList<qint64>{1, 2, 3, 4}));
    // CONTAINING does not mind the case, also of Cyrillic letters.
    QCOMPARE(run({text(s, QStringLiteral("name"), QStringLiteral("зелёный"), false)}), (QList<qint64>{1, 4}));
    QCOMPARE(run({text(s, QStringLiteral("name"), QStringLiteral("It's tea"), true)}), (QList<qint64>{2}));
    QCOMPARE(run({integer(s, QStringLiteral("id"), 0, 3)}), (QList<qint64>{3}));
    QCOMPARE(run({integer(s, QStringLiteral("id"), 1, 2, 3)}), (QList<qint64>{2, 3}));
    QCOMPARE(run({integer(s, QStringLiteral("id"), 2, 0, 0, QStringLiteral("1,4"))}), (QList<qint64>{1, 4}));
    // The empty list is searched as '0', an ID that no row has, so nothing is found instead of
    // everything.
    QCOMPARE(run({integer(s, QStringLiteral("id"), 2, 0)}), QList<qint64>{});
    QCOMPARE(run({money(s, QStringLiteral("price"), QStringLiteral("10"), QStringLiteral("20.5"))}), (QList<qint64>{1, 2}));
    QCOMPARE(run({dates(s, QStringLiteral("create_time"), at("2024-03-05 00:00:00.000"), at("2024-03-05 23:59:59.999"))}),
             (QList<qint64>{1, 2}));
    // Row 1 has brand 5, row 3 has NULL and row 4 has 0; the empty choice covers the last two.
    QCOMPARE(run({set(s, QStringLiteral("brand_id"), {QStringLiteral("KORVAN_NULL"), QStringLiteral("5")})}),
             (QList<qint64>{1, 3, 4}));
    QCOMPARE(run({set(s, QStringLiteral("brand_id"), {QStringLiteral("7")})}), (QList<qint64>{2}));
    TFilterPack status = set(s, QStringLiteral("status_key"), {QStringLiteral("kPresent"), QStringLiteral("kOrder")});
    QCOMPARE(run({status}), (QList<qint64>{1, 3, 4}));
    // Row 4 has a fitting status but costs 9.99, and row 2 fits the price but is kAbsent.
    QCOMPARE(run({status, money(s, QStringLiteral("price"), QStringLiteral("10"), QStringLiteral("21"))}),
             (QList<qint64>{1, 3}));
    // Row 2 comes in by its ID, rows 3 and 4 by their names.
    QCOMPARE(run({integer(s, QStringLiteral("id"), 0, 2), text(s, QStringLiteral("name"), QStringLiteral("кофе"), false)},
                 true),
             (QList<qint64>{2, 3, 4}));
}

// The frame in a window of the test's own, as the working windows hold it.
void TestFilters::frameInAHost()
{
    QVERIFY(openShop());
    // The file is named after the object name given to the host below. With it in place, loading
    // the language must not raise a message box.
    m_fixture->writeFile(QStringLiteral("Language/Russian/FTestHost.xml"),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><LANGUAGE><ELEMENT>"
                         "<ITEM type=\"TForm\" name=\"\" value=\"Хозяин\"/></ELEMENT></LANGUAGE>");
    QWidget host;
    host.setObjectName(QStringLiteral("FTestHost"));
    // The host becomes the frame's parent and deletes it when the test ends.
    auto *frame = new TFrameLocalFilter(&host);
    (new QVBoxLayout(&host))->addWidget(frame);
    int applied = 0;
    // Counts how often the host is told to run its query again; the totals below show which
    // actions do that and which do not.
    frame->AfterAccept = [&applied] { ++applied; };
    QStringList messages;
    LoadLanguageSet(&host, messages, MainServices::language());
    QVERIFY(ModalLayer::shownBoxes().isEmpty());
    Ui::TFrameLocalFilter *ui = frame->form();
    QCOMPARE(ui->RBFilterAnd->text(), QStringLiteral("Все условия (И)"));
    QVERIFY(!LangText(frame->LangMessages, QStringLiteral("IntListBad")).isEmpty());

    const QString s = QStringLiteral("S");
    // The positions in this list are the numbers that ticked() reports below: 0 text, 1 heading, 2
    // integer, 3 set, 4 money.
    frame->Packs = {text(s, QStringLiteral("name"), QString(), false), pack(FilterHeading, QString(), QStringLiteral("h")),
                    integer(s, QStringLiteral("id"), 0, 0), set(s, QStringLiteral("brand_id"), {}),
                    money(s, QStringLiteral("price"), QStringLiteral("0"), QStringLiteral("0"))};
    // The frame builds its list from Packs in this call, so the packs have to be in place first.
    frame->AInitExecute();
    host.resize(300, 500);
    host.show();
    QApplication::setActiveWindow(&host);
    // A widget gets the keyboard focus only in an active window, and the steps below work through
    // the focus.
    QVERIFY(QTest::qWaitForWindowActive(&host));
    // The first entry shows, unticked.
    QCOMPARE(frame->LastIndex(), 0);
    QVERIFY(ui->GBString->isVisible());
    QVERIFY(frame->editors()->ticked().isEmpty());

    // Typing a value ticks its entry; Enter accepts.
    ui->DBEStrVal->setFocus();
    QTest::keyClicks(ui->DBEStrVal, QStringLiteral("it's"));
    QCOMPARE(frame->editors()->ticked(), QList<int>{0});
    QTest::keyClick(ui->DBEStrVal, Qt::Key_Return);
    QCOMPARE(applied, 1);
    QCOMPARE(frame->FilterText, QStringLiteral(" AND ((S.name  CONTAINING 'it''s' ))"));

    // Choosing an entry from the list shows its values without ticking it; a heading shows no panel and
    // cannot be ticked.
    ui->CLBFields->setFocus();
    ui->CLBFields->setCurrentRow(1);
    QVERIFY(!ui->GBString->isVisible() && !ui->GBInteger->isVisible() && !ui->GBSet->isVisible());
    QCOMPARE(ui->CLBFields->item(1)->flags() & Qt::ItemIsUserCheckable, Qt::ItemFlags());
    ui->CLBFields->setCurrentRow(2);
    QVERIFY(ui->GBInteger->isVisible());
    QCOMPARE(frame->editors()->ticked(), QList<int>{0});
    // A typed number switches to one value; a list takes digits only as typed.
    ui->DBNEIntFix->setFocus();
    QTest::keyClicks(ui->DBNEIntFix, QStringLiteral("12"));
    QVERIFY(ui->RBIntFix->isChecked());
    QCOMPARE(frame->editors()->ticked(), (QList<int>{0, 2}));
    ui->MIntEnum->setFocus();
    QTest::keyClicks(ui->MIntEnum, QStringLiteral("3x"));
    // In this box Return starts a new line instead of accepting, so applied stays at 1 until the
    // explicit accept below.
    QTest::keyClick(ui->MIntEnum, Qt::Key_Return);
    QTest::keyClicks(ui->MIntEnum, QStringLiteral("7'"));
    QVERIFY(ui->RBIntEnum->isChecked());
    QCOMPARE(ui->MIntEnum->toPlainText(), QStringLiteral("3\n7"));
    ui->RBFilterOr->setChecked(true);
    frame->AAcceptFilterExecute();
    // The two lines of the box become the two values of the IN list, and the untouched heading
    // between the entries leaves no trace.
    QCOMPARE(frame->FilterText, QStringLiteral(" AND ((S.name  CONTAINING 'it''s' ) OR (S.id IN ('3','7') ))"));
    QCOMPARE(applied, 2);
    // A pasted list with other than whole numbers is refused and the last fragment stays.
    ui->MIntEnum->insertPlainText(QStringLiteral("\nкофе"));
    // The answer has to wait in the queue before the accept opens the box.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    frame->AAcceptFilterExecute();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("IntListBad")});
    QCOMPARE(applied, 2);
    QCOMPARE(frame->FilterText, QStringLiteral(" AND ((S.name  CONTAINING 'it''s' ) OR (S.id IN ('3','7') ))"));
    // The integer entry is still ticked, so the later accepts would be refused again if the list
    // stayed as it was.
    ui->MIntEnum->setPlainText(QStringLiteral("3\n7"));

    // The values stay with their entries while others are shown; a click in the set ticks it.
    ui->CLBFields->setFocus();
    ui->CLBFields->setCurrentRow(0);
    QCOMPARE(ui->DBEStrVal->text(), QStringLiteral("it's"));
    ui->CLBFields->setCurrentRow(3);
    QVERIFY(ui->GBSet->isVisible());
    QCOMPARE(ui->CLBSet->count(), 3);
    ui->CLBSet->setFocus();
    // Item 0 is "(none)", whose key KORVAN_NULL is found in the pack after the next accept.
    ui->CLBSet->item(0)->setCheckState(Qt::Checked);
    QCOMPARE(frame->editors()->ticked(), (QList<int>{0, 2, 3}));
    ui->CLBFields->setFocus();
    ui->CLBFields->setCurrentRow(4);
    ui->DBNECurrTo->setFocus();
    // The amount typed as the program's language writes it.
    QTest::keyClicks(ui->DBNECurrTo, QStringLiteral("20") + QLocale().decimalPoint() + QStringLiteral("5"));
    // The Enter key of the number pad accepts just as Return does.
    QTest::keyClick(ui->DBNECurrTo, Qt::Key_Enter);
    QCOMPARE(frame->Packs.at(3).SetCond, QStringList{QStringLiteral("KORVAN_NULL")});
    QCOMPARE(frame->Packs.at(4).CurrTo.toWire(), QStringLiteral("20.5"));
    // The lower price was left at 0 and still takes part, so the range runs from '0' to '20.5'.
    QCOMPARE(frame->FilterText,
             QStringLiteral(" AND ((S.name  CONTAINING 'it''s' ) OR (S.id IN ('3','7') ) OR (S.brand_id IN ('0') OR "
                            "S.brand_id IS NULL ) OR ((S.price >= '0' ) AND (S.price <= '20.5' ) ) )"));

    // A date entry shown and left again ticks nothing by itself.
    frame->Packs.append(dates(s, QStringLiteral("create_time"), at("2024-03-05 00:00:00.000"), at("2024-03-05 23:59:59.999")));
    // A new init also clears the ticks set so far, so any tick found below would come from showing
    // the date entry.
    frame->AInitExecute();
    ui->CLBFields->setFocus();
    ui->CLBFields->setCurrentRow(5);
    QVERIFY(ui->GBDate->isVisible());
    ui->DBNECurrFrom->setFocus();
    // Lets pending events run, so that a tick set with a delay would be seen as well.
    QTest::qWait(100);
    ui->CLBFields->setFocus();
    ui->CLBFields->setCurrentRow(0);
    QTest::qWait(100);
    QVERIFY2(frame->editors()->ticked().isEmpty(), qPrintable(QString::number(frame->editors()->ticked().value(0))));
    frame->Packs.removeLast();

    // Reset unticks everything and gives the host all its rows back; a new init shows the first entry again.
    frame->AResetFilterExecute();
    // Enter in the text box, the accepted list, Enter in the price box and this reset make four;
    // the refused list did not count.
    QCOMPARE(applied, 4);
    QCOMPARE(frame->FilterText, QString());
    QVERIFY(frame->editors()->ticked().isEmpty());
    frame->AInitExecute();
    QCOMPARE(frame->LastIndex(), 0);
    // Reset takes away the ticks but keeps the values, so the typed text is back in its box.
    QCOMPARE(ui->DBEStrVal->text(), QStringLiteral("it's"));
}

void TestFilters::queryLines_data()
{
    QTest::addColumn<TFilterPack>("pack");
    QTest::addColumn<QString>("line");
    const QDateTime typed = at("2025-01-20 08:30:00.000");
    const QDateTime typedEnd = at("2025-01-21 18:00:00.000");
    // A line is ? and then table, field and mode joined by colons, with the key as a fourth part
    // if there is one, followed by = and the coded value. A space is coded as +.
    QTest::newRow("text like") << text(QStringLiteral("client"), QStringLiteral("login"), QStringLiteral("ab c"), false)
                               << "?client:login:like=ab+c";
    QTest::newRow("text exact with a key")
        << text(QStringLiteral("client_field_value"), QStringLiteral("content"), QStringLiteral("x"), true, 12)
        << "?client_field_value:content:exact:12=x";
    // Letters outside ASCII are coded byte by byte as UTF-8, and the line break as %0A.
    QTest::newRow("text of two lines")
        << text(QStringLiteral("store"), QStringLiteral("name"), QStringLiteral("чай\nкофе"), false)
        << "?store:name:like=%D1%87%D0%B0%D0%B9%0A%D0%BA%D0%BE%D1%84%D0%B5";
    // The quotes belong to the value and are coded with it: the text before coding is '3','7'.
    QTest::newRow("integer list") << integer(QStringLiteral("store"), QStringLiteral("id"), 2, 0, 0, QStringLiteral("3,7"))
                                  << "?store:id:int_enum=%273%27%2C%277%27";
    QTest::newRow("empty integer list") << integer(QStringLiteral("store"), QStringLiteral("id"), 2, 0)
                                        << "?store:id:int_enum=%270%27";
    // The minus sign is coded too, as the point is in the money row below.
    QTest::newRow("integer value") << integer(QStringLiteral("store"), QStringLiteral("clann"), 0, -4)
                                   << "?store:clann:int_fix=%2D4";
    TFilterPack keyed = integer(QStringLiteral("order_option_set"), QStringLiteral("value_id"), 1, 10, 20);
    keyed.KeyId = 3;
    // Both ends of a range travel as one value with a coded slash between them: 10/20 becomes
    // 10%2F20.
    QTest::newRow("integer range with a key") << keyed << "?order_option_set:value_id:from_to:3=10%2F20";
    QTest::newRow("money range") << money(QStringLiteral("store"), QStringLiteral("price"), QStringLiteral("10"),
                                          QStringLiteral("20.5"))
                                 << "?store:price:from_to=10%2F20%2E5";
    // Today is Wednesday 12 March 2025 in these rows.
    const QString dt = QStringLiteral("?store:create_time:dt_from_to=");
    // Builds the expected value with the program's own UrlEncode, so the rows using it check the
    // chosen dates; the coding itself is spelled out in the rows above.
    const auto period = [](const char *from, const char *to) {
        return QString::fromLatin1(UrlEncode(QByteArray(from) + '/' + to));
    };
    QTest::newRow("typed dates") << dates(QStringLiteral("store"), QStringLiteral("create_time"), typed, typedEnd)
                                 << dt + period("2025-01-20 08:30:00", "2025-01-21 18:00:00");
    // Keys 1 to 8 replace the typed dates. The week runs from Monday to Sunday, here 10 to 16
    // March, and last month ends on 28 February 2025. Key 12 stands for no period, so the typed
    // dates remain.
    const QList<std::tuple<const char *, int, const char *, const char *>> choices = {
        {"today", 1, "2025-03-12", "2025-03-12 23:59:59"},    {"yesterday", 2, "2025-03-11", "2025-03-11 23:59:59"},
        {"this week", 3, "2025-03-10", "2025-03-16 23:59:59"}, {"last week", 4, "2025-03-03", "2025-03-09 23:59:59"},
        {"this month", 5, "2025-03-01", "2025-03-31 23:59:59"}, {"last month", 6, "2025-02-01", "2025-02-28 23:59:59"},
        {"this year", 7, "2025-01-01", "2025-12-31 23:59:59"}, {"last year", 8, "2024-01-01", "2024-12-31 23:59:59"},
        {"unknown key", 12, "2025-01-20 08:30:00", "2025-01-21 18:00:00"}};
    for (const auto &[name, key, from, to] : choices)
        QTest::newRow(name) << dates(QStringLiteral("store"), QStringLiteral("create_time"), typed, typedEnd, key, key)
                            << dt + period(from, to);
    // Each end follows its own key: the start is yesterday, while the end keeps its typed date and
    // time.
    QTest::newRow("start chosen, end typed")
        << dates(QStringLiteral("store"), QStringLiteral("create_time"), typed, typedEnd, 2, 0)
        << dt + period("2025-03-11", "2025-01-21 18:00:00");
    // Here the empty choice is sent under its own name, unlike in the SQL fragment, where it
    // becomes '0' and IS NULL.
    QTest::newRow("set with the empty choice")
        << set(QStringLiteral("store"), QStringLiteral("brand_id"), {QStringLiteral("KORVAN_NULL"), QStringLiteral("5")})
        << "?store:brand_id:enum=%27KORVAN_NULL%27%2C%275%27";
    QTest::newRow("set without a choice") << set(QStringLiteral("store"), QStringLiteral("brand_id"), {})
                                          << "?store:brand_id:enum=%270%27";
    TFilterPack queries = set(QStringLiteral("KORVAN_QUERY"), QStringLiteral("query"), {QStringLiteral("3"), QStringLiteral("7")});
    // The numbers are sent without quotes, and the mode is query instead of enum.
    QTest::newRow("stored queries") << queries << "?KORVAN_QUERY:query:query=3%2C7";
    TFilterPack sql = pack(FilterSql, QStringLiteral("KORVAN_SQL"), QStringLiteral("sql"));
    sql.SqlTxt = QStringLiteral("price > 100");
    QTest::newRow("sql") << sql << "?KORVAN_SQL:sql:sql=price+%3E+100";
    TFilterPack ip = pack(FilterIp, QStringLiteral("orders"), QStringLiteral("ip"));
    ip.IpCond = {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.9")};
    QTest::newRow("ip range") << ip << "?orders:ip:ip_from_to=10%2E0%2E0%2E1%2F10%2E0%2E0%2E9";
    QTest::newRow("heading") << pack(FilterHeading, QString(), QStringLiteral("h")) << "";
}

void TestFilters::queryLines()
{
    QFETCH(TFilterPack, pack);
    QFETCH(QString, line);
    // The fixed day keeps the relative periods the same whenever the test runs.
    QCOMPARE(SmartFilter::QueryLine(pack, QDate(2025, 3, 12)), line);
}

// A profile as the file keeps it: the lines it stands for, and its values read back into descriptors.
void TestFilters::profileLinesAndValues()
{
    QDomDocument doc;
    QDomElement profile = doc.createElement(QStringLiteral("Profile"));
    doc.appendChild(profile);
    profile.setAttribute(QStringLiteral("Mode"), QStringLiteral("and"));
    profile.setAttribute(QStringLiteral("ClearBefore"), QStringLiteral("True"));
    profile.setAttribute(QStringLiteral("SubTopicId"), QStringLiteral("6"));
    const TFilterPacks packs = {
        text(QStringLiteral("store"), QStringLiteral("name"), QStringLiteral("чай\nкофе"), false),
        pack(FilterHeading, QString(), QStringLiteral("h")),
        integer(QStringLiteral("store"), QStringLiteral("id"), 2, 0, 0, QStringLiteral("3,7")),
        money(QStringLiteral("store"), QStringLiteral("price"), QStringLiteral("10"), QStringLiteral("20.5")),
        dates(QStringLiteral("store"), QStringLiteral("create_time"), at("2025-03-11 00:00:00.000"),
              at("2025-03-11 23:59:59.999"), 2, 2),
        set(QStringLiteral("store"), QStringLiteral("brand_id"), {QStringLiteral("5")})};
    for (int i = 0; i < packs.size(); ++i)
        profile.appendChild(SmartFilter::FilterElement(doc, packs.at(i), i != 5));
    // Stored yesterday, run today: the choice searches the day before the day it runs.
    const SmartFilter::QueryLines q = SmartFilter::BuildQueryLines(profile, QDate(2025, 3, 13));
    // The mode comes first, then the ticked packs in their order. Six packs give four lines, as
    // the heading has no condition and the set is not ticked.
    QCOMPARE(q.lines, (QStringList{QStringLiteral("mode=and"), SmartFilter::QueryLine(packs.at(0)),
                                   QStringLiteral("?store:id:int_enum=%273%27%2C%277%27"),
                                   QStringLiteral("?store:price:from_to=10%2F20%2E5"),
                                   QStringLiteral("?store:create_time:dt_from_to=2025%2D03%2D12%2F2025%2D03%2D12+23%3A59%3A59")}));
    QVERIFY(q.clearBefore);
    QCOMPARE(q.subTopicId, 6);

    // Read back through the text of the file: every value of every kind, several lines of text included.
    QDomDocument again;
    // Writing the document as text and parsing it again shows what a real file would keep,
    // including the line break inside the name.
    QVERIFY(again.setContent(doc.toByteArray(2)));
    int i = 0;
    // Elements and packs are paired by position, which works because each pack, even the heading,
    // was written as one element.
    for (QDomElement f = again.documentElement().firstChildElement(); !f.isNull(); f = f.nextSiblingElement(), ++i) {
        TFilterPack read = packs.at(i);
        // The values are emptied first, so that what is compared below can only have come from the
        // file.
        read.StrCond = {};
        read.IntCond = {};
        read.CurrFrom = read.CurrTo = Money();
        read.SetCond.clear();
        // The element has to match by what it filters on, since the pack's values were just
        // cleared.
        QVERIFY(SmartFilter::FilterMatches(f, read));
        bool checked = false;
        SmartFilter::ReadFilter(f, &read, &checked);
        QCOMPARE(checked, i != 5);
        QCOMPARE(read.StrCond.StrVal, packs.at(i).StrCond.StrVal);
        QCOMPARE(read.IntCond.EnumVal, packs.at(i).IntCond.EnumVal);
        QCOMPARE(read.CurrTo, packs.at(i).CurrTo);
        QCOMPARE(read.SetCond, packs.at(i).SetCond);
        if (read.Kind == FilterDate) {
            // The file keeps whole seconds, so .999 comes back as .000; this also shows that the
            // date was read and not left over in the pack.
            QCOMPARE(read.DateTo, at("2025-03-11 23:59:59.000"));
            QCOMPARE(read.FromTempl, 2);
        }
    }
    // Nothing ticked gives the mode line alone; a date the file cannot give reads as today.
    QDomElement empty = doc.createElement(QStringLiteral("Profile"));
    empty.appendChild(SmartFilter::FilterElement(doc, packs.at(0), false));
    // This profile has no Mode attribute, which counts as or.
    QCOMPARE(SmartFilter::BuildQueryLines(empty).lines, QStringList{QStringLiteral("mode=or")});
    QDomElement broken = SmartFilter::FilterElement(doc, packs.at(4), true);
    // February has no 31st day, so no date can be made of this text.
    broken.firstChildElement().setAttribute(QStringLiteral("DateFrom"), QStringLiteral("31.02.2025"));
    TFilterPack read = packs.at(4);
    bool checked = false;
    SmartFilter::ReadFilter(broken, &read, &checked);
    QCOMPARE(read.DateFrom, FilterPacks::startOfDay(QDate::currentDate()));
}

// Fills the dialog anew and runs it with act in the user's place. The value act returns is the
// result compared by the caller, so a callback gives -1 or -2 when one of its own checks fails.
// Afterwards the dialog's QueryLines can still be read.
int TestFilters::showFilter(const std::function<int(TFSmartFilter *)> &act)
{
    TFSmartFilter *f = TFSmartFilter::instance();
    // The positions used by the callbacks: 0 text, 1 integer, 2 date.
    f->Packs = {text(QStringLiteral("store"), QStringLiteral("name"), QString(), false),
                integer(QStringLiteral("store"), QStringLiteral("id"), 0, 0),
                dates(QStringLiteral("store"), QStringLiteral("create_time"), at("2025-03-11 00:00:00.000"),
                      at("2025-03-11 23:59:59.999"))};
    f->ShowFilterMode = true;
    f->ShowGoodsMode = true;
    f->ProfileFile = QStringLiteral("SmartFilterTest.xml");
    ModalLayer::pushDialogAnswer([act](QDialog *d) { return act(static_cast<TFSmartFilter *>(d)); });
    return ModalLayer::execDialog(f);
}

// Gives an empty text when the file cannot be opened.
QString TestFilters::profileText() const
{
    QFile file(TFSmartFilter::ProfilePath(QStringLiteral("SmartFilterTest.xml")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

namespace {

// Queues the answer for the next name dialog, so it has to be called before the click that opens
// it. The name box and the button are found by their object names.
void answerName(const QString &name)
{
    ModalLayer::pushDialogAnswer([name](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("DBEName"))->setText(name);
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
}

void choose(TFSmartFilter *f, int index)
{
    f->form()->DBCBProfile->setFocus();
    f->form()->DBCBProfile->setCurrentIndex(index);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    emit f->form()->DBCBProfile->activated(index);
}

// Returns the dialog's result as the click left it, so a save that was refused does not show as
// Accepted.
int save(TFSmartFilter *f)
{
    f->form()->BSave->click();
    return f->result();
}

} // namespace

void TestFilters::profilesThroughTheDialog()
{
    QVERIFY(openShop());
    // A new profile, its values typed in, saved: the file holds it and the lines come from it.
    int r = showFilter([](TFSmartFilter *f) {
        Ui::TFSmartFilter *ui = f->form();
        // The single entry is the one that stands for no profile; stored profiles follow from
        // index 1.
        if (!ui->PFilterMode->isVisible() || !ui->PGoodsMode->isVisible() || ui->DBCBProfile->count() != 1)
            return -1;
        answerName(QStringLiteral("Зелёный чай"));
        f->BNewProfileClick();
        ui->MStrEnum->setFocus();
        ui->MStrEnum->insertPlainText(QStringLiteral("зелёный"));
        // This mode and the ticked text are the marks by which the profile is recognised when it
        // is loaded again below.
        ui->RBFilterOr->setChecked(true);
        return save(f);
    });
    QCOMPARE(r, int(QDialog::Accepted));
    TFSmartFilter *f = FSmartFilter;
    QCOMPARE(f->QueryLines, (QStringList{QStringLiteral("mode=or"),
                                         QStringLiteral("?store:name:like=") + UrlEncode(QStringLiteral("зелёный"))}));
    QCOMPARE(TFSmartFilter::ProfileNames(QStringLiteral("SmartFilterTest.xml")), QStringList{QStringLiteral("Зелёный чай")});
    QCOMPARE(f->profileIndex(), 1);

    // The name of the first entry is refused; a second profile; a rename gives it the first one's name.
    r = showFilter([](TFSmartFilter *f) {
        answerName(f->form()->DBCBProfile->itemText(0));
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        f->BNewProfileClick();
        // Two entries, the one for no profile and the first profile, show that the refused name
        // added nothing.
        if (ModalLayer::shownKeys() != QStringList{QStringLiteral("ProfileExists")} || f->form()->DBCBProfile->count() != 2)
            return -1;
        answerName(QStringLiteral("Кофе"));
        f->BNewProfileClick();
        f->form()->DBNEIntFix->setFocus();
        f->form()->CLBFields->setCurrentRow(1);
        f->form()->DBNEIntFix->setFocus();
        QTest::keyClicks(f->form()->DBNEIntFix, QStringLiteral("42"));
        answerName(QStringLiteral("Зелёный чай"));
        // A rename takes a name that another profile already has, so the file then holds the same
        // name twice.
        f->BRenameProfileClick();
        return save(f);
    });
    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(TFSmartFilter::ProfileNames(QStringLiteral("SmartFilterTest.xml")),
             (QStringList{QStringLiteral("Зелёный чай"), QStringLiteral("Зелёный чай")}));
    // The mode was not touched in the second profile, so a new profile starts with and.
    QCOMPARE(f->QueryLines, (QStringList{QStringLiteral("mode=and"), QStringLiteral("?store:id:int_fix=42")}));

    // Either of the two loads the first; a reorder keeps the first twice and drops the second; the host's
    // refresh reruns a profile without the dialog.
    r = showFilter([](TFSmartFilter *f) {
        // Index 2 is the profile with the number 42, but loading goes by name and finds the first
        // one: text ticked, number not, and the or mode.
        choose(f, 2);
        if (!f->editors()->isTicked(0) || f->editors()->isTicked(1) || !f->form()->RBFilterOr->isChecked())
            return -1;
        // Answers the order dialog that the click below opens: the second entry is moved to the
        // front and saved.
        ModalLayer::pushDialogAnswer([](QDialog *d) {
            static_cast<TFSmartFilterOrder *>(d)->moveEntry(1, 0);
            d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
            return d->result();
        });
        f->BOrderProfileClick();
        // The show steps ran again: no profile chosen.
        if (f->form()->DBCBProfile->currentIndex() != 0 || !f->CurrentProfile.isNull())
            return -2;
        f->BCloseClick();
        return f->result();
    });
    QCOMPARE(r, int(QDialog::Rejected));
    QCOMPARE(profileText().count(QStringLiteral("name=\"Зелёный чай\"")), 2);
    // The number was stored in the second profile alone, so its absence shows which of the two was
    // dropped.
    QCOMPARE(profileText().count(QStringLiteral("FixVal=\"42\"")), 0);
    // Emptied so that the two lines found afterwards, the mode and the name, can only come from
    // RunProfile.
    f->QueryLines.clear();
    QVERIFY(f->RunProfile(QStringLiteral("SmartFilterTest.xml"), QStringLiteral("Зелёный чай")));
    QCOMPARE(f->QueryLines.size(), 2);
    QVERIFY(!f->RunProfile(QStringLiteral("SmartFilterTest.xml"), QStringLiteral("нет такого")));

    // A save without a chosen profile gives lines but stores nothing; a deletion reaches the file by the close.
    const QString before = profileText();
    r = showFilter([](TFSmartFilter *f) {
        f->form()->CLBFields->setCurrentRow(2);
        f->form()->DBCBDateFromTemplate->setFocus();
        // Index 1 is the choice for today. As in choose, the signal has to be sent by hand for the
        // dialog to notice.
        f->form()->DBCBDateFromTemplate->setCurrentIndex(1);
        emit f->form()->DBCBDateFromTemplate->activated(1);
        return save(f);
    });
    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(profileText(), before);
    QCOMPARE(f->QueryLines.size(), 2);
    // Only the start was given a choice, so the check stops at the slash before the end.
    QVERIFY(f->QueryLines.at(1).startsWith(QStringLiteral("?store:create_time:dt_from_to=") +
                                           UrlEncode(QDate::currentDate().toString(Qt::ISODate) + QLatin1Char('/'))));
    r = showFilter([](TFSmartFilter *f) {
        choose(f, 1);
        // The deletion asks first, and the answer has to be queued before the click.
        ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
        f->BDelProfileClick();
        // The entry for no profile and the one remaining profile.
        if (f->form()->DBCBProfile->count() != 2)
            return -1;
        f->BCloseClick();
        return f->result();
    });
    QCOMPARE(TFSmartFilter::ProfileNames(QStringLiteral("SmartFilterTest.xml")), QStringList{QStringLiteral("Зелёный чай")});
}

void TestFilters::unreadableProfileFileIsKeptAside()
{
    QVERIFY(openShop());
    const QString path = TFSmartFilter::ProfilePath(QStringLiteral("SmartFilterTest.xml"));
    QFile broken(path);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The text breaks off inside a tag, so it cannot be parsed as XML.
    broken.write("<Profiles><Profile name=\"a\"><Filter");
    broken.close();
    const int r = showFilter([](TFSmartFilter *f) {
        // The dialog still opens, with no profiles to choose from.
        if (f->form()->DBCBProfile->count() != 1)
            return -1;
        answerName(QStringLiteral("Новый"));
        f->BNewProfileClick();
        return save(f);
    });
    QCOMPARE(r, int(QDialog::Accepted));
    // The part of the name after bad- varies, so the file is looked up by a pattern.
    const QStringList aside = QDir(QFileInfo(path).path()).entryList({QStringLiteral("SmartFilterTest.xml.bad-*")});
    QCOMPARE(aside.size(), 1);
    QFile kept(QFileInfo(path).path() + QLatin1Char('/') + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The old bytes are kept unchanged under the new name, while the original name now holds the
    // new profile.
    QCOMPARE(kept.readAll(), QByteArray("<Profiles><Profile name=\"a\"><Filter"));
    QCOMPARE(TFSmartFilter::ProfileNames(QStringLiteral("SmartFilterTest.xml")), QStringList{QStringLiteral("Новый")});

    // A folder where a profile file should be is left alone and never saved over.
    ProfileDocument folder;
    // An empty name gives the folder itself with its closing slash, which is why a file name can
    // be added directly in the last check.
    const QString shop = TFSmartFilter::ProfilePath(QString());
    QCOMPARE(folder.load(shop), ProfileDocument::Unreadable);
    QString error;
    // After a load that ended as Unreadable, save has to refuse and leave the path alone.
    QVERIFY(!folder.save(&error));
    QVERIFY(QFileInfo(shop).isDir());
    QVERIFY(QFileInfo::exists(shop + QStringLiteral("DATABASE.FDB")));
}

// The tests use widgets, so they need the full QApplication that this macro sets up.
QTEST_MAIN(TestFilters)
#include "tst_filters.moc"
