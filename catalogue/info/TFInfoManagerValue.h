#pragma once

#include "catalogue/info/InfoRowDialog.h"

#include <memory>

namespace Ui {
class TFInfoManagerValue;
}

// A value of an info field: name and description as HTML (files of "files_info_value"), kind, parameters and
// SEO code.
class TFInfoManagerValue : public InfoRowDialog
{
    Q_OBJECT
public:
    // Over the current row of the value dataset's data source.
    TFInfoManagerValue(DataSource *value, QWidget *parent);
    ~TFInfoManagerValue() override;

private:
    std::unique_ptr<Ui::TFInfoManagerValue> ui;
};

extern TFInfoManagerValue *FInfoManagerValue;
