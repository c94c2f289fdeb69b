/*
 * Runs a child program and collects its output without needing an event loop in the test. Output
 * is taken from the process only by readLines(), which waitForLine() and waitForEnd() call, so
 * output() shows what those waits have read so far. Whole lines go to m_lines, and an unfinished
 * end stays in m_partial.
 */
#include "ProgramProcess.h"

#include <QDeadlineTimer>

#include <signal.h>
#include <sys/prctl.h>

ProgramProcess::ProgramProcess() : m_env(QProcessEnvironment::systemEnvironment())
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs in the child before the program is loaded. The kernel then kills the child even when
    // the test crashes and no destructor runs.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

ProgramProcess::~ProgramProcess()
{
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

void ProgramProcess::setEnvironment(const QString &name, const QString &value)
{
    m_env.insert(name, value);
}

bool ProgramProcess::start(const QString &program, const QStringList &arguments)
{
    m_process.setProcessEnvironment(m_env);
    m_process.start(program, arguments);
    return m_process.waitForStarted(5000);
}

void ProgramProcess::readLines()
{
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    // From "ab\ncd" the line "ab" is taken and "cd" waits for its newline.
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
    }
}

bool ProgramProcess::waitForLine(const QString &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Counting from zero makes lines read by earlier calls match too. The time limit is tested
    // after the scan, so a limit of 0 still checks what has already arrived.
    qsizetype seen = 0;
    for (;;) {
        readLines();
        for (; seen < m_lines.size(); ++seen) {
            if (m_lines.at(seen).startsWith(text))
                return true;
        }
        if (deadline.hasExpired() || !running())
            return false;
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
}

void ProgramProcess::sendSignal(int signal)
{
    if (running())
        ::kill(pid_t(m_process.processId()), signal);
}

bool ProgramProcess::waitForEnd(int timeoutMs)
{
    // The state is asked first because waitForFinished() returns false for a process that has
    // already ended.
    const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
    readLines();
    if (!ended) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    return ended;
}

int ProgramProcess::exitCode() const
{
    if (m_process.exitStatus() == QProcess::CrashExit)
        return -1;
    return m_process.exitCode();
}
