#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The stand-in shop server for a test: started on a free loopback port with a fresh data folder (the
// demo shop), stopped with its whole process group when the object goes away.
class ShopServer
{
public:
    ShopServer();
    ~ShopServer();

    // Starts the server and waits until it answers; false (with the reason in error()) when it does not.
    bool start();
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int port() const { return m_port; }
    QString dataFolder() const { return m_data.path(); }
    QString error() const { return m_error; }
    QString log() const;

    static QString demoLogin() { return QStringLiteral("admin"); }
    static QString demoPassword() { return QStringLiteral("admin"); }
    // A demo user whose login and password are outside ASCII, for the code page.
    static QString cyrillicLogin() { return QStringLiteral("менеджер"); }
    static QString cyrillicPassword() { return QStringLiteral("пароль"); }

    // The next count answers (-1: all) misbehave: "keyword" (the value as the answer), "empty", "junk",
    // "corrupt_zip" (value "ZIP_FILE" or "ZIP_RESULT"), "delay" (delayMs, then the usual answer); the first
    // skip answers pass as usual.
    bool setSwitch(const QString &mode, const QString &value = QString(), int count = 1, int delayMs = 0, int skip = 0);
    // Back to plain answers; the test commands stay on.
    bool clearSwitch() { return setSwitch(QStringLiteral("none")); }

    // A variable for server/start's environment (its limits), taken by the next start().
    void setEnvironment(const QString &name, const QString &value) { m_environment.insert(name, value); }
    // The rows of a query on the server's own database, one "a|b|c" line per row (NULL as "NULL").
    QStringList query(const QString &sql) const;
    // Every live process that runs with this data folder: the scripts, PHP's server and its workers.
    QList<qint64> processes() const { return processesOf(dataFolder()); }
    static QList<qint64> processesOf(const QString &dataFolder);
    // The PHP workers among them (PHP processes whose parent is PHP's server).
    QList<qint64> workers() const;

private:
    bool waitUntilAnswering(int timeoutMs);

    QTemporaryDir m_data;
    QProcessEnvironment m_environment;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
