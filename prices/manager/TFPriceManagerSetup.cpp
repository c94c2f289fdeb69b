/*
 * Writes the choices made in its widgets into the goods rows selected in the parent price manager.
 * A show refills the choosers from the manager's datasets and puts them back on their first
 * entries. Accepting hands applyToRow to the manager's editSelectedRows: row fields go through the
 * dataset, parameter values as SQL through the UpdateWork passed along. The manager is reached
 * through the parent widget, and without it filling and accepting do nothing. Entry order in the
 * lists matters, because applyToRow decides by index and not by the text shown.
 */
#include "prices/manager/TFPriceManagerSetup.h"

#include "shell/LayoutBounds.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "prices/formulas/PriceFormulas.h"
#include "prices/manager/TFPriceManager.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/Money.h"
#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"
#include "shell/WindowLooks.h"
#include "ui_TFPriceManagerSetup.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QMenu>

// The constructor does not set this pointer; the destructor clears it if it still points to the
// dying dialog.
TFPriceManagerSetup *FPriceManagerSetup = nullptr;

namespace {

// The values are the indexes of the entries the constructor puts into DBCBParamDo, so both must
// keep the same order: index 3 is Delete in the list and ParamDelete here.
enum ParamAction { ParamSet, ParamAdd, ParamUpdate, ParamDelete };

// Null when the dialog has no parent or one of another class, so callers test the result before
// use.
TFPriceManager *managerOf(const QWidget *w)
{
    return qobject_cast<TFPriceManager *>(w->parentWidget());
}

// Appends after the entries already in the list, NAME as the text and ID as the value. A null or
// closed dataset adds nothing, which leaves the chooser with its fixed entries.
void addRows(DBComboBox *combo, const FbDataSet *rows)
{
    if (!rows || !rows->isActive())
        return;
    const int id = rows->fieldIndex(QStringLiteral("ID"));
    const int name = rows->fieldIndex(QStringLiteral("NAME"));
    for (int r = 0; r < rows->recordCount(); ++r)
        combo->addEntry(rows->valueAt(r, name).toString(), rows->valueAt(r, id).toString());
}

} // namespace

// The fixed lists are filled before the index signals are connected, so filling them does not run
// markChoices. BResetClick comes last, when the lists and connections it relies on exist; the
// reference choosers are still empty then and get their rows in fillChoosers.
TFPriceManagerSetup::TFPriceManagerSetup(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::TFPriceManagerSetup>())
{
    ui->setupUi(this);
    addAction(ui->AClose);
    connect(ui->AClose, &QAction::triggered, this, &TFPriceManagerSetup::ACloseExecute);
    connect(ui->BAccept, &QPushButton::clicked, this, &TFPriceManagerSetup::BAcceptClick);
    connect(ui->BReset, &QPushButton::clicked, this, &TFPriceManagerSetup::BResetClick);
    ui->DBNEParamValueSum->setDisplayFormat(QStringLiteral(",0.00"));
    ui->DBDTDateValue->setKind(DBDateTimeEdit::DateTime);
    ui->DBDTDateValue->setCalendarPopup(true);

    // The empty string in front becomes index 0, the "no change" entry; the formula fields follow
    // from index 1.
    QStringList fields{QString()};
    fields << PriceFormulas::Fields();
    SetComboKeys(ui->DBCBNoVisible, {"", "0", "1"}, {"", "Shown", "Hidden"});
    SetComboKeys(ui->DBCBInXML, {"", "0", "1"}, {"", "Not exported", "Exported"});
    SetComboKeys(ui->DBCBRating, {"", "-2", "-1", "0", "1", "2"}, {"", "-2", "-1", "0", "1", "2"});
    SetComboKeys(ui->DBCBRelateType, {"", "0", "1", "2", "3"},
            {"", "None", "Purchase from price", "Price from purchase", "Price from retail"});
    SetComboKeys(ui->DBCBFieldType, fields, fields);
    // The values are field names of the goods row, and applyToRow passes the chosen one straight
    // to setValue. The same holds for the date list below.
    SetComboKeys(ui->DBCBCurrType, {"", "PRICE_CURR_ID", "PRICE2_CURR_ID", "PRICE3_CURR_ID", "PPRICE_CURR_ID", "RPRICE_CURR_ID"},
            {"", "Price", "Price 2", "Price 3", "Purchase", "Retail"});
    SetComboKeys(ui->DBCBDateType, {"", "CREATE_TIME", "EXIST_TIME"}, {"", "Created", "Arrives"});
    SetComboKeys(ui->DBCBParamDo, {"0", "1", "2", "3"}, {"Set", "Add", "Update", "Delete"});
    for (DBComboBox *c : choosers())
        connect(c, &QComboBox::currentIndexChanged, this, &TFPriceManagerSetup::markChoices);
    // Connected apart from choosers() because its index 0 is a real action, Set, and not "no
    // change".
    connect(ui->DBCBParamDo, &QComboBox::currentIndexChanged, this, &TFPriceManagerSetup::markChoices);

    // A right click in the formula edit offers the price manager's saved formulas.
    ui->DBEFormula->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->DBEFormula, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        TFPriceManager *m = managerOf(this);
        if (m && m->PMAutoCalc)
            m->PMAutoCalc->popup(ui->DBEFormula->mapToGlobal(at));
    });

    LoadLanguageSet(this, LangMessages, MainServices::language());
    BResetClick();
}

