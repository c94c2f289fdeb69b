// The price manager's price relations and formulas: the relations at every post of a goods row, the
// formula panel, the saved formulas with their two menus and their file, and a formula applied to the
// selected rows.

#include "prices/manager/TFPriceManager.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "prices/formulas/PriceFormulas.h"
#include "prices/formulas/PriceRelations.h"
#include "prices/manager/TFPriceManagerSetup.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "ui_TFPriceManager.h"

#include <QCursor>
#include <QDateTime>
#include <QMenu>
#include <QToolButton>

namespace {

// The columns whose edit button drops the formula menu, and those whose button opens the panel.
const QStringList kFormulaColumns = {"CODE_SHOP", "CODE_PROV",   "CODE_MADE",   "NAME",       "MEAS",
                                     "PRICE",     "PRICE2",      "PRICE3",      "PPRICE",     "RPRICE",
                                     "RELATE_PROC", "PROC_PRICE2", "PROC_PRICE3"};
// A name must stand in only one of the two lists. setUpFormulas walks them joined, so a name in
// both would get two edit buttons on its column, both opening the panel.
const QStringList kPanelColumns = {"MIN_ORDER", "STEP_ORDER"};

// Marks the menu's fixed items, which a reload of the formulas keeps.
const char *const kTag = "tag";

} // namespace

// Runs once, before loadFormulas, which needs both menus and the tagged items. A second run would
// make new menus and connect every button twice.
void TFPriceManager::setUpFormulas()
{
    PMAutoCalc = new QMenu(this);
    PMAutoCalc->setObjectName(QStringLiteral("PMAutoCalc"));
    PMAutoCalcDel = new QMenu(this);
    PMAutoCalcDel->setObjectName(QStringLiteral("PMAutoCalcDel"));
    auto *separator = new QAction(PMAutoCalc);
    separator->setSeparator(true);
    // The separator has to come first, because new formula items are inserted before the first
    // tagged action. The other two are the form's own actions, shared with the toolbar, so the tag
    // also keeps loadFormulas from deleting them.
    for (QAction *fixed : {separator, ui->AAutoCalcAdd, ui->AAutoCalcDel}) {
        PMAutoCalc->addAction(fixed);
        fixed->setProperty(kTag, 1);
    }
    // The removal menu drops where the formula menu last did.
    connect(PMAutoCalc, &QMenu::aboutToHide, this, [this] { m_autoCalcAt = PMAutoCalc->pos(); });

    DBGrid *grid = ui->DBStore;
    for (const QString &field : kFormulaColumns + kPanelColumns) {
        DBGridColumn *column = grid->column(GridColumnIndex(grid, field));
        const int button = column->addEditButton(QStringLiteral("..."));
        if (kPanelColumns.contains(field))
            connect(column, &DBGridColumn::editButtonClicked, this, [this] { AAutoCalcAddExecute(); });
        else
            column->setEditButtonMenu(button, PMAutoCalc);
    }
    // widgetForAction gives null when the action is not on the toolbar, and the drop-down is then
    // left out. With MenuButtonPopup the arrow opens the menu while the button itself still
    // triggers the action that shows the panel.
    if (auto *button = qobject_cast<QToolButton *>(ui->TBStore->widgetForAction(ui->AAutoCalcAdd))) {
        button->setObjectName(QStringLiteral("TBAutoCalc"));
        button->setMenu(PMAutoCalc);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }

    connect(ui->AAutoCalcAdd, &QAction::triggered, this, &TFPriceManager::AAutoCalcAddExecute);
    connect(ui->AAutoCalcDel, &QAction::triggered, this, &TFPriceManager::AAutoCalcDelExecute);
    connect(ui->BAutoCalcGo, &QPushButton::clicked, this, &TFPriceManager::BAutoCalcGoClick);
    // The lambda is needed because clicked carries the button's checked state, which is false for
    // a plain push button. Connected directly, it would arrive as pressed and skip the formula
    // check.
    connect(ui->BAutoCalcAdd, &QPushButton::clicked, this, [this] { BAutoCalcAddClick(true); });
    connect(ui->BAutoCalcCancel, &QToolButton::clicked, this, &TFPriceManager::BAutoCalcCancelClick);
    connect(ui->DBCBMoreInfo, &QCheckBox::toggled, this, &TFPriceManager::DBCBMoreInfoClick);
    // Enter in either edit applies the formula.
    for (QLineEdit *edit : {ui->DBEComment, ui->DBEFormula})
        connect(edit, &QLineEdit::returnPressed, this, &TFPriceManager::BAutoCalcGoClick);
    ui->GBAutoCalc->hide();
    ui->MInfo->hide();
}

