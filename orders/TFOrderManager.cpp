/*
 * Runs the order window: a list of the orders held in the local cache, with the versions of the
 * current order under it and the buyer's fields, goods and options of the current version under
 * those. Each list is a dataset whose master is the one above it, so moving in the order list is
 * what refreshes the rest. The pickers set query parameters or the query text and have the list
 * read again; the fetch methods bring orders from the server into the cache inside BeginTransfer
 * and EndTransfer, then reopen the list. Showing the window starts a short timer whose handler
 * loads reference data and saved choices while the order list is held shut, and closing writes
 * those choices back.
 */
#include "orders/TFOrderManager.h"

#include "exchange/TFServerGo.h"
#include "orders/OrderCache.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/ContextMenu.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/HtmlColor.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DataSource.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ReportRun.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/TextRoutines.h"
#include "shell/WindowLooks.h"
#include "shell/WindowRegistry.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFOrderManager.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QShowEvent>
#include <QTableView>

TFOrderManager *FOrderManager = nullptr;

namespace {

[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AOrderManager"), FOrderManager);

// The report designer takes the current order, version and buyer while the window shows.
[[maybe_unused]] const bool designSource = [] {
    // The lambda looks at FOrderManager each time it is asked, not when it is registered: at
    // registration the window does not exist yet, and after it is destroyed the pointer is null
    // again. A missing or hidden window gives an empty set of variables.
    ReportRun::addDesignSource(1, [] {
        return FOrderManager && FOrderManager->isVisible() ? FOrderManager->reportVariables() : ReportVariables();
    });
    return true;
}();

const QString kScript = QStringLiteral("sc_order_manager.php");
const QString kSection = QStringLiteral("OrderManager");
// How long the lists under a list wait for the user to stop moving in it before they follow.
constexpr int kScrollWaitMs = 100;

// The spelling matters: readSettings compares with exactly "True", so other text, such as "true"
// or "1", reads back as off.
QString trueFalse(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// The number a setting holds, or the fallback when it holds no number.
int numberOr(const QString &text, int fallback)
{
    // Blanks around the number are accepted: " 12 " gives 12, while an empty text or "1.5" gives
    // the fallback. fetchOrders also uses it on the server's answer, where text that is no number
    // counts as 0 orders.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

} // namespace

TFOrderManager::TFOrderManager(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFOrderManager>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AOrderManager"));

    // The order of these three calls is fixed: the grids bind to the data sources that
    // buildDataSets makes, and buildActions ends by reading FDSOrder and FDSVersion to set which
    // actions are enabled.
    buildDataSets();
    buildGrids();
    buildActions();
    m_reports = new ReportRun({this, ui->DBLBReport, ui->AReportStart, ui->PProgress, ui->QPBProgress});
    FDSReport = m_reports->FDSReport;
    ui->DBLBReport->setEnabled(true);
    connect(ui->AReportStart, &QAction::triggered, this, &TFOrderManager::AReportStartExecute);

    // Each picker lists its reference rows after a first entry that shows nothing.
    for (DBLookupComboBox *picker : {ui->DBLBClientFieldList, ui->DBLBClientFieldPlusList}) {
        picker->setKeyField(QStringLiteral("ID"));
        picker->setListField(QStringLiteral("TAB_NAME"));
        // Key 0 stands for no choice throughout: the order query's parameters start at 0, keyOf
        // gives 0 for a picker without a value, and the change slots show their columns just for
        // keys above 0.
        picker->setSpecialEntry(0, QString());
        picker->setListDataSet(FDSClientFieldList);
    }
    for (DBLookupComboBox *picker : {ui->DBLBOptionList, ui->DBLBOptionPlusList}) {
        picker->setKeyField(QStringLiteral("ID"));
        picker->setListField(QStringLiteral("NAME"));
        picker->setSpecialEntry(0, QString());
        picker->setListDataSet(FDSOptionList);
    }
    connect(ui->DBLBClientFieldList, &DBLookupComboBox::keyValueChanged, this,
            &TFOrderManager::DBLBClientFieldListChange);
    connect(ui->DBLBClientFieldPlusList, &DBLookupComboBox::keyValueChanged, this,
            &TFOrderManager::DBLBClientFieldPlusListChange);
    connect(ui->DBLBOptionList, &DBLookupComboBox::keyValueChanged, this, &TFOrderManager::DBLBOptionListChange);
    connect(ui->DBLBOptionPlusList, &DBLookupComboBox::keyValueChanged, this,
            &TFOrderManager::DBLBOptionPlusListChange);
    connect(ui->DBCBStoreName, &QCheckBox::toggled, this, &TFOrderManager::DBCBStoreNameClick);
    connect(ui->DBESearch, &QLineEdit::returnPressed, this, &TFOrderManager::DBESearchKeyPress);
    connect(ui->BClose, &QPushButton::clicked, this, &TFOrderManager::BCloseClick);

    // The load runs from the event loop after showEvent has returned, so the window can be painted
    // before a server transfer begins. Another show within the 100 ms restarts the wait and still
    // leads to one load.
    TGetData.setSingleShot(true);
    TGetData.setInterval(100);
    connect(&TGetData, &QTimer::timeout, this, &TFOrderManager::TGetDataTimer);
    buildFilters();

    ui->PProgress->hide();
    ui->GBFilter->hide();
    ui->QPBProgress->setTextVisible(false);
    ui->SOrder->setStretchFactor(0, 3);
    ui->SOrder->setStretchFactor(1, 2);
    ui->SOrder->setSizes({480, 240});
    ui->SDetail->setSizes({400, 360, 560});

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFOrderManager::~TFOrderManager()
{
    // The global is cleared just when it points at this window, so destroying another instance
    // leaves it alone. The report design source relies on the null to know that there is no window
    // to ask.
    if (FOrderManager == this)
        FOrderManager = nullptr;
}

void TFOrderManager::buildDataSets()
{
    // {FILTER} is a place in the query text, not a parameter, so it has to be replaced even when
    // there is no filter. AApplyFilterExecute later builds the text again in the same way. A post
    // to this dataset stores DATE_TIME alone; changes to other columns have to go another way.
    FDSOrder = NewDataSet(this, "FDSOrder",
                          {.select = ReplaceAll(OrderCache::orderListSql(false), QStringLiteral("{FILTER}"), QString()),
                           .update = "UPDATE ORDERS SET DATE_TIME = :DATE_TIME WHERE ID = :OLD_ID"});
    for (const char *param : {"FIELD_ID", "FIELD_PLUS_ID", "OPTION_ID", "OPTION_PLUS_ID"})
        FDSOrder->setParam(QLatin1String(param), 0);
    // The parameter :ID is filled from the master's ID field, here the order's and in the three
    // sets below the version's. Newest versions come first, but the current one need not be the
    // newest, so FDSVersionAfterOpen moves to it by id.
    FDSVersion = NewDataSet(this, "FDSVersion",
                            {.select = "SELECT O_V.ID, O_V.ORDER_ID, O_V.USER_ID, O_V.CLIENT_ID, O_V.DATE_TIME, "
                                       "O_V.TOTAL_SUM, U_S.NAME FROM ORDER_VERSION O_V "
                                       "LEFT JOIN CUT_USER_SHOP U_S ON U_S.ID = O_V.USER_ID "
                                       "WHERE O_V.ORDER_ID = :ID ORDER BY O_V.DATE_TIME DESC",
                             .master = FDSOrder});
    // TAB_NAME shows the profile tree as indented text, two blanks a level: a field at TLEVEL 2
    // gets four blanks before its name, and a null level counts as 0. ABSINDEX has to stay the
    // sort order, because the indent makes sense only when children follow their parent.
    FDSClient = NewDataSet(this, "FDSClient",
                           {.select = "SELECT C.ID, C.VERSION_ID, C.FIELD_ID, C.SKEY, C.NAME, C.TINDEX, C.TLEVEL, "
                                      "C.ABSINDEX, C.FOLDER, C.KIND_KEY, C.SPEC_KEY, C.CONTENT, "
                                      "LPAD('', 2 * COALESCE(C.TLEVEL, 0)) || C.NAME AS TAB_NAME "
                                      "FROM ORDER_CLIENT_FIELD C WHERE C.VERSION_ID = :ID ORDER BY C.ABSINDEX",
                            .master = FDSVersion});
    // The profit columns are worked out per line: OUT_PRICE 120, PPRICE 100 and HOW_COUNT 3 give
    // PROFIT 20, PROFIT_SUM 60 and OUT_SUM 360; a null price makes the results that use it null.
    // The key set test stands in the join condition, not in WHERE, so a line whose status has no
    // matching text still shows, with an empty STATUS_NAME.
    FDSStore = NewDataSet(
        this, "FDSStore",
        {.select = "SELECT S.ID, S.VERSION_ID, S.STORE_ID, S.RECALC, S.PROVIDER_ID, S.PPRICE, S.RPRICE, S.PRICE, "
                   "S.PRICE2, S.PRICE3, S.OUT_PRICE, S.HOW, S.HOW_COUNT, S.CODE_SHOP, S.CODE_PROV, S.CODE_MADE, "
                   "S.MEAS, S.NAME, S.KIND_KEY, S.STATUS_KEY, S.STATE_KEY, S.MIN_ORDER, S.STEP_ORDER, S.NOTICE, "
                   "S.AUTO_NOTICE, S.POS, S.OUT_PRICE - S.PPRICE AS PROFIT, "
                   "(S.OUT_PRICE - S.PPRICE) * S.HOW_COUNT AS PROFIT_SUM, S.OUT_PRICE * S.HOW_COUNT AS OUT_SUM, "
                   "P.NAME AS PROVIDER_NAME, K.VALUE_TXT AS STATUS_NAME FROM ORDER_STORE S "
                   "LEFT JOIN CUT_PROVIDER P ON P.ID = S.PROVIDER_ID "
                   "LEFT JOIN CUT_KEY_VALUE K ON K.KEY_NAME = S.STATUS_KEY AND K.KEY_SET_CODE = 'STORE_STATUS_KEY' "
                   "WHERE S.VERSION_ID = :ID ORDER BY S.POS",
         .master = FDSVersion});
    // The names and sums are those stored with the version, while COLOR_SET comes from the
    // reference table. The left join keeps an option row that has no value chosen, or whose value
    // is gone from the reference table; it just has no colour.
    FDSOption = NewDataSet(this, "FDSOption",
                           {.select = "SELECT O.ID, O.VERSION_ID, O.OPTION_ID, O.OPTION_SKEY, O.OPTION_NAME, "
                                      "O.OPTION_KIND_KEY, O.OPTION_POS, O.VALUE_ID, O.SKEY, O.NAME, O.KIND_KEY, "
                                      "O.MODIFY_SUM, O.OPER_NUM, O.SOURCE_NUM, O.NOTICE, V.COLOR_SET "
                                      "FROM ORDER_OPTION_SET O LEFT JOIN CUT_ORDER_OPTION_VALUE V ON V.ID = O.VALUE_ID "
                                      "WHERE O.VERSION_ID = :ID ORDER BY O.OPTION_POS",
                            .master = FDSVersion});
    FDSClientFieldList = NewDataSet(this, "FDSClientFieldList",
                                    {.select = "SELECT ID, LPAD('', 2 * COALESCE(TLEVEL, 0)) || NAME AS TAB_NAME, "
                                               "FOLDER FROM CUT_CLIENT_FIELD ORDER BY ABSINDEX"});
    FDSOptionList = NewDataSet(this, "FDSOptionList", {.select = "SELECT ID, NAME FROM CUT_ORDER_OPTION ORDER BY POS"});
    FDSOptionName = NewDataSet(this, "FDSOptionName",
                               {.select = "SELECT ID, SKEY, OPTION_ID, NAME, DESCR, KIND_KEY, MODIFY_SUM, SUM_CURR_ID, "
                                          "OPER_NUM, SOURCE_NUM, EMAIL_KEY, MESSAGE, EMAILS, COLOR_SET, POS "
                                          "FROM CUT_ORDER_OPTION_VALUE WHERE OPTION_ID = :OPTION_ID ORDER BY POS"});
    FDSOptionName->setParam(QStringLiteral("OPTION_ID"), 0);
    // OPTION_ID means two things here. As a field of the order list it is matched with
    // FDSOptionName's ID, so it holds the id of a chosen value; as a parameter of either query it
    // is the id of the option picked in DBLBOptionList. The lookup finds names only while
    // FDSOptionName is open for that same option.
    FDSOrder->addLookupField(QStringLiteral("OPTION_NEW"), QStringLiteral("OPTION_ID"), FDSOptionName,
                             QStringLiteral("ID"), QStringLiteral("NAME"));
    for (FbDataSet *detail : {FDSVersion, FDSClient, FDSStore, FDSOption})
        detail->setMasterScrollWait(kScrollWaitMs);

    DSOrder = NewDataSource(this, "DSOrder", FDSOrder);
    DSVersion = NewDataSource(this, "DSVersion", FDSVersion);
    DSClient = NewDataSource(this, "DSClient", FDSClient);
    DSStore = NewDataSource(this, "DSStore", FDSStore);
    DSOption = NewDataSource(this, "DSOption", FDSOption);

    connect(FDSOrder, &FbDataSet::afterScroll, this, &TFOrderManager::FDSOrderAfterScroll);
    connect(FDSOrder, &FbDataSet::afterPost, this, &TFOrderManager::FDSOrderAfterScroll);
    connect(FDSVersion, &FbDataSet::opened, this, &TFOrderManager::FDSVersionAfterOpen);
    connect(FDSVersion, &FbDataSet::afterScroll, this, &TFOrderManager::FDSVersionAfterScroll);
    for (FbDataSet *d : {FDSClient, FDSStore, FDSOption})
        connect(d, &FbDataSet::afterScroll, this, [this] {
            if (m_service)
                m_service->restart();
        });
}

void TFOrderManager::buildGrids()
{
    // Adds a read-only column and returns it, so a footer or an editable state can be chained on.
    // A hidden column still takes its place in the grid, and the column numbers used for widths
    // below count it.
    const auto column = [](DBGrid *g, const char *field, const char *format = nullptr, bool shown = true) {
        DBGridColumn *c = g->addColumn(QLatin1String(field));
        c->setReadOnly(true);
        if (format)
            c->setDisplayFormat(QLatin1String(format));
        c->setVisible(shown);
        return c;
    };

    DBGrid *g = ui->DBOrder;
    g->setDataSource(DSOrder);
    g->setMultiSelect(true);
    g->setSortLocal(true);
    g->setFooterVisible(true);
    g->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    column(g, "ID", nullptr, false);
    column(g, "CODE")->setFooter(DBGridColumn::FooterCount, QStringLiteral(",0"));
    column(g, "DATE_TIME", "ddddd t");
    column(g, "CLIENT_FIELD", nullptr, false);
    column(g, "CLIENT_FIELD_PLUS", nullptr, false);
    DBGridColumn *option = column(g, "OPTION_NEW", nullptr, false);
    option->setReadOnly(false);
    option->setDropDownColumns({LookupListColumn{QStringLiteral("NAME"), QString(), 0}});
    // Picking a value changes the order on the server (the quick option change); the cell keeps the stored
    // value until the list is read again.
    option->onUpdateData = [this](DBGridColumn *, QVariant &value, bool &handled) {
        handled = true;
        DBOrderColumns8UpdateData(value);
    };
    column(g, "OPTION_NOTICE", nullptr, false);
    column(g, "OPTION_PLUS_NAME", nullptr, false);
    column(g, "OPTION_PLUS_NOTICE", nullptr, false);
    column(g, "STORE_NAME", nullptr, false);
    column(g, "TOTAL_SUM", ",0.00")->setFooter(DBGridColumn::FooterSum, QStringLiteral(",0.00"));
    column(g, "USER_NAME", nullptr, false);
    // One width per column in the order they are added above, hidden ones included: twelve
    // columns, twelve widths. The loop reads an entry for each grid column, so adding a column
    // means adding its width at the same place.
    const int orderWidths[] = {60, 80, 150, 150, 150, 120, 150, 120, 150, 260, 100, 140};
    for (int i = 0; i < g->columnCount(); ++i)
        g->setColumnWidth(g->column(i), orderWidths[i]);
    // A text that is no colour keeps the grid's own look (it would paint black).
    g->onGetCellParams = [](DBGridCellParams &p) {
        const QString color = p.value(QStringLiteral("COLOR_SET")).toString().trimmed();
        if (IsHTMLColor(color))
            ContrastFontColor(color, p.fontColor, p.background);
    };
    g->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { DBOrderKeyDown(key, modifiers); };
    connect(g, &DBGrid::doubleClicked, this, &TFOrderManager::DBOrderDblClick);

    g = ui->DBVersion;
    g->setDataSource(DSVersion);
    g->setReadOnly(true);
    g->setMultiSelect(true);
    g->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    column(g, "ID", nullptr, false);
    column(g, "USER_ID", nullptr, false);
    column(g, "NAME");
    column(g, "DATE_TIME", "ddddd t");
    column(g, "TOTAL_SUM", ",0.00");
    g->setColumnWidth(g->column(2), 130);
    g->setColumnWidth(g->column(3), 150);
    g->setColumnWidth(g->column(4), 90);
    g->onGetCellParams = [this](DBGridCellParams &p) {
        MainServices *main = MainServices::instance();
        // Marks the version that is the order's current one. Cells can be painted while the order
        // list is closed or empty, between a close and the next open for instance, and then no row
        // is marked.
        if (main && FDSOrder->isActive() && !FDSOrder->isEmpty() &&
            p.value(QStringLiteral("ID")).toLongLong() == FDSOrder->value(QStringLiteral("VERSION_ID")).toLongLong())
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("Atention"), main->gridOptions());
    };
    g->onKeyDown = [this, g](int &key, Qt::KeyboardModifiers modifiers) {
        GridSelectKeys(g, FDSVersion, key, modifiers);
    };

    g = ui->DBClient;
    g->setDataSource(DSClient);
    g->setReadOnly(true);
    column(g, "FIELD_ID", nullptr, false);
    column(g, "TAB_NAME");
    column(g, "CONTENT");
    g->setColumnWidth(g->column(1), 140);
    g->setColumnWidth(g->column(2), 200);
    g->onGetCellParams = [](DBGridCellParams &p) {
        if (p.value(QStringLiteral("FOLDER")).toInt() == 1)
            p.font.setBold(true);
    };

    g = ui->DBStore;
    g->setDataSource(DSStore);
    g->setReadOnly(true);
    g->setFooterVisible(true);
    column(g, "STORE_ID", nullptr, false);
    column(g, "CODE_SHOP");
    column(g, "CODE_PROV", nullptr, false);
    column(g, "CODE_MADE", nullptr, false);
    column(g, "NAME");
    column(g, "STATUS_NAME");
    column(g, "NOTICE");
    column(g, "AUTO_NOTICE", nullptr, false);
    column(g, "PPRICE", ",0.00", false);
    column(g, "RPRICE", ",0.00", false);
    column(g, "PROVIDER_NAME", nullptr, false);
    column(g, "OUT_PRICE", ",0.00");
    column(g, "HOW_COUNT", ",0")->setFooter(DBGridColumn::FooterSum, QStringLiteral(",0"));
    column(g, "MEAS", nullptr, false);
    column(g, "PROFIT", ",0.00", false);
    column(g, "OUT_SUM", ",0.00")->setFooter(DBGridColumn::FooterSum, QStringLiteral(",0.00"));
    column(g, "PROFIT_SUM", ",0.00", false)->setFooter(DBGridColumn::FooterSum, QStringLiteral(",0.00"));
    // Positions count the hidden columns as well: 1 is CODE_SHOP, 4 NAME, 5 STATUS_NAME and 12
    // HOW_COUNT. Putting a column in earlier shifts these numbers.
    g->setColumnWidth(g->column(1), 80);
    g->setColumnWidth(g->column(4), 240);
    g->setColumnWidth(g->column(5), 110);
    g->setColumnWidth(g->column(12), 70);

    g = ui->DBOption;
    g->setDataSource(DSOption);
    g->setReadOnly(true);
    column(g, "OPTION_ID", nullptr, false);
    column(g, "OPTION_NAME");
    column(g, "NAME");
    column(g, "NOTICE");
    column(g, "SOURCE_NUM", nullptr, false);
    column(g, "OPER_NUM", nullptr, false);
    column(g, "MODIFY_SUM", ",0.00");
    // A text that is no colour keeps the grid's own look (it would paint black).
    g->onGetCellParams = [](DBGridCellParams &p) {
        const QString color = p.value(QStringLiteral("COLOR_SET")).toString().trimmed();
        if (IsHTMLColor(color))
            ContrastFontColor(color, p.fontColor, p.background);
    };

    // The editor opens on the buyer's page, or on the goods page from the goods and option columns.
    connect(ui->DBVersion, &DBGrid::doubleClicked, this, [this] { action(QStringLiteral("AOrderEdit"))->trigger(); });
    connect(ui->DBClient, &DBGrid::doubleClicked, this, [this] { action(QStringLiteral("AOrderEdit"))->trigger(); });
    for (DBGrid *goods : {ui->DBStore, ui->DBOption}) {
        connect(goods, &DBGrid::doubleClicked, this, [this] {
            // Set before the trigger, because the action's handler runs within the trigger call
            // and would otherwise start with the page left from an earlier double click.
            StartPage = QStringLiteral("TSStore");
            action(QStringLiteral("AOrderEdit"))->trigger();
        });
    }
}

void TFOrderManager::buildActions()
{
    // Fills a toolbar from a list in which a null entry stands for a separator.
    const auto toolBar = [](QToolBar *bar, const QList<QAction *> &actions) {
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // All its buttons show: a row has room for them.
        bar->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        for (QAction *a : actions) {
            if (a)
                bar->addAction(a);
            else
                bar->addSeparator();
        }
    };
    toolBar(ui->TBProfile, {ui->AOrderRefresh, ui->AOrderRequest, ui->ALocalFilter});
    toolBar(ui->TBOrder, {ui->AOrderNew, ui->AOrderEdit, ui->AOrderCopy, ui->AOrderReturn, ui->AOrderDelete, nullptr,
                          ui->AOrderVersionGet});
    toolBar(ui->TBReport, {ui->AReportStart, ui->AService});
    // The toolbar creates a button for an action when the action is added, so the button can be
    // looked up and named only after the bar has been filled.
    if (QWidget *filterButton = ui->TBProfile->widgetForAction(ui->ALocalFilter))
        filterButton->setObjectName(QStringLiteral("TBFilter"));
    ui->BRelativeRefresh->setDefaultAction(ui->AOrderRelativeRefresh);

    connect(ui->AOrderRelativeRefresh, &QAction::triggered, this, [this] { AOrderRelativeRefreshExecute(); });
    connect(ui->AApplyFilter, &QAction::triggered, this, &TFOrderManager::AApplyFilterExecute);
    connect(ui->AGetClientOrders, &QAction::triggered, this, &TFOrderManager::AGetClientOrdersExecute);
    connect(ui->AOrderVersionGet, &QAction::triggered, this, &TFOrderManager::AOrderVersionGetExecute);
    buildOrderActions();
    // A profile is chosen first.
    ui->AOrderRefresh->setEnabled(false);

    const std::pair<QAction *, DBGrid *> designs[] = {{ui->AOrdersFormDesign, ui->DBOrder},
                                                      {ui->AVersionFormDesign, ui->DBVersion},
                                                      {ui->AClientFormDesign, ui->DBClient},
                                                      {ui->AStoreFormDesign, ui->DBStore},
                                                      {ui->AOptionFormDesign, ui->DBOption}};
    for (const auto &[design, grid] : designs)
        connect(design, &QAction::triggered, this, [grid] { AFormDesignExecute(grid, MainServices::language()); });

    const auto popup = [this](DBGrid *grid, const char *name, const QList<QAction *> &actions) {
        // The menu is attached to the viewport because that is the widget of a table view that
        // receives the mouse events over the cells.
        AttachContextMenu(grid->view()->viewport(), NewContextMenu(this, name, actions));
    };
    popup(ui->DBOrder, "PMOrder",
          {ui->AOrderRefresh, ui->AOrderRequest, nullptr, ui->AOrderNew, ui->AOrderEdit, ui->AOrderReturn,
           ui->AOrderDelete, nullptr, ui->ALocalFilter, ui->AReportStart, nullptr, ui->AOrdersFormDesign});
    popup(ui->DBVersion, "PMVersion",
          {ui->AOrderVersionGet, ui->AOrderEdit, ui->AOrderCopy, ui->AReportStart, nullptr, ui->AVersionFormDesign});
    popup(ui->DBClient, "PMClient", {ui->AClientFormDesign});
    popup(ui->DBStore, "PMStore", {ui->AStoreFormDesign});
    popup(ui->DBOption, "PMOption", {ui->AOptionFormDesign});
    // A shortcut works only through a widget that holds its action, so every action is added to
    // the window itself, not just to bars and menus. The context limits the keys to times when the
    // focus is inside this window, which leaves the same keys free for other windows. The loop
    // comes after the bars and menus are built, so it meets the actions made until then.
    for (QAction *a : findChildren<QAction *>()) {
        if (!a->shortcut().isEmpty())
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    updateOrderActions();
}

// Finds an action by its object name and gives null for an unknown one. The double click handlers
// in buildGrids use the result without a check, so renaming AOrderEdit in the form means changing
// the name there too.
QAction *TFOrderManager::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

DBGrid *TFOrderManager::grid(const QString &name) const
{
    return findChild<DBGrid *>(name);
}

// Null when the order grid has no column for the field. The change slots use the result directly,
// so each field they name must stay among the columns added in buildGrids, hidden or not.
DBGridColumn *TFOrderManager::orderColumn(const QString &field) const
{
    const int at = GridColumnIndex(ui->DBOrder, field);
    return at < 0 ? nullptr : ui->DBOrder->column(at);
}

void TFOrderManager::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimizing. It must
    // not load again, which would throw away the user's filter, search and place in the list.
    if (event->spontaneous())
        return;
    ui->DBOrder->setFocus();
    ui->PProgress->hide();
    ui->GBFilter->hide();
    ui->ALocalFilter->setChecked(false);
    AOrderProfileInitExecute();
    TGetData.start();
}

void TFOrderManager::TGetDataTimer()
{
    TGetData.stop();
    // Cleared until readSettings has run to its end. If the load fails below, the window closes
    // with the flag still false, and writeSettings then leaves the saved choices as they are.
    m_settingsRead = false;
    ui->GBFilter->hide();
    // Every choice below would read the order list again: it is read once, when they are all made.
    holdOrderList();
    AApplyFilterExecute();
    // Unchecking a box that was on calls DBCBStoreNameClick, which asks for the list again; while
    // the list is held this just notes the wish in m_listWanted.
    ui->DBCBStoreName->setChecked(false);
    ui->DBCBAutoRefresh->setChecked(false);
    ui->DBESearch->clear();
    for (FbDataSet *d : findChildren<FbDataSet *>()) {
        if (d != FDSOrder && !d->isActive())
            d->open();
    }
    if (!AOrderRelativeRefreshExecute()) {
        // The hold has to be released on this path too, or the count would never return to 0 and
        // the list would stay shut at the next show. Passing false drops the noted wish, as the
        // window is about to close. The loaded signal is sent on both paths, so a listener hears
        // of a failed load as well.
        releaseOrderList(false);
        BCloseClick();
        emit loaded();
        return;
    }
    readSettings();
    // Released only after readSettings, so the one reading of the list already has the parameters
    // and the query text of all the restored choices.
    releaseOrderList(true);
    emit loaded();
}

bool TFOrderManager::AOrderRelativeRefreshExecute()
{
    bool fetched = false;
    if (FServerGo && FServerGo->BeginTransfer(this)) {
        fetched = FServerGo->GetTables(this, QStringLiteral("GET_ORDER_RELATIVE"), QString(), 0);
        // The user id is taken over only after a successful download; otherwise the earlier one
        // stays and the report and service lists below open for it. The transfer is ended in both
        // cases.
        if (fetched)
            CurrentUserId = FServerGo->ServerUserId;
        FServerGo->EndTransfer(this);
    }
    // The lists follow the reference copies whatever came of the download.
    reopenOrderSets(currentOrderId());
    for (FbDataSet *list : {FDSClientFieldList, FDSOptionList, FDSOptionName}) {
        list->close();
        list->open();
    }
    // The current report, and below it the service page, are read before their lists are reloaded
    // and put back afterwards. With nothing chosen, the keys kept from the settings are used
    // instead.
    const QVariant report = m_reports->currentReportId();
    m_reports->openList(CurrentUserId, report.isValid() ? report : QVariant(m_reportKey));
    const qint64 page = m_service->pageId();
    m_service->reopenPages(CurrentUserId);
    m_service->choosePage(page > 0 ? page : m_serviceKey);
    ALocalFilterInitExecute();
    return fetched;
}

void TFOrderManager::AApplyFilterExecute()
{
    // The local filter's condition counts only while its panel shows.
    FilterText = ui->GBFilter->isVisibleTo(this) ? ui->FrameLocalFilter->FilterText : QString();
    FDSOrder->close();
    // The text is built anew from the template each time, because the replacement uses up the
    // {FILTER} mark and a second one would find nothing to replace. Unlike the picker slots, this
    // method also opens a list that was closed, unless it is held.
    FDSOrder->setSelectSql(
        ReplaceAll(OrderCache::orderListSql(ui->DBCBStoreName->isChecked()), QStringLiteral("{FILTER}"), FilterText));
    openOrderList();
}

int TFOrderManager::keyOf(const DBLookupComboBox *picker)
{
    return picker->keyValue().toInt();
}

void TFOrderManager::DBLBClientFieldListChange()
{
    const int field = keyOf(ui->DBLBClientFieldList);
    // The parameter is set before the reopening, so one reading is enough. A list that is closed
    // or held is left alone and uses the new value when it is next opened. The column shows only
    // while a field is chosen.
    FDSOrder->setParam(QStringLiteral("FIELD_ID"), field);
    reopenOrderListIfOpen();
    orderColumn(QStringLiteral("CLIENT_FIELD"))->setVisible(field > 0);
    ALocalFilterInitExecute();
}

void TFOrderManager::DBLBClientFieldPlusListChange()
{
    const int field = keyOf(ui->DBLBClientFieldPlusList);
    FDSOrder->setParam(QStringLiteral("FIELD_PLUS_ID"), field);
    reopenOrderListIfOpen();
    orderColumn(QStringLiteral("CLIENT_FIELD_PLUS"))->setVisible(field > 0);
    ALocalFilterInitExecute();
}

void TFOrderManager::DBLBOptionListChange()
{
    const int option = keyOf(ui->DBLBOptionList);
    // The value names are read again before the order list, because the list's OPTION_NEW column
    // looks its text up in FDSOptionName. The other way round, the rows would be matched with the
    // values of the option chosen before.
    FDSOptionName->setParam(QStringLiteral("OPTION_ID"), option);
    if (FDSOptionName->isActive()) {
        FDSOptionName->close();
        FDSOptionName->open();
    }
    FDSOrder->setParam(QStringLiteral("OPTION_ID"), option);
    reopenOrderListIfOpen();
    orderColumn(QStringLiteral("OPTION_NOTICE"))->setVisible(option > 0);
    orderColumn(QStringLiteral("OPTION_NEW"))->setVisible(option > 0);
    ALocalFilterInitExecute();
}

void TFOrderManager::DBLBOptionPlusListChange()
{
    const int option = keyOf(ui->DBLBOptionPlusList);
    FDSOrder->setParam(QStringLiteral("OPTION_PLUS_ID"), option);
    reopenOrderListIfOpen();
    orderColumn(QStringLiteral("OPTION_PLUS_NOTICE"))->setVisible(option > 0);
    orderColumn(QStringLiteral("OPTION_PLUS_NAME"))->setVisible(option > 0);
    ALocalFilterInitExecute();
}

void TFOrderManager::DBCBStoreNameClick()
{
    // The goods name column changes the query text, not a parameter, so the list goes through
    // AApplyFilterExecute, which puts the current local filter in as well.
    AApplyFilterExecute();
    orderColumn(QStringLiteral("STORE_NAME"))->setVisible(ui->DBCBStoreName->isChecked());
    ALocalFilterInitExecute();
}

void TFOrderManager::DBESearchKeyPress()
{
    const QString text = ui->DBESearch->text().trimmed();
    if (text.isEmpty())
        return;
    fetchOrders(QStringLiteral("PREPARE_SEARCH_ORDERS"), {{QStringLiteral("search"), text}});
}

void TFOrderManager::AGetClientOrdersExecute()
{
    // ClientOrdersId has to be set before the action is triggered; it is the one condition sent to
    // the server.
    fetchOrders(QStringLiteral("PREPARE_EXTEND_ORDERS"),
                {{QStringLiteral("?order_version:client_id:int_fix"), QString::number(ClientOrdersId)}});
}

// Fetches in two steps under one transfer: the given command makes the server prepare a set of
// orders and answer with their number, then GET_ORDERS brings that set into the cache. After
// BeginTransfer has succeeded, each way out ends the transfer and emits fetched; when it is
// refused, the method returns without the signal.
void TFOrderManager::fetchOrders(const QString &command, const QList<QPair<QString, QString>> &params,
                                 const QStringList &lines)
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(kScript);
    // Cleared before anything is added, so that parameters left from an earlier command do not go
    // along with this one.
    FServerGo->ClearParams();
    for (const auto &[name, value] : params)
        FServerGo->AddParam(name, value);
    if (!lines.isEmpty())
        FServerGo->AddParams(lines);
    if (!FServerGo->RunCommand(command, TFServerGo::RepeatOnNoAnswer)) {
        FServerGo->EndTransfer(this);
        emit fetched();
        return;
    }
    const int count = numberOr(FServerGo->AnswerText, 0);
    // The user is asked only above the limit: with a FetchLimit of 500, 500 orders come without a
    // question and 501 bring the message. An answer other than 6 ends the fetch before anything is
    // downloaded, and the list stays as it is.
    if (count > FetchLimit &&
        LangMessage(LangMessages, QStringLiteral("TooMany"), {count}, windowTitle(), 52, this) != 6) {
        FServerGo->EndTransfer(this);
        emit fetched();
        return;
    }
    FServerGo->GetTables(this, QStringLiteral("GET_ORDERS"), QString(), 0);
    FServerGo->EndTransfer(this);
    reopenOrderSets(currentOrderId());
    emit fetched();
}

void TFOrderManager::AOrderVersionGetExecute()
{
    if (!ui->AOrderVersionGet->isEnabled() || !FServerGo)
        return;
    // Taken once, before the transfer, so the request, the replacement in the cache and the final
    // move in the list all concern the same order, even if the current row changes meanwhile.
    const qint64 id = currentOrderId();
    if (!FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(kScript);
    FServerGo->ClearParams();
    FServerGo->AddParam(QStringLiteral("mode"), QStringLiteral("and"));
    FServerGo->AddParam(QStringLiteral("?orders:id:int_fix"), QString::number(id));
    if (!FServerGo->RunCommand(QStringLiteral("PREPARE_EXTEND_ORDERS"), TFServerGo::RepeatOnNoAnswer)) {
        FServerGo->EndTransfer(this);
        emit fetched();
        return;
    }
    // The landing tables hold only this download, so nothing of an earlier one comes in with it.
    const bool landed = OrderCache::emptyLanding(DMMain->FIBDatabase, DMMain->FIBTransactionUpDate) &&
                        FServerGo->GetTables(this, QStringLiteral("GET_ORDER_VERSION"), QString(), 0);
    FServerGo->EndTransfer(this);
    if (landed && OrderCache::replaceOrder(DMMain->FIBDatabase, DMMain->FIBTransactionUpDate, id))
        reopenOrderSets(id);
    emit fetched();
}

qint64 TFOrderManager::currentOrderId() const
{
    // Gives 0 when the list is closed or empty; reopenOrderSets takes 0 as no row to return to.
    return FDSOrder->isActive() && !FDSOrder->isEmpty() ? FDSOrder->value(QStringLiteral("ID")).toLongLong() : 0;
}

void TFOrderManager::reopenOrderSets(qint64 orderId)
{
    // While the list is held it is only closed and noted as wanted, and orderId is dropped: the
    // later opening in releaseOrderList does not search for a row. Otherwise the reopened list is
    // moved back to the order by id, since closing loses the current row.
    if (m_listHeld > 0) {
        FDSOrder->close();
        m_listWanted = true;
        return;
    }
    FDSOrder->close();
    FDSOrder->open();
    if (orderId > 0)
        FDSOrder->locate(QStringLiteral("ID"), {orderId});
}

void TFOrderManager::openOrderList()
{
    if (m_listHeld > 0)
        m_listWanted = true;
    else
        FDSOrder->open();
}

void TFOrderManager::reopenOrderListIfOpen()
{
    // Under a hold this returns without setting m_listWanted: a changed picker does not by itself
    // ask for a closed list to be opened, and the parameter it set is used by whatever opening
    // follows.
    if (m_listHeld > 0 || !FDSOrder->isActive())
        return;
    FDSOrder->close();
    FDSOrder->open();
}

void TFOrderManager::holdOrderList()
{
    // Holds may be nested, so they are counted, and only the outermost one clears the wish. Each
    // hold needs exactly one releaseOrderList.
    if (m_listHeld++ == 0)
        m_listWanted = false;
}

void TFOrderManager::releaseOrderList(bool open)
{
    // Only the last release acts: after two holds the first release lowers the count to 1 and
    // returns, the second brings it to 0 and opens the list if that was asked for meanwhile. The
    // open argument of the inner releases has no effect, and a release without a hold is ignored.
    if (m_listHeld == 0 || --m_listHeld > 0)
        return;
    if (open && m_listWanted) {
        FDSOrder->close();
        FDSOrder->open();
    }
    m_listWanted = false;
}

void TFOrderManager::FDSOrderAfterScroll()
{
    updateOrderActions();
    if (m_service)
        m_service->restart();
}

void TFOrderManager::FDSVersionAfterOpen()
{
    // The selection belonged to the versions of the order shown before, so it is dropped before
    // moving to the order's current version.
    ui->DBVersion->clearSelectedRows();
    if (FDSOrder->isActive() && !FDSOrder->isEmpty())
        FDSVersion->locate(QStringLiteral("ID"), {FDSOrder->value(QStringLiteral("VERSION_ID"))});
    // Called directly because the title and the actions must also be brought up to date when the
    // move changes no row, as with an empty list or a current version that is already first.
    FDSVersionAfterScroll();
}

void TFOrderManager::FDSVersionAfterScroll()
{
    const QString client = FDSVersion->isActive() && !FDSVersion->isEmpty()
                               ? FDSVersion->asString(QStringLiteral("CLIENT_ID"))
                               : QString();
    ui->GBClient->setTitle(FormatMessage(LangText(LangMessages, QStringLiteral("Buyer")), {client}));
    updateOrderActions();
    if (m_service)
        m_service->restart();
}

void TFOrderManager::updateOrderActions()
{
    const bool orders = FDSOrder->isActive() && !FDSOrder->isEmpty();
    // Fetching and deleting need just an order, so an order whose versions are not in the cache
    // can still have them fetched. Edit, copy and return work from a version and stay off until
    // one is there. Versions count only together with an open, filled order list.
    const bool versions = orders && FDSVersion->isActive() && !FDSVersion->isEmpty();
    ui->AOrderVersionGet->setEnabled(orders);
    ui->AOrderDelete->setEnabled(orders);
    for (QAction *a : {ui->AOrderEdit, ui->AOrderCopy, ui->AOrderReturn})
        a->setEnabled(versions);
}

void TFOrderManager::DBOrderKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    // While a cell is being edited, Enter, Delete and Insert belong to its editor and must not
    // start an order action.
    if (ui->DBOrder->cellEditing())
        return;
    QAction *run = nullptr;
    if (key == Qt::Key_Insert && modifiers == Qt::NoModifier)
        run = ui->AOrderNew;
    else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & ~Qt::KeypadModifier))
        run = ui->AOrderEdit;
    else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier)
        run = ui->AOrderDelete;
    if (run) {
        run->trigger();
        // Zeroing the key marks it as used, so it does not also act as a key of the grid.
        key = 0;
        return;
    }
    GridSelectKeys(ui->DBOrder, FDSOrder, key, modifiers);
}