// Defined here, where the generated form class is complete, as the unique_ptr needs that to delete
// it.
TFPriceManagerSetup::~TFPriceManagerSetup()
{
    if (FPriceManagerSetup == this)
        FPriceManagerSetup = nullptr;
}

// The combos that BResetClick puts on their first entry and whose changes rerun markChoices. A new
// chooser has to be added here, or its old choice survives a reset and goes into the next rows.
QList<DBComboBox *> TFPriceManagerSetup::choosers() const
{
    return {ui->DBCBProviderID, ui->DBCBBrandID,    ui->DBCBNoVisible,  ui->DBCBInXML,     ui->DBCBFieldType,
            ui->DBCBCurrType,   ui->DBCBCurrency,   ui->DBCBKindKey,    ui->DBCBStatusKey, ui->DBCBStateKey,
            ui->DBCBDiscGroup,  ui->DBCBRating,     ui->DBCBRelateType, ui->DBCBDateType,  ui->DBCBParamType,
            ui->DBCBParamValueCurr};
}

bool TFPriceManagerSetup::formulaEditFocused() const
{
    return ui->DBEFormula->hasFocus();
}

void TFPriceManagerSetup::setFormula(const QString &formula)
{
    ui->DBEFormula->setText(formula);
}

void TFPriceManagerSetup::showEvent(QShowEvent *event)
{
    const int left = LayoutBounds::readNumber(this, QStringLiteral("Left"));
    const int top = LayoutBounds::readNumber(this, QStringLiteral("Top"));
    if (left != -1 && top != -1 && !isVisible())
        move(left, top);
    QWidget::showEvent(event);
    // A show by the window system, such as a restore after minimising, is spontaneous and skips
    // FormShow, so choices half made are kept.
    if (!event->spontaneous())
        FormShow();
}

void TFPriceManagerSetup::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimising is no reason to store the place; only a hide made by the program is.
    if (!event->spontaneous()) {
        LayoutBounds::writeNumber(this, QStringLiteral("Left"), x());
        LayoutBounds::writeNumber(this, QStringLiteral("Top"), y());
    }
}

void TFPriceManagerSetup::closeEvent(QCloseEvent *event)
{
    // The dialog only hides, through the price manager's check button.
    event->ignore();
    ACloseExecute();
}

void TFPriceManagerSetup::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The event comes on gaining and on losing activation, so isActiveWindow picks out the gain.
    // An edit still open in the goods row is then posted before the user sets up a group change;
    // BAcceptClick posts again and checks the result.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (TFPriceManager *m = managerOf(this))
            m->FDSStore->postPending();
    }
}

void TFPriceManagerSetup::ACloseExecute()
{
    TFPriceManager *m = managerOf(this);
    // While the manager is visible its action does the hiding, which keeps its check button in
    // step. With no visible manager the dialog hides itself.
    if (m && m->isVisible())
        m->AGroupSetupExecute();
    else
        hide();
}

// Filling must come before the reset: it clears the lists, and the reset then selects the first
// entry of the new ones.
void TFPriceManagerSetup::FormShow()
{
    ui->BAccept->setEnabled(true);
    fillChoosers();
    BResetClick();
    ui->DBCBProviderID->setFocus();
}

