#pragma once

#include "shell/NameDialog.h"

#include <memory>

namespace Ui {
class TFScriptsTempl;
}

// A site template's name, asked when a template is added or renamed.
class TFScriptsTempl : public NameDialog
{
    Q_OBJECT
public:
    explicit TFScriptsTempl(QWidget *parent = nullptr);
    ~TFScriptsTempl() override;

private:
    std::unique_ptr<Ui::TFScriptsTempl> ui;
};

extern TFScriptsTempl *FScriptsTempl;
