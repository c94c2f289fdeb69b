#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The lines of the request log: the newest at the end, at most a fixed number of them. A text of
// several lines counts by its lines, as a memo shows them.
class RequestLog
{
public:
    static constexpr int MaxLines = 70;

    void append(const QString &text);
    void clear();
    const QStringList &lines() const { return m_lines; }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

    // Called after every change, for a window that shows the lines.
    std::function<void()> changed;

private:
    QStringList m_lines;
};
