/*
 * Edits a checked-out set of key sets and their keys: a tree of sets and folders beside a grid
 * with the keys of the current set. Choosing a node first writes what is pending in the grid, then
 * moves FDSKeySet to the node's row; FDSKeyValue follows as its detail by CODE, and
 * updateKeySetActions() derives the kind of set, the value column and the buttons from that row.
 * m_system opens the tree to changes, m_filling silences the tree handlers during a fill.
 * SaveLocally() writes edits and orders, also before an export, and CheckedIn() refreshes the
 * reference copies.
 */
#include "catalogue/keys/TFKeyValue.h"

#include "catalogue/keys/KeySetExport.h"
#include "catalogue/keys/TFKeyValueProfile.h"
#include "content/files/TFFilesControl.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBEdit.h"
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
#include "shell/TRusClipboard.h"
#include "shell/UpdateWork.h"
#include "shell/TreeDragFilter.h"
#include "shell/TreeRoutines.h"
#include "shell/WindowRegistry.h"
#include "ui_TFKeyValue.h"

#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTreeWidgetItemIterator>

TFKeyValue *FKeyValue = nullptr;

namespace {

// The constant exists for the call's effect during static initialisation; its value is not read,
// hence maybe_unused.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AKeyValue"), FKeyValue);

// Image numbers of both trees (the FOLDER value): a key set or user key, a folder.
constexpr int kPlainImage = 0;

// The buttons of the key list's value column.
constexpr int kFilesButton = 0;
// Both numbers must follow the order of the addEditButton() calls in setUpKeySets(), since
// editButtonClicked reports a button by its number.
constexpr int kProfileButton = 1;

const QColor kSystemKeyColor(128, 0, 0);

// Each list serves the SELECTs and the INSERT of its dataset; the VALUES parameters are written
// out by hand and must keep the same order.
const char *const kKeySetColumns = "ID, CODE, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER";
const char *const kKeyColumns = "ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, SYS_KEY, POS";

// A change of flags raises itemChanged too, so either the tree's signals are blocked around the
// call or renameFromTree() has to find nothing to write.
void setItemsEditable(QTreeWidget *tree, bool on)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        (*it)->setFlags(on ? (*it)->flags() | Qt::ItemIsEditable : (*it)->flags() & ~Qt::ItemIsEditable);
}

} // namespace

