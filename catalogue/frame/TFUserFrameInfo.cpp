/*
 * Runs the frame's info page, where a tree of info fields sits beside a grid of the values offered
 * for the selected field. Selecting a tree node moves FDSInfo to that field's row, and
 * FDSInfoValue, linked to it through INFO_ID, supplies the grid. Value commands edit the dataset
 * row directly and end in a post, a cancel or a delete, while field and topic commands go through
 * QuickInfo and QuickTopics and then have the frame refresh. Enabled states are recalculated from
 * the current node and the dataset's rows, and handlers test them again because keys and double
 * clicks reach them too.
 */
#include "catalogue/frame/TFUserFrameInfo.h"

#include "catalogue/QuickInfo.h"
#include "catalogue/QuickTopics.h"
#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/editor/TFUserFrameInfoValueEdit.h"
#include "catalogue/info/TFInfoManager.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "ui_TFUserFrame.h"

#include <QColor>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>

// Builds everything on the form the frame already owns, so the frame's form must be set up before
// this runs. Datasets come first, then the grid and its list helper, then the signals, and the
// action states are worked out last, when all they read exists.
UserFrameInfoPage::UserFrameInfoPage(TFUserFrame *frame) : QObject(frame), m_frame(frame)
{
    Ui::TFUserFrame *ui = frame->form();
    FDSInfo = NewDataSet(frame, "FDSInfo",
                         {.select = "SELECT ID, NAME, DESCR, TINDEX, TLEVEL, ABSINDEX, FOLDER, KIND_KEY, TYPE_KEY, "
                                    "IN_TOPIC, IN_GOODS FROM CUT_INFO ORDER BY ABSINDEX"});
    DSInfo = NewDataSource(frame, "DSInfo", FDSInfo);
    DSInfo->setAutoEdit(false);
    // FDSInfo is the master and INFO_ID the linking column, so the values shown are those of the
    // field FDSInfo stands on. POS gives their order.
    FDSInfoValue = NewDataSet(frame, "FDSInfoValue",
                              TableSql(QStringLiteral("U_INFO_VALUE"),
                                       QStringLiteral("ID, BASE_ID, USER_ID, INFO_ID, NAME, DESCR, KIND_KEY, PARAMS, "
                                                      "SEO_CODE, POS"),
                                       QStringLiteral("POS"), FDSInfo, QStringLiteral("INFO_ID")));
    // Fills the keys of a fresh row before anyone edits it. INFO_ID is taken from the master's
    // current row, so FDSInfo must stand on the right field at that moment. BASE_ID is left unset,
    // which the grid's colouring below relies on.
    FDSInfoValue->onNewRecord = [this](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), DMMain->GenId(QStringLiteral("GEN_U_INFO_VALUE_ID")));
        d->setValue(QStringLiteral("USER_ID"), m_frame->userId());
        d->setValue(QStringLiteral("INFO_ID"), FDSInfo->value(QStringLiteral("ID")));
    };
    DSInfoValue = NewDataSource(frame, "DSInfoValue", FDSInfoValue);
    DSInfoValue->setAutoEdit(false);
    // The value dialog on the list's current row, made on first use.
    editValue = [this] {
        // The dialog is held in a global pointer and reused by later calls. It works through
        // DSInfoValue, so it shows whichever row is current when it opens.
        if (!FUserFrameInfoValueEdit)
            FUserFrameInfoValueEdit = new TFUserFrameInfoValueEdit(DSInfoValue, m_frame);
        return ModalLayer::execDialog(FUserFrameInfoValueEdit) == QDialog::Accepted;
    };

    DBGrid *grid = ui->DBInfoValue;
    grid->setDataSource(DSInfoValue);
    grid->setReadOnly(true);
    grid->setMultiSelect(true);
    for (const char *field : {"NAME", "PARAMS", "SEO_CODE"})
        grid->addColumn(QLatin1String(field), QLatin1String(field));
    grid->setColumnWidth(grid->column(0), 260);
    // A value made in the frame has no shop id until it is published.
    grid->onGetCellParams = [](DBGridCellParams &p) {
        // The test is for null, so a row leaves the special style as soon as an id has been
        // written back and the row is read again.
        if (p.value(QStringLiteral("BASE_ID")).isNull()) {
            if (MainServices *main = MainServices::instance())
                ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("HasntBase"), main->gridOptions());
        }
    };

    m_values = new OrderedList(frame, FDSInfoValue, grid, {ui->AInfoValueAdd, ui->AInfoValueDel});
    m_values->setDeleteQuestion(QStringLiteral("SureDelInfoValue"));
    // Adding needs a field to attach the value to, hence the check on the master: with no row in
    // FDSInfo, the new record would have no INFO_ID.
    m_values->canAdd = [this] { return editValue && FDSInfoValue->isActive() && !FDSInfo->isEmpty(); };
    m_values->onAdd = [this] { AInfoValueAddExecute(); };
    grid->onKeyDown = [this, ui](int &key, Qt::KeyboardModifiers modifiers) {
        // Enter opens the value dialog only when no cell editor is open. With an editor open the
        // key goes on to the list helper like other keys.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !GridEditorOpen(ui->DBInfoValue)) {
            if (ui->AInfoValueEdit->isEnabled())
                AInfoValueEditExecute();
            // Zeroing the key marks it as used. This happens even when editing is disabled, so
            // Enter then does nothing and is not passed to the list helper.
            key = 0;
            return;
        }
        m_values->keyDown(key, modifiers);
    };
    connect(grid, &DBGrid::doubleClicked, this, [this, ui] {
        if (ui->AInfoValueEdit->isEnabled())
            AInfoValueEditExecute();
    });
    connect(ui->AInfoValueEdit, &QAction::triggered, this, &UserFrameInfoPage::AInfoValueEditExecute);
    // Each of these signals can change whether there is a current row, so all five lead to the
    // same recalculation. Leaving out closed, for example, would keep Edit enabled on a dataset
    // without rows.
    for (const auto signal : {&FbDataSet::opened, &FbDataSet::afterPost, &FbDataSet::afterScroll, &FbDataSet::closed,
                              &FbDataSet::rowsReset})
        connect(FDSInfoValue, signal, this, &UserFrameInfoPage::FDSInfoValueAfterScroll);

    SetTreeImages(ui->TVInfo, {frame->style()->standardIcon(QStyle::SP_FileIcon), FolderIcon(QColor(0xE0, 0xA8, 0x30))});
    connect(ui->TVInfo, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { TVInfoChange(current); });
    const auto on = [this](QAction *a, void (UserFrameInfoPage::*handler)()) {
        connect(a, &QAction::triggered, this, handler);
    };
    on(ui->AInfoManager, &UserFrameInfoPage::AInfoManagerExecute);
    on(ui->AInfoAddSub, &UserFrameInfoPage::AInfoAddSubExecute);
    on(ui->AInfoEdit, &UserFrameInfoPage::AInfoEditExecute);
    on(ui->AInfoDel, &UserFrameInfoPage::AInfoDelExecute);
    on(ui->ATopicAddSub, &UserFrameInfoPage::ATopicAddSubExecute);
    on(ui->ATopicEdit, &UserFrameInfoPage::ATopicEditExecute);
    on(ui->ATopicDel, &UserFrameInfoPage::ATopicDelExecute);
    const auto icon = [frame](QAction *a, QStyle::StandardPixmap p) { a->setIcon(frame->style()->standardIcon(p)); };
    icon(ui->AInfoManager, QStyle::SP_FileDialogDetailedView);
    icon(ui->AInfoAddSub, QStyle::SP_FileDialogNewFolder);
    icon(ui->AInfoEdit, QStyle::SP_FileDialogContentsView);
    icon(ui->AInfoDel, QStyle::SP_TrashIcon);
    icon(ui->AInfoValueAdd, QStyle::SP_FileIcon);
    icon(ui->AInfoValueEdit, QStyle::SP_FileDialogContentsView);
    icon(ui->AInfoValueDel, QStyle::SP_TrashIcon);
    SetUpActionBar(ui->TBInfo, ui->TVInfo->viewport(), {ui->AInfoManager, ui->AInfoAddSub, ui->AInfoEdit, ui->AInfoDel});
    // The tree's pane is narrow: its bar shows the icons, the texts are their tips and the menu's.
    ui->TBInfo->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SetUpActionBar(ui->TBInfoValue, grid->view()->viewport(),
                   {ui->AInfoValueAdd, ui->AInfoValueEdit, ui->AInfoValueDel});
    ui->SPInfo->setStretchFactor(1, 2);
    updateInfoActions();
    m_values->updateActions();
}

