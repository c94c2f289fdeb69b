/*
 * Builds pieces of HTML as plain strings from values typed in dialogs, and decides how an
 * attribute edit is applied. Commands that surround a selection return a MarkupWrap, which
 * WrapText inserts into the text, while lists, images and tables come back as finished markup.
 * Attribute values go through QuotedAttribute or BareAttribute, which share one escaping function.
 * Tag names and line ends are inserted exactly as the caller gives them.
 */
#include "content/markup/EditorMarkup.h"

#include <algorithm>

// Goes over the value once, character by character, so the "&" of a reference just written is not
// escaped again: a&b gives a&amp;b, and never a&amp;amp;b.
QString EscapeAttributeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("&quot;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else
            out += c;
    }
    return out;
}

QString QuotedAttribute(const QString &value)
{
    return QLatin1Char('"') + EscapeAttributeValue(value) + QLatin1Char('"');
}

// An empty value has to be quoted too, since with nothing after the equals sign the next word of
// the tag would be read as the value. Thus 100% stays bare, while "a b" gets quotes.
QString BareAttribute(const QString &value)
{
    const auto plain = [](QChar c) {
        // The limit of 128 keeps to ASCII, because isLetterOrNumber alone also accepts letters of
        // other alphabets.
        return (c.unicode() < 128 && c.isLetterOrNumber()) || QStringLiteral("#%.-_").contains(c);
    };
    if (value.isEmpty() || !std::all_of(value.begin(), value.end(), plain))
        return QuotedAttribute(value);
    return value;
}

QString WrapText(const QString &text, int start, int length, const MarkupWrap &wrap)
{
    const int from = qBound(0, start, int(text.size()));
    // The lower bound is the clamped start, so a negative length gives an empty selection at that
    // place.
    const int to = qBound(from, start + length, int(text.size()));
    QString out = text;
    // Inserting at the later position first leaves the earlier one valid. With "abcd", start 1,
    // length 2 and a b tag, the closing goes in at 3 and the opening at 1, giving a<b>bc</b>d.
    out.insert(to, wrap.closing);
    out.insert(from, wrap.opening);
    return out;
}

MarkupWrap TagWrap(const QString &tag)
{
    return {QLatin1Char('<') + tag + QLatin1Char('>'), QStringLiteral("</") + tag + QLatin1Char('>')};
}

MarkupWrap JustifyWrap(const QString &align)
{
    return {QStringLiteral("<div align=") + QuotedAttribute(align) + QLatin1Char('>'), QStringLiteral("</div>")};
}

QString ListMarkup(bool ordered, const QString &lineEnd)
{
    const QString tag = ordered ? QStringLiteral("ol") : QStringLiteral("ul");
    return QLatin1Char('<') + tag + QLatin1Char('>') + lineEnd + QStringLiteral(" <li>Item") + lineEnd +
           QStringLiteral("</") + tag + QLatin1Char('>');
}

QString LinkOpeningTag(const QString &href, const QString &target, const QString &title, const QString &name)
{
    QString tag = QStringLiteral("<a");
    if (!href.isEmpty())
        tag += QStringLiteral(" href=") + QuotedAttribute(href);
    if (!target.isEmpty())
        tag += QStringLiteral(" target=") + BareAttribute(target);
    if (!title.isEmpty())
        tag += QStringLiteral(" title=") + QuotedAttribute(title);
    if (!name.isEmpty())
        tag += QStringLiteral(" name=") + QuotedAttribute(name);
    return tag + QLatin1Char('>');
}

MarkupWrap FileLinkWrap(const QString &path)
{
    return {QStringLiteral("<a href=") + QuotedAttribute(path) + QStringLiteral(" target=_blank>"),
            QStringLiteral("</a>")};
}

QString ImageMarkup(const QString &path)
{
    return QStringLiteral("<IMG src=") + QuotedAttribute(path) + QStringLiteral(" border=0>");
}

// Text that is no integer counts as 1, but a negative number is an integer and becomes 0. With a
// limit of 50, "abc" gives 1, "-5" gives 0 and "80" gives 50. The limit must not be below 0.
int TableCount(const QString &text, int limit)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        return 1;
    return qBound(0, n, limit);
}

QString TableMarkup(const TableValues &values, const QString &lineEnd, int maxRows, int maxCols)
{
    const int rows = TableCount(values.rows, maxRows);
    const int cols = TableCount(values.cols, maxCols);
    // The rows are all alike, so one is built and then appended as often as needed. With 0 columns
    // it is a row without cells.
    QString cellsOfRow = QStringLiteral(" <TR>") + lineEnd;
    for (int c = 0; c < cols; ++c)
        cellsOfRow += QStringLiteral("   <TD></TD>") + lineEnd;
    cellsOfRow += QStringLiteral(" </TR>") + lineEnd;
    QString out = QStringLiteral("<TABLE border=") + BareAttribute(values.border) + QStringLiteral(" cellspacing=") +
                  BareAttribute(values.spacing) + QStringLiteral(" cellpadding=") + BareAttribute(values.padding) +
                  QStringLiteral(" width=") + BareAttribute(values.width) + QStringLiteral("><TBODY>") + lineEnd;
    // The 16 is the length of the two closing tags added at the end.
    out.reserve(out.size() + rows * cellsOfRow.size() + 16);
    for (int r = 0; r < rows; ++r)
        out += cellsOfRow;
    return out + QStringLiteral("</TBODY></TABLE>");
}

// The values enter the style as they are; escaping for the attribute happens in StyleSpanWrap. The
// background comes last and has no separator after it, so a style without a background ends in ";
// ".
QString QuickStyleText(const QString &font, const QString &size, const QString &color, const QString &background)
{
    QString style;
    if (!font.isEmpty())
        style += QStringLiteral("FONT-FAMILY:") + font + QStringLiteral("; ");
    if (!size.isEmpty())
        style += QStringLiteral("FONT-SIZE:") + size + QStringLiteral("; ");
    if (!color.isEmpty())
        style += QStringLiteral("COLOR:") + color + QStringLiteral("; ");
    if (!background.isEmpty())
        style += QStringLiteral("BACKGROUND-COLOR:") + background;
    return style;
}

MarkupWrap StyleSpanWrap(const QString &style)
{
    // Both halves stay empty, so WrapText with this wrap returns the text unchanged.
    if (style.isEmpty())
        return {};
    return {QStringLiteral("<span style=") + QuotedAttribute(style) + QStringLiteral(" >"), QStringLiteral("</span>")};
}

MarkupWrap ClassWrap(const QString &tag, const QString &className)
{
    return {QLatin1Char('<') + tag + QStringLiteral(" class=") + BareAttribute(className) + QStringLiteral(" >"),
            QStringLiteral("</") + tag + QLatin1Char('>')};
}

int WholeNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

// Numeric text is written back in its plain form, so " 07 " is set as "7", while "50%" leaves the
// attribute alone. Only truly empty text removes it: a numeric field holding just blanks is also
// left as it is.
AttributeChange AttributeChangeFor(bool numeric, const QVariant &value)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return {AttributeChange::Remove, {}};
    if (!numeric)
        return {AttributeChange::Set, text};
    const int n = WholeNumber(text);
    if (n < 0)
        return {AttributeChange::Leave, {}};
    return {AttributeChange::Set, QString::number(n)};
}
