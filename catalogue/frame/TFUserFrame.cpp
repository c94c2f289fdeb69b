/*
 * Runs the window in which the user edits a local copy of the shop's goods between a check-out and
 * a check-in. After the check-out CheckedOut brings the reference tables, fills the topic tree and
 * opens the goods. From then on the tree node, the topic mode, the chosen info field and
 * FilterText together decide which goods lines the grid shows; a change of mode or filter rebuilds
 * the SQL in DBCBTopicTypeChange. Before the check-in orphaned rows are removed, and after it the
 * server is asked which goods need bringing again.
 */
#include "catalogue/frame/TFUserFrame.h"

#include "catalogue/QuickTopics.h"
#include "catalogue/filters/FilterPack.h"
#include "catalogue/filters/TFrameLocalFilter.h"
#include "catalogue/frame/ChangeMarking.h"
#include "catalogue/frame/FrameQueries.h"
#include "catalogue/frame/TFUserFrameFastView.h"
#include "catalogue/frame/TFUserFrameGoods.h"
#include "catalogue/frame/TFUserFrameInfo.h"
#include "catalogue/topics/TFTopic.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/ContextMenu.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FileStore.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "shell/UpdateWork.h"
#include "shell/WindowRegistry.h"
#include "ui_TFUserFrame.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTableView>
#include <QDomDocument>
#include <QStyle>

TFUserFrame *FUserFrame = nullptr;

namespace {

// The constant exists only so that the registration runs during static initialisation; nothing
// reads it.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AUserFrame"), FUserFrame);

const QString kSection = QStringLiteral("UserFrame");
const QString kPut = QStringLiteral("PUT_USER_FRAME");

// More unchanged goods than this are offered to be dropped before a check-in.
constexpr int kStaleGoodsAsk = 500;

// One row stands for one link of a goods to a topic, not for one goods: a goods in three topics
// can give three lines with the same ID and different TS_ID. The SI columns are selected here
// although SI is joined in kInfoJoin, so that join has to follow in every statement built on this
// text.
const QString kStoreColumns = QStringLiteral(
    "SELECT S.*, SI.ID AS SI_ID, SI.VALUE_ID, SI.VALUE_DEC, TS.ID AS TS_ID, TS.POS, TS.TOPIC_ID FROM  U_TOPIC_STORE TS "
    "JOIN U_STORE S ON S.ID = TS.STORE_ID ");
// A left join, so goods without a value for the chosen info field stay in the list with a null
// SI_ID.
const QString kInfoJoin =
    QStringLiteral(" LEFT JOIN U_STORE_INFO SI ON S.ID = SI.STORE_ID AND SI.INFO_ID = :INFO_ID ");

// What a grid edit writes (the goods row marked changed); the links are not touched.
const QStringList kUpdated = {"USER_ID",   "BASE_ID",   "BRAND_ID",    "CODE_SHOP",    "CODE_PROV",  "CODE_MADE",
                              "MEAS",      "NAME",      "INTRO",       "DESCR",        "REVIEW",     "KIND_KEY",
                              "STATE_KEY", "CLANN",     "RELATE_ID",   "SEO_PSU",      "SEO_TITLE",  "SEO_DESCR",
                              "SEO_KEYWORDS", "SEO_LINK", "SEO_ALT",   "TEMPL_KEY",    "CREATE_TIME", "UPDATE_TIME",
                              "OPTION_CODE"};
// Holds the updated columns plus ID, NO_VISIBLE and STATUS_KEY. Those three are written only when
// the goods is created; a later update leaves them alone.
const QStringList kInserted = {"ID",          "USER_ID",   "BASE_ID",   "BRAND_ID",   "CODE_SHOP",  "CODE_PROV",
                               "CODE_MADE",   "MEAS",      "NAME",      "INTRO",      "DESCR",      "REVIEW",
                               "NO_VISIBLE",  "STATUS_KEY", "KIND_KEY", "STATE_KEY",  "CLANN",      "RELATE_ID",
                               "SEO_PSU",     "SEO_TITLE", "SEO_DESCR", "SEO_KEYWORDS", "SEO_LINK", "SEO_ALT",
                               "TEMPL_KEY",   "CREATE_TIME", "UPDATE_TIME", "OPTION_CODE"};

// Builds "UPDATE U_STORE SET WAS_UPDATE = 1, USER_ID = :USER_ID, ... WHERE ID = :OLD_ID". The flag
// opens the list, so every posted edit marks the goods as changed. A name added to kUpdated must
// also be a column of the goods select, for the parameters carry the field names.
QString storeUpdateSql()
{
    QStringList sets{QStringLiteral("WAS_UPDATE = 1")};
    for (const QString &c : kUpdated)
        sets << c + QStringLiteral(" = :") + c;
    return QStringLiteral("UPDATE U_STORE SET ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE ID = :OLD_ID");
}

// The same list is joined twice, as columns and as parameters: ID and USER_ID become "(ID,
// USER_ID" and "(:ID, :USER_ID". The closing 1 belongs to WAS_UPDATE, so a new goods counts as
// changed from the start.
QString storeInsertSql()
{
    return QStringLiteral("INSERT INTO U_STORE (") + kInserted.join(QStringLiteral(", ")) +
           QStringLiteral(", WAS_UPDATE) VALUES (:") + kInserted.join(QStringLiteral(", :")) + QStringLiteral(", 1)");
}

void applyStyle(DBGridCellParams &p, const QString &style)
{
    if (MainServices *main = MainServices::instance())
        ApplySpecialRow(p.font, p.fontColor, p.background, style, main->gridOptions());
}

// Null counts as not above zero, so an unset flag or number brings no style.
bool above(const DBGridCellParams &p, const char *field)
{
    const QVariant v = p.value(QLatin1String(field));
    return !v.isNull() && v.toDouble() > 0;
}


// Runs the statements in the given order within one unit of work and returns the result of its
// commit. Callers rely on the order where a later statement looks at what an earlier one deleted.
bool runAutoCommit(const QStringList &statements)
{
    UpdateWork work(DMMain, QStringLiteral("USER_FRAME_WORK"));
    for (const QString &sql : statements)
        work.exec(sql);
    return work.commit();
}


} // namespace

