#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A program run as a child process of a test: its standard output read line by line, real signals sent
// to it, its end awaited with a time limit. It is killed when the object goes away and dies with the test.
class ProgramProcess
{
public:
    ProgramProcess();
    ~ProgramProcess();

    // Environment entries over the test's own ("QT_QPA_PLATFORM", "DISPLAY"); set before start().
    void setEnvironment(const QString &name, const QString &value);
    // The program's error output comes among its lines instead of going to the test's; set before start().
    void readErrors() { m_process.setProcessChannelMode(QProcess::MergedChannels); }
    bool start(const QString &program, const QStringList &arguments);
    // Waits until the program has written a line that starts with the text; false after the time limit or
    // when the program ended first.
    bool waitForLine(const QString &text, int timeoutMs);
    void sendSignal(int signal);
    // Waits for the end; false (and the program killed) when it does not end within the time limit.
    bool waitForEnd(int timeoutMs);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // The exit code; -1 when a signal killed it.
    int exitCode() const;
    QString output() const { return m_lines.join(QLatin1Char('\n')); }

private:
    void readLines();

    QProcess m_process;
    QProcessEnvironment m_env;
    QStringList m_lines;
    QByteArray m_partial;
};
