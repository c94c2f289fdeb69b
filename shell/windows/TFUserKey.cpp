/*
 * Shows the key groups in a tree and the values of the chosen group in a grid, where they are
 * edited and sent to the server. Each show starts a short timer, whose tick downloads the tables
 * and fills the tree. Choosing a node moves the group data set, the value data set follows as its
 * detail, and a count of the user's rights decides whether the values are visible. An edit is
 * written to the local database at once with WAS_UPDATE = 1. That mark picks the row's style, is
 * cleared after a successful upload and makes closing ask first.
 */
#include "shell/windows/TFUserKey.h"

#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "shell/WindowRegistry.h"
#include "ui_TFUserKey.h"

#include <QHeaderView>
#include <QShowEvent>
#include <QTableView>

TFUserKey *FUserKey = nullptr;

namespace {

// Only the initializer's side effect counts: it ties the action name to the window pointer before
// main runs.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AUserKey"), FUserKey);

// A user named in the group's rights, a member of a staff group named there, or a user or group with
// access to all keys. (Access to all keys is found through the user's own row as well as the group's.)
const char *kRightsSql =
    "SELECT COUNT(*) AS ALLOW FROM CUT_USER_KEY "
    "LEFT JOIN CUT_USER_KEY_RIGHT ON CUT_USER_KEY.ID = CUT_USER_KEY_RIGHT.USER_KEY_ID "
    "LEFT JOIN CUT_USER_SHOP ON CUT_USER_KEY_RIGHT.GROUP_ID = CUT_USER_SHOP.GROUP_ID "
    "WHERE CUT_USER_KEY.ID = :ID AND (CUT_USER_KEY_RIGHT.USER_ID = :USER_ID OR CUT_USER_SHOP.ID = :USER_ID OR "
    "EXISTS (SELECT V_USER_KEY_ACCESS.USER_ID FROM V_USER_KEY_ACCESS "
    "LEFT JOIN CUT_USER_SHOP ON V_USER_KEY_ACCESS.GROUP_ID = CUT_USER_SHOP.GROUP_ID "
    "WHERE V_USER_KEY_ACCESS.USER_ID = :USER_ID OR CUT_USER_SHOP.ID = :USER_ID))";

} // namespace

TFUserKey::TFUserKey(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFUserKey>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AUserKey"));

    FDSUserKey =
        NewDataSet(this, "FDSUserKey",
                   {.select = "SELECT ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER FROM CUT_USER_KEY ORDER BY ABSINDEX"});
    // The detail of FDSUserKey: :ID is the current group's id. The update statement sets
    // WAS_UPDATE itself, so no edit posted through the grid can miss the mark, and the refresh
    // statement reads the mark back.
    FDSUserKeyValue = NewDataSet(
        this, "FDSUserKeyValue",
        {.select = "SELECT ID, WAS_UPDATE, USER_KEY_ID, CODE, NAME, DESCR, VALUE_TXT, POS FROM CUT_USER_KEY_VALUE "
                   "WHERE USER_KEY_ID = :ID ORDER BY POS",
         .update = "UPDATE CUT_USER_KEY_VALUE SET WAS_UPDATE = 1, VALUE_TXT = :VALUE_TXT WHERE ID = :OLD_ID",
         .refresh = "SELECT ID, WAS_UPDATE, USER_KEY_ID, CODE, NAME, DESCR, VALUE_TXT, POS FROM CUT_USER_KEY_VALUE "
                    "WHERE ID = :ID",
         .master = FDSUserKey,
         .autoCommit = true});
    DSUserKeyValue = NewDataSource(this, "DSUserKeyValue", FDSUserKeyValue);

    DBGrid *grid = ui->DBUserKeyValue;
    grid->setDataSource(DSUserKeyValue);
    grid->addColumn(QStringLiteral("NAME"), QStringLiteral("NAME"))->setReadOnly(true);
    grid->addColumn(QStringLiteral("VALUE_TXT"), QStringLiteral("VALUE_TXT"));
    grid->setMultiSelect(true);
    grid->setColumnWidth(grid->column(0), 200);
    grid->view()->horizontalHeader()->setStretchLastSection(true);
    grid->onGetCellParams = [](DBGridCellParams &p) {
        if (p.value(QStringLiteral("WAS_UPDATE")).toInt() > 0 && MainServices::instance())
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("WasUpdate"),
                            MainServices::instance()->gridOptions());
    };
    ui->DBMDescr->setDataSource(DSUserKeyValue);
    ui->DBMDescr->setDataField(QStringLiteral("DESCR"));
    // The values stay hidden until a group is chosen on which the user has a right.
    ui->PUserKeyOptions->setVisible(false);
    ui->SPUserKey->setStretchFactor(1, 3);
    ui->SPUserKey->setSizes({260, 600});
    ui->SPValues->setSizes({380, 120});

    TFirstLoad.setSingleShot(true);
    TFirstLoad.setInterval(100);
    connect(&TFirstLoad, &QTimer::timeout, this, &TFUserKey::TFirstLoadTimer);
    connect(ui->TVUserKey, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node, QTreeWidgetItem *previous) { TVUserKeyChange(node, previous); });
    connect(ui->BSave, &QPushButton::clicked, this, &TFUserKey::BSaveClick);
    connect(ui->BClose, &QPushButton::clicked, this, &QWidget::close);

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFUserKey::~TFUserKey()
{
    // The global is cleared only when it points here, so destroying another instance leaves the
    // registered window reachable.
    if (FUserKey == this)
        FUserKey = nullptr;
}

