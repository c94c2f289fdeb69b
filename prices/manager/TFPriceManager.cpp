/*
 * Shows the goods of the topic chosen in a tree, lets the user edit, move and delete them in a
 * local working copy, and sends the changes to the server. Showing the window leads to
 * TGetDataTimer, which wipes or keeps old rows, downloads the reference lists, restores the saved
 * choices and opens the goods. Goods come in through AStoreTopicRequestExecute and a merge, and go
 * out through BSaveClick and saveSteps. FDSStore holds one row per place, so the same goods can
 * appear twice and TS_ID identifies a row. Steps that change the shown rows first post the pending
 * edit or offer to save moved positions.
 */
#include "prices/manager/TFPriceManager.h"

#include "catalogue/QuickTopics.h"
#include "catalogue/topics/TFTopic.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/ContextMenu.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/GridRowDrag.h"
#include "platform/ui/ModalLayer.h"
#include "prices/manager/PriceWorkingCopy.h"
#include "prices/manager/TFPriceManagerParam.h"
#include "prices/manager/TFPriceManagerSetup.h"
#include "prices/manager/TFStoreNameEdit.h"
#include "prices/manager/TopicGoodsWindow.h"
#include "prices/manager/TopicPlacement.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ReportRun.h"
#include "shell/RowLoop.h"
#include "shell/SharedCursors.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/TextRoutines.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "shell/UpdateWork.h"
#include "shell/WindowRegistry.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFPriceManager.h"

#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTreeWidgetItemIterator>

TFPriceManager *FPriceManager = nullptr;

namespace {

[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("APriceManager"), FPriceManager);

// The report designer takes the topic chosen in the tree while the window shows.
[[maybe_unused]] const bool designSource = [] {
    // The function runs each time variables are asked for, not at registration, so it reads the
    // tree as it stands then. It returns an empty set when there is no window, when the window is
    // hidden or when no topic is chosen.
    ReportRun::addDesignSource(0, [] {
        if (!FPriceManager || !FPriceManager->isVisible() || FPriceManager->currentTopicId() <= 0)
            return ReportVariables();
        return ReportVariables{{QStringLiteral("topic_id"), QString::number(FPriceManager->currentTopicId())}};
    });
    return true;
}();

const QString kSection = QStringLiteral("PriceManager");
// Sent as the operation name with each group of rows saveSteps puts to the server.
const QString kOperation = QStringLiteral("UPDATE_PRICE_STORE");

// The grid's select list: the goods with their place (one row per place) and the chosen parameter's value.
const QString kStoreColumns = QStringLiteral(
    "SELECT S.*, SP.ID AS SP_ID, SP.VALUE_NAME, SP.VALUE_SUM, SP.VALUE_CURR_ID, TS.ID AS TS_ID, TS.POS, "
    "TS.TOPIC_ID, TS.WAS_UPDATE AS TS_WAS_UPDATE, TS.WILL_DELETE AS TS_WILL_DELETE, TS.BASE_ID AS TS_BASE_ID, "
    "( S.PRICE - S.PPRICE ) AS PROFIT_SUM, IIF(S.PRICE <> 0, ( S.PRICE - S.PPRICE )/S.PRICE*100, 0) AS PROFIT_PROC "
    "FROM PRICE_STORE S JOIN PRICE_TOPIC_STORE TS ON S.ID = TS.STORE_ID");
const QString kParamJoin =
    QStringLiteral(" LEFT JOIN PRICE_STORE_PARAM SP ON S.ID = SP.STORE_ID AND SP.PARAM_ID = :PARAM_ID");

// What a posted edit writes: every editable column, and the goods row marked changed.
const QStringList kEditable = {
    "PROVIDER_ID", "BRAND_ID",       "CODE_SHOP",     "CODE_PROV",     "CODE_MADE",   "NAME",
    "MEAS",        "NO_VISIBLE",     "STATUS_KEY",    "KIND_KEY",      "STATE_KEY",   "CLANN",
    "RELATE_ID",   "RATING",         "DISC_GROUP_ID", "HOW",           "PPRICE",      "PPRICE_CURR_ID",
    "RPRICE",      "RPRICE_CURR_ID", "PRICE",         "PRICE_CURR_ID", "PRICE2",      "PRICE2_CURR_ID",
    "PRICE3",      "PRICE3_CURR_ID", "RELATE_TYPE",   "RELATE_PROC",   "PROC_PRICE2", "PROC_PRICE3",
    "MIN_ORDER",   "STEP_ORDER",     "IN_XML",        "CREATE_TIME",   "UPDATE_TIME", "EXIST_TIME",
    "AWARD_CNT",   "AWARD_AVG"};

// Builds "UPDATE PRICE_STORE SET WAS_UPDATE = 1, PROVIDER_ID = :PROVIDER_ID, ... WHERE ID =
// :OLD_ID". Parameters carry the column names, so a column added to kEditable needs no other
// change here. The joined place and parameter columns are not in the list, and this statement does
// not write them.
QString storeUpdateSql()
{
    QStringList sets{QStringLiteral("WAS_UPDATE = 1")};
    for (const QString &c : kEditable)
        sets << c + QStringLiteral(" = :") + c;
    return QStringLiteral("UPDATE PRICE_STORE SET ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE ID = :OLD_ID");
}

// One local statement kept whole.
bool runLocal(const QString &sql)
{
    UpdateWork work(DMMain, QStringLiteral("PRICE_SAVE_STEP"));
    work.exec(sql);
    return work.commit();
}

} // namespace

// The order of the set-up calls matters: the data sets come first because the grid takes DSStore
// and the signals connect to FDSStore. TopicPlacement needs both the data set and the grid, so it
// is made after them.
TFPriceManager::TFPriceManager(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFPriceManager>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("APriceManager"));
    setUpDataSets();
    setUpGrid();
    setUpActions();
    setUpFormulas();
    setUpParams();
    setUpSearches();
    setUpTools();
    m_placement = std::make_unique<TopicPlacement>(DMMain, FDSStore, ui->DBStore,
                                                   TopicPlacement::Links{.table = QStringLiteral("PRICE_TOPIC_STORE")});

    SetTreeImages(ui->TVTopic, TopicImages());
    ui->TVTopic->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ui->TVTopic, &QTreeWidget::currentItemChanged, this, &TFPriceManager::TVTopicChange);
    connect(ui->TVTopic, &QTreeWidget::itemClicked, this, &TFPriceManager::TVTopicClick);
    m_drag = GridRowDrag::install(ui->DBStore, SharedCursors::cursor(SharedCursors::crStoreMove),
                                  SharedCursors::cursor(SharedCursors::crStoreCopy));
    // The tree's first top-level node does not accept drops; the other nodes do. The node's id is
    // read at once and handed to the delayed call, which therefore does not depend on the node
    // still existing when it runs.
    GridRowDropTarget::install(
        ui->TVTopic, ui->DBStore, [this](QTreeWidgetItem *node) { return node != ui->TVTopic->topLevelItem(0); },
        [this](QTreeWidgetItem *node, bool copy) {
            // The drop comes inside the drag's own loop; the work (and its questions) follows it.
            const qint64 topic = TreeNodeId(node);
            QTimer::singleShot(0, this, [this, topic, copy] { TVTopicDragDrop(topic, copy); });
        });

    ui->DBCBTopicType->setItems(
        {QStringLiteral("Only Topic"), QStringLiteral("Topic & SubTopic"), QStringLiteral("All goods")});
    // Index and key are the same number, and topicMode passes it on to StoreSelectSql: 0 for the
    // chosen topic, 1 for the topic with its subtopics, 2 for all goods. The order of the entries
    // must stay as it is.
    ui->DBCBTopicType->setKeyItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    ui->DBCBTopicType->setCurrentIndex(0);
    connect(ui->DBCBTopicType, &DBComboBox::valueChosen, this, &TFPriceManager::DBCBTopicTypeChange);
    ui->SPMain->setStretchFactor(0, 1);
    ui->SPMain->setStretchFactor(1, 4);
    ui->PProgress->hide();

    TGetData.setSingleShot(true);
    // A single shot 100 ms after it is started lets the window appear before the questions and
    // downloads of TGetDataTimer begin.
    TGetData.setInterval(100);
    connect(&TGetData, &QTimer::timeout, this, &TFPriceManager::TGetDataTimer);
    connect(ui->BSave, &QPushButton::clicked, this, &TFPriceManager::BSaveClick);
    connect(ui->BClose, &QPushButton::clicked, this, &TFPriceManager::BCloseClick);
    connect(ui->BRelativeRefresh, &QPushButton::clicked, ui->ARelativeRefresh, &QAction::trigger);

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFPriceManager::~TFPriceManager()
{
    // The global pointer is cleared only if it still points at this window, so destroying one
    // instance cannot drop the pointer to another.
    if (FPriceManager == this)
        FPriceManager = nullptr;
}

