#pragma once

#include "exchange/ImportProfiles.h"
#include "shell/TFToolWindow.h"

#include <QDomElement>
#include <QTimer>

#include <memory>

class DataSource;
class FbDataSet;

namespace Ui {
class TFDataExchange;
}

// The goods import: a tab-separated source file read by rule rows (one per column of its header line) into
// DATA_IMP_FINAL, then sent to the server, which updates the goods it finds by the chosen key field and may
// make the others new goods in a chosen topic. The settings and rules are kept as named profiles in
// "DataExchImport.xml". The window holds no check-out and no server lock.
class TFDataExchange : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFDataExchange(QWidget *parent = nullptr);
    ~TFDataExchange() override;

    FbDataSet *FDSImpFields;
    FbDataSet *FDSImpFinal;
    DataSource *DSImpFields;
    DataSource *DSImpFinal;
    QTimer TGetData;

    ImportProfiles Profiles;
    // The profile the settings belong to; null for none.
    QDomElement CurrentProfile;
    // The topic that receives new goods, 0 for none.
    qint64 TopicId = 0;

    void TGetDataTimer();
    bool ARelativeRefreshExecute();
    void AImpInitExecute();
    void BImpFileSelectClick();
    void BImpReloadClick();
    void AImpKeyValueResetExecute();
    void AImpKeyValueClearExecute();
    void AImpKeyValueLoadExecute();
    void DBCBImpProfileChange();
    void BImpNewProfileClick();
    void BImpRenameProfileClick();
    void BImpDelProfileClick();
    void BImpTopicSelectClick();
    void BImpStartClick();
    void BImpCancelClick();
    void BImpAcceptClick();

    // The code page the source file is read in.
    QByteArray sourceCodePage() const;
    // The cells of the current rule's preview that the money rule reads as other amounts than they show.
    int doubtfulPreviewCells() const { return m_doubtful; }

protected:
    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void setUpRuleGrid();
    void setUpResultGrid();
    void fillProviders();
    void loadProfiles();
    void applyProfile(const QDomElement &profile);
    ImportSettings currentSettings() const;
    QList<ImportRule> readRules() const;
    QString topicName(qint64 id) const;
    void showTopic(qint64 id);
    // The key-value editor shows the current rule's list; its edits go into that rule before the grid
    // leaves it or closes.
    void showKeyValue();
    void storeKeyValue();
    void markDoubtfulPreview();
    void showProblem(const ImportProblem &problem);
    void beginProgress(int maximum);
    void endProgress();
    void listNewGoods();
    QString wireCodePage() const;

    std::unique_ptr<Ui::TFDataExchange> ui;
    bool m_keyValueEdited = false;
    int m_doubtful = 0;
    // The file and code page of the last run: the new goods' lines are read from them.
    QString m_runFile;
    QByteArray m_runCodePage;
};

extern TFDataExchange *FDataExchange;
