/*
 * Exercises the data-aware widgets, the grid and a set of shell dialogs and window helpers through
 * Qt Test, against a small Firebird table built anew for each test that needs one. Values travel
 * from the table into a dataset, through a data source to a widget, and back by way of the
 * dataset's edit state; tests therefore check the dataset before a post and the table after it.
 * Modal dialogs are driven by callbacks queued before the call that opens them, because that call
 * blocks until the dialog ends. The default locale, the queued answers, the layout file name and
 * the pretended Windows version belong to the whole process, so the set-up and clean-up slots put
 * them into a known state around each test.
 */
#include "TestSupport.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBDateTimeEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBNumberEdit.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DisplayFormat.h"
#include "platform/ui/LayoutStore.h"
#include "platform/ui/LookupListCombo.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/PlatformProbes.h"
#include "shell/ProgramPaths.h"
#include "shell/TFAbout.h"
#include "shell/TFFormDesign.h"
#include "shell/TFWindowCloseType.h"
#include "shell/WindowLooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Goods rows with a brand lookup, in a window with a grid.
struct Goods
{
    // Declaration order matters: the datasets take the address of the database and the sources
    // that of the datasets, and members are destroyed in reverse, so each goes before what it
    // points to.
    TempDatabase t;
    FbDataSet ds{&t.db()};
    FbDataSet brands{&t.db()};
    DataSource source{&ds, nullptr};
    DataSource brandSource{&brands, nullptr};

    Goods()
    {
        // The rows are chosen for their edge cases. Pear has a value in each column; fig has a
        // NULL price, a NULL brand and a FLAG of 2, which is neither on nor off; apple and apricot
        // share the letters "ap", a KIND and a brand, for the filter and the two-column sort.
        // Footer sums, row counts and sort orders in the tests are worked out from these rows, so
        // a changed row changes many expected values.
        if (!t.exec(QStringLiteral(
                "CREATE TABLE BRAND (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), COUNTRY VARCHAR(20));"
                "CREATE TABLE G (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), PRICE NUMERIC(15,2), "
                "KIND INTEGER, FLAG INTEGER, BRAND_ID INTEGER, STAMP DATE, NOTE VARCHAR(200));"
                "INSERT INTO BRAND VALUES (1, 'Acme', 'US');"
                "INSERT INTO BRAND VALUES (2, 'Zeta', 'DE');"
                "INSERT INTO G VALUES (1, 'pear', 1250.5, 0, 1, 2, '2009-02-03 09:05:00', 'first');"
                "INSERT INTO G VALUES (2, 'apple', 3, 1, 0, 1, NULL, NULL);"
                "INSERT INTO G VALUES (3, 'fig', NULL, 2, 2, NULL, NULL, NULL);"
                "INSERT INTO G VALUES (4, 'apricot', 10, 1, 0, 1, NULL, NULL);")))
            qFatal("fixture script failed");
        // Ordering by ID fixes the list positions the combo tests use: index 0 is Acme and index 1
        // is Zeta.
        brands.setSelectSql(QStringLiteral("SELECT ID, NAME, COUNTRY FROM BRAND ORDER BY ID"));
        // With this order row n holds ID n + 1 until a sort is applied, which is why the tests
        // pair row 1 with stored(2, ...).
        ds.setSelectSql(QStringLiteral("SELECT * FROM G ORDER BY ID"));
        // The statement covers changed rows alone; the one test that appends a row cancels it
        // again and never posts it.
        ds.setUpdateSql(QStringLiteral("UPDATE G SET NAME = :NAME, PRICE = :PRICE, KIND = :KIND, FLAG = :FLAG, "
                                       "BRAND_ID = :BRAND_ID, STAMP = :STAMP, NOTE = :NOTE WHERE ID = :OLD_ID"));
        // Tests read the table right after a post and do not commit themselves.
        ds.setAutoCommit(true);
        // BRAND_NAME is not a column of G. It is found by matching BRAND_ID against ID in the
        // brands rows and taking NAME: pear has brand 2, so it shows Zeta, while fig has no brand
        // and shows nothing.
        ds.addLookupField(QStringLiteral("BRAND_NAME"), QStringLiteral("BRAND_ID"), &brands, QStringLiteral("ID"),
                          QStringLiteral("NAME"));
        // Brands are opened first, so their rows are there when the goods rows need a name.
        brands.open();
        ds.open();
    }

    // Reads one field straight from the table with its own query, so an edit that is still
    // unposted in the dataset does not show here. The field name is joined into the SQL because a
    // parameter can stand for a value but not for a column. A failed query or an unknown id gives
    // an invalid QVariant, for which isNull() is true as well.
    QVariant stored(int id, const QString &field)
    {
        FbQuery q(&t.db());
        q.setSql(QStringLiteral("SELECT ") + field + QStringLiteral(" FROM G WHERE ID = :ID"));
        q.setParam(QStringLiteral("ID"), id);
        return q.exec() && !q.eof() ? q.value(0) : QVariant();
    }
};

// A shown window with one grid over the goods rows. Tests address its columns by the order they
// are added here: 0 NAME, 1 PRICE, 2 KIND, 3 FLAG, 4 BRAND_NAME, 5 PRICE again as an average. An
// inserted column would shift those numbers and the expected lists of the layout and column
// chooser tests. Declare it after the Goods it shows, so that the grid is destroyed before the
// data source it was given.
struct GridWindow
{
    QWidget window;
    DBGrid *grid;

    explicit GridWindow(Goods &g, const QString &windowName = QStringLiteral("FGoods"))
    {
        // The window and grid object names together form the section of the layout file, as in
        // "FGoods.DBStore"; a different window name therefore gives a separate layout.
        window.setObjectName(windowName);
        grid = new DBGrid;
        grid->setObjectName(QStringLiteral("DBStore"));
        auto *l = new QVBoxLayout(&window);
        // The grid is made without a parent; adding it to the layout makes the window its owner,
        // so it needs no delete.
        l->addWidget(grid);
        grid->addColumn(QStringLiteral("NAME"), QStringLiteral("Name"))->setFooter(DBGridColumn::FooterCount);
        DBGridColumn *price = grid->addColumn(QStringLiteral("PRICE"));
        price->setDisplayFormat(QStringLiteral(",0.00"));
        price->setFooter(DBGridColumn::FooterSum);
        DBGridColumn *kind = grid->addColumn(QStringLiteral("KIND"));
        // Keys and shown texts are paired by position: a stored 1 is displayed as "link", and
        // picking "topic" stores 2. Both lists must keep the same length and order.
        kind->setKeyList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
        kind->setPickList({QStringLiteral("goods"), QStringLiteral("link"), QStringLiteral("topic")});
        grid->addColumn(QStringLiteral("FLAG"))->setCheckBox(true);
        DBGridColumn *brand = grid->addColumn(QStringLiteral("BRAND_NAME"));
        brand->setDropDownColumns({{QStringLiteral("NAME"), QStringLiteral("Brand"), 0},
                                   {QStringLiteral("COUNTRY"), QStringLiteral("Country"), 0}});
        // The same field is shown a second time on purpose: it gives a second footer kind over the
        // same values and lets the layout test check that two columns of one field are told apart.
        grid->addColumn(QStringLiteral("PRICE"), QStringLiteral("Average"))
            ->setFooter(DBGridColumn::FooterAvg, QStringLiteral("0.000"));
        grid->setDataSource(&g.source);
        grid->setFooterVisible(true);
        window.resize(700, 300);
        window.show();
        window.activateWindow();
        // Key events and focusWidget() depend on an active window. A window system that does not
        // activate it gives a warning here, and the tests that do not need the focus can still
        // pass.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the grid window did not become active");
    }
    // Gives the text as displayed, after masks, pick lists and lookups. The column is the model's,
    // so it stays the same when the user drags a section elsewhere.
    QString cell(int row, int column) const { return grid->view()->model()->index(row, column).data().toString(); }
    // Lists the first column from top to bottom, which makes the current sort order easy to
    // compare.
    QStringList names() const
    {
        QStringList list;
        for (int r = 0; r < grid->view()->model()->rowCount(); ++r)
            list << cell(r, 0);
        return list;
    }
};

