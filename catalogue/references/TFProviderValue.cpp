/*
 * Binds the inputs of the supplier dialog to the fields of whatever data source it is handed, and
 * puts the focus on the name when the program shows it.
 */
#include "catalogue/references/TFProviderValue.h"

#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "ui_TFProviderValue.h"

#include <QShowEvent>

TFProviderValue *FProviderValue = nullptr;

TFProviderValue::TFProviderValue(QWidget *parent) : EditorDialog(parent), ui(std::make_unique<Ui::TFProviderValue>())
{
    ui->setupUi(this);
    keepKeysIn(ui->DBMNotice);
    setUpDialog(true, false);
}

TFProviderValue::~TFProviderValue()
{
    if (FProviderValue == this)
        FProviderValue = nullptr;
}

// May be called before each use: source and field are simply set again. The notes stand outside
// the table because their control is a memo, not a DBEdit.
void TFProviderValue::setDataSource(DataSource *providers)
{
    const std::pair<DBEdit *, const char *> edits[] = {
        {ui->DBEID, "ID"},          {ui->DBESkey, "SKEY"},     {ui->DBEName, "NAME"},
        {ui->DBEManager, "MANAGER"}, {ui->DBEPhones, "PHONES"}, {ui->DBEEmails, "EMAILS"},
        {ui->DBEStore, "STORE"},     {ui->DBEServAddr, "SERV_ADDR"}, {ui->DBEServPhone, "SERV_PHONE"}};
    for (const auto &[edit, field] : edits) {
        edit->setDataSource(providers);
        edit->setDataField(QLatin1String(field));
    }
    ui->DBMNotice->setDataSource(providers);
    ui->DBMNotice->setDataField(QStringLiteral("NOTICE"));
}

void TFProviderValue::showEvent(QShowEvent *event)
{
    EditorDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // the focus then stays where it was.
    if (!event->spontaneous())
        ui->DBEName->setFocus();
}
