#include "ShopServer.h"

#include <QDeadlineTimer>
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
int freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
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
        env.insert(QStringLiteral("KSHOP_SERVER_DATA"), m_data.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_data.filePath(QStringLiteral("server.log")), QIODevice::Append);
        // Its own process group, so that PHP's workers can be stopped with it; and stopped too when the
        // test dies without cleaning up.
        m_process.setChildProcessModifier([] {
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        });
        m_process.start(QStringLiteral(KSHOP_SOURCE_DIR "/server/start"), {QString::number(m_port)});
        if (!m_process.waitForStarted(5000)) {
            m_error = m_process.errorString();
            return false;
        }
        if (waitUntilAnswering(15000))
            return true;
        stop();
    }
    m_error = QStringLiteral("The server does not answer: ") + log();
    return false;
}

bool ShopServer::waitUntilAnswering(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running)
            return false;
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (s.waitForConnected(500)) {
            s.write("GET / HTTP/1.0\r\n\r\n");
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
    if (group > 0)
        ::kill(-group, SIGTERM);
    if (!m_process.waitForFinished(5000) && group > 0) {
        ::kill(-group, SIGKILL);
        m_process.waitForFinished(2000);
    }
}

bool ShopServer::setSwitch(const QString &mode, const QString &value, int count, int delayMs, int skip)
{
    QJsonObject o;
    o.insert(QStringLiteral("mode"), mode);
    o.insert(QStringLiteral("value"), value);
    o.insert(QStringLiteral("count"), count);
    o.insert(QStringLiteral("delay_ms"), delayMs);
    o.insert(QStringLiteral("skip"), skip);
    QSaveFile f(m_data.filePath(QStringLiteral("test_switch.json")));
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(o).toJson()) > 0 && f.commit();
}