// The master is opened or refreshed before the detail, which takes its key from it. The last step
// selects the tree's field again, since a refreshed FDSInfo need not stand on the row that matches
// the tree.
void UserFrameInfoPage::reopen()
{
    FDSInfo->isActive() ? FDSInfo->fullRefresh() : FDSInfo->open();
    if (!FDSInfoValue->isActive())
        FDSInfoValue->open();
    TVInfoChange(m_frame->form()->TVInfo->currentItem());
}

// Called by the tree's signal and directly by reopen(). It keeps the dataset on the same field as
// the tree, and a null node only updates the actions.
void UserFrameInfoPage::TVInfoChange(QTreeWidgetItem *node)
{
    // While the tree is being filled its current item changes for reasons other than a user's
    // choice, so those signals must not move FDSInfo.
    if (m_frame->TreeFilling)
        return;
    if (node && FDSInfo->isActive())
        LocateTreeNode(*FDSInfo, node);
    updateInfoActions();
    m_values->updateActions();
}

// Looks only at the tree, not at the dataset. AInfoManager is left out because it works without a
// selected field.
void UserFrameInfoPage::updateInfoActions()
{
    Ui::TFUserFrame *ui = m_frame->form();
    const bool node = ui->TVInfo->currentItem() != nullptr;
    for (QAction *a : {ui->AInfoAddSub, ui->AInfoEdit, ui->AInfoDel})
        a->setEnabled(node);
}