TFKeyValue::TFKeyValue(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_KEY_VALUE"), QStringLiteral("PUT_KEY_VALUE"), parent),
      ui(std::make_unique<Ui::TFKeyValue>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AKeyValue"));
    setUpKeySets();
    setUpUserKeys();
    setUpQueries();
    ui->SPKeyValue->setSizes({330, 670});
    ui->SPUserKey->setSizes({230, 770});
    ui->SPUserKeyOptions->setSizes({520, 250});
    ui->SPUserKeyValues->setSizes({330, 110});
    ui->SPSmartFilter->setSizes({330, 670});
    // This reaches updateKeySetActions(), which uses m_keys, the datasets and the grid's value
    // column, so it can only come after setUpKeySets().
    applySystemMode();
    LoadLanguageSet(this, LangMessages, MainServices::language());
    setUpCheckOut();
}

TFKeyValue::~TFKeyValue()
{
    if (FKeyValue == this)
        FKeyValue = nullptr;
}

QAction *TFKeyValue::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// The kind decides how a key's value is edited: through the files window, through the profile
// dialog, or as text in the cell. The empty code of a folder or of no set at all falls to Plain.
TFKeyValue::KeySetKind TFKeyValue::kindOf(const QString &code)
{
    if (code == QLatin1String("FILES_MASK") || code == QLatin1String("FILES_CSS"))
        return KeySetKind::Files;
    if (code == QLatin1String("FILES_PROFILE"))
        return KeySetKind::Profiles;
    return KeySetKind::Plain;
}

// The order of the steps matters: data sources and handlers need the datasets, m_keys needs the
// grid with its dataset, and updateKeySetActions() at the end uses all of them.
void TFKeyValue::setUpKeySets()
{
    const QString sets = QString::fromLatin1(kKeySetColumns);
    FDSKeySet = NewDataSet(
        this, "FDSKeySet",
        {.select = "SELECT " + sets + " FROM KEY_SET ORDER BY ABSINDEX, ID",
         .insert = "INSERT INTO KEY_SET (" + sets + ") VALUES (:ID, :CODE, :NAME, :TINDEX, :TLEVEL, :ABSINDEX, :FOLDER)",
         .update = "UPDATE KEY_SET SET CODE = :CODE, NAME = :NAME, TINDEX = :TINDEX, TLEVEL = :TLEVEL, "
                   "ABSINDEX = :ABSINDEX, FOLDER = :FOLDER WHERE ID = :OLD_ID",
         .remove = "DELETE FROM KEY_SET WHERE ID = :OLD_ID",
         .refresh = "SELECT " + sets + " FROM KEY_SET WHERE ID = :ID",
         .autoCommit = true});
    const QString keys = QString::fromLatin1(kKeyColumns);
    // The master link feeds :CODE from the current row of FDSKeySet, so moving the set's dataset
    // is what changes the keys shown; nothing here sets the parameter by hand.
    FDSKeyValue = NewDataSet(
        this, "FDSKeyValue",
        {.select = "SELECT " + keys + " FROM KEY_VALUE WHERE KEY_SET_CODE = :CODE ORDER BY POS, ID",
         .insert = "INSERT INTO KEY_VALUE (" + keys +
                   ") VALUES (:ID, :KEY_SET_CODE, :KEY_NAME, :VALUE_TXT, :SYS_KEY, :POS)",
         .update = "UPDATE KEY_VALUE SET KEY_SET_CODE = :KEY_SET_CODE, KEY_NAME = :KEY_NAME, VALUE_TXT = :VALUE_TXT, "
                   "SYS_KEY = :SYS_KEY, POS = :POS WHERE ID = :OLD_ID",
         .remove = "DELETE FROM KEY_VALUE WHERE ID = :OLD_ID",
         .refresh = "SELECT " + keys + " FROM KEY_VALUE WHERE ID = :ID",
         .master = FDSKeySet,
         .autoCommit = true});
    DSKeySet = NewDataSource(this, "DSKeySet", FDSKeySet);
    DSKeyValue = NewDataSource(this, "DSKeyValue", FDSKeyValue);
    FbDatabase *db = DMMain->FIBDatabase;
    FDSKeySet->onNewRecord = [db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_KEY_SET_ID")));
        // FOLDER doubles as the tree's image number: 0 is kPlainImage, so a new row starts as a
        // key set, not as a folder.
        d->setValue(QStringLiteral("FOLDER"), 0);
    };
    // A new key of the set: "kNewKey" and its id, the set's text and its id where the text is edited here.
    FDSKeyValue->onNewRecord = [this, db](FbDataSet *d) {
        // With id 57 the key starts as kNewKey57 and, in a Plain set, with the NewKeyValue text
        // followed by a space and 57. In the other kinds VALUE_TXT stays unset, as it is not typed
        // into the cell there.
        const qint64 id = db->genId(QStringLiteral("GEN_KEY_VALUE_ID"));
        d->setValue(QStringLiteral("ID"), id);
        d->setValue(QStringLiteral("KEY_SET_CODE"), FDSKeySet->value(QStringLiteral("CODE")));
        d->setValue(QStringLiteral("KEY_NAME"), QStringLiteral("kNewKey") + QString::number(id));
        d->setValue(QStringLiteral("SYS_KEY"), 0);
        if (m_keySetKind == KeySetKind::Plain)
            d->setValue(QStringLiteral("VALUE_TXT"),
                        LangText(LangMessages, QStringLiteral("NewKeyValue")) + QLatin1Char(' ') + QString::number(id));
    };

    QTreeWidget *tree = ui->TVKeySet;
    SetTreeImages(tree, {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon)});
    // The tree shows whole: nothing folds.
    tree->setItemsExpandable(false);
    tree->setRootIsDecorated(false);
    tree->setExpandsOnDoubleClick(false);
    tree->setStyleSheet(QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
    connect(tree, &QTreeWidget::currentItemChanged, this, &TFKeyValue::TVKeySetChange);
    connect(tree, &QTreeWidget::itemChanged, this,
            [this, tree](QTreeWidgetItem *node) { renameFromTree(tree, FDSKeySet, node); });
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    // Wrapped in lambdas because triggered(bool) would otherwise pass its checked flag as asChild.
    on(ui->AKeySetAdd, [this]() { AKeySetAddExecute(false); });
    on(ui->AKeySetAddSub, [this]() { AKeySetAddExecute(true); });
    on(ui->AKeySetEdit, &TFKeyValue::AKeySetEditExecute);
    on(ui->AKeySetDel, &TFKeyValue::AKeySetDelExecute);
    on(ui->AKeySetUp, [this]() {
        if (m_system)
            TreeMoveUp(ui->TVKeySet);
    });
    on(ui->AKeySetDown, [this]() {
        if (m_system)
            TreeMoveDown(ui->TVKeySet);
    });
    on(ui->AKeySetFolder, &TFKeyValue::AKeySetFolderExecute);
    on(ui->ASystemOperate, &TFKeyValue::ASystemOperateExecute);
    // It is not among the actions of this page's bars, and a QAction's shortcut works only through
    // a widget that holds the action, so the window itself takes it.
    addAction(ui->ASystemOperate);
    SetUpActionBar(ui->TBKeySet, tree->viewport(),
                   {ui->AKeySetAdd, ui->AKeySetAddSub, ui->AKeySetEdit, ui->AKeySetDel, ui->AKeySetUp,
                    ui->AKeySetDown, ui->AKeySetFolder})
        ->setObjectName(QStringLiteral("PMKeySet"));

    ui->DBEKeySetCode->setDataSource(DSKeySet);
    ui->DBEKeySetCode->setDataField(QStringLiteral("CODE"));
    connect(ui->DBEKeySetCode, &QLineEdit::editingFinished, FDSKeySet, &FbDataSet::postPending);
    // A new code took the set's keys along (the schema's trigger): the list shows them under it.
    connect(FDSKeySet, &FbDataSet::afterPost, this, [this]() {
        // Rows written on the way (a tree's order) are not the set shown.
        QTreeWidgetItem *node = ui->TVKeySet->currentItem();
        if (!node || FDSKeySet->value(QStringLiteral("ID")).toLongLong() != TreeNodeId(node))
            return;
        // m_keysCode is the code the shown keys were read under. When CODE goes from A to B, the
        // two differ and the detail is closed and opened to query by B; updateKeySetActions() then
        // stores B, so the next post with the same code reads nothing again.
        if (FDSKeySet->asString(QStringLiteral("CODE")) != m_keysCode && FDSKeyValue->isActive() &&
            FDSKeyValue->close())
            FDSKeyValue->open();
        updateKeySetActions();
    });

    DBGrid *grid = ui->DBKeyValue;
    grid->setDataSource(DSKeyValue);
    grid->setMultiSelect(true);
    grid->setEnterMovesLikeTab(true);
    grid->addColumn(QStringLiteral("ID"), QStringLiteral("ID"))->setVisible(false);
    grid->addColumn(QStringLiteral("SYS_KEY"), QStringLiteral("SYS_KEY"))->setVisible(false);
    grid->setColumnWidth(grid->addColumn(QStringLiteral("KEY_NAME"), QStringLiteral("KEY_NAME")), 180);
    DBGridColumn *value = grid->addColumn(QStringLiteral("VALUE_TXT"), QStringLiteral("VALUE_TXT"));
    value->addEditButton(QStringLiteral("..."));
    value->addEditButton(QStringLiteral("..."));
    // A click goes through the action instead of calling the method, so the button obeys the same
    // enabling as the menu entry.
    connect(value, &DBGridColumn::editButtonClicked, this, [this](int button) {
        QAction *a = button == kFilesButton ? ui->AValueFiles : ui->AValueProfile;
        if (a->isEnabled())
            a->trigger();
    });
    grid->view()->horizontalHeader()->setStretchLastSection(true);
    connect(grid, &DBGrid::columnExit, FDSKeyValue, &FbDataSet::postPending);
    // System keys stand out; their names change only in the system mode.
    grid->onGetCellParams = [](DBGridCellParams &p) {
        if (p.value(QStringLiteral("SYS_KEY")).toInt() == 1) {
            p.font.setBold(true);
            p.fontColor = kSystemKeyColor;
        }
    };
    // A cell is refused only when three things hold at once: the system mode is off, the column is
    // KEY_NAME and the row's SYS_KEY is 1. The value of a system key therefore passes this test.
    // SYS_KEY is read from the row asked about, which need not be the current one.
    grid->canEditCell = [this](int row, const DBGridColumn *column) {
        return m_system || column->fieldName() != QLatin1String("KEY_NAME") ||
               FDSKeyValue->valueAt(row, FDSKeyValue->fieldIndex(QStringLiteral("SYS_KEY"))).toInt() != 1;
    };

    m_keys = new OrderedList(this, FDSKeyValue, grid, {ui->AValueAdd, ui->AValueDel, ui->AValueUp, ui->AValueDown});
    // Keys belong to a set by its code: without a code they would belong to none.
    m_keys->canAdd = [this]() {
        // onNewRecord takes KEY_SET_CODE from the row FDSKeySet stands on, so that row must be the
        // one of the node shown; comparing the IDs rules out a dataset left on another set.
        QTreeWidgetItem *node = ui->TVKeySet->currentItem();
        return FDSKeyValue->isActive() && node && TreeNodeImage(node) == kPlainImage && !FDSKeySet->isEmpty() &&
               FDSKeySet->value(QStringLiteral("ID")).toLongLong() == TreeNodeId(node) &&
               !FDSKeySet->asString(QStringLiteral("CODE")).isEmpty();
    };
    // Deletion is routed to the window's own method, which asks first and spares system keys.
    m_keys->onDelete = [this]() { AValueDelExecute(); };
    // The same enabling as in updateKeySetActions(), repeated for the moments when only the number
    // of rows changes: the first key added or the last one removed without another node being
    // chosen.
    const auto keyButtons = [this]() {
        const bool rows = FDSKeyValue->isActive() && FDSKeyValue->recordCount() > 0;
        ui->AValueFiles->setEnabled(rows && m_keySetKind == KeySetKind::Files);
        ui->AValueProfile->setEnabled(rows && m_keySetKind == KeySetKind::Profiles);
    };
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset})
        connect(FDSKeyValue, signal, this, keyButtons);
    connect(FDSKeyValue, &FbDataSet::rowInserted, this, keyButtons);
    connect(FDSKeyValue, &FbDataSet::rowRemoved, this, keyButtons);
    on(ui->AValueFiles, &TFKeyValue::AValueFilesExecute);
    on(ui->AValueProfile, &TFKeyValue::AValueProfileExecute);
    on(ui->AKeyExport, &TFKeyValue::AKeyExportExecute);
    on(ui->ASavePosOrder, [this]() { SaveLocally(); });
    on(ui->AFormDesign, [this]() { AFormDesignExecute(ui->DBKeyValue, MainServices::language()); });
    QMenu *menu = SetUpActionBar(ui->TBKeyValue, grid->view(),
                                 {ui->AValueAdd, ui->AValueDel, ui->AValueUp, ui->AValueDown, ui->AFormDesign});
    menu->setObjectName(QStringLiteral("PMKeyValue"));
    menu->addSeparator();
    menu->addActions({ui->AValueFiles, ui->AValueProfile, ui->ASavePosOrder, ui->AKeyExport});
    // What is done for the whole set stands over the page.
    SetUpActionBar(ui->TBKeyTools, nullptr, {ui->ASavePosOrder, ui->AKeyExport});
    updateKeySetActions();
}

