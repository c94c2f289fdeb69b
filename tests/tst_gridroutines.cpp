/*
 * Checks the shell's grid routines against a real database: selecting rows by key, moving and
 * renumbering them, deleting with a progress bar, closing and opening lookup sets, filling
 * key/value combo boxes and finding columns by field name. The grid tests build a GridFixture,
 * place the current row and the selection, call a routine, then compare three views of the
 * outcome: the dataset's row order, the order stored in the table and the grid's selection. Key
 * tests write their input as text, which press() turns into key codes for GridSelectKeys. The
 * combo test creates a shop database instead and publishes it through the global DMMain.
 */
#include "TestSupport.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DataSource.h"
#include "shell/BusyFlag.h"
#include "shell/GridRoutines.h"
#include "shell/TDMMain.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A table of rows with IDs 1..n in POS order, shown in a multi-select grid.
struct GridFixture
{
    // Members are destroyed in reverse order, so the window with its grid goes first, then the
    // data source, the two datasets and finally the database. Keep this order, or the grid and the
    // datasets would outlive what they point to.
    TempDatabase t;
    FbDataSet ds{&t.db()};
    FbDataSet brands{&t.db()};
    DataSource source{&ds, nullptr};
    QWidget window;
    DBGrid *grid = nullptr;

    // Builds everything in dependency order: tables and rows, SQL texts, lookup field, open
    // datasets, then the grid. IDs start at 1, so the record with ID n sits at row n - 1 until a
    // test moves or deletes rows.
    explicit GridFixture(int rows)
    {
        QString script = QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                                        "POS INTEGER, BRAND_ID INTEGER);"
                                        "CREATE TABLE BRAND (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));"
                                        "INSERT INTO BRAND VALUES (1, 'Acme');");
        // The first arg() fills both %1 places and the second fills %2, so i = 3 gives (3, 'row
        // 3', 30, 1). The steps of ten in POS let a test tell old positions from renumbered ones.
        for (int i = 1; i <= rows; ++i)
            script += QStringLiteral("INSERT INTO T VALUES (%1, 'row %1', %2, 1);").arg(i).arg(i * 10);
        // Ends the whole program, because a QVERIFY here would merely leave the constructor and
        // let the test go on without its rows.
        if (!t.exec(script))
            qFatal("fixture script failed");
        brands.setSelectSql(QStringLiteral("SELECT ID, NAME FROM BRAND ORDER BY ID"));
        ds.setSelectSql(QStringLiteral("SELECT ID, NAME, POS, BRAND_ID FROM T ORDER BY POS"));
        // Writes NAME and POS and finds the row by :OLD_ID; BRAND_ID is not written back, so every
        // row keeps brand 1.
        ds.setUpdateSql(QStringLiteral("UPDATE T SET NAME = :NAME, POS = :POS WHERE ID = :OLD_ID"));
        ds.setDeleteSql(QStringLiteral("DELETE FROM T WHERE ID = :OLD_ID"));
        ds.setAutoCommit(true);
        // BRAND_NAME is not a column of T: the row's BRAND_ID is looked up in the ID field of
        // brands and the NAME found there is shown, so 1 becomes 'Acme'.
        ds.addLookupField(QStringLiteral("BRAND_NAME"), QStringLiteral("BRAND_ID"), &brands, QStringLiteral("ID"),
                          QStringLiteral("NAME"));
        // The lookup set is opened first, so BRAND_NAME can be resolved as soon as ds and the grid
        // show their rows.
        brands.open();
        ds.open();
        // The window is the parent and deletes the grid; the pointer kept here owns nothing.
        grid = new DBGrid(&window);
        grid->setObjectName(QStringLiteral("DBTest"));
        grid->setMultiSelect(true);
        // The order of these calls fixes the model columns: 0 is ID, 1 is NAME and 2 is
        // BRAND_NAME. Tests that read cells through the view's model use these numbers.
        grid->addColumn(QStringLiteral("ID"));
        grid->addColumn(QStringLiteral("NAME"));
        grid->addColumn(QStringLiteral("BRAND_NAME"));
        grid->setDataSource(&source);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        // The height limits how many rows are in view, and the page key test needs that number to
        // stay well below its 40 records.
        window.resize(400, 200);
        window.show();
    }

    // Gives the order the dataset holds in memory, read by row number so that the current row need
    // not move. After a move this can differ from storedOrder().
    QList<int> ids() const
    {
        QList<int> list;
        for (int r = 0; r < ds.recordCount(); ++r)
            list << ds.valueAt(r, ds.fieldIndex(QStringLiteral("ID"))).toInt();
        return list;
    }
    // Turns the grid's bookmarks back into IDs, in the order selectedRows() hands them out. The
    // expected lists in the tests depend on that order.
    QList<int> selectedIds() const
    {
        QList<int> list;
        for (FbDataSet::Bookmark b : grid->selectedRows())
            list << ds.valueAt(ds.rowOfBookmark(b), ds.fieldIndex(QStringLiteral("ID"))).toInt();
        return list;
    }
    // Replaces the selection, so an empty list simply clears it. Each ID must be present in the
    // dataset, since indexOf() would give -1 for an unknown one and no row has that number.
    void select(const QList<int> &ids)
    {
        grid->clearSelectedRows();
        // The parameter hides the method of the same name, hence this->ids().
        for (int id : ids)
            grid->setSelected(ds.bookmarkAt(this->ids().indexOf(id)), true);
    }
    int currentId() const { return ds.asInt(QStringLiteral("ID")); }
    // Moves the current row only; the selection is set apart from it with select().
    void goTo(int id) { ds.locate(QStringLiteral("ID"), {id}); }
    // Asks the table itself with a query of its own, so it shows what was really written and not
    // what the dataset has in memory.
    QList<int> storedOrder()
    {
        FbQuery q(&t.db());
        q.setSql(QStringLiteral("SELECT ID FROM T ORDER BY POS"));
        QList<int> list;
        for (q.exec(); !q.eof(); q.next())
            list << q.asInt(QStringLiteral("ID"));
        return list;
    }
};

