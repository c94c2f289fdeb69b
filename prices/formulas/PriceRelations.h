#pragma once

#include "shell/Money.h"

class FbDataSet;

// The price relations of a goods row, worked out whenever the row is posted (by the grid, a formula or the
// group setup). RELATE_TYPE ties one price to another by the percent RELATE_PROC:
//   0 none (the percent is 0), 1 PPRICE is PRICE less the percent, 2 PRICE is PPRICE plus the percent,
//   3 PRICE is RPRICE plus the percent.
// An edit of the leading price or of the percent moves the following price; anything else (the following
// price too) works the percent out again. Then PRICE2 and PRICE3 follow PRICE by PROC_PRICE2 and
// PROC_PRICE3 where those are not 0. Every result is rounded once to four decimals, ties to the even one.
// A step that cannot be worked out (a zero base price, an amount beyond the range) ends the relations
// there: what was set stays, the rest is left as it was.
namespace PriceRelations {

// The amounts the row had when it went into edit.
struct Before
{
    Money pprice;
    Money rprice;
    Money price;
    Money relateProc;
};

struct Row
{
    int relateType = 0;
    Money pprice;
    Money rprice;
    Money price;
    Money price2;
    Money price3;
    Money relateProc;
    Money procPrice2;
    Money procPrice3;
};

enum Field { PPrice = 1, Price = 2, RelateProc = 4, Price2 = 8, Price3 = 16 };

// Works the row out; the fields it set (an OR of Field).
int Apply(Row &row, const Before &before);

// a * b / c rounded once to four decimals; false for c = 0 or a result beyond the range.
bool MulDiv(Money a, Money b, Money c, Money *result);

// The same on the goods dataset's row being edited: the amounts before the edit are the row's stored
// ones. False only when a field could not be set.
bool ApplyToRow(FbDataSet *store);

} // namespace PriceRelations
