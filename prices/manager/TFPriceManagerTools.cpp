// The price manager's tools beside the goods grid: the quick topic commands on the server, the report run
// over the selected goods and the service page about the current topic and goods.
#include "catalogue/QuickTopics.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "prices/manager/TFPriceManager.h"
#include "shell/ReportRun.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFPriceManager.h"

#include <QApplication>
#include <QTableView>

void TFPriceManager::setUpTools()
{
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    on(ui->ATopicAddSub, &TFPriceManager::ATopicAddSubExecute);
    on(ui->ATopicEdit, &TFPriceManager::ATopicEditExecute);
    on(ui->ATopicDel, &TFPriceManager::ATopicDelExecute);
    on(ui->AReportStart, &TFPriceManager::AReportStartExecute);
    on(ui->AServiceGoods, &TFPriceManager::AServiceGoodsExecute);
    for (QAction *a : {ui->ATopicAddSub, ui->ATopicEdit, ui->ATopicDel})
        a->setEnabled(false);
    // Their keys work anywhere in the window, also where no bar shows them.
    addActions({ui->ALocalFilter, ui->AReportStart, ui->AServiceGoods, ui->AFastEdit});

    m_reports = new ReportRun({this, ui->DBLBReport, ui->AReportStart, ui->PProgress, ui->QPBProgress});
    FDSReport = m_reports->FDSReport;
    ui->SBReportStart->setDefaultAction(ui->AReportStart);

    ServicePanel::Widgets service{ui->GBServiceGoods, ui->DBLBServiceGoods, ui->SBRotate, ui->SBRefresh, ui->SPGoods};
    m_service = new ServicePanel(this, 0, "FDSServiceGoods", QStringLiteral("EWBGoods"), service, &LangMessages);
    FDSServiceGoods = m_service->pagesDataSet();
    m_service->body = [this] { return ServicePanel::goodsFields(currentTopicId(), FDSStore, ui->DBStore); };
    // In "All goods" the tree's mark follows the goods row the user is on.
    m_service->beforePost = [this] {
        if (topicMode() == 2 && ui->DBStore->view()->hasFocus())
            markCurrentTopic();
    };
    for (auto signal : {&FbDataSet::opened, &FbDataSet::afterPost, &FbDataSet::afterScroll})
        connect(FDSStore, signal, m_service, &ServicePanel::restart);
    // The grid getting the focus restarts it too (the mark then follows the grid's row again).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now == ui->DBStore->view())
            m_service->restart();
    });
    ui->SPGoods->setSizes({400, 200});
}

void TFPriceManager::updateTopicActions()
{
    QuickTopics::enableActions(ui->TVTopic, ui->ATopicAddSub, ui->ATopicEdit, ui->ATopicDel);
}

void TFPriceManager::ATopicAddSubExecute()
{
    if (ui->ATopicAddSub->isEnabled())
        QuickTopics::addOnTree(this, LangMessages, ui->TVTopic, [this] { ATopicRefreshExecute(); });
}

void TFPriceManager::ATopicEditExecute()
{
    if (ui->ATopicEdit->isEnabled())
        QuickTopics::renameOnTree(this, LangMessages, ui->TVTopic, [this] { ATopicRefreshExecute(); });
}

void TFPriceManager::ATopicDelExecute()
{
    if (ui->ATopicDel->isEnabled())
        QuickTopics::removeOnTree(this, LangMessages, ui->TVTopic, [this] { ATopicRefreshExecute(); });
}

void TFPriceManager::markCurrentTopic()
{
    MarkTopicOf(ui->TVTopic, FDSStore->isActive() && !FDSStore->isEmpty()
                                 ? FDSStore->value(QStringLiteral("TOPIC_ID")).toLongLong()
                                 : 0);
}

void TFPriceManager::AReportStartExecute()
{
    if (!ui->AReportStart->isEnabled())
        return;
    // The ids of the selected rows (none without a selection) and the topic chosen in the tree.
    m_reports->run(ReportRun::selectedIds(ui->DBStore, false),
                   {{QStringLiteral("topic_id"), QString::number(currentTopicId())}}, ui->DBStore);
}

void TFPriceManager::AServiceGoodsExecute()
{
    m_service->setPanelShown(ui->AServiceGoods->isChecked());
}