// Edit needs both a row and a dialog to show it in, while Delete needs only the row. Adding is
// governed separately by canAdd.
void UserFrameInfoPage::FDSInfoValueAfterScroll()
{
    const bool rows = FDSInfoValue->isActive() && !FDSInfoValue->isEmpty();
    m_frame->form()->AInfoValueEdit->setEnabled(rows && editValue);
    m_frame->form()->AInfoValueDel->setEnabled(rows);
}

void UserFrameInfoPage::AInfoValueAddExecute()
{
    // appendRow() is reached only if the action is enabled, and its failure ends the command
    // before there is a row to remove.
    if (!m_frame->form()->AInfoValueAdd->isEnabled() || !m_values->appendRow())
        return;
    // The row exists from here: OK keeps it, anything else takes it away again.
    if (FDSInfoValue->edit() && editValue()) {
        FDSInfoValue->post();
        return;
    }
    // The order matters: cancel() drops the unposted edits first, then deleteRow() removes the row
    // appendRow() made. A failed edit() comes here too, so no half-made value stays in the list.
    FDSInfoValue->cancel();
    FDSInfoValue->deleteRow();
}

// Unlike adding, a refused dialog only cancels the edit, because the row existed before the
// command.
void UserFrameInfoPage::AInfoValueEditExecute()
{
    if (!m_frame->form()->AInfoValueEdit->isEnabled() || !FDSInfoValue->edit())
        return;
    if (editValue())
        FDSInfoValue->post();
    else
        FDSInfoValue->cancel();
}

void UserFrameInfoPage::AInfoValueDelExecute()
{
    m_values->remove();
}

void UserFrameInfoPage::AInfoManagerExecute()
{
    // CUT_INFO (and the frame's rows of removed fields) changed only when the server took the manager's set.
    if (ShowInfoManager())
        reopen();
    // The tree is filled again whatever the manager returned, while the datasets are read again
    // only on success.
    m_frame->fillInfoTree();
}