TFUserFrame::TFUserFrame(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_USER_FRAME"), kPut, parent), ui(std::make_unique<Ui::TFUserFrame>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AUserFrame"));
    // The order matters: the grid binds to DSStore, which setUpDataSets creates, and the info and
    // fast view pages are built once data sets, grid and actions exist.
    setUpDataSets();
    setUpGrid();
    setUpActions();
    m_info = new UserFrameInfoPage(this);
    m_fast = new UserFrameFastView(this);

    SetTreeImages(ui->TVTopic, TopicImages());
    ui->TVTopic->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ui->TVTopic, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { TVTopicChange(current); });
    connect(ui->TVTopic, &QTreeWidget::itemClicked, this, &TFUserFrame::TVTopicClick);

    // The place of an entry is the mode number that topicMode() returns and StoreSelectSql reads:
    // 0 the topic alone, 1 with its subtopics, 2 all goods. Entries cannot be reordered without
    // changing those methods.
    ui->DBCBTopicType->setItems(
        {QStringLiteral("Only Topic"), QStringLiteral("Topic & SubTopic"), QStringLiteral("All goods")});
    ui->DBCBTopicType->setKeyItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    ui->DBCBTopicType->setCurrentIndex(0);
    connect(ui->DBCBTopicType, &DBComboBox::valueChosen, this, &TFUserFrame::DBCBTopicTypeChange);
    connect(ui->DBLBInfoValueList, &DBComboBox::valueChosen, this, &TFUserFrame::DBLBInfoValueListChange);
    ui->SPMain->setStretchFactor(0, 1);
    ui->SPMain->setStretchFactor(3, 4);
    ui->BAccept->hide();
    ui->BReadOnly->hide();
    // The panel keeps the button face in both looks.
    ui->PRed->setAutoFillBackground(false);

    ui->FrameLocalFilter->AfterAccept = [this] { AApplyFilterExecute(); };
    LoadLanguageSet(this, LangMessages, MainServices::language());
    ui->QPBProgress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui->PProgress->hide();
    ui->GBFilter->hide();
    ui->SFilter->hide();
    setUpCheckOut();
    connect(ui->BRelative, &QPushButton::clicked, ui->ARelativeRefresh, &QAction::trigger);
}

TFUserFrame::~TFUserFrame()
{
    // The global is cleared only if it points to this window, so destroying another instance does
    // not drop it.
    if (FUserFrame == this)
        FUserFrame = nullptr;
}

void TFUserFrame::setUpDataSets()
{
    // Created in the order they open: the topics and the lookups before the goods.
    FDSTopic = NewDataSet(this, "FDSTopic",
                          {.select = "SELECT ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY FROM CUT_TOPIC"});
    DSTopic = NewDataSource(this, "DSTopic", FDSTopic);
    DSTopic->setAutoEdit(false);
    FbDataSet *brands = NewDataSet(this, "FDSBrand", {.select = "SELECT ID, NAME, POS FROM CUT_BRAND ORDER BY POS"});
    FbDataSet *providers =
        NewDataSet(this, "FDSProvider", {.select = "SELECT ID, NAME, POS FROM CUT_PROVIDER ORDER BY POS"});
    // Makes a lookup set over one group of CUT_KEY_VALUE; the status, kind, state and template
    // lookups differ only in their group code.
    const auto keys = [this](const char *name, const char *set) {
        return NewDataSet(this, name,
                          {.select = QStringLiteral("SELECT ID, KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE "
                                                    "KEY_SET_CODE = '%1' ORDER BY POS")
                                         .arg(QLatin1String(set))});
    };
    FbDataSet *status = keys("FDSKeyValueStatusKey", "STORE_STATUS_KEY");
    FbDataSet *kind = keys("FDSKeyValueKindKey", "STORE_KIND_KEY");
    FbDataSet *state = keys("FDSKeyValueStateKey", "STORE_STATE_KEY");
    FbDataSet *templ = keys("FDSKeyValueTemplKey", "STORE_TEMPL_KEY");
    FbDataSet *currency =
        NewDataSet(this, "FDSCurrency", {.select = "SELECT ID, NAME, POS FROM CUT_CURRENCY ORDER BY POS"});
    FDSValueName = NewDataSet(this, "FDSValueName",
                              {.select = "SELECT ID, NAME FROM U_INFO_VALUE WHERE INFO_ID = :INFO_ID ORDER BY POS"});
    // 0 stands for no info field, as in the chooser and infoId(). The parameter gets it here so
    // that the set can be opened before the user has chosen a field.
    FDSValueName->setParam(QStringLiteral("INFO_ID"), 0);
    // Indents the caption by two blanks a level, so TLEVEL 2 gives four. ARelativeRefreshExecute,
    // CheckedOut and DBLBInfoValueListChange read this set by column position (0 the ID, 1 the
    // type, 2 the caption), so the column order must stay.
    FDSInfoValueList = NewDataSet(
        this, "FDSInfoValueList",
        {.select = "SELECT ID, TYPE_KEY, LPAD('', TLEVEL*2, '       ')||NAME AS TAB_NAME FROM CUT_INFO ORDER BY ABSINDEX"});
    // ARelativeRefreshExecute opens or rereads the sets in this order.
    m_lookups = {brands, providers, status, kind, state, templ, currency, FDSValueName, FDSInfoValueList};

    // The topics are the master: in mode 0 the select's :ID is the ID of the current topic row.
    // The select and refresh texts given here are those of mode 0 without a filter;
    // DBCBTopicTypeChange replaces both before it opens the set.
    FDSStore = NewDataSet(this, "FDSStore",
                          {.select = StoreSelectSql(0, QString()),
                           .insert = storeInsertSql(),
                           .update = storeUpdateSql(),
                           .remove = "DELETE FROM U_STORE WHERE ID = :OLD_ID",
                           .refresh = StoreRefreshSql(0, QString()),
                           .master = FDSTopic,
                           .autoCommit = true});
    FDSStore->setParam(QStringLiteral("INFO_ID"), 0);
    FDSStore->onNewRecord = [this](FbDataSet *d) {
        // The key comes from the generator when the record is begun, so it is known before the
        // goods is posted.
        d->setValue(QStringLiteral("ID"), DMMain->GenId(QStringLiteral("GEN_U_STORE_ID")));
        d->setValue(QStringLiteral("USER_ID"), userId());
    };
    DSStore = NewDataSource(this, "DSStore", FDSStore);
    // Each line gives the shown field, the key field in the goods, the set to search, its key
    // column and the column shown. BRAND_NAME, for example, is the NAME of the brand whose ID
    // equals BRAND_ID. None of the shown names is a column of the goods insert or update.
    const QList<std::tuple<const char *, const char *, FbDataSet *, const char *, const char *>> lookups = {
        {"BRAND_NAME", "BRAND_ID", brands, "ID", "NAME"},
        {"PROVIDER_NAME", "PROVIDER_ID", providers, "ID", "NAME"},
        {"STATUS_NAME", "STATUS_KEY", status, "KEY_NAME", "VALUE_TXT"},
        {"KIND_NAME", "KIND_KEY", kind, "KEY_NAME", "VALUE_TXT"},
        {"STATE_NAME", "STATE_KEY", state, "KEY_NAME", "VALUE_TXT"},
        {"TEMPL_NAME", "TEMPL_KEY", templ, "KEY_NAME", "VALUE_TXT"},
        {"PRICE_CURR_NAME", "PRICE_CURR_ID", currency, "ID", "NAME"},
        {"VALUE_NAME", "VALUE_ID", FDSValueName, "ID", "NAME"},
    };
    for (const auto &[name, key, set, lookupKey, result] : lookups)
        FDSStore->addLookupField(QLatin1String(name), QLatin1String(key), set, QLatin1String(lookupKey),
                                 QLatin1String(result));
    for (const auto signal : {&FbDataSet::opened, &FbDataSet::afterScroll, &FbDataSet::closed})
        connect(FDSStore, signal, this, &TFUserFrame::updateStoreActions);
    connect(FDSStore, &FbDataSet::afterPost, this, [this] {
        refreshGoodsLines();
        updateStoreActions();
    });
    // An edit the user begins in the grid stamps the goods; the goods editor stamps its own.
    connect(FDSStore, &FbDataSet::stateChanged, this, [this](int state) {
        if (state == FbDataSet::dsEdit && GridEditorOpen(ui->DBStore))
            FDSStore->setValue(QStringLiteral("UPDATE_TIME"), QDateTime::currentDateTime());
    });
}

