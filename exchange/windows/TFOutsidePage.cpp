/*
 * Shows a server-supplied list of pages as a tree and opens them in browser tabs. Showing the
 * window starts a short timer whose handler fetches the list into CUT_OUTSIDE, then reopens the
 * dataset and refills the tree from that table. Opening a page goes from the tree node to its
 * dataset row, then into a tab record in m_tabs, from which LoadPage chooses between a plain
 * request and a login post. Tree and tabs follow each other through page ids, and m_tabs must hold
 * a browser for as long as its tab exists.
 */
#include "exchange/windows/TFOutsidePage.h"

#include "exchange/ConnectParams.h"
#include "exchange/TFServerGo.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/PageLogin.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "shell/TreeRoutines.h"
#include "shell/WindowRegistry.h"
#include "ui_TFOutsidePage.h"

#include <QMenu>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidgetItemIterator>

TFOutsidePage *FOutsidePage = nullptr;

namespace {

[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AOutsidePage"), FOutsidePage);

// How long the window waits for a page before it lets the user go on (the page keeps loading).
constexpr int kPageWaitMs = 30000;

// Image numbers of the tree (the FOLDER value): a page, a folder.
constexpr int kPageImage = 0;

} // namespace

TFOutsidePage::TFOutsidePage(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFOutsidePage>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AOutsidePage"));

    FDSOutside = NewDataSet(this, "FDSOutside",
                            {.select = "SELECT ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, URL, AUTH FROM CUT_OUTSIDE "
                                       "ORDER BY ABSINDEX"});

    // The position in this list is the image number, so it must match FOLDER: 0 gives the file
    // icon of a page, 1 the directory icon.
    SetTreeImages(ui->TVOutside,
                  {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon)});
    ui->SPOutside->setStretchFactor(1, 3);
    ui->SPOutside->setSizes({240, 740});

    // The tabs' pop-up menu.
    PMPages = new QMenu(this);
    PMPages->setObjectName(QStringLiteral("PMPages"));
    PMPages->addAction(ui->AClosePage);
    ui->PCPages->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->PCPages->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        const int tab = ui->PCPages->tabBar()->tabAt(point);
        if (tab < 0)
            return;
        // The close action works on the current tab, so the tab under the mouse has to become
        // current before the menu opens.
        ui->PCPages->setCurrentIndex(tab);
        PMPages->popup(ui->PCPages->tabBar()->mapToGlobal(point));
    });

    // Restarting a running timer resets it, so hiding and showing the window again within 100 ms
    // leads to one fetch, not two.
    TFirstLoad.setSingleShot(true);
    TFirstLoad.setInterval(100);
    connect(&TFirstLoad, &QTimer::timeout, this, &TFOutsidePage::AOutsideLoadExecute);
    connect(ui->AOutsideLoad, &QAction::triggered, this, &TFOutsidePage::AOutsideLoadExecute);
    connect(ui->AOutsidePageGo, &QAction::triggered, this, &TFOutsidePage::AOutsidePageGoExecute);
    connect(ui->AOutsideRefresh, &QAction::triggered, this, &TFOutsidePage::AOutsideRefreshExecute);
    connect(ui->AClosePage, &QAction::triggered, this, &TFOutsidePage::AClosePageExecute);
    connect(ui->TVOutside, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { TVOutsideChange(node); });
    connect(ui->TVOutside, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { TVOutsideClick(node); });
    connect(ui->TVOutside, &QTreeWidget::itemDoubleClicked, this, &TFOutsidePage::AOutsidePageGoExecute);
    connect(ui->PCPages, &QTabWidget::currentChanged, this, &TFOutsidePage::PCPagesChange);
    updateActions();

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFOutsidePage::~TFOutsidePage()
{
    if (FOutsidePage == this)
        FOutsidePage = nullptr;
}

EmbeddedBrowser *TFOutsidePage::pageBrowser(qint64 pageId) const
{
    // The hash is keyed by browser, so finding one by page id means walking through its entries.
    for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it) {
        if (it->id == pageId)
            return it.key();
    }
    return nullptr;
}

qint64 TFOutsidePage::currentPageId() const
{
    EmbeddedBrowser *browser = currentBrowser();
    return browser ? m_tabs.value(browser).id : 0;
}

