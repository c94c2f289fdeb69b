#pragma once

#include "shell/Money.h"

#include <QList>
#include <QStringList>
#include <QtGlobal>

class TDMMain;

// What the order editor decides without widgets: the local total, the values a buyer's field offers, who
// may set an order option, and the value sums in the shop's base currency.
namespace OrderEditorRules {

// One order option value as the total applies it.
struct OptionStep
{
    int operNum = 0;   // 1 add, 2 multiply, 3 subtract, 4 divide
    int sourceNum = 0; // 1 first pass, 2 second pass; any other is not applied
    Money modifySum;
};

// The goods' sum with the option values applied: every first-pass value in its order, then every
// second-pass value, each step rounded to four decimals; a division by 0 (or a step past the range) leaves
// the sum as it was.
Money LocalTotal(Money goods, const QList<OptionStep> &steps);

// The sum of OUT_PRICE x HOW_COUNT over the scratch version's goods lines, and its option values in
// OPTION_POS order, read from the local database.
Money GoodsSum(TDMMain *dm);
QList<OptionStep> OptionSteps(TDMMain *dm);

// The values a buyer's field offers in its scratch row: under a parent field whose chosen value has the
// code C only those whose code begins with C, else all of its values, in their order.
QStringList ClientFieldChoices(TDMMain *dm, qint64 fieldId);

// Whether the shop user may set the order option: a right of his own or of his group for the option, or
// full access to orders for him or his group.
bool OptionAllowed(TDMMain *dm, qint64 userId, qint64 optionId);

} // namespace OrderEditorRules
