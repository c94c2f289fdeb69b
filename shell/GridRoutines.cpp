/*
 * Drives selection, deletion, ordering and drop-down contents for list windows through a dataset
 * and the grid or combo box over it. Key presses go through Rows, which steps over hidden rows and
 * moves the dataset's current row, while the grid keeps the selection as bookmarks.
 * DeleteSelectedRows and RenumberPos share one frame: disable controls, close lookup sets, turn
 * auto commit off, start the update transaction, work, commit, then restore the setting and reopen
 * the lookups. The move routines change the row order in the dataset alone, and RenumberPos writes
 * whatever order it finds into POS.
 */
#include "shell/GridRoutines.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBFieldLink.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "shell/BusyFlag.h"
#include "shell/FileStore.h"
#include "shell/GridStyles.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressBar>
#include <QSet>
#include <QTableView>

namespace {

// The hourglass for the length of a routine.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Moves through the rows the grid shows (a column filter may hide some).
struct Rows
{
    DBGrid *grid;
    FbDataSet *ds;

    int current() const { return ds->currentRow(); }
    // Returns the nearest shown row after from in the direction of by, or -1 when the edge is
    // passed. From may lie just outside the rows: step(-1, 1) finds the first shown row and
    // step(recordCount, -1) the last. With row 1 hidden, step(0, 1) gives 2.
    int step(int from, int by) const
    {
        int r = from + by;
        while (r >= 0 && r < ds->recordCount() && !grid->isRowShown(r))
            r += by;
        return r >= 0 && r < ds->recordCount() ? r : -1;
    }
    // Turns step's -1 into false without touching the dataset, which is what ends the Shift+Home
    // and Shift+End loops.
    bool go(int row) const { return row >= 0 && ds->setCurrentRow(row); }
    bool prior() const { return go(step(current(), -1)); }
    bool next() const { return go(step(current(), 1)); }
    int first() const { return step(-1, 1); }
    int last() const { return step(ds->recordCount(), -1); }
    void toggleCurrent() const
    {
        if (current() >= 0)
            grid->toggleSelected(ds->bookmark());
    }
    // Counts shown rows and stops at the last one it can reach, so moving 9 with 3 rows left ends
    // on the third. The dataset's current row changes once, at the end, rather than at each step.
    void moveBy(int count) const
    {
        int r = current();
        for (int i = 0; i < qAbs(count); ++i) {
            const int n = step(r, count < 0 ? -1 : 1);
            if (n < 0)
                break;
            r = n;
        }
        go(r);
    }
};

FbTransaction *updateTransactionOf(FbDataSet *ds)
{
    return ds->updateTransaction() ? ds->updateTransaction() : ds->database()->defaultUpdateTransaction();
}

} // namespace

// Each branch that consumes the key sets it to 0, so the branches below no longer match. The Shift
// branches must stay above the plain ones, because those ignore modifiers and would take
// Shift+Home as Home.
void GridSelectKeys(DBGrid *grid, FbDataSet *dataSet, int &key, Qt::KeyboardModifiers shift)
{
    if (!grid || !dataSet || !dataSet->isActive())
        return;
    WaitCursor wait;
    const Rows rows{grid, dataSet};
    const bool ctrl = shift & Qt::ControlModifier;
    const bool withShift = shift & Qt::ShiftModifier;
    const bool keypad = shift & Qt::KeypadModifier;
    // Works by bookmark, so the current row stands still during the loop; hidden rows keep their
    // selection state. Afterwards the first selected row becomes current, or the first shown row
    // when nothing is left selected.
    const auto invert = [&] {
        for (int r = 0; r < dataSet->recordCount(); ++r) {
            if (grid->isRowShown(r))
                grid->toggleSelected(dataSet->bookmarkAt(r));
        }
        const QList<FbDataSet::Bookmark> selected = grid->selectedRows();
        if (!selected.isEmpty())
            dataSet->gotoBookmark(selected.first());
        else
            rows.go(rows.first());
    };

    if ((key == Qt::Key_A && ctrl) || (key == Qt::Key_Plus && keypad)) {
        grid->selectAllRows();
        key = 0;
    }
    if (key == Qt::Key_Escape || (key == Qt::Key_Q && ctrl) || (key == Qt::Key_Minus && keypad)) {
        grid->clearSelectedRows();
        key = 0;
    }
    if ((key == Qt::Key_I && ctrl) || (key == Qt::Key_Asterisk && keypad)) {
        invert();
        key = 0;
    }
    if (key == Qt::Key_Space)
        rows.toggleCurrent(); // the grid gets the key as well
    if (key == Qt::Key_Up && withShift) {
        rows.toggleCurrent();
        rows.prior();
        key = 0;
    }
    if (key == Qt::Key_Down && withShift) {
        rows.toggleCurrent();
        rows.next();
        key = 0;
    }
    if ((key == Qt::Key_PageDown || key == Qt::Key_PageUp) && withShift) {
        // Half a page, rounded up: 15 rows on screen give 8 steps, 20 give 10.
        const int times = (grid->rowCountShown() + 1) / 2;
        for (int i = 0; i < times; ++i) {
            rows.toggleCurrent();
            key == Qt::Key_PageDown ? rows.next() : rows.prior();
        }
        key = 0;
    }
    // Toggling before moving includes the starting row, and the loop ends after the top shown row
    // because prior then fails.
    if (key == Qt::Key_Home && withShift) {
        do
            rows.toggleCurrent();
        while (rows.prior());
        key = 0;
    }
    if (key == Qt::Key_End && withShift) {
        do
            rows.toggleCurrent();
        while (rows.next());
        key = 0;
    }
    if (key == Qt::Key_Home) {
        rows.go(rows.first());
        key = 0;
    }
    if (key == Qt::Key_End) {
        rows.go(rows.last());
        key = 0;
    }
    if (key == Qt::Key_Up) {
        rows.prior();
        key = 0;
    }
    if (key == Qt::Key_Down) {
        rows.next();
        key = 0;
    }
    if (key == Qt::Key_PageDown) {
        rows.moveBy(grid->rowCountShown() - 1);
        key = 0;
    }
    if (key == Qt::Key_PageUp) {
        rows.moveBy(-(grid->rowCountShown() - 1));
        key = 0;
    }
}

