/*
 * Edits the client fields as a tree, the values of the current field, the client groups, and the
 * rules that tie an order sum to a group and a discount. Selecting a node moves FDSField to its
 * row, and the value list follows as its detail. The rules show group names through a lookup into
 * the group set, so they are read again after a group deletion is asked for. Grid edits are posted
 * on leaving a column, while the order of the tree waits for SaveLocally, which writes it before
 * the base class saves.
 */
#include "orders/clientrules/TFClientRules.h"

#include "orders/clientrules/TFClientRulesFieldEdit.h"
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
#include "shell/TreeDragFilter.h"
#include "shell/TreeRoutines.h"
#include "shell/WindowRegistry.h"
#include "ui_TFClientRules.h"

#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

TFClientRules *FClientRules = nullptr;

namespace {

[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AClientRules"), FClientRules);

// TableSql gets its columns from here. FOLDER, READ_ONLY, KIND_KEY and SPEC_KEY have to stay in
// the list, because onNewRecord fills them in each new row.
const char *const kFieldColumns =
    "ID, SKEY, NAME, DESCR, TINDEX, TLEVEL, ABSINDEX, FOLDER, KIND_KEY, SPEC_KEY, PARENT_ID, READ_ONLY, MASK_EDIT";

// Image numbers of the field tree (the FOLDER value): a field, a folder.
constexpr int kFieldImage = 0;

// Counts a closed set as 0, so callers need no test of their own.
int rowsOf(const FbDataSet *d)
{
    return d->isActive() ? d->recordCount() : 0;
}

} // namespace

TFClientRules::TFClientRules(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_CLIENT_RULES"), QStringLiteral("PUT_CLIENT_RULES"), parent),
      ui(std::make_unique<Ui::TFClientRules>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AClientRules"));
    // The order of the three builders is fixed: grids take the data sources, actions take the data
    // sets and grids, and buildActions ends in updateFieldActions, which needs m_values.
    buildDataSets();
    buildGrids();
    buildActions();
    SetTreeImages(ui->TVField, {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon)});
    // Connected after buildActions, so m_values exists by the time a node change reaches
    // updateFieldActions.
    connect(ui->TVField, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { TVFieldChange(node); });
    ui->SPField->setSizes({380, 600});
    LoadLanguageSet(this, LangMessages, MainServices::language());
    // Comes last, because CheckedOut works on the tree, the actions and the lists made above.
    setUpCheckOut();
}

TFClientRules::~TFClientRules()
{
    // A pointer that has moved on to another window is left alone.
    if (FClientRules == this)
        FClientRules = nullptr;
}

QAction *TFClientRules::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TFClientRules::buildDataSets()
{
    // The lookups open before the lists, so the lists show their names from the first row on.
    FDSCurrency =
        NewDataSet(this, "FDSCurrency",
                   {.select = "SELECT ID, NAME, MULTIPLEX, DIVISION, POS FROM CUT_CURRENCY ORDER BY POS, ID"});
    // Limited to one key set, so the drop-down of KIND_NAME offers only the kinds meant for field
    // values.
    FDSFieldSetKindKey = NewDataSet(this, "FDSFieldSetKindKey",
                                    {.select = "SELECT ID, KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE "
                                               "WHERE KEY_SET_CODE = 'CLIENT_FIELD_SET_KIND_KEY' ORDER BY POS"});
    FDSField =
        NewDataSet(this, "FDSField",
                   TableSql(QStringLiteral("CLIENT_FIELD"), QLatin1String(kFieldColumns), QStringLiteral("ABSINDEX")));
    // A detail of FDSField through FIELD_ID: it holds the values of the current field only, in the
    // order of POS, with ID deciding between equal places.
    FDSFieldSet = NewDataSet(this, "FDSFieldSet",
                             TableSql(QStringLiteral("CLIENT_FIELD_SET"),
                                      QStringLiteral("ID, FIELD_ID, CODE, NAME, KIND_KEY, POS"),
                                      QStringLiteral("POS, ID"), FDSField, QStringLiteral("FIELD_ID")));
    FDSGroup =
        NewDataSet(this, "FDSGroup",
                   TableSql(QStringLiteral("CLIENT_GROUP"), QStringLiteral("ID, SKEY, NAME, PRICE_NUM, DISCOUNT, POS"),
                            QStringLiteral("POS, ID")));
    // Rules have no POS column; their sum is their order, and ID decides between equal sums. The
    // sort after a post in buildGrids keeps to the same column.
    FDSRules = NewDataSet(this, "FDSRules",
                          TableSql(QStringLiteral("CLIENT_RULES"),
                                   QStringLiteral("ID, ORDER_SUM, SUM_CURR_ID, SET_GROUP_ID, SET_DISCOUNT"),
                                   QStringLiteral("ORDER_SUM, ID")));
    // KIND_NAME is not a column of the table: KIND_KEY is looked up in KEY_NAME and VALUE_TXT is
    // what the user sees.
    FDSFieldSet->addLookupField(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_KEY"), FDSFieldSetKindKey,
                                QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    // Looks into FDSGroup, the set edited in this window, not into a server copy, so a rule can
    // name a group that was added here. Currencies come from a set that has a select and nothing
    // else.
    FDSRules->addLookupField(QStringLiteral("SET_GROUP_NAME"), QStringLiteral("SET_GROUP_ID"), FDSGroup,
                             QStringLiteral("ID"), QStringLiteral("NAME"));
    FDSRules->addLookupField(QStringLiteral("SUM_CURR_NAME"), QStringLiteral("SUM_CURR_ID"), FDSCurrency,
                             QStringLiteral("ID"), QStringLiteral("NAME"));
    DSCurrency = NewDataSource(this, "DSCurrency", FDSCurrency);
    DSField = NewDataSource(this, "DSField", FDSField);
    DSFieldSet = NewDataSource(this, "DSFieldSet", FDSFieldSet);
    DSGroup = NewDataSource(this, "DSGroup", FDSGroup);
    DSRules = NewDataSource(this, "DSRules", FDSRules);

    FbDatabase *db = DMMain->FIBDatabase;
    // A new field is a field (never a NULL folder mark), editable by buyers, of the default kind.
    FDSField->onNewRecord = [db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_CLIENT_FIELD_ID")));
        d->setValue(QStringLiteral("FOLDER"), 0);
        d->setValue(QStringLiteral("READ_ONLY"), 0);
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kDefault"));
        d->setValue(QStringLiteral("SPEC_KEY"), QStringLiteral("kDefault"));
    };
    // The lists give a new row its place (shell/OrderedList); a value belongs to the current field.
    FDSFieldSet->onNewRecord = [this, db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_CLIENT_FIELD_SET_ID")));
        d->setValue(QStringLiteral("FIELD_ID"), FDSField->value(QStringLiteral("ID")));
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kDefault"));
    };
    FDSGroup->onNewRecord = [db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_CLIENT_GROUP_ID")));
        // Zero is also the first key in the grid's PRICE_NUM list, so a new group starts with a
        // value the column can show.
        d->setValue(QStringLiteral("PRICE_NUM"), 0);
        d->setValue(QStringLiteral("DISCOUNT"), 0);
    };
    FDSRules->onNewRecord = [db](FbDataSet *d) {
        // Just the key is given here; the sum, currency, group and discount are left for the user
        // to enter.
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_CLIENT_RULES_ID")));
    };
}

void TFClientRules::buildGrids()
{
    DBGrid *g = ui->DBFieldSet;
    g->setDataSource(DSFieldSet);
    g->setMultiSelect(true);
    // The key comes from a generator and details refer to it, so the user may see it but not type
    // over it.
    AddFieldColumn(g, "ID", 50)->setReadOnly(true);
    AddFieldColumn(g, "NAME", 220);
    AddFieldColumn(g, "CODE", 100);
    SetFieldDropDown(AddFieldColumn(g, "KIND_NAME", 130), "VALUE_TXT", false);

    g = ui->DBGroup;
    g->setDataSource(DSGroup);
    g->setMultiSelect(true);
    AddFieldColumn(g, "ID", 50)->setReadOnly(true);
    AddFieldColumn(g, "SKEY", 100, false);
    AddFieldColumn(g, "NAME", 260);
    // Restricts the price number to the five keys 0 to 4.
    AddFieldColumn(g, "PRICE_NUM", 170)->setKeyList({"0", "1", "2", "3", "4"});
    AddFieldColumn(g, "DISCOUNT", 110)->setDisplayFormat(QStringLiteral("#,##0.0000"));

    g = ui->DBRules;
    g->setDataSource(DSRules);
    g->setMultiSelect(true);
    AddFieldColumn(g, "ORDER_SUM", 130)->setDisplayFormat(QStringLiteral(",0.00"));
    SetFieldDropDown(AddFieldColumn(g, "SUM_CURR_NAME", 110), "NAME", true);
    AddFieldColumn(g, "SET_DISCOUNT", 110)->setDisplayFormat(QStringLiteral("#,##0.0000"));
    SetFieldDropDown(AddFieldColumn(g, "SET_GROUP_NAME", 220), "NAME", true);

    for (DBGrid *grid : {ui->DBFieldSet, ui->DBGroup, ui->DBRules})
        grid->view()->horizontalHeader()->setStretchLastSection(true);
    // Leaving a column or the grid writes the row.
    connect(ui->DBFieldSet, &DBGrid::columnExit, FDSFieldSet, &FbDataSet::postPending);
    connect(ui->DBGroup, &DBGrid::columnExit, FDSGroup, &FbDataSet::postPending);
    connect(ui->DBRules, &DBGrid::columnExit, FDSRules, &FbDataSet::postPending);
    // The rules keep the order of their sums: a rule written takes its place once the post is through (a
    // post may run inside a move to another row).
    connect(FDSRules, &FbDataSet::afterPost, this, [this]() {
        // A zero timer runs after the current call chain has returned to the event loop, so the
        // sort cannot disturb the move that caused the post. With this as context, a pending call
        // is dropped if the window is destroyed.
        QTimer::singleShot(0, this, [this]() {
            const int sum = FDSRules->fieldIndex(QStringLiteral("ORDER_SUM"));
            // Tested again because the set may have been closed, or a new edit begun, since the
            // post. Example: with rules at 100 and 500, a new one of 300 moves between them once
            // it is posted.
            if (FDSRules->isActive() && FDSRules->state() == FbDataSet::dsBrowse && sum >= 0)
                FDSRules->sortBy({{sum, true}});
        });
    });
}

void TFClientRules::buildActions()
{
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    // Wrapped because triggered carries a bool of its own, the checked state; connected directly,
    // it would arrive as asChild.
    on(ui->AFieldAdd, [this]() { AFieldAddExecute(false); });
    on(ui->AFieldAddSub, [this]() { AFieldAddExecute(true); });
    on(ui->AFieldEdit, &TFClientRules::AFieldEditExecute);
    on(ui->AFieldDel, &TFClientRules::AFieldDelExecute);
    // Moves the node only. The rows learn of it through SaveTreeOrder, at the next save or before
    // a field is edited.
    on(ui->AFieldUp, [this]() { TreeMoveUp(ui->TVField); });
    on(ui->AFieldDown, [this]() { TreeMoveDown(ui->TVField); });
    on(ui->AFieldFolder, &TFClientRules::AFieldFolderExecute);
    on(ui->ASavePosOrder, &TFClientRules::ASavePosOrderExecute);

    // A value has no name of its own to begin with.
    m_values = new OrderedList(this, FDSFieldSet, ui->DBFieldSet,
                               {ui->AFieldSetAdd, ui->AFieldSetDel, ui->AFieldSetUp, ui->AFieldSetDown});
    m_values->setDeleteQuestion(QStringLiteral("SureDelFieldSet"));
    // The box is hidden while a folder is current, and a folder takes no values. isHidden is used
    // because isVisible would also be false whenever another tab covers the box.
    m_values->canAdd = [this]() { return FDSFieldSet->isActive() && !ui->GBFieldSet->isHidden(); };
    m_groups =
        new OrderedList(this, FDSGroup, ui->DBGroup, {ui->AGroupAdd, ui->AGroupDel, ui->AGroupUp, ui->AGroupDown});
    m_groups->setNewName(QStringLiteral("NewGroup"));
    // The rules name groups: whatever the answer, they are read again, so their names follow.
    m_groups->onDelete = [this]() {
        // A pending edit of the group is written first; if that fails, the question is not asked
        // and nothing is deleted.
        if (FDSGroup->postPending() &&
            LangMessage(LangMessages, QStringLiteral("SureDelGroup"), {}, windowTitle(),
                        ModalLayer::MbYesNo | ModalLayer::MbIconQuestion, this) == ModalLayer::IdYes)
            DeleteSelectedRows(FDSGroup, ui->DBGroup, nullptr, MainServices::instance());
        FDSRules->fullRefresh();
    };
    // The rules keep the order of their sums; they are not moved.
    m_rules = new OrderedList(this, FDSRules, ui->DBRules, {ui->ARulesAdd, ui->ARulesDel});
    m_rules->setDeleteQuestion(QStringLiteral("SureDelRules"));

    const auto chooser = [this](QAction *a, DBGrid *grid) {
        // The grid pointer is copied into the lambda, as the chooser's own parameter is gone when
        // the action fires.
        connect(a, &QAction::triggered, this, [grid]() { AFormDesignExecute(grid, MainServices::language()); });
    };
    chooser(ui->AFieldSetFormDesign, ui->DBFieldSet);
    chooser(ui->AGroupFormDesign, ui->DBGroup);
    chooser(ui->ARulesFormDesign, ui->DBRules);

    SetUpActionBar(ui->TBField, ui->TVField->viewport(),
                   {ui->AFieldAdd, ui->AFieldAddSub, ui->AFieldEdit, ui->AFieldDel, ui->AFieldUp, ui->AFieldDown,
                    ui->AFieldFolder, ui->ASavePosOrder})
        ->setObjectName(QStringLiteral("PMField"));
    if (QWidget *folder = ui->TBField->widgetForAction(ui->AFieldFolder))
        folder->setObjectName(QStringLiteral("TBFieldFolder"));
    SetUpActionBar(ui->TBFieldSet, ui->DBFieldSet->view(),
                   {ui->AFieldSetAdd, ui->AFieldSetDel, ui->AFieldSetUp, ui->AFieldSetDown, ui->AFieldSetFormDesign})
        ->setObjectName(QStringLiteral("PMFieldSet"));
    // ASavePosOrder sits here and on the field bar as one and the same action, so
    // updateFieldActions enables it or not for both places.
    SetUpActionBar(
        ui->TBGroup, ui->DBGroup->view(),
        {ui->AGroupAdd, ui->AGroupDel, ui->AGroupUp, ui->AGroupDown, ui->ASavePosOrder, ui->AGroupFormDesign})
        ->setObjectName(QStringLiteral("PMGroup"));
    SetUpActionBar(ui->TBRules, ui->DBRules->view(), {ui->ARulesAdd, ui->ARulesDel, ui->ARulesFormDesign})
        ->setObjectName(QStringLiteral("PMRules"));
    // Opening, closing or reloading the fields can change the row count without any change of
    // node, and the value box depends on that count.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset})
        connect(FDSField, signal, this, &TFClientRules::updateFieldActions);
    // None of these signals has come yet, so the first state is set by hand.
    updateFieldActions();
}

void TFClientRules::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, as when a minimised window is restored.
    // They are passed over so that the user stays on the tab in use.
    if (!event->spontaneous()) {
        ui->PCMain->setCurrentWidget(ui->TSField);
        // A guard left set would make TVFieldChange ignore the tree, so each showing by the
        // program starts with it down.
        m_filling = false;
    }
    CheckedOutWindow::showEvent(event);
}

void TFClientRules::CheckedOut()
{
    // The guard goes along so that TVFieldChange ignores node changes during the fill;
    // updateFieldActions then sets the actions once for the finished tree.
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("CLIENT_FIELD"), ui->TVField, PlainTree, m_filling);
    TreeDragFilter::install(ui->TVField);
    ui->TVField->expandAll();
    ui->PCMain->setCurrentWidget(ui->TSField);
    updateFieldActions();
    ui->TVField->setFocus();
}

