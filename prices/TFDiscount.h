#pragma once

#include "shell/CheckedOutWindow.h"

#include <memory>

class DataSource;
class FbDataSet;
class OrderedList;

namespace Ui {
class TFDiscount;
}

// The shop's discount groups, in their order, and each group's rates by order sum (a kind, the sum from
// which a rate applies in a currency, the percent, the period): the checked-out set GET_DISCOUNT /
// PUT_DISCOUNT. A deleted group takes its rates with it.
class TFDiscount : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFDiscount(QWidget *parent = nullptr);
    ~TFDiscount() override;

    FbDataSet *FDSKindKey;
    FbDataSet *FDSCurrency;
    FbDataSet *FDSDiscGroup;
    FbDataSet *FDSDiscRate;
    DataSource *DSDiscGroup;
    DataSource *DSDiscRate;

    QAction *action(const QString &name) const;
    OrderedList *groups() const { return m_groups; }
    OrderedList *rates() const { return m_rates; }

private:
    void setUpGrids();

    std::unique_ptr<Ui::TFDiscount> ui;
    OrderedList *m_groups = nullptr;
    OrderedList *m_rates = nullptr;
};

extern TFDiscount *FDiscount;
