#pragma once

#include "shell/TFToolWindow.h"

#include <QTimer>

#include <memory>

class DataSource;
class FbDataSet;

namespace Ui {
class TFRemoveStore;
}

// The removed goods: the goods removed from the shop's catalogue that the server still holds, listed from a
// local copy (REMOVE_STORE, fetched as GET_REMOVE_STORE). The chosen goods are restored into a topic or
// deleted for good by server commands of sc_remove_store.php; the local rows go only once the server has
// confirmed the whole command. The list stays in the local database between uses.
class TFRemoveStore : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFRemoveStore(QWidget *parent = nullptr);
    ~TFRemoveStore() override;

    FbDataSet *FDSStore;
    DataSource *DSStore;
    // The first load after every show (100 ms, one shot): a fetch only when the local list is empty.
    QTimer TGetData;

    void TGetDataTimer();
    void AStoreRefreshExecute();
    void AStoreRestoreExecute();
    void AStoreDeleteExecute();
    void AFormDesignExecute();
    void BCloseClick();

signals:
    // The first load after a show has ended.
    void firstLoadDone();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setUpGrid();
    void updateActions();
    void DBStoreKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    // The ids of the selected rows in selection order, the current row selected when none is.
    QList<qint64> chosenIds();
    // Sends the command with the goods as the fields "0", "1", ...; true when the server carried it out.
    bool sendGoods(const QString &command, const QList<qint64> &ids, qint64 topicId);
    // Drops the rows the server has dealt with, in one transaction, and shows the list again.
    void dropRows(const QList<qint64> &ids);

    std::unique_ptr<Ui::TFRemoveStore> ui;
};

extern TFRemoveStore *FRemoveStore;
