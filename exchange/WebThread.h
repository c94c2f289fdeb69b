#pragma once

#include "RequestEnvelope.h"

#include <QByteArray>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>

// A worker that posts one request at a time. Its input fields are written by the user interface thread
// only while it is idle; AnswerBody is read only after requestDone. A hard stop aborts the transfer at
// libcurl's next progress call and ends the loop: the thread is never killed.
class WebThread : public QThread
{
    Q_OBJECT
public:
    // Kind 0 serves the request log (the gateway's requests), kind 1 the system talk window.
    explicit WebThread(quint8 kind, QObject *parent = nullptr);
    ~WebThread() override;

    const quint8 Kind;
    QString ProxyUser;
    QString ProxyPass;
    QString ProxyHost;
    int ProxyPort = 80;
    QString Url;
    RequestFields Fields;
    QByteArray UserAgent = "Mozilla/4.0 (compatible); Korvan Shop 6";
    int SocketTimeoutMs = 600000;
    int KeepAliveSeconds = 60;
    // A longer answer fails the request (AnswerTooLarge); 0 means no bound.
    qint64 MaxAnswerBytes = 0;

    // Set by startRequest, cleared by NotifyDone; both in the user interface thread.
    bool RequestPending = false;
    QByteArray AnswerBody;
    // Why the last request got no answer, for the log; empty after an answer.
    QString ErrorText;
    bool AnswerTooLarge = false;

    void startRequest();
    // Aborts the request in flight and ends the loop; callable from any thread.
    void stop();
    bool stopRequested() const { return m_stop.load(); }

signals:
    // Emitted in the user interface thread once NotifyDone has run.
    void requestDone();

protected:
    void run() override;

private:
    // Reaches the user interface thread through a queued signal.
    Q_SIGNAL void finishedInWorker(quint64 serial);
    void NotifyDone(quint64 serial);
    void execute();

    std::atomic<quint64> m_wanted{0};
    quint64 m_served = 0;
    quint64 m_expected = 0;
    std::atomic<bool> m_stop{false};
    QSemaphore m_wake;
    QByteArray m_answer;
    QString m_error;
    bool m_tooLarge = false;
};