void CloseLookupSets(FbDataSet *dataSet)
{
    if (!dataSet)
        return;
    for (const FbDataSet::LookupField &l : dataSet->lookupFields()) {
        if (l.lookupDataSet)
            l.lookupDataSet->close();
    }
}

void OpenLookupSets(FbDataSet *dataSet)
{
    if (!dataSet)
        return;
    for (const FbDataSet::LookupField &l : dataSet->lookupFields()) {
        if (l.lookupDataSet)
            l.lookupDataSet->open();
    }
    if (dataSet->isActive())
        dataSet->refresh();
}

void DeleteSelectedRows(FbDataSet *dataSet, DBGrid *grid, QProgressBar *progress, BusyFlag *busy)
{
    if (!dataSet || !grid || !dataSet->isActive() || dataSet->isEmpty())
        return;
    WaitCursor wait;
    if (busy)
        busy->setBusy(true);
    if (grid->selectedCount() == 0)
        grid->setSelected(dataSet->bookmark(), true);
    dataSet->disableControls();
    CloseLookupSets(dataSet);
    // With auto commit on, each delete would commit by itself; turned off, they share one commit
    // after the loop. The old setting is put back afterwards.
    const bool autoCommit = dataSet->autoCommit();
    dataSet->setAutoCommit(false);
    FbTransaction *tr = updateTransactionOf(dataSet);
    if (tr)
        tr->ensureStarted();
    const QList<FbDataSet::Bookmark> rows = grid->selectedRows();
    QWidget *panel = progress ? progress->parentWidget() : nullptr;
    if (progress) {
        if (panel)
            panel->show();
        progress->setMaximum(int(rows.size()) - 1);
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (i % 10 == 0 && progress) {
            progress->setValue(i);
            // Lets the bar repaint inside the loop, but other events run here too, so code they
            // reach can meet the dataset half way through the deletes with its controls disabled.
            QCoreApplication::processEvents();
        }
        if (!dataSet->gotoBookmark(rows[i]))
            continue;
        // A refused delete has gone to the error report; the rows after it stay.
        if (!dataSet->deleteRow())
            break;
    }
    if (panel)
        panel->hide();
    // Also reached after a refused delete, so the rows deleted before it are committed: if the
    // fourth of ten is refused, the first three are gone for good.
    if (tr && tr->isActive())
        tr->commit();
    dataSet->setAutoCommit(autoCommit);
    OpenLookupSets(dataSet);
    dataSet->fullRefresh();
    dataSet->enableControls();
    grid->clearSelectedRows();
    if (busy)
        busy->setBusy(false);
}

