/*
 * Posts requests one after another on a worker thread and brings each result back to the thread
 * the object lives in. startRequest raises a serial and wakes the loop in run; execute builds the
 * body and posts it; a queued signal then carries the serial to NotifyDone, which publishes the
 * result and emits requestDone. The request fields must be filled before startRequest, whose
 * release store of the serial pairs with the acquire load in run.
 */
#include "WebThread.h"

#include "TMsMultiPartFormDataStream.h"
#include "platform/net/HttpPost.h"

#include <utility>

WebThread::WebThread(quint8 kind, QObject *parent) : QThread(parent), Kind(kind)
{
    connect(this, &WebThread::finishedInWorker, this, &WebThread::NotifyDone, Qt::QueuedConnection);
}

WebThread::~WebThread()
{
    // The loop must have returned before the members it uses are destroyed.
    stop();
    wait();
}

void WebThread::startRequest()
{
    RequestPending = true;
    AnswerBody.clear();
    ErrorText.clear();
    AnswerTooLarge = false;
    m_expected = m_wanted.load() + 1;
    m_wanted.store(m_expected, std::memory_order_release);
    m_wake.release();
}

void WebThread::stop()
{
    m_stop.store(true);
    m_wake.release();
}

void WebThread::run()
{
    while (!m_stop.load()) {
        // Only the newest serial counts: two starts before this load lead to one execute.
        const quint64 wanted = m_wanted.load(std::memory_order_acquire);
        if (wanted != m_served) {
            m_served = wanted;
            execute();
            emit finishedInWorker(wanted);
            continue;
        }
        // A permit left over from an earlier start merely costs one extra pass through the loop.
        m_wake.tryAcquire(1, 55);
    }
}

void WebThread::execute()
{
    m_answer.clear();
    m_error.clear();
    m_tooLarge = false;
    TMsMultiPartFormDataStream body;
    // A failed build leaves its reason in m_error; run still emits the signal, so the request ends
    // with an error text.
    if (!RequestEnvelope::build(Fields, body, &m_error))
        return;
    HttpPost http;
    http.setUrl(Url);
    http.setUserAgent(UserAgent);
    http.setContentType(body.ContentType);
    http.setProxy(ProxyHost, ProxyPort, ProxyUser, ProxyPass);
    http.setSocketTimeout(SocketTimeoutMs);
    http.setKeepAlive(KeepAliveSeconds);
    http.setStopFlag(&m_stop);
    http.setMaxAnswerBytes(MaxAnswerBytes);
    if (http.post(body.data())) {
        m_answer = http.answer();
    } else {
        m_error = http.errorText();
        m_tooLarge = http.tooLarge();
    }
}

void WebThread::NotifyDone(quint64 serial)
{
    // A late answer of a stopped worker, or of a request that was replaced, is dropped.
    if (m_stop.load() || serial != m_expected)
        return;
    // Handed over, not kept: the worker holds no copy of an answer it has delivered.
    AnswerBody = std::exchange(m_answer, QByteArray());
    ErrorText = m_error;
    AnswerTooLarge = m_tooLarge;
    RequestPending = false;
    emit requestDone();
}
