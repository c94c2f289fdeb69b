/*
 * Edits which topics goods stand in, on a local working copy: CONTROL_STORE holds the goods,
 * CONTROL_TOPIC_STORE the links. Showing the window starts a timer whose tick loads the lookups,
 * the topic tree and the saved settings, then opens the list. AStoreRefreshExecute fetches the
 * current topic's subtree; changes only mark links until BSaveClick sends them, and closing
 * empties both tables. List mode and filter meet in DBCBTopicTypeChange, which rebuilds the SQL of
 * FDSStore. SUB_TREE must be filled for the current node before anything that joins it runs.
 */
#include "prices/control/TFControlStore.h"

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
#include "prices/GoodsFilterFields.h"
#include "prices/manager/TopicGoodsWindow.h"
#include "prices/manager/TopicPlacement.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/SharedCursors.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "shell/UpdateWork.h"
#include "shell/WindowRegistry.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFControlStore.h"

#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTreeWidgetItemIterator>

TFControlStore *FControlStore = nullptr;

namespace {

// Evaluated at program start so that the window is registered under its action name; nothing reads
// the value.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AControlStore"), FControlStore);

// FormClose writes the window's settings under this section and TGetDataTimer reads them back, so
// both have to use the same name.
const QString kSection = QStringLiteral("ControlStore");
const QString kOperation = QStringLiteral("UPDATE_CONTROL_STORE");

// One row is one link, not one goods item: ID is the goods item's and TS_ID the link's. An item in
// two topics gives two rows with the same ID. The text ends in the FROM list, so a further table
// can be appended with a comma.
const QString kColumns = QStringLiteral(
    "SELECT S.*, TS.ID AS TS_ID, TS.POS, TS.TOPIC_ID, TS.WAS_UPDATE, TS.WILL_DELETE, TS.BASE_ID "
    "FROM CONTROL_STORE S, CONTROL_TOPIC_STORE TS");
// A link is unsent when it was changed, is marked for deletion, or has no BASE_ID, the server's
// id. BASE_ID 12 with both marks 0 is settled; an empty BASE_ID is unsent even with both marks 0.
// The outer brackets matter, for the text is appended after an AND.
const QString kUnsent = QStringLiteral("(TS.WAS_UPDATE > 0 OR TS.WILL_DELETE > 0 OR TS.BASE_ID IS NULL)");

void applyStyle(DBGridCellParams &p, const QString &style)
{
    // Without the main services there are no grid options, and the cell keeps the look it came
    // with.
    if (MainServices *main = MainServices::instance())
        ApplySpecialRow(p.font, p.fontColor, p.background, style, main->gridOptions());
}

// Null counts as not above zero, so an unset mark brings no style.
bool above(const DBGridCellParams &p, const char *field)
{
    const QVariant v = p.value(QLatin1String(field));
    return !v.isNull() && v.toDouble() > 0;
}

// A failed query gives -1, not 0. Callers that test for "not 0" therefore treat a failure like
// unsent links and ask before anything is lost.
qint64 count(const QString &sql)
{
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    if (!q->exec())
        return -1;
    const qint64 n = q->eof() ? 0 : q->value(0).toLongLong();
    q->close();
    return n;
}

// Each a statement list kept whole: the working copy never holds half of one.
bool runLocal(const char *name, const QStringList &statements)
{
    // The caller learns only the commit's result; the single statements report nothing back from
    // here.
    UpdateWork work(DMMain, QLatin1String(name));
    for (const QString &sql : statements)
        work.exec(sql);
    return work.commit();
}

} // namespace

