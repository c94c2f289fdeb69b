/*
 * Edits a tree of info fields and, beside it, the values of the current field, both on checked-out
 * tables. Choosing a tree node locates its row in FDSInfo, and FDSInfoValue, tied to it by
 * INFO_ID, follows. Rows are edited in two modal dialogs made on first use. A changed order of
 * values stays pending in m_values, so leaving a field, saving and closing ask about it first.
 * ShowInfoManager runs the window modally and reports whether the info copy was rebuilt meanwhile.
 */
#include "catalogue/info/TFInfoManager.h"

#include "catalogue/CatalogueCopies.h"
#include "catalogue/info/TFInfoManagerInfo.h"
#include "catalogue/info/TFInfoManagerValue.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/GridRowDrag.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ModalToolWindow.h"
#include "shell/OrderedList.h"
#include "shell/SharedCursors.h"
#include "shell/TDMMain.h"
#include "shell/TopicImages.h"
#include "shell/TreeDragFilter.h"
#include "shell/TreeRoutines.h"
#include "shell/UpdateWork.h"
#include "shell/WindowRegistry.h"
#include "ui_TFInfoManager.h"

#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QTreeWidgetItemIterator>

TFInfoManager *FInfoManager = nullptr;

namespace {

// The initialiser is run for its side effect, registering the window at program start; nothing
// reads the constant itself.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AInfoManager"), FInfoManager);

// The tree's images: a field that takes values, a folder (the row's FOLDER).
constexpr int kFieldImage = 0;

const char *const kInfoColumns =
    "ID, SKEY, NAME, DESCR, TINDEX, TLEVEL, ABSINDEX, FOLDER, KIND_KEY, TYPE_KEY, IN_TOPIC, IN_GOODS, SEO_CODE";
const char *const kValueColumns = "ID, INFO_ID, NAME, DESCR, KIND_KEY, PARAMS, SEO_CODE, POS";

// A closed dataset counts as having no rows, so callers can test the count without checking
// isActive first.
int rowsOf(const FbDataSet *d)
{
    return d->isActive() ? d->recordCount() : 0;
}

} // namespace

