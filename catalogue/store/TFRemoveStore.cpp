/*
 * Shows the goods held in the local REMOVE_STORE table and has the server restore or delete the
 * chosen ones. A show opens the set and starts a short timer, whose handler fetches from the
 * server if there are no rows. Both commands take one path: chosenIds collects the ids, a dialog
 * is answered, sendGoods runs the command between BeginTransfer and EndTransfer, and dropRows
 * clears the local rows after success. updateActions follows the set's signals and disables both
 * commands while there are no rows.
 */
#include "catalogue/store/TFRemoveStore.h"

#include "catalogue/TFTopicSelect.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/UpdateWork.h"
#include "shell/WindowRegistry.h"
#include "ui_TFRemoveStore.h"

#include <QShowEvent>
#include <QStyle>

TFRemoveStore *FRemoveStore = nullptr;

namespace {

[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("ARemoveStore"), FRemoveStore);

const QString kScript = QStringLiteral("sc_remove_store.php");

} // namespace

TFRemoveStore::TFRemoveStore(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFRemoveStore>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("ARemoveStore"));
    // There is no insert or update statement, so the set serves for viewing and deleting.
    // Auto-edit is switched off below to match: typing must not start an edit that could not be
    // written.
    FDSStore = NewDataSet(this, "FDSStore",
                          {.select = "SELECT ID, CODE_SHOP, CODE_PROV, CODE_MADE, NAME FROM REMOVE_STORE ORDER BY ID",
                           .remove = "DELETE FROM REMOVE_STORE WHERE ID = :OLD_ID",
                           .autoCommit = true});
    DSStore = NewDataSource(this, "DSStore", FDSStore);
    DSStore->setAutoEdit(false);
    for (const auto signal : {&FbDataSet::opened, &FbDataSet::afterPost, &FbDataSet::afterScroll, &FbDataSet::closed})
        connect(FDSStore, signal, this, &TFRemoveStore::updateActions);
    connect(FDSStore, &FbDataSet::rowRemoved, this, &TFRemoveStore::updateActions);
    setUpGrid();

    const QList<QPair<QAction *, QStyle::StandardPixmap>> bar = {
        {ui->AStoreRefresh, QStyle::SP_BrowserReload},
        {ui->AStoreRestore, QStyle::SP_DialogApplyButton},
        {ui->AStoreDelete, QStyle::SP_TrashIcon},
        {ui->AFormDesign, QStyle::SP_FileDialogDetailedView},
    };
    ui->TBStore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const auto &[action, icon] : bar) {
        action->setIcon(style()->standardIcon(icon));
        ui->TBStore->addAction(action);
    }
    connect(ui->AStoreRefresh, &QAction::triggered, this, &TFRemoveStore::AStoreRefreshExecute);
    connect(ui->AStoreRestore, &QAction::triggered, this, &TFRemoveStore::AStoreRestoreExecute);
    connect(ui->AStoreDelete, &QAction::triggered, this, &TFRemoveStore::AStoreDeleteExecute);
    connect(ui->AFormDesign, &QAction::triggered, this, &TFRemoveStore::AFormDesignExecute);
    connect(ui->BClose, &QPushButton::clicked, this, &TFRemoveStore::BCloseClick);
    updateActions();

    // The load runs from the event loop once showEvent has returned, not inside it.
    TGetData.setSingleShot(true);
    TGetData.setInterval(100);
    connect(&TGetData, &QTimer::timeout, this, &TFRemoveStore::TGetDataTimer);

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFRemoveStore::~TFRemoveStore()
{
    if (FRemoveStore == this)
        FRemoveStore = nullptr;
}

void TFRemoveStore::setUpGrid()
{
    DBGrid *grid = ui->DBStore;
    grid->setDataSource(DSStore);
    grid->setReadOnly(true);
    grid->setMultiSelect(true);
    for (const char *field : {"ID", "CODE_SHOP", "CODE_PROV", "CODE_MADE", "NAME"})
        grid->addColumn(QLatin1String(field), QLatin1String(field));
    // Widths are matched by field name, not by position, so the columns above can be reordered
    // without mixing them up.
    for (const auto &[field, width] :
         QList<QPair<const char *, int>>{{"ID", 90}, {"CODE_SHOP", 110}, {"CODE_PROV", 130}, {"CODE_MADE", 150}, {"NAME", 320}})
        grid->setColumnWidth(grid->column(GridColumnIndex(grid, QLatin1String(field))), width);
    grid->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { DBStoreKeyDown(key, modifiers); };
}

void TFRemoveStore::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    // A show by the window system, such as restoring from minimised, is no new use of the window
    // and starts no load.
    if (event->spontaneous())
        return;
    if (MainServices *main = MainServices::instance())
        main->OpenFormDataSets(this);
    // Covers the case that no main services exist or that they left this set closed.
    if (!FDSStore->isActive())
        FDSStore->open();
    updateActions();
    TGetData.start();
}

void TFRemoveStore::TGetDataTimer()
{
    // The timer fires once anyway; the stop counts when this public method is called directly, as
    // it then cancels the pending shot.
    TGetData.stop();
    // The list is kept between uses: only an empty one is fetched.
    if (!FDSStore->isActive() || FDSStore->isEmpty())
        AStoreRefreshExecute();
    // Emitted also when nothing was fetched or the transfer could not begin, so a listener cannot
    // take it to mean that there are rows.
    emit firstLoadDone();
}

// Without the exchange object, or when BeginTransfer refuses, the list stays as it is. After the
// transfer the set is read again from the local table, or opened if it was closed.
void TFRemoveStore::AStoreRefreshExecute()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->GetTables(this, QStringLiteral("GET_REMOVE_STORE"), QString(), 0);
    FServerGo->EndTransfer(this);
    FDSStore->isActive() ? FDSStore->fullRefresh() : FDSStore->open();
    updateActions();
}

