/*
 * Connects its own form's name field and buttons to NameDialog, and resets the shared pointer when
 * that instance goes.
 */
#include "scripts/items/TFScriptsTempl.h"

#include "ui_TFScriptsTempl.h"

TFScriptsTempl *FScriptsTempl = nullptr;

TFScriptsTempl::TFScriptsTempl(QWidget *parent) : NameDialog(parent), ui(std::make_unique<Ui::TFScriptsTempl>())
{
    ui->setupUi(this);
    setUpName(ui->DBEName, ui->BSave, ui->BClose);
}

TFScriptsTempl::~TFScriptsTempl()
{
    if (FScriptsTempl == this)
        FScriptsTempl = nullptr;
}