void TFPriceManager::setUpDataSets()
{
    // Created in the order they open: the topics and the lookups before the goods.
    FDSTopic = NewDataSet(
        this, "FDSTopic",
        {.select = "SELECT ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY FROM CUT_TOPIC ORDER BY ABSINDEX"});
    DSTopic = NewDataSource(this, "DSTopic", FDSTopic);
    DSTopic->setAutoEdit(false);
    FDSProvider = NewDataSet(this, "FDSProvider", {.select = "SELECT ID, NAME, POS FROM CUT_PROVIDER ORDER BY POS"});
    FDSBrand = NewDataSet(this, "FDSBrand", {.select = "SELECT ID, NAME, POS FROM CUT_BRAND ORDER BY POS"});
    // The status, kind and state lists live in one table and differ in KEY_SET_CODE alone. The set
    // name is pasted into the SQL text, which works because the callers below pass fixed literals
    // without quotes.
    const auto keys = [this](const char *name, const char *set) {
        return NewDataSet(this, name,
                          {.select = QStringLiteral("SELECT ID, KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE "
                                                    "KEY_SET_CODE = '%1' ORDER BY POS")
                                         .arg(QLatin1String(set))});
    };
    FDSKeyValueStatusKey = keys("FDSKeyValueStatusKey", "STORE_STATUS_KEY");
    FDSKeyValueKindKey = keys("FDSKeyValueKindKey", "STORE_KIND_KEY");
    FDSKeyValueStateKey = keys("FDSKeyValueStateKey", "STORE_STATE_KEY");
    FDSCurrency = NewDataSet(this, "FDSCurrency",
                             {.select = "SELECT ID, NAME, MULTIPLEX, DIVISION, POS FROM CUT_CURRENCY ORDER BY POS"});
    // The left join keeps groups that have no rates yet; their MIN_PROC and MAX_PROC are null. The
    // two limits are shown beside the name in the grid's drop-down list.
    FDSDiscGroup = NewDataSet(
        this, "FDSDiscGroup",
        {.select =
             "SELECT G.ID, G.NAME, MIN(R.DISC_PROC) AS MIN_PROC, MAX(R.DISC_PROC) AS MAX_PROC FROM CUT_DISC_GROUP G "
             "LEFT JOIN CUT_DISC_RATE R ON G.ID = R.GROUP_ID GROUP BY G.ID, G.NAME, G.POS ORDER BY G.POS"});
    FDSParamList =
        NewDataSet(this, "FDSParamList", {.select = "SELECT ID, NAME, KIND_KEY, POS FROM CUT_PARAM ORDER BY POS"});

    // Editing and removing act on different tables: an update writes the goods row, while a
    // removal deletes the place by OLD_TS_ID and leaves the goods row in PRICE_STORE. FDSTopic as
    // master supplies :ID, so in mode 0 moving the topic row changes which goods are shown.
    FDSStore = NewDataSet(this, "FDSStore",
                          {.select = StoreSelectSql(0, QString()),
                           .update = storeUpdateSql(),
                           .remove = "DELETE FROM PRICE_TOPIC_STORE WHERE ID = :OLD_TS_ID",
                           .refresh = StoreRefreshSql(QString()),
                           .master = FDSTopic,
                           .autoCommit = true});
    // With 0 the joined parameter columns stay empty unless a parameter has that id. TGetDataTimer
    // sets the chosen one before it opens the goods.
    FDSStore->setParam(QStringLiteral("PARAM_ID"), 0);
    FDSStore->beforePost = [this](FbDataSet *d) { return FDSStoreBeforePost(d); };
    DSStore = NewDataSource(this, "DSStore", FDSStore);
    // Each entry reads: shown field, key field in the goods, list to search, key in that list,
    // text to show. The six currency names share FDSCurrency and the three key lists match on
    // KEY_NAME instead of ID.
    const QList<std::tuple<const char *, const char *, FbDataSet *, const char *, const char *>> lookups = {
        {"PROVIDER_NAME", "PROVIDER_ID", FDSProvider, "ID", "NAME"},
        {"BRAND_NAME", "BRAND_ID", FDSBrand, "ID", "NAME"},
        {"STATUS_NAME", "STATUS_KEY", FDSKeyValueStatusKey, "KEY_NAME", "VALUE_TXT"},
        {"KIND_NAME", "KIND_KEY", FDSKeyValueKindKey, "KEY_NAME", "VALUE_TXT"},
        {"STATE_NAME", "STATE_KEY", FDSKeyValueStateKey, "KEY_NAME", "VALUE_TXT"},
        {"PRICE_CURR_NAME", "PRICE_CURR_ID", FDSCurrency, "ID", "NAME"},
        {"PRICE2_CURR_NAME", "PRICE2_CURR_ID", FDSCurrency, "ID", "NAME"},
        {"PRICE3_CURR_NAME", "PRICE3_CURR_ID", FDSCurrency, "ID", "NAME"},
        {"PPRICE_CURR_NAME", "PPRICE_CURR_ID", FDSCurrency, "ID", "NAME"},
        {"RPRICE_CURR_NAME", "RPRICE_CURR_ID", FDSCurrency, "ID", "NAME"},
        {"VALUE_CURR_NAME", "VALUE_CURR_ID", FDSCurrency, "ID", "NAME"},
        {"DISC_GROUP_NAME", "DISC_GROUP_ID", FDSDiscGroup, "ID", "NAME"},
    };
    for (const auto &[name, key, set, lookupKey, result] : lookups)
        FDSStore->addLookupField(QLatin1String(name), QLatin1String(key), set, QLatin1String(lookupKey),
                                 QLatin1String(result));
    // The buttons depend on the number of rows, so they are worked out again on opening, closing,
    // posting, scrolling and removing.
    for (const auto signal : {&FbDataSet::opened, &FbDataSet::afterPost, &FbDataSet::afterScroll, &FbDataSet::closed})
        connect(FDSStore, signal, this, &TFPriceManager::updateStoreActions);
    connect(FDSStore, &FbDataSet::rowRemoved, this, &TFPriceManager::updateStoreActions);
}