void TFKeyValue::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, such as a restore after minimising, and
    // must not throw the user out of the current page or the system mode. A show by the program
    // starts on the keys page with the mode off.
    if (!event->spontaneous()) {
        ui->PCMain->setCurrentWidget(ui->TSKeyValue);
        m_filling = false;
        m_system = false;
        applySystemMode();
    }
    CheckedOutWindow::showEvent(event);
}

void TFKeyValue::CheckedOut()
{
    QTreeWidget *sets = ui->TVKeySet;
    // m_filling is handed to the fill because nodes coming and going raise the tree's signals;
    // while it is set, TVKeySetChange() and renameFromTree() return at once.
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("KEY_SET"), sets, PlainTree, m_filling);
    TreeDragFilter::install(sets);
    sets->setDragEnabled(m_system);
    setItemsEditable(sets, m_system);
    sets->expandAll();
    // The first key set (not a folder) is shown, or none.
    QTreeWidgetItem *first = nullptr;
    for (QTreeWidgetItemIterator it(sets); *it && !first; ++it) {
        if (TreeNodeImage(*it) == kPlainImage)
            first = *it;
    }
    {
        // The handler is called by hand after a silent selection, so it runs exactly once, also
        // when the first set is null or already current and the tree would send no signal.
        const QSignalBlocker block(sets);
        sets->setCurrentItem(first);
    }
    TVKeySetChange(first, nullptr);

    QTreeWidget *userKeys = ui->TVUserKey;
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("USER_KEY"), userKeys, PlainTree, m_filling);
    TreeDragFilter::install(userKeys);
    setItemsEditable(userKeys, true);
    userKeys->expandAll();
    // No user key is chosen until the user chooses one.
    {
        const QSignalBlocker block(userKeys);
        userKeys->setCurrentItem(nullptr);
    }
    TVUserKeyChange(nullptr, nullptr);

    {
        const QSignalBlocker block(ui->DBCBSmartFilterPlace);
        ui->DBCBSmartFilterPlace->setValue(QStringLiteral("0"));
    }
    // The combo was set with its signals blocked, so the field and the PLACE parameter are brought
    // in line here; the query has to be closed and opened again to use the new parameter.
    m_place = 0;
    FDSSmartFilter->setParam(QStringLiteral("PLACE"), m_place);
    if (FDSSmartFilter->close())
        FDSSmartFilter->open();
    showQueryText();
    sets->setFocus();
}

