/*
 * Writes one set of choices into many goods rows of the user frame. BAcceptClick gathers the
 * selected lines of the frame's store grid, prepareRowWork turns the choosers into prepared
 * statements and shared values, and ApplyGroupSetupToRow runs them for one goods at a time inside
 * a single UpdateWork. The statements and values travel between these methods in members, so
 * prepareRowWork has to run first. Showing the window refills the choosers and then resets them,
 * in that order, because the reset selects first entries that must exist by then. Closing is
 * routed through the frame's check action.
 */
#include "catalogue/frame/dialogs/TFUserFrameGroupSetup.h"

#include "catalogue/frame/TFUserFrame.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/LayoutBounds.h"
#include "shell/MainServices.h"
#include "shell/Money.h"
#include "shell/RowLoop.h"
#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"
#include "shell/WindowLooks.h"
#include "ui_TFUserFrame.h"
#include "ui_TFUserFrameGroupSetup.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QSet>

TFUserFrameGroupSetup *FUserFrameGroupSetup = nullptr;

namespace {

// Indexed by the date chooser's current index: 0 is the empty entry, 1 gives CREATE_TIME and 2
// gives UPDATE_TIME. The captions passed in the constructor must keep this order.
const QStringList kDateColumns = {QString(), QStringLiteral("CREATE_TIME"), QStringLiteral("UPDATE_TIME")};

} // namespace

// The order carries meaning: the chooser has an empty entry in front, so prepareRowWork reads
// index 4 as element 3, NAME. The names go into the SQL text as they are, so a new one must be a
// column of U_STORE and needs its caption in the constructor.
const QStringList &TFUserFrameGroupSetup::FieldColumns()
{
    static const QStringList columns = {QStringLiteral("CODE_SHOP"), QStringLiteral("CODE_PROV"),
                                        QStringLiteral("CODE_MADE"), QStringLiteral("NAME"),
                                        QStringLiteral("MEAS"),      QStringLiteral("RELATE_ID")};
    return columns;
}

TFUserFrameGroupSetup::TFUserFrameGroupSetup(TFUserFrame *frame)
    : QWidget(frame, Qt::Tool | Qt::WindowStaysOnTopHint), m_frame(frame), ui(std::make_unique<Ui::TFUserFrameGroupSetup>())
{
    ui->setupUi(this);
    connect(ui->BAccept, &QPushButton::clicked, this, &TFUserFrameGroupSetup::BAcceptClick);
    connect(ui->BReset, &QPushButton::clicked, this, &TFUserFrameGroupSetup::BResetClick);
    ui->DBDTDateValue->setKind(DBDateTimeEdit::DateTime);
    ui->DBDTDateValue->setCalendarPopup(true);
    // The empty key in front of the six columns makes seven keys for the seven captions; both
    // lists have to grow together.
    SetComboKeys(ui->DBCBFieldType, QStringList{QString()} + FieldColumns(),
                 {"", "Shop code", "Provider code", "Maker code", "Name", "Unit", "Related goods"});
    SetComboKeys(ui->DBCBDateType, kDateColumns, {"(dates)", "Created", "Updated"});
    for (DBComboBox *c : {ui->DBCBFieldType, ui->DBCBBrandID, ui->DBCBKindKey, ui->DBCBStateKey, ui->DBCBTemplKey,
                          ui->DBCBDateType})
        connect(c, &QComboBox::currentIndexChanged, this, &TFUserFrameGroupSetup::markChoices);
    connect(ui->DBCBInfo, &QComboBox::currentIndexChanged, this, &TFUserFrameGroupSetup::DBCBInfoChange);
    // The frame closing (by the user, or for a shop switch) takes the dialog along; a minimised frame does not.
    if (m_frame)
        m_frame->installEventFilter(this);

    // BResetClick fills the value chooser's first entry from LangMessages, so the language set has
    // to be loaded before it.
    LoadLanguageSet(this, LangMessages, MainServices::language());
    BResetClick();
}

TFUserFrameGroupSetup::~TFUserFrameGroupSetup()
{
    // The global pointer is cleared only when it names this object, so the end of another instance
    // leaves it alone.
    if (FUserFrameGroupSetup == this)
        FUserFrameGroupSetup = nullptr;
}

