/*
 * Binds a small dialog's boxes to the current row of the adverts source passed in, then hands the
 * name box, the two buttons and the kind list to the base class through setUpRow.
 */
#include "prices/adverts/TFAdvertEdit.h"

#include "ui_TFAdvertEdit.h"

TFAdvertEdit *FAdvertEdit = nullptr;

TFAdvertEdit::TFAdvertEdit(DataSource *adverts, QWidget *parent)
    : InfoRowDialog(parent), ui(std::make_unique<Ui::TFAdvertEdit>())
{
    ui->setupUi(this);
    const auto field = [adverts](auto *widget, const char *name) {
        widget->setDataSource(adverts);
        widget->setDataField(QLatin1String(name));
    };
    field(ui->DBEID, "ID");
    field(ui->DBEName, "NAME");
    field(ui->DBCBKindKey, "KIND_KEY");
    field(ui->DBESkey, "SKEY");
    setUpRow(adverts, QString(), ui->DBEName, {}, nullptr, ui->BSave, ui->BClose,
             {{ui->DBCBKindKey, QStringLiteral("ADVERT_KIND_KEY")}});
}

TFAdvertEdit::~TFAdvertEdit()
{
    // Only the instance the global points at clears it.
    if (FAdvertEdit == this)
        FAdvertEdit = nullptr;
}
