#pragma once

#include "shell/CheckedOutWindow.h"

#include <memory>

class DataSource;
class FbDataSet;
class OrderedList;

namespace Ui {
class TFBrand;
}

// The shop's brands: the checked-out set GET_BRAND / PUT_BRAND (BRAND and its files FILES_BRAND), one list
// in its order whose rows are edited in the dialog TFBrandValue (a new one too: cancelled, it is gone again).
// The grid sorts by its titles; the shown order, sorted or moved, becomes the stored one by ASavePosBrand,
// and moves are offered for saving ("SavePos") before the set is sent or kept.
class TFBrand : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFBrand(QWidget *parent = nullptr);
    ~TFBrand() override;

    FbDataSet *FDSBrand;
    FbDataSet *FDSKindKey;
    DataSource *DSBrand;

    QAction *action(const QString &name) const;
    OrderedList *brands() const { return m_brands; }

    void ABrandAddExecute();
    void ABrandEditExecute();
    // Writes POS = 1, 2, 3 ... in the order the grid shows; the selection stays.
    bool ASavePosBrandExecute();
    // The save step: moved brands are offered for saving; the moved mark goes either way.
    bool AAskSavePosBrandExecute();

protected:
    bool SaveLocally() override;

private:
    void editInDialog(bool added);
    void updateEdit();

    std::unique_ptr<Ui::TFBrand> ui;
    OrderedList *m_brands = nullptr;
};

extern TFBrand *FBrand;
