/*
 * Edits a tree of adverts and, for the advert selected in it, three ordered lists of texts, goods
 * and links. Selecting a node moves FDSAdvert to that row, and the three detail sets follow it
 * through ADVERT_ID; the update methods then set buttons and panels from the current rows. Texts
 * and adverts are edited in dialogs, while goods and links are typed in their grids or filled from
 * pickers. Before local saving, pending goods and link rows are posted and the tree order is
 * written. Rows dragged from a list onto a node change owner in one unit of work, after which that
 * node is shown.
 */
#include "prices/adverts/TFAdvert.h"

#include "catalogue/TFTopicSelect.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/GridRowDrag.h"
#include "platform/ui/ModalLayer.h"
#include "prices/adverts/TFAdvertEdit.h"
#include "prices/adverts/TFAdvertTextEdit.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/RowFields.h"
#include "shell/SharedCursors.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/TreeDragFilter.h"
#include "shell/TreeRoutines.h"
#include "shell/UpdateWork.h"
#include "shell/WindowRegistry.h"
#include "ui_TFAdvert.h"

#include <QDateTime>
#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QTreeWidgetItemIterator>

TFAdvert *FAdvert = nullptr;

namespace {

[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AAdvert"), FAdvert);

// Image numbers of the tree (the FOLDER value): an advert with contents, a folder.
constexpr int kAdvertImage = 0;
// The PARAM_ID column's buttons: a topic, a goods item.
constexpr int kTopicButton = 0;
// Both numbers follow the order of the addEditButton calls on the PARAM_ID column in setUpGrids;
// changing one side alone would open the wrong picker.
constexpr int kGoodsButton = 1;

// A closed set counts as empty, so callers can test for rows without asking first whether the set
// is open.
int rowsOf(const FbDataSet *d)
{
    return d->isActive() ? d->recordCount() : 0;
}

// Leaves out the milliseconds: 14:05:09.731 becomes 14:05:09.000.
QDateTime nowToTheSecond()
{
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

// The picked row's values written into the current row and posted; the edit is dropped when it fails.
void writeCurrent(FbDataSet *d, const QVariantMap &values)
{
    // When the row cannot enter edit state, nothing is written and there is nothing to cancel.
    if (!d->edit())
        return;
    for (auto it = values.begin(); it != values.end(); ++it)
        d->setValue(it.key(), it.value());
    if (!d->post())
        d->cancel();
}

} // namespace

TFAdvert::TFAdvert(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_ADVERT"), QStringLiteral("PUT_ADVERT"), parent),
      ui(std::make_unique<Ui::TFAdvert>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AAdvert"));

    // The lookups open before the lists, so the rows show their kinds from the first on.
    FDSTextKind = NewKeySetDataSet(this, "FDSTextKind", QStringLiteral("ADVERT_TEXT_KIND_KEY"));
    FDSGoodsKind = NewKeySetDataSet(this, "FDSGoodsKind", QStringLiteral("ADVERT_GOODS_KIND_KEY"));
    FDSLinkObj = NewKeySetDataSet(this, "FDSLinkObj", QStringLiteral("ADVERT_LINK_OBJ_KEY"));
    FDSLinkKind = NewKeySetDataSet(this, "FDSLinkKind", QStringLiteral("ADVERT_LINK_KIND_KEY"));
    FDSAdvert = NewDataSet(this, "FDSAdvert",
                           TableSql(QStringLiteral("ADVERT"),
                                    QStringLiteral("ID, SKEY, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, KIND_KEY"),
                                    QStringLiteral("ABSINDEX")));
    // The three detail sets name FDSAdvert as their master and ADVERT_ID as the linking field, so
    // FDSAdvert has to be created before them. POS gives the order, and ID settles rows with equal
    // POS.
    FDSAdvertText = NewDataSet(
        this, "FDSAdvertText",
        TableSql(QStringLiteral("ADVERT_TEXT"), QStringLiteral("ID, ADVERT_ID, DATE_TIME, NAME, DESCR, KIND_KEY, PARAMS, POS"),
                 QStringLiteral("POS, ID"), FDSAdvert, QStringLiteral("ADVERT_ID")));
    FDSAdvertGoods = NewDataSet(
        this, "FDSAdvertGoods",
        TableSql(QStringLiteral("ADVERT_GOODS"), QStringLiteral("ID, ADVERT_ID, KIND_KEY, ELEM_ID, PARAMS, COMMENT, POS"),
                 QStringLiteral("POS, ID"), FDSAdvert, QStringLiteral("ADVERT_ID")));
    FDSAdvertLink = NewDataSet(this, "FDSAdvertLink",
                               TableSql(QStringLiteral("ADVERT_LINK"),
                                        QStringLiteral("ID, ADVERT_ID, OBJ_KEY, KIND_KEY, PARAM_ID, PARAMS, COMMENT, POS"),
                                        QStringLiteral("POS, ID"), FDSAdvert, QStringLiteral("ADVERT_ID")));
    // Adds a display field that shows VALUE_TXT for the key stored in the row. Links need it
    // twice, once for the object and once for the kind.
    const auto kindName = [](FbDataSet *d, FbDataSet *keys, const char *name, const char *key) {
        d->addLookupField(QLatin1String(name), QLatin1String(key), keys, QStringLiteral("KEY_NAME"),
                          QStringLiteral("VALUE_TXT"));
    };
    kindName(FDSAdvertText, FDSTextKind, "KIND_NAME", "KIND_KEY");
    kindName(FDSAdvertGoods, FDSGoodsKind, "KIND_NAME", "KIND_KEY");
    kindName(FDSAdvertLink, FDSLinkObj, "OBJ_NAME", "OBJ_KEY");
    kindName(FDSAdvertLink, FDSLinkKind, "KIND_NAME", "KIND_KEY");
    DSAdvert = NewDataSource(this, "DSAdvert", FDSAdvert);
    DSAdvertText = NewDataSource(this, "DSAdvertText", FDSAdvertText);
    DSAdvertGoods = NewDataSource(this, "DSAdvertGoods", FDSAdvertGoods);
    DSAdvertLink = NewDataSource(this, "DSAdvertLink", FDSAdvertLink);

    FbDatabase *db = DMMain->FIBDatabase;
    FDSAdvert->onNewRecord = [db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_ADVERT_ID")));
        d->setValue(QStringLiteral("FOLDER"), 0);
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kDefault"));
    };
    // The lists give a new row its place (shell/OrderedList); it belongs to the current advert.
    const auto detail = [this, db](const char *generator) {
        // The generator name is kept as a bare pointer, which holds only because the callers pass
        // string literals. The advert's ID is read when a row is added, not when this handler is
        // made, so it is that of the advert current at that moment.
        return [this, db, generator](FbDataSet *d) {
            d->setValue(QStringLiteral("ID"), db->genId(QLatin1String(generator)));
            d->setValue(QStringLiteral("ADVERT_ID"), FDSAdvert->value(QStringLiteral("ID")));
            d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kDefault"));
        };
    };
    const auto textRecord = detail("GEN_ADVERT_TEXT_ID");
    FDSAdvertText->onNewRecord = [textRecord](FbDataSet *d) {
        textRecord(d);
        d->setValue(QStringLiteral("DATE_TIME"), nowToTheSecond());
    };
    FDSAdvertGoods->onNewRecord = detail("GEN_ADVERT_GOODS_ID");
    const auto linkRecord = detail("GEN_ADVERT_LINK_ID");
    FDSAdvertLink->onNewRecord = [linkRecord](FbDataSet *d) {
        // Must run first: it sets KIND_KEY to kDefault, which is replaced below by kId. With
        // kTopic and kId a new link meets the test in updateLinkButtons for the topic picker.
        linkRecord(d);
        d->setValue(QStringLiteral("OBJ_KEY"), QStringLiteral("kTopic"));
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kId"));
    };

    // The columns have to exist before setUpActions, whose closing updateLinkButtons call looks up
    // the PARAM_ID column.
    setUpGrids();
    setUpActions();
    // The icons' positions are the FOLDER values: 0 shows a file, 1 a directory.
    SetTreeImages(ui->TVAdvert, {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon)});
    connect(ui->TVAdvert, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { TVAdvertChange(node); });
    // Rows of the three lists go to the advert they are dragged onto, once the drag's own loop is over.
    const QCursor moving = SharedCursors::cursor(SharedCursors::crStoreMove);
    for (DBGrid *grid : {ui->DBAdvertText, ui->DBAdvertGoods, ui->DBAdvertLink}) {
        GridRowDrag::install(grid, moving, moving);
        GridRowDropTarget::install(
            ui->TVAdvert, grid, [](QTreeWidgetItem *node) { return node != nullptr; },
            [this, grid](QTreeWidgetItem *node, bool) {
                // Only the id is carried over to the delayed call. The node could be gone by then,
                // so TVAdvertDropRows looks it up again.
                const qint64 advert = TreeNodeId(node);
                QTimer::singleShot(0, this, [this, grid, advert]() { TVAdvertDropRows(grid, advert); });
            });
    }
    ui->SPAdvert->setSizes({320, 880});
    ui->SPAdvertOptions->setSizes({200, 200, 200});

    LoadLanguageSet(this, LangMessages, MainServices::language());
    setUpCheckOut();
}

TFAdvert::~TFAdvert()
{
    if (FAdvert == this)
        FAdvert = nullptr;
}

QAction *TFAdvert::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TFAdvert::setUpGrids()
{
    // Texts are edited in their dialog only.
    DBGrid *texts = ui->DBAdvertText;
    texts->setDataSource(DSAdvertText);
    texts->setReadOnly(true);
    texts->setMultiSelect(true);
    AddFieldColumn(texts, "ID", 0, false);
    AddFieldColumn(texts, "DATE_TIME", 130)->setDisplayFormat(QStringLiteral("ddddd t"));
    AddFieldColumn(texts, "NAME", 240);
    AddFieldColumn(texts, "DESCR", 0, false);
    AddFieldColumn(texts, "KIND_NAME", 130);
    AddFieldColumn(texts, "PARAMS");
    texts->view()->horizontalHeader()->setStretchLastSection(true);

    DBGrid *goods = ui->DBAdvertGoods;
    goods->setDataSource(DSAdvertGoods);
    goods->setMultiSelect(true);
    goods->setEnterMovesLikeTab(true);
    AddFieldColumn(goods, "ID", 0, false);
    DBGridColumn *elem = AddFieldColumn(goods, "ELEM_ID", 90);
    elem->addEditButton(QStringLiteral("..."));
    // The cell button triggers the action, so it takes the same path as the toolbar and the menu.
    connect(elem, &DBGridColumn::editButtonClicked, this, [this]() { ui->AAdvertGoodsSelect->trigger(); });
    SetFieldDropDown(AddFieldColumn(goods, "KIND_NAME", 130), "VALUE_TXT", false);
    AddFieldColumn(goods, "PARAMS", 120);
    AddFieldColumn(goods, "COMMENT");
    goods->view()->horizontalHeader()->setStretchLastSection(true);

    DBGrid *links = ui->DBAdvertLink;
    links->setDataSource(DSAdvertLink);
    links->setMultiSelect(true);
    links->setEnterMovesLikeTab(true);
    AddFieldColumn(links, "ID", 0, false);
    SetFieldDropDown(AddFieldColumn(links, "OBJ_NAME", 120), "VALUE_TXT", false);
    SetFieldDropDown(AddFieldColumn(links, "KIND_NAME", 120), "VALUE_TXT", false);
    DBGridColumn *param = AddFieldColumn(links, "PARAM_ID", 110);
    // One of the two shows at a time, by the current link's kinds.
    param->addEditButton(QStringLiteral("..."));
    param->addEditButton(QStringLiteral("..."));
    connect(param, &DBGridColumn::editButtonClicked, this, [this](int button) {
        (button == kTopicButton ? ui->AAdvertLinkTopicSelect : ui->AAdvertLinkStoreSelect)->trigger();
    });
    AddFieldColumn(links, "PARAMS", 120);
    AddFieldColumn(links, "COMMENT");
    links->view()->horizontalHeader()->setStretchLastSection(true);

    // Leaving a column or the grid writes the row.
    connect(goods, &DBGrid::columnExit, FDSAdvertGoods, &FbDataSet::postPending);
    connect(links, &DBGrid::columnExit, FDSAdvertLink, &FbDataSet::postPending);
    // The braced list needs signals of one common type. The row and field signals that matter to a
    // single update method are connected one by one below.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset, &FbDataSet::afterPost,
                        &FbDataSet::afterScroll}) {
        connect(FDSAdvertLink, signal, this, &TFAdvert::updateLinkButtons);
        connect(FDSAdvertGoods, signal, this, &TFAdvert::updateLinkButtons);
        connect(FDSAdvertText, signal, this, &TFAdvert::updateTextActions);
    }
    connect(FDSAdvertText, &FbDataSet::rowRemoved, this, &TFAdvert::updateTextActions);
    connect(FDSAdvertText, &FbDataSet::rowInserted, this, &TFAdvert::updateTextActions);
    // Reacts to the change of a field itself, so choosing another object or kind can switch the
    // picker buttons before the row is posted.
    connect(FDSAdvertLink, &FbDataSet::fieldChanged, this, &TFAdvert::updateLinkButtons);
    // These connections are made while m_texts, m_goods and m_links are still null, which is why
    // updateAdvertActions tests each list.
    connect(FDSAdvert, &FbDataSet::rowsReset, this, &TFAdvert::updateAdvertActions);
    connect(FDSAdvert, &FbDataSet::rowRemoved, this, &TFAdvert::updateAdvertActions);
}