EmbeddedBrowser *TFOutsidePage::currentBrowser() const
{
    return qobject_cast<EmbeddedBrowser *>(ui->PCPages->currentWidget());
}

QTreeWidgetItem *TFOutsidePage::pageNode(qint64 pageId) const
{
    for (QTreeWidgetItemIterator it(ui->TVOutside); *it; ++it) {
        if (TreeNodeId(*it) == pageId)
            return *it;
    }
    return nullptr;
}

void TFOutsidePage::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window, and do not fetch the list again.
    if (event->spontaneous())
        return;
    if (MainServices *main = MainServices::instance())
        main->OpenFormDataSets(this);
    TFirstLoad.start();
}

void TFOutsidePage::updateActions()
{
    QTreeWidgetItem *node = ui->TVOutside->currentItem();
    const bool tabs = ui->PCPages->count() > 0;
    // Opening depends on the selected node, and a folder cannot be opened. The other two actions
    // depend on there being a tab, whatever the tree selects.
    ui->AOutsidePageGo->setEnabled(node && TreeNodeImage(node) == kPageImage);
    ui->AOutsideRefresh->setEnabled(tabs);
    ui->AClosePage->setEnabled(tabs);
}

void TFOutsidePage::AOutsideLoadExecute()
{
    // Without a transfer the method ends here: the tree keeps its contents and listLoaded is not
    // emitted.
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    const bool fetched = FServerGo->GetTables(this, QStringLiteral("GET_OUTSIDE"), QString(), 0);
    FServerGo->EndTransfer(this);
    // The gateway has said why; the tree lists only what the server granted this login now, never an
    // earlier list (of another login, perhaps).
    if (!fetched) {
        DMMain->QAutoCommit->setSql(QStringLiteral("DELETE FROM CUT_OUTSIDE"));
        DMMain->QAutoCommit->exec();
    }
    // The reopened dataset and the tree must come from the same table contents, because
    // LocateTreeNode later looks up a tree node's row in this dataset.
    FDSOutside->close();
    FDSOutside->open();
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("CUT_OUTSIDE"), ui->TVOutside, PlainTree, m_filling);
    ui->TVOutside->expandAll();
    updateActions();
    emit listLoaded();
}

void TFOutsidePage::TVOutsideChange(QTreeWidgetItem *node)
{
    // Selection changes during a refill are not the user's, so they leave the dataset where it is.
    if (m_filling)
        return;
    LocateTreeNode(*FDSOutside, node);
    updateActions();
}

void TFOutsidePage::TVOutsideClick(QTreeWidgetItem *node)
{
    // A click only brings forward a tab that is already open. Since this hangs on the click and
    // not on the selection change, moving through the tree by keyboard leaves the tabs alone.
    if (EmbeddedBrowser *browser = node ? pageBrowser(TreeNodeId(node)) : nullptr)
        ui->PCPages->setCurrentWidget(browser);
}

bool TFOutsidePage::pageOpens(const QString &url)
{
    // The login mark is passed as false and the shop address as empty, so the answer concerns the
    // page address alone.
    if (PageLogin::OpeningFor(QUrl(url.trimmed()), false, QUrl()) != PageLogin::Opening::Refused)
        return true;
    LangMessage(LangMessages, QStringLiteral("PageAddressRefused"), {url}, windowTitle(), 48, this);
    return false;
}

void TFOutsidePage::AOutsidePageGoExecute()
{
    QTreeWidgetItem *node = ui->TVOutside->currentItem();
    // A double-click calls this method directly, past the action's disabled state, so folders have
    // to be turned away here.
    if (!ui->AOutsidePageGo->isEnabled() || !node)
        return;
    const qint64 id = TreeNodeId(node);
    // A page has at most one tab: opening it again shows that tab without reloading it.
    if (EmbeddedBrowser *open = pageBrowser(id)) {
        ui->PCPages->setCurrentWidget(open);
        return;
    }
    // The address is checked before the browser is created, so a refused page leaves no empty tab
    // behind.
    if (!LocateTreeNode(*FDSOutside, node) || !pageOpens(FDSOutside->asString(QStringLiteral("URL"))))
        return;
    auto *browser = new EmbeddedBrowser;
    browser->setObjectName(QStringLiteral("MyWebBrowser") + QString::number(id));
    browser->setBrowserMenu(nullptr);
    // The record must exist before addTab: adding the first tab emits currentChanged at once, and
    // PCPagesChange then looks up the page id in m_tabs.
    m_tabs.insert(browser, PageTab{.id = id});
    ui->PCPages->setCurrentIndex(ui->PCPages->addTab(browser, node->icon(0), node->text(0)));
    updateActions();
    LoadPage(browser);
}

