/*
 * Edits one goods of the user frame, either as a modal dialog with Save and Cancel or as a fast
 * editor that stays over the frame and posts when it is left. The common fields are bound straight
 * to the frame's store dataset. Info values and goods sets have datasets of their own, which
 * ReloadRow points at the current goods. The info handlers write U_STORE_INFO through short works
 * of their own and then re-read the value list or the tree label, so those changes do not wait for
 * Save. m_lastInfoId, set by TVInfoChange, tells these handlers which field they act on.
 */
#include "catalogue/frame/editor/TFUserFrameStore.h"

#include "catalogue/frame/FrameQueries.h"
#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "content/editor/HtmlEditButtons.h"
#include "content/files/TFFilesControl.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBDateTimeEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBNumberEdit.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/LayoutBounds.h"
#include "shell/MainServices.h"
#include "shell/Money.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "shell/TreeRoutines.h"
#include "shell/UpdateWork.h"
#include "ui_TFUserFrameStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWindow>
#include <QKeyEvent>
#include <QLocale>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QToolBar>
#include <QTreeWidgetItemIterator>
#include <QStyle>
#include <QTreeWidget>

TFUserFrameStore *FUserFrameStore = nullptr;

namespace {

// Node images: a field with values of the goods, and the folder look of the tree's images.
constexpr int kImageHasValues = 2;

// The kind key given to new set rows and new info values, and the one preselected in the kind
// chooser at each show.
const QString kDefault = QStringLiteral("kDefault");

// Returns the key's text as stored, so the prefix tests in TVInfoChange are case sensitive. A null
// type becomes an empty text that matches neither prefix, and both kinds of input stay visible.
QString upperType(const QVariant &type)
{
    return type.toString();
}

} // namespace

// The frame passed in counts only when the editor is created; later calls return the same editor,
// still tied to its first frame.
TFUserFrameStore *UserFrameStore(TFUserFrame *frame)
{
    if (!FUserFrameStore)
        FUserFrameStore = new TFUserFrameStore(frame);
    return FUserFrameStore;
}

TFUserFrameStore::TFUserFrameStore(TFUserFrame *frame)
    : QDialog(frame, Qt::Window | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::TFUserFrameStore>()),
      m_frame(frame)
{
    ui->setupUi(this);
    setUpFields();
    setUpInfo();
    setUpSets();
    connect(ui->BSave, &QPushButton::clicked, this, &QDialog::accept);
    // In fast edit the button goes through closeEvent, which posts the row and hides the window.
    // In a modal edit it rejects, and the caller deals with the row.
    connect(ui->BClose, &QPushButton::clicked, this, [this] { fastEdit() ? (void)close() : reject(); });
    // An auto-default button can be pressed by Enter from another widget. Enter is handled in
    // keyPressEvent, so the buttons give that up.
    for (QPushButton *b : {ui->BSave, ui->BClose, ui->BBFilesControl, ui->BDescrGetFrom})
        b->setAutoDefault(false);
    connect(ui->BBFilesControl, &QPushButton::clicked, this, &TFUserFrameStore::BBFilesControlClick);
    connect(ui->BDescrGetFrom, &QPushButton::clicked, ui->ADescrGetFrom, &QAction::trigger);
    connect(ui->ADescrGetFrom, &QAction::triggered, this, &TFUserFrameStore::ADescrGetFromExecute);
    connect(ui->ARelateSelect, &QAction::triggered, this, &TFUserFrameStore::ARelateSelectExecute);
    ui->BRelateSelect->setText(QStringLiteral("..."));
    connect(ui->BRelateSelect, &QToolButton::clicked, ui->ARelateSelect, &QAction::trigger);
    // No picker is set yet, so the two copy actions start disabled until the frame supplies one.
    setFrameGoodsPicker(nullptr);
    LoadLanguageSet(this, LangMessages, MainServices::language());
    // The tool bars show icons, their captions as tips.
    const std::pair<QAction *, QStyle::StandardPixmap> icons[] = {
        {ui->AInfoTreeLoad, QStyle::SP_BrowserReload},     {ui->AInfoValueReset, QStyle::SP_DialogResetButton},
        {ui->AInfoValueSetAll, QStyle::SP_DialogYesButton}, {ui->AInfoStoreReset, QStyle::SP_DialogDiscardButton},
        {ui->AInfoGetFrom, QStyle::SP_FileDialogContentsView}, {ui->AStoreSetAdd, QStyle::SP_FileIcon},
        {ui->AStoreSetDel, QStyle::SP_TrashIcon},          {ui->AStoreSetUp, QStyle::SP_ArrowUp},
        {ui->AStoreSetDown, QStyle::SP_ArrowDown},         {ui->AStoreSetKind, QStyle::SP_DialogApplyButton},
        {ui->AStoreSetParams, QStyle::SP_DialogApplyButton}};
    for (const auto &[action, pixmap] : icons)
        action->setIcon(style()->standardIcon(pixmap));
}

TFUserFrameStore::~TFUserFrameStore()
{
    if (FUserFrameStore == this)
        FUserFrameStore = nullptr;
}

DataSource *TFUserFrameStore::storeSource() const
{
    return m_frame->DSStore;
}

int TFUserFrameStore::userId() const
{
    return m_frame->userId();
}

// Gives 0 when the frame's goods list is closed or empty. The handlers below take 0 as no goods
// and return before they touch the database.
qint64 TFUserFrameStore::storeId() const
{
    const FbDataSet *d = m_frame->FDSStore;
    return d && d->isActive() && !d->isEmpty() ? d->value(QStringLiteral("ID")).toLongLong() : 0;
}

// An empty function switches copying from another goods off. The button is set apart from its
// action because it only triggers the action and does not share its enabled state.
void TFUserFrameStore::setFrameGoodsPicker(std::function<qint64()> pick)
{
    PickFrameGoods = std::move(pick);
    ui->AInfoGetFrom->setEnabled(bool(PickFrameGoods));
    ui->ADescrGetFrom->setEnabled(bool(PickFrameGoods));
    ui->BDescrGetFrom->setEnabled(bool(PickFrameGoods));
}

// The Save button's own hidden flag is the mode, so there is no second field to keep in step.
// isHidden() also answers rightly before the dialog is shown, when isVisible() would be false in
// both modes.
bool TFUserFrameStore::fastEdit() const
{
    return ui->BSave->isHidden();
}

void TFUserFrameStore::setFastEdit(bool on)
{
    ui->BSave->setVisible(!on);
}

