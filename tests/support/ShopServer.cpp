/*
 * Launches the shop server's start script for a test and watches it from outside, through its
 * port, its log file, its SQLite file and /proc. start() writes the switch file first, then picks
 * a port, launches the script and polls until an HTTP answer comes; stop() signals the process
 * group and waits for its processes to go. The data folder ties this together: it is passed in
 * KSHOP_SERVER_DATA, child processes inherit that variable, and processesOf() finds them by it.
 */
#include "ShopServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
// Port 0 lets the kernel choose a free port. The probe closes on return, so the number is free but
// not reserved; start() asks for a new one on each attempt. 0 means that not even the probe could
// listen.
int freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

struct ProcStat
{
    QByteArray comm;
    char state = 0;
    qint64 parent = 0;
};

// "pid (comm) state ppid ..."; the name may hold blanks and brackets, so it ends at the last ")".
ProcStat procStat(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    ProcStat st;
    // A process that has ended meanwhile gives the default result: no name, state 0, parent 0.
    if (!f.open(QIODevice::ReadOnly))
        return st;
    const QByteArray line = f.readAll();
    const int open = line.indexOf('(');
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return st;
    st.comm = line.mid(open + 1, close - open - 1);
    // Skips the bracket and the blank after it. For "12 (php) S 7 ..." the brackets are at 3 and
    // 7, so the name is "php" and the rest starts at 9 with "S" and "7".
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() > 1) {
        st.state = rest.at(0).isEmpty() ? 0 : rest.at(0).at(0);
        st.parent = rest.at(1).toLongLong();
    }
    return st;
}
} // namespace

ShopServer::ShopServer() = default;

ShopServer::~ShopServer()
{
    stop();
}

QString ShopServer::log() const
{
    QFile f(m_data.filePath(QStringLiteral("server.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool ShopServer::start()
{
    if (!m_data.isValid()) {
        m_error = QStringLiteral("No temporary folder");
        return false;
    }
    // The switch file turns the test commands on; it starts with plain answers.
    if (!clearSwitch()) {
        m_error = QStringLiteral("The switch file cannot be written");
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freeLoopbackPort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &name : m_environment.keys())
            env.insert(name, m_environment.value(name));
        // Set after the test's own variables, so that none of them can replace the folder
        // processesOf() looks for.
        env.insert(QStringLiteral("KSHOP_SERVER_DATA"), m_data.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Appending keeps the output of earlier attempts, so log() shows them all in the error
        // text.
        m_process.setStandardOutputFile(m_data.filePath(QStringLiteral("server.log")), QIODevice::Append);
        // Its own process group, so that it can be stopped with everything it started; and stopped too
        // when the test dies without cleaning up, also when that happens before the signal was asked for.
        const pid_t test = ::getpid();
        // setsid() makes the child's pid the id of its new group, which is why stop() can signal
        // the group as minus the process id.
        m_process.setChildProcessModifier([test] {
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != test)
                ::_exit(1);
        });
        m_process.start(QStringLiteral(KSHOP_SOURCE_DIR "/server/start"), {QString::number(m_port)});
        // A script that cannot be launched at all ends start() here; only a server that does not
        // answer gets another port.
        if (!m_process.waitForStarted(5000)) {
            m_error = m_process.errorString();
            return false;
        }
        if (waitUntilAnswering(15000))
            return true;
        // Clears away what is left of this attempt, since the same QProcess is started again with
        // the next port.
        stop();
    }
    m_error = QStringLiteral("The server does not answer: ") + log();
    return false;
}

bool ShopServer::waitUntilAnswering(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // A script that has already ended cannot answer any more, so the next attempt need not
        // wait for the time-out.
        if (m_process.state() != QProcess::Running)
            return false;
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (s.waitForConnected(500)) {
            s.write("GET / HTTP/1.0\r\n\r\n");
            // Any status line will do, an error page too; an open port without an HTTP answer does
            // not count.
            if (s.waitForReadyRead(1000) && s.readAll().startsWith("HTTP/"))
                return true;
        }
        QThread::msleep(50);
    }
    return false;
}

void ShopServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    const pid_t group = pid_t(m_process.processId());
    // A process id of 0 must not get through: kill() with 0 would signal the test's own group.
    if (group > 0)
        ::kill(-group, SIGTERM);
    if (!m_process.waitForFinished(5000) && group > 0) {
        ::kill(-group, SIGKILL);
        m_process.waitForFinished(2000);
    }
    // What the script started ends with it; the data folder goes only after that.
    QDeadlineTimer deadline(5000);
    // The script's end does not prove that its children are gone, so /proc is asked too, for 5 s
    // at most.
    while (!processes().isEmpty() && !deadline.hasExpired())
        QThread::msleep(50);
}

QStringList ShopServer::query(const QString &sql) const
{
    QProcess php;
    php.start(QStringLiteral("php"),
              {QStringLiteral("-r"),
               QStringLiteral("$d = new PDO('sqlite:' . $argv[1]); $d->exec('PRAGMA busy_timeout = 10000');"
                              "foreach ($d->query($argv[2], PDO::FETCH_NUM) as $row) {"
                              "echo implode('|', array_map(fn($v) => $v === null ? 'NULL' : $v, $row)), \"\\0\"; }"),
               m_data.filePath(QStringLiteral("shop.sqlite")), sql});
    if (!php.waitForFinished(30000) || php.exitCode() != 0)
        return {QStringLiteral("<query failed>")};
    // Each row ends with a zero byte, so texts may hold line breaks. "a|b" and "c|d" split into
    // three parts, the last one empty and dropped below; a query without rows leaves just that
    // empty part and so gives an empty list.
    QStringList rows = QString::fromUtf8(php.readAllStandardOutput()).split(QChar(0));
    rows.removeLast();
    return rows;
}

QList<qint64> ShopServer::processesOf(const QString &dataFolder)
{
    // Compared with whole entries of the environment, so a folder whose path merely begins with
    // this one does not match.
    const QByteArray mark = "KSHOP_SERVER_DATA=" + dataFolder.toLocal8Bit();
    QList<qint64> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
        // A process that has ended but was not reaped yet shows no environment.
        if (f.open(QIODevice::ReadOnly) && f.readAll().split('\0').contains(mark) && procStat(pid).state != 'Z')
            out << pid;
    }
    return out;
}

QList<qint64> ShopServer::workers() const
{
    const QList<qint64> all = processes();
    QList<qint64> out;
    for (qint64 pid : all) {
        const ProcStat st = procStat(pid);
        // With a script 100, PHP's server 101 under it and workers 102 and 103 under that, only
        // 102 and 103 pass: the parent of 101 is not a PHP process.
        if (st.comm == "php" && all.contains(st.parent) && procStat(st.parent).comm == "php")
            out << pid;
    }
    return out;
}

bool ShopServer::setSwitch(const QString &mode, const QString &value, int count, int delayMs, int skip)
{
    QJsonObject o;
    o.insert(QStringLiteral("mode"), mode);
    o.insert(QStringLiteral("value"), value);
    o.insert(QStringLiteral("count"), count);
    o.insert(QStringLiteral("delay_ms"), delayMs);
    o.insert(QStringLiteral("skip"), skip);
    // QSaveFile puts the new file in place only at commit(), so a server reading meanwhile finds
    // the old switch or the new one, not half of it.
    QSaveFile f(m_data.filePath(QStringLiteral("test_switch.json")));
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(o).toJson()) > 0 && f.commit();
}
