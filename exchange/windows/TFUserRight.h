#pragma once

#include "shell/CheckedOutWindow.h"

#include <memory>

class DataSource;
class DBGrid;
class FbDataSet;
class OrderedList;
class QTreeWidgetItem;

namespace Ui {
class TFUserRight;
}

// The shop's user groups, users with their passwords, the tree of server operations with the tables of
// each operation's set, and the rights of groups and users to run an operation: the checked-out set
// GET_USERS / PUT_USERS. Editing the operations and their tables, and the SQL export, belong to the system
// mode (Ctrl+S). The server checks every right itself; the window keeps group 1 and user 1 and never leaves
// a user or a right pointing at a group that is gone.
class TFUserRight : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFUserRight(QWidget *parent = nullptr);
    ~TFUserRight() override;

    FbDataSet *FDSUserGroup;
    FbDataSet *FDSUsers;
    FbDataSet *FDSOperate;
    FbDataSet *FDSOperTable;
    FbDataSet *FDSOperGroup;
    FbDataSet *FDSOperUser;
    DataSource *DSUserGroup;
    DataSource *DSUsers;
    DataSource *DSOperate;
    DataSource *DSOperTable;
    DataSource *DSOperGroup;
    DataSource *DSOperUser;

    bool systemMode() const { return m_systemMode; }
    QAction *action(const QString &name) const;

    void AGroupAddExecute();
    void AGroupEditExecute();
    void AGroupDelExecute();
    void AUserAddExecute();
    void AUserEditExecute();
    void AUserDelExecute();
    void TVOperateChange(QTreeWidgetItem *node);
    void AOperFolderExecute();
    void AOperAddExecute(bool asChild);
    void AOperEditExecute();
    void AOperDelExecute();
    void AOperTableAddExecute();
    void AOperTableEditExecute();
    void ASystemOperateExecute();
    void AOperExportExecute();
    // A click in the "Allow" column of a rights list gives or takes the right of that row.
    void DBOperGroupCellClick(int row);
    void DBOperUserCellClick(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void CheckedOut() override;
    bool SaveLocally() override;

private:
    void setUpGrids();
    void setUpActions();
    void updateActions();
    void gridKeys(DBGrid *grid, FbDataSet *dataSet, int &key, Qt::KeyboardModifiers shift);
    bool runDialog(QDialog *dialog, FbDataSet *dataSet, bool isNew);
    // The selected rows, the current one when none is selected.
    QList<quint64> chosenRows(DBGrid *grid, FbDataSet *dataSet) const;
    void pageChanged(int page);
    void placeSplitters(bool save);

    std::unique_ptr<Ui::TFUserRight> ui;
    bool m_filling = false;
    OrderedList *m_groups = nullptr;
    OrderedList *m_operTables = nullptr;
    bool m_systemMode = false;
};

extern TFUserRight *FUserRight;
