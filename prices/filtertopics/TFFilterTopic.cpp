/*
 * Shows a tree of topics beside the list of filters of the selected topic. FDSTopic leads and
 * FDSFilter follows it by TOPIC_ID: selecting a node moves FDSTopic, and a new filter takes its
 * topic from the current row there. CheckedOut fills the tree, with m_filling keeping selection
 * changes away from the datasets meanwhile. Filters dropped on a node take another way: their
 * values are read into memory, inserted under the target topic in one transaction, and the list is
 * then read again.
 */
#include "prices/filtertopics/TFFilterTopic.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/GridRowDrag.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/SharedCursors.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "shell/UpdateWork.h"
#include "shell/WindowRegistry.h"
#include "ui_TFFilterTopic.h"

#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QTreeWidgetItemIterator>

TFFilterTopic *FFilterTopic = nullptr;

namespace {

// Initialising the constant is what registers the window under its action name; nothing here reads
// the value, hence maybe_unused.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AFilterTopic"), FFilterTopic);

// TVTopicDropFilters names these columns again in its field list and in its INSERT, so a new
// column has to be added in all three places or the copies lose it.
const char *const kColumns = "ID, SKEY, TOPIC_ID, INFO_ID, NAME, KIND_KEY, USE_SUB_TOPIC, POS";

} // namespace

