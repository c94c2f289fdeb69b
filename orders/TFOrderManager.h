#pragma once

#include "shell/ReportRun.h"
#include "shell/TFToolWindow.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>

#include <memory>

class DataSource;
class DBGrid;
class DBGridColumn;
class DBLookupComboBox;
class FbDataSet;
class QAction;
class ServicePanel;
class TFOrderManagerNew;
class TFrameLocalFilter;

namespace Ui {
class TFOrderManager;
}

// The order manager: the orders cached from the shop's server, their versions and, for the version shown,
// the buyer's profile, the goods lines and the order option values. It fetches only when asked: by a quick
// search text, by a smart filter profile, by a buyer (the order editor asks), or one order again; the cache
// is written only from the server's answers and never sent back. The local filter narrows the cached list,
// the service panel shows a page of the shop's site about the current rows. Closing hides the window; each
// show loads the reference lists again and shows the cache as it stands.
class TFOrderManager : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFOrderManager(QWidget *parent = nullptr);
    ~TFOrderManager() override;

    FbDataSet *FDSOrder;
    FbDataSet *FDSVersion;
    FbDataSet *FDSClient;
    FbDataSet *FDSStore;
    FbDataSet *FDSOption;
    FbDataSet *FDSClientFieldList;
    FbDataSet *FDSOptionList;
    FbDataSet *FDSOptionName;
    // The reports the user may run over the chosen orders (shell/ReportRun).
    FbDataSet *FDSReport;
    // The service pages of the orders the user may open (ServicePanel).
    FbDataSet *FDSService;
    DataSource *DSOrder;
    DataSource *DSVersion;
    DataSource *DSClient;
    DataSource *DSStore;
    DataSource *DSOption;
    QTimer TGetData;
    // The edit starts after this (300 ms), so a refresh before it has shown its rows.
    QTimer TimerOrderEdit;

    // The server's id of the logged-in user, from the reference download.
    int CurrentUserId = 0;
    // The buyer whose orders AGetClientOrdersExecute fetches; the order editor sets it.
    int ClientOrdersId = 0;
    // The page the order editor shows first, as the double clicks choose it ("TSClient", "TSStore").
    QString StartPage;
    // The local filter's condition in the order list's select (empty while the filter is hidden).
    QString FilterText;

    // More orders than this are fetched only after the user agrees.
    static constexpr int FetchLimit = 100;
    // The smart filter's profiles of the orders, in the shop folder.
    static inline const QString ProfileFile = QStringLiteral("SmartFilterOrder.xml");

    void TGetDataTimer();
    // False when the reference download failed.
    bool AOrderRelativeRefreshExecute();
    void AApplyFilterExecute();
    void DBLBClientFieldListChange();
    void DBLBClientFieldPlusListChange();
    void DBLBOptionListChange();
    void DBLBOptionPlusListChange();
    void DBCBStoreNameClick();
    void DBESearchKeyPress();
    void AGetClientOrdersExecute();
    void AOrderVersionGetExecute();
    // The chosen report over the selected orders (none selected: none handed over), with the current
    // order, its version and the version's buyer.
    void AReportStartExecute();
    // order_id, version_id and client_id of the current order, its version and the version's buyer.
    ReportVariables reportVariables() const;
    void BCloseClick();

    // The order actions (TFOrderManagerActions.cpp): each fills the scratch version, lets the order editor
    // change it (the quick option change changes it itself) and sends it as a new version.
    void AOrderNewExecute();
    void AOrderEditExecute();
    void TimerOrderEditTimer();
    void AOrderCopyExecute();
    void AOrderReturnExecute();
    void AOrderDeleteExecute();
    // The value picked in the list's option column (OPTION_NEW), by its id.
    void DBOrderColumns8UpdateData(const QVariant &valueId);
    // The order editor, made on first use.
    TFOrderManagerNew *orderEditor();

    // Profiles and the smart filter.
    void AOrderProfileInitExecute();
    void DBCBProfileChange();
    void AOrderRefreshExecute();
    void AOrderRequestExecute();
    void AOrderServerRequestExecute();
    // The local filter.
    void ALocalFilterExecute();
    void ALocalFilterInitExecute();
    // The service page.
    void AServiceExecute();
    // The page's form fields of the current rows.
    QByteArray serviceBody() const;

    TFrameLocalFilter *localFilter() const;
    ServicePanel *servicePanel() const { return m_service; }

    QAction *action(const QString &name) const;
    DBGrid *grid(const QString &name) const;
    // The order list's column of a field (null when none).
    DBGridColumn *orderColumn(const QString &field) const;

signals:
    // The first load after a show has ended (the window is closed again when it failed).
    void loaded();
    // A fetch or refresh has ended, whatever came of it.
    void fetched();
    // An order action has ended: whether its version (or deletion) reached the server.
    void orderActionDone(bool sent);

protected:
    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void buildDataSets();
    void buildGrids();
    void buildActions();
    void FDSOrderAfterScroll();
    void FDSVersionAfterOpen();
    void FDSVersionAfterScroll();
    void DBOrderKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void DBOrderDblClick();
    void updateOrderActions();
    void buildOrderActions();
    // Shows the editor on the scratch version, sends it after OK; a version the server did not take is
    // kept, and the editor is offered again on it.
    void editAndSend(qint64 orderId, qint64 versionId, const QString &code, const QDateTime &dateTime);
    // Sends the scratch version: a new order first when it has none (ORDER_ADD), then the version; the
    // answer goes into the cache. False when nothing reached the server.
    bool sendVersion(qint64 editedVersion, const QString &transport, int resetChoice);
    void copyCurrentVersion(int kind);
    void writeSettings();
    void readSettings();
    // The prepare of a search, then, unless the user declines many orders, their download into the cache.
    // Ready search lines go as they are.
    void fetchOrders(const QString &command, const QList<QPair<QString, QString>> &params,
                     const QStringList &lines = {});
    void buildFilters();
    // The order list and the four lists that follow it, read again; on the order given when it is there.
    void reopenOrderSets(qint64 orderId = 0);
    // The order list's reading, which the first load holds back until all its choices are made.
    void openOrderList();
    void reopenOrderListIfOpen();
    void holdOrderList();
    void releaseOrderList(bool open);
    static int keyOf(const DBLookupComboBox *picker);
    qint64 currentOrderId() const;

    std::unique_ptr<Ui::TFOrderManager> ui;
    int m_listHeld = 0;
    bool m_listWanted = false;
    // The first load read the user's choices (pickers, check boxes) from Shop.ini.
    bool m_settingsRead = false;
    ReportRun *m_reports = nullptr;
    ServicePanel *m_service = nullptr;
    TFOrderManagerNew *m_editor = nullptr;
    // Kept for the report and service pickers, which come with their lists.
    QString m_reportKey;
    int m_serviceKey = 1;
};

extern TFOrderManager *FOrderManager;
