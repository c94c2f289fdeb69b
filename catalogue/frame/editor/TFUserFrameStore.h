#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class DataSource;
class FbDataSet;
class OrderedList;
class QTreeWidgetItem;
class TFUserFrame;

namespace Ui {
class TFUserFrameStore;
}

// The goods editor: the user frame's current goods row in full (its fields bound to the frame's goods
// dataset), its info values (U_STORE_INFO, U_INFO_VALUE), its goods sets (U_STORE_SET) and its search-engine
// texts. Modal edit shows Save and runs modally on a row the caller put into edit state; fast edit hides Save,
// shows without a modal loop and follows the frame's current row. It stays on top in both.
// Only what the user changes is written: in fast edit the goods is stamped and posted only after a field of
// it changed.
class TFUserFrameStore : public QDialog
{
    Q_OBJECT
public:
    explicit TFUserFrameStore(TFUserFrame *frame);
    ~TFUserFrameStore() override;

    QStringList LangMessages;
    FbDataSet *FDSInfo = nullptr;
    FbDataSet *FDSInfoValue = nullptr;
    FbDataSet *FDSStoreSet = nullptr;
    FbDataSet *FDSStoreSetKindKey = nullptr;
    // The page the next show opens (the common page when none); reset at every close.
    QWidget *PageToOpen = nullptr;

    Ui::TFUserFrameStore *form() const { return ui.get(); }
    bool fastEdit() const;
    // Save shown (modal edit) or hidden (fast edit); set before the show.
    void setFastEdit(bool on);
    // Called in fast edit when the user closes the window: the frame unchecks its fast edit.
    std::function<void()> onFastClose;
    // Picks a goods of the working copy (its ID; 0 when the user cancels); without one the copy actions
    // stay disabled.
    std::function<qint64()> PickFrameGoods;
    void setFrameGoodsPicker(std::function<qint64()> pick);

    // The frame's goods row changed while the editor shows: its info tree and sets are read again.
    void ReloadRow();

    void AInfoTreeLoadExecute();
    void ASetStoreInfoExecute();
    void ASetNewInfoValueExecute();
    void AInfoValueResetExecute();
    void AInfoValueSetAllExecute();
    void AInfoStoreResetExecute();
    void AInfoGetFromExecute();
    void AInfoNameUpdateExecute();
    void AValueDecSetExecute();
    void BValueDecResetClick();
    void ADescrGetFromExecute();
    // The copies from another goods of the working copy, by its ID.
    void InfoGetFrom(qint64 source);
    void DescrGetFrom(qint64 source);
    void ARelateSelectExecute();
    void AStoreSetAddExecute();
    void AStoreSetSelectExecute();
    void AStoreSetKindExecute();
    void AStoreSetParamsExecute();
    void BBFilesControlClick();

    // The goods ID of the frame's current row; 0 without one.
    qint64 storeId() const;
    // The info field selected in the tree; 0 without one.
    qint64 infoId() const { return m_lastInfoId; }
    OrderedList *storeSetList() const { return m_sets; }
    // The text of one info row in a node: the value's name cut to 20, or the decimal as money.
    static QString InfoValueText(const QVariant &valueId, const QString &valueName, const QVariant &valueDec);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpFields();
    void setUpInfo();
    void setUpSets();
    void TVInfoChange(QTreeWidgetItem *current);
    void reopenInfoValues(const QVariant &valueId);
    void openSets();
    void updateSetActions();
    void valueMoved();
    // Runs statements as one piece of work; false after a failure (reported).
    bool runWork(const QList<std::pair<QString, QVariantMap>> &statements);
    void stampChange(int field);
    int userId() const;
    DataSource *storeSource() const;

    std::unique_ptr<Ui::TFUserFrameStore> ui;
    TFUserFrame *m_frame;
    DataSource *DSInfoValue = nullptr;
    DataSource *DSStoreSet = nullptr;
    DataSource *DSStoreSetKindKey = nullptr;
    OrderedList *m_sets = nullptr;
    bool m_treeLoading = false;
    qint64 m_lastInfoId = 0;
    bool m_stamped = false;
    bool m_showing = false;
    // Modal windows of others shown over the editor meanwhile: it leaves the top for them.
    QList<QObject *> m_modalsOver;
    bool m_memoArmed = true;
    bool m_decArmed = true;
};

extern TFUserFrameStore *FUserFrameStore;
// The editor over the user frame, made on first use.
TFUserFrameStore *UserFrameStore(TFUserFrame *frame);
