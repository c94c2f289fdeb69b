/*
 * Passes each traced text with the current time to a single handler, which runs inside trace(),
 * before the caller goes on.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

// Traces executed statements and connects to whoever listens; off until switched on.
class FbSqlMonitor : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QString &text, const QDateTime &time)>;

    explicit FbSqlMonitor(QObject *parent = nullptr) : QObject(parent) {}

    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }
    // Replaces the handler set before; an empty one makes trace() do nothing.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    void trace(const QString &text)
    {
        if (m_active && m_handler)
            m_handler(text, QDateTime::currentDateTime());
    }

private:
    bool m_active = false;
    Handler m_handler;
};