// The datasets and sources are made before setUpGrid and setUpActions, which bind to them, and
// setUpCheckOut comes last, when the widgets, actions and texts are in place.
TFInfoManager::TFInfoManager(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_INFO_VALUE"), QStringLiteral("PUT_INFO_VALUE"), parent),
      ui(std::make_unique<Ui::TFInfoManager>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AInfoManager"));

    FDSInfo = NewDataSet(this, "FDSInfo",
                         TableSql(QStringLiteral("INFO"), QLatin1String(kInfoColumns), QStringLiteral("ABSINDEX")));
    // FDSInfo is the master here: the values are limited to its current row's ID. Equal positions
    // are settled by ID, so the order stays fixed.
    const DataSetSql values = TableSql(QStringLiteral("INFO_VALUE"), QLatin1String(kValueColumns),
                                       QStringLiteral("POS, ID"), FDSInfo, QStringLiteral("INFO_ID"));
    FDSInfoValue = NewDataSet(this, "FDSInfoValue", values);
    DSInfo = NewDataSource(this, "DSInfo", FDSInfo);
    DSInfoValue = NewDataSource(this, "DSInfoValue", FDSInfoValue);
    FbDatabase *db = DMMain->FIBDatabase;
    FDSInfo->onNewRecord = [db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_INFO_ID")));
        d->setValue(QStringLiteral("FOLDER"), 0);
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kDefault"));
        d->setValue(QStringLiteral("TYPE_KEY"), QStringLiteral("kDefault"));
        d->setValue(QStringLiteral("IN_TOPIC"), 0);
        d->setValue(QStringLiteral("IN_GOODS"), 0);
    };
    // The ID is drawn from the generator before the row is posted, and AValueAddExecute relies on
    // that when it copies ID into POS. INFO_ID comes from the current field, so FDSInfo must stand
    // on the right row before an append.
    FDSInfoValue->onNewRecord = [this, db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_INFO_VALUE_ID")));
        d->setValue(QStringLiteral("INFO_ID"), FDSInfo->value(QStringLiteral("ID")));
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kDefault"));
    };

    // The place in this list is the image number: 0, the file icon, is kFieldImage, and 1 is the
    // folder.
    SetTreeImages(ui->TVInfo, {style()->standardIcon(QStyle::SP_FileIcon), FolderIcon(QColor(0xE0, 0xA8, 0x30))});
    connect(ui->TVInfo, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { TVInfoChange(node); });
    setUpGrid();
    setUpActions();
    // Rows of the value grid travel onto another field; the tree moves its own nodes (rows first: the tree's
    // filter hands their drags on).
    GridRowDrag::install(ui->DBInfoValue, SharedCursors::cursor(SharedCursors::crStoreMove),
                         SharedCursors::cursor(SharedCursors::crStoreMove));
    GridRowDropTarget::install(
        ui->TVInfo, ui->DBInfoValue, [this](QTreeWidgetItem *node) { return acceptsValues(node); },
        [this](QTreeWidgetItem *node, bool) {
            // The drop comes inside the drag's own loop; the move (and its question) follows it.
            const qint64 id = TreeNodeId(node);
            // Only the id is carried over and the node is looked up again, because a node pointer
            // kept until the timer fires could point to a deleted item. If no node has the id,
            // nothing moves.
            QTimer::singleShot(0, this, [this, id] {
                for (QTreeWidgetItemIterator it(ui->TVInfo); *it; ++it) {
                    if (TreeNodeId(*it) == id) {
                        moveValuesTo(*it);
                        return;
                    }
                }
            });
        });
    TreeDragFilter::install(ui->TVInfo);
    ui->SPInfo->setSizes({340, 560});

    LoadLanguageSet(this, LangMessages, MainServices::language());
    setUpCheckOut();
}

// Clears the global only when it points to this window, so ShowInfoManager makes a new one instead
// of using a deleted object.
TFInfoManager::~TFInfoManager()
{
    if (FInfoManager == this)
        FInfoManager = nullptr;
}

QAction *TFInfoManager::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

bool TFInfoManager::valuesMoved() const
{
    return m_values->moved();
}

void TFInfoManager::setUpGrid()
{
    DBGrid *grid = ui->DBInfoValue;
    grid->setDataSource(DSInfoValue);
    grid->setReadOnly(true);
    grid->setMultiSelect(true);
    grid->setSortLocal(true);
    // The column is added in the if's initialiser, so that happens on each pass; the width test
    // only decides whether a width is set.
    for (const auto &[field, width] : {std::pair{"ID", 50}, {"NAME", 170}, {"PARAMS", 100}, {"SEO_CODE", 90},
                                       {"POS", 70}})
        if (DBGridColumn *c = grid->addColumn(QLatin1String(field), QLatin1String(field)); width > 0)
            grid->setColumnWidth(c, width);
    grid->view()->horizontalHeader()->setStretchLastSection(true);
    connect(grid, &DBGrid::doubleClicked, this, [this] {
        if (ui->AValueEdit->isEnabled())
            AValueEditExecute();
    });
    // Loads, posts, inserts and removals can change the row count, on which the state of the value
    // actions depends.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset, &FbDataSet::afterPost,
                        &FbDataSet::afterScroll})
        connect(FDSInfoValue, signal, this, &TFInfoManager::updateValueActions);
    connect(FDSInfoValue, &FbDataSet::rowInserted, this, &TFInfoManager::updateValueActions);
    connect(FDSInfoValue, &FbDataSet::rowRemoved, this, &TFInfoManager::updateValueActions);
}

