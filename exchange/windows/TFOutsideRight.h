#pragma once

#include "exchange/OutsideRights.h"
#include "shell/CheckedOutWindow.h"

#include <memory>

class DataSource;
class DBGrid;
class FbDataSet;
class OrderedList;
class QTreeWidgetItem;

namespace Ui {
class TFOutsideRight;
}

// The outside pages (a tree of pages and folders that the page viewer lists) and the in-window links of the
// goods, order and client windows, with the groups and users each is granted to: the checked-out set
// GET_OUTSIDE_RIGHT / PUT_OUTSIDE_RIGHT, the administrator's. The server decides again from the rights sent
// back which pages a login gets.
class TFOutsideRight : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFOutsideRight(QWidget *parent = nullptr);
    ~TFOutsideRight() override;

    FbDataSet *FDSOutside;
    FbDataSet *FDSOutsideGroup;
    FbDataSet *FDSOutsideUser;
    FbDataSet *FDSInside;
    FbDataSet *FDSInsideGroup;
    FbDataSet *FDSInsideUser;
    DataSource *DSOutside;
    DataSource *DSOutsideGroup;
    DataSource *DSOutsideUser;
    DataSource *DSInside;
    DataSource *DSInsideGroup;
    DataSource *DSInsideUser;

    QAction *action(const QString &name) const;
    // The place whose links are listed: 0 goods, 1 orders, 2 clients.
    int insidePlace() const { return m_place; }

    void TVOutsideChange(QTreeWidgetItem *node);
    void AOutsideAddExecute(bool asChild);
    void AOutsideEditExecute();
    void AOutsideDelExecute();
    void AOutsideFolderExecute();
    void DBCBInsidePlaceChange();
    void AInsideAddExecute();
    // A click in the value column of a rights grid gives or takes the right of that line.
    void DBOutsideGroupCellClick(int row);
    void DBOutsideUserCellClick(int row);
    void DBInsideGroupCellClick(int row);
    void DBInsideUserCellClick(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void CheckedOut() override;
    bool SaveLocally() override;

private:
    void setUpGrids();
    void setUpActions();
    void setUpFields();
    void updateOutsideActions();
    void updateInsideActions();
    void loadInside();
    // Gives or takes the right of the grid's line on the master's current page or link, then reopens the
    // grid on the same line (a group's right also reopens the user grid: it hides the group's users).
    void clickRight(OutsideRights::Area area, FbDataSet *master, FbDataSet *grid, FbDataSet *users, int row);

    std::unique_ptr<Ui::TFOutsideRight> ui;
    bool m_filling = false;
    OrderedList *m_inside = nullptr;
    int m_place = 0;
};

extern TFOutsideRight *FOutsideRight;
