/*
 * Sets up the profile name dialog: its form's editor and buttons go to NameDialog, and destruction
 * clears the global pointer.
 */
#include "catalogue/TFProfileNameEdit.h"

#include "ui_TFProfileNameEdit.h"

TFProfileNameEdit *FProfileNameEdit = nullptr;

TFProfileNameEdit::TFProfileNameEdit(QWidget *parent)
    : NameDialog(parent), ui(std::make_unique<Ui::TFProfileNameEdit>())
{
    ui->setupUi(this);
    setUpName(ui->DBEName, ui->BSave, ui->BClose);
}

TFProfileNameEdit::~TFProfileNameEdit()
{
    if (FProfileNameEdit == this)
        FProfileNameEdit = nullptr;
}