// Presses a line of keys ("C+A K* S+Down Space") through the routine; returns what is left of the last.
int press(GridFixture &f, const QString &keys)
{
    int left = 0;
    // Each token is one key press with its own modifiers; nothing is held down from one token to
    // the next.
    for (const QString &token : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Qt::KeyboardModifiers mods;
        QString name = token;
        // Strips leading "C+" and "S+" one at a time, so "C+S+A" gives Ctrl and Shift with "A".
        // Asking for more than two characters keeps "K+" whole, as there the plus is the key
        // itself.
        while (name.size() > 2 && name[1] == QLatin1Char('+')) {
            mods |= name[0] == QLatin1Char('C') ? Qt::ControlModifier : Qt::ShiftModifier;
            name = name.mid(2);
        }
        // A two-character name starting with K is a keypad key: "K*" becomes "*" with the keypad
        // modifier. This comes after the loop, so the K has to follow any "C+" or "S+".
        if (name.size() == 2 && name[0] == QLatin1Char('K')) {
            mods |= Qt::KeypadModifier;
            name = name.mid(1);
        }
        static const QHash<QString, int> named = {
            {QStringLiteral("+"), Qt::Key_Plus},        {QStringLiteral("-"), Qt::Key_Minus},
            {QStringLiteral("*"), Qt::Key_Asterisk},    {QStringLiteral("Esc"), Qt::Key_Escape},
            {QStringLiteral("Space"), Qt::Key_Space},   {QStringLiteral("Up"), Qt::Key_Up},
            {QStringLiteral("Down"), Qt::Key_Down},     {QStringLiteral("PgUp"), Qt::Key_PageUp},
            {QStringLiteral("PgDn"), Qt::Key_PageDown}, {QStringLiteral("Home"), Qt::Key_Home},
            {QStringLiteral("End"), Qt::Key_End},       {QStringLiteral("F5"), Qt::Key_F5}};
        // A single character outside the table stands for its own code, which for capital letters
        // equals the Qt key code: "A" is Qt::Key_A. A longer name that is not in the table gives
        // 0.
        int key = named.value(name, name.size() == 1 ? int(name[0].unicode()) : 0);
        // The routine takes the key by reference and sets it to 0 once it has used it up; a value
        // other than 0 means the grid may still handle the key.
        GridSelectKeys(f.grid, &f.ds, key, mods);
        // Overwritten on every turn, so the result tells nothing about earlier keys, and an empty
        // line of keys returns 0.
        left = key;
    }
    return left;
}