// The order of the steps counts: the data sets come first, because the grid, the placement helper
// and the service panel are all handed FDSStore or its source.
TFControlStore::TFControlStore(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFControlStore>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AControlStore"));
    setUpDataSets();
    setUpGrid();
    // The helper works on the same data set and grid as this window. Its topicRows function is
    // evaluated at the call, so the query carries the list mode and filter of that moment,
    // narrowed to the topic of the drop.
    m_placement = std::make_unique<TopicPlacement>(
        DMMain, FDSStore, ui->DBStore,
        TopicPlacement::Links{.table = QStringLiteral("CONTROL_TOPIC_STORE"),
                              .baseField = QStringLiteral("BASE_ID"),
                              .topicRows = [this] {
                                  return StoreSelectSql(topicMode(),
                                                        FilterText + QStringLiteral(" AND TS.TOPIC_ID = :DROP_TOPIC_ID"));
                              }});

    ServicePanel::Widgets service{ui->GBServiceGoods, ui->DBLBServiceGoods, ui->SBRotate, ui->SBRefresh, ui->SPGoods};
    m_service = new ServicePanel(this, 0, "FDSServiceGoods", QStringLiteral("EWBGoods"), service, &LangMessages);
    FDSServiceGoods = m_service->pagesDataSet();
    // Topic and goods row are read when the panel asks, not now, so a request describes what is
    // current then.
    m_service->body = [this] { return ServicePanel::goodsFields(currentTopicId(), FDSStore, ui->DBStore); };
    // In "All goods" the tree's mark follows the goods row the user is on.
    m_service->beforePost = [this] {
        // Mode 2 lists the links of all topics, so the tree's current node says nothing about the
        // row. Without focus in the grid the mark stays where it is.
        if (topicMode() == 2 && ui->DBStore->view()->hasFocus())
            markCurrentTopic();
    };
    // Opening, posting or moving in the goods list restarts the panel, as its request depends on
    // the current row.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::afterPost, &FbDataSet::afterScroll})
        connect(FDSStore, signal, m_service, &ServicePanel::restart);
    ui->SPGoods->setSizes({400, 200});

    setUpActions();
    SetTreeImages(ui->TVTopic, TopicImages());
    ui->TVTopic->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ui->TVTopic, &QTreeWidget::currentItemChanged, this, &TFControlStore::TVTopicChange);
    connect(ui->TVTopic, &QTreeWidget::itemClicked, this, &TFControlStore::TVTopicClick);
    GridRowDrag::install(ui->DBStore, SharedCursors::cursor(SharedCursors::crStoreMove),
                         SharedCursors::cursor(SharedCursors::crStoreCopy));
    // The first top-level node takes no drops.
    GridRowDropTarget::install(
        ui->TVTopic, ui->DBStore, [this](QTreeWidgetItem *node) { return node != ui->TVTopic->topLevelItem(0); },
        [this](QTreeWidgetItem *node, bool copy) {
            // The drop comes inside the drag's own loop; the work (and its questions) follows it.
            const qint64 topic = TreeNodeId(node);
            // Only the topic's id is carried over, not the node, which a refill of the tree could
            // delete before the timer fires.
            QTimer::singleShot(0, this, [this, topic, copy] { TVTopicDragDrop(topic, copy); });
        });

    ui->DBCBTopicType->setItems(
        {QStringLiteral("Only Topic"), QStringLiteral("Topic & SubTopic"), QStringLiteral("All goods")});
    // The keys equal the positions in the list, and the mode is stored and restored as one number:
    // 0 for the topic, 1 for its subtree, 2 for all goods. A changed order would have to be
    // followed in StoreSelectSql and in the tests of topicMode.
    ui->DBCBTopicType->setKeyItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    ui->DBCBTopicType->setCurrentIndex(0);
    connect(ui->DBCBTopicType, &DBComboBox::valueChosen, this, &TFControlStore::DBCBTopicTypeChange);
    // The tree keeps room for its names and the topic tool bar.
    ui->PTopic->setMinimumWidth(210);
    ui->SPMain->setStretchFactor(0, 1);
    ui->SPMain->setStretchFactor(1, 1);
    ui->SPMain->setStretchFactor(2, 4);
    ui->PProgress->hide();
    ui->GBFilter->hide();

    // One start gives one load. It runs from the event loop, so showEvent returns before the
    // transfer begins.
    TGetData.setSingleShot(true);
    TGetData.setInterval(100);
    connect(&TGetData, &QTimer::timeout, this, &TFControlStore::TGetDataTimer);
    connect(ui->BSave, &QPushButton::clicked, this, &TFControlStore::BSaveClick);
    connect(ui->BClose, &QPushButton::clicked, this, &TFControlStore::BCloseClick);
    connect(ui->BRelate, &QPushButton::clicked, ui->ARelativeRefresh, &QAction::trigger);

    // This callback is how a filter accepted in the frame reaches the list.
    ui->FrameLocalFilter->AfterAccept = [this] { AApplyFilterExecute(); };
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFControlStore::~TFControlStore()
{
    if (FControlStore == this)
        FControlStore = nullptr;
}

// The sets for topics and lookups are only created here. ARelativeRefreshExecute opens the lookups
// and refreshTopics opens the topics, so no query runs while the window is being built.
void TFControlStore::setUpDataSets()
{
    FDSTopic = NewDataSet(
        this, "FDSTopic",
        {.select = "SELECT ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY FROM CUT_TOPIC ORDER BY ABSINDEX"});
    DSTopic = NewDataSource(this, "DSTopic", FDSTopic);
    DSTopic->setAutoEdit(false);
    FDSProvider = NewDataSet(this, "FDSProvider", {.select = "SELECT ID, NAME, POS FROM CUT_PROVIDER ORDER BY POS"});
    FDSBrand = NewDataSet(this, "FDSBrand", {.select = "SELECT ID, NAME, POS FROM CUT_BRAND ORDER BY POS"});
    FDSCurrency = NewDataSet(this, "FDSCurrency", {.select = "SELECT ID, NAME, POS FROM CUT_CURRENCY ORDER BY POS"});
    // The sets differ only in the code put between the quotes: "STORE_KIND_KEY" gives KEY_SET_CODE
    // = 'STORE_KIND_KEY'. The name is pasted in as it is, so pass constants only.
    const auto keys = [this](const char *name, const char *set) {
        return NewDataSet(this, name,
                          {.select = QStringLiteral("SELECT ID, KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE "
                                                    "KEY_SET_CODE = '%1' ORDER BY POS")
                                         .arg(QLatin1String(set))});
    };
    FDSKeyValueStatusKey = keys("FDSKeyValueStatusKey", "STORE_STATUS_KEY");
    FDSKeyValueKindKey = keys("FDSKeyValueKindKey", "STORE_KIND_KEY");
    FDSKeyValueStateKey = keys("FDSKeyValueStateKey", "STORE_STATE_KEY");

    // Read-only: only the removal of a new link goes through it.
    FDSStore = NewDataSet(this, "FDSStore",
                          {.select = StoreSelectSql(0, QString()),
                           .remove = "DELETE FROM CONTROL_TOPIC_STORE WHERE ID = :OLD_TS_ID",
                           .refresh = StoreRefreshSql(QString()),
                           .master = FDSTopic,
                           .autoCommit = true});
    DSStore = NewDataSource(this, "DSStore", FDSStore);
    DSStore->setAutoEdit(false);
    // The order is shown field, key field in FDSStore, lookup set, its key and its result. A row
    // with BRAND_ID 7 gets as BRAND_NAME the NAME of the FDSBrand row with ID 7. The pointers are
    // copied now, so the sets must exist already.
    const QList<std::tuple<const char *, const char *, FbDataSet *, const char *, const char *>> lookups = {
        {"PROVIDER_NAME", "PROVIDER_ID", FDSProvider, "ID", "NAME"},
        {"STATUS_NAME", "STATUS_KEY", FDSKeyValueStatusKey, "KEY_NAME", "VALUE_TXT"},
        {"STATE_NAME", "STATE_KEY", FDSKeyValueStateKey, "KEY_NAME", "VALUE_TXT"},
        {"KIND_NAME", "KIND_KEY", FDSKeyValueKindKey, "KEY_NAME", "VALUE_TXT"},
        {"PRICE_CURR_NAME", "PRICE_CURR_ID", FDSCurrency, "ID", "NAME"},
        {"BRAND_NAME", "BRAND_ID", FDSBrand, "ID", "NAME"},
    };
    for (const auto &[name, key, set, lookupKey, result] : lookups)
        FDSStore->addLookupField(QLatin1String(name), QLatin1String(key), set, QLatin1String(lookupKey),
                                 QLatin1String(result));
    // These signals cover the ways the row count can change other than a removal, which has a
    // signal of its own.
    for (const auto signal : {&FbDataSet::opened, &FbDataSet::afterPost, &FbDataSet::afterScroll, &FbDataSet::closed})
        connect(FDSStore, signal, this, &TFControlStore::updateStoreActions);
    connect(FDSStore, &FbDataSet::rowRemoved, this, &TFControlStore::updateStoreActions);
}

