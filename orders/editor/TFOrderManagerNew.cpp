/*
 * Drives the order editor dialog: four grids over scratch tables for the buyer's fields, goods
 * lines, goods options and order options, with a local total. The constructor builds data sets,
 * then grids, then actions; showEvent sets the query parameters and opens the data sets, and done
 * leads to FormClose, which stores the settings and closes them. Edits are posted row by row and
 * the total is read back from the database, so it counts posted values. Pick lists and rights are
 * set by scroll handlers, which work while their grid has the focus. BSaveClick posts, writes the
 * total and accepts.
 */
#include "orders/editor/TFOrderManagerNew.h"

#include "catalogue/pickers/TFStoreSelect.h"
#include "exchange/TFServerGo.h"
#include "exchange/TableAnswer.h"
#include "orders/editor/OrderCalc.h"
#include "orders/editor/OrderEditorRules.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/ContextMenu.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBNumberEdit.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/HtmlColor.h"
#include "platform/ui/ModalLayer.h"
#include "shell/CurrencyAmount.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/LayoutBounds.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/UpdateWork.h"
#include "shell/WindowLooks.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFOrderManagerNew.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDomDocument>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace {

const QString kSection = QStringLiteral("OrderManager");

// The code goes into the SQL text itself and not through a parameter, so callers pass fixed
// literals. KEY_NAME and VALUE_TXT are the key and the shown text of the lookup fields built on
// these sets.
QString keySetSql(const char *code)
{
    return QStringLiteral("SELECT KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = '%1' ORDER BY POS")
        .arg(QLatin1String(code));
}

// One list feeds the select, the insert and the update of the goods lines, so a column added here
// reaches all three. Names must be parted by exactly a comma and one blank, since assignments and
// prefixed split on that; other spacing would glue two names into one. ID and VERSION_ID stay out
// because the statements treat them separately.
const QString kStoreColumns = QStringLiteral(
    "STORE_ID, RECALC, PROVIDER_ID, BRAND_ID, PPRICE, RPRICE, PRICE, PRICE2, PRICE3, OUT_PRICE, HOW, HOW_COUNT, "
    "CODE_SHOP, CODE_PROV, CODE_MADE, MEAS, NAME, KIND_KEY, STATUS_KEY, STATE_KEY, MIN_ORDER, STEP_ORDER, NOTICE, "
    "AUTO_NOTICE, POS");

// "A, B" as "A = :A, B = :B".
QString assignments(const QString &columns)
{
    QStringList out;
    for (const QString &c : columns.split(QStringLiteral(", ")))
        out << c + QStringLiteral(" = :") + c;
    return out.join(QStringLiteral(", "));
}

// "A, B" becomes "S.A, S.B" with the prefix "S.", and the parameter list ":A, :B" with the prefix
// ":".
QString prefixed(const QString &columns, const QString &prefix)
{
    QStringList out;
    for (const QString &c : columns.split(QStringLiteral(", ")))
        out << prefix + c;
    return out.join(QStringLiteral(", "));
}

// Used for the full list and for the refresh of one line, so both carry the same computed columns.
// The left join keeps a line without the chosen option and leaves its option columns NULL; two
// rows of the same option for one line would show that line twice. With PRICE 200, PPRICE 100,
// OUT_PRICE 150, HOW_COUNT 2 and basis 0, PROFIT is 50, PROFIT_SUM 100, DISCOUNT 50, DISCOUNT_SUM
// 100 and DISCOUNT_PROC 25. The CASE on PRICE avoids a division by 0.
QString storeSelect(const QString &where)
{
    // The profit is taken against the price the profit basis names.
    const QString basis = QStringLiteral("CASE CAST(:PROFIT_TYPE AS INTEGER) WHEN 1 THEN S.PRICE WHEN 2 THEN S.PRICE2 "
                                         "WHEN 3 THEN S.PRICE3 ELSE S.PPRICE END");
    return QStringLiteral("SELECT S.ID, S.VERSION_ID, %1, S.OUT_PRICE - %2 AS PROFIT, "
                          "(S.OUT_PRICE - %2) * S.HOW_COUNT AS PROFIT_SUM, S.OUT_PRICE * S.HOW_COUNT AS OUT_SUM, "
                          "S.PRICE - S.OUT_PRICE AS DISCOUNT, (S.PRICE - S.OUT_PRICE) * S.HOW_COUNT AS DISCOUNT_SUM, "
                          "CASE WHEN S.PRICE <> 0 THEN 100 * (1 - S.OUT_PRICE / S.PRICE) ELSE 0 END AS DISCOUNT_PROC, "
                          "O.NAME AS OPTION_NAME, O.MODIFY_SUM AS OPTION_SUM, O.ID AS SO_ID, O.SKEY AS OPTION_SKEY "
                          "FROM NEW_ORDER_STORE S LEFT JOIN NEW_ORDER_STORE_OPTION O ON O.ORDER_STORE_ID = S.ID "
                          "AND O.OPTION_ID = :OPTION_ID %3")
        .arg(prefixed(kStoreColumns, QStringLiteral("S.")), basis, where);
}

// Split in the same way as kStoreColumns, so the same separator rule holds. COLOR_SET is not in
// the list because it comes from the joined value table and must not be written back.
const QString kOptionColumns =
    QStringLiteral("OPTION_ID, OPTION_SKEY, OPTION_NAME, OPTION_KIND_KEY, OPTION_POS, VALUE_ID, SKEY, NAME, KIND_KEY, "
                   "MODIFY_SUM, OPER_NUM, SOURCE_NUM, NOTICE");
const QString kStoreOptionColumns =
    QStringLiteral("ORDER_STORE_ID, OPTION_ID, OPTION_SKEY, OPTION_NAME, OPTION_KIND_KEY, OPTION_POS, SKEY, NAME, MODIFY_SUM");

// A price that can't be parsed becomes 0 and not NULL, unlike the other attributes of an answer,
// which go through attribute.
Money wireMoney(const QDomElement &e, const char *name)
{
    Money m;
    if (!Money::parse(e.attribute(QLatin1String(name)), &m))
        return Money();
    return m;
}

// An attribute as the column's value; a missing one is NULL.
QVariant attribute(const QDomElement &e, const char *name, bool number = false)
{
    if (!e.hasAttribute(QLatin1String(name)))
        return QVariant();
    const QString text = e.attribute(QLatin1String(name));
    if (!number)
        return text;
    // With number set, a text that is no whole number, such as "12.5" or "abc", gives NULL just as
    // a missing attribute does, so a bad id is not stored as 0.
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

} // namespace