// Keeps each setBusy() call in order, so a test can check that the flag was raised once and
// dropped once, not just how it ended.
class RecordingBusy : public BusyFlag
{
public:
    void setBusy(bool on) override { history << on; }
    // The latest call decides; before the first call the flag counts as not busy.
    bool isBusy() const override { return !history.isEmpty() && history.last(); }
    QList<bool> history;
};

using Ids = QList<int>;

} // namespace

class TestGridRoutines : public QObject
{
    Q_OBJECT
private slots:
    void selectionKeys_data();
    void selectionKeys();
    void pageKeysUseTheRowsShown();
    void keysReachTheRoutineThroughTheGrid();
    void moveRows_data();
    void moveRows();
    void renumberAfterMovesKeepsTheCurrentRow();
    void deleteWithoutSelectionTakesTheCurrentRow();
    void deleteManyMovesTheBarEveryTenRows();
    void deleteStopsAtARefusedRow();
    void lookupSetsCloseAndOpen();
    void keyValueCombo();
    void columnLookupByFieldName();
};

// Each row starts on record "start" of ten with "before" selected, sends "keys", then expects the
// selection "after" and the current record "current". "lastPasses" tells whether the last key is
// left for the grid to handle.
void TestGridRoutines::selectionKeys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<Ids>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<Ids>("after");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("lastPasses");
    const Ids all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Ctrl+A selects all ten, then keypad star leaves none selected and the current row on 1
    // instead of the starting row 3.
    QTest::newRow("ctrl A then keypad star") << 3 << Ids{} << "C+A K*" << Ids{} << 1 << false;
    QTest::newRow("ctrl A ignores shift") << 3 << Ids{} << "C+S+A" << all << 3 << false;
    QTest::newRow("keypad plus") << 3 << Ids{} << "K+" << all << 3 << false;
    // Only the keypad modifier makes plus a selection key; the same character from the main keys
    // goes through unchanged.
    QTest::newRow("plain plus is no key of ours") << 3 << Ids{} << "+" << Ids{} << 3 << true;
    QTest::newRow("esc clears") << 3 << Ids{2, 5} << "Esc" << Ids{} << 3 << false;
    QTest::newRow("ctrl Q clears") << 3 << Ids{2, 5} << "C+Q" << Ids{} << 3 << false;
    QTest::newRow("keypad minus clears") << 3 << Ids{2, 5} << "K-" << Ids{} << 3 << false;
    // Inverting {1, 2} selects 3 to 10, and the current row goes from 7 to 3, the first selected
    // one.
    QTest::newRow("ctrl I inverts and goes to the first")
        << 7 << Ids{1, 2} << "C+I" << Ids{3, 4, 5, 6, 7, 8, 9, 10} << 3 << false;
    // Space does its work and still passes, unlike the other selection keys, so the caller must
    // not take a key that passes as one that did nothing.
    QTest::newRow("space toggles and passes") << 4 << Ids{} << "Space" << Ids{4} << 4 << true;
    QTest::newRow("space twice") << 4 << Ids{} << "Space Space" << Ids{} << 4 << true;
    // From row 1 the first press toggles 1 and goes to 2, the second toggles 2 and goes to 3. Row
    // 3 is current but not selected.
    QTest::newRow("shift down twice") << 1 << Ids{} << "S+Down S+Down" << Ids{1, 2} << 3 << false;
    // Each shifted arrow toggles the row it leaves.
    QTest::newRow("shift up after two downs") << 1 << Ids{} << "S+Down S+Down S+Up" << Ids{1, 2, 3} << 2 << false;
    // The same toggling takes rows away: leaving 3 and then 2 deselects both, and row 1 stays
    // selected as the current row.
    QTest::newRow("shift up shrinks from below") << 3 << Ids{1, 2, 3} << "S+Up S+Up" << Ids{1} << 1 << false;
    // There is no row to go to, but the last row is still toggled.
    QTest::newRow("shift down on the last row") << 10 << Ids{} << "S+Down" << Ids{10} << 10 << false;
    // Toggles every row from the current one to the first, both included: 4, 3 and 1 become
    // selected, while 2 was selected before and drops out.
    QTest::newRow("shift home") << 4 << Ids{2} << "S+Home" << Ids{1, 3, 4} << 1 << false;
    QTest::newRow("shift end") << 8 << Ids{} << "S+End" << Ids{8, 9, 10} << 10 << false;
    QTest::newRow("home") << 5 << Ids{} << "Home" << Ids{} << 1 << false;
    QTest::newRow("end") << 5 << Ids{} << "End" << Ids{} << 10 << false;
    QTest::newRow("up and down") << 5 << Ids{} << "Up Up Down" << Ids{} << 4 << false;
    QTest::newRow("ctrl up is up") << 5 << Ids{} << "C+Up" << Ids{} << 4 << false;
    QTest::newRow("up on the first row") << 1 << Ids{} << "Up" << Ids{} << 1 << false;
    // Keys with no meaning here change neither the selection nor the current row and reach the
    // grid as they came.
    QTest::newRow("other keys") << 5 << Ids{5} << "Z C+Z F5" << Ids{5} << 5 << true;
}

