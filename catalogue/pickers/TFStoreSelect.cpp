/*
 * Runs a modal dialog that picks goods from a local cache. Showing it starts a short timer, whose
 * handler does the first load, restores the saved filters and opens the grid. The tree's current
 * node decides what the grid reads: with a node it is that topic's placements, without one the
 * last search result. Fetching a subtree and searching both go through the server connection
 * between BeginTransfer and EndTransfer, and then reopen the grid through TVTopicChange. OK copies
 * the picked rows into the public result fields, and closing by any button passes through done(),
 * which saves the state and closes the datasets.
 */
#include "catalogue/pickers/TFStoreSelect.h"

#include "catalogue/pickers/GoodsCache.h"
#include "shell/LayoutBounds.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFStoreSelect.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidgetItemIterator>

// Set by instance() and cleared by the destructor, so if the parent window deletes the dialog, the
// next instance() call builds a new one.
TFStoreSelect *FStoreSelect = nullptr;

namespace {

const QString kSection = QStringLiteral("StoreSelect");

// Without the main services the fallback is returned, so callers need no check of their own.
QString readIni(const QString &key, const QString &fallback)
{
    MainServices *main = MainServices::instance();
    return main ? main->settings().ReadShopIni(kSection, key, fallback) : fallback;
}

void writeIni(const QString &key, const QString &value)
{
    if (MainServices *main = MainServices::instance())
        main->settings().WriteShopIni(kSection, key, value);
}

} // namespace

TFStoreSelect *TFStoreSelect::instance()
{
    if (!FStoreSelect) {
        MainServices *main = MainServices::instance();
        FStoreSelect = new TFStoreSelect(main ? main->mainWidget() : nullptr);
    }
    return FStoreSelect;
}

