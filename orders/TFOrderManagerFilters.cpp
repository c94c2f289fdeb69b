// The order manager's aids that choose or show orders: the smart filter's profiles, the local filter over
// the cached list and the service page of the current rows.
#include "orders/TFOrderManager.h"

#include "catalogue/filters/SmartFilterProfiles.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/filters/TFrameLocalFilter.h"
#include "orders/OrderFilterFields.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "shell/LanguageSet.h"
#include "shell/ReportRun.h"
#include "shell/TDMMain.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFOrderManager.h"

namespace {

// The filter panel's width when it opens.
constexpr int kFilterWidth = 300;

qint64 currentId(FbDataSet *d, const char *field = "ID")
{
    return d->isActive() && !d->isEmpty() ? d->value(QLatin1String(field)).toLongLong() : 0;
}

} // namespace

void TFOrderManager::buildFilters()
{
    // The frame's accept (and reset) applies its fragment to the list.
    ui->FrameLocalFilter->AfterAccept = [this] { AApplyFilterExecute(); };
    connect(ui->ALocalFilter, &QAction::triggered, this, &TFOrderManager::ALocalFilterExecute);
    connect(ui->ALocalFilterInit, &QAction::triggered, this, &TFOrderManager::ALocalFilterInitExecute);

    connect(ui->AOrderProfileInit, &QAction::triggered, this, &TFOrderManager::AOrderProfileInitExecute);
    connect(ui->AOrderRefresh, &QAction::triggered, this, &TFOrderManager::AOrderRefreshExecute);
    connect(ui->AOrderRequest, &QAction::triggered, this, &TFOrderManager::AOrderRequestExecute);
    connect(ui->AOrderServerRequest, &QAction::triggered, this, &TFOrderManager::AOrderServerRequestExecute);
    connect(ui->DBCBProfile, &QComboBox::currentIndexChanged, this, &TFOrderManager::DBCBProfileChange);
    // Only the user's own choice of a profile fetches its orders.
    connect(ui->DBCBProfile, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            AOrderRefreshExecute();
    });

    ServicePanel::Widgets w{ui->GBService, ui->DBLBService, ui->SBRotate, ui->SBRefresh, ui->SService};
    m_service = new ServicePanel(this, 1, "FDSService", QStringLiteral("EWBService"), w, &LangMessages);
    FDSService = m_service->pagesDataSet();
    m_service->body = [this] { return serviceBody(); };
    m_service->canPost = [this] { return currentId(FDSOrder) > 0; };
    connect(ui->AService, &QAction::triggered, this, &TFOrderManager::AServiceExecute);
    // After the panel has moved: the rows keep the larger part either way.
    connect(ui->SBRotate, &QAbstractButton::clicked, this, [this] {
        QSplitter *s = ui->SService;
        const int total = s->orientation() == Qt::Vertical ? s->height() : s->width();
        s->setSizes({total * 3 / 5, total - total * 3 / 5});
    });
}

TFrameLocalFilter *TFOrderManager::localFilter() const
{
    return ui->FrameLocalFilter;
}

void TFOrderManager::AOrderProfileInitExecute()
{
    ui->DBOrder->setFocus();
    SmartFilterProfiles::fill(ui->DBCBProfile, ProfileFile, LangText(LangMessages, QStringLiteral("SelectProfile")));
    DBCBProfileChange();
}

void TFOrderManager::DBCBProfileChange()
{
    ui->AOrderRefresh->setEnabled(ui->DBCBProfile->currentIndex() > 0);
}

void TFOrderManager::AOrderRefreshExecute()
{
    if (!ui->AOrderRefresh->isEnabled())
        return;
    // The first profile of that name, as the file has it now; a name no longer there fetches nothing.
    if (TFSmartFilter::instance()->RunProfile(ProfileFile, ui->DBCBProfile->currentText()))
        AOrderServerRequestExecute();
}

void TFOrderManager::AOrderRequestExecute()
{
    const int result = SmartFilterProfiles::request(
        ui->DBCBProfile, ProfileFile,
        OrderFilterFields::smartFilterPacks(DMMain->FIBDatabase, DMMain->FIBTransaction,
                                            [this](const QString &key) { return LangText(LangMessages, key); }),
        LangText(LangMessages, QStringLiteral("SelectProfile")));
    ui->DBOrder->setFocus();
    DBCBProfileChange();
    if (result == QDialog::Accepted)
        AOrderServerRequestExecute();
}

void TFOrderManager::AOrderServerRequestExecute()
{
    // The first line is the mode: without a condition there is nothing to ask for.
    const QStringList lines = TFSmartFilter::instance()->QueryLines;
    if (lines.size() <= 1) {
        LangMessage(LangMessages, QStringLiteral("NoData"), {}, windowTitle(), 48, this);
        return;
    }
    fetchOrders(QStringLiteral("PREPARE_EXTEND_ORDERS"), {}, lines);
}

void TFOrderManager::ALocalFilterInitExecute()
{
    OrderFilterFields::ListChoices c;
    c.optionId = keyOf(ui->DBLBOptionList);
    c.optionCaption = ui->DBLBOptionList->currentText();
    c.optionPlusId = keyOf(ui->DBLBOptionPlusList);
    c.optionPlusCaption = ui->DBLBOptionPlusList->currentText();
    c.clientFieldId = keyOf(ui->DBLBClientFieldList);
    c.clientFieldCaption = ui->DBLBClientFieldList->currentText();
    c.clientFieldPlusId = keyOf(ui->DBLBClientFieldPlusList);
    c.clientFieldPlusCaption = ui->DBLBClientFieldPlusList->currentText();
    c.storeNames = ui->DBCBStoreName->isChecked();
    TFrameLocalFilter *frame = ui->FrameLocalFilter;
    frame->Packs = OrderFilterFields::localFilterPacks(
        DMMain->FIBDatabase, DMMain->FIBTransaction, [this](const QString &key) { return LangText(LangMessages, key); },
        c);
    frame->AInitExecute();
    // The old conditions may name fields that are gone: the list shows all again.
    if (ui->GBFilter->isVisibleTo(this))
        frame->AResetFilterExecute();
}

void TFOrderManager::ALocalFilterExecute()
{
    const bool on = ui->ALocalFilter->isChecked();
    ui->GBFilter->setVisible(on);
    if (on) {
        const int total = ui->SFilter->width();
        ui->SFilter->setSizes({kFilterWidth, qMax(0, total - kFilterWidth)});
        ui->FrameLocalFilter->AAcceptFilterExecute();
    } else {
        AApplyFilterExecute();
    }
}

void TFOrderManager::AServiceExecute()
{
    m_service->setPanelShown(ui->AService->isChecked());
}

QByteArray TFOrderManager::serviceBody() const
{
    OrderFilterFields::ServiceRows rows;
    rows.orderId = currentId(FDSOrder);
    rows.versionId = currentId(FDSVersion);
    rows.clientId = currentId(FDSVersion, "CLIENT_ID");
    rows.userId = currentId(FDSVersion, "USER_ID");
    rows.clientFieldId = currentId(FDSClient);
    rows.storeId = currentId(FDSStore);
    rows.optionId = currentId(FDSOption);
    // Read by bookmark: the list stays on its row and no scroll restarts the timer.
    rows.selected = ReportRun::selectedIds(ui->DBOrder, false);
    return OrderFilterFields::serviceBody(rows);
}