void TFUserFrame::setUpGrid()
{
    DBGrid *grid = ui->DBStore;
    grid->setDataSource(DSStore);
    grid->setMultiSelect(true);
    grid->setSortLocal(true);
    grid->setEnterMovesLikeTab(true);
    grid->setFooterVisible(true);
    // Bits that can be combined: Check | ReadOnly is 6 and passes both tests in the loop below. A
    // column with flags 0 is visible and editable; Empty adds a blank entry to the drop-down, so
    // that the value can be taken away again.
    enum : int { Hidden = 1, ReadOnly = 2, Check = 4, Empty = 8 };
    struct Column
    {
        const char *field;
        int flags = 0;
        const char *format = "";
    };
    const QList<Column> columns = {
        {"ID", Hidden | ReadOnly},
        {"BASE_ID", Hidden | ReadOnly},
        {"CODE_SHOP"},
        {"CODE_PROV", Hidden},
        {"CODE_MADE", Hidden},
        {"NAME"},
        {"MEAS", Hidden},
        {"BRAND_NAME", Empty},
        {"PROVIDER_NAME", Hidden | ReadOnly},
        {"KIND_NAME"},
        {"STATE_NAME"},
        {"TEMPL_NAME", Hidden},
        {"VALUE_NAME", Hidden | Empty},
        {"VALUE_DEC", 0, ",0.00"},
        {"NO_VISIBLE", Check | ReadOnly},
        {"STATUS_NAME", ReadOnly},
        {"CLANN", Hidden, ",0"},
        {"RELATE_ID", Hidden, ",0"},
        {"PRICE", Hidden | ReadOnly, ",0.00"},
        {"PRICE_CURR_NAME", Hidden | ReadOnly},
        {"CREATE_TIME", 0, "ddddd t"},
        {"UPDATE_TIME", Hidden, "ddddd t"},
        {"OPTION_CODE", Hidden},
        {"SEO_TITLE", Hidden},
        {"SEO_DESCR", Hidden},
        {"SEO_KEYWORDS", Hidden},
        {"SEO_ALT", Hidden},
        {"SEO_LINK", Hidden},
        {"SEO_PSU", Hidden},
        {"POS", ReadOnly},
    };
    for (const Column &c : columns) {
        DBGridColumn *column = grid->addColumn(QLatin1String(c.field), QLatin1String(c.field));
        column->setVisible(!(c.flags & Hidden));
        column->setReadOnly(c.flags & ReadOnly);
        column->setDropDownEmptyEntry(c.flags & Empty);
        if (c.flags & Check)
            column->setCheckBox(true, 1, 0);
        if (*c.format)
            column->setDisplayFormat(QLatin1String(c.format));
    }
    grid->column(GridColumnIndex(grid, QStringLiteral("NAME")))->setFooter(DBGridColumn::FooterCount, QStringLiteral(",0"));
    grid->setColumnWidth(grid->column(GridColumnIndex(grid, QStringLiteral("NAME"))), 260);
    grid->setColumnWidth(grid->column(GridColumnIndex(grid, QStringLiteral("CODE_SHOP"))), 110);

    // Later looks win: status, hidden, clan, related, not in the shop, changed here, changed in the shop.
    grid->onGetCellParams = [](DBGridCellParams &p) {
        // The style name is made from the row's key: a STATUS_KEY of X asks for the style
        // GoodsStatusX.
        applyStyle(p, QStringLiteral("GoodsStatus") + p.value(QStringLiteral("STATUS_KEY")).toString());
        if (above(p, "NO_VISIBLE"))
            applyStyle(p, QStringLiteral("NoVisible"));
        if (above(p, "CLANN"))
            applyStyle(p, QStringLiteral("ItsClann"));
        if (above(p, "RELATE_ID"))
            applyStyle(p, QStringLiteral("ItsRelate"));
        if (p.value(QStringLiteral("BASE_ID")).isNull())
            applyStyle(p, QStringLiteral("HasntBase"));
        if (above(p, "WAS_UPDATE"))
            applyStyle(p, QStringLiteral("WasUpdate"));
        if (above(p, "WAS_EDIT"))
            applyStyle(p, QStringLiteral("WasEdit"));
    };
    // Leaving a column posts the edit, so a changed cell is stored without waiting for the row to
    // be left. The post in turn runs refreshGoodsLines for the other lines of the same goods.
    connect(grid, &DBGrid::columnExit, FDSStore, &FbDataSet::post);
}

