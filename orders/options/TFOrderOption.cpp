/*
 * Edits the options and option values of goods and of orders, and the rights to the order ones, in
 * a window that works on checked-out tables. Both pairs are master and detail lists: the value
 * list shows the values of the current option, and a new value is tied to that option. Goods rows
 * are edited in their grids, while order rows are read-only there and go through modal dialogs by
 * way of editInDialog. OrderedList objects run adding, deleting and moving in all four lists. The
 * constructor builds data sets, grids, lists and rights in that order, since each step uses the
 * ones before.
 */
#include "orders/options/TFOrderOption.h"

#include "orders/options/TFOrderOptionEdit.h"
#include "orders/options/TFOrderOptionValueEdit.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/HtmlColor.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/WindowLooks.h"
#include "shell/WindowRegistry.h"
#include "ui_TFOrderOption.h"

#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QTableView>

TFOrderOption *FOrderOption = nullptr;

namespace {

// The variable exists only so that the registration runs during static initialisation; its value
// is not read.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AOrderOption"), FOrderOption);

const char *const kStoreOptionColumns = "ID, SKEY, NAME, KIND_KEY, POS";
const char *const kStoreValueColumns = "ID, SKEY, OPTION_ID, NAME, VALUE_SUM, SUM_CURR_ID, POS";
const char *const kOptionColumns = "ID, SKEY, NAME, DESCR, KIND_KEY, POS";
// COLOR_SET has no grid column but must stay in the list, because the cell painter in buildGrids
// reads it from the row.
const char *const kValueColumns = "ID, SKEY, OPTION_ID, NAME, DESCR, KIND_KEY, MODIFY_SUM, SUM_CURR_ID, OPER_NUM, "
                                  "SOURCE_NUM, EMAIL_KEY, MESSAGE, EMAILS, COLOR_SET, POS";

// ID settles the order of rows that share a POS, so they do not change places between two
// openings.
const QString kByPos = QStringLiteral("POS, ID");

// A closed set counts as having no rows, so the tests built on it need no check of their own for
// that.
int rowsOf(const FbDataSet *d)
{
    return d->isActive() ? d->recordCount() : 0;
}

// The operation and the pass are small numbers whose captions the language set gives.
QStringList numberKeys()
{
    QStringList keys;
    // The upper bound is included, which makes eleven keys, "0" to "10".
    for (int n = 0; n <= 10; ++n)
        keys << QString::number(n);
    return keys;
}

} // namespace