bool TFClientRules::SaveLocally()
{
    // A tree order that cannot be written stops the save here, and the base class is not called.
    return SaveTreeOrder(*FDSField, ui->TVField) && CheckedOutWindow::SaveLocally();
}

bool TFClientRules::ASavePosOrderExecute()
{
    // Without a checked-out set nothing is written and the answer is false.
    return checkedOut() && SaveLocally();
}

void TFClientRules::updateFieldActions()
{
    const bool open = FDSField->isActive();
    ui->AFieldAdd->setEnabled(open);
    ui->AFieldAddSub->setEnabled(open);
    QTreeWidgetItem *node = ui->TVField->currentItem();
    for (QAction *a : {ui->AFieldDel, ui->AFieldEdit, ui->AFieldUp, ui->AFieldDown, ui->AFieldFolder})
        a->setEnabled(node != nullptr);
    {
        // Holds back the action's signals for this block, so setting the mark from the node is not
        // taken for a user's toggle.
        const QSignalBlocker block(ui->AFieldFolder);
        // The mark is on for a field and off for a folder; with no node it is off as well.
        ui->AFieldFolder->setChecked(node && TreeNodeImage(node) == kFieldImage);
    }
    // Values belong to fields, so the box shows only for a field and only while the set has rows.
    // A closed set counts as none.
    ui->GBFieldSet->setVisible(ui->AFieldFolder->isChecked() && rowsOf(FDSField) > 0);
    // Has to follow setVisible: canAdd asks whether the box is hidden, and asked earlier it would
    // answer for the previous node.
    m_values->updateActions();
}