// Binds the form to the frame's store dataset, so an edit here is an edit of the frame's current
// row. The table pairs each widget with its column, and the loop finds the widget's class by
// trying the casts in turn. A widget of some other class would stay unbound without any message.
void TFUserFrameStore::setUpFields()
{
    DataSource *store = storeSource();
    const std::pair<QWidget *, const char *> fields[] = {
        {ui->DBEID, "ID"},
        {ui->DBEBaseID, "BASE_ID"},
        {ui->DBNEClann, "CLANN"},
        {ui->DBNERelateID, "RELATE_ID"},
        {ui->DBDTCreateTime, "CREATE_TIME"},
        {ui->DBDTUpdateTime, "UPDATE_TIME"},
        {ui->DBECodeShop, "CODE_SHOP"},
        {ui->DBECodeProv, "CODE_PROV"},
        {ui->DBECodeMade, "CODE_MADE"},
        {ui->DBEMeas, "MEAS"},
        {ui->DBEName, "NAME"},
        {ui->DBEIntro, "INTRO"},
        {ui->DBEDescr, "DESCR"},
        {ui->DBEReview, "REVIEW"},
        {ui->DBCBKindKey, "KIND_KEY"},
        {ui->DBCBStateKey, "STATE_KEY"},
        {ui->DBCBTemplKey, "TEMPL_KEY"},
        {ui->DBEOptionCode, "OPTION_CODE"},
        {ui->DBESeoPsu, "SEO_PSU"},
        {ui->DBESeoTitle, "SEO_TITLE"},
        {ui->DBESeoKeywords, "SEO_KEYWORDS"},
        {ui->DBESeoLink, "SEO_LINK"},
        {ui->DBESeoDescr, "SEO_DESCR"},
        {ui->DBESeoAlt, "SEO_ALT"},
    };
    for (const auto &[widget, name] : fields) {
        const QString field = QLatin1String(name);
        if (auto *e = qobject_cast<DBEdit *>(widget)) {
            e->setDataSource(store);
            e->setDataField(field);
        } else if (auto *n = qobject_cast<DBNumberEdit *>(widget)) {
            n->setDataSource(store);
            n->setDataField(field);
        } else if (auto *t = qobject_cast<DBDateTimeEdit *>(widget)) {
            t->setDataSource(store);
            t->setDataField(field);
        } else if (auto *c = qobject_cast<DBComboBox *>(widget)) {
            c->setDataSource(store);
            c->setDataField(field);
        }
    }
    ui->DBNEClann->setDisplayFormat(QStringLiteral(",0"));
    ui->DBNERelateID->setDisplayFormat(QStringLiteral(",0"));
    QFont bold = ui->DBEName->font();
    bold.setBold(true);
    ui->DBEName->setFont(bold);

    // The brand list is the frame's own lookup list.
    if (auto *brands = m_frame->findChild<FbDataSet *>(QStringLiteral("FDSBrand"))) {
        // The list source belongs to this dialog, while the brands dataset stays the frame's. The
        // empty entry lets a goods have no brand.
        ui->DBLCBBrandName->setListSource(new DataSource(brands, this));
        ui->DBLCBBrandName->setKeyField(QStringLiteral("ID"));
        ui->DBLCBBrandName->setListField(QStringLiteral("NAME"));
        ui->DBLCBBrandName->setEmptyEntry(true);
    }
    ui->DBLCBBrandName->setDataSource(store);
    ui->DBLCBBrandName->setDataField(QStringLiteral("BRAND_ID"));

    // The goods and the user are given as functions and not as numbers, because the frame's
    // current row can change while this editor exists.
    const HtmlFieldRow row{QStringLiteral("u_files_store"), [this] { return int(storeId()); },
                           [this] { return userId(); }};
    for (DBEdit *edit : {ui->DBEIntro, ui->DBEDescr, ui->DBEReview})
        AddHtmlEditButtons(edit, this, row);

    // In fast edit the goods is stamped when the user first changes it, not when it shows.
    connect(m_frame->FDSStore, &FbDataSet::fieldChanged, this, [this](int, int field) { stampChange(field); });
    // Once the row leaves edit state, by post or by cancel, the next edit may stamp it again.
    connect(m_frame->FDSStore, &FbDataSet::stateChanged, this, [this](int state) {
        if (state != FbDataSet::dsEdit && state != FbDataSet::dsInsert)
            m_stamped = false;
    });
}

// Sets UPDATE_TIME once per edit of the row in fast edit. Changes made while the form is being
// shown, changes in a modal edit and a change of UPDATE_TIME itself do not count.
void TFUserFrameStore::stampChange(int field)
{
    FbDataSet *d = m_frame->FDSStore;
    if (!isVisible() || m_showing || m_stamped || !fastEdit() ||
        field == d->fieldIndex(QStringLiteral("UPDATE_TIME")) || d->state() != FbDataSet::dsEdit)
        return;
    // Set before the write, because setValue reports a field change and would lead back into this
    // method.
    m_stamped = true;
    d->setValue(QStringLiteral("UPDATE_TIME"), QDateTime::currentDateTime());
}

// Builds the info page: the field tree, the value grid and the input for numbers. FDSInfo drives
// the tree, and FDSInfoValue lists the values of the field FDSInfo stands on.
void TFUserFrameStore::setUpInfo()
{
    // The left joins give a field one row for each value the goods has, or a single row with SI_ID
    // null when it has none. The order by ABSINDEX keeps a field's rows together, which
    // AInfoTreeLoadExecute needs to gather them under one node.
    FDSInfo = NewDataSet(
        this, "FDSInfo",
        {.select = "SELECT I.ID, I.NAME, I.TLEVEL, I.ABSINDEX, I.FOLDER, I.TYPE_KEY, IV.NAME AS VALUE_NAME, SI.ID AS "
                   "SI_ID, SI.VALUE_ID, SI.VALUE_DEC FROM CUT_INFO I LEFT JOIN U_STORE_INFO SI ON SI.INFO_ID = I.ID "
                   "AND SI.STORE_ID = :STORE_ID LEFT JOIN U_INFO_VALUE IV ON SI.VALUE_ID = IV.ID ORDER BY "
                   "I.ABSINDEX, IV.POS"});
    FDSInfo->setReadOnly(true);
    FDSInfo->setParam(QStringLiteral("STORE_ID"), 0);
    // Lists all values the field offers, whether the goods has them or not. VALUE_SET is 1 when
    // the goods has a U_STORE_INFO row for the value, and ID is then that row's ID; otherwise ID
    // is null.
    FDSInfoValue = NewDataSet(
        this, "FDSInfoValue",
        {.select = "SELECT SI.ID, SI.USER_ID, SI.STORE_ID, IV.ID AS VALUE_ID, IV.BASE_ID, IV.NAME, CASE WHEN SI.ID IS "
                   "NULL THEN 0 ELSE 1 END AS VALUE_SET, IV.POS FROM U_INFO_VALUE IV LEFT JOIN U_STORE_INFO SI ON "
                   "IV.ID = SI.VALUE_ID AND SI.STORE_ID = :STORE_ID WHERE IV.INFO_ID = :ID ORDER BY IV.POS",
         .master = FDSInfo});
    FDSInfoValue->setParam(QStringLiteral("STORE_ID"), 0);
    DSInfoValue = NewDataSource(this, "DSInfoValue", FDSInfoValue);
    DSInfoValue->setAutoEdit(false);

    QTreeWidget *tree = ui->TVInfo;
    // The order matters: images 0 and 1 are picked directly by the FOLDER number of a field, and 2
    // is kImageHasValues.
    SetTreeImages(tree, {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon),
                         style()->standardIcon(QStyle::SP_DialogApplyButton)});
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { TVInfoChange(current); });
    ui->SPInfo->setStretchFactor(0, 1);
    ui->SPInfo->setStretchFactor(1, 1);

    DBGrid *grid = ui->DBInfoValue;
    grid->setDataSource(DSInfoValue);
    grid->setSortLocal(true);
    DBGridColumn *set = AddFieldColumn(grid, "VALUE_SET", 40);
    set->setCheckBox(true, 1, 0);
    // The check box toggles the value for the goods; the grid itself writes nothing.
    set->onUpdateData = [this](DBGridColumn *, QVariant &, bool &handled) {
        // Reporting the change as handled keeps the grid from writing into the joined query. The
        // toggle writes U_STORE_INFO and the refreshed list then shows the new state.
        handled = true;
        ASetStoreInfoExecute();
    };
    AddFieldColumn(grid, "NAME", 220)->setReadOnly(true);
    AddFieldColumn(grid, "POS", 50)->setReadOnly(true);
    grid->onGetCellParams = [](DBGridCellParams &p) {
        if (p.value(QStringLiteral("BASE_ID")).isNull())
            ApplyRowStyle(p, QStringLiteral("HasntBase"));
    };
    grid->onKeyDown = [this](int &key, Qt::KeyboardModifiers) {
        // Space toggles the current value, unless a cell editor is open and needs the key for
        // typing. Setting key to 0 marks it as used.
        if (key == Qt::Key_Space && !GridEditorOpen(ui->DBInfoValue)) {
            ASetStoreInfoExecute();
            key = 0;
        }
    };
    // The memo follows the current value after an open, a post and a scroll alike.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::afterPost, &FbDataSet::afterScroll})
        connect(FDSInfoValue, signal, this, &TFUserFrameStore::valueMoved);

    const auto on = [this](QAction *a, void (TFUserFrameStore::*handler)()) {
        connect(a, &QAction::triggered, this, handler);
    };
    on(ui->AInfoTreeLoad, &TFUserFrameStore::AInfoTreeLoadExecute);
    on(ui->ASetStoreInfo, &TFUserFrameStore::ASetStoreInfoExecute);
    on(ui->ASetNewInfoValue, &TFUserFrameStore::ASetNewInfoValueExecute);
    on(ui->AInfoValueReset, &TFUserFrameStore::AInfoValueResetExecute);
    on(ui->AInfoValueSetAll, &TFUserFrameStore::AInfoValueSetAllExecute);
    on(ui->AInfoStoreReset, &TFUserFrameStore::AInfoStoreResetExecute);
    on(ui->AInfoGetFrom, &TFUserFrameStore::AInfoGetFromExecute);
    on(ui->AInfoNameUpdate, &TFUserFrameStore::AInfoNameUpdateExecute);
    on(ui->AValueDecSet, &TFUserFrameStore::AValueDecSetExecute);
    connect(ui->BValueDecReset, &QToolButton::clicked, this, &TFUserFrameStore::BValueDecResetClick);
    ui->TBInfo->addActions({ui->AInfoTreeLoad, ui->AInfoValueReset, ui->AInfoValueSetAll, ui->AInfoStoreReset,
                            ui->AInfoGetFrom});
    ui->BValueDecReset->setAutoRaise(false);
    ui->DBNEValueDec->setDisplayFormat(QStringLiteral(",0.####"));
    ui->DBNEValueDec->setDecimals(4);
    // The filter on the whole application is what lets eventFilter see modal windows that other
    // parts of the program open.
    qApp->installEventFilter(this);
    for (QObject *o : {static_cast<QObject *>(ui->MNewValue), static_cast<QObject *>(ui->DBNEValueDec),
                       static_cast<QObject *>(ui->DBEStoreSetParams)})
        o->installEventFilter(this);
    ui->MNewValue->viewport()->installEventFilter(this);
}