void TFPriceManager::setUpGrid()
{
    DBGrid *grid = ui->DBStore;
    grid->setDataSource(DSStore);
    grid->setMultiSelect(true);
    grid->setSortLocal(true);
    grid->setEnterMovesLikeTab(true);
    grid->setFooterVisible(true);
    // The flags are single bits and can be combined: Centred | Empty is 12, and testing it with
    // Hidden gives 0, so such a column is visible.
    enum : int { Hidden = 1, ReadOnly = 2, Centred = 4, Empty = 8, Check = 16 };
    struct Column
    {
        // Serves as the field name and as the column's first caption.
        const char *field;
        int flags = 0;
        // An empty string, not a null pointer, means no format: the loop below looks at the first
        // character.
        const char *format = "";
        DBGridColumn::FooterKind footer = DBGridColumn::NoFooter;
    };
    const QList<Column> columns = {
        {"ID", Hidden | ReadOnly},
        {"CODE_SHOP"},
        {"CODE_PROV"},
        {"CODE_MADE", Hidden},
        {"BRAND_NAME", Empty},
        {"NAME", 0, "", DBGridColumn::FooterCount},
        {"MEAS", Hidden},
        {"PRICE", 0, ",0.00", DBGridColumn::FooterSum},
        {"PRICE2", 0, ",0.00", DBGridColumn::FooterSum},
        {"PPRICE", 0, ",0.00", DBGridColumn::FooterSum},
        {"PRICE3", Hidden, ",0.00", DBGridColumn::FooterSum},
        {"RPRICE", Hidden, ",0.00"},
        {"PRICE_CURR_NAME", Centred | Empty},
        {"PRICE2_CURR_NAME", Centred | Empty},
        {"PPRICE_CURR_NAME", Centred | Empty},
        {"PRICE3_CURR_NAME", Hidden | Empty},
        {"RPRICE_CURR_NAME", Hidden | Empty},
        {"PROVIDER_NAME", Empty},
        {"RATING", Hidden},
        {"AWARD_CNT", Hidden},
        {"AWARD_AVG", Hidden, ",0.0000"},
        {"DISC_GROUP_NAME", Hidden | Empty},
        {"HOW", 0, ",0", DBGridColumn::FooterSum},
        {"RELATE_TYPE", Hidden},
        {"RELATE_PROC", Hidden, ",0.00 %", DBGridColumn::FooterAvg},
        {"PROC_PRICE2", Hidden, ",0.00 %", DBGridColumn::FooterAvg},
        {"PROC_PRICE3", Hidden, ",0.00 %", DBGridColumn::FooterAvg},
        {"PROFIT_SUM", Hidden | ReadOnly, ",0.00"},
        {"PROFIT_PROC", Hidden | ReadOnly, ",0.00 %", DBGridColumn::FooterAvg},
        {"KIND_NAME", Hidden | Centred},
        {"STATUS_NAME", Hidden | Centred},
        {"STATE_NAME", Centred},
        {"CLANN", Hidden, ",0"},
        {"RELATE_ID", Hidden, ",0"},
        // The chosen parameter's value: shown while a parameter is chosen.
        {"VALUE_NAME", Hidden},
        {"VALUE_SUM", Hidden, ",0.00"},
        {"VALUE_CURR_NAME", Hidden | Empty},
        {"NO_VISIBLE", Check},
        {"IN_XML", Hidden | Check},
        {"MIN_ORDER", Hidden},
        {"STEP_ORDER", Hidden},
        {"CREATE_TIME", Hidden, "ddddd t"},
        {"UPDATE_TIME", Hidden | ReadOnly, "ddddd t"},
        {"EXIST_TIME", Hidden, "ddddd t"},
        {"POS", Hidden | ReadOnly},
    };
    // Columns are added in list order, which is also their starting order on screen. VALUE_NAME,
    // VALUE_SUM and VALUE_CURR_NAME start hidden and showParamColumns deals with them once a
    // parameter is known.
    for (const Column &c : columns) {
        DBGridColumn *column = grid->addColumn(QLatin1String(c.field), QLatin1String(c.field));
        column->setVisible(!(c.flags & Hidden));
        column->setReadOnly(c.flags & ReadOnly);
        if (c.flags & Centred)
            column->setAlignment(Qt::AlignCenter);
        column->setDropDownEmptyEntry(c.flags & Empty);
        // The box stores 1 when ticked and 0 when not. For NO_VISIBLE a tick therefore means
        // hidden goods.
        if (c.flags & Check)
            column->setCheckBox(true, 1, 0);
        if (*c.format)
            column->setDisplayFormat(QLatin1String(c.format));
        if (c.footer != DBGridColumn::NoFooter)
            column->setFooter(c.footer);
    }
    // Limits a column to a fixed set of values, with the stored key also used as the text shown.
    // The column must have been added above, since it is looked up by field name.
    const auto keyed = [grid](const char *field, const QStringList &keys) {
        DBGridColumn *column = grid->column(GridColumnIndex(grid, QLatin1String(field)));
        column->setPickList(keys);
        column->setKeyList(keys);
    };
    keyed("RATING", {"-2", "-1", "0", "1", "2"});
    keyed("RELATE_TYPE", {"0", "1", "2", "3"});
    grid->column(GridColumnIndex(grid, QStringLiteral("DISC_GROUP_NAME")))
        ->setDropDownColumns({{QStringLiteral("NAME"), QStringLiteral("NAME"), 0},
                              {QStringLiteral("MIN_PROC"), QStringLiteral("MIN_PROC"), 0},
                              {QStringLiteral("MAX_PROC"), QStringLiteral("MAX_PROC"), 0}});
    for (const auto &[field, width] : QList<QPair<const char *, int>>{
             {"CODE_SHOP", 110}, {"CODE_PROV", 130}, {"BRAND_NAME", 120}, {"PROVIDER_NAME", 130}, {"STATE_NAME", 110}})
        grid->setColumnWidth(grid->column(GridColumnIndex(grid, QLatin1String(field))), width);
    grid->setColumnWidth(grid->column(GridColumnIndex(grid, QStringLiteral("NAME"))), 260);

    // Later styles win: the status, hidden goods, clans, related goods, unsent changes, places to delete.
    grid->onGetCellParams = [](DBGridCellParams &p) {
        ApplyRowStyle(p, QStringLiteral("GoodsStatus") + p.value(QStringLiteral("STATUS_KEY")).toString());
        if (RowMarked(p, "NO_VISIBLE"))
            ApplyRowStyle(p, QStringLiteral("NoVisible"));
        if (RowMarked(p, "CLANN"))
            ApplyRowStyle(p, QStringLiteral("ItsClann"));
        if (RowMarked(p, "RELATE_ID"))
            ApplyRowStyle(p, QStringLiteral("ItsRelate"));
        // Three cases share this style: the goods row changed, the place changed, or the place is
        // new and has no BASE_ID. Goods that were fetched and never touched match none of them.
        if (RowMarked(p, "WAS_UPDATE") || RowMarked(p, "TS_WAS_UPDATE") || p.value(QStringLiteral("TS_BASE_ID")).isNull())
            ApplyRowStyle(p, QStringLiteral("WasUpdate"));
        if (RowMarked(p, "TS_WILL_DELETE"))
            ApplyRowStyle(p, QStringLiteral("WillDelete"));
    };
    grid->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { DBStoreKeyDown(key, modifiers); };
    // Leaving a column posts the row, so an edit reaches the local database without waiting for a
    // move to another row.
    connect(grid, &DBGrid::columnExit, FDSStore, &FbDataSet::post);
    // A double click fetches the topic's goods only while the grid has no rows; with rows present
    // it starts no download.
    connect(grid, &DBGrid::doubleClicked, this, [this] {
        if (!FDSStore->isActive() || FDSStore->isEmpty())
            AStoreTopicRequestExecute();
    });
}

