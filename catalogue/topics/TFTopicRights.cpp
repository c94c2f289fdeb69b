// The topic manager's rights grids: who may handle the current topic's goods in the user frame, the price
// manager and the control store, a click on a right, and a line's rights given to the whole subtree.
#include "catalogue/topics/TFTopic.h"

#include "catalogue/topics/TopicRights.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "ui_TFTopic.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

// One lambda sets up both grids, which differ only in their source, extra columns and click
// handler. The grids are read-only: a click on a check box writes through TopicRights::toggle, not
// through the grid.
void TFTopic::setUpRights()
{
    const auto columns = [this](DBGrid *grid, DataSource *source, const QStringList &more,
                                void (TFTopic::*click)(int, const QString &)) {
        grid->setDataSource(source);
        grid->setReadOnly(true);
        for (const QString &right : TopicRights::rightColumns()) {
            DBGridColumn *c = grid->addColumn(right, right);
            c->setCheckBox(true);
            grid->setColumnWidth(c, 80);
        }
        // Id columns get 50 pixels and the others 150, so GROUP_ID is narrow and GROUP_NAME wide.
        for (const QString &field : more)
            grid->setColumnWidth(grid->addColumn(field, field), field.endsWith(QLatin1String("_ID")) ? 50 : 150);
        grid->view()->horizontalHeader()->setStretchLastSection(true);
        connect(grid->view(), &QTableView::clicked, this, [this, grid, click](const QModelIndex &index) {
            // The click is resolved to a field name by its column; clicks outside the three right
            // columns do nothing.
            const DBGridColumn *c = index.isValid() ? grid->column(index.column()) : nullptr;
            if (c && TopicRights::isRightColumn(c->fieldName()))
                (this->*click)(index.row(), c->fieldName());
        });
    };
    columns(ui->DBTopicGroup, DSTopicGroup, {QStringLiteral("NAME"), QStringLiteral("GROUP_ID")},
            &TFTopic::DBTopicGroupCellClick);
    columns(ui->DBTopicUser, DSTopicUser,
            {QStringLiteral("NAME"), QStringLiteral("USER_ID"), QStringLiteral("GROUP_NAME")},
            &TFTopic::DBTopicUserCellClick);
    connect(ui->BAutoTopicGroup, &QPushButton::clicked, this, &TFTopic::BAutoTopicGroupClick);
    connect(ui->BAutoTopicUser, &QPushButton::clicked, this, &TFTopic::BAutoTopicUserClick);
}

// A right column is as wide as its title plus 16 pixels, but at least 80: a title of 100 pixels
// gives 116, one of 50 gives 80.
void TFTopic::fitRightColumns()
{
    for (DBGrid *grid : {ui->DBTopicGroup, ui->DBTopicUser}) {
        const QFontMetrics metrics(grid->titleFont());
        for (int i = 0; i < grid->columnCount(); ++i) {
            DBGridColumn *c = grid->column(i);
            if (c && TopicRights::isRightColumn(c->fieldName()))
                grid->setColumnWidth(c, qMax(80, metrics.horizontalAdvance(c->title()) + 16));
        }
    }
}

// Serves both grids; the dataset passed in decides whether the line's holder is a group or a user.
// The grid's row number is used as the dataset's, and setCurrentRow must succeed before any value
// of the line is read.
void TFTopic::clickRight(DBGrid *grid, FbDataSet *rights, int row, const QString &column)
{
    const bool group = rights == FDSTopicGroup;
    const QString holderField = group ? QStringLiteral("GROUP_ID") : QStringLiteral("USER_ID");
    if (!FDSTopic->isActive() || FDSTopic->isEmpty() || !rights->isActive() || row < 0 ||
        row >= rights->recordCount() || !rights->setCurrentRow(row))
        return;
    const qint64 holder = rights->value(holderField).toLongLong();
    // RIGHT_ID is null for a holder without a right row, which makes toggle insert one.
    if (!TopicRights::toggle(DMMain, FDSTopic->value(QStringLiteral("ID")).toLongLong(),
                             group ? TopicRights::Holder::Group : TopicRights::Holder::User, holder,
                             rights->value(QStringLiteral("RIGHT_ID")), column, rights->asInt(column)))
        return;
    // The values shown are computed in the query and an insert gives the line a new RIGHT_ID, so
    // the set is read again, not patched.
    rights->fullRefresh();
    // The line is found again by its holder, as its position may have changed. If the holder is
    // gone the nearest row is taken: row 5 with 5 records left becomes row 4.
    if (!rights->locate(holderField, {holder}))
        rights->setCurrentRow(qMin(row, rights->recordCount() - 1));
    grid->view()->viewport()->update();
}

void TFTopic::DBTopicGroupCellClick(int row, const QString &column)
{
    clickRight(ui->DBTopicGroup, FDSTopicGroup, row, column);
}

void TFTopic::DBTopicUserCellClick(int row, const QString &column)
{
    clickRight(ui->DBTopicUser, FDSTopicUser, row, column);
}

// Takes the values from the grid's current line and the topics from the tree's current node.
void TFTopic::applyRights(FbDataSet *rights)
{
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    if (!node || !rights->isActive() || rights->isEmpty())
        return;
    const bool group = rights == FDSTopicGroup;
    const QString holderField = group ? QStringLiteral("GROUP_ID") : QStringLiteral("USER_ID");
    // Kept before the refresh, to find the same line again afterwards.
    const qint64 holder = rights->value(holderField).toLongLong();
    // FillSubTree has to come first because applyToSubtree reads its topics from SUB_TREE; if
    // filling fails, the rights are not touched.
    if (!FillSubTree(*DMMain->QUpdate, node) ||
        !TopicRights::applyToSubtree(DMMain, group ? TopicRights::Holder::Group : TopicRights::Holder::User, holder,
                                     rights->asInt(QStringLiteral("FOR_FRAME")),
                                     rights->asInt(QStringLiteral("FOR_PRICE")),
                                     rights->asInt(QStringLiteral("FOR_CTRL"))))
        return;
    rights->fullRefresh();
    rights->locate(holderField, {holder});
}

void TFTopic::BAutoTopicGroupClick()
{
    applyRights(FDSTopicGroup);
}

void TFTopic::BAutoTopicUserClick()
{
    applyRights(FDSTopicUser);
}
