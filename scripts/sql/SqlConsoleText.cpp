#include "scripts/sql/SqlConsoleText.h"

QString SqlConsoleText::substitute(QString text, const QList<QPair<QString, QString>> &variables)
{
    for (const auto &[name, value] : variables) {
        if (!name.isEmpty())
            text.replace(name, value);
    }
    return text;
}

QPair<int, int> SqlConsoleText::serverWord(const QString &text, int start, int end)
{
    if (start > 0 && (text[start - 1] == QLatin1Char('$') || text[start - 1] == QLatin1Char('{')))
        --start;
    if (end < text.size() && text[end] == QLatin1Char('}'))
        ++end;
    return {start, end};
}

QPair<int, int> SqlConsoleText::localWord(const QString &text, int start, int end)
{
    if (start > 0 && text[start - 1] == QLatin1Char(':'))
        --start;
    return {start, end};
}

QString SqlConsoleText::helpTableName(const QString &caption, const QString &prefix)
{
    const QString name = caption.mid(prefix.size() + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")) ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')) ||
        name.contains(QChar(0)))
        return QString();
    return name;
}