void TFInfoManager::setUpActions()
{
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    on(ui->AInfoAdd, [this] { AInfoAddExecute(false); });
    on(ui->AInfoAddSub, [this] { AInfoAddExecute(true); });
    on(ui->AInfoEdit, &TFInfoManager::AInfoEditExecute);
    on(ui->AInfoDel, &TFInfoManager::AInfoDelExecute);
    // Up and down are given the tree alone; SaveLocally later hands the tree to SaveTreeOrder to
    // store the order.
    on(ui->AInfoUp, [this] { TreeMoveUp(ui->TVInfo); });
    on(ui->AInfoDown, [this] { TreeMoveDown(ui->TVInfo); });
    on(ui->AInfoFolder, &TFInfoManager::AInfoFolderExecute);
    on(ui->ASavePosOrder, &TFInfoManager::ASavePosOrderExecute);
    on(ui->AValueEdit, &TFInfoManager::AValueEditExecute);
    on(ui->AValueSavePos, &TFInfoManager::AValueSavePosExecute);
    on(ui->AValueAskSavePos, &TFInfoManager::AValueAskSavePosExecute);
    on(ui->ASearchUnusedInfoValue, &TFInfoManager::ASearchUnusedInfoValueExecute);

    // The values are an ordered list whose add opens the value dialog; Enter edits.
    m_values = new OrderedList(this, FDSInfoValue, ui->DBInfoValue,
                               {ui->AValueAdd, ui->AValueDel, ui->AValueUp, ui->AValueDown});
    m_values->canAdd = [this] { return FDSInfo->isActive() && !FDSInfo->isEmpty(); };
    m_values->onAdd = [this] { AValueAddExecute(); };
    // Enter is used up by setting key to 0, even when editing is disabled. While a cell editor is
    // open, Enter goes to the ordered list's keyDown like the other keys.
    ui->DBInfoValue->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !GridEditorOpen(ui->DBInfoValue)) {
            if (ui->AValueEdit->isEnabled())
                AValueEditExecute();
            key = 0;
            return;
        }
        m_values->keyDown(key, modifiers);
    };

    SetUpActionBar(ui->TBInfo, ui->TVInfo->viewport(),
                   {ui->AInfoAdd, ui->AInfoAddSub, ui->AInfoEdit, ui->AInfoDel, ui->AInfoUp, ui->AInfoDown,
                    ui->AInfoFolder, ui->ASavePosOrder})
        ->setObjectName(QStringLiteral("PMInfo"));
    SetUpActionBar(ui->TBValue, ui->DBInfoValue->view(),
                   {ui->AValueAdd, ui->AValueEdit, ui->AValueDel, ui->AValueUp, ui->AValueDown, ui->AValueSavePos,
                    ui->ASearchUnusedInfoValue})
        ->setObjectName(QStringLiteral("PMValue"));
    if (QWidget *folder = ui->TBInfo->widgetForAction(ui->AInfoFolder))
        folder->setObjectName(QStringLiteral("TBInfoFolder"));
    updateInfoActions();
    updateValueActions();
}

void TFInfoManager::showEvent(QShowEvent *event)
{
    // Cleared before the base class runs, because TVInfoChange ignores node changes while the flag
    // is set; one left over from an earlier show would stop the values from following the tree.
    if (!event->spontaneous())
        m_filling = false;
    CheckedOutWindow::showEvent(event);
}

void TFInfoManager::CheckedOut()
{
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("INFO"), ui->TVInfo, PlainTree, m_filling);
    ui->TVInfo->expandAll();
    // Called directly, since TVInfoChange, which otherwise does this, returns early while
    // m_filling is set.
    updateInfoActions();
    updateValueActions();
    ui->TVInfo->setFocus();
}

bool TFInfoManager::SaveLocally()
{
    // The question about the values comes first, while the current field's rows are still loaded.
    // If saving the tree order then fails, the base class's save is not run.
    AValueAskSavePosExecute();
    return SaveTreeOrder(*FDSInfo, ui->TVInfo) && CheckedOutWindow::SaveLocally();
}

void TFInfoManager::CheckedIn()
{
    // What the goods windows read is what the server has just taken.
    if (m_copyOnSend && RebuildInfoCopy(DMMain))
        m_sentInShow = true;
}

bool TFInfoManager::FormCloseQuery()
{
    // The question is asked only while checked out. It also clears the moved flag, so a
    // SaveLocally during the same close does not ask again.
    if (checkedOut())
        AValueAskSavePosExecute();
    return CheckedOutWindow::FormCloseQuery();
}

void TFInfoManager::updateInfoActions()
{
    const bool open = FDSInfo->isActive();
    ui->AInfoAdd->setEnabled(open);
    ui->AInfoAddSub->setEnabled(open);
    QTreeWidgetItem *node = ui->TVInfo->currentItem();
    for (QAction *a : {ui->AInfoDel, ui->AInfoEdit, ui->AInfoUp, ui->AInfoDown, ui->AInfoFolder})
        a->setEnabled(open && node != nullptr);
    ui->AInfoFolder->setChecked(node && TreeNodeImage(node) == kFieldImage);
    // Whether a value can be added depends on FDSInfo through canAdd, so the value list's actions
    // are refreshed along with the field's.
    m_values->updateActions();
}

