/*
 * Keeps a local working copy of the shop's clients and their profile values, edits it in two
 * linked grids and exchanges it with the server. A show starts a timer whose handler downloads the
 * reference lists, drops the rows with nothing to send and reads the settings; a filter profile
 * then brings the clients it finds. Edits only mark local rows through WAS_UPDATE, WILL_DELETE or
 * an absent BASE_ID, and BSaveClick sends what is marked. FDSClient is the master of
 * FDSClientFieldValue, so pending edits are posted before either list is read again. A server
 * exchange runs between BeginTransfer and EndTransfer.
 */
#include "orders/clients/TFClientManager.h"

#include "catalogue/filters/SmartFilterProfiles.h"
#include "catalogue/filters/TFSmartFilter.h"
#include "exchange/TFServerGo.h"
#include "orders/ClientProfile.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/ContextMenu.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/LayoutBounds.h"
#include "shell/MainServices.h"
#include "shell/RowLoop.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/TextRoutines.h"
#include "shell/UpdateWork.h"
#include "shell/WindowRegistry.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFClientManager.h"

#include <QAbstractItemView>
#include <QDomDocument>
#include <QFile>
#include <QMenu>
#include <QShortcut>
#include <QShowEvent>
#include <QTableView>

TFClientManager *FClientManager = nullptr;

namespace {

// These constants exist for their initialisers, which run during static initialisation and before
// a window is created; nothing reads the values themselves.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AClientManager"), FClientManager);
// The clients' passwords (the server's marker, or a new password typed over it) never reach a log.
[[maybe_unused]] const bool secretPass = FbDatabase::addSecretColumn(QStringLiteral("PASS"));

// The report designer takes the current client while the window shows.
[[maybe_unused]] const bool designSource = [] {
    ReportRun::addDesignSource(2, [] {
        // The global pointer is tested at each call, since the window may be gone while this
        // source stays registered. Without a visible window and a current client the designer gets
        // an empty set.
        if (!FClientManager || !FClientManager->isVisible() || !FClientManager->FDSClient->isActive() ||
            FClientManager->FDSClient->isEmpty())
            return ReportVariables();
        return ReportVariables{{QStringLiteral("client_id"),
                                QString::number(FClientManager->FDSClient->value(QStringLiteral("ID")).toLongLong())}};
    });
    return true;
}();

const QString kScript = QStringLiteral("sc_client_manager.php");
const QString kSection = QStringLiteral("ClientManager");
const QString kOperation = QStringLiteral("UPDATE_CLIENT");
// What the server sends in place of a password's digest and reads back as "unchanged".
const QString kPassKept = QStringLiteral("[kept-on-server]");

// Text that is not wholly an int gives the fallback: " 12 " gives 12, while "12a", an empty text
// or a number too large for int give the fallback.
int numberOr(const QString &text, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

// One local statement kept whole and committed.
bool runLocal(const QString &sql, const QVariantMap &params = {})
{
    // Each call commits on its own, so a run of several calls is not one unit: if the second
    // fails, the first stays done. Steps that must stand or fall together share one UpdateWork
    // instead.
    UpdateWork work(DMMain, QStringLiteral("CLIENT_MANAGER_STEP"));
    work.exec(sql, params);
    return work.commit();
}

// The first rows' first column of a local select with parameters, as texts.
QStringList localColumn(const QString &sql, const QVariantMap &params)
{
    // A failed select and one without rows both give an empty list; callers take value(0), which
    // is then an empty text.
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    QStringList out;
    if (!q.exec())
        return out;
    for (; !q.eof(); q.next())
        out << q.value(0).toString();
    q.close();
    return out;
}

// FIELD_ID is tested in the join, not in a WHERE, so a client without a value for the chosen field
// stays in the list with F_ID, F_CONTENT and F_MASK_EDIT null. The list and the single-row refresh
// share this text, so both need the FIELD_ID parameter.
const char *const kClientSelect =
    "SELECT C.ID, C.WAS_UPDATE, C.GROUP_ID, C.LOGIN, C.PASS, C.DISCOUNT, C.ORDER_SUM, C.REG_DATE, C.LAST_DATE, "
    "CFV.ID AS F_ID, CFV.CONTENT AS F_CONTENT, CF.MASK_EDIT AS F_MASK_EDIT FROM CLIENT C "
    "LEFT JOIN CLIENT_FIELD_VALUE CFV ON C.ID = CFV.CLIENT_ID AND CFV.FIELD_ID = :FIELD_ID "
    "LEFT JOIN CUT_CLIENT_FIELD CF ON CFV.FIELD_ID = CF.ID ";
// The inner join leaves out values whose field is not in the local copy of the profile. TAB_NAME
// is indented two spaces per level, so TLEVEL 3 puts six before the name, and a null level counts
// as 0.
const char *const kValueSelect =
    "SELECT CFV.ID, CFV.BASE_ID, CFV.WAS_UPDATE, CFV.WILL_DELETE, CFV.CLIENT_ID, CFV.FIELD_ID, CFV.CONTENT, "
    "LPAD('', 2 * COALESCE(CF.TLEVEL, 0)) || CF.NAME AS TAB_NAME, CF.FOLDER, CF.SKEY, CF.KIND_KEY, CF.SPEC_KEY, "
    "CF.MASK_EDIT, CF.READ_ONLY FROM CLIENT_FIELD_VALUE CFV JOIN CUT_CLIENT_FIELD CF ON CFV.FIELD_ID = CF.ID ";

} // namespace

TFClientManager::TFClientManager(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFClientManager>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AClientManager"));

    // The data sets come first, because the grids, the service panel and the field list below take
    // their pointers.
    buildDataSets();
    buildGrids();
    m_reports = new ReportRun({this, ui->DBLBReport, ui->AReportStart, ui->PProgress, ui->QPBProgress});
    FDSReport = m_reports->FDSReport;
    ui->DBLBReport->setEnabled(true);

    ServicePanel::Widgets service{ui->GBService, ui->DBLBService, ui->SBRotate, ui->SBRefresh, ui->SService};
    m_service = new ServicePanel(this, 2, "FDSService", QStringLiteral("EWBService"), service, &LangMessages);
    FDSService = m_service->pagesDataSet();
    m_service->body = [this] { return serviceBody(); };
    // The service page is built for the current client and value, so opening, posting or moving in
    // either list restarts it.
    for (FbDataSet *d : {FDSClient, FDSClientFieldValue})
        for (auto signal : {&FbDataSet::opened, &FbDataSet::afterPost, &FbDataSet::afterScroll})
            connect(d, signal, m_service, &ServicePanel::restart);
    auto *serviceKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    // The shortcut answers only while the focus is inside this window, which leaves the same keys
    // free in the others.
    serviceKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(serviceKey, &QShortcut::activated, m_service, &ServicePanel::restart);

    ui->DBLBClientFieldList->setKeyField(QStringLiteral("ID"));
    ui->DBLBClientFieldList->setListField(QStringLiteral("TAB_NAME"));
    // Key 0 is the entry for no field; chosenFieldId then returns 0, and the code that uses it
    // treats 0 as nothing chosen.
    ui->DBLBClientFieldList->setSpecialEntry(0, QString());
    ui->DBLBClientFieldList->setListDataSet(FDSClientFieldList);
    connect(ui->DBLBClientFieldList, &DBLookupComboBox::keyValueChanged, this,
            &TFClientManager::DBLBClientFieldListChange);
    connect(ui->DBCBProfile, &QComboBox::currentIndexChanged, this, [this](int index) {
        ui->AClientRefresh->setEnabled(index > 0);
    });
    // activated comes only from the user's choice, while currentIndexChanged also comes from code.
    // Filling the box therefore starts no download, and choosing the same profile again does fetch
    // it again.
    connect(ui->DBCBProfile, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            AClientRefreshExecute();
    });
    buildActions();

