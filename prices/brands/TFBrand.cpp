/*
 * Shows the brands in a read-only grid and keeps their stored order, while edits go through a
 * dialog on the current row. Add, Enter, double click and the edit action end in editInDialog,
 * which shares DSBrand with the dialog. Moves are made by the OrderedList, which also holds the
 * moved mark. Before the set is sent or kept, SaveLocally posts the open row and then offers the
 * moved order for saving, which rewrites POS and reads the list again.
 */
#include "prices/brands/TFBrand.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "prices/brands/TFBrandValue.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/RowFields.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/WindowRegistry.h"
#include "ui_TFBrand.h"

#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

TFBrand *FBrand = nullptr;

namespace {

// The initialiser runs at program start for the sake of the registration; the variable itself is
// not read, hence maybe_unused.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("ABrand"), FBrand);

} // namespace

TFBrand::TFBrand(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_BRAND"), QStringLiteral("PUT_BRAND"), parent),
      ui(std::make_unique<Ui::TFBrand>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("ABrand"));

    FDSKindKey = NewKeySetDataSet(this, "FDSKindKey", QStringLiteral("BRAND_KIND_KEY"));
    FDSBrand = NewDataSet(this, "FDSBrand",
                          TableSql(QStringLiteral("BRAND"),
                                   QStringLiteral("ID, SKEY, NAME, DESCR, KIND_KEY, PARAMS, SEO_CODE, POS"),
                                   QStringLiteral("POS, ID")));
    // KIND_NAME shows the VALUE_TXT of the FDSKindKey row whose KEY_NAME equals the brand's
    // KIND_KEY, so that data set has to be created first.
    FDSBrand->addLookupField(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_KEY"), FDSKindKey,
                             QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    DSBrand = NewDataSource(this, "DSBrand", FDSBrand);
    FbDatabase *db = DMMain->FIBDatabase;
    // The ID is drawn from the generator when the row is made, so a new brand has its number
    // before it is posted.
    FDSBrand->onNewRecord = [db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_BRAND_ID")));
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kDefault"));
    };

    // Rows are edited in the dialog only; the titles sort the rows here.
    DBGrid *grid = ui->DBBrand;
    grid->setDataSource(DSBrand);
    grid->setReadOnly(true);
    grid->setMultiSelect(true);
    grid->setSortLocal(true);
    // The third value is visibility: SKEY is added but hidden. POS is the last column, so the
    // stretched last section gives it whatever width is left.
    const std::tuple<const char *, int, bool> shown[] = {{"ID", 50, true},         {"SKEY", 80, false},
                                                         {"NAME", 220, true},      {"KIND_NAME", 140, true},
                                                         {"PARAMS", 140, true},    {"SEO_CODE", 140, true},
                                                         {"POS", 0, true}};
    for (const auto &[field, width, visible] : shown)
        AddFieldColumn(grid, field, width, visible);
    grid->view()->horizontalHeader()->setStretchLastSection(true);

    m_brands = new OrderedList(this, FDSBrand, grid, {ui->ABrandAdd, ui->ABrandDel, ui->ABrandUp, ui->ABrandDown});
    m_brands->setNewName(QStringLiteral("NewBrand"));
    m_brands->onAdd = [this]() { ABrandAddExecute(); };
    // Enter edits; the list's keys follow.
    grid->onKeyDown = [this, grid](int &key, Qt::KeyboardModifiers modifiers) {
        // A key set to 0 counts as used up. Enter with a modifier, or while a cell editor is open,
        // goes on to the list's own keys.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !GridEditorOpen(grid) &&
            !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))) {
            ABrandEditExecute();
            key = 0;
            return;
        }
        m_brands->keyDown(key, modifiers);
    };
    connect(grid, &DBGrid::doubleClicked, this, &TFBrand::ABrandEditExecute);
    connect(ui->ABrandEdit, &QAction::triggered, this, &TFBrand::ABrandEditExecute);
    // A braced list needs one pointer type, so only signals of the same signature can stand here;
    // the two row signals are connected on their own.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset, &FbDataSet::afterPost,
                        &FbDataSet::afterScroll})
        connect(FDSBrand, signal, this, &TFBrand::updateEdit);
    connect(FDSBrand, &FbDataSet::rowRemoved, this, &TFBrand::updateEdit);
    connect(FDSBrand, &FbDataSet::rowInserted, this, &TFBrand::updateEdit);
    // No signal has come yet, so the edit action gets its first state here.
    updateEdit();

    connect(ui->ASavePosBrand, &QAction::triggered, this, &TFBrand::ASavePosBrandExecute);
    connect(ui->AAskSavePosBrand, &QAction::triggered, this, &TFBrand::AAskSavePosBrandExecute);
    connect(ui->AFormDesign, &QAction::triggered, this,
            [this]() { AFormDesignExecute(ui->DBBrand, MainServices::language()); });
    SetUpActionBar(ui->TBBrand, grid->view(),
                   {ui->ABrandAdd, ui->ABrandEdit, ui->ABrandDel, ui->ABrandUp, ui->ABrandDown, ui->ASavePosBrand,
                    ui->AFormDesign})
        ->setObjectName(QStringLiteral("PMBrand"));

    LoadLanguageSet(this, LangMessages, MainServices::language());
    setUpCheckOut();
}

