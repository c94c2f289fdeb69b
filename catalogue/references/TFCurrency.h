#pragma once

#include "shell/CheckedOutWindow.h"

#include <memory>

class DataSource;
class FbDataSet;
class OrderedList;

namespace Ui {
class TFCurrency;
}

// The shop's currencies with what each is worth in the base currency (a multiplier or a divisor): the
// checked-out set GET_CURRENCY / PUT_CURRENCY, one list in its order, edited in the grid.
// shell/CurrencyAmount converts with the reference copies.
class TFCurrency : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFCurrency(QWidget *parent = nullptr);
    ~TFCurrency() override;

    FbDataSet *FDSCurrency;
    DataSource *DSCurrency;

    QAction *action(const QString &name) const;
    OrderedList *currencies() const { return m_currencies; }

private:
    std::unique_ptr<Ui::TFCurrency> ui;
    OrderedList *m_currencies = nullptr;
};

extern TFCurrency *FCurrency;