// Stands in for a program window: it has the buttons and the coloured strip that the shell helpers
// work on, found by object name. Each click is written to a list in order, so a test can see which
// button a helper pressed.
class FakeWindow : public QWidget
{
public:
    explicit FakeWindow(const QString &name)
    {
        setObjectName(name);
        setWindowTitle(QStringLiteral("Price manager"));
        auto *l = new QVBoxLayout(this);
        for (const char *n : {"BSave", "BCancel", "BTimeOut", "BReadOnly", "BAccept", "BSent"}) {
            auto *b = new QPushButton(QLatin1String(n), this);
            b->setObjectName(QLatin1String(n));
            l->addWidget(b);
            // The loop variable is captured by value; it points to a string literal, so it is
            // still valid when the button is clicked long after the loop has ended.
            connect(b, &QPushButton::clicked, this, [this, n] { pressed << QLatin1String(n); });
        }
        PRed = new QWidget(this);
        PRed->setObjectName(QStringLiteral("PRed"));
        l->addWidget(PRed);
    }
    // Gives null for a name that is not in the constructor's list.
    QPushButton *button(const char *name) const { return findChild<QPushButton *>(QLatin1String(name)); }
    QStringList pressed;
    QWidget *PRed;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row; init and cleanup surround
// each of those runs.
class TestUiWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void displayFormats_data();
    void displayFormats();
    void gridShowsFieldsFootersAndLookups();
    void titlesSortAndTheSortStays();
    void columnFilterHidesRows();
    void mouseSelection();
    void editButtonsRunOrDropAMenu();
    void editingWritesThroughTheEditState();
    void openEditorIsWrittenBeforeTheRowsGo_data();
    void openEditorIsWrittenBeforeTheRowsGo();
    void lookupAndKeyListEditors();
    void editActionsReducedToCopy();
    void layoutKeptInFormDesignIni();
    void dataAwareWidgetsFollowTheRow();
    void dataAwareWidgetsWriteThroughEditState();
    void numbersTakeEitherFractionMark_data();
    void numbersTakeEitherFractionMark();
    void askCloseHow_data();
    void askCloseHow();
    void closeQuestionDialogLooks();
    void readOnlyAndEditLooks();
    void enterAnswersTheDefaultButton_data();
    void enterAnswersTheDefaultButton();
    void contrastColours_data();
    void contrastColours();
    void colourEditText();
    void readOnlyFieldsLookReadOnly();
    void aboutBoxClosesOnlyAfterStartUp();
    void columnChooser();
    void platformProbes();
};

void TestUiWidgets::initTestCase()
{
    // Expected texts such as "1,250.50" need a comma for thousands and a point for the fraction,
    // whatever the machine is set to. The data slots run after this one, so expectations they
    // build from QLocale() use the same locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ProgramPaths::setProgramFolder(testsupport::programFolder());
}

void TestUiWidgets::init()
{
    // Answers left in the queue would be handed to the next test's dialogs, and names left in the
    // shown list would break its comparisons.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    // From here dialogs are answered by the queued callbacks and not by a user; the test that
    // wants a real message box switches this off for itself.
    ModalLayer::setAnswering(true);
}

// Qt Test calls this after a failed test too, so a check that returns early cannot leave the
// shared state changed for the next one.
void TestUiWidgets::cleanup()
{
    ModalLayer::setAnswering(false);
    ModalLayer::clearAnswers();
    // The layout test points this at a temporary folder that is deleted when the test returns, so
    // the name must not outlive it.
    LayoutStore::setFileName(QString());
    // Ends the pretended version. platformProbes begins by expecting IsVista() to hold, with this
    // zero in place from the earlier tests.
    PlatformProbes::setWindowsMajorVersion(0);
}

void TestUiWidgets::displayFormats_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thousands two decimals") << ",0.00" << QVariant(1234567.891) << "1,234,567.89";
    // A mask without decimals rounds: 1234.5 becomes 1,235.
    QTest::newRow("thousands whole") << ",0" << QVariant(1234.5) << "1,235";
    QTest::newRow("percent suffix") << ",0.00 %" << QVariant(12.5) << "12.50 %";
    // A hash shows a digit only where there is one, so a zero gives an empty text, while the 0 in
    // the other masks forces a digit.
    QTest::newRow("hash zero") << ",#" << QVariant(0) << "";
    QTest::newRow("hash thousands") << "#,##0.00" << QVariant(-1234.5) << "-1,234.50";
    // Hashes after the point are optional places: 2.5 stays "2.5" and is not filled up to "2.50".
    QTest::newRow("optional decimals") << "0.##" << QVariant(2.5) << "2.5";
    QTest::newRow("four decimals") << ",0.0000" << QVariant(0.25) << "0.2500";
    // Semicolons divide a mask into parts for positive, negative and zero values. The negative
    // part supplies its own sign, so -3 appears as (3.00) with no minus in front.
    QTest::newRow("negative section") << "0.00;(0.00)" << QVariant(-3.0) << "(3.00)";
    QTest::newRow("zero section") << "0.00;-0.00;nothing" << QVariant(0) << "nothing";
    QTest::newRow("quoted text") << "0 'pcs'" << QVariant(7) << "7 pcs";
    // -0.2 rounds to zero, and the minus must go with it; "-0" would be wrong.
    QTest::newRow("tiny negative") << "0" << QVariant(-0.2) << "0";
    QTest::newRow("null") << ",0.00" << QVariant() << "";
    QTest::newRow("integer without mask") << "" << QVariant(42) << "42";
    // Minutes are written nn, because mm is the month in these masks.
    QTest::newRow("date and time") << "dd.mm.yyyy hh:nn" << QVariant(QDateTime(QDate(2009, 2, 3), QTime(9, 5)))
                                   << "03.02.2009 09:05";
    QTest::newRow("short date and time") << "ddddd t" << QVariant(QDateTime(QDate(2009, 2, 3), QTime(9, 5)))
                                         << QLocale().toString(QDate(2009, 2, 3), QLocale::ShortFormat) +
                                                QLatin1Char(' ') +
                                                QLocale().toString(QTime(9, 5), QLocale::ShortFormat);
    // An m that follows an hour is read as minutes: the time is 9:07 and the month is February, so
    // "9:7" shows that the minutes were taken and "9:2" would show the month.
    QTest::newRow("month after hour is minutes")
        << "h:m" << QVariant(QDateTime(QDate(2009, 2, 3), QTime(9, 7))) << "9:7";
    QTest::newRow("text") << "" << QVariant(QStringLiteral("as is")) << "as is";
}

void TestUiWidgets::displayFormats()
{
    QFETCH(QString, mask);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(DisplayFormat::formatValue(value, mask), expected);
}