void TFRemoveStore::updateActions()
{
    const bool rows = FDSStore->isActive() && !FDSStore->isEmpty();
    ui->AStoreRestore->setEnabled(rows);
    ui->AStoreDelete->setEnabled(rows);
}

// Insert restores and Delete deletes, but only with no modifier: Shift+Delete, for one, goes on to
// the selection keys. A key that was used is set to 0 so that it is not handled twice.
void TFRemoveStore::DBStoreKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        AStoreRestoreExecute();
        key = 0;
    } else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        AStoreDeleteExecute();
        key = 0;
    }
    if (key != 0)
        GridSelectKeys(ui->DBStore, FDSStore, key, modifiers);
}

QList<qint64> TFRemoveStore::chosenIds()
{
    DBGrid *grid = ui->DBStore;
    // Selecting the current row also lets the user see which row is meant while the question is
    // open.
    if (grid->selectedCount() == 0)
        grid->setSelected(FDSStore->bookmark(), true);
    QList<qint64> ids;
    const int idField = FDSStore->fieldIndex(QStringLiteral("ID"));
    for (const FbDataSet::Bookmark b : grid->selectedRows()) {
        const int row = FDSStore->rowOfBookmark(b);
        // A bookmark without a row in the set is skipped. The result can therefore be shorter than
        // the selection, or empty, which both callers check.
        if (row >= 0)
            ids << FDSStore->valueAt(row, idField).toLongLong();
    }
    return ids;
}

// For the ids 15 and 27 and the topic 4 the fields are topic_id=4, 0=15 and 1=27. A topicId of 0,
// as the delete command passes, leaves topic_id out.
bool TFRemoveStore::sendGoods(const QString &command, const QList<qint64> &ids, qint64 topicId)
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return false;
    FServerGo->SelectScript(kScript);
    FServerGo->ReportProgress(2, ids.size(), QStringLiteral("DoData"));
    FServerGo->ClearParams();
    if (topicId > 0)
        FServerGo->AddParam(QStringLiteral("topic_id"), QString::number(topicId));
    for (int i = 0; i < ids.size(); ++i) {
        FServerGo->ReportProgress(7);
        FServerGo->AddParam(QString::number(i), QString::number(ids[i]));
    }
    bool done = FServerGo->RunCommand(command, TFServerGo::RepeatOnNoAnswer);
    // The answer is copied before the transfer ends, so the test below does not depend on what
    // happens to AnswerText afterwards.
    const QString answer = FServerGo->AnswerText.trimmed();
    FServerGo->EndTransfer(this);
    // The command can run through and still be answered with NO_TOPIC. That counts as a failure,
    // so the caller keeps the local rows. The message comes after EndTransfer, so the transfer is
    // not held open while it is read.
    if (done && answer == QLatin1String("NO_TOPIC")) {
        LangMessage(LangMessages, QStringLiteral("NoTopic"), {}, windowTitle(), 48, this);
        done = false;
    }
    return done;
}

void TFRemoveStore::dropRows(const QList<qint64> &ids)
{
    {
        // The inner block ends the work object before the set is read again. The statement is
        // prepared once and run for each id.
        UpdateWork work(DMMain, QStringLiteral("REMOVE_STORE_DROP"));
        FbQuery *drop = work.prepare(QStringLiteral("DELETE FROM REMOVE_STORE WHERE ID = :ID"));
        for (const qint64 id : ids)
            work.run(drop, {{QStringLiteral("ID"), id}});
        work.commit();
    }
    FDSStore->fullRefresh();
    // The selected rows are the ones just deleted, so the selection is dropped with them.
    ui->DBStore->clearSelectedRows();
    updateActions();
}

void TFRemoveStore::AStoreRestoreExecute()
{
    // The Insert key calls this method directly, past the disabled action, so the state is checked
    // here too.
    if (!ui->AStoreRestore->isEnabled())
        return;
    // The ids are fixed before the dialogs open; the same list is later sent and dropped.
    const QList<qint64> ids = chosenIds();
    if (ids.isEmpty())
        return;
    LangMessage(LangMessages, QStringLiteral("SelectRestoreTopic"), {}, windowTitle(), 64, this);
    TFTopicSelect *picker = TFTopicSelect::instance();
    // OK without a chosen topic counts as a cancel: a topic id of 0 or less would make sendGoods
    // leave the field out.
    if (ModalLayer::execDialog(picker) != QDialog::Accepted || picker->SelectedId <= 0)
        return;
    if (sendGoods(QStringLiteral("RESTORE_REMOVE_STORE"), ids, picker->SelectedId))
        dropRows(ids);
}

void TFRemoveStore::AStoreDeleteExecute()
{
    if (!ui->AStoreDelete->isEnabled())
        return;
    const QList<qint64> ids = chosenIds();
    if (ids.isEmpty())
        return;
    // Any answer but Yes ends here, before anything is sent.
    if (LangMessage(LangMessages, QStringLiteral("DeleteWarning"), {}, windowTitle(), ModalLayer::MbDestructiveWarning,
                    this) != ModalLayer::IdYes)
        return;
    if (sendGoods(QStringLiteral("DELETE_REMOVE_STORE"), ids, 0))
        dropRows(ids);
}

// The leading :: picks the free function of the same name; without it the call would find this
// member, which takes no arguments, and would not compile.
void TFRemoveStore::AFormDesignExecute()
{
    ::AFormDesignExecute(ui->DBStore, MainServices::language());
}

void TFRemoveStore::BCloseClick()
{
    close();
}
