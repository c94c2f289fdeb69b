#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What went wrong with a template: a message key with its arguments ("%1", "%2"...). The windows show it
// through their language set; without a text for the key the layer's own English text is used.
struct ReportError
{
    QString key;
    QStringList args;

    bool isError() const { return !key.isEmpty(); }
    // The message: the text of the key (from the function when it gives one, else the built-in English
    // one) with its arguments filled in.
    QString text(const std::function<QString(const QString &)> &texts = {}) const;

    static ReportError make(const QString &key, const QStringList &args = {}) { return ReportError{key, args}; }
};

// The built-in English text of a message key of the report layer, or the key itself.
QString reportDefaultText(const QString &key);
