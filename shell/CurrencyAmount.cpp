/*
 * Converts a sum in two steps: ReadCurrencyRate fetches the currency's row, and BaseCurrencyAmount
 * multiplies or divides by it and rounds through RoundMoney. The overload taking a query joins
 * both steps.
 */
#include "shell/CurrencyAmount.h"

#include "platform/db/FbQuery.h"

#include <cfenv>
#include <cmath>

double RoundMoney(double amount)
{
    if (!std::isfinite(amount))
        return amount;
    // nearbyint follows the thread's rounding mode, so it is set to nearest and then put back for
    // other code. For example, 0.03125 becomes 312.5 units, goes to the even 312 and returns
    // 0.0312.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double units = std::nearbyint(amount * 10000.0);
    std::fesetround(saved);
    return units / 10000.0;
}

double BaseCurrencyAmount(double sum, const std::optional<CurrencyRate> &rate)
{
    // A rate without its multiplier says nothing of what the sum is worth.
    if (!rate || !rate->division || !rate->multiplex)
        return sum;
    const double multiplex = *rate->multiplex;
    // With a multiplex of 4, a sum of 10 becomes 40 for division 0 and 2.5 for division 1.
    if (*rate->division == 0)
        return RoundMoney(sum * multiplex);
    if (*rate->division == 1 && multiplex != 0.0)
        return RoundMoney(sum / multiplex);
    return sum;
}

std::optional<CurrencyRate> ReadCurrencyRate(FbQuery &select, qint64 currencyId)
{
    select.setSql(QStringLiteral("SELECT MULTIPLEX, DIVISION FROM CUT_CURRENCY WHERE ID = :ID"));
    select.setParam(QStringLiteral("ID"), currencyId);
    std::optional<CurrencyRate> rate;
    if (select.exec() && !select.eof()) {
        rate = CurrencyRate{};
        if (!select.isNull(QStringLiteral("MULTIPLEX")))
            rate->multiplex = select.asDouble(QStringLiteral("MULTIPLEX"));
        if (!select.isNull(QStringLiteral("DIVISION")))
            rate->division = select.asInt(QStringLiteral("DIVISION"));
    }
    select.close();
    return rate;
}

double BaseCurrencyAmount(FbQuery &select, qint64 currencyId, double sum)
{
    return BaseCurrencyAmount(sum, ReadCurrencyRate(select, currencyId));
}
