#include "platform/browser/EmbeddedBrowser.h"

#include "platform/browser/BrowserPage.h"

#include <QChildEvent>
#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <unistd.h>

namespace {

QList<EmbeddedBrowser *> &liveBrowsers()
{
    static QList<EmbeddedBrowser *> browsers;
    return browsers;
}

// The default profile keeps nothing on disk; it refuses every download once for all browsers. The
// windows are never freed before the program ends, so their pages are freed when its loop ends.
QWebEngineProfile *sharedProfile()
{
    static QWebEngineProfile *profile = [] {
        QWebEngineProfile *p = QWebEngineProfile::defaultProfile();
        QObject::connect(p, &QWebEngineProfile::downloadRequested, p,
                         [](QWebEngineDownloadRequest *download) { download->cancel(); });
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, p,
                         &EmbeddedBrowser::releasePages);
        return p;
    }();
    return profile;
}

void disableSandboxForRoot()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace

void EmbeddedBrowser::prepareProcess()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    disableSandboxForRoot();
}

void EmbeddedBrowser::releasePages()
{
    for (EmbeddedBrowser *browser : std::as_const(liveBrowsers()))
        delete std::exchange(browser->m_page, nullptr);
}

EmbeddedBrowser::EmbeddedBrowser(QWidget *parent) : QWebEngineView(parent)
{
    disableSandboxForRoot();
    liveBrowsers() << this;
    m_page = new BrowserPage(this);
    (void)sharedProfile();
    QWebEngineSettings *s = m_page->settings();
    s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    // Local previews show the pictures and style sheets of the shop's site.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    setPage(m_page);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &EmbeddedBrowser::loadingChanged);
    // A post sent on to another host goes there as a plain load, without the body.
    connect(m_page, &BrowserPage::postLeavesHost, this, [this](const QUrl &url) {
        beginLoad(url);
        QMetaObject::invokeMethod(
            m_page,
            [page = QPointer<BrowserPage>(m_page), url] {
                if (page)
                    page->load(url);
            },
            Qt::QueuedConnection);
    });
    watchChildren();
}

EmbeddedBrowser::~EmbeddedBrowser()
{
    liveBrowsers().removeOne(this);
}

void EmbeddedBrowser::setPageScripts(bool on)
{
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, on);
}

void EmbeddedBrowser::setClipboardCommands(bool on)
{
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, on);
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, on);
}

void EmbeddedBrowser::setNavigationLocked(bool locked)
{
    m_page->setNavigationLocked(locked);
}

void EmbeddedBrowser::setNavigationFolder(const QString &folder)
{
    m_page->setNavigationFolder(folder);
}

void EmbeddedBrowser::setFramesAllowed(bool allowed)
{
    m_page->setFramesAllowed(allowed);
}

void EmbeddedBrowser::beginLoad(const QUrl &url, bool anyUrl)
{
    // Ready only once this load has ended, even before the engine reports that it started.
    m_loading = true;
    m_waitingFor = url;
    m_waitingForAny = anyUrl;
    m_page->expectLoad(anyUrl ? QUrl() : url);
}

void EmbeddedBrowser::loadingChanged(const QWebEngineLoadingInfo &info)
{
    const bool waiting = m_waitingForAny || !m_waitingFor.isEmpty();
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        if (m_waitingForAny || info.url().matches(m_waitingFor, QUrl::StripTrailingSlash)) {
            m_waitingFor.clear();
            m_waitingForAny = false;
        }
        m_loading = true;
        return;
    }
    if (waiting)
        return;
    m_loading = false;
    m_lastOk = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
}

void EmbeddedBrowser::navigate(const QUrl &url)
{
    beginLoad(url);
    m_page->load(url);
}

void EmbeddedBrowser::navigateToFile(const QString &path)
{
    navigate(QUrl::fromLocalFile(path));
}

void EmbeddedBrowser::post(const QUrl &url, const QByteArray &body, const QByteArray &contentType)
{
    QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
    request.setHeader(QByteArrayLiteral("Content-Type"), contentType);
    request.setPostData(body);
    beginLoad(url);
    m_page->expectPost(url.host());
    m_page->load(request);
}

void EmbeddedBrowser::showHtml(const QString &html, const QUrl &baseUrl)
{
    beginLoad(QUrl(), true);
    m_page->setHtml(html, baseUrl);
}

bool EmbeddedBrowser::isBusy() const
{
    return m_loading || (m_busyProbe && m_busyProbe());
}

bool EmbeddedBrowser::isBlockedKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ControlModifier))
        return false;
    switch (key) {
    case Qt::Key_N:
    case Qt::Key_P:
    case Qt::Key_O:
    case Qt::Key_L:
    case Qt::Key_K:
    case Qt::Key_Q:
        return true;
    default:
        return false;
    }
}

void EmbeddedBrowser::watchChildren()
{
    // The engine draws into a child widget it makes itself; input arrives there.
    for (QObject *child : children()) {
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
}

bool EmbeddedBrowser::event(QEvent *event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child && child->isWidgetType()) {
            child->removeEventFilter(this);
            child->installEventFilter(this);
        }
    }
    return QWebEngineView::event(event);
}

bool EmbeddedBrowser::windowActionTakes(const QKeyEvent *key) const
{
    if (!m_windowShortcutsFirst)
        return false;
    const QKeySequence pressed(key->keyCombination());
    for (const QAction *a : window()->findChildren<QAction *>()) {
        if (a->shortcuts().contains(pressed) && a->shortcutContext() != Qt::WidgetShortcut)
            return true;
    }
    return false;
}

bool EmbeddedBrowser::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // The engine claims the keys of its own editing commands (Ctrl+B, Ctrl+D ...); an action of the
        // window with that shortcut comes first, and while it is disabled the key does nothing.
        if (windowActionTakes(static_cast<QKeyEvent *>(event))) {
            event->ignore();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        // Left unaccepted at the shortcut stage, a blocked key still runs a window action of that key.
        auto *key = static_cast<QKeyEvent *>(event);
        if (isBlockedKey(key->key(), key->modifiers()) || windowActionTakes(key))
            return true;
        break;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isBlockedKey(key->key(), key->modifiers()))
            return true;
        if (!key->isAutoRepeat())
            emit keyReleased(key->key(), key->modifiers());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (auto *w = qobject_cast<QWidget *>(watched)) {
            m_releasing = true;
            emit mouseReleased(w->mapTo(this, mouse->position().toPoint()), mouse->button());
            m_releasing = false;
        }
        break;
    }
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

void EmbeddedBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    showMenuWhenIdle(event->globalPos(), 50);
    event->accept();
}

void EmbeddedBrowser::showMenuWhenIdle(const QPoint &global, int tries)
{
    // The mouse release that comes with a right click may change the menu (the window makes the element
    // under the mouse current): the menu shows once it has been handled.
    if ((m_releasing || QGuiApplication::mouseButtons() != Qt::NoButton) && tries > 0) {
        QTimer::singleShot(20, this, [this, global, tries]() { showMenuWhenIdle(global, tries - 1); });
        return;
    }
    if (m_menu)
        m_menu->popup(global);
}