void TFUserFrame::setUpActions()
{
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    on(ui->ARelativeRefresh, &TFUserFrame::ARelativeRefreshExecute);
    on(ui->ATopicRefresh, &TFUserFrame::ATopicRefreshExecute);
    on(ui->AUserFrameClear, &TFUserFrame::AUserFrameClearExecute);
    on(ui->AInfoValueClear, &TFUserFrame::AInfoValueClearExecute);
    on(ui->ARemoveGhostOldGoods, &TFUserFrame::ARemoveGhostOldGoodsExecute);
    on(ui->AStoreFilter, &TFUserFrame::AStoreFilterExecute);
    on(ui->AApplyFilter, &TFUserFrame::AApplyFilterExecute);
    // The topics may have changed in the manager, so the tree is built again from the local table
    // as soon as the call returns.
    on(ui->ATopicManager, [this] {
        ShowTopicManager();
        fillTopicTree();
    });
    setUpImport();
    setUpMerge();
    // Publishing waits for the check-out.
    ui->AStoreRefresh->setEnabled(false);
    // CheckedOut sets these again by editable(). Actions and buttons are switched separately in
    // both places, so a change to one pair has to be made to the other.
    for (QAction *a : {ui->AMergeStore, ui->AMergeStoreExit})
        a->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(ui->BMergeStore), static_cast<QWidget *>(ui->BMergeStoreExit)})
        w->setEnabled(false);

    const auto icon = [this](QAction *a, QStyle::StandardPixmap p) { a->setIcon(style()->standardIcon(p)); };
    icon(ui->ATopicRefresh, QStyle::SP_BrowserReload);
    icon(ui->ATopicManager, QStyle::SP_FileDialogDetailedView);
    icon(ui->ATopicAddSub, QStyle::SP_FileDialogNewFolder);
    icon(ui->ATopicEdit, QStyle::SP_FileDialogContentsView);
    icon(ui->ATopicDel, QStyle::SP_TrashIcon);
    icon(ui->ATopicImport, QStyle::SP_ArrowDown);
    icon(ui->AStoreRefresh, QStyle::SP_BrowserReload);
    icon(ui->AExtendGoodsImport, QStyle::SP_FileDialogContentsView);
    icon(ui->AUserFrameCopy, QStyle::SP_DialogApplyButton);
    icon(ui->AUserFrameClear, QStyle::SP_DialogResetButton);
    icon(ui->AStoreFilter, QStyle::SP_FileDialogListView);
    ui->TBTopic->addActions({ui->ATopicRefresh, ui->ATopicManager, ui->ATopicAddSub, ui->ATopicEdit, ui->ATopicDel});
    ui->TBImport->addAction(ui->ATopicImport);
    ui->TBImportMore->addActions({ui->AStoreRefresh, ui->AExtendGoodsImport, ui->AUserFrameCopy, ui->AUserFrameClear});
    ui->TBStore->addAction(ui->AStoreFilter);

    auto *treeMenu = new QMenu(this);
    treeMenu->addActions({ui->ATopicRefresh, ui->ATopicManager, ui->ATopicAddSub, ui->ATopicEdit, ui->ATopicDel});
    auto *storeMenu = new QMenu(this);
    storeMenu->setObjectName(QStringLiteral("PMStore"));
    storeMenu->addActions({ui->AStoreFilter, ui->AUserFrameClear, ui->AInfoValueClear, ui->ARemoveGhostOldGoods});
    // The menus go on the viewports, for in a Qt scroll area it is the viewport, not the outer
    // widget, that receives the mouse over the content.
    for (const auto &[owner, menu] : {std::pair<QWidget *, QMenu *>{ui->TVTopic->viewport(), treeMenu},
                                      {ui->DBStore->view()->viewport(), storeMenu}}) {
        AttachContextMenu(owner, menu);
    }
    new UserFrameGoods(this);
    setUpDialogs();
}

// Builds the goods select for a topic mode. Mode 1 takes its topics from SUB_TREE, which
// FillSubTree must have filled before the set is opened; mode 2 has no topic condition. The filter
// has to be empty or begin with AND, since it is put straight after a complete condition: mode 2
// with " AND (S.CLANN = 5)" gives "WHERE ( 1 = 1 )  AND (S.CLANN = 5)" and then the order by link
// position.
QString TFUserFrame::StoreSelectSql(int mode, const QString &filter)
{
    QString sql = kStoreColumns;
    if (mode == 1)
        sql += QStringLiteral(" JOIN SUB_TREE ST ON TS.TOPIC_ID = ST.ID ");
    sql += kInfoJoin;
    sql += mode == 1 || mode == 2 ? QStringLiteral(" WHERE ( 1 = 1 )") : QStringLiteral(" WHERE ( TS.TOPIC_ID = :ID )");
    sql += QStringLiteral(" {FILTER} {RSQL} ORDER BY TS.POS");
    return sql.replace(QStringLiteral("{FILTER}"), filter).replace(QStringLiteral("{RSQL}"), QString());
}

QString TFUserFrame::StoreRefreshSql(int mode, const QString &filter)
{
    // A refresh reads its own line: the goods, its link and its info row; the mode's topic condition stays
    // out, for the master's :ID is not the line's.
    QString sql = kStoreColumns;
    if (mode == 1)
        sql += QStringLiteral(" JOIN SUB_TREE ST ON TS.TOPIC_ID = ST.ID ");
    // The three old keys name one line: goods, link and info row. A line without an info row has a
    // null SI.ID, and null never equals null in SQL, so both sides turn null into 0 before they
    // are compared; the cast gives the parameter a type inside COALESCE. The filter stays in, so a
    // line edited out of the filter is no longer found by its refresh.
    return sql + kInfoJoin + QStringLiteral(" WHERE ( 1 = 1 ) ") + filter +
           QStringLiteral(" AND (S.ID = :OLD_ID ) AND (TS.ID = :OLD_TS_ID ) AND "
                          "(COALESCE(SI.ID, 0) = COALESCE(CAST(:OLD_SI_ID AS INTEGER), 0))");
}

// Clamped to the three known modes: an index of -1, when the combo has no current entry, becomes
// 0.
int TFUserFrame::topicMode() const
{
    return qBound(0, ui->DBCBTopicType->currentIndex(), 2);
}

// A value that is missing or is not a number becomes 0, which means no info field.
qint64 TFUserFrame::infoId() const
{
    return ui->DBLBInfoValueList->value().toLongLong();
}

// Reads from this window's section of the shop's settings; without the main services the fallback
// is returned.
QString TFUserFrame::setting(const QString &key, const QString &fallback) const
{
    MainServices *main = MainServices::instance();
    return main ? main->settings().ReadShopIni(kSection, key, fallback) : fallback;
}

bool TFUserFrame::RunCheckOut(MainServices *main)
{
    // The download replaces the frame's rows: they are no changes of the user's.
    const ChangeMarkingOff off(DMMain);
    // The result is computed before "off" is destroyed, so marking stays off for the whole base
    // call and comes back even if that call fails.
    return CheckedOutWindow::RunCheckOut(main);
}