bool TFKeyValue::SaveLocally()
{
    // The lists' positions first: writing a tree's order moves its rows, and their details are read anew,
    // back on the rows they stood on.
    if (!writeQueryText() || !CheckedOutWindow::SaveLocally())
        return false;
    // The IDs of the current key and user key value are noted before the trees are written. A
    // closed dataset gives a null QVariant, and its row is then not looked for afterwards.
    const QVariant key = FDSKeyValue->isActive() ? FDSKeyValue->value(QStringLiteral("ID")) : QVariant();
    const QVariant value = FDSUserKeyValue->isActive() ? FDSUserKeyValue->value(QStringLiteral("ID")) : QVariant();
    // If the key sets' order fails, the user keys' order is not tried; the rows and buttons are
    // still put back before the result is returned.
    const bool saved = SaveTreeOrder(*FDSKeySet, ui->TVKeySet) && SaveTreeOrder(*FDSUserKey, ui->TVUserKey);
    if (!key.isNull())
        FDSKeyValue->locate(QStringLiteral("ID"), {key});
    if (!value.isNull())
        FDSUserKeyValue->locate(QStringLiteral("ID"), {value});
    updateKeySetActions();
    updateUserKeyActions();
    return saved;
}

void TFKeyValue::CheckedIn()
{
    rebuildReferenceCopies();
}