void TFOutsidePage::AOutsideRefreshExecute()
{
    if (EmbeddedBrowser *browser = currentBrowser())
        LoadPage(browser);
}

void TFOutsidePage::LoadPage(EmbeddedBrowser *browser)
{
    // This reference points into the hash, and inserting or removing a tab can invalidate it, so
    // it must not be used after the wait at the end.
    PageTab &tab = m_tabs[browser];
    // The list may have changed the page since its tab was opened; a page no longer listed keeps its own.
    QTreeWidgetItem *node = pageNode(tab.id);
    if (node) {
        ui->TVOutside->setCurrentItem(node);
        if (LocateTreeNode(*FDSOutside, node)) {
            tab.url = FDSOutside->asString(QStringLiteral("URL")).trimmed();
            tab.auth = FDSOutside->asInt(QStringLiteral("AUTH")) == 1;
        }
    }
    const QUrl url(tab.url);
    // Without the connection window there is no login to send: the shop address stays empty and
    // the page is opened by a plain request below.
    ConnectParams *params = FConnectParam ? &FConnectParam->params() : nullptr;
    const QUrl shop(params ? ConnectParams::withScheme(params->connection.url) : QString());
    bool post = false;
    switch (PageLogin::OpeningFor(url, tab.auth, shop)) {
    case PageLogin::Opening::Refused:
        // Called for its message; the browser keeps what it was showing.
        pageOpens(tab.url);
        return;
    case PageLogin::Opening::Plain:
        break;
    case PageLogin::Opening::Post:
        post = true;
        break;
    case PageLogin::Opening::AskFirst:
        // No opens the page without the login.
        if (tab.askedFor != tab.url) {
            // Just the latest address is remembered. Reloading the same address reuses the answer,
            // while a list change from one address to another brings the question up again.
            tab.askedFor = tab.url;
            // The login goes nowhere on a stray Enter.
            tab.postAllowed = LangMessage(LangMessages, QStringLiteral("LoginPostAsk"), {url.host()}, windowTitle(),
                                          ModalLayer::MbYesNo | ModalLayer::MbIconWarning | ModalLayer::MbDefButton2,
                                          this) == ModalLayer::IdYes;
        }
        post = tab.postAllowed;
        break;
    }
    QByteArray fields;
    // The login is encoded in the connection's code page. If Fields returns false, the page still
    // opens, without the login.
    if (post && params &&
        PageLogin::Fields(params->connection.login, params->connection.password, params->codePage.toLatin1(), &fields))
        browser->post(url, fields, PageLogin::ContentType);
    else
        browser->navigate(url);
    WaitBrowserReady(browser, kPageWaitMs);
}

void TFOutsidePage::PCPagesChange(int)
{
    // Selecting the node also moves the dataset, through TVOutsideChange. That handler does not
    // switch tabs, so the two cannot call each other endlessly. A page missing from the tree
    // leaves the selection as it was.
    if (QTreeWidgetItem *node = pageNode(currentPageId()))
        ui->TVOutside->setCurrentItem(node);
    updateActions();
}

void TFOutsidePage::AClosePageExecute()
{
    // The browser may be destroyed during the wait below; the guarded pointer then turns null and
    // the method stops.
    QPointer<EmbeddedBrowser> browser = currentBrowser();
    if (!browser || m_closingPage)
        return;
    // Blocks a second close request while the first is still waiting for the blank page.
    m_closingPage = true;
    browser->navigate(QUrl(QStringLiteral("about:blank")));
    WaitBrowserReady(browser, kPageWaitMs);
    m_closingPage = false;
    if (!browser)
        return;
    // The key is a raw pointer, so the entry has to go before the browser is deleted, or
    // pageBrowser could return a dead one.
    m_tabs.remove(browser);
    ui->PCPages->removeTab(ui->PCPages->indexOf(browser));
    // removeTab takes the widget out of the tabs without deleting it.
    delete browser;
    updateActions();
}