TFStoreSelect::TFStoreSelect(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFStoreSelect>())
{
    ui->setupUi(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("TBStore"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QList<QPair<QAction *, QStyle::StandardPixmap>> actions = {
        {ui->ARelativeRefresh, QStyle::SP_BrowserReload},
        {ui->ATopicRefresh, QStyle::SP_DirIcon},
        {ui->AStoreRefresh, QStyle::SP_ArrowDown},
        {ui->AFormDesign, QStyle::SP_FileDialogDetailedView},
        {ui->AServiceGoods, QStyle::SP_FileDialogInfoView},
    };
    for (const auto &[action, icon] : actions) {
        action->setIcon(style()->standardIcon(icon));
        bar->addAction(action);
    }
    // Checkable, because AServiceGoodsExecute reads the checked state to show or hide the service
    // panel.
    ui->AServiceGoods->setCheckable(true);
    ui->LayoutMain->insertWidget(0, bar);
    SetTreeImages(ui->TVTopic, TopicImages());
    ui->SPMain->setStretchFactor(1, 3);
    ui->SPMain->setSizes({240, 720});
    // The order matters: the item's index goes straight into Filter::visible, where 0 is all, 1
    // visible and 2 hidden.
    ui->DBCBFilterVisible->addItems({QStringLiteral("All"), QStringLiteral("Visible"), QStringLiteral("Hidden")});
    ui->DBESearch->clear();
    // The filter catches Enter in the search edit before the dialog's own key handler can take it
    // for OK.
    ui->DBESearch->installEventFilter(this);

    // The lookup datasets are created before FDSStore, because its lookup fields are given
    // pointers to them.
    FDSTopic = NewDataSet(this, "FDSTopic",
                          {.select = "SELECT ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY FROM CUT_TOPIC "
                                     "ORDER BY ABSINDEX"});
    FDSStatus = NewKeySetDataSet(this, "FDSStatus", QStringLiteral("STORE_STATUS_KEY"));
    FDSState = NewKeySetDataSet(this, "FDSState", QStringLiteral("STORE_STATE_KEY"));
    FDSKind = NewKeySetDataSet(this, "FDSKind", QStringLiteral("STORE_KIND_KEY"));
    FDSCurrency = NewDataSet(this, "FDSCurrency",
                             {.select = "SELECT ID, NAME, MULTIPLEX, DIVISION, POS FROM CUT_CURRENCY ORDER BY POS"});
    FDSBrand = NewDataSet(this, "FDSBrand", {.select = "SELECT ID, NAME, POS FROM CUT_BRAND ORDER BY POS"});
    FDSProvider = NewDataSet(this, "FDSProvider", {.select = "SELECT ID, NAME, POS FROM CUT_PROVIDER ORDER BY POS"});
    // A starting statement with no filter. TVTopicChange replaces it before each opening of the
    // grid.
    FDSStore = NewDataSet(this, "FDSStore", {.select = GoodsCache::gridSql(true, {})});
    // A lookup field shows a readable text for a stored key: the row's STATUS_KEY is looked for in
    // KEY_NAME of FDSStatus and that row's VALUE_TXT is shown. The fields below work the same way,
    // by ID and NAME for currency, brand and provider.
    FDSStore->addLookupField(QStringLiteral("STATUS_NAME"), QStringLiteral("STATUS_KEY"), FDSStatus,
                             QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    FDSStore->addLookupField(QStringLiteral("STATE_NAME"), QStringLiteral("STATE_KEY"), FDSState,
                             QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    FDSStore->addLookupField(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_KEY"), FDSKind, QStringLiteral("KEY_NAME"),
                             QStringLiteral("VALUE_TXT"));
    FDSStore->addLookupField(QStringLiteral("PRICE_CURR_NAME"), QStringLiteral("PRICE_CURR_ID"), FDSCurrency,
                             QStringLiteral("ID"), QStringLiteral("NAME"));
    FDSStore->addLookupField(QStringLiteral("BRAND_NAME"), QStringLiteral("BRAND_ID"), FDSBrand, QStringLiteral("ID"),
                             QStringLiteral("NAME"));
    FDSStore->addLookupField(QStringLiteral("PROVIDER_NAME"), QStringLiteral("PROVIDER_ID"), FDSProvider,
                             QStringLiteral("ID"), QStringLiteral("NAME"));
    DSStore = NewDataSource(this, "DSStore", FDSStore);
    setUpGrid();

    ServicePanel::Widgets service{ui->GBServiceGoods, ui->DBLBServiceGoods, ui->SBRotate, ui->SBRefresh, ui->SPGoods};
    m_service = new ServicePanel(this, 0, "FDSServiceGoods", QStringLiteral("EWBGoods"), service, &LangMessages);
    FDSServiceGoods = m_service->pagesDataSet();
    m_service->body = [this] { return serviceBody(); };
    // After a search no topic is chosen: the mark follows the goods row the user is on.
    m_service->beforePost = [this] {
        if (!ui->TVTopic->currentItem() && ui->DBStore->view()->hasFocus())
            markCurrentTopic();
    };
    // Opening the grid, posting a row and moving to another one each restart the service panel, so
    // that its page follows the current goods.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::afterPost, &FbDataSet::afterScroll})
        connect(FDSStore, signal, m_service, &ServicePanel::restart);
    ui->SPGoods->setSizes({400, 200});

    TGetData.setSingleShot(true);
    TGetData.setInterval(100);
    connect(&TGetData, &QTimer::timeout, this, &TFStoreSelect::TGetDataTimer);
    connect(ui->ARelativeRefresh, &QAction::triggered, this, &TFStoreSelect::ARelativeRefreshExecute);
    connect(ui->ATopicRefresh, &QAction::triggered, this, &TFStoreSelect::ATopicRefreshExecute);
    connect(ui->AStoreRefresh, &QAction::triggered, this, &TFStoreSelect::AStoreRefreshExecute);
    connect(ui->AFormDesign, &QAction::triggered, this, &TFStoreSelect::AFormDesignExecute);
    connect(ui->AServiceGoods, &QAction::triggered, this, &TFStoreSelect::AServiceGoodsExecute);
    connect(ui->TVTopic, &QTreeWidget::currentItemChanged, this, [this] { TVTopicChange(); });
    connect(ui->TVTopic, &QTreeWidget::itemClicked, this, [this] { UnmarkTopicNodes(ui->TVTopic); });
    // The activated signal comes only from a choice by the user. Values set in code while the
    // filters are restored therefore don't reopen the grid once per combo; TGetDataTimer does it
    // once at the end.
    for (QComboBox *combo : {static_cast<QComboBox *>(ui->DBCBFilterStatus), static_cast<QComboBox *>(ui->DBCBFilterKind),
                             static_cast<QComboBox *>(ui->DBCBFilterState), ui->DBCBFilterVisible})
        connect(combo, &QComboBox::activated, this, [this] { TVTopicChange(); });
    connect(ui->BSave, &QPushButton::clicked, this, &TFStoreSelect::BSaveClick);
    connect(ui->BClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DBStore, &DBGrid::doubleClicked, this, [this] {
        if (FDSStore->isActive() && !FDSStore->isEmpty())
            BSaveClick();
        else
            AStoreRefreshExecute();
    });

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

// The global is cleared only when it points at this object, so destroying a separately created
// picker leaves the shared one registered.
TFStoreSelect::~TFStoreSelect()
{
    if (FStoreSelect == this)
        FStoreSelect = nullptr;
}

// Needs DSStore, so it runs after the data source is created. Columns are looked up by field name
// after they are added, which lets the list be reordered without touching the formats and widths
// below.
void TFStoreSelect::setUpGrid()
{
    DBGrid *grid = ui->DBStore;
    grid->setDataSource(DSStore);
    grid->setReadOnly(true);
    grid->setMultiSelect(true);
    grid->setSortLocal(true);
    grid->setFooterVisible(true);
    struct Column
    {
        const char *field;
        bool visible;
    };
    const QList<Column> columns = {
        {"ID", false},         {"CODE_SHOP", true},    {"CODE_PROV", true},       {"CODE_MADE", true},
        {"BRAND_NAME", true},  {"PROVIDER_NAME", true}, {"NAME", true},           {"PRICE", true},
        {"PRICE_CURR_NAME", true}, {"KIND_NAME", false}, {"STATUS_NAME", true},   {"STATE_NAME", false},
        {"CLANN", false},      {"RELATE_ID", false},   {"NO_VISIBLE", true},      {"IN_XML", false},
        {"CREATE_TIME", false}, {"UPDATE_TIME", true}, {"EXIST_TIME", false},     {"POS", false}};
    for (const Column &c : columns) {
        DBGridColumn *column = grid->addColumn(QLatin1String(c.field), QLatin1String(c.field));
        column->setVisible(c.visible);
    }
    grid->column(GridColumnIndex(grid, QStringLiteral("NAME")))->setFooter(DBGridColumn::FooterCount, QStringLiteral(",0"));
    DBGridColumn *price = grid->column(GridColumnIndex(grid, QStringLiteral("PRICE")));
    price->setDisplayFormat(QStringLiteral(",0.00"));
    price->setFooter(DBGridColumn::FooterSum, QStringLiteral(",0.00"));
    grid->column(GridColumnIndex(grid, QStringLiteral("PROVIDER_NAME")))->setWidth(160);
    for (const char *code : {"CODE_SHOP", "CODE_PROV", "CODE_MADE"})
        grid->column(GridColumnIndex(grid, QLatin1String(code)))->setWidth(130);
    grid->column(GridColumnIndex(grid, QStringLiteral("NAME")))->setWidth(260);
    for (const char *box : {"NO_VISIBLE", "IN_XML"})
        grid->column(GridColumnIndex(grid, QLatin1String(box)))->setCheckBox(true);
    // Styles are applied from the general to the particular: status first, then hidden, CLANN and
    // RELATE_ID, all on the same font and colours. The style's name is made from the key, so a
    // STATUS_KEY of "X" asks for "GoodsStatusX". A null flag reads as 0 and adds no style.
    grid->onGetCellParams = [](DBGridCellParams &p) {
        MainServices *main = MainServices::instance();
        if (!main)
            return;
        const TDBGridSetupOptions &options = main->gridOptions();
        ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("GoodsStatus") + p.value(QStringLiteral("STATUS_KEY")).toString(),
                        options);
        if (p.value(QStringLiteral("NO_VISIBLE")).toInt() > 0)
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("NoVisible"), options);
        if (p.value(QStringLiteral("CLANN")).toInt() > 0)
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("ItsClann"), options);
        if (p.value(QStringLiteral("RELATE_ID")).toInt() > 0)
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("ItsRelate"), options);
    };
    grid->onKeyDown = [this, grid](int &key, Qt::KeyboardModifiers modifiers) {
        GridSelectKeys(grid, FDSStore, key, modifiers);
    };
}

void TFStoreSelect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. The dialog was not opened anew then, so the picked list must stay and the load
    // must not start again.
    if (event->spontaneous())
        return;
    // The flag is lowered by the timer's handler and not here. If the dialog is closed before the
    // timer fires, the next show still counts as the first.
    if (m_firstShow)
        LayoutBounds::restore(this);
    // The goods side gets the rest of the width but at least 200: a stored 240 in a splitter of
    // 960 gives 240 and 720. Zero or less keeps the present split.
    const int tree = LayoutBounds::readNumber(this, QStringLiteral("TreeWidth"));
    if (tree > 0)
        ui->SPMain->setSizes({tree, qMax(200, ui->SPMain->width() - tree)});
    const int service = LayoutBounds::readNumber(this, QStringLiteral("ServiceHeight"));
    if (service > 0)
        ui->SPGoods->setSizes({qMax(100, ui->SPGoods->height() - service), service});
    // The dialog is reused, so the last show's picks must go: a caller finds an empty list after a
    // cancel. SelectedId and SelectedName are written only at OK and are not reset here.
    SelectedList.clear();
    // Lets done() do its closing work again for this show.
    m_closing = false;
    // Opens whatever is closed, which after an earlier show may be the lists that done() closed.
    // FDSStore is left out because TVTopicChange opens it once its statement and parameters are
    // set.
    for (FbDataSet *d : {FDSTopic, FDSStatus, FDSState, FDSKind, FDSCurrency, FDSBrand, FDSProvider})
        if (!d->isActive())
            d->open();
    m_treeBusy = false;
    TGetData.start();
}

