#pragma once

#include <QProcess>
#include <QString>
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

private:
    bool waitUntilAnswering(int timeoutMs);

    QTemporaryDir m_data;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