// Builds the goods set page. FDSStoreSetKindKey comes first because the lookup field KIND_NAME and
// the kind chooser both read it. OrderedList takes over the four add, delete, up and down actions,
// with the add routed to AStoreSetAddExecute.
void TFUserFrameStore::setUpSets()
{
    FDSStoreSetKindKey = NewDataSet(this, "FDSStoreSetKindKey",
                                    {.select = "SELECT KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = "
                                               "'STORE_SET_KIND_KEY' ORDER BY POS"});
    DSStoreSetKindKey = NewDataSource(this, "DSStoreSetKindKey", FDSStoreSetKindKey);
    FDSStoreSet = NewDataSet(
        this, "FDSStoreSet",
        {.select = "SELECT ID, USER_ID, STORE_ID, KIND_KEY, ELEM_ID, PARAMS, COMMENT, POS FROM U_STORE_SET WHERE "
                   "STORE_ID = :STORE_ID ORDER BY POS",
         .insert = "INSERT INTO U_STORE_SET (ID, USER_ID, STORE_ID, KIND_KEY, ELEM_ID, PARAMS, COMMENT, POS) VALUES "
                   "(:ID, :USER_ID, :STORE_ID, :KIND_KEY, :ELEM_ID, :PARAMS, :COMMENT, :POS)",
         .update = "UPDATE U_STORE_SET SET USER_ID = :USER_ID, STORE_ID = :STORE_ID, KIND_KEY = :KIND_KEY, ELEM_ID = "
                   ":ELEM_ID, PARAMS = :PARAMS, COMMENT = :COMMENT, POS = :POS WHERE ID = :OLD_ID",
         .remove = "DELETE FROM U_STORE_SET WHERE ID = :OLD_ID",
         .refresh = "SELECT ID, USER_ID, STORE_ID, KIND_KEY, ELEM_ID, PARAMS, COMMENT, POS FROM U_STORE_SET WHERE ID "
                    "= :ID",
         .autoCommit = true});
    FDSStoreSet->setParam(QStringLiteral("STORE_ID"), 0);
    FDSStoreSet->addLookupField(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_KEY"), FDSStoreSetKindKey,
                                QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    // Fills the keys of a row as soon as it is appended. AStoreSetAddExecute relies on ID being
    // there already, since it copies it into POS.
    FDSStoreSet->onNewRecord = [this](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), DMMain->GenId(QStringLiteral("GEN_U_STORE_SET_ID")));
        d->setValue(QStringLiteral("USER_ID"), userId());
        d->setValue(QStringLiteral("STORE_ID"), storeId());
        d->setValue(QStringLiteral("KIND_KEY"), kDefault);
    };
    DSStoreSet = NewDataSource(this, "DSStoreSet", FDSStoreSet);

    DBGrid *grid = ui->DBStoreSet;
    grid->setDataSource(DSStoreSet);
    grid->setMultiSelect(true);
    grid->setEnterMovesLikeTab(true);
    DBGridColumn *elem = AddFieldColumn(grid, "ELEM_ID", 80);
    elem->setReadOnly(true);
    elem->addEditButton(QStringLiteral("..."));
    connect(elem, &DBGridColumn::editButtonClicked, ui->AStoreSetSelect, &QAction::trigger);
    AddFieldColumn(grid, "KIND_NAME", 140);
    AddFieldColumn(grid, "PARAMS", 140);
    AddFieldColumn(grid, "COMMENT", 260);
    // Leaving a cell posts the row, so a typed parameter or comment does not wait for the cursor
    // to change rows.
    connect(grid, &DBGrid::columnExit, FDSStoreSet, &FbDataSet::postPending);

    m_sets = new OrderedList(this, LangMessages, FDSStoreSet, grid,
                             {ui->AStoreSetAdd, ui->AStoreSetDel, ui->AStoreSetUp, ui->AStoreSetDown});
    m_sets->setDeleteQuestion(QStringLiteral("SureDelStoreSet"));
    m_sets->onAdd = [this] { AStoreSetAddExecute(); };
    // A set row needs a goods to belong to, so adding is refused while storeId() is 0.
    m_sets->canAdd = [this] { return storeId() != 0; };
    // Each of these signals can change the number of rows, or the state in which they are counted,
    // and the actions depend on that count.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset, &FbDataSet::afterPost,
                        &FbDataSet::afterScroll})
        connect(FDSStoreSet, signal, this, &TFUserFrameStore::updateSetActions);

    ui->DBLBStoreSetKind->setListSource(DSStoreSetKindKey);
    ui->DBLBStoreSetKind->setKeyField(QStringLiteral("KEY_NAME"));
    ui->DBLBStoreSetKind->setListField(QStringLiteral("VALUE_TXT"));
    connect(ui->AStoreSetSelect, &QAction::triggered, this, &TFUserFrameStore::AStoreSetSelectExecute);
    connect(ui->AStoreSetKind, &QAction::triggered, this, &TFUserFrameStore::AStoreSetKindExecute);
    connect(ui->AStoreSetParams, &QAction::triggered, this, &TFUserFrameStore::AStoreSetParamsExecute);
    ui->TBStoreSet->addActions({ui->AStoreSetAdd, ui->AStoreSetDel, ui->AStoreSetUp, ui->AStoreSetDown,
                                ui->AStoreSetKind});
    ui->HLStoreSetTools->addWidget(new QWidget(this));
    auto *params = new QToolBar(this);
    params->addAction(ui->AStoreSetParams);
    ui->HLStoreSetTools->insertWidget(ui->HLStoreSetTools->indexOf(ui->DBEStoreSetParams) + 1, params);
    updateSetActions();
}

