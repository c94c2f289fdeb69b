#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class DBComboBox;
class FbDataSet;
class UpdateWork;

namespace Ui {
class TFPriceManagerSetup;
}

// The group setup of the price manager: chosen values written into every selected goods row at once
// (provider, brand, visibility, export mark, one field by formula, one currency, the three keys, discount
// group, rating, relation type, one date, one parameter value). Every chooser starts at "no change" (its
// first entry); only what the user chose is written, in the working copy, and goes with the next save. A
// stay-on-top tool window beside the price manager, shown and hidden by its AGroupSetup (Ctrl+G); its own
// close only hides it through that action.
class TFPriceManagerSetup : public QWidget
{
    Q_OBJECT
public:
    explicit TFPriceManagerSetup(QWidget *parent = nullptr);
    ~TFPriceManagerSetup() override;

    QStringList LangMessages;

    void FormShow();
    void BResetClick();
    void BAcceptClick();
    void ACloseExecute();

    // The formula edit, which takes a saved formula of the price manager's menu while it has the focus.
    bool formulaEditFocused() const;
    void setFormula(const QString &formula);

    // What the choices write into the goods row being edited (its parameter values through the work);
    // false when the formula does not work out on the row (nothing of it is to be kept).
    bool applyToRow(FbDataSet *store, UpdateWork &work, bool *failed);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fillChoosers();
    void markChoices();
    QList<DBComboBox *> choosers() const;
    bool parameterChosen() const;

    std::unique_ptr<Ui::TFPriceManagerSetup> ui;
};

extern TFPriceManagerSetup *FPriceManagerSetup;
