/*
 * Collects the table dialog's six fields as raw text; nothing is converted or checked here and no
 * show resets them, so whoever takes the values has to cope with empty or non-numeric text.
 */
#include "content/editor/TFEditorHTMLTable.h"

#include "ui_TFEditorHTMLTable.h"

TFEditorHTMLTable *FEditorHTMLTable = nullptr;

TFEditorHTMLTable::TFEditorHTMLTable(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TFEditorHTMLTable>())
{
    ui->setupUi(this);
    setUpDialog(true, false);
}

TFEditorHTMLTable::~TFEditorHTMLTable() = default;

TableValues TFEditorHTMLTable::values() const
{
    TableValues v;
    v.rows = ui->DBERows->text();
    v.cols = ui->DBECols->text();
    v.spacing = ui->DBESpacing->text();
    v.padding = ui->DBEPadding->text();
    v.width = ui->DBEWidth->text();
    v.border = ui->DBEBorder->text();
    return v;
}