    // A single shot lets showEvent finish and return to the event loop before TGetDataTimer begins
    // its download.
    TGetData.setSingleShot(true);
    TGetData.setInterval(100);
    connect(&TGetData, &QTimer::timeout, this, &TFClientManager::TGetDataTimer);

    ui->PProgress->hide();
    ui->QPBProgress->setTextVisible(false);
    ui->SClient->setStretchFactor(0, 3);
    ui->SClient->setStretchFactor(1, 2);
    ui->SClient->setSizes({640, 360});
    m_service->setPanelShown(false);

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFClientManager::~TFClientManager()
{
    if (FClientManager == this)
        FClientManager = nullptr;
}

void TFClientManager::buildDataSets()
{
    FDSClientGroup = NewDataSet(this, "FDSClientGroup",
                                {.select = "SELECT ID, NAME, PRICE_NUM, DISCOUNT, POS FROM CUT_CLIENT_GROUP ORDER BY POS"});
    FDSKindKey = NewDataSet(this, "FDSKindKey",
                            {.select = "SELECT KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE "
                                       "WHERE KEY_SET_CODE = 'CLIENT_FIELD_KIND_KEY' ORDER BY POS"});
    FDSSpecKey = NewDataSet(this, "FDSSpecKey",
                            {.select = "SELECT KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE "
                                       "WHERE KEY_SET_CODE = 'CLIENT_FIELD_SPEC_KEY' ORDER BY POS"});
    FDSClientFieldList = NewDataSet(this, "FDSClientFieldList",
                                    {.select = "SELECT C.ID, C.NAME, LPAD('', 2 * COALESCE(C.TLEVEL, 0)) || C.NAME "
                                               "AS TAB_NAME, C.FOLDER FROM CUT_CLIENT_FIELD C ORDER BY C.ABSINDEX"});
    // The update writes the literal 1 into WAS_UPDATE whatever the row holds, so a posted edit
    // marks its client for the next save. F_CONTENT belongs to another table and is not among the
    // updated columns; writeContent stores it.
    FDSClient = NewDataSet(
        this, "FDSClient",
        {.select = QLatin1String(kClientSelect) + QStringLiteral("ORDER BY C.ID"),
         .update = "UPDATE CLIENT SET WAS_UPDATE = 1, GROUP_ID = :GROUP_ID, LOGIN = :LOGIN, PASS = :PASS, "
                   "DISCOUNT = :DISCOUNT, ORDER_SUM = :ORDER_SUM, REG_DATE = :REG_DATE, LAST_DATE = :LAST_DATE "
                   "WHERE ID = :OLD_ID",
         .refresh = QLatin1String(kClientSelect) + QStringLiteral("WHERE C.ID = :ID"),
         .autoCommit = true});
    // The select needs this parameter before its first open, and no field is chosen yet.
    FDSClient->setParam(QStringLiteral("FIELD_ID"), 0);
    FDSClient->addLookupField(QStringLiteral("GROUP_NAME"), QStringLiteral("GROUP_ID"), FDSClientGroup,
                              QStringLiteral("ID"), QStringLiteral("NAME"));
    // The name :ID has two meanings here: in the select it is the master's client ID, in the
    // refresh it is the ID of the value row itself. The update marks the value with WAS_UPDATE = 1
    // in the same way as the client's.
    FDSClientFieldValue = NewDataSet(
        this, "FDSClientFieldValue",
        {.select = QLatin1String(kValueSelect) + QStringLiteral("WHERE CFV.CLIENT_ID = :ID ORDER BY CF.ABSINDEX"),
         .update = "UPDATE CLIENT_FIELD_VALUE SET WAS_UPDATE = 1, BASE_ID = :BASE_ID, WILL_DELETE = :WILL_DELETE, "
                   "CLIENT_ID = :CLIENT_ID, FIELD_ID = :FIELD_ID, CONTENT = :CONTENT WHERE ID = :OLD_ID",
         .refresh = QLatin1String(kValueSelect) + QStringLiteral("WHERE CFV.ID = :ID"),
         .master = FDSClient,
         .autoCommit = true});
    FDSClientFieldValue->addLookupField(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_KEY"), FDSKindKey,
                                        QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    FDSClientFieldValue->addLookupField(QStringLiteral("SPEC_NAME"), QStringLiteral("SPEC_KEY"), FDSSpecKey,
                                        QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    DSClient = NewDataSource(this, "DSClient", FDSClient);
    DSClientFieldValue = NewDataSource(this, "DSClientFieldValue", FDSClientFieldValue);

    for (auto signal : {&FbDataSet::opened, &FbDataSet::afterPost, &FbDataSet::afterScroll})
        connect(FDSClient, signal, this, &TFClientManager::FDSClientChanged);
    // A value's post is not in this list: it has its own handler below, which sets the pick list
    // after the rows have been read again.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::afterScroll})
        connect(FDSClientFieldValue, signal, this, &TFClientManager::FDSClientFieldValueChanged);
    connect(FDSClientFieldValue, &FbDataSet::afterPost, this, &TFClientManager::FDSClientFieldValueAfterPost);
}

void TFClientManager::buildGrids()
{
    const auto column = [](DBGrid *g, const char *field, const char *format = nullptr, bool shown = true) {
        DBGridColumn *c = g->addColumn(QLatin1String(field));
        if (format)
            c->setDisplayFormat(QLatin1String(format));
        c->setVisible(shown);
        return c;
    };
    DBGrid *g = ui->DBClient;
    g->setDataSource(DSClient);
    g->setMultiSelect(true);
    g->setSortLocal(true);
    g->setFooterVisible(true);
    g->setEnterMovesLikeTab(true);
    column(g, "ID")->setReadOnly(true);
    DBGridColumn *group = column(g, "GROUP_NAME");
    group->setDropDownColumns({LookupListColumn{QStringLiteral("NAME"), QString(), 0}});
    group->setDropDownEmptyEntry(true);
    column(g, "LOGIN")->setFooter(DBGridColumn::FooterCount, QStringLiteral(",0"));
    column(g, "PASS", nullptr, false)->setSecret(true);
    column(g, "DISCOUNT", ",0.0000")->setFooter(DBGridColumn::FooterAvg, QStringLiteral(",0.00"));
    column(g, "ORDER_SUM", ",0.00")->setFooter(DBGridColumn::FooterSum, QStringLiteral(",0.00"));
    column(g, "REG_DATE", "ddddd t", false);
    column(g, "LAST_DATE", "ddddd t", false);
    // Hidden until a profile field is chosen above the grid. Its edits go through the handler,
    // because the value lives in CLIENT_FIELD_VALUE and may not have a row there yet.
    DBGridColumn *content = column(g, "F_CONTENT", nullptr, false);
    content->onUpdateData = [this](DBGridColumn *, QVariant &value, bool &handled) { writeContent(value, handled); };
    // The widths go by position, in the order of the column calls above: 60 is for ID and the last
    // 200 for F_CONTENT. The loop runs to columnCount, so a tenth column needs a tenth width, and
    // a moved column has to take its width along.
    const int widths[] = {60, 150, 140, 90, 90, 110, 130, 130, 200};
    for (int i = 0; i < g->columnCount(); ++i)
        g->setColumnWidth(g->column(i), widths[i]);
    g->onGetCellParams = [](DBGridCellParams &p) {
        MainServices *main = MainServices::instance();
        if (main && p.value(QStringLiteral("WAS_UPDATE")).toInt() > 0)
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("WasUpdate"), main->gridOptions());
    };
    g->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { DBClientKeyDown(key, modifiers); };

    g = ui->DBClientFieldValue;
    g->setDataSource(DSClientFieldValue);
    g->setEnterMovesLikeTab(true);
    column(g, "FIELD_ID", nullptr, false)->setReadOnly(true);
    column(g, "SKEY", nullptr, false)->setReadOnly(true);
    column(g, "TAB_NAME")->setReadOnly(true);
    column(g, "CONTENT");
    column(g, "KIND_NAME", nullptr, false)->setReadOnly(true);
    column(g, "SPEC_NAME", nullptr, false)->setReadOnly(true);
    // Positions 2 and 3 are TAB_NAME and CONTENT, after the hidden FIELD_ID and SKEY; a column
    // added before them shifts these numbers.
    g->setColumnWidth(g->column(2), 160);
    g->setColumnWidth(g->column(3), 200);
    // A folder holds no value of its own.
    g->canEditCell = [this](int row, const DBGridColumn *) {
        return FDSClientFieldValue->valueAt(row, FDSClientFieldValue->fieldIndex(QStringLiteral("FOLDER"))).toInt() != 1;
    };
    // A value without BASE_ID is styled as changed too, since the inserts made here name no
    // BASE_ID. The deletion style is applied second, so it wins where both styles set the same
    // thing, and the folder's bold comes last so that neither style takes it away.
    g->onGetCellParams = [](DBGridCellParams &p) {
        MainServices *main = MainServices::instance();
        if (main && (p.value(QStringLiteral("WAS_UPDATE")).toInt() > 0 || p.value(QStringLiteral("BASE_ID")).isNull()))
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("WasUpdate"), main->gridOptions());
        if (main && p.value(QStringLiteral("WILL_DELETE")).toInt() > 0)
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("WillDelete"), main->gridOptions());
        if (p.value(QStringLiteral("FOLDER")).toInt() == 1)
            p.font.setBold(true);
    };
    // The grid pointer is captured by value, because the local variable ends with this method
    // while the handler lives on.
    g->onKeyDown = [this, g](int &key, Qt::KeyboardModifiers modifiers) {
        GridSelectKeys(g, FDSClientFieldValue, key, modifiers);
    };
}

