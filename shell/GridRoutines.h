#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class BusyFlag;
class DBGrid;
class DBGridColumn;
struct DBGridCellParams;
class DBComboBox;
class DBLookupComboBox;
class FbDataSet;
class QProgressBar;

// The shared routines of list windows: keyboard selection in multi-select grids, bulk deletes, row moves
// in the dataset's order, POS renumbering, key-set combo boxes and column lookups by field name.

// A named row style of the main window's grid options on a cell (nothing without a main window), from a
// grid's cell-look handler; later styles over earlier ones.
void ApplyRowStyle(DBGridCellParams &p, const QString &style);
// Whether the cell's row holds a number above 0 in the field (the marks WAS_UPDATE, WILL_DELETE, ...).
bool RowMarked(const DBGridCellParams &p, const char *field);

// The selection keys of every multi-select grid, called from its key handler after the window's own keys.
// A consumed key is set to 0.
void GridSelectKeys(DBGrid *grid, FbDataSet *dataSet, int &key, Qt::KeyboardModifiers shift);
// Closes the lookup dataset of every lookup field of the dataset.
void CloseLookupSets(FbDataSet *dataSet);
// Opens them again, then refreshes the dataset.
void OpenLookupSets(FbDataSet *dataSet);
// Deletes the grid's selected rows (the current row when none is selected) in one transaction, with the
// wait cursor and the busy flag set; a progress bar (may be null) is shown and moved every 10 rows.
void DeleteSelectedRows(FbDataSet *dataSet, DBGrid *grid, QProgressBar *progress, BusyFlag *busy = nullptr);
// Move the selected rows (the current row when none is selected) one place up or down in the dataset's
// order; rows at the edge, or next to another selected row on that side, stay. The database is untouched.
void MoveRowsUp(FbDataSet *dataSet, DBGrid *grid);
void MoveRowsDown(FbDataSet *dataSet, DBGrid *grid);
// Writes POS = 1, 2, 3 ... in the dataset's current order, in one transaction; the same row stays current.
// False when the pending edit or a row could not be written (the rows after it keep their old places).
bool RenumberPos(FbDataSet *dataSet);
// Fills a key-set combo box from CUT_KEY_VALUE: kind 0 shows VALUE_TXT and stores KEY_NAME, kind 1 shows
// KEY_NAME and stores VALUE_TXT, kind 2 lists the FILES_MASK keys and stores the path of each key's file;
// kind 3 lists them from the checked-out KEY_VALUE and FILES_KEY_VALUE (the key set editor's own tables).
void FillKeyValueCombo(int kind, DBComboBox *combo, const QString &keySetCode);
// The combo's entries after a first one of the text and key given (a "no change" entry of a group setup).
void PrependComboEntry(DBComboBox *combo, const QString &shown, const QString &stored);
// The program's keys of a combo whose captions come from the language file; the captions given stand until
// the file is read.
void SetComboKeys(DBComboBox *combo, const QStringList &keys, const QStringList &shown);
// The index of the last grid column (or lookup drop-down column) bound to the field; -1 when none.
int GridColumnIndex(const DBGrid *grid, const QString &fieldName);
// A cell editor of the grid is open: the grid's keys then belong to it.
bool GridEditorOpen(const DBGrid *grid);
int LookupColumnIndex(const DBLookupComboBox *combo, const QString &fieldName);
// A column of the field, captioned with the field's name until the language set captions it; hidden when not
// shown, at the width given when there is one.
DBGridColumn *AddFieldColumn(DBGrid *grid, const char *field, int width = 0, bool shown = true);
// The column's drop-down list of the one list field, with an empty entry on top when asked.
void SetFieldDropDown(DBGridColumn *column, const char *listField, bool emptyEntry);