void TFAdvert::setUpActions()
{
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    // Adding is wrapped in lambdas because triggered carries the checked flag; connected directly,
    // the method would receive that flag as asChild.
    on(ui->AAdvertAdd, [this]() { AAdvertAddExecute(false); });
    on(ui->AAdvertAddSub, [this]() { AAdvertAddExecute(true); });
    on(ui->AAdvertEdit, &TFAdvert::AAdvertEditExecute);
    on(ui->AAdvertDel, &TFAdvert::AAdvertDelExecute);
    on(ui->AAdvertUp, [this]() { TreeMoveUp(ui->TVAdvert); });
    on(ui->AAdvertDown, [this]() { TreeMoveDown(ui->TVAdvert); });
    on(ui->AAdvertFolder, &TFAdvert::AAdvertFolderExecute);
    on(ui->ASavePosOrder, [this]() { SaveLocally(); });

    m_texts = new OrderedList(this, FDSAdvertText, ui->DBAdvertText,
                              {ui->AAdvertTextAdd, ui->AAdvertTextDel, ui->AAdvertTextUp, ui->AAdvertTextDown});
    m_texts->setDeleteQuestion(QStringLiteral("SureDelAdvertItems"));
    // Replaces the list's own adding, so that a new text goes straight into its dialog.
    m_texts->onAdd = [this]() { AAdvertTextAddExecute(); };
    // Enter edits a text; the list's keys follow.
    ui->DBAdvertText->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) {
        // The keypad modifier is not tested, so Enter on the keypad opens the dialog as well.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))) {
            AAdvertTextEditExecute();
            key = 0;
            return;
        }
        // The assignment above takes the place of any handler set on this grid before, so keys
        // other than plain Enter must be handed on here.
        m_texts->keyDown(key, modifiers);
    };
    connect(ui->DBAdvertText, &DBGrid::doubleClicked, this, &TFAdvert::AAdvertTextEditExecute);
    on(ui->AAdvertTextEdit, &TFAdvert::AAdvertTextEditExecute);

    m_goods = new OrderedList(this, FDSAdvertGoods, ui->DBAdvertGoods,
                              {ui->AAdvertGoodsAdd, ui->AAdvertGoodsDel, ui->AAdvertGoodsUp, ui->AAdvertGoodsDown});
    m_goods->setDeleteQuestion(QStringLiteral("SureDelAdvertItems"));
    m_goods->onAdd = [this]() { AAdvertGoodsAddExecute(); };
    on(ui->AAdvertGoodsSelect, &TFAdvert::AAdvertGoodsSelectExecute);

    // No onAdd here, unlike the other two lists: a new link is an ordinary row with the defaults
    // of onNewRecord, and the picker comes afterwards.
    m_links = new OrderedList(this, FDSAdvertLink, ui->DBAdvertLink,
                              {ui->AAdvertLinkAdd, ui->AAdvertLinkDel, ui->AAdvertLinkUp, ui->AAdvertLinkDown});
    m_links->setDeleteQuestion(QStringLiteral("SureDelAdvertItems"));
    on(ui->AAdvertLinkTopicSelect, &TFAdvert::AAdvertLinkTopicSelectExecute);
    on(ui->AAdvertLinkStoreSelect, &TFAdvert::AAdvertLinkStoreSelectExecute);
    // Rows are added only to an advert.
    const auto advertShown = [this]() {
        // Both sides are needed. A new row takes its ADVERT_ID from the current FDSAdvert row,
        // while the tree node is what shows the user which advert that is.
        return FDSAdvert->isActive() && !FDSAdvert->isEmpty() && ui->TVAdvert->currentItem() != nullptr;
    };
    m_texts->canAdd = advertShown;
    m_goods->canAdd = advertShown;
    m_links->canAdd = advertShown;

    const auto design = [this](QAction *a, DBGrid *grid) {
        connect(a, &QAction::triggered, this, [grid]() { AFormDesignExecute(grid, MainServices::language()); });
    };
    design(ui->AAdvertTextFormDesign, ui->DBAdvertText);
    design(ui->AAdvertGoodsFormDesign, ui->DBAdvertGoods);
    design(ui->AAdvertLinkFormDesign, ui->DBAdvertLink);

    SetUpActionBar(ui->TBAdvert, ui->TVAdvert->viewport(),
                   {ui->AAdvertAdd, ui->AAdvertAddSub, ui->AAdvertEdit, ui->AAdvertDel, ui->AAdvertUp, ui->AAdvertDown,
                    ui->AAdvertFolder, nullptr, ui->ASavePosOrder})
        ->setObjectName(QStringLiteral("PMAdvert"));
    SetUpActionBar(ui->TBAdvertText, ui->DBAdvertText->view(),
                   {ui->AAdvertTextAdd, ui->AAdvertTextEdit, ui->AAdvertTextDel, ui->AAdvertTextUp,
                    ui->AAdvertTextDown, ui->AAdvertTextFormDesign})
        ->setObjectName(QStringLiteral("PMAdvertText"));
    SetUpActionBar(ui->TBAdvertGoods, ui->DBAdvertGoods->view(),
                   {ui->AAdvertGoodsAdd, ui->AAdvertGoodsSelect, ui->AAdvertGoodsDel, ui->AAdvertGoodsUp,
                    ui->AAdvertGoodsDown, ui->AAdvertGoodsFormDesign})
        ->setObjectName(QStringLiteral("PMAdvertGoods"));
    SetUpActionBar(ui->TBAdvertLink, ui->DBAdvertLink->view(),
                   {ui->AAdvertLinkAdd, ui->AAdvertLinkTopicSelect, ui->AAdvertLinkStoreSelect, ui->AAdvertLinkDel,
                    ui->AAdvertLinkUp, ui->AAdvertLinkDown, ui->AAdvertLinkFormDesign})
        ->setObjectName(QStringLiteral("PMAdvertLink"));
    // widgetForAction gives null when the bar holds no widget for the action.
    if (QWidget *folder = ui->TBAdvert->widgetForAction(ui->AAdvertFolder))
        folder->setObjectName(QStringLiteral("TBAdvertFolder"));
    // Sets the first states now that the three lists exist; later changes come through the signals
    // connected in setUpGrids.
    updateAdvertActions();
    updateTextActions();
    updateLinkButtons();
}

