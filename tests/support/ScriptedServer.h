#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A loopback HTTP server whose answers a test writes, for servers that misbehave in ways the stand-in shop
// server does not (archives with hostile names, parts that never end). Each POST gets the handler's bytes
// for its command as the whole answer; the connection is closed after it.
class ScriptedServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<QByteArray(const QString &command, int call)>;

    explicit ScriptedServer(Handler handler);

    // Listens on 127.0.0.1, on a free port.
    bool listen();
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // The commands received, in order.
    QStringList commands() const { return m_commands; }

    // The length of the HTTP request at the start of what was received (head and body by its Content-Length),
    // or -1 while it is not all in.
    static qsizetype requestLength(const QByteArray &received);

    // "ZIP_FILE" followed by an archive of the entries (name => bytes), in the order given.
    static QByteArray zipFileAnswer(const QList<QPair<QString, QByteArray>> &entries);

private:
    void onConnection();
    void onData(QTcpSocket *socket);

    Handler m_handler;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QStringList m_commands;
};