void TFOrderManager::DBOrderDblClick()
{
    if (ui->DBOrder->cellEditing())
        return;
    const DBGridColumn *c = ui->DBOrder->currentColumn();
    const QString field = c ? c->fieldName().toUpper() : QString();
    // OPTION_NEW shows the option's name in the list.
    const bool goods = field == QLatin1String("OPTION_NAME") || field == QLatin1String("OPTION_NEW") ||
                       field == QLatin1String("OPTION_NOTICE") || field == QLatin1String("STORE_NAME");
    // Set on every double click, so a page left from an earlier one does not carry over:
    // STORE_NAME gives the goods page, CODE or no current column the buyer's page.
    StartPage = goods ? QStringLiteral("TSStore") : QStringLiteral("TSClient");
    ui->AOrderEdit->trigger();
}

void TFOrderManager::readSettings()
{
    MainServices *main = MainServices::instance();
    if (!main)
        return;
    const ShopSettings &s = main->settings();
    const auto read = [&](const char *key, const QString &fallback) {
        return s.ReadShopIni(kSection, QLatin1String(key), fallback);
    };
    // The first row of a list; of the profile's tree the first field (a folder holds no value to show).
    const auto firstId = [](FbDataSet *list) {
        // A list without a FOLDER column, such as the options, gives a negative index, and then
        // its first row is taken. With a folder of id 10 followed by a field of id 11 the result
        // is "11"; a closed list or one with nothing but folders gives "0", which is no choice.
        const int folder = list->fieldIndex(QStringLiteral("FOLDER"));
        for (int r = 0; list->isActive() && r < list->recordCount(); ++r) {
            if (folder < 0 || list->valueAt(r, folder).toInt() != 1)
                return list->valueAt(r, list->fieldIndex(QStringLiteral("ID"))).toString();
        }
        return QStringLiteral("0");
    };
    m_reportKey = read("Report", QString());
    m_reports->openList(CurrentUserId, m_reportKey);
    m_serviceKey = numberOr(read("Service", QStringLiteral("1")), 1);
    m_service->choosePage(m_serviceKey);
    // The slot is called after setting each key so that the parameter and the column follow
    // whether or not setting the key signalled a change. Repeating it does not read the order
    // list, which is held during the load.
    ui->DBLBClientFieldList->setKeyValue(numberOr(read("ClientField", firstId(FDSClientFieldList)), 0));
    DBLBClientFieldListChange();
    ui->DBLBClientFieldPlusList->setKeyValue(numberOr(read("ClientFieldPlus", QStringLiteral("0")), 0));
    DBLBClientFieldPlusListChange();
    ui->DBLBOptionList->setKeyValue(numberOr(read("OptionField", firstId(FDSOptionList)), 0));
    DBLBOptionListChange();
    ui->DBLBOptionPlusList->setKeyValue(numberOr(read("OptionFieldPlus", QStringLiteral("0")), 0));
    DBLBOptionPlusListChange();
    // TGetDataTimer has left this box unchecked, so a saved "True" is a real change and runs
    // DBCBStoreNameClick, while a saved "False" changes nothing and needs nothing done.
    ui->DBCBStoreName->setChecked(read("StoreName", QStringLiteral("False")) == QLatin1String("True"));
    ui->DBCBAutoRefresh->setChecked(read("AutoRefresh", QStringLiteral("False")) == QLatin1String("True"));
    m_settingsRead = true;
}

