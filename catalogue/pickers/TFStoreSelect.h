#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <memory>

class DataSource;
class FbDataSet;
class QTreeWidgetItem;
class ServicePanel;

namespace Ui {
class TFStoreSelect;
}

// The goods picker: the shop's published goods by topic (or those the last search found), with filters of
// status, kind, state and visibility, a server search and a service page about the current goods. A
// window that needs goods:
//
//     TFStoreSelect *picker = TFStoreSelect::instance();
//     if (ModalLayer::execDialog(picker) == QDialog::Accepted)
//         use(picker->SelectedList);   // "id=name" per picked row, in the grid's order
//                                      // SelectedId, SelectedName: the row current at OK
//
// The goods of a topic and its subtopics are fetched when the user asks (AStoreRefresh, or a double click
// into an empty grid) and stay in the local cache for the rest of the run; the first show of a run
// empties the cache and fetches the lists and the topic tree.
class TFStoreSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TFStoreSelect(QWidget *parent = nullptr);
    ~TFStoreSelect() override;

    // The one picker of the program, created on first use.
    static TFStoreSelect *instance();

    QStringList LangMessages;
    QStringList SelectedList;
    qint64 SelectedId = 0;
    QString SelectedName;
    // The one-shot first load after every show (100 ms).
    QTimer TGetData;

    FbDataSet *FDSTopic;
    FbDataSet *FDSStore;
    FbDataSet *FDSStatus;
    FbDataSet *FDSState;
    FbDataSet *FDSKind;
    FbDataSet *FDSCurrency;
    FbDataSet *FDSBrand;
    FbDataSet *FDSProvider;
    FbDataSet *FDSServiceGoods;
    DataSource *DSStore;

    void TGetDataTimer();
    void ARelativeRefreshExecute();
    void ATopicRefreshExecute();
    void AStoreRefreshExecute();
    void AFormDesignExecute();
    void AServiceGoodsExecute();
    // The grid for the current node (none: the last search), with the filters.
    void TVTopicChange();
    void BSaveClick();
    // Enter in the search edit.
    void search();

    ServicePanel *servicePanel() const { return m_service; }
    Ui::TFStoreSelect *form() const { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpGrid();
    void fillFilterCombos();
    void saveState();
    void reopenGrid();
    void markCurrentTopic();
    QByteArray serviceBody();

    std::unique_ptr<Ui::TFStoreSelect> ui;
    ServicePanel *m_service;
    bool m_firstShow = true;
    bool m_treeBusy = false;
    bool m_closing = false;
};

extern TFStoreSelect *FStoreSelect;
