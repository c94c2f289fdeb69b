#pragma once

#include "shell/TFToolWindow.h"

#include <QTimer>

#include <memory>

class DataSource;
class FbDataSet;
class QTreeWidgetItem;
class ServicePanel;
class TopicPlacement;

namespace Ui {
class TFControlStore;
}

// The control store: in which topics each goods item is shown. A local working copy of goods-in-topic links
// (CONTROL_TOPIC_STORE, with the goods read-only in CONTROL_STORE) is fetched per topic subtree, edited by
// dragging rows onto the tree (Ctrl copies), removing and reordering, and saved row by row as
// UPDATE_CONTROL_STORE over the server's "topic_store". The copy outlives a program that ended with the
// window open; only a confirmed close empties it.
class TFControlStore : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFControlStore(QWidget *parent = nullptr);
    ~TFControlStore() override;

    FbDataSet *FDSTopic;
    FbDataSet *FDSStore;
    FbDataSet *FDSProvider;
    FbDataSet *FDSBrand;
    FbDataSet *FDSCurrency;
    FbDataSet *FDSKeyValueStatusKey;
    FbDataSet *FDSKeyValueKindKey;
    FbDataSet *FDSKeyValueStateKey;
    FbDataSet *FDSServiceGoods = nullptr;
    DataSource *DSTopic;
    DataSource *DSStore;
    QTimer TGetData;
    // The WHERE fragment of the local filter (" AND (...)"), empty when none is on.
    QString FilterText;

    // 0 the selected topic, 1 with its subtopics, 2 every link of the working copy.
    int topicMode() const;
    qint64 currentTopicId() const;
    TopicPlacement *placement() const { return m_placement.get(); }
    ServicePanel *servicePanel() const { return m_service; }

    void TGetDataTimer();
    bool ARelativeRefreshExecute();
    void ATopicRefreshExecute();
    void ATopicManagerExecute();
    void ATopicAddSubExecute();
    void ATopicEditExecute();
    void ATopicDelExecute();
    void TVTopicChange(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void TVTopicClick();
    void DBCBTopicTypeChange();
    void AStoreRefreshExecute();
    void BSaveClick();
    void BCloseClick();
    void AStoreDelExecute();
    void AStoreUpExecute();
    void AStoreDownExecute();
    void AStoreSavePosExecute();
    void AStoreAskPosExecute();
    void ALocalFilterExecute();
    void AApplyFilterExecute();
    void AServiceGoodsExecute();
    void AFormDesignExecute();
    void TVTopicDragDrop(qint64 topicId, bool copy);

    // The goods query of a topic mode, and the one-row refresh (the row's own link).
    static QString StoreSelectSql(int mode, const QString &filter);
    static QString StoreRefreshSql(const QString &filter);
    // The landing tables into the working copy: new local links keep the server's ids in BASE_ID, fetched
    // goods rows replace the copy's.
    static bool MergeFetched();
    // Links not yet sent: all of them, or those of the topics in SUB_TREE.
    static int UnsentCount(bool subtreeOnly);

signals:
    // The first load after a show has ended (the window may have closed on the way).
    void firstLoadDone();

protected:
    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void setUpDataSets();
    void setUpGrid();
    void setUpActions();
    void fillTree();
    void expandFirst();
    void refreshTopics();
    void updateStoreActions();
    void updateTopicActions();
    void DBStoreKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void reloadStore();
    void rebuildFilterPacks();
    void markCurrentTopic();
    QTreeWidgetItem *topicNode(qint64 id) const;

    std::unique_ptr<Ui::TFControlStore> ui;
    std::unique_ptr<TopicPlacement> m_placement;
    ServicePanel *m_service = nullptr;
    bool m_filling = false;
};

extern TFControlStore *FControlStore;