void TFInfoManager::updateValueActions()
{
    const int rows = rowsOf(FDSInfoValue);
    ui->AValueEdit->setEnabled(rows > 0);
    ui->ASearchUnusedInfoValue->setEnabled(rows > 0);
    // One value has no order to store, so saving positions needs at least two rows.
    ui->AValueSavePos->setEnabled(rows > 1);
}

void TFInfoManager::TVInfoChange(QTreeWidgetItem *node)
{
    // Node changes during a fill must neither move the dataset nor raise the question about the
    // order.
    if (m_filling)
        return;
    // The values of the field being left keep their order only when the user says so.
    AValueAskSavePosExecute();
    // The locate has to follow the question: until then FDSInfoValue still holds the rows of the
    // field being left, and those are the ones to renumber. Auto-edit is on only when the node's
    // row was found.
    DSInfo->setAutoEdit(LocateTreeNode(*FDSInfo, node));
    updateInfoActions();
}

void TFInfoManager::AInfoAddExecute(bool asChild)
{
    if (!FDSInfo->isActive() ||
        !TreeAddNode(*FDSInfo, ui->TVInfo, LangText(LangMessages, QStringLiteral("NewInfo")), asChild))
        return;
    QTreeWidgetItem *node = ui->TVInfo->currentItem();
    // Matches the FOLDER of 0 that onNewRecord gives the row. acceptsValues goes by the image, not
    // by the field, so the two must agree.
    SetTreeNodeImage(node, kFieldImage);
    updateInfoActions();
    // The dialog's Cancel takes back its own edits; the new field stays.
    editInfo(node);
}

void TFInfoManager::AInfoEditExecute()
{
    QTreeWidgetItem *node = ui->TVInfo->currentItem();
    // Locating again ensures that the dialog edits the selected node's row, wherever the dataset
    // stood before.
    if (node && LocateTreeNode(*FDSInfo, node))
        editInfo(node);
}

void TFInfoManager::editInfo(QTreeWidgetItem *node)
{
    if (!FInfoManagerInfo)
        FInfoManagerInfo = new TFInfoManagerInfo(DSInfo, this);
    // The dialog works on a row already in edit state, so it is not opened when edit() fails.
    if (!FDSInfo->edit())
        return;
    // Set before each run, because the dialog object is kept between edits and the user id can
    // change in the meantime.
    FInfoManagerInfo->setUserId(userId());
    // Cancel and a failed post end the same way: cancel() drops the edits, so the row is not left
    // in edit state.
    if (ModalLayer::execDialog(FInfoManagerInfo) != QDialog::Accepted || !FDSInfo->post())
        FDSInfo->cancel();
    // The name is read back after either outcome, so the node shows the new one after a post and
    // the old one after a cancel.
    if (node)
        node->setText(0, FDSInfo->asString(QStringLiteral("NAME")));
}

void TFInfoManager::AInfoDelExecute()
{
    // Without a current node the test ends before the question is shown; any answer but Yes leaves
    // the tree alone.
    if (!ui->TVInfo->currentItem() || LangMessage(LangMessages, QStringLiteral("SureDelInfo"), {}, windowTitle(),
                                                  ModalLayer::MbDestructiveQuestion, this) != ModalLayer::IdYes)
        return;
    // The values and files of the fields removed go with them on the server (its ClearDependent).
    TreeDeleteNode(*FDSInfo, ui->TVInfo);
    updateInfoActions();
}

void TFInfoManager::AInfoFolderExecute()
{
    ToggleFolder(ui->TVInfo, *FDSInfo, ui->AInfoFolder->isChecked());
    updateInfoActions();
}

// Returns true only when the dialog was accepted and the post succeeded. On false AValueAddExecute
// deletes its new row, so a failed post counts as a cancel there; AValueEditExecute can ignore the
// result, since the edits are already dropped.
bool TFInfoManager::runValueDialog()
{
    if (!FInfoManagerValue)
        FInfoManagerValue = new TFInfoManagerValue(DSInfoValue, this);
    if (!FDSInfoValue->edit())
        return false;
    FInfoManagerValue->setUserId(userId());
    if (ModalLayer::execDialog(FInfoManagerValue) == QDialog::Accepted && FDSInfoValue->post())
        return true;
    FDSInfoValue->cancel();
    return false;
}

