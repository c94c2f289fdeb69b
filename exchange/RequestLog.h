#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The lines of the request log: the newest at the end, at most a fixed number of them. A text of
// several lines counts by its lines, as a memo shows them. A text longer than MaxEntryChars keeps only its
// beginning and a note of its length, so the log and the window showing it stay small whatever comes.
class RequestLog
{
public:
    static constexpr int MaxLines = 70;
    static constexpr int MaxEntryChars = 16384;
    // How much of an answer the request engine shows; well under MaxEntryChars.
    static constexpr int AnswerPreviewBytes = 8192;

    void append(const QString &text);
    void clear();
    const QStringList &lines() const { return m_lines; }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

    // Called after every change, for a window that shows the lines.
    std::function<void()> changed;

private:
    QStringList m_lines;
};