TFFilterTopic::TFFilterTopic(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_FILTER_TOPIC"), QStringLiteral("PUT_FILTER_TOPIC"), parent),
      ui(std::make_unique<Ui::TFFilterTopic>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AFilterTopic"));

    // The lookups open before the list. The info fields show their place in the fields' tree: two blanks a
    // level before the name.
    FDSInfo = NewDataSet(this, "FDSInfo",
                         {.select = "SELECT ID, CAST(RPAD('', COALESCE(TLEVEL, 0) * 2) || COALESCE(NAME, '') AS "
                                    "VARCHAR(400)) AS INFO_NAME FROM CUT_INFO ORDER BY ABSINDEX"});
    FDSKindKey = NewDataSet(this, "FDSKindKey",
                            {.select = "SELECT ID, KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE "
                                       "WHERE KEY_SET_CODE = 'FILTER_TOPIC_KIND_KEY' ORDER BY POS"});
    FDSTopic = NewDataSet(this, "FDSTopic",
                          {.select = "SELECT ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY FROM CUT_TOPIC "
                                     "ORDER BY ABSINDEX"});
    // Topics are only walked through here, to choose whose filters are listed.
    FDSTopic->setReadOnly(true);
    FDSFilter = NewDataSet(this, "FDSFilter",
                           TableSql(QStringLiteral("FILTER_TOPIC"), QString::fromLatin1(kColumns),
                                    QStringLiteral("POS, ID"), FDSTopic, QStringLiteral("TOPIC_ID")));
    FDSFilter->addLookupField(QStringLiteral("INFO_NAME"), QStringLiteral("INFO_ID"), FDSInfo, QStringLiteral("ID"),
                              QStringLiteral("INFO_NAME"));
    // KIND_KEY holds the KEY_NAME code, such as kDefault, while the grid shows its VALUE_TXT.
    FDSFilter->addLookupField(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_KEY"), FDSKindKey,
                              QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    DSTopic = NewDataSource(this, "DSTopic", FDSTopic);
    DSFilter = NewDataSource(this, "DSFilter", FDSFilter);
    FbDatabase *db = DMMain->FIBDatabase;
    // The ID comes from the same generator as the INSERT in TVTopicDropFilters uses, so added and
    // copied filters draw from one sequence.
    FDSFilter->onNewRecord = [this, db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_FILTER_TOPIC_ID")));
        d->setValue(QStringLiteral("TOPIC_ID"), FDSTopic->value(QStringLiteral("ID")));
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kDefault"));
        d->setValue(QStringLiteral("USE_SUB_TOPIC"), 0);
    };

    setUpGrid();
    m_filters = new OrderedList(this, FDSFilter, ui->DBFilter,
                                {ui->AFilterAdd, ui->AFilterDel, ui->AFilterUp, ui->AFilterDown});
    m_filters->setDeleteQuestion(QStringLiteral("SureDelFilter"));
    // A filter belongs to a topic: none is added without one.
    m_filters->canAdd = [this]() {
        // The tree must have a current node too: FDSTopic can stand on a row while nothing is
        // selected in the tree, and the new filter would then go to a topic the user did not
        // choose.
        return FDSFilter->isActive() && FDSTopic->isActive() && !FDSTopic->isEmpty() && ui->TVTopic->currentItem();
    };
    // canAdd depends on FDSTopic, but the list was given only FDSFilter, so its actions are
    // refreshed from the topic dataset's signals as well.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset, &FbDataSet::afterScroll})
        connect(FDSTopic, signal, m_filters, &OrderedList::updateActions);

    SetTreeImages(ui->TVTopic, TopicImages());
    connect(ui->TVTopic, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { TVTopicChange(node); });
    // Filters dragged onto a topic are copied there once the drag's own loop is over.
    GridRowDrag::install(ui->DBFilter, SharedCursors::cursor(SharedCursors::crStoreCopy),
                         SharedCursors::cursor(SharedCursors::crStoreCopy));
    // Any node takes a drop, empty space does not. The flag is ignored and both drag cursors are
    // the copy cursor, as a drop here copies and does not move.
    GridRowDropTarget::install(
        ui->TVTopic, ui->DBFilter, [](QTreeWidgetItem *node) { return node != nullptr; },
        [this](QTreeWidgetItem *node, bool) {
            // The id is captured rather than the node, since a node could be deleted by a refill
            // before the timer fires; TVTopicDropFilters looks the id up again.
            const qint64 topic = TreeNodeId(node);
            QTimer::singleShot(0, this, [this, topic]() { TVTopicDropFilters(topic); });
        });

    connect(ui->ASavePosOrder, &QAction::triggered, this, [this]() { SaveLocally(); });
    connect(ui->AFormDesign, &QAction::triggered, this,
            [this]() { AFormDesignExecute(ui->DBFilter, MainServices::language()); });
    SetUpActionBar(ui->TBFilter, ui->DBFilter->view(),
                   {ui->AFilterAdd, ui->AFilterDel, ui->AFilterUp, ui->AFilterDown, ui->ASavePosOrder,
                    ui->AFormDesign})
        ->setObjectName(QStringLiteral("PMFilter"));
    ui->SPFilter->setSizes({300, 900});

    LoadLanguageSet(this, LangMessages, MainServices::language());
    setUpCheckOut();
}

// Defined here because the unique_ptr needs the complete Ui class to delete it. The global pointer
// is cleared only if it points to this window, so another instance stays reachable.
TFFilterTopic::~TFFilterTopic()
{
    if (FFilterTopic == this)
        FFilterTopic = nullptr;
}

QAction *TFFilterTopic::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TFFilterTopic::setUpGrid()
{
    DBGrid *grid = ui->DBFilter;
    grid->setDataSource(DSFilter);
    grid->setMultiSelect(true);
    grid->setEnterMovesLikeTab(true);
    AddFieldColumn(grid, "ID", 50)->setReadOnly(true);
    AddFieldColumn(grid, "SKEY", 100);
    // INFO_NAME and KIND_NAME are lookup fields: the user picks a text, and the row stores INFO_ID
    // or KIND_KEY.
    SetFieldDropDown(AddFieldColumn(grid, "INFO_NAME", 220), "INFO_NAME", false);
    AddFieldColumn(grid, "NAME", 200);
    DBGridColumn *sub = AddFieldColumn(grid, "USE_SUB_TOPIC", 110);
    sub->setPickList({QStringLiteral("0"), QStringLiteral("1")});
    SetFieldDropDown(AddFieldColumn(grid, "KIND_NAME", 140), "VALUE_TXT", false);
    grid->view()->horizontalHeader()->setStretchLastSection(true);
    // Leaving a column or the grid writes the row.
    connect(grid, &DBGrid::columnExit, FDSFilter, &FbDataSet::postPending);
}

// A spontaneous show comes from the window system, for instance on restoring a minimised window,
// and leaves the flag alone. A show by the program starts with selection changes heeded again.
void TFFilterTopic::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        m_filling = false;
    CheckedOutWindow::showEvent(event);
}

void TFFilterTopic::CheckedOut()
{
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("CUT_TOPIC"), ui->TVTopic, TopicTree, m_filling);
    if (QTreeWidgetItem *first = ui->TVTopic->topLevelItem(0))
        first->setExpanded(true);
    // Selection changes made while m_filling is set return early from TVTopicChange, so the
    // actions are brought up to date once the tree is full.
    m_filters->updateActions();
}