TFBrand::~TFBrand()
{
    if (FBrand == this)
        FBrand = nullptr;
}

QAction *TFBrand::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TFBrand::updateEdit()
{
    ui->ABrandEdit->setEnabled(FDSBrand->isActive() && FDSBrand->recordCount() > 0);
}

// This is the list's onAdd handler. The dialog opens only when a row was really appended; true
// tells editInDialog that a cancel must take the row away.
void TFBrand::ABrandAddExecute()
{
    if (m_brands->appendRow())
        editInDialog(true);
}

void TFBrand::ABrandEditExecute()
{
    // Enter and double click call this directly, past the action, so its enabled state is tested
    // here. A pending row must post before the dialog starts its own edit.
    if (ui->ABrandEdit->isEnabled() && FDSBrand->postPending())
        editInDialog(false);
}

void TFBrand::editInDialog(bool added)
{
    // One dialog is made on first use and kept for later rows; the user id is set anew at each
    // opening.
    if (!FBrandValue)
        FBrandValue = new TFBrandValue(DSBrand, this);
    FBrandValue->setUserId(userId());
    // A new brand cancelled is gone again, with whatever files the dialog attached to it.
    EditRowInDialog(FDSBrand, FBrandValue, added);
}

// Returns false as soon as a step fails, and the moved mark then stays as it was.
bool TFBrand::ASavePosBrandExecute()
{
    if (!FDSBrand->isActive() || !FDSBrand->postPending())
        return false;
    DBGrid *grid = ui->DBBrand;
    QVariantList selected;
    const int idField = FDSBrand->fieldIndex(QStringLiteral("ID"));
    // The selection is remembered by ID, because the rows are read again below and get selected
    // through their new bookmarks.
    for (FbDataSet::Bookmark b : grid->selectedRows())
        selected << FDSBrand->valueAt(FDSBrand->rowOfBookmark(b), idField);
    const QVariant current = FDSBrand->value(QStringLiteral("ID"));
    if (!RenumberPos(FDSBrand))
        return false;
    // The stored order is the shown one now: the list reads it back in that order, unsorted.
    grid->setSortFields({});
    if (!FDSBrand->fullRefresh())
        return false;
    grid->clearSelectedRows();
    for (const QVariant &id : std::as_const(selected)) {
        if (FDSBrand->locate(QStringLiteral("ID"), {id}))
            grid->setSelected(FDSBrand->bookmark(), true);
    }
    // This comes last, since restoring the selection has moved the current row. With IDs 4 and 9
    // selected and 4 current, the loop ends on 9 and this goes back to 4.
    if (!current.isNull())
        FDSBrand->locate(QStringLiteral("ID"), {current});
    m_brands->setMoved(false);
    return true;
}

bool TFBrand::AAskSavePosBrandExecute()
{
    // True also covers "nothing moved" and the answer No; false comes only from a save that was
    // wanted and failed.
    bool written = true;
    if (m_brands->moved() && FDSBrand->isActive() && FDSBrand->recordCount() > 0 &&
        LangMessage(LangMessages, QStringLiteral("SavePos"), {}, windowTitle(),
                    ModalLayer::MbYesNo | ModalLayer::MbIconQuestion, this) == ModalLayer::IdYes)
        written = ASavePosBrandExecute();
    m_brands->setMoved(false);
    return written;
}

bool TFBrand::SaveLocally()
{
    // Posting comes first, and if it fails the question about the order is not asked.
    return FDSBrand->postPending() && AAskSavePosBrandExecute();
}