bool TFPriceManager::FDSStoreBeforePost(FbDataSet *dataSet)
{
    // The amounts the row had when it went into edit are the dataset's old values of the row.
    return dataSet->setValue(QStringLiteral("UPDATE_TIME"), QDateTime::currentDateTime()) &&
           PriceRelations::ApplyToRow(dataSet);
}

QString TFPriceManager::SubstituteRowFields(const QString &formula) const
{
    return PriceFormulas::SubstituteRowFields(formula, FDSStore);
}

// Upper case, so that a column bound to "price" is looked up as PRICE. Empty when the grid has no
// current column.
QString TFPriceManager::targetField() const
{
    const DBGridColumn *column = ui->DBStore->currentColumn();
    return column ? column->fieldName().toUpper() : QString();
}

// Tests the current row only. Other selected rows may still fail to work out, and AutoCalcClick
// then skips them.
bool TFPriceManager::formulaChecked(const QString &formula)
{
    // Without a row there is nothing to check the formula on.
    if (!FDSStore->isActive() || FDSStore->isEmpty())
        return true;
    const qint16 code = PriceFormulas::Check(targetField(), formula, FDSStore);
    if (code == 0)
        return true;
    LangMessage(LangMessages, QStringLiteral("FormulaError"), {int(code)}, windowTitle(), 48, this);
    return false;
}

void TFPriceManager::AAutoCalcAddExecute()
{
    ui->DBEComment->clear();
    ui->DBEFormula->clear();
    ui->GBAutoCalc->show();
    ui->DBEFormula->setFocus();
}

void TFPriceManager::BAutoCalcCancelClick()
{
    ui->GBAutoCalc->hide();
    // Unchecking a checked box fires toggled, and DBCBMoreInfoClick then hides the help text along
    // with the panel.
    ui->DBCBMoreInfo->setChecked(false);
}

void TFPriceManager::DBCBMoreInfoClick()
{
    ui->MInfo->setVisible(ui->DBCBMoreInfo->isChecked());
}

void TFPriceManager::BAutoCalcGoClick()
{
    const QString formula = ui->DBEFormula->text();
    if (!formulaChecked(formula))
        return;
    // Slot 0 is overwritten only after the check, so a refused formula leaves the last applied one
    // in place. This slot is never written to the file.
    m_autoCalc[0] = TAutoCalc{ui->DBEComment->text(), formula};
    AutoCalcClick(0);
}

// loadFormulas passes false: a formula from the file must not be judged by whichever column and
// row happen to be current. The limit holds in both cases.
void TFPriceManager::BAutoCalcAddClick(bool pressed)
{
    const TAutoCalc item{ui->DBEComment->text(), ui->DBEFormula->text()};
    if (pressed && !formulaChecked(item.formula))
        return;
    // Slot 0 does not count towards the limit: with three saved formulas the list has four entries
    // and AutoCalcCount gives 3.
    if (AutoCalcCount() >= PriceFormulaFile::Limit) {
        LangMessage(LangMessages, QStringLiteral("FormulaLimit"), {PriceFormulaFile::Limit}, windowTitle(), 48,
                    this);
        return;
    }
    // The list and both menus must grow together. The formula at menu position 0 is slot 1,
    // position 1 is slot 2, and so on; the click handlers rely on this.
    m_autoCalc.append(item);
    addFormulaItems(item);
    ui->GBAutoCalc->hide();
    ui->DBCBMoreInfo->setChecked(false);
}

void TFPriceManager::addFormulaItems(const TAutoCalc &formula)
{
    const QString caption = formula.caption();
    // Before the fixed items: the first of them is the separator.
    QAction *fixed = nullptr;
    for (QAction *a : PMAutoCalc->actions()) {
        if (a->property(kTag).toInt() == 1) {
            fixed = a;
            break;
        }
    }
    auto *item = new QAction(caption, PMAutoCalc);
    PMAutoCalc->insertAction(fixed, item);
    // The place is looked up at the click and not captured, because removals shift it. With A, B
    // and C saved, C is slot 3; once B is removed, C stands at index 1 and runs slot 2.
    connect(item, &QAction::triggered, this, [this, item] {
        // The slot of a formula item is its place in the menu, counted from 1.
        AutoCalcClick(int(PMAutoCalc->actions().indexOf(item)) + 1);
    });
    QAction *removal = PMAutoCalcDel->addAction(caption);
    connect(removal, &QAction::triggered, this,
            [this, removal] { DelAutoCalcClick(int(PMAutoCalcDel->actions().indexOf(removal))); });
}

