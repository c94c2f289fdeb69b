/*
 * Shows web pages chosen from a database list in a browser embedded in a window's panel. Requests
 * to load a page go through restart(), which only starts the timer; fire() then checks that the
 * panel may load, picks the page's row, builds the form body and posts it. The window steers this
 * through optional hooks (mayChoose, seen, canPost, beforePost, body), and an empty hook is
 * skipped. m_posting keeps loads from overlapping, and pageShown is emitted once the browser is
 * visible again.
 */
#include "shell/windows/ServicePanel.h"

#include "exchange/ConnectParams.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/PageLogin.h"
#include "shell/TextRoutines.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLayout>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// How long the panel waits for a page before it shows what has come (the page keeps loading).
constexpr int kPageWaitMs = 30000;

// A page is listed when the user or the user's group has a right to that page, or has a row in
// V_OUTSIDE_ACCESS; the second test does not depend on the page, so it opens all pages of the
// place. Ordering by ID after POS keeps pages with equal positions in a fixed order.
const QString kPagesSql = QStringLiteral(
    "SELECT I.ID, I.NAME, I.URL, I.AUTH, I.POS FROM CUT_INSIDE I WHERE I.PLACE = :PLACE AND ("
    "EXISTS (SELECT R.ID FROM CUT_INSIDE_RIGHT R WHERE R.INSIDE_ID = I.ID AND (R.USER_ID = :USER_ID OR "
    "R.GROUP_ID IN (SELECT U.GROUP_ID FROM CUT_USER_SHOP U WHERE U.ID = :USER_ID))) OR "
    "EXISTS (SELECT A.ID FROM V_OUTSIDE_ACCESS A WHERE A.USER_ID = :USER_ID OR "
    "A.GROUP_ID IN (SELECT U.GROUP_ID FROM CUT_USER_SHOP U WHERE U.ID = :USER_ID))) ORDER BY I.POS, I.ID");

} // namespace

ServicePanel::ServicePanel(QWidget *window, int place, const char *dataSetName, const QString &browserName,
                           const Widgets &widgets, const QStringList *messages, int delayMs)
    : QObject(window), m_window(window), m_browserName(browserName), m_w(widgets), m_messages(messages)
{
    // The list is only prepared here, for user 0; it is opened by reopenPages() with the real
    // user.
    m_pages = NewDataSet(window, dataSetName, {.select = kPagesSql});
    m_pages->setParam(QStringLiteral("PLACE"), place);
    m_pages->setParam(QStringLiteral("USER_ID"), 0);

    // Each start() begins the wait anew, so a burst of changes loads one page: with a delay of 500
    // ms, restarts at 0 and 300 ms lead to a single fire() at 800 ms.
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, &ServicePanel::fire);
    if (m_w.pages)
        connect(m_w.pages, &QComboBox::activated, this, [this] {
            if (!mayChoose || mayChoose())
                restart();
        });
    if (m_w.refresh)
        connect(m_w.refresh, &QAbstractButton::clicked, this, &ServicePanel::restart);
    if (m_w.rotate)
        connect(m_w.rotate, &QAbstractButton::clicked, this, &ServicePanel::rotate);
    m_again = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), window);
    m_again->setContext(Qt::WindowShortcut);
    connect(m_again, &QShortcut::activated, this, &ServicePanel::restart);
    if (m_w.panel)
        m_w.panel->hide();
}

void ServicePanel::fillCombo(qint64 keep)
{
    if (!m_w.pages)
        return;
    // Clearing and refilling would otherwise report passing selections to whoever listens to the
    // combo box.
    const QSignalBlocker block(m_w.pages);
    m_w.pages->clear();
    // If the list could not be opened the combo box stays empty, and pageId() then gives 0.
    if (m_pages->isActive()) {
        const int id = m_pages->fieldIndex(QStringLiteral("ID"));
        const int name = m_pages->fieldIndex(QStringLiteral("NAME"));
        for (int row = 0; row < m_pages->recordCount(); ++row)
            m_w.pages->addItem(m_pages->valueAt(row, name).toString(), m_pages->valueAt(row, id).toLongLong());
    }
    choosePage(keep);
}

void ServicePanel::reopenPages(int userId)
{
    // The chosen page is read before the refill clears the combo box, so it can be selected again
    // if the new user sees it too.
    const qint64 keep = pageId();
    m_pages->close();
    m_pages->setParam(QStringLiteral("USER_ID"), userId);
    m_pages->open();
    fillCombo(keep);
}

qint64 ServicePanel::pageId() const
{
    return m_w.pages && m_w.pages->currentIndex() >= 0 ? m_w.pages->currentData().toLongLong() : 0;
}

void ServicePanel::choosePage(qint64 id)
{
    if (!m_w.pages)
        return;
    const int at = m_w.pages->findData(id);
    // A page no longer in the list falls back to the first one, and an empty list to no selection.
    m_w.pages->setCurrentIndex(at >= 0 ? at : (m_w.pages->count() > 0 ? 0 : -1));
}

EmbeddedBrowser *ServicePanel::browser() const
{
    return m_browser;
}

