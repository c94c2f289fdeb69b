/*
 * Helpers for dialogs that edit the current row of a dataset in place. The dialog's controls write
 * to the row through their data source, so EditRowInDialog only opens, posts or cancels the edit
 * around them.
 */
#include "shell/RowFields.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBFieldLink.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/GridRoutines.h"

#include <QDialog>

void BindRowEdits(DataSource *source, std::initializer_list<std::pair<DBEdit *, const char *>> edits)
{
    for (const auto &[edit, field] : edits) {
        edit->setDataSource(source);
        edit->setDataField(QLatin1String(field));
    }
}

int CurrentRowId(const DataSource *source)
{
    const FbDataSet *d = source ? source->dataSet() : nullptr;
    return d && d->isActive() && !d->isEmpty() ? d->asInt(QStringLiteral("ID")) : 0;
}

void FillKeyComboFirst(DBComboBox *combo, const QString &keySetCode)
{
    FillKeyValueCombo(0, combo, keySetCode);
    DBFieldLink *link = combo->link();
    // A stored key is left alone, and a row that is not being edited is not changed just by
    // showing the dialog.
    if (!link->editing() || !link->value().toString().isEmpty() || combo->count() == 0)
        return;
    combo->setCurrentIndex(0);
    // Choosing the index in code is followed by an explicit write, so that the row gets the key
    // too.
    combo->writeValue();
}

void FocusRowName(QLineEdit *edit)
{
    edit->setFocus();
    edit->selectAll();
}

bool EditRowInDialog(FbDataSet *rows, QDialog *dialog, bool added)
{
    // The row must be in edit state before the dialog shows, as FillKeyComboFirst sets a default
    // only then.
    if (!rows->edit())
        return false;
    for (;;) {
        if (ModalLayer::execDialog(dialog) != QDialog::Accepted) {
            // The edit is cancelled before a newly added row is deleted.
            rows->cancel();
            if (added)
                rows->deleteRow();
            return false;
        }
        if (rows->post())
            return true;
    }
}