void TFUserFrameGroupSetup::showEvent(QShowEvent *event)
{
    const int left = LayoutBounds::readNumber(this, QStringLiteral("Left"));
    const int top = LayoutBounds::readNumber(this, QStringLiteral("Top"));
    if (left != -1 && top != -1 && !isVisible())
        move(left, top);
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFUserFrameGroupSetup::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a hide by the program stores the place; a hide that comes from the window system leaves
    // the stored numbers as they are.
    if (!event->spontaneous()) {
        LayoutBounds::writeNumber(this, QStringLiteral("Left"), x());
        LayoutBounds::writeNumber(this, QStringLiteral("Top"), y());
    }
}

void TFUserFrameGroupSetup::closeEvent(QCloseEvent *event)
{
    // The dialog only hides, through the frame's check button.
    event->ignore();
    // Triggering the action instead of hiding directly keeps its check state in step with the
    // window. The plain hide() serves when there is no such action or it is already unchecked.
    if (m_frame && m_frame->AStoreGroupSetup && m_frame->AStoreGroupSetup->isChecked())
        m_frame->AStoreGroupSetup->trigger();
    else
        hide();
}

bool TFUserFrameGroupSetup::eventFilter(QObject *watched, QEvent *event)
{
    // A spontaneous hide comes from the window system and is passed over. The isVisible() test
    // spares a dialog that is already hidden the whole close path.
    if (watched == m_frame && event->type() == QEvent::Hide && !event->spontaneous() && isVisible())
        close();
    return QWidget::eventFilter(watched, event);
}

// The lists are read anew at every show, so the reset has to come after fillChoosers: it selects
// the first entries of the new lists and loads the matching value list.
void TFUserFrameGroupSetup::FormShow()
{
    ui->BAccept->setEnabled(true);
    fillChoosers();
    BResetClick();
    ui->DBCBKindKey->setFocus();
}

// Rebuilds the choosers whose entries come from the database. An entry that changes nothing goes
// in front, so real entries start at index 1. The brands are different: index 1 clears the brand
// and real brands start at index 2.
void TFUserFrameGroupSetup::fillChoosers()
{
    const QString itemNull = LangText(LangMessages, QStringLiteral("ItemNull"));
    const QList<std::pair<DBComboBox *, const char *>> keySets = {{ui->DBCBKindKey, "STORE_KIND_KEY"},
                                                                  {ui->DBCBStateKey, "STORE_STATE_KEY"},
                                                                  {ui->DBCBTemplKey, "STORE_TEMPL_KEY"}};
    for (const auto &[combo, code] : keySets) {
        FillKeyValueCombo(0, combo, QLatin1String(code));
        PrependComboEntry(combo, itemNull, QString());
    }
    ui->DBCBBrandID->clearLists();
    ui->DBCBBrandID->addEntry(itemNull, QString());
    ui->DBCBBrandID->addEntry(QString(), QStringLiteral("Clear"));
    // The brands are copied from the frame's own dataset without a query. Without a frame, or
    // while that dataset is closed, only the two fixed entries remain.
    if (const FbDataSet *brands = m_frame ? m_frame->findChild<FbDataSet *>(QStringLiteral("FDSBrand")) : nullptr;
        brands && brands->isActive()) {
        const int id = brands->fieldIndex(QStringLiteral("ID"));
        const int name = brands->fieldIndex(QStringLiteral("NAME"));
        for (int r = 0; r < brands->recordCount(); ++r)
            ui->DBCBBrandID->addEntry(brands->valueAt(r, name).toString(), brands->valueAt(r, id).toString());
    }
    // Refilling would otherwise fire DBCBInfoChange, with its query, on a half-built list.
    // FormShow's reset loads the values once the list is complete.
    const QSignalBlocker quiet(ui->DBCBInfo);
    ui->DBCBInfo->clearLists();
    ui->DBCBInfo->addEntry(LangText(LangMessages, QStringLiteral("SetItem")), QStringLiteral("0"));
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT ID, NAME, TLEVEL FROM CUT_INFO ORDER BY ABSINDEX"));
    if (q->exec()) {
        // Each level indents the name by three spaces: TLEVEL 2 gives six, and a negative level
        // counts as 0.
        for (; !q->eof(); q->next())
            ui->DBCBInfo->addEntry(QString(3 * qMax(0, q->value(2).toInt()), QLatin1Char(' ')) + q->value(1).toString(),
                                   q->value(0).toString());
        q->close();
    }
}

