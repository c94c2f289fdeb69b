// The rights page of the order options window: the tree of the options with their values, and beside the
// chosen one who may set it.
#include "orders/options/TFOrderOption.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "shell/ActionBar.h"
#include "shell/RightsGrids.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "ui_TFOrderOption.h"

#include <QStyle>

namespace {

// Image numbers of the rights tree: a value, an option.
constexpr int kValueImage = 0;
constexpr int kOptionImage = 1;

} // namespace

// Prepares the page once: tree, action bar and the four rights grids. No data is read here; the
// tree stays empty until AOrderRightLoadExecute fills it.
void TFOrderOption::buildRights()
{
    // The position in this list is the image number, so the file icon must stay first
    // (kValueImage, 0) and the folder icon second (kOptionImage, 1).
    SetTreeImages(ui->TVOrder, {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon)});
    connect(ui->TVOrder, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { TVOrderChange(node); });
    connect(ui->AOrderRightLoad, &QAction::triggered, this, &TFOrderOption::AOrderRightLoadExecute);
    SetUpActionBar(ui->TBOrderRight, nullptr,
                   {ui->AOrderRightLoad, ui->AOrderRightFormDesign, ui->AOrderOptRightFormDesign});
    // A click in a grid's value column gives or takes the right of that line.
    RightsGrids::onValueClick(ui->DBOrderGroup, this, [this](int row) { DBOrderGroupCellClick(row); });
    RightsGrids::onValueClick(ui->DBOrderUser, this, [this](int row) { DBOrderUserCellClick(row); });
    RightsGrids::onValueClick(ui->DBOrderOptGroup, this, [this](int row) { DBOrderOptGroupCellClick(row); });
    RightsGrids::onValueClick(ui->DBOrderOptUser, this, [this](int row) { DBOrderOptUserCellClick(row); });
    // Neither panel has a subject until a node is current; TVOrderChange shows the one that fits.
    ui->POrderRight->hide();
    ui->POrderOptionRight->hide();
}

void TFOrderOption::PCMainChange()
{
    // The page is reloaded each time it comes to the front, so options edited on the other pages
    // meanwhile appear in the tree.
    if (ui->PCMain->currentWidget() == ui->TSOptionRight && checkedOut())
        AOrderRightLoadExecute();
}

void TFOrderOption::AOrderRightLoadExecute()
{
    if (!checkedOut())
        return;
    // The tree shows the options and values in the order the lists gave them.
    ASavePosOrderExecute();
    // The tree is read by its own query, so both data sets are reopened to hold the same rows;
    // otherwise a node could have no row to locate. A set that does not close is not opened again.
    for (FbDataSet *d : {FDSOrder, FDSOrderOptValue}) {
        if (d->close())
            d->open();
    }
    QTreeWidget *tree = ui->TVOrder;
    {
        // The blocker lasts to the end of this block and so also silences setCurrentItem below.
        // That is why TVOrderChange is called by hand afterwards, once, with the finished tree.
        const QSignalBlocker quiet(tree);
        m_treeBuilding = true;
        tree->setUpdatesEnabled(false);
        tree->clear();
        FbQuery *q = DMMain->QSelect;
        q->setSql(
            QStringLiteral("SELECT o_o.id AS opt_id, o_o.name AS opt_name, o_o_v.id AS val_id, o_o_v.name AS val_name "
                           "FROM order_option o_o LEFT JOIN order_option_value o_o_v ON o_o.id = o_o_v.option_id "
                           "ORDER BY o_o.pos, o_o_v.pos"));
        QTreeWidgetItem *option = nullptr;
        qint64 optionId = 0;
        // The join gives one row per value, with the option repeated. Rows (5, 8), (5, 9), (6,
        // null) make option 5 with children 8 and 9, then option 6 without children. Only the
        // previous row's option id is compared, so the rows of one option have to follow one
        // another.
        for (bool ok = q->exec(); ok && !q->eof(); q->next()) {
            const qint64 id = q->value(QStringLiteral("OPT_ID")).toLongLong();
            if (!option || id != optionId) {
                option = new QTreeWidgetItem(tree, {q->asString(QStringLiteral("OPT_NAME"))});
                option->setData(0, TreeIdRole, id);
                SetTreeNodeImage(option, kOptionImage);
                optionId = id;
            }
            // An option without values has no child: its one row carries no value id.
            const qint64 value = q->value(QStringLiteral("VAL_ID")).toLongLong();
            if (value > 0) {
                auto *node = new QTreeWidgetItem(option, {q->asString(QStringLiteral("VAL_NAME"))});
                node->setData(0, TreeIdRole, value);
                SetTreeNodeImage(node, kValueImage);
            }
        }
        q->close();
        m_treeBuilding = false;
        tree->expandAll();
        tree->setUpdatesEnabled(true);
        // With no options topLevelItem(0) is null, the tree has no current item, and TVOrderChange
        // then hides both panels.
        tree->setCurrentItem(tree->topLevelItem(0));
    }
    TVOrderChange(tree->currentItem());
}

void TFOrderOption::TVOrderChange(QTreeWidgetItem *node)
{
    if (m_treeBuilding)
        return;
    // The level in the tree tells the kind: a top node is an option, a node with a parent is a
    // value. The ids alone could not, as both kinds keep theirs under TreeIdRole.
    const bool value = node && node->parent();
    ui->POrderRight->setVisible(node && !value);
    ui->POrderOptionRight->setVisible(value);
    if (!node)
        return;
    DBGrid *groups = value ? ui->DBOrderOptGroup : ui->DBOrderGroup;
    DBGrid *users = value ? ui->DBOrderOptUser : ui->DBOrderUser;
    groups->setUpdatesEnabled(false);
    users->setUpdatesEnabled(false);
    // The clicks on the grids act on the current row of these data sets, so the row must follow
    // the chosen node. Painting is held back in both grids during the move.
    LocateTreeNode(value ? *FDSOrderOptValue : *FDSOrder, node);
    groups->setUpdatesEnabled(true);
    users->setUpdatesEnabled(true);
}

void TFOrderOption::DBOrderGroupCellClick(int row)
{
    // The clicked line's data set goes fourth and the users' data set fifth, so the two user grids
    // pass the same set twice. Option grids go with optionRights and FDSOrder, value grids with
    // valueRights and FDSOrderOptValue; mixing them would address the wrong kind of row.
    RightsGrids::clickRight(DMMain, optionRights(), FDSOrder, FDSOrderGroup, FDSOrderUser, row);
}

void TFOrderOption::DBOrderUserCellClick(int row)
{
    RightsGrids::clickRight(DMMain, optionRights(), FDSOrder, FDSOrderUser, FDSOrderUser, row);
}

void TFOrderOption::DBOrderOptGroupCellClick(int row)
{
    RightsGrids::clickRight(DMMain, valueRights(), FDSOrderOptValue, FDSOrderOptGroup, FDSOrderOptUser, row);
}

void TFOrderOption::DBOrderOptUserCellClick(int row)
{
    RightsGrids::clickRight(DMMain, valueRights(), FDSOrderOptValue, FDSOrderOptUser, FDSOrderOptUser, row);
}