// One row is enough for a delete. Moving needs a second row to change places with, and the two
// group actions for kind and parameters ask for two rows as well. A closed dataset counts as none.
void TFUserFrameStore::updateSetActions()
{
    const int rows = FDSStoreSet->isActive() ? FDSStoreSet->recordCount() : 0;
    ui->AStoreSetDel->setEnabled(rows >= 1);
    for (QAction *a : {ui->AStoreSetUp, ui->AStoreSetDown, ui->AStoreSetKind, ui->AStoreSetParams})
        a->setEnabled(rows >= 2);
}

// ---- show and close

void TFUserFrameStore::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore from the minimised state, must not reload the goods or
    // drop what is being typed.
    if (event->spontaneous())
        return;
    // Until the end of this method, field changes come from filling the form, and stampChange
    // passes them over.
    m_showing = true;
    m_stamped = false;
    // The place, the info tree's width and the grids' columns are kept in the shop's layout file.
    LayoutBounds::restore(this);
    // With a splitter 900 wide and a stored tree width of 300, the value side gets 600; it is
    // never given less than 100.
    if (const int tree = LayoutBounds::readNumber(this, QStringLiteral("InfoTreeWidth")); tree > 0)
        ui->SPInfo->setSizes({tree, qMax(100, ui->SPInfo->width() - tree)});
    setWindowTitle(LangText(LangMessages, fastEdit() ? QStringLiteral("FastEdit") : QStringLiteral("SimpleEdit")));
    // A caller may choose the page before the show. hideEvent clears the choice, so the next show
    // starts on the common page again.
    ui->PCMain->setCurrentWidget(PageToOpen ? PageToOpen : ui->TSCommon);
    FbDataSet *store = m_frame->FDSStore;
    // A modal edit has its row in edit state: its show stamps it, and Save posts it.
    if (!fastEdit() && store->state() == FbDataSet::dsEdit)
        store->setValue(QStringLiteral("UPDATE_TIME"), QDateTime::currentDateTime());
    ui->MNewValue->clear();
    const std::pair<DBComboBox *, const char *> combos[] = {{ui->DBCBTemplKey, "STORE_TEMPL_KEY"},
                                                            {ui->DBCBKindKey, "STORE_KIND_KEY"},
                                                            {ui->DBCBStateKey, "STORE_STATE_KEY"}};
    for (const auto &[combo, keySet] : combos) {
        FillKeyValueCombo(0, combo, QLatin1String(keySet));
        // A goods without a key takes the first one, in a modal edit only: showing alone changes nothing.
        if (!fastEdit() && combo->currentIndex() < 0 && combo->count() > 0) {
            combo->setCurrentIndex(0);
            combo->writeValue();
        }
    }
    // The kinds have to be current before ReloadRow opens the sets, because KIND_NAME is looked up
    // in them.
    FDSStoreSetKindKey->isActive() ? FDSStoreSetKindKey->fullRefresh() : FDSStoreSetKindKey->open();
    ui->DBLBStoreSetKind->refill();
    ReloadRow();
    ui->DBLBStoreSetKind->setKeyValue(kDefault);
    ui->DBEStoreSetParams->clear();
    if (ui->PCMain->currentWidget() == ui->TSCommon)
        ui->DBECodeShop->setFocus();
    m_sets->setMoved(false);
    m_showing = false;
}

// Points the info and set datasets at the frame's current goods. Moved set positions are saved
// first, while the old goods' rows are still loaded; if that fails, the old rows stay.
void TFUserFrameStore::ReloadRow()
{
    if (!m_sets->savePositions())
        return;
    const qint64 id = storeId();
    FDSInfo->close();
    // Both queries take the goods' ID before FDSInfo opens, so that the master and its detail
    // describe the same goods.
    FDSInfo->setParam(QStringLiteral("STORE_ID"), id);
    FDSInfoValue->setParam(QStringLiteral("STORE_ID"), id);
    FDSInfo->open();
    if (!FDSInfoValue->isActive())
        FDSInfoValue->open();
    // Refills the tree and, through TVInfoChange, brings the value list to the field that was
    // current before.
    AInfoTreeLoadExecute();
    openSets();
}

// Without a goods the dataset stays closed and only the actions are brought up to date. If the
// close is refused, the old rows and their parameter are left untouched.
void TFUserFrameStore::openSets()
{
    if (!FDSStoreSet->close())
        return;
    const qint64 id = storeId();
    if (id == 0) {
        updateSetActions();
        return;
    }
    FDSStoreSet->setParam(QStringLiteral("STORE_ID"), id);
    FDSStoreSet->open();
}

void TFUserFrameStore::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    PageToOpen = nullptr;
    LayoutBounds::save(this);
    LayoutBounds::writeNumber(this, QStringLiteral("InfoTreeWidth"), ui->SPInfo->sizes().value(0));
    // The positions are written before the close, as they are taken from the loaded rows. The
    // value list closes before FDSInfo, its master.
    m_sets->savePositions();
    FDSStoreSet->close();
    FDSInfoValue->close();
    FDSInfo->close();
}

void TFUserFrameStore::closeEvent(QCloseEvent *event)
{
    if (fastEdit()) {
        // The fast editor is not closed but hidden, as the frame's fast edit button does.
        event->ignore();
        m_frame->FDSStore->postPending();
        // When a handler is set it takes over the closing, so its owner can keep its own fast edit
        // state in step; without one the window just hides.
        if (onFastClose)
            onFastClose();
        else
            hide();
        return;
    }
    QDialog::closeEvent(event);
}

void TFUserFrameStore::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Leaving the fast editor keeps what was typed: the goods is posted (only when it was edited).
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && fastEdit())
        m_frame->FDSStore->postPending();
}