// Brings a freshly checked-out window into its start state. References come first, then the tree,
// then the stored mode and info field, and last the goods, since each step reads what the one
// before has filled. It also runs when an earlier check-out is resumed, so it resets the flags and
// the filter instead of relying on a new window.
void TFUserFrame::CheckedOut()
{
    // A flag left true would make TVTopicChange ignore every selection in the tree.
    TreeFilling = false;
    ClearDone = false;
    FilterText.clear();
    ui->PCMain->setCurrentWidget(ui->TSTopicStore);
    ui->DBESearch->clear();
    if (!ARelativeRefreshExecute()) {
        // The check-out stays: the next show resumes it and refreshes again.
        abortLoad();
        return;
    }
    fillTopicTree();
    ATopicRefreshExecute();
    bool ok = false;
    // A stored mode that is not a number or lies outside 0 to 2 falls back to 0, the topic alone.
    const int mode = setting(QStringLiteral("TopicType"), QStringLiteral("0")).toInt(&ok);
    ui->DBCBTopicType->setCurrentIndex(ok && mode >= 0 && mode <= 2 ? mode : 0);
    // Without a stored choice the first info field is taken; when there is no info field at all,
    // no number can be read and the choice becomes 0.
    const QString first = FDSInfoValueList->isActive() && !FDSInfoValueList->isEmpty()
                              ? FDSInfoValueList->valueAt(0, 0).toString()
                              : QString();
    const qint64 info = setting(QStringLiteral("InfoValueList"), first).toLongLong(&ok);
    ui->DBLBInfoValueList->setValue(QString::number(ok ? info : 0));
    // Called before DBCBTopicTypeChange on purpose: while the goods are closed it only sets their
    // INFO_ID, so they are opened once with the right info field instead of being read twice.
    DBLBInfoValueListChange();
    DBCBTopicTypeChange();
    AStoreProfileInitExecute();
    // A read-only frame takes no imports.
    for (QAction *a : {ui->ATopicImport, ui->AExtendGoodsImport, ui->AStoreServerRequest, ui->ALoadStore,
                       ui->AMergeStore, ui->AMergeStoreExit})
        a->setEnabled(editable());
    ui->BMergeStore->setEnabled(editable());
    ui->BMergeStoreExit->setEnabled(editable());
    ui->DBESearch->setEnabled(editable());
    ui->DBCBProfile->setEnabled(editable());
    m_fast->restoreLayout();
}

// Serves the first check-out, when the sets are still closed, and later refreshes, when they have
// to be read again.
void TFUserFrame::refreshOpen(FbDataSet *dataSet)
{
    dataSet->isActive() ? dataSet->fullRefresh() : dataSet->open();
}

// Fetches the reference tables and rebuilds everything that shows them. It returns false when no
// transfer could begin, with nothing touched, or when the fetch failed. In the second case the
// local tables are still opened and shown, and only syncInfoValues is left out.
bool TFUserFrame::ARelativeRefreshExecute()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return false;
    const bool ok = FServerGo->GetTables(this, QStringLiteral("GET_USER_FRAME_RELATIVE"), QString(), 0);
    FServerGo->EndTransfer(this);
    refreshOpen(FDSTopic);
    for (FbDataSet *d : m_lookups)
        refreshOpen(d);
    readStyleSheetPath();
    rebuildFilterPacks();
    // Only the shop's values just brought are the measure: an old or empty copy would unlink the frame's.
    if (ok)
        syncInfoValues();
    refreshOpen(FDSInfoValueList);
    // The set was already read with the other lookups, but syncInfoValues may have changed
    // U_INFO_VALUE since.
    refreshOpen(FDSValueName);
    // The chooser's entries: none, then every info field.
    const QVariant chosen = ui->DBLBInfoValueList->value();
    // Emptying the lists would lose the choice, so it was saved first and is set again once the
    // entries are back.
    ui->DBLBInfoValueList->clearLists();
    ui->DBLBInfoValueList->addEntry(LangText(LangMessages, QStringLiteral("NoInfoColumn")), QStringLiteral("0"));
    for (int row = 0; row < FDSInfoValueList->recordCount(); ++row)
        ui->DBLBInfoValueList->addEntry(FDSInfoValueList->valueAt(row, 2).toString(),
                                        FDSInfoValueList->valueAt(row, 0).toString());
    ui->DBLBInfoValueList->setValue(chosen.isNull() ? QVariant(QStringLiteral("0")) : chosen);
    fillInfoTree();
    m_info->reopen();
    m_fast->reopenPages(userId());
    // The topics were read again, so the master row has to be found once more for the current tree
    // node.
    if (FDSStore->isActive())
        TVTopicChange(ui->TVTopic->currentItem());
    return ok;
}

// Takes the first FILES_CSS entry by position and builds shop folder, upload-time folder and file
// name into one native path. The left join returns an entry without a file as a null name; then,
// as after a failed read, the path stays empty.
void TFUserFrame::readStyleSheetPath()
{
    StyleSheetPath.clear();
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT fkv.file_name, fkv.upload_time FROM cut_key_value kv LEFT JOIN "
                             "cut_files_key_value fkv  ON kv.id = fkv.elem_id WHERE kv.key_set_code = 'FILES_CSS' "
                             "ORDER BY kv.pos"));
    if (!q->exec())
        return;
    if (!q->eof() && !q->value(0).isNull()) {
        MainServices *main = MainServices::instance();
        const QString folder = main ? main->shopFolder() : QString();
        StyleSheetPath = QDir::toNativeSeparators(folder + FileStoreFolder(q->value(1).toDateTime()) +
                                                  QLatin1Char('/') + q->value(0).toString());
    }
    q->close();
}

