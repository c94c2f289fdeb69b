#pragma once

#include <QtGlobal>

#include <optional>

class FbQuery;

// Sums in the shop's currencies brought to its base currency, by the currency's reference row (CUT_CURRENCY):
// a sum in a currency is worth sum * MULTIPLEX when DIVISION is 0, sum / MULTIPLEX when DIVISION is 1 and
// MULTIPLEX is not 0; with no row, or any other row, it stays as it is. No widgets: the order and price
// windows compute with it.
//
//     const double base = BaseCurrencyAmount(*DMMain->QSelect, row.currencyId, row.price);

// What a currency row says; an empty field is a NULL of the row.
struct CurrencyRate
{
    std::optional<double> multiplex;
    std::optional<int> division;
};

// The amount rounded to four decimals (halves to the even neighbour), as money is kept.
double RoundMoney(double amount);

// The sum in the base currency; no rate is no row. A converted sum is rounded as money.
double BaseCurrencyAmount(double sum, const std::optional<CurrencyRate> &rate);

// The CUT_CURRENCY row of a currency through the select query; nothing when there is none (or the read
// failed, which goes to the database's error report).
std::optional<CurrencyRate> ReadCurrencyRate(FbQuery &select, qint64 currencyId);
double BaseCurrencyAmount(FbQuery &select, qint64 currencyId, double sum);