// Each copy is emptied before it is refilled, with all four statements in one UpdateWork and a
// single commit. INSERT with SELECT * matches columns by position, so a copy table needs the same
// columns in the same order as its source.
bool TFKeyValue::rebuildReferenceCopies()
{
    UpdateWork work(DMMain, QStringLiteral("REFERENCE_COPIES"));
    for (const char *sql : {"DELETE FROM CUT_KEY_VALUE", "INSERT INTO CUT_KEY_VALUE SELECT * FROM KEY_VALUE",
                            "DELETE FROM CUT_FILES_KEY_VALUE",
                            "INSERT INTO CUT_FILES_KEY_VALUE SELECT * FROM FILES_KEY_VALUE"})
        work.exec(QLatin1String(sql));
    return work.commit();
}

// Runs on every itemChanged, which also reports new icons and flags, so most of the test is there
// to find a real rename: no fill under way, the current node, its row found, and a text that
// differs from NAME. LocateTreeNode() moves the dataset and therefore comes after the check for
// the current node.
void TFKeyValue::renameFromTree(QTreeWidget *tree, FbDataSet *dataSet, QTreeWidgetItem *node)
{
    if (m_filling || node != tree->currentItem() || !LocateTreeNode(*dataSet, node) ||
        dataSet->asString(QStringLiteral("NAME")) == node->text(0))
        return;
    if (!dataSet->setValue(QStringLiteral("NAME"), node->text(0)) || !dataSet->post()) {
        // Cancelling first brings the stored NAME back into the row, from which the node's text is
        // then restored; with signals on, setText() would call this method again.
        dataSet->cancel();
        const QSignalBlocker block(tree);
        node->setText(0, dataSet->asString(QStringLiteral("NAME")));
    }
}

