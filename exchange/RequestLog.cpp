/*
 * Splits each text into lines, drops the oldest lines beyond the limit and then calls the
 * listener, if one is set.
 */
#include "RequestLog.h"

#include <QRegularExpression>

void RequestLog::append(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    if (text.size() > MaxEntryChars)
        m_lines +=
            (text.left(MaxEntryChars) + QStringLiteral(" ... [%1 characters]").arg(text.size())).split(lineBreak);
    else
        m_lines += text.split(lineBreak);
    // With 75 lines the first 5 go, leaving 70.
    if (m_lines.size() > MaxLines)
        m_lines.erase(m_lines.begin(), m_lines.begin() + (m_lines.size() - MaxLines));
    if (changed)
        changed();
}

void RequestLog::clear()
{
    m_lines.clear();
    if (changed)
        changed();
}