void TFPriceManager::setUpActions()
{
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    on(ui->AStoreTopicRequest, &TFPriceManager::AStoreTopicRequestExecute);
    on(ui->ALoadStore, &TFPriceManager::ALoadStoreExecute);
    on(ui->ARelativeRefresh, &TFPriceManager::ARelativeRefreshExecute);
    on(ui->ATopicRefresh, &TFPriceManager::ATopicRefreshExecute);
    on(ui->ATopicManager, &TFPriceManager::ATopicManagerExecute);
    on(ui->AStoreClear, &TFPriceManager::AStoreClearExecute);
    on(ui->AStoreDel, &TFPriceManager::AStoreDelExecute);
    on(ui->AStoreUp, &TFPriceManager::AStoreUpExecute);
    on(ui->AStoreDown, &TFPriceManager::AStoreDownExecute);
    on(ui->AStoreSavePos, &TFPriceManager::AStoreSavePosExecute);
    on(ui->AStoreAskPos, &TFPriceManager::AStoreAskPosExecute);
    on(ui->AFormDesign, &TFPriceManager::AFormDesignExecute);
    on(ui->AStoreAdd, &TFPriceManager::AStoreAddExecute);
    on(ui->ANewClann, &TFPriceManager::ANewClannExecute);
    // Stays off until TVTopicChange sees a topic with an id above 1, because new goods need a
    // topic to go into.
    ui->AStoreAdd->setEnabled(false);

    // The bar holds the goods commands; the tree's and lists' refreshes and Clear are in the menu.
    const QList<QPair<QAction *, QStyle::StandardPixmap>> bar = {
        {ui->AStoreTopicRequest, QStyle::SP_ArrowDown},
        {ui->AStoreAdd, QStyle::SP_FileIcon},
        {ui->AStoreDel, QStyle::SP_TrashIcon},
        {ui->ANewClann, QStyle::SP_FileDialogNewFolder},
        {ui->AStoreUp, QStyle::SP_ArrowUp},
        {ui->AStoreDown, QStyle::SP_ArrowDown},
        {ui->AStoreSavePos, QStyle::SP_DialogSaveButton},
        {ui->AAutoCalcAdd, QStyle::SP_FileDialogContentsView},
        {ui->AGroupSetup, QStyle::SP_FileDialogListView},
        {ui->AStoreParam, QStyle::SP_FileDialogInfoView},
        {ui->AFormDesign, QStyle::SP_FileDialogDetailedView},
        {ui->ALocalFilter, QStyle::SP_FileDialogListView},
        {ui->AStoreRequest, QStyle::SP_FileDialogContentsView},
        {ui->AStoreGetRelate, QStyle::SP_FileLinkIcon},
        {ui->AServiceGoods, QStyle::SP_ComputerIcon},
    };
    // These three get their icons here because they are in the menu and not on the bar: Clear has
    // the reset icon, the two refreshes the reload one.
    for (QAction *a : {ui->ATopicRefresh, ui->AStoreClear, ui->ARelativeRefresh})
        a->setIcon(
            style()->standardIcon(a == ui->AStoreClear ? QStyle::SP_DialogResetButton : QStyle::SP_BrowserReload));
    ui->TBStore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const auto &[action, icon] : bar) {
        action->setIcon(style()->standardIcon(icon));
        ui->TBStore->addAction(action);
    }
    // The tree and the grid offer the same actions.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PMStore"));
    menu->addActions({ui->AStoreTopicRequest, ui->ATopicRefresh, ui->ATopicManager, ui->ARelativeRefresh});
    menu->addSeparator();
    menu->addActions({ui->AStoreAdd, ui->AStoreDel, ui->ANewClann, ui->AStoreUp, ui->AStoreDown, ui->AStoreSavePos,
                      ui->AStoreClear});
    menu->addSeparator();
    menu->addActions({ui->AGroupSetup, ui->AStoreParam, ui->AAutoCalcAdd, ui->AAutoCalcDel, ui->ALocalFilter,
                      ui->AStoreRequest, ui->AStoreGetRelate, ui->ATopicAddSub, ui->ATopicEdit, ui->ATopicDel,
                      ui->AReportStart, ui->AServiceGoods, ui->AFastEdit});
    menu->addSeparator();
    menu->addAction(ui->AFormDesign);
    // One menu object serves both widgets. It is attached to the viewports, the inner widgets of
    // the tree and the grid that receive the mouse.
    for (QWidget *owner : {ui->TVTopic->viewport(), ui->DBStore->view()->viewport()}) {
        AttachContextMenu(owner, menu);
    }
}

// Builds the goods query for a mode and an optional filter. Mode 0 ties the places to the master
// topic through :ID, mode 1 joins SUB_TREE, which must have been filled for the current node
// before the query opens, and mode 2 sets no topic condition. The filter is put in after a WHERE
// clause that is always there, so it has to begin with AND.
QString TFPriceManager::StoreSelectSql(int mode, const QString &filter)
{
    // The column list also computes the profit: PRICE 200 and PPRICE 150 give PROFIT_SUM 50 and
    // PROFIT_PROC 25. A price of 0 gives 0 percent instead of a division by zero.
    QString sql = kStoreColumns;
    if (mode == 1)
        sql += QStringLiteral(" JOIN SUB_TREE ST ON TS.TOPIC_ID = ST.ID");
    sql += kParamJoin;
    sql += mode == 0 ? QStringLiteral(" WHERE ( TS.TOPIC_ID = :ID )") : QStringLiteral(" WHERE ( 1 = 1 )");
    sql += QStringLiteral(" {FILTER} {RSQL} ORDER BY TS.POS");
    return sql.replace(QStringLiteral("{FILTER}"), filter).replace(QStringLiteral("{RSQL}"), QString());
}

// Uses the same columns and parameter join as the select, so the row read back fills the same
// fields. The filter applies here too and must be the one the open query was built with;
// DBCBTopicTypeChange sets both together.
QString TFPriceManager::StoreRefreshSql(const QString &filter)
{
    // One row is one place: the goods and the place both match, so a goods item shown twice reads back
    // the row of its own place. The mode's condition stays out, for the row's own ID would fill its :ID.
    return kStoreColumns + kParamJoin + QStringLiteral(" WHERE ( 1 = 1 ) ") + filter +
           QStringLiteral(" AND (S.ID = :OLD_ID ) AND (TS.ID = :OLD_TS_ID )");
}