void TFAdvert::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, for instance on restoring a minimised
    // window, and leaves the flag alone. A show made by the program clears it, so that
    // TVAdvertChange responds to node changes.
    if (!event->spontaneous())
        m_filling = false;
    CheckedOutWindow::showEvent(event);
}

void TFAdvert::CheckedOut()
{
    // While m_filling is true TVAdvertChange returns at once, so nodes appearing in the tree do
    // not drag FDSAdvert and its lists from row to row.
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("ADVERT"), ui->TVAdvert, PlainTree, m_filling);
    TreeDragFilter::install(ui->TVAdvert);
    ui->TVAdvert->expandAll();
    // Needed after the fill, since node changes ignored during it have updated no buttons.
    updateAdvertActions();
    ui->TVAdvert->setFocus();
}

bool TFAdvert::SaveLocally()
{
    // Each step runs only if the one before it succeeded, and a failure returns false before the
    // base class saves. Texts need no post here: their grid is read-only, and their dialog
    // finishes each edit itself.
    return FDSAdvertGoods->postPending() && FDSAdvertLink->postPending() && SaveTreeOrder(*FDSAdvert, ui->TVAdvert) &&
           CheckedOutWindow::SaveLocally();
}

void TFAdvert::updateAdvertActions()
{
    // Adding needs only an open set, so the first advert can be added to an empty tree; the
    // actions below need a node.
    ui->AAdvertAdd->setEnabled(FDSAdvert->isActive());
    ui->AAdvertAddSub->setEnabled(FDSAdvert->isActive());
    QTreeWidgetItem *node = ui->TVAdvert->currentItem();
    for (QAction *a : {ui->AAdvertDel, ui->AAdvertEdit, ui->AAdvertUp, ui->AAdvertDown, ui->AAdvertFolder})
        a->setEnabled(node != nullptr);
    // Checked means the node holds contents, not that it is a folder. Image 0 checks the action
    // and, if FDSAdvert has rows, shows the lists; image 1 unchecks it and hides them. setChecked
    // does not emit triggered, so AAdvertFolderExecute is not called from here.
    ui->AAdvertFolder->setChecked(node && TreeNodeImage(node) == kAdvertImage);
    ui->PAdvertOptions->setVisible(ui->AAdvertFolder->isChecked() && rowsOf(FDSAdvert) > 0);
    for (OrderedList *list : {m_texts, m_goods, m_links})
        if (list)
            list->updateActions();
}

