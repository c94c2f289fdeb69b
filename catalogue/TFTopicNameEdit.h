#pragma once

#include "shell/NameDialog.h"

#include <memory>

namespace Ui {
class TFTopicNameEdit;
}

// A topic's name, asked when a topic is added or renamed.
class TFTopicNameEdit : public NameDialog
{
    Q_OBJECT
public:
    explicit TFTopicNameEdit(QWidget *parent = nullptr);
    ~TFTopicNameEdit() override;

private:
    std::unique_ptr<Ui::TFTopicNameEdit> ui;
};

extern TFTopicNameEdit *FTopicNameEdit;