DBGrid *TFPriceManager::storeGrid() const
{
    return ui->DBStore;
}

int TFPriceManager::topicMode() const
{
    return TopicGoodsWindow::mode(ui->DBCBTopicType);
}

qint64 TFPriceManager::currentTopicId() const
{
    return TopicGoodsWindow::currentTopic(ui->TVTopic);
}

QString TFPriceManager::readSetting(const QString &key, const QString &fallback) const
{
    return MainServices::readShopSetting(kSection, key, fallback);
}

void TFPriceManager::writeSetting(const QString &key, const QString &value) const
{
    MainServices::writeShopSetting(kSection, key, value);
}

void TFPriceManager::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. The rows are already loaded then, and starting again could wipe them.
    if (event->spontaneous())
        return;
    m_filling = false;
    TopicGoodsWindow::startShow(this, {ui->PProgress, ui->GBFilter, ui->ALocalFilter, &TGetData});
    BAutoCalcCancelClick();
    loadFormulas();
}

// Does the first load after the window is shown. The order counts: old rows are settled before the
// download, the lists must be there before the saved choices can be applied, and the parameter id
// must be set before the goods open at the end. firstLoadDone is emitted on the failure path as
// well, so a listener is not left waiting.
void TFPriceManager::TGetDataTimer()
{
    TGetData.stop();
    // Rows a program that ended with the window open could not send are asked about; No keeps them.
    if (PriceWorkingCopy::UnsentCount(DMMain) == 0 ||
        LangMessage(LangMessages, QStringLiteral("UpdateLose"), {}, windowTitle(), 52, this) != ModalLayer::IdNo)
        PriceWorkingCopy::Wipe(DMMain);
    // Without the reference lists the window is of no use, so it closes. m_settingsRead stays as
    // it was, which on a first load keeps FormClose from overwriting the saved report and service
    // page.
    if (!ARelativeRefreshExecute()) {
        BCloseClick();
        emit firstLoadDone();
        return;
    }
    fillTree();
    ATopicRefreshExecute();
    expandFirst();
    bool ok = false;
    const int mode = readSetting(QStringLiteral("TopicType"), QStringLiteral("0")).toInt(&ok);
    // Text that is not a number, or a number outside 0 to 2, falls back to mode 0: a stored "3"
    // opens as Only Topic.
    ui->DBCBTopicType->setCurrentIndex(ok && mode >= 0 && mode <= 2 ? mode : 0);
    const QString firstParam =
        FDSParamList->isActive() && !FDSParamList->isEmpty() ? FDSParamList->valueAt(0, 0).toString() : QString();
    // With no stored value and no parameters the text is empty, the conversion fails and the id
    // becomes 0. Otherwise the first parameter in POS order is the default.
    m_paramId = readSetting(QStringLiteral("ParamList"), firstParam).toLongLong(&ok);
    if (!ok)
        m_paramId = 0;
    ui->DBLBParamList->refill();
    ui->DBLBParamList->setKeyValue(m_paramId);
    FilterText.clear();
    m_reportKey = readSetting(QStringLiteral("Report"), QString());
    m_reports->openList(FServerGo->ServerUserId, m_reportKey);
    const QString firstPage =
        FDSServiceGoods->isActive() && !FDSServiceGoods->isEmpty() ? FDSServiceGoods->valueAt(0, 0).toString() : "1";
    m_service->choosePage(readSetting(QStringLiteral("ServiceGoods"), firstPage).toLongLong());
    // From here on the report and page shown are real choices, and FormClose may write them back.
    m_settingsRead = true;
    AStoreProfileInitExecute();
    // Must come before DBCBTopicTypeChange, which opens the goods with this parameter joined in.
    FDSStore->setParam(QStringLiteral("PARAM_ID"), m_paramId);
    showParamColumns();
    DBCBTopicTypeChange();
    emit firstLoadDone();
}

// Downloads the reference lists and rebuilds what depends on them. It returns false without
// touching anything if no transfer can begin. Once one has begun, the lists are refreshed even if
// the download failed, and the result tells the caller which it was.
bool TFPriceManager::ARelativeRefreshExecute()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return false;
    const bool ok = FServerGo->GetTables(this, QStringLiteral("GET_PRICE_STORE_RELATIVE"), QString(), 0);
    FServerGo->EndTransfer(this);
    refreshLookups();
    // The lists follow the reference copies whatever came of the download.
    rebuildFilterPacks();
    m_service->reopenPages(FServerGo->ServerUserId);
    // Read before the list is reopened so that the same report can be chosen again. When no report
    // is selected, the key read from the settings stands in.
    const QVariant report = m_reports->currentReportId();
    m_reports->openList(FServerGo->ServerUserId, report.isValid() ? report : QVariant(m_reportKey));
    return ok;
}

void TFPriceManager::refreshLookups()
{
    // Lists that are already open are read again and the others are opened, so the same call
    // serves the first load and later refreshes.
    for (FbDataSet *d : {FDSKeyValueStatusKey, FDSKeyValueKindKey, FDSKeyValueStateKey, FDSCurrency, FDSProvider,
                         FDSBrand, FDSParamList, FDSDiscGroup})
        d->isActive() ? d->fullRefresh() : d->open();
    // The goods come after the lists because their name columns are looked up there.
    reloadStore();
    refreshParamWindow();
}

void TFPriceManager::fillTree()
{
    // m_filling goes along with the call, and TVTopicChange returns at once while it is set.
    // Without that, building the tree could move the master row and reload the goods for nodes
    // nobody chose.
    if (DMMain)
        FillTreeFromTable(*DMMain->QSelect, QStringLiteral("CUT_TOPIC"), ui->TVTopic, TopicTree, m_filling);
    updateTopicActions();
}

void TFPriceManager::expandFirst()
{
    if (QTreeWidgetItem *first = ui->TVTopic->topLevelItem(0))
        first->setExpanded(true);
}

void TFPriceManager::ATopicRefreshExecute()
{
    QuickTopics::refreshCopy(this);
    // The data set is brought up to date before the tree is filled, because TVTopicChange looks
    // for the chosen node in it.
    FDSTopic->isActive() ? FDSTopic->fullRefresh() : FDSTopic->open();
    fillTree();
    expandFirst();
}

void TFPriceManager::ATopicManagerExecute()
{
    // CUT_TOPIC is the manager's tree once the server took it, else as it was.
    ShowTopicManager();
    FDSTopic->isActive() ? FDSTopic->fullRefresh() : FDSTopic->open();
    fillTree();
    expandFirst();
}

// Makes the goods follow the tree. Moving FDSTopic to the node's row is what reloads the goods, as
// it is their master; the rest prepares for that move or covers the case where the row does not
// change.
void TFPriceManager::TVTopicChange(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    if (m_filling)
        return;
    // Asked first, while the grid still shows the topic whose positions were moved.
    AStoreAskPosExecute();
    const qint64 id = TreeNodeId(current);
    // Taken before the master moves; afterwards the ids would agree whenever the node was found,
    // and the test below would say nothing.
    const bool same =
        FDSTopic->isActive() && !FDSTopic->isEmpty() && FDSTopic->value(QStringLiteral("ID")).toLongLong() == id;
    // SUB_TREE is filled before the master moves, because the goods query of mode 1 joins it and
    // would otherwise read the subtopics of the previous node.
    if (topicMode() == 1)
        FillSubTree(*DMMain->QUpdate, current);
    DSTopic->setAutoEdit(LocateTreeNode(*FDSTopic, current));
    // The subtopics changed with the node even where the master row did not move.
    if (topicMode() == 1 && same)
        reloadStore();
    // Ids of 1 and below do not take new goods, nor does an empty selection.
    ui->AStoreAdd->setEnabled(current && id > 1);
    updateTopicActions();
}

