/*
 * Lists the locked table sets held in STATUS_TABLE and lets the user ask the server to release the
 * selected ones. A refresh has two halves: a gateway transfer runs LOAD_LOCK_TABLES_LIST, then the
 * data set is closed and opened so that the grid reads the rows afresh. A release sends the
 * OPER_COMM of the selected rows and, when the command succeeds, goes through the same refresh.
 * Both work between BeginTransfer and EndTransfer and give up quietly when the transfer cannot
 * begin.
 */
#include "exchange/windows/TFServerStatus.h"

#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TFFormDesign.h"
#include "shell/WindowRegistry.h"
#include "ui_TFServerStatus.h"

#include <QHeaderView>
#include <QShowEvent>
#include <QTableView>

TFServerStatus *FServerStatus = nullptr;

namespace {
// The constant exists for its side effect: its initialisation registers the window under this
// action name before anything asks for it.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("ASeverStatus"), FServerStatus);
const QString kScript = QStringLiteral("sc_status.php");
} // namespace

TFServerStatus::TFServerStatus(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFServerStatus>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("ASeverStatus"));
    // STATUS_TABLE has a row per table, and LIST folds them into one line per user, operation and
    // time. Three rows of one operation with tables A, B and C become the single line "A; B; C".
    // OPER_COMM is selected without being shown, because releaseTables sends it to the server.
    FDSStatusTable = NewDataSet(this, "FDSStatusTable",
                                {.select = "SELECT USER_NAME, OPER_NAME, OPER_COMM, FROM_TIME, "
                                           "CAST(LIST(TABLE_NAME, '; ') AS VARCHAR(1024)) AS TABLE_LIST "
                                           "FROM STATUS_TABLE GROUP BY USER_NAME, OPER_NAME, OPER_COMM, FROM_TIME "
                                           "ORDER BY USER_NAME, FROM_TIME"});
    DSStatusTable = NewDataSource(this, "DSStatusTable", FDSStatusTable);

    DBGrid *grid = ui->DBStatusTable;
    grid->setDataSource(DSStatusTable);
    grid->setReadOnly(true);
    grid->setMultiSelect(true);
    grid->setSortLocal(true);
    DBGridColumn *from = grid->addColumn(QStringLiteral("FROM_TIME"), QStringLiteral("FROM_TIME"));
    from->setDisplayFormat(QStringLiteral("ddddd t"));
    from->setAlignment(Qt::AlignCenter);
    grid->addColumn(QStringLiteral("USER_NAME"), QStringLiteral("USER_NAME"))->setAlignment(Qt::AlignCenter);
    grid->addColumn(QStringLiteral("OPER_NAME"), QStringLiteral("OPER_NAME"));
    grid->addColumn(QStringLiteral("TABLE_LIST"), QStringLiteral("TABLE_LIST"));
    grid->setColumnWidth(grid->column(0), 150);
    grid->setColumnWidth(grid->column(1), 150);
    grid->setColumnWidth(grid->column(2), 180);
    grid->view()->horizontalHeader()->setStretchLastSection(true);
    grid->onKeyDown = [this, grid](int &key, Qt::KeyboardModifiers modifiers) {
        if (key == Qt::Key_Delete) {
            // The state of ACloseMyTables stands for both actions, since updateActions switches
            // them together. Ctrl+Delete releases anybody's tables, Delete alone the user's own.
            if (ui->ACloseMyTables->isEnabled())
                (modifiers & Qt::ControlModifier) ? ACloseAnyTablesExecute() : ACloseMyTablesExecute();
            // The key is consumed even when nothing could be released, and the return keeps it
            // from GridSelectKeys.
            key = 0;
            return;
        }
        GridSelectKeys(grid, FDSStatusTable, key, modifiers);
    };
    // The list's pop-up menu: refresh, release mine, columns.
    grid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid->view()->addActions({ui->ARefreshTables, ui->ACloseMyTables, ui->AFormDesign});

    connect(ui->ARefreshTables, &QAction::triggered, this, &TFServerStatus::ARefreshTablesExecute);
    connect(ui->ACloseMyTables, &QAction::triggered, this, &TFServerStatus::ACloseMyTablesExecute);
    connect(ui->ACloseAnyTables, &QAction::triggered, this, &TFServerStatus::ACloseAnyTablesExecute);
    connect(ui->AFormDesign, &QAction::triggered, this, &TFServerStatus::AFormDesignExecute);
    connect(ui->BClose, &QPushButton::clicked, this, &QWidget::close);
    // Each of these signals can change whether there is a line to release, so they all lead to the
    // same check.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::afterPost, &FbDataSet::afterScroll,
                        &FbDataSet::rowsReset})
        connect(FDSStatusTable, signal, this, &TFServerStatus::updateActions);
    // The first load waits for 100 ms after the show instead of running a transfer inside the show
    // event. One shot is enough, later loads are asked for by the user or by a release.
    TFirstLoad.setSingleShot(true);
    TFirstLoad.setInterval(100);
    connect(&TFirstLoad, &QTimer::timeout, this, &TFServerStatus::ARefreshTablesExecute);
    updateActions();

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFServerStatus::~TFServerStatus()
{
    // The global pointer is cleared only when it names this very window, so that destroying
    // another instance leaves it alone.
    if (FServerStatus == this)
        FServerStatus = nullptr;
}

