#pragma once

#include <QUrl>
#include <QWebEnginePage>

// The page of an embedded browser: it opens no windows and, when locked, goes only where the program sends it.
class BrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit BrowserPage(QObject *parent = nullptr);

    void setNavigationLocked(bool locked) { m_locked = locked; }
    // A locked page also follows links to the files of this folder and below it (a help's own pages).
    void setNavigationFolder(const QString &folder) { m_folder = folder; }
    bool navigationLocked() const { return m_locked; }
    void setFramesAllowed(bool allowed) { m_frames = allowed; }
    bool framesAllowed() const { return m_frames; }
    // The program is about to load this address (an empty one: whatever it loads next): a locked page lets
    // it and its redirects through.
    void expectLoad(const QUrl &url);
    // The load just begun posts to this host. A redirect of it to another host is refused and reported by
    // postLeavesHost, so the posted body never goes there (a 307 or 308 would resend it).
    void expectPost(const QString &host) { m_postHost = host; }

signals:
    void postLeavesHost(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;

private:
    bool m_locked = false;
    bool m_frames = true;
    QUrl m_expected;
    bool m_pending = false;
    bool m_inOwnLoad = false;
    QString m_postHost;
    QString m_folder;
};
