/*
 * Runs one blocking HTTP transfer at a time through libcurl and keeps its outcome in the object.
 * The setters only store values, so they have to be called before post() or get(), which both go
 * through perform(). While perform() waits, curl calls onWrite() and onProgress() with this
 * object; they gather the answer, watch the stop flag, the size bound and the idle time, and end
 * the transfer through their return values. The flags they leave behind let perform() give the
 * real reason for a failure.
 */
#include "HttpPost.h"

#include <curl/curl.h>

#include <mutex>

namespace {
// Shared by all objects, because curl's global set-up is per process and must not run in several
// threads at once.
std::once_flag curlInit;
}

HttpPost::HttpPost()
{
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpPost::~HttpPost() = default;

// Takes effect at the next transfer. A port of 0 or less is not passed on, and the password is
// used only together with a user name.
void HttpPost::setProxy(const QString &host, int port, const QString &user, const QString &password)
{
    m_proxyHost = host;
    m_proxyPort = port;
    m_proxyUser = user;
    m_proxyPassword = password;
}

// Called once for each piece of the body. Returning anything but the number of bytes given makes
// curl abort, so 0 is the way to refuse a piece.
size_t HttpPost::onWrite(char *data, size_t size, size_t count, void *self)
{
    auto *p = static_cast<HttpPost *>(self);
    if (p->m_stop && p->m_stop->load(std::memory_order_relaxed))
        return 0;
    // Tested before appending, so the answer stays within the bound: with a bound of 1000 and 900
    // bytes held, 100 more are taken and 200 are refused.
    if (p->m_maxAnswerBytes > 0 && p->m_answer.size() + qint64(size * count) > p->m_maxAnswerBytes) {
        p->m_tooLarge = true;
        return 0;
    }
    // Room for an answer whose length is told (within the bound) is made once, so the answer never exists
    // twice while it grows.
    if (p->m_answer.isEmpty() && p->m_curl) {
        // Stays -1 when the server told no length. Without a bound nothing is reserved, so the
        // server's figure alone does not decide an allocation.
        curl_off_t length = -1;
        if (curl_easy_getinfo(static_cast<CURL *>(p->m_curl), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
                CURLE_OK &&
            length > 0 && p->m_maxAnswerBytes > 0 && length <= p->m_maxAnswerBytes)
            p->m_answer.reserve(qsizetype(length));
    }
    p->m_answer.append(data, qsizetype(size * count));
    return size * count;
}

// Curl passes the totals in the unnamed parameters and the bytes moved so far in down and up. It
// calls this also while nothing moves, which is what lets a silent connection be noticed; any
// result but 0 aborts the transfer.
int HttpPost::onProgress(void *self, long long, long long down, long long, long long up)
{
    auto *p = static_cast<HttpPost *>(self);
    if (p->m_stop && p->m_stop->load(std::memory_order_relaxed))
        return 1;
    // The socket time-out counts from the last byte that moved either way.
    const auto now = std::chrono::steady_clock::now();
    // perform() sets both counters to -1, so the first call, even with 0 and 0, counts as movement
    // and starts the clock.
    if (down != p->m_lastDown || up != p->m_lastUp) {
        p->m_lastDown = down;
        p->m_lastUp = up;
        p->m_lastActivity = now;
    } else if (now - p->m_lastActivity > std::chrono::milliseconds(p->m_socketTimeoutMs)) {
        // Noted here because curl itself would only report that a callback aborted.
        p->m_timedOut = true;
        return 1;
    }
    return 0;
}

// An empty body is still a POST: the pointer, not the size, chooses the method.
bool HttpPost::post(const QByteArray &body)
{
    return perform(&body);
}

bool HttpPost::get()
{
    return perform(nullptr);
}

bool HttpPost::perform(const QByteArray *body)
{
    // Clears what the previous transfer left, so one object can be used repeatedly.
    m_answer.clear();
    m_status = 0;
    m_error.clear();
    m_wasStopped = false;
    m_timedOut = false;
    m_tooLarge = false;
    m_lastUp = m_lastDown = -1;
    m_lastActivity = std::chrono::steady_clock::now();
    CURL *curl = curl_easy_init();
    m_curl = curl;
    if (!curl) {
        m_error = QStringLiteral("The HTTP client could not be created");
        return false;
    }
    const QByteArray url = m_url.toUtf8();
    const QByteArray proxy = m_proxyHost.toUtf8();
    const QByteArray proxyUser = m_proxyUser.toUtf8();
    const QByteArray proxyPassword = m_proxyPassword.toUtf8();
    const QByteArray contentType = "Content-Type: " + m_contentType;
    const QByteArray keepAlive = "Keep-Alive: " + QByteArray::number(m_keepAliveSeconds);
    // Curl does not copy this list, so it is freed only after the handle is gone.
    curl_slist *headers = nullptr;
    if (body)
        headers = curl_slist_append(headers, contentType.constData());
    headers = curl_slist_append(headers, keepAlive.constData());
    // The server answers at once; waiting for "100 Continue" would only add a round trip.
    headers = curl_slist_append(headers, "Expect:");
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is therefore delivered as the answer, with its 3xx status.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for time-outs, which does not go together with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // Curl keeps only this pointer, so the body must live until the transfer ends. The
        // explicit size lets it contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, m_userAgent.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpPost::onWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // Progress calls are off by default; without this line neither the idle time-out nor a stop
    // during a silent wait would work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpPost::onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_socketTimeoutMs));
    // An announced length over the bound is refused before any of it is read.
    if (m_maxAnswerBytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_maxAnswerBytes));
    if (!m_proxyHost.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        if (m_proxyPort > 0)
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(m_proxyPort));
        if (!m_proxyUser.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    } else {
        // No proxy from the environment either: the shop's settings decide.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }

    const CURLcode rc = curl_easy_perform(curl);
    // Has to be read before the cleanup destroys the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &m_status);
    curl_easy_cleanup(curl);
    m_curl = nullptr;
    curl_slist_free_all(headers);
    // A status such as 404 or 500 also ends here: it is an answer, and the caller looks at
    // httpStatus().
    if (rc == CURLE_OK)
        return true;
    m_wasStopped = m_stop && m_stop->load();
    // Two ways lead here: curl refused the announced length, or onWrite() met the bound while
    // reading.
    m_tooLarge = m_tooLarge || rc == CURLE_FILESIZE_EXCEEDED;
    // The object's own reasons come before curl's, which would only name a failed write or an
    // aborting callback.
    if (m_tooLarge)
        m_error = QStringLiteral("The answer is larger than %1 bytes").arg(m_maxAnswerBytes);
    else if (m_timedOut)
        m_error = QStringLiteral("No data for %1 ms").arg(m_socketTimeoutMs);
    else
        m_error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
    // Drops a partly received body, so a failed call leaves no truncated answer.
    m_answer.clear();
    return false;
}
