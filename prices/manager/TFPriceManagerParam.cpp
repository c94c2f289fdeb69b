/*
 * Runs a tool window that edits the PRICE_STORE_PARAM rows belonging to the current goods row of
 * the owning price manager. FDSStoreParam is a detail set of the manager's FDSStore, so its rows
 * change with the goods grid, while FDSParam supplies the parameter names for a lookup column.
 * Both sets open when the window is shown and close when it hides. A posted edit passes through
 * afterPost to refreshManager, which has the manager reload its goods and then brings the values
 * back to the master row. Bulk changes raise m_renumbering so that this reload comes once, after
 * the loop.
 */
#include "prices/manager/TFPriceManagerParam.h"

#include "shell/LayoutBounds.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "prices/manager/TFPriceManager.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "ui_TFPriceManagerParam.h"

#include <QCloseEvent>
#include <QMenu>
#include <QStyle>
#include <QTableView>

TFPriceManagerParam *FPriceManagerParam = nullptr;

namespace {

const QString kColumns = QStringLiteral(
    "SELECT ID, BASE_ID, WAS_UPDATE, WILL_DELETE, STORE_ID, PARAM_ID, VALUE_NAME, VALUE_SUM, VALUE_CURR_ID, POS "
    "FROM PRICE_STORE_PARAM");

// Gives null when the parent is missing or is not a TFPriceManager, so callers test the result
// before using it.
TFPriceManager *managerOf(const QWidget *w)
{
    return qobject_cast<TFPriceManager *>(w->parentWidget());
}

void applyStyle(DBGridCellParams &p, const QString &style)
{
    if (MainServices *main = MainServices::instance())
        ApplySpecialRow(p.font, p.fontColor, p.background, style, main->gridOptions());
}

// NULL and 0 both give false, so a flag that was never filled in reads the same as one that is
// off.
bool above(const DBGridCellParams &p, const char *field)
{
    const QVariant v = p.value(QLatin1String(field));
    return !v.isNull() && v.toDouble() > 0;
}

} // namespace

