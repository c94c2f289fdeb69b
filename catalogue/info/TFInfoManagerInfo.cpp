/*
 * Ties the edit widgets of one info field row to their columns of the given data source, then
 * hands the widgets, the files name and the key lists of both combos to InfoRowDialog, which runs
 * the dialog.
 */
#include "catalogue/info/TFInfoManagerInfo.h"

#include "ui_TFInfoManagerInfo.h"

TFInfoManagerInfo *FInfoManagerInfo = nullptr;

TFInfoManagerInfo::TFInfoManagerInfo(DataSource *info, QWidget *parent)
    : InfoRowDialog(parent), ui(std::make_unique<Ui::TFInfoManagerInfo>())
{
    ui->setupUi(this);
    const auto field = [info](auto *widget, const char *name) {
        widget->setDataSource(info);
        widget->setDataField(QLatin1String(name));
    };
    field(ui->DBEID, "ID");
    field(ui->DBEName, "NAME");
    field(ui->DBEDescr, "DESCR");
    field(ui->DBCBKindKey, "KIND_KEY");
    field(ui->DBCBTypeKey, "TYPE_KEY");
    field(ui->DBCBInTopic, "IN_TOPIC");
    field(ui->DBCBInGoods, "IN_GOODS");
    field(ui->DBESeoCode, "SEO_CODE");
    field(ui->DBESkey, "SKEY");
    setUpRow(info, QStringLiteral("files_info"), ui->DBEName, {ui->DBEDescr}, ui->BFilesControl, ui->BSave,
             ui->BClose,
             {{ui->DBCBKindKey, QStringLiteral("INFO_KIND_KEY")}, {ui->DBCBTypeKey, QStringLiteral("INFO_TYPE_KEY")}});
}

TFInfoManagerInfo::~TFInfoManagerInfo()
{
    // Only the instance the global points to may clear it: destroying another leaves the pointer
    // as it is.
    if (FInfoManagerInfo == this)
        FInfoManagerInfo = nullptr;
}
