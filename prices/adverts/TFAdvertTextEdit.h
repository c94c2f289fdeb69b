#pragma once

#include "catalogue/info/InfoRowDialog.h"

#include <memory>

namespace Ui {
class TFAdvertTextEdit;
}

// A text of an advert: name, the HTML text (edited in the HTML editor with the files of "files_advert_text"),
// kind, date and time, parameters. The window puts the row into edit state and posts or cancels by the
// dialog's result.
class TFAdvertTextEdit : public InfoRowDialog
{
    Q_OBJECT
public:
    TFAdvertTextEdit(DataSource *texts, QWidget *parent);
    ~TFAdvertTextEdit() override;

private:
    std::unique_ptr<Ui::TFAdvertTextEdit> ui;
};

extern TFAdvertTextEdit *FAdvertTextEdit;