void TFAdvert::updateTextActions()
{
    // AAdvertTextEditExecute reads this state back as its own guard.
    ui->AAdvertTextEdit->setEnabled(rowsOf(FDSAdvertText) > 0);
}

void TFAdvert::updateLinkButtons()
{
    // The column is found by its field name, and the result is tested before use.
    DBGridColumn *param = ui->DBAdvertLink->column(GridColumnIndex(ui->DBAdvertLink, QStringLiteral("PARAM_ID")));
    const bool any = rowsOf(FDSAdvertLink) > 0;
    // kId with kTopic enables the topic picker, kId with kGoods the goods picker, and any other
    // pair neither. OBJ_KEY holds one value, so both can never be on together. With no rows
    // everything here is off.
    const bool byId = any && FDSAdvertLink->asString(QStringLiteral("KIND_KEY")) == QLatin1String("kId");
    const QString object = any ? FDSAdvertLink->asString(QStringLiteral("OBJ_KEY")) : QString();
    const bool topic = byId && object == QLatin1String("kTopic");
    const bool goods = byId && object == QLatin1String("kGoods");
    if (param) {
        param->setEditButtonVisible(kTopicButton, topic);
        param->setEditButtonVisible(kGoodsButton, goods);
    }
    ui->AAdvertLinkTopicSelect->setEnabled(topic);
    ui->AAdvertLinkStoreSelect->setEnabled(goods);
    ui->AAdvertGoodsSelect->setEnabled(rowsOf(FDSAdvertGoods) > 0);
}

