/*
 * Turns field values into text by Delphi-style masks. formatValue picks the path by the value's
 * type: dates and times go to formatDateTime, numbers to formatFloat, the rest to plain text
 * conversion. formatFloat splits the mask into sections, chooses one by the sign of the value and
 * lets formatSection build the digits. formatDateTime walks its mask from left to right, consuming
 * a run of equal letters at a time. Nothing is kept between calls.
 */
#include "platform/ui/DisplayFormat.h"

#include <QStringList>

#include <cmath>

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Splits a mask into its sections, leaving quoted texts whole.
QStringList sections(const QString &mask)
{
    // The quotes stay in the sections because formatSection needs them to tell literals from mask
    // signs. A semicolon inside quotes does not split, and the result has at least one entry, even
    // for an empty mask.
    QStringList out;
    QString cur;
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Reads the mask once to count digit places and collect literals, then builds the number from
// those counts. It works on the absolute value, so the sign is left to formatFloat. With ",0.00"
// and -1234.5 it gives 1,234.50 in an English locale.
QString formatSection(const QString &mask, double value, const QLocale &locale)
{
    // Literals before the first digit sign go to the prefix and later ones to the suffix. A
    // percent sign is an ordinary literal: 12.5 by "0.00 %" gives 12.50 %, with no scaling.
    QString prefix, suffix;
    int intZeros = 0, fracZeros = 0, fracHashes = 0;
    bool grouping = false, seenPoint = false, seenDigit = false;
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenDigit ? suffix : prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!suffix.isEmpty()) {
                // Digits after a literal in the middle: keep the literal where it is, as text.
                prefix += suffix;
                suffix.clear();
            }
            seenDigit = true;
            if (seenPoint)
                (c == QLatin1Char('0') ? fracZeros : fracHashes)++;
            else if (c == QLatin1Char('0'))
                ++intZeros;
        } else if (c == QLatin1Char('.')) {
            // A point counts as a digit sign too, so literals after it belong to the suffix.
            seenPoint = true;
            seenDigit = true;
        } else if (c == QLatin1Char(',')) {
            // Only the presence of a comma matters; its place in the mask has no effect on the
            // grouping.
            grouping = true;
        } else {
            (seenDigit ? suffix : prefix) += c;
        }
    }
    // A section without digit places is pure text, and the value does not appear in it.
    if (!seenDigit)
        return prefix + suffix;

    const int maxFrac = fracZeros + fracHashes;
    // Rounds to the most decimals the mask allows, halves away from zero.
    const double rounded = std::round(std::fabs(value) * std::pow(10.0, maxFrac)) / std::pow(10.0, maxFrac);
    QString digits = QString::number(rounded, 'f', maxFrac);
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString fracPart = maxFrac > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    // Trailing zeros are dropped down to the places marked "0": by "0.0##", 1.5 becomes "1.500"
    // and then "1.5".
    while (fracPart.size() > fracZeros && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    // Without a "0" before the point, a zero whole part vanishes: 0.5 by "#.00" gives .50, and 0
    // by ",#" gives an empty text.
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    if (grouping && intPart.size() > 3) {
        const QString sep = locale.groupSeparator();
        QString grouped;
        for (int i = 0; i < intPart.size(); ++i) {
            // A separator goes in wherever the number of digits left is a multiple of three. For
            // 1234567 that is before index 1 and index 4, giving 1,234,567.
            if (i > 0 && (intPart.size() - i) % 3 == 0)
                grouped += sep;
            grouped += intPart[i];
        }
        intPart = grouped;
    }
    QString number = intPart;
    // The decimal point is written only when decimals remain, so 2 by "0.##" gives 2 with no point
    // after it.
    if (!fracPart.isEmpty())
        number += locale.decimalPoint() + fracPart;
    return prefix + number + suffix;
}

} // namespace

QString DisplayFormat::formatFloat(const QString &mask, double value, const QLocale &locale)
{
    if (mask.isEmpty())
        return locale.toString(value, 'g', 15);
    const QStringList parts = sections(mask);
    // Only an exact zero uses the third section; 0.001 goes through the first, even if it rounds
    // to zero there.
    if (value == 0 && parts.size() >= 3 && !parts[2].isEmpty())
        return formatSection(parts[2], 0, locale);
    // The negative section carries its own sign: -5 by "0.00;(0.00)" gives (5.00). An empty second
    // section falls back to the first, with a minus put in front.
    if (value < 0 && parts.size() >= 2 && !parts[1].isEmpty())
        return formatSection(parts[1], value, locale);
    const QString text = formatSection(parts[0], value, locale);
    // A negative number that rounds to nothing shows without its sign.
    bool anyDigit = false;
    // For example, -0.001 by "0.00" gives 0.00, while -0.01 gives -0.01.
    for (const QChar c : text)
        anyDigit = anyDigit || (c.isDigit() && c != QLatin1Char('0'));
    return value < 0 && anyDigit ? QLatin1Char('-') + text : text;
}