EmbeddedBrowser *ServicePanel::ensureBrowser()
{
    // The browser is created on first need and reused afterwards; without a panel the result is
    // null, which makes fire() stop.
    if (m_browser || !m_w.panel)
        return m_browser;
    QWidget *holder = m_w.browserParent ? m_w.browserParent : m_w.panel;
    m_browser = new EmbeddedBrowser(holder);
    m_browser->setObjectName(m_browserName);
    m_browser->setBrowserMenu(nullptr);
    if (!holder->layout())
        new QVBoxLayout(holder);
    holder->layout()->addWidget(m_browser);
    return m_browser;
}

void ServicePanel::setPanelShown(bool on)
{
    m_shown = on;
    if (m_w.panel)
        m_w.panel->setVisible(on);
    if (on) {
        ensureBrowser();
        // The page is not loaded at once but after the timer's delay, like other requests.
        restart();
    } else {
        m_timer.stop();
    }
}

void ServicePanel::rotate()
{
    if (m_w.splitter)
        m_w.splitter->setOrientation(m_w.splitter->orientation() == Qt::Vertical ? Qt::Horizontal : Qt::Vertical);
}

void ServicePanel::restart()
{
    m_timer.start();
}

void ServicePanel::fire()
{
    m_timer.stop();
    // These cases drop the request without starting the timer again, so a later restart() is
    // needed to load the page.
    if (!m_shown || (seen && !seen()) || !m_pages->isActive() || !ensureBrowser())
        return;
    if (m_posting) {
        // A page is still loading: this one follows it.
        restart();
        return;
    }
    if (canPost && !canPost()) {
        m_browser->hide();
        return;
    }
    // The hook runs before the page is read, so a page it selects is the one posted.
    if (beforePost)
        beforePost();
    const qint64 id = pageId();
    // locate() puts the dataset on the chosen row, which the URL and AUTH reads below depend on.
    if (id <= 0 || !m_pages->locate(QStringLiteral("ID"), {id}))
        return;
    const QUrl url(m_pages->asString(QStringLiteral("URL")).trimmed());
    const bool auth = m_pages->asInt(QStringLiteral("AUTH")) == 1;
    // Without the connection window there are no parameters: the shop address stays empty and no
    // login fields are added.
    ConnectParams *params = FConnectParam ? &FConnectParam->params() : nullptr;
    const QUrl shop(params ? ConnectParams::withScheme(params->connection.url) : QString());
    bool login = false;
    switch (PageLogin::OpeningFor(url, auth, shop)) {
    case PageLogin::Opening::Refused:
        m_browser->hide();
        return;
    case PageLogin::Opening::Plain:
        break;
    case PageLogin::Opening::Post:
        login = true;
        break;
    case PageLogin::Opening::AskFirst:
        // No posts the page without the login.
        if (m_askedFor != url.toString()) {
            // The answer, yes or no, is kept for the last address asked about only; going to
            // another such page and back asks again.
            m_askedFor = url.toString();
            m_postAllowed = m_messages && LangMessage(*m_messages, QStringLiteral("LoginPostAsk"), {url.host()},
                                                      m_window->windowTitle(), 52, m_window) == 6;
        }
        login = m_postAllowed;
        break;
    }
    QByteArray form = QByteArrayLiteral("korvan");
    QByteArray fields;
    if (login && params &&
        PageLogin::Fields(params->connection.login, params->connection.password, params->codePage.toLatin1(), &fields))
        form += '&' + fields;
    // The hook's text is appended as it is, so it must bring its own leading "&", as goodsFields()
    // does: "korvan" becomes "korvan&topic_id=5&store_id=12".
    if (body)
        form += body();
    // The timer can fire again during the wait below; the flag makes that call put itself off
    // instead of posting over this page.
    m_posting = true;
    m_browser->hide();
    m_lastUrl = url;
    m_lastBody = form;
    m_browser->post(url, form, PageLogin::ContentType);
    // The browser may be destroyed during the wait; the guarded pointer then turns null and
    // nothing more is shown.
    QPointer<EmbeddedBrowser> browser = m_browser;
    WaitBrowserReady(browser, kPageWaitMs);
    m_posting = false;
    if (!browser)
        return;
    browser->show();
    emit pageShown();
}

QByteArray ServicePanel::goodsFields(qint64 topicId, FbDataSet *rows, DBGrid *grid, const QString &idField)
{
    QByteArray body;
    if (topicId > 0)
        body += "&topic_id=" + QByteArray::number(topicId);
    if (!rows->isActive() || rows->isEmpty())
        return body;
    // Without a current row that has a positive ID only the topic is sent, even if rows are
    // selected.
    const qint64 current = rows->value(idField).toLongLong();
    if (current <= 0)
        return body;
    body += "&store_id=" + QByteArray::number(current);
    const QList<FbDataSet::Bookmark> selected = grid->selectedRows();
    // A single selected row adds no set, as store_id already names the current one.
    if (selected.size() > 1) {
        // Read by bookmark: the current row stays where it is and no scroll restarts the timer.
        const int id = rows->fieldIndex(idField);
        QList<QByteArray> ids;
        for (FbDataSet::Bookmark b : selected) {
            const qint64 value = rows->valueAt(rows->rowOfBookmark(b), id).toLongLong();
            // A row without a positive ID leaves an empty place, so the positions still match the
            // selection: 12, none, 15 gives "12;;15".
            ids << (value > 0 ? QByteArray::number(value) : QByteArray());
        }
        body += "&store_set=" + ids.join(';');
    }
    return body;
}
