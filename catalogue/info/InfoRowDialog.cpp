/*
 * Works as a common base for dialogs that edit one row in place: setUpRow stores the data source
 * and widgets once, and each later show refills the combos for whichever row is then current.
 */
#include "catalogue/info/InfoRowDialog.h"

#include "content/editor/HtmlEditButtons.h"
#include "content/files/TFFilesControl.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DataSource.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"

#include <QPushButton>
#include <QShowEvent>

InfoRowDialog::InfoRowDialog(QWidget *parent) : QDialog(parent)
{
}

void InfoRowDialog::setUpRow(DataSource *source, const QString &filesTable, DBEdit *name,
                             const QList<DBEdit *> &htmlEdits, QPushButton *files, QPushButton *ok, QPushButton *cancel,
                             const QList<QPair<DBComboBox *, QString>> &combos)
{
    m_source = source;
    m_filesTable = filesTable;
    m_name = name;
    m_combos = combos;
    ok->setDefault(true);
    ok->setAutoDefault(true);
    cancel->setAutoDefault(false);
    files->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(files, &QPushButton::clicked, this, &InfoRowDialog::BFilesControlClick);
    // Both ids are passed as lambdas because setUserId runs after construction and the row changes
    // between shows; a copy taken here would go stale.
    for (DBEdit *edit : htmlEdits)
        AddHtmlEditButtons(edit, this, {filesTable, [this] { return rowId(); }, [this] { return m_userId; }});
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

int InfoRowDialog::rowId() const
{
    const FbDataSet *d = m_source ? m_source->dataSet() : nullptr;
    // A closed or empty dataset gives 0, which BFilesControlClick takes as no row.
    return d && d->isActive() && !d->isEmpty() ? d->asInt(QStringLiteral("ID")) : 0;
}

void InfoRowDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising; refilling
    // then would disturb keys and focus in mid-edit.
    if (event->spontaneous())
        return;
    for (const auto &[combo, keySet] : std::as_const(m_combos)) {
        FillKeyValueCombo(0, combo, keySet);
        // A disabled combo belongs to a row shown read-only, which takes no key.
        if (combo->currentIndex() < 0 && combo->count() > 0 && combo->isEnabled()) {
            // The first key is also written to the row, since the user may press OK without
            // touching the combo.
            combo->setCurrentIndex(0);
            combo->writeValue();
        }
    }
    m_name->setFocus();
    m_name->selectAll();
}

void InfoRowDialog::BFilesControlClick()
{
    const int id = rowId();
    if (id > 0)
        ShowFilesControl(m_filesTable, id, m_userId);
}