void TFControlStore::setUpGrid()
{
    DBGrid *grid = ui->DBStore;
    grid->setDataSource(DSStore);
    grid->setReadOnly(true);
    grid->setMultiSelect(true);
    grid->setSortLocal(true);
    grid->setFooterVisible(true);
    // The values are single bits, so they combine: Hidden | Centred is 5, and the loop below tests
    // them one by one.
    enum : int { Hidden = 1, Centred = 4, Check = 16 };
    struct Column
    {
        const char *field;
        int flags = 0;
        const char *format = "";
        DBGridColumn::FooterKind footer = DBGridColumn::NoFooter;
    };
    // The order here is the order of the columns. An entry with a name alone is visible, with
    // default alignment, no format and no footer.
    const QList<Column> columns = {
        {"ID"},
        {"PROVIDER_NAME", Hidden},
        {"CODE_MADE", Hidden},
        {"CODE_PROV", Hidden},
        {"CODE_SHOP"},
        {"NAME", 0, "", DBGridColumn::FooterCount},
        {"BRAND_NAME"},
        {"STATUS_NAME", Centred},
        {"KIND_NAME", Centred},
        {"STATE_NAME", Hidden | Centred},
        {"CLANN", 0, ",0"},
        {"RELATE_ID", Hidden, ",0"},
        {"RATING", Hidden},
        {"AWARD_CNT", Hidden},
        {"AWARD_AVG", Hidden, ",0.0000"},
        {"PRICE", 0, ",0.00", DBGridColumn::FooterSum},
        {"PRICE_CURR_NAME", Centred},
        {"HOW", 0, ",0", DBGridColumn::FooterSum},
        {"NO_VISIBLE", Check},
        {"CREATE_TIME", Hidden, "ddddd t"},
        {"UPDATE_TIME", Hidden, "ddddd t"},
        {"EXIST_TIME", Hidden, "ddddd t"},
        {"POS"},
    };
    for (const Column &c : columns) {
        DBGridColumn *column = grid->addColumn(QLatin1String(c.field), QLatin1String(c.field));
        column->setVisible(!(c.flags & Hidden));
        column->setReadOnly(true);
        if (c.flags & Centred)
            column->setAlignment(Qt::AlignCenter);
        if (c.flags & Check)
            column->setCheckBox(true, 1, 0);
        if (*c.format)
            column->setDisplayFormat(QLatin1String(c.format));
        // Only the PRICE total gets two decimals; the HOW total and the count under NAME are
        // passed an empty format.
        if (c.footer != DBGridColumn::NoFooter)
            column->setFooter(c.footer, c.footer == DBGridColumn::FooterSum && QLatin1String(c.field) == "PRICE"
                                            ? QStringLiteral(",0.00")
                                            : QString());
    }
    // The column is found by name, so this must follow the loop that adds it. Texts and keys are
    // the same list, so a rating shows as its own number.
    DBGridColumn *rating = grid->column(GridColumnIndex(grid, QStringLiteral("RATING")));
    rating->setPickList({"-2", "-1", "0", "1", "2"});
    rating->setKeyList({"-2", "-1", "0", "1", "2"});
    grid->setColumnWidth(grid->column(GridColumnIndex(grid, QStringLiteral("NAME"))), 260);

    // Later styles win: the status, hidden goods, clans, related goods, unsent links, links to delete.
    grid->onGetCellParams = [](DBGridCellParams &p) {
        // The style name is built from the key: a STATUS_KEY of "kNew" would ask for
        // "GoodsStatuskNew", and a null key for the bare "GoodsStatus".
        applyStyle(p, QStringLiteral("GoodsStatus") + p.value(QStringLiteral("STATUS_KEY")).toString());
        if (above(p, "NO_VISIBLE"))
            applyStyle(p, QStringLiteral("NoVisible"));
        if (above(p, "CLANN"))
            applyStyle(p, QStringLiteral("ItsClann"));
        if (above(p, "RELATE_ID"))
            applyStyle(p, QStringLiteral("ItsRelate"));
        // A link without BASE_ID is unknown to the server, so it is shown as unsent even when
        // WAS_UPDATE is 0. This agrees with kUnsent.
        if (above(p, "WAS_UPDATE") || p.value(QStringLiteral("BASE_ID")).isNull())
            applyStyle(p, QStringLiteral("WasUpdate"));
        if (above(p, "WILL_DELETE"))
            applyStyle(p, QStringLiteral("WillDelete"));
    };
    grid->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { DBStoreKeyDown(key, modifiers); };
    // Double click fetches only while the list is closed or empty; on a filled list it does
    // nothing here.
    connect(grid, &DBGrid::doubleClicked, this, [this] {
        if (!FDSStore->isActive() || FDSStore->isEmpty())
            AStoreRefreshExecute();
    });
}