TFOrderManagerNew::TFOrderManagerNew(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFOrderManagerNew>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The order matters: buildGrids hands the FDS members to the grids' data sources, and those
    // members are set by buildDataSets.
    buildDataSets();
    buildGrids();
    buildActions();

    ui->DBLBStoreOptionList->setKeyField(QStringLiteral("ID"));
    ui->DBLBStoreOptionList->setListField(QStringLiteral("NAME"));
    // Key 0 is the empty entry, meaning no goods option is chosen. storeOptionKey then returns 0,
    // which hides the two option columns of the goods grid.
    ui->DBLBStoreOptionList->setSpecialEntry(0, QString());
    ui->DBLBStoreOptionList->setListDataSet(FDSStoreOptionList);
    connect(ui->DBLBStoreOptionList, &DBLookupComboBox::keyValueChanged, this,
            &TFOrderManagerNew::DBLBStoreOptionListChange);
    ui->DBCBProfitType->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // activated is sent for a choice by the user and not for setCurrentIndex. showEvent can
    // therefore preset both this box and DBCBToDateTime without a reopen of the goods or a tick in
    // the reset box.
    connect(ui->DBCBProfitType, &QComboBox::activated, this, &TFOrderManagerNew::DBCBProfitTypeChange);
    ui->DBCBToDateTime->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    connect(ui->DBCBToDateTime, &QComboBox::activated, this, &TFOrderManagerNew::DBCBToDateTimeChange);
    ui->DBNETotalOrderSum->setDisplayFormat(QStringLiteral(",0.00"));
    ui->BTotalOrderSum->setDefaultAction(ui->ATotalOrderSum);
    connect(ui->BOrderCalc, &QPushButton::clicked, this, &TFOrderManagerNew::BOrderCalcClick);
    connect(ui->AOrderCalc, &QAction::triggered, this, &TFOrderManagerNew::BOrderCalcClick);
    connect(ui->BSave, &QPushButton::clicked, this, &TFOrderManagerNew::BSaveClick);
    connect(ui->BClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->PCMain, &QTabWidget::currentChanged, this, &TFOrderManagerNew::PCMainChange);
    ui->SStore->setSizes({380, 220});
    ui->SOption->setSizes({380, 580});
    buildClientTools();
    buildServicePanels();

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFOrderManagerNew::~TFOrderManagerNew() = default;

// Creation order counts here: a lookup source has to exist before addLookupField names it, and
// FDSStore before FDSStoreOption takes it as master. showEvent finds the data sets as direct
// children of the dialog and opens them, so one added here needs no opening code of its own. The
// editable ones commit with each post, which is why later reads of the database see the edits.
void TFOrderManagerNew::buildDataSets()
{
    // TAB_NAME indents the name by two blanks a level: TLEVEL 2 gives four, and a NULL level gives
    // none. The refresh repeats the columns of the select, including those joined from
    // CUT_CLIENT_FIELD, so that a posted row keeps its mask and read-only flag. The inner join
    // leaves out a row whose field is gone from the profile.
    FDSClient = NewDataSet(
        this, "FDSClient",
        {.select = "SELECT N.ID, N.VERSION_ID, N.FIELD_ID, N.SKEY, N.NAME, N.TINDEX, N.TLEVEL, N.ABSINDEX, N.FOLDER, "
                   "N.KIND_KEY, N.SPEC_KEY, N.CONTENT, LPAD('', 2 * COALESCE(N.TLEVEL, 0)) || N.NAME AS TAB_NAME, "
                   "C.MASK_EDIT, C.READ_ONLY FROM NEW_ORDER_CLIENT_FIELD N JOIN CUT_CLIENT_FIELD C ON C.ID = N.FIELD_ID "
                   "ORDER BY N.ABSINDEX",
         // A folder (or a row whose FOLDER is not set) holds no value: nothing is written for it.
         .update = "UPDATE NEW_ORDER_CLIENT_FIELD SET CONTENT = :CONTENT WHERE ID = :OLD_ID AND FOLDER = 0",
         .refresh = "SELECT N.ID, N.VERSION_ID, N.FIELD_ID, N.SKEY, N.NAME, N.TINDEX, N.TLEVEL, N.ABSINDEX, N.FOLDER, "
                    "N.KIND_KEY, N.SPEC_KEY, N.CONTENT, LPAD('', 2 * COALESCE(N.TLEVEL, 0)) || N.NAME AS TAB_NAME, "
                    "C.MASK_EDIT, C.READ_ONLY FROM NEW_ORDER_CLIENT_FIELD N JOIN CUT_CLIENT_FIELD C ON C.ID = N.FIELD_ID "
                    "WHERE N.ID = :ID",
         .autoCommit = true});
    FDSClientKindKey = NewDataSet(this, "FDSClientKindKey", {.select = keySetSql("CLIENT_FIELD_KIND_KEY")});
    FDSClientSpecKey = NewDataSet(this, "FDSClientSpecKey", {.select = keySetSql("CLIENT_FIELD_SPEC_KEY")});
    FDSClient->addLookupField(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_KEY"), FDSClientKindKey,
                              QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    FDSClient->addLookupField(QStringLiteral("SPEC_NAME"), QStringLiteral("SPEC_KEY"), FDSClientSpecKey,
                              QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));

    // The left join keeps an option that has no value chosen (VALUE_ID NULL) in the list; its
    // COLOR_SET is then NULL and the row stays uncoloured.
    const QString optionSelect = QStringLiteral("SELECT O.ID, O.VERSION_ID, %1, V.COLOR_SET FROM NEW_ORDER_OPTION_SET O "
                                                "LEFT JOIN CUT_ORDER_OPTION_VALUE V ON V.ID = O.VALUE_ID ")
                                     .arg(prefixed(kOptionColumns, QStringLiteral("O.")));
    // There is no insert or remove statement: the editor changes the values of the order options,
    // while the set of options is fixed for it.
    FDSOption = NewDataSet(this, "FDSOption",
                           {.select = optionSelect + QStringLiteral("ORDER BY O.OPTION_POS, O.ID"),
                            .update = QStringLiteral("UPDATE NEW_ORDER_OPTION_SET SET %1 WHERE ID = :OLD_ID")
                                          .arg(assignments(kOptionColumns)),
                            .refresh = optionSelect + QStringLiteral("WHERE O.ID = :ID"),
                            .autoCommit = true});
    FDSOptionKindKey = NewDataSet(this, "FDSOptionKindKey", {.select = keySetSql("ORDER_OPTION_KIND_KEY")});
    FDSOptionValueKindKey = NewDataSet(this, "FDSOptionValueKindKey", {.select = keySetSql("ORDER_OPTION_VALUE_KIND_KEY")});
    FDSOption->addLookupField(QStringLiteral("OPTION_KIND_NAME"), QStringLiteral("OPTION_KIND_KEY"), FDSOptionKindKey,
                              QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    FDSOption->addLookupField(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_KEY"), FDSOptionValueKindKey,
                              QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));

    // The select and the refresh both come from storeSelect, so both need PROFIT_TYPE and
    // OPTION_ID. Insert and update write just the columns of kStoreColumns; the computed columns
    // and the joined option columns are never saved by this data set.
    FDSStore = NewDataSet(this, "FDSStore",
                          {.select = storeSelect(QStringLiteral("ORDER BY S.POS, S.ID")),
                           .insert = QStringLiteral("INSERT INTO NEW_ORDER_STORE (ID, VERSION_ID, %1) VALUES (:ID, 1, %2)")
                                         .arg(kStoreColumns, prefixed(kStoreColumns, QStringLiteral(":"))),
                           .update = QStringLiteral("UPDATE NEW_ORDER_STORE SET %1 WHERE ID = :OLD_ID")
                                         .arg(assignments(kStoreColumns)),
                           .remove = "DELETE FROM NEW_ORDER_STORE WHERE ID = :OLD_ID",
                           .refresh = storeSelect(QStringLiteral("WHERE S.ID = :ID")),
                           .autoCommit = true});
    // Both parameters need a value before the first open. Basis 0 takes the profit against PPRICE;
    // showEvent later puts in the stored choices.
    FDSStore->setParam(QStringLiteral("PROFIT_TYPE"), 0);
    FDSStore->setParam(QStringLiteral("OPTION_ID"), 0);
    // The ID is drawn when the record is begun and not by the insert, because AStoreAddExecute
    // copies it into POS before the post.
    FDSStore->onNewRecord = [](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), DMMain->GenId(QStringLiteral("GEN_NEW_ORDER_STORE_ID")));
        d->setValue(QStringLiteral("VERSION_ID"), 1);
    };
    FDSStoreKindKey = NewDataSet(this, "FDSStoreKindKey", {.select = keySetSql("STORE_KIND_KEY")});
    FDSStoreStatusKey = NewDataSet(this, "FDSStoreStatusKey", {.select = keySetSql("STORE_STATUS_KEY")});
    FDSStoreProvider = NewDataSet(this, "FDSStoreProvider", {.select = "SELECT ID, NAME, POS FROM CUT_PROVIDER ORDER BY POS"});
    FDSStoreStateKey = NewDataSet(this, "FDSStoreStateKey", {.select = keySetSql("STORE_STATE_KEY")});
    FDSBrand = NewDataSet(this, "FDSBrand", {.select = "SELECT ID, NAME, POS FROM CUT_BRAND ORDER BY POS"});
    FDSStore->addLookupField(QStringLiteral("PROVIDER_NAME"), QStringLiteral("PROVIDER_ID"), FDSStoreProvider,
                             QStringLiteral("ID"), QStringLiteral("NAME"));
    FDSStore->addLookupField(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_KEY"), FDSStoreKindKey,
                             QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    FDSStore->addLookupField(QStringLiteral("STATUS_NAME"), QStringLiteral("STATUS_KEY"), FDSStoreStatusKey,
                             QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    FDSStore->addLookupField(QStringLiteral("STATE_NAME"), QStringLiteral("STATE_KEY"), FDSStoreStateKey,
                             QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    FDSStore->addLookupField(QStringLiteral("BRAND_NAME"), QStringLiteral("BRAND_ID"), FDSBrand, QStringLiteral("ID"),
                             QStringLiteral("NAME"));

    const QString storeOptionSelect =
        QStringLiteral("SELECT ID, VERSION_ID, %1 FROM NEW_ORDER_STORE_OPTION ").arg(kStoreOptionColumns);
    // In the select :ID is the ID of the master's current goods line, whereas in the refresh it is
    // the option row's own ID. The update also writes ORDER_STORE_ID, so that value must be left
    // as onNewRecord or the table gave it.
    FDSStoreOption = NewDataSet(
        this, "FDSStoreOption",
        {.select = storeOptionSelect + QStringLiteral("WHERE ORDER_STORE_ID = :ID ORDER BY OPTION_POS, ID"),
         .insert = QStringLiteral("INSERT INTO NEW_ORDER_STORE_OPTION (ID, VERSION_ID, %1) VALUES (:ID, 1, %2)")
                       .arg(kStoreOptionColumns, prefixed(kStoreOptionColumns, QStringLiteral(":"))),
         .update = QStringLiteral("UPDATE NEW_ORDER_STORE_OPTION SET VERSION_ID = :VERSION_ID, %1 WHERE ID = :OLD_ID")
                       .arg(assignments(kStoreOptionColumns)),
         .remove = "DELETE FROM NEW_ORDER_STORE_OPTION WHERE ID = :OLD_ID",
         .refresh = storeOptionSelect + QStringLiteral("WHERE ID = :ID"),
         .master = FDSStore,
         .autoCommit = true});
    FDSStoreOption->setMasterScrollWait(100);
    // A new option row belongs to the goods line that is current in FDSStore at this moment.
    FDSStoreOption->onNewRecord = [this](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), DMMain->GenId(QStringLiteral("GEN_NEW_ORDER_STORE_OPTION_ID")));
        d->setValue(QStringLiteral("VERSION_ID"), 1);
        d->setValue(QStringLiteral("ORDER_STORE_ID"), FDSStore->value(QStringLiteral("ID")));
    };
    FDSStoreOptionKindKey = NewDataSet(this, "FDSStoreOptionKindKey", {.select = keySetSql("STORE_OPTION_KIND_KEY")});
    FDSStoreOption->addLookupField(QStringLiteral("OPTION_KIND_NAME"), QStringLiteral("OPTION_KIND_KEY"),
                                   FDSStoreOptionKindKey, QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    FDSStoreOptionList = NewDataSet(this, "FDSStoreOptionList",
                                    {.select = "SELECT ID, NAME, KIND_KEY, POS FROM CUT_STORE_OPTION ORDER BY POS"});

    // Opening, posting and scrolling can each change what the current row offers, so they share
    // one handler. It returns at once while the grid lacks the focus, which spares the lookups
    // when data sets are reopened in the background.
    connect(FDSClient, &FbDataSet::opened, this, &TFOrderManagerNew::FDSClientAfterScroll);
    connect(FDSClient, &FbDataSet::afterPost, this, &TFOrderManagerNew::FDSClientAfterScroll);
    connect(FDSClient, &FbDataSet::afterScroll, this, &TFOrderManagerNew::FDSClientAfterScroll);
    connect(FDSStore, &FbDataSet::opened, this, &TFOrderManagerNew::FDSStoreAfterScroll);
    connect(FDSStore, &FbDataSet::afterScroll, this, &TFOrderManagerNew::FDSStoreAfterScroll);
    // The post has committed by now, so the total that is read from the table includes the new
    // price and count.
    connect(FDSStore, &FbDataSet::afterPost, this, [this] {
        FDSStoreAfterScroll();
        ATotalOrderSumExecute();
    });
    connect(FDSStore, &FbDataSet::rowRemoved, this, [this] { ATotalOrderSumExecute(); });
    connect(FDSStoreOption, &FbDataSet::afterScroll, this, &TFOrderManagerNew::FDSStoreOptionAfterScroll);
    connect(FDSStoreOption, &FbDataSet::afterPost, this, [this] {
        // The goods grid's option columns show the change; read again once the post has ended.
        if (!ui->DBLBStoreOptionList->keyValue().isNull())
            QTimer::singleShot(0, this, [this] { reopen(FDSStore); });
    });
    connect(FDSOption, &FbDataSet::afterScroll, this, &TFOrderManagerNew::FDSOptionAfterScroll);
    // The order options enter LocalTotal, so a post recalculates the total. The goods options have
    // no such link: neither GoodsSum nor OptionSteps reads their table.
    connect(FDSOption, &FbDataSet::afterPost, this, &TFOrderManagerNew::ATotalOrderSumExecute);
}

void TFOrderManagerNew::buildGrids()
{
    // Columns are read-only and shown unless the call says otherwise, so an editable field has to
    // be named as such. The column is returned for footers, check boxes and handlers to be hung on
    // it.
    const auto add = [](DBGrid *g, const char *field, bool editable = false, const char *format = nullptr,
                        bool shown = true) {
        DBGridColumn *c = g->addColumn(QLatin1String(field));
        c->setReadOnly(!editable);
        if (format)
            c->setDisplayFormat(QLatin1String(format));
        c->setVisible(shown);
        return c;
    };
    // Shared setup of the four grids. Rows are selected whole, because removing, moving and
    // refreshing goods work on selected rows and not on cells.
    const auto editing = [](DBGrid *g, FbDataSet *d, DataSource *s) {
        g->setDataSource(s);
        g->setMultiSelect(true);
        g->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setEnterMovesLikeTab(true);
        // Leaving a column or the grid posts what was typed.
        QObject::connect(g, &DBGrid::columnExit, d, [d] { d->postPending(); });
    };

    DBGrid *g = ui->DBClient;
    editing(g, FDSClient, NewDataSource(this, "DSClient", FDSClient));
    add(g, "FIELD_ID");
    add(g, "SKEY", false, nullptr, false);
    add(g, "TAB_NAME");
    add(g, "CONTENT", true);
    add(g, "KIND_NAME");
    add(g, "SPEC_NAME");
    // These numbers count hidden columns too: 0 is FIELD_ID, 1 the hidden SKEY, 2 TAB_NAME and 3
    // CONTENT. A column added in front would shift the widths to the wrong ones.
    g->setColumnWidth(g->column(2), 200);
    g->setColumnWidth(g->column(3), 300);
    // The flag is read from the row asked about, which need not be the current one. NULL reads as
    // 0, so a field without the flag can be edited.
    g->canEditCell = [this](int row, const DBGridColumn *) {
        return FDSClient->valueAt(row, FDSClient->fieldIndex(QStringLiteral("READ_ONLY"))).toInt() != 1;
    };
    g->onGetCellParams = [](DBGridCellParams &p) {
        if (p.value(QStringLiteral("FOLDER")).toInt() == 1)
            p.font.setBold(true);
        if (p.value(QStringLiteral("READ_ONLY")).toInt() == 1) {
            p.background = QApplication::palette().color(QPalette::Midlight);
            p.fontColor = QApplication::palette().color(QPalette::Dark);
        }
    };
    // Ctrl+F is taken here before GridSelectKeys sees it; setting key to 0 marks it as used.
    g->onKeyDown = [this, g](int &key, Qt::KeyboardModifiers modifiers) {
        if (key == Qt::Key_F && modifiers == Qt::ControlModifier) {
            key = 0;
            AClientFieldFindExecute();
            return;
        }
        GridSelectKeys(g, FDSClient, key, modifiers);
    };

    g = ui->DBStore;
    editing(g, FDSStore, NewDataSource(this, "DSStore", FDSStore));
    g->setFooterVisible(true);
    add(g, "RECALC", true)->setCheckBox(true);
    add(g, "STORE_ID", false, nullptr, false);
    add(g, "CODE_SHOP");
    for (const char *hidden : {"CODE_PROV", "CODE_MADE", "PROVIDER_NAME", "BRAND_NAME"})
        add(g, hidden, false, nullptr, false);
    add(g, "PPRICE", true, ",0.00", false);
    add(g, "NAME")->setFooter(DBGridColumn::FooterCount, QStringLiteral(",0"));
    add(g, "NOTICE", true);
    add(g, "AUTO_NOTICE", false, nullptr, false);
    add(g, "PRICE", false, ",0.00");
    for (const char *hidden : {"RPRICE", "PRICE2", "PRICE3"})
        add(g, hidden, false, ",0.00", false);
    add(g, "OUT_PRICE", true, ",0.00");
    add(g, "DISCOUNT", false, ",0.00");
    add(g, "DISCOUNT_PROC", false, ",0.00 %");
    add(g, "HOW", false, ",0");
    add(g, "HOW_COUNT", true, ",0")->setFooter(DBGridColumn::FooterSum, QStringLiteral(",0"));
    add(g, "MEAS");
    for (const char *hidden : {"KIND_NAME", "STATUS_NAME", "STATE_NAME"})
        add(g, hidden, false, nullptr, false);
    add(g, "MIN_ORDER", false, ",0", false);
    add(g, "STEP_ORDER", false, ",0", false);
    add(g, "PROFIT", false, ",0.00", false);
    add(g, "OUT_SUM", false, ",0.00")->setFooter(DBGridColumn::FooterSum, QStringLiteral(",0.00"));
    add(g, "DISCOUNT_SUM", false, ",0.00")->setFooter(DBGridColumn::FooterSum, QStringLiteral(",0.00"));
    add(g, "PROFIT_SUM", false, ",0.00", false)->setFooter(DBGridColumn::FooterSum, QStringLiteral(",0.00"));
    // Both columns show the joined option row, which FDSStore doesn't write. Their handlers
    // therefore save the typed value into NEW_ORDER_STORE_OPTION themselves. They start hidden and
    // appear once DBLBStoreOptionListChange finds an option chosen.
    DBGridColumn *optionName = add(g, "OPTION_NAME", true, nullptr, false);
    optionName->onUpdateData = [this](DBGridColumn *, QVariant &value, bool &) { DBStoreColumns27UpdateData(value); };
    DBGridColumn *optionSum = add(g, "OPTION_SUM", true, ",0.00", false);
    optionSum->onUpdateData = [this](DBGridColumn *, QVariant &value, bool &) { DBStoreColumns28UpdateData(value); };
    g->setColumnWidth(column(g, "NAME"), 260);
    // The profit is cut to whole units before the test, so a loss of 0.50 is not marked while one
    // of 1.20 is. A line with 3 in stock and 5 wanted is marked whatever its profit. Without
    // MainServices there are no grid options to take the look from, and the row stays plain.
    g->onGetCellParams = [](DBGridCellParams &p) {
        MainServices *main = MainServices::instance();
        if (!main)
            return;
        // More wanted than the shop has, or sold at a loss.
        if (p.value(QStringLiteral("HOW")).toLongLong() < p.value(QStringLiteral("HOW_COUNT")).toLongLong() ||
            qint64(p.value(QStringLiteral("PROFIT")).toDouble()) < 0)
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("Atention"), main->gridOptions());
    };
    g->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { DBStoreKeyDown(key, modifiers); };

    g = ui->DBStoreOption;
    editing(g, FDSStoreOption, NewDataSource(this, "DSStoreOption", FDSStoreOption));
    g->setFooterVisible(true);
    add(g, "OPTION_ID");
    add(g, "OPTION_SKEY", false, nullptr, false);
    add(g, "OPTION_NAME");
    add(g, "OPTION_KIND_NAME", false, nullptr, false);
    add(g, "SKEY", true, nullptr, false);
    // The typed name is more than text here: the handler looks it up among the option's values and
    // fills the key and the sum from the match.
    add(g, "NAME", true)->onUpdateData = [this](DBGridColumn *, QVariant &value, bool &) {
        DBStoreOptionColumns3UpdateData(value);
    };
    add(g, "MODIFY_SUM", true, ",0.00")->setFooter(DBGridColumn::FooterSum, QStringLiteral(",0.00"));
    g->onKeyDown = [this, g](int &key, Qt::KeyboardModifiers modifiers) {
        GridSelectKeys(g, FDSStoreOption, key, modifiers);
    };

    g = ui->DBOption;
    editing(g, FDSOption, NewDataSource(this, "DSOption", FDSOption));
    add(g, "OPTION_ID");
    add(g, "OPTION_SKEY");
    add(g, "OPTION_KIND_NAME", false, nullptr, false);
    add(g, "OPTION_NAME");
    add(g, "KIND_NAME");
    add(g, "SKEY", false, nullptr, false);
    add(g, "NAME", true)->onUpdateData = [this](DBGridColumn *, QVariant &value, bool &) {
        DBOptionColumns4UpdateData(value);
    };
    add(g, "NOTICE", true);
    QStringList keys;
    // Key and picked text are the same number to begin with, 0 to 10 for both columns. Of these,
    // LocalTotal acts on operations 1 to 4 and on passes 1 and 2; a row with other numbers leaves
    // the total alone.
    for (int k = 0; k <= 10; ++k)
        keys << QString::number(k);
    for (const char *numbered : {"SOURCE_NUM", "OPER_NUM"}) {
        DBGridColumn *c = add(g, numbered);
        c->setKeyList(keys);
        c->setPickList(keys);
    }
    add(g, "MODIFY_SUM", true, ",0.00");
    g->setColumnWidth(column(g, "OPTION_NAME"), 140);
    g->setColumnWidth(column(g, "NAME"), 160);
    g->onGetCellParams = [](DBGridCellParams &p) {
        // The stored text is tested before it is used, so an empty or malformed colour leaves the
        // grid's own colours. ContrastFontColor gets both the font and the background, to keep the
        // text readable on the colour.
        const QString color = p.value(QStringLiteral("COLOR_SET")).toString().trimmed();
        if (IsHTMLColor(color))
            ContrastFontColor(color, p.fontColor, p.background);
        // Bold points out a sum with both an operation and a pass. With SOURCE_NUM 0 the value
        // matches neither pass of LocalTotal, so it stays plain.
        if (p.column && p.column->fieldName() == QLatin1String("MODIFY_SUM") &&
            p.value(QStringLiteral("OPER_NUM")).toInt() > 0 && p.value(QStringLiteral("SOURCE_NUM")).toInt() > 0)
            p.font.setBold(true);
    };
    g->onKeyDown = [this, g](int &key, Qt::KeyboardModifiers modifiers) { GridSelectKeys(g, FDSOption, key, modifiers); };

}