void TestUiWidgets::gridShowsFieldsFootersAndLookups()
{
    Goods g;
    GridWindow w(g);
    QCOMPARE(w.grid->view()->model()->rowCount(), 4);
    QCOMPARE(w.cell(0, 0), QStringLiteral("pear"));
    QCOMPARE(w.cell(0, 1), QStringLiteral("1,250.50"));
    // Row 2 is fig: its NULL price is an empty cell, not "0.00".
    QCOMPARE(w.cell(2, 1), QString());
    QCOMPARE(w.cell(1, 2), QStringLiteral("link"));
    QCOMPARE(w.cell(0, 4), QStringLiteral("Zeta"));
    QCOMPARE(w.cell(2, 4), QString());
    const QAbstractItemModel *m = w.grid->view()->model();
    QCOMPARE(m->index(0, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(m->index(1, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(m->index(2, 3).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked)); // 2 is neither
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // The role holds several alignment flags, so the right-hand one is masked out before
    // comparing. Numbers are expected to align right without the column being told to.
    QCOMPARE(int(m->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight), int(Qt::AlignRight));

    // The count footer covers four rows, and the sum is 1250.50 + 3 + 10 = 1,263.50 with the NULL
    // price adding nothing.
    QCOMPARE(w.grid->footerValue(0), 4.0);
    QCOMPARE(w.grid->footerDisplay(1), QStringLiteral("1,263.50"));
    // 1263.5 divided by the three rows that have a price is 421.1666..., which the mask "0.000"
    // rounds to 421.167; dividing by four rows would give 315.875.
    QCOMPARE(w.grid->footerDisplay(5), QStringLiteral("421.167")); // NULL prices are not averaged
    QCOMPARE(w.grid->footerDisplay(2), QString());

    // The footer follows changes of the rows.
    g.ds.locate(QStringLiteral("ID"), {2});
    // The change is not posted, yet it counts at once: apple's 3 becomes 103, so the sum rises by
    // 100.
    g.ds.setValue(QStringLiteral("PRICE"), 103);
    QCOMPARE(w.grid->footerDisplay(1), QStringLiteral("1,363.50"));
    g.ds.cancel();

    // Rows added and dropped in the dataset reach the grid and its footer.
    QVERIFY(g.ds.append());
    g.ds.setValue(QStringLiteral("NAME"), QStringLiteral("kiwi"));
    QCOMPARE(m->rowCount(), 5);
    QCOMPARE(w.cell(4, 0), QStringLiteral("kiwi"));
    QCOMPARE(w.grid->footerValue(0), 5.0);
    // Appending makes the new last row current in the dataset, and the grid has to follow it
    // there.
    QCOMPARE(w.grid->view()->currentIndex().row(), 4);
    g.ds.cancel();
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(w.grid->footerValue(0), 4.0);
    // Puts the dataset on a known row again, since the check after it compares the grid's current
    // row with it.
    g.ds.locate(QStringLiteral("ID"), {2});

    // The current row of the dataset is the grid's current row, both ways.
    QCOMPARE(w.grid->view()->currentIndex().row(), 1);
    w.grid->view()->setCurrentIndex(m->index(3, 0));
    QCOMPARE(g.ds.asInt(QStringLiteral("ID")), 4);

    // A cell-look handler sees the row it draws, not the current one.
    QStringList seen;
    // The dataset stands on apricot at this point, so a handler given the current row would report
    // that name for both calls below.
    w.grid->onGetCellParams = [&](DBGridCellParams &p) {
        seen << p.value(QStringLiteral("NAME")).toString();
        if (p.value(QStringLiteral("FLAG")).toInt() == 1)
            p.background = Qt::yellow;
    };
    QCOMPARE(w.grid->cellParams(0, 0).background, QColor(Qt::yellow));
    QVERIFY(w.grid->cellParams(1, 0).background != QColor(Qt::yellow));
    // The exact list also shows that one cellParams call runs the handler once. No events are
    // processed since the handler was set, so painting cannot add names of its own.
    QCOMPARE(seen, (QStringList{QStringLiteral("pear"), QStringLiteral("apple")}));
}

void TestUiWidgets::titlesSortAndTheSortStays()
{
    Goods g;
    GridWindow w(g);
    QHeaderView *header = w.grid->view()->horizontalHeader();
    // Sends a real mouse click to the title. The position is looked up from the column number,
    // four pixels in from the left edge of the section.
    const auto clickTitle = [&](int column, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, mods,
                          QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
    };
    clickTitle(0); // a grid without local sorting ignores title clicks
    QCOMPARE(w.names(), (QStringList{"pear", "apple", "fig", "apricot"}));
    QCOMPARE(g.ds.currentRow(), 0);
    w.grid->setSortLocal(true);
    // Fig is made current on purpose: it is third both before and after the first sort, so the
    // check by name is what ties the row to its data.
    g.ds.locate(QStringLiteral("ID"), {3});
    clickTitle(0);
    QCOMPARE(w.names(), (QStringList{"apple", "apricot", "fig", "pear"}));
    QCOMPARE(g.ds.asString(QStringLiteral("NAME")), QStringLiteral("fig")); // the same row stays current
    QCOMPARE(w.grid->view()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name \u25B2"));
    // A second click on the same title turns the order round.
    clickTitle(0);
    QCOMPARE(w.names(), (QStringList{"pear", "fig", "apricot", "apple"}));
    // Ctrl adds a column: kind first, then price.
    clickTitle(2);
    clickTitle(1, Qt::ControlModifier);
    // KIND puts pear (0) first and fig (2) last; apple and apricot both have 1, so the price
    // decides between them, 3 before 10.
    QCOMPARE(w.names(), (QStringList{"pear", "apple", "apricot", "fig"}));
    // The title carries an arrow and, in a sort over several columns, the column's place in it:
    // here second.
    QCOMPARE(w.grid->view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("PRICE \u25B22"));
    // A sort by the lookup column uses the names it shows.
    clickTitle(4);
    // The order is fig with no brand, then the two Acme rows, then pear with Zeta. The Acme rows
    // tie, so only the ends are checked.
    QCOMPARE(w.names().first(), QStringLiteral("fig")); // NULL first
    QCOMPARE(w.names().last(), QStringLiteral("pear"));
    // Reading the rows again keeps the user's sort.
    clickTitle(0);
    QVERIFY(g.ds.fullRefresh());
    QCOMPARE(w.names(), (QStringList{"apple", "apricot", "fig", "pear"}));
}

void TestUiWidgets::columnFilterHidesRows()
{
    Goods g;
    GridWindow w(g);
    w.grid->setMultiSelect(true);
    w.grid->setFilterVisible(true);
    // Lets the header take its new height and place the filter edits before their geometry is
    // read.
    QCoreApplication::processEvents();
    auto *edit = w.grid->view()->horizontalHeader()->findChild<QLineEdit *>(QStringLiteral("Filter_NAME"));
    QVERIFY(edit);
    // The filter edits lie under the titles, inside the taller header.
    const QHeaderView *header = w.grid->view()->horizontalHeader();
    // QRect::bottom() is the last pixel row inside the rectangle, hence the height less one for an
    // edit that ends flush with the header.
    QCOMPARE(edit->geometry().bottom(), header->height() - 1);
    QVERIFY(edit->y() > 8);
    // Capital letters are typed to show that case is ignored: "AP" finds apple and apricot, but
    // not pear or fig.
    QTest::keyClicks(edit, QStringLiteral("AP"));
    QVERIFY(!w.grid->isRowShown(0));
    QVERIFY(w.grid->isRowShown(1));
    QVERIFY(!w.grid->isRowShown(2));
    QVERIFY(w.grid->isRowShown(3));
    // Footers count the shown rows alone, so two rows remain with a sum of 3 + 10 = 13.00.
    QCOMPARE(w.grid->footerValue(0), 2.0);
    QCOMPARE(w.grid->footerDisplay(1), QStringLiteral("13.00"));
    // Selecting all rows leaves out the hidden ones, which protects rows the user cannot see from
    // whatever is done with the selection.
    w.grid->selectAllRows();
    QCOMPARE(w.grid->selectedCount(), 2);
    // The current row moves to a row the filter shows.
    QTRY_VERIFY(w.grid->isRowShown(g.ds.currentRow()));

    // The name filter has to go first: pear must show in the next check, and "AP" would keep it
    // hidden.
    w.grid->column(0)->setFilterText(QString());
    // The comparison is numeric: 1250.5 and 10 pass, 3 does not, and fig's NULL price does not
    // pass either.
    w.grid->column(1)->setFilterText(QStringLiteral(">= 10"));
    QCOMPARE(w.grid->footerValue(0), 2.0);
    QVERIFY(w.grid->isRowShown(0) && w.grid->isRowShown(3) && !w.grid->isRowShown(1));
    w.grid->column(1)->setFilterText(QStringLiteral("<>3"));
    // A NULL price does count as different from 3, so fig is shown here along with pear and
    // apricot.
    QCOMPARE(w.grid->footerValue(0), 3.0);
}

void TestUiWidgets::mouseSelection()
{
    Goods g;
    GridWindow w(g);
    w.grid->setMultiSelect(true);
    QTableView *v = w.grid->view();
    // Clicks in the middle of the row's first cell, with the given modifier keys.
    const auto click = [&](int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(v->viewport(), Qt::LeftButton, mods, v->visualRect(v->model()->index(row, 0)).center());
    };
    click(0);
    click(2, Qt::ControlModifier);
    // A plain click makes a row current without selecting it, so after it the Ctrl click leaves
    // one selected row, not two.
    QCOMPARE(w.grid->selectedCount(), 1);
    QCOMPARE(g.ds.currentRow(), 2);
    click(0, Qt::ControlModifier);
    // Row 2 was picked before row 0, yet the list comes back in row order. Rows are kept as
    // bookmarks, not as row numbers.
    QCOMPARE(w.grid->selectedRows(), (QList<FbDataSet::Bookmark>{g.ds.bookmarkAt(0), g.ds.bookmarkAt(2)}));
    // The range runs from the last clicked row, 0, to row 3 and takes in the unselected rows
    // between them.
    click(3, Qt::ShiftModifier);
    QCOMPARE(w.grid->selectedCount(), 4);
    click(1);
    QCOMPARE(w.grid->selectedCount(), 0);
    QCOMPARE(g.ds.currentRow(), 1);
    QVERIFY(!w.grid->cellParams(1, 0).selected);
}

// A click on a column's edit button makes its row the current one and runs the button's work, or drops the
// menu the button has under it; a click beside the button is a plain click.
void TestUiWidgets::editButtonsRunOrDropAMenu()
{
    Goods g;
    GridWindow w(g);
    DBGridColumn *name = w.grid->column(0);
    DBGridColumn *price = w.grid->column(1);
    // The returned number is the button's index in its column; the menu, the rectangle and the
    // signal refer to the button by it.
    QCOMPARE(name->addEditButton(QStringLiteral("...")), 0);
    QMenu menu;
    menu.addAction(QStringLiteral("one"));
    price->setEditButtonMenu(price->addEditButton(QStringLiteral("...")), &menu);
    QSignalSpy clicked(name, &DBGridColumn::editButtonClicked);
    QTableView *v = w.grid->view();
    const auto cell = [v](int row, int column) { return v->visualRect(v->model()->index(row, column)); };

    // Aims a quarter of the cell's width left of the middle, away from the button.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell(2, 0).center() - QPoint(cell(2, 0).width() / 4, 0));
    QCOMPARE(g.ds.currentRow(), 2);
    // The button's signal comes from the event loop, so a wrongly sent one would need this moment
    // to arrive before the count is checked.
    QTest::qWait(20);
    QCOMPARE(clicked.count(), 0);

    const QRect button = name->editButtonRect(cell(1, 0), 0);
    QVERIFY(!button.isEmpty() && cell(1, 0).contains(button));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, button.center());
    // The row has changed before the signal is sent, so the button's work can rely on the dataset
    // standing on the clicked row.
    QCOMPARE(g.ds.currentRow(), 1);
    // QSignalSpy::wait() needs a signal that arrives during the wait. The test thus depends on the
    // signal being sent after the mouse click has returned; one sent from inside the click would
    // time out here.
    QVERIFY(clicked.wait(1000));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toInt(), 0);
    QVERIFY(!menu.isVisible());

    const QRect drop = price->editButtonRect(cell(3, 1), 0);
    // A button with a menu opens it at the button's lower left corner. The menu check retries
    // because the menu too may come up after the click returns.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, drop.center());
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(g.ds.currentRow(), 3);
    QCOMPARE(menu.pos(), v->viewport()->mapToGlobal(drop.bottomLeft()));
    menu.hide();
    QCOMPARE(clicked.count(), 1);
}

void TestUiWidgets::editingWritesThroughTheEditState()
{
    Goods g;
    GridWindow w(g);
    QTableView *v = w.grid->view();
    v->setFocus();
    v->setCurrentIndex(v->model()->index(1, 0));
    // The key that opens the editor is also its first letter and replaces the old text: "b" and
    // then "anana" give "banana", not "applebanana".
    QTest::keyClick(v, Qt::Key_B); // typing opens the cell editor
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != v);
    QTest::keyClicks(editor, QStringLiteral("anana"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(g.ds.state(), FbDataSet::dsEdit); // the editor hands its text over after Return
    QCOMPARE(g.ds.asString(QStringLiteral("NAME")), QStringLiteral("banana"));
    // Return has moved the text into the dataset's edit buffer only; the table keeps the old name
    // until the row is posted.
    QCOMPARE(g.stored(2, QStringLiteral("NAME")).toString(), QStringLiteral("apple"));
    QTest::keyClick(v, Qt::Key_Down); // leaving the row posts it
    QCOMPARE(g.ds.state(), FbDataSet::dsBrowse);
    QCOMPARE(g.stored(2, QStringLiteral("NAME")).toString(), QStringLiteral("banana"));

    // Space toggles a check box column; an update handler sees the value first.
    QVariant handed;
    // The handler gets the new value by reference before it is written; here it just records it.
    // Apple's FLAG is 0, so Space must hand over 1.
    w.grid->column(3)->onUpdateData = [&](DBGridColumn *, QVariant &value, bool &) { handed = value; };
    v->setCurrentIndex(v->model()->index(1, 3));
    QTest::keyClick(v, Qt::Key_Space);
    QCOMPARE(handed.toInt(), 1);
    QVERIFY(g.ds.post());
    QCOMPARE(g.stored(2, QStringLiteral("FLAG")).toInt(), 1);

    // Read-only columns, read-only grids and sources without auto edit take nothing.
    w.grid->column(0)->setReadOnly(true);
    // The model itself withholds the editable flag, so the view has no way to open an editor on
    // the column.
    QVERIFY(!(v->model()->flags(v->model()->index(0, 0)) & Qt::ItemIsEditable));
    w.grid->column(0)->setReadOnly(false);
    g.source.setAutoEdit(false);
    // writeCell reports the refusal and must leave the dataset browsing; an edit state without a
    // change would still have to be posted or cancelled.
    QVERIFY(!w.grid->writeCell(0, 0, QStringLiteral("x")));
    QCOMPARE(g.ds.state(), FbDataSet::dsBrowse);
    g.source.setAutoEdit(true);
    w.grid->setReadOnly(true);
    QVERIFY(!w.grid->writeCell(0, 0, QStringLiteral("x")));
    QCOMPARE(g.ds.state(), FbDataSet::dsBrowse);
    QCOMPARE(g.stored(1, QStringLiteral("NAME")).toString(), QStringLiteral("pear"));
}

void TestUiWidgets::openEditorIsWrittenBeforeTheRowsGo_data()
{
    QTest::addColumn<QString>("action");
    // Three of the actions go through the dataset and the sort goes through the grid, since both
    // can take the row away from under an open editor.
    for (const char *a : {"move", "close", "refresh", "sort"})
        QTest::newRow(a) << QString::fromLatin1(a);
}

// Text typed into a cell editor that is still open reaches the database when the rows move, close, are read
// again or sorted by the program (not by the user leaving the cell).
void TestUiWidgets::openEditorIsWrittenBeforeTheRowsGo()
{
    QFETCH(QString, action);
    Goods g;
    GridWindow w(g);
    QTableView *v = w.grid->view();
    v->setFocus();
    v->setCurrentIndex(v->model()->index(1, 0));
    QTest::keyClick(v, Qt::Key_B);
    // The editor is destroyed during the test, so it is held by a QPointer, which turns null at
    // that moment and does not dangle.
    QPointer<QWidget> editor = QApplication::focusWidget();
    QVERIFY(editor && editor != v);
    QTest::keyClicks(editor, QStringLiteral("anana"));
    QCOMPARE(g.ds.state(), FbDataSet::dsBrowse); // the text is only in the editor so far

    if (action == QLatin1String("move"))
        QVERIFY(g.ds.setCurrentRow(3));
    else if (action == QLatin1String("close"))
        QVERIFY(g.ds.close());
    else if (action == QLatin1String("refresh"))
        QVERIFY(g.ds.fullRefresh());
    else
        w.grid->setSortFields({{QStringLiteral("NAME"), true}});
    // Apart from the close, the dataset must be browsing again: the text was posted along the way
    // and not left in an edit state.
    QCOMPARE(g.ds.state(), action == QLatin1String("close") ? FbDataSet::dsInactive : FbDataSet::dsBrowse);
    QCOMPARE(g.stored(2, QStringLiteral("NAME")).toString(), QStringLiteral("banana"));
    // The editor may be deleted later through the event loop, hence the retry.
    QTRY_VERIFY(editor.isNull()); // and the editor is closed
    // The database helper collects errors, so a write that failed on the way would show up here
    // even if the final value happened to be right.
    QVERIFY(g.t.errors.isEmpty());
}

void TestUiWidgets::lookupAndKeyListEditors()
{
    Goods g;
    GridWindow w(g);
    QTableView *v = w.grid->view();
    v->setFocus();
    // Apple's brand cell. The column shows the looked-up name, but choosing another brand has to
    // write the key field BRAND_ID.
    const QModelIndex brand = v->model()->index(1, 4);
    v->setCurrentIndex(brand);
    v->edit(brand);
    // An item view makes its editors children of its viewport, which is where the drop-down is
    // found.
    auto *combo = v->viewport()->findChild<LookupListCombo *>();
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentText(), QStringLiteral("Acme"));
    QCOMPARE(combo->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Country"));
    combo->setCurrentIndex(1);
    // Setting the index from code does not commit anything; Tab ends the editor and passes the
    // choice on.
    QTest::keyClick(combo, Qt::Key_Tab);
    QCOMPARE(g.ds.asInt(QStringLiteral("BRAND_ID")), 2);
    // The new key 2 is looked up again at once, so the cell reads Zeta before the row is posted.
    QCOMPARE(w.cell(1, 4), QStringLiteral("Zeta"));

    const QModelIndex kind = v->model()->index(1, 2);
    v->setCurrentIndex(kind);
    v->edit(kind);
    auto *keys = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY(keys);
    // A key list takes one of its own entries and no free text, as a typed text might have no key
    // to store.
    QVERIFY(!keys->isEditable());
    QCOMPARE(keys->currentText(), QStringLiteral("link"));
    keys->setCurrentIndex(2);
    QTest::keyClick(keys, Qt::Key_Tab);
    QCOMPARE(g.ds.asString(QStringLiteral("KIND")), QStringLiteral("2"));
    QVERIFY(g.ds.post());
    QCOMPARE(g.stored(2, QStringLiteral("KIND")).toInt(), 2);
    QCOMPARE(g.stored(2, QStringLiteral("BRAND_ID")).toInt(), 2);
}

void TestUiWidgets::editActionsReducedToCopy()
{
    Goods g;
    GridWindow w(g);
    QTableView *v = w.grid->view();
    v->setFocus();
    v->setCurrentIndex(v->model()->index(0, 0));
    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    // With no rows selected, Ctrl+C copies the current cell.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("pear"));
    QApplication::clipboard()->setText(QStringLiteral("plum"));
    w.grid->setEditActions(DBGrid::EditCopy);
    QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(v, Qt::Key_Delete);
    // Neither the paste nor the delete may get through, and the refused keys must not put the row
    // into the edit state either.
    QCOMPARE(g.ds.asString(QStringLiteral("NAME")), QStringLiteral("pear"));
    QCOMPARE(g.ds.state(), FbDataSet::dsBrowse);
    w.grid->setEditActions(DBGrid::EditAll);
    QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(g.ds.asString(QStringLiteral("NAME")), QStringLiteral("plum"));
    g.ds.cancel();

    // With rows selected, copying takes the shown columns of each.
    w.grid->setMultiSelect(true);
    // Rows are selected by bookmark, here apple and apricot, while the current row stays on pear;
    // the copied text shows that the selection wins over the current row.
    w.grid->setSelected(g.ds.bookmarkAt(1), true);
    w.grid->setSelected(g.ds.bookmarkAt(3), true);
    // Hides KIND and the columns after it, leaving NAME and the first PRICE.
    for (int c = 2; c < w.grid->columnCount(); ++c)
        w.grid->column(c)->setVisible(false);
    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    // Cells are parted by tabs and rows by line feeds, with the displayed text: the price 3 is
    // copied as "3.00".
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("apple\t3.00\napricot\t10.00"));
}

void TestUiWidgets::layoutKeptInFormDesignIni()
{
    QTemporaryDir dir;
    // Must be set before the grid windows are made, so that both saving and restoring use this
    // file.
    LayoutStore::setFileName(dir.filePath(QStringLiteral("FormDesign.ini")));
    Goods g;
    {
        // The inner block ends the first window before the file is read, so its layout has been
        // written by then. The Goods outside it serve the later windows as well.
        GridWindow w(g);
        QHeaderView *h = w.grid->view()->horizontalHeader();
        h->moveSection(h->visualIndex(4), 0); // the user drags BRAND_NAME to the front
        w.grid->column(1)->setVisible(false);
        // The number is the logical section, so this widens NAME, although BRAND_NAME now stands
        // in front of it.
        h->resizeSection(0, 211);
        w.window.hide();
    }
    IniFile ini(dir.filePath(QStringLiteral("FormDesign.ini")));
    QVERIFY(ini.sectionExists(QStringLiteral("FGoods.DBStore")));
    // The part before the first comma is the column's position on the screen, 0 after the drag.
    QCOMPARE(ini.readString(QStringLiteral("FGoods.DBStore"), QStringLiteral("BRAND_NAME")).section(',', 0, 0),
             QStringLiteral("0"));
    // Both PRICE columns need an entry of their own; with one key per field name there would be
    // five.
    QCOMPARE(ini.keys(QStringLiteral("FGoods.DBStore")).size(), 6); // PRICE twice

    GridWindow again(g);
    QCOMPARE(again.grid->columnsInViewOrder().first()->fieldName(), QStringLiteral("BRAND_NAME"));
    QVERIFY(!again.grid->column(1)->isVisible());
    // The second PRICE column stays visible although the first was hidden, which shows the two
    // entries are not mixed up on reading.
    QVERIFY(again.grid->column(5)->isVisible());
    QCOMPARE(again.grid->column(0)->width(), 211);
    QCOMPARE(again.grid->column(1)->width() > 0, true); // a hidden column keeps its width

    // Another window's grid of the same name keeps its own layout.
    GridWindow other(g, QStringLiteral("FOther"));
    QVERIFY(other.grid->column(1)->isVisible());
}

void TestUiWidgets::dataAwareWidgetsFollowTheRow()
{
    Goods g;
    // The window is never shown: following the dataset must not depend on visibility or focus. It
    // is declared after the Goods, so its widgets go before the data sources do.
    QWidget w;
    auto *name = new DBEdit(&w);
    name->setDataSource(&g.source);
    name->setDataField(QStringLiteral("NAME"));
    auto *note = new DBMemo(&w);
    note->setDataSource(&g.source);
    note->setDataField(QStringLiteral("NOTE"));
    auto *price = new DBNumberEdit(&w);
    price->setDataSource(&g.source);
    price->setDataField(QStringLiteral("PRICE"));
    price->setDisplayFormat(QStringLiteral(",0.00"));
    auto *stamp = new DBDateTimeEdit(&w);
    stamp->setDataSource(&g.source);
    stamp->setDataField(QStringLiteral("STAMP"));
    auto *flag = new DBCheckBox(&w);
    flag->setDataSource(&g.source);
    flag->setDataField(QStringLiteral("FLAG"));
    auto *kind = new DBComboBox(&w);
    kind->setItems({QStringLiteral("goods"), QStringLiteral("link"), QStringLiteral("topic")});
    kind->setKeyItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    kind->setDataSource(&g.source);
    kind->setDataField(QStringLiteral("KIND"));
    auto *brand = new DBLookupComboBox(&w);
    // The lookup box has two links: the list source and its key and shown field fill the
    // drop-down, while the data source and field say which BRAND_ID the goods row holds.
    brand->setListField(QStringLiteral("NAME"));
    brand->setKeyField(QStringLiteral("ID"));
    brand->setListSource(&g.brandSource);
    brand->setDataSource(&g.source);
    brand->setDataField(QStringLiteral("BRAND_ID"));

    QCOMPARE(name->text(), QStringLiteral("pear"));
    QCOMPARE(note->toPlainText(), QStringLiteral("first"));
    QCOMPARE(price->text(), QStringLiteral("1,250.50"));
    QCOMPARE(stamp->dateTime(), QDateTime(QDate(2009, 2, 3), QTime(9, 5)));
    QVERIFY(flag->isChecked());
    QCOMPARE(kind->currentText(), QStringLiteral("goods"));
    QCOMPARE(brand->currentText(), QStringLiteral("Zeta"));
    // The second row, apple, has a NULL note and date, so those widgets must clear what pear left
    // in them.
    g.ds.next();
    QCOMPARE(name->text(), QStringLiteral("apple"));
    QCOMPARE(note->toPlainText(), QString());
    QCOMPARE(price->text(), QStringLiteral("3.00"));
    // A date edit always holds some date, so a NULL is asked for by isEmpty() and not by comparing
    // dates.
    QVERIFY(stamp->isEmpty());
    QVERIFY(!flag->isChecked());
    QCOMPARE(kind->currentText(), QStringLiteral("link"));
    QCOMPARE(brand->currentText(), QStringLiteral("Acme"));
    g.ds.next();
    QCOMPARE(price->text(), QString());
    // Fig's NULL brand leaves nothing chosen; index 0 would wrongly show Acme.
    QCOMPARE(brand->currentIndex(), -1);
    QCOMPARE(kind->value().toString(), QStringLiteral("2"));
    // Closing the dataset must empty the widgets, which would otherwise go on showing the last
    // row.
    g.ds.close();
    QCOMPARE(name->text(), QString());
    QCOMPARE(kind->currentIndex(), -1);
}

void TestUiWidgets::numbersTakeEitherFractionMark_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("plainEdit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("ru number edit, point") << "ru" << false << "7.25" << 7.25;
    QTest::newRow("ru number edit, comma") << "ru" << false << "7,25" << 7.25;
    QTest::newRow("ru line edit, point") << "ru" << true << "7.25" << 7.25;
    QTest::newRow("ru line edit, comma") << "ru" << true << "7,25" << 7.25;
    QTest::newRow("en number edit, point") << "en" << false << "7.25" << 7.25;
    // The comma is the hard case in English, where it normally groups thousands: reading "7,25"
    // that way would give 725.
    QTest::newRow("en line edit, comma") << "en" << true << "7,25" << 7.25;
}

// Either mark typed for the fraction keeps it: a dropped mark would store 725.
void TestUiWidgets::numbersTakeEitherFractionMark()
{
    QFETCH(QString, language);
    QFETCH(bool, plainEdit);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    // The validators take the default locale when they are made; the test's own locale comes back at the end.
    struct LocaleBack
    {
        // Being a destructor, it also runs when a failed check returns early, and as the first
        // local object it runs after the widgets are gone.
        ~LocaleBack() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    } back;
    // The locale has to be switched before the edits below are constructed.
    QLocale::setDefault(language == QLatin1String("ru") ? QLocale(QLocale::Russian, QLocale::Russia)
                                                        : QLocale(QLocale::English, QLocale::UnitedStates));
    Goods g;
    QWidget w;
    auto *l = new QVBoxLayout(&w);
    QLineEdit *edit = nullptr;
    if (plainEdit) {
        auto *e = new DBEdit;
        e->setDataSource(&g.source);
        e->setDataField(QStringLiteral("PRICE"));
        edit = e;
    } else {
        auto *e = new DBNumberEdit;
        e->setDataSource(&g.source);
        e->setDataField(QStringLiteral("PRICE"));
        edit = e;
    }
    l->addWidget(edit);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    edit->setFocus();
    edit->selectAll();
    // Clears pear's 1,250.50 first, so that the typed characters make up the whole number.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    // Read from the dataset's edit buffer; the row is not posted, so the table is not touched.
    const double got = g.ds.asDouble(QStringLiteral("PRICE"));
    QCOMPARE(got, stored);
}

void TestUiWidgets::dataAwareWidgetsWriteThroughEditState()
{
    Goods g;
    QWidget w;
    auto *l = new QVBoxLayout(&w);
    auto *name = new DBEdit;
    auto *price = new DBNumberEdit;
    auto *flag = new DBCheckBox;
    auto *kind = new DBComboBox;
    auto *brand = new DBLookupComboBox;
    auto *stamp = new DBDateTimeEdit;
    for (QWidget *x : std::initializer_list<QWidget *>{name, price, flag, kind, brand, stamp})
        l->addWidget(x);
    name->setDataSource(&g.source);
    name->setDataField(QStringLiteral("NAME"));
    price->setDataSource(&g.source);
    price->setDataField(QStringLiteral("PRICE"));
    flag->setDataSource(&g.source);
    flag->setDataField(QStringLiteral("FLAG"));
    kind->setItems({QStringLiteral("goods"), QStringLiteral("link"), QStringLiteral("topic")});
    kind->setKeyItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    kind->setDataSource(&g.source);
    kind->setDataField(QStringLiteral("KIND"));
    brand->setListField(QStringLiteral("NAME"));
    brand->setKeyField(QStringLiteral("ID"));
    brand->setListSource(&g.brandSource);
    brand->setDataSource(&g.source);
    brand->setDataField(QStringLiteral("BRAND_ID"));
    stamp->setDataSource(&g.source);
    stamp->setDataField(QStringLiteral("STAMP"));
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The move to apple comes before the first key, so each edit below starts from a known row and
    // is read back with id 2.
    g.ds.next(); // apple

    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("melon"));
    QCOMPARE(g.ds.state(), FbDataSet::dsEdit);
    QCOMPARE(g.ds.asString(QStringLiteral("NAME")), QStringLiteral("melon"));
    // The dataset reports each change back to its widgets while the user is still typing; the text
    // must come through that without being reset or reformatted.
    QCOMPARE(name->text(), QStringLiteral("melon"));
    price->setFocus();
    price->selectAll();
    QTest::keyClick(price, Qt::Key_Backspace);
    // An emptied number field means NULL, not 0.
    QVERIFY(g.ds.isNull(QStringLiteral("PRICE")));
    QTest::keyClicks(price, QStringLiteral("7.25"));
    QCOMPARE(g.ds.asDouble(QStringLiteral("PRICE")), 7.25);
    flag->click();
    QCOMPARE(g.ds.asInt(QStringLiteral("FLAG")), 1);
    kind->setCurrentIndex(2);
    // Qt emits activated() for a choice made by the user and not for setCurrentIndex(), so the
    // test sends the signal itself to stand for that choice.
    emit kind->activated(2);
    QCOMPARE(g.ds.asString(QStringLiteral("KIND")), QStringLiteral("2"));
    brand->setCurrentIndex(1);
    emit brand->activated(1);
    QCOMPARE(g.ds.asInt(QStringLiteral("BRAND_ID")), 2);
    // The lookup field follows its key in the unposted row too.
    QCOMPARE(g.ds.asString(QStringLiteral("BRAND_NAME")), QStringLiteral("Zeta"));
    stamp->setFocus();
    stamp->setDateTime(QDateTime(QDate(2020, 5, 6), QTime(7, 8)));
    QCOMPARE(g.ds.value(QStringLiteral("STAMP")).toDateTime(), QDateTime(QDate(2020, 5, 6), QTime(7, 8)));
    // Delete is the way back to NULL for a date, as a date edit has no empty text to type.
    QTest::keyClick(stamp, Qt::Key_Delete);
    QVERIFY(g.ds.isNull(QStringLiteral("STAMP")));
    QVERIFY(g.ds.post());
    QCOMPARE(g.stored(2, QStringLiteral("NAME")).toString(), QStringLiteral("melon"));
    QCOMPARE(g.stored(2, QStringLiteral("PRICE")).toDouble(), 7.25);
    QCOMPARE(g.stored(2, QStringLiteral("FLAG")).toInt(), 1);
    QCOMPARE(g.stored(2, QStringLiteral("KIND")).toInt(), 2);
    QCOMPARE(g.stored(2, QStringLiteral("BRAND_ID")).toInt(), 2);
    QVERIFY(g.stored(2, QStringLiteral("STAMP")).isNull());

    // Without auto edit a browsing row refuses what the user types, and the widget shows the row again.
    g.source.setAutoEdit(false);
    // The field already holds the stored "melon"; the refused "x" must neither stay in the edit
    // nor open an edit state.
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("x"));
    QCOMPARE(g.ds.state(), FbDataSet::dsBrowse);
    QCOMPARE(name->text(), QStringLiteral("melon"));
    flag->click();
    // The click would have unticked the box, but FLAG is still 1 in the row, so the tick has to
    // come back.
    QVERIFY(flag->isChecked());
}