void TFPriceManager::TVTopicClick()
{
    UnmarkTopicNodes(ui->TVTopic);
    // In All goods mode the tree has no effect on the grid, so a click on it is taken as a wish to
    // see that topic: the mode returns to 0 and the query is rebuilt.
    if (topicMode() == 2) {
        ui->DBCBTopicType->setCurrentIndex(0);
        DBCBTopicTypeChange();
    }
}

// Opens the goods anew for the chosen mode and the current FilterText. If the data set refuses to
// close, the method stops there and the old query and its rows stay in use.
void TFPriceManager::DBCBTopicTypeChange()
{
    AStoreAskPosExecute();
    if (!FDSStore->close())
        return;
    const int mode = topicMode();
    // As in TVTopicChange, the joined table has to hold the current node's subtopics before the
    // data set opens.
    if (mode == 1)
        FillSubTree(*DMMain->QUpdate, ui->TVTopic->currentItem());
    FDSStore->setSelectSql(StoreSelectSql(mode, FilterText));
    FDSStore->setRefreshSql(StoreRefreshSql(FilterText));
    FDSStore->open();
    updateStoreActions();
}

// Sets the goods commands from the row count and the mode. Moving up and down needs two rows and
// mode 0, since a position has meaning within one topic and the other modes mix several. With one
// row, for example, deleting is possible but moving is not.
void TFPriceManager::updateStoreActions()
{
    const int rows = FDSStore->isActive() ? FDSStore->recordCount() : 0;
    ui->AStoreDel->setEnabled(rows > 0);
    ui->ANewClann->setEnabled(rows > 0);
    ui->AStoreUp->setEnabled(rows >= 2 && topicMode() == 0);
    ui->AStoreDown->setEnabled(rows >= 2 && topicMode() == 0);
    ui->AStoreSavePos->setEnabled(rows > 1);
    ui->AStoreGetRelate->setEnabled(rows > 0);
    ui->ARelateSelect->setEnabled(rows > 0);
}

void TFPriceManager::reloadStore()
{
    m_placement->reload();
    updateStoreActions();
}

// The key is passed by reference, and setting it to 0 marks it as used. Ctrl with an arrow moves
// the goods, while a plain arrow keeps its value and goes on to the selection keys at the end.
void TFPriceManager::DBStoreKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (key == Qt::Key_Insert) {
        AStoreAddExecute();
        key = 0;
    } else if (key == Qt::Key_Delete) {
        AStoreDelExecute();
        key = 0;
    } else if (key == Qt::Key_Up && ctrl) {
        AStoreUpExecute();
        key = 0;
    } else if (key == Qt::Key_Down && ctrl) {
        AStoreDownExecute();
        key = 0;
    }
    if (key != 0)
        GridSelectKeys(ui->DBStore, FDSStore, key, modifiers);
}

