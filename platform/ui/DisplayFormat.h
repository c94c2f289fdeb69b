#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

// Display formats of grid columns and number edits, written as the program's windows state them:
// number masks (",0.00", "#,##0.00", ",0.00 %", ",#") and date-time masks ("ddddd t", "dd.mm.yyyy hh:nn").
namespace DisplayFormat {

// A number by a mask: "0" a digit always shown, "#" a digit shown when there is one, "." the decimal
// point, "," anywhere a thousands separator; up to three sections "positive;negative;zero"; other
// characters and quoted texts stand as written. An empty mask gives the number in its shortest form.
QString formatFloat(const QString &mask, double value, const QLocale &locale = QLocale());
// A date and time by a mask: c, d, dd, ddd, dddd, ddddd (short date), dddddd (long date), m, mm, mmm, mmmm,
// yy, yyyy, h, hh, n, nn (minutes; m after h too), s, ss, z, zzz, t (short time), tt (long time), am/pm,
// and quoted texts.
QString formatDateTime(const QString &mask, const QDateTime &value, const QLocale &locale = QLocale());
// A field value as a grid shows it: numbers and dates by the mask when there is one; NULL as empty.
QString formatValue(const QVariant &value, const QString &mask, const QLocale &locale = QLocale());

} // namespace DisplayFormat