void TestUiWidgets::askCloseHow_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("pressed");
    QTest::newRow("save and exit") << int(ModalLayer::IdOk) << QStringList{QStringLiteral("BSave")};
    QTest::newRow("cancel") << int(ModalLayer::IdCancel) << QStringList{QStringLiteral("BCancel")};
    QTest::newRow("timeout") << int(ModalLayer::IdIgnore) << QStringList{QStringLiteral("BTimeOut")};
    // A dialog closed without an answer presses none of the buttons, so the window stays as it
    // was.
    QTest::newRow("close box") << 0 << QStringList{};
}

void TestUiWidgets::askCloseHow()
{
    QFETCH(int, answer);
    QFETCH(QStringList, pressed);
    FakeWindow window(QStringLiteral("FPriceManager"));
    window.show();
    // Messages are kept as name=text lines, and %s takes the window's title.
    QStringList mainMessages{QStringLiteral("FormCloseHow=How to close \"%s\"?")};
    QString description;
    // The callback runs while the dialog is open and its return value becomes the dialog's answer.
    // The label is read here, inside the call.
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        description = d->findChild<QLabel *>(QStringLiteral("LDescr"))->text();
        return answer;
    });
    AskCloseHow(&window, window.button("BTimeOut"), window.button("BSave"), window.button("BCancel"), mainMessages,
                LanguageContext{QStringLiteral("English"), nullptr});
    // The answer must lead to one click on one button; the recorded list would show a second click
    // as well.
    QCOMPARE(window.pressed, pressed);
    QCOMPARE(description, QStringLiteral("How to close \"Price manager\"?"));
    QCOMPARE(ModalLayer::shownDialogs(), QStringList{QStringLiteral("FWindowCloseType")});

    // A read-only window presses its cancel button without a question.
    window.pressed.clear();
    ModalLayer::clearShown();
    // A disabled save button is what marks a window as read-only here. No answer is queued for
    // this call, because no dialog is expected.
    window.button("BSave")->setEnabled(false);
    AskCloseHow(&window, window.button("BTimeOut"), window.button("BSave"), window.button("BCancel"), mainMessages,
                LanguageContext{QStringLiteral("English"), nullptr});
    QCOMPARE(window.pressed, QStringList{QStringLiteral("BCancel")});
    QVERIFY(ModalLayer::shownDialogs().isEmpty());
}

