/*
 * Turns local values into the text sent to the server and reads dates and times back from it.
 * fieldText picks the formatter by the variant's type, and free text passes through
 * StripControlChars. The parsers read digits at fixed positions and leave the range check to QDate
 * and QTime, so a wrong shape and an impossible date both come back as an invalid value.
 */
#include "WireValues.h"

#include <cmath>

namespace {

// The number of count digits at text[at]; -1 when one of them is not a digit.
int digits(QStringView text, qsizetype at, int count)
{
    // The bounds check lets parseTime ask for digits before it has looked at the length; a short
    // text gives -1.
    if (at + count > text.size())
        return -1;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

} // namespace

QString WireValues::number(double value)
{
    // Infinity and NaN have no decimal form, so they are sent as 0.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double rounded = std::round(value * 10000.0) / 10000.0;
    // Four decimals are always written, so the point stops the loop from eating zeros of the whole
    // part: 100 gives "100.0000", then "100.", then "100".
    QString text = QString::number(rounded, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A small negative such as -0.00001 rounds to minus zero and would otherwise leave as "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString WireValues::date(const QDate &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd"));
}

QString WireValues::time(const QTime &value)
{
    return value.toString(QStringLiteral("HH:mm:ss"));
}

QString WireValues::dateTime(const QDateTime &value)
{
    const QTime t = value.time();
    // Milliseconds count in this comparison: half a second past midnight is still written with
    // "00:00:00".
    if (t == QTime(0, 0))
        return date(value.date());
    return date(value.date()) + QLatin1Char(' ') + time(t);
}

QString WireValues::StripControlChars(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 32 && u != 9 && u != 10 && u != 13)
            continue;
        out += c;
    }
    return out;
}

QString WireValues::fieldText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return number(value.toDouble());
    case QMetaType::QDateTime:
        return dateTime(value.toDateTime());
    case QMetaType::QDate:
        return date(value.toDate());
    case QMetaType::QTime:
        return time(value.toTime());
    case QMetaType::QByteArray:
        return StripControlChars(QString::fromUtf8(value.toByteArray()));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return StripControlChars(value.toString());
    }
}

QTime WireValues::parseTime(QStringView text)
{
    const int h = digits(text, 0, 2);
    const int m = text.size() > 2 && text[2] == u':' ? digits(text, 3, 2) : -1;
    int sec = 0;
    if (text.size() == 8)
        sec = text[5] == u':' ? digits(text, 6, 2) : -1;
    else if (text.size() != 5)
        return QTime();
    if (h < 0 || m < 0 || sec < 0)
        return QTime();
    // Two digits may still be out of range: "25:00" gives an invalid QTime here, which
    // parseDateTime checks for.
    return QTime(h, m, sec);
}

QDateTime WireValues::parseDateTime(QStringView text)
{
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return QDateTime();
    const int y = digits(text, 0, 4);
    const int mo = digits(text, 5, 2);
    const int d = digits(text, 8, 2);
    if (y < 0 || mo < 0 || d < 0)
        return QDateTime();
    const QDate date(y, mo, d);
    if (!date.isValid())
        return QDateTime();
    QTime time(0, 0);
    if (text.size() > 10) {
        if (text[10] != u' ' && text[10] != u'T')
            return QDateTime();
        // A separator with nothing after it leaves an empty time text, which makes the whole value
        // invalid.
        time = parseTime(text.mid(11));
        if (!time.isValid())
            return QDateTime();
    }
    return QDateTime(date, time, Qt::UTC);
}
