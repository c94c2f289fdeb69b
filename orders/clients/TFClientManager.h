#pragma once

#include "catalogue/filters/FilterPack.h"
#include "shell/ReportRun.h"
#include "shell/TFToolWindow.h"

#include <QStringList>
#include <QTimer>

#include <memory>

class DataSource;
class DBGrid;
class DBGridColumn;
class FbDataSet;
class QAction;
class ServicePanel;

namespace Ui {
class TFClientManager;
}

// The client manager: the shop's registered clients fetched by smart filter conditions into a local working
// copy (CLIENT, CLIENT_FIELD_VALUE), edited there (group, login, password, discount, dates and the values of
// their profile fields) and sent back by the save; new clients and deletions take effect on the server at
// once. Closing hides the window; each show keeps only the clients changed and not yet sent.
class TFClientManager : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFClientManager(QWidget *parent = nullptr);
    ~TFClientManager() override;

    FbDataSet *FDSClient;
    FbDataSet *FDSClientFieldValue;
    FbDataSet *FDSClientFieldList;
    FbDataSet *FDSClientGroup;
    FbDataSet *FDSKindKey;
    FbDataSet *FDSSpecKey;
    FbDataSet *FDSReport;
    FbDataSet *FDSService;
    DataSource *DSClient;
    DataSource *DSClientFieldValue;
    QTimer TGetData;

    // The server's id of the logged-in user, from the reference download.
    int CurrentUserId = 0;
    // More clients than this are fetched only after the user agrees.
    static constexpr int FetchLimit = 100;
    static constexpr const char *ProfileFile = "SmartFilterClient.xml";

    void TGetDataTimer();
    // False when the reference download failed.
    bool AClientRelativeRefreshExecute();
    void DBLBClientFieldListChange();
    void AClientProfileInitExecute();
    void AClientRequestExecute();
    void AClientRefreshExecute();
    void AClientServerRequestExecute();
    void AClientFieldUpdateExecute();
    void AClientNewExecute();
    void AClientDeleteExecute();
    void BSaveClick();
    void AReportStartExecute();
    void AServiceExecute();
    void BCloseClick();

    // The smart filter's descriptors of the clients' columns and profile fields.
    TFilterPacks clientPacks() const;
    // The service page's fields of the current client and its selection.
    QByteArray serviceBody();
    ServicePanel *servicePanel() const { return m_service; }

    QAction *action(const QString &name) const;
    DBGrid *grid(const QString &name) const;
    DBGridColumn *clientColumn(const QString &field) const;
    DBGridColumn *valueColumn(const QString &field) const;

signals:
    // The first load after a show has ended (the window is closed again when it failed).
    void loaded();
    // A fetch, a save, a new client or a deletion has ended, whatever came of it.
    void done();

protected:
    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void buildDataSets();
    void buildGrids();
    void buildActions();
    void FDSClientChanged();
    void FDSClientFieldValueChanged();
    void FDSClientFieldValueAfterPost();
    void DBClientKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void writeContent(QVariant &value, bool &handled);
    void setClientPickList();
    void setValuePickList();
    // The value list of a field for a client (dependent fields: the entries under the parent's choice).
    QStringList pickList(int fieldId, qint64 clientId) const;
    QString fieldMask(int fieldId) const;
    // True when the user agrees to lose the unsent changes, or there are none.
    bool unsentChangesGuard();
    void reopenClients(qint64 clientId = 0);
    void reopenValues();
    // The selected clients' bookmarks; the current row becomes the selection when none is selected.
    QList<qint64> selectedClientIds();
    void readSettings();
    void writeSettings();
    void fillProfiles();
    qint64 currentClientId() const;
    int chosenFieldId() const;

    std::unique_ptr<Ui::TFClientManager> ui;
    ReportRun *m_reports = nullptr;
    ServicePanel *m_service = nullptr;
    QString m_reportKey;
    bool m_settingsRead = false;
    bool m_writingValue = false;
};

extern TFClientManager *FClientManager;
