#pragma once

#include "shell/NameDialog.h"

#include <memory>

namespace Ui {
class TFProfileNameEdit;
}

// The name of a goods import or smart filter profile, asked for a new profile or a rename.
class TFProfileNameEdit : public NameDialog
{
    Q_OBJECT
public:
    explicit TFProfileNameEdit(QWidget *parent = nullptr);
    ~TFProfileNameEdit() override;

private:
    std::unique_ptr<Ui::TFProfileNameEdit> ui;
};

extern TFProfileNameEdit *FProfileNameEdit;