TFPriceManagerParam::TFPriceManagerParam(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::TFPriceManagerParam>())
{
    ui->setupUi(this);
    TFPriceManager *manager = managerOf(this);
    FDSParam = NewDataSet(this, "FDSParam", {.select = "SELECT ID, NAME, KIND_KEY, POS FROM CUT_PARAM ORDER BY POS"});
    // BASE_ID is written as NULL on insert, and that NULL is what later tells a new value from one
    // the server has. The update sets WAS_UPDATE to 1 in the statement itself, so a row is marked
    // as changed whatever the record held.
    FDSStoreParam = NewDataSet(
        this, "FDSStoreParam",
        {.select = kColumns + QStringLiteral(" WHERE STORE_ID = :ID ORDER BY POS"),
         .insert = "INSERT INTO PRICE_STORE_PARAM (ID, BASE_ID, WAS_UPDATE, WILL_DELETE, STORE_ID, PARAM_ID, "
                   "VALUE_NAME, VALUE_SUM, VALUE_CURR_ID, POS) VALUES (:ID, NULL, :WAS_UPDATE, :WILL_DELETE, "
                   ":STORE_ID, :PARAM_ID, :VALUE_NAME, :VALUE_SUM, :VALUE_CURR_ID, :POS)",
         .update = "UPDATE PRICE_STORE_PARAM SET BASE_ID = :BASE_ID, WILL_DELETE = :WILL_DELETE, STORE_ID = :STORE_ID, "
                   "PARAM_ID = :PARAM_ID, VALUE_NAME = :VALUE_NAME, VALUE_SUM = :VALUE_SUM, VALUE_CURR_ID = "
                   ":VALUE_CURR_ID, POS = :POS, WAS_UPDATE = 1 WHERE ID = :OLD_ID",
         .remove = "DELETE FROM PRICE_STORE_PARAM WHERE ID = :OLD_ID",
         .refresh = kColumns + QStringLiteral(" WHERE ID = :ID AND STORE_ID = :STORE_ID"),
         .master = manager ? manager->FDSStore : nullptr,
         .autoCommit = true});
    // Running down the goods grid reads the values once the row is left alone.
    FDSStoreParam->setMasterScrollWait(100);
    // The ID comes from the generator before the row is posted, which lets AValueAddExecute
    // remember it and find the row again after a reload.
    FDSStoreParam->onNewRecord = [manager](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), DMMain->GenId(QStringLiteral("GEN_PRICE_STORE_PARAM_ID")));
        d->setValue(QStringLiteral("STORE_ID"), manager ? manager->FDSStore->value(QStringLiteral("ID")) : QVariant());
        d->setValue(QStringLiteral("WAS_UPDATE"), 0);
        d->setValue(QStringLiteral("WILL_DELETE"), 0);
    };
    FDSStoreParam->addLookupField(QStringLiteral("PARAM_NAME"), QStringLiteral("PARAM_ID"), FDSParam,
                                  QStringLiteral("ID"), QStringLiteral("NAME"));
    // The currency names are looked up in the manager's own data set, so this field exists only
    // when there is a manager.
    if (manager)
        FDSStoreParam->addLookupField(QStringLiteral("VALUE_CURR_NAME"), QStringLiteral("VALUE_CURR_ID"),
                                      manager->FDSCurrency, QStringLiteral("ID"), QStringLiteral("NAME"));
    DSStoreParam = NewDataSource(this, "DSStoreParam", FDSStoreParam);
    // These signals can change the row count or whether the set is open, and the enabled state of
    // the actions is worked out from both.
    for (const auto signal : {&FbDataSet::opened, &FbDataSet::afterScroll, &FbDataSet::closed})
        connect(FDSStoreParam, signal, this, &TFPriceManagerParam::updateActions);
    connect(FDSStoreParam, &FbDataSet::rowRemoved, this, &TFPriceManagerParam::updateActions);
    connect(FDSStoreParam, &FbDataSet::afterPost, this, &TFPriceManagerParam::afterPost);

    DBGrid *grid = ui->DBStoreParam;
    grid->setDataSource(DSStoreParam);
    grid->setMultiSelect(true);
    grid->setEnterMovesLikeTab(true);
    struct Column
    {
        const char *field;
        bool hidden;
        bool readOnly;
        const char *format;
    };
    for (const Column &c : {Column{"PARAM_ID", true, true, ""}, Column{"PARAM_NAME", false, false, ""},
                            Column{"VALUE_NAME", false, false, ""}, Column{"VALUE_SUM", false, false, ",0.00"},
                            Column{"VALUE_CURR_NAME", false, false, ""}, Column{"POS", true, true, ""}}) {
        DBGridColumn *column = grid->addColumn(QLatin1String(c.field), QLatin1String(c.field));
        column->setVisible(!c.hidden);
        column->setReadOnly(c.readOnly);
        column->setDropDownEmptyEntry(true);
        // An empty format string begins with its terminating zero, so of these columns only
        // VALUE_SUM gets a display format.
        if (*c.format)
            column->setDisplayFormat(QLatin1String(c.format));
    }
    grid->setColumnWidth(grid->column(GridColumnIndex(grid, QStringLiteral("PARAM_NAME"))), 150);
    grid->setColumnWidth(grid->column(GridColumnIndex(grid, QStringLiteral("VALUE_NAME"))), 180);
    // A new row has WAS_UPDATE 0 but no BASE_ID, so it is styled as updated too. The deletion
    // style is applied second, on top of whatever the first one set, so a row that is both changed
    // and marked ends with WillDelete.
    grid->onGetCellParams = [](DBGridCellParams &p) {
        if (above(p, "WAS_UPDATE") || p.value(QStringLiteral("BASE_ID")).isNull())
            applyStyle(p, QStringLiteral("WasUpdate"));
        if (above(p, "WILL_DELETE"))
            applyStyle(p, QStringLiteral("WillDelete"));
    };
    grid->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { DBStoreParamKeyDown(key, modifiers); };
    // Leaving a column posts the edit, so a changed cell reaches the table and the goods grid
    // without waiting for the row to change.
    connect(grid, &DBGrid::columnExit, FDSStoreParam, &FbDataSet::postPending);

    const QList<std::pair<QAction *, QStyle::StandardPixmap>> bar = {
        {ui->AValueAdd, QStyle::SP_FileIcon},       {ui->AValueDel, QStyle::SP_TrashIcon},
        {ui->AValueUp, QStyle::SP_ArrowUp},         {ui->AValueDown, QStyle::SP_ArrowDown},
        {ui->ASaveValuePos, QStyle::SP_DialogSaveButton}, {ui->AFormDesign, QStyle::SP_FileDialogDetailedView}};
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PMValue"));
    // Toolbar and context menu share the same action objects, so updateActions switches both at
    // once.
    for (const auto &[action, icon] : bar) {
        action->setIcon(style()->standardIcon(icon));
        ui->TBValue->addAction(action);
        menu->addAction(action);
    }
    // The menu is requested on the viewport, not on the grid, so the position arrives in viewport
    // coordinates and has to be mapped by the same widget.
    QWidget *viewport = grid->view()->viewport();
    viewport->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(viewport, &QWidget::customContextMenuRequested, menu,
            [menu, viewport](const QPoint &at) { menu->popup(viewport->mapToGlobal(at)); });
    connect(ui->AValueAdd, &QAction::triggered, this, &TFPriceManagerParam::AValueAddExecute);
    connect(ui->AValueDel, &QAction::triggered, this, &TFPriceManagerParam::AValueDelExecute);
    connect(ui->AValueUp, &QAction::triggered, this, &TFPriceManagerParam::AValueUpExecute);
    connect(ui->AValueDown, &QAction::triggered, this, &TFPriceManagerParam::AValueDownExecute);
    connect(ui->ASaveValuePos, &QAction::triggered, this, &TFPriceManagerParam::ASaveValuePosExecute);
    connect(ui->AFormDesign, &QAction::triggered, this, &TFPriceManagerParam::AFormDesignExecute);

    LoadLanguageSet(this, LangMessages, MainServices::language());
    // The data sets are still closed here, so this starts the window with the value actions
    // disabled.
    updateActions();
}

