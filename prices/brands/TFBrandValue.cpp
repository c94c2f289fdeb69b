/*
 * Binds the dialog's boxes to the current brand row and passes the files table, description box,
 * buttons and kind list to setUpRow, so edits land in the window's own data set.
 */
#include "prices/brands/TFBrandValue.h"

#include "ui_TFBrandValue.h"

TFBrandValue *FBrandValue = nullptr;

TFBrandValue::TFBrandValue(DataSource *brands, QWidget *parent)
    : InfoRowDialog(parent), ui(std::make_unique<Ui::TFBrandValue>())
{
    ui->setupUi(this);
    const auto field = [brands](auto *widget, const char *name) {
        widget->setDataSource(brands);
        widget->setDataField(QLatin1String(name));
    };
    field(ui->DBEID, "ID");
    field(ui->DBEName, "NAME");
    field(ui->DBEDescr, "DESCR");
    field(ui->DBCBKindKey, "KIND_KEY");
    field(ui->DBEParams, "PARAMS");
    field(ui->DBESeoCode, "SEO_CODE");
    field(ui->DBESkey, "SKEY");
    setUpRow(brands, QStringLiteral("files_brand"), ui->DBEName, {ui->DBEDescr}, ui->BBFilesControl, ui->BSave,
             ui->BClose, {{ui->DBCBKindKey, QStringLiteral("BRAND_KIND_KEY")}});
}

TFBrandValue::~TFBrandValue()
{
    // A global that points at another instance is left alone.
    if (FBrandValue == this)
        FBrandValue = nullptr;
}
