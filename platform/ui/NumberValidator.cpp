/*
 * Rewrites the typed fraction mark in place to the locale's decimal point, then lets
 * QDoubleValidator judge the text.
 */
#include "platform/ui/NumberValidator.h"

#include <QLocale>

NumberValidator::NumberValidator(QObject *parent) : QDoubleValidator(parent)
{
    setNotation(QDoubleValidator::StandardNotation);
}

NumberValidator *NumberValidator::plain(QObject *parent)
{
    auto *v = new NumberValidator(parent);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    v->setLocale(c);
    return v;
}

QDoubleValidator::State NumberValidator::validate(QString &input, int &pos) const
{
    const QLocale l = locale();
    const QString point = l.decimalPoint();
    const QString group = l.groupSeparator();
    // In the C locale ',' is the group mark, so "2,5" becomes "2.5" only when grouping is
    // rejected, as plain() sets it. One character replaces one, so pos stays valid.
    const bool plainGroup = l.numberOptions().testFlag(QLocale::RejectGroupSeparator);
    if (point == QLatin1String(",") && group != QLatin1String("."))
        input.replace(QLatin1Char('.'), QLatin1Char(','));
    else if (point == QLatin1String(".") && (group != QLatin1String(",") || plainGroup))
        input.replace(QLatin1Char(','), QLatin1Char('.'));
    return QDoubleValidator::validate(input, pos);
}