void TFKeyValue::startRename(QTreeWidget *tree)
{
    QTreeWidgetItem *node = tree->currentItem();
    if (!node)
        return;
    {
        // editItem() opens an editor only on an editable item, and setting the flag would raise
        // itemChanged, hence the block.
        const QSignalBlocker block(tree);
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    }
    tree->editItem(node);
}

// Called before anything that moves FDSKeySet to another row or changes its tree. The pending row
// is posted first, and the positions are written only if that worked; on false the caller must
// leave the current set as it is.
bool TFKeyValue::keepKeys()
{
    return FDSKeyValue->postPending() && m_keys->savePositions();
}

void TFKeyValue::TVKeySetChange(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    if (m_filling)
        return;
    if (!keepKeys()) {
        // The keys' edit could not be written (the error was shown): the list stays on its set.
        const QSignalBlocker block(ui->TVKeySet);
        ui->TVKeySet->setCurrentItem(previous);
        return;
    }
    // The result may go unchecked: updateKeySetActions() compares the IDs itself and treats no
    // node, or a node whose row was not found, as a set with an empty code.
    LocateTreeNode(*FDSKeySet, node);
    updateKeySetActions();
}

void TFKeyValue::updateKeySetActions()
{
    QTreeWidgetItem *node = ui->TVKeySet->currentItem();
    const bool located = node && FDSKeySet->isActive() && !FDSKeySet->isEmpty() &&
                         FDSKeySet->value(QStringLiteral("ID")).toLongLong() == TreeNodeId(node);
    // Checked stands for a key set and unchecked for a folder or no node, the reverse of what the
    // action's name suggests. The visibility of the keys group below is read from this state, so
    // it must be set first.
    ui->AKeySetFolder->setChecked(node && TreeNodeImage(node) == kPlainImage);
    for (QAction *a : {ui->AKeySetDel, ui->AKeySetEdit, ui->AKeySetUp, ui->AKeySetDown, ui->AKeySetFolder})
        a->setEnabled(m_system && node);
    // Adding needs no current node, only an open dataset, so the first set can be added to an
    // empty tree.
    for (QAction *a : {ui->AKeySetAdd, ui->AKeySetAddSub})
        a->setEnabled(m_system && FDSKeySet->isActive());
    ui->GBKeyValue->setVisible(ui->AKeySetFolder->isChecked());
    // Code and kind are settled before the column and the buttons that depend on them. For
    // FILES_CSS the kind is Files: the value cell is read-only and shows the files button alone.
    // For FILES_PROFILE it shows the profile button, and for a code kindOf() does not know the
    // cell takes text and has no button.
    m_keysCode = located ? FDSKeySet->asString(QStringLiteral("CODE")) : QString();
    m_keySetKind = kindOf(m_keysCode);
    DBGridColumn *value = ui->DBKeyValue->column(GridColumnIndex(ui->DBKeyValue, QStringLiteral("VALUE_TXT")));
    value->setReadOnly(m_keySetKind != KeySetKind::Plain);
    value->setEditButtonVisible(kFilesButton, m_keySetKind == KeySetKind::Files);
    value->setEditButtonVisible(kProfileButton, m_keySetKind == KeySetKind::Profiles);
    const bool rows = FDSKeyValue->isActive() && FDSKeyValue->recordCount() > 0;
    ui->AValueFiles->setEnabled(rows && m_keySetKind == KeySetKind::Files);
    ui->AValueProfile->setEnabled(rows && m_keySetKind == KeySetKind::Profiles);
    m_keys->updateActions();
}