void TFUserFrameGroupSetup::BResetClick()
{
    // A combo without entries takes -1, since it has no index 0 to select.
    for (DBComboBox *c : {ui->DBCBFieldType, ui->DBCBBrandID, ui->DBCBKindKey, ui->DBCBStateKey, ui->DBCBTemplKey,
                          ui->DBCBDateType, ui->DBCBInfo})
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
    ui->DBEFormula->clear();
    ui->DBDTDateValue->setDateTime(QDateTime::currentDateTime());
    // Both are called directly because setting an index that is already current emits no signal,
    // so the value list and the bold marks would not be brought up to date.
    DBCBInfoChange();
    markChoices();
}

// Loads the values of the chosen info field. The list is first cut back to its reset entry (key 0)
// and disabled, so each early return leaves a usable form behind.
void TFUserFrameGroupSetup::DBCBInfoChange()
{
    SetFontBold(ui->DBCBInfo, false);
    DBComboBox *values = ui->DBCBInfoValue;
    values->setEnabled(false);
    values->clearLists();
    values->addEntry(LangText(LangMessages, QStringLiteral("ResetItem")), QStringLiteral("0"));
    values->setCurrentIndex(0);
    const qint64 field = ui->DBCBInfo->currentIndex() > 0 ? ui->DBCBInfo->value().toLongLong() : 0;
    if (field <= 0 || !DMMain)
        return;
    FbQuery q(DMMain->FIBDatabase);
    q.setTransaction(DMMain->FIBTransaction);
    q.setSql(QStringLiteral("SELECT ID, NAME FROM U_INFO_VALUE WHERE INFO_ID = :INFO_ID ORDER BY POS"));
    q.setParam(QStringLiteral("INFO_ID"), field);
    if (!q.exec())
        return;
    for (; !q.eof(); q.next())
        values->addEntry(q.value(1).toString(), q.value(0).toString());
    q.close();
    // The reset entry counts as one, so more than one entry means that at least one real value was
    // read.
    const bool some = values->count() > 1;
    values->setEnabled(some);
    SetFontBold(ui->DBCBInfo, some);
}

// Bold marks the choosers whose choice will be written. Index 0 leaves the column alone and -1
// means an empty list, so both stay plain. The info chooser gets its mark in DBCBInfoChange
// instead.
void TFUserFrameGroupSetup::markChoices()
{
    const QList<std::pair<QWidget *, DBComboBox *>> labelled = {{ui->LKindKey, ui->DBCBKindKey},
                                                                {ui->LStateKey, ui->DBCBStateKey},
                                                                {ui->LTemplKey, ui->DBCBTemplKey},
                                                                {ui->LBrand, ui->DBCBBrandID}};
    for (const auto &[label, combo] : labelled)
        SetFontBold(label, combo->currentIndex() > 0);
    SetFontBold(ui->DBCBDateType, ui->DBCBDateType->currentIndex() > 0);
}