namespace {

// The rows a move takes (the current one when none is selected), with the controls held; empty when
// there is nothing to move.
QList<FbDataSet::Bookmark> rowsToMove(FbDataSet *dataSet, DBGrid *grid)
{
    if (!dataSet || !grid || !dataSet->isActive() || dataSet->isEmpty() || !dataSet->postPending())
        return {};
    if (grid->selectedCount() == 0)
        grid->setSelected(dataSet->bookmark(), true);
    // A non-empty result leaves the controls disabled, and the caller has to enable them when it
    // is done; an empty one leaves them enabled.
    dataSet->disableControls();
    const QList<FbDataSet::Bookmark> rows = grid->selectedRows();
    if (rows.isEmpty())
        dataSet->enableControls();
    return rows;
}

} // namespace

void MoveRowsUp(FbDataSet *dataSet, DBGrid *grid)
{
    const QList<FbDataSet::Bookmark> selected = rowsToMove(dataSet, grid);
    if (selected.isEmpty())
        return;
    const FbDataSet::Bookmark keep = selected.first();
    // Rows are counted from 1 here, and previous is where the selected row above ended up. With
    // rows 1, 2 and 4 selected, 1 is at the edge, 2 touches it, and 4 moves to 3. Taking the rows
    // from the top makes a selected block move as one; this relies on selectedRows listing them in
    // row order.
    int previous = 0;
    for (FbDataSet::Bookmark b : selected) {
        int r = dataSet->rowOfBookmark(b) + 1;
        if (r > 1 && r - previous > 1) {
            dataSet->moveRow(r - 1, r - 2);
            r = r - 1;
        }
        previous = r;
    }
    dataSet->gotoBookmark(keep);
    dataSet->enableControls();
}

void MoveRowsDown(FbDataSet *dataSet, DBGrid *grid)
{
    const QList<FbDataSet::Bookmark> selected = rowsToMove(dataSet, grid);
    if (selected.isEmpty())
        return;
    const FbDataSet::Bookmark keep = selected.last();
    const int count = dataSet->recordCount();
    // The mirror of MoveRowsUp, from the bottom. With 2, 4 and 5 of five rows selected, previous
    // starts at 6: 5 is at the edge, 4 touches it, and 2 moves to 3.
    int previous = count + 1;
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        int r = dataSet->rowOfBookmark(*it) + 1;
        if (r < count && previous - r > 1) {
            dataSet->moveRow(r - 1, r);
            r = r + 1;
        }
        previous = r;
    }
    dataSet->gotoBookmark(keep);
    dataSet->enableControls();
}

bool RenumberPos(FbDataSet *dataSet)
{
    if (!dataSet || !dataSet->isActive())
        return true;
    if (!dataSet->postPending())
        return false;
    const QVariant id = dataSet->value(QStringLiteral("ID"));
    dataSet->disableControls();
    CloseLookupSets(dataSet);
    const bool autoCommit = dataSet->autoCommit();
    dataSet->setAutoCommit(false);
    FbTransaction *tr = updateTransactionOf(dataSet);
    if (tr)
        tr->ensureStarted();
    bool written = true;
    // Runs over the dataset's rows, not the grid's, so rows a column filter hides get numbers too.
    for (int r = 0; r < dataSet->recordCount(); ++r) {
        if (!dataSet->setCurrentRow(r) || !dataSet->edit() || !dataSet->setValue(QStringLiteral("POS"), r + 1) ||
            !dataSet->post()) {
            // The failure has gone to the error report; the row keeps its old place.
            dataSet->cancel();
            written = false;
            break;
        }
    }
    // Commits after a failure as well: if row 4 fails, rows 1 to 3 keep their new numbers and the
    // result is false.
    if (tr && tr->isActive())
        tr->commit();
    dataSet->setAutoCommit(autoCommit);
    OpenLookupSets(dataSet);
    dataSet->enableControls();
    if (!id.isNull())
        dataSet->locate(QStringLiteral("ID"), {id});
    return written;
}

void PrependComboEntry(DBComboBox *combo, const QString &shown, const QString &stored)
{
    // Both lists are copied before clearLists empties the combo. The key list may be shorter than
    // the captions; value(i) then gives an empty key.
    const QStringList items = combo->items();
    const QStringList keys = combo->keyItems();
    combo->clearLists();
    combo->addEntry(shown, stored);
    for (int i = 0; i < items.size(); ++i)
        combo->addEntry(items[i], keys.value(i));
}

void SetComboKeys(DBComboBox *combo, const QStringList &keys, const QStringList &shown)
{
    // Captions already there stay when their number fits the keys, so ones loaded from the
    // language file survive; a different number brings in the given ones.
    if (combo->count() != keys.size())
        combo->setItems(shown);
    combo->setKeyItems(keys);
}