void TFUserFrame::rebuildFilterPacks()
{
    const auto text = [this](const char *key) { return LangText(LangMessages, QLatin1String(key)); };
    // The caption key is "f_" plus the column name, so code_shop looks up f_code_shop, and a
    // column added here needs such a text. The "S" is the alias of U_STORE in kStoreColumns; the
    // conditions are only valid in selects that use it.
    const auto pack = [&](quint8 kind, const char *name) {
        return FilterPacks::field(kind, QLatin1String(name), text(("f_" + QByteArray(name)).constData()),
                                  QStringLiteral("S"));
    };
    const auto heading = [&](const char *key) { return FilterPacks::field(28, QString(), text(key)); };
    const auto set = [&](const char *name, QStringList items) {
        TFilterPack p = pack(29, name);
        p.SetItems = items;
        return p;
    };
    // Put in front of the brand and provider choices, so that the user can also search for goods
    // with neither.
    const QString null = FilterPacks::nullItem(text("KorvanNull"));
    const auto keysOf = [](const char *set) {
        return FrameQueries::keyLines(QStringLiteral("SELECT KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = '%1' "
                                       "ORDER BY POS")
                            .arg(QLatin1String(set)));
    };
    // Built by itself because its caption key is f_id and not the f_base_id that pack() would
    // form.
    TFilterPack id = pack(3, "base_id");
    id.Caption = text("f_id");
    TFilterPacks packs{id, heading("f_common")};
    for (const char *name : {"code_shop", "code_prov", "code_made", "name"})
        packs << pack(1, name);
    packs << set("brand_id", QStringList{null} + FrameQueries::keyLines(QStringLiteral("SELECT id, name FROM cut_brand ORDER BY pos")));
    packs << pack(3, "clann") << pack(3, "relate_id") << pack(11, "create_time") << pack(11, "update_time");
    packs << heading("f_option");
    packs << set("provider_id",
                 QStringList{null} + FrameQueries::keyLines(QStringLiteral("SELECT id, name FROM cut_provider ORDER BY pos")));
    packs << set("no_visible", {QStringLiteral("0=") + text("f_no_visible_0"), QStringLiteral("1=") + text("f_no_visible_1")});
    packs << set("status_key", keysOf("STORE_STATUS_KEY")) << set("kind_key", keysOf("STORE_KIND_KEY"))
          << set("state_key", keysOf("STORE_STATE_KEY")) << set("templ_key", keysOf("STORE_TEMPL_KEY"));
    packs << heading("f_seo");
    for (const char *name : {"seo_psu", "seo_title", "seo_descr", "seo_keywords", "seo_link", "seo_alt"})
        packs << pack(1, name);
    ui->FrameLocalFilter->Packs = packs;
    // The entries are shown afresh from the new list, so earlier ticks are gone. FilterText
    // changes only with the next accept.
    ui->FrameLocalFilter->AInitExecute();
}

// Brings the frame's info values in line with the shop's copy in IMP_INFO_VALUE, matched by
// base_id. With shop ids 7 and 9 and local base_ids 7 and 8, the row of 7 is updated, 9 is
// inserted, and the row of 8 stays but loses its base_id. Values and goods info rows whose info
// field is gone from CUT_INFO are then deleted. One commit at the end covers all steps.
void TFUserFrame::syncInfoValues()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    UpdateWork work(DMMain, QStringLiteral("USER_FRAME_INFO_VALUES"));
    FbQuery *update = work.prepare(QStringLiteral(
        "UPDATE u_info_value SET name = :NAME, descr = :DESCR, kind_key = :KIND_KEY, params = :PARAMS,  seo_code = "
        ":SEO_CODE, pos = :POS WHERE base_id = :BASE_ID"));
    FbQuery *insert = work.prepare(QStringLiteral(
        "INSERT INTO u_info_value (id, user_id, base_id, info_id, name, descr, kind_key, params, seo_code, pos ) VALUES "
        "(:ID, :USER_ID, :BASE_ID, :INFO_ID, :NAME, :DESCR, :KIND_KEY, :PARAMS, :SEO_CODE, :POS)"));
    const QStringList fields = {"NAME", "DESCR", "KIND_KEY", "PARAMS", "SEO_CODE", "POS"};
    // Rows are read first: the statements change the table the selects read.
    const auto rows = [](const QString &sql) {
        QList<QVariantMap> out;
        FbQuery q(DMMain->FIBDatabase);
        q.setTransaction(DMMain->FIBTransactionUpDate);
        q.setSql(sql);
        if (!q.exec())
            return out;
        for (; !q.eof(); q.next()) {
            QVariantMap row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row.insert(q.fieldName(i).toUpper(), q.value(i));
            out << row;
        }
        q.close();
        return out;
    };
    for (const QVariantMap &row :
         rows(QStringLiteral("SELECT id, name, descr, kind_key, params, seo_code, pos FROM imp_info_value imp WHERE "
                             "EXISTS (  SELECT my.base_id FROM u_info_value my WHERE my.base_id = imp.id ) "))) {
        // The selected id is the shop's, so it is bound as BASE_ID; the local ID is not touched.
        QVariantMap params{{QStringLiteral("BASE_ID"), row.value(QStringLiteral("ID"))}};
        for (const QString &f : fields)
            params.insert(f, row.value(f));
        work.run(update, params);
    }
    for (const QVariantMap &row : rows(QStringLiteral(
             "SELECT imp.id AS base_id, imp.info_id, imp.name, imp.descr, imp.kind_key, imp.params, imp.seo_code, "
             "imp.pos  FROM imp_info_value imp WHERE NOT EXISTS ( SELECT my.base_id FROM u_info_value my  WHERE "
             "imp.id = my.base_id ) ORDER BY imp.pos"))) {
        // The select's column names are already the insert's parameter names, which is why imp.id
        // is selected AS base_id. Only the new local ID and the user have to be added.
        QVariantMap params = row;
        params.insert(QStringLiteral("ID"), DMMain->GenId(QStringLiteral("GEN_U_INFO_VALUE_ID")));
        params.insert(QStringLiteral("USER_ID"), userId());
        work.run(insert, params);
    }
    // The row is unlinked, not deleted, so goods that use the value keep it.
    work.exec(QStringLiteral("UPDATE u_info_value SET base_id = NULL WHERE id IN ( SELECT my.id FROM u_info_value my  "
                             "WHERE NOT EXISTS ( SELECT imp.id FROM imp_info_value imp WHERE imp.id = my.base_id ) AND "
                             "my.base_id IS NOT NULL )"));
    // Runs after the inserts, so a value just added for an info field that CUT_INFO lacks is
    // removed as well.
    work.exec(QStringLiteral("DELETE FROM u_info_value iv WHERE NOT EXISTS ( SELECT i.id FROM cut_info i WHERE "
                             "iv.info_id = i.id )"));
    work.exec(QStringLiteral("DELETE FROM u_store_info si WHERE NOT EXISTS ( SELECT i.id FROM cut_info i WHERE "
                             "si.info_id = i.id )"));
    work.commit();
    QApplication::restoreOverrideCursor();
}

void TFUserFrame::fillTopicTree()
{
    // Read before the tree is filled, because TVTopicChange looks the selected node up in this
    // set. TreeFilling goes to the fill routine, and selections are ignored while it is true.
    refreshOpen(FDSTopic);
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("CUT_TOPIC"), ui->TVTopic, TopicTree, TreeFilling);
    if (QTreeWidgetItem *first = ui->TVTopic->topLevelItem(0)) {
        first->setExpanded(true);
        // Only when the fill left no current node. The selection runs TVTopicChange and so moves
        // the master to the first topic.
        if (!ui->TVTopic->currentItem())
            ui->TVTopic->setCurrentItem(first);
    }
}

void TFUserFrame::fillInfoTree()
{
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("CUT_INFO"), ui->TVInfo, PlainTree, TreeFilling);
}

void TFUserFrame::ATopicRefreshExecute()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->GetTables(this, QStringLiteral("GET_SELECT_TOPIC"), QString(), 0);
    FServerGo->EndTransfer(this);
    // The tree is filled from the local table whether or not the fetch succeeded, so after a
    // failure it shows the topics already there.
    fillTopicTree();
}