void TFAdvert::TVAdvertChange(QTreeWidgetItem *node)
{
    if (m_filling)
        return;
    // The lists of the advert left write what was typed and moved before they read the next advert's.
    if (node)
        LocateTreeNode(*FDSAdvert, node);
    // Also runs for a null node, which disables the node actions and hides the lists' panel.
    updateAdvertActions();
    updateLinkButtons();
}

void TFAdvert::AAdvertAddExecute(bool asChild)
{
    if (!FDSAdvert->isActive() ||
        !TreeAddNode(*FDSAdvert, ui->TVAdvert, LangText(LangMessages, QStringLiteral("NewAdvert")), asChild))
        return;
    // TreeAddNode is relied on to leave the new node current.
    QTreeWidgetItem *node = ui->TVAdvert->currentItem();
    // Matches the FOLDER value 0 given by onNewRecord. It has to precede updateAdvertActions,
    // which reads the image to decide whether the lists are shown.
    SetTreeNodeImage(node, kAdvertImage);
    updateAdvertActions();
    // The dialog's Cancel takes back its own edits; the new advert stays with its first name.
    editAdvert(node);
}

void TFAdvert::AAdvertEditExecute()
{
    QTreeWidgetItem *node = ui->TVAdvert->currentItem();
    // The dialog works on the current row of FDSAdvert, so that row must first be the node's; if
    // it cannot be located, no dialog opens.
    if (node && LocateTreeNode(*FDSAdvert, node))
        editAdvert(node);
}

