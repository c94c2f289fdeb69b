#pragma once

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QStringList>

#include <memory>

class DataSource;
class DBGrid;
class DBGridColumn;
class FbDataSet;
class QAction;
class ServicePanel;
class TFOrderManager;

namespace Ui {
class TFOrderManagerNew;
}

// The order editor: the one order version of the scratch tables (NEW_ORDER_), edited in place and shown
// modally by the order manager, which sets the five fields below before each show and sends the version
// after OK. Pages: the buyer's fields, the goods lines with their goods options, the order option values and
// the local total, and the service page. Every change is written to the scratch tables at once; Cancel
// undoes nothing.
class TFOrderManagerNew : public QDialog
{
    Q_OBJECT
public:
    explicit TFOrderManagerNew(QWidget *parent = nullptr);
    ~TFOrderManagerNew() override;

    QStringList LangMessages;
    // Set by the order manager before each show.
    qint64 OrderId = 0;
    qint64 VersionId = 0; // 0: built from scratch or copied into a new order
    QString OrderCode;
    QDateTime OrderDateTime;
    QWidget *StartPage = nullptr; // the buyer page when none
    // The user the option rights are checked for (the order manager's CurrentUserId).
    qint64 CurrentUserId = 0;

    FbDataSet *FDSClient;
    FbDataSet *FDSClientKindKey;
    FbDataSet *FDSClientSpecKey;
    FbDataSet *FDSOption;
    FbDataSet *FDSOptionKindKey;
    FbDataSet *FDSOptionValueKindKey;
    FbDataSet *FDSStore;
    FbDataSet *FDSStoreKindKey;
    FbDataSet *FDSStoreStatusKey;
    FbDataSet *FDSStoreProvider;
    FbDataSet *FDSStoreStateKey;
    FbDataSet *FDSBrand;
    FbDataSet *FDSStoreOption;
    FbDataSet *FDSStoreOptionKindKey;
    FbDataSet *FDSStoreOptionList;
    // The buyers the last search found (SEARCH_CLIENT_FIELD with the profile's names), read-only.
    FbDataSet *FDSClientSearch;
    // The order service pages of the three panels (ServicePanel).
    FbDataSet *FDSService;
    FbDataSet *FDSClientService;
    FbDataSet *FDSStoreService;

    // What the upload reads after OK.
    QString orderTransport() const;
    bool resetDateTime() const;
    int toDateTimeIndex() const;

    void AStoreAddExecute();
    void AStoreRefreshExecute();
    void AStoreRemoveExecute();
    void AStoreUpExecute();
    void AStoreDownExecute();
    void ATotalOrderSumExecute();
    void BSaveClick();
    void DBLBStoreOptionListChange();
    void DBCBProfitTypeChange();
    void DBCBToDateTimeChange();

    // The server's calculation of the version (Ctrl+E).
    void BOrderCalcClick();
    // The buyer tools of the buyer page.
    void BClientNewClick();
    void BClientClearClick();
    void BClientRefreshClick();
    void BClientOrdersClick();
    void DBEClientIDChange();
    // Enter in the search edit: the shop's buyers by that text.
    void DBEClientSearchKeyPress();
    void BClientSelectClick();
    void BClientCloseClick();
    // Ctrl+F in the buyer's fields: the buyers with the current field's value.
    void AClientFieldFindExecute();
    // The band colour of a found buyer's rows: neighbouring buyers alternate.
    QColor clientSearchBand(qint64 clientId) const;

    // The service panels: the service page, the buyer page's and the goods page's.
    void AClientServiceExecute();
    void AStoreServiceExecute();
    ServicePanel *servicePanel() const { return m_service; }
    ServicePanel *clientServicePanel() const { return m_clientService; }
    ServicePanel *storeServicePanel() const { return m_storeService; }
    // The ten fields every panel posts.
    QByteArray serviceBody() const;

    QWidget *page(const char *name) const;
    DBGrid *grid(const char *name) const;
    QAction *action(const char *name) const;
    DBGridColumn *column(DBGrid *grid, const char *field) const;
    Ui::TFOrderManagerNew *form() const { return ui.get(); }

signals:
    // The goods refresh has ended, whatever came of it.
    void storeRefreshed();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildDataSets();
    void buildGrids();
    void buildActions();
    void buildClientTools();
    void buildServicePanels();
    void showServicePanels();
    void closeServicePanels();
    // The order manager that shows the editor (its parent).
    TFOrderManager *orderManager() const;
    // The current page's panel restarted (Ctrl+R), its side panel shown or hidden (Ctrl+W).
    void restartPagePanel();
    void togglePagePanel();
    void setClientId(const QVariant &id);
    void hideClientSearch();
    void FDSClientSearchAfterOpen();
    void FormClose();
    void PCMainChange();
    void FDSClientAfterScroll();
    void FDSStoreAfterScroll();
    void FDSStoreOptionAfterScroll();
    void FDSOptionAfterScroll();
    void DBStoreKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void DBStoreColumns27UpdateData(QVariant &value);
    void DBStoreColumns28UpdateData(QVariant &value);
    void DBStoreOptionColumns3UpdateData(QVariant &value);
    void DBOptionColumns4UpdateData(QVariant &value);
    // Refreshes the lines selected in the goods grid (the current one when none is).
    void refreshLines();
    void reopen(FbDataSet *dataSet);
    int storeOptionKey() const;
    QString readIni(const char *key, const QString &fallback) const;
    void writeIni(const char *key, const QString &value) const;

    std::unique_ptr<Ui::TFOrderManagerNew> ui;
    bool m_placed = false;
    QHash<qint64, bool> m_optionRights;
    // Band of each found buyer, counted in the grid's order.
    QHash<qint64, bool> m_clientBands;
    ServicePanel *m_service = nullptr;
    ServicePanel *m_clientService = nullptr;
    ServicePanel *m_storeService = nullptr;
    // From the close until the next show: choosing a page starts nothing.
    bool m_closing = false;
};