void TFControlStore::setUpActions()
{
    // The handlers take no arguments and a returned value is dropped, so slots that give a bool
    // can be connected too.
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    on(ui->ARelativeRefresh, &TFControlStore::ARelativeRefreshExecute);
    on(ui->ATopicRefresh, &TFControlStore::ATopicRefreshExecute);
    on(ui->ATopicManager, &TFControlStore::ATopicManagerExecute);
    on(ui->ATopicAddSub, &TFControlStore::ATopicAddSubExecute);
    on(ui->ATopicEdit, &TFControlStore::ATopicEditExecute);
    on(ui->ATopicDel, &TFControlStore::ATopicDelExecute);
    on(ui->AStoreRefresh, &TFControlStore::AStoreRefreshExecute);
    on(ui->AStoreDel, &TFControlStore::AStoreDelExecute);
    on(ui->AStoreUp, &TFControlStore::AStoreUpExecute);
    on(ui->AStoreDown, &TFControlStore::AStoreDownExecute);
    on(ui->AStoreSavePos, &TFControlStore::AStoreSavePosExecute);
    on(ui->AStoreAskPos, &TFControlStore::AStoreAskPosExecute);
    on(ui->ALocalFilter, &TFControlStore::ALocalFilterExecute);
    on(ui->AApplyFilter, &TFControlStore::AApplyFilterExecute);
    on(ui->AServiceGoods, &TFControlStore::AServiceGoodsExecute);
    on(ui->AFormDesign, &TFControlStore::AFormDesignExecute);

    const QList<QPair<QAction *, QStyle::StandardPixmap>> bar = {
        {ui->AStoreRefresh, QStyle::SP_ArrowDown},     {ui->AStoreDel, QStyle::SP_TrashIcon},
        {ui->AStoreUp, QStyle::SP_ArrowUp},            {ui->AStoreDown, QStyle::SP_ArrowDown},
        {ui->AStoreSavePos, QStyle::SP_DialogSaveButton}, {ui->ALocalFilter, QStyle::SP_FileDialogContentsView},
        {ui->AServiceGoods, QStyle::SP_ComputerIcon},  {ui->AFormDesign, QStyle::SP_FileDialogDetailedView},
    };
    // Refresh and "down" carry the same arrow icon, and the text beside it tells them apart.
    ui->TBStore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const auto &[action, icon] : bar) {
        action->setIcon(style()->standardIcon(icon));
        ui->TBStore->addAction(action);
    }
    const QList<QPair<QAction *, QStyle::StandardPixmap>> topicBar = {
        {ui->ATopicRefresh, QStyle::SP_BrowserReload}, {ui->ATopicAddSub, QStyle::SP_FileDialogNewFolder},
        {ui->ATopicEdit, QStyle::SP_FileDialogDetailedView}, {ui->ATopicDel, QStyle::SP_TrashIcon},
        {ui->ATopicManager, QStyle::SP_DirIcon},
    };
    for (const auto &[action, icon] : topicBar) {
        action->setIcon(style()->standardIcon(icon));
        ui->TBTopic->addAction(action);
    }
    ui->ARelativeRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    // The window's keys work wherever the focus is in it.
    for (QAction *a : {ui->ALocalFilter, ui->AServiceGoods})
        a->setShortcutContext(Qt::WindowShortcut);

    auto *topicMenu = new QMenu(this);
    topicMenu->setObjectName(QStringLiteral("PMTopic"));
    topicMenu->addActions({ui->AStoreRefresh, ui->ATopicRefresh});
    topicMenu->addSeparator();
    topicMenu->addActions({ui->ATopicAddSub, ui->ATopicEdit, ui->ATopicDel, ui->ATopicManager});
    auto *storeMenu = new QMenu(this);
    storeMenu->setObjectName(QStringLiteral("PMStore"));
    storeMenu->addActions({ui->AStoreRefresh, ui->AStoreDel, ui->AStoreUp, ui->AStoreDown, ui->AStoreSavePos});
    storeMenu->addSeparator();
    storeMenu->addActions({ui->ALocalFilter, ui->AServiceGoods, ui->ARelativeRefresh, ui->AFormDesign});
    // The menus hang on the viewports, because tree and table are scroll areas and the mouse
    // events over their rows arrive there.
    for (const auto &[owner, menu] : {QPair<QWidget *, QMenu *>{ui->TVTopic->viewport(), topicMenu},
                                      QPair<QWidget *, QMenu *>{ui->DBStore->view()->viewport(), storeMenu}}) {
        AttachContextMenu(owner, menu);
    }
    // The tree is still empty, so this gives the topic actions their state for "no node".
    updateTopicActions();
}

// Builds the list's query for a mode; a mode other than 1 or 2 is read as 0, which needs the
// parameter :ID from the master topic. The filter must be empty or start with AND, since it
// follows the closed WHERE bracket. Mode 2 without a filter ends in "WHERE ( S.ID = TS.STORE_ID )
// ORDER BY TS.POS".
QString TFControlStore::StoreSelectSql(int mode, const QString &filter)
{
    QString sql = kColumns;
    // The extra table joins the FROM list here. Its rows are whatever FillSubTree wrote last, so
    // it has to run before the query opens.
    if (mode == 1)
        sql += QStringLiteral(", SUB_TREE ST WHERE ( S.ID = TS.STORE_ID AND TS.TOPIC_ID = ST.ID )");
    else if (mode == 2)
        sql += QStringLiteral(" WHERE ( S.ID = TS.STORE_ID )");
    else
        sql += QStringLiteral(" WHERE ( S.ID = TS.STORE_ID AND TS.TOPIC_ID = :ID )");
    return sql + QLatin1Char(' ') + filter + QStringLiteral(" ORDER BY TS.POS");
}

