#include "WireValues.h"

#include <cmath>

QString WireValues::number(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double rounded = std::round(value * 10000.0) / 10000.0;
    QString text = QString::number(rounded, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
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