QString DisplayFormat::formatDateTime(const QString &mask, const QDateTime &value, const QLocale &locale)
{
    const QDate d = value.date();
    const QTime t = value.time();
    const QString m = mask.isEmpty() ? QStringLiteral("c") : mask;
    QString out;
    // Remembers that an hour has just been written, which makes a following m or mm mean minutes.
    // Spaces, colons, quoted texts and am/pm signs leave it set; other signs clear it.
    bool afterHour = false;
    int i = 0;
    // Counts how often the letter repeats from the current position, ignoring case. It does not
    // move the position; each branch below advances by what it used.
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < m.size() && m[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < m.size()) {
        const QChar c = m[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quote without a partner takes the rest of the mask as literal text.
            const int end = m.indexOf(c, i + 1);
            out += m.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? m.size() : end + 1;
            continue;
        }
        // Both am/pm forms are tested before single letters, otherwise their m would be read as a
        // month.
        if (m.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (m.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? locale.amText() : locale.pmText();
            i += 4;
            continue;
        }
        const int n = run(lc);
        if (lc == QLatin1Char('c')) {
            out += locale.toString(d, QLocale::ShortFormat);
            // Midnight is taken as no time given, so only the date is shown.
            if (t != QTime(0, 0))
                out += QLatin1Char(' ') + locale.toString(t, QLocale::LongFormat);
            i += 1;
        } else if (lc == QLatin1Char('d')) {
            if (n >= 6)
                out += locale.toString(d, QLocale::LongFormat);
            else if (n == 5)
                out += locale.toString(d, QLocale::ShortFormat);
            else if (n == 4)
                out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (n == 3)
                out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += n == 2 ? QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) : QString::number(d.day());
            i += qMin(n, 6);
        } else if (lc == QLatin1Char('m')) {
            // In "hh:mm" the mm is minutes, while in "dd.mm" it is the month. Three or more
            // letters give the month name even after an hour.
            if (afterHour && n <= 2) {
                out += n == 2 ? QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'))
                              : QString::number(t.minute());
            } else if (n >= 4) {
                out += locale.monthName(d.month(), QLocale::LongFormat);
            } else if (n == 3) {
                out += locale.monthName(d.month(), QLocale::ShortFormat);
            } else {
                out +=
                    n == 2 ? QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) : QString::number(d.month());
            }
            // Cleared after use, so in "hh:mm dd.mm" the second mm is the month.
            afterHour = false;
            i += qMin(n, 4);
        } else if (lc == QLatin1Char('y')) {
            out +=
                n >= 3 ? QString::number(d.year()) : QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
            i += n;
        } else if (lc == QLatin1Char('h')) {
            out += n >= 2 ? QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0')) : QString::number(t.hour());
            afterHour = true;
            i += qMin(n, 2);
            // Skips the reset at the end of the loop, which would otherwise be the place where
            // other signs clear the flag.
            continue;
        } else if (lc == QLatin1Char('n')) {
            out += n >= 2 ? QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')) : QString::number(t.minute());
            i += qMin(n, 2);
        } else if (lc == QLatin1Char('s')) {
            out += n >= 2 ? QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0')) : QString::number(t.second());
            i += qMin(n, 2);
        } else if (lc == QLatin1Char('z')) {
            out += n >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
            i += qMin(n, 3);
        } else if (lc == QLatin1Char('t')) {
            out += locale.toString(t, n >= 2 ? QLocale::LongFormat : QLocale::ShortFormat);
            i += qMin(n, 2);
        } else if (c == QLatin1Char('/')) {
            // A slash stands for the date separator and becomes a dot where the locale's short
            // date contains one.
            out += locale.dateFormat(QLocale::ShortFormat).contains(QLatin1Char('.')) ? QStringLiteral(".")
                                                                                      : QStringLiteral("/");
            i += 1;
        } else {
            out += c;
            i += 1;
        }
        // A separator between hour and minute must not end the hour, so spaces and colons keep the
        // flag.
        if (lc != QLatin1Char(' ') && lc != QLatin1Char(':'))
            afterHour = afterHour && (lc == QLatin1Char('h'));
    }
    return out;
}

QString DisplayFormat::formatValue(const QVariant &value, const QString &mask, const QLocale &locale)
{
    // Handled before the type checks, because a NULL can still carry a number or date type and
    // would otherwise be formatted as a value.
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QDateTime)
        return mask.isEmpty() ? formatDateTime(QStringLiteral("c"), value.toDateTime(), locale)
                              : formatDateTime(mask, value.toDateTime(), locale);
    if (value.typeId() == QMetaType::QDate)
        return formatDateTime(mask.isEmpty() ? QStringLiteral("ddddd") : mask, value.toDate().startOfDay(), locale);
    // The fixed date only completes the QDateTime that formatDateTime takes; the default mask
    // prints the time alone.
    if (value.typeId() == QMetaType::QTime)
        return formatDateTime(mask.isEmpty() ? QStringLiteral("tt") : mask,
                              QDateTime(QDate(1899, 12, 30), value.toTime()), locale);
    if (isNumber(value)) {
        if (mask.isEmpty()) {
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
                return formatFloat(QString(), value.toDouble(), locale);
            // Whole numbers without a mask are written plainly, with no group separators from the
            // locale.
            return QString::number(value.toLongLong());
        }
        return formatFloat(mask, value.toDouble(), locale);
    }
    return value.toString();
}
