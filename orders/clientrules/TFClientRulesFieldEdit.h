#pragma once

#include "content/editor/EditorDialog.h"
#include "content/editor/HtmlEditButtons.h"

#include <functional>
#include <memory>

class DataSource;
class FbDataSet;

namespace Ui {
class TFClientRulesFieldEdit;
}

// A buyer profile field's fields on the client rules window's current field, edited in place (the window
// puts the row into edit state, shows the dialog and posts or cancels by its result): its kind and meaning,
// its HTML description with its files (files_client_field), the parent field whose chosen value narrows
// its value list (any field but itself), whether buyers may change it, and its input mask with an edit to
// try it on.
class TFClientRulesFieldEdit : public EditorDialog
{
    Q_OBJECT
public:
    explicit TFClientRulesFieldEdit(QWidget *parent = nullptr);
    ~TFClientRulesFieldEdit() override;

    // The window's field source (its current field is the one edited), and the user id of its check-out.
    void setUp(DataSource *fields, std::function<int()> userId);

    // The fields the parent picker offers: every field but the current one, indented by level.
    FbDataSet *FDSFieldParent = nullptr;

    void DBEDescrEditButtons0Click();
    void DBEDescrEditButtons1Click();
    void BBFilesControlClick();
    void DBEMaskEditChange();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int fieldId() const;
    int userId() const;

    std::unique_ptr<Ui::TFClientRulesFieldEdit> ui;
    DataSource *m_fields = nullptr;
    DataSource *m_parents = nullptr;
    std::function<int()> m_userId;
    HtmlFieldRow m_row;
};

extern TFClientRulesFieldEdit *FClientRulesFieldEdit;