TFOrderOption::TFOrderOption(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_ORDER_OPTION"), QStringLiteral("PUT_ORDER_OPTION"), parent),
      ui(std::make_unique<Ui::TFOrderOption>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AOrderOption"));
    buildDataSets();
    buildGrids();
    buildLists();
    buildRights();
    ui->SPStore->setSizes({200, 340});
    ui->SPOption->setSizes({230, 310});
    ui->SPRights->setSizes({250, 770});
    ui->SPOrderRight->setSizes({330, 440});
    ui->SPOrderOptionRight->setSizes({330, 440});
    // Connected after the pages are built, so that building them cannot call PCMainChange early.
    connect(ui->PCMain, &QTabWidget::currentChanged, this, &TFOrderOption::PCMainChange);

    LoadLanguageSet(this, LangMessages, MainServices::language());
    for (QLabel *label : {ui->LOrderRight, ui->LOrderOptionRight}) {
        // QLabel hands out its font as a constant reference, so a copy is changed and set back.
        QFont font = label->font();
        font.setBold(true);
        font.setPointSize(11);
        label->setFont(font);
    }
    setUpCheckOut();
}

TFOrderOption::~TFOrderOption()
{
    // The global is cleared only when it points to this window; destroying another instance leaves
    // it alone.
    if (FOrderOption == this)
        FOrderOption = nullptr;
}

QAction *TFOrderOption::action(const QString &name) const
{
    // The search goes by object name through all descendants and gives null for a name that is not
    // found.
    return findChild<QAction *>(name);
}

void TFOrderOption::buildDataSets()
{
    // The lookups open before the lists, so the lists show their names from the first row on.
    FDSCurrency =
        NewDataSet(this, "FDSCurrency",
                   {.select = "SELECT ID, NAME, MULTIPLEX, DIVISION, POS FROM CUT_CURRENCY ORDER BY POS, ID"});
    FDSStoreOptionKindKey = NewKeySetDataSet(this, "FDSStoreOptionKindKey", QStringLiteral("STORE_OPTION_KIND_KEY"));
    FDSOptionKindKey = NewKeySetDataSet(this, "FDSOptionKindKey", QStringLiteral("ORDER_OPTION_KIND_KEY"));
    FDSOptionValueKindKey =
        NewKeySetDataSet(this, "FDSOptionValueKindKey", QStringLiteral("ORDER_OPTION_VALUE_KIND_KEY"));
    FDSOptionValueEmailKey =
        NewKeySetDataSet(this, "FDSOptionValueEmailKey", QStringLiteral("ORDER_OPTION_VALUE_EMAIL_KEY"));

    FDSStoreOption = NewDataSet(this, "FDSStoreOption",
                                TableSql(QStringLiteral("STORE_OPTION"), QLatin1String(kStoreOptionColumns), kByPos));
    // FDSStoreOption is the master and OPTION_ID the link, so this set holds only the current
    // option's values. The order values below are tied to FDSOption in the same way.
    FDSStoreOptionValue = NewDataSet(this, "FDSStoreOptionValue",
                                     TableSql(QStringLiteral("STORE_OPTION_VALUE"), QLatin1String(kStoreValueColumns),
                                              kByPos, FDSStoreOption, QStringLiteral("OPTION_ID")));
    FDSOption =
        NewDataSet(this, "FDSOption", TableSql(QStringLiteral("ORDER_OPTION"), QLatin1String(kOptionColumns), kByPos));
    FDSOptionValue = NewDataSet(this, "FDSOptionValue",
                                TableSql(QStringLiteral("ORDER_OPTION_VALUE"), QLatin1String(kValueColumns), kByPos,
                                         FDSOption, QStringLiteral("OPTION_ID")));
    // Each lookup adds a shown field beside the stored key. For a value's currency, SUM_CURR_ID is
    // sought among the IDs of FDSCurrency and the NAME found there appears as SUM_CURR_NAME, the
    // field the grid's column uses.
    const auto lookup = [](FbDataSet *d, const char *name, const char *key, FbDataSet *list, const char *listKey,
                           const char *result) {
        d->addLookupField(QLatin1String(name), QLatin1String(key), list, QLatin1String(listKey), QLatin1String(result));
    };
    lookup(FDSStoreOption, "KIND_NAME", "KIND_KEY", FDSStoreOptionKindKey, "KEY_NAME", "VALUE_TXT");
    lookup(FDSStoreOptionValue, "SUM_CURR_NAME", "SUM_CURR_ID", FDSCurrency, "ID", "NAME");
    lookup(FDSOption, "KIND_NAME", "KIND_KEY", FDSOptionKindKey, "KEY_NAME", "VALUE_TXT");
    lookup(FDSOptionValue, "KIND_NAME", "KIND_KEY", FDSOptionValueKindKey, "KEY_NAME", "VALUE_TXT");
    lookup(FDSOptionValue, "SUM_CURR_NAME", "SUM_CURR_ID", FDSCurrency, "ID", "NAME");
    lookup(FDSOptionValue, "EMAIL_NAME", "EMAIL_KEY", FDSOptionValueEmailKey, "KEY_NAME", "VALUE_TXT");

    // The rights page reads the options and values as the lists left them.
    FDSOrder = NewDataSet(this, "FDSOrder", {.select = "SELECT ID, NAME, POS FROM ORDER_OPTION ORDER BY POS, ID"});
    // Unlike FDSOptionValue this set has no master and holds the values of all options. Sorting by
    // OPTION_ID first keeps the values of one option together.
    FDSOrderOptValue =
        NewDataSet(this, "FDSOrderOptValue",
                   {.select = "SELECT ID, OPTION_ID, NAME, POS FROM ORDER_OPTION_VALUE ORDER BY OPTION_ID, POS, ID"});
    // The four rights sets follow the row whose rights they show: the first two the option, the
    // other two the value.
    FDSOrderGroup =
        NewDataSet(this, "FDSOrderGroup", {.select = RightsGrids::groupSql(optionRights()), .master = FDSOrder});
    FDSOrderUser =
        NewDataSet(this, "FDSOrderUser", {.select = RightsGrids::userSql(optionRights()), .master = FDSOrder});
    FDSOrderOptGroup = NewDataSet(this, "FDSOrderOptGroup",
                                  {.select = RightsGrids::groupSql(valueRights()), .master = FDSOrderOptValue});
    FDSOrderOptUser = NewDataSet(this, "FDSOrderOptUser",
                                 {.select = RightsGrids::userSql(valueRights()), .master = FDSOrderOptValue});

    DSCurrency = NewDataSource(this, "DSCurrency", FDSCurrency);
    DSStoreOption = NewDataSource(this, "DSStoreOption", FDSStoreOption);
    DSStoreOptionValue = NewDataSource(this, "DSStoreOptionValue", FDSStoreOptionValue);
    DSOption = NewDataSource(this, "DSOption", FDSOption);
    DSOptionValue = NewDataSource(this, "DSOptionValue", FDSOptionValue);
    DSOrder = NewDataSource(this, "DSOrder", FDSOrder);
    DSOrderOptValue = NewDataSource(this, "DSOrderOptValue", FDSOrderOptValue);
    DSOrderGroup = NewDataSource(this, "DSOrderGroup", FDSOrderGroup);
    DSOrderUser = NewDataSource(this, "DSOrderUser", FDSOrderUser);
    DSOrderOptGroup = NewDataSource(this, "DSOrderOptGroup", FDSOrderOptGroup);
    DSOrderOptUser = NewDataSource(this, "DSOrderOptUser", FDSOrderOptUser);

    FbDatabase *db = DMMain->FIBDatabase;
    // The id is drawn from the generator as the row is created, so it is known before the row is
    // written.
    const auto newId = [db](FbDataSet *d, const char *generator) {
        d->setValue(QStringLiteral("ID"), db->genId(QLatin1String(generator)));
    };
    // The lists name a new row and give it its place (shell/OrderedList); a value belongs to the current option.
    FDSStoreOption->onNewRecord = [newId](FbDataSet *d) {
        newId(d, "GEN_STORE_OPTION_ID");
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kDefault"));
    };
    // OPTION_ID is taken from the option that is current at this moment, so there must be one. The
    // canAdd test in buildLists sees to that by refusing a new value while the option list is
    // empty.
    FDSStoreOptionValue->onNewRecord = [this, newId](FbDataSet *d) {
        newId(d, "GEN_STORE_OPTION_VALUE_ID");
        d->setValue(QStringLiteral("OPTION_ID"), FDSStoreOption->value(QStringLiteral("ID")));
    };
    FDSOption->onNewRecord = [newId](FbDataSet *d) {
        newId(d, "GEN_ORDER_OPTION_ID");
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kDefault"));
    };
    // The same dependence on a current option holds here. The default kind gives the new row a key
    // for the KIND_NAME lookup before the dialog opens.
    FDSOptionValue->onNewRecord = [this, newId](FbDataSet *d) {
        newId(d, "GEN_ORDER_OPTION_VALUE_ID");
        d->setValue(QStringLiteral("OPTION_ID"), FDSOption->value(QStringLiteral("ID")));
        d->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kDefault"));
    };
}

const RightsArea &TFOrderOption::optionRights()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const RightsArea area{.rights = QStringLiteral("ORDER_RIGHT"),
                                 .item = QStringLiteral("OPTION_ID"),
                                 .access = QStringLiteral("V_ORDER_ACCESS"),
                                 .generator = QStringLiteral("GEN_ORDER_RIGHT_ID")};
    return area;
}

