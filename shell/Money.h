#pragma once

#include <QString>
#include <QStringView>

#include <compare>

// A money or percent amount as the windows compute it: a 64-bit count of ten-thousandths. Every rounding
// to four decimals goes to the nearest ten-thousandth, a tie to the even one. The local database keeps
// amounts in floating-point columns; fromDouble reads such a value as the decimal it was written as.
class Money
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    static constexpr Money fromInteger(qint64 whole) { return Money(whole * Scale); }

    // The shortest decimal that reads back as the double, rounded to four decimals; false (and 0) for a
    // value that is not finite or lies outside the 64-bit range.
    static Money fromDouble(double value, bool *ok = nullptr);
    // A decimal text: an optional sign, digits, and a decimal point ('.' or the one given) with digits after
    // it; blanks around it are allowed, nothing else. More than four decimals are rounded.
    static bool parse(QStringView text, Money *result, QChar decimalPoint = QLatin1Char('.'));

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    // The wire form: '.' as the decimal point, at most four decimals, no trailing zeros ("10", "20.5",
    // "-0.0001").
    QString toWire() const;

    constexpr Money operator-() const { return Money(-m_units); }
    constexpr Money operator+(Money other) const { return Money(m_units + other.m_units); }
    constexpr Money operator-(Money other) const { return Money(m_units - other.m_units); }
    Money &operator+=(Money other)
    {
        m_units += other.m_units;
        return *this;
    }
    Money &operator-=(Money other)
    {
        m_units -= other.m_units;
        return *this;
    }
    // Products and quotients rounded to four decimals; false on a division by zero or a result outside the
    // 64-bit range.
    static bool multiply(Money a, Money b, Money *result);
    static bool divide(Money a, Money b, Money *result);
    // a * b / c with one rounding at the end; false when c is zero or the result lies outside the range.
    static bool mulDiv(Money a, Money b, Money c, Money *result);

    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};
