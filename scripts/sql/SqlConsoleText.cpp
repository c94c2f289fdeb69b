/*
 * Pure string work for the SQL consoles: one function writes variable values into a query, the
 * other cuts a help page's file name out of a tree caption and refuses path parts.
 */
#include "scripts/sql/SqlConsoleText.h"

QString SqlConsoleText::substitute(QString text, const QList<QPair<QString, QString>> &variables)
{
    for (const auto &[name, value] : variables) {
        if (!name.isEmpty())
            text.replace(name, value);
    }
    return text;
}

QString SqlConsoleText::helpTableName(const QString &caption, const QString &prefix)
{
    // With the prefix "ab", "ab_goods" gives "goods".
    const QString name = caption.mid(prefix.size() + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")) ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')) ||
        name.contains(QChar(0)))
        return QString();
    return name;
}