// Runs from the event loop after the show, so the server calls don't hold up showEvent. The order
// counts: lists and tree are loaded first, then the filter combos are filled, then their saved
// values are set, and the grid is opened last.
void TFStoreSelect::TGetDataTimer()
{
    if (m_firstShow) {
        // Lowered before the fetches, so the first load is not repeated in this run even when the
        // server can't be reached.
        m_firstShow = false;
        if (DMMain)
            GoodsCache::clear(*DMMain->QUpdate);
        ARelativeRefreshExecute();
        ATopicRefreshExecute();
        // Making the first topic current also reaches TVTopicChange through the tree's signal. The
        // call at the end of this method opens the grid again with the restored filters.
        if (QTreeWidgetItem *first = ui->TVTopic->topLevelItem(0))
            ui->TVTopic->setCurrentItem(first);
    }
    if (!FDSServiceGoods->isActive())
        m_service->reopenPages(FServerGo ? FServerGo->ServerUserId : 0);
    // The page chosen last time; without one the first, and a value that is no number counts as page 1.
    const QString stored = readIni(QStringLiteral("ServiceGoods"), QString());
    bool ok = false;
    const qint64 page = stored.toLongLong(&ok);
    m_service->choosePage(stored.isEmpty() ? 0 : (ok ? page : 1));
    fillFilterCombos();
    ui->DBCBFilterStatus->setValue(readIni(QStringLiteral("FilterStatus"), QString()));
    ui->DBCBFilterKind->setValue(readIni(QStringLiteral("FilterKind"), QString()));
    ui->DBCBFilterState->setValue(readIni(QStringLiteral("FilterState"), QString()));
    // A saved key that is no longer in its key set selects nothing. The first item, which means
    // any, is taken then, so the combo never filters by a key the user can't see.
    for (DBComboBox *combo : {ui->DBCBFilterStatus, ui->DBCBFilterKind, ui->DBCBFilterState})
        if (combo->currentIndex() < 0)
            combo->setCurrentIndex(0);
    // Text that is no number reads as 0, and an index outside the combo's items falls back to 0 as
    // well, so a damaged setting shows all goods.
    const int visible = readIni(QStringLiteral("FilterVisible"), QStringLiteral("0")).toInt();
    ui->DBCBFilterVisible->setCurrentIndex(visible >= 0 && visible < ui->DBCBFilterVisible->count() ? visible : 0);
    // The grid shows what the combos now say.
    TVTopicChange();
}

