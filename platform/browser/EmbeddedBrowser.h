#pragma once

#include <QMenu>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include <functional>

class BrowserPage;
class QKeyEvent;

// The program's embedded browser: every window that shows a page uses it. It loads pictures, style sheets
// and media, never plugins; it opens no new windows, takes no downloads, and the engine's own keys for new
// windows, printing, opening, addresses and quitting never reach the page.
class EmbeddedBrowser : public QWebEngineView
{
    Q_OBJECT
public:
    explicit EmbeddedBrowser(QWidget *parent = nullptr);
    ~EmbeddedBrowser() override;

    // Call before the application object exists: the engine shares its GL contexts, and runs without its
    // sandbox when the program runs as root, where the sandbox cannot start.
    static void prepareProcess();
    // The pages of every browser go before the engine's profile does, which the application object takes
    // with it: when the event loop ends this runs by itself; a program whose windows outlive the loop
    // without one calls it before the application object goes. The browsers show nothing afterwards.
    static void releasePages();

    // The page's own scripts and event handlers (on by default).
    void setPageScripts(bool on);
    // Locked, the browser goes only where the program sends it (and that load's redirects): link clicks,
    // form posts and page scripts cannot take it elsewhere.
    void setNavigationLocked(bool locked);
    // Locked, links to the files of this folder (and below) are still followed.
    void setNavigationFolder(const QString &folder);
    // Frames and inner windows of the page load (on by default).
    void setFramesAllowed(bool allowed);
    // The engine's clipboard commands (Copy, Cut, Paste) may be run from the program's script world. Only for
    // pages whose own scripts are off: the setting reaches the page's scripts too.
    void setClipboardCommands(bool on);
    // The window's actions take their shortcut keys before the engine, which would run its own editing
    // command for some of them (off by default).
    void setWindowShortcutsFirst(bool on) { m_windowShortcutsFirst = on; }
    // The menu shown for a right click; none shows nothing.
    void setBrowserMenu(QMenu *menu) { m_menu = menu; }
    QMenu *browserMenu() const { return m_menu; }

    BrowserPage *browserPage() const { return m_page; }

    void navigate(const QUrl &url);
    void navigateToFile(const QString &path);
    // Posts a body to an address, as the login of the service pages does. Redirected to another host, the
    // load goes on there without the body.
    void post(const QUrl &url, const QByteArray &body, const QByteArray &contentType);
    void showHtml(const QString &html, const QUrl &baseUrl = QUrl());

    // What the load wait reads: the last load has ended; the page is still at work on something.
    bool isReady() const { return !m_loading; }
    bool isBusy() const;
    // Something beside the page load that keeps the browser busy (style sheets still coming in).
    void setBusyProbe(std::function<bool()> probe) { m_busyProbe = std::move(probe); }
    // Whether the last load ended well.
    bool lastLoadOk() const { return m_lastOk; }

    // The keys taken from the engine: Ctrl with N, P, O, L, K or Q.
    static bool isBlockedKey(int key, Qt::KeyboardModifiers modifiers);

signals:
    // A key or a mouse button released over the page, in the view's own coordinates.
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);
    void mouseReleased(const QPoint &position, Qt::MouseButton button);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Window shortcuts come first and an action of the window has the key as its shortcut.
    bool windowActionTakes(const QKeyEvent *key) const;
    void showMenuWhenIdle(const QPoint &global, int tries);
    void beginLoad(const QUrl &url, bool anyUrl = false);
    void watchChildren();
    void loadingChanged(const QWebEngineLoadingInfo &info);

    BrowserPage *m_page = nullptr;
    QPointer<QMenu> m_menu;
    std::function<bool()> m_busyProbe;
    bool m_windowShortcutsFirst = false;
    // A handler of mouseReleased is running.
    bool m_releasing = false;
    bool m_loading = false;
    bool m_lastOk = true;
    // A load the program asked for that the engine has not started yet: an older load ending meanwhile
    // does not make the browser ready.
    QUrl m_waitingFor;
    bool m_waitingForAny = false;
};