void TestUiWidgets::closeQuestionDialogLooks()
{
    const LanguageContext english{QStringLiteral("English"), nullptr};
    FakeWindow frame(QStringLiteral("FUserFrame"));
    // One letter longer than FUserFrame, so a test by the beginning of the name would give this
    // window the wrong help text.
    FakeWindow other(QStringLiteral("FUserFrames"));
    for (FakeWindow *w : {&frame, &other}) {
        QString memo;
        int shortHeight = 0, tallHeight = 0;
        bool memoShown = true;
        ModalLayer::pushDialogAnswer([&](QDialog *d) {
            memo = d->findChild<QPlainTextEdit *>(QStringLiteral("MInfo"))->toPlainText();
            memoShown = d->findChild<QPlainTextEdit *>(QStringLiteral("MInfo"))->isVisible();
            shortHeight = d->height();
            auto *more = d->findChild<QCheckBox *>(QStringLiteral("DBCBMoreInfo"));
            // Ticking the box unfolds the help text and makes the dialog grow from 176 to 435
            // pixels; both heights are noted for the checks after the call.
            more->click();
            tallHeight = d->height();
            d->activateWindow();
            if (QTest::qWaitForWindowActive(d))
                QTest::keyClick(d, Qt::Key_F1); // F1 is the timeout button
            // Passes on the result the key press has set, so the test goes through the dialog's
            // own shortcut and does not choose the answer itself.
            return d->result();
        });
        AskCloseHow(w, w->button("BTimeOut"), w->button("BSave"), w->button("BCancel"), {}, english);
        QCOMPARE(w->pressed, QStringList{QStringLiteral("BTimeOut")});
        QCOMPARE(shortHeight, 176);
        QCOMPARE(tallHeight, 435);
        QVERIFY(!memoShown);
        // The memo reports line ends as line feeds, so carriage returns in the message are changed
        // before comparing. FUserFrame has a text of its own and other windows share the base
        // text.
        QCOMPARE(memo, LangText(FWindowCloseType->LangMessages,
                                w == &frame ? QStringLiteral("UserFrame") : QStringLiteral("Base"))
                           .replace(QLatin1Char('\r'), QLatin1Char('\n')));
        QVERIFY(!memo.isEmpty());
    }
    // If the two texts were the same, the comparisons in the loop could not tell which one had
    // been chosen.
    QVERIFY(LangText(FWindowCloseType->LangMessages, QStringLiteral("Base")) !=
            LangText(FWindowCloseType->LangMessages, QStringLiteral("UserFrame")));
}