void TFClientManager::buildActions()
{
    const auto toolBar = [](QToolBar *bar, const QList<QAction *> &actions) {
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // A null entry in the list stands for a separator.
        for (QAction *a : actions) {
            if (a)
                bar->addAction(a);
            else
                bar->addSeparator();
        }
    };
    toolBar(ui->TBProfile, {ui->AClientRefresh, ui->AClientRequest});
    toolBar(ui->TBClient, {ui->AClientNew, ui->AClientDelete, nullptr, ui->AClientFieldUpdate});
    toolBar(ui->TBReport, {ui->AReportStart, ui->AService});
    ui->BRelativeRefresh->setDefaultAction(ui->AClientRelativeRefresh);

    connect(ui->AClientRelativeRefresh, &QAction::triggered, this, [this] { AClientRelativeRefreshExecute(); });
    connect(ui->AClientProfileInit, &QAction::triggered, this, &TFClientManager::AClientProfileInitExecute);
    connect(ui->AClientRequest, &QAction::triggered, this, &TFClientManager::AClientRequestExecute);
    connect(ui->AClientRefresh, &QAction::triggered, this, &TFClientManager::AClientRefreshExecute);
    connect(ui->AClientServerRequest, &QAction::triggered, this, &TFClientManager::AClientServerRequestExecute);
    connect(ui->AClientFieldUpdate, &QAction::triggered, this, &TFClientManager::AClientFieldUpdateExecute);
    connect(ui->AClientNew, &QAction::triggered, this, &TFClientManager::AClientNewExecute);
    connect(ui->AClientDelete, &QAction::triggered, this, &TFClientManager::AClientDeleteExecute);
    connect(ui->AReportStart, &QAction::triggered, this, &TFClientManager::AReportStartExecute);
    connect(ui->AService, &QAction::toggled, this, &TFClientManager::AServiceExecute);
    connect(ui->BSave, &QPushButton::clicked, this, &TFClientManager::BSaveClick);
    connect(ui->BClose, &QPushButton::clicked, this, &TFClientManager::BCloseClick);
    connect(ui->AClientFormDesign, &QAction::triggered, this,
            [this] { AFormDesignExecute(ui->DBClient, MainServices::language()); });
    connect(ui->AClientFieldFormDesign, &QAction::triggered, this,
            [this] { AFormDesignExecute(ui->DBClientFieldValue, MainServices::language()); });
    ui->AClientRefresh->setEnabled(false);

    const auto popup = [this](DBGrid *grid, const char *name, const QList<QAction *> &actions) {
        AttachContextMenu(grid->view()->viewport(), NewContextMenu(this, name, actions));
    };
    popup(ui->DBClient, "PMClient",
          {ui->AClientRefresh, ui->AClientRequest, ui->AClientProfileInit, nullptr, ui->AClientNew, ui->AClientDelete,
           ui->AClientFieldUpdate, nullptr, ui->AReportStart, ui->AService, nullptr, ui->AClientFormDesign});
    popup(ui->DBClientFieldValue, "PMClientField", {ui->AClientFieldFormDesign});
    // A shortcut works only through a widget that holds its action, so each action is added to the
    // window, even one found on no tool bar. The context limits it to focus inside this window.
    for (QAction *a : findChildren<QAction *>()) {
        if (!a->shortcut().isEmpty())
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
}

QAction *TFClientManager::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

DBGrid *TFClientManager::grid(const QString &name) const
{
    return findChild<DBGrid *>(name);
}

// Gives null when the grid has no such column. The callers use the F_CONTENT column without a
// test, so buildGrids has to keep adding it.
DBGridColumn *TFClientManager::clientColumn(const QString &field) const
{
    const int at = GridColumnIndex(ui->DBClient, field);
    return at < 0 ? nullptr : ui->DBClient->column(at);
}

DBGridColumn *TFClientManager::valueColumn(const QString &field) const
{
    const int at = GridColumnIndex(ui->DBClientFieldValue, field);
    return at < 0 ? nullptr : ui->DBClientFieldValue->column(at);
}

void TFClientManager::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    // The window system also sends show events, for instance on restoring; those must not start
    // the download again or reset the layout.
    if (event->spontaneous())
        return;
    ui->DBClient->setFocus();
    ui->PProgress->hide();
    // The clients' width beside their profile, and the service panel's size, as the user left them.
    const int clientWidth = LayoutBounds::readNumber(this, QStringLiteral("ClientWidth"));
    // A stored 0 means no saved width and leaves the sizes set in the constructor. With a splitter
    // 1000 wide, a saved 640 asks for 640 and 360, while a saved 950 asks for 950 and 150, so the
    // profile side does not ask for less than 150.
    if (clientWidth > 0)
        ui->SClient->setSizes({clientWidth, qMax(150, ui->SClient->width() - clientWidth)});
    const int serviceSize = LayoutBounds::readNumber(this, QStringLiteral("ServiceSize"));
    // The saved number is the second pane, the service panel; the first asks for what is left, at
    // least 200.
    if (serviceSize > 0)
        ui->SService->setSizes({qMax(200, ui->SService->width() - serviceSize), serviceSize});
    // Lists already open are left alone here, as the timer's refresh closes and opens them after
    // the download.
    for (FbDataSet *d : {FDSClientGroup, FDSKindKey, FDSSpecKey, FDSClientFieldList})
        if (!d->isActive())
            d->open();
    fillProfiles();
    TGetData.start();
}

