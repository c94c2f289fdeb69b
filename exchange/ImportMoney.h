#pragma once

#include <QString>

// Amounts of the goods import. The rule keeps the digits 0 to 9 and the first comma or point, which becomes
// the decimal point, and drops every other character (blanks, signs, currency marks, later commas and
// points); the rest is a decimal number rounded half up to four decimals; nothing left gives 0.

// The amount in ten-thousandths; false when it is 10^11 or more, which the result table cannot hold exactly.
bool ParseImportMoneyUnits(const QString &text, qint64 *units);
// The amount itself (0 when it is too large: callers that store amounts use the units form).
double ParseImportMoney(const QString &text);
// The double nearest to an amount in ten-thousandths.
double ImportMoneyValue(qint64 units);
// Whether the rule reads a common way of writing an amount as another amount: a minus sign in front (it is
// dropped), a second comma or point with digits after it (a thousands separator: "1,234.56" reads as
// 1.2346), or an exponent ("1e3" reads as 13).
bool ImportMoneyDoubtful(const QString &text);