void TFOrderManagerNew::buildActions()
{
    auto *bar = ui->TBStore;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction *a : {ui->AStoreAdd, ui->AStoreRemove, ui->AStoreRefresh, ui->AStoreUp, ui->AStoreDown})
        bar->addAction(a);
    bar->addSeparator();
    bar->addAction(ui->AStoreFormDesign);
    connect(ui->AStoreAdd, &QAction::triggered, this, &TFOrderManagerNew::AStoreAddExecute);
    connect(ui->AStoreRemove, &QAction::triggered, this, &TFOrderManagerNew::AStoreRemoveExecute);
    connect(ui->AStoreRefresh, &QAction::triggered, this, &TFOrderManagerNew::AStoreRefreshExecute);
    connect(ui->AStoreUp, &QAction::triggered, this, &TFOrderManagerNew::AStoreUpExecute);
    connect(ui->AStoreDown, &QAction::triggered, this, &TFOrderManagerNew::AStoreDownExecute);
    connect(ui->ATotalOrderSum, &QAction::triggered, this, &TFOrderManagerNew::ATotalOrderSumExecute);
    // The language is asked for when the action runs and not when it is connected, so the design
    // dialog gets the one in use at that time.
    const std::pair<QAction *, DBGrid *> designs[] = {{ui->AClientFormDesign, ui->DBClient},
                                                      {ui->AStoreFormDesign, ui->DBStore},
                                                      {ui->AStoreOptionFormDesign, ui->DBStoreOption},
                                                      {ui->AOptionFormDesign, ui->DBOption}};
    for (const auto &[design, grid] : designs)
        connect(design, &QAction::triggered, this, [grid] { AFormDesignExecute(grid, MainServices::language()); });
    const auto popup = [this](DBGrid *grid, const char *name, const QList<QAction *> &actions) {
        AttachContextMenu(grid->view()->viewport(), NewContextMenu(this, name, actions));
    };
    popup(ui->DBStore, "PMStore",
          {ui->AStoreAdd, ui->AStoreRemove, ui->AStoreUp, ui->AStoreDown, ui->AStoreRefresh, nullptr,
           ui->AStoreFormDesign});
    popup(ui->DBClient, "PMClient", {ui->AClientFormDesign});
    popup(ui->DBStoreOption, "PMStoreOption", {ui->AStoreOptionFormDesign});
    popup(ui->DBOption, "PMOption", {ui->AOptionFormDesign});
    // Qt fires an action's shortcut only if the action belongs to a widget, so each is added to
    // the dialog as well. The widget context limits the shortcut to the dialog and its children,
    // so the same keys stay free for other windows.
    for (QAction *a : findChildren<QAction *>()) {
        if (!a->shortcut().isEmpty())
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    // The focus steps of the four grids.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The scroll handlers do nothing while their grid lacks the focus, so entering a grid has
        // to run its handler; otherwise the cell would open with the pick list of an earlier row.
        // Focus changes while the dialog is hidden, or to no widget, are passed over.
        if (!now || !isVisible())
            return;
        if (now == ui->DBClient->view())
            FDSClientAfterScroll();
        else if (now == ui->DBStore->view())
            FDSStoreAfterScroll();
        else if (now == ui->DBStoreOption->view())
            FDSStoreOptionAfterScroll();
        else if (now == ui->DBOption->view())
            FDSOptionAfterScroll();
    });
}

