/*
 * Converts style values between the form a browser reports and the form the dialogs show. The url
 * functions are a pair, one adding the quotes and backslashes that the other removes, and the
 * decoration functions convert to and from a set of flags. Text that is not recognised as a colour
 * passes through unchanged.
 */
#include "content/markup/StyleValues.h"

#include <QRegularExpression>
#include <QStringList>

QString CssColorText(const QString &value)
{
    static const QRegularExpression rgb(
        QStringLiteral("^\\s*rgba?\\(\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*(,[^)]*)?\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = rgb.match(value);
    if (!m.hasMatch())
        return value;
    QString text = QStringLiteral("#");
    // A part above 255 is cut to 255 so that it still fits two digits, and small parts are padded
    // with a zero. rgb(255, 128, 0) becomes #FF8000.
    for (int i = 1; i <= 3; ++i)
        text += QStringLiteral("%1").arg(qMin(255, m.captured(i).toInt()), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

QString CssUrlPath(const QString &value)
{
    QString path = value.trimmed();
    if (path.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return {};
    if (path.startsWith(QLatin1String("url("), Qt::CaseInsensitive) && path.endsWith(QLatin1Char(')')))
        path = path.mid(4, path.size() - 5).trimmed();
    if (path.size() >= 2 && (path.front() == QLatin1Char('"') || path.front() == QLatin1Char('\'')) &&
        path.back() == path.front()) {
        path = path.mid(1, path.size() - 2);
        // Undoes the escapes of CssUrlValue in reverse order: quotes first, then doubled
        // backslashes.
        path.replace(QLatin1String("\\\""), QLatin1String("\"")).replace(QLatin1String("\\\\"), QLatin1String("\\"));
    }
    return path;
}

QString CssUrlValue(const QString &field)
{
    const QString path = field.trimmed();
    if (path.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("none");
    if (path.isEmpty())
        return {};
    QString escaped = path;
    // Backslashes are doubled first; done second, this would also double those just put before the
    // quotes. The address a"b becomes url("a\"b").
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    // A quoted CSS string cannot run over a line break, so breaks turn into blanks.
    escaped.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QStringLiteral("url(\"") + escaped + QStringLiteral("\")");
}

// Compares whole words and ignores the rest, so a reported "underline solid rgb(0, 0, 0)" sets
// only the underline flag.
TextDecorations ParseTextDecoration(const QString &value)
{
    const QStringList words = value.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    TextDecorations d;
    d.blink = words.contains(QLatin1String("blink"));
    d.lineThrough = words.contains(QLatin1String("line-through"));
    d.overline = words.contains(QLatin1String("overline"));
    d.underline = words.contains(QLatin1String("underline"));
    d.none = words.contains(QLatin1String("none"));
    return d;
}

QString TextDecorationValue(const TextDecorations &d)
{
    QStringList lines;
    if (d.underline)
        lines << QStringLiteral("underline");
    if (d.overline)
        lines << QStringLiteral("overline");
    if (d.lineThrough)
        lines << QStringLiteral("line-through");
    if (d.blink)
        lines << QStringLiteral("blink");
    // A line that is on outweighs the none flag, as the two contradict each other in one value.
    if (lines.isEmpty() && d.none)
        return QStringLiteral("none");
    return lines.join(QLatin1Char(' '));
}