void TFClientManager::TGetDataTimer()
{
    TGetData.stop();
    // Until readSettings has run, the controls do not hold the user's stored choices. With this
    // flag false, the close a few lines below writes none of them over the stored settings.
    m_settingsRead = false;
    // Without fresh reference lists the window closes. loaded is emitted on this path as well, so
    // a listener gets its signal whether or not the download worked.
    if (!AClientRelativeRefreshExecute()) {
        BCloseClick();
        emit loaded();
        return;
    }
    // Only what is changed and not yet sent stays from the last show.
    runLocal(QStringLiteral("DELETE FROM CLIENT WHERE WAS_UPDATE = 0 OR WAS_UPDATE IS NULL"));
    // This has to follow the client deletion, because it looks for values whose client is no
    // longer there. A client kept for its unsent change keeps all its values, changed or not.
    runLocal(QStringLiteral("DELETE FROM CLIENT_FIELD_VALUE CFV WHERE NOT EXISTS "
                            "(SELECT C.ID FROM CLIENT C WHERE CFV.CLIENT_ID = C.ID)"));
    readSettings();
    // The deletions went past the data set, so the list is read again, staying on the same client
    // if that one is still there.
    reopenClients(currentClientId());
    emit loaded();
}

bool TFClientManager::AClientRelativeRefreshExecute()
{
    bool fetched = false;
    // EndTransfer runs for every transfer that began, even when the tables did not come;
    // CurrentUserId changes only after a successful download.
    if (FServerGo && FServerGo->BeginTransfer(this)) {
        fetched = FServerGo->GetTables(this, QStringLiteral("GET_CLIENT_RELATIVE"), QString(), 0);
        if (fetched)
            CurrentUserId = FServerGo->ServerUserId;
        FServerGo->EndTransfer(this);
    }
    // The lists follow the reference copies whatever came of the download.
    for (FbDataSet *list : {FDSClientGroup, FDSKindKey, FDSSpecKey, FDSClientFieldList}) {
        list->close();
        list->open();
    }
    reopenClients(currentClientId());
    // The report list is opened again on the report that was current. If none is, as may be on the
    // first show, the key kept in m_reportKey is used.
    const QVariant report = m_reports->currentReportId();
    m_reports->openList(CurrentUserId, report.isValid() ? report : QVariant(m_reportKey));
    m_service->reopenPages(CurrentUserId);
    return fetched;
}

int TFClientManager::chosenFieldId() const
{
    return ui->DBLBClientFieldList->keyValue().toInt();
}

// Returns 0 when the list is closed or empty, and callers take 0 as no client.
qint64 TFClientManager::currentClientId() const
{
    return FDSClient->isActive() && !FDSClient->isEmpty() ? FDSClient->value(QStringLiteral("ID")).toLongLong() : 0;
}

void TFClientManager::DBLBClientFieldListChange()
{
    // An edit that cannot be posted would be lost by the reopening, so the list then stays on the
    // field it has.
    if (FDSClient->isActive() && !FDSClient->postPending())
        return;
    const int field = chosenFieldId();
    // The parameter is set even while the list is closed, so a later open already uses the chosen
    // field. An open list has to be read again, because F_ID and F_CONTENT come from the join on
    // this field.
    FDSClient->setParam(QStringLiteral("FIELD_ID"), field);
    if (FDSClient->isActive())
        reopenClients(currentClientId());
    clientColumn(QStringLiteral("F_CONTENT"))->setVisible(field > 0);
}

// Reads the client list again and returns to the given client. An edit that cannot be posted stops
// it, and the list stays open as it was. With 0, or an id no longer listed, no row is sought out
// successfully and the cursor is where the open left it.
void TFClientManager::reopenClients(qint64 clientId)
{
    if (FDSClient->isActive() && !FDSClient->postPending())
        return;
    FDSClient->close();
    FDSClient->open();
    // The values need opening here only once; afterwards they follow the client list as its
    // detail.
    if (!FDSClientFieldValue->isActive())
        FDSClientFieldValue->open();
    if (clientId > 0)
        FDSClient->locate(QStringLiteral("ID"), {clientId});
}

// Shows the value rows that writeContent stored with its own statement, past this data set. The
// current row is found again by its ID, since reading the list anew loses the position.
void TFClientManager::reopenValues()
{
    const QVariant current = FDSClientFieldValue->isActive() && !FDSClientFieldValue->isEmpty()
                                 ? FDSClientFieldValue->value(QStringLiteral("ID"))
                                 : QVariant();
    FDSClientFieldValue->close();
    FDSClientFieldValue->open();
    if (current.isValid())
        FDSClientFieldValue->locate(QStringLiteral("ID"), {current});
}

void TFClientManager::FDSClientChanged()
{
    // Runs on opening, posting and moving, so the actions that need a client go off as soon as the
    // list is empty. The pick list is set anew for each client, because the value of the parent
    // field may differ.
    const bool rows = FDSClient->isActive() && !FDSClient->isEmpty();
    ui->AClientFieldUpdate->setEnabled(rows);
    ui->AClientDelete->setEnabled(rows);
    setClientPickList();
}

void TFClientManager::FDSClientFieldValueChanged()
{
    setValuePickList();
}

void TFClientManager::FDSClientFieldValueAfterPost()
{
    // The value's client counts as changed too, so the save sends its row; the lists follow once the post
    // that brought us here has ended.
    const qint64 client = FDSClientFieldValue->value(QStringLiteral("CLIENT_ID")).toLongLong();
    const QVariant value = FDSClientFieldValue->value(QStringLiteral("ID"));
    // Both ids are copied before the call is queued, since the cursors may have moved by the time
    // it runs. Reopening the lists at once would pull the rows away from the post still in
    // progress.
    QMetaObject::invokeMethod(
        this,
        [this, client, value] {
            if (!FDSClient->isActive() || !FDSClient->locate(QStringLiteral("ID"), {client}))
                return;
            // Posting the client runs its update statement, which stores the mark; the edit is
            // there for that alone.
            if (FDSClient->edit() && FDSClient->setValue(QStringLiteral("WAS_UPDATE"), 1))
                FDSClient->post();
            // The reopening also refreshes F_CONTENT, in case the posted value belongs to the
            // chosen field. It moves the value cursor, so the value is located again, and the pick
            // list is set last because the new content may narrow the list of a field below it.
            reopenClients(client);
            if (value.isValid())
                FDSClientFieldValue->locate(QStringLiteral("ID"), {value});
            setValuePickList();
            emit done();
        },
        Qt::QueuedConnection);
}

