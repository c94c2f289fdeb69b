/*
 * Does fixed-point decimal arithmetic on 64-bit counts of ten-thousandths. Intermediate values are
 * 128 bits wide, so products and scaled dividends cannot overflow before they are rounded, and
 * fits() decides at the end whether the result goes back into 64 bits. A double enters through its
 * decimal text and parse(), so text and doubles share one rounding. A failing operation returns
 * false and leaves the caller's result untouched.
 */
#include "shell/Money.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

constexpr Wide kMax = std::numeric_limits<qint64>::max();
constexpr Wide kMin = std::numeric_limits<qint64>::min();

// n / d rounded to the nearest integer, a tie to the even one (d not 0).
Wide divideEven(Wide n, Wide d)
{
    // A positive divisor lets the remainder test below work for both signs.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // C++ division truncates toward zero. For -5 / 2 it gives q = -2, r = -1, which the floor step
    // turns into q = -3, r = 1; the tie then finds q odd and moves it to -2.
    Wide q = n / d;
    Wide r = n % d;
    if (r < 0) {
        // Floor division, so the remainder is never negative.
        q -= 1;
        r += d;
    }
    const Wide twice = 2 * r;
    if (twice > d || (twice == d && (q % 2 != 0)))
        q += 1;
    return q;
}

bool fits(Wide v)
{
    return v >= kMin && v <= kMax;
}

} // namespace

bool Money::parse(QStringView text, Money *result, QChar decimalPoint)
{
    text = text.trimmed();
    bool negative = false;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    Wide whole = 0;
    Wide fraction = 0; // the first four decimals
    int decimals = 0;
    bool digits = false;
    bool point = false;
    // The decimals after the fourth decide the rounding: the fifth, and whether any after it is not zero.
    int fifth = -1;
    bool beyond = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            const int d = c.unicode() - '0';
            digits = true;
            if (!point) {
                whole = whole * 10 + d;
                // Stops a long run of digits before the 128-bit value could overflow. The limit is
                // one above the largest whole part, so the exact decision is left to fits().
                if (whole > kMax / Scale + 1)
                    return false;
            } else if (decimals < 4) {
                fraction = fraction * 10 + d;
                ++decimals;
            } else if (fifth < 0) {
                fifth = d;
            } else if (d != 0) {
                beyond = true;
            }
        } else if (!point && (c == decimalPoint || c == QLatin1Char('.'))) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    // Pads to ten-thousandths: "2.5" has fraction 5 after one decimal and becomes 5000.
    while (decimals < 4) {
        fraction *= 10;
        ++decimals;
    }
    Wide units = whole * Scale + fraction;
    // Rounds the magnitude before the sign is applied, so both signs round alike. "0.00005" is a
    // tie on the even 0 and stays 0, "0.00015" goes from 1 to 2 units, and "0.000051" is past the
    // tie and gives 1.
    if (fifth > 5 || (fifth == 5 && (beyond || units % 2 != 0)))
        units += 1;
    if (negative)
        units = -units;
    if (!fits(units))
        return false;
    *result = Money(qint64(units));
    return true;
}

Money Money::fromDouble(double value, bool *ok)
{
    Money m;
    // The 'f' format matters because parse() refuses an exponent. The shortest text makes 1.00005
    // a true decimal tie, whatever its binary value lies nearest to.
    const bool good = std::isfinite(value) &&
                      parse(QString::number(value, 'f', QLocale::FloatingPointShortest), &m, QLatin1Char('.'));
    if (ok)
        *ok = good;
    return good ? m : Money();
}

QString Money::toWire() const
{
    const bool negative = m_units < 0;
    // The magnitude of the smallest value does not fit a signed 64-bit integer.
    const quint64 magnitude = negative ? quint64(0) - quint64(m_units) : quint64(m_units);
    QString text = QString::number(magnitude / Scale);
    quint64 fraction = magnitude % Scale;
    if (fraction != 0) {
        // The padding keeps the leading zeros: 5 units give "0005" and so "0.0005", not "0.5".
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

bool Money::multiply(Money a, Money b, Money *result)
{
    const Wide product = divideEven(Wide(a.m_units) * Wide(b.m_units), Scale);
    if (!fits(product))
        return false;
    *result = Money(qint64(product));
    return true;
}

bool Money::divide(Money a, Money b, Money *result)
{
    if (b.m_units == 0)
        return false;
    // The dividend is scaled once more because the two scales cancel: 1 / 3 is 10000 * 10000 /
    // 30000, rounded to 3333 units.
    const Wide quotient = divideEven(Wide(a.m_units) * Scale, b.m_units);
    if (!fits(quotient))
        return false;
    *result = Money(qint64(quotient));
    return true;
}

bool Money::mulDiv(Money a, Money b, Money c, Money *result)
{
    if (c.m_units == 0)
        return false;
    // The scales cancel here without a factor. Rounding once keeps small amounts: 0.0001 * 0.5 /
    // 0.5 is 1 * 5000 / 5000 = 1 unit, while multiply() first would round to 0.
    const Wide quotient = divideEven(Wide(a.m_units) * Wide(b.m_units), c.m_units);
    if (!fits(quotient))
        return false;
    *result = Money(qint64(quotient));
    return true;
}
