/*
 * Computes on a plain copy of the row: ApplyToRow reads the old and the edited amounts from the
 * dataset, Apply works on them and reports in a bit mask what it set, and only those fields are
 * written back. Inside Apply the relation by type comes first, because PRICE2 and PRICE3 are taken
 * from the PRICE it leaves.
 */
#include "prices/formulas/PriceRelations.h"

#include "platform/db/FbDataSet.h"

#include <limits>

namespace PriceRelations {

namespace {

using Wide = __int128;

const Money kHundred = Money::fromInteger(100);

// Sums of two amounts without a wrap: false beyond the range.
bool add(Money a, Money b, Money *result)
{
    // The sum of two 64-bit values fits in 128 bits, so the range is tested on the true sum before
    // narrowing.
    const Wide s = Wide(a.units()) + Wide(b.units());
    if (s > std::numeric_limits<qint64>::max() || s < std::numeric_limits<qint64>::min())
        return false;
    *result = Money::fromUnits(qint64(s));
    return true;
}

Money amount(const FbDataSet *d, const char *field, bool before)
{
    const QString name = QLatin1String(field);
    const QVariant v = before ? d->oldValue(name) : d->value(name);
    // An empty field counts as 0. Apply thus compares old and new as Money amounts, not as
    // doubles.
    return v.isNull() ? Money() : Money::fromDouble(v.toDouble());
}

} // namespace

bool MulDiv(Money a, Money b, Money c, Money *result)
{
    return Money::mulDiv(a, b, c, result);
}

int Apply(Row &row, const Before &before)
{
    int set = 0;
    Money sum;
    switch (row.relateType) {
    case 0:
        row.relateProc = Money();
        set |= RelateProc;
        break;
    case 1:
        // The percent is measured on PRICE: 200 and PPRICE 150 give (200-150)*100/200 = 25. If
        // PRICE then goes to 300, PPRICE becomes 300*75/100 = 225, even over a PPRICE typed in the
        // same edit.
        if (row.price == before.price && row.relateProc == before.relateProc) {
            if (!add(row.price, -row.pprice, &sum) || !MulDiv(sum, kHundred, row.price, &row.relateProc))
                return set;
            set |= RelateProc;
        } else {
            if (!add(kHundred, -row.relateProc, &sum) || !MulDiv(row.price, sum, kHundred, &row.pprice))
                return set;
            set |= PPrice;
        }
        break;
    case 2:
    case 3: {
        Money &base = row.relateType == 2 ? row.pprice : row.rprice;
        const Money &baseBefore = row.relateType == 2 ? before.pprice : before.rprice;
        // Here the percent is measured on the base: 150 and PRICE 187,5 give 25, and raising the
        // base to 200 then gives PRICE 250.
        if (base == baseBefore && row.relateProc == before.relateProc) {
            if (!add(row.price, -base, &sum) || !MulDiv(sum, kHundred, base, &row.relateProc))
                return set;
            set |= RelateProc;
        } else {
            if (!add(kHundred, row.relateProc, &sum) || !MulDiv(base, sum, kHundred, &row.price))
                return set;
            set |= Price;
        }
        break;
    }
    default:
        break;
    }
    // With 0 percent a PRICE2 entered by hand stays; with PRICE 200 and 10 percent it becomes 220.
    if (row.procPrice2 != Money()) {
        if (!add(kHundred, row.procPrice2, &sum) || !MulDiv(row.price, sum, kHundred, &row.price2))
            return set;
        set |= Price2;
    }
    if (row.procPrice3 != Money()) {
        if (!add(kHundred, row.procPrice3, &sum) || !MulDiv(row.price, sum, kHundred, &row.price3))
            return set;
        set |= Price3;
    }
    return set;
}

bool ApplyToRow(FbDataSet *store)
{
    const Before before{amount(store, "PPRICE", true), amount(store, "RPRICE", true), amount(store, "PRICE", true),
                        amount(store, "RELATE_PROC", true)};
    Row row;
    // An empty type reads as 0, which clears the percent.
    row.relateType = store->value(QStringLiteral("RELATE_TYPE")).toInt();
    row.pprice = amount(store, "PPRICE", false);
    row.rprice = amount(store, "RPRICE", false);
    row.price = amount(store, "PRICE", false);
    row.price2 = amount(store, "PRICE2", false);
    row.price3 = amount(store, "PRICE3", false);
    row.relateProc = amount(store, "RELATE_PROC", false);
    row.procPrice2 = amount(store, "PROC_PRICE2", false);
    row.procPrice3 = amount(store, "PROC_PRICE3", false);
    const int set = Apply(row, before);
    // Each amount is kept as the double nearest to it, so it reads back as the same four decimals.
    const QList<std::pair<int, std::pair<const char *, Money>>> written = {
        {PPrice, {"PPRICE", row.pprice}},       {Price, {"PRICE", row.price}},   {RelateProc, {"RELATE_PROC", row.relateProc}},
        {Price2, {"PRICE2", row.price2}},       {Price3, {"PRICE3", row.price3}}};
    // A bit is set only after its step succeeded, so the result of a failed step is not stored.
    // When setValue fails, fields set earlier in the loop keep their new values.
    for (const auto &[field, value] : written) {
        if ((set & field) && !store->setValue(QLatin1String(value.first), value.second.toDouble()))
            return false;
    }
    return true;
}

} // namespace PriceRelations
