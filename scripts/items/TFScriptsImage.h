#pragma once

#include "shell/NameDialog.h"

#include <memory>

namespace Ui {
class TFScriptsImage;
}

// A picture's or a picture folder's name, asked when a folder is added or either is renamed.
class TFScriptsImage : public NameDialog
{
    Q_OBJECT
public:
    explicit TFScriptsImage(QWidget *parent = nullptr);
    ~TFScriptsImage() override;

private:
    std::unique_ptr<Ui::TFScriptsImage> ui;
};

extern TFScriptsImage *FScriptsImage;