// Completes the selection, reduces it to distinct goods, updates them in one work and shows the
// outcome. The current line's pending edit is posted first, and a refused post ends the accept
// before anything is written.
void TFUserFrameGroupSetup::BAcceptClick()
{
    if (!m_frame)
        return;
    FbDataSet *store = m_frame->FDSStore;
    DBGrid *grid = m_frame->form()->DBStore;
    if (!store->isActive() || store->isEmpty() || !store->postPending())
        return;
    // TS_ID names the line and not the goods, so the cursor can return to the same topic line
    // after the refresh.
    const QVariant back = store->value(QStringLiteral("TS_ID"));
    // Without a selection the current line is taken. That makes the count 1, so the question
    // whether all lines are meant follows here too.
    if (grid->selectedCount() == 0)
        grid->setSelected(store->bookmark(), true);
    if (grid->selectedCount() == 1 &&
        LangMessage(LangMessages, QStringLiteral("SureAllStore"), {}, windowTitle(), 36, this) == ModalLayer::IdYes)
        grid->selectAllRows();
    // The goods of the selected lines in the list's order, each once (a goods stands on a line per topic).
    const int idField = store->fieldIndex(QStringLiteral("ID"));
    QList<int> rows;
    QSet<qint64> seen;
    for (int r = 0; r < store->recordCount(); ++r) {
        // If the first three lines are selected and hold goods 5, 7 and 5, rows becomes 0 and 1:
        // the second 5 is already in seen.
        if (grid->isSelected(store->bookmarkAt(r)) && !seen.contains(store->valueAt(r, idField).toLongLong())) {
            seen.insert(store->valueAt(r, idField).toLongLong());
            rows << r;
        }
    }
    QString failedRow;
    bool done = false;
    {
        // These three objects end in reverse order at the closing brace: the work, then the
        // freeze, then the progress display.
        RowProgress shown(m_frame->form()->QPBProgress, int(rows.size()), MainServices::instance());
        FrozenRows frozen(store);
        UpdateWork work(DMMain, QStringLiteral("USER_FRAME_GROUP_SETUP"));
        prepareRowWork(work);
        const int nameField = store->fieldIndex(QStringLiteral("NAME"));
        // rows holds row numbers, which stay right because the dataset is not refreshed until
        // after the commit.
        for (int i = 0; i < rows.size() && work.ok(); ++i) {
            shown.step(i);
            const qint64 goods = store->valueAt(rows[i], idField).toLongLong();
            if (!ApplyGroupSetupToRow(work, goods)) {
                failedRow = QStringLiteral("%1 (%2)").arg(store->valueAt(rows[i], nameField).toString()).arg(goods);
                work.fail();
            }
        }
        // Cleared before the work ends, so that ApplyGroupSetupToRow refuses a row outside an
        // accept.
        m_rowUpdate = m_addValue = m_dropField = nullptr;
        done = work.commit();
        // Every line shows what the table holds now: all of the accept, or none of it.
        store->fullRefresh();
    }
    store->locate(QStringLiteral("TS_ID"), {back});
    grid->clearSelectedRows();
    if (!done) {
        // The choices stay as they are after a failure, so they can be corrected and tried again;
        // only a successful accept reaches the reset.
        LangMessage(LangMessages, QStringLiteral("GroupSetupFailed"), {failedRow}, windowTitle(), 16, this);
        return;
    }
    BResetClick();
}