// This and the two lookups below go by object name among the dialog's children and give a null
// pointer when nothing of that name and type exists, so the caller has to test the result.
QWidget *TFOrderManagerNew::page(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

DBGrid *TFOrderManagerNew::grid(const char *name) const
{
    return findChild<DBGrid *>(QLatin1String(name));
}

QAction *TFOrderManagerNew::action(const char *name) const
{
    return findChild<QAction *>(QLatin1String(name));
}

// Gives null for a field the grid has no column for. The calls in this unit name fields that
// buildGrids has added and use the result without a test, so removing a column there means
// removing its uses too.
DBGridColumn *TFOrderManagerNew::column(DBGrid *grid, const char *field) const
{
    const int at = GridColumnIndex(grid, QLatin1String(field));
    return at < 0 ? nullptr : grid->column(at);
}

// Without MainServices the fallback is returned and writeIni does nothing, so the dialog can run
// without stored settings.
QString TFOrderManagerNew::readIni(const char *key, const QString &fallback) const
{
    MainServices *main = MainServices::instance();
    return main ? main->settings().ReadShopIni(kSection, QLatin1String(key), fallback) : fallback;
}

void TFOrderManagerNew::writeIni(const char *key, const QString &value) const
{
    if (MainServices *main = MainServices::instance())
        main->settings().WriteShopIni(kSection, QLatin1String(key), value);
}

void TFOrderManagerNew::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance after the window was
    // minimised. The order is still being edited then, so nothing may be reset.
    if (event->spontaneous())
        return;
    // The stored layout is applied at the first show of this object; later shows keep the sizes it
    // already has.
    if (!m_placed) {
        m_placed = true;
        LayoutBounds::restore(this);
        // The option group's height and the goods options' width, as the user left them.
        const int options = LayoutBounds::readNumber(this, QStringLiteral("OptionHeight"));
        // The saved size belongs to the second pane and the goods get the rest, but no less than
        // 100. A height of 600 with 220 saved gives 380 and 220; a height of 280 gives 100 and
        // 220, which the splitter then fits in. A stored 0 leaves the default sizes.
        if (options > 0)
            ui->SStore->setSizes({qMax(100, ui->SStore->height() - options), options});
        const int lineOptions = LayoutBounds::readNumber(this, QStringLiteral("StoreOptionWidth"));
        if (lineOptions > 0)
            ui->SOption->setSizes({lineOptions, qMax(100, ui->SOption->width() - lineOptions)});
    }
    // The cache is keyed by option alone, without the user, so it must not outlive a showing in
    // which CurrentUserId may have changed.
    m_optionRights.clear();
    m_closing = false;
    const QString profit = readIni("ProfitType", QStringLiteral("0"));
    bool known = false;
    // A text that is no number, a negative one or one past the last entry falls back to 0. With
    // the four entries of the box, "3" is kept and "7" becomes 0.
    int basis = profit.trimmed().toInt(&known);
    if (!known || basis < 0 || basis >= ui->DBCBProfitType->count())
        basis = 0;
    ui->DBCBProfitType->setCurrentIndex(basis);
    // Set by hand because setCurrentIndex does not trigger the change handler, and before the open
    // below so that the first read of the goods already uses the right basis.
    FDSStore->setParam(QStringLiteral("PROFIT_TYPE"), basis);
    for (FbDataSet *d : findChildren<FbDataSet *>(QString(), Qt::FindDirectChildrenOnly))
        if (!d->isActive())
            d->open();
    FDSStoreOption->followMaster();
    // The first option in the list is the default for a shop with no stored choice. This has to
    // follow the open above, since the list is empty until then.
    const QString first = FDSStoreOptionList->isEmpty()
                              ? QStringLiteral("0")
                              : FDSStoreOptionList->valueAt(0, FDSStoreOptionList->fieldIndex(QStringLiteral("ID"))).toString();
    bool ok = false;
    const int option = readIni("StoreOptionList", first).trimmed().toInt(&ok);
    ui->DBLBStoreOptionList->setKeyValue(ok ? option : 0);
    // Called directly, so that the OPTION_ID parameter and the visible columns fit the key even if
    // setting it brought no change signal. Text that is no number has been turned into key 0 by
    // this point.
    DBLBStoreOptionListChange();
    // StartPage lets the caller choose the first tab. A page that is not, or no longer, in the tab
    // widget is ignored in favour of the buyer page.
    ui->PCMain->setCurrentWidget(StartPage && ui->PCMain->indexOf(StartPage) >= 0 ? StartPage : ui->TSClient);
    PCMainChange();
    FillKeyValueCombo(0, ui->DBCBOrderParam, QStringLiteral("ORDER_TRANSPORT"));
    ui->DBCBOrderParam->setCurrentIndex(ui->DBCBOrderParam->count() > 0 ? 0 : -1);
    setWindowTitle(FormatMessage(LangText(LangMessages, QStringLiteral("EditOrder")),
                                 {OrderCode, QLocale().toString(OrderDateTime, QLocale::ShortFormat)}));
    ui->DBCBToDateTime->setCurrentIndex(0);
    // An existing version (VersionId above 0) starts with the reset box unticked and leaves the
    // choice to the user. With VersionId 0 the box is ticked and both controls are locked, so
    // resetDateTime reports true for a new order.
    ui->DBCBToDateTime->setEnabled(VersionId > 0);
    ui->DBCBResetDateTime->setEnabled(VersionId > 0);
    ui->DBCBResetDateTime->setChecked(VersionId == 0);
    ATotalOrderSumExecute();
    setClientId(DMMain ? OrderCalc::clientId(DMMain) : QVariant());
    hideClientSearch();
    showServicePanels();
}

