/*
 * Answers each HTTP request with bytes from the test's handler. Data is gathered per socket in
 * m_pending until requestLength() finds the request whole; then the command is cut out of the
 * body, recorded and passed to the handler, and the connection is closed after the answer. All of
 * this runs in slots, so the owning thread's event loop has to turn.
 */
#include "ScriptedServer.h"

#include "platform/zip/ZipArchive.h"

#include <QTcpSocket>

ScriptedServer::ScriptedServer(Handler handler) : m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedServer::onConnection);
}

bool ScriptedServer::listen()
{
    // Port 0 lets the system choose a free port, so baseUrl() is meaningful only after this
    // succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QByteArray ScriptedServer::zipFileAnswer(const QList<QPair<QString, QByteArray>> &entries)
{
    QList<ZipEntry> list;
    for (const auto &e : entries)
        list.append({e.first, e.second});
    QByteArray archive;
    ZipArchive::pack(list, &archive);
    return QByteArray("ZIP_FILE") + archive;
}

void ScriptedServer::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

// With "POST / HTTP/1.1", "Content-Length: 5" and the blank line, the head ends at 34: body "ab"
// gives -1, and "abcde" gives 34 + 4 + 5 = 43. Without the header the body counts as empty.
qsizetype ScriptedServer::requestLength(const QByteArray &received)
{
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return -1;
    qsizetype length = 0;
    for (const QByteArray &line : received.left(headerEnd).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    return received.size() - (headerEnd + 4) < length ? -1 : headerEnd + 4 + length;
}

void ScriptedServer::onData(QTcpSocket *socket)
{
    QByteArray &request = m_pending[socket];
    request += socket->readAll();
    if (requestLength(request) < 0)
        return;
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    // The command is the text part named "command" of the multipart body.
    QString command;
    const QByteArray marker = "name=\"command\"\r\n\r\n";
    const qsizetype at = body.indexOf(marker);
    if (at >= 0) {
        const qsizetype from = at + marker.size();
        command = QString::fromLatin1(body.mid(from, body.indexOf("\r\n", from) - from));
    }
    // Recorded before the handler is called, so the call number starts at 1. A request without the
    // marker is recorded as an empty command.
    m_commands << command;
    const QByteArray answer = m_handler(command, int(m_commands.size()));
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                  "Content-Length: " +
                  QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
    // Qt closes the socket only after the written answer has gone out.
    socket->disconnectFromHost();
    request.clear();
}
