/*
 * Appends time-stamped lines to a file and flushes after each one, so a line is handed to the
 * system before log() returns.
 */
#include "platform/db/FbSqlLogger.h"

#include <QDateTime>

FbSqlLogger::FbSqlLogger(QObject *parent) : QObject(parent)
{
}

// The file before is closed first. Opening appends, so what the named file already holds is kept.
void FbSqlLogger::setFileName(const QString &fileName)
{
    if (m_file.isOpen())
        m_file.close();
    m_fileName = fileName;
    if (!m_fileName.isEmpty()) {
        m_file.setFileName(m_fileName);
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
}

void FbSqlLogger::log(const QString &line)
{
    if (!isActive() || !m_file.isOpen())
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    QByteArray bytes = (stamp + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8();
    m_file.write(bytes);
    m_file.flush();
}

void FbSqlLogger::flush()
{
    if (m_file.isOpen())
        m_file.flush();
}