void TFUserFrame::TVTopicChange(QTreeWidgetItem *current)
{
    if (TreeFilling)
        return;
    const qint64 id = TreeNodeId(current);
    // Has to be read before LocateTreeNode moves the master row; afterwards the two IDs would
    // agree whenever the node was found.
    const bool same =
        FDSTopic->isActive() && !FDSTopic->isEmpty() && FDSTopic->value(QStringLiteral("ID")).toLongLong() == id;
    // SUB_TREE must hold the new node's subtopics before the master moves, for the goods select of
    // mode 1 joins that table.
    if (topicMode() == 1)
        FillSubTree(*DMMain->QUpdate, current);
    DSTopic->setAutoEdit(LocateTreeNode(*FDSTopic, current));
    // The subtopics changed with the node even where the master row did not move.
    if (topicMode() == 1 && same && FDSStore->isActive())
        FDSStore->fullRefresh();
    updateStoreActions();
}

void TFUserFrame::TVTopicClick()
{
    UnmarkTopicNodes(ui->TVTopic);
    // With all goods shown a node has no effect on the list, so a click on one switches back to
    // the single topic. The handler is called directly after the index is set.
    if (topicMode() == 2) {
        ui->DBCBTopicType->setCurrentIndex(0);
        DBCBTopicTypeChange();
    }
}

// Reopens the goods under the current mode and filter; the filter actions end here too. If the set
// does not close, the old SQL and rows stay. Select and refresh get the same mode and filter,
// otherwise a line's refresh would be judged by other conditions than the list.
void TFUserFrame::DBCBTopicTypeChange()
{
    if (!FDSStore->close())
        return;
    const int mode = topicMode();
    if (mode == 1)
        FillSubTree(*DMMain->QUpdate, ui->TVTopic->currentItem());
    FDSStore->setSelectSql(StoreSelectSql(mode, FilterText));
    FDSStore->setRefreshSql(StoreRefreshSql(mode, FilterText));
    FDSStore->open();
    updateStoreActions();
}

void TFUserFrame::DBLBInfoValueListChange()
{
    // A pending edit is stored under the old info field before the parameter changes; if it cannot
    // be posted, the goods keep the old field.
    if (!FDSStore->postPending())
        return;
    const qint64 id = infoId();
    // The value names are read before the goods, so that VALUE_NAME is looked up among the values
    // of the new field.
    FDSValueName->setParam(QStringLiteral("INFO_ID"), id);
    if (FDSValueName->isActive())
        FDSValueName->fullRefresh();
    FDSStore->setParam(QStringLiteral("INFO_ID"), id);
    if (FDSStore->isActive())
        FDSStore->fullRefresh();
    QString type;
    for (int row = 0; row < FDSInfoValueList->recordCount(); ++row) {
        if (FDSInfoValueList->valueAt(row, 0).toLongLong() == id)
            type = FDSInfoValueList->valueAt(row, 1).toString();
    }
    DBGrid *grid = ui->DBStore;
    // At most one value column shows: the name for a kSet field, the number for a kDecimal field.
    // Without a field, or with another type, both are hidden.
    grid->column(GridColumnIndex(grid, QStringLiteral("VALUE_NAME")))->setVisible(id != 0 && type == QLatin1String("kSet"));
    grid->column(GridColumnIndex(grid, QStringLiteral("VALUE_DEC")))
        ->setVisible(id != 0 && type == QLatin1String("kDecimal"));
}

void TFUserFrame::refreshGoodsLines()
{
    // Every line of the posted goods reads its row again, so one line's old values never overwrite an edit
    // made through another line of the same goods.
    if (m_refreshingLines || !FDSStore->isActive())
        return;
    // While the flag is set, a nested call returns at the check above; the rollback resets it on
    // every way out.
    const QScopedValueRollback<bool> guard(m_refreshingLines, true);
    const int current = FDSStore->currentRow();
    const QVariant id = FDSStore->value(QStringLiteral("ID"));
    const int idField = FDSStore->fieldIndex(QStringLiteral("ID"));
    // Rows are collected before the cursor moves. If a goods stands in rows 4, 9 and 15 and row 9
    // was posted, the list holds 4 and 15.
    QList<int> lines;
    for (int row = 0; row < FDSStore->recordCount(); ++row) {
        if (row != current && FDSStore->valueAt(row, idField) == id)
            lines << row;
    }
    if (lines.isEmpty())
        return;
    // Keeps the grid from following the cursor through the rows; the current row is put back
    // before the controls are switched on again.
    FDSStore->disableControls();
    for (int row : lines) {
        FDSStore->setCurrentRow(row);
        FDSStore->refresh();
    }
    FDSStore->setCurrentRow(current);
    FDSStore->enableControls();
}

void TFUserFrame::updateStoreActions()
{
    // The goods actions come with their own part of the window.
    if (m_info)
        m_info->updateTopicActions();
}

// Empties the frame's goods with their links, files, info rows and sets, asking first if any goods
// is marked changed. ClearDone records that the user agreed or had nothing to lose, not that the
// deletes succeeded; CancelStep reads it right after the call.
void TFUserFrame::AUserFrameClearExecute()
{
    ClearDone = false;
    if (FrameQueries::count(QStringLiteral("SELECT COUNT(*) FROM u_store WHERE was_update = 1")) >= 1 &&
        LangMessage(LangMessages, QStringLiteral("UpdateLose"), {}, windowTitle(), 52, this) != ModalLayer::IdYes)
        return;
    ClearDone = true;
    runAutoCommit({QStringLiteral("DELETE FROM u_topic_store"), QStringLiteral("DELETE FROM u_store"),
                   QStringLiteral("DELETE FROM u_files_store"), QStringLiteral("DELETE FROM u_store_info"),
                   QStringLiteral("DELETE FROM u_store_set")});
    if (FDSStore->isActive())
        FDSStore->fullRefresh();
}

void TFUserFrame::AInfoValueClearExecute()
{
    runAutoCommit({QStringLiteral("DELETE FROM u_info_value"), QStringLiteral("DELETE FROM u_files_info_value")});
    refreshOpen(FDSValueName);
    m_info->reopen();
    if (FDSStore->isActive())
        FDSStore->fullRefresh();
}

