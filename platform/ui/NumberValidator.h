#pragma once

#include <QDoubleValidator>

// A number validator that takes both marks users type for the fraction: where the locale's decimal point is
// ',' (and '.' groups nothing), a typed '.' becomes ','; where it is '.', a typed ',' becomes '.'. A plain
// QDoubleValidator drops the other mark, so "2.5" typed in Russian would read 25.
class NumberValidator : public QDoubleValidator
{
public:
    explicit NumberValidator(QObject *parent = nullptr);
    // The validator of a field written back as the database's text form (C locale, no grouping).
    static NumberValidator *plain(QObject *parent);

    State validate(QString &input, int &pos) const override;
};
