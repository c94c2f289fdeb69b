/*
 * Lists the suppliers from the local PROVIDER table in a read-only grid and sends each edit of a
 * row's fields through one modal dialog. The constructor wires data set, grid, ordered list, keys
 * and actions, with the check-out set-up last. Adding and editing meet in editInDialog: the add
 * path first appends a row through the list, the edit path takes the current row. Either way the
 * row ends up posted, or its edit is cancelled and a new row deleted.
 */
#include "catalogue/references/TFProvider.h"

#include "catalogue/references/TFProviderValue.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/WindowRegistry.h"
#include "ui_TFProvider.h"

#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

// Cleared again by the destructor, so it does not dangle once the window is gone.
TFProvider *FProvider = nullptr;

namespace {

// Evaluated during static initialisation for its side effect alone, the registration; nobody reads
// the constant, hence maybe_unused.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AProvider"), FProvider);

// Shared by the select, insert and refresh statements. The VALUES list and the update statement
// spell the fields out again, so a new column has to be added in those places too.
const char *const kColumns = "ID, SKEY, NAME, MANAGER, PHONES, EMAILS, STORE, SERV_ADDR, SERV_PHONE, NOTICE, POS";

} // namespace

TFProvider::TFProvider(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_PROVIDER"), QStringLiteral("PUT_PROVIDER"), parent),
      ui(std::make_unique<Ui::TFProvider>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AProvider"));

    const QString columns = QString::fromLatin1(kColumns);
    // Sorting by ID after POS gives rows with the same position a fixed order.
    FDSProvider = NewDataSet(
        this, "FDSProvider",
        {.select = "SELECT " + columns + " FROM PROVIDER ORDER BY POS, ID",
         .insert = "INSERT INTO PROVIDER (" + columns +
                   ") VALUES (:ID, :SKEY, :NAME, :MANAGER, :PHONES, :EMAILS, :STORE, :SERV_ADDR, :SERV_PHONE, "
                   ":NOTICE, :POS)",
         .update = "UPDATE PROVIDER SET SKEY = :SKEY, NAME = :NAME, MANAGER = :MANAGER, PHONES = :PHONES, "
                   "EMAILS = :EMAILS, STORE = :STORE, SERV_ADDR = :SERV_ADDR, SERV_PHONE = :SERV_PHONE, "
                   "NOTICE = :NOTICE, POS = :POS WHERE ID = :OLD_ID",
         .remove = "DELETE FROM PROVIDER WHERE ID = :OLD_ID",
         .refresh = "SELECT " + columns + " FROM PROVIDER WHERE ID = :ID",
         .autoCommit = true});
    DSProvider = NewDataSource(this, "DSProvider", FDSProvider);
    FbDatabase *db = DMMain->FIBDatabase;
    // The key is drawn when the row is created, so the dialog can already show it. Generators
    // stand outside transactions: a new row that is cancelled leaves a gap in the ids.
    FDSProvider->onNewRecord = [db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_PROVIDER_ID")));
    };

    // Rows are edited in the dialog only.
    DBGrid *grid = ui->DBProvider;
    grid->setDataSource(DSProvider);
    grid->setReadOnly(true);
    grid->setMultiSelect(true);
    // A width of 0 keeps the grid's own width. Only NOTICE has it, as the last section is
    // stretched over the remaining space.
    const std::pair<const char *, int> shown[] = {{"ID", 50},       {"SKEY", 80},       {"NAME", 200},
                                                  {"MANAGER", 140}, {"PHONES", 130},    {"EMAILS", 150},
                                                  {"STORE", 120},   {"SERV_ADDR", 150}, {"SERV_PHONE", 120},
                                                  {"NOTICE", 0}};
    for (const auto &[field, width] : shown) {
        DBGridColumn *c = grid->addColumn(QLatin1String(field), QLatin1String(field));
        if (width > 0)
            grid->setColumnWidth(c, width);
    }
    grid->view()->horizontalHeader()->setStretchLastSection(true);

    m_providers = new OrderedList(this, FDSProvider, grid, {ui->AProvAdd, ui->AProvDel, ui->AProvUp, ui->AProvDown});
    m_providers->setNewName(QStringLiteral("NewProvider"));
    m_providers->onAdd = [this]() { AProvAddExecute(); };
    // Enter edits; the list's keys follow.
    grid->onKeyDown = [this, grid](int &key, Qt::KeyboardModifiers modifiers) {
        // With a cell editor open, or with Ctrl, Shift or Alt held, Enter is passed on to the
        // list. Otherwise it is used up here (key = 0) even while the edit action is disabled.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !GridEditorOpen(grid) &&
            !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))) {
            if (ui->AProvEdit->isEnabled())
                ui->AProvEdit->trigger();
            key = 0;
            return;
        }
        m_providers->keyDown(key, modifiers);
    };
    connect(grid, &DBGrid::doubleClicked, this, [this]() {
        if (ui->AProvEdit->isEnabled())
            ui->AProvEdit->trigger();
    });
    connect(ui->AProvEdit, &QAction::triggered, this, &TFProvider::AProvEditExecute);
    // The edit action depends on whether the set is open and has rows, so each signal that can
    // change either leads to updateEdit. The braced list needs member pointers of one type.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset, &FbDataSet::afterPost,
                        &FbDataSet::afterScroll})
        connect(FDSProvider, signal, this, &TFProvider::updateEdit);
    connect(FDSProvider, &FbDataSet::rowRemoved, this, &TFProvider::updateEdit);
    connect(FDSProvider, &FbDataSet::rowInserted, this, &TFProvider::updateEdit);
    // Sets the starting state, before any signal has come.
    updateEdit();

    connect(ui->ASavePosProvider, &QAction::triggered, this, [this]() { SaveLocally(); });
    connect(ui->AFormDesign, &QAction::triggered, this,
            [this]() { AFormDesignExecute(ui->DBProvider, MainServices::language()); });
    SetUpActionBar(ui->TBProvider, grid->view(),
                   {ui->AProvAdd, ui->AProvEdit, ui->AProvDel, ui->AProvUp, ui->AProvDown, ui->ASavePosProvider,
                    ui->AFormDesign})
        ->setObjectName(QStringLiteral("PMProvider"));

    LoadLanguageSet(this, LangMessages, MainServices::language());
    setUpCheckOut();
}

