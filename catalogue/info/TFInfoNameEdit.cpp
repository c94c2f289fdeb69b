/*
 * Asks for an info field's name and type: NameDialog handles the name and the buttons, this class
 * adds the type combo, filled anew at each show.
 */
#include "catalogue/info/TFInfoNameEdit.h"

#include "shell/GridRoutines.h"
#include "ui_TFInfoNameEdit.h"

TFInfoNameEdit *FInfoNameEdit = nullptr;

TFInfoNameEdit::TFInfoNameEdit(QWidget *parent) : NameDialog(parent), ui(std::make_unique<Ui::TFInfoNameEdit>())
{
    ui->setupUi(this);
    setUpName(ui->DBEName, ui->BSave, ui->BClose);
}

TFInfoNameEdit::~TFInfoNameEdit()
{
    if (FInfoNameEdit == this)
        FInfoNameEdit = nullptr;
}

DBComboBox *TFInfoNameEdit::typeCombo() const
{
    return ui->DBCBType;
}

QString TFInfoNameEdit::typeKey() const
{
    return ui->DBCBType->value().toString();
}

void TFInfoNameEdit::setTypeEnabled(bool on)
{
    ui->DBCBType->setEnabled(on);
}

void TFInfoNameEdit::showEvent(QShowEvent *event)
{
    FillKeyValueCombo(0, ui->DBCBType, QStringLiteral("INFO_TYPE_KEY"));
    // With no current entry after the fill, the first is taken, so typeKey() has a key to give
    // whenever the list has one.
    if (ui->DBCBType->currentIndex() < 0 && ui->DBCBType->count() > 0)
        ui->DBCBType->setCurrentIndex(0);
    NameDialog::showEvent(event);
}
