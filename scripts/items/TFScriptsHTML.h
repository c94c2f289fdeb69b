#pragma once

#include "shell/NameDialog.h"

#include <memory>

namespace Ui {
class TFScriptsHTML;
}

// An HTML page's name without its ".htm", asked when a page is added or renamed.
class TFScriptsHTML : public NameDialog
{
    Q_OBJECT
public:
    explicit TFScriptsHTML(QWidget *parent = nullptr);
    ~TFScriptsHTML() override;

private:
    std::unique_ptr<Ui::TFScriptsHTML> ui;
};

extern TFScriptsHTML *FScriptsHTML;