TFPriceManagerParam::~TFPriceManagerParam()
{
    // The global pointer is cleared only if it refers to this window. The manager tests it for
    // null to decide whether to create a new one, so it must not outlive the object.
    if (FPriceManagerParam == this)
        FPriceManagerParam = nullptr;
}

void TFPriceManagerParam::showEvent(QShowEvent *event)
{
    if (!isVisible())
        LayoutBounds::restore(this);
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example after minimising. The data
    // sets stayed open through that, so there is nothing to open again.
    if (event->spontaneous())
        return;
    if (MainServices *main = MainServices::instance()) {
        main->OpenFormDataSets(this);
    } else {
        // The parameters open before the values, whose PARAM_NAME lookup reads them. Hiding closes
        // the two in reverse order.
        FDSParam->open();
        FDSStoreParam->open();
    }
    FDSStoreParam->followMaster();
    updateActions();
}

void TFPriceManagerParam::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimising must not close the data sets, because the matching show event returns early and
    // would not reopen them.
    if (event->spontaneous())
        return;
    LayoutBounds::save(this);
    // Hidden, the values do not follow the goods grid.
    if (MainServices *main = MainServices::instance()) {
        main->CloseFormDataSets(this);
    } else {
        FDSStoreParam->close();
        FDSParam->close();
    }
}

void TFPriceManagerParam::closeEvent(QCloseEvent *event)
{
    // The window only hides, through the price manager's check button.
    event->ignore();
    TFPriceManager *manager = managerOf(this);
    // The manager's action finds this window visible, so it unchecks its button and hides the
    // window in one step. Calling hide alone would leave the button checked.
    if (manager && manager->isVisible())
        manager->AStoreParamExecute();
    else
        hide();
}

