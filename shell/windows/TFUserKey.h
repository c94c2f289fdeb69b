#pragma once

#include "shell/TFToolWindow.h"

#include <QTimer>

#include <memory>

class DataSource;
class FbDataSet;
class FbQuery;
class QTreeWidgetItem;

namespace Ui {
class TFUserKey;
}

// The values of the shop's user keys, group by group, for the keys the logged-in user may edit. The keys
// come as a read-only table set on every show; changed values go back row by row.
class TFUserKey : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFUserKey(QWidget *parent = nullptr);
    ~TFUserKey() override;

    FbDataSet *FDSUserKey;
    FbDataSet *FDSUserKeyValue;
    DataSource *DSUserKeyValue;
    QTimer TFirstLoad;

    // The server's id of the logged-in user, as the last download gave it.
    int userId() const { return m_userId; }
    bool valuesShown() const;

    // How many rights the user has on a key group: through a right row for the user, for the user's staff
    // group, or through access to all keys. Runs on the query given (the data module's select query).
    static int CountRights(FbQuery &query, qint64 groupId, int userId);

    void TFirstLoadTimer();
    void TVUserKeyChange(QTreeWidgetItem *node, QTreeWidgetItem *previous = nullptr);
    void BSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery() override;

private:
    std::unique_ptr<Ui::TFUserKey> ui;
    bool m_filling = false;
    int m_userId = 0;
};

extern TFUserKey *FUserKey;
