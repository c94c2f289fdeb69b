#pragma once

#include "content/editor/EditorDialog.h"
#include "content/editor/HtmlEditButtons.h"

#include <functional>
#include <memory>

class DataSource;

namespace Ui {
class TFOrderOptionValueEdit;
}

// An order option value's fields on the order options window's current value, edited in place (the window
// puts the row into edit state, shows the dialog and posts or cancels by its result): how it changes the
// order total (sum, currency, operation, pass), its colour, its description and the message the server
// sends when it is set, both HTML with the value's files (files_order_option_value).
class TFOrderOptionValueEdit : public EditorDialog
{
    Q_OBJECT
public:
    explicit TFOrderOptionValueEdit(QWidget *parent = nullptr);
    ~TFOrderOptionValueEdit() override;

    // The window's value list and currencies, and the user id of its check-out.
    void setUp(DataSource *values, DataSource *currencies, std::function<int()> userId);

    void DBEDescrEditButtons0Click();
    void DBEDescrEditButtons1Click();
    void DBEMessageEditButtons0Click();
    void DBEMessageEditButtons1Click();
    void DBEColorSetChange();
    void BBFilesControlClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int valueId() const;
    int userId() const;

    std::unique_ptr<Ui::TFOrderOptionValueEdit> ui;
    DataSource *m_values = nullptr;
    std::function<int()> m_userId;
    HtmlFieldRow m_row;
};

extern TFOrderOptionValueEdit *FOrderOptionValueEdit;