void TFPriceManagerParam::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Whichever window is being left has its pending edit posted: the goods row when this window
    // becomes active, the value row when it stops being active. Neither side then works beside an
    // unposted change of the other.
    if (isActiveWindow()) {
        if (TFPriceManager *manager = managerOf(this))
            manager->FDSStore->postPending();
    } else {
        FDSStoreParam->postPending();
    }
}

void TFPriceManagerParam::refresh()
{
    // A hidden window keeps its sets closed, and going on from here would open them. The next show
    // reads the rows anyway.
    if (!isVisible())
        return;
    FDSParam->isActive() ? FDSParam->fullRefresh() : FDSParam->open();
    FDSStoreParam->isActive() ? FDSStoreParam->fullRefresh() : FDSStoreParam->open();
    updateActions();
}

void TFPriceManagerParam::updateActions()
{
    // A closed set counts as having no rows. Deleting needs one row, while moving and saving
    // positions need two: with a single value only the delete is enabled of these four.
    const int rows = FDSStoreParam->isActive() ? FDSStoreParam->recordCount() : 0;
    TFPriceManager *manager = managerOf(this);
    // A new value takes its STORE_ID from the current goods row, so adding needs an open and
    // non-empty goods set.
    const bool goods = manager && manager->FDSStore->isActive() && !manager->FDSStore->isEmpty();
    ui->AValueAdd->setEnabled(FDSStoreParam->isActive() && goods);
    ui->AValueDel->setEnabled(rows > 0);
    ui->AValueUp->setEnabled(rows > 1);
    ui->AValueDown->setEnabled(rows > 1);
    ui->ASaveValuePos->setEnabled(rows > 1);
}

void TFPriceManagerParam::afterPost()
{
    updateActions();
    // During a bulk change a reload here would reread the rows under the running loop. The method
    // that set the flag calls refreshManager itself when it is done.
    if (m_renumbering)
        return;
    refreshManager();
}

void TFPriceManagerParam::refreshManager()
{
    // The goods grid shows the chosen parameter's value; the values follow its row back at once.
    if (TFPriceManager *manager = managerOf(this))
        manager->refreshStore();
    FDSStoreParam->followMaster();
}

void TFPriceManagerParam::AValueAddExecute()
{
    if (!ui->AValueAdd->isEnabled())
        return;
    // With the old selection gone, a delete straight after the add acts on the new row and not on
    // rows picked earlier.
    ui->DBStoreParam->clearSelectedRows();
    if (!FDSStoreParam->append())
        return;
    // The rows are read again after the post (with the goods grid): the new one is found by its id.
    const QVariant added = FDSStoreParam->value(QStringLiteral("ID"));
    // The ID serves as a provisional position that normally sorts last. With positions 1 to 3 and
    // a new ID of 57, the row sorts at 57 and the renumbering below turns that into 4.
    FDSStoreParam->setValue(QStringLiteral("POS"), added);
    if (!FDSStoreParam->post()) {
        FDSStoreParam->cancel();
        return;
    }
    FDSStoreParam->locate(QStringLiteral("ID"), {added});
    updateActions();
    // Renumbering needs at least two rows, so a first value keeps its ID as POS. It reloads the
    // goods and values again, hence the second locate after it.
    ASaveValuePosExecute();
    FDSStoreParam->locate(QStringLiteral("ID"), {added});
}