QString TFControlStore::StoreRefreshSql(const QString &filter)
{
    // One row is one link: matched by the link, so a goods item listed twice reads back its own row. The
    // mode's condition stays out, for the row's own ID would fill the topic's :ID.
    return kColumns + QStringLiteral(" WHERE ( S.ID = TS.STORE_ID ) ") + filter +
           QStringLiteral(" AND (S.ID = :OLD_ID ) AND (TS.ID = :OLD_TS_ID )");
}

// With subtreeOnly the answer covers the topics now in SUB_TREE, so the caller fills it first. A
// failed count comes through as -1.
int TFControlStore::UnsentCount(bool subtreeOnly)
{
    return int(count(subtreeOnly ? QStringLiteral("SELECT COUNT(*) FROM CONTROL_TOPIC_STORE TS, SUB_TREE T WHERE "
                                                  "TS.TOPIC_ID = T.ID AND ") +
                                       kUnsent
                                 : QStringLiteral("SELECT COUNT(*) FROM CONTROL_TOPIC_STORE TS WHERE ") + kUnsent));
}

int TFControlStore::topicMode() const
{
    return TopicGoodsWindow::mode(ui->DBCBTopicType);
}

qint64 TFControlStore::currentTopicId() const
{
    return TopicGoodsWindow::currentTopic(ui->TVTopic);
}

void TFControlStore::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored, and must not start the first load again.
    if (event->spontaneous())
        return;
    m_filling = false;
    TopicGoodsWindow::startShow(this, {ui->PProgress, ui->GBFilter, ui->ALocalFilter, &TGetData});
}

// Runs the first load in a fixed order: server lookups, tree, link ids, saved page and mode, and
// last the list, which needs all of them.
void TFControlStore::TGetDataTimer()
{
    TGetData.stop();
    // Without the lookups the window closes itself. firstLoadDone is sent on this path too, so a
    // listener is not left waiting.
    if (!ARelativeRefreshExecute()) {
        BCloseClick();
        emit firstLoadDone();
        return;
    }
    // The tree is filled from CUT_TOPIC as it stands, then again once the topic copy has been
    // refreshed.
    fillTree();
    ATopicRefreshExecute();
    expandFirst();
    m_placement->forgetPositions();
    // Links left by a program that ended with the window open keep their marks and take ids 1 to n.
    runLocal("CONTROL_RENUMBER",
             {QStringLiteral("SET GENERATOR GEN_CONTROL_TOPIC_STORE_ID TO 0"),
              QStringLiteral("UPDATE CONTROL_TOPIC_STORE SET ID = GEN_ID(GEN_CONTROL_TOPIC_STORE_ID, 1) ORDER BY ID")});
    // The first page in the panel's list is the default when no page was stored.
    const QString firstPage = FDSServiceGoods->isActive() && !FDSServiceGoods->isEmpty()
                                  ? FDSServiceGoods->valueAt(0, 0).toString()
                                  : QString();
    bool ok = false;
    const qint64 page = MainServices::readShopSetting(kSection, QStringLiteral("ServiceGoods"), firstPage).toLongLong(&ok);
    // An empty or non-numeric setting leaves ok false, and page 1 is chosen.
    m_service->choosePage(ok ? page : 1);
    const int mode = MainServices::readShopSetting(kSection, QStringLiteral("TopicType"), QStringLiteral("0")).toInt(&ok);
    // Only 0, 1 and 2 are accepted; a stored 3 or "abc" falls back to 0.
    ui->DBCBTopicType->setCurrentIndex(ok && mode >= 0 && mode <= 2 ? mode : 0);
    // The list starts unfiltered. The call below opens it for the chosen mode, as setting the
    // index alone does not rebuild the query.
    FilterText.clear();
    DBCBTopicTypeChange();
    emit firstLoadDone();
}

// Fetches the lookup tables and shows them. False means either that no transfer could begin, and
// nothing was touched, or that the fetch failed, in which case the local tables are still read
// again.
bool TFControlStore::ARelativeRefreshExecute()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return false;
    const bool ok = FServerGo->GetTables(this, QStringLiteral("GET_CONTROL_STORE_RELATIVE"), QString(), 0);
    // The transfer is ended whatever the fetch gave, to match the BeginTransfer above.
    FServerGo->EndTransfer(this);
    // The first call opens the lookups; later calls read them again.
    for (FbDataSet *d : {FDSKeyValueStatusKey, FDSKeyValueKindKey, FDSKeyValueStateKey, FDSCurrency, FDSProvider,
                         FDSBrand})
        d->isActive() ? d->fullRefresh() : d->open();
    // This follows the lookups, so the names in the list come from their new rows.
    reloadStore();
    m_service->reopenPages(FServerGo->ServerUserId);
    rebuildFilterPacks();
    return ok;
}

void TFControlStore::rebuildFilterPacks()
{
    // The price manager's goods fields that the control store's rows hold.
    static const QStringList kept = {
        "id",       "code_shop",  "code_prov", "code_made", "name",     "brand_id",  "create_time",
        "update_time", "exist_time", "provider_id", "how",    "price",    "no_visible", "status_key",
        "kind_key", "state_key",  "clann",     "relate_id", "rating",   "award_cnt", "award_avg"};
    ui->FrameLocalFilter->Packs = GoodsFilterFields::packs(
        DMMain->FIBDatabase, DMMain->FIBTransaction, GoodsFilterFields::Local,
        [this](const QString &key) { return LangText(LangMessages, key); }, kept);
    // The frame is initialised after its packs are assigned, so it works with the new fields.
    ui->FrameLocalFilter->AInitExecute();
}