void FillKeyValueCombo(int kind, DBComboBox *combo, const QString &keySetCode)
{
    if (!combo || !DMMain)
        return;
    FbQuery *q = DMMain->QSelect;
    const bool masks = kind == 2 || kind == 3;
    if (masks) {
        // Kind 3 reads the key set editor's own checked-out tables.
        const QString prefix = kind == 2 ? QStringLiteral("CUT_") : QString();
        q->setSql(QStringLiteral("SELECT KV.KEY_NAME, FKV.FILE_NAME, FKV.UPLOAD_TIME FROM %1KEY_VALUE KV "
                                 "LEFT JOIN %1FILES_KEY_VALUE FKV ON KV.ID = FKV.ELEM_ID "
                                 "WHERE KV.KEY_SET_CODE = 'FILES_MASK' ORDER BY KV.POS")
                      .arg(prefix));
    } else {
        q->setSql(QStringLiteral("SELECT key_name, value_txt FROM cut_key_value WHERE key_set_code = :KEY_SET_CODE "
                                 "ORDER BY pos"));
        q->setParam(QStringLiteral("KEY_SET_CODE"), keySetCode);
    }
    // Cleared before the query runs, so a failed query leaves an empty list instead of the old
    // one.
    combo->clearLists();
    if (q->exec()) {
        while (!q->eof()) {
            const QString key = q->asString(QStringLiteral("KEY_NAME"));
            if (kind == 0) {
                combo->addEntry(q->asString(QStringLiteral("VALUE_TXT")), key);
            } else if (kind == 1) {
                combo->addEntry(key, q->asString(QStringLiteral("VALUE_TXT")));
            } else {
                // A mask key without a file stores nothing rather than a path to no file.
                const QString file = q->asString(QStringLiteral("FILE_NAME"));
                combo->addEntry(key, file.isEmpty() ? QString()
                                                    : FileStoreFolder(q->asDateTime(QStringLiteral("UPLOAD_TIME"))) +
                                                          QLatin1Char('/') + file);
            }
            q->next();
        }
    }
    q->close();
    DBFieldLink *link = combo->link();
    combo->setValue(link->value());
    if (!link->editing())
        return;
    // During an edit a mask combo takes its first entry, whatever the field held, and writes it.
    if (masks) {
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
        combo->writeValue();
    } else if (combo->currentIndex() >= 0) {
        // Only a value the refilled lists hold goes back; one they lack stays in the field.
        combo->writeValue();
    }
}

int GridColumnIndex(const DBGrid *grid, const QString &fieldName)
{
    if (!grid)
        return -1;
    int found = -1;
    const QString name = fieldName.toUpper();
    for (int i = 0; i < grid->columnCount(); ++i) {
        if (grid->column(i)->fieldName().toUpper() == name)
            found = i;
    }
    return found;
}

bool GridEditorOpen(const DBGrid *grid)
{
    // An open cell editor is a child of the grid's view and has the focus.
    const QWidget *focus = QApplication::focusWidget();
    const QTableView *view = grid ? grid->view() : nullptr;
    // Focus on the view itself or its viewport means the grid is being navigated, not edited, so
    // just a deeper child counts.
    return focus && view && focus != view && focus != view->viewport() && view->isAncestorOf(focus);
}

int LookupColumnIndex(const DBLookupComboBox *combo, const QString &fieldName)
{
    if (!combo)
        return -1;
    int found = -1;
    const QString name = fieldName.toUpper();
    for (int i = 0; i < combo->columns().size(); ++i) {
        if (combo->columns()[i].fieldName.toUpper() == name)
            found = i;
    }
    return found;
}

void ApplyRowStyle(DBGridCellParams &p, const QString &style)
{
    if (MainServices *main = MainServices::instance())
        ApplySpecialRow(p.font, p.fontColor, p.background, style, main->gridOptions());
}

bool RowMarked(const DBGridCellParams &p, const char *field)
{
    const QVariant v = p.value(QLatin1String(field));
    return !v.isNull() && v.toDouble() > 0;
}

DBGridColumn *AddFieldColumn(DBGrid *grid, const char *field, int width, bool shown)
{
    DBGridColumn *c = grid->addColumn(QLatin1String(field), QLatin1String(field));
    c->setVisible(shown);
    if (width > 0)
        grid->setColumnWidth(c, width);
    return c;
}

void SetFieldDropDown(DBGridColumn *column, const char *listField, bool emptyEntry)
{
    column->setDropDownColumns({LookupListColumn{QLatin1String(listField), QString(), 0}});
    column->setDropDownEmptyEntry(emptyEntry);
}
