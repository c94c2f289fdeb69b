/*
 * Turns written amounts into whole ten-thousandths without going through floating point, so they
 * stay exact up to the limit. ParseImportMoneyUnits does the reading, ParseImportMoney and
 * ImportMoneyValue turn its result into a double, and ImportMoneyDoubtful converts nothing but
 * scans the same text for spellings the reading would distort.
 */
#include "ImportMoney.h"

namespace {

constexpr int kMaxIntegerDigits = 11;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char('.');
}

bool isMinus(QChar c)
{
    return c == QLatin1Char('-') || c == QChar(0x2212);
}

} // namespace

bool ParseImportMoneyUnits(const QString &text, qint64 *units)
{
    QString whole;
    QString fraction;
    bool point = false;
    for (const QChar c : text) {
        if (isDigit(c))
            (point ? fraction : whole).append(c);
        else if (isSeparator(c) && !point)
            point = true;
    }
    // Leading zeros go first so that the digit limit counts only significant digits; the 11 digits
    // left, times 10000, fit a qint64 with room to spare.
    qsizetype lead = 0;
    while (lead < whole.size() && whole.at(lead) == QLatin1Char('0'))
        ++lead;
    whole.remove(0, lead);
    if (whole.size() > kMaxIntegerDigits)
        return false;
    qint64 value = whole.isEmpty() ? 0 : whole.toLongLong();
    value *= 10000;
    static const int weights[4] = {1000, 100, 10, 1};
    for (int i = 0; i < 4 && i < fraction.size(); ++i)
        value += (fraction.at(i).unicode() - '0') * weights[i];
    // The fifth decimal alone settles the rounding: "1.23445" gives 12344 and then 12345.
    if (fraction.size() > 4 && fraction.at(4) >= QLatin1Char('5'))
        ++value;
    // Reached only by rounding: 99999999999.99995 has 11 whole digits but becomes 10^15 units. On
    // failure *units is left unwritten.
    if (value >= qint64(100000000000) * 10000)
        return false;
    *units = value;
    return true;
}

double ImportMoneyValue(qint64 units)
{
    return double(units) / 10000.0;
}

double ParseImportMoney(const QString &text)
{
    qint64 units = 0;
    return ParseImportMoneyUnits(text, &units) ? ImportMoneyValue(units) : 0;
}

bool ImportMoneyDoubtful(const QString &text)
{
    bool digitSeen = false;
    int separators = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isDigit(c)) {
            digitSeen = true;
            // A digit after a second separator: the first one was a thousands separator, or this one is.
            if (separators >= 2)
                return true;
        } else if (isSeparator(c) && digitSeen) {
            ++separators;
        } else if (isMinus(c) && !digitSeen) {
            return true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && digitSeen && i + 1 < text.size()) {
            // A letter after the E, as in "5 EUR", makes no exponent and raises no doubt.
            const QChar n = text.at(i + 1);
            if (isDigit(n) || ((n == QLatin1Char('+') || isMinus(n)) && i + 2 < text.size() && isDigit(text.at(i + 2))))
                return true;
        }
    }
    return false;
}