void TFClientManager::writeContent(QVariant &value, bool &handled)
{
    const int field = chosenFieldId();
    const qint64 client = currentClientId();
    // With no field chosen or no client there is no value row to write, so the edit ends here and
    // the database is not touched.
    if (field <= 0 || client <= 0) {
        handled = true;
        return;
    }
    // A client without a value for this field has a null F_ID, which reads as 0 and leads to the
    // insert; an F_ID of 57 updates row 57. The update also clears WILL_DELETE, so typing into a
    // value marked for deletion keeps it.
    const qint64 valueId = FDSClient->value(QStringLiteral("F_ID")).toLongLong();
    const QString content = value.toString();
    const bool written =
        valueId <= 0 ? runLocal(QStringLiteral("INSERT INTO CLIENT_FIELD_VALUE (CLIENT_ID, FIELD_ID, CONTENT) "
                                               "VALUES (:CLIENT_ID, :FIELD_ID, :CONTENT)"),
                                {{QStringLiteral("CLIENT_ID"), client},
                                 {QStringLiteral("FIELD_ID"), field},
                                 {QStringLiteral("CONTENT"), content}})
                     : runLocal(QStringLiteral("UPDATE CLIENT_FIELD_VALUE SET WILL_DELETE = 0, WAS_UPDATE = 1, "
                                               "CONTENT = :CONTENT WHERE ID = :ID"),
                                {{QStringLiteral("CONTENT"), content}, {QStringLiteral("ID"), valueId}});
    // The cell keeps the text either way; the row's post flags the client, and its refresh reads the value.
    handled = !written;
    // Queued, so that the value grid is read again only after the cell has finished its own
    // update.
    if (written)
        QMetaObject::invokeMethod(this, [this] { reopenValues(); }, Qt::QueuedConnection);
}

// Finds the client's content for the field's parent and asks for the choices under it. If field 7
// has PARENT_ID 3 and the client's value for field 3 is Red, the choices are those of field 7
// under Red. Without a parent, or without a value for it, the parent text is empty.
QStringList TFClientManager::pickList(int fieldId, qint64 clientId) const
{
    if (fieldId <= 0)
        return {};
    const QString parent = localColumn(QStringLiteral("SELECT CFV.CONTENT FROM CUT_CLIENT_FIELD CF "
                                                     "JOIN CLIENT_FIELD_VALUE CFV ON CF.PARENT_ID = CFV.FIELD_ID "
                                                     "WHERE CF.ID = :FIELD_ID AND CFV.CLIENT_ID = :CLIENT_ID"),
                                      {{QStringLiteral("FIELD_ID"), fieldId}, {QStringLiteral("CLIENT_ID"), clientId}})
                               .value(0);
    return ClientProfile::choicesUnder(DMMain, fieldId, parent);
}

// Read from the field itself, because F_MASK_EDIT in the client row is null for a client that has
// no value yet, and the mask is needed for typing the first one.
QString TFClientManager::fieldMask(int fieldId) const
{
    if (fieldId <= 0)
        return QString();
    return localColumn(QStringLiteral("SELECT MASK_EDIT FROM CUT_CLIENT_FIELD WHERE ID = :ID"),
                       {{QStringLiteral("ID"), fieldId}})
        .value(0);
}

void TFClientManager::setClientPickList()
{
    DBGridColumn *c = clientColumn(QStringLiteral("F_CONTENT"));
    const int field = chosenFieldId();
    c->setPickList(pickList(field, currentClientId()));
    c->setEditMask(fieldMask(field));
}

void TFClientManager::setValuePickList()
{
    // Here the mask comes from the row, as the inner join gives each value its field. With no row,
    // field 0 yields an empty list and the mask is cleared, so nothing stays from the row before.
    DBGridColumn *c = valueColumn(QStringLiteral("CONTENT"));
    const bool row = FDSClientFieldValue->isActive() && !FDSClientFieldValue->isEmpty();
    const int field = row ? FDSClientFieldValue->value(QStringLiteral("FIELD_ID")).toInt() : 0;
    c->setPickList(pickList(field, row ? FDSClientFieldValue->value(QStringLiteral("CLIENT_ID")).toLongLong() : 0));
    c->setEditMask(row ? FDSClientFieldValue->value(QStringLiteral("MASK_EDIT")).toString() : QString());
}

void TFClientManager::DBClientKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    // While a cell is being edited, Insert and Delete belong to its text.
    if (ui->DBClient->cellEditing())
        return;
    QAction *run = nullptr;
    if (key == Qt::Key_Insert && modifiers == Qt::NoModifier)
        run = ui->AClientNew;
    else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier)
        run = ui->AClientDelete;
    if (run) {
        // The key is used up even when the action is disabled, so Delete on an empty list goes no
        // further to the grid.
        if (run->isEnabled())
            run->trigger();
        key = 0;
        return;
    }
    GridSelectKeys(ui->DBClient, FDSClient, key, modifiers);
}

void TFClientManager::fillProfiles()
{
    SmartFilterProfiles::fill(ui->DBCBProfile, QLatin1String(ProfileFile),
                              LangText(LangMessages, QStringLiteral("SelectProfile")));
    // Set by hand as well, because no index change is signalled if the box ends on the index it
    // had.
    ui->AClientRefresh->setEnabled(false);
}

void TFClientManager::AClientProfileInitExecute()
{
    ui->DBClient->setFocus();
    fillProfiles();
}

// True means the caller may replace the list. The current edit is posted first so that it is
// counted too. Counting clients is enough, because posting a value marks its client. With nothing
// marked no question is asked; otherwise only the answer 6 goes on.
bool TFClientManager::unsentChangesGuard()
{
    if (!FDSClient->postPending())
        return false;
    if (!FServerGo || FServerGo->CountRows(QStringLiteral("CLIENT"), QStringLiteral("WAS_UPDATE = 1")) == 0)
        return true;
    return LangMessage(LangMessages, QStringLiteral("UpdateLose"), {}, windowTitle(), ModalLayer::MbDestructiveWarning,
                       this) == 6;
}