void TFPriceManager::AAutoCalcDelExecute()
{
    // Until the formula menu has been closed once there is no stored point, and the cursor
    // position is used. A stored point of 0,0 counts as null too.
    PMAutoCalcDel->popup(m_autoCalcAt.isNull() ? QCursor::pos() : m_autoCalcAt);
}

void TFPriceManager::DelAutoCalcClick(int position)
{
    // The position counts from 0 among the saved formulas. The bound keeps the fixed items, which
    // follow them in the formula menu, from being deleted.
    if (position < 0 || position >= AutoCalcCount())
        return;
    delete PMAutoCalc->actions().at(position);
    delete PMAutoCalcDel->actions().at(position);
    // One higher than the menu position because of slot 0: removing position 1 takes out slot 2.
    m_autoCalc.removeAt(position + 1);
}

void TFPriceManager::AutoCalcClick(int slot)
{
    if (slot < 0 || slot >= m_autoCalc.size())
        return;
    const QString formula = m_autoCalc.at(slot).formula;
    AStoreAskPosExecute();
    // The group setup's formula edit takes a saved formula while it has the focus.
    if (FPriceManagerSetup && FPriceManagerSetup->isVisible() && FPriceManagerSetup->formulaEditFocused()) {
        // The formula only lands in that edit here; no goods row is changed.
        FPriceManagerSetup->setFormula(formula);
        return;
    }
    if (!FDSStore->isActive() || FDSStore->isEmpty())
        return;
    const QString field = targetField();
    if (PriceFormulas::FieldKind(field) == PriceFormulas::NoFormulaField)
        return;
    // Used only to decide on the progress panel, which shows from 101 rows on. No selection counts
    // as one row, since the run then takes the current one.
    const int rows = qMax(1, ui->DBStore->selectedCount());
    SkippedRows skipped;
    editSelectedRows(
        [this, &field, &formula](UpdateWork &) {
            // A row the formula does not work out on keeps its value.
            const PriceFormulas::Result r = PriceFormulas::Evaluate(field, formula, FDSStore);
            if (!r.ok)
                return RowEdit::Skip;
            // A value the dataset refuses takes back the whole run, unlike a formula that does not
            // work out, which costs only its own row.
            return FDSStore->setValue(field, r.value) ? RowEdit::Done : RowEdit::Fail;
        },
        rows > 100, &skipped);
    ReportSkippedRows(this, LangMessages, skipped);
}

void TFPriceManager::ReportSkippedRows(QWidget *window, const QStringList &messages, const SkippedRows &skipped)
{
    if (skipped.count == 0)
        return;
    QString names = skipped.first.join(QStringLiteral(", "));
    // With a count of 3 and two names kept, the text reads "A (1), B (2), ..." next to the full
    // count.
    if (skipped.count > skipped.first.size())
        names += QStringLiteral(", ...");
    LangMessage(messages, QStringLiteral("FormulaRowsSkipped"), {skipped.count, names}, window->windowTitle(), 48,
                window);
}

void TFPriceManager::loadFormulas()
{
    // Keeps slot 0, the formula last applied from the panel, and drops the saved ones. Both menus
    // are emptied as well, or their positions would no longer match the slots.
    m_autoCalc.resize(1);
    PMAutoCalcDel->clear();
    for (QAction *a : PMAutoCalc->actions()) {
        if (a->property(kTag).toInt() != 1)
            delete a;
    }
    MainServices *main = MainServices::instance();
    if (!main)
        return;
    QList<TAutoCalc> read;
    const PriceFormulaFile::LoadResult loaded =
        m_formulaFile.load(main->shopFolder() + QStringLiteral("PriceAutoCalc.xml"), &read);
    if (loaded == PriceFormulaFile::Unreadable)
        qWarning("PriceAutoCalc.xml cannot be read; it was put aside as %s", qPrintable(m_formulaFile.asideName()));
    // Each formula goes through the panel's edits because BAutoCalcAddClick reads it from there.
    // Text typed in the panel is therefore lost, and the edits are cleared afterwards.
    for (const TAutoCalc &item : read) {
        ui->DBEComment->setText(item.comment);
        ui->DBEFormula->setText(item.formula);
        BAutoCalcAddClick(false);
    }
    ui->DBEComment->clear();
    ui->DBEFormula->clear();
}

void TFPriceManager::saveFormulas()
{
    if (m_formulaFile.path().isEmpty())
        return;
    MainServices *main = MainServices::instance();
    QString error;
    // mid(1) leaves out slot 0, so only saved formulas reach the file. A failed write is only
    // logged; the caller is not told.
    if (!m_formulaFile.save(m_autoCalc.mid(1), main ? main->mainCaption() : QString(), &error))
        qWarning("PriceAutoCalc.xml is not written: %s", qPrintable(error));
}