// Refills the three key combos and keeps the value each had. A neutral item with an empty key is
// put in front, and gridSql leaves out the condition for an empty key.
void TFStoreSelect::fillFilterCombos()
{
    const QString none = LangText(LangMessages, QStringLiteral("ItemNull"));
    const QList<QPair<DBComboBox *, const char *>> combos = {{ui->DBCBFilterStatus, "STORE_STATUS_KEY"},
                                                            {ui->DBCBFilterKind, "STORE_KIND_KEY"},
                                                            {ui->DBCBFilterState, "STORE_STATE_KEY"}};
    for (const auto &[combo, code] : combos) {
        const QVariant keep = combo->value();
        FillKeyValueCombo(0, combo, QLatin1String(code));
        // Captions and keys are matched by position, so both lists must get their extra entry at
        // the same place. Adding it to one alone would shift each caption to its neighbour's key.
        combo->setItems(QStringList{none} + combo->items());
        combo->setKeyItems(QStringList{QString()} + combo->keyItems());
        // A combo without a value gets the empty key, which is the neutral item. A kept key that
        // has gone from the refilled list ends there too, by way of the index check below.
        combo->setValue(keep.isNull() ? QVariant(QString()) : keep);
        if (combo->currentIndex() < 0)
            combo->setCurrentIndex(0);
    }
}

