/*
 * Runs a private D-Bus session bus with a gnome-keyring-daemon on it, all inside a temporary
 * folder, and points this process's DBUS_SESSION_BUS_ADDRESS there. start() goes step by step,
 * since the keyring needs the bus's address and the environment is changed only once the keyring
 * answers to its name; a failed step leaves its reason in m_error. stop() takes both down again.
 * Absent does the reverse for a scope: it hides whatever bus address is set.
 */
#include "SecretService.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

namespace {

// A session bus that starts no service on demand: only the keyring started here may own the name.
const char busConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Runs in the child before the daemon is loaded, so a crashed test leaves no daemon behind.
void dieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// Asks the process to end and kills it only after five seconds; the second wait collects the
// killed process. A process that never started returns at once, so stop() can be called after any
// failed step.
void stopProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(2000);
    }
}

} // namespace

SecretService::SecretService() = default;

SecretService::~SecretService()
{
    stop();
}

bool SecretService::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("No temporary folder");
        return false;
    }
    const QString runtime = m_dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    // The folder is used as XDG_RUNTIME_DIR, which has to belong to its owner alone. The bus
    // socket and the keyring's control files go into it too.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(m_dir.filePath(QStringLiteral("data")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("home")));
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    {
        // The block closes the file, and so flushes it, before dbus-daemon reads it.
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly) || f.write(QString::fromLatin1(busConfig).arg(runtime).toUtf8()) <= 0) {
            m_error = QStringLiteral("The bus configuration cannot be written");
            return false;
        }
    }
    m_bus.setChildProcessModifier(dieWithParent);
    // With --nofork the daemon stays the direct child that stop() can end. The address is printed
    // to descriptor 1, the standard output read below.
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon does not start: ") + m_bus.errorString();
        return false;
    }
    QDeadlineTimer deadline(10000);
    // Waiting for a whole line keeps a half-written address from being taken.
    while (!m_bus.canReadLine() && !deadline.hasExpired())
        m_bus.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon tells no address");
        stop();
        return false;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Data and home folders of its own keep the test keyring apart from the user's real ones.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    // Without a display the daemon cannot put a prompt on the X screen in the middle of a test.
    env.remove(QStringLiteral("DISPLAY"));
    m_keyring.setProcessEnvironment(env);
    m_keyring.setChildProcessModifier(dieWithParent);
    // --foreground keeps the daemon as this child, and --unlock makes it read the password from
    // its standard input.
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets"),
                     QStringLiteral("--control-directory=") + runtime});
    if (!m_keyring.waitForStarted(5000)) {
        m_error = QStringLiteral("gnome-keyring-daemon does not start: ") + m_keyring.errorString();
        stop();
        return false;
    }
    // The login keyring is made with this password and left unlocked.
    m_keyring.write("test keyring");
    m_keyring.waitForBytesWritten(5000);
    // The password has no line end, so closing the channel is what tells the daemon that it is
    // complete.
    m_keyring.closeWriteChannel();
    // A started process is not enough: clients find the service by its bus name, so that name must
    // have an owner first.
    if (!waitForName(10000)) {
        m_error =
            QStringLiteral("The keyring does not come on the bus (%1): ")
                .arg(m_keyring.state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended")) +
            QString::fromUtf8(m_keyring.readAllStandardError() + m_keyring.readAllStandardOutput());
        stop();
        return false;
    }
    // Set last, so a failed start leaves the process's environment as it was.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    return true;
}

bool SecretService::waitForName(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // A keyring that has ended can no longer take the name, so the wait stops early.
        if (m_keyring.state() != QProcess::Running)
            return false;
        // Each round asks through a separate dbus-send process, so the test itself opens no
        // connection to the bus. A reply with "boolean true" means the name is owned.
        QProcess ask;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        ask.setProcessEnvironment(env);
        ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                   QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                   QStringLiteral("string:org.freedesktop.secrets")});
        if (ask.waitForFinished(2000) && ask.readAllStandardOutput().contains("boolean true"))
            return true;
        QThread::msleep(100);
    }
    return false;
}

void SecretService::stop()
{
    // The keyring is a client of the bus, so it ends first.
    stopProcess(m_keyring);
    stopProcess(m_bus);
    // The variable is removed only while it still holds this bus's address; a value set since then
    // stays.
    if (!m_address.isEmpty() && qgetenv("DBUS_SESSION_BUS_ADDRESS") == m_address.toUtf8())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

SecretService::Absent::Absent() : m_address(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

SecretService::Absent::~Absent()
{
    // An address that was unset or empty at the start leaves the variable unset.
    if (!m_address.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
}
