/*
 * Ties the dialog's widgets to the current row of the texts source, then gives setUpRow the files
 * table, the description box and the buttons it needs to run the dialog.
 */
#include "prices/adverts/TFAdvertTextEdit.h"

#include "ui_TFAdvertTextEdit.h"

TFAdvertTextEdit *FAdvertTextEdit = nullptr;

TFAdvertTextEdit::TFAdvertTextEdit(DataSource *texts, QWidget *parent)
    : InfoRowDialog(parent), ui(std::make_unique<Ui::TFAdvertTextEdit>())
{
    ui->setupUi(this);
    const auto field = [texts](auto *widget, const char *name) {
        widget->setDataSource(texts);
        widget->setDataField(QLatin1String(name));
    };
    field(ui->DBEID, "ID");
    field(ui->DBEName, "NAME");
    field(ui->DBEDescr, "DESCR");
    field(ui->DBCBKindKey, "KIND_KEY");
    field(ui->DBDTDateTime, "DATE_TIME");
    field(ui->DBEParams, "PARAMS");
    // DATE_TIME carries a time of day as well, so the box is set to the kind for both parts.
    ui->DBDTDateTime->setKind(DBDateTimeEdit::DateTime);
    setUpRow(texts, QStringLiteral("files_advert_text"), ui->DBEName, {ui->DBEDescr}, ui->BBFilesControl, ui->BSave,
             ui->BClose, {{ui->DBCBKindKey, QStringLiteral("ADVERT_TEXT_KIND_KEY")}});
}

TFAdvertTextEdit::~TFAdvertTextEdit()
{
    if (FAdvertTextEdit == this)
        FAdvertTextEdit = nullptr;
}
