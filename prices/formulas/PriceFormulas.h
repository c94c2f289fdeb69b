#pragma once

#include "shell/Money.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class FbDataSet;

// Formulas over a goods row of the price manager: placeholders such as [PRICE] or [NAME] stand for the
// row's fields; a text field gets the formula's text with the values put in, any other field the value of
// that text as the expression evaluator works it out.
namespace PriceFormulas {

enum Kind { NoFormulaField, TextField, IntegerField, AmountField };

// The goods fields a formula may be given (the group setup offers them in this order).
const QStringList &Fields();
Kind FieldKind(const QString &field);

// The formula with [ID], [HOW], [CLANN], [PPRICE], [RPRICE], [PRICE], [PRICE2], [PRICE3], [RELATE_PROC],
// [PROC_PRICE2], [PROC_PRICE3], [MIN_ORDER], [STEP_ORDER], [CODE_SHOP], [CODE_PROV], [CODE_MADE], [NAME],
// [MEAS], [PROV_ID] and [BRAND_ID] (in any letter case) replaced by the current row's values: numbers as
// the evaluator writes them ("12,5"), an empty field as nothing. The values put in are not read again, so a
// name holding "[PRICE]" stays as it is.
QString SubstituteRowFields(const QString &formula, const FbDataSet *store);

// The evaluator's result as an amount of four decimals ("," or "." as the decimal mark, an exponent
// allowed); false when it is no number or beyond the range.
bool ReadAmount(const QString &text, Money *amount);

// What the formula gives the field on the dataset's current row.
struct Result
{
    bool ok = false;
    qint16 code = 0; // the evaluator's code; 0 also when a good number does not fit the field
    QVariant value;  // the text, the whole number or the amount (the double nearest to it)
};
Result Evaluate(const QString &field, const QString &formula, const FbDataSet *store);

// The check before a formula is applied or saved: a text field takes any formula; for another field the
// evaluator's code on the current row, 0 when it works out to a value the field takes (3 for a number
// beyond the field's range).
qint16 Check(const QString &field, const QString &formula, const FbDataSet *store);

} // namespace PriceFormulas
