/*
 * Leaves the handling of its name field and buttons to NameDialog, and resets the shared pointer
 * on its destruction.
 */
#include "scripts/items/TFScriptsImage.h"

#include "ui_TFScriptsImage.h"

TFScriptsImage *FScriptsImage = nullptr;

TFScriptsImage::TFScriptsImage(QWidget *parent) : NameDialog(parent), ui(std::make_unique<Ui::TFScriptsImage>())
{
    ui->setupUi(this);
    setUpName(ui->DBEName, ui->BSave, ui->BClose);
}

TFScriptsImage::~TFScriptsImage()
{
    if (FScriptsImage == this)
        FScriptsImage = nullptr;
}
