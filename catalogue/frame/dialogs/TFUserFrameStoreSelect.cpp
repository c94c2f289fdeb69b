/*
 * Lets the user pick one goods by walking a topic tree beside a goods list. Selecting a node moves
 * FDSTopic to that topic, and FDSStore, its detail dataset, then lists the topic's goods;
 * BSaveClick takes the ID of the current line. The datasets are open only while the dialog is
 * shown: FormShow opens them before it fills the tree, and hideEvent closes them. One shared
 * instance serves all callers, so FormShow clears the last choice.
 */
#include "catalogue/frame/dialogs/TFUserFrameStoreSelect.h"

#include "catalogue/frame/TFUserFrame.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LayoutBounds.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "ui_TFUserFrameStoreSelect.h"

#include <QShowEvent>
#include <QTableView>

TFUserFrameStoreSelect *FUserFrameStoreSelect = nullptr;

// The frame is preferred as parent, then the main widget. Once a parent deletes the dialog, the
// destructor clears the global pointer and the next call builds a new one.
TFUserFrameStoreSelect *TFUserFrameStoreSelect::instance()
{
    if (!FUserFrameStoreSelect) {
        MainServices *main = MainServices::instance();
        QWidget *owner = FUserFrame ? static_cast<QWidget *>(FUserFrame) : main ? main->mainWidget() : nullptr;
        FUserFrameStoreSelect = new TFUserFrameStoreSelect(owner);
    }
    return FUserFrameStoreSelect;
}

TFUserFrameStoreSelect::TFUserFrameStoreSelect(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TFUserFrameStoreSelect>())
{
    ui->setupUi(this);
    // Created in the order they open: the topics and the brands before the goods.
    FDSTopic = NewDataSet(
        this, "FDSTopic",
        {.select = "SELECT ID, NAME, TINDEX, TLEVEL, ABSINDEX, KIND_KEY FROM CUT_TOPIC ORDER BY ABSINDEX"});
    DSTopic = NewDataSource(this, "DSTopic", FDSTopic);
    DSTopic->setAutoEdit(false);
    FbDataSet *brands = NewDataSet(this, "FDSBrand", {.select = "SELECT ID, NAME, POS FROM CUT_BRAND ORDER BY POS"});
    // The list has one line per topic entry, and :ID comes from the master's current topic. TS_ID
    // is the entry's own ID, while ID is that of the goods, which BSaveClick returns.
    FDSStore = NewDataSet(this, "FDSStore",
                          {.select = "SELECT S.*, TS.ID AS TS_ID, TS.POS FROM U_TOPIC_STORE TS JOIN U_STORE S ON "
                                     "S.ID = TS.STORE_ID WHERE TS.TOPIC_ID = :ID ORDER BY TS.POS",
                           .master = FDSTopic});
    // BRAND_NAME is looked up in the brands dataset and is not part of the query, which is why the
    // brands have to be open before the goods.
    FDSStore->addLookupField(QStringLiteral("BRAND_NAME"), QStringLiteral("BRAND_ID"), brands, QStringLiteral("ID"),
                             QStringLiteral("NAME"));
    DSStore = NewDataSource(this, "DSStore", FDSStore);
    DSStore->setAutoEdit(false);

    DBGrid *grid = ui->DBStore;
    grid->setDataSource(DSStore);
    grid->setReadOnly(true);
    grid->setSortLocal(true);
    grid->setFooterVisible(true);
    for (const char *field : {"CODE_SHOP", "CODE_PROV", "CODE_MADE", "BRAND_NAME", "NAME"})
        grid->addColumn(QLatin1String(field), QLatin1String(field));
    DBGridColumn *name = grid->column(GridColumnIndex(grid, QStringLiteral("NAME")));
    name->setFooter(DBGridColumn::FooterCount, QStringLiteral(",0"));
    grid->setColumnWidth(name, 300);
    grid->onGetCellParams = [](DBGridCellParams &p) {
        // Goods without a BASE_ID get a row style of their own.
        if (p.value(QStringLiteral("BASE_ID")).isNull())
            ApplyRowStyle(p, QStringLiteral("HasntBase"));
    };
    grid->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) {
        GridSelectKeys(ui->DBStore, FDSStore, key, modifiers);
    };
    // A double click takes the same path as OK, with the same check for an empty list.
    connect(grid, &DBGrid::doubleClicked, this, [this] { BSaveClick(); });

    SetTreeImages(ui->TVTopic, TopicImages());
    ui->TVTopic->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ui->TVTopic, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { TVTopicChange(current); });
    // Extra width is shared 1 to 3 between the tree and the goods list.
    ui->SPMain->setStretchFactor(0, 1);
    ui->SPMain->setStretchFactor(1, 3);

    setUpDialog(true, true);
}

TFUserFrameStoreSelect::~TFUserFrameStoreSelect()
{
    if (FUserFrameStoreSelect == this)
        FUserFrameStoreSelect = nullptr;
}

void TFUserFrameStoreSelect::showEvent(QShowEvent *event)
{
    EditorDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// The tree width is read while the dialog is still laid out, before the base handles the hide. A
// spontaneous hide keeps the datasets open, since no FormShow follows it to open them again.
void TFUserFrameStoreSelect::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous()) {
        LayoutBounds::writeNumber(this, QStringLiteral("TreeWidth"), ui->TVTopic->width());
        if (MainServices *main = MainServices::instance())
            main->CloseFormDataSets(this);
    }
    EditorDialog::hideEvent(event);
}

void TFUserFrameStoreSelect::FormShow()
{
    // Without this a cancelled dialog would still hold the goods of an earlier OK.
    SelectedId = 0;
    const int tree = LayoutBounds::readNumber(this, QStringLiteral("TreeWidth"));
    // With a splitter 800 wide, a stored tree width of 250 leaves 550 for the list. A stored 750
    // would leave 50, so the list gets its minimum of 100.
    if (tree > 0)
        ui->SPMain->setSizes({tree, qMax(100, ui->SPMain->width() - tree)});
    if (MainServices *main = MainServices::instance())
        main->OpenFormDataSets(this);
    TreeFilling = false;
    // TreeFilling goes along with the call, and TVTopicChange does nothing while it is true, so
    // nodes added here do not move FDSTopic.
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("CUT_TOPIC"), ui->TVTopic, TopicTree, TreeFilling);
    if (QTreeWidgetItem *first = ui->TVTopic->topLevelItem(0))
        first->setExpanded(true);
    ui->DBStore->view()->setFocus();
}

void TFUserFrameStoreSelect::TVTopicChange(QTreeWidgetItem *current)
{
    if (TreeFilling)
        return;
    // The goods list follows its master; nothing here is edited.
    LocateTreeNode(*FDSTopic, current);
}

void TFUserFrameStoreSelect::BSaveClick()
{
    // A topic without goods has nothing to choose: the dialog stays.
    if (!FDSStore->isActive() || FDSStore->isEmpty())
        return;
    SelectedId = FDSStore->value(QStringLiteral("ID")).toLongLong();
    accept();
}
