/*
 * Shows one info value for editing, or for reading only when the row has a BASE_ID. The
 * constructor binds the widgets to the caller's data source and hands the row's parts to
 * InfoRowDialog; showEvent then decides anew at each show whether they can be changed.
 */
#include "catalogue/frame/editor/TFUserFrameInfoValueEdit.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DataSource.h"
#include "ui_TFUserFrameInfoValueEdit.h"

#include <QShowEvent>

TFUserFrameInfoValueEdit *FUserFrameInfoValueEdit = nullptr;

TFUserFrameInfoValueEdit::TFUserFrameInfoValueEdit(DataSource *value, QWidget *parent)
    : InfoRowDialog(parent), ui(std::make_unique<Ui::TFUserFrameInfoValueEdit>()), m_value(value)
{
    ui->setupUi(this);
    // A generic lambda, because the edits and the combo are different classes that share only the
    // names of these two setters.
    const auto field = [value](auto *widget, const char *name) {
        widget->setDataSource(value);
        widget->setDataField(QLatin1String(name));
    };
    field(ui->DBEID, "ID");
    field(ui->DBEBaseID, "BASE_ID");
    field(ui->DBEName, "NAME");
    field(ui->DBEDescr, "DESCR");
    field(ui->DBCBKindKey, "KIND_KEY");
    field(ui->DBEParams, "PARAMS");
    field(ui->DBESeoCode, "SEO_CODE");
    setUpRow(value, QStringLiteral("u_files_info_value"), ui->DBEName, {ui->DBEName, ui->DBEDescr}, ui->BFilesControl,
             ui->BSave, ui->BClose, {{ui->DBCBKindKey, QStringLiteral("INFO_VALUE_KIND_KEY")}});
}

TFUserFrameInfoValueEdit::~TFUserFrameInfoValueEdit()
{
    if (FUserFrameInfoValueEdit == this)
        FUserFrameInfoValueEdit = nullptr;
}

void TFUserFrameInfoValueEdit::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        // Before the base fills the combo: a read-only row takes no first key either.
        const FbDataSet *d = m_value ? m_value->dataSet() : nullptr;
        // Without an open dataset or a current row this is false, so the fields stay open to
        // input. A row counts as the shop's only when its BASE_ID is not null.
        m_shopValue = d && d->isActive() && !d->isEmpty() && !d->value(QStringLiteral("BASE_ID")).isNull();
        for (DBEdit *edit : {ui->DBEName, ui->DBEDescr, ui->DBEParams, ui->DBESeoCode})
            edit->setReadOnly(m_shopValue);
        ui->DBCBKindKey->setEnabled(!m_shopValue);
        ui->BFilesControl->setEnabled(!m_shopValue);
    }
    InfoRowDialog::showEvent(event);
}
