/*
 * Hands the form's name edit and two buttons to NameDialog, and clears the global pointer when its
 * dialog is destroyed.
 */
#include "prices/manager/TFStoreNameEdit.h"

#include "ui_TFStoreNameEdit.h"

TFStoreNameEdit *FStoreNameEdit = nullptr;

TFStoreNameEdit::TFStoreNameEdit(QWidget *parent) : NameDialog(parent), ui(std::make_unique<Ui::TFStoreNameEdit>())
{
    ui->setupUi(this);
    setUpName(ui->DBEName, ui->BSave, ui->BClose);
}

TFStoreNameEdit::~TFStoreNameEdit()
{
    if (FStoreNameEdit == this)
        FStoreNameEdit = nullptr;
}