// QDialog's accept and reject both end here, and so does the window's close button, so the cleanup
// in FormClose runs whichever way the dialog is left. It comes before QDialog::done hides the
// window and hands the result to the caller.
void TFOrderManagerNew::done(int result)
{
    m_closing = true;
    FormClose();
    QDialog::done(result);
}

void TFOrderManagerNew::FormClose()
{
    // The caller's choice of page holds for one showing; the next one starts on the buyer page
    // unless StartPage is set again.
    StartPage = ui->TSClient;
    writeIni("ProfitType", QString::number(ui->DBCBProfitType->currentIndex()));
    // The settings are written before the data sets are closed below, because the key is read from
    // a lookup box that lives on one of them.
    writeIni("StoreOptionList", QString::number(storeOptionKey()));
    closeServicePanels();
    LayoutBounds::save(this);
    // The pane numbers match those showEvent restores: the second pane of SStore and the first of
    // SOption. A pane the splitter lacks would give 0, which showEvent ignores.
    LayoutBounds::writeNumber(this, QStringLiteral("OptionHeight"), ui->SStore->sizes().value(1));
    LayoutBounds::writeNumber(this, QStringLiteral("StoreOptionWidth"), ui->SOption->sizes().value(0));
    // MainServices closes the form's data sets where it exists; without it they are closed here,
    // so that the next show, which opens just the inactive ones, reads the tables afresh.
    if (MainServices *main = MainServices::instance()) {
        main->CloseFormDataSets(this);
    } else {
        for (FbDataSet *d : findChildren<FbDataSet *>(QString(), Qt::FindDirectChildrenOnly))
            d->close();
    }
}

void TFOrderManagerNew::keyPressEvent(QKeyEvent *event)
{
    if (MainServices *main = MainServices::instance())
        main->KeyPressHook(event->key());
    QDialog::keyPressEvent(event);
}

void TFOrderManagerNew::changeEvent(QEvent *event)
{
    // Maximising is replaced by the application's own placement of child windows. Clearing the
    // flag sends another state change through this method, but the flag is off by then, so it ends
    // there without a loop.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        if (MainServices *main = MainServices::instance()) {
            setWindowState(windowState() & ~Qt::WindowMaximized);
            main->PlaceChildWindow(this);
        }
    }
}

void TFOrderManagerNew::PCMainChange()
{
    // Giving the grid the focus does more than place the cursor: the focusChanged link then runs
    // the grid's scroll handler, which fills its pick list and states.
    if (ui->PCMain->currentWidget() == ui->TSClient)
        ui->DBClient->view()->setFocus();
    else if (ui->PCMain->currentWidget() == ui->TSStore)
        ui->DBStore->view()->setFocus();
    else if (ui->PCMain->currentWidget() == ui->TSService && m_service)
        m_service->setPanelShown(true);
}

QString TFOrderManagerNew::orderTransport() const
{
    return ui->DBCBOrderParam->value().toString();
}

bool TFOrderManagerNew::resetDateTime() const
{
    return ui->DBCBResetDateTime->isChecked();
}

int TFOrderManagerNew::toDateTimeIndex() const
{
    return ui->DBCBToDateTime->currentIndex();
}

