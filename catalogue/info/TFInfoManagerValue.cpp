/*
 * Ties the edit widgets of one info value row to their columns of the given data source and leaves
 * the running of the dialog to InfoRowDialog.
 */
#include "catalogue/info/TFInfoManagerValue.h"

#include "ui_TFInfoManagerValue.h"

TFInfoManagerValue *FInfoManagerValue = nullptr;

TFInfoManagerValue::TFInfoManagerValue(DataSource *value, QWidget *parent)
    : InfoRowDialog(parent), ui(std::make_unique<Ui::TFInfoManagerValue>())
{
    ui->setupUi(this);
    const auto field = [value](auto *widget, const char *name) {
        widget->setDataSource(value);
        widget->setDataField(QLatin1String(name));
    };
    field(ui->DBEID, "ID");
    field(ui->DBEName, "NAME");
    field(ui->DBEDescr, "DESCR");
    field(ui->DBCBKindKey, "KIND_KEY");
    field(ui->DBEParams, "PARAMS");
    field(ui->DBESeoCode, "SEO_CODE");
    // DBEName is passed twice, as the name widget and, unlike in the field dialog, in the list
    // with DBEDescr, because a value's name is HTML too.
    setUpRow(value, QStringLiteral("files_info_value"), ui->DBEName, {ui->DBEName, ui->DBEDescr}, ui->BFilesControl,
             ui->BSave, ui->BClose, {{ui->DBCBKindKey, QStringLiteral("INFO_VALUE_KIND_KEY")}});
}

TFInfoManagerValue::~TFInfoManagerValue()
{
    if (FInfoManagerValue == this)
        FInfoManagerValue = nullptr;
}
