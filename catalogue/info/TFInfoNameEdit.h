#pragma once

#include "shell/NameDialog.h"

#include <memory>

class DBComboBox;

namespace Ui {
class TFInfoNameEdit;
}

// An info field's name and type (a key of INFO_TYPE_KEY), asked when a field is added or renamed at once on
// the server. The caller clears the name and enables the type before an add, or puts the field's name in and
// disables the type before a rename; after OK it reads name() and typeKey().
class TFInfoNameEdit : public NameDialog
{
    Q_OBJECT
public:
    explicit TFInfoNameEdit(QWidget *parent = nullptr);
    ~TFInfoNameEdit() override;

    DBComboBox *typeCombo() const;
    // The key of the type chosen (empty when the key set has none).
    QString typeKey() const;
    void setTypeEnabled(bool on);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFInfoNameEdit> ui;
};

extern TFInfoNameEdit *FInfoNameEdit;