// Closes and opens a data set so that new parameters or rows written by other statements show up,
// then goes back to the row with the same ID. An empty data set has no row to return to, and a
// closed one stays closed. The callers that change a parameter post pending edits first, so that
// typed text is in the table before it is read again.
void TFOrderManagerNew::reopen(FbDataSet *dataSet)
{
    if (!dataSet->isActive())
        return;
    const QVariant id = dataSet->isEmpty() ? QVariant() : dataSet->value(QStringLiteral("ID"));
    dataSet->close();
    dataSet->open();
    if (id.isValid())
        dataSet->locate(QStringLiteral("ID"), {id});
}

// No choice (NULL) and the empty entry both come out as 0, so callers test for values above 0.
int TFOrderManagerNew::storeOptionKey() const
{
    return ui->DBLBStoreOptionList->keyValue().toInt();
}

// Buyer's fields: the current field's values and mask, while the grid has the focus.
void TFOrderManagerNew::FDSClientAfterScroll()
{
    if (!ui->DBClient->view()->hasFocus() || !FDSClient->isActive() || FDSClient->isEmpty() || !DMMain)
        return;
    // List, mask and read-only state belong to the whole column and not to a cell, so they have to
    // be set again for each row the user reaches. Left alone, the next field would take the mask
    // and values of the last one.
    DBGridColumn *content = column(ui->DBClient, "CONTENT");
    content->setPickList(OrderEditorRules::ClientFieldChoices(DMMain, FDSClient->value(QStringLiteral("FIELD_ID")).toLongLong()));
    content->setReadOnly(FDSClient->value(QStringLiteral("READ_ONLY")).toInt() == 1);
    content->setEditMask(FDSClient->asString(QStringLiteral("MASK_EDIT")));
}

void TFOrderManagerNew::FDSStoreAfterScroll()
{
    if (!ui->DBStore->view()->hasFocus())
        return;
    // A closed data set counts as having no rows. Moving needs a second line, so with one line Up
    // and Down are off while Refresh and Remove stay on.
    const int rows = FDSStore->isActive() ? FDSStore->recordCount() : 0;
    ui->AStoreRefresh->setEnabled(rows > 0);
    ui->AStoreRemove->setEnabled(rows > 0);
    ui->AStoreUp->setEnabled(rows > 1);
    ui->AStoreDown->setEnabled(rows > 1);
    // The goods grid shows one option for all lines, so its list depends on the option chosen
    // above the grid and not on the current line. With key 0 the column is hidden.
    QStringList names;
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(QStringLiteral("SELECT NAME FROM CUT_STORE_OPTION_VALUE WHERE OPTION_ID = :ID ORDER BY POS"));
    q.setParam(QStringLiteral("ID"), storeOptionKey());
    if (q.exec())
        for (; !q.eof(); q.next())
            names << q.value(0).toString();
    q.close();
    column(ui->DBStore, "OPTION_NAME")->setPickList(names);
}

void TFOrderManagerNew::FDSStoreOptionAfterScroll()
{
    if (!ui->DBStoreOption->view()->hasFocus() || !FDSStoreOption->isActive() || FDSStoreOption->isEmpty())
        return;
    // Here the option differs from row to row, so the list is read by the current row's OPTION_ID,
    // unlike in FDSStoreAfterScroll.
    QStringList names;
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(QStringLiteral("SELECT NAME FROM CUT_STORE_OPTION_VALUE WHERE OPTION_ID = :ID ORDER BY POS"));
    q.setParam(QStringLiteral("ID"), FDSStoreOption->value(QStringLiteral("OPTION_ID")));
    if (q.exec())
        for (; !q.eof(); q.next())
            names << q.value(0).toString();
    q.close();
    column(ui->DBStoreOption, "NAME")->setPickList(names);
}

void TFOrderManagerNew::FDSOptionAfterScroll()
{
    if (!ui->DBOption->view()->hasFocus() || !FDSOption->isActive() || FDSOption->isEmpty())
        return;
    const qint64 option = FDSOption->value(QStringLiteral("OPTION_ID")).toLongLong();
    // The right is asked of the database once for an option in a showing and then taken from the
    // cache, as this handler runs at each move through the rows.
    if (!m_optionRights.contains(option))
        m_optionRights.insert(option, OrderEditorRules::OptionAllowed(DMMain, CurrentUserId, option));
    // The grid is locked as a whole, which works because the current row is the one that can be
    // edited; moving to an option the user may set unlocks it again.
    ui->DBOption->setReadOnly(!m_optionRights.value(option));
    QStringList names;
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(QStringLiteral("SELECT NAME FROM CUT_ORDER_OPTION_VALUE WHERE OPTION_ID = :ID ORDER BY POS"));
    q.setParam(QStringLiteral("ID"), option);
    if (q.exec())
        for (; !q.eof(); q.next())
            names << q.value(0).toString();
    q.close();
    column(ui->DBOption, "NAME")->setPickList(names);
}

void TFOrderManagerNew::DBStoreKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    // While a cell is being edited its keys belong to the editor: Delete has to erase text there
    // and not remove the goods line.
    if (ui->DBStore->cellEditing())
        return;
    QAction *run = nullptr;
    if (key == Qt::Key_Insert && modifiers == Qt::NoModifier)
        run = ui->AStoreAdd;
    else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier)
        run = ui->AStoreRemove;
    else if (key == Qt::Key_Up && modifiers == Qt::ControlModifier)
        run = ui->AStoreUp;
    else if (key == Qt::Key_Down && modifiers == Qt::ControlModifier)
        run = ui->AStoreDown;
    // The key is used up even when its action is disabled. Otherwise Ctrl+Up on a single line
    // would fall through to GridSelectKeys and do something else.
    if (run) {
        if (run->isEnabled())
            run->trigger();
        key = 0;
        return;
    }
    GridSelectKeys(ui->DBStore, FDSStore, key, modifiers);
}

void TFOrderManagerNew::AStoreAddExecute()
{
    // The focus comes first, since FDSStoreAfterScroll below returns without it. The old selection
    // is cleared because refreshLines works on the selected rows, and those must be just the lines
    // added now.
    ui->DBStore->view()->setFocus();
    ui->DBStore->clearSelectedRows();
    TFStoreSelect *picker = TFStoreSelect::instance();
    if (ModalLayer::execDialog(picker) != QDialog::Accepted)
        return;
    bool added = false;
    for (const QString &line : picker->SelectedList) {
        bool ok = false;
        // A picked line has the form id=name, and the name is taken from the first "=" to the end,
        // so "17=Lamp=blue" gives id 17 and the name "Lamp=blue".
        const qint64 id = line.section(QLatin1Char('='), 0, 0).trimmed().toLongLong(&ok);
        const QString name = line.section(QLatin1Char('='), 1);
        // Goods already in the order, or a line without a positive id, are reported and skipped
        // while the loop goes on. An answer other than "0" counts as present, so a line is added
        // just when its absence is confirmed.
        if (!ok || id <= 0 ||
            DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM NEW_ORDER_STORE WHERE STORE_ID = :ID"),
                                {{QStringLiteral("ID"), id}}) != QLatin1String("0")) {
            LangMessage(LangMessages, QStringLiteral("StoreDublicate"), {name}, windowTitle(), 48, this);
            continue;
        }
        // A failed append or post ends the loop, but the lines before it have been committed; they
        // stay and are still refreshed.
        if (!FDSStore->append())
            break;
        FDSStore->setValue(QStringLiteral("STORE_ID"), id);
        // The drawn ID serves as a first position, so a new line sorts behind those with a smaller
        // POS. BSaveClick later renumbers the positions.
        FDSStore->setValue(QStringLiteral("POS"), FDSStore->value(QStringLiteral("ID")));
        FDSStore->setValue(QStringLiteral("NAME"), name);
        if (!FDSStore->post())
            break;
        ui->DBStore->setSelected(FDSStore->bookmark(), true);
        added = true;
    }
    FDSStoreAfterScroll();
    // Only the lines just added: with none, nothing else is refreshed (a refresh resets what was typed).
    if (added)
        refreshLines();
}

void TFOrderManagerNew::AStoreRefreshExecute()
{
    if (!ui->AStoreRefresh->isEnabled())
        return;
    // refreshLines takes the selected rows, so with none selected the current line is selected and
    // refreshed alone.
    if (ui->DBStore->selectedCount() == 0 && FDSStore->isActive() && !FDSStore->isEmpty())
        ui->DBStore->setSelected(FDSStore->bookmark(), true);
    refreshLines();
}