void TFControlStore::fillTree()
{
    if (DMMain)
        FillTreeFromTable(*DMMain->QSelect, QStringLiteral("CUT_TOPIC"), ui->TVTopic, TopicTree, m_filling);
    updateTopicActions();
}

void TFControlStore::expandFirst()
{
    if (QTreeWidgetItem *first = ui->TVTopic->topLevelItem(0))
        first->setExpanded(true);
}

void TFControlStore::refreshTopics()
{
    // The data set is renewed before the tree, for TVTopicChange looks the chosen node up in it.
    FDSTopic->isActive() ? FDSTopic->fullRefresh() : FDSTopic->open();
    fillTree();
    expandFirst();
}

void TFControlStore::ATopicRefreshExecute()
{
    QuickTopics::refreshCopy(this);
    refreshTopics();
}

void TFControlStore::ATopicManagerExecute()
{
    // CUT_TOPIC is the manager's tree once the server took it, else as it was.
    ShowTopicManager();
    refreshTopics();
}

void TFControlStore::ATopicAddSubExecute()
{
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    if (!ui->ATopicAddSub->isEnabled() || !node || !QuickTopics::addSubtopic(this, LangMessages, TreeNodeId(node)))
        return;
    // The id is read now, because the refresh rebuilds the tree and the node pointer is no longer
    // good after it.
    const qint64 parent = TreeNodeId(node);
    ATopicRefreshExecute();
    QuickTopics::selectFirstChild(ui->TVTopic, parent);
}

void TFControlStore::ATopicEditExecute()
{
    if (ui->ATopicEdit->isEnabled())
        QuickTopics::renameOnTree(this, LangMessages, ui->TVTopic, [this] { ATopicRefreshExecute(); });
}

void TFControlStore::ATopicDelExecute()
{
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    if (!ui->ATopicDel->isEnabled() || !node ||
        !QuickTopics::remove(this, LangMessages, TreeNodeId(node), node->text(0)))
        return;
    // The parent is made current while the removed node still exists; the refresh that follows
    // rebuilds the tree without it.
    QuickTopics::selectParent(ui->TVTopic, node);
    ATopicRefreshExecute();
}

void TFControlStore::updateTopicActions()
{
    QuickTopics::enableActions(ui->TVTopic->currentItem(), ui->ATopicAddSub, ui->ATopicEdit, ui->ATopicDel);
}

QTreeWidgetItem *TFControlStore::topicNode(qint64 id) const
{
    return TopicNode(ui->TVTopic, id);
}

void TFControlStore::markCurrentTopic()
{
    // An id of 0 stands for "no goods row", when the list is closed or empty.
    MarkTopicOf(ui->TVTopic, FDSStore->isActive() && !FDSStore->isEmpty()
                                 ? FDSStore->value(QStringLiteral("TOPIC_ID")).toLongLong()
                                 : 0);
}

// Moves the topic master to the new node, which makes FDSStore follow in modes 0 and 1. The steps
// depend on their order: the old topic's positions are asked about first, then SUB_TREE is filled,
// and only then does the master move.
void TFControlStore::TVTopicChange(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // While the tree is being filled, changes of the current node are not the user's and must
    // neither ask nor read.
    if (m_filling)
        return;
    AStoreAskPosExecute();
    const qint64 id = TreeNodeId(current);
    // This has to be worked out before LocateTreeNode moves the master. If FDSTopic already stands
    // on 5 and the node is 5, no move follows, so in mode 1 the list is reloaded by hand.
    const bool same =
        FDSTopic->isActive() && !FDSTopic->isEmpty() && FDSTopic->value(QStringLiteral("ID")).toLongLong() == id;
    if (topicMode() == 1)
        FillSubTree(*DMMain->QUpdate, current);
    DSTopic->setAutoEdit(LocateTreeNode(*FDSTopic, current));
    // The subtopics changed with the node even where the master row did not move.
    if (topicMode() == 1 && same)
        reloadStore();
    updateTopicActions();
}

void TFControlStore::TVTopicClick()
{
    UnmarkTopicNodes(ui->TVTopic);
    // A click on a topic leaves "All goods" and shows that topic alone. For a newly chosen node
    // the change of current item came first, so the master already stands on it.
    if (topicMode() == 2) {
        ui->DBCBTopicType->setCurrentIndex(0);
        DBCBTopicTypeChange();
    }
}

// The one place where mode and filter turn into the list's SQL. Call it after changing either of
// them.
void TFControlStore::DBCBTopicTypeChange()
{
    AStoreAskPosExecute();
    // If the list will not close, its old query stays in force and the rest is skipped.
    if (!FDSStore->close())
        return;
    const int mode = topicMode();
    if (mode == 1)
        FillSubTree(*DMMain->QUpdate, ui->TVTopic->currentItem());
    // Every link shows whatever topic is current: a move in the tree (a drop goes to its topic) reads
    // nothing again.
    FDSStore->setMaster(mode == 2 ? nullptr : FDSTopic);
    FDSStore->setSelectSql(StoreSelectSql(mode, FilterText));
    // The one-row read carries the same filter, so a row that no longer fits it is not found when
    // refreshed.
    FDSStore->setRefreshSql(StoreRefreshSql(FilterText));
    FDSStore->open();
    updateStoreActions();
}

