/*
 * Reads a style sheet from a local file or over http, with a size limit on both ways, and decodes
 * it as UTF-8. Every failure gives an empty text, so a caller cannot tell it from an empty sheet.
 */
#include "content/markup/StyleSheetText.h"

#include "exchange/ConnectParams.h"
#include "exchange/TFLogView.h"
#include "platform/net/HttpPost.h"

#include <QFile>
#include <QGuiApplication>
#include <QUrl>

namespace {

constexpr qint64 kMaxLocalBytes = 4 * 1024 * 1024;
constexpr qint64 kMaxFetchedBytes = 2 * 1024 * 1024;
constexpr int kFetchTimeoutMs = 5000;

QString sheetFromBytes(const QByteArray &bytes)
{
    // A byte order mark takes three bytes and is no part of the style sheet's text.
    return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}

} // namespace

QString ReadStyleSheetText(const QString &url)
{
    const QUrl address(url);
    if (address.isLocalFile()) {
        QFile file(address.toLocalFile());
        if (file.size() > kMaxLocalBytes || !file.open(QIODevice::ReadOnly))
            return {};
        // The read is bounded as well, because the file may have grown since its size was checked.
        return sheetFromBytes(file.read(kMaxLocalBytes));
    }
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    HttpPost http;
    http.setUrl(address.toString(QUrl::FullyEncoded));
    http.setSocketTimeout(kFetchTimeoutMs);
    http.setMaxAnswerBytes(kMaxFetchedBytes);
    if (FLogView && FLogView->engine()->connectParams()) {
        const ConnectParams &params = *FLogView->engine()->connectParams();
        http.setProxy(params.connection.proxy, params.proxyPortNumber(), params.connection.proxyLogin,
                      params.connection.proxyPassword);
    }
    // The request holds up the caller, hence the wait cursor. Override cursors form a stack, so it
    // is restored before any return.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool answered = http.get();
    QGuiApplication::restoreOverrideCursor();
    // The body of an error page must not be taken for a style sheet.
    if (!answered || http.httpStatus() != 200)
        return {};
    return sheetFromBytes(http.answer());
}