void TFPriceManagerParam::AValueDelExecute()
{
    if (!ui->AValueDel->isEnabled())
        return;
    if (LangMessage(LangMessages, QStringLiteral("SureDelValue"), {}, windowTitle(), 36, this) != ModalLayer::IdYes)
        return;
    DBGrid *grid = ui->DBStoreParam;
    // A pending edit is stored before the rows are sorted into the two lists. If it cannot be
    // posted, nothing is deleted.
    if (!FDSStoreParam->postPending() || FDSStoreParam->isEmpty())
        return;
    // Without a selection the current row is taken as the only one selected.
    if (grid->selectedCount() == 0)
        grid->setSelected(FDSStoreParam->bookmark(), true);
    // A value the server has is marked and goes with the next save; a new one goes now.
    QList<QVariant> marked;
    QList<QVariant> dropped;
    // The IDs are collected before anything changes, since posting and deleting can shift the row
    // numbers that the bookmarks lead to.
    for (FbDataSet::Bookmark b : grid->selectedRows()) {
        const int row = FDSStoreParam->rowOfBookmark(b);
        const QVariant id = FDSStoreParam->valueAt(row, FDSStoreParam->fieldIndex(QStringLiteral("ID")));
        (FDSStoreParam->valueAt(row, FDSStoreParam->fieldIndex(QStringLiteral("BASE_ID"))).isNull() ? dropped : marked)
            << id;
    }
    grid->clearSelectedRows();
    m_renumbering = true;
    for (const QVariant &id : marked) {
        // A row that is no longer found is skipped. One that cannot be changed or posted is
        // cancelled, and the loop goes on with the next.
        if (FDSStoreParam->locate(QStringLiteral("ID"), {id}) &&
            !(FDSStoreParam->setValue(QStringLiteral("WILL_DELETE"), 1) && FDSStoreParam->post()))
            FDSStoreParam->cancel();
    }
    for (const QVariant &id : dropped) {
        if (FDSStoreParam->locate(QStringLiteral("ID"), {id}))
            FDSStoreParam->deleteRow();
    }
    m_renumbering = false;
    updateActions();
    refreshManager();
}

void TFPriceManagerParam::AValueUpExecute()
{
    // The methods are public and can be called without the action, so the enabled state is tested
    // here as well.
    if (ui->AValueUp->isEnabled())
        MoveRowsUp(FDSStoreParam, ui->DBStoreParam);
}

void TFPriceManagerParam::AValueDownExecute()
{
    if (ui->AValueDown->isEnabled())
        MoveRowsDown(FDSStoreParam, ui->DBStoreParam);
}

void TFPriceManagerParam::ASaveValuePosExecute()
{
    if (!ui->ASaveValuePos->isEnabled() || !FDSStoreParam->postPending())
        return;
    // The loop moves the current row, so its ID is kept to return to it afterwards.
    const QVariant back = FDSStoreParam->value(QStringLiteral("ID"));
    m_renumbering = true;
    FDSStoreParam->disableControls();
    // Positions become 1, 2, 3 in the order shown: rows at 1, 2 and 57 end as 1, 2 and 3. The
    // first failure stops the loop, leaving earlier rows with their new number and the rest with
    // the old one.
    for (int r = 0; r < FDSStoreParam->recordCount(); ++r) {
        if (!FDSStoreParam->setCurrentRow(r) || !FDSStoreParam->setValue(QStringLiteral("POS"), r + 1) ||
            !FDSStoreParam->post()) {
            FDSStoreParam->cancel();
            break;
        }
    }
    // A failure leaves the loop by break and not by return, so the controls are enabled and the
    // flag is lowered in that case too.
    FDSStoreParam->enableControls();
    m_renumbering = false;
    FDSStoreParam->locate(QStringLiteral("ID"), {back});
    refreshManager();
}

void TFPriceManagerParam::AFormDesignExecute()
{
    ::AFormDesignExecute(ui->DBStoreParam, MainServices::language());
}

void TFPriceManagerParam::DBStoreParamKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    // While a cell editor is open, Insert, Delete and the arrows belong to the text being edited.
    if (GridEditorOpen(ui->DBStoreParam))
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    QAction *action = nullptr;
    if (key == Qt::Key_Insert)
        action = ui->AValueAdd;
    else if (key == Qt::Key_Delete)
        action = ui->AValueDel;
    else if (key == Qt::Key_Up && ctrl)
        action = ui->AValueUp;
    else if (key == Qt::Key_Down && ctrl)
        action = ui->AValueDown;
    if (action) {
        // Triggering a disabled action does nothing, yet the key is still used up. Ctrl+Up with a
        // single value therefore does not fall through to the grid as a cursor move.
        action->trigger();
        key = 0;
        return;
    }
    GridSelectKeys(ui->DBStoreParam, FDSStoreParam, key, modifiers);
}
