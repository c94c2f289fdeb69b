#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

class DBComboBox;
class DBEdit;
class DataSource;
class FbDataSet;
class QDialog;
class QLineEdit;

// What the dialogs that edit a window's current row in place share: their edits bound to the row's fields,
// the key combo boxes filled at each show, the name focused.

// Binds each edit to its field of the source.
void BindRowEdits(DataSource *source, std::initializer_list<std::pair<DBEdit *, const char *>> edits);
// The current row's ID; 0 without a row.
int CurrentRowId(const DataSource *source);
// Fills a key combo with the keys of the key set (shows VALUE_TXT, stores KEY_NAME, FillKeyValueCombo kind
// 0); a row in edit state without a key gets the first key of the set.
void FillKeyComboFirst(DBComboBox *combo, const QString &keySetCode);
// Focuses the edit with its whole text selected.
void FocusRowName(QLineEdit *edit);
// Edits the current row of `rows` in the modal dialog: OK posts the row, and a post that fails (the error was
// shown) brings the dialog back with what was typed; Cancel takes the edit back and deletes the row when it
// was just added (with whatever the dialog attached to it). True when the row was posted.
bool EditRowInDialog(FbDataSet *rows, QDialog *dialog, bool added);