void TFStoreSelect::ARelativeRefreshExecute()
{
    // When the transfer can't begin there is nothing to end, so this return needs no EndTransfer.
    // After a successful begin, EndTransfer must be reached before the method is left.
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->GetTables(this, QStringLiteral("GET_SELECT_STORE_RELATIVE"), QString(), 0);
    FServerGo->EndTransfer(this);
    // Lookup sets that are already open would go on showing the rows read before the fetch, so
    // they are closed and opened again.
    CloseLookupSets(FDSStore);
    OpenLookupSets(FDSStore);
    m_service->reopenPages(FServerGo->ServerUserId);
}

void TFStoreSelect::ATopicRefreshExecute()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->GetTables(this, QStringLiteral("GET_SELECT_TOPIC"), QString(), 0);
    FServerGo->EndTransfer(this);
    // TVTopicChange looks the chosen node up in FDSTopic, so the dataset has to be read anew along
    // with the tree.
    FDSTopic->close();
    FDSTopic->open();
    // The fill is given m_treeBusy, and TVTopicChange returns at once while that flag is set.
    // Without it, changes of the current node during the fill would reopen the grid for a
    // half-built tree.
    if (DMMain)
        FillTreeFromTable(*DMMain->QSelect, QStringLiteral("CUT_TOPIC"), ui->TVTopic, TopicTree, m_treeBusy);
    if (QTreeWidgetItem *first = ui->TVTopic->topLevelItem(0))
        first->setExpanded(true);
}

void TFStoreSelect::TVTopicChange()
{
    if (m_treeBusy)
        return;
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    if (node)
        LocateTreeNode(*FDSTopic, node);
    // The old rows are closed before the statement changes, and an edit not yet posted is dropped
    // and not saved.
    FDSStore->close(FbDataSet::DiscardPending);
    GoodsCache::Filter filter;
    filter.status = ui->DBCBFilterStatus->value().toString();
    filter.kind = ui->DBCBFilterKind->value().toString();
    filter.state = ui->DBCBFilterState->value().toString();
    // A combo without a current item has index -1, which becomes 0 and shows all goods.
    filter.visible = qMax(0, ui->DBCBFilterVisible->currentIndex());
    FDSStore->setSelectSql(GoodsCache::gridSql(node != nullptr, filter));
    // The parameters follow the statement they belong to. The search statement has no :ID, so the
    // 0 given without a node selects nothing by itself.
    FDSStore->setParam(QStringLiteral("ID"), node ? TreeNodeId(node) : 0);
    GoodsCache::bindFilter(FDSStore, filter);
    FDSStore->open();
}

void TFStoreSelect::reopenGrid()
{
    TVTopicChange();
}