void TFClientRules::TVFieldChange(QTreeWidgetItem *node)
{
    // During a fill the nodes come and go faster than they matter, and locating a row for each
    // would move FDSField about.
    if (m_filling)
        return;
    // The value list of the field left behind is written (its edit, its moves) before it shows another's.
    DSField->setAutoEdit(LocateTreeNode(*FDSField, node));
    // Runs after the row has been located, so the actions and the value box reflect the new node.
    updateFieldActions();
}

TFClientRulesFieldEdit *TFClientRules::fieldDialog()
{
    // Made at the first use and kept for later edits. The user id is passed as a function, so it
    // is asked for when needed and not fixed at this moment.
    if (!FClientRulesFieldEdit) {
        FClientRulesFieldEdit = new TFClientRulesFieldEdit(this);
        FClientRulesFieldEdit->setUp(DSField, [this]() { return userId(); });
    }
    return FClientRulesFieldEdit;
}

void TFClientRules::editField()
{
    QTreeWidgetItem *node = ui->TVField->currentItem();
    TFClientRulesFieldEdit *dialog = fieldDialog();
    // The order counts: saving the tree order may move the current row, so the node's row is
    // located after it, and only then put into edit state. If one step fails, the dialog does not
    // open.
    if (!node || !SaveTreeOrder(*FDSField, ui->TVField) || !LocateTreeNode(*FDSField, node) || !FDSField->edit())
        return;
    // A refused dialog and a failed post end alike: the edit is cancelled and the row keeps its
    // former values.
    if (ModalLayer::execDialog(dialog) != QDialog::Accepted || !FDSField->post())
        FDSField->cancel();
    // Read back from the row in either case, so the node shows the new name after a post and the
    // old one after a cancel.
    node->setText(0, FDSField->asString(QStringLiteral("NAME")));
}