// First drops links to topics that no longer exist, then goods without a link. In this order a
// goods whose only topic is gone loses its link and then goes itself; the other way round it would
// survive the run. Unchanged goods are offered for removal only above the limit: 500 pass without
// a question, 501 bring it, and only a yes deletes them.
void TFUserFrame::ARemoveGhostOldGoodsExecute()
{
    runAutoCommit({QStringLiteral("DELETE FROM u_topic_store ts WHERE NOT EXISTS ( SELECT ts.id FROM cut_topic t WHERE "
                                  "ts.topic_id = t.id )"),
                   QStringLiteral("DELETE FROM u_store s WHERE NOT EXISTS ( SELECT s.id FROM u_topic_store ts WHERE "
                                  "ts.store_id = s.id )")});
    if (FrameQueries::count(QStringLiteral("SELECT COUNT(*) FROM u_store WHERE was_update = 0")) > kStaleGoodsAsk &&
        LangMessage(LangMessages, QStringLiteral("SafeRemoveGoods"), {}, windowTitle(), 36, this) == ModalLayer::IdYes)
        runAutoCommit({QStringLiteral("DELETE FROM u_store u_s WHERE u_s.was_update = 0")});
    if (FDSStore->isActive())
        FDSStore->fullRefresh();
}

void TFUserFrame::AStoreFilterExecute()
{
    const bool on = ui->AStoreFilter->isChecked();
    ui->GBFilter->setVisible(on);
    ui->SFilter->setVisible(on);
    if (on) {
        // The accept comes back through AfterAccept to AApplyFilterExecute, which takes the
        // fragment and reopens the goods. If the frame refuses a bad number list, the goods stay
        // as they are.
        ui->FrameLocalFilter->AAcceptFilterExecute();
    } else {
        // Only this window's copy is cleared. The frame keeps its ticks, so switching the filter
        // on again applies the same conditions.
        FilterText.clear();
        DBCBTopicTypeChange();
    }
}

void TFUserFrame::AApplyFilterExecute()
{
    FilterText = ui->FrameLocalFilter->FilterText;
    DBCBTopicTypeChange();
}

bool TFUserFrame::PrepareCheckIn()
{
    // The open edit is posted first, because the clean-up deletes by the stored rows and then
    // rereads the set. If the edit cannot be posted, nothing is removed.
    if (!FDSStore->postPending())
        return false;
    ARemoveGhostOldGoodsExecute();
    return true;
}

void TFUserFrame::AcceptedCheckIn()
{
    ComplianceTest();
}

// Asks the server which goods need bringing again and marks them with was_edit. Each child of the
// answer's TABLE element carries a shop id, which is matched against base_id. The old marks are
// cleared only after the answer has been parsed, so a failed command or unreadable answer leaves
// them as they were. If any goods ends up marked, the user is asked whether to import those again.
void TFUserFrame::ComplianceTest()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_user_frame.php"));
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoData"));
    FServerGo->ClearParams();
    const bool ok = FServerGo->RunCommand(QStringLiteral("TEST_UPDATE_GOODS"), TFServerGo::RepeatOnNoAnswer);
    // Copied before EndTransfer, so that the parsing does not depend on the transfer still being
    // open.
    const QString answer = ok ? FServerGo->AnswerText : QString();
    FServerGo->EndTransfer(this);
    if (!ok)
        return;
    QDomDocument doc;
    if (!doc.setContent(answer))
        return;
    const QDomNodeList rows = doc.documentElement().firstChildElement(QStringLiteral("TABLE")).childNodes();
    UpdateWork work(DMMain, QStringLiteral("USER_FRAME_COMPLIANCE"));
    work.exec(QStringLiteral("UPDATE u_store SET was_edit = 0"));
    FbQuery *mark = work.prepare(QStringLiteral("UPDATE u_store SET was_edit = 1 WHERE base_id = :ID"));
    ui->QPBProgress->setRange(0, int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const QString id = rows.at(i).toElement().attribute(QStringLiteral("id"));
        bool number = false;
        const qint64 base = id.toLongLong(&number);
        // An id that is not a number marks nothing, but still counts in the progress.
        if (number)
            work.run(mark, {{QStringLiteral("ID"), base}});
        ui->QPBProgress->setValue(i + 1);
    }
    work.commit();
    if (FDSStore->isActive())
        FDSStore->fullRefresh();
    if (FrameQueries::count(QStringLiteral("SELECT COUNT(*) FROM u_store WHERE was_edit = 1")) == 0)
        return;
    const int answerKey = LangMessage(LangMessages, QStringLiteral("NeedUpdateGoods"), {}, windowTitle(), 51, this);
    // Cancel stops a publishing run that began with this check-in.
    if (answerKey == ModalLayer::IdCancel)
        FServerGo->Success = false;
    else if (answerKey == ModalLayer::IdYes)
        reImportChanged();
}

// Gives the check-out up. BAccept is hidden, but its enabled state still tells the edit look from
// the read-only one. In the edit look the goods are cleared first, which may ask the user; only
// after that consent are the info values cleared and the locks on the server released. A false
// result means that the window is not to close.
bool TFUserFrame::CancelStep(MainServices *main)
{
    if (!main)
        return false;
    if (!ui->BAccept->isEnabled()) {
        // Read only: nothing was taken, nothing is asked of the server.
        main->settings().WriteShopIni(QStringLiteral("Timeout"), objectName(), QStringLiteral("False"));
        return true;
    }
    AUserFrameClearExecute();
    if (!ClearDone) {
        // The user kept the changes: the window stays.
        setCloseResult(CloseNone);
        return false;
    }
    AInfoValueClearExecute();
    return main->CheckInTableSet(this, kPut, TFServerGo::ReleaseLocks);
}

QAbstractButton *TFUserFrame::closeQuestionSaveButton() const
{
    // Publish and exit in the edit look; in the read-only look the question presses Cancel.
    return ui->BMergeStoreExit->isEnabled() ? static_cast<QAbstractButton *>(ui->BMergeStoreExit)
                                            : static_cast<QAbstractButton *>(ui->BSent);
}

void TFUserFrame::FormClose()
{
    if (MainServices *main = MainServices::instance()) {
        ShopSettings &s = main->settings();
        // CheckedOut reads both values back, so the next check-out begins with the same mode and
        // info field.
        s.WriteShopIni(kSection, QStringLiteral("TopicType"), QString::number(topicMode()));
        s.WriteShopIni(kSection, QStringLiteral("InfoValueList"), ui->DBLBInfoValueList->value().toString());
    }
    m_fast->saveLayout();
    if (ui->AStoreFilter->isChecked()) {
        // setChecked does not emit triggered, so AStoreFilterExecute does not run and the goods
        // are not reopened while closing. The panel and splitter are therefore hidden here, and
        // CheckedOut clears FilterText.
        ui->AStoreFilter->setChecked(false);
        ui->GBFilter->hide();
        ui->SFilter->hide();
    }
    CheckedOutWindow::FormClose();
}
