#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>

// One HTTP POST (or GET) over libcurl, run to its end on the calling thread. Only http and https are allowed; no
// redirects are followed. A set stop flag ends the transfer at curl's next progress call, so a worker
// thread can be stopped without being killed.
class HttpPost
{
public:
    HttpPost();
    ~HttpPost();
    HttpPost(const HttpPost &) = delete;
    HttpPost &operator=(const HttpPost &) = delete;

    void setUrl(const QString &url) { m_url = url; }
    void setUserAgent(const QByteArray &agent) { m_userAgent = agent; }
    void setContentType(const QByteArray &type) { m_contentType = type; }
    // An empty host means a direct connection.
    void setProxy(const QString &host, int port, const QString &user, const QString &password);
    // Connecting, and any wait in which no byte moves, give up after this many milliseconds.
    void setSocketTimeout(int ms) { m_socketTimeoutMs = ms; }
    void setKeepAlive(int seconds) { m_keepAliveSeconds = seconds; }
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }
    // An answer body larger than this ends the transfer as failed; 0 means no bound.
    void setMaxAnswerBytes(qint64 bytes) { m_maxAnswerBytes = bytes; }

    // True when an answer came, whatever its HTTP status; its body is then in answer().
    bool post(const QByteArray &body);
    // The same as a GET of the address.
    bool get();
    const QByteArray &answer() const { return m_answer; }
    long httpStatus() const { return m_status; }
    QString errorText() const { return m_error; }
    bool stopped() const { return m_wasStopped; }
    bool timedOut() const { return m_timedOut; }
    bool tooLarge() const { return m_tooLarge; }

private:
    static size_t onWrite(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, long long, long long, long long, long long);
    // A POST of the body, or a GET without one.
    bool perform(const QByteArray *body);

    QString m_url;
    QByteArray m_userAgent;
    QByteArray m_contentType;
    QString m_proxyHost;
    int m_proxyPort = 0;
    QString m_proxyUser;
    QString m_proxyPassword;
    int m_socketTimeoutMs = 600000;
    int m_keepAliveSeconds = 60;
    const std::atomic<bool> *m_stop = nullptr;
    qint64 m_maxAnswerBytes = 0;
    QByteArray m_answer;
    void *m_curl = nullptr; // the transfer in progress
    long m_status = 0;
    QString m_error;
    bool m_wasStopped = false;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    long long m_lastUp = -1;
    long long m_lastDown = -1;
    std::chrono::steady_clock::time_point m_lastActivity;
};
