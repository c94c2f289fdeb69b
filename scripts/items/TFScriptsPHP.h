#pragma once

#include "shell/NameDialog.h"

#include <memory>

namespace Ui {
class TFScriptsPHP;
}

// A PHP file's name without its ".php", and whether it is a common page (0) or a module (1): the caller's
// module flag chooses the kind when the dialog shows, and the name's label says which is being named.
class TFScriptsPHP : public NameDialog
{
    Q_OBJECT
public:
    explicit TFScriptsPHP(QWidget *parent = nullptr);
    ~TFScriptsPHP() override;

    bool ModuleFlag = false;
    // The kind can be chosen (a new file) or only shown (a rename).
    void setTypeEnabled(bool enabled);
    // 0 a common page, 1 a module.
    int typeIndex() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RGTypeClick();

    std::unique_ptr<Ui::TFScriptsPHP> ui;
};

extern TFScriptsPHP *FScriptsPHP;