void TestUiWidgets::readOnlyAndEditLooks()
{
    FakeWindow w(QStringLiteral("FBrand"));
    SetEditLook(&w);
    QCOMPARE(w.PRed->palette().color(QPalette::Window), QColor(Qt::red));
    QVERIFY(w.button("BReadOnly")->isEnabled() && w.button("BAccept")->isEnabled() && w.button("BSent")->isEnabled());
    SetReadOnlyLook(&w);
    // The expected colour comes from the application's palette, so the check holds under any
    // style.
    QCOMPARE(w.PRed->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    QVERIFY(!w.button("BReadOnly")->isEnabled() && !w.button("BAccept")->isEnabled() &&
            !w.button("BSent")->isEnabled());
    // The read-only look disables three buttons and leaves saving alone.
    QVERIFY(w.button("BSave")->isEnabled());

    // The user frame's strip keeps its colour in the edit look.
    FakeWindow frame(QStringLiteral("FUserFrame"));
    // Read-only comes first so that the edit look has something to undo: the buttons are enabled
    // again, but the strip must not turn red.
    SetReadOnlyLook(&frame);
    SetEditLook(&frame);
    QCOMPARE(frame.PRed->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    QVERIFY(frame.button("BSent")->isEnabled());

    QWidget bare; // a window without the strip and the buttons
    // There is nothing to compare here; the calls have to return without touching widgets that do
    // not exist.
    SetEditLook(&bare);
    SetReadOnlyLook(&bare);
}

void TestUiWidgets::enterAnswersTheDefaultButton_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("answer");
    using namespace ModalLayer;
    QTest::newRow("yes and no: yes") << int(MbYesNo | MbIconQuestion) << int(IdYes);
    QTest::newRow("a destructive question: no") << int(MbYesNo | MbIconWarning | MbDefButton2) << int(IdNo);
    QTest::newRow("yes, no, cancel: the second") << int(MbYesNoCancel | MbDefButton2) << int(IdNo);
    QTest::newRow("yes, no, cancel: the third") << int(MbYesNoCancel | MbDefButton3) << int(IdCancel);
    // A default button beyond the last one falls back to one that exists.
    QTest::newRow("a lone button takes no second") << int(MbOk | MbDefButton2) << int(IdOk);
}

// Enter pressed on a real box, as a stray key would: the box's default button answers.
void TestUiWidgets::enterAnswersTheDefaultButton()
{
    QFETCH(int, style);
    QFETCH(int, answer);
    // Without this the box would be answered from the queue and never appear, and no key could be
    // tested.
    ModalLayer::setAnswering(false);
    bool pressed = false;
    // messageBox() blocks, so the key press is scheduled beforehand and runs inside the box's own
    // event loop. It waits up to five seconds for the box to come up.
    QTimer::singleShot(0, this, [&] {
        QWidget *box = nullptr;
        if (QTest::qWaitFor([&] { return (box = QApplication::activeModalWidget()) != nullptr; }, 5000)) {
            QTest::keyClick(box, Qt::Key_Return);
            pressed = true;
        }
        ModalLayer::closeOpen(); // a box the key did not close never holds the test
    });
    QCOMPARE(ModalLayer::messageBox(nullptr, QStringLiteral("Replace it?"), QStringLiteral("Box"), style), answer);
    // Guards against a box that was ended by closeOpen() with an answer that happens to match.
    QVERIFY(pressed);
}

void TestUiWidgets::contrastColours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("font");
    QTest::newRow("pure blue") << "#0000FF" << QColor(0, 0, 255) << QColor(Qt::white);
    QTest::newRow("yellow") << "#FFFF00" << QColor(255, 255, 0) << QColor(Qt::black);
    // This row and the next mark the boundary between black and white text: grey 128 still gets
    // black, and one step less red gets white. The missing # shows that the sign is optional.
    QTest::newRow("grey 128 is 1024") << "808080" << QColor(128, 128, 128) << QColor(Qt::black);
    QTest::newRow("just below") << "#7F8080" << QColor(127, 128, 128) << QColor(Qt::white);
    QTest::newRow("name") << "Red" << QColor(255, 0, 0) << QColor(Qt::white);
    QTest::newRow("empty is white") << "" << QColor(Qt::white) << QColor(Qt::black);
    // Three digits are not widened to six as CSS would do; the text counts as unreadable and gives
    // black, not red.
    QTest::newRow("short form is black") << "#f00" << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("transparent is black") << "transparent" << QColor(Qt::black) << QColor(Qt::white);
    // The first six digits are used, giving 12, 34 and 56 in hex, and the rest is dropped.
    QTest::newRow("extra digits ignored") << "#12345678" << QColor(0x12, 0x34, 0x56) << QColor(Qt::white);
}