const RightsArea &TFOrderOption::valueRights()
{
    // Same shape as the option's area and the same access view, but with its own rights table and
    // generator. The item column is VALUE_ID here, so the two must not be exchanged between the
    // rights sets.
    static const RightsArea area{.rights = QStringLiteral("ORDER_OPT_RIGHT"),
                                 .item = QStringLiteral("VALUE_ID"),
                                 .access = QStringLiteral("V_ORDER_ACCESS"),
                                 .generator = QStringLiteral("GEN_ORDER_OPT_RIGHT_ID")};
    return area;
}

void TFOrderOption::buildGrids()
{
    DBGrid *g = ui->DBStoreOption;
    g->setDataSource(DSStoreOption);
    g->setMultiSelect(true);
    // The id comes from a generator and the values refer to it through OPTION_ID, so it cannot be
    // typed over.
    AddFieldColumn(g, "ID", 50)->setReadOnly(true);
    AddFieldColumn(g, "SKEY", 100, false);
    AddFieldColumn(g, "NAME", 200);
    SetFieldDropDown(AddFieldColumn(g, "KIND_NAME", 140), "VALUE_TXT", false);

    g = ui->DBStoreOptionValue;
    g->setDataSource(DSStoreOptionValue);
    g->setMultiSelect(true);
    AddFieldColumn(g, "ID", 50)->setReadOnly(true);
    AddFieldColumn(g, "SKEY", 100, false);
    AddFieldColumn(g, "NAME", 220);
    AddFieldColumn(g, "VALUE_SUM", 100)->setDisplayFormat(QStringLiteral(",0.0000"));
    SetFieldDropDown(AddFieldColumn(g, "SUM_CURR_NAME", 100), "NAME", true);

    g = ui->DBOption;
    g->setDataSource(DSOption);
    // Read-only, as these rows change through the dialogs, where a cancelled edit is taken back as
    // a whole. The same goes for the order values below.
    g->setReadOnly(true);
    g->setMultiSelect(true);
    AddFieldColumn(g, "ID", 50);
    AddFieldColumn(g, "SKEY", 100, false);
    AddFieldColumn(g, "NAME", 220);
    AddFieldColumn(g, "KIND_NAME", 140, false);

    g = ui->DBOptionValue;
    g->setDataSource(DSOptionValue);
    g->setReadOnly(true);
    g->setMultiSelect(true);
    AddFieldColumn(g, "ID", 50);
    AddFieldColumn(g, "SKEY", 100, false);
    AddFieldColumn(g, "NAME", 180);
    AddFieldColumn(g, "KIND_NAME", 120, false);
    AddFieldColumn(g, "SOURCE_NUM", 110)->setKeyList(numberKeys());
    AddFieldColumn(g, "OPER_NUM", 110)->setKeyList(numberKeys());
    AddFieldColumn(g, "MODIFY_SUM", 100)->setDisplayFormat(QStringLiteral(",0.0000"));
    AddFieldColumn(g, "SUM_CURR_NAME", 90);
    AddFieldColumn(g, "EMAIL_NAME", 140, false);
    AddFieldColumn(g, "EMAILS", 160, false);
    // Every cell of a value wears its colour; a text that is no colour keeps the grid's own look.
    g->onGetCellParams = [](DBGridCellParams &p) {
        // The text is trimmed before the test, so spaces around a stored colour do not make it
        // count as no colour.
        const QString color = p.value(QStringLiteral("COLOR_SET")).toString().trimmed();
        if (IsHTMLColor(color))
            ContrastFontColor(color, p.fontColor, p.background);
    };

    for (DBGrid *grid : {ui->DBStoreOption, ui->DBStoreOptionValue, ui->DBOption, ui->DBOptionValue})
        grid->view()->horizontalHeader()->setStretchLastSection(true);
    // Leaving a goods grid (or a column of it) writes its row.
    connect(ui->DBStoreOption, &DBGrid::columnExit, FDSStoreOption, &FbDataSet::postPending);
    connect(ui->DBStoreOptionValue, &DBGrid::columnExit, FDSStoreOptionValue, &FbDataSet::postPending);

    // The rights grids, sized to this page's half-width panels: the groups' ids narrow enough to show beside
    // their names, the users' names wider.
    RightsGrids::setUpGroupGrid(ui->DBOrderGroup, DSOrderGroup);
    RightsGrids::setUpUserGrid(ui->DBOrderUser, DSOrderUser);
    RightsGrids::setUpGroupGrid(ui->DBOrderOptGroup, DSOrderOptGroup);
    RightsGrids::setUpUserGrid(ui->DBOrderOptUser, DSOrderOptUser);
    for (DBGrid *groups : {ui->DBOrderGroup, ui->DBOrderOptGroup})
        groups->setColumnWidth(groups->column(2), 50);
    for (DBGrid *users : {ui->DBOrderUser, ui->DBOrderOptUser})
        users->setColumnWidth(users->column(1), 150);
}

