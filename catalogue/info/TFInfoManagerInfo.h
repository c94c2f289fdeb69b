#pragma once

#include "catalogue/info/InfoRowDialog.h"

#include <memory>

namespace Ui {
class TFInfoManagerInfo;
}

// An info field or folder of the info fields manager: name, HTML description (files of "files_info"), kind,
// type, where it shows, SEO code and key.
class TFInfoManagerInfo : public InfoRowDialog
{
    Q_OBJECT
public:
    // Over the current row of the field dataset's data source.
    TFInfoManagerInfo(DataSource *info, QWidget *parent);
    ~TFInfoManagerInfo() override;

private:
    std::unique_ptr<Ui::TFInfoManagerInfo> ui;
};

extern TFInfoManagerInfo *FInfoManagerInfo;