// A row that cannot be posted stops the save: the base class is not called and the result is
// false.
bool TFFilterTopic::SaveLocally()
{
    return FDSFilter->postPending() && CheckedOutWindow::SaveLocally();
}

void TFFilterTopic::TVTopicChange(QTreeWidgetItem *node)
{
    if (m_filling)
        return;
    // The filters of the topic left keep what was typed and moved (the list writes both before it moves).
    LocateTreeNode(*FDSTopic, node);
    m_filters->updateActions();
}

bool TFFilterTopic::TVTopicDropFilters(qint64 topicId)
{
    QTreeWidget *tree = ui->TVTopic;
    QTreeWidgetItem *target = nullptr;
    // The topic may have left the tree since the drop; target then stays null and nothing is
    // copied.
    for (QTreeWidgetItemIterator it(tree); *it && !target; ++it) {
        if (TreeNodeId(*it) == topicId)
            target = *it;
    }
    DBGrid *grid = ui->DBFilter;
    // Posting comes last in the test, so no edit is written when the drop is refused anyway, and
    // the copies below include what was just typed.
    if (!target || !FDSFilter->isActive() || FDSFilter->isEmpty() || !FDSFilter->postPending())
        return false;
    QList<int> rows;
    for (FbDataSet::Bookmark b : grid->selectedRows())
        rows << FDSFilter->rowOfBookmark(b);
    if (rows.isEmpty())
        rows << FDSFilter->currentRow();
    // The values are collected before the lookup sets close and the transaction begins, so the
    // inserts do not depend on the dataset's state.
    QList<QVariantMap> copies;
    for (int row : std::as_const(rows)) {
        QVariantMap values;
        // ID is left out because the INSERT draws a new one. POS is kept, so a copy can share its
        // position with a filter already there; the list's order by POS, ID settles such ties.
        for (const char *field : {"SKEY", "INFO_ID", "NAME", "KIND_KEY", "USE_SUB_TOPIC", "POS"})
            values.insert(QLatin1String(field), FDSFilter->valueAt(row, FDSFilter->fieldIndex(QLatin1String(field))));
        values.insert(QStringLiteral("TOPIC_ID"), topicId);
        copies << values;
    }
    // Has to be paired with OpenLookupSets below, so no return may be put between the two.
    CloseLookupSets(FDSFilter);
    bool copied = false;
    {
        // The inner block ends the work object before the lookup sets reopen and the list is read
        // again.
        UpdateWork work(DMMain, QStringLiteral("FILTER_TOPIC_COPY"));
        FbQuery *insert = work.prepare(QStringLiteral(
            "INSERT INTO filter_topic (id, skey, topic_id, info_id, name, kind_key, use_sub_topic, pos) VALUES "
            "(GEN_ID(GEN_FILTER_TOPIC_ID, 1), :SKEY, :TOPIC_ID, :INFO_ID, :NAME, :KIND_KEY, :USE_SUB_TOPIC, :POS)"));
        for (const QVariantMap &values : std::as_const(copies))
            work.run(insert, values);
        copied = work.commit();
    }
    OpenLookupSets(FDSFilter);
    grid->clearSelectedRows();
    // A changed current node runs TVTopicChange, which moves FDSTopic. If the target was current
    // already, no signal comes, and the refresh below is what brings the copies into the list.
    tree->setCurrentItem(target);
    // The target may be the topic shown: its list reads the copies too.
    if (TreeNodeId(tree->currentItem()) == topicId)
        FDSFilter->fullRefresh();
    return copied;
}
