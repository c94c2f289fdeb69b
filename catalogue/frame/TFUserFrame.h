#pragma once

#include "shell/CheckedOutWindow.h"

#include <QStringList>

#include <functional>

#include <memory>

class DataSource;
class QAction;
class FbDataSet;
class QTreeWidgetItem;
class UserFrameFastView;
class UserFrameInfoPage;

namespace Ui {
class TFUserFrame;
}

// The user frame: one user's working copy of goods (the U_ tables), checked out as the set
// GET_USER_FRAME / PUT_USER_FRAME. Its tree of topics with three modes (the topic, with its subtopics, every
// goods), the goods list edited in the grid with the local filter beside it, the reference refresh that brings
// the frame's info values in line with the shop's, and the check-in buttons with the test of goods that the
// shop changed since they came into the frame.
class TFUserFrame : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFUserFrame(QWidget *parent = nullptr);
    ~TFUserFrame() override;

    // True while a tree of the window is being filled: its change handlers do nothing meanwhile.
    bool TreeFilling = false;
    // The local filter's WHERE fragment; empty when the filter is off.
    QString FilterText;
    // The local path of the shop's first style sheet (the description preview's).
    QString StyleSheetPath;
    // The last clear emptied the frame (false: the user kept it).
    bool ClearDone = false;

    FbDataSet *FDSTopic = nullptr;
    FbDataSet *FDSStore = nullptr;
    FbDataSet *FDSInfoValueList = nullptr;
    FbDataSet *FDSValueName = nullptr;
    DataSource *DSTopic = nullptr;
    DataSource *DSStore = nullptr;

    Ui::TFUserFrame *form() const { return ui.get(); }
    // The info page with the quick commands of both trees, and the fast view under the goods grid.
    UserFrameInfoPage *infoPage() const { return m_info; }
    UserFrameFastView *fastView() const { return m_fast; }
    int topicMode() const;
    qint64 infoId() const;

    // The goods list statements of a topic mode (0 the topic, 1 with its subtopics, 2 every goods).
    static QString StoreSelectSql(int mode, const QString &filter);
    static QString StoreRefreshSql(int mode, const QString &filter);

    // The reference refresh; false when the download failed or the gateway was busy.
    bool ARelativeRefreshExecute();
    void ATopicRefreshExecute();
    void AUserFrameClearExecute();
    void AInfoValueClearExecute();
    void ARemoveGhostOldGoodsExecute();
    void AStoreFilterExecute();
    void AApplyFilterExecute();
    void DBCBTopicTypeChange();
    void DBLBInfoValueListChange();
    // Imports from the shop (each the run under "IMPORT_GOODS", then the import transfer).
    void ATopicImportExecute();
    void DBESearchKeyPress();
    void AExtendGoodsImportExecute();
    void AStoreRefreshExecute();
    void AStoreServerRequestExecute();
    void AStoreProfileInitExecute();
    void DBCBProfileChange();
    // The import transfer from the landing tables into the frame, kept whole; false when the user abandoned it
    // ("NeedInfo" answered Cancel) or it failed: then the frame is as it was.
    bool ALoadStoreExecute();
    // The import's statements: the frame's goods the import replaces taken out, then the imported rows moved
    // in (at user 0 first, then the user's).
    static QStringList ImportClearing();
    static QStringList ImportSteps(qint64 userId);
    // Whether the last import transfer was abandoned (a publishing run that led to it stops).
    bool ImportAbandoned = false;

    // Publishing under "MERGE_TABLES": new info values and goods get their shop ids, every goods its edit time.
    void AMergeStoreExecute();
    void AMergeStoreExitExecute();
    void AMergeStoreUnBlockExecute();
    // The last publishing run reached its end.
    bool MergeDone = false;

    // The test of goods the shop changed since they came into the frame (after an accepted check-in).
    void ComplianceTest();

    // The dialogs of the frame (TFUserFrameDialogs.cpp): the group setup, shown and hidden by its check
    // action, and the copy of a whole frame from one user to another on the server.
    QAction *AStoreGroupSetup = nullptr;
    void AStoreGroupSetupExecute();
    void AUserFrameCopyExecute();

protected:
    bool RunCheckOut(MainServices *main) override;
    void CheckedOut() override;
    bool PrepareCheckIn() override;
    void AcceptedCheckIn() override;
    bool TimeoutStep() override { return true; }
    bool CancelStep(MainServices *main) override;
    QAbstractButton *closeQuestionSaveButton() const override;
    void FormClose() override;

private:
    friend class UserFrameInfoPage;
    friend class UserFrameFastView;
    // The common run of the imports: lock, prepare, count question (search ways), download, release, transfer.
    bool importRun(const QString &command, const std::function<void()> &addParams, bool search);
    bool reImportChanged();
    void setUpImport();
    void setUpMerge();
    void setUpDialogs();
    // The children of the answer's TABLE element, each written back by the statement in one transaction.
    bool writeBack(const QString &sql, const QStringList &attributes, const QStringList &params);
    void setUpDataSets();
    void setUpGrid();
    void setUpActions();
    void TVTopicChange(QTreeWidgetItem *current);
    void TVTopicClick();
    void fillTopicTree();
    void fillInfoTree();
    void rebuildFilterPacks();
    void syncInfoValues();
    void readStyleSheetPath();
    void refreshOpen(FbDataSet *dataSet);
    void refreshGoodsLines();
    void updateStoreActions();
    QString setting(const QString &key, const QString &fallback) const;

    std::unique_ptr<Ui::TFUserFrame> ui;
    UserFrameInfoPage *m_info = nullptr;
    UserFrameFastView *m_fast = nullptr;
    QList<FbDataSet *> m_lookups;
    bool m_refreshingLines = false;
};

extern TFUserFrame *FUserFrame;
