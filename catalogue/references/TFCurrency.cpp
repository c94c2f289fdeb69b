/*
 * Sets up an editing window for the CURRENCY table on top of a check-out base class that is given
 * the commands to get and put the list. One dataset feeds the grid, and an ordered list object
 * ties the add, delete and move actions to both. Hooks on the dataset fill in a new row and round
 * its multiplier before it is posted. The constructor does the wiring in order of need: dataset,
 * grid, ordered list, actions, captions and at last the check-out.
 */
#include "catalogue/references/TFCurrency.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "shell/ActionBar.h"
#include "shell/CurrencyAmount.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/WindowRegistry.h"
#include "ui_TFCurrency.h"

#include <QHeaderView>
#include <QMenu>
#include <QModelIndex>
#include <QTableView>

TFCurrency *FCurrency = nullptr;

namespace {

// The variable exists for its initialiser, which registers the window while the program's static
// objects are being set up. Nothing reads the value, hence the attribute.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("ACurrency"), FCurrency);

// Shared by the select, insert and refresh statements. The insert's list of parameters is written
// out by hand and must keep this order.
const char *const kColumns = "ID, SKEY, NAME, MULTIPLEX, DIVISION, POS";

} // namespace

TFCurrency::TFCurrency(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_CURRENCY"), QStringLiteral("PUT_CURRENCY"), parent),
      ui(std::make_unique<Ui::TFCurrency>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("ACurrency"));

    const QString columns = QString::fromLatin1(kColumns);
    // Rows with equal POS are ordered by ID, so their order doesn't change between openings. The
    // update doesn't set ID; it finds its row by the OLD_ID parameter.
    FDSCurrency = NewDataSet(
        this, "FDSCurrency",
        {.select = "SELECT " + columns + " FROM CURRENCY ORDER BY POS, ID",
         .insert = "INSERT INTO CURRENCY (" + columns + ") VALUES (:ID, :SKEY, :NAME, :MULTIPLEX, :DIVISION, :POS)",
         .update = "UPDATE CURRENCY SET SKEY = :SKEY, NAME = :NAME, MULTIPLEX = :MULTIPLEX, DIVISION = :DIVISION, "
                   "POS = :POS WHERE ID = :OLD_ID",
         .remove = "DELETE FROM CURRENCY WHERE ID = :OLD_ID",
         .refresh = "SELECT " + columns + " FROM CURRENCY WHERE ID = :ID",
         .autoCommit = true});
    DSCurrency = NewDataSource(this, "DSCurrency", FDSCurrency);
    // DMMain is used without a check, so it must exist before this window is created.
    FbDatabase *db = DMMain->FIBDatabase;
    // A new currency is worth one unit of the base until told otherwise; how is left to the user.
    FDSCurrency->onNewRecord = [db](FbDataSet *d) {
        // The ID is drawn from the generator as soon as the row is made, so it is known before the
        // first post.
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_CURRENCY_ID")));
        d->setValue(QStringLiteral("MULTIPLEX"), 1.0);
    };
    // The multiplier is money: kept to four decimals, as the server and the other windows read it.
    FDSCurrency->beforePost = [](FbDataSet *d) {
        const QVariant multiplex = d->value(QStringLiteral("MULTIPLEX"));
        // The value is written only when rounding changes it: 1.23456 becomes 1.2346, while 1.5
        // and an empty value are left alone.
        if (!multiplex.isNull() && d->asDouble(QStringLiteral("MULTIPLEX")) != RoundMoney(multiplex.toDouble()))
            return d->setValue(QStringLiteral("MULTIPLEX"), RoundMoney(multiplex.toDouble()));
        return true;
    };

    DBGrid *grid = ui->DBCurrency;
    grid->setDataSource(DSCurrency);
    grid->setMultiSelect(true);
    grid->setEnterMovesLikeTab(true);
    // The order of these calls fixes the column numbers: ID is 0, SKEY 1 and NAME 2, and the add
    // handler below counts on the last.
    grid->setColumnWidth(grid->addColumn(QStringLiteral("ID"), QStringLiteral("ID")), 50);
    grid->column(0)->setReadOnly(true);
    grid->addColumn(QStringLiteral("SKEY"), QStringLiteral("SKEY"))->setVisible(false);
    grid->setColumnWidth(grid->addColumn(QStringLiteral("NAME"), QStringLiteral("NAME")), 220);
    DBGridColumn *multiplex = grid->addColumn(QStringLiteral("MULTIPLEX"), QStringLiteral("MULTIPLEX"));
    multiplex->setDisplayFormat(QStringLiteral("#,##0.0000"));
    grid->setColumnWidth(multiplex, 130);
    // The captions of the two ways come from the language set.
    DBGridColumn *division = grid->addColumn(QStringLiteral("DIVISION"), QStringLiteral("DIVISION"));
    // Captions and keys pair by position: Multiply stores 0 and Divide stores 1. A change in one
    // list needs the same change in the other.
    division->setPickList({QStringLiteral("Multiply"), QStringLiteral("Divide")});
    division->setKeyList({QStringLiteral("0"), QStringLiteral("1")});
    grid->view()->horizontalHeader()->setStretchLastSection(true);
    // Leaving a cell posts a pending edit at once, without waiting for the user to leave the row.
    connect(grid, &DBGrid::columnExit, FDSCurrency, &FbDataSet::postPending);

    m_currencies =
        new OrderedList(this, FDSCurrency, grid, {ui->ACurrAdd, ui->ACurrDel, ui->ACurrUp, ui->ACurrDown});
    m_currencies->setNewName(QStringLiteral("NewCurrency"));
    // The new row is named, then edited in the grid.
    m_currencies->onAdd = [this, grid]() {
        // When no row could be added, the focus and the current cell stay where they are.
        if (!m_currencies->appendRow())
            return;
        const int name = grid->columns().indexOf(grid->column(2));
        grid->view()->setFocus();
        // Puts the cursor into the name cell of the row just added, which is the dataset's current
        // row.
        grid->view()->setCurrentIndex(grid->view()->model()->index(FDSCurrency->currentRow(), name));
    };

    connect(ui->ASavePosCurrency, &QAction::triggered, this, [this]() { SaveLocally(); });
    connect(ui->AFormDesign, &QAction::triggered, this,
            [this]() { AFormDesignExecute(ui->DBCurrency, MainServices::language()); });
    SetUpActionBar(ui->TBCurrency, grid->view(),
                   {ui->ACurrAdd, ui->ACurrDel, ui->ACurrUp, ui->ACurrDown, ui->ASavePosCurrency, ui->AFormDesign})
        ->setObjectName(QStringLiteral("PMCurrency"));

    // Comes after the grid's columns and the actions are made, so that they are there to receive
    // their captions.
    LoadLanguageSet(this, LangMessages, MainServices::language());
    setUpCheckOut();
}

// Clears the global only if it points at this window, so that a later use can't reach a destroyed
// object through it.
TFCurrency::~TFCurrency()
{
    if (FCurrency == this)
        FCurrency = nullptr;
}

// Searches the window's children at any depth by object name and returns null when no action has
// that name, so callers must check.
QAction *TFCurrency::action(const QString &name) const
{
    return findChild<QAction *>(name);
}