void TFPriceManagerSetup::fillChoosers()
{
    TFPriceManager *m = managerOf(this);
    if (!m)
        return;
    const QString itemNull = LangText(LangMessages, QStringLiteral("ItemNull"));
    const QList<std::pair<DBComboBox *, FbDataSet *>> references = {
        {ui->DBCBProviderID, m->FDSProvider}, {ui->DBCBBrandID, m->FDSBrand}, {ui->DBCBDiscGroup, m->FDSDiscGroup}};
    // Index 0 is "no change", index 1 has a blank text and clears the field, and dataset rows
    // start at index 2. The reference lambda in applyToRow depends on exactly this layout.
    for (const auto &[combo, rows] : references) {
        combo->clearLists();
        combo->addEntry(itemNull, QString());
        combo->addEntry(QString(), QStringLiteral("Clear"));
        addRows(combo, rows);
    }
    const QList<std::pair<DBComboBox *, const char *>> keySets = {{ui->DBCBKindKey, "STORE_KIND_KEY"},
                                                                  {ui->DBCBStatusKey, "STORE_STATUS_KEY"},
                                                                  {ui->DBCBStateKey, "STORE_STATE_KEY"}};
    // The "no change" entry is put in front after the fill. These lists get no clearing entry, so
    // index 1 is already a key to write.
    for (const auto &[combo, code] : keySets) {
        FillKeyValueCombo(0, combo, QLatin1String(code));
        PrependComboEntry(combo, itemNull, QString());
    }
    // The currency lists have no "no change" entry: index 0 clears the currency. Whether a
    // currency is written at all depends on DBCBCurrType or on the chosen parameter.
    for (DBComboBox *combo : {ui->DBCBCurrency, ui->DBCBParamValueCurr}) {
        combo->clearLists();
        combo->addEntry(QString(), QStringLiteral("Clear"));
        addRows(combo, m->FDSCurrency);
    }
    ui->DBCBParamType->clearLists();
    ui->DBCBParamType->addEntry(LangText(LangMessages, QStringLiteral("ItemParamNull")), QString());
    addRows(ui->DBCBParamType, m->FDSParamList);
}

void TFPriceManagerSetup::BResetClick()
{
    // An empty list gets -1, which the index tests read just like 0.
    for (DBComboBox *c : choosers())
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
    ui->DBCBParamDo->setCurrentIndex(ParamSet);
    ui->DBEFormula->clear();
    ui->DBEParamValueName->clear();
    ui->DBDTDateValue->setDateTime(QDateTime::currentDateTime());
    ui->DBNEParamValueSum->setValue(0);
    // Called outright because setting an index that is already current sends no signal, and the
    // fonts and enabled states must be right even then.
    markChoices();
}

// False for the first entry and for an empty list (-1). It decides both whether the value edits
// are usable and whether applyToRow touches PRICE_STORE_PARAM.
bool TFPriceManagerSetup::parameterChosen() const
{
    return ui->DBCBParamType->currentIndex() > 0;
}

// Bold type shows what an accept would write. Choosers with a label in the list below have the
// label made bold, and the four after them are made bold themselves.
void TFPriceManagerSetup::markChoices()
{
    const QList<std::pair<QWidget *, DBComboBox *>> labelled = {
        {ui->LProvider, ui->DBCBProviderID}, {ui->LBrand, ui->DBCBBrandID},       {ui->LNoVisible, ui->DBCBNoVisible},
        {ui->LInXML, ui->DBCBInXML},         {ui->LKindKey, ui->DBCBKindKey},     {ui->LStatusKey, ui->DBCBStatusKey},
        {ui->LStateKey, ui->DBCBStateKey},   {ui->LDiscGroup, ui->DBCBDiscGroup}, {ui->LRating, ui->DBCBRating},
        {ui->LRelateType, ui->DBCBRelateType}};
    for (const auto &[label, combo] : labelled)
        SetFontBold(label, combo->currentIndex() > 0);
    for (DBComboBox *own : {ui->DBCBFieldType, ui->DBCBCurrType, ui->DBCBDateType, ui->DBCBParamType})
        SetFontBold(own, own->currentIndex() > 0);
    // Delete needs just the goods and the parameter, so the value edits are off for it, as they
    // are with no parameter chosen.
    const bool values = parameterChosen() && ui->DBCBParamDo->currentIndex() != ParamDelete;
    ui->DBCBParamDo->setEnabled(parameterChosen());
    for (QWidget *w : QList<QWidget *>{ui->DBEParamValueName, ui->DBNEParamValueSum, ui->DBCBParamValueCurr})
        w->setEnabled(values);
}