// Fetches the goods of the current topic and its subtopics. The topic ids go to the server as
// parameters, PREPARE_PART_PRICE_STORE has it get the rows ready, and GET_PART_PRICE_STORE brings
// them over. ALoadStoreExecute then merges them into the working copy. If a step fails, the merge
// does not run and the shown goods stay as they are.
void TFPriceManager::AStoreTopicRequestExecute()
{
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    if (!node || !FServerGo)
        return;
    AStoreAskPosExecute();
    // The pending edit is posted before anything is fetched, so that the merge will see it as a
    // local change. SUB_TREE is filled in the same test because the id list below is read from it.
    if (!FDSStore->postPending() || !FillSubTree(*DMMain->QUpdate, node))
        return;
    if (!FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_price_manager.php"));
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoPrepareData"));
    FServerGo->ClearParams();
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT ID FROM SUB_TREE"));
    if (q->exec()) {
        // Each topic travels as a field named by its id.
        for (; !q->eof(); q->next())
            FServerGo->AddParam(q->value(0).toString(), QString());
        q->close();
    }
    bool fetched = FServerGo->RunCommand(QStringLiteral("PREPARE_PART_PRICE_STORE"), TFServerGo::RepeatOnNoAnswer);
    if (fetched)
        fetched = FServerGo->GetTables(this, QStringLiteral("GET_PART_PRICE_STORE"), QString(), 0);
    // The transfer ends before the merge, which may have to wait for the user's answer.
    FServerGo->EndTransfer(this);
    if (fetched)
        ALoadStoreExecute();
}

void TFPriceManager::ALoadStoreExecute()
{
    // An edit still open in the grid has no change mark in the table, so the merge would treat its
    // goods as unchanged and replace them. If posting fails, nothing is merged.
    if (!FDSStore->postPending())
        return;
    // The question appears only if fetched goods have local changes. No gives the local rows up;
    // any other answer keeps them and drops the fetched copies. The merge's result is not needed
    // here, as the reload below shows whatever the tables hold.
    PriceWorkingCopy::Merge(DMMain, [this](int changed) {
        return LangMessage(LangMessages, QStringLiteral("EditingLose"), {changed}, windowTitle(), 52, this) !=
               ModalLayer::IdNo;
    });
    reloadStore();
    refreshParamWindow();
}

// Called ahead of steps that change which rows are shown or end the editing. Only a clear Yes
// saves the positions; closing the question in another way does not.
void TFPriceManager::AStoreAskPosExecute()
{
    m_placement->askSavePositions([this] {
        return LangMessage(LangMessages, QStringLiteral("SaveStorePos"), {}, windowTitle(), 36, this) ==
               ModalLayer::IdYes;
    });
}

void TFPriceManager::AStoreSavePosExecute()
{
    m_placement->savePositions();
}

void TFPriceManager::AStoreUpExecute()
{
    // The grid's Ctrl+Up handler calls this method directly and so goes past the action's own
    // enabled state, which is why it is tested here.
    if (ui->AStoreUp->isEnabled())
        m_placement->moveUp();
}

void TFPriceManager::AStoreDownExecute()
{
    if (ui->AStoreDown->isEnabled())
        m_placement->moveDown();
}

void TFPriceManager::AFormDesignExecute()
{
    ::AFormDesignExecute(ui->DBStore, MainServices::language());
}

// Moves or copies the dragged goods to a topic, then makes that topic the current node. The choice
// of node fires TVTopicChange, so the grid ends up showing the goods in their new place. Ids of 0
// and below are ignored, as is a drop from an empty grid.
void TFPriceManager::TVTopicDragDrop(qint64 topicId, bool copy)
{
    if (!FDSStore->isActive() || FDSStore->isEmpty() || topicId <= 0)
        return;
    if (ui->DBStore->selectedCount() > 0)
        AStoreAskPosExecute();
    m_placement->drop(topicId, copy, ui->QPBProgress, MainServices::instance());
    // The tree is searched by id because the caller passes an id and not a node. The first match
    // ends the search.
    for (QTreeWidgetItemIterator it(ui->TVTopic); *it; ++it) {
        if (TreeNodeId(*it) == topicId) {
            ui->TVTopic->setCurrentItem(*it);
            break;
        }
    }
    updateStoreActions();
}

void TFPriceManager::AStoreDelExecute()
{
    // The Delete key calls this method directly, so the state of the action is tested again.
    if (!ui->AStoreDel->isEnabled())
        return;
    AStoreAskPosExecute();
    if (LangMessage(LangMessages, QStringLiteral("DeleteWarning"), {}, windowTitle(), 36, this) != ModalLayer::IdYes)
        return;
    m_placement->remove(ui->QPBProgress, MainServices::instance());
    updateStoreActions();
}

// Empties the working copy, asking first if it holds unsent rows. ClearDone starts as false and
// becomes true only when the wipe is committed, so a failed post, a No or a database error all
// leave it false. FormCloseQuery relies on that to decide whether the window may close.
void TFPriceManager::AStoreClearExecute()
{
    ClearDone = false;
    if (!FDSStore->postPending())
        return;
    if (PriceWorkingCopy::UnsentCount(DMMain) > 0 &&
        LangMessage(LangMessages, QStringLiteral("UpdateLose"), {}, windowTitle(), 52, this) == ModalLayer::IdNo)
        return;
    ClearDone = PriceWorkingCopy::Wipe(DMMain);
    reloadStore();
    refreshParamWindow();
}

// Applies editRow to the selected rows, or to the current row if none is selected, as one unit of
// work. Done posts the row, Skip leaves it unchanged and goes on, and Fail ends the loop and fails
// the whole work. It returns true only if the final commit succeeds. The selection is cleared
// afterwards in either case, once the loop has been reached.
bool TFPriceManager::editSelectedRows(const std::function<RowEdit(UpdateWork &work)> &editRow, bool progress,
                                      SkippedRows *skipped, const std::function<bool(UpdateWork &work)> &finish)
{
    DBGrid *grid = ui->DBStore;
    if (!FDSStore->postPending() || FDSStore->isEmpty())
        return false;
    if (grid->selectedCount() == 0)
        grid->setSelected(FDSStore->bookmark(), true);
    // The rows keep their places during the loop: they are gone through by place, in one pass.
    QList<int> rows;
    for (int r = 0; r < FDSStore->recordCount(); ++r) {
        if (grid->isSelected(FDSStore->bookmarkAt(r)))
            rows << r;
    }
    // The place id is remembered, not the goods id: goods shown in two topics have two rows, and
    // the cursor should return to the same one.
    const QVariant back = FDSStore->value(QStringLiteral("TS_ID"));
    bool done = false;
    {
        RowProgress shown(progress ? ui->QPBProgress : nullptr, int(rows.size()), MainServices::instance());
        FrozenRows frozen(FDSStore);
        // The rows are read again after the loop, so no post reads its own row back.
        const QString refresh = FDSStore->refreshSql();
        FDSStore->setRefreshSql(QString());
        // Posts made in the loop must not commit on their own, or rows edited before a failure
        // would stay changed.
        FDSStore->setAutoCommit(false);
        UpdateWork work(DMMain, QStringLiteral("PRICE_STORE_EDIT"));
        // work.ok() is part of the condition, so a failed row or a failed statement inside editRow
        // stops the loop before the next row.
        for (int i = 0; i < rows.size() && work.ok(); ++i) {
            shown.step(i);
            // A row that cannot be made current is passed over without failing the others.
            if (!FDSStore->setCurrentRow(rows[i]))
                continue;
            const RowEdit edited = FDSStore->edit() ? editRow(work) : RowEdit::Fail;
            if (edited == RowEdit::Skip) {
                FDSStore->cancel();
                // All skipped rows are counted but only the first five are named: with 7 skipped,
                // count rises by 7 and the list gets 5 entries. The increment happens in the test,
                // so it also runs once the list is full.
                if (skipped && skipped->count++ < 5)
                    skipped->first << QStringLiteral("%1 (%2)").arg(FDSStore->asString(QStringLiteral("NAME")),
                                                                    FDSStore->asString(QStringLiteral("ID")));
            } else if (edited == RowEdit::Fail || !FDSStore->post()) {
                FDSStore->cancel();
                work.fail();
            }
        }
        // The closing step runs within the same work and only after a loop without failures; if it
        // returns false, the row edits fail with it.
        if (work.ok() && finish && !finish(work))
            work.fail();
        // Both settings go back to normal before the commit and the reload, on success and on
        // failure alike. Otherwise later edits in the grid would not be committed or read back.
        FDSStore->setAutoCommit(true);
        FDSStore->setRefreshSql(refresh);
        done = work.commit();
        // Reads the rows again even after a failure, so the grid shows what the database holds and
        // not the values tried in the loop.
        m_placement->reload();
        FDSStore->locate(QStringLiteral("TS_ID"), {back});
    }
    grid->clearSelectedRows();
    updateStoreActions();
    return done;
}

// Creates goods on the server first, because their id comes from there, and then adds the local
// goods row and its place. If the name dialog is cancelled, the transfer cannot begin or the
// answer holds no positive number, nothing is written locally.
void TFPriceManager::AStoreAddExecute()
{
    if (!ui->AStoreAdd->isEnabled() || !FServerGo)
        return;
    // Taken before the dialog opens, so the server and the local place get the same topic.
    const qint64 topic = currentTopicId();
    // The dialog is created on first use and kept, so its name field must be emptied each time.
    if (!FStoreNameEdit)
        FStoreNameEdit = new TFStoreNameEdit(this);
    FStoreNameEdit->setName(QString());
    if (ModalLayer::execDialog(FStoreNameEdit) != QDialog::Accepted)
        return;
    const QString name = FStoreNameEdit->name();
    if (!FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_price_manager.php"));
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoData"));
    FServerGo->ClearParams();
    FServerGo->AddParam(QStringLiteral("topic_id"), QString::number(topic));
    FServerGo->AddParam(QStringLiteral("name"), name);
    const bool sent = FServerGo->RunCommand(QStringLiteral("ADD_PRICE_STORE"), TFServerGo::RepeatOnNoAnswer);
    // The answer is read before EndTransfer. Text that gives no positive id leads to the early
    // return below.
    const qint64 id = sent ? PositiveNumber(FServerGo->AnswerText) : 0;
    FServerGo->EndTransfer(this);
    if (id <= 0)
        return;
    // The goods item is hidden on the site; its place in the topic goes to the server with the next save.
    const int lastPos =
        FDSStore->isActive() && !FDSStore->isEmpty()
            ? FDSStore->valueAt(FDSStore->recordCount() - 1, FDSStore->fieldIndex(QStringLiteral("POS"))).toInt()
            : 0;
    UpdateWork work(DMMain, QStringLiteral("PRICE_STORE_ADD"));
    const QDateTime now = QDateTime::currentDateTime();
    work.exec(QStringLiteral("INSERT INTO PRICE_STORE (ID, NAME, NO_VISIBLE, KIND_KEY, STATUS_KEY, STATE_KEY, "
                             "CREATE_TIME, UPDATE_TIME) VALUES (:ID, :NAME, 1, 'kDefault', 'kAbsent', 'kDefault', "
                             ":CREATE_TIME, :UPDATE_TIME)"),
              {{QStringLiteral("ID"), id},
               {QStringLiteral("NAME"), name},
               {QStringLiteral("CREATE_TIME"), now},
               {QStringLiteral("UPDATE_TIME"), now}});
    // The place goes after the last row shown: if that row has POS 7 the new one gets 8, and in an
    // empty grid it gets 1. No BASE_ID is given, as the server does not know this place yet.
    work.exec(
        QStringLiteral("INSERT INTO PRICE_TOPIC_STORE (TOPIC_ID, STORE_ID, POS) VALUES (:TOPIC_ID, :STORE_ID, :POS)"),
        {{QStringLiteral("TOPIC_ID"), topic}, {QStringLiteral("STORE_ID"), id}, {QStringLiteral("POS"), lastPos + 1}});
    work.commit();
    reloadStore();
    // The query sorts by POS, so the new place with the highest number is looked for at the end.
    FDSStore->last();
}

// Joins the selected goods into one group by giving them the same CLANN number, which the server
// supplies. If it answers 42 and three rows are selected, all three get 42, or none does if one of
// them fails.
void TFPriceManager::ANewClannExecute()
{
    if (!ui->ANewClann->isEnabled() || !FServerGo)
        return;
    AStoreAskPosExecute();
    if (!FDSStore->postPending() || FDSStore->isEmpty())
        return;
    // Done here as well as in editSelectedRows, because the progress report below already needs
    // the number of selected rows.
    if (ui->DBStore->selectedCount() == 0)
        ui->DBStore->setSelected(FDSStore->bookmark(), true);
    if (!FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_universal.php"));
    FServerGo->ReportProgress(2, ui->DBStore->selectedCount(), QStringLiteral("DoData"));
    FServerGo->ClearParams();
    const bool sent = FServerGo->RunCommand(QStringLiteral("NEW_CLANN"), TFServerGo::RepeatOnNoAnswer);
    const qint64 clann = sent ? PositiveNumber(FServerGo->AnswerText) : 0;
    FServerGo->EndTransfer(this);
    if (clann <= 0)
        return;
    editSelectedRows(
        [this, clann](UpdateWork &) {
            return FDSStore->setValue(QStringLiteral("CLANN"), clann) ? RowEdit::Done : RowEdit::Fail;
        },
        true);
}

// Sends the working copy's changes to the server. Positions and the pending edit are stored first
// so that they are part of the save. The grid is reloaded after the transfer even if a step
// failed, since earlier steps may already have cleared marks.
void TFPriceManager::BSaveClick()
{
    AStoreAskPosExecute();
    if (!FDSStore->postPending() || !PriceWorkingCopy::PrepareSave(DMMain)) {
        reloadStore();
        return;
    }
    // Counted after PrepareSave, which removes rows that were both new and marked for deletion. If
    // those were the only changes, there is nothing left to send and the user is told so.
    if (PriceWorkingCopy::UnsentCount(DMMain) == 0) {
        reloadStore();
        LangMessage(LangMessages, QStringLiteral("EmptyUpdate"), {}, windowTitle(), 64, this);
        return;
    }
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    saveSteps();
    FServerGo->EndTransfer(this);
    reloadStore();
    refreshParamWindow();
}

// Sends the goods, then places, then parameter values. A failed insert or update stops the run and
// returns false, leaving the marks of the steps not reached for the next save. The returned value
// is that of the last local statement.
bool TFPriceManager::saveSteps()
{
    TFServerGo *go = FServerGo;
    if (!go->PutUpdatedRows(kOperation, QStringLiteral("V_PRICE_STORE_UPDATE"), QStringLiteral("store"), 0))
        return false;
    // Places, then parameter values: new ones, changed ones, and the ones to delete, whose refusal keeps
    // their marks for the next save without stopping the rest.
    const QList<QPair<QString, QString>> tables = {
        {QStringLiteral("PRICE_TOPIC_STORE"), QStringLiteral("topic_store")},
        {QStringLiteral("PRICE_STORE_PARAM"), QStringLiteral("store_param")}};
    for (const auto &[local, server] : tables) {
        // The view names do not follow the table names in both cases: PRICE_STORE_PARAM uses
        // V_STORE_PARAM. With the endings added below, places are read from
        // V_PRICE_TOPIC_STORE_INSERT, _UPDATE and _DELETE.
        const QString views = local == QLatin1String("PRICE_TOPIC_STORE") ? QStringLiteral("V_PRICE_TOPIC_STORE")
                                                                          : QStringLiteral("V_STORE_PARAM");
        if (!go->PutInsertedRows(kOperation, views + QStringLiteral("_INSERT"), server, 0) ||
            !go->PutUpdatedRows(kOperation, views + QStringLiteral("_UPDATE"), server, 0))
            return false;
        // Runs once the inserts and updates have both gone through, so a later failure does not
        // send this table's changes again.
        runLocal(QStringLiteral("UPDATE %1 SET WAS_UPDATE = 0 WHERE WAS_UPDATE > 0").arg(local));
        // Local rows are deleted only after the server accepted the deletion; until then
        // WILL_DELETE keeps them counted as unsent.
        if (go->PutDeletedRows(kOperation, views + QStringLiteral("_DELETE"), server, 0))
            runLocal(QStringLiteral("DELETE FROM %1 WHERE WILL_DELETE > 0").arg(local));
    }
    // The goods marks are cleared last. If places or values stop the save, the goods stay marked
    // and are sent again next time.
    return runLocal(QStringLiteral("UPDATE PRICE_STORE SET WAS_UPDATE = 0"));
}

void TFPriceManager::BCloseClick()
{
    close();
}

// Decides whether the window may close, and empties the working copy on the way. A No to losing
// unsent rows, an edit that cannot be posted or a failed wipe leaves ClearDone false and the
// window open.
bool TFPriceManager::FormCloseQuery()
{
    // A row loop or a report's selection is running.
    if (ui->PProgress->isVisible() || m_reports->isRunning())
        return false;
    AStoreAskPosExecute();
    AStoreClearExecute();
    return ClearDone;
}

// Hides the helper windows, drops the filter and stores the choices for the next session. The
// topic mode and parameter are written every time, the report and service page only after they
// were read once.
void TFPriceManager::FormClose()
{
    // The group setup and the parameters window hide with the window.
    if (ui->AGroupSetup->isChecked())
        AGroupSetupExecute();
    if (ui->AStoreParam->isChecked())
        AStoreParamExecute();
    saveFormulas();
    // The button, the filter box and FilterText are reset together, so the next showing does not
    // open the goods with a filter that is no longer visible.
    if (ui->ALocalFilter->isChecked()) {
        ui->ALocalFilter->setChecked(false);
        ui->GBFilter->hide();
        FilterText.clear();
    }
    m_service->timer()->stop();
    // A first load that never got to the choices keeps what the last session chose.
    if (m_settingsRead) {
        // Without a selected report m_reportKey keeps its earlier value, so the stored choice is
        // not replaced by an empty one.
        if (m_reports->currentReportId().isValid())
            m_reportKey = m_reports->currentReportId().toString();
        writeSetting(QStringLiteral("Report"), m_reportKey);
        writeSetting(QStringLiteral("ServiceGoods"), QString::number(m_service->pageId()));
    }
    writeSetting(QStringLiteral("TopicType"), QString::number(topicMode()));
    writeSetting(QStringLiteral("ParamList"), QString::number(m_paramId));
}
