#pragma once

#include "AnswerStream.h"
#include "ExtractRule.h"
#include "RequestLog.h"
#include "WorkerSlots.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class ConnectParams;
class QEventLoop;
class TextCodec;
class WebThread;
struct RequestFields;

// Sends the gateway's commands, one at a time, on worker threads held in numbered slots. The user
// interface thread waits in an event loop, so windows stay alive; a hard stop retires the slot's worker
// (it aborts its transfer and ends by itself) and the next request gets a fresh worker in the next slot.
class RequestEngine : public QObject
{
    Q_OBJECT
public:
    explicit RequestEngine(QObject *parent = nullptr);
    ~RequestEngine() override;

    // Read anew for every request: address, login, password, proxy, code page, and the limits in Shop.ini.
    void setConnectParams(ConnectParams *params) { m_params = params; }
    ConnectParams *connectParams() const { return m_params; }
    RequestLog &log() { return m_log; }

    // Sends one command. An empty message key means success; otherwise it is a message key of the
    // gateway's language set and answer holds the text that goes with it. The lists are copied. A
    // "ZIP_FILE" answer is unpacked as the rule allows; one with an entry outside it writes nothing
    // ("ZipEntryRefused", the entry's name as the answer). With textAsStream, the text of a successful
    // plain or "ZIP_RESULT" answer is neither unpacked nor decoded: answer gets its beginning, and the
    // caller reads it whole through lastAnswer() (AnswerStream), so a large answer is held once, as it came.
    void SendRequest(const QString &scriptPath, const QString &command, const QString &options, const QString &dataFile,
                     const QByteArray &xmlText, const ExtractRule &extract, const QStringList &paramList,
                     const QStringList &fileList, QString &messageKey, QString &answer, bool textAsStream = false);
    // The raw bytes behind the last answer output, for callers that decode a part of it themselves; empty
    // after a "ZIP_RESULT" taken as a stream.
    QByteArray lastAnswerBytes() const { return m_lastFrom == 0 ? m_lastBytes : m_lastBytes.mid(m_lastFrom); }
    // The text of the last answer taken as a stream; empty otherwise. It is kept until the next request.
    AnswerSource lastAnswer() const { return m_lastAnswer; }

    // The texts of a request in the shop's code page, the password digest and the limits of Shop.ini. False
    // with the message key, its text and the log's answer when the code page is unknown or cannot carry a
    // text. Every sender of requests builds its fields here.
    static bool PrepareFields(const ConnectParams &params, const QString &command, const QString &options,
                              const QStringList &paramList, RequestFields &fields, QString &messageKey, QString &answer,
                              QString &logText);
    // "[" + the time of day in the long format + "]", as every line of the request log begins.
    static QString stamp();
    // The beginning of a long answer and its size, for the log and for messages.
    static QString preview(const TextCodec &codec, QByteArrayView bytes);
    // The proxy and the address of the script, from the connection settings.
    static void AimWorker(WebThread &worker, const ConnectParams &params, const QString &scriptPath);

    // Hard stop of the request in flight: SendRequest returns "Terminated".
    void KillRequest();

    bool busy() const { return m_busy; }
    int SlotIndex() const { return m_slots.index(); }
    // Workers whose request was stopped; each ends by itself once its transfer is aborted.
    QList<QPointer<WebThread>> retiredWorkers() const { return m_slots.retired(); }

    // Called once per request when it has waited longer than this (the gateway then offers the stop).
    std::function<void()> onLongWait;
    void setLongWaitSeconds(int seconds) { m_longWaitSeconds = seconds; }
    // Asked where to save a ZIP_FILE answer when no extract folder was given; empty means cancelled.
    std::function<QString()> chooseZipFile;
    // Connecting and each wait for data give up after this long without progress.
    void setSocketTimeoutMs(int ms) { m_socketTimeoutMs = ms; }

private:
    WebThread *worker();
    bool ServerWaitLoop();
    void finish(const QString &logText);

    ConnectParams *m_params = nullptr;
    RequestLog m_log;
    WorkerSlots m_slots{0};
    bool m_busy = false;
    bool m_requestDone = false;
    bool m_requestKilled = false;
    QEventLoop *m_waitLoop = nullptr;
    QElapsedTimer m_started;
    int m_longWaitSeconds = 30;
    int m_socketTimeoutMs = 600000;
    // The last answer output: its bytes from m_lastFrom on (kept so, not copied, until someone asks).
    QByteArray m_lastBytes;
    qsizetype m_lastFrom = 0;
    AnswerSource m_lastAnswer;
};
