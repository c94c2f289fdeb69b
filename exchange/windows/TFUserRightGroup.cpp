/*
 * Binds three edits to fields of one data source, so typing goes into the caller's row; OK and
 * Cancel merely set the dialog result. Call setDataSource before showing it, or the edits have no
 * row to work on.
 */
#include "exchange/windows/TFUserRightGroup.h"

#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "ui_TFUserRightGroup.h"

TFUserRightGroup *FUserRightGroup = nullptr;

TFUserRightGroup::TFUserRightGroup(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFUserRightGroup>())
{
    ui->setupUi(this);
    connect(ui->BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BCancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFUserRightGroup::~TFUserRightGroup()
{
    if (FUserRightGroup == this)
        FUserRightGroup = nullptr;
}

void TFUserRightGroup::setDataSource(DataSource *groups)
{
    // The first entry spells out std::pair because the list's element type is deduced from it.
    for (auto [edit, field] : {std::pair{ui->DBEID, "ID"}, {ui->DBESKey, "SKEY"}, {ui->DBEName, "NAME"}}) {
        edit->setDataSource(groups);
        edit->setDataField(QLatin1String(field));
    }
}

void TFUserRightGroup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui->DBEName->setFocus();
}
