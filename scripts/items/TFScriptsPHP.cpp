/*
 * Adds a two-way type choice to NameDialog, whose label follows the choice. Set ModuleFlag before
 * showing, as showEvent reads it.
 */
#include "scripts/items/TFScriptsPHP.h"

#include "shell/LanguageSet.h"
#include "ui_TFScriptsPHP.h"

TFScriptsPHP *FScriptsPHP = nullptr;

TFScriptsPHP::TFScriptsPHP(QWidget *parent) : NameDialog(parent), ui(std::make_unique<Ui::TFScriptsPHP>())
{
    ui->setupUi(this);
    ui->RGType->setItems({QStringLiteral("Page"), QStringLiteral("Module")});
    ui->RGType->setColumns(2);
    connect(ui->RGType, &RadioGroup::itemIndexChanged, this, &TFScriptsPHP::RGTypeClick);
    setUpName(ui->DBEName, ui->BSave, ui->BClose);
}

TFScriptsPHP::~TFScriptsPHP()
{
    if (FScriptsPHP == this)
        FScriptsPHP = nullptr;
}

void TFScriptsPHP::setTypeEnabled(bool enabled)
{
    ui->RGType->setEnabled(enabled);
}

int TFScriptsPHP::typeIndex() const
{
    // Any index but 1, including no selection, counts as a page.
    return ui->RGType->itemIndex() == 1 ? 1 : 0;
}

void TFScriptsPHP::showEvent(QShowEvent *event)
{
    ui->RGType->setItemIndex(ModuleFlag ? 1 : 0);
    // Called directly because the label must be right even when the index set above was already
    // the current one.
    RGTypeClick();
    NameDialog::showEvent(event);
}

void TFScriptsPHP::RGTypeClick()
{
    const QString key = typeIndex() == 1 ? QStringLiteral("NameModule") : QStringLiteral("NameScript");
    const QString text = LangText(LangMessages, key);
    // Without a translated text the label keeps its present caption.
    if (!text.isEmpty())
        ui->LName->setText(text);
}