void TestUiWidgets::contrastColours()
{
    QFETCH(QString, text);
    QFETCH(QColor, background);
    QFETCH(QColor, font);
    QColor f, b;
    ContrastFontColor(text, f, b);
    QCOMPARE(b, background);
    QCOMPARE(f, font);
}

void TestUiWidgets::colourEditText()
{
    QLineEdit plain;
    SetColorEditText(&plain, QStringLiteral("#ffff00"));
    // The text is put into upper case, and the edit then shows the colour it names, with a
    // readable text colour on top.
    QCOMPARE(plain.text(), QStringLiteral("#FFFF00"));
    QCOMPARE(plain.palette().color(QPalette::Base), QColor(255, 255, 0));
    QCOMPARE(plain.palette().color(QPalette::Text), QColor(Qt::black));
    plain.setText(QStringLiteral("#000080"));
    // The new text was set directly, so the edit is painted again from what it now holds: dark
    // blue needs white letters.
    PaintColorEdit(&plain);
    QCOMPARE(plain.palette().color(QPalette::Text), QColor(Qt::white));

    Goods g;
    DBEdit edit;
    edit.setDataSource(&g.source);
    edit.setDataField(QStringLiteral("NOTE"));
    // In an edit bound to a field the colour has to reach the dataset as well, or the next post
    // would leave it out.
    SetColorEditText(&edit, QStringLiteral("#a0b0c0"));
    QCOMPARE(g.ds.asString(QStringLiteral("NOTE")), QStringLiteral("#A0B0C0"));
    QCOMPARE(edit.palette().color(QPalette::Base), QColor(0xA0, 0xB0, 0xC0));
    // Drops the change, since the test has no need to store it.
    g.ds.cancel();
}

