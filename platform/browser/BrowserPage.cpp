#include "platform/browser/BrowserPage.h"

#include <QFileInfo>
#include <QWebEngineLoadingInfo>

BrowserPage::BrowserPage(QObject *parent) : QWebEnginePage(parent)
{
    // A load of ours ends with its last redirect; what comes after it is the page's own doing.
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) {
            m_inOwnLoad = false;
            m_postHost.clear();
        }
    });
}

void BrowserPage::expectLoad(const QUrl &url)
{
    m_expected = url;
    m_pending = true;
    m_postHost.clear();
}

namespace {

// The file lies in the folder or below it, links resolved.
bool isInFolder(const QString &file, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString path = QFileInfo(file).canonicalFilePath();
    return !root.isEmpty() && !path.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/')));
}

} // namespace

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame)
        return m_frames;
    if (type == NavigationTypeRedirect && !m_postHost.isEmpty() &&
        url.host().compare(m_postHost, Qt::CaseInsensitive) != 0) {
        m_postHost.clear();
        emit postLeavesHost(url);
        return false;
    }
    if (!m_locked)
        return true;
    if (m_pending && (m_expected.isEmpty() || url.matches(m_expected, QUrl::StripTrailingSlash))) {
        m_pending = false;
        m_inOwnLoad = true;
        return true;
    }
    if (m_inOwnLoad && type == NavigationTypeRedirect)
        return true;
    return !m_folder.isEmpty() && url.isLocalFile() && isInFolder(url.toLocalFile(), m_folder);
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    return nullptr;
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &)
{
    // Pages talk to their console a lot; nothing of it is the user's business.
}