void TFInfoManager::AValueAddExecute()
{
    // Edits pending on the current row are posted before the append; if they cannot be, nothing is
    // added.
    if (!FDSInfoValue->isActive() || FDSInfo->isEmpty() || !FDSInfoValue->postPending())
        return;
    ui->DBInfoValue->clearSelectedRows();
    if (!FDSInfoValue->append()) {
        FDSInfoValue->cancel();
        return;
    }
    // POS starts as the row's own ID: values added with IDs 57 and 58 get positions 57 and 58 and
    // list in that order. The row is posted before the dialog opens, so giving it up later takes a
    // deleteRow, not just a cancel.
    if (!FDSInfoValue->setValue(QStringLiteral("POS"), FDSInfoValue->value(QStringLiteral("ID"))) ||
        !FDSInfoValue->post()) {
        FDSInfoValue->cancel();
        return;
    }
    // A value whose dialog was cancelled is not kept.
    if (!runValueDialog())
        FDSInfoValue->deleteRow();
}

void TFInfoManager::AValueEditExecute()
{
    if (rowsOf(FDSInfoValue) > 0)
        runValueDialog();
}

void TFInfoManager::AValueSavePosExecute()
{
    if (!FDSInfoValue->isActive())
        return;
    DBGrid *grid = ui->DBInfoValue;
    const int idField = FDSInfoValue->fieldIndex(QStringLiteral("ID"));
    // The selection and the current row are remembered by ID, because the full refresh below reads
    // the rows again and earlier bookmarks may not outlast it.
    QList<qint64> selected;
    for (FbDataSet::Bookmark b : grid->selectedRows())
        selected << FDSInfoValue->valueAt(FDSInfoValue->rowOfBookmark(b), idField).toLongLong();
    // Here 0 means no current row, and the locate after the refresh is then skipped.
    const qint64 current = FDSInfoValue->isEmpty() ? 0 : FDSInfoValue->value(idField).toLongLong();
    // The shown order, a title click's sort included.
    if (!RenumberPos(FDSInfoValue))
        return;
    // The query sorts by POS and ID, so the refresh brings the rows back in the order just stored.
    FDSInfoValue->fullRefresh();
    grid->clearSelectedRows();
    for (int row = 0; row < FDSInfoValue->recordCount(); ++row) {
        if (selected.contains(FDSInfoValue->valueAt(row, idField).toLongLong()))
            grid->setSelected(FDSInfoValue->bookmarkAt(row), true);
    }
    if (current)
        FDSInfoValue->locate(QStringLiteral("ID"), {current});
    // Reached only after a successful renumbering; when RenumberPos fails, the early return leaves
    // the order marked as moved.
    m_values->setMoved(false);
}

void TFInfoManager::AValueAskSavePosExecute()
{
    // The question appears only when the order was changed and there are rows to number.
    if (m_values->moved() && rowsOf(FDSInfoValue) > 0 &&
        LangMessage(LangMessages, QStringLiteral("SaveValuePos"), {}, windowTitle(),
                    ModalLayer::MbYesNo | ModalLayer::MbIconQuestion, this) == ModalLayer::IdYes)
        AValueSavePosExecute();
    // Cleared whatever the answer, so a No gives up the pending order and the same change is not
    // asked about twice.
    m_values->setMoved(false);
}

void TFInfoManager::ASavePosOrderExecute()
{
    SaveLocally();
}

bool TFInfoManager::acceptsValues(const QTreeWidgetItem *node) const
{
    // A folder takes no values, and the field the rows belong to gains nothing.
    return node && FDSInfo->isActive() && TreeNodeImage(node) == kFieldImage &&
           TreeNodeId(node) != FDSInfo->value(QStringLiteral("ID")).toLongLong();
}

