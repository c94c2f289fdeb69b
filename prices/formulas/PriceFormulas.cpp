/*
 * Turns a formula into a field's value in steps: placeholders are replaced by the current row's
 * values, the evaluator works the text out, and its number text becomes a Money amount, which is
 * then fitted to the field. Text fields stop after the first step. Check takes the other fields
 * through Evaluate and reduces the outcome to one code.
 */
#include "prices/formulas/PriceFormulas.h"

#include "platform/db/FbDataSet.h"
#include "prices/formulas/MathExpression.h"

#include <limits>

namespace PriceFormulas {

namespace {

// The placeholders in the order they are looked for, with the fields they stand for.
const QList<QPair<QString, QString>> &placeholders()
{
    // The closing bracket is part of each key, so "[PRICE]" cannot match the start of "[PRICE2]".
    // Only [PROV_ID] reads a field of another name.
    static const QList<QPair<QString, QString>> list = {
        {"[ID]", "ID"},
        {"[HOW]", "HOW"},
        {"[CLANN]", "CLANN"},
        {"[PPRICE]", "PPRICE"},
        {"[RPRICE]", "RPRICE"},
        {"[PRICE]", "PRICE"},
        {"[PRICE2]", "PRICE2"},
        {"[PRICE3]", "PRICE3"},
        {"[RELATE_PROC]", "RELATE_PROC"},
        {"[PROC_PRICE2]", "PROC_PRICE2"},
        {"[PROC_PRICE3]", "PROC_PRICE3"},
        {"[MIN_ORDER]", "MIN_ORDER"},
        {"[STEP_ORDER]", "STEP_ORDER"},
        {"[CODE_SHOP]", "CODE_SHOP"},
        {"[CODE_PROV]", "CODE_PROV"},
        {"[CODE_MADE]", "CODE_MADE"},
        {"[NAME]", "NAME"},
        {"[MEAS]", "MEAS"},
        {"[PROV_ID]", "PROVIDER_ID"},
        {"[BRAND_ID]", "BRAND_ID"},
    };
    return list;
}

// The widths of PRICE_STORE's text columns: a longer text is no value for them.
int textWidth(const QString &field)
{
    return field == QLatin1String("MEAS") ? 32 : 255;
}

QString fieldText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    // Doubles get a decimal comma here, where QVariant's own text would have a point; text fields
    // show the difference.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return MathNumberText(v.toDouble());
    return v.toString();
}

} // namespace

const QStringList &Fields()
{
    static const QStringList fields = {"CODE_SHOP",   "CODE_PROV",   "CODE_MADE",  "NAME",      "MEAS",
                                       "HOW",         "CLANN",       "RELATE_ID",  "PRICE",     "PRICE2",
                                       "PRICE3",      "PPRICE",      "RPRICE",     "MIN_ORDER", "STEP_ORDER",
                                       "RELATE_PROC", "PROC_PRICE2", "PROC_PRICE3", "AWARD_CNT", "AWARD_AVG"};
    return fields;
}

Kind FieldKind(const QString &field)
{
    static const QStringList texts = {"CODE_SHOP", "CODE_PROV", "CODE_MADE", "NAME", "MEAS"};
    static const QStringList integers = {"HOW", "CLANN", "RELATE_ID", "MIN_ORDER", "STEP_ORDER", "AWARD_CNT"};
    const QString name = field.toUpper();
    if (texts.contains(name))
        return TextField;
    if (integers.contains(name))
        return IntegerField;
    // What remains of the list after texts and integers, such as PRICE or AWARD_AVG, is an amount.
    return Fields().contains(name) ? AmountField : NoFormulaField;
}

QString SubstituteRowFields(const QString &formula, const FbDataSet *store)
{
    // One pass over the formula: at each "[" the first placeholder of the list that stands there.
    QString out;
    out.reserve(formula.size() + 32);
    qsizetype i = 0;
    while (i < formula.size()) {
        const qsizetype open = formula.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            out += QStringView(formula).mid(i);
            break;
        }
        out += QStringView(formula).mid(i, open - i);
        bool found = false;
        for (const auto &[placeholder, field] : placeholders()) {
            if (QStringView(formula).mid(open, placeholder.size()).compare(placeholder, Qt::CaseInsensitive) == 0) {
                out += fieldText(store->value(field));
                i = open + placeholder.size();
                found = true;
                break;
            }
        }
        // An unknown bracket is copied alone and the scan goes on one character later, so
        // "[[PRICE]" with PRICE 12,5 gives "[12,5".
        if (!found) {
            out += QLatin1Char('[');
            i = open + 1;
        }
    }
    return out;
}

bool ReadAmount(const QString &text, Money *amount)
{
    const QString t = text.trimmed();
    // The evaluator writes an exponent for very large and very small values only; those go through
    // long double, and 1,5E15 is turned away before it is narrowed to double.
    if (!t.contains(QLatin1Char('E'), Qt::CaseInsensitive))
        return Money::parse(t, amount, QLatin1Char(','));
    long double v = 0;
    if (!MathReadNumber(t, &v) || v > 1e15L || v < -1e15L)
        return false;
    bool ok = false;
    *amount = Money::fromDouble(double(v), &ok);
    return ok;
}

Result Evaluate(const QString &field, const QString &formula, const FbDataSet *store)
{
    Result r;
    const Kind kind = FieldKind(field);
    const QString text = SubstituteRowFields(formula, store);
    if (kind == TextField) {
        // The length is tested after the values went in, so one formula may fit one row and not
        // another; the code stays 0 either way.
        r.ok = text.size() <= textWidth(field.toUpper());
        r.value = text;
        return r;
    }
    QString result;
    r.code = CalculateExpression(text, result);
    Money amount;
    if (r.code != MathOk || !ReadAmount(result, &amount))
        return r;
    if (kind == IntegerField) {
        // To the nearest whole number, a tie to the even one.
        qint64 whole = amount.units() / Money::Scale;
        // Division cuts toward zero and the rest takes the amount's sign, hence the mirrored tests
        // below. 2,5 gives whole 2 and a rest of one half: 2 is even and stays. 3,5 goes to 4, and
        // -3,5 to -4.
        const qint64 rest = amount.units() % Money::Scale;
        const qint64 half = Money::Scale / 2;
        if (rest > half || (rest == half && whole % 2 != 0))
            ++whole;
        else if (rest < -half || (rest == -half && whole % 2 != 0))
            --whole;
        // Leaves with ok false and code 0, the pair that Check turns into MathFailure; 3000000000
        // for HOW ends this way.
        if (whole > std::numeric_limits<qint32>::max() || whole < std::numeric_limits<qint32>::min())
            return r;
        r.value = int(whole);
    } else {
        r.value = amount.toDouble();
    }
    r.ok = true;
    return r;
}

qint16 Check(const QString &field, const QString &formula, const FbDataSet *store)
{
    // Passed without building the text, so only Evaluate tests its length.
    if (FieldKind(field) == TextField)
        return MathOk;
    const Result r = Evaluate(field, formula, store);
    return r.ok ? qint16(MathOk) : (r.code != MathOk ? r.code : qint16(MathFailure));
}

} // namespace PriceFormulas