void TFOrderOption::buildLists()
{
    // The four actions are given by position: add, delete, up, down. An exchanged pair would
    // compile and run the wrong command.
    m_storeOptions =
        new OrderedList(this, FDSStoreOption, ui->DBStoreOption,
                        {ui->AStoreOptionAdd, ui->AStoreOptionDel, ui->AStoreOptionUp, ui->AStoreOptionDown});
    m_storeOptions->setNewName(QStringLiteral("NewOption"), false);
    m_storeOptions->setDeleteQuestion(QStringLiteral("SureDelOrderOption"));
    m_storeValues = new OrderedList(
        this, FDSStoreOptionValue, ui->DBStoreOptionValue,
        {ui->AStoreOptionValueAdd, ui->AStoreOptionValueDel, ui->AStoreOptionValueUp, ui->AStoreOptionValueDown});
    m_storeValues->setNewName(QStringLiteral("NewOptionValue"), false);
    m_storeValues->setDeleteQuestion(QStringLiteral("SureDelOrderOptionValue"));
    // A value needs an option to belong to, so adding is refused while the goods option list is
    // closed or empty.
    m_storeValues->canAdd = [this]() { return FDSStoreOptionValue->isActive() && rowsOf(FDSStoreOption) > 0; };

    m_options = new OrderedList(this, FDSOption, ui->DBOption,
                                {ui->AOptionAdd, ui->AOptionDel, ui->AOptionUp, ui->AOptionDown});
    m_options->setNewName(QStringLiteral("NewOption"), false);
    m_options->setDeleteQuestion(QStringLiteral("SureDelOrderOption"));
    // Adding an order option appends the row and then opens its dialog. The goods lists set no
    // such handler, and their new rows are filled in the grid.
    m_options->onAdd = [this]() { AOptionAddExecute(); };
    m_values = new OrderedList(this, FDSOptionValue, ui->DBOptionValue,
                               {ui->AOptValueAdd, ui->AOptValueDel, ui->AOptValueUp, ui->AOptValueDown});
    m_values->setNewName(QStringLiteral("NewOptionValue"), false);
    m_values->setDeleteQuestion(QStringLiteral("SureDelOrderOptionValue"));
    m_values->canAdd = [this]() { return FDSOptionValue->isActive() && rowsOf(FDSOption) > 0; };
    m_values->onAdd = [this]() { AOptValueAddExecute(); };

    // A value list may take a value while its master list has a row; the edits follow the rows.
    const auto follow = [this](FbDataSet *master, OrderedList *details) {
        for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset, &FbDataSet::afterPost})
            connect(master, signal, details, &OrderedList::updateActions);
        connect(master, &FbDataSet::rowRemoved, details, &OrderedList::updateActions);
        connect(master, &FbDataSet::rowInserted, details, &OrderedList::updateActions);
    };
    follow(FDSStoreOption, m_storeValues);
    follow(FDSOption, m_values);
    const auto editable = [](FbDataSet *d, QAction *edit) {
        const auto update = [d, edit]() { edit->setEnabled(rowsOf(d) > 0); };
        // The action is the context of the connections, so they end with it and the lambda cannot
        // run on a deleted action.
        for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset, &FbDataSet::afterPost})
            connect(d, signal, edit, update);
        connect(d, &FbDataSet::rowRemoved, edit, update);
        connect(d, &FbDataSet::rowInserted, edit, update);
        // The sets may not have sent any signal yet, so the first state is worked out at once: a
        // closed set leaves the edit action disabled.
        update();
    };
    editable(FDSOption, ui->AOptionEdit);
    editable(FDSOptionValue, ui->AOptValueEdit);

    // The order lists edit their rows in dialogs: Enter and a double click open the current one.
    const auto dialogKeys = [](DBGrid *grid, OrderedList *list, QAction *edit) {
        // This handler sees the keys first, so those it does not use are passed on to the list, or
        // the list's own keys would stop working in this grid. Enter with Shift, for example, goes
        // to the list.
        grid->onKeyDown = [list, edit](int &key, Qt::KeyboardModifiers modifiers) {
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
                if (edit->isEnabled())
                    edit->trigger();
                // The key is cleared even when the edit action is disabled, so a plain Enter in an
                // empty list has no other effect.
                key = 0;
                return;
            }
            list->keyDown(key, modifiers);
        };
        QObject::connect(grid, &DBGrid::doubleClicked, edit, [edit]() {
            if (edit->isEnabled())
                edit->trigger();
        });
    };
    dialogKeys(ui->DBOption, m_options, ui->AOptionEdit);
    dialogKeys(ui->DBOptionValue, m_values, ui->AOptValueEdit);
    connect(ui->AOptionEdit, &QAction::triggered, this, &TFOrderOption::AOptionEditExecute);
    connect(ui->AOptValueEdit, &QAction::triggered, this, &TFOrderOption::AOptValueEditExecute);
    connect(ui->ASavePosOrder, &QAction::triggered, this, &TFOrderOption::ASavePosOrderExecute);

    const auto chooser = [this](QAction *a, DBGrid *grid) {
        // The language is asked for at each click rather than kept, so a change made while the
        // window exists is followed.
        connect(a, &QAction::triggered, this, [grid]() { AFormDesignExecute(grid, MainServices::language()); });
    };
    chooser(ui->AStoreOptionFormDesign, ui->DBStoreOption);
    chooser(ui->AStoreOptionValueFormDesign, ui->DBStoreOptionValue);
    chooser(ui->AOptionFormDesign, ui->DBOption);
    chooser(ui->AOptValueFormDesign, ui->DBOptionValue);
    chooser(ui->AOrderRightFormDesign, ui->DBOrderUser);
    chooser(ui->AOrderOptRightFormDesign, ui->DBOrderOptUser);

    // ASavePosOrder stands on both this bar and the order options' bar; it is one action, and
    // either button saves the whole window, not just the list beside it.
    SetUpActionBar(ui->TBStoreOption, ui->DBStoreOption->view(),
                   {ui->AStoreOptionAdd, ui->AStoreOptionDel, ui->AStoreOptionUp, ui->AStoreOptionDown,
                    ui->ASavePosOrder, ui->AStoreOptionFormDesign})
        ->setObjectName(QStringLiteral("PMStoreOption"));
    SetUpActionBar(ui->TBStoreOptionValue, ui->DBStoreOptionValue->view(),
                   {ui->AStoreOptionValueAdd, ui->AStoreOptionValueDel, ui->AStoreOptionValueUp,
                    ui->AStoreOptionValueDown, ui->AStoreOptionValueFormDesign})
        ->setObjectName(QStringLiteral("PMStoreOptionValue"));
    SetUpActionBar(ui->TBOption, ui->DBOption->view(),
                   {ui->AOptionAdd, ui->AOptionEdit, ui->AOptionDel, ui->AOptionUp, ui->AOptionDown, ui->ASavePosOrder,
                    ui->AOptionFormDesign})
        ->setObjectName(QStringLiteral("PMOption"));
    SetUpActionBar(ui->TBOptionValue, ui->DBOptionValue->view(),
                   {ui->AOptValueAdd, ui->AOptValueEdit, ui->AOptValueDel, ui->AOptValueUp, ui->AOptValueDown,
                    ui->AOptValueFormDesign})
        ->setObjectName(QStringLiteral("PMOptionValue"));
}