void TFAdvert::editAdvert(QTreeWidgetItem *node)
{
    // Created at first use as a child of this window, then used again for later edits.
    if (!FAdvertEdit)
        FAdvertEdit = new TFAdvertEdit(DSAdvert, this);
    // The row enters edit state before the dialog opens; if that is refused, the dialog is not
    // shown.
    if (!FDSAdvert->edit())
        return;
    FAdvertEdit->setUserId(userId());
    // The post is tried only after OK. A dismissed dialog and a failed post both end in cancel, so
    // the row is never left in edit state.
    if (ModalLayer::execDialog(FAdvertEdit) != QDialog::Accepted || !FDSAdvert->post())
        FDSAdvert->cancel();
    // Read back from the row after either outcome. If "Spring" was retyped as "Summer" and then
    // cancelled, the node shows "Spring" again.
    if (node)
        node->setText(0, FDSAdvert->asString(QStringLiteral("NAME")));
}

void TFAdvert::AAdvertDelExecute()
{
    // The node is tested first, so no question is asked when nothing is selected.
    if (!ui->TVAdvert->currentItem() || LangMessage(LangMessages, QStringLiteral("SureDelAdvert"), {}, windowTitle(),
                                                    ModalLayer::MbDestructiveQuestion, this) != ModalLayer::IdYes)
        return;
    // The texts, goods and links of the adverts removed, and the texts' files, go with them (triggers).
    TreeDeleteNode(*FDSAdvert, ui->TVAdvert);
    updateAdvertActions();
}