// Settles the selection, lets the manager run applyToRow over it, then returns to the row the user
// was on and resets the choices, so that a second click does not apply them again.
void TFPriceManagerSetup::BAcceptClick()
{
    TFPriceManager *m = managerOf(this);
    if (!m)
        return;
    m->AStoreAskPosExecute();
    FbDataSet *store = m->FDSStore;
    DBGrid *grid = m->storeGrid();
    // The order of the tests matters: postPending runs only on an open dataset with rows, and a
    // row that cannot be posted stops the accept before anything is written.
    if (!store->isActive() || store->isEmpty() || !store->postPending())
        return;
    // The id is kept because the current row can move while the rows are edited; locate finds it
    // again afterwards.
    const QVariant back = store->value(QStringLiteral("ID"));
    // With nothing selected the current row counts as the selection. It then also meets the test
    // for one row below, so the question about the whole grid is asked; with two or more rows
    // selected it is not.
    if (grid->selectedCount() == 0)
        grid->setSelected(store->bookmark(), true);
    if (grid->selectedCount() == 1 &&
        LangMessage(LangMessages, QStringLiteral("SureAllStore"), {}, windowTitle(), 36, this) == ModalLayer::IdYes)
        grid->selectAllRows();
    TFPriceManager::SkippedRows skipped;
    m->editSelectedRows(
        [this, store](UpdateWork &work) {
            // Turns the two results of applyToRow into one: true is Done, false with failed set is
            // Fail, and false without it is Skip, the case of a formula that does not work out.
            bool failed = false;
            if (applyToRow(store, work, &failed))
                return TFPriceManager::RowEdit::Done;
            return failed ? TFPriceManager::RowEdit::Fail : TFPriceManager::RowEdit::Skip;
        },
        true, &skipped,
        [](UpdateWork &work) {
            // A value never sent and deleted now goes at once.
            return work.exec(QStringLiteral("DELETE FROM PRICE_STORE_PARAM WHERE WILL_DELETE > 0 AND BASE_ID IS NULL"));
        });
    store->locate(QStringLiteral("ID"), {back});
    m->refreshParamWindow();
    BResetClick();
    TFPriceManager::ReportSkippedRows(this, LangMessages, skipped);
}

