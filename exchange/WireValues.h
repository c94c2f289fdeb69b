#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

// The text form of local values in request bodies: "." as decimal point, dates "yyyy-MM-dd", times
// "hh:mm:ss" on a 24-hour clock, control characters other than tab and line breaks removed.
class WireValues
{
public:
    // Rounded to four decimals, without trailing zeros (2.0 gives "2", 0.12349 gives "0.1235").
    static QString number(double value);
    // The date alone when the time is exactly midnight.
    static QString dateTime(const QDateTime &value);
    static QString date(const QDate &value);
    static QString time(const QTime &value);
    // Removes characters 0 to 8, 11, 12 and 14 to 31.
    static QString StripControlChars(const QString &text);
    // The wire text of a non-NULL column value, chosen by its type.
    static QString fieldText(const QVariant &value);
    // Reads the wire forms back: "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss" (a "T" also separates them), as a
    // wall-clock time without a time zone (so no daylight-saving shift can move it); invalid otherwise.
    static QDateTime parseDateTime(QStringView text);
    // "hh:mm:ss" (or "hh:mm"); invalid otherwise.
    static QTime parseTime(QStringView text);
};