void TFKeyValue::ASystemOperateExecute()
{
    m_system = !m_system;
    applySystemMode();
}

// Brings the tree, its bar, the code field and the actions in line with m_system, so it has to be
// called after each change of that flag.
void TFKeyValue::applySystemMode()
{
    ui->ASystemOperate->setChecked(m_system);
    QTreeWidget *tree = ui->TVKeySet;
    // A label editor still open is ended while the old triggers and flags are in force; otherwise
    // it could outlive the mode that allowed it.
    EndTreeLabelEdit(tree);
    ui->TBKeySet->setVisible(m_system);
    ui->GBKeySetCode->setVisible(m_system);
    tree->setEditTriggers(m_system ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    {
        const QSignalBlocker block(tree);
        setItemsEditable(tree, m_system);
    }
    tree->setDragEnabled(m_system);
    tree->viewport()->setContextMenuPolicy(m_system ? Qt::CustomContextMenu : Qt::NoContextMenu);
    updateKeySetActions();
    ui->DBKeyValue->view()->viewport()->update();
}

void TFKeyValue::AKeySetAddExecute(bool asChild)
{
    // The node added becomes the current one and the dataset moves to its row, taking the keys'
    // list along, so the keys of the old set are written first.
    if (!m_system || !keepKeys())
        return;
    if (!TreeAddNode(*FDSKeySet, ui->TVKeySet, LangText(LangMessages, QStringLiteral("NewKeySet")), asChild))
        return;
    // A new row is a key set (FOLDER 0), named in place like the rest in the system mode.
    QTreeWidgetItem *node = ui->TVKeySet->currentItem();
    {
        // Blocked because the new image and flags would each reach renameFromTree() through
        // itemChanged.
        const QSignalBlocker block(ui->TVKeySet);
        SetTreeNodeImage(node, kPlainImage);
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    }
    updateKeySetActions();
}

void TFKeyValue::AKeySetEditExecute()
{
    if (m_system)
        startRename(ui->TVKeySet);
}

void TFKeyValue::AKeySetDelExecute()
{
    // The tests run from left to right: the mode and the node, then the question, and only after a
    // yes are the pending keys written, so a no changes nothing.
    if (!m_system || !ui->TVKeySet->currentItem() ||
        LangMessage(LangMessages, QStringLiteral("SureDelKeySet"), {}, windowTitle(), ModalLayer::MbDestructiveQuestion, this) != ModalLayer::IdYes ||
        !keepKeys())
        return;
    // The keys of the sets deleted stay: other sets may carry their code.
    TreeDeleteNode(*FDSKeySet, ui->TVKeySet);
    updateKeySetActions();
}

void TFKeyValue::AKeySetFolderExecute()
{
    if (!m_system || !keepKeys())
        return;
    // A checkable QAction has already flipped when triggered arrives, so isChecked() is the state
    // the user asks for, not the one the node had.
    ToggleFolder(ui->TVKeySet, *FDSKeySet, ui->AKeySetFolder->isChecked());
    updateKeySetActions();
}

// Deletes the marked keys, or the current one when none is marked, after a pending edit is posted
// and the user has agreed.
void TFKeyValue::AValueDelExecute()
{
    if (!FDSKeyValue->postPending() ||
        LangMessage(LangMessages, QStringLiteral("SureDelValue"), {}, windowTitle(), ModalLayer::MbDestructiveQuestion, this) != ModalLayer::IdYes)
        return;
    DBGrid *grid = ui->DBKeyValue;
    if (grid->selectedCount() == 0)
        grid->setSelected(FDSKeyValue->bookmark(), true);
    // System keys stay.
    const int system = FDSKeyValue->fieldIndex(QStringLiteral("SYS_KEY"));
    // System keys are unmarked in the system mode too. Of three marked rows with one SYS_KEY of 1,
    // two are deleted; if only system keys were marked, the count falls to 0 and the deletion is
    // skipped.
    for (FbDataSet::Bookmark b : grid->selectedRows()) {
        if (FDSKeyValue->valueAt(FDSKeyValue->rowOfBookmark(b), system).toInt() == 1)
            grid->setSelected(b, false);
    }
    if (grid->selectedCount() > 0)
        DeleteSelectedRows(FDSKeyValue, grid, nullptr, MainServices::instance());
    grid->clearSelectedRows();
}

void TFKeyValue::AValueFilesExecute()
{
    // The files are looked up by the key's ID, so a row still being edited is posted before the
    // window opens on it.
    if (!ui->AValueFiles->isEnabled() || !FDSKeyValue->postPending())
        return;
    ShowFilesControl(QStringLiteral("files_key_value"), FDSKeyValue->asInt(QStringLiteral("ID")), userId());
}

void TFKeyValue::AValueProfileExecute()
{
    if (!ui->AValueProfile->isEnabled() || !FDSKeyValue->postPending())
        return;
    // Created at first use, kept for later runs and owned by this window as its parent; the text
    // of the last run is still in it, so it is set anew each time.
    if (!FKeyValueProfile)
        FKeyValueProfile = new TFKeyValueProfile(this);
    FKeyValueProfile->setProfileText(FDSKeyValue->asString(QStringLiteral("VALUE_TXT")));
    if (ModalLayer::execDialog(FKeyValueProfile) != QDialog::Accepted)
        return;
    // If the value is refused or the post fails, the edit is dropped and the row keeps its former
    // text.
    if (!FDSKeyValue->setValue(QStringLiteral("VALUE_TXT"), FKeyValueProfile->profileText()) || !FDSKeyValue->post())
        FDSKeyValue->cancel();
}

void TFKeyValue::AKeyExportExecute()
{
    QString text;
    // The script is read from the tables, not from the grids, so pending edits and the orders of
    // the lists and trees must be written first. When either step fails, the clipboard keeps what
    // it held.
    if (!SaveLocally() || !KeySetExport::script(*DMMain->QSelect, DMMain->FIBDatabase, &text))
        return;
    TRusClipboard clipboard;
    clipboard.Open();
    clipboard.Clear();
    clipboard.SetText(text);
    clipboard.Close();
    ModalLayer::messageBox(this, QStringLiteral("Data was copied to clipboard"), QStringLiteral("Ready"),
                           ModalLayer::MbOk | ModalLayer::MbIconInformation);
}
