#pragma once

#include "shell/TFToolWindow.h"

#include <QTimer>

#include <memory>

class DataSource;
class FbDataSet;
class QTreeWidgetItem;
class TopicPlacement;

namespace Ui {
class TFPriceManager;
}

// The price manager: the selling data of published goods kept in a local working copy (PRICE_STORE, its
// places in topics PRICE_TOPIC_STORE and its parameter values PRICE_STORE_PARAM). The goods of a topic are
// fetched on request and merged into the copy; the grid edits them (every edit marks the goods changed),
// removes them from topics, orders them and moves or copies them to other topics by dragging rows onto the
// tree; Save sends only what changed, row by row, as UPDATE_PRICE_STORE. The window takes no server lock.
// Its first load and its close empty the working copy, asking first when something is still unsent.
class TFPriceManager : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFPriceManager(QWidget *parent = nullptr);
    ~TFPriceManager() override;

    FbDataSet *FDSTopic;
    FbDataSet *FDSStore;
    FbDataSet *FDSProvider;
    FbDataSet *FDSBrand;
    FbDataSet *FDSKeyValueStatusKey;
    FbDataSet *FDSKeyValueKindKey;
    FbDataSet *FDSKeyValueStateKey;
    FbDataSet *FDSCurrency;
    FbDataSet *FDSDiscGroup;
    FbDataSet *FDSParamList;
    DataSource *DSTopic;
    DataSource *DSStore;
    QTimer TGetData;

    // The topic mode: 0 the selected topic, 1 with its subtopics, 2 every goods item of the working copy.
    int topicMode() const;
    // The id of the topic node last used (the selected one).
    qint64 currentTopicId() const;
    // The WHERE fragment of the local filter ("AND ..."), empty when none is on.
    QString FilterText;
    // Result of the last Clear: true when the working copy was emptied.
    bool ClearDone = false;
    TopicPlacement *placement() const { return m_placement.get(); }

    void TGetDataTimer();
    bool ARelativeRefreshExecute();
    void ATopicRefreshExecute();
    void TVTopicChange(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void TVTopicClick();
    void DBCBTopicTypeChange();
    void AStoreTopicRequestExecute();
    void ALoadStoreExecute();
    void BSaveClick();
    void BCloseClick();
    void AStoreDelExecute();
    void AStoreClearExecute();
    void AStoreUpExecute();
    void AStoreDownExecute();
    void AStoreSavePosExecute();
    void AStoreAskPosExecute();
    void AFormDesignExecute();
    void AStoreAddExecute();
    void ANewClannExecute();
    // Rows of the grid dropped on a topic node.
    void TVTopicDragDrop(qint64 topicId, bool copy);

    // The goods query of the topic mode: the select, and the one-row refresh (the row's own place).
    static QString StoreSelectSql(int mode, const QString &filter);
    static QString StoreRefreshSql(const QString &filter);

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
    void updateStoreActions();
    void DBStoreKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void reloadStore();
    void refreshLookups();
    // The selected rows (the current one selected when none is), frozen, in one transaction: each row is
    // edited and posted through the goods dataset; false after a failure, with nothing of it kept.
    bool editSelectedRows(const std::function<bool()> &editRow);
    bool saveSteps();
    QString readSetting(const QString &key, const QString &fallback) const;
    void writeSetting(const QString &key, const QString &value) const;

    std::unique_ptr<Ui::TFPriceManager> ui;
    std::unique_ptr<TopicPlacement> m_placement;
    bool m_filling = false;
    qint64 m_paramId = 0;
};

extern TFPriceManager *FPriceManager;