void TFAdvert::AAdvertFolderExecute()
{
    // A click has already flipped the check mark when this runs, so isChecked is the state asked
    // for. The update that follows sets the mark again from the node's image, so the button shows
    // what the tree really holds.
    ToggleFolder(ui->TVAdvert, *FDSAdvert, ui->AAdvertFolder->isChecked());
    updateAdvertActions();
}

void TFAdvert::AAdvertTextAddExecute()
{
    // If the row cannot be appended, no dialog opens. The true marks the row as new, so that
    // Cancel removes it instead of only undoing the edit.
    if (m_texts->appendRow())
        editText(true);
}

void TFAdvert::AAdvertTextEditExecute()
{
    // Double click and Enter call this method directly, not through the action, so the enabled
    // state has to be tested here to cover an empty list.
    if (ui->AAdvertTextEdit->isEnabled() && FDSAdvertText->postPending())
        editText(false);
}

void TFAdvert::editText(bool added)
{
    if (!FAdvertTextEdit)
        FAdvertTextEdit = new TFAdvertTextEdit(DSAdvertText, this);
    FAdvertTextEdit->setUserId(userId());
    // A new text cancelled is gone again, with the files attached to it meanwhile.
    EditRowInDialog(FDSAdvertText, FAdvertTextEdit, added);
}

void TFAdvert::AAdvertGoodsAddExecute()
{
    // A half-typed row is posted before the picker opens; if the post fails, the user stays on
    // that row.
    if (!FDSAdvertGoods->isActive() || !FDSAdvertGoods->postPending())
        return;
    ui->DBAdvertGoods->clearSelectedRows();
    TFStoreSelect *picker = TFStoreSelect::instance();
    if (ModalLayer::execDialog(picker) != QDialog::Accepted)
        return;
    // One row per picked goods item, in the picker's order.
    for (const QString &line : std::as_const(picker->SelectedList)) {
        // Each line is an id and a name around the first equals sign: "15=Cup=Red" gives id 15 and
        // comment "Cup=Red". Without the sign, left(-1) returns the whole text, so "15" alone
        // would still parse as a number; the test for at < 0 skips it.
        const qsizetype at = line.indexOf(QLatin1Char('='));
        bool ok = false;
        const qint64 id = line.left(at).toLongLong(&ok);
        if (at < 0 || !ok)
            continue;
        // append has to come first, as onNewRecord supplies the ID that POS is copied from.
        if (!FDSAdvertGoods->append())
            return;
        FDSAdvertGoods->setValue(QStringLiteral("ELEM_ID"), id);
        FDSAdvertGoods->setValue(QStringLiteral("COMMENT"), line.mid(at + 1));
        // With POS equal to the new ID, rows given the IDs 501 and 502 keep the picker's order
        // under POS, ID.
        FDSAdvertGoods->setValue(QStringLiteral("POS"), FDSAdvertGoods->value(QStringLiteral("ID")));
        // The failed row is dropped and the rest of the picks are abandoned. Rows posted earlier
        // in the loop stay, as each has its own post.
        if (!FDSAdvertGoods->post()) {
            FDSAdvertGoods->cancel();
            return;
        }
    }
}

void TFAdvert::AAdvertGoodsSelectExecute()
{
    // Posting what was typed first means that a cancel inside writeCurrent can drop only the
    // picked values.
    if (rowsOf(FDSAdvertGoods) == 0 || !FDSAdvertGoods->postPending())
        return;
    TFStoreSelect *picker = TFStoreSelect::instance();
    // OK without a picked item leaves the row as it was. Otherwise the item's name replaces
    // whatever COMMENT held.
    if (ModalLayer::execDialog(picker) == QDialog::Accepted && picker->SelectedId > 0)
        writeCurrent(FDSAdvertGoods,
                     {{QStringLiteral("ELEM_ID"), picker->SelectedId}, {QStringLiteral("COMMENT"), picker->SelectedName}});
}