bool TFInfoManager::moveValuesTo(QTreeWidgetItem *node)
{
    DBGrid *grid = ui->DBInfoValue;
    // The target is checked again because this runs from a timer after the drop, when the current
    // field may have changed. A pending edit is posted first, and a failure there stops the move.
    if (!acceptsValues(node) || grid->selectedCount() == 0 || !FDSInfoValue->postPending())
        return false;
    // Asked before the ids are collected: a Yes refreshes the rows, but AValueSavePosExecute
    // selects them again by ID, so the loop below still finds the dragged ones.
    AValueAskSavePosExecute();
    const int idField = FDSInfoValue->fieldIndex(QStringLiteral("ID"));
    QList<qint64> ids;
    for (FbDataSet::Bookmark b : grid->selectedRows())
        ids << FDSInfoValue->valueAt(FDSInfoValue->rowOfBookmark(b), idField).toLongLong();
    UpdateWork work(DMMain, QStringLiteral("INFO_VALUE_MOVE"));
    // POS is left as it was, so moved values mix with the target's own by position: one with POS
    // 30 lands between values at 20 and 40.
    FbQuery *move = work.prepare(QStringLiteral("UPDATE INFO_VALUE SET INFO_ID = :INFO_ID WHERE ID = :ID"));
    for (const qint64 id : std::as_const(ids))
        work.run(move, {{QStringLiteral("INFO_ID"), TreeNodeId(node)}, {QStringLiteral("ID"), id}});
    // The selection and the tree change only after the commit, so a failed move leaves both as
    // they were.
    if (!work.commit())
        return false;
    grid->clearSelectedRows();
    // The field that took them shows its values, the moved ones among them.
    ui->TVInfo->setCurrentItem(node);
    // Runs after the node change, so it reads the rows of the field that received the values.
    FDSInfoValue->fullRefresh();
    return true;
}

// Takes the ids from a list parted by semicolons, skipping blanks, non-numbers and repeats, in
// order of first appearance: "12; 7;x;12;" gives 12 and 7.
QList<qint64> TFInfoManager::answerIds(const QString &answer)
{
    // Eighteen digits are the most that fit a qint64 whatever their value, so toLongLong cannot
    // overflow.
    static const QRegularExpression number(QStringLiteral("^\\d{1,18}$"));
    QList<qint64> ids;
    for (const QString &part : answer.split(QLatin1Char(';'))) {
        const QString text = part.trimmed();
        if (number.match(text).hasMatch() && !ids.contains(text.toLongLong()))
            ids << text.toLongLong();
    }
    return ids;
}

void TFInfoManager::ASearchUnusedInfoValueExecute()
{
    // The checks run left to right, so BeginTransfer is called only with a field and a server
    // object at hand. Once it succeeds, EndTransfer below runs whether or not the command does.
    if (FDSInfo->isEmpty() || !FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_universal.php"));
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoData"));
    FServerGo->ClearParams();
    FServerGo->AddParam(QStringLiteral("info_id"), QString::number(FDSInfo->value(QStringLiteral("ID")).toLongLong()));
    const bool done = FServerGo->RunCommand(QStringLiteral("SEARCH_UNUSED_INFO_VALUE"), TFServerGo::RepeatOnNoAnswer);
    // The answer is copied before the transfer ends, and the steps after EndTransfer use only this
    // copy.
    const QString answer = done ? FServerGo->AnswerText : QString();
    FServerGo->EndTransfer(this);
    // A refused search has shown its message and changes nothing.
    if (!done)
        return;
    const QList<qint64> ids = answerIds(answer);
    DBGrid *grid = ui->DBInfoValue;
    grid->clearSelectedRows();
    const int idField = FDSInfoValue->fieldIndex(QStringLiteral("ID"));
    // Ids in the answer that have no row in the current list are passed over.
    for (int row = 0; row < rowsOf(FDSInfoValue); ++row) {
        if (ids.contains(FDSInfoValue->valueAt(row, idField).toLongLong()))
            grid->setSelected(FDSInfoValue->bookmarkAt(row), true);
    }
    // The message gives the number of distinct ids in the answer, not the number of rows selected.
    LangMessage(LangMessages, QStringLiteral("Unused"), {int(ids.size())}, windowTitle(),
                ModalLayer::MbOk | ModalLayer::MbIconInformation, this);
    grid->view()->setFocus();
}

bool ShowInfoManager()
{
    if (!FInfoManager)
        FInfoManager = new TFInfoManager;
    // Open on its own, it closes as Timeout does: the check-out and what was moved stay for the modal show.
    if (FInfoManager->isVisible())
        FInfoManager->BTimeOutClick();
    // Both flags are set before the modal show, because CheckedIn reads one and sets the other
    // while it runs.
    FInfoManager->m_sentInShow = false;
    FInfoManager->m_copyOnSend = true;
    ShowToolWindowModal(FInfoManager);
    // The window can be destroyed during its modal show, and its destructor then clears the
    // global, so the pointer is tested again before use.
    if (!FInfoManager)
        return false;
    FInfoManager->m_copyOnSend = false;
    return FInfoManager->m_sentInShow;
}
