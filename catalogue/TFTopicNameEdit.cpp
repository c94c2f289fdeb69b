/*
 * Sets up the topic name dialog: the form's editor and buttons go to NameDialog; destruction
 * clears the global pointer.
 */
#include "catalogue/TFTopicNameEdit.h"

#include "ui_TFTopicNameEdit.h"

TFTopicNameEdit *FTopicNameEdit = nullptr;

TFTopicNameEdit::TFTopicNameEdit(QWidget *parent) : NameDialog(parent), ui(std::make_unique<Ui::TFTopicNameEdit>())
{
    ui->setupUi(this);
    setUpName(ui->DBEName, ui->BSave, ui->BClose);
}

TFTopicNameEdit::~TFTopicNameEdit()
{
    if (FTopicNameEdit == this)
        FTopicNameEdit = nullptr;
}