TFilterPacks TFClientManager::clientPacks() const
{
    const auto text = [this](const char *key) { return LangText(LangMessages, QLatin1String(key)); };
    const QString client = QStringLiteral("client");
    TFilterPacks packs;
    packs << FilterPacks::field(FilterInteger, QStringLiteral("id"), text("f_id"), client)
          << FilterPacks::field(FilterText, QStringLiteral("login"), text("f_login"), client);
    TFilterPack group = FilterPacks::field(FilterSet, QStringLiteral("group_id"), text("f_group"), client);
    // Set items are texts of the form id=name, so a group with ID 4 named Dealers becomes
    // 4=Dealers. The entry for clients without a group comes first.
    group.SetItems << FilterPacks::nullItem(text("KorvanNull"));
    {
        FbQuery q(DMMain->FIBDatabase);
        q.setTransaction(DMMain->FIBTransaction);
        q.setSql(QStringLiteral("SELECT ID, NAME FROM CUT_CLIENT_GROUP ORDER BY POS"));
        if (q.exec())
            for (; !q.eof(); q.next())
                group.SetItems << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        q.close();
    }
    packs << group << FilterPacks::field(FilterMoney, QStringLiteral("discount"), text("f_discount"), client)
          << FilterPacks::field(FilterMoney, QStringLiteral("order_sum"), text("f_order_sum"), client)
          << FilterPacks::field(FilterDate, QStringLiteral("reg_date"), text("f_reg_date"), client)
          << FilterPacks::field(FilterDate, QStringLiteral("last_date"), text("f_last_date"), client);
    {
        FbQuery q(DMMain->FIBDatabase);
        q.setTransaction(DMMain->FIBTransaction);
        q.setSql(QStringLiteral("SELECT ID, FOLDER, LPAD('', 2 * COALESCE(TLEVEL, 0)) || NAME AS TAB_NAME "
                                "FROM CUT_CLIENT_FIELD ORDER BY ABSINDEX"));
        if (q.exec()) {
            for (; !q.eof(); q.next()) {
                // Profile values share one table and one column, so the pack's KeyId tells which
                // field the condition is for. A folder becomes a heading, and the indent of
                // TAB_NAME keeps the tree visible in the filter.
                TFilterPack f = FilterPacks::field(q.value(1).toInt() == 1 ? FilterHeading : FilterText,
                                                   QStringLiteral("content"), q.value(2).toString(),
                                                   QStringLiteral("client_field_value"));
                f.KeyId = q.value(0).toInt();
                packs << f;
            }
        }
        q.close();
    }
    packs << FilterPacks::field(FilterHeading, QString(), text("f_queries"))
          << FilterPacks::field(FilterSql, QStringLiteral("sql"), text("f_sql"),
                                QLatin1String(FilterPacks::SqlTable));
    // The stored queries are offered by id and name, in the same form as the groups.
    TFilterPack query = FilterPacks::field(FilterSet, QStringLiteral("query"), text("f_query"),
                                           QLatin1String(FilterPacks::QueryTable));
    {
        FbQuery q(DMMain->FIBDatabase);
        q.setTransaction(DMMain->FIBTransaction);
        q.setSql(QStringLiteral("SELECT ID, NAME, SQL_TXT FROM CUT_SMART_FILTER WHERE PLACE = 2 ORDER BY POS"));
        if (q.exec())
            for (; !q.eof(); q.next())
                query.SetItems << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        q.close();
    }
    packs << query;
    return packs;
}

void TFClientManager::AClientRequestExecute()
{
    // The question about unsent changes comes before the dialog, so nobody fills in a filter only
    // to turn back afterwards.
    if (!unsentChangesGuard())
        return;
    const int result = SmartFilterProfiles::request(ui->DBCBProfile, QLatin1String(ProfileFile), clientPacks(),
                                                    LangText(LangMessages, QStringLiteral("SelectProfile")));
    // The request is handed the box itself, so the state is taken again from its index, whether
    // the dialog was accepted or not.
    ui->AClientRefresh->setEnabled(ui->DBCBProfile->currentIndex() > 0);
    if (result == QDialog::Accepted)
        AClientServerRequestExecute();
}

void TFClientManager::AClientRefreshExecute()
{
    // The index is tested first, so without a profile no question about unsent changes appears.
    if (ui->DBCBProfile->currentIndex() <= 0 || !unsentChangesGuard())
        return;
    TFSmartFilter *f = TFSmartFilter::instance();
    // The profile is run in the shared TFSmartFilter, and the request that follows reads its
    // QueryLines from the same instance. If it fails, the present list stays.
    if (f->RunProfile(QLatin1String(ProfileFile), ui->DBCBProfile->currentText()))
        AClientServerRequestExecute();
}

void TFClientManager::AClientServerRequestExecute()
{
    const QStringList lines = TFSmartFilter::instance()->QueryLines;
    // A query has at least two lines; one line or none counts as no filter, and the working copy
    // is left as it is.
    if (lines.size() <= 1) {
        LangMessage(LangMessages, QStringLiteral("NoData"), {}, windowTitle(), 48, this);
        emit done();
        return;
    }
    runLocal(QStringLiteral("SET GENERATOR GEN_CLIENT_FIELD_VALUE_ID TO 0"));
    // Every way out from here on calls this, so the generator reset above does not outlast the
    // request.
    const auto finish = [this] {
        // The generator stands above every id of the working copy, whatever came of the download.
        const qint64 top = DMMain->SingleValue(QStringLiteral("SELECT MAX(ID) FROM CLIENT_FIELD_VALUE")).toLongLong();
        // A step of 0 reads the generator without moving it. If the highest value ID is 120 and
        // the generator stands at 0, it is set to 120 and the next value gets 121. In an empty
        // table the maximum is null, reads as 0 and changes nothing.
        const qint64 now = DMMain->GenId(QStringLiteral("GEN_CLIENT_FIELD_VALUE_ID"), 0);
        if (top > now)
            runLocal(QStringLiteral("SET GENERATOR GEN_CLIENT_FIELD_VALUE_ID TO %1").arg(top));
        reopenClients();
        emit done();
    };
    if (!FServerGo || !FServerGo->BeginTransfer(this)) {
        finish();
        return;
    }
    // The filter lines go to the server first and the answer is the number of clients found; the
    // rows are fetched by a separate call inside the same transfer.
    FServerGo->SelectScript(kScript);
    FServerGo->ClearParams();
    FServerGo->AddParams(lines);
    if (!FServerGo->RunCommand(QStringLiteral("PREPARE_EXTEND_CLIENT"), TFServerGo::RepeatOnNoAnswer)) {
        FServerGo->EndTransfer(this);
        finish();
        return;
    }
    // An answer that is no number counts as 0 and so passes the limit. A count equal to FetchLimit
    // passes without a question; one more asks, and any answer but 6 ends the transfer and leaves
    // the rows unfetched.
    const int count = numberOr(FServerGo->AnswerText, 0);
    if (count > FetchLimit &&
        LangMessage(LangMessages, QStringLiteral("TooMany"), {count}, windowTitle(), 52, this) != 6) {
        FServerGo->EndTransfer(this);
        finish();
        return;
    }
    // The list is read again after this whatever the call returns, so the grid shows what the
    // working copy then holds.
    FServerGo->GetTables(this, QStringLiteral("GET_CLIENT"), QString(), 0);
    FServerGo->EndTransfer(this);
    finish();
}

QList<qint64> TFClientManager::selectedClientIds()
{
    if (!FDSClient->isActive() || FDSClient->isEmpty())
        return {};
    // With nothing selected, the current client is selected in the grid and not merely returned,
    // so the user sees which row the action will take.
    if (ui->DBClient->selectedCount() == 0)
        ui->DBClient->setSelected(FDSClient->bookmark(), true);
    return ReportRun::selectedIds(ui->DBClient, true);
}

