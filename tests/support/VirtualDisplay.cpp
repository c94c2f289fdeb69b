/*
 * Brings up an X server and, on request, a window manager as child processes, step by step in the
 * constructor. The server comes first because the display name read from its output goes into the
 * window manager's environment. A step that fails leaves through fail(), which stops what already
 * runs, and m_ok turns true only after the last step.
 */
#include "VirtualDisplay.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

namespace {

// Children of a test end with it, even when it dies without cleaning up.
void endWithParent(QProcess &p)
{
    // The modifier runs in the child before the program is executed, so it has to be set before
    // start().
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Asks first and kills after 3 seconds; a process that is not running returns at once, so repeated
// calls do nothing.
void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(2000);
    }
}

} // namespace

VirtualDisplay::VirtualDisplay(bool withWindowManager, const QString &screen)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        fail(QStringLiteral("Xvfb is not installed"));
        return;
    }
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (withWindowManager && openbox.isEmpty()) {
        fail(QStringLiteral("openbox is not installed"));
        return;
    }
    // The server picks a free display number itself and writes it to its standard output.
    endWithParent(m_server);
    m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(5000)) {
        fail(QStringLiteral("Xvfb does not start: ") + m_server.errorString());
        return;
    }
    // The number may arrive in pieces, so output is gathered up to its newline. Waits of 200 ms
    // let the loop notice early that the server has ended.
    QDeadlineTimer deadline(10000);
    QByteArray out;
    while (!out.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(200);
        out += m_server.readAllStandardOutput();
    }
    const QByteArray number = out.trimmed();
    if (number.isEmpty()) {
        fail(QStringLiteral("Xvfb names no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError()));
        return;
    }
    // Output "57" with its newline gives ":57".
    m_name = QLatin1Char(':') + QString::fromLatin1(number);
    if (withWindowManager) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the child gets this DISPLAY; the test's own environment stays as it was.
        env.insert(QStringLiteral("DISPLAY"), m_name);
        m_windowManager.setProcessEnvironment(env);
        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithParent(m_windowManager);
        m_windowManager.start(openbox, {QStringLiteral("--sm-disable")});
        if (!m_windowManager.waitForStarted(5000)) {
            fail(QStringLiteral("openbox does not start: ") + m_windowManager.errorString());
            return;
        }
        // Give it the moment it needs to take the screen; the tests wait for frames themselves.
        QThread::msleep(300);
        if (m_windowManager.state() != QProcess::Running) {
            fail(QStringLiteral("openbox ended at once"));
            return;
        }
    }
    m_ok = true;
}

VirtualDisplay::~VirtualDisplay()
{
    // The window manager is a client of the server, so it goes first.
    stop(m_windowManager);
    stop(m_server);
}

void VirtualDisplay::stopServer()
{
    // ok() and name() keep their values afterwards.
    stop(m_windowManager);
    stop(m_server);
}

bool VirtualDisplay::fail(const QString &why)
{
    m_whyNot = why;
    stop(m_windowManager);
    stop(m_server);
    return false;
}