void TFOrderManager::writeSettings()
{
    MainServices *main = MainServices::instance();
    // A first load that did not get as far as the choices has nothing of the user's to keep: writing
    // would put its blank pickers over what the last session chose.
    if (!main || !m_settingsRead)
        return;
    ShopSettings &s = main->settings();
    const auto write = [&](const char *key, const QString &value) {
        s.WriteShopIni(kSection, QLatin1String(key), value);
    };
    // With no report chosen at the moment the earlier key is written again, so a list that came up
    // empty does not wipe the saved choice. The service page below is treated the same way.
    if (m_reports->currentReportId().isValid())
        m_reportKey = m_reports->currentReportId().toString();
    write("Report", m_reportKey);
    if (m_service->pageId() > 0)
        m_serviceKey = int(m_service->pageId());
    write("Service", QString::number(m_serviceKey));
    // A picker without a value is written as an empty text, which numberOr turns into 0 at the
    // next load.
    write("ClientField", ui->DBLBClientFieldList->keyValue().toString());
    write("ClientFieldPlus", ui->DBLBClientFieldPlusList->keyValue().toString());
    write("OptionField", ui->DBLBOptionList->keyValue().toString());
    write("OptionFieldPlus", ui->DBLBOptionPlusList->keyValue().toString());
    write("StoreName", trueFalse(ui->DBCBStoreName->isChecked()));
    write("AutoRefresh", trueFalse(ui->DBCBAutoRefresh->isChecked()));
}