// UPDATE_TIME is set even if nothing was chosen. Row fields come first and parameter statements
// last, so a row that is skipped or fails on a field sends no parameter SQL.
bool TFPriceManagerSetup::applyToRow(FbDataSet *store, UpdateWork &work, bool *failed)
{
    *failed = false;
    // A failed write is remembered, not acted on at once; later successes do not clear it, and the
    // test after the last field catches it.
    const auto set = [store, failed](const QString &field, const QVariant &value) {
        if (!store->setValue(field, value))
            *failed = true;
    };
    set(QStringLiteral("UPDATE_TIME"), QDateTime::currentDateTime());
    // Index 1 of a reference chooser clears the field, a later one sets its id.
    const auto reference = [&set](DBComboBox *c, const QString &field) {
        if (c->currentIndex() == 1)
            set(field, QVariant());
        else if (c->currentIndex() > 1)
            set(field, c->value().toLongLong());
    };
    // Index 1 is a real value here, unlike in a reference chooser: "-2" in DBCBRating is index 1
    // and writes -2, and "Hidden" in DBCBNoVisible is index 2 and writes 1.
    const auto number = [&set](DBComboBox *c, const QString &field) {
        if (c->currentIndex() > 0)
            set(field, c->value().toInt());
    };
    const auto key = [&set](DBComboBox *c, const QString &field) {
        if (c->currentIndex() > 0)
            set(field, c->value().toString());
    };
    reference(ui->DBCBProviderID, QStringLiteral("PROVIDER_ID"));
    reference(ui->DBCBBrandID, QStringLiteral("BRAND_ID"));
    number(ui->DBCBNoVisible, QStringLiteral("NO_VISIBLE"));
    number(ui->DBCBInXML, QStringLiteral("IN_XML"));
    if (ui->DBCBFieldType->currentIndex() > 0) {
        // A row the formula does not work out on keeps everything it had.
        const QString field = ui->DBCBFieldType->value().toString();
        // Evaluated after provider, brand, visibility and export mark are set, but before
        // currency, keys, rating and dates. If an earlier write failed, failed stays set and the
        // row counts as Fail, not Skip.
        const PriceFormulas::Result r = PriceFormulas::Evaluate(field, ui->DBEFormula->text(), store);
        if (!r.ok)
            return false;
        set(field, r.value);
    }
    // One list picks the field, the other its value: "Price 2" with the currency left on its first
    // entry sets PRICE2_CURR_ID to null.
    if (ui->DBCBCurrType->currentIndex() > 0)
        set(ui->DBCBCurrType->value().toString(),
            ui->DBCBCurrency->currentIndex() > 0 ? QVariant(ui->DBCBCurrency->value().toLongLong()) : QVariant());
    key(ui->DBCBKindKey, QStringLiteral("KIND_KEY"));
    key(ui->DBCBStatusKey, QStringLiteral("STATUS_KEY"));
    key(ui->DBCBStateKey, QStringLiteral("STATE_KEY"));
    reference(ui->DBCBDiscGroup, QStringLiteral("DISC_GROUP_ID"));
    number(ui->DBCBRating, QStringLiteral("RATING"));
    number(ui->DBCBRelateType, QStringLiteral("RELATE_TYPE"));
    if (ui->DBCBDateType->currentIndex() > 0)
        set(ui->DBCBDateType->value().toString(), ui->DBDTDateValue->dateTime());
    if (*failed)
        return false;
    if (!parameterChosen())
        return true;

    const QVariant sum = ui->DBNEParamValueSum->value();
    const QVariantMap values = {
        {QStringLiteral("STORE_ID"), store->value(QStringLiteral("ID"))},
        {QStringLiteral("PARAM_ID"), ui->DBCBParamType->value().toLongLong()},
        {QStringLiteral("VALUE_NAME"), ui->DBEParamValueName->text()},
        {QStringLiteral("VALUE_SUM"), sum.isNull() ? 0.0 : Money::fromDouble(sum.toDouble()).toDouble()},
        {QStringLiteral("VALUE_CURR_ID"), ui->DBCBParamValueCurr->currentIndex() > 0
                                              ? QVariant(ui->DBCBParamValueCurr->value().toLongLong())
                                              : QVariant()}};
    // Just the two names that the count and the delete mark use.
    const QVariantMap goodsParam = {{QStringLiteral("STORE_ID"), values.value(QStringLiteral("STORE_ID"))},
                                    {QStringLiteral("PARAM_ID"), values.value(QStringLiteral("PARAM_ID"))}};
    const auto insert = [&work, &values] {
        // A new value is sent as an insert at the next save; its first position is its id.
        const qint64 id = work.number(QStringLiteral("SELECT GEN_ID(GEN_PRICE_STORE_PARAM_ID, 1) FROM RDB$DATABASE"));
        // The id comes from the generator for each insert, and one that is not positive stops the
        // statement.
        QVariantMap row = values;
        row.insert(QStringLiteral("ID"), id);
        row.insert(QStringLiteral("POS"), id);
        return id > 0 && work.exec(QStringLiteral("INSERT INTO PRICE_STORE_PARAM (ID, STORE_ID, PARAM_ID, VALUE_NAME, "
                                                  "VALUE_SUM, VALUE_CURR_ID, POS) VALUES (:ID, :STORE_ID, :PARAM_ID, "
                                                  ":VALUE_NAME, :VALUE_SUM, :VALUE_CURR_ID, :POS)"),
                                   row);
    };
    // Reaches each value the goods has for this parameter and takes back a deletion mark. Goods
    // without the parameter match no row and stay without it.
    const auto update = [&work, &values] {
        return work.exec(QStringLiteral("UPDATE PRICE_STORE_PARAM SET WILL_DELETE = 0, WAS_UPDATE = 1, VALUE_NAME = "
                                        ":VALUE_NAME, VALUE_SUM = :VALUE_SUM, VALUE_CURR_ID = :VALUE_CURR_ID "
                                        "WHERE STORE_ID = :STORE_ID AND PARAM_ID = :PARAM_ID"),
                         values);
    };
    bool done = true;
    switch (ui->DBCBParamDo->currentIndex()) {
    case ParamSet:
        // The count includes values marked for deletion, so Set revives such a value instead of
        // adding a second one. A count of 0 inserts; a count of 2 updates both.
        done = work.number(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE_PARAM WHERE STORE_ID = :STORE_ID AND "
                                          "PARAM_ID = :PARAM_ID"),
                           goodsParam) == 0
                   ? insert()
                   : update();
        break;
    case ParamAdd:
        // Does not look for existing values, so a goods item can get several for one parameter.
        done = insert();
        break;
    case ParamUpdate:
        done = update();
        break;
    case ParamDelete:
        // Values are only marked here. Those without a BASE_ID are deleted by the closing step
        // that BAcceptClick gives to editSelectedRows.
        done = work.exec(QStringLiteral("UPDATE PRICE_STORE_PARAM SET WILL_DELETE = 1 WHERE STORE_ID = :STORE_ID AND "
                                        "PARAM_ID = :PARAM_ID"),
                         goodsParam);
        break;
    default:
        break;
    }
    *failed = !done;
    return done;
}