void TFStoreSelect::AStoreRefreshExecute()
{
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    // After a search no node is current, so there is no subtree to fetch.
    if (!node || !DMMain || !FServerGo)
        return;
    // FillSubTree comes first because both dropSubtree and the id query below read SUB_TREE. If it
    // fails, the transfer is not begun and so needs no end.
    if (!FillSubTree(*DMMain->QUpdate, node) || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_universal.php"));
    // The subtree's goods come anew: a failed fetch leaves them out until the next one.
    GoodsCache::dropSubtree(*DMMain->QUpdate);
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoPrepareData"));
    // Parameters left from an earlier command must go before the topic ids are added, or they
    // would be sent as well.
    FServerGo->ClearParams();
    FbQuery ids(DMMain->FIBDatabase);
    ids.setTransaction(DMMain->FIBTransaction);
    ids.setSql(QStringLiteral("SELECT ID FROM SUB_TREE"));
    // Each topic id travels as a parameter's name with an empty value: a subtree of topics 3 and 9
    // sends the parameters "3" and "9".
    if (ids.exec())
        for (; !ids.eof(); ids.next())
            FServerGo->AddParam(QString::number(ids.asInt64(QStringLiteral("ID"))), QString());
    ids.close();
    // Becomes true only when the server has prepared the goods and the tables have arrived. The
    // merge waits for that, so landing tables from a failed fetch are not taken into the cache.
    bool fetched = false;
    if (FServerGo->RunCommand(QStringLiteral("PREPARE_PART_SELECT_STORE"), TFServerGo::RepeatOnNoAnswer))
        fetched = FServerGo->GetTables(this, QStringLiteral("GET_PART_SELECT_STORE"), QString(), 0);
    FServerGo->EndTransfer(this);
    if (fetched)
        GoodsCache::merge(*DMMain->QUpdate);
    // The grid is reopened after a failed fetch too, because the subtree's rows were dropped from
    // the cache before the fetch and the old rows must not stay on view.
    reopenGrid();
    if (fetched)
        m_service->reopenPages(FServerGo->ServerUserId);
}

void TFStoreSelect::search()
{
    const QString text = ui->DBESearch->text();
    const bool ids = ui->DBCBStoreIds->isChecked();
    // Fewer than two characters are refused for a text search, not counting spaces at the ends,
    // but allowed for ids: "7" is a complete id, while "a " would match too much.
    if (text.trimmed().size() < 2 && !ids) {
        LangMessage(LangMessages, QStringLiteral("TooSmall"), {}, windowTitle(), 48, this);
        return;
    }
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_universal.php"));
    FServerGo->ClearParams();
    FServerGo->AddParam(QStringLiteral("search"), text);
    FServerGo->AddParam(QStringLiteral("store_ids"), ids ? QStringLiteral("True") : QStringLiteral("False"));
    FServerGo->AddParam(QStringLiteral("limit"), QStringLiteral("10000"));
    const bool ok = FServerGo->LoadServerTable(QStringLiteral("PREPARE_SEARCH_SELECT_STORE"), TFServerGo::RepeatOnNoAnswer);
    FServerGo->EndTransfer(this);
    // A failed search leaves the chosen topic and the grid as they were.
    if (!ok)
        return;
    // No topic chosen: the grid shows the search's result.
    {
        // Clearing the current node would call TVTopicChange through the tree's signal. The
        // blocker holds that back, and its scope ends before reopenGrid, so the grid is opened
        // once.
        const QSignalBlocker block(ui->TVTopic);
        ui->TVTopic->setCurrentItem(nullptr);
        ui->TVTopic->clearSelection();
    }
    reopenGrid();
    m_service->reopenPages(FServerGo->ServerUserId);
    ui->TVTopic->collapseAll();
    // Must follow reopenGrid, because the topic to mark is read from the grid's current row.
    markCurrentTopic();
    // The panel's beforePost hook marks a topic only while the grid has the focus, so giving it
    // the focus here lets the mark follow the user through the results.
    ui->DBStore->view()->setFocus();
}

// Passes topic 0 when the grid has no row to take a TOPIC_ID from.
void TFStoreSelect::markCurrentTopic()
{
    MarkTopicOf(ui->TVTopic, FDSStore->isActive() && !FDSStore->isEmpty()
                                 ? FDSStore->value(QStringLiteral("TOPIC_ID")).toLongLong()
                                 : 0);
}

QByteArray TFStoreSelect::serviceBody()
{
    return ServicePanel::goodsFields(TreeNodeId(ui->TVTopic->currentItem()), FDSStore, ui->DBStore);
}

// With no open or no filled grid it returns without accepting, and the dialog stays open.
// Otherwise the result fields are filled before accept(), so they are ready when the caller's
// modal call returns.
void TFStoreSelect::BSaveClick()
{
    SelectedList.clear();
    if (!FDSStore->isActive() || FDSStore->isEmpty())
        return;
    QList<FbDataSet::Bookmark> selected = ui->DBStore->selectedRows();
    // Without marked rows the current one counts as picked, so a plain double click or Enter gives
    // a list of one.
    if (selected.isEmpty())
        selected << FDSStore->bookmark();
    // These two describe the current row even when other rows are marked, so they need not match
    // the list's first entry.
    SelectedId = FDSStore->value(QStringLiteral("ID")).toLongLong();
    SelectedName = FDSStore->asString(QStringLiteral("NAME"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int id = FDSStore->fieldIndex(QStringLiteral("ID"));
    const int name = FDSStore->fieldIndex(QStringLiteral("NAME"));
    // Values are read by row number, which leaves the dataset's current row where it is.
    for (FbDataSet::Bookmark b : std::as_const(selected)) {
        const int row = FDSStore->rowOfBookmark(b);
        // Goods 12 named Cup gives "12=Cup". The id holds no equals sign, so the first one in the
        // entry ends it, even when the name contains another.
        SelectedList << FDSStore->valueAt(row, id).toString() + QLatin1Char('=') + FDSStore->valueAt(row, name).toString();
    }
    // The dialog object lives on after closing, so the marks are removed here or they would still
    // be there at the next show.
    ui->DBStore->clearSelectedRows();
    QApplication::restoreOverrideCursor();
    accept();
}

// The leading colons call the free function of the same name. Without them the name would mean
// this method, which takes no arguments.
void TFStoreSelect::AFormDesignExecute()
{
    ::AFormDesignExecute(ui->DBStore, MainServices::language());
}

void TFStoreSelect::AServiceGoodsExecute()
{
    m_service->setPanelShown(ui->AServiceGoods->isChecked());
}

// The setting names must stay the same as those read in TGetDataTimer and showEvent, or a choice
// would be saved but not restored.
void TFStoreSelect::saveState()
{
    writeIni(QStringLiteral("ServiceGoods"), QString::number(m_service->pageId()));
    writeIni(QStringLiteral("FilterStatus"), ui->DBCBFilterStatus->value().toString());
    writeIni(QStringLiteral("FilterState"), ui->DBCBFilterState->value().toString());
    writeIni(QStringLiteral("FilterKind"), ui->DBCBFilterKind->value().toString());
    writeIni(QStringLiteral("FilterVisible"), QString::number(qMax(0, ui->DBCBFilterVisible->currentIndex())));
    LayoutBounds::save(this);
    LayoutBounds::writeNumber(this, QStringLiteral("TreeWidth"), ui->SPMain->sizes().value(0));
    // A hidden part of a splitter reports size 0, so the height is stored only while the panel is
    // shown and the last useful one is kept.
    if (m_service->panelShown())
        LayoutBounds::writeNumber(this, QStringLiteral("ServiceHeight"), ui->SPGoods->sizes().value(1));
}

// Both accept() and reject() end here. The timers are stopped first, so that neither fires on
// closed datasets, and the state is saved before the datasets close. The flag keeps a second call
// during one show from repeating this; showEvent lowers it.
void TFStoreSelect::done(int result)
{
    if (!m_closing) {
        m_closing = true;
        TGetData.stop();
        m_service->timer()->stop();
        saveState();
        if (MainServices *main = MainServices::instance())
            main->CloseFormDataSets(this);
    }
    QDialog::done(result);
}

bool TFStoreSelect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBESearch && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            search();
            // Reporting the key as handled ends its journey. Passed on, Enter could reach
            // keyPressEvent, which would press the save button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Enter and Escape go through the buttons' click(), which does nothing on a disabled button, so
// the keys obey the same state as the mouse.
void TFStoreSelect::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ui->BSave->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        ui->BClose->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The placing waits for the event loop, so it happens after the current state change has been
// dealt with. Clearing the flag raises another state change, but without the maximised bit, so
// this doesn't repeat. With the dialog as the timer's context, the call is dropped if the dialog
// is destroyed first.
void TFStoreSelect::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        // Maximising means the work area under the strip.
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMaximized);
            if (MainServices *main = MainServices::instance())
                main->PlaceChildWindow(this);
        });
    }
}
