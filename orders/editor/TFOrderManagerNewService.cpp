// The order editor's three service panels: the service page, and the panels beside the buyer's fields and
// beside the goods. Each has its own choice of page and posts the version's ids and its current rows.
#include "orders/editor/TFOrderManagerNew.h"

#include "orders/TFOrderManager.h"
#include "orders/editor/OrderCalc.h"
#include "platform/db/FbDataSet.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFOrderManagerNew.h"

#include <QShortcut>
#include <QSplitter>
#include <QToolButton>

namespace {

constexpr int kServiceDelayMs = 100;

const QString kSection = QStringLiteral("OrderManager");

} // namespace

void TFOrderManagerNew::buildServicePanels()
{
    const auto make = [this](const ServicePanel::Widgets &w, const char *list, const char *browser, const char *timer) {
        auto *panel = new ServicePanel(this, 1, list, QLatin1String(browser), w, &LangMessages, kServiceDelayMs);
        panel->timer()->setObjectName(QLatin1String(timer));
        // The body is a callback, so a post carries the ids and current rows of that moment, not
        // those from when the panel was built. The closing flag is likewise read at the time of
        // the choice.
        panel->body = [this] { return serviceBody(); };
        panel->mayChoose = [this] { return !m_closing; };
        // Ctrl+R restarts the panel of the current page only.
        panel->restartShortcut()->setEnabled(false);
        return panel;
    };
    // This panel fills a whole page, so it gets no rotate button and no splitter. The test for
    // being seen compares the current page, which the two side panels do without.
    m_service = make({ui->GBService, ui->DBLBService, nullptr, ui->SBRefresh, nullptr}, "FDSService", "EWBService",
                     "TService");
    m_service->seen = [this] { return ui->PCMain->currentWidget() == ui->TSService; };
    m_clientService = make({ui->PClientService, ui->DBLBClientService, ui->SBClientRotate, ui->SBClientRefresh,
                            ui->SClientService, ui->GBClientService},
                           "FDSClientService", "EWBClientService", "TClientService");
    m_storeService = make({ui->PStoreService, ui->DBLBStoreService, ui->SBStoreRotate, ui->SBStoreRefresh,
                           ui->SStoreService, ui->GBStoreService},
                          "FDSStoreService", "EWBStoreService", "TStoreService");
    FDSService = m_service->pagesDataSet();
    FDSClientService = m_clientService->pagesDataSet();
    FDSStoreService = m_storeService->pagesDataSet();

    // The button takes over the action, checked state included, so a click on it and a trigger of
    // the action switch the same state.
    ui->SBClientService->setDefaultAction(ui->AClientService);
    // Beside the goods tool bar, which folds its last buttons away when it is not in a main window.
    auto *storeButton = new QToolButton(ui->GBStore);
    storeButton->setObjectName(QStringLiteral("TBStoreService"));
    storeButton->setDefaultAction(ui->AStoreService);
    ui->HLStoreTools->insertWidget(ui->HLStoreTools->indexOf(ui->TBStore) + 1, storeButton);
    connect(ui->AClientService, &QAction::triggered, this, &TFOrderManagerNew::AClientServiceExecute);
    connect(ui->AStoreService, &QAction::triggered, this, &TFOrderManagerNew::AStoreServiceExecute);

    auto *toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    toggle->setContext(Qt::WindowShortcut);
    connect(toggle, &QShortcut::activated, this, &TFOrderManagerNew::togglePagePanel);
    // Qt activates neither of two enabled shortcuts with the same keys in one window, it reports
    // them as ambiguous. The panels' own restart shortcuts are therefore off, and this one picks
    // the panel by page.
    auto *again = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    again->setContext(Qt::WindowShortcut);
    connect(again, &QShortcut::activated, this, &TFOrderManagerNew::restartPagePanel);
}

namespace {

// A side panel shown for the first time takes a little more than a third of its splitter; afterwards it
// keeps the share the user gave it.
void sharePanel(QSplitter *splitter)
{
    const QList<int> sizes = splitter->sizes();
    if (sizes.value(1) >= 100)
        return;
    // The product is taken before the division to keep whole pixels: a splitter 1000 wide gives
    // 380 to the panel and leaves 620. The direction decides whether width or height is shared.
    const int whole = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    splitter->setSizes({whole - whole * 38 / 100, whole * 38 / 100});
}

} // namespace

void TFOrderManagerNew::AClientServiceExecute()
{
    // A checkable action changes its state before it emits triggered, so isChecked is already the
    // wanted state. The panel is shown before it is sized, because a hidden part counts as 0 in
    // the splitter's sizes.
    m_clientService->setPanelShown(ui->AClientService->isChecked());
    if (ui->AClientService->isChecked())
        sharePanel(ui->SClientService);
}