// Builds the statements once for all rows. With a text for NAME and the brand cleared, the update
// reads: UPDATE U_STORE SET WAS_UPDATE = 1, UPDATE_TIME = :UPDATE_TIME, NAME = :NAME, BRAND_ID =
// :BRAND_ID WHERE ID = :ID.
void TFUserFrameGroupSetup::prepareRowWork(UpdateWork &work)
{
    // The columns come from the program's lists; the chosen values are the statement's parameters, the same
    // for every row.
    m_rowValues.clear();
    QStringList sets{QStringLiteral("WAS_UPDATE = 1"), QStringLiteral("UPDATE_TIME = :UPDATE_TIME")};
    const auto put = [this, &sets](const QString &column, const QVariant &value) {
        // A column put twice is named once in the SET list and keeps the last value; SQL does not
        // accept the same column twice there.
        if (!m_rowValues.contains(column))
            sets << column + QStringLiteral(" = :") + column;
        m_rowValues.insert(column, value);
    };
    const int field = ui->DBCBFieldType->currentIndex();
    if (field > 0 && field <= FieldColumns().size()) {
        const QString column = FieldColumns().at(field - 1);
        const QString text = ui->DBEFormula->text();
        if (column == QLatin1String("RELATE_ID")) {
            // A number, four decimals at most; anything else is 0.
            Money number;
            if (!Money::parse(text.trimmed(), &number) && !Money::parse(text.trimmed(), &number, QLatin1Char(',')))
                number = Money();
            // The column takes a whole number: 12.5 is written as 13, because qRound64 rounds
            // halves away from zero.
            put(column, qint64(qRound64(number.toDouble())));
        } else {
            // An empty box writes an empty text; only the chooser's first entry leaves the column
            // alone.
            put(column, text);
        }
    }
    // Index 1 is the clearing entry, and the invalid QVariant stands for NULL.
    if (ui->DBCBBrandID->currentIndex() == 1)
        put(QStringLiteral("BRAND_ID"), QVariant());
    else if (ui->DBCBBrandID->currentIndex() > 1)
        put(QStringLiteral("BRAND_ID"), ui->DBCBBrandID->value().toLongLong());
    const QList<std::pair<DBComboBox *, const char *>> keys = {
        {ui->DBCBKindKey, "KIND_KEY"}, {ui->DBCBStateKey, "STATE_KEY"}, {ui->DBCBTemplKey, "TEMPL_KEY"}};
    for (const auto &[combo, column] : keys) {
        if (combo->currentIndex() > 0)
            put(QLatin1String(column), combo->value().toString());
    }
    // The update time chosen here stands over the row's own stamp.
    const int date = ui->DBCBDateType->currentIndex();
    // UPDATE_TIME is in the SET list already, so only CREATE_TIME goes through put.
    // ApplyGroupSetupToRow reads m_dateChosen to decide which time the update stamp gets.
    m_dateChosen = date > 0 && date < kDateColumns.size() ? kDateColumns.at(date) : QString();
    if (!m_dateChosen.isEmpty() && m_dateChosen != QLatin1String("UPDATE_TIME"))
        put(m_dateChosen, ui->DBDTDateValue->dateTime());
    m_rowUpdate = work.prepare(QStringLiteral("UPDATE U_STORE SET ") + sets.join(QStringLiteral(", ")) +
                               QStringLiteral(" WHERE ID = :ID"));
    // RDB$DATABASE is Firebird's one-row system table, so the SELECT yields one row to insert, or
    // none when the goods already has this value.
    m_addValue = work.prepare(QStringLiteral(
        "INSERT INTO U_STORE_INFO (USER_ID, STORE_ID, INFO_ID, VALUE_ID) SELECT :USER_ID, :STORE_ID, :INFO_ID, "
        ":VALUE_ID FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM U_STORE_INFO WHERE STORE_ID = :STORE_ID AND "
        "VALUE_ID = :VALUE_ID)"));
    m_dropField = work.prepare(QStringLiteral("DELETE FROM U_STORE_INFO WHERE STORE_ID = :STORE_ID AND INFO_ID = :INFO_ID"));
    // Three cases follow from this pair: m_info 0 leaves the info rows alone, m_info with a value
    // adds that value, and m_info with m_infoValue 0 deletes the goods' rows of the field.
    m_info = ui->DBCBInfo->currentIndex() > 0 ? ui->DBCBInfo->value().toLongLong() : 0;
    m_infoValue = ui->DBCBInfoValue->currentIndex() > 0 ? ui->DBCBInfoValue->value().toLongLong() : 0;
}

bool TFUserFrameGroupSetup::ApplyGroupSetupToRow(UpdateWork &work, qint64 goods)
{
    if (!m_rowUpdate)
        return false;
    // The goods is stamped and marked changed, as an edit of its row is.
    QVariantMap row = m_rowValues;
    // Only the ID and the stamp differ per goods, so they are added to a copy of the shared
    // values. Without a chosen update time the clock is read again for each row.
    row.insert(QStringLiteral("ID"), goods);
    row.insert(QStringLiteral("UPDATE_TIME"), m_dateChosen == QLatin1String("UPDATE_TIME")
                                                  ? ui->DBDTDateValue->dateTime()
                                                  : QDateTime::currentDateTime());
    if (!work.run(m_rowUpdate, row))
        return false;
    if (m_info <= 0)
        return true;
    if (m_infoValue > 0)
        return work.run(m_addValue, {{QStringLiteral("USER_ID"), m_frame->userId()},
                                     {QStringLiteral("STORE_ID"), goods},
                                     {QStringLiteral("INFO_ID"), m_info},
                                     {QStringLiteral("VALUE_ID"), m_infoValue}});
    // The condition names only the goods and the field, so all rows of that field go, those
    // holding a number included.
    return work.run(m_dropField, {{QStringLiteral("STORE_ID"), goods}, {QStringLiteral("INFO_ID"), m_info}});
}
