#pragma once

#include "catalogue/info/InfoRowDialog.h"

#include <memory>

namespace Ui {
class TFAdvertEdit;
}

// An advert or folder of the adverts window: name, kind, key. The window puts the row into edit state and
// posts or cancels by the dialog's result.
class TFAdvertEdit : public InfoRowDialog
{
    Q_OBJECT
public:
    TFAdvertEdit(DataSource *adverts, QWidget *parent);
    ~TFAdvertEdit() override;

private:
    std::unique_ptr<Ui::TFAdvertEdit> ui;
};

extern TFAdvertEdit *FAdvertEdit;
