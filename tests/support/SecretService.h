#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A desktop secret service of the test's own: a private session bus and a keyring daemon on it, unlocked,
// with its keyrings in a temporary folder. start() points this process's DBUS_SESSION_BUS_ADDRESS at it,
// so the user's own keyring is never touched; both processes are stopped when the object goes away.
class SecretService
{
public:
    SecretService();
    ~SecretService();

    bool start();
    void stop();
    QString error() const { return m_error; }

    // While one lives, no secret service answers (as on a machine without a desktop session).
    class Absent
    {
    public:
        Absent();
        ~Absent();

    private:
        QByteArray m_address;
    };

private:
    bool waitForName(int timeoutMs);

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    QString m_error;
};
