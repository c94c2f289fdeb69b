#pragma once

#include "catalogue/info/InfoRowDialog.h"

#include <memory>

namespace Ui {
class TFBrandValue;
}

// A brand's fields on the brands window's current row: name, HTML description (files of "files_brand"),
// kind, parameters, SEO code and key. The window puts the row into edit state and posts or cancels by the
// dialog's result.
class TFBrandValue : public InfoRowDialog
{
    Q_OBJECT
public:
    TFBrandValue(DataSource *brands, QWidget *parent);
    ~TFBrandValue() override;

private:
    std::unique_ptr<Ui::TFBrandValue> ui;
};

extern TFBrandValue *FBrandValue;