void TFClientRules::AFieldAddExecute(bool asChild)
{
    // The row is added under a default text before the dialog opens; if that fails, there is
    // nothing to edit.
    if (!TreeAddNode(*FDSField, ui->TVField, LangText(LangMessages, QStringLiteral("NewField")), asChild))
        return;
    // A new row is a field: its node shows the field image. Cancelling its dialog keeps it as it was added.
    SetTreeNodeImage(ui->TVField->currentItem(), kFieldImage);
    // Uses the image set just above, so the new field's value box is available before the dialog
    // comes up.
    updateFieldActions();
    editField();
}

void TFClientRules::AFieldEditExecute()
{
    // A disabled action does not trigger, so this test serves direct calls of the method.
    if (ui->AFieldEdit->isEnabled())
        editField();
}

void TFClientRules::AFieldDelExecute()
{
    // No question is asked without a current node, and any answer but yes leaves the tree and the
    // rows alone.
    if (!ui->TVField->currentItem() ||
        LangMessage(LangMessages, QStringLiteral("SureDelField"), {}, windowTitle(),
                    ModalLayer::MbYesNo | ModalLayer::MbIconQuestion, this) != ModalLayer::IdYes)
        return;
    // Their value lists stay here; the server's dependents remove them with the set.
    TreeDeleteNode(*FDSField, ui->TVField);
    // Another node, or none, may be current after the deletion.
    updateFieldActions();
}

void TFClientRules::AFieldFolderExecute()
{
    // Passes the state the click has just set: checked makes the node a field, unchecked a folder.
    ToggleFolder(ui->TVField, *FDSField, ui->AFieldFolder->isChecked());
    // The current row stays the same, so refreshing the actions and the value box is enough.
    updateFieldActions();
}