void TFOrderManagerNew::AStoreServiceExecute()
{
    m_storeService->setPanelShown(ui->AStoreService->isChecked());
    if (ui->AStoreService->isChecked())
        sharePanel(ui->SStoreService);
}

void TFOrderManagerNew::togglePagePanel()
{
    // Going through the button or the action flips the checked state as a click would, so the
    // button and the panel agree. On the other pages the keys do nothing.
    if (ui->PCMain->currentWidget() == ui->TSClient)
        ui->SBClientService->click();
    else if (ui->PCMain->currentWidget() == ui->TSStore)
        ui->AStoreService->trigger();
}

void TFOrderManagerNew::restartPagePanel()
{
    QWidget *page = ui->PCMain->currentWidget();
    if (page == ui->TSClient)
        m_clientService->restart();
    else if (page == ui->TSStore)
        m_storeService->restart();
    else if (page == ui->TSService)
        m_service->restart();
}

void TFOrderManagerNew::showServicePanels()
{
    MainServices *main = MainServices::instance();
    const std::pair<ServicePanel *, const char *> panels[] = {
        {m_service, "ServiceOrder"}, {m_clientService, "ClientServiceOrder"}, {m_storeService, "StoreServiceOrder"}};
    for (const auto &[panel, key] : panels) {
        // Always the pages of the user now logged in.
        panel->reopenPages(int(CurrentUserId));
        FbDataSet *pages = panel->pagesDataSet();
        // The first page of the reopened list is the default for a shop that has stored no choice,
        // and "0" stands in when the list is empty. The list must be reopened first, since it
        // depends on the user.
        const QString first = pages->isEmpty()
                                  ? QStringLiteral("0")
                                  : pages->valueAt(0, pages->fieldIndex(QStringLiteral("ID"))).toString();
        const QString stored = main ? main->settings().ReadShopIni(kSection, QLatin1String(key), first) : first;
        bool ok = false;
        const qint64 id = stored.trimmed().toLongLong(&ok);
        // A stored "12" chooses page 12, and a stored text that is no number chooses page 1.
        panel->choosePage(ok ? id : 1);
    }
    m_clientService->restart();
    m_storeService->restart();
}

void TFOrderManagerNew::closeServicePanels()
{
    MainServices *main = MainServices::instance();
    if (!main)
        return;
    const std::pair<ServicePanel *, const char *> panels[] = {
        {m_service, "ServiceOrder"}, {m_clientService, "ClientServiceOrder"}, {m_storeService, "StoreServiceOrder"}};
    for (const auto &[panel, key] : panels) {
        // A start still waiting on the timer must not fire once the editor is closed. The page is
        // stored under the same key that showServicePanels reads.
        panel->timer()->stop();
        main->settings().WriteShopIni(kSection, QLatin1String(key), QString::number(panel->pageId()));
    }
}

QByteArray TFOrderManagerNew::serviceBody() const
{
    // A closed or empty data set gives an empty text, so the body can be built at any moment, even
    // before the goods have a line.
    const auto field = [](FbDataSet *d, const char *name) {
        return d->isActive() && !d->isEmpty() ? d->value(QLatin1String(name)).toString() : QString();
    };
    OrderCalc::ServiceIds ids;
    ids.orderId = QString::number(OrderId);
    ids.versionId = QString::number(VersionId);
    bool ok = false;
    // The NewClient caption does not convert, so a buyer not yet known to the shop is sent as 0.
    const qint64 client = ui->DBEClientID->text().trimmed().toLongLong(&ok);
    ids.clientId = QString::number(ok ? client : 0);
    // The user comes from the manager's current version row, not from CurrentUserId. It stays 0
    // for an order without an id yet, or when the version list is closed or empty.
    qint64 user = 0;
    TFOrderManager *manager = orderManager();
    if (OrderId >= 1 && manager && manager->FDSVersion->isActive() && !manager->FDSVersion->isEmpty())
        user = manager->FDSVersion->value(QStringLiteral("USER_ID")).toLongLong();
    ids.userId = QString::number(user);
    ids.clientFieldRow = field(FDSClient, "ID");
    ids.clientField = field(FDSClient, "FIELD_ID");
    ids.storeRow = field(FDSStore, "ID");
    ids.store = field(FDSStore, "STORE_ID");
    ids.storeOption = field(FDSStoreOption, "OPTION_ID");
    ids.orderOption = field(FDSOption, "OPTION_ID");
    return OrderCalc::serviceBody(ids);
}