void TFServerStatus::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // must not load the list again.
    if (event->spontaneous())
        return;
    if (MainServices *main = MainServices::instance())
        main->OpenFormDataSets(this);
    TFirstLoad.start();
}

void TFServerStatus::updateActions()
{
    // isEmpty is asked only of an active data set; a closed one counts as having no lines.
    const bool lines = FDSStatusTable->isActive() && !FDSStatusTable->isEmpty();
    ui->ACloseMyTables->setEnabled(lines);
    ui->ACloseAnyTables->setEnabled(lines);
}

void TFServerStatus::ARefreshTablesExecute()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(kScript);
    FServerGo->LoadServerTable(QStringLiteral("LOAD_LOCK_TABLES_LIST"), TFServerGo::RepeatOnNoAnswer);
    FServerGo->EndTransfer(this);
    // The list is read again whatever the load returned, so it shows what the table now holds.
    FDSStatusTable->close();
    FDSStatusTable->open();
}

void TFServerStatus::ACloseMyTablesExecute()
{
    releaseTables(QStringLiteral("SureDeleteMyTables"), QStringLiteral("UNLOCK_MY_TABLES"));
}

void TFServerStatus::ACloseAnyTablesExecute()
{
    releaseTables(QStringLiteral("SureDeleteTables"), QStringLiteral("UNLOCK_ANY_TABLES"));
}

void TFServerStatus::releaseTables(const QString &question, const QString &command)
{
    if (LangMessage(LangMessages, question, {}, windowTitle(), ModalLayer::MbDestructiveWarning, this) !=
        ModalLayer::IdYes)
        return;
    DBGrid *grid = ui->DBStatusTable;
    // With nothing selected the current line is selected, so the loop below needs no case of its
    // own and the user sees which line is meant.
    if (grid->selectedCount() == 0 && !FDSStatusTable->isEmpty())
        grid->setSelected(FDSStatusTable->bookmark(), true);
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(kScript);
    FServerGo->ClearParams();
    const int field = FDSStatusTable->fieldIndex(QStringLiteral("OPER_COMM"));
    const QList<FbDataSet::Bookmark> lines = grid->selectedRows();
    // The parameters are numbered from zero without gaps: three selected lines give COMMAND0,
    // COMMAND1 and COMMAND2. ClearParams before the loop keeps those of an earlier command out.
    for (int i = 0; i < lines.size(); ++i)
        FServerGo->AddParam(QStringLiteral("COMMAND") + QString::number(i),
                            FDSStatusTable->valueAt(FDSStatusTable->rowOfBookmark(lines[i]), field).toString());
    const bool released = FServerGo->RunCommand(command, TFServerGo::RepeatOnNoAnswer);
    // The transfer has to end before the refresh, which begins one of its own.
    FServerGo->EndTransfer(this);
    if (released)
        ARefreshTablesExecute();
}

// The leading :: reaches the shared routine of the same name, which this member would otherwise
// hide.
void TFServerStatus::AFormDesignExecute()
{
    ::AFormDesignExecute(ui->DBStatusTable, MainServices::language());
}