// Moving needs two rows and a single topic, as the order belongs to one topic. With two rows in
// mode 1, delete and save are on and both moves are off; with one row only delete is on.
void TFControlStore::updateStoreActions()
{
    const int rows = FDSStore->isActive() ? FDSStore->recordCount() : 0;
    ui->AStoreDel->setEnabled(rows > 0);
    ui->AStoreUp->setEnabled(rows >= 2 && topicMode() == 0);
    ui->AStoreDown->setEnabled(rows >= 2 && topicMode() == 0);
    ui->AStoreSavePos->setEnabled(rows > 1);
}

void TFControlStore::reloadStore()
{
    m_placement->reload();
    updateStoreActions();
}

void TFControlStore::DBStoreKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Delete works with or without modifiers, the arrows only with Ctrl. A handled key becomes 0
    // and so skips the selection keys below.
    if (key == Qt::Key_Delete) {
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

// Replaces the local links of the current topic's subtree with the server's. Nothing is dropped
// before the user has agreed and a transfer has begun.
void TFControlStore::AStoreRefreshExecute()
{
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    if (!node || !FServerGo)
        return;
    AStoreAskPosExecute();
    // The count of unsent links, the drop and the list of topics sent below all read the SUB_TREE
    // filled here.
    if (!FillSubTree(*DMMain->QUpdate, node))
        return;
    // A failed count is -1 and asks as well. Only the answer No stops the fetch.
    if (UnsentCount(true) != 0 &&
        LangMessage(LangMessages, QStringLiteral("UpdateLose"), {}, windowTitle(), ModalLayer::MbDestructiveWarning,
                    this) == ModalLayer::IdNo)
        return;
    if (!FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_control_store.php"));
    // The subtree's links and the goods only they kept leave the copy.
    runLocal("CONTROL_FETCH_DROP",
             {QStringLiteral("DELETE FROM CONTROL_TOPIC_STORE TS WHERE EXISTS (SELECT T.ID FROM SUB_TREE T WHERE "
                             "TS.TOPIC_ID = T.ID)"),
              QStringLiteral("DELETE FROM CONTROL_STORE S WHERE NOT EXISTS (SELECT TS.ID FROM CONTROL_TOPIC_STORE TS "
                             "WHERE TS.STORE_ID = S.ID)")});
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoPrepareData"));
    // Parameters left from an earlier command must go, or they would travel among the topic ids.
    FServerGo->ClearParams();
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT ID FROM SUB_TREE"));
    if (q->exec()) {
        // Each topic travels as a field named by its id.
        for (; !q->eof(); q->next())
            FServerGo->AddParam(q->value(0).toString(), QString());
        q->close();
    }
    bool fetched = FServerGo->RunCommand(QStringLiteral("PREPARE_CONTROL_STORE"), TFServerGo::RepeatOnNoAnswer);
    // The tables are fetched only after the server has prepared them for the topics sent.
    if (fetched)
        fetched = FServerGo->GetTables(this, QStringLiteral("GET_CONTROL_STORE"), QString(), 0);
    FServerGo->EndTransfer(this);
    if (fetched)
        MergeFetched();
    // The list is read again after a failed fetch too, since the drop above has already changed
    // the copy.
    reloadStore();
}

// Takes the fetched PART_ tables into the working copy. A held link with BASE_ID 7 keeps its local
// changes and the fetched 7 is skipped. Goods go the other way: the held row is deleted and the
// fetched one inserted, in that order so no item is doubled. The last insert copies by column
// position, so both goods tables need the same columns in the same order.
bool TFControlStore::MergeFetched()
{
    // A fetched link already held locally (moved out of the subtree and not sent yet) is not taken twice.
    return runLocal(
        "CONTROL_FETCH_MERGE",
        {QStringLiteral("INSERT INTO CONTROL_TOPIC_STORE (BASE_ID, WAS_UPDATE, WILL_DELETE, TOPIC_ID, STORE_ID, POS) "
                        "SELECT P.ID, 0, 0, P.TOPIC_ID, P.STORE_ID, P.POS FROM PART_CONTROL_TOPIC_STORE P "
                        "WHERE NOT EXISTS (SELECT 1 FROM CONTROL_TOPIC_STORE C WHERE C.BASE_ID = P.ID)"),
         QStringLiteral("DELETE FROM CONTROL_STORE WHERE EXISTS (SELECT ID FROM PART_CONTROL_STORE WHERE "
                        "PART_CONTROL_STORE.ID = CONTROL_STORE.ID)"),
         QStringLiteral("INSERT INTO CONTROL_STORE SELECT * FROM PART_CONTROL_STORE")});
}

void TFControlStore::BSaveClick()
{
    AStoreAskPosExecute();
    // A new or deleted link needs no update mark as well, so WAS_UPDATE is cleared on it. A link
    // that is both new and marked for deletion was unknown to the server and simply goes locally.
    if (!runLocal("CONTROL_SAVE_PREPARE",
                  {QStringLiteral("UPDATE CONTROL_TOPIC_STORE SET WAS_UPDATE = 0 WHERE BASE_ID IS NULL OR WILL_DELETE = 1"),
                   QStringLiteral("DELETE FROM CONTROL_TOPIC_STORE WHERE WILL_DELETE > 0 AND BASE_ID IS NULL")})) {
        reloadStore();
        return;
    }
    // Counted after the preparation, so a link that was added and deleted again does not count as
    // something to send.
    if (UnsentCount(false) == 0) {
        reloadStore();
        LangMessage(LangMessages, QStringLiteral("EmptyUpdate"), {}, windowTitle(), ModalLayer::MbIconInformation, this);
        return;
    }
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    TFServerGo *go = FServerGo;
    const QString table = QStringLiteral("topic_store");
    // If the inserts are refused, neither updates nor deletes are sent and the marks stay.
    if (go->PutInsertedRows(kOperation, QStringLiteral("V_TOPIC_STORE_INSERT"), table, 0) &&
        go->PutUpdatedRows(kOperation, QStringLiteral("V_TOPIC_STORE_UPDATE"), table, 0)) {
        // The update marks are cleared only after both calls succeed, and before the deletes are
        // tried, so a refused delete does not cause the updates to be sent again.
        runLocal("CONTROL_SAVE_SENT", {QStringLiteral("UPDATE CONTROL_TOPIC_STORE SET WAS_UPDATE = 0 WHERE WAS_UPDATE > 0")});
        // A refused delete keeps the marked links for the next save.
        if (go->PutDeletedRows(kOperation, QStringLiteral("V_TOPIC_STORE_DELETE"), table, 0))
            runLocal("CONTROL_SAVE_DELETED", {QStringLiteral("DELETE FROM CONTROL_TOPIC_STORE WHERE WILL_DELETE > 0")});
    }
    go->EndTransfer(this);
    reloadStore();
}

void TFControlStore::BCloseClick()
{
    close();
}

// False keeps the window open. Positions are asked about before the count, because saving them may
// change links and so belongs in the unsent ones.
bool TFControlStore::FormCloseQuery()
{
    // A row loop is running.
    if (ui->PProgress->isVisible())
        return false;
    AStoreAskPosExecute();
    if (UnsentCount(false) != 0 &&
        LangMessage(LangMessages, QStringLiteral("UpdateLose"), {}, windowTitle(), ModalLayer::MbDestructiveWarning,
                    this) == ModalLayer::IdNo)
        return false;
    // The working copy lasts only as long as the window, so both tables are emptied; if that fails
    // the window stays.
    return runLocal("CONTROL_WIPE",
                    {QStringLiteral("DELETE FROM CONTROL_TOPIC_STORE"), QStringLiteral("DELETE FROM CONTROL_STORE")});
}

void TFControlStore::FormClose()
{
    if (ui->ALocalFilter->isChecked()) {
        // setChecked does not emit triggered, so ALocalFilterExecute does not run and the panel
        // and filter text are reset by hand.
        ui->ALocalFilter->setChecked(false);
        ui->GBFilter->hide();
        FilterText.clear();
    }
    m_service->timer()->stop();
    // These are the values TGetDataTimer reads when the window is next loaded.
    MainServices::writeShopSetting(kSection, QStringLiteral("ServiceGoods"), QString::number(m_service->pageId()));
    MainServices::writeShopSetting(kSection, QStringLiteral("TopicType"), QString::number(topicMode()));
}

void TFControlStore::AStoreAskPosExecute()
{
    // The question is handed over as a function, so the placement helper decides whether it is put
    // at all; anything but Yes counts as no.
    m_placement->askSavePositions([this] {
        return LangMessage(LangMessages, QStringLiteral("SaveStorePos"), {}, windowTitle(),
                           ModalLayer::MbYesNo | ModalLayer::MbIconQuestion, this) == ModalLayer::IdYes;
    });
}

void TFControlStore::AStoreSavePosExecute()
{
    m_placement->savePositions();
}

void TFControlStore::AStoreUpExecute()
{
    // Ctrl+Up calls this without going through the action, so its enabled state is checked here;
    // the same holds for Ctrl+Down.
    if (ui->AStoreUp->isEnabled())
        m_placement->moveUp();
}

void TFControlStore::AStoreDownExecute()
{
    if (ui->AStoreDown->isEnabled())
        m_placement->moveDown();
}

void TFControlStore::TVTopicDragDrop(qint64 topicId, bool copy)
{
    // The call comes from a timer after the drag, so the list is checked at this point and not at
    // the drop.
    if (!FDSStore->isActive() || FDSStore->isEmpty() || topicId <= 0)
        return;
    if (ui->DBStore->selectedCount() > 0)
        AStoreAskPosExecute();
    m_placement->drop(topicId, copy, ui->QPBProgress, MainServices::instance());
    // The node is looked up by id only now. Making it current runs TVTopicChange, so in modes 0
    // and 1 the list follows to the topic that took the goods.
    if (QTreeWidgetItem *node = topicNode(topicId))
        ui->TVTopic->setCurrentItem(node);
    updateStoreActions();
}

void TFControlStore::AStoreDelExecute()
{
    AStoreAskPosExecute();
    if (!ui->AStoreDel->isEnabled())
        return;
    // Closing the box without an answer is not Yes, so nothing is removed.
    if (LangMessage(LangMessages, QStringLiteral("SureDelStore"), {}, windowTitle(),
                    ModalLayer::MbYesNo | ModalLayer::MbIconQuestion, this) != ModalLayer::IdYes)
        return;
    m_placement->remove(ui->QPBProgress, MainServices::instance());
    updateStoreActions();
}

void TFControlStore::ALocalFilterExecute()
{
    const bool on = ui->ALocalFilter->isChecked();
    ui->GBFilter->setVisible(on);
    if (on) {
        // Accepting in the frame brings its text back through AfterAccept, so the list is not
        // rebuilt here; switching off clears the text and rebuilds it directly.
        ui->FrameLocalFilter->AAcceptFilterExecute();
        return;
    }
    FilterText.clear();
    DBCBTopicTypeChange();
}

void TFControlStore::AApplyFilterExecute()
{
    // The text is copied, so what is later typed in the frame does not touch the list before it is
    // accepted.
    FilterText = ui->FrameLocalFilter->FilterText;
    DBCBTopicTypeChange();
}

void TFControlStore::AServiceGoodsExecute()
{
    m_service->setPanelShown(ui->AServiceGoods->isChecked());
}

// The call below needs its leading colons: without them the name would find this member, which
// takes no arguments, instead of the free function.
void TFControlStore::AFormDesignExecute()
{
    ::AFormDesignExecute(ui->DBStore, MainServices::language());
}