// Asks the server for the current data of the selected lines, overwrites them with it and rebuilds
// their goods options. storeRefreshed is sent at each way out, also after a failure or with
// nothing to do, so a listener waiting for the end is not left hanging.
void TFOrderManagerNew::refreshLines()
{
    const QList<FbDataSet::Bookmark> rows = ui->DBStore->selectedRows();
    // BeginTransfer is tested last, so a transfer is begun just when the other conditions hold,
    // and this early return has none to end.
    if (rows.isEmpty() || !FServerGo || !FDSStore->postPending() || !FServerGo->BeginTransfer(this)) {
        emit storeRefreshed();
        return;
    }
    FServerGo->SelectScript(QStringLiteral("sc_order_manager.php"));
    FServerGo->ClearParams();
    const int idField = FDSStore->fieldIndex(QStringLiteral("ID"));
    const int storeField = FDSStore->fieldIndex(QStringLiteral("STORE_ID"));
    // The parameter's name is the line's ID and its value the goods id, for example 12=340. The
    // server answers with the line ID in row_id, which is how a result finds its line. A selected
    // row that no longer exists is left out.
    for (FbDataSet::Bookmark b : rows) {
        const int r = FDSStore->rowOfBookmark(b);
        if (r >= 0)
            FServerGo->AddParam(FDSStore->valueAt(r, idField).toString(), FDSStore->valueAt(r, storeField).toString());
    }
    QDomDocument answer;
    const bool ok = FServerGo->RunCommand(QStringLiteral("ORDER_STORE_REFRESH"), TFServerGo::RepeatOnNoAnswer) &&
                    TableAnswer::parse(FServerGo->AnswerText, &answer);
    // Ended before the result is looked at, so success and failure both release the transfer.
    FServerGo->EndTransfer(this);
    if (!ok) {
        emit storeRefreshed();
        return;
    }
    QList<qint64> refreshed;
    for (QDomElement e = answer.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        bool isNumber = false;
        const qint64 line = e.attribute(QStringLiteral("row_id")).toLongLong(&isNumber);
        // An answer for a line the version does not have changes nothing.
        if (!isNumber || !FDSStore->locate(QStringLiteral("ID"), {line}) || !FDSStore->edit())
            continue;
        // From here the line starts over: notes are emptied, OUT_PRICE goes to 0, HOW_COUNT to 1
        // and RECALC is ticked, so a price or count typed earlier is lost. That is why
        // AStoreAddExecute refreshes nothing but new lines.
        FDSStore->setValue(QStringLiteral("RECALC"), 1);
        FDSStore->setValue(QStringLiteral("NOTICE"), QString());
        FDSStore->setValue(QStringLiteral("AUTO_NOTICE"), QString());
        FDSStore->setValue(QStringLiteral("PROVIDER_ID"), attribute(e, "provider_id", true));
        FDSStore->setValue(QStringLiteral("BRAND_ID"), attribute(e, "brand_id", true));
        // The column names are the attribute names in capitals, so "price2" fills PRICE2. A price
        // the answer leaves out is stored as 0 and not as NULL.
        for (const char *price : {"pprice", "rprice", "price", "price2", "price3"})
            FDSStore->setValue(QString::fromLatin1(price).toUpper(), wireMoney(e, price).toDouble());
        FDSStore->setValue(QStringLiteral("OUT_PRICE"), 0.0);
        FDSStore->setValue(QStringLiteral("HOW"), attribute(e, "how", true));
        FDSStore->setValue(QStringLiteral("HOW_COUNT"), 1);
        for (const char *text : {"code_shop", "code_prov", "code_made", "meas", "name", "kind_key", "status_key", "state_key"})
            FDSStore->setValue(QString::fromLatin1(text).toUpper(), attribute(e, text));
        FDSStore->setValue(QStringLiteral("MIN_ORDER"), attribute(e, "min_order", true));
        FDSStore->setValue(QStringLiteral("STEP_ORDER"), attribute(e, "step_order", true));
        // Lines whose post was refused stay out of the list, so their goods options are left as
        // they were.
        if (FDSStore->post())
            refreshed << line;
    }
    // After the posts, each of which commits: the rebuilt goods options are one piece of work.
    UpdateWork options(DMMain, QStringLiteral("ORDER_STORE_OPTIONS"));
    // Deleting first leaves one row for each option in CUT_STORE_OPTION: two lines and five
    // options make ten rows. The insert names no SKEY, NAME or MODIFY_SUM, so values chosen before
    // for these lines are not carried over.
    for (qint64 line : refreshed) {
        const QVariantMap id = {{QStringLiteral("ID"), line}};
        options.exec(QStringLiteral("DELETE FROM NEW_ORDER_STORE_OPTION WHERE ORDER_STORE_ID = :ID"), id);
        options.exec(QStringLiteral("INSERT INTO NEW_ORDER_STORE_OPTION (ID, VERSION_ID, ORDER_STORE_ID, OPTION_ID, "
                                    "OPTION_SKEY, OPTION_NAME, OPTION_KIND_KEY, OPTION_POS) "
                                    "SELECT GEN_ID(GEN_NEW_ORDER_STORE_OPTION_ID, 1), 1, :ID, ID, SKEY, NAME, KIND_KEY, POS "
                                    "FROM CUT_STORE_OPTION ORDER BY POS, ID"),
                     id);
    }
    options.commit();
    // The option rows were written past the data sets, so both have to be read again. The goods
    // come first, as the options are selected by the current goods line.
    reopen(FDSStore);
    FDSStoreOption->close();
    FDSStoreOption->open();
    ATotalOrderSumExecute();
    emit storeRefreshed();
}

void TFOrderManagerNew::AStoreRemoveExecute()
{
    if (!ui->AStoreRemove->isEnabled())
        return;
    // Any answer but Yes leaves the rows as they are, closing the question included.
    if (LangMessage(LangMessages, QStringLiteral("SureRemoveGoods"), {}, windowTitle(),
                    ModalLayer::MbDestructiveQuestion, this) != ModalLayer::IdYes)
        return;
    MainServices *main = MainServices::instance();
    DeleteSelectedRows(FDSStore, ui->DBStore, nullptr, main);
    FDSStoreAfterScroll();
    ATotalOrderSumExecute();
}

void TFOrderManagerNew::AStoreUpExecute()
{
    MoveRowsUp(FDSStore, ui->DBStore);
}

void TFOrderManagerNew::AStoreDownExecute()
{
    MoveRowsDown(FDSStore, ui->DBStore);
}

// The order counts: typed changes are posted before the reopen, and the parameter is set before it
// so that the join picks the new option. The two option columns are shown just for a key above 0,
// since with none chosen there is nothing to edit in them.
void TFOrderManagerNew::DBLBStoreOptionListChange()
{
    FDSStore->postPending();
    const int option = storeOptionKey();
    FDSStore->setParam(QStringLiteral("OPTION_ID"), option);
    reopen(FDSStore);
    column(ui->DBStore, "OPTION_NAME")->setVisible(option > 0);
    column(ui->DBStore, "OPTION_SUM")->setVisible(option > 0);
}

void TFOrderManagerNew::DBCBProfitTypeChange()
{
    FDSStore->postPending();
    // An index of -1, which a combo box has when nothing is selected, becomes basis 0. PROFIT and
    // PROFIT_SUM are computed by the query, so the goods must be read again for the change to
    // show.
    FDSStore->setParam(QStringLiteral("PROFIT_TYPE"), qMax(0, ui->DBCBProfitType->currentIndex()));
    reopen(FDSStore);
}

void TFOrderManagerNew::DBCBToDateTimeChange()
{
    // Picking a time implies a reset, so the box is ticked for the user; they can still untick it
    // afterwards.
    ui->DBCBResetDateTime->setChecked(true);
}