// A field that cannot be edited has the window's face and no text pointer, whatever window it is in; its own
// look comes back when it can be edited again, and a colour edit keeps the colour it shows.
void TestUiWidgets::readOnlyFieldsLookReadOnly()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *spin = new QSpinBox(&window);
    auto *date = new QDateTimeEdit(&window);
    auto *colour = new QLineEdit(&window);
    auto *writable = new QLineEdit(&window);
    for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(spin), static_cast<QWidget *>(date),
                       static_cast<QWidget *>(colour), static_cast<QWidget *>(writable)})
        layout->addWidget(w);
    edit->setReadOnly(true);
    spin->setReadOnly(true);
    // Coloured before it is made read-only, so the read-only look arrives second and has to leave
    // the yellow alone.
    SetColorEditText(colour, QStringLiteral("#ffff00"));
    colour->setReadOnly(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    date->setReadOnly(true); // after the first show as well
    const QColor face = window.palette().color(QPalette::Window);
    const QColor base = window.palette().color(QPalette::Base);
    // A style with the same colour for both would make the comparisons below pass without showing
    // anything.
    QVERIFY(face != base);
    for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(spin), static_cast<QWidget *>(date)}) {
        QCOMPARE(w->palette().color(QPalette::Base), face);
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
    }
    // A spin box takes its text in an inner line edit, which has a pointer of its own that must
    // change too.
    QCOMPARE(spin->findChild<QLineEdit *>()->cursor().shape(), Qt::ArrowCursor);
    // The palette alone does not show what is drawn, so a pixel is read as well. The edit is
    // empty, so its middle is plain background.
    QCOMPARE(edit->grab().toImage().pixelColor(edit->rect().center()), face);
    QCOMPARE(colour->palette().color(QPalette::Base), QColor(255, 255, 0));
    QCOMPARE(writable->palette().color(QPalette::Base), base);
    QCOMPARE(writable->cursor().shape(), Qt::IBeamCursor);

    edit->setReadOnly(false);
    spin->setReadOnly(false);
    QCOMPARE(edit->palette().color(QPalette::Base), base);
    QCOMPARE(edit->cursor().shape(), Qt::IBeamCursor);
    QCOMPARE(spin->palette().color(QPalette::Base), base);
    QCOMPARE(spin->findChild<QLineEdit *>()->cursor().shape(), Qt::IBeamCursor);
    QCOMPARE(edit->grab().toImage().pixelColor(edit->rect().center()), base);
}

void TestUiWidgets::aboutBoxClosesOnlyAfterStartUp()
{
    TFAbout about;
    QStringList messages;
    LoadLanguageSet(&about, messages, LanguageContext{QStringLiteral("English"), nullptr});
    about.showVersion(QStringLiteral("6.0.0"), QStringLiteral("1"));
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("LVersionName"))->text(), QStringLiteral("Version 6.0.0"));
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("LBuidName"))->text(), QStringLiteral("Build 1"));
    // Giving it a text to show puts the box into its splash role, which the checks up to hide()
    // rely on.
    about.showToDo(LangText(messages, QStringLiteral("LoadApplication")));
    about.show();
    auto *logo = about.findChild<QLabel *>(QStringLiteral("ILogo"));
    auto *todo = about.findChild<QLabel *>(QStringLiteral("LToDo"));
    QCOMPARE(about.size(), QSize(530, 300));
    QVERIFY(todo->isVisible());
    QTest::mouseClick(logo, Qt::LeftButton);
    QVERIFY(about.isVisible()); // the splash ignores clicks
    about.hide();
    // isHidden() is true for a widget hidden on its own account; isVisible() would be false for
    // any child of a hidden window and prove nothing.
    QVERIFY(todo->isHidden());
    // Hiding the splash is what turns it into an ordinary about box that a click may close.
    QVERIFY(about.clickCloses());
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        QTest::mouseClick(logo, Qt::LeftButton);
        return d->result();
    });
    QCOMPARE(ModalLayer::execDialog(&about), int(ModalLayer::IdOk));
}

void TestUiWidgets::columnChooser()
{
    Goods g;
    GridWindow w(g);
    // Tag 1 marks a column the user may not switch: its entry is disabled in the list.
    w.grid->column(0)->setTag(1);
    w.grid->column(4)->setVisible(false);
    const LanguageContext english{QStringLiteral("English"), nullptr};
    QStringList items;
    QList<bool> enabled;
    w.window.setGeometry(40, 300, 500, 300);
    QPoint shownAt;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        // The position is taken while the dialog is open, and compared with the grid's window
        // after it has closed.
        shownAt = d->geometry().center();
        auto *list = d->findChild<QListWidget *>(QStringLiteral("CLBFields"));
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
            enabled << bool(list->item(i)->flags() & Qt::ItemIsEnabled);
            // All entries are unticked before Cancel, so a dialog that applied its changes at once
            // would be caught by the check on column 1.
            list->item(i)->setCheckState(Qt::Unchecked);
        }
        d->findChild<QPushButton *>(QStringLiteral("BCancel"))->click();
        return d->result();
    });
    QCOMPARE(AFormDesignExecute(w.grid, english), int(QDialog::Rejected));
    // Entries come in column order and carry the shown titles, so the second PRICE column is
    // listed as "Average" and list row i stands for column i.
    QCOMPARE(items, (QStringList{"Name", "PRICE", "KIND", "FLAG", "BRAND_NAME", "Average"}));
    QCOMPARE(enabled, (QList<bool>{false, true, true, true, true, true}));
    QVERIFY(w.grid->column(1)->isVisible()); // Cancel changes nothing
    // Over the grid's window.
    QVERIFY((shownAt - w.window.frameGeometry().center()).manhattanLength() <= 4);

    QList<int> states;
    ModalLayer::pushDialogAnswer([&](QDialog *d) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("CLBFields"));
        // Taken before any change, these show that the list is filled from the columns again: NAME
        // is ticked, and BRAND_NAME, hidden above, is not.
        states << list->item(0)->checkState() << list->item(4)->checkState();
        // Turns the choice round: the one hidden column is ticked and the others unticked,
        // including the fixed one, whose tick must be ignored.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(i == 4 ? Qt::Checked : Qt::Unchecked);
        QTest::keyClick(list, Qt::Key_Return); // Enter anywhere is OK
        return d->result();
    });
    QCOMPARE(AFormDesignExecute(w.grid, english), int(QDialog::Accepted));
    QCOMPARE(states, (QList<int>{Qt::Checked, Qt::Unchecked}));
    QVERIFY(w.grid->column(0)->isVisible()); // tag 1 keeps its state
    QVERIFY(w.grid->column(4)->isVisible());
    for (int c : {1, 2, 3, 5})
        QVERIFY(!w.grid->column(c)->isVisible());
    QCOMPARE(FFormDesign->windowTitle(), QStringLiteral("Table design"));
}

void TestUiWidgets::platformProbes()
{
    QVERIFY(PlatformProbes::IsVista());
    QTreeWidget tree;
    PlatformProbes::SetExplorerTheme(&tree);
    QVERIFY(tree.isAnimated());
    QWidget form;
    QFont font = form.font();
    // A different family is set first, so a match with Segoe UI can come only from the call below.
    font.setFamily(QStringLiteral("DejaVu Sans"));
    form.setFont(font);
    PlatformProbes::SetVistaFont(&form);
    const bool segoe = QFontDatabase::families().contains(QStringLiteral("Segoe UI"));
    // The font changes exactly where it is installed, so the test holds on systems with and
    // without it.
    QCOMPARE(form.font().family() == QStringLiteral("Segoe UI"), segoe);

    // Pretends an older Windows, for which the theme and font calls must leave the widgets as they
    // are.
    PlatformProbes::setWindowsMajorVersion(5);
    QVERIFY(!PlatformProbes::IsVista());
    QTreeWidget oldTree;
    PlatformProbes::SetExplorerTheme(&oldTree);
    QVERIFY(!oldTree.isAnimated());
    QWidget oldForm;
    oldForm.setFont(font);
    PlatformProbes::SetVistaFont(&oldForm);
    // The whole font is compared, not just the family, so a changed size would be noticed too.
    QCOMPARE(oldForm.font(), font);
}

// Supplies main() with a QApplication. The moc file is included after it because the class with
// Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestUiWidgets)
#include "tst_uiwidgets.moc"