void TFOrderOption::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored, and must leave the user on the current page. A show by the program starts on the
    // goods page. The signals are blocked so that this choice does not run PCMainChange before the
    // base class has handled the show.
    if (!event->spontaneous()) {
        const QSignalBlocker block(ui->PCMain);
        ui->PCMain->setCurrentWidget(ui->TSStore);
    }
    CheckedOutWindow::showEvent(event);
}

void TFOrderOption::CheckedOut()
{
    ui->DBStoreOption->setFocus();
}

bool TFOrderOption::ASavePosOrderExecute()
{
    // The result goes to callers that use the method directly; when the action triggers it, the
    // value is dropped.
    return SaveLocally();
}

// Edits the current row of the data set in a modal dialog. With isNew the row must already have
// been appended and be the current one, because every way out that does not end in a successful
// post deletes the current row. The dialog is not owned here and is used again.
void TFOrderOption::editInDialog(FbDataSet *dataSet, QDialog *dialog, bool isNew)
{
    // If the row cannot be put into edit state, the dialog does not open. A row just appended is
    // removed, so that no half-made option stays in the list.
    if (!dataSet->edit()) {
        if (isNew)
            dataSet->deleteRow();
        return;
    }
    // The post is tried only after OK. A new row confirmed with OK whose post fails falls through
    // to the lines below: its edit is dropped and then the row itself is deleted.
    if (ModalLayer::execDialog(dialog) == QDialog::Accepted && dataSet->post())
        return;
    // Cancelled, or the row could not be written (the error was shown): the row stays as it was, and a
    // new one goes.
    dataSet->cancel();
    if (isNew)
        dataSet->deleteRow();
}

