#pragma once

#include "content/editor/EditorDialog.h"

#include <memory>

class DataSource;

namespace Ui {
class TFProviderValue;
}

// A supplier's fields on the providers window's current row; the caller puts the row into edit state, shows
// the dialog and posts or cancels by its result. Enter and Escape press OK and Cancel, except in the notes,
// where they stay with the memo.
class TFProviderValue : public EditorDialog
{
    Q_OBJECT
public:
    explicit TFProviderValue(QWidget *parent = nullptr);
    ~TFProviderValue() override;

    void setDataSource(DataSource *providers);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFProviderValue> ui;
};

extern TFProviderValue *FProviderValue;
