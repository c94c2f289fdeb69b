/*
 * Builds the editing window of the PARAM table: one grid over one data set, with a second data set
 * that turns each stored kind key into a readable name. The constructor does the wiring in order:
 * lookup set, list, data source, grid columns, the OrderedList that adds, deletes and moves rows,
 * then the action bar, language and check-out. Typed changes go from the grid through DSParam into
 * FDSParam, which writes them to the local table. The base class is given GET_PARAM and PUT_PARAM
 * for the exchange of the whole set.
 */
#include "prices/TFParam.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"
#include "shell/WindowRegistry.h"
#include "ui_TFParam.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>

TFParam *FParam = nullptr;

namespace {

// The initializer runs for the effect of the call; nothing reads the flag afterwards.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AParam"), FParam);

// Shared by the select, the insert and the refresh, so a row read again has the same fields as the
// list. The VALUES and SET lists below are written out by hand and must change along with it.
const char *const kColumns = "ID, SKEY, NAME, KIND_KEY, POS";

} // namespace

TFParam::TFParam(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_PARAM"), QStringLiteral("PUT_PARAM"), parent),
      ui(std::make_unique<Ui::TFParam>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AParam"));

    // The kinds open before the list, so its lookup has them from its first row on.
    FDSKindKey = NewDataSet(this, "FDSKindKey",
                            {.select = "SELECT ID, KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE "
                                       "WHERE KEY_SET_CODE = 'PARAM_KIND_KEY' ORDER BY POS"});
    const QString columns = QString::fromLatin1(kColumns);
    FDSParam = NewDataSet(this, "FDSParam",
                          {.select = "SELECT " + columns + " FROM PARAM ORDER BY POS, ID",
                           .insert = "INSERT INTO PARAM (" + columns +
                                     ") VALUES (:ID, :SKEY, :NAME, :KIND_KEY, :POS)",
                           .update = "UPDATE PARAM SET SKEY = :SKEY, NAME = :NAME, KIND_KEY = :KIND_KEY, "
                                     "POS = :POS WHERE ID = :OLD_ID",
                           .remove = "DELETE FROM PARAM WHERE ID = :OLD_ID",
                           .refresh = "SELECT " + columns + " FROM PARAM WHERE ID = :ID",
                           .autoCommit = true});
    // The row stores only KIND_KEY; KIND_NAME is the VALUE_TXT of the kind whose KEY_NAME equals
    // it.
    FDSParam->addLookupField(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_KEY"), FDSKindKey,
                             QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    DSParam = NewDataSource(this, "DSParam", FDSParam);
    FbDatabase *db = DMMain->FIBDatabase;
    // The list names a new parameter and gives it its place (shell/OrderedList).
    FDSParam->onNewRecord = [db](FbDataSet *d) {
        // The key is drawn before the insert, because the INSERT and the refresh both bind :ID
        // from the row.
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_PARAM_ID")));
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kDefault"));
    };

    DBGrid *grid = ui->DBParam;
    grid->setDataSource(DSParam);
    grid->setMultiSelect(true);
    grid->setEnterMovesLikeTab(true);
    grid->addColumn(QStringLiteral("ID"), QStringLiteral("ID"))->setReadOnly(true);
    grid->addColumn(QStringLiteral("SKEY"), QStringLiteral("SKEY"));
    grid->addColumn(QStringLiteral("NAME"), QStringLiteral("NAME"));
    grid->addColumn(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_NAME"))
        ->setDropDownColumns({LookupListColumn{QStringLiteral("VALUE_TXT"), QString(), 0}});
    grid->setColumnWidth(grid->column(0), 60);
    grid->setColumnWidth(grid->column(1), 150);
    grid->setColumnWidth(grid->column(2), 320);
    grid->view()->horizontalHeader()->setStretchLastSection(true);

    m_params = new OrderedList(this, FDSParam, grid, {ui->AParamAdd, ui->AParamDel, ui->AParamUp, ui->AParamDown});
    m_params->setNewName(QStringLiteral("NewParam"));
    connect(ui->ASavePosParam, &QAction::triggered, this, [this]() { SaveLocally(); });
    SetUpActionBar(ui->TBParam, grid->view(),
                   {ui->AParamAdd, ui->AParamDel, ui->AParamUp, ui->AParamDown, ui->ASavePosParam})
        ->setObjectName(QStringLiteral("PMParam"));

    LoadLanguageSet(this, LangMessages, MainServices::language());
    setUpCheckOut();
}

TFParam::~TFParam()
{
    // Another instance may be the registered one, and its pointer must survive this destructor.
    if (FParam == this)
        FParam = nullptr;
}

QAction *TFParam::action(const QString &name) const
{
    // Searches nested children too, and gives null for an unknown name.
    return findChild<QAction *>(name);
}
