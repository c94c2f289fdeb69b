#pragma once

#include "WorkerSlots.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class ConnectParams;
class RequestLog;
class WebThread;

// The system talk window's own requests, independent of the gateway's: one at a time, on worker threads of a
// pool of its own. It never waits in a loop of its own: the answer comes back through the event loop, so a
// poll and a gateway transfer can each wait while the other runs. A request still unanswered after the time
// limit is abandoned: its worker aborts the transfer and ends by itself, and the next request takes a fresh
// worker in the next slot. No thread is ever terminated.
class TalkRequester : public QObject
{
    Q_OBJECT
public:
    static constexpr int SlotCount = 300;
    // Gets the data of the answer: the text of a RETURN_VALUE, "QUERY_EXECUTE", or the XML of a ZIP_RESULT;
    // empty for an error keyword, an empty or unknown answer, a broken archive and a request abandoned.
    using Done = std::function<void(const QString &returnValue)>;

    explicit TalkRequester(QObject *parent = nullptr);
    ~TalkRequester() override;

    // Read anew for every request, as the gateway's requests read them.
    void setConnectParams(ConnectParams *params) { m_params = params; }
    // The request log the requests and answers are written to (the gateway's).
    void setLog(RequestLog *log) { m_log = log; }
    // A request is abandoned once it has waited more than this many whole seconds.
    void setTimeLimitSeconds(int seconds) { m_limitSeconds = seconds; }

    // Sends one command with its options and nothing else. Done is called once, later, from the event loop.
    // False, and done is not called, while a request is in flight or without connection settings.
    bool start(const QString &scriptPath, const QString &command, const QString &options, Done done);
    bool busy() const { return m_inFlight; }
    // Abandons the request in flight without calling its done (the window closes, the shop changes).
    void cancel();
    // The slot whose worker the next request uses, from 1 to SlotCount.
    int slotIndex() const { return m_slots.index(); }
    ConnectParams *connectParams() const { return m_params; }
    // Why the last answer carried no data, as the gateway's message key ("WrongPassword", "AccessDenied",
    // "Terminated", ...), and the text the server gave after its keyword; empty after a data answer.
    QString lastMessageKey() const { return m_lastKey; }
    QString lastMessageText() const { return m_lastText; }

    struct Outcome
    {
        QString returnValue;
        QString logText;
        QString messageKey;
        QString messageText;
    };
    // What an answer gives and what the log says of it.
    static Outcome classify(const QByteArray &answer, const QByteArray &codePage, qint64 unpackLimit = 0);

private:
    WebThread *worker();
    void workerDone(WebThread *worker);
    void abandon();
    void retire();
    void finish(const Outcome &outcome);

    ConnectParams *m_params = nullptr;
    RequestLog *m_log = nullptr;
    // Workers of kind 1 (the system talk's), in a ring: a slot comes round again with a fresh worker, an
    // abandoned one is never reused.
    WorkerSlots m_slots{1, SlotCount};
    int m_limitSeconds = 10;
    bool m_inFlight = false;
    quint64 m_serial = 0;
    QByteArray m_codePage;
    qint64 m_answerLimit = 0;
    Done m_done;
    QTimer m_limit;
    QString m_lastKey;
    QString m_lastText;
};
