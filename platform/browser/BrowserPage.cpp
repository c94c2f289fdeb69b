#include "platform/browser/BrowserPage.h"

#include <QWebEngineLoadingInfo>

BrowserPage::BrowserPage(QObject *parent) : QWebEnginePage(parent)
{
    // A load of ours ends with its last redirect; what comes after it is the page's own doing.
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            m_inOwnLoad = false;
    });
}

void BrowserPage::expectLoad(const QUrl &url)
{
    m_expected = url;
    m_pending = true;
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame)
        return m_frames;
    if (!m_locked)
        return true;
    if (m_pending && (m_expected.isEmpty() || url.matches(m_expected, QUrl::StripTrailingSlash))) {
        m_pending = false;
        m_inOwnLoad = true;
        return true;
    }
    return m_inOwnLoad && type == NavigationTypeRedirect;
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    return nullptr;
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &)
{
    // Pages talk to their console a lot; nothing of it is the user's business.
}
