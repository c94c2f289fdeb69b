#pragma once

#include <QString>
#include <QVariant>

// The markup the HTML editor's commands write in code mode (and the pieces visual mode pastes), without
// any widget. Values the user typed are escaped where they enter markup, so none can end its attribute or
// its tag.

// The text around a selection: the opening goes in before it, the closing after it.
struct MarkupWrap
{
    QString opening;
    QString closing;
};

// An attribute value with '&', '"' and '<' written as references.
QString EscapeAttributeValue(const QString &value);
// The value in double quotes, escaped.
QString QuotedAttribute(const QString &value);
// The value as it stands when it is a plain word (letters, digits, "#", "%", ".", "-", "_"); any other value
// in double quotes, escaped.
QString BareAttribute(const QString &value);

// Puts the wrap around the characters start .. start + length of a text (positions in characters, clamped
// to the text): the closing first, then the opening.
QString WrapText(const QString &text, int start, int length, const MarkupWrap &wrap);

MarkupWrap TagWrap(const QString &tag);
// "<div align="left">" and "</div>" for "left", "center" or "right".
MarkupWrap JustifyWrap(const QString &align);
// "<ol>" or "<ul>" holding one item, each part on a line of its own.
QString ListMarkup(bool ordered, const QString &lineEnd);

// The link dialog's values: an empty value leaves its attribute out; the target is written bare.
QString LinkOpeningTag(const QString &href, const QString &target, const QString &title, const QString &name);
// A link to an attached file, opening in a new window.
MarkupWrap FileLinkWrap(const QString &path);
QString ImageMarkup(const QString &path);

// The table dialog's values, as the user typed them.
struct TableValues
{
    QString rows = QStringLiteral("3");
    QString cols = QStringLiteral("3");
    QString spacing = QStringLiteral("2");
    QString padding = QStringLiteral("2");
    QString width = QStringLiteral("100%");
    QString border = QStringLiteral("1");
};
// A count of rows or columns: a whole number from 0 up to limit (a larger one is limit); any other text 1.
int TableCount(const QString &text, int limit);
// The table with its rows of empty cells, the rows bounded by maxRows and the columns by maxCols.
QString TableMarkup(const TableValues &values, const QString &lineEnd, int maxRows, int maxCols);

// The inline style of the quick style dialog: the properties that have a value, in their order.
QString QuickStyleText(const QString &font, const QString &size, const QString &color, const QString &background);
// "<span style="..." >" and "</span>"; nothing when the style is empty.
MarkupWrap StyleSpanWrap(const QString &style);
// "<TAG class=name >" and "</TAG>".
MarkupWrap ClassWrap(const QString &tag, const QString &className);

// How an attribute of the inspector is written: an empty value removes it; a numeric one is written only
// when it is a whole number of at least 0 (it is left as it is otherwise); any other value is set as text.
struct AttributeChange
{
    enum Kind { Remove, Set, Leave };
    Kind kind = Leave;
    QString value;
};
AttributeChange AttributeChangeFor(bool numeric, const QVariant &value);
// The text as a whole number of at least 0; -1 when it is not one.
int WholeNumber(const QString &text);