void UserFrameInfoPage::AInfoAddSubExecute()
{
    QTreeWidgetItem *node = m_frame->form()->TVInfo->currentItem();
    // The tests run left to right, so TreeNodeId() never gets a null node, and the command itself
    // runs only when the first two pass. If it returns false, nothing is refreshed.
    if (!m_frame->form()->AInfoAddSub->isEnabled() || !node ||
        !QuickInfo::addField(m_frame, m_frame->LangMessages, TreeNodeId(node)))
        return;
    // The id is taken before the refresh because refilling the tree can delete its items, leaving
    // node dangling. An id can still be looked up afterwards.
    const qint64 parent = TreeNodeId(node);
    m_frame->ARelativeRefreshExecute();
    QuickTopics::selectFirstChild(m_frame->form()->TVInfo, parent);
}

void UserFrameInfoPage::AInfoEditExecute()
{
    QTreeWidgetItem *node = m_frame->form()->TVInfo->currentItem();
    // The current caption is passed along with the id. The tree is not changed here; the new name
    // appears through the refresh.
    if (!m_frame->form()->AInfoEdit->isEnabled() || !node ||
        !QuickInfo::rename(m_frame, m_frame->LangMessages, TreeNodeId(node), node->text(0)))
        return;
    m_frame->ARelativeRefreshExecute();
}

void UserFrameInfoPage::AInfoDelExecute()
{
    QTreeWidgetItem *node = m_frame->form()->TVInfo->currentItem();
    if (!m_frame->form()->AInfoDel->isEnabled() || !node ||
        !QuickInfo::remove(m_frame, m_frame->LangMessages, TreeNodeId(node), node->text(0)))
        return;
    // The selection moves to the parent while node still exists, so the refresh starts from a
    // field that has not been removed.
    QuickTopics::selectParent(m_frame->form()->TVInfo, node);
    m_frame->ARelativeRefreshExecute();
}

// The topic commands follow the same pattern as the field commands above, but work on TVTopic and
// end in ATopicRefreshExecute.
void UserFrameInfoPage::ATopicAddSubExecute()
{
    QTreeWidgetItem *node = m_frame->form()->TVTopic->currentItem();
    if (!m_frame->form()->ATopicAddSub->isEnabled() || !node ||
        !QuickTopics::addSubtopic(m_frame, m_frame->LangMessages, TreeNodeId(node)))
        return;
    // As with fields, the parent's id has to outlive the tree items, so it is read before the
    // refresh.
    const qint64 parent = TreeNodeId(node);
    m_frame->ATopicRefreshExecute();
    QuickTopics::selectFirstChild(m_frame->form()->TVTopic, parent);
}

void UserFrameInfoPage::ATopicEditExecute()
{
    QTreeWidgetItem *node = m_frame->form()->TVTopic->currentItem();
    if (!m_frame->form()->ATopicEdit->isEnabled() || !node ||
        !QuickTopics::rename(m_frame, m_frame->LangMessages, TreeNodeId(node), node->text(0)))
        return;
    m_frame->ATopicRefreshExecute();
}

void UserFrameInfoPage::ATopicDelExecute()
{
    QTreeWidgetItem *node = m_frame->form()->TVTopic->currentItem();
    if (!m_frame->form()->ATopicDel->isEnabled() || !node ||
        !QuickTopics::remove(m_frame, m_frame->LangMessages, TreeNodeId(node), node->text(0)))
        return;
    // This must come before the refresh, since it needs node to find the parent.
    QuickTopics::selectParent(m_frame->form()->TVTopic, node);
    m_frame->ATopicRefreshExecute();
}

void UserFrameInfoPage::updateTopicActions()
{
    Ui::TFUserFrame *ui = m_frame->form();
    // The current item may be null when nothing is selected, and it is passed on as it is.
    QuickTopics::enableActions(ui->TVTopic->currentItem(), ui->ATopicAddSub, ui->ATopicEdit, ui->ATopicDel);
}