TFOrderOptionEdit *TFOrderOption::optionDialog()
{
    // The dialog is made on first use and then reused. It gets the data source once, which follows
    // the current row, and the user as a callback, so a later change of user is seen without
    // another set-up.
    if (!FOrderOptionEdit) {
        FOrderOptionEdit = new TFOrderOptionEdit(this);
        FOrderOptionEdit->setUp(DSOption, [this]() { return userId(); });
    }
    return FOrderOptionEdit;
}

TFOrderOptionValueEdit *TFOrderOption::valueDialog()
{
    if (!FOrderOptionValueEdit) {
        FOrderOptionValueEdit = new TFOrderOptionValueEdit(this);
        // This dialog also gets the currency list, since a value carries a sum with its currency.
        FOrderOptionValueEdit->setUp(DSOptionValue, DSCurrency, [this]() { return userId(); });
    }
    return FOrderOptionValueEdit;
}

void TFOrderOption::AOptionAddExecute()
{
    // When no row could be appended the dialog must not open, because it would edit whichever row
    // is current, and a cancel would then delete it.
    if (m_options->appendRow())
        editInDialog(FDSOption, optionDialog(), true);
}

void TFOrderOption::AOptionEditExecute()
{
    // The action is enabled only while the list has a row, so this test also stops direct calls on
    // an empty or closed list.
    if (ui->AOptionEdit->isEnabled())
        editInDialog(FDSOption, optionDialog(), false);
}

void TFOrderOption::AOptValueAddExecute()
{
    // appendRow relies on the new-record handler to tie the row to the current option, so the
    // dialog opens on a value that already has its OPTION_ID.
    if (m_values->appendRow())
        editInDialog(FDSOptionValue, valueDialog(), true);
}

void TFOrderOption::AOptValueEditExecute()
{
    // Passing false keeps the value on a cancel: only its changes are dropped, and the row stays
    // in the list.
    if (ui->AOptValueEdit->isEnabled())
        editInDialog(FDSOptionValue, valueDialog(), false);
}
