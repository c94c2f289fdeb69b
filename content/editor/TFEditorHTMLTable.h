#pragma once

#include "content/editor/EditorDialog.h"
#include "content/markup/EditorMarkup.h"

#include <memory>

namespace Ui {
class TFEditorHTMLTable;
}

// The table dialog of the HTML editor: the rows, columns, spacing, padding, width and border of a new
// table. What the user typed stays for the next table.
class TFEditorHTMLTable : public EditorDialog
{
    Q_OBJECT
public:
    explicit TFEditorHTMLTable(QWidget *parent = nullptr);
    ~TFEditorHTMLTable() override;

    // The six edits as typed.
    TableValues values() const;

private:
    std::unique_ptr<Ui::TFEditorHTMLTable> ui;
};

extern TFEditorHTMLTable *FEditorHTMLTable;
