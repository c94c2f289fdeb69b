#pragma once

#include "prices/formulas/PriceFormulaFile.h"
#include "shell/TFToolWindow.h"

#include <QPoint>
#include <QTimer>

#include <functional>
#include <memory>

class DBGrid;
class DataSource;
class FbDataSet;
class GridRowDrag;
class QMenu;
class QTreeWidgetItem;
class ReportRun;
class ServicePanel;
class TopicPlacement;
class UpdateWork;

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
    FbDataSet *FDSServiceGoods = nullptr;
    FbDataSet *FDSReport = nullptr;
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
    DBGrid *storeGrid() const;

    void TGetDataTimer();
    bool ARelativeRefreshExecute();
    void ATopicRefreshExecute();
    void ATopicManagerExecute();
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

    // Searches and filters (TFPriceManagerSearch.cpp). A server search that finds more goods than this asks
    // before it fetches them.
    static constexpr int TooManyGoods = 1000;
    void ALocalFilterExecute();
    void AApplyFilterExecute();
    void AStoreRequestExecute();
    void AStoreServerRequestExecute();
    void AStoreProfileInitExecute();
    void AStoreRefreshExecute();
    void DBCBProfileChange();
    // Enter in DBESearch: the fast search over ids, codes and names.
    void DBESearchKeyPress();
    void AStoreGetRelateExecute();
    void ARelateSelectExecute();
    void AFastEditExecute();

    // Topic commands, the report run and the service page (TFPriceManagerTools.cpp).
    void ATopicAddSubExecute();
    void ATopicEditExecute();
    void ATopicDelExecute();
    void AReportStartExecute();
    void AServiceGoodsExecute();
    ServicePanel *servicePanel() const { return m_service; }
    ReportRun *reports() const { return m_reports; }

    // Price relations and formulas (TFPriceManagerFormulas.cpp).
    bool FDSStoreBeforePost(FbDataSet *dataSet);
    QString SubstituteRowFields(const QString &formula) const;
    void AAutoCalcAddExecute();
    void BAutoCalcGoClick();
    // Saves the formula of the panel's edits; the user's press checks it on the current row first.
    void BAutoCalcAddClick(bool pressed);
    // Applies the formula of a slot (0: the panel's) to the field of the grid's column in the selected rows.
    void AutoCalcClick(int slot);
    void AAutoCalcDelExecute();
    void DelAutoCalcClick(int position);
    void BAutoCalcCancelClick();
    void DBCBMoreInfoClick();
    // The formula menu (the saved formulas, then the fixed items) and the menu of their removal.
    QMenu *PMAutoCalc = nullptr;
    QMenu *PMAutoCalcDel = nullptr;
    // Slot 0 is the formula last applied from the panel; slots 1 to the count are the saved ones.
    int AutoCalcCount() const { return int(m_autoCalc.size()) - 1; }
    const TAutoCalc &AutoCalc(int slot) const { return m_autoCalc.at(slot); }

    // Group setup and parameter values (TFPriceManagerParams.cpp).
    void AGroupSetupExecute();
    void AStoreParamExecute();
    void DBLBParamListChange();
    qint64 chosenParamId() const { return m_paramId; }
    // The parameters window's rows read again, when it shows.
    void refreshParamWindow();
    // The goods grid read again, back on the row of the same place.
    void refreshStore();

    // What a row loop does with one goods row being edited: keep it (it is posted), leave it as it was
    // (named after the run), or fail (the whole run is taken back).
    enum class RowEdit { Done, Skip, Fail };
    struct SkippedRows
    {
        int count = 0;
        QStringList first; // the first few, as "name (id)"
    };
    // The selected rows (the current one selected when none is), frozen, in one piece of local work: each
    // row is edited, handed to editRow and posted. finish runs after the rows in the same work. False after
    // a failure, with nothing of it kept. The progress panel shows when asked.
    bool editSelectedRows(const std::function<RowEdit(UpdateWork &work)> &editRow, bool progress,
                          SkippedRows *skipped = nullptr, const std::function<bool(UpdateWork &work)> &finish = {});
    // One message for the rows a formula could not be worked out on (nothing when there are none).
    static void ReportSkippedRows(QWidget *window, const QStringList &messages, const SkippedRows &skipped);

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
    void setUpSearches();
    void setUpTools();
    void rebuildFilterPacks();
    // Asks "ClearBefore" when the working copy holds rows; false when the search is to stop.
    bool askClearBefore();
    // The server search: the prepare with the fields addFields gives, "TooMany" above the limit, the set
    // GET_EXTEND_PRICE_STORE, the merge and "All goods".
    void fetchFound(const std::function<void()> &addFields);
    void updateTopicActions();
    void markCurrentTopic();
    void setUpActions();
    void fillTree();
    void expandFirst();
    void updateStoreActions();
    void DBStoreKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void reloadStore();
    void refreshLookups();
    bool saveSteps();
    void setUpFormulas();
    void setUpParams();
    void loadFormulas();
    void saveFormulas();
    void addFormulaItems(const TAutoCalc &formula);
    // The formula check on the current row for the field of the grid's column: false after "FormulaError".
    bool formulaChecked(const QString &formula);
    QString targetField() const;
    void showParamColumns();
    void paramColumnUpdate(const QString &column, QVariant &value, bool &handled);
    QString readSetting(const QString &key, const QString &fallback) const;
    void writeSetting(const QString &key, const QString &value) const;

    std::unique_ptr<Ui::TFPriceManager> ui;
    std::unique_ptr<TopicPlacement> m_placement;
    ServicePanel *m_service = nullptr;
    ReportRun *m_reports = nullptr;
    GridRowDrag *m_drag = nullptr;
    QString m_reportKey;
    bool m_settingsRead = false;
    bool m_filling = false;
    qint64 m_paramId = 0;
    QList<TAutoCalc> m_autoCalc{TAutoCalc()};
    PriceFormulaFile m_formulaFile;
    QPoint m_autoCalcAt;
};

extern TFPriceManager *FPriceManager;
