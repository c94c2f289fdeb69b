/*
 * Hands the name field and buttons to NameDialog and adds an extension list chosen by index and
 * read back as text.
 */
#include "scripts/items/TFScriptsFile.h"

#include "ui_TFScriptsFile.h"

TFScriptsFile *FScriptsFile = nullptr;

TFScriptsFile::TFScriptsFile(QWidget *parent) : NameDialog(parent), ui(std::make_unique<Ui::TFScriptsFile>())
{
    ui->setupUi(this);
    setUpName(ui->DBEName, ui->BSave, ui->BClose);
}

TFScriptsFile::~TFScriptsFile()
{
    if (FScriptsFile == this)
        FScriptsFile = nullptr;
}

void TFScriptsFile::setExtensionIndex(int index)
{
    // An index outside the list, such as -1, selects entry 0.
    ui->DBCBExt->setCurrentIndex(index >= 0 && index < ui->DBCBExt->count() ? index : 0);
}

QString TFScriptsFile::extension() const
{
    return ui->DBCBExt->currentText().trimmed();
}