void TFOrderManagerNew::DBStoreColumns27UpdateData(QVariant &value)
{
    const int option = storeOptionKey();
    // SO_ID is the ID of the joined option row. A line that lacks the chosen option has none, and
    // then there is no row to write the value to.
    const QVariant line = FDSStore->value(QStringLiteral("SO_ID"));
    if (option < 1 || line.isNull())
        return;
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(QStringLiteral("SELECT SKEY, VALUE_SUM, SUM_CURR_ID FROM CUT_STORE_OPTION_VALUE "
                            "WHERE OPTION_ID = :OPTION_ID AND NAME = :NAME ORDER BY POS"));
    q.setParam(QStringLiteral("OPTION_ID"), option);
    q.setParam(QStringLiteral("NAME"), value.toString());
    // If several values share the name, the one with the lowest POS is taken. The fields are
    // copied out here because the query is closed before the write.
    const bool found = q.exec() && !q.eof();
    const QString skey = found ? q.asString(QStringLiteral("SKEY")) : QString();
    const double sum = found ? q.asDouble(QStringLiteral("VALUE_SUM")) : 0;
    const qint64 currency = found ? q.asInt64(QStringLiteral("SUM_CURR_ID")) : 0;
    q.close();
    // A known name brings its key and its sum, converted to the base currency. An unknown one is
    // kept as free text: just NAME changes, and the earlier SKEY and sum remain.
    UpdateWork work(DMMain, QStringLiteral("ORDER_LINE_OPTION"));
    if (found)
        work.exec(QStringLiteral("UPDATE NEW_ORDER_STORE_OPTION SET SKEY = :SKEY, NAME = :NAME, MODIFY_SUM = :MODIFY_SUM "
                                 "WHERE ID = :ID"),
                  {{QStringLiteral("SKEY"), skey},
                   {QStringLiteral("NAME"), value.toString()},
                   {QStringLiteral("MODIFY_SUM"), BaseCurrencyAmount(*DMMain->QSelect, currency, sum)},
                   {QStringLiteral("ID"), line}});
    else
        work.exec(QStringLiteral("UPDATE NEW_ORDER_STORE_OPTION SET NAME = :NAME WHERE ID = :ID"),
                  {{QStringLiteral("NAME"), value.toString()}, {QStringLiteral("ID"), line}});
    work.commit();
    // The row was written by its own statement, so the goods options grid is read again to show
    // it.
    FDSStoreOption->close();
    FDSStoreOption->open();
}

void TFOrderManagerNew::DBStoreColumns28UpdateData(QVariant &value)
{
    const QVariant line = FDSStore->value(QStringLiteral("SO_ID"));
    if (storeOptionKey() < 1 || line.isNull())
        return;
    // The text is tried with the decimal sign of the user's locale first and then with the default
    // of parse, so both ways of typing a fraction can work. Text that neither reads is saved as 0.
    Money sum;
    if (!Money::parse(value.toString(), &sum, QLocale().decimalPoint().at(0)) && !Money::parse(value.toString(), &sum))
        sum = Money();
    UpdateWork work(DMMain, QStringLiteral("ORDER_LINE_OPTION_SUM"));
    work.exec(QStringLiteral("UPDATE NEW_ORDER_STORE_OPTION SET MODIFY_SUM = :MODIFY_SUM WHERE ID = :ID"),
              {{QStringLiteral("MODIFY_SUM"), sum.toDouble()}, {QStringLiteral("ID"), line}});
    work.commit();
    FDSStoreOption->close();
    FDSStoreOption->open();
}

// Unlike the handler for the goods grid's column, this one sets fields in the row being edited, so
// they are saved with the row's own post. An unknown name empties SKEY but leaves MODIFY_SUM, so a
// sum typed by hand survives a free text.
void TFOrderManagerNew::DBStoreOptionColumns3UpdateData(QVariant &value)
{
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(QStringLiteral("SELECT SKEY, VALUE_SUM, SUM_CURR_ID FROM CUT_STORE_OPTION_VALUE "
                            "WHERE OPTION_ID = :OPTION_ID AND NAME = :NAME ORDER BY POS"));
    q.setParam(QStringLiteral("OPTION_ID"), FDSStoreOption->value(QStringLiteral("OPTION_ID")));
    q.setParam(QStringLiteral("NAME"), value.toString());
    const bool found = q.exec() && !q.eof();
    const QString skey = found ? q.asString(QStringLiteral("SKEY")) : QString();
    const double sum = found ? q.asDouble(QStringLiteral("VALUE_SUM")) : 0;
    const qint64 currency = found ? q.asInt64(QStringLiteral("SUM_CURR_ID")) : 0;
    q.close();
    // The row has to be in edit state before fields can be set; if that is refused, nothing is
    // changed.
    if (!ui->DBStoreOption->dataSource()->startEdit())
        return;
    FDSStoreOption->setValue(QStringLiteral("SKEY"), skey);
    if (found)
        FDSStoreOption->setValue(QStringLiteral("MODIFY_SUM"), BaseCurrencyAmount(*DMMain->QSelect, currency, sum));
}

// An order option accepts just the names in its value table. A match fills the key, kind, sum,
// operation and pass that LocalTotal later applies; anything else empties the option, whereas the
// goods options keep free text.
void TFOrderManagerNew::DBOptionColumns4UpdateData(QVariant &value)
{
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(QStringLiteral("SELECT ID, SKEY, NAME, KIND_KEY, MODIFY_SUM, SUM_CURR_ID, OPER_NUM, SOURCE_NUM "
                            "FROM CUT_ORDER_OPTION_VALUE WHERE OPTION_ID = :OPTION_ID AND NAME = :NAME ORDER BY POS"));
    q.setParam(QStringLiteral("OPTION_ID"), FDSOption->value(QStringLiteral("OPTION_ID")));
    q.setParam(QStringLiteral("NAME"), value.toString());
    const bool found = q.exec() && !q.eof();
    QVariantMap v;
    // The values are gathered in a map so that the query can be closed before the row is edited.
    // When nothing is found the entries are NULL and go unused.
    for (const char *f : {"ID", "SKEY", "NAME", "KIND_KEY", "MODIFY_SUM", "SUM_CURR_ID", "OPER_NUM", "SOURCE_NUM"})
        v.insert(QLatin1String(f), found ? q.value(QLatin1String(f)) : QVariant());
    q.close();
    if (!ui->DBOption->dataSource()->startEdit())
        return;
    if (found) {
        FDSOption->setValue(QStringLiteral("VALUE_ID"), v.value(QStringLiteral("ID")));
        for (const char *f : {"SKEY", "KIND_KEY", "OPER_NUM", "SOURCE_NUM"})
            FDSOption->setValue(QLatin1String(f), v.value(QLatin1String(f)));
        // The value's sum may be in another currency, while the total adds plain numbers, so it is
        // converted before it is stored.
        FDSOption->setValue(QStringLiteral("MODIFY_SUM"),
                            BaseCurrencyAmount(*DMMain->QSelect, v.value(QStringLiteral("SUM_CURR_ID")).toLongLong(),
                                               v.value(QStringLiteral("MODIFY_SUM")).toDouble()));
        return;
    }
    // A text that is no value of the option leaves it without one.
    value = QString();
    FDSOption->setValue(QStringLiteral("VALUE_ID"), QVariant());
    for (const char *f : {"SKEY", "KIND_KEY"})
        FDSOption->setValue(QLatin1String(f), QString());
    // With operation and pass at 0 the row matches no step of LocalTotal, so an emptied option no
    // longer affects the total.
    for (const char *f : {"MODIFY_SUM", "OPER_NUM", "SOURCE_NUM"})
        FDSOption->setValue(QLatin1String(f), 0);
}

void TFOrderManagerNew::ATotalOrderSumExecute()
{
    if (!DMMain)
        return;
    // Reads the tables and not the grids, so text still being typed counts after its post. The
    // posts of goods and order options call this again.
    const Money total = OrderEditorRules::LocalTotal(OrderEditorRules::GoodsSum(DMMain), OrderEditorRules::OptionSteps(DMMain));
    ui->DBNETotalOrderSum->setValue(total.toDouble());
}

void TFOrderManagerNew::BSaveClick()
{
    // The four posts come first because the total is read from the tables. If one is refused,
    // saving stops with the dialog open, though the posts before it stay committed.
    if (!FDSStore->postPending() || !FDSClient->postPending() || !FDSOption->postPending() ||
        !FDSStoreOption->postPending())
        return;
    // Lines added in this session still carry their ID as POS, so the positions are put in
    // sequence before the order is handed on.
    RenumberPos(FDSStore);
    const Money total = OrderEditorRules::LocalTotal(OrderEditorRules::GoodsSum(DMMain), OrderEditorRules::OptionSteps(DMMain));
    ui->DBNETotalOrderSum->setValue(total.toDouble());
    // A total of 0 may be meant, so it is asked about and not refused. Any answer but Yes returns
    // to the editor with TOTAL_SUM not yet written.
    if (total == Money() && LangMessage(LangMessages, QStringLiteral("TotalSumNull"), {}, windowTitle(),
                                        ModalLayer::MbYesNo | ModalLayer::MbIconWarning, this) != ModalLayer::IdYes)
        return;
    UpdateWork work(DMMain, QStringLiteral("ORDER_TOTAL"));
    work.exec(QStringLiteral("UPDATE NEW_ORDER_VERSION SET TOTAL_SUM = :TOTAL_SUM WHERE ID = 1"),
              {{QStringLiteral("TOTAL_SUM"), total.toDouble()}});
    // The dialog closes as accepted just when the total is in the table. After a failed commit it
    // stays open, and the user can try again.
    if (work.commit())
        accept();
}