bool TFUserKey::valuesShown() const
{
    // isVisibleTo ignores whether the window itself is shown, so this tells the result of the last
    // rights check even while the window is hidden.
    return ui->PUserKeyOptions->isVisibleTo(const_cast<TFUserKey *>(this));
}

void TFUserKey::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimized
    // window, and must not download again.
    if (event->spontaneous())
        return;
    if (MainServices *main = MainServices::instance())
        main->OpenFormDataSets(this);
    m_filling = false;
    TFirstLoad.start();
}

void TFUserKey::TFirstLoadTimer()
{
    // Without a transfer the tree and the user id stay as they were.
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->GetTables(this, QStringLiteral("GET_USER_KEY"), QString(), 0);
    FServerGo->EndTransfer(this);
    // Taken before the tree is filled, because TVUserKeyChange counts rights for this id.
    m_userId = FServerGo->ServerUserId;
    FDSUserKey->fullRefresh();
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("CUT_USER_KEY"), ui->TVUserKey, 0, m_filling);
    ui->TVUserKey->expandAll();
}

// Counts joined rows, not distinct rights, so only zero or above zero has a meaning. With access
// to all keys the EXISTS part holds for each joined row, and a group without right rows still
// gives 1 through the LEFT JOIN. An unknown group gives 0, and so does a failed query, which keeps
// the values hidden.
int TFUserKey::CountRights(FbQuery &query, qint64 groupId, int userId)
{
    query.setSql(QString::fromLatin1(kRightsSql));
    query.setParam(QStringLiteral("ID"), groupId);
    query.setParam(QStringLiteral("USER_ID"), userId);
    if (!query.exec())
        return 0;
    const int allow = query.asInt(QStringLiteral("ALLOW"));
    query.close();
    return allow;
}

void TFUserKey::TVUserKeyChange(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    if (m_filling)
        return;
    // The group data set is moved first, whatever the rights are. Without a previous node there is
    // nothing to go back to, and the rights check below runs as usual.
    if (!LocateTreeNode(*FDSUserKey, node) && FDSUserKeyValue->state() == FbDataSet::dsEdit && previous) {
        // The edited value could not be written (the error was shown): stay on its group.
        m_filling = true;
        // Setting the item calls this slot again; m_filling makes that inner call return at once.
        ui->TVUserKey->setCurrentItem(previous);
        m_filling = false;
        return;
    }
    // Clearing the selection passes a null node, which hides the values without running a query.
    const bool allowed = node && CountRights(*DMMain->QSelect, TreeNodeId(node), m_userId) > 0;
    ui->PUserKeyOptions->setVisible(allowed);
}

void TFUserKey::BSaveClick()
{
    // A value still being typed has to reach the table, and so get its mark, before the changed
    // rows are counted.
    FDSUserKeyValue->postPending();
    if (!FServerGo || FServerGo->CountRows(QStringLiteral("V_USER_KEY_UPDATE")) == 0) {
        LangMessage(LangMessages, QStringLiteral("EmptyUpdate"), {}, windowTitle(), 64, this);
        return;
    }
    if (!FServerGo->BeginTransfer(this))
        return;
    FServerGo->PutUpdatedRows(QStringLiteral("UPDATE_USER_KEY"), QStringLiteral("V_USER_KEY_UPDATE"),
                              QStringLiteral("user_key_value"), 0);
    // The marks go only after the server took the rows. After a failure they stay, so the next
    // save can send the same values again.
    if (FServerGo->Success) {
        DMMain->QAutoCommit->setSql(
            QStringLiteral("UPDATE CUT_USER_KEY_VALUE SET WAS_UPDATE = 0 WHERE WAS_UPDATE > 0"));
        DMMain->QAutoCommit->exec();
    }
    FServerGo->EndTransfer(this);
    // The marks were cleared by a separate query behind the data set's back, so the grid needs the
    // rows read anew to drop the changed style.
    FDSUserKeyValue->fullRefresh();
}

bool TFUserKey::FormCloseQuery()
{
    // Posted first, so that an edit still open counts as a change that would be lost.
    FDSUserKeyValue->postPending();
    const QString waiting =
        DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM CUT_USER_KEY_VALUE WHERE WAS_UPDATE = 1"));
    // The question appears only when marked rows exist, and any answer but 6 keeps the window
    // open.
    if (waiting.toInt() > 0 && LangMessage(LangMessages, QStringLiteral("UpdateLose"), {}, windowTitle(),
                                           ModalLayer::MbDestructiveWarning, this) != 6)
        return false;
    return true;
}
