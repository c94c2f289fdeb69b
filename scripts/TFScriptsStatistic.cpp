// The scripts window's statistics page: the rows and sizes of the site database's tables as the server
// counts them (SYS_TABLE_STAT, loaded page by page) and a short summary of the shop's content.
#include "scripts/TFScripts.h"

#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ValueListEditor.h"
#include "scripts/sql/ServerLookups.h"
#include "shell/FormDataSets.h"
#include "shell/TDMMain.h"
#include "ui_TFScripts.h"

void TFScripts::setUpStatistic()
{
    FDSTableStat = NewDataSet(
        this, "FDSTableStat",
        {.select = "SELECT NAME, HOW_ROWS, DATA_LENGTH, DATA_FREE FROM SYS_TABLE_STAT ORDER BY NAME"});
    FDSTableStat->setReadOnly(true);
    DSTableStat = NewDataSource(this, "DSTableStat", FDSTableStat);
    DSTableStat->setAutoEdit(false);
    DBGrid *grid = ui->DBTableStat;
    grid->setDataSource(DSTableStat);
    grid->setReadOnly(true);
    grid->setSortLocal(true);
    grid->addColumn(QStringLiteral("NAME"), QStringLiteral("Table"))
        ->setFooter(DBGridColumn::FooterCount, QStringLiteral(",#"));
    DBGridColumn *rows = grid->addColumn(QStringLiteral("HOW_ROWS"), QStringLiteral("Rows"));
    rows->setDisplayFormat(QStringLiteral(",#"));
    rows->setFooter(DBGridColumn::FooterSum, QStringLiteral(",#"));
    for (const char *size : {"DATA_LENGTH", "DATA_FREE"}) {
        DBGridColumn *c = grid->addColumn(QLatin1String(size), QLatin1String(size));
        c->setDisplayFormat(QStringLiteral("#,##0.00"));
        c->setFooter(DBGridColumn::FooterSum, QStringLiteral("#,##0.00"));
    }
    grid->setFooterVisible(true);
    ui->VLEStat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->SPStatistic->setStretchFactor(0, 3);
    ui->SPStatistic->setSizes({620, 380});
    connect(ui->BStatRefresh, &QPushButton::clicked, this, &TFScripts::BStatRefreshClick);
}

void TFScripts::BStatRefreshClick()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoTransferData"));
    const bool ok = FServerGo->LoadServerTable(QStringLiteral("LOAD_TABLE_STAT"), TFServerGo::RepeatOnNoAnswer);
    FServerGo->EndTransfer(this);
    // A refusal has been shown by the gateway: the last statistics stay.
    if (!ok)
        return;
    if (FDSTableStat->isActive())
        FDSTableStat->fullRefresh();
    else
        FDSTableStat->open();
    fillStatSummary();
}

void TFScripts::fillStatSummary()
{
    ValueListEditor *list = ui->VLEStat;
    list->setStrings(ServerLookups::statSummary(DMMain, LangMessages));
    // A summary takes no new rows; its lines are names alone, shown whole.
    list->setRowHidden(list->rowCount() - 1, true);
    list->resizeColumnToContents(0);
}
