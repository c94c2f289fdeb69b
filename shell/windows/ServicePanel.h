#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

class DBGrid;
class EmbeddedBrowser;
class FbDataSet;
class QAbstractButton;
class QComboBox;
class QShortcut;
class QSplitter;
class QWidget;

// The service panel of the goods, order and client windows: a page about the window's current rows, chosen
// from the in-window links of the window's place that the logged-in user may open (CUT_INSIDE with its
// rights), posted to the page's address whenever the rows change and shown in an embedded browser. A host:
//
//     ServicePanel::Widgets w{ui->GBServiceGoods, ui->DBLBServiceGoods, ui->SBRotate, ui->SBRefresh, ui->SPGoods};
//     m_service = new ServicePanel(this, 0, "FDSServiceGoods", "EWBGoods", w, &LangMessages);
//     m_service->body = [this] { return "&store_id=" + ...; };       // its fields, each after "&"
//     connect(grid's dataset opened / afterPost / afterScroll, m_service, &ServicePanel::restart);
//     m_service->reopenPages(FServerGo->ServerUserId);              // after its reference fetch
//     m_service->setPanelShown(AServiceGoods->isChecked());
//
// The post's body is "korvan", then the login fields when the page's AUTH is set and PageLogin lets the
// login go to the page's host ("LoginPostAsk" from the host's messages asks first for another host over
// plain http; the answer holds until the address changes), then the host's fields; the content type is
// PageLogin::ContentType. A one-shot timer (300 ms in the list windows) posts it: every restart postpones it.
class ServicePanel : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QWidget *panel = nullptr;          // GBServiceGoods: holds the page combo's row and the browser
        QComboBox *pages = nullptr;        // DBLBServiceGoods
        QAbstractButton *rotate = nullptr; // SBRotate
        QAbstractButton *refresh = nullptr; // SBRefresh
        QSplitter *splitter = nullptr;     // the window's rows and the panel
        QWidget *browserParent = nullptr;  // where the browser goes (the panel when none)
    };

    // place: 0 goods, 1 orders, 2 clients. messages: the host's, for "LoginPostAsk".
    ServicePanel(QWidget *window, int place, const char *dataSetName, const QString &browserName, const Widgets &widgets,
                 const QStringList *messages, int delayMs = 300);

    // The host's form fields of its current rows, each beginning with "&".
    std::function<QByteArray()> body;
    // Runs when the timer fires, before the post (the goods picker moves its topic mark then).
    std::function<void()> beforePost;
    // When set and false (the host has no current row to tell of), the browser hides and nothing is posted.
    std::function<bool()> canPost;
    // When set and false (the panel cannot be seen, say on a page of the window not shown), the timer's
    // tick does nothing at all.
    std::function<bool()> seen;
    // When set and false (the window is closing), choosing a page starts no timer.
    std::function<bool()> mayChoose;

    // The goods windows' fields: "&topic_id=" (above 0), "&store_id=" of the current row's ID (above 0) and,
    // when more than one row is selected, "&store_set=" with the selected rows' IDs in selection order, read
    // without moving the current row.
    // idField names the goods' shop id where the rows are a working copy (the user frame's BASE_ID): a
    // current row without one sends neither "&store_id=" nor "&store_set=", a selected one an empty text.
    static QByteArray goodsFields(qint64 topicId, FbDataSet *rows, DBGrid *grid,
                                  const QString &idField = QStringLiteral("ID"));

    // FDSServiceGoods (or the host's name for it): ID, NAME, URL, AUTH of the pages the user may open.
    FbDataSet *pagesDataSet() const { return m_pages; }
    // Reopens the page list for the user (the server's id of the logged-in user), keeping the chosen page.
    void reopenPages(int userId);
    // The chosen page's id (0 when none); choosing one that is not listed chooses the first.
    qint64 pageId() const;
    void choosePage(qint64 id);

    // Shows or hides the panel with its splitter handle and page combo (the host's check action); showing
    // starts the timer.
    void setPanelShown(bool on);
    bool panelShown() const { return m_shown; }
    // Moves the panel between the bottom and the right of the window's rows (SBRotate).
    void rotate();
    // Starts the timer, or postpones it when it runs.
    void restart();
    QTimer *timer() { return &m_timer; }
    // Ctrl+R anywhere in the window restarts the panel; a window of several panels switches it off and
    // restarts the one of its current page itself.
    QShortcut *restartShortcut() const { return m_again; }
    // TServiceGoods: posts the chosen page when the panel shows and the list is open.
    void fire();

    EmbeddedBrowser *browser() const;
    // What the last post sent, for the host's tests.
    QUrl lastUrl() const { return m_lastUrl; }
    QByteArray lastBody() const { return m_lastBody; }

signals:
    // The page has loaded (or the wait gave up) and the browser shows.
    void pageShown();

private:
    EmbeddedBrowser *ensureBrowser();
    void fillCombo(qint64 keep);

    QWidget *m_window;
    QString m_browserName;
    Widgets m_w;
    const QStringList *m_messages;
    FbDataSet *m_pages;
    QPointer<EmbeddedBrowser> m_browser;
    QTimer m_timer;
    QShortcut *m_again = nullptr;
    bool m_shown = false;
    bool m_posting = false;
    QString m_askedFor;
    bool m_postAllowed = false;
    QUrl m_lastUrl;
    QByteArray m_lastBody;
};