// In a modal edit Enter saves and Escape closes, except in the widgets that use these keys
// themselves. In fast edit Escape closes, which posts the row, and Enter goes to the base.
void TFUserFrameStore::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if ((enter || event->key() == Qt::Key_Escape) && !fastEdit()) {
        QWidget *focus = focusWidget();
        // The set grid ends cell edits with these keys, and the other three act on Enter in
        // eventFilter.
        const bool own = focus && (ui->DBStoreSet->isAncestorOf(focus) || focus == ui->MNewValue ||
                                   focus == ui->DBNEValueDec || focus == ui->DBEStoreSetParams);
        if (!own) {
            enter ? ui->BSave->click() : ui->BClose->click();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && fastEdit()) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Serves two purposes: it watches the whole application for modal windows, and it gives the memo,
// the number box and the parameter box their own keys and first-click selection. Returning true
// keeps the widget from seeing the key.
bool TFUserFrameStore::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A modal window (a picker, the HTML editor, a box) shown while the editor stays on top would open under
    // it: the editor leaves the top until the last of them is gone.
    if ((type == QEvent::Show || type == QEvent::Hide) && watched != this && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->isWindow() && w->isModal() && !isAncestorOf(w)) {
            // The windows are kept in a list because they can stack: when a box over a picker
            // closes, the picker is still listed and the editor stays down. The contains() test
            // prevents a second entry for the same window.
            if (type == QEvent::Show && isVisible() && !m_modalsOver.contains(w))
                m_modalsOver << w;
            else if (type == QEvent::Hide)
                m_modalsOver.removeAll(w);
            // The flag is set on the window handle, since changing a QWidget's window flags would
            // hide the editor and make it be shown again. Before the first show there is no
            // handle.
            if (QWindow *own = windowHandle())
                own->setFlag(Qt::WindowStaysOnTopHint, m_modalsOver.isEmpty());
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == ui->MNewValue && type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ControlModifier)) {
            // Plain Enter takes the text as a value of the field. The text is then selected, so
            // the next value can be typed straight over it.
            ASetNewInfoValueExecute();
            ui->MNewValue->selectAll();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Ctrl+Enter is the way to put a line break into a value, because plain Enter is
            // taken.
            ui->MNewValue->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    } else if (watched == ui->MNewValue && type == QEvent::KeyRelease) {
        // The value list follows what is typed.
        const QString text = ui->MNewValue->toPlainText();
        if (!text.isEmpty() && FDSInfoValue->isActive()) {
            // Finds the first value, by position, that starts with the typed text whatever its
            // case: "re" can find "Red". Moving to it does not overwrite the typing, since
            // valueMoved leaves the memo alone while it has the focus.
            const QVariant id = DMMain->SingleValue(
                QStringLiteral("SELECT id FROM u_info_value WHERE info_id=:INFO_ID AND UPPER(name) STARTING WITH "
                               "UPPER(:NAME) ORDER BY pos"),
                {{QStringLiteral("INFO_ID"), m_lastInfoId}, {QStringLiteral("NAME"), text}});
            if (id.toLongLong() > 0)
                FDSInfoValue->locate(QStringLiteral("VALUE_ID"), {id.toLongLong()});
        }
    } else if (watched == ui->MNewValue->viewport() && type == QEvent::MouseButtonRelease) {
        // The flag makes this a one-time help: the first click after the value changed selects the
        // whole text, and later clicks place the cursor as usual.
        if (m_memoArmed) {
            m_memoArmed = false;
            ui->MNewValue->selectAll();
        }
    } else if (watched == ui->DBNEValueDec && type == QEvent::MouseButtonRelease) {
        // Works like the memo's flag; TVInfoChange sets it when another field's number is shown.
        if (m_decArmed) {
            m_decArmed = false;
            ui->DBNEValueDec->selectAll();
        }
    } else if (watched == ui->DBNEValueDec && type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            AValueDecSetExecute();
            return true;
        }
    } else if (watched == ui->DBEStoreSetParams && type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ui->AStoreSetParams->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- info tree

QString TFUserFrameStore::InfoValueText(const QVariant &valueId, const QString &valueName, const QVariant &valueDec)
{
    // A row with a value ID shows that value's name, cut to 20 characters, and a row without one
    // holds a number. A value named ACCESS_DENIED adds nothing to the label.
    if (!valueId.isNull())
        return valueName == QLatin1String("ACCESS_DENIED") ? QString() : QStringLiteral(" => ") +
                                                                            CutWithEllipsis(valueName, 20);
    const QString wire = Money::fromDouble(valueDec.toDouble()).toWire();
    // The wire form uses a dot, so it is replaced by the decimal sign of the user's locale for
    // display.
    return QStringLiteral(" => ") + QString(wire).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// Rebuilds the tree from FDSInfo in one pass. The nesting comes from the levels of consecutive
// rows, and a field's several value rows become one node such as "Color => Red => Blue". The field
// that was current before is selected again.
void TFUserFrameStore::AInfoTreeLoadExecute()
{
    QTreeWidget *tree = ui->TVInfo;
    {
        // Clearing and filling change the current item, and TVInfoChange must not act on a
        // half-built tree. It would also reset m_lastInfoId, which is needed below to find the old
        // field.
        const QScopedValueRollback<bool> loading(m_treeLoading, true);
        tree->clear();
        if (!FDSInfo->isActive())
            FDSInfo->open();
        const int fId = FDSInfo->fieldIndex(QStringLiteral("ID"));
        const int fName = FDSInfo->fieldIndex(QStringLiteral("NAME"));
        const int fLevel = FDSInfo->fieldIndex(QStringLiteral("TLEVEL"));
        const int fFolder = FDSInfo->fieldIndex(QStringLiteral("FOLDER"));
        const int fSi = FDSInfo->fieldIndex(QStringLiteral("SI_ID"));
        const int fValueId = FDSInfo->fieldIndex(QStringLiteral("VALUE_ID"));
        const int fValueName = FDSInfo->fieldIndex(QStringLiteral("VALUE_NAME"));
        const int fValueDec = FDSInfo->fieldIndex(QStringLiteral("VALUE_DEC"));
        QTreeWidgetItem *last = nullptr;
        int lastLevel = 0;
        const int rows = FDSInfo->recordCount();
        for (int row = 0; row < rows; ++row) {
            const int level = FDSInfo->valueAt(row, fLevel).toInt();
            QTreeWidgetItem *node = nullptr;
            if (!last) {
                node = new QTreeWidgetItem(tree);
            } else if (level > lastLevel) {
                // A deeper level makes the node a child of the last one. It goes down by one step,
                // even if the level number jumps by more.
                node = new QTreeWidgetItem(last);
            } else {
                QTreeWidgetItem *sibling = last;
                // Climbs from the last node to the one that shares the new node's level. For
                // levels 0, 1, 2, 1 the fourth row climbs once, from the level 2 node to its
                // parent, and becomes that parent's sibling.
                for (int l = lastLevel; l > level && sibling->parent(); --l)
                    sibling = sibling->parent();
                node = sibling->parent() ? new QTreeWidgetItem(sibling->parent()) : new QTreeWidgetItem(tree);
            }
            const qint64 id = FDSInfo->valueAt(row, fId).toLongLong();
            node->setData(0, TreeIdRole, id);
            QString text = FDSInfo->valueAt(row, fName).toString();
            const bool hasValues = !FDSInfo->valueAt(row, fSi).isNull();
            if (hasValues) {
                // Opens the branches above a field that has values, so that the goods' filled
                // fields are visible without searching.
                for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
                    p->setExpanded(true);
                // The field's further info rows follow it.
                for (; row < rows && FDSInfo->valueAt(row, fId).toLongLong() == id &&
                       !FDSInfo->valueAt(row, fSi).isNull();
                     ++row)
                    text += InfoValueText(FDSInfo->valueAt(row, fValueId), FDSInfo->valueAt(row, fValueName).toString(),
                                          FDSInfo->valueAt(row, fValueDec));
                // The inner loop stops on the first row of the next field. Stepping back leaves
                // row on this field's last row, which the outer loop then moves on from; without
                // it a field would be skipped.
                --row;
            }
            node->setText(0, text);
            // Fields with values get the check image. The others use FOLDER, 0 or 1, as the image
            // number.
            SetTreeNodeImage(node, hasValues ? kImageHasValues : FDSInfo->valueAt(row, fFolder).toInt());
            last = node;
            lastLevel = level;
        }
        QTreeWidgetItem *chosen = nullptr;
        // With no field remembered the loop ends at once and the first top node is taken, as it is
        // when the old field no longer exists.
        for (QTreeWidgetItemIterator it(tree); *it && m_lastInfoId; ++it) {
            if (TreeNodeId(*it) == m_lastInfoId) {
                chosen = *it;
                break;
            }
        }
        if (!chosen)
            chosen = tree->topLevelItem(0);
        tree->setCurrentItem(chosen);
    }
    // The selection above happened while the tree was marked as loading, so its handler did
    // nothing. It is called here, after the flag has been restored.
    TVInfoChange(tree->currentItem());
}

// Makes the chosen node the current field: it moves FDSInfo there, remembers the ID and shows the
// inputs that suit the field's type. Folders have no values, so their value panel is hidden.
void TFUserFrameStore::TVInfoChange(QTreeWidgetItem *current)
{
    if (m_treeLoading)
        return;
    // The checks run from left to right, so LocateTreeNode has already moved FDSInfo when FOLDER
    // is read. A node that cannot be found in FDSInfo is treated like a folder.
    const bool folder = !current || FDSInfo->isEmpty() || !LocateTreeNode(*FDSInfo, current) ||
                        FDSInfo->value(QStringLiteral("FOLDER")).toInt() == 1;
    m_lastInfoId = current ? TreeNodeId(current) : 0;
    ui->PValue->setVisible(current && !folder);
    if (!current || folder)
        return;
    // Brings the value list to the new field before its rows are searched below.
    FDSInfoValue->followMaster();
    const QString type = upperType(FDSInfo->value(QStringLiteral("TYPE_KEY")));
    // Types starting with kDecimal hide the value list and the memo, types starting with kSet hide
    // the number box, and other types show both.
    ui->DBInfoValue->setVisible(!type.startsWith(QLatin1String("kDecimal")));
    ui->MNewValue->setVisible(!type.startsWith(QLatin1String("kDecimal")));
    ui->LNewValue->setVisible(!type.startsWith(QLatin1String("kDecimal")));
    ui->GBValueDec->setVisible(!type.startsWith(QLatin1String("kSet")));
    // Goes to the first value the goods has, so that it need not be searched for in a long list.
    if (!FDSInfo->value(QStringLiteral("SI_ID")).isNull())
        FDSInfoValue->locate(QStringLiteral("VALUE_SET"), {1});
    // A number is stored in a row of its own whose value_id is null, beside the rows for listed
    // values.
    const QVariant dec = DMMain->SingleValue(
        QStringLiteral("SELECT value_dec FROM u_store_info WHERE value_id IS NULL AND store_id = :ID AND info_id = "
                       ":INFO_ID"),
        {{QStringLiteral("ID"), storeId()}, {QStringLiteral("INFO_ID"), m_lastInfoId}});
    // A missing or empty number is shown as 0, so the box does not keep the number of the field
    // shown before.
    ui->DBNEValueDec->setValue(dec.isNull() || dec.toString().isEmpty() ? QVariant(0.0) : QVariant(dec.toDouble()));
    m_decArmed = true;
}

// Renews the label and image of the current node alone, after its values have changed. It reads
// U_STORE_INFO directly, so FDSInfo need not be refreshed and the tree keeps its open branches.
void TFUserFrameStore::AInfoNameUpdateExecute()
{
    QTreeWidgetItem *node = ui->TVInfo->currentItem();
    if (storeId() == 0 || !node)
        return;
    // The plain name comes from FDSInfo. The fallback cuts the label at its first arrow, so "Color
    // => Red" gives "Color".
    QString text = FDSInfo->isActive() && LocateTreeNode(*FDSInfo, node) ? FDSInfo->asString(QStringLiteral("NAME"))
                                                                         : node->text(0).section(QStringLiteral(" => "), 0, 0);
    const int folder = FDSInfo->value(QStringLiteral("FOLDER")).toInt();
    const QList<QVariantMap> rows = FrameQueries::rows(
        QStringLiteral("SELECT iv.name, si.value_id, si.value_dec FROM u_store_info si LEFT JOIN u_info_value iv  ON "
                       "iv.id = si.value_id  WHERE  si.info_id = :INFO_ID AND si.store_id = :STORE_ID ORDER BY iv.pos"),
        {{QStringLiteral("INFO_ID"), TreeNodeId(node)}, {QStringLiteral("STORE_ID"), storeId()}});
    for (const QVariantMap &row : rows)
        text += InfoValueText(row.value(QStringLiteral("VALUE_ID")), row.value(QStringLiteral("NAME")).toString(),
                              row.value(QStringLiteral("VALUE_DEC")));
    node->setText(0, text);
    // When the last value is gone, the node goes back from the check image to its file or folder
    // image.
    SetTreeNodeImage(node, rows.isEmpty() ? folder : kImageHasValues);
}

void TFUserFrameStore::valueMoved()
{
    // The memo shows the current value's name while the user is not typing there.
    if (!ui->MNewValue->hasFocus() && FDSInfoValue->isActive() && !FDSInfoValue->isEmpty())
        ui->MNewValue->setPlainText(FDSInfoValue->asString(QStringLiteral("NAME")));
    // Set after each move, even while the memo has the focus, so that the next click selects the
    // text again.
    m_memoArmed = true;
}

// Runs the statements in their order in one work. Callers with several statements, such as
// InfoGetFrom, depend on them standing or falling together.
bool TFUserFrameStore::runWork(const QList<std::pair<QString, QVariantMap>> &statements)
{
    UpdateWork work(DMMain, QStringLiteral("STORE_EDITOR"));
    for (const auto &[sql, params] : statements)
        work.exec(sql, params);
    return work.commit();
}

// Re-reads the value list so that VALUE_SET and the row IDs match the table. With an invalid
// QVariant no row is looked for afterwards.
void TFUserFrameStore::reopenInfoValues(const QVariant &valueId)
{
    FDSInfoValue->followMaster();
    FDSInfoValue->fullRefresh();
    if (valueId.isValid())
        FDSInfoValue->locate(QStringLiteral("VALUE_ID"), {valueId});
}

// Toggles the current value for the goods: a set value loses its U_STORE_INFO row, an unset one
// gets a new row. The check box, the space key and ASetNewInfoValueExecute all come through here.
void TFUserFrameStore::ASetStoreInfoExecute()
{
    if (storeId() == 0 || FDSInfo->isEmpty() || !FDSInfoValue->isActive() || FDSInfoValue->isEmpty())
        return;
    // Kept before the write, since the refresh reloads the list and the cursor has to return to
    // this value.
    const QVariant value = FDSInfoValue->value(QStringLiteral("VALUE_ID"));
    if (FDSInfoValue->asInt(QStringLiteral("VALUE_SET")) == 1) {
        // The ID column of the list is that of the goods' info row, not of the value, so the
        // delete removes exactly this one link.
        runWork({{QStringLiteral("DELETE FROM u_store_info WHERE id = :ID"),
                  {{QStringLiteral("ID"), FDSInfoValue->value(QStringLiteral("ID"))}}}});
    } else {
        runWork({{QStringLiteral("INSERT INTO u_store_info (id, user_id, store_id, info_id, value_id) VALUES (:ID, "
                                 ":USER_ID, :STORE_ID, :INFO_ID, :VALUE_ID)"),
                  {{QStringLiteral("ID"), DMMain->GenId(QStringLiteral("GEN_U_STORE_INFO_ID"))},
                   {QStringLiteral("USER_ID"), userId()},
                   {QStringLiteral("STORE_ID"), storeId()},
                   {QStringLiteral("INFO_ID"), m_lastInfoId},
                   {QStringLiteral("VALUE_ID"), value}}}});
    }
    reopenInfoValues(value);
    AInfoNameUpdateExecute();
}

// Uses the typed text as a value of the current field. It looks for an equal name among the loaded
// values, adds the value if there is none, and hands the row to the toggle.
void TFUserFrameStore::ASetNewInfoValueExecute()
{
    const QString text = ui->MNewValue->toPlainText();
    if (storeId() == 0 || text.isEmpty() || m_lastInfoId == 0 || !FDSInfoValue->isActive())
        return;
    QVariant found;
    const int fName = FDSInfoValue->fieldIndex(QStringLiteral("NAME"));
    for (int row = 0; row < FDSInfoValue->recordCount() && !found.isValid(); ++row) {
        // The whole text must match, case included: typing "red" beside an existing "Red" adds a
        // second value.
        if (FDSInfoValue->valueAt(row, fName).toString() == text)
            found = FDSInfoValue->valueAt(row, FDSInfoValue->fieldIndex(QStringLiteral("VALUE_ID")));
    }
    if (!found.isValid()) {
        // The new ID also serves as POS, so values added here follow one another in the order of
        // their IDs. BASE_ID stays null, which is what gives the row its HasntBase style.
        const qint64 id = DMMain->GenId(QStringLiteral("GEN_U_INFO_VALUE_ID"));
        if (!runWork({{QStringLiteral("INSERT INTO u_info_value ( id, base_id, user_id, info_id, name, kind_key, pos ) "
                                      "VALUES ( :ID, :BASE_ID, :USER_ID, :INFO_ID, :NAME, :KIND_KEY, :POS )"),
                       {{QStringLiteral("ID"), id},
                        {QStringLiteral("BASE_ID"), QVariant()},
                        {QStringLiteral("USER_ID"), userId()},
                        {QStringLiteral("INFO_ID"), m_lastInfoId},
                        {QStringLiteral("NAME"), text},
                        {QStringLiteral("KIND_KEY"), kDefault},
                        {QStringLiteral("POS"), id}}}}))
            return;
        found = id;
        // The new row has to be in the list before the locate below can find it.
        reopenInfoValues(found);
        // The frame's lists of values know the new one too.
        if (m_frame->FDSValueName && m_frame->FDSValueName->isActive())
            m_frame->FDSValueName->fullRefresh();
    }
    // The toggle works on the current row, so it runs only when the cursor really stands on the
    // wanted value.
    if (FDSInfoValue->locate(QStringLiteral("VALUE_ID"), {found}))
        ASetStoreInfoExecute();
}

void TFUserFrameStore::AInfoValueResetExecute()
{
    if (storeId() == 0 || m_lastInfoId == 0)
        return;
    // Rows with a null value_id hold the field's number and are kept; BValueDecResetClick removes
    // those.
    runWork({{QStringLiteral("DELETE FROM u_store_info WHERE info_id = :INFO_ID AND store_id = :STORE_ID AND value_id "
                             "IS NOT NULL"),
              {{QStringLiteral("INFO_ID"), m_lastInfoId}, {QStringLiteral("STORE_ID"), storeId()}}}});
    reopenInfoValues(QVariant());
    AInfoNameUpdateExecute();
}

// Gives the goods each value the field offers. The old links are deleted first, so a value that
// was already set does not end up with two rows, and the delete and the inserts share one work.
void TFUserFrameStore::AInfoValueSetAllExecute()
{
    if (storeId() == 0 || m_lastInfoId == 0)
        return;
    const QVariantMap field{{QStringLiteral("INFO_ID"), m_lastInfoId}, {QStringLiteral("STORE_ID"), storeId()}};
    {
        UpdateWork work(DMMain, QStringLiteral("STORE_INFO_ALL"));
        work.exec(QStringLiteral("DELETE FROM u_store_info WHERE info_id = :INFO_ID AND store_id = :STORE_ID AND "
                                 "value_id IS NOT NULL"),
                  field);
        const QList<QVariantMap> values = FrameQueries::rows(
            QStringLiteral("SELECT id FROM u_info_value WHERE info_id = :INFO_ID"), {{QStringLiteral("INFO_ID"), m_lastInfoId}});
        // Prepared once and run per value; only ID and VALUE_ID differ from one run to the next.
        FbQuery *insert = work.prepare(
            QStringLiteral("INSERT INTO u_store_info ( id, user_id, store_id, info_id, value_id ) VALUES  ( :ID, "
                           ":USER_ID, :STORE_ID, :INFO_ID, :VALUE_ID)"));
        for (const QVariantMap &value : values) {
            QVariantMap params = field;
            params.insert(QStringLiteral("ID"), DMMain->GenId(QStringLiteral("GEN_U_STORE_INFO_ID")));
            params.insert(QStringLiteral("USER_ID"), userId());
            params.insert(QStringLiteral("VALUE_ID"), value.value(QStringLiteral("ID")));
            work.run(insert, params);
        }
        work.commit();
    }
    reopenInfoValues(QVariant());
    AInfoNameUpdateExecute();
}

// Takes away all info of the goods, numbers included. Many labels can change by that, so the whole
// tree is rebuilt instead of one node.
void TFUserFrameStore::AInfoStoreResetExecute()
{
    if (storeId() == 0)
        return;
    runWork({{QStringLiteral("DELETE FROM u_store_info WHERE store_id = :STORE_ID"),
              {{QStringLiteral("STORE_ID"), storeId()}}}});
    FDSInfo->fullRefresh();
    AInfoTreeLoadExecute();
}

// The frame's picker gives the source goods. A missing picker or a cancelled choice counts as 0
// and nothing is copied.
void TFUserFrameStore::AInfoGetFromExecute()
{
    const qint64 source = PickFrameGoods ? PickFrameGoods() : 0;
    if (source > 0)
        InfoGetFrom(source);
}

// Replaces all info rows of this goods with copies of the source's rows, both listed values and
// numbers. What the goods had before is not merged but removed.
void TFUserFrameStore::InfoGetFrom(qint64 source)
{
    const qint64 id = storeId();
    // The goods' own rows copied onto themselves would only be lost.
    if (id == 0 || source == id)
        return;
    const QVariantMap params{{QStringLiteral("STORE_ID"), id}, {QStringLiteral("SOURCE_ID"), source}};
    // The delete comes first, as it would otherwise take the new copies too. GEN_ID draws a fresh
    // ID for each copied row, and the CAST gives the parameter in the select list a type, which
    // Firebird cannot infer there.
    runWork({{QStringLiteral("DELETE FROM u_store_info WHERE store_id = :STORE_ID"), params},
             {QStringLiteral("INSERT INTO u_store_info (id, user_id, store_id, info_id, value_id, value_dec) SELECT "
                             "GEN_ID(gen_u_store_info_id,1), user_id, CAST(:STORE_ID AS INTEGER), info_id, value_id, "
                             "value_dec FROM u_store_info WHERE store_id = :SOURCE_ID"),
              params}});
    FDSInfo->fullRefresh();
    AInfoTreeLoadExecute();
}

// Stores the number of the current field. A field has its number in one row with a null value_id,
// so that row is updated when it exists and inserted when it does not.
void TFUserFrameStore::AValueDecSetExecute()
{
    if (storeId() == 0 || m_lastInfoId == 0)
        return;
    Money amount;
    bool ok = false;
    const double typed = ui->DBNEValueDec->value().toDouble(&ok);
    // Input that is not a number is stored as 0. A stored 0 is still a row and shows in the label,
    // unlike a reset, which deletes the row.
    amount = Money::fromDouble(ok ? typed : 0.0);
    const QVariantMap field{{QStringLiteral("INFO_ID"), m_lastInfoId}, {QStringLiteral("STORE_ID"), storeId()},
                            {QStringLiteral("VALUE_DEC"), amount.toDouble()}};
    UpdateWork work(DMMain, QStringLiteral("STORE_INFO_DEC"));
    if (work.number(QStringLiteral("SELECT COUNT(*) FROM u_store_info WHERE value_id IS NULL AND store_id = :STORE_ID "
                                   "AND info_id = :INFO_ID"),
                    field) != 0) {
        work.exec(QStringLiteral("UPDATE u_store_info SET value_dec = :VALUE_DEC WHERE store_id = :STORE_ID AND "
                                 "value_id IS NULL AND info_id = :INFO_ID"),
                  field);
    } else {
        QVariantMap params = field;
        params.insert(QStringLiteral("ID"), DMMain->GenId(QStringLiteral("GEN_U_STORE_INFO_ID")));
        params.insert(QStringLiteral("USER_ID"), userId());
        work.exec(QStringLiteral("INSERT INTO u_store_info (id, user_id, store_id, info_id, value_id, value_dec) VALUES "
                                 "(:ID, :USER_ID, :STORE_ID, :INFO_ID, NULL, :VALUE_DEC)"),
                  params);
    }
    work.commit();
    AInfoNameUpdateExecute();
}

// Deletes the number row and leaves the listed values of the field. The box is set to 0 by hand,
// because no reload of the field follows.
void TFUserFrameStore::BValueDecResetClick()
{
    if (storeId() == 0 || m_lastInfoId == 0)
        return;
    runWork({{QStringLiteral("DELETE FROM u_store_info WHERE store_id = :STORE_ID AND value_id IS NULL AND info_id = "
                             ":INFO_ID"),
              {{QStringLiteral("INFO_ID"), m_lastInfoId}, {QStringLiteral("STORE_ID"), storeId()}}}});
    ui->DBNEValueDec->setValue(0.0);
    AInfoNameUpdateExecute();
}

// ---- common page

void TFUserFrameStore::ADescrGetFromExecute()
{
    const qint64 source = PickFrameGoods ? PickFrameGoods() : 0;
    if (source > 0)
        DescrGetFrom(source);
}

// Copies description and introduction into the row being edited without posting it, so they are
// kept or dropped together with the other edits. Nothing is read when the row cannot enter edit
// state.
void TFUserFrameStore::DescrGetFrom(qint64 source)
{
    if (storeId() == 0 || !storeSource()->startEdit())
        return;
    const QVariantMap params{{QStringLiteral("ID"), source}};
    FbDataSet *store = m_frame->FDSStore;
    store->setValue(QStringLiteral("DESCR"),
                    DMMain->SingleValue(QStringLiteral("SELECT descr FROM u_store WHERE id = :ID"), params));
    store->setValue(QStringLiteral("INTRO"),
                    DMMain->SingleValue(QStringLiteral("SELECT intro FROM u_store WHERE id = :ID"), params));
}

void TFUserFrameStore::ARelateSelectExecute()
{
    if (storeId() == 0)
        return;
    TFStoreSelect *picker = TFStoreSelect::instance();
    // startEdit() stands last, so a cancelled or empty choice does not put the goods into edit
    // state.
    if (ModalLayer::execDialog(picker) != QDialog::Accepted || picker->SelectedId <= 0 || !storeSource()->startEdit())
        return;
    m_frame->FDSStore->setValue(QStringLiteral("RELATE_ID"), picker->SelectedId);
}

void TFUserFrameStore::BBFilesControlClick()
{
    // The files belong to the goods' ID, so the window opens only when there is a goods.
    if (storeId() > 0)
        ShowFilesControl(QStringLiteral("u_files_store"), int(storeId()), userId());
}

// ---- goods sets

void TFUserFrameStore::AStoreSetAddExecute()
{
    // A row still being edited is posted before the picker opens; if the post is refused, nothing
    // is added.
    if (storeId() == 0 || !FDSStoreSet->isActive() || !FDSStoreSet->postPending())
        return;
    ui->DBStoreSet->clearSelectedRows();
    TFStoreSelect *picker = TFStoreSelect::instance();
    if (ModalLayer::execDialog(picker) != QDialog::Accepted)
        return;
    for (const QString &line : std::as_const(picker->SelectedList)) {
        // Each line has the form "ID=name". The name is taken from the first equals sign to the
        // end, so "15=Bolt=M8" gives goods 15 with the comment "Bolt=M8".
        const qint64 elem = line.section(QLatin1Char('='), 0, 0).toLongLong();
        if (elem <= 0 || !FDSStoreSet->append())
            continue;
        FDSStoreSet->setValue(QStringLiteral("ELEM_ID"), elem);
        FDSStoreSet->setValue(QStringLiteral("COMMENT"), line.section(QLatin1Char('='), 1));
        // POS takes the row's own new ID, so goods added in one go keep the order of the list.
        FDSStoreSet->setValue(QStringLiteral("POS"), FDSStoreSet->value(QStringLiteral("ID")));
        // Each row is posted by itself, so rows added before a failure remain. The failed row is
        // cancelled, which leaves the dataset out of insert state.
        if (!FDSStoreSet->post()) {
            FDSStoreSet->cancel();
            break;
        }
    }
}

// Exchanges the goods of the current set row and its comment; kind, parameters and position stay.
// The edit starts only after a goods has really been chosen.
void TFUserFrameStore::AStoreSetSelectExecute()
{
    if (!FDSStoreSet->isActive() || FDSStoreSet->isEmpty())
        return;
    TFStoreSelect *picker = TFStoreSelect::instance();
    if (ModalLayer::execDialog(picker) != QDialog::Accepted || picker->SelectedId <= 0 || !DSStoreSet->startEdit())
        return;
    FDSStoreSet->setValue(QStringLiteral("ELEM_ID"), picker->SelectedId);
    FDSStoreSet->setValue(QStringLiteral("COMMENT"), picker->SelectedName);
    FDSStoreSet->post();
}

// Gives all selected rows the kind chosen in the list box. The rows are changed in the table and
// not through the dataset, so a pending edit is posted first and the dataset is refreshed
// afterwards.
void TFUserFrameStore::AStoreSetKindExecute()
{
    const QVariant kind = ui->DBLBStoreSetKind->keyValue();
    if (!ui->AStoreSetKind->isEnabled() || kind.isNull())
        return;
    if (!FDSStoreSet->postPending())
        return;
    UpdateWork work(DMMain, QStringLiteral("STORE_SET_KIND"));
    FbQuery *update = work.prepare(QStringLiteral("UPDATE u_store_set SET kind_key = :KIND_KEY WHERE id = :ID"));
    // The selection holds bookmarks, so each is turned into a row number to read its ID. Without
    // selected rows nothing is updated.
    for (FbDataSet::Bookmark b : ui->DBStoreSet->selectedRows())
        work.run(update, {{QStringLiteral("KIND_KEY"), kind},
                          {QStringLiteral("ID"), FDSStoreSet->valueAt(FDSStoreSet->rowOfBookmark(b),
                                                                      FDSStoreSet->fieldIndex(QStringLiteral("ID")))}});
    work.commit();
    FDSStoreSet->fullRefresh();
}

// Works like AStoreSetKindExecute for the parameter text. An empty box is written too, which is
// how the parameters of several rows are emptied at once.
void TFUserFrameStore::AStoreSetParamsExecute()
{
    if (!ui->AStoreSetParams->isEnabled() || !FDSStoreSet->postPending())
        return;
    UpdateWork work(DMMain, QStringLiteral("STORE_SET_PARAMS"));
    FbQuery *update = work.prepare(QStringLiteral("UPDATE u_store_set SET params = :PARAMS WHERE id = :ID"));
    for (FbDataSet::Bookmark b : ui->DBStoreSet->selectedRows())
        work.run(update, {{QStringLiteral("PARAMS"), ui->DBEStoreSetParams->text()},
                          {QStringLiteral("ID"), FDSStoreSet->valueAt(FDSStoreSet->rowOfBookmark(b),
                                                                      FDSStoreSet->fieldIndex(QStringLiteral("ID")))}});
    work.commit();
    // The updates went past the dataset, so it has to read the rows again to show them.
    FDSStoreSet->fullRefresh();
}