void TFAdvert::AAdvertLinkTopicSelectExecute()
{
    // The action is enabled only for a link of kTopic by kId, so this test keeps a topic's id out
    // of PARAM_ID on other links.
    if (rowsOf(FDSAdvertLink) == 0 || !ui->AAdvertLinkTopicSelect->isEnabled() || !FDSAdvertLink->postPending())
        return;
    TFTopicSelect *picker = TFTopicSelect::instance();
    if (ModalLayer::execDialog(picker) == QDialog::Accepted && picker->SelectedId > 0)
        writeCurrent(FDSAdvertLink,
                     {{QStringLiteral("PARAM_ID"), picker->SelectedId}, {QStringLiteral("COMMENT"), picker->SelectedName}});
}

void TFAdvert::AAdvertLinkStoreSelectExecute()
{
    // PARAM_ID holds a goods id here and a topic id in the method above; OBJ_KEY tells which, so
    // the action must be enabled for kGoods by kId.
    if (rowsOf(FDSAdvertLink) == 0 || !ui->AAdvertLinkStoreSelect->isEnabled() || !FDSAdvertLink->postPending())
        return;
    TFStoreSelect *picker = TFStoreSelect::instance();
    if (ModalLayer::execDialog(picker) == QDialog::Accepted && picker->SelectedId > 0)
        writeCurrent(FDSAdvertLink,
                     {{QStringLiteral("PARAM_ID"), picker->SelectedId}, {QStringLiteral("COMMENT"), picker->SelectedName}});
}

bool TFAdvert::TVAdvertDropRows(DBGrid *grid, qint64 advertId)
{
    QTreeWidget *tree = ui->TVAdvert;
    QTreeWidgetItem *target = nullptr;
    // The advert may have been removed between the drop and this call; target then stays null and
    // nothing is moved.
    for (QTreeWidgetItemIterator it(tree); *it && !target; ++it) {
        if (TreeNodeId(*it) == advertId)
            target = *it;
    }
    const std::pair<DBGrid *, std::pair<FbDataSet *, const char *>> lists[] = {
        {ui->DBAdvertText, {FDSAdvertText, "ADVERT_TEXT"}},
        {ui->DBAdvertGoods, {FDSAdvertGoods, "ADVERT_GOODS"}},
        {ui->DBAdvertLink, {FDSAdvertLink, "ADVERT_LINK"}}};
    FbDataSet *d = nullptr;
    QString table;
    // Finds the data set and the table name that belong to the grid. The table name goes into the
    // SQL text, since an identifier cannot be bound as a parameter, and it comes only from the
    // list above.
    for (const auto &[g, list] : lists) {
        if (g == grid) {
            d = list.first;
            table = QLatin1String(list.second);
        }
    }
    // All the refusals come before the lookups are closed, so an early return leaves nothing to
    // restore.
    if (!target || !d || !d->isActive() || d->isEmpty() || !d->postPending())
        return false;
    QList<qint64> ids;
    const int idField = d->fieldIndex(QStringLiteral("ID"));
    // Bookmarks are turned into ids while the rows are still loaded, because the list is read
    // again after the move. Selected rows 7 and 9 give those two; with no selection and the
    // current row 8, only 8 moves.
    for (FbDataSet::Bookmark b : grid->selectedRows())
        ids << d->valueAt(d->rowOfBookmark(b), idField).toLongLong();
    if (ids.isEmpty())
        ids << d->value(QStringLiteral("ID")).toLongLong();
    CloseLookupSets(d);
    bool moved = false;
    {
        // The inner block ends the unit of work before the lookups are reopened and the list is
        // read again. Nothing between closing and reopening them returns early.
        UpdateWork work(DMMain, QStringLiteral("ADVERT_ROWS_MOVED"));
        // Only the owner changes. POS stays, so a moved row with POS 5 sorts between rows 3 and 8
        // of its new advert.
        FbQuery *move = work.prepare(QStringLiteral("UPDATE %1 SET ADVERT_ID = :ADVERT_ID WHERE ID = :ID").arg(table));
        for (qint64 id : std::as_const(ids))
            work.run(move, {{QStringLiteral("ADVERT_ID"), advertId}, {QStringLiteral("ID"), id}});
        moved = work.commit();
    }
    OpenLookupSets(d);
    grid->clearSelectedRows();
    // Setting the node that is already current emits no change signal, so the list must be
    // refreshed directly. For another node the signal runs TVAdvertChange, which moves FDSAdvert
    // and brings the lists along.
    if (tree->currentItem() == target)
        d->fullRefresh();
    else
        tree->setCurrentItem(target);
    // The target is shown even when the commit failed; only this result tells the caller whether
    // the rows moved.
    return moved;
}
