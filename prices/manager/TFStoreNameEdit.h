#pragma once

#include "shell/NameDialog.h"

#include <memory>

namespace Ui {
class TFStoreNameEdit;
}

// The name of a new goods item, asked before the server makes it.
class TFStoreNameEdit : public NameDialog
{
    Q_OBJECT
public:
    explicit TFStoreNameEdit(QWidget *parent = nullptr);
    ~TFStoreNameEdit() override;

private:
    std::unique_ptr<Ui::TFStoreNameEdit> ui;
};

extern TFStoreNameEdit *FStoreNameEdit;