void TestGridRoutines::selectionKeys()
{
    QFETCH(int, start);
    QFETCH(Ids, before);
    QFETCH(QString, keys);
    QFETCH(Ids, after);
    QFETCH(int, current);
    QFETCH(bool, lastPasses);
    GridFixture f(10);
    f.goTo(start);
    f.select(before);
    const int left = press(f, keys);
    QCOMPARE(f.selectedIds(), after);
    QCOMPARE(f.currentId(), current);
    // Reduces the remaining key code to used up or passed on, since the table does not say which
    // code is left.
    QCOMPARE(left != 0, lastPasses);
}

void TestGridRoutines::pageKeysUseTheRowsShown()
{
    GridFixture f(40);
    const int rows = f.grid->rowCountShown();
    // The sums below need a few visible rows, and fewer than 20 of them so that a page down from
    // row 1 stays clear of the last of the 40 records.
    QVERIFY2(rows > 2 && rows < 20, qPrintable(QString::number(rows)));
    f.goTo(1);
    press(f, QStringLiteral("PgDn"));
    // A page is one row less than the view shows: with 7 rows in view, page down from 1 lands on
    // 7.
    QCOMPARE(f.currentId(), 1 + rows - 1);
    press(f, QStringLiteral("PgUp"));
    QCOMPARE(f.currentId(), 1);
    press(f, QStringLiteral("S+PgDn"));
    // With Shift a page is only half the view, rounded up: 7 rows give 4, so 1 to 4 are toggled
    // and 5 becomes current. With 8 rows the half is also 4.
    const int half = (rows + 1) / 2;
    Ids toggled;
    for (int i = 1; i <= half; ++i)
        toggled << i;
    QCOMPARE(f.selectedIds(), toggled);
    QCOMPARE(f.currentId(), 1 + half);
    // Paging past the end stops at the last record.
    f.goTo(40);
    press(f, QStringLiteral("PgDn"));
    QCOMPARE(f.currentId(), 40);
}