// Gives each selected client an empty value for every profile field it lacks and marks it as
// changed. AClientNewExecute uses it too, after selecting the client it has just made.
void TFClientManager::AClientFieldUpdateExecute()
{
    if (!ui->AClientFieldUpdate->isEnabled() || !FDSClient->postPending())
        return;
    const QList<qint64> ids = selectedClientIds();
    if (ids.isEmpty())
        return;
    const qint64 current = currentClientId();
    bool ok = true;
    {
        RowProgress progress(ui->QPBProgress, int(ids.size()), MainServices::instance());
        // One UpdateWork covers all the selected clients. The block ends it, and the progress with
        // it, before the lists are read again.
        UpdateWork work(DMMain, QStringLiteral("CLIENT_FIELD_UPDATE"));
        // The left join keeps fields that have no value for the client: with fields 1, 2 and 3 and
        // values for 1 and 3, it returns 2. A second run for the same client therefore adds
        // nothing.
        FbQuery *missing = work.prepare(
            QStringLiteral("SELECT CCF.ID FROM CUT_CLIENT_FIELD CCF LEFT JOIN CLIENT_FIELD_VALUE CFV "
                           "ON CCF.ID = CFV.FIELD_ID AND CFV.CLIENT_ID = :CLIENT_ID WHERE CFV.ID IS NULL"));
        FbQuery *insert = work.prepare(QStringLiteral("INSERT INTO CLIENT_FIELD_VALUE (ID, CLIENT_ID, FIELD_ID) "
                                                      "VALUES (GEN_ID(GEN_CLIENT_FIELD_VALUE_ID, 1), :CLIENT_ID, :FIELD_ID)"));
        for (int n = 0; n < ids.size() && work.ok(); ++n) {
            progress.step(n);
            QList<qint64> fields;
            missing->clearParams();
            missing->setParam(QStringLiteral("CLIENT_ID"), ids[n]);
            if (!missing->exec()) {
                work.fail();
                break;
            }
            // The ids are collected and the select closed before the inserts start, because those
            // write to the very table the select reads.
            for (; !missing->eof(); missing->next())
                fields << missing->value(0).toLongLong();
            missing->close();
            for (const qint64 field : fields)
                work.run(insert, {{QStringLiteral("CLIENT_ID"), ids[n]}, {QStringLiteral("FIELD_ID"), field}});
        }
        // Every selected client is marked, including one that already had all its values, so the
        // next save covers it too.
        FbQuery *flag = work.prepare(QStringLiteral("UPDATE CLIENT SET WAS_UPDATE = 1 WHERE ID = :ID"));
        for (const qint64 id : ids)
            work.run(flag, {{QStringLiteral("ID"), id}});
        ok = work.commit();
    }
    Q_UNUSED(ok);
    // The rows were written past the data sets, so the list is read again, on the client that was
    // current before.
    reopenClients(current);
    emit done();
}

