/*
 * Hands its name field and buttons to NameDialog, and clears the shared pointer when that instance
 * is destroyed.
 */
#include "scripts/items/TFScriptsHTML.h"

#include "ui_TFScriptsHTML.h"

TFScriptsHTML *FScriptsHTML = nullptr;

TFScriptsHTML::TFScriptsHTML(QWidget *parent) : NameDialog(parent), ui(std::make_unique<Ui::TFScriptsHTML>())
{
    ui->setupUi(this);
    setUpName(ui->DBEName, ui->BSave, ui->BClose);
}

TFScriptsHTML::~TFScriptsHTML()
{
    if (FScriptsHTML == this)
        FScriptsHTML = nullptr;
}