TFProvider::~TFProvider()
{
    // An instance that the global does not point to leaves it alone.
    if (FProvider == this)
        FProvider = nullptr;
}

// Searches the window's children at any depth by object name; null when no action has that name.
QAction *TFProvider::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TFProvider::updateEdit()
{
    ui->AProvEdit->setEnabled(FDSProvider->isActive() && FDSProvider->recordCount() > 0);
}

// Without an appended row no dialog opens. The true tells editInDialog that Cancel must take the
// row away again.
void TFProvider::AProvAddExecute()
{
    if (m_providers->appendRow())
        editInDialog(true);
}

void TFProvider::AProvEditExecute()
{
    if (ui->AProvEdit->isEnabled() && FDSProvider->postPending())
        editInDialog(false);
}

void TFProvider::editInDialog(bool added)
{
    if (!FDSProvider->edit())
        return;
    // Made at first use as a child of this window and then reused. It dies with the window and
    // clears its global pointer itself, so a later window makes a new one.
    if (!FProviderValue)
        FProviderValue = new TFProviderValue(this);
    FProviderValue->setDataSource(DSProvider);
    for (;;) {
        if (ModalLayer::execDialog(FProviderValue) != QDialog::Accepted) {
            FDSProvider->cancel();
            // appendRow put the row in before the dialog opened, so cancelling the edit drops only
            // what was typed; the row itself has to be deleted as well.
            if (added)
                FDSProvider->deleteRow();
            return;
        }
        // A row that cannot be written (the error was shown) goes back to the dialog as it was typed.
        if (FDSProvider->post())
            return;
    }
}