void TFClientManager::AClientNewExecute()
{
    // BeginTransfer is tested last: if an earlier test fails, no transfer has begun that would
    // need ending.
    if (!FServerGo || !FDSClient->postPending() || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(kScript);
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoData"));
    FServerGo->ClearParams();
    const bool sent = FServerGo->RunCommand(QStringLiteral("CLIENT_CREATE"), TFServerGo::RepeatOnNoAnswer);
    // The answer is copied before the transfer ends and parsed after it. The server gives the new
    // client its id, so this text is the only source of it.
    const QString answer = FServerGo->AnswerText.trimmed();
    FServerGo->EndTransfer(this);
    bool isNumber = false;
    const qint64 id = answer.toLongLong(&isNumber);
    // Only a whole number above 0 counts as an id. The message is for an answer that came but is
    // no id, cut to 200 characters; a command that failed ends here without one.
    if (!sent || !isNumber || id <= 0) {
        // An answer that is no client id makes no client here.
        if (sent)
            LangMessage(LangMessages, QStringLiteral("NewClientRefused"), {answer.left(200)}, windowTitle(), 16, this);
        emit done();
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // As the server made it: its discount and order sum are 0, never empty.
    if (!runLocal(QStringLiteral("INSERT INTO CLIENT (ID, DISCOUNT, ORDER_SUM, REG_DATE, LAST_DATE) "
                                 "VALUES (:ID, 0, 0, :REG_DATE, :LAST_DATE)"),
                  {{QStringLiteral("ID"), id}, {QStringLiteral("REG_DATE"), now}, {QStringLiteral("LAST_DATE"), now}})) {
        LangMessage(LangMessages, QStringLiteral("NewClientNotListed"), {QString::number(id)}, windowTitle(),
                    ModalLayer::MbOk | ModalLayer::MbIconWarning, this);
        emit done();
        return;
    }
    reopenClients(id);
    // The next step works on the selection, so rows selected earlier are dropped; otherwise they
    // would be filled up and marked along with the new client.
    ui->DBClient->clearSelectedRows();
    if (FDSClient->locate(QStringLiteral("ID"), {id}))
        ui->DBClient->setSelected(FDSClient->bookmark(), true);
    // Creates the new client's empty values, marks it for saving and emits done.
    AClientFieldUpdateExecute();
    // The list was read again: the new client stays the one chosen.
    ui->DBClient->clearSelectedRows();
    if (FDSClient->locate(QStringLiteral("ID"), {id}))
        ui->DBClient->setSelected(FDSClient->bookmark(), true);
}

void TFClientManager::AClientDeleteExecute()
{
    if (!ui->AClientDelete->isEnabled() || !FDSClient->postPending())
        return;
    // The ids are taken before the question, so a current row standing in for an empty selection
    // is already highlighted when the user is asked.
    const QList<qint64> ids = selectedClientIds();
    if (ids.isEmpty() ||
        LangMessage(LangMessages, QStringLiteral("SureClientDelete"), {}, windowTitle(),
                    ModalLayer::MbDestructiveWarning, this) != 6)
        return;
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(kScript);
    FServerGo->ReportProgress(2, ids.size(), QStringLiteral("DoData"));
    FServerGo->ClearParams();
    // The parameters are numbered from 0 and carry one id each: clients 15 and 18 go as 0 with 15
    // and 1 with 18.
    for (int n = 0; n < ids.size(); ++n) {
        FServerGo->AddParam(QString::number(n), QString::number(ids[n]));
        FServerGo->ReportProgress(7);
    }
    const bool deleted = FServerGo->RunCommand(QStringLiteral("CLIENT_DELETE"), TFServerGo::RepeatOnNoAnswer);
    FServerGo->EndTransfer(this);
    // The local rows go only after the server has accepted the deletion; if it fails, the working
    // copy still lists the clients.
    if (deleted) {
        UpdateWork work(DMMain, QStringLiteral("CLIENT_DELETE"));
        // Their values go too: a value row left behind would be sent by the next save, which the server
        // refuses as a whole for a client it no longer has.
        FbQuery *values = work.prepare(QStringLiteral("DELETE FROM CLIENT_FIELD_VALUE WHERE CLIENT_ID = :ID"));
        FbQuery *remove = work.prepare(QStringLiteral("DELETE FROM CLIENT WHERE ID = :ID"));
        for (const qint64 id : ids) {
            work.run(values, {{QStringLiteral("ID"), id}});
            work.run(remove, {{QStringLiteral("ID"), id}});
        }
        work.commit();
        ui->DBClient->clearSelectedRows();
        reopenClients();
    }
    emit done();
}

void TFClientManager::BSaveClick()
{
    // The views counted and sent below read the database, so an edit still open in either grid has
    // to be posted first.
    if (!FDSClient->postPending() || !FDSClientFieldValue->postPending())
        return;
    if (!FServerGo)
        return;
    // The count looks at clients alone. A changed value gets through only because its post has
    // marked its client.
    if (FServerGo->CountRows(QStringLiteral("V_CLIENT_UPDATE")) == 0) {
        LangMessage(LangMessages, QStringLiteral("EmptyUpdate"), {}, windowTitle(), 64, this);
        emit done();
        return;
    }
    // Leaves WAS_UPDATE only on values that have a BASE_ID and are to stay, so a new or a doomed
    // value is not also counted as an update.
    runLocal(QStringLiteral("UPDATE CLIENT_FIELD_VALUE SET WAS_UPDATE = 0 WHERE BASE_ID IS NULL OR WILL_DELETE = 1"));
    // A value without BASE_ID that is marked for deletion is simply removed here, with nothing to
    // delete on the server.
    runLocal(QStringLiteral("DELETE FROM CLIENT_FIELD_VALUE WHERE WILL_DELETE > 0 AND BASE_ID IS NULL"));
    if (!FServerGo->BeginTransfer(this))
        return;
    TFServerGo *go = FServerGo;
    // Clients go first, then new values, then changed ones, and the first failure stops the rest.
    // The statements that clear the marks are then skipped, so the rows remain marked for another
    // try.
    const bool sent = go->PutUpdatedRows(kOperation, QStringLiteral("V_CLIENT_UPDATE"), QStringLiteral("client"), 0) &&
                      go->PutInsertedRows(kOperation, QStringLiteral("V_CLIENT_FIELD_INSERT"),
                                          QStringLiteral("client_field_value"), 0) &&
                      go->PutUpdatedRows(kOperation, QStringLiteral("V_CLIENT_FIELD_UPDATE"),
                                         QStringLiteral("client_field_value"), 0);
    if (sent) {
        // A new password sent is the server's now: the working copy keeps the marker, not the text.
        runLocal(QStringLiteral("UPDATE CLIENT SET PASS = :PASS WHERE WAS_UPDATE = 1 AND PASS <> ''"),
                 {{QStringLiteral("PASS"), kPassKept}});
        // By now the inserts and updates are accepted, so the value marks can go. The clients keep
        // theirs until the outcome of the deletions is known.
        runLocal(QStringLiteral("UPDATE CLIENT_FIELD_VALUE SET WAS_UPDATE = 0 WHERE WAS_UPDATE > 0"));
        // Values whose deletion the server refused keep their marks for the next save, and so do their
        // clients; the rest is sent.
        const bool removed = go->PutDeletedRows(kOperation, QStringLiteral("V_CLIENT_FIELD_DELETE"),
                                                QStringLiteral("client_field_value"), 0);
        if (removed) {
            runLocal(QStringLiteral("DELETE FROM CLIENT_FIELD_VALUE WHERE WILL_DELETE > 0"));
            runLocal(QStringLiteral("UPDATE CLIENT SET WAS_UPDATE = 0"));
        } else {
            // If client 5 still has a value marked for deletion and client 6 has none, 6 is
            // cleared and 5 stays marked. Without that mark the count at the start of the next
            // save could be 0, and the deletion would not be tried again.
            runLocal(QStringLiteral("UPDATE CLIENT SET WAS_UPDATE = 0 WHERE ID NOT IN "
                                    "(SELECT CLIENT_ID FROM CLIENT_FIELD_VALUE WHERE WILL_DELETE > 0)"));
        }
    }
    go->EndTransfer(this);
    reopenClients(currentClientId());
    emit done();
}

void TFClientManager::AReportStartExecute()
{
    if (!ui->AReportStart->isEnabled() || !FDSClient->postPending())
        return;
    // The report gets the whole selection as ids, while client_id names the current client alone;
    // with nothing selected the two are the same client.
    const QList<qint64> ids = selectedClientIds();
    m_reports->run(ids,
                   {{QStringLiteral("client_id"), QString::number(currentClientId())}},
                   ui->DBClient);
}

void TFClientManager::AServiceExecute()
{
    m_service->setPanelShown(ui->AService->isChecked());
}

// Builds the parameters for the service page. With client 12, value 340 and clients 12 and 15
// selected, the body is &client_id=12&client_field_value_id=340&client_set=12;15. Without a value
// row the value id is left empty, and without a client the whole body is.
QByteArray TFClientManager::serviceBody()
{
    const qint64 client = currentClientId();
    if (client <= 0)
        return {};
    QByteArray body = "&client_id=" + QByteArray::number(client) + "&client_field_value_id=";
    if (FDSClientFieldValue->isActive() && !FDSClientFieldValue->isEmpty())
        body += QByteArray::number(FDSClientFieldValue->value(QStringLiteral("ID")).toLongLong());
    // Unlike selectedClientIds this leaves the selection alone, since the page also restarts on
    // mere scrolling. The set is added only for more than one client; a single one is already
    // covered by client_id.
    const QList<qint64> ids = ReportRun::selectedIds(ui->DBClient, false);
    if (ids.size() > 1) {
        QStringList set;
        for (const qint64 id : ids)
            set << QString::number(id);
        body += "&client_set=" + set.join(QLatin1Char(';')).toLatin1();
    }
    return body;
}

void TFClientManager::readSettings()
{
    MainServices *main = MainServices::instance();
    if (!main)
        return;
    const ShopSettings &s = main->settings();
    const auto read = [&](const char *key, const QString &fallback) {
        return s.ReadShopIni(kSection, QLatin1String(key), fallback);
    };
    // With no stored choice the first field of the list is taken, or 0 for none if the list is
    // empty.
    QString firstField = QStringLiteral("0");
    if (FDSClientFieldList->isActive() && !FDSClientFieldList->isEmpty())
        firstField = FDSClientFieldList->valueAt(0, FDSClientFieldList->fieldIndex(QStringLiteral("ID"))).toString();
    ui->DBLBClientFieldList->setKeyValue(numberOr(read("ClientFieldList", firstField), 0));
    // Called directly as well, because setting the key the box already has may signal no change,
    // and the parameter and the column's visibility must still follow it.
    DBLBClientFieldListChange();
    m_reportKey = read("Report", QString());
    m_reports->openList(CurrentUserId, m_reportKey);
    m_service->choosePage(numberOr(read("Service", QStringLiteral("1")), 1));
    // Set last, once each control has received its stored value; from here on writeSettings may
    // store them.
    m_settingsRead = true;
}

void TFClientManager::writeSettings()
{
    MainServices *main = MainServices::instance();
    if (!main || !m_settingsRead)
        return;
    ShopSettings &s = main->settings();
    // When no report is current, the key read earlier is written back, so an empty report list
    // does not erase the stored choice.
    if (m_reports->currentReportId().isValid())
        m_reportKey = m_reports->currentReportId().toString();
    s.WriteShopIni(kSection, QStringLiteral("Report"), m_reportKey);
    s.WriteShopIni(kSection, QStringLiteral("Service"), QString::number(m_service->pageId()));
    s.WriteShopIni(kSection, QStringLiteral("ClientFieldList"), QString::number(chosenFieldId()));
}

bool TFClientManager::FormCloseQuery()
{
    // Closing is refused while progress is shown or a report runs. isVisibleTo tells whether the
    // panel itself is shown, even when the window around it is hidden.
    return !ui->PProgress->isVisibleTo(this) && !m_reports->isRunning();
}

void TFClientManager::FormClose()
{
    // Posting puts an edit still open in the row into the working copy, where its mark keeps it
    // for the next show.
    FDSClient->postPending();
    writeSettings();
    LayoutBounds::writeNumber(this, QStringLiteral("ClientWidth"), ui->SClient->sizes().value(0));
    // A hidden pane has size 0 in the splitter; storing that would lose the size the user chose.
    if (m_service->panelShown())
        LayoutBounds::writeNumber(this, QStringLiteral("ServiceSize"), ui->SService->sizes().value(1));
}

void TFClientManager::BCloseClick()
{
    close();
}
