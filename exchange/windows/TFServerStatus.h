#pragma once

#include "shell/TFToolWindow.h"

#include <QTimer>

#include <memory>

class DataSource;
class FbDataSet;

namespace Ui {
class TFServerStatus;
}

// The table sets that staff users hold locked on the shop's server, one line per set with its tables, and
// their release: the user's own, or anybody's for a user with the right to it (the server decides). It
// talks to "sc_status.php" through the gateway and holds no lock of its own.
class TFServerStatus : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFServerStatus(QWidget *parent = nullptr);
    ~TFServerStatus() override;

    FbDataSet *FDSStatusTable;
    DataSource *DSStatusTable;
    QTimer TFirstLoad;

    void ARefreshTablesExecute();
    void ACloseMyTablesExecute();
    void ACloseAnyTablesExecute();
    void AFormDesignExecute();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Asks, then sends the "PUT_" names of the selected lines (the current one when none is selected) and
    // reloads the list when the server took them.
    void releaseTables(const QString &question, const QString &command);
    void updateActions();

    std::unique_ptr<Ui::TFServerStatus> ui;
};

extern TFServerStatus *FServerStatus;
