/*
 * Builds a window for editing discount groups and the rates of the current group. The constructor
 * works in a fixed order: lookup data sets, the group and rate data sets, data sources, grids,
 * then the lists that drive the add, delete and move actions. The rate set is a detail of the
 * group set, so the current group decides which rates are shown, and a new rate takes its GROUP_ID
 * from there. Leaving a column posts the row, and both editable sets commit on their own.
 * setUpCheckOut() comes last, when all of this is in place.
 */
#include "prices/TFDiscount.h"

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
#include "shell/TFFormDesign.h"
#include "shell/WindowRegistry.h"
#include "ui_TFDiscount.h"

#include <QDateTime>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTimer>

TFDiscount *FDiscount = nullptr;

namespace {

// The registration runs as the initializer of a constant, during static initialization, so no
// other code has to call it.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("ADiscount"), FDiscount);

// Shared by the select, refresh and insert of the rates. The insert matches its values by
// position, so a column added or moved here needs the same change in its VALUES list; the update
// names its columns itself.
const char *const kRateColumns = "ID, GROUP_ID, KIND_KEY, FROM_SUM, SUM_CURR_ID, DISC_PROC, BEGIN_TIME, END_TIME";

// A new rate is valid from now for this many years.
constexpr int kRateYears = 10;

// The milliseconds are dropped by rebuilding the time from its parts: 14:05:09.873 becomes
// 14:05:09.000.
QDateTime nowToTheSecond()
{
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

} // namespace

TFDiscount::TFDiscount(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_DISCOUNT"), QStringLiteral("PUT_DISCOUNT"), parent),
      ui(std::make_unique<Ui::TFDiscount>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("ADiscount"));

    // The lookups open before the lists, so the rates show their kinds and currencies from the first row on.
    FDSKindKey = NewDataSet(this, "FDSKindKey",
                            {.select = "SELECT ID, KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE "
                                       "WHERE KEY_SET_CODE = 'DISC_KIND_KEY' ORDER BY POS"});
    FDSCurrency = NewDataSet(this, "FDSCurrency", {.select = "SELECT ID, NAME FROM CUT_CURRENCY ORDER BY POS, ID"});
    FDSDiscGroup =
        NewDataSet(this, "FDSDiscGroup",
                   {.select = "SELECT ID, SKEY, NAME, POS FROM DISC_GROUP ORDER BY POS, ID",
                    .insert = "INSERT INTO DISC_GROUP (ID, SKEY, NAME, POS) VALUES (:ID, :SKEY, :NAME, :POS)",
                    .update = "UPDATE DISC_GROUP SET SKEY = :SKEY, NAME = :NAME, POS = :POS WHERE ID = :OLD_ID",
                    .remove = "DELETE FROM DISC_GROUP WHERE ID = :OLD_ID",
                    .refresh = "SELECT ID, SKEY, NAME, POS FROM DISC_GROUP WHERE ID = :ID",
                    .autoCommit = true});
    const QString rate = QString::fromLatin1(kRateColumns);
    // The select's :ID is the ID of the current group, which comes through master, while the
    // refresh finds a single rate by its own GROUP_ID and ID.
    FDSDiscRate = NewDataSet(
        this, "FDSDiscRate",
        {.select = "SELECT " + rate + " FROM DISC_RATE WHERE GROUP_ID = :ID ORDER BY FROM_SUM",
         .insert = "INSERT INTO DISC_RATE (" + rate +
                   ") VALUES (:ID, :GROUP_ID, :KIND_KEY, :FROM_SUM, :SUM_CURR_ID, :DISC_PROC, :BEGIN_TIME, :END_TIME)",
         .update = "UPDATE DISC_RATE SET GROUP_ID = :GROUP_ID, KIND_KEY = :KIND_KEY, FROM_SUM = :FROM_SUM, "
                   "SUM_CURR_ID = :SUM_CURR_ID, DISC_PROC = :DISC_PROC, BEGIN_TIME = :BEGIN_TIME, "
                   "END_TIME = :END_TIME WHERE ID = :OLD_ID",
         .remove = "DELETE FROM DISC_RATE WHERE ID = :OLD_ID",
         .refresh = "SELECT " + rate + " FROM DISC_RATE WHERE GROUP_ID = :GROUP_ID AND ID = :ID",
         .master = FDSDiscGroup,
         .autoCommit = true});
    // KIND_NAME is not a column of DISC_RATE: it shows the VALUE_TXT of the kind row whose
    // KEY_NAME equals the rate's KIND_KEY. SUM_CURR_NAME leads in the same way from SUM_CURR_ID to
    // the currency's NAME.
    FDSDiscRate->addLookupField(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_KEY"), FDSKindKey,
                                QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    FDSDiscRate->addLookupField(QStringLiteral("SUM_CURR_NAME"), QStringLiteral("SUM_CURR_ID"), FDSCurrency,
                                QStringLiteral("ID"), QStringLiteral("NAME"));
    DSDiscGroup = NewDataSource(this, "DSDiscGroup", FDSDiscGroup);
    DSDiscRate = NewDataSource(this, "DSDiscRate", FDSDiscRate);

    FbDatabase *db = DMMain->FIBDatabase;
    // The group list names a new group and gives it its place (shell/OrderedList).
    FDSDiscGroup->onNewRecord = [db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_DISC_GROUP_ID")));
    };
    // A new rate belongs to the current group, applies to goods and is valid from now for ten years.
    FDSDiscRate->onNewRecord = [this, db](FbDataSet *d) {
        // One reading of the clock serves both ends, so they lie exactly ten years apart. A rate
        // begun on 29 February ends on the 28th, since ten years after a leap year there is no
        // such day.
        const QDateTime now = nowToTheSecond();
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_DISC_RATE_ID")));
        d->setValue(QStringLiteral("GROUP_ID"), FDSDiscGroup->value(QStringLiteral("ID")));
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kGoods"));
        d->setValue(QStringLiteral("BEGIN_TIME"), now);
        d->setValue(QStringLiteral("END_TIME"), now.addYears(kRateYears));
    };

    setUpGrids();
    const auto groupCount = [this]() { return FDSDiscGroup->isActive() ? FDSDiscGroup->recordCount() : 0; };
    m_groups = new OrderedList(this, FDSDiscGroup, ui->DBDiscGroup,
                               {ui->ADiscGroupAdd, ui->ADiscGroupDel, ui->ADiscGroupUp, ui->ADiscGroupDown});
    m_groups->setNewName(QStringLiteral("NewDiscGroup"));
    // Rates keep the order of their sums and are not moved; they are added only to a group.
    m_rates = new OrderedList(this, FDSDiscRate, ui->DBDiscRate, {ui->ADiscRateAdd, ui->ADiscRateDel});
    m_rates->canAdd = [this, groupCount]() { return FDSDiscRate->isActive() && groupCount() > 0; };
    // canAdd depends on the groups as well as on the rates, so the rate actions are checked again
    // when the group set opens, closes, is reset, posts, or gains or loses a row. Without this the
    // add action could keep its old state after the first group is added or the last one deleted.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset, &FbDataSet::afterPost})
        connect(FDSDiscGroup, signal, m_rates, &OrderedList::updateActions);
    connect(FDSDiscGroup, &FbDataSet::rowRemoved, m_rates, &OrderedList::updateActions);
    connect(FDSDiscGroup, &FbDataSet::rowInserted, m_rates, &OrderedList::updateActions);

    connect(ui->ASavePosDiscount, &QAction::triggered, this, [this]() { SaveLocally(); });
    connect(ui->ADiscGroupFormDesign, &QAction::triggered, this,
            [this]() { AFormDesignExecute(ui->DBDiscGroup, MainServices::language()); });
    connect(ui->AFormDesign, &QAction::triggered, this,
            [this]() { AFormDesignExecute(ui->DBDiscRate, MainServices::language()); });
    SetUpActionBar(ui->TBDiscGroup, ui->DBDiscGroup->view(),
                   {ui->ADiscGroupAdd, ui->ADiscGroupDel, ui->ADiscGroupUp, ui->ADiscGroupDown,
                    ui->ASavePosDiscount, ui->ADiscGroupFormDesign})
        ->setObjectName(QStringLiteral("PMDiscGroup"));
    SetUpActionBar(ui->TBDiscRate, ui->DBDiscRate->view(), {ui->ADiscRateAdd, ui->ADiscRateDel, ui->AFormDesign})
        ->setObjectName(QStringLiteral("PMDiscRate"));
    ui->SPDiscount->setSizes({220, 330});

    LoadLanguageSet(this, LangMessages, MainServices::language());
    setUpCheckOut();
}

TFDiscount::~TFDiscount()
{
    // The check leaves the pointer alone when it names another window.
    if (FDiscount == this)
        FDiscount = nullptr;
}

// Searches by object name through all levels of children; the result is null when no action has
// that name.
QAction *TFDiscount::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// Binds both grids to their data sources and makes their columns, so the constructor calls it
// after NewDataSource. Columns are addressed by the order of the addColumn calls, hidden ones
// included.
void TFDiscount::setUpGrids()
{
    DBGrid *groups = ui->DBDiscGroup;
    groups->setDataSource(DSDiscGroup);
    groups->setMultiSelect(true);
    groups->addColumn(QStringLiteral("ID"), QStringLiteral("ID"))->setReadOnly(true);
    groups->addColumn(QStringLiteral("SKEY"), QStringLiteral("SKEY"))->setVisible(false);
    groups->addColumn(QStringLiteral("NAME"), QStringLiteral("NAME"));
    groups->setColumnWidth(groups->column(0), 50);
    groups->view()->horizontalHeader()->setStretchLastSection(true);

    DBGrid *rates = ui->DBDiscRate;
    rates->setDataSource(DSDiscRate);
    rates->setMultiSelect(true);
    rates->setSortLocal(true);
    rates->addColumn(QStringLiteral("ID"), QStringLiteral("ID"))->setVisible(false);
    rates->addColumn(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_NAME"))
        ->setDropDownColumns({LookupListColumn{QStringLiteral("VALUE_TXT"), QString(), 0}});
    rates->addColumn(QStringLiteral("FROM_SUM"), QStringLiteral("FROM_SUM"))->setDisplayFormat(QStringLiteral(",0.00"));
    DBGridColumn *currency = rates->addColumn(QStringLiteral("SUM_CURR_NAME"), QStringLiteral("SUM_CURR_NAME"));
    currency->setDropDownColumns({LookupListColumn{QStringLiteral("NAME"), QString(), 0}});
    // Offers a blank choice beside the currencies.
    currency->setDropDownEmptyEntry(true);
    rates->addColumn(QStringLiteral("DISC_PROC"), QStringLiteral("DISC_PROC"))
        ->setDisplayFormat(QStringLiteral("0.0000"));
    for (const char *field : {"BEGIN_TIME", "END_TIME"})
        rates->addColumn(QLatin1String(field), QLatin1String(field))->setDisplayFormat(QStringLiteral("ddddd t"));
    // The hidden ID is column 0, so 1 to 5 are KIND_NAME, FROM_SUM, SUM_CURR_NAME, DISC_PROC and
    // BEGIN_TIME. END_TIME, column 6, gets no width because the last section stretches.
    rates->setColumnWidth(rates->column(1), 140);
    rates->setColumnWidth(rates->column(2), 110);
    rates->setColumnWidth(rates->column(3), 110);
    rates->setColumnWidth(rates->column(4), 80);
    rates->setColumnWidth(rates->column(5), 160);
    rates->view()->horizontalHeader()->setStretchLastSection(true);

    // Leaving a column or the grid writes the row.
    connect(groups, &DBGrid::columnExit, FDSDiscGroup, &FbDataSet::postPending);
    connect(rates, &DBGrid::columnExit, FDSDiscRate, &FbDataSet::postPending);
    // The sort the user chose holds after a post too: the written row takes its place in it, once the post
    // that moved it is through (a post may run inside a move to another row).
    connect(FDSDiscRate, &FbDataSet::afterPost, this, [this]() {
        // The zero timer fires once control is back in the event loop. With this window as its
        // context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this]() {
            DBGrid *g = ui->DBDiscRate;
            // Setting the same fields again sorts anew. This is skipped while a row is being
            // edited, and when no sort was chosen, which leaves the rows in the order the data set
            // gives them.
            if (FDSDiscRate->isActive() && FDSDiscRate->state() == FbDataSet::dsBrowse && !g->sortFields().isEmpty())
                g->setSortFields(g->sortFields());
        });
    });
}
