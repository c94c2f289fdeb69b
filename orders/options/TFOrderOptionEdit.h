#pragma once

#include "content/editor/EditorDialog.h"
#include "content/editor/HtmlEditButtons.h"

#include <functional>
#include <memory>

class DataSource;

namespace Ui {
class TFOrderOptionEdit;
}

// An order option's fields on the order options window's current option, edited in place: the window puts
// the row into edit state, shows the dialog and posts or cancels by its result. The description is HTML,
// edited in the HTML editor with the option's files (files_order_option).
class TFOrderOptionEdit : public EditorDialog
{
    Q_OBJECT
public:
    explicit TFOrderOptionEdit(QWidget *parent = nullptr);
    ~TFOrderOptionEdit() override;

    // The window's option list, and the user id of its check-out (read when a file or picture is added).
    void setUp(DataSource *options, std::function<int()> userId);

    void DBEDescrEditButtons0Click();
    void DBEDescrEditButtons1Click();
    void BBFilesControlClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int optionId() const;
    int userId() const;

    std::unique_ptr<Ui::TFOrderOptionEdit> ui;
    DataSource *m_options = nullptr;
    std::function<int()> m_userId;
    HtmlFieldRow m_descr;
};

extern TFOrderOptionEdit *FOrderOptionEdit;
