#pragma once

#include <QFile>
#include <QObject>
#include <QString>

// Writes executed statements, connects and disconnects, and transaction starts and ends to a log file,
// each line as soon as it is logged.
class FbSqlLogger : public QObject
{
    Q_OBJECT
public:
    explicit FbSqlLogger(QObject *parent = nullptr);

    // Starts a fresh file; an empty name switches the log off.
    void setFileName(const QString &fileName);
    QString fileName() const { return m_fileName; }
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active && !m_fileName.isEmpty(); }

    void log(const QString &line);
    // Lines are written at once; kept so callers may ask for pending lines to reach the file.
    void flush();

private:
    QString m_fileName;
    QFile m_file;
    bool m_active = true;
};