bool TFOrderManager::FormCloseQuery()
{
    // A report run shows its progress: the window stays until it ends.
    return !ui->PProgress->isVisibleTo(this) && !m_reports->isRunning();
}

void TFOrderManager::AReportStartExecute()
{
    // Checked here as well, since the method can be reached other than through the enabled button
    // or menu entry.
    if (!ui->AReportStart->isEnabled())
        return;
    // The selected rows decide which orders are reported, while the variables describe just the
    // current rows of the order and version lists.
    m_reports->run(ReportRun::selectedIds(ui->DBOrder, false), reportVariables(), ui->DBOrder);
}

ReportVariables TFOrderManager::reportVariables() const
{
    // 0 stands for a list that is closed or empty. The version and buyer are those of the row the
    // user stands on in the version list, which may be an older version than the order's current
    // one.
    const auto id = [](FbDataSet *d, const char *field) {
        return QString::number(d->isActive() && !d->isEmpty() ? d->value(QLatin1String(field)).toLongLong() : 0);
    };
    return {{QStringLiteral("order_id"), id(FDSOrder, "ID")},
            {QStringLiteral("version_id"), id(FDSVersion, "ID")},
            {QStringLiteral("client_id"), id(FDSVersion, "CLIENT_ID")}};
}

void TFOrderManager::FormClose()
{
    if (ui->ALocalFilter->isChecked())
        ui->ALocalFilter->trigger();
    // Also when the program ends, which closes the window without asking.
    writeSettings();
}

void TFOrderManager::BCloseClick()
{
    close();
}