void TestGridRoutines::keysReachTheRoutineThroughTheGrid()
{
    GridFixture f(10);
    QList<int> passed;
    // Hooks the routine in as a form would, so this test covers the way from a key event in the
    // view to GridSelectKeys, which press() skips.
    f.grid->onKeyDown = [&](int &key, Qt::KeyboardModifiers mods) {
        if (key == Qt::Key_Shift)
            return; // the test presses the modifier as a key of its own
        GridSelectKeys(f.grid, &f.ds, key, mods);
        passed << key;
    };
    f.goTo(2);
    f.grid->view()->setFocus();
    QTest::keyClick(f.grid->view(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(f.grid->view(), Qt::Key_Space);
    // Row 3 stays selected although Space was passed on, so the view must not toggle it a second
    // time. The list is in parentheses because the macro would otherwise be split at its commas.
    QCOMPARE(f.selectedIds(), (Ids{2, 3}));
    QCOMPARE(f.currentId(), 3);
    // Shift+Down was used up and arrives as 0, while Space keeps its code.
    QCOMPARE(passed, (QList<int>{0, int(Qt::Key_Space)}));
    // View rows count from 0, so row 2 is the record with ID 3.
    QCOMPARE(f.grid->view()->currentIndex().row(), 2);
}

// Six records, with the current row on 5 before the call. After a move up the topmost selected row
// is expected to be current, after a move down the lowest one.
void TestGridRoutines::moveRows_data()
{
    QTest::addColumn<Ids>("selected");
    QTest::addColumn<bool>("up");
    QTest::addColumn<Ids>("order");
    QTest::addColumn<int>("current");
    QTest::newRow("top block stays") << Ids{1, 2} << true << Ids{1, 2, 3, 4, 5, 6} << 1;
    // Row 3 passes 2, then 4 passes 2 as well, so the block keeps its inner order: 1, 3, 4, 2.
    QTest::newRow("block moves up") << Ids{3, 4} << true << Ids{1, 3, 4, 2, 5, 6} << 3;
    // Row 1 has nowhere to go and stays, but this does not hold back row 3, which passes 2.
    QTest::newRow("only the free row moves") << Ids{1, 3} << true << Ids{1, 3, 2, 4, 5, 6} << 1;
    // With nothing selected the routine takes the current row, 5, and puts it above 4.
    QTest::newRow("current row without selection") << Ids{} << true << Ids{1, 2, 3, 5, 4, 6} << 5;
    QTest::newRow("bottom block stays") << Ids{5, 6} << false << Ids{1, 2, 3, 4, 5, 6} << 6;
    QTest::newRow("row moves down") << Ids{4} << false << Ids{1, 2, 3, 5, 4, 6} << 4;
    // Row 3 passes 4 and row 1 passes 2, each by a single step, which gives 2, 1, 4, 3.
    QTest::newRow("apart rows move down") << Ids{1, 3} << false << Ids{2, 1, 4, 3, 5, 6} << 3;
}

void TestGridRoutines::moveRows()
{
    QFETCH(Ids, selected);
    QFETCH(bool, up);
    QFETCH(Ids, order);
    QFETCH(int, current);
    GridFixture f(6);
    f.goTo(5);
    f.select(selected);
    up ? MoveRowsUp(&f.ds, f.grid) : MoveRowsDown(&f.ds, f.grid);
    QCOMPARE(f.ids(), order);
    QCOMPARE(f.currentId(), current);
    QCOMPARE(f.storedOrder(), (Ids{1, 2, 3, 4, 5, 6})); // the database is not touched
    // Controls must be on again after the move, or the grid would no longer follow the dataset.
    QVERIFY(!f.ds.controlsDisabled());
    // Looks up where the dataset now has ID 3 and asks the view's model for that row, which shows
    // that the grid has taken over the new order.
    QCOMPARE(f.grid->view()->model()->index(f.ids().indexOf(3), 0).data().toString(), QStringLiteral("3"));
}

void TestGridRoutines::renumberAfterMovesKeepsTheCurrentRow()
{
    GridFixture f(6);
    // The selection follows the rows and not their places, so the second call moves 4 and 5 again:
    // 1, 2, 4, 5, 3, 6 and then 1, 4, 5, 2, 3, 6.
    f.select({4, 5});
    MoveRowsUp(&f.ds, f.grid);
    MoveRowsUp(&f.ds, f.grid);
    // Without this the next call would move 4 and 5 again instead of the current row 6.
    f.grid->clearSelectedRows();
    f.goTo(6);
    MoveRowsUp(&f.ds, f.grid);
    const Ids moved{1, 4, 5, 2, 6, 3};
    QCOMPARE(f.ids(), moved);
    f.goTo(2);
    // Writes the order seen in the dataset into POS. Until this call the moves exist in memory
    // only.
    RenumberPos(&f.ds);
    QCOMPARE(f.storedOrder(), moved);
    QCOMPARE(f.ids(), moved);
    QCOMPARE(f.currentId(), 2);
    FbQuery q(&f.t.db());
    // Joins the stored positions into one text. They began as 10 to 60, so 1 to 6 shows that each
    // row was written, without gaps or doubles.
    q.setSql(QStringLiteral("SELECT LIST(POS, ',') AS L FROM (SELECT POS FROM T ORDER BY POS)"));
    QVERIFY(q.exec());
    QCOMPARE(q.asString(QStringLiteral("L")), QStringLiteral("1,2,3,4,5,6"));
    QVERIFY(f.brands.isActive());
    QVERIFY(f.t.errors.isEmpty());

    FbDataSet closed(&f.t.db());
    RenumberPos(&closed); // nothing to do on a closed dataset
    QVERIFY(!closed.isActive());
}

void TestGridRoutines::deleteWithoutSelectionTakesTheCurrentRow()
{
    GridFixture f(6);
    f.goTo(4);
    // Passes no progress bar and no busy flag; the routine has to work without either.
    DeleteSelectedRows(&f.ds, f.grid, nullptr);
    QCOMPARE(f.storedOrder(), (Ids{1, 2, 3, 5, 6}));
    QCOMPARE(f.ids(), (Ids{1, 2, 3, 5, 6}));
    QCOMPARE(f.grid->selectedCount(), 0);
    QVERIFY(f.t.errors.isEmpty());
}

void TestGridRoutines::deleteManyMovesTheBarEveryTenRows()
{
    GridFixture f(30);
    // Declared after the fixture, so the panel is destroyed before its parent window and is not
    // deleted twice. The bar belongs to the panel.
    QWidget panel(&f.window);
    auto *bar = new QProgressBar(&panel);
    panel.hide();
    Ids selected;
    for (int id = 3; id <= 27; ++id)
        selected << id;
    f.select(selected);
    // A new QProgressBar has no value yet, so setting it to 0 counts as a change and is recorded
    // too.
    QSignalSpy moved(bar, &QProgressBar::valueChanged);
    bool panelShown = false;
    // The panel is hidden again when the routine returns, so its visibility has to be caught while
    // the bar is moving.
    connect(bar, &QProgressBar::valueChanged, this, [&] { panelShown = panelShown || panel.isVisible(); });
    RecordingBusy busy;
    DeleteSelectedRows(&f.ds, f.grid, bar, &busy);

    QList<int> values;
    for (const QList<QVariant> &args : moved)
        values << args.first().toInt();
    // With 25 rows counted from 0 the bar moves at rows 0, 10 and 20, and its maximum is the last
    // index, 24.
    QCOMPARE(values, (QList<int>{0, 10, 20}));
    QCOMPARE(bar->maximum(), 24);
    QVERIFY(panelShown);
    QVERIFY(!panel.isVisible());
    QCOMPARE(busy.history, (QList<bool>{true, false}));
    QCOMPARE(f.storedOrder(), (Ids{1, 2, 28, 29, 30}));
    QCOMPARE(f.ids(), (Ids{1, 2, 28, 29, 30}));
    QCOMPARE(f.grid->selectedCount(), 0);
    QVERIFY(f.brands.isActive());
    QVERIFY(!f.ds.controlsDisabled());
    // Automatic commit has to be on as before, and no update transaction may be left open.
    QVERIFY(f.ds.autoCommit());
    QVERIFY(!f.t.update().isActive());
}

void TestGridRoutines::deleteStopsAtARefusedRow()
{
    GridFixture f(8);
    // The trigger makes the database refuse to delete row 5 only. SET TERM changes the script's
    // end mark for a while, so that the semicolons inside the trigger body do not cut it short.
    QVERIFY(f.t.exec(QStringLiteral("CREATE EXCEPTION E_KEEP 'row 5 stays';"
                                    "SET TERM ^ ;"
                                    "CREATE TRIGGER T_KEEP FOR T BEFORE DELETE AS BEGIN "
                                    "IF (OLD.ID = 5) THEN EXCEPTION E_KEEP; END^"
                                    "SET TERM ; ^")));
    // Rows 3 and 4 can be deleted, 5 is refused, and 6 and 7 could be deleted but must not be
    // tried.
    f.select({3, 4, 5, 6, 7});
    RecordingBusy busy;
    DeleteSelectedRows(&f.ds, f.grid, nullptr, &busy);
    QCOMPARE(f.t.errors.size(), 1);
    // The rows before the refused one are gone; it and the rows after it stay, and the window is usable.
    QCOMPARE(f.storedOrder(), (Ids{1, 2, 5, 6, 7, 8}));
    QCOMPARE(f.ids(), (Ids{1, 2, 5, 6, 7, 8}));
    QCOMPARE(busy.history, (QList<bool>{true, false}));
    QVERIFY(!f.ds.controlsDisabled());
    QVERIFY(!f.t.update().isActive());
}

void TestGridRoutines::lookupSetsCloseAndOpen()
{
    GridFixture f(3);
    const int field = f.ds.fieldIndex(QStringLiteral("BRAND_NAME"));
    QVERIFY(f.ds.isLookupField(field));
    QCOMPARE(f.ds.asString(QStringLiteral("BRAND_NAME")), QStringLiteral("Acme"));
    CloseLookupSets(&f.ds);
    QVERIFY(!f.brands.isActive());
    // The row still has its BRAND_ID, but with the lookup set closed there is nothing to resolve
    // it with, so the field is null.
    QVERIFY(f.ds.value(QStringLiteral("BRAND_NAME")).isNull());
    QVERIFY(f.t.exec(QStringLiteral("UPDATE BRAND SET NAME = 'Acme Ltd' WHERE ID = 1;")));
    // The new name has to be committed before the set is opened again, so that other transactions
    // can see it.
    QVERIFY(f.t.update().commit());
    OpenLookupSets(&f.ds);
    QVERIFY(f.brands.isActive());
    QCOMPARE(f.ds.asString(QStringLiteral("BRAND_NAME")), QStringLiteral("Acme Ltd"));
    // Column 2 is BRAND_NAME; the grid must show the new name without ds being opened again.
    QCOMPARE(f.grid->view()->model()->index(0, 2).data().toString(), QStringLiteral("Acme Ltd"));
}

void TestGridRoutines::keyValueCombo()
{
    // The folder and the error list are declared before the data module, so both still exist while
    // the module is being destroyed.
    QTemporaryDir dir;
    QList<FbErrorEvent> errors;
    TDMMain dm;
    // FillKeyValueCombo() is handed no database, so the global has to point at this module before
    // the first call. It is set back to null at the end because the module is local.
    DMMain = &dm;
    FbDatabase *db = dm.FIBDatabase;
    // The key-set tables as the shop's schema script makes them.
    const QString file = dir.filePath(QStringLiteral("DATABASE.FDB"));
    QCOMPARE(dm.CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                                   testsupport::programFolder() + QStringLiteral("/Install.sql")),
             TDMMain::Created);
    QVERIFY(dm.ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8")));
    // Set once the database is connected, so the list holds errors from the statements and combo
    // fills below.
    db->setErrorHandler([&](const FbErrorEvent &e) { errors << e; });
    QVERIFY(dm.QAutoCommit);
    // The two status entries have POS values opposite to their IDs, so a list sorted by ID would
    // show. 'O''X' is a set code with a quote in it, which must not break the query.
    for (const char *sql : {"CREATE TABLE GOODS (ID INTEGER, STATUS_KEY VARCHAR(40), MASK VARCHAR(200))",
                            "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) "
                            "VALUES (1, 'STORE_STATUS_KEY', 'kAbsent', 'Нет в наличии', 2)",
                            "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) "
                            "VALUES (2, 'STORE_STATUS_KEY', 'kPresent', 'В наличии', 1)",
                            "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (3, 'O''X', "
                            "'kQuoted', 'quoted', 1)",
                            "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) "
                            "VALUES (4, 'FILES_PROFILE', 'Small', '<profile width=\"100\"/>', 1)",
                            "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (5, "
                            "'FILES_MASK', 'Mask one', 'x', 1)",
                            "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (6, "
                            "'FILES_MASK', 'Mask two', 'y', 2)",
                            "INSERT INTO CUT_FILES_KEY_VALUE (ID, ELEM_ID, FILE_NAME, UPLOAD_TIME) VALUES (1, 5, "
                            "'m1.png', '2009-02-03 09:05:41')",
                            "INSERT INTO GOODS VALUES (1, 'kAbsent', NULL)"}) {
        // The texts hold Cyrillic letters, so they are converted from UTF-8 explicitly.
        dm.QAutoCommit->setSql(QString::fromUtf8(sql));
        QVERIFY2(dm.QAutoCommit->exec(), sql);
    }

    DBComboBox combo;
    // Kind 0 shows VALUE_TXT and keeps KEY_NAME as the key, sorted by POS: 'kPresent' with 1 comes
    // before 'kAbsent' with 2.
    FillKeyValueCombo(0, &combo, QStringLiteral("STORE_STATUS_KEY"));
    QCOMPARE(combo.items(), (QStringList{QStringLiteral("В наличии"), QStringLiteral("Нет в наличии")}));
    QCOMPARE(combo.keyItems(), (QStringList{QStringLiteral("kPresent"), QStringLiteral("kAbsent")}));
    FillKeyValueCombo(0, &combo, QStringLiteral("O'X"));
    QCOMPARE(combo.keyItems(), QStringList{QStringLiteral("kQuoted")});
    // An unknown set must also remove the entries of the fill before it.
    FillKeyValueCombo(0, &combo, QStringLiteral("NO_SUCH_SET"));
    QCOMPARE(combo.count(), 0);
    QVERIFY(combo.keyItems().isEmpty());
    // Kind 1 turns the columns round: KEY_NAME is shown and VALUE_TXT is kept as the key.
    FillKeyValueCombo(1, &combo, QStringLiteral("FILES_PROFILE"));
    QCOMPARE(combo.items(), QStringList{QStringLiteral("Small")});
    QCOMPARE(combo.keyItems(), QStringList{QStringLiteral("<profile width=\"100\"/>")});
    // Kind 2 shows mask names and keeps file paths built from the upload time: 2009-02-03 09:05:41
    // gives 2009/02_03/09_05, without the seconds. "Mask two" has no file, so its key is empty but
    // still there, which keeps both lists the same length.
    FillKeyValueCombo(2, &combo, QString());
    QCOMPARE(combo.items(), (QStringList{QStringLiteral("Mask one"), QStringLiteral("Mask two")}));
    QCOMPARE(combo.keyItems(), (QStringList{QStringLiteral("files/2009/02_03/09_05/m1.png"), QString()}));
    QVERIFY(errors.isEmpty());

    FbDataSet goods(db);
    goods.setSelectSql(QStringLiteral("SELECT ID, STATUS_KEY, MASK FROM GOODS"));
    QVERIFY(goods.open());
    DataSource source(&goods, nullptr);
    DBComboBox status, mask;
    status.setDataSource(&source);
    status.setDataField(QStringLiteral("STATUS_KEY"));
    mask.setDataSource(&source);
    mask.setDataField(QStringLiteral("MASK"));
    // Refilling a bound combo must show the text for the record's key again, without putting the
    // dataset into edit state.
    FillKeyValueCombo(0, &status, QStringLiteral("STORE_STATUS_KEY"));
    QCOMPARE(status.currentText(), QStringLiteral("Нет в наличии"));
    QCOMPARE(goods.state(), FbDataSet::dsBrowse);

    // In edit state the value goes back (a mask takes the first entry); an inserted row is left alone.
    QVERIFY(goods.edit());
    FillKeyValueCombo(0, &status, QStringLiteral("STORE_STATUS_KEY"));
    QCOMPARE(goods.asString(QStringLiteral("STATUS_KEY")), QStringLiteral("kAbsent"));
    // MASK was null in this record, so the fill writes the key of the first mask into it.
    FillKeyValueCombo(2, &mask, QString());
    QCOMPARE(goods.asString(QStringLiteral("MASK")), QStringLiteral("files/2009/02_03/09_05/m1.png"));
    goods.cancel();
    // On a new record the same two fills must leave both fields null, so that filling the lists
    // does not choose a value for the user.
    QVERIFY(goods.append());
    FillKeyValueCombo(2, &mask, QString());
    FillKeyValueCombo(0, &status, QStringLiteral("STORE_STATUS_KEY"));
    QVERIFY(goods.isNull(QStringLiteral("MASK")));
    QVERIFY(goods.isNull(QStringLiteral("STATUS_KEY")));
    QCOMPARE(goods.state(), FbDataSet::dsInsert);
    goods.cancel();
    goods.close();
    DMMain = nullptr;
}

void TestGridRoutines::columnLookupByFieldName()
{
    DBGrid grid;
    grid.addColumn(QStringLiteral("ID"));
    grid.addColumn(QStringLiteral("Name"));
    grid.addColumn(QStringLiteral("PRICE"));
    grid.addColumn(QStringLiteral("NAME"));
    QCOMPARE(GridColumnIndex(&grid, QStringLiteral("price")), 2);
    // Both "Name" at 1 and "NAME" at 3 match when case is ignored, and the later column is the
    // answer.
    QCOMPARE(GridColumnIndex(&grid, QStringLiteral("name")), 3);
    QCOMPARE(GridColumnIndex(&grid, QStringLiteral("NO_SUCH")), -1);
    // A null grid gives the same -1 as an unknown field name.
    QCOMPARE(GridColumnIndex(nullptr, QStringLiteral("ID")), -1);
    DBLookupComboBox combo;
    combo.setColumns({{QStringLiteral("NAME"), QString(), 0}, {QStringLiteral("Min_Proc"), QString(), 0}});
    // The lookup combo's columns are compared without regard to case too.
    QCOMPARE(LookupColumnIndex(&combo, QStringLiteral("MIN_PROC")), 1);
    QCOMPARE(LookupColumnIndex(&combo, QStringLiteral("MAX_PROC")), -1);
}

QTEST_MAIN(TestGridRoutines)
#include "tst_gridroutines.moc"
